/*
 * Wires the board-side services: the engine's registry path, a hot-plug source (the simulated
 * back-end, or a udev monitor that started) feeding the engine's device changes, the restarter,
 * and balloons routed to an installed shower or the log.
 */
#include "runtime/board_services.h"

#include "engine/automation_engine.h"

namespace ha {

BoardServices::BoardServices(AutomationEngine& engine, const BoardServicePaths& paths, d2xx::SimulatedD2xx* simulated,
                             QObject* parent)
    : QObject(parent), engine_(engine)
{
    engine_.setDeviceRegistryPath(paths.devicesIni);

    if (simulated) {
        hotplug_ = std::make_unique<SimulatedUsbHotplug>(*simulated);
    } else {
        auto udev = std::make_unique<UdevUsbMonitor>();
        QString error;
        // If udev fails to start, the monitor is dropped: hotplug_ stays null, note_ keeps the
        // reason and nothing is connected below.
        if (udev->start(&error))
            hotplug_ = std::move(udev);
        else
            note_ = QStringLiteral("USB devices are not watched: ") + error;
    }
    if (hotplug_)
        connect(hotplug_.get(), &UsbHotplugSource::deviceChanged, &engine_, &AutomationEngine::USBDeviceChange);

    restarter_ = std::make_unique<HardwareRestarter>(engine_, engine_.boardControl(), paths.restarterState);
    connect(&engine_.boardControl(), &BoardControl::balloonRequested, this, &BoardServices::showBalloon);
}

BoardServices::~BoardServices() = default;

void BoardServices::showBalloonsThrough(QObject* owner, BalloonShow show)
{
    balloonOwner_ = owner;
    balloonShow_ = std::move(show);
}

void BoardServices::showBalloon(const BalloonNotice& notice)
{
    // balloonOwner_ is a QPointer, so once the owner is destroyed it reads null and balloons fall
    // back to the log.
    if (balloonOwner_ && balloonShow_)
        balloonShow_(notice);
    else
        balloons_.show(notice);
}

} // namespace ha
