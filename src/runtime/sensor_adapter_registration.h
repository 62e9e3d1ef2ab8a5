#pragma once

// A serial 1-Wire adapter on an FTDI USB serial chip is an FTDI chip like the
// relay boards. It is registered as the sensor interface (a "don't care"
// device in devices.ini, so the devices manager names it), and the board
// session never opens it, whatever the registry says.

#include <QString>

namespace ha {

class BoardSession;

struct SensorAdapterRegistration {
    QString serial;              // the chip's USB serial number; empty when not an FTDI chip
    bool sectionWritten = false; // devices.ini got a "Sensor interface" section
    QString note;                // for the log when something stands in the way
};

SensorAdapterRegistration registerSensorAdapter(const QString& devicePath, BoardSession& boards,
                                                const QString& sysRoot = QStringLiteral("/sys"));

} // namespace ha
