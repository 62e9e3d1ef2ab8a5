/*
 * Simulates a 1-Wire net behind the TMEX-style calls, with one mutex guarding the device list, the
 * session and every injected fault. Public calls take the lock once and then use the Locked
 * helpers, which model a wired-AND line: each attached device may pull a slot low, and all devices
 * then sample the result. TMExtendedStartSession and TMSetup come before bus calls, and TMClose
 * and TMEndSession undo them in turn. A set ...Result value, when present, replaces what its call
 * would compute.
 */
#include "platform/onewire_sim.h"

#include "platform/tmex_crc.h"
#include "platform/tmex_search_state.h"

#include <algorithm>

namespace ha {

using namespace search_state;

OneWireSimNet::OneWireSimNet(NowFn now, std::int16_t portNum, std::int16_t portType)
    : now_(std::move(now)), portNum_(portNum), portType_(portType)
{
}

std::shared_ptr<SimDevice> OneWireSimNet::find(const RomCode& rom) const
{
    std::lock_guard lock(mutex_);
    for (const auto& device : devices_)
        if (device->rom() == rom)
            return device;
    return nullptr;
}

void OneWireSimNet::setAttached(const RomCode& rom, bool attached)
{
    std::lock_guard lock(mutex_);
    // Every device with a matching ROM is changed, not only the first.
    for (const auto& device : devices_)
        if (device->rom() == rom)
            device->setAttached(attached);
}

void OneWireSimNet::setDefaultPortResult(std::int16_t result) { std::lock_guard l(mutex_); defaultPortResult_ = result; }
void OneWireSimNet::setStartSessionResult(std::optional<std::int32_t> r) { std::lock_guard l(mutex_); startSessionResult_ = r; }
void OneWireSimNet::setSetupResult(std::optional<std::int16_t> r) { std::lock_guard l(mutex_); setupResult_ = r; }
void OneWireSimNet::setAccessResult(std::optional<std::int16_t> r) { std::lock_guard l(mutex_); accessResult_ = r; }
void OneWireSimNet::setValidSessionResult(std::optional<std::int16_t> r) { std::lock_guard l(mutex_); validSessionResult_ = r; }
void OneWireSimNet::setCrcResult(std::optional<std::int16_t> r) { std::lock_guard l(mutex_); crcResult_ = r; }
void OneWireSimNet::setCloseResult(std::optional<std::int16_t> r) { std::lock_guard l(mutex_); closeResult_ = r; }
void OneWireSimNet::setEndSessionResult(std::optional<std::int16_t> r) { std::lock_guard l(mutex_); endSessionResult_ = r; }
void OneWireSimNet::setLevelResult(std::optional<std::int16_t> r) { std::lock_guard l(mutex_); levelResult_ = r; }
void OneWireSimNet::setShorted(bool shorted) { std::lock_guard l(mutex_); shorted_ = shorted; }

bool OneWireSimNet::sessionOpen() const { std::lock_guard l(mutex_); return session_ != 0; }
int OneWireSimNet::sessionsStarted() const { std::lock_guard l(mutex_); return sessionsStarted_; }
int OneWireSimNet::setupCalls() const { std::lock_guard l(mutex_); return setupCalls_; }
bool OneWireSimNet::strongPullupActive() const { std::lock_guard l(mutex_); return strongPullup_; }

OneWireSimNet::ResetResult OneWireSimNet::busReset()
{
    std::lock_guard lock(mutex_);
    // The short is checked before resetLocked, so the caller can tell a short from an empty bus;
    // the strong pull-up is left as it was.
    if (shorted_)
        return ResetResult::Shorted;
    return resetLocked() ? ResetResult::Presence : ResetResult::NoPresence;
}

bool OneWireSimNet::busTouchBit(bool masterBit)
{
    std::lock_guard lock(mutex_);
    return touchBitLocked(masterBit);
}

std::uint8_t OneWireSimNet::busTouchByte(std::uint8_t byte)
{
    std::lock_guard lock(mutex_);
    return touchByteLocked(byte);
}

void OneWireSimNet::busStrongPullup(bool on)
{
    std::lock_guard lock(mutex_);
    // A pending primed pull-up is dropped, and on a shorted net the pull-up stays off.
    pullupPrimed_ = false;
    strongPullup_ = on && !shorted_;
}

std::int16_t OneWireSimNet::TMReadDefaultPort(std::int16_t& portNum, std::int16_t& portType)
{
    std::lock_guard lock(mutex_);
    // Port number and type are written only on success; a result of 0 or less leaves the caller's
    // values untouched.
    if (defaultPortResult_ > 0) {
        portNum = portNum_;
        portType = portType_;
    }
    return defaultPortResult_;
}

std::int32_t OneWireSimNet::TMExtendedStartSession(std::int16_t portNum, std::int16_t portType)
{
    std::lock_guard lock(mutex_);
    // An injected result of 0 or less wins over every check; a positive injected value is ignored
    // and the normal path runs.
    if (startSessionResult_ && *startSessionResult_ <= 0)
        return *startSessionResult_;
    if (portType != portType_)
        return tmex::kDriverNotFound;
    if (portNum != portNum_)
        return tmex::kNetworkNonexistent;
    if (session_ != 0)
        return tmex::kPortInUse;
    // Handles count up from 1000, so a reopened session gets a new handle.
    session_ = nextHandle_++;
    setupDone_ = false;
    ++sessionsStarted_;
    return session_;
}

std::int16_t OneWireSimNet::TMSetup(std::int32_t handle)
{
    std::lock_guard lock(mutex_);
    ++setupCalls_;
    if (handle != session_ || session_ == 0)
        return static_cast<std::int16_t>(tmex::kInvalidSession);
    if (setupResult_) {
        // setupDone_ is set only when the injected result is the OK or shorted code.
        setupDone_ = *setupResult_ == tmex::kSetupOk || *setupResult_ == tmex::kSetupShorted;
        return *setupResult_;
    }
    setupDone_ = true;
    return shorted_ ? tmex::kSetupShorted : tmex::kSetupOk;
}

std::int16_t OneWireSimNet::busCheckLocked(std::int32_t handle) const
{
    return search_state::busCheck(handle, session_, setupDone_);
}

bool OneWireSimNet::resetLocked()
{
    strongPullup_ = false;
    if (shorted_)
        return false;
    const auto now = now_();
    bool presence = false;
    // The loop does not stop at the first presence, so every attached device is reset.
    for (const auto& device : devices_)
        if (device->attached() && device->reset(now))
            presence = true;
    return presence;
}

bool OneWireSimNet::touchBitLocked(bool masterBit)
{
    strongPullup_ = false;
    if (shorted_)
        return false;
    const auto now = now_();
    // The line starts at the master's bit and any device driving 0 pulls it low: master 1 with one
    // device sending 0 gives 0.
    bool line = masterBit;
    for (const auto& device : devices_)
        if (device->attached())
            line = device->drive(now) && line;
    // Devices sample only after all have driven, so each sees the combined level.
    for (const auto& device : devices_)
        if (device->attached())
            device->sample(line, now);
    return line;
}

std::uint8_t OneWireSimNet::touchByteLocked(std::uint8_t byte)
{
    std::uint8_t result = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (touchBitLocked((byte >> bit) & 1))
            result |= static_cast<std::uint8_t>(1u << bit);
    // A primed pull-up switches on only after the whole byte, because each touchBitLocked call
    // above clears the pull-up.
    if (pullupPrimed_) {
        pullupPrimed_ = false;
        strongPullup_ = true;
    }
    return result;
}

std::int16_t OneWireSimNet::TMNext(std::int32_t handle, TmexStateBuffer& state)
{
    std::lock_guard lock(mutex_);
    if (const auto error = busCheckLocked(handle))
        return error;
    if (storedSession(state) != handle)
        clearSearch(state, handle);  // each session searches from the start
    // After the last device the buffer is cleared and 0 returned, so the next call starts a fresh
    // search.
    if (state[kLastDevice]) {
        clearSearch(state, handle);
        return 0;
    }
    if (!resetLocked()) {
        clearSearch(state, handle);
        return 0;
    }
    touchByteLocked(rom_command::kSearchRom);

    // lastDiscrepancy is the 1-based bit where the previous pass took the 1 branch at a conflict;
    // lastZero collects the newest conflict where this pass takes 0.
    const int lastDiscrepancy = state[kLastDiscrepancy];
    int lastZero = 0;
    for (int bit = 1; bit <= 64; ++bit) {
        const bool idBit = touchBitLocked(true);
        const bool complement = touchBitLocked(true);
        if (idBit && complement) {  // nobody answered this bit
            clearSearch(state, handle);
            return 0;
        }
        bool direction;
        if (idBit != complement) {
            direction = idBit;
        } else {
            // At a conflict, the previous choice repeats before the last discrepancy, 1 is taken
            // at it, and 0 beyond it. Two ROMs first differing at bit 3: pass one takes 0 there
            // and leaves 3; pass two takes 1 and, with no later conflict, sets the last-device
            // flag.
            if (bit < lastDiscrepancy)
                direction = romBit(state, bit - 1);
            else
                direction = bit == lastDiscrepancy;
            if (!direction)
                lastZero = bit;
        }
        // The chosen bit is kept in the buffer's ROM and written to the bus.
        setRomBit(state, bit - 1, direction);
        touchBitLocked(direction);
    }
    state[kLastDiscrepancy] = static_cast<std::uint8_t>(lastZero);
    state[kLastDevice] = lastZero == 0 ? 1 : 0;
    // A ROM with a bad CRC clears the search and reports no device.
    if (dallasCrc8(state.data() + kRomOffset, 8) != 0) {
        clearSearch(state, handle);
        return 0;
    }
    state[kRomValid] = 1;
    return 1;
}

std::int16_t OneWireSimNet::TMRom(std::int32_t handle, TmexStateBuffer& state, TmexRom& rom)
{
    std::lock_guard lock(mutex_);
    if (handle != session_ || session_ == 0)
        return static_cast<std::int16_t>(tmex::kInvalidSession);
    exchangeRom(state, rom);
    return 1;
}

std::int16_t OneWireSimNet::TMAccess(std::int32_t handle, TmexStateBuffer& state)
{
    std::lock_guard lock(mutex_);
    if (const auto error = busCheckLocked(handle))
        return error;
    // An injected result replaces the whole selection, and nothing is sent on the bus.
    if (accessResult_)
        return *accessResult_;
    if (!resetLocked())
        return 0;
    touchByteLocked(rom_command::kMatchRom);
    // The eight bytes are the ROM held in the state buffer, as TMNext or TMRom last left it.
    for (int i = 0; i < 8; ++i)
        touchByteLocked(state[kRomOffset + i]);
    return 1;
}

std::int16_t OneWireSimNet::TMTouchByte(std::int32_t handle, std::int16_t byte)
{
    std::lock_guard lock(mutex_);
    if (const auto error = busCheckLocked(handle))
        return error;
    return touchByteLocked(static_cast<std::uint8_t>(byte));
}

std::int16_t OneWireSimNet::TMTouchBit(std::int32_t handle, std::int16_t bit)
{
    std::lock_guard lock(mutex_);
    if (const auto error = busCheckLocked(handle))
        return error;
    return touchBitLocked(bit != 0) ? 1 : 0;
}

std::int16_t OneWireSimNet::TMOneWireLevel(std::int32_t handle, std::int16_t operation,
                                           std::int16_t levelMode, std::int16_t primedMode)
{
    std::lock_guard lock(mutex_);
    if (const auto error = busCheckLocked(handle))
        return error;
    if (operation == tmex::kLevelSet) {
        // A pull-up primed after a byte waits for the next full byte; any other setting takes
        // effect at once and cancels a primed one.
        if (levelMode == tmex::kLevelStrongPullup && primedMode == tmex::kPrimeAfterByte) {
            pullupPrimed_ = true;
        } else {
            pullupPrimed_ = false;
            strongPullup_ = levelMode == tmex::kLevelStrongPullup;
        }
    }
    if (levelResult_)
        return *levelResult_;
    return strongPullup_ ? tmex::kLevelStrongPullup : tmex::kLevelNormal;
}

std::int16_t OneWireSimNet::TMValidSession(std::int32_t handle)
{
    std::lock_guard lock(mutex_);
    if (validSessionResult_)
        return *validSessionResult_;
    return handle != 0 && handle == session_ ? 1 : 0;
}

std::int16_t OneWireSimNet::TMCRC(std::int16_t length, const std::uint8_t* bytes,
                                  std::uint16_t running, std::int16_t crcType)
{
    {
        // Only the fault check holds the lock; the CRC itself is left to TmexBackend::TMCRC.
        std::lock_guard lock(mutex_);
        if (crcResult_)
            return *crcResult_;
    }
    return TmexBackend::TMCRC(length, bytes, running, crcType);
}

std::int16_t OneWireSimNet::TMClose(std::int32_t handle)
{
    std::lock_guard lock(mutex_);
    if (handle != session_ || session_ == 0)
        return static_cast<std::int16_t>(tmex::kInvalidSession);
    // The handle stays valid for TMEndSession; only the setup flag and the pull-up state are
    // cleared.
    setupDone_ = false;
    strongPullup_ = pullupPrimed_ = false;
    return closeResult_.value_or(1);
}

std::int16_t OneWireSimNet::TMEndSession(std::int32_t handle)
{
    std::lock_guard lock(mutex_);
    if (handle != session_ || session_ == 0)
        return 0;
    session_ = 0;
    setupDone_ = false;
    // The session is freed before the injected result applies, so a failed end still frees the
    // port.
    return endSessionResult_.value_or(1);
}

} // namespace ha
