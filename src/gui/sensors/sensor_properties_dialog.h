#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace ha {

class SensorStation;

// The properties of one sensor list row: its type, name, hardware ID and
// adapter; "Apply" renames the row.
class SensorPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    SensorPropertiesDialog(SensorStation& station, int row, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QString text(const QString& objectName) const;
    void apply();

private:
    SensorStation& station_;
    int row_; // FlwSelectedSensor
    QLineEdit* name_;
};

} // namespace ha
