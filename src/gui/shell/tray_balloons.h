#pragma once

// Notification balloons through the tray icon; where there is no tray (or no
// display) the balloon goes to the log (runtime/balloon_log.h) instead.

#include "boards/usb_device_change.h"

#include <QObject>

class QSystemTrayIcon;

namespace ha {

class BalloonLog;

class TrayBalloons : public QObject {
    Q_OBJECT
public:
    // `tray` may be null.
    TrayBalloons(QSystemTrayIcon* tray, BalloonLog& fallback, QObject* parent = nullptr);

    // True when balloons can be shown on this desktop.
    bool trayAvailable() const;

    void show(const BalloonNotice& notice);

private:
    QSystemTrayIcon* tray_;
    BalloonLog& fallback_;
};

} // namespace ha
