/*
 * Simulates FTDI relay boards behind the D2xx interface, so the program and its tests run without
 * hardware. Each D2xx call takes mutex_ and goes through enter(), which counts the call, sleeps
 * for the set latency and may return an injected fault, before acting on a Board found by serial
 * or by open handle. A board holds at most one handle, drawn from a counter that only grows, so
 * closed or pre-unplug handles never reach a board again. The board-level helpers change
 * attachment and pins directly, and the hotplug listener is called after the lock is released.
 */
#include "platform/d2xx_sim.h"

#include <thread>

namespace ha::d2xx {

SimulatedD2xx::SimulatedD2xx(std::vector<SimulatedBoardSpec> boards)
{
    for (auto& spec : boards)
        boards_.push_back(Board{std::move(spec)});
}

// Counting and latency happen before the fault check, so failed calls are counted and delayed too.
// With failCall(Write, FT_IO_ERROR, 2): the first call takes remaining from 2 to 1 and fails, the
// second takes it to 0, clears the fault and still fails, and the third returns FT_OK.
FT_STATUS SimulatedD2xx::enter(D2xxCall call)
{
    // Called with mutex_ held.
    const int i = static_cast<int>(call);
    ++counters_[i];
    if (latency_.count() > 0)
        std::this_thread::sleep_for(latency_);
    Fault& f = faults_[i];
    if (f.status != FT_OK && f.remaining > 0) {
        if (--f.remaining == 0) {
            const FT_STATUS s = f.status;
            f.status = FT_OK;
            return s;
        }
        return f.status;
    }
    return FT_OK;
}

// The pointers point into boards_ and are used only within the same locked call, because
// addBoard's push_back may move the boards.
std::vector<SimulatedD2xx::Board*> SimulatedD2xx::attached()
{
    std::vector<Board*> out;
    for (auto& b : boards_)
        if (b.attached)
            out.push_back(&b);
    return out;
}

// Handle 0 marks a closed board, so it is rejected before the scan, which would otherwise match
// every closed board.
SimulatedD2xx::Board* SimulatedD2xx::boardForHandle(FT_HANDLE handle)
{
    if (handle == 0)
        return nullptr;
    for (auto& b : boards_)
        if (b.openHandle == handle)
            return &b;
    return nullptr;
}

// Returns the first board with that serial; a later board added with the same serial is never
// found here.
SimulatedD2xx::Board* SimulatedD2xx::findBoard(const std::string& serial)
{
    for (auto& b : boards_)
        if (b.spec.serial == serial)
            return &b;
    return nullptr;
}

const SimulatedD2xx::Board* SimulatedD2xx::findBoard(const std::string& serial) const
{
    return const_cast<SimulatedD2xx*>(this)->findBoard(serial);
}

// Indices count attached boards only, so an unplug shifts the index of every later board. When
// both string flags are set, the serial wins. A board whose string is marked unreadable fails with
// FT_DEVICE_NOT_OPENED.
FT_STATUS SimulatedD2xx::FT_ListDevices(void* arg1, void* arg2, std::uint32_t flags)
{
    std::lock_guard lock(mutex_);
    if (FT_STATUS s = enter(D2xxCall::ListDevices))
        return s;
    auto list = attached();
    if (flags == FT_LIST_NUMBER_ONLY) {
        if (!arg1)
            return FT_INVALID_PARAMETER;
        *static_cast<std::uint32_t*>(arg1) = static_cast<std::uint32_t>(list.size());
        return FT_OK;
    }
    if ((flags & FT_LIST_BY_INDEX) == 0 || !arg2)
        return FT_INVALID_PARAMETER;
    // In by-index mode arg1 carries the index as an integer, not a pointer.
    const auto index = reinterpret_cast<std::uintptr_t>(arg1);
    if (index >= list.size())
        return FT_DEVICE_NOT_FOUND;
    const Board& b = *list[index];
    if ((flags & FT_OPEN_BY_SERIAL_NUMBER) != 0) {
        if (!b.spec.serialReadable)
            return FT_DEVICE_NOT_OPENED;
        copyToListBuffer(b.spec.serial.data(), b.spec.serial.size(), arg2, kSerialBufferSize);
        return FT_OK;
    }
    if ((flags & FT_OPEN_BY_DESCRIPTION) != 0) {
        if (!b.spec.descriptionReadable)
            return FT_DEVICE_NOT_OPENED;
        copyToListBuffer(b.spec.description.data(), b.spec.description.size(), arg2,
                         kDescriptionBufferSize);
        return FT_OK;
    }
    return FT_INVALID_PARAMETER;
}

// Only opening by serial is accepted. A second open of the same board fails until FT_Close clears
// its handle.
FT_STATUS SimulatedD2xx::FT_OpenEx(const char* arg, std::uint32_t flags, FT_HANDLE* handle)
{
    std::lock_guard lock(mutex_);
    if (FT_STATUS s = enter(D2xxCall::OpenEx))
        return s;
    if (!arg || !handle || flags != FT_OPEN_BY_SERIAL_NUMBER)
        return FT_INVALID_PARAMETER;
    Board* b = findBoard(arg);
    if (!b || !b->attached)
        return FT_DEVICE_NOT_FOUND;
    if (b->openHandle != 0)
        return FT_DEVICE_NOT_OPENED; // already in use
    b->openHandle = nextHandle_++;
    *handle = b->openHandle;
    return FT_OK;
}

// An injected fault wins over the handle checks. An unknown or closed handle gives
// FT_INVALID_HANDLE. A handle kept across an unplug gives FT_IO_ERROR until plug() clears it, and
// FT_INVALID_HANDLE after that.
template <typename Fn>
FT_STATUS SimulatedD2xx::onOpenBoard(D2xxCall call, FT_HANDLE handle, Fn fn)
{
    std::lock_guard lock(mutex_);
    if (FT_STATUS s = enter(call))
        return s;
    Board* b = boardForHandle(handle);
    if (!b)
        return FT_INVALID_HANDLE;
    if (!b->attached)
        return FT_IO_ERROR;
    return fn(*b);
}

// The mask is ignored; only the mode is kept, and it decides whether later writes move the pins.
FT_STATUS SimulatedD2xx::FT_SetBitMode(FT_HANDLE handle, std::uint8_t, std::uint8_t mode)
{
    return onOpenBoard(D2xxCall::SetBitMode, handle, [&](Board& b) {
        b.bitMode = mode;
        return FT_STATUS{FT_OK};
    });
}

// A null pins pointer still succeeds and only counts the call.
FT_STATUS SimulatedD2xx::FT_GetBitMode(FT_HANDLE handle, std::uint8_t* pins)
{
    return onOpenBoard(D2xxCall::GetBitMode, handle, [&](Board& b) {
        if (pins)
            *pins = b.spec.pins;
        return FT_STATUS{FT_OK};
    });
}

FT_STATUS SimulatedD2xx::FT_Write(FT_HANDLE handle, const void* buffer, std::uint32_t size,
                                  std::uint32_t* written)
{
    // Cleared before the lock, so written reads 0 on every failure, injected faults included.
    if (written)
        *written = 0;
    return onOpenBoard(D2xxCall::Write, handle, [&](Board& b) {
        if (!buffer || size == 0)
            return FT_STATUS{FT_INVALID_PARAMETER};
        // In bit-bang mode the pins follow the last byte written.
        if (b.bitMode == FT_BITMODE_ASYNC_BITBANG)
            b.spec.pins = static_cast<const std::uint8_t*>(buffer)[size - 1];
        if (written)
            *written = size;
        return FT_STATUS{FT_OK};
    });
}

FT_STATUS SimulatedD2xx::FT_ResetPort(FT_HANDLE handle)
{
    // The pins keep their value; only the mode returns to reset, so writes stop driving them.
    return onOpenBoard(D2xxCall::ResetPort, handle, [&](Board& b) {
        b.bitMode = FT_BITMODE_RESET;
        return FT_STATUS{FT_OK};
    });
}

// Does not check attachment, so a handle of an unplugged board can still be closed.
FT_STATUS SimulatedD2xx::FT_Close(FT_HANDLE handle)
{
    std::lock_guard lock(mutex_);
    if (FT_STATUS s = enter(D2xxCall::Close))
        return s;
    Board* b = boardForHandle(handle);
    if (!b)
        return FT_INVALID_HANDLE;
    b->openHandle = 0;
    return FT_OK;
}

// The listener runs outside the lock, so it may call back into the simulator without deadlocking
// on the non-recursive mutex.
void SimulatedD2xx::addBoard(const SimulatedBoardSpec& spec)
{
    {
        std::lock_guard lock(mutex_);
        boards_.push_back(Board{spec});
    }
    if (hotplugListener_)
        hotplugListener_(spec.serial, true);
}

// Fails for an unknown serial or a board already unplugged. The open handle is kept, so calls on
// it return FT_IO_ERROR.
bool SimulatedD2xx::unplug(const std::string& serial)
{
    {
        std::lock_guard lock(mutex_);
        Board* b = findBoard(serial);
        if (!b || !b->attached)
            return false;
        b->attached = false;
        b->bitMode = FT_BITMODE_RESET;
        b->spec.pins = 0; // no power, no relay
    }
    if (hotplugListener_)
        hotplugListener_(serial, false);
    return true;
}

bool SimulatedD2xx::plug(const std::string& serial)
{
    {
        std::lock_guard lock(mutex_);
        Board* b = findBoard(serial);
        if (!b || b->attached)
            return false;
        b->attached = true;
        b->openHandle = 0; // a handle from before the unplug stays dead
        b->spec.pins = 0;
    }
    if (hotplugListener_)
        hotplugListener_(serial, true);
    return true;
}

// Works for unplugged boards too, which read 0 after unplug(); only an unknown serial gives no
// value.
std::optional<std::uint8_t> SimulatedD2xx::pins(const std::string& serial) const
{
    std::lock_guard lock(mutex_);
    const Board* b = findBoard(serial);
    if (!b)
        return std::nullopt;
    return b->spec.pins;
}

// An unknown serial is ignored without a sign.
void SimulatedD2xx::setPins(const std::string& serial, std::uint8_t value)
{
    std::lock_guard lock(mutex_);
    if (Board* b = findBoard(serial))
        b->spec.pins = value;
}

bool SimulatedD2xx::isOpen(const std::string& serial) const
{
    std::lock_guard lock(mutex_);
    const Board* b = findBoard(serial);
    return b && b->openHandle != 0;
}

std::uint8_t SimulatedD2xx::bitMode(const std::string& serial) const
{
    std::lock_guard lock(mutex_);
    const Board* b = findBoard(serial);
    return b ? b->bitMode : FT_BITMODE_RESET;
}

std::vector<std::string> SimulatedD2xx::attachedSerials() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& b : boards_)
        if (b.attached)
            out.push_back(b.spec.serial);
    return out;
}

void SimulatedD2xx::setHotplugListener(std::function<void(const std::string&, bool)> listener)
{
    hotplugListener_ = std::move(listener);
}

// A non-OK status with times 0 sets no remaining count, so the fault never fires.
void SimulatedD2xx::failCall(D2xxCall call, FT_STATUS status, int times)
{
    std::lock_guard lock(mutex_);
    faults_[static_cast<int>(call)] = Fault{status, status == FT_OK ? 0 : times};
}

void SimulatedD2xx::setLatency(std::chrono::microseconds latency)
{
    std::lock_guard lock(mutex_);
    latency_ = latency;
}

int SimulatedD2xx::calls(D2xxCall call) const
{
    std::lock_guard lock(mutex_);
    return counters_[static_cast<int>(call)];
}

int SimulatedD2xx::totalCalls() const
{
    std::lock_guard lock(mutex_);
    int sum = 0;
    for (int c : counters_)
        sum += c;
    return sum;
}

// Faults and latency stay in place; only the counts go back to zero.
void SimulatedD2xx::resetCounters()
{
    std::lock_guard lock(mutex_);
    counters_.fill(0);
}

} // namespace ha::d2xx
