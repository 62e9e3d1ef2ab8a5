#include "onewire/sensor_error_monitor.h"

#include "onewire/tmex_messages.h"

namespace ha {

bool SensorErrorMonitor::check(const TSensorThread* thread)
{
    if (!thread)
        return error_;
    const auto status = thread->status();
    const bool wasSet = error_;
    error_ = status.tmxError != 0;
    if (error_) {
        message_ = status.Errormessage;
        portType_ = status.PortType;
        portNum_ = status.PortNum;
        if (!wasSet)
            report();
    }
    return error_;
}

void SensorErrorMonitor::report()
{
    const QString when = host_.dateTimeText(host_.now());
    if (host_.mailNotificationActive())
        host_.sendMailWarning(when + QStringLiteral(": CV_Home_Automation hardware failure notification!"), message_);
    host_.setJsonResponse(QString());
    host_.setErrorServerResponse(message_);
    host_.appendErrorLog(when + QStringLiteral(": 1-wire connection error(") + message_ + QStringLiteral(")"));
}

std::vector<ErrorPanelLine> SensorErrorMonitor::panelLines() const
{
    if (!error_)
        return {};
    QString adapter = adapterPanelText(portType_, portNum_);
    if (adapter.isEmpty())
        adapter = adapterText_;
    return {
        {20, 50, QStringLiteral("1-wire connection error"), false},
        {20, 70, QStringLiteral("Check connection, Drivers,"), false},
        {20, 90, QStringLiteral("COM port and try again"), false},
        {20, 120, QStringLiteral("CLICK HERE to restart.."), false},
        {10, 140, QStringLiteral("=============================="), false},
        {20, 160, QStringLiteral("Default adapter:"), false},
        {20, 180, QStringLiteral("-") + adapter, false},
        {20, 200, QStringLiteral("Message:"), false},
        {20, 220, QStringLiteral("-") + message_, true},
    };
}

TSensorThread& SensorErrorMonitor::restart(SensorAcquisition& acquisition, const SensorAcquisitionSettings& settings,
                                           QObject* receiver)
{
    error_ = false;
    auto& thread = acquisition.StartSensorThread(settings, receiver);
    thread.setBrojmerenja(0);
    return thread;
}

} // namespace ha
