/*
 * Connects board services to the main window. When there is a tray icon, balloons are routed to a
 * TrayBalloons. Four sources lead to FTDIDevices1Click, which creates the manager window once and
 * shows it: the settings-menu action, the board control's showDevicesManager signal, and clicks on
 * the notice and hint labels. The board control's errorLabelChanged signal creates or deletes a
 * notice label that covers the relay area. The event filter turns mouse releases on the labels
 * into opening the manager and keeps the notice sized to the area when it is resized.
 */
#include "gui/shell/board_window_services.h"

#include "boards/board_detection.h"
#include "engine/automation_engine.h"
#include "gui/devices/ftdi_manager_window.h"
#include "gui/shell/tray_balloons.h"
#include "runtime/board_services.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>

namespace ha {

BoardWindowServices::BoardWindowServices(BoardServices& services, QWidget* mainWindow, QMenu* settingsMenu,
                                         QWidget* relayArea, QSystemTrayIcon* tray, QObject* parent)
    : QObject(parent), engine_(services.engine()), mainWindow_(mainWindow), relayArea_(relayArea)
{
    if (tray) {
        // tray_ owns the TrayBalloons. The callback captures only its raw pointer, and `this` is
        // handed over alongside it as the context object.
        tray_ = std::make_unique<TrayBalloons>(tray, services.balloons());
        services.showBalloonsThrough(this, [t = tray_.get()](const BalloonNotice& notice) { t->show(notice); });
    }
    if (settingsMenu) {
        QAction* devices = settingsMenu->addAction(QStringLiteral("FTDI Devices"));
        devices->setObjectName(QStringLiteral("FTDIDevices1"));
        connect(devices, &QAction::triggered, this, &BoardWindowServices::FTDIDevices1Click);
    }
    // The board control can ask for the manager by itself, so the manager also opens when no
    // settings menu was given.
    connect(&engine_.boardControl(), &BoardControl::showDevicesManager, this, &BoardWindowServices::FTDIDevices1Click);
    connect(&engine_.boardControl(), &BoardControl::errorLabelChanged, this, &BoardWindowServices::showErrorLabel);
    // The hint shown when no chip is a relay board opens the manager too.
    if (mainWindow) {
        // Only a QLabel child with exactly this object name gets the cursor and the filter.
        // eventFilter recognises it again by the same name.
        if (auto* hint = mainWindow->findChild<QLabel*>(QStringLiteral("relaylabela"))) {
            hint->setCursor(Qt::PointingHandCursor);
            hint->installEventFilter(this);
        }
    }
}

BoardWindowServices::~BoardWindowServices()
{
    // The manager is parented to the main window, not to this object, and it is not deleted on
    // close, so it is deleted here. The QPointer reads null if the window already went with its
    // parent, and deleting null does nothing.
    delete manager_.data();
}

void BoardWindowServices::FTDIDevices1Click()
{
    // The QPointer also reads null after the manager was destroyed elsewhere, so a fresh window is
    // built then.
    if (!manager_) {
        manager_ = new FtdiManagerWindow(engine_, mainWindow_);
        // Closing only hides the manager, so later clicks show the same instance with its state.
        manager_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    manager_->showManager();
}

void BoardWindowServices::showErrorLabel(bool visible)
{
    // Hiding deletes the label, and the QPointer then reads null, so the next visible call builds
    // a new one.
    if (!visible) {
        delete errorLabel_.data();
        return;
    }
    // Without a relay area there is nothing to cover. An existing label prevents a second one on
    // repeated signals.
    if (!relayArea_ || errorLabel_)
        return;
    errorLabel_ = new QLabel(noDefinedInterfaceNotice(), relayArea_);
    errorLabel_->setObjectName(QStringLiteral("errorlabel"));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: #0000FF"));
    errorLabel_->setCursor(Qt::PointingHandCursor);
    // The label covers the whole relay area. The filter installed on relayArea_ below keeps it
    // that way when the area is resized.
    errorLabel_->setGeometry(relayArea_->rect());
    errorLabel_->installEventFilter(this);
    relayArea_->installEventFilter(this);
    errorLabel_->show();
    // Raising puts the notice above the relay widgets already in the area.
    errorLabel_->raise();
}

bool BoardWindowServices::eventFilter(QObject* watched, QEvent* event)
{
    // Only button releases count, and only on a QLabel that is the notice or the hint. Returning
    // true consumes the release.
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(watched)
        && (watched == errorLabel_ || watched->objectName() == QLatin1String("relaylabela"))) {
        FTDIDevices1Click();
        return true;
    }
    // After the geometry update, resize events still go on to the default handling.
    if (watched == relayArea_ && event->type() == QEvent::Resize && errorLabel_)
        errorLabel_->setGeometry(relayArea_->rect()); // fills the relays area
    return QObject::eventFilter(watched, event);
}

} // namespace ha
