#pragma once

// Everything around the relay boards that the program wires once, with
// windows or without: the registry file, USB hot-plug (udev, or the
// simulated boards), the restarter and the balloons, which go to the log
// unless someone shows them. The window half (gui/shell/board_window_services.h)
// adds the "FTDI Devices" menu entry, the "errorlabel" notice, the manager
// window and the tray's balloons.

#include "engine/board_restarter.h"
#include "platform/usb_hotplug_udev.h"
#include "runtime/balloon_log.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace ha {

class AutomationEngine;

namespace d2xx {
class SimulatedD2xx;
}

struct BoardServicePaths {
    QString devicesIni;     // Data/devices.ini
    QString restarterState; // Data/restarter.ini
};

class BoardServices : public QObject {
    Q_OBJECT
public:
    using BalloonShow = std::function<void(const BalloonNotice& notice)>;

    // `simulated` is the simulated back-end when the boards are simulated
    // (its plug/unplug become the hot-plug events), else null (udev).
    BoardServices(AutomationEngine& engine, const BoardServicePaths& paths, d2xx::SimulatedD2xx* simulated,
                  QObject* parent = nullptr);
    ~BoardServices() override;

    // Why hot-plug is not watched, when it is not; empty otherwise.
    QString note() const { return note_; }

    AutomationEngine& engine() { return engine_; }
    HardwareRestarter& restarter() { return *restarter_; }
    UsbHotplugSource* hotplug() const { return hotplug_.get(); }
    // Where balloons go while nobody shows them.
    BalloonLog& balloons() { return balloons_; }
    // Balloons go to `show` while `owner` lives, to the log again after.
    void showBalloonsThrough(QObject* owner, BalloonShow show);

private:
    void showBalloon(const BalloonNotice& notice);

    AutomationEngine& engine_;
    QString note_;
    std::unique_ptr<UsbHotplugSource> hotplug_;
    std::unique_ptr<HardwareRestarter> restarter_;
    BalloonLog balloons_;
    QPointer<QObject> balloonOwner_;
    BalloonShow balloonShow_;
};

} // namespace ha
