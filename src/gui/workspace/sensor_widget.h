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
    // The blink of a sensor object found again: 110 % of its size, 16 pt.
    void showEnlarged(bool enlarged);
    bool enlarged() const { return enlarged_; }

private:
    QLabel* caption_;
    QLabel* name_;
    bool enlarged_ = false;
};

} // namespace ha
