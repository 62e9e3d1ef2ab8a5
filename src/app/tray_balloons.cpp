#include "app/tray_balloons.h"

#include <QDebug>
#include <QGuiApplication>
#include <QSystemTrayIcon>

namespace ha {

TrayBalloons::TrayBalloons(QSystemTrayIcon* tray, QObject* parent) : QObject(parent), tray_(tray) {}

bool TrayBalloons::trayAvailable() const
{
    if (!tray_ || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return false;
    return QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages() && tray_->isVisible();
}

void TrayBalloons::show(const BalloonNotice& notice)
{
    if (trayAvailable()) {
        QSystemTrayIcon::MessageIcon icon = QSystemTrayIcon::Information;
        if (notice.icon == BalloonNotice::Icon::Warning)
            icon = QSystemTrayIcon::Warning;
        else if (notice.icon == BalloonNotice::Icon::Error)
            icon = QSystemTrayIcon::Critical;
        tray_->showMessage(notice.title, notice.text, icon, notice.durationMs);
        return;
    }
    QString text = notice.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    const QString line = notice.title + QLatin1Char(' ') + text;
    if (logger_)
        logger_(line);
    else
        qInfo().noquote() << line;
}

} // namespace ha
