#pragma once

// Everything around the relay boards that the program wires once: the
// registry file, USB hot-plug (udev, or the simulated boards), the restarter,
// balloons, and with a main window the "FTDI Devices" menu entry, the
// "errorlabel" notice and the manager window.

#include "app/ftdi_manager_window.h"
#include "app/tray_balloons.h"
#include "engine/board_restarter.h"
#include "platform/usb_hotplug_udev.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace ha {

class AutomationEngine;
class FtdiManagerWindow;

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
    // `simulated` is the simulated back-end when the boards are simulated
    // (its plug/unplug become the hot-plug events), else null (udev).
    BoardServices(AutomationEngine& engine, const BoardServicePaths& paths, d2xx::SimulatedD2xx* simulated,
                  QObject* parent = nullptr);
    ~BoardServices() override;

    // Why hot-plug is not watched, when it is not; empty otherwise.
    QString note() const { return note_; }

    // With windows: "FTDI Devices" in `settingsMenu`, the notices in
    // `relayArea` open the manager, balloons go through `tray` when given.
    void attachWindow(QWidget* mainWindow, QMenu* settingsMenu, QWidget* relayArea, QSystemTrayIcon* tray = nullptr);

    // FTDIDevices1Click: shows the manager (created on first use).
    void FTDIDevices1Click();
    FtdiManagerWindow* managerWindow() const { return manager_; }
    QLabel* errorLabel() const { return errorLabel_; }

    HardwareRestarter& restarter() { return *restarter_; }
    UsbHotplugSource* hotplug() const { return hotplug_.get(); }
    TrayBalloons& balloons() { return *balloons_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showErrorLabel(bool visible);

    AutomationEngine& engine_;
    QString note_;
    std::unique_ptr<UsbHotplugSource> hotplug_;
    std::unique_ptr<HardwareRestarter> restarter_;
    std::unique_ptr<TrayBalloons> balloons_;
    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> relayArea_;
    QPointer<FtdiManagerWindow> manager_;
    QPointer<QLabel> errorLabel_;
};

} // namespace ha
