#pragma once

// The latency timer of an FTDI USB-serial chip: the chip holds what it
// received for up to that many milliseconds (16 by default) before sending it
// to the host, so every question-and-answer with a serial 1-Wire adapter
// waits for it. Linux shows it as
// /sys/bus/usb-serial/devices/ttyUSBn/latency_timer; the udev rules let the
// group dialout write it.

#include <QString>

namespace ha {

struct LatencyTimerSetting {
    bool present = false;  // the port has a latency timer (an FTDI chip)
    int before = 0;        // ms, as found
    int now = 0;           // ms, after the attempt
    QString file;
    QString problem;       // why it could not be set
    // For the 1-Wire status window: empty when there is nothing to say.
    QString note() const;
};

// Sets the timer of the serial device `devicePath` (links followed) to
// `wantedMs` when it is higher. `sysRoot` stands for /sys in tests.
LatencyTimerSetting lowerLatencyTimer(const QString& devicePath, int wantedMs = 1,
                                      const QString& sysRoot = QStringLiteral("/sys"));

} // namespace ha
