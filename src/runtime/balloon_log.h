#pragma once

// Notification balloons where nobody shows them (no window, no tray, no
// display): the balloon's text goes to the log instead.

#include "boards/usb_device_change.h"

#include <QObject>

#include <functional>

namespace ha {

class BalloonLog : public QObject {
    Q_OBJECT
public:
    using Logger = std::function<void(const QString& line)>;

    explicit BalloonLog(QObject* parent = nullptr) : QObject(parent) {}

    // The default logger writes to the program's output.
    void setLogger(Logger logger) { logger_ = std::move(logger); }

    // One line: the title, then the text with its line breaks as blanks.
    void show(const BalloonNotice& notice);

private:
    Logger logger_;
};

} // namespace ha
