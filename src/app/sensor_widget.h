#pragma once

// A sensor object on screen: an 85x55 panel whose caption is the latest
// reading, with the sensor's name at the bottom.

#include "engine/sensor_object.h"

#include <QFrame>

class QLabel;

namespace ha {

class SensorWidget : public QFrame {
    Q_OBJECT
public:
    explicit SensorWidget(const QString& id, QWidget* parent = nullptr);

    void showState(const SensorObject& sensor);
    QString captionText() const;
    QString nameText() const;

private:
    QLabel* caption_;
    QLabel* name_;
};

} // namespace ha
