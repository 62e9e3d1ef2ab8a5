#include "engine/board_restarter.h"

#include "engine/automation_engine.h"
#include "engine/board_control.h"
#include "platform/restarter.h"

#include <QCoreApplication>

#include <algorithm>

namespace ha {

namespace {
const QString kSection = QStringLiteral("Restarter");
const QString kCount = QStringLiteral("Count");
const QString kLast = QStringLiteral("LastRestart");
constexpr int kMaxDelayMinutes = 60;
} // namespace

IniFile RestartBackoffStore::load() const
{
    IniFile ini(ini_.path());
    ini.load(); // a missing or unreadable file reads as no restart yet
    return ini;
}

int RestartBackoffStore::count() const
{
    return std::max(0, load().readInteger(kSection, kCount, 0));
}

QDateTime RestartBackoffStore::lastRestart() const
{
    return QDateTime::fromString(load().readString(kSection, kLast), Qt::ISODate);
}

IniStatus RestartBackoffStore::recordRestart(const QDateTime& when)
{
    IniFile ini = load();
    const int next = std::max(0, ini.readInteger(kSection, kCount, 0)) + 1;
    return ini.writeSection(kSection, {{kCount, QString::number(next)}, {kLast, when.toString(Qt::ISODate)}})
        ? ini.save()
        : IniStatus::failure(QStringLiteral("Cannot record the restart"));
}

IniStatus RestartBackoffStore::reset()
{
    IniFile ini = load();
    if (!ini.sectionExists(kSection))
        return IniStatus::success();
    ini.eraseSection(kSection);
    return ini.save();
}

int RestartBackoffStore::delayMinutes(int count)
{
    if (count >= 6)
        return kMaxDelayMinutes;
    return std::min(kMaxDelayMinutes, 1 << std::max(0, count));
}

HardwareRestarter::HardwareRestarter(AutomationEngine& engine, BoardControl& boards, const QString& statePath,
                                     QObject* parent)
    : QObject(parent), engine_(engine), boards_(boards), store_(statePath),
      relaunch_([](QString* error) { return relaunchSelf(error); }), quit_([] { QCoreApplication::quit(); })
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &HardwareRestarter::TimerREstarterTimer);
    connect(&engine_, &AutomationEngine::restarterEnabledChanged, this, &HardwareRestarter::enabledChanged);
    connect(&engine_, &AutomationEngine::runStateChanged, this, &HardwareRestarter::runStateChanged);
    if (engine_.restarterEnabled())
        enabledChanged(true);
}

void HardwareRestarter::enabledChanged(bool enabled)
{
    if (!enabled) {
        timer_.stop();
        return;
    }
    if (timer_.isActive())
        return;
    timer_.start(RestartBackoffStore::delayMinutes(store_.count()) * 60 * 1000);
}

void HardwareRestarter::runStateChanged()
{
    // A start without any failure ends the run of restarts.
    if (engine_.isRunning() && !engine_.FBoardError && !engine_.FSensorError && store_.count() > 0)
        store_.reset();
}

void HardwareRestarter::TimerREstarterTimer()
{
    if (!(engine_.FSensorError || engine_.FBoardError) || !engine_.settings().autoStart)
        return;
    const int count = store_.count();
    engine_.logError(QStringLiteral(": Hardware failure..Restart.."));
    if (count == 0)
        boards_.mailHardware(QStringLiteral(": CV_Home_Automation hardware failure notification!"),
                             QStringLiteral("Restarting after hardware failure.."));
    if (IniStatus st = store_.recordRestart(engine_.clock().now()); !st)
        engine_.logError(QStringLiteral(": ") + st.error);
    QString error;
    if (!relaunch_ || !relaunch_(&error)) {
        // Without a new copy this one keeps running; try again later.
        engine_.logError(QStringLiteral(": Restart failed(") + error + QLatin1Char(')'));
        timer_.start(RestartBackoffStore::delayMinutes(store_.count()) * 60 * 1000);
        return;
    }
    if (quit_)
        quit_();
}

} // namespace ha
