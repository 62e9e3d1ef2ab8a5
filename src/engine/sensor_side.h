#pragma once

// What the cycle needs of the 1-Wire side: pacing of the acquisition thread,
// its state, and the sensor list rows for the status snapshot.

#include "engine/status_json.h"

#include <QString>

#include <vector>

namespace ha {

class SensorSide {
public:
    virtual ~SensorSide() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool threadExists() const = 0;
    virtual int completedRounds() const = 0;
    virtual void resetRounds() = 0;
    virtual void setPauseMs(int ms) = 0;
    // Checks the thread's error state now (the 500 ms watch); may report it.
    virtual bool errorFlag() = 0;
    virtual QString errorText() const = 0;
    virtual std::vector<SensorEntry> listRows() const = 0;
};

} // namespace ha
