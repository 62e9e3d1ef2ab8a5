#include "engine/board_control.h"

#include "boards/board_session.h"
#include "boards/ft_status.h"
#include "engine/automation_engine.h"

#include <QDebug>
#include <QMetaMethod>
#include <QMetaObject>

#include <algorithm>

namespace ha {

namespace {

std::uint32_t colorOf(StatusLineUpdate::Color c)
{
    switch (c) {
    case StatusLineUpdate::Color::Blue:
        return colors::blue;
    case StatusLineUpdate::Color::Red:
        return colors::red;
    case StatusLineUpdate::Color::Black:
        break;
    }
    return colors::black;
}

const QString kHardwareFailure = QStringLiteral(": CV_Home_Automation hardware failure");

} // namespace

BoardControl::BoardControl(AutomationEngine& engine) : engine_(engine) {}

void BoardControl::mailHardware(const QString& subjectSuffix, const QString& body)
{
    if (!mail_.SendMailWarning || (mail_.isActive && !mail_.isActive()))
        return;
    mail_.SendMailWarning(AutomationEngine::logTimestamp(engine_.clock().now()) + subjectSuffix, body);
}

void BoardControl::release()
{
    if (busy_ > 0)
        --busy_;
    if (busy_ == 0 && !pending_.empty() && !flushing_) {
        // Handled from the event loop, once whatever held the guard has returned.
        flushing_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                flushing_ = false;
                while (!pending_.empty() && !busy()) {
                    const PendingChange next = pending_.front();
                    pending_.pop_front();
                    handleChange(next);
                }
            },
            Qt::QueuedConnection);
    }
}

bool BoardControl::DetektujPloce()
{
    AutomationEngine& e = engine_;
    // The device list must not change under running boards. Refuse before
    // touching anything: a running program keeps its sensors.
    if (e.isRunning() || e.boards_.anyOpen())
        return false;
    BusyGuard guard(*this);
    // The sensor thread is replaced when sensors start again.
    if (e.settings_.mode != ApplicationMode::RelaysOnly && e.sensors_ && e.sensors_->threadExists())
        e.sensors_->stop();
    if (errorLabel_) {
        errorLabel_ = false;
        emit errorLabelChanged(false);
    }
    auto report = e.boards_.detect(
        [&e](const StatusLineUpdate& update) { e.setBoardStatus(update.text, colorOf(update.color)); });
    if (!report)
        return false;
    last_ = std::move(*report);

    e.FBrojUredjaja = static_cast<std::uint32_t>(std::max(0, last_.FBrojUredjaja));
    e.FNumberOfRelays = last_.FNumberOfRelays;
    e.FBoardError = last_.FBoardError;
    e.setBoardStatus(last_.statusLine, colors::black);
    if (!last_.errorServerResponse.isEmpty())
        e.web_.setErrorServerResponse(last_.errorServerResponse);
    for (const QString& line : last_.logLines) {
        // Lines about the file itself would repeat on every detection: once is enough.
        const bool aboutFile = !line.startsWith(QStringLiteral(": Hardware failure.."));
        if (aboutFile && loggedFileProblems_.contains(line))
            continue;
        if (aboutFile)
            loggedFileProblems_.insert(line);
        e.logError(line);
    }
    for (const HardwareMail& mail : last_.mails)
        mailHardware(mail.subjectSuffix, mail.body);
    if (last_.showErrorLabel) {
        errorLabel_ = true;
        e.removeAllRelays();
        emit errorLabelChanged(true);
    }
    if (last_.showManager)
        emit showDevicesManager();
    emit detectionFinished();
    return true;
}

void BoardControl::reportOpenFailure(const OpenResult& result)
{
    AutomationEngine& e = engine_;
    const QString lost = QStringLiteral("Lost communication! Restart program...");
    e.setBoardStatus(result.statusText, colors::red);
    e.web_.setErrorServerResponse(lost);
    e.logError(QStringLiteral(": Lost communication! Restart program..(") + result.deviceId + QLatin1Char(' ')
               + result.failedCall + FTStatusText(QString(), result.status) + QLatin1Char(')'));
    const bool both = e.settings_.mode == ApplicationMode::Both;
    if (both)
        e.logError(QStringLiteral(": Hardware failure..Lost communication with FTDI device(s)"));
    e.FBoardError = true;
    e.setRestarterEnabled(true);
    mailHardware(kHardwareFailure, both ? QStringLiteral("Lost communication with FTDI device(s)..")
                                        : QStringLiteral(" Lost communication with FTDI device(s).."));
}

void BoardControl::deferStop()
{
    PendingChange stop;
    stop.stop = true;
    pending_.push_back(stop);
}

void BoardControl::USBDeviceChange(quint16 vid, quint16 pid, const QString& serial, bool inserted)
{
    const PendingChange change{vid, pid, serial, inserted, false};
    if (busy() || flushing_) {
        pending_.push_back(change);
        return;
    }
    handleChange(change);
}

void BoardControl::handleChange(const PendingChange& change)
{
    AutomationEngine& e = engine_;
    if (change.stop) {
        e.acStopExecute();
        return;
    }
    const DeviceChangeDecision d =
        ha::USBDeviceChange(change.vid, change.pid, change.serial,
                            change.inserted ? TDeviceOperation::doInsert : TDeviceOperation::doRemove, e.isRunning(),
                            e.boards_.devices());
    if (d.balloon) {
        if (isSignalConnected(QMetaMethod::fromSignal(&BoardControl::balloonRequested)))
            emit balloonRequested(*d.balloon);
        else
            qInfo().noquote() << d.balloon->title << d.balloon->text;
    }
    if (d.stopAutomation) {
        e.acStopExecute();
        mailHardware(d.mailSubjectSuffix, d.mailBody);
    }
}

} // namespace ha
