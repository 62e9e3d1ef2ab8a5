#pragma once

// The sensor list on screen: the list's colours per cell, and the 1-Wire
// error panel drawn over it while the adapter cannot be reached. A click on
// the panel restarts the net; a double click on a row opens its properties.

#include <QTableView>

namespace ha {

class SensorStation;

class SensorListView : public QTableView {
    Q_OBJECT
public:
    SensorListView(SensorStation& station, QWidget* parent = nullptr);

    bool errorPanelShown() const { return errorShown_; }
    void setErrorPanelShown(bool shown);

signals:
    void propertiesRequested(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    SensorStation& station_;
    bool errorShown_ = false;
};

} // namespace ha
