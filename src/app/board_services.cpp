/*
 * Wires the board-related services once around the engine: the constructor sets the device
 * registry path, picks a hot-plug source (the simulated back-end, or a udev monitor if it starts)
 * and forwards its device changes to the engine, then creates the restarter and a log-only balloon
 * sink. attachWindow later adds the window side: the "FTDI Devices" menu entry, tray balloons, and
 * the error notice over the relay area. Clicks on the notice or on the hint label reach
 * eventFilter and open the manager window, which is created on first use and kept until the
 * destructor.
 */
#include "app/board_services.h"

#include "app/ftdi_manager_window.h"
#include "boards/board_detection.h"
#include "engine/automation_engine.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace ha {

BoardServices::BoardServices(AutomationEngine& engine, const BoardServicePaths& paths, d2xx::SimulatedD2xx* simulated,
                             QObject* parent)
    : QObject(parent), engine_(engine)
{
    engine_.setDeviceRegistryPath(paths.devicesIni);

    // If udev cannot start, hotplug_ stays null, note_ explains why, and no device changes are
    // forwarded.
    if (simulated) {
        hotplug_ = std::make_unique<SimulatedUsbHotplug>(*simulated);
    } else {
        auto udev = std::make_unique<UdevUsbMonitor>();
        QString error;
        if (udev->start(&error))
            hotplug_ = std::move(udev);
        else
            note_ = QStringLiteral("USB devices are not watched: ") + error;
    }
    if (hotplug_)
        connect(hotplug_.get(), &UsbHotplugSource::deviceChanged, &engine_, &AutomationEngine::USBDeviceChange);

    // The restarter drives the engine's board control and keeps its state in the restarterState
    // file.
    restarter_ = std::make_unique<HardwareRestarter>(engine_, engine_.boardControl(), paths.restarterState);
    balloons_ = std::make_unique<TrayBalloons>();
    connect(&engine_.boardControl(), &BoardControl::balloonRequested, balloons_.get(), &TrayBalloons::show);
}

BoardServices::~BoardServices()
{
    // The window may already have been destroyed with its parent; then the QPointer is null and
    // deleting it does nothing.
    delete manager_.data();
}

void BoardServices::attachWindow(QWidget* mainWindow, QMenu* settingsMenu, QWidget* relayArea, QSystemTrayIcon* tray)
{
    mainWindow_ = mainWindow;
    relayArea_ = relayArea;
    if (tray) {
        // Replacing the pointer destroys the earlier sink, and Qt drops that sink's connection
        // with it, so only the tray one receives balloons.
        balloons_ = std::make_unique<TrayBalloons>(tray); // the log-only one goes
        connect(&engine_.boardControl(), &BoardControl::balloonRequested, balloons_.get(), &TrayBalloons::show);
    }
    if (settingsMenu) {
        QAction* devices = settingsMenu->addAction(QStringLiteral("FTDI Devices"));
        devices->setObjectName(QStringLiteral("FTDIDevices1"));
        connect(devices, &QAction::triggered, this, &BoardServices::FTDIDevices1Click);
    }
    connect(&engine_.boardControl(), &BoardControl::showDevicesManager, this, &BoardServices::FTDIDevices1Click);
    connect(&engine_.boardControl(), &BoardControl::errorLabelChanged, this, &BoardServices::showErrorLabel);
    // The hint shown when no chip is a relay board opens the manager too.
    if (mainWindow) {
        // The hint is found by object name; eventFilter recognizes it by the same name.
        if (auto* hint = mainWindow->findChild<QLabel*>(QStringLiteral("relaylabela"))) {
            hint->setCursor(Qt::PointingHandCursor);
            hint->installEventFilter(this);
        }
    }
}

void BoardServices::FTDIDevices1Click()
{
    if (!manager_) {
        manager_ = new FtdiManagerWindow(engine_, mainWindow_);
        // Closing only hides the window, so the same one and its state come back on the next
        // click.
        manager_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    manager_->showManager();
}

void BoardServices::showErrorLabel(bool visible)
{
    // Hiding deletes the label; the QPointer turns null, so the next visible=true builds a new
    // one.
    if (!visible) {
        delete errorLabel_.data();
        return;
    }
    // Nothing to show without a relay area, and an existing label is not duplicated.
    if (!relayArea_ || errorLabel_)
        return;
    errorLabel_ = new QLabel(noDefinedInterfaceNotice(), relayArea_);
    errorLabel_->setObjectName(QStringLiteral("errorlabel"));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: #0000FF"));
    errorLabel_->setCursor(Qt::PointingHandCursor);
    errorLabel_->setGeometry(relayArea_->rect());
    errorLabel_->installEventFilter(this);
    // The filter on the relay area lets eventFilter keep the label covering it on each resize.
    relayArea_->installEventFilter(this);
    errorLabel_->show();
    errorLabel_->raise();
}

bool BoardServices::eventFilter(QObject* watched, QEvent* event)
{
    // A mouse release on the error notice or on the hint opens the manager and is consumed; the
    // qobject_cast keeps other watched objects out.
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(watched)
        && (watched == errorLabel_ || watched->objectName() == QLatin1String("relaylabela"))) {
        FTDIDevices1Click();
        return true;
    }
    if (watched == relayArea_ && event->type() == QEvent::Resize && errorLabel_)
        errorLabel_->setGeometry(relayArea_->rect()); // fills the relays area
    return QObject::eventFilter(watched, event);
}

} // namespace ha
