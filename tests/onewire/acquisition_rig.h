#pragma once

// The real acquisition thread feeding the real reading handler and sensor
// list, on a virtual clock: a test runs pass after pass of a back-end and
// looks at the list rows, the status texts and what was stored.

#include "fake_sensor_host.h"
#include "onewire/sensor_acquisition.h"
#include "onewire/sensor_clock.h"
#include "onewire/sensor_list_model.h"
#include "onewire/sensor_reading_handler.h"
#include "onewire_test_support.h"

#include <chrono>
#include <functional>
#include <memory>

namespace ha::test {

class AcquisitionRig {
public:
    explicit AcquisitionRig(std::shared_ptr<OneWireNet> net,
                            std::shared_ptr<VirtualSensorClock> clock = std::make_shared<VirtualSensorClock>())
        : clock_(std::move(clock))
    {
        coreApp();
        acquisition_ = std::make_unique<SensorAcquisition>(std::move(net), clock_);
        handler.setAcquisition(acquisition_.get());
    }
    ~AcquisitionRig() { acquisition_->StopSensorThread(); }

    TSensorThread& start(SensorAcquisitionSettings settings = {})
    {
        return acquisition_->StartSensorThread(settings, &handler);
    }
    TSensorThread& thread() { return *acquisition_->thread(); }
    SensorAcquisition& acquisition() { return *acquisition_; }
    VirtualSensorClock& clock() { return *clock_; }

    // Moves virtual time from sleep to sleep, delivering readings, until
    // `done` holds; judged only while the thread sleeps, so time never runs
    // past the goal.
    bool runUntil(const std::function<bool()>& done, int maxSteps = 400)
    {
        using namespace std::chrono_literals;
        for (int step = 0; step < maxSteps; ++step) {
            deliver();
            if (done())
                return true;
            if (!clock_->waitForSleeper(5s))
                break;
            deliver();
            if (done())
                return true;
            if (!clock_->advanceToNextWakeup(5s))
                break;
        }
        deliver();
        return done();
    }

    // Until pass `n` (1 for the first) has ended; the thread then sleeps its pause.
    bool completePass(int n)
    {
        return runUntil([this, n] {
            const auto pass = thread().passSnapshot();
            return pass.EndReading && pass.Brojmerenja == n - 1;
        });
    }

    void deliver() { QCoreApplication::sendPostedEvents(&handler); }

    const SensorListRow* row(const QString& id) const
    {
        const int index = model.findRow(id);
        return index < 0 ? nullptr : &model.row(index);
    }

    FakeHost host;
    SensorListModel model;
    SensorReadingHandler handler{model, host};

private:
    std::shared_ptr<VirtualSensorClock> clock_;
    std::unique_ptr<SensorAcquisition> acquisition_;
};

} // namespace ha::test
