#pragma once

// A simulated 1-Wire net behind the adapter interface: one adapter port, one
// session at a time, devices answering bit by bit, and faults a test or the demo
// can inject. Thread-safe: the acquisition thread drives it while a test changes
// devices, faults or time.

#include "platform/onewire_sim_device.h"
#include "platform/tmex.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ha {

class OneWireSimNet : public TmexBackend {
public:
    using NowFn = std::function<std::int64_t()>;

    // `now` is the net's time in milliseconds (drives conversion times).
    explicit OneWireSimNet(NowFn now, std::int16_t portNum = 1, std::int16_t portType = 6);

    // Devices, in the order they were added (the search finds them in bus order).
    template <class Device>
    std::shared_ptr<Device> add(std::shared_ptr<Device> device)
    {
        std::lock_guard lock(mutex_);
        devices_.push_back(device);
        return device;
    }
    std::shared_ptr<SimDevice> find(const RomCode& rom) const;
    // Plugs a device out of the net or back in.
    void setAttached(const RomCode& rom, bool attached);

    // Injected faults. An empty optional returns the call to normal behaviour.
    void setDefaultPortResult(std::int16_t result);
    void setStartSessionResult(std::optional<std::int32_t> result);
    void setSetupResult(std::optional<std::int16_t> result);
    void setAccessResult(std::optional<std::int16_t> result);
    void setValidSessionResult(std::optional<std::int16_t> result);
    void setCrcResult(std::optional<std::int16_t> result);
    void setCloseResult(std::optional<std::int16_t> result);
    void setEndSessionResult(std::optional<std::int16_t> result);
    void setLevelResult(std::optional<std::int16_t> result);
    // A shorted net: setup reports the short and the line stays low.
    void setShorted(bool shorted);

    // The bare bus, for adapter models that drive it slot by slot (the
    // DS2480B): no session, every attached device answers.
    enum class ResetResult { Presence, NoPresence, Shorted };
    ResetResult busReset();
    bool busTouchBit(bool masterBit);
    std::uint8_t busTouchByte(std::uint8_t byte);
    void busStrongPullup(bool on);

    // Observation for tests.
    bool sessionOpen() const;
    int sessionsStarted() const;
    int setupCalls() const;
    bool strongPullupActive() const;

    std::int16_t TMReadDefaultPort(std::int16_t& portNum, std::int16_t& portType) override;
    std::int32_t TMExtendedStartSession(std::int16_t portNum, std::int16_t portType) override;
    std::int16_t TMSetup(std::int32_t handle) override;
    std::int16_t TMNext(std::int32_t handle, TmexStateBuffer& state) override;
    std::int16_t TMRom(std::int32_t handle, TmexStateBuffer& state, TmexRom& rom) override;
    std::int16_t TMAccess(std::int32_t handle, TmexStateBuffer& state) override;
    std::int16_t TMTouchByte(std::int32_t handle, std::int16_t byte) override;
    std::int16_t TMTouchBit(std::int32_t handle, std::int16_t bit) override;
    std::int16_t TMOneWireLevel(std::int32_t handle, std::int16_t operation,
                                std::int16_t levelMode, std::int16_t primedMode) override;
    std::int16_t TMValidSession(std::int32_t handle) override;
    std::int16_t TMCRC(std::int16_t length, const std::uint8_t* bytes,
                       std::uint16_t running, std::int16_t crcType) override;
    std::int16_t TMClose(std::int32_t handle) override;
    std::int16_t TMEndSession(std::int32_t handle) override;

private:
    // Error code for a bus call on `handle`, or 0 when the bus may be used.
    std::int16_t busCheckLocked(std::int32_t handle) const;
    bool resetLocked();
    bool touchBitLocked(bool masterBit);
    std::uint8_t touchByteLocked(std::uint8_t byte);

    mutable std::mutex mutex_;
    NowFn now_;
    std::int16_t portNum_;
    std::int16_t portType_;
    std::vector<std::shared_ptr<SimDevice>> devices_;

    std::int32_t session_ = 0;  // open session handle, 0 when none
    std::int32_t nextHandle_ = 1000;
    bool setupDone_ = false;
    bool pullupPrimed_ = false;
    bool strongPullup_ = false;
    int sessionsStarted_ = 0;
    int setupCalls_ = 0;

    std::int16_t defaultPortResult_ = 1;
    std::optional<std::int32_t> startSessionResult_;
    std::optional<std::int16_t> setupResult_;
    std::optional<std::int16_t> accessResult_;
    std::optional<std::int16_t> validSessionResult_;
    std::optional<std::int16_t> crcResult_;
    std::optional<std::int16_t> closeResult_;
    std::optional<std::int16_t> endSessionResult_;
    std::optional<std::int16_t> levelResult_;
    bool shorted_ = false;
};

} // namespace ha
