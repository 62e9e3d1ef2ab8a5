#include "onewire/sensor_acquisition.h"

#include "onewire/tmex_messages.h"
#include "platform/tmex_net.h"

namespace ha {

SensorAcquisition::SensorAcquisition(std::shared_ptr<OneWireNet> net, std::shared_ptr<SensorClock> clock)
    : net_(std::move(net)), clock_(std::move(clock))
{
}

SensorAcquisition::SensorAcquisition(std::shared_ptr<TmexBackend> backend, std::shared_ptr<SensorClock> clock)
    : SensorAcquisition(std::make_shared<TmexOneWireNet>(std::move(backend)), std::move(clock))
{
}

SensorAcquisition::~SensorAcquisition()
{
    StopSensorThread();
}

TSensorThread& SensorAcquisition::StartSensorThread(const SensorAcquisitionSettings& settings, QObject* receiver)
{
    StopSensorThread();

    degrees_ = settings.degrees;
    auto thread = std::make_unique<TSensorThread>(net_, clock_);
    thread->setDegrees(settings.degrees);
    thread->setReceiver(receiver);
    thread->setPauza(settings.intervalSeconds * 1000);
    thread->setDelaytime(settings.delaytimeMs);

    std::int16_t portNum = 0;
    std::int16_t portType = 0;
    const auto found = net_->readDefaultPort(portNum, portType);
    if (const auto text = adapterStatusText(portType, portNum))
        adapter_ = *text;
    else if (const QString own = net_->adapterText(); !own.isEmpty())
        adapter_ = own;
    if (found <= 0) {
        portNum = 1;
        portType = 1;
    }
    thread->setPort(portNum, portType);

    thread_ = std::move(thread);
    thread_->start();
    return *thread_;
}

void SensorAcquisition::setNet(std::shared_ptr<OneWireNet> net)
{
    StopSensorThread();
    net_ = std::move(net);
}

void SensorAcquisition::StopSensorThread()
{
    if (thread_) {
        thread_->stop();
        thread_.reset();
    }
}

bool SensorAcquisition::isCurrentThread(std::uint64_t threadId) const
{
    return thread_ && thread_->threadId() == threadId;
}

QString SensorAcquisition::degreesText() const { return ha::degreesText(degrees_); }
QString SensorAcquisition::unitsText() const { return unitLetter(degrees_); }

} // namespace ha
