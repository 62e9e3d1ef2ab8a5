#pragma once

// The 1-Wire acquisition thread: pass after pass it opens a session, walks the
// net, reads every DS18B20 / DS18S20 and posts one SensorReadingEvent per device
// to its receiver, then closes the session and pauses. All adapter calls are made
// on this thread; the main thread reads a consistent copy of the fields. The net
// is any OneWireNet: the TMEX-style layer or the kernel's 1-Wire subsystem.

#include "onewire/sensor_clock.h"
#include "onewire/sensor_reading.h"
#include "onewire/temperature.h"
#include "platform/onewire_net.h"
#include "platform/tmex.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace ha {

// Copy of the thread's fields for the main thread (status window, error check).
struct SensorThreadStatus {
    QString ROMid;                // last thermometer read
    double OcitajTemperaturu = 0.0;
    QString SensorDescription;
    TDegrees Degrees = dgCelsius;
    std::uint8_t tmxError = 0;    // 0 ready, 1 start failed, 2 setup failed
    std::int32_t sHandle = 0;     // session handle, or the setup code after a failed setup
    QString Errormessage;
    QString CRC;
    QString Communicationspeed;
    QString Resolution;
    std::uint32_t DelayReal = 0;
    bool ActiveNetwork = false;
    bool EndReading = false;
    int Brojmerenja = 0;
    int SensorCount = 0;
    std::int16_t PortType = 0;
    std::int16_t PortNum = 0;
    int Pauza = 0;
    int Delaytime = 0;
    bool suspended = false;       // waiting after a failed session
};

// The identifiers of the last completed pass, published together with its end.
struct PassSnapshot {
    bool EndReading = false;
    int Brojmerenja = 0;
    QStringList SensorList;
};

// What opening a session gave: the code shown to the user and, apart from it,
// the real handle that must be closed and ended.
struct SessionOpenResult {
    std::uint8_t bTKBErr = 0;
    std::int32_t liHandle = 0;   // shown: the handle, or the failed setup's code
    std::int32_t session = 0;    // real session handle; 0 or less when none was started
};

struct SensorTemperatureResult {
    double value = kFailedReadingCelsius;  // in the thread's unit
    double celsius = kFailedReadingCelsius;
    bool failed = true;
    bool interrupted = false;              // the thread was told to stop meanwhile
};

class TSensorThread {
public:
    TSensorThread(std::shared_ptr<OneWireNet> net, std::shared_ptr<SensorClock> clock);
    // A TMEX-style adapter, read through TmexOneWireNet.
    TSensorThread(std::shared_ptr<TmexBackend> backend, std::shared_ptr<SensorClock> clock);
    ~TSensorThread();  // stops and joins

    TSensorThread(const TSensorThread&) = delete;
    TSensorThread& operator=(const TSensorThread&) = delete;

    // Unique for the process; carried in every reading.
    std::uint64_t threadId() const { return id_; }

    // Set before start; Pauza, Delaytime and Brojmerenja may change while running.
    void setDegrees(TDegrees degrees);
    void setPort(std::int16_t portNum, std::int16_t portType);
    void setReceiver(QObject* receiver);
    void setPauza(int ms);
    void setDelaytime(int ms);
    void setBrojmerenja(int passes);

    void start();
    // Wakes a thread suspended after a failed session: it closes what it holds,
    // pauses and tries again.
    void resume();
    // Interrupts any wait, lets the session be closed and joins. Safe to repeat.
    void stop();
    bool isRunning() const;

    SensorThreadStatus status() const;
    PassSnapshot passSnapshot() const;
    std::uint8_t tmxError() const;
    QString Errormessage() const;
    int Brojmerenja() const;

    // Single steps of the body, public so that a session can be driven by hand.
    SessionOpenResult ProveriTMEXsesiju(std::int16_t iPortNum, std::int16_t iAdapterType);
    // Reads the thermometer the search is at.
    SensorTemperatureResult ReadSensorTemperature(const RomCode& rom, std::stop_token stop = {});
    // Runs one search over the open session, posting a reading per device.
    // False when the thread was told to stop meanwhile.
    bool readNetwork(std::stop_token stop = {});
    void closeSession(std::int32_t session);

private:
    void run(std::stop_token stop);
    bool waitWhileSuspended(std::stop_token stop);
    void post(const SensorReading& reading);
    void setCrcText(const QString& text);

    const std::uint64_t id_;
    std::shared_ptr<OneWireNet> net_;
    std::shared_ptr<SensorClock> clock_;

    mutable std::mutex mutex_;
    std::condition_variable_any resumed_;
    bool resumeRequested_ = false;
    SensorThreadStatus fields_;
    QStringList currentPass_;      // devices of the pass in progress
    QStringList lastPass_;         // devices of the last completed pass
    QObject* receiver_ = nullptr;  // must outlive the thread (stop() before deleting it)

    std::jthread thread_;
    std::atomic<bool> running_{false};
};

// ROM entries 7 down to 0 as 16 upper-case hex digits.
QString formatRomId(const TmexRom& rom);
QString formatRomId(const RomCode& rom);

} // namespace ha
