#pragma once

// Notification balloons through the tray icon; where there is no tray (or no
// display) the balloon's text goes to the log instead.

#include "boards/usb_device_change.h"

#include <QObject>

#include <functional>

class QSystemTrayIcon;

namespace ha {

class TrayBalloons : public QObject {
    Q_OBJECT
public:
    using Logger = std::function<void(const QString& line)>;

    // `tray` may be null; the default logger writes to the program's output.
    explicit TrayBalloons(QSystemTrayIcon* tray = nullptr, QObject* parent = nullptr);

    void setLogger(Logger logger) { logger_ = std::move(logger); }

    // True when balloons can be shown on this desktop.
    bool trayAvailable() const;

    void show(const BalloonNotice& notice);

private:
    QSystemTrayIcon* tray_;
    Logger logger_;
};

} // namespace ha
