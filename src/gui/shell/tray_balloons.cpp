/*
 * show sends a notice to the tray only when trayAvailable passes every check; otherwise the
 * BalloonLog fallback gets it. The notice's icon kind is mapped to the tray's message icon.
 */
#include "gui/shell/tray_balloons.h"

#include "runtime/balloon_log.h"

#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace ha {

TrayBalloons::TrayBalloons(QSystemTrayIcon* tray, BalloonLog& fallback, QObject* parent)
    : QObject(parent), tray_(tray), fallback_(fallback)
{
}

bool TrayBalloons::trayAvailable() const
{
    // A null tray, or an application without a GUI, sends balloons to the log.
    if (!tray_ || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // The offscreen platform has no desktop to show balloons on.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return false;
    // A tray icon that exists but is hidden also counts as unavailable.
    return QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages() && tray_->isVisible();
}

void TrayBalloons::show(const BalloonNotice& notice)
{
    if (!trayAvailable()) {
        fallback_.show(notice);
        return;
    }
    QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Information;
    // Every icon other than Warning and Error stays Information.
    if (notice.icon == BalloonNotice::Icon::Warning)
        icon = QSystemTrayIcon::Warning;
    else if (notice.icon == BalloonNotice::Icon::Error)
        icon = QSystemTrayIcon::Critical;
    tray_->showMessage(notice.title, notice.text, icon, notice.durationMs);
}

} // namespace ha
