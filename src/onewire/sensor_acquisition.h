#pragma once

// Starting and stopping the acquisition thread for the main window. There is at
// most one thread; an old one is stopped and joined before a new one opens the
// adapter port, so the new thread never finds the port busy.

#include "onewire/sensor_clock.h"
#include "onewire/sensor_thread.h"
#include "onewire/temperature.h"
#include "platform/onewire_net.h"
#include "platform/tmex.h"

#include <QObject>
#include <QString>

#include <memory>

namespace ha {

struct SensorAcquisitionSettings {
    TDegrees degrees = dgCelsius;   // first choice of the temperature unit setting
    int intervalSeconds = 5;        // measurement interval, 1 to 86400
    int delaytimeMs = 750;          // "Wait for sensor response", 600 to 5000
};

class SensorAcquisition {
public:
    SensorAcquisition(std::shared_ptr<OneWireNet> net, std::shared_ptr<SensorClock> clock);
    SensorAcquisition(std::shared_ptr<TmexBackend> backend, std::shared_ptr<SensorClock> clock);
    ~SensorAcquisition();

    // Stops any running thread, creates a new one that posts its readings to
    // `receiver`, reads the default adapter port and starts it.
    TSensorThread& StartSensorThread(const SensorAcquisitionSettings& settings, QObject* receiver);
    // Stops and joins the thread and forgets it.
    void StopSensorThread();

    // `MySensorThread`: null while stopped.
    TSensorThread* thread() const { return thread_.get(); }
    bool isCurrentThread(std::uint64_t threadId) const;

    QString adapterText() const { return adapter_; }   // `FAdapter`
    QString degreesText() const;                        // `FDegrees`, "°C" or "°F"
    QString unitsText() const;                          // `FUnits`, "C" or "F"
    TDegrees degrees() const { return degrees_; }

    OneWireNet& net() const { return *net_; }
    // Stops a running thread; the next start reads the new net.
    void setNet(std::shared_ptr<OneWireNet> net);

private:
    std::shared_ptr<OneWireNet> net_;
    std::shared_ptr<SensorClock> clock_;
    std::unique_ptr<TSensorThread> thread_;
    QString adapter_;
    TDegrees degrees_ = dgCelsius;
};

} // namespace ha
