#pragma once

#include <QDialog>
#include <QTimer>

class QLabel;
class QSpinBox;

namespace ha {

class SensorStation;

// "1 wire status": the network's state, refreshed every 200 ms while shown,
// and the "Wait for sensor response" time.
class OneWireStatusDialog : public QDialog {
    Q_OBJECT
public:
    explicit OneWireStatusDialog(SensorStation& station, QWidget* parent = nullptr);

    void refresh();
    QString labelText(const QString& objectName) const;
    QSpinBox* delayField() const { return delay_; }
    void save();

signals:
    void delaytimeSaved(int ms);

private:
    SensorStation& station_;
    QLabel* light_;
    QLabel* status_;
    QLabel* speed_;
    QLabel* adapter_;
    QLabel* reading_;
    QLabel* crc_;
    QLabel* time_;
    QLabel* resolution_;
    QLabel* saved_;
    QSpinBox* delay_;
    QTimer refresh_;
};

} // namespace ha
