#pragma once

// The window half of the board services (runtime/board_services.h): the
// "FTDI Devices" entry in the settings menu, the "errorlabel" notice over the
// relays area and the "relaylabela" hint, both opening the manager window,
// and the balloons through the tray icon when there is one.

#include "gui/devices/ftdi_manager_window.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace ha {

class AutomationEngine;
class BoardServices;
class TrayBalloons;

class BoardWindowServices : public QObject {
    Q_OBJECT
public:
    // "FTDI Devices" goes into `settingsMenu` (when given), the notice over
    // `relayArea`; balloons go through `tray` when given.
    BoardWindowServices(BoardServices& services, QWidget* mainWindow, QMenu* settingsMenu, QWidget* relayArea,
                        QSystemTrayIcon* tray = nullptr, QObject* parent = nullptr);
    ~BoardWindowServices() override;

    // FTDIDevices1Click: shows the manager (created on first use).
    void FTDIDevices1Click();
    FtdiManagerWindow* managerWindow() const { return manager_; }
    QLabel* errorLabel() const { return errorLabel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showErrorLabel(bool visible);

    AutomationEngine& engine_;
    std::unique_ptr<TrayBalloons> tray_;
    QPointer<QWidget> mainWindow_;
    QPointer<QWidget> relayArea_;
    QPointer<FtdiManagerWindow> manager_;
    QPointer<QLabel> errorLabel_;
};

} // namespace ha
