/*
 * Drives a DS2480B serial 1-Wire adapter behind a TMEX-style session interface. A session opens
 * the port, TMSetup synchronises the chip, and each later operation packs its command-mode and
 * data-mode bytes into one exchange(), which writes them and reads an exact number of answers.
 * Calls must come in the order start session, TMSetup, bus operations, then TMClose and
 * TMEndSession; busCheck refuses bus operations until setup is done. A garbled answer leads to
 * recover(), which resynchronises or sets commFailed_, and TMValidSession then reports the session
 * dead. pullupPrimed_ and pullupActive_ track the strong pull-up across calls, and the block
 * methods pipeline conversion, scratchpad read and the next search step.
 */
#include "platform/ds2480b_adapter.h"

#include "platform/ds2480b_protocol.h"
#include "platform/tmex_crc.h"
#include "platform/tmex_search_state.h"
#include "platform/usb_serial_latency.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <thread>

namespace ha {

namespace {

using namespace ds2480b;
using namespace search_state;

// 1-Wire ROM and function commands; they are sent in data mode, so they reach the bus unchanged.
constexpr std::uint8_t kSearchRomCommand = 0xF0;
constexpr std::uint8_t kMatchRomCommand = 0x55;
constexpr std::uint8_t kRecallE2 = 0xB8;
constexpr std::uint8_t kReadScratchpad = 0xBE;
constexpr std::uint8_t kConvertT = 0x44;

// Every 1-Wire operation at flexible speed, so that the parameters below act.
constexpr std::uint8_t kReset = kResetCommand | kFlexibleSpeed;
constexpr std::uint8_t kBit = kSingleBit | kFlexibleSpeed;
constexpr std::uint8_t kSearchOn = kSearchAcceleratorOn | kFlexibleSpeed;
constexpr std::uint8_t kSearchOff = kSearchAcceleratorOff | kFlexibleSpeed;

// Parameters set after every calibration: slew rate 1.37 V/us, write-one low
// time 10 us, data sample offset 8 us (the values for long nets).
constexpr std::uint8_t kSlewValue = 3;
constexpr std::uint8_t kWrite1LowValue = 2;
constexpr std::uint8_t kSampleOffsetValue = 5;

// Bits are numbered least significant first within each byte: index 9 is bit 1 of byte 1.
bool bitAt(const std::uint8_t* bytes, int index)
{
    return (bytes[index / 8] >> (index % 8)) & 1;
}

void setBitAt(std::uint8_t* bytes, int index, bool value)
{
    const auto mask = static_cast<std::uint8_t>(1u << (index % 8));
    bytes[index / 8] = value ? static_cast<std::uint8_t>(bytes[index / 8] | mask)
                             : static_cast<std::uint8_t>(bytes[index / 8] & ~mask);
}

void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

// Symlinks are resolved first, so a link to /dev/ttyUSB3 gives 3. A path that does not exist is
// used as given. A name without trailing digits gives 0, and large numbers are capped at 32767 to
// fit the int16.
std::int16_t serialPortNumber(const QString& devicePath)
{
    const QString canonical = QFileInfo(devicePath).canonicalFilePath();
    const QString name = QFileInfo(canonical.isEmpty() ? devicePath : canonical).fileName();
    static const QRegularExpression trailingDigits(QStringLiteral("(\\d+)$"));
    const auto match = trailingDigits.match(name);
    return match.hasMatch() ? static_cast<std::int16_t>(std::min(match.captured(1).toInt(), 32767)) : 0;
}

Ds2480bAdapter::Ds2480bAdapter(QString devicePath, int baud) : path_(std::move(devicePath)), baud_(baud) {}

QString Ds2480bAdapter::latencyNote() const
{
    std::lock_guard lock(noteMutex_);
    return latencyNote_;
}

// The answer counts elsewhere count a doubled byte once, as a single data byte.
void Ds2480bAdapter::appendData(std::vector<std::uint8_t>& out, std::uint8_t byte)
{
    out.push_back(byte);
    if (byte == kCommandMode)
        out.push_back(byte);  // doubled: a data byte, not the switch to command mode
}

// Returns true only when exactly `expected` bytes arrived, and `in` holds what did arrive. The
// timeout is 100 ms plus twice the serial time of the bytes both ways: with byteMicros() at 1000,
// 6 out and 6 in give 12 ms and a 124 ms timeout. commFailed_ is only ever set here, never
// cleared.
bool Ds2480bAdapter::exchange(const std::vector<std::uint8_t>& out, std::size_t expected, std::vector<std::uint8_t>& in)
{
    in.clear();
    if (!port_.isOpen() || port_.failed()) {
        commFailed_ = true;
        return false;
    }
    // What is still pending belongs to an earlier, garbled answer.
    port_.flushInput();
    const double serialMs = static_cast<double>(out.size() + expected) * port_.byteMicros() / 1000.0;
    const int timeoutMs = 100 + static_cast<int>(2 * serialMs);
    if (!port_.write(out.data(), out.size(), timeoutMs)) {
        // A timed-out write marks the link failed only when the port itself reports a failure.
        commFailed_ = commFailed_ || port_.failed();
        return false;
    }
    bytesWritten_ += out.size();
    in.assign(expected, 0);
    // Only exchanges that expect an answer count as round trips.
    roundTrips_ += expected ? 1 : 0;
    const std::size_t got = expected ? port_.read(in.data(), expected, timeoutMs) : 0;
    bytesRead_ += got;
    in.resize(got);
    commFailed_ = commFailed_ || port_.failed();
    return got == expected;
}

// Returns true with resetState_ taken from the final 1-Wire reset. Each parameter write must echo
// with its low bit cleared, the baud read-back must give the 9600 code because the chip is still
// at 9600, and the bit answer must carry the single-bit response pattern. Above 9600 the new rate
// is written, one answer is swallowed whatever it holds, and the rate and a reset are checked
// again at the new speed.
bool Ds2480bAdapter::synchroniseOnce()
{
    std::vector<std::uint8_t> in;
    if (!port_.setBaud(9600))
        return false;
    // A break resets the chip; its first byte at 9600 baud then only calibrates
    // its timing. A chip that missed the break takes the byte as a 1-Wire
    // reset and answers it: that answer is dropped below.
    port_.sendBreak();
    pause(2);
    const std::uint8_t calibration = kResetCommand;
    if (!port_.write(&calibration, 1, 100))
        return false;
    bytesWritten_ += 1;
    port_.drain();

    // Parameters, the baud rate read back, a bit, and at 9600 baud the first
    // 1-Wire reset: one exchange.
    const bool faster = baud_ != 9600;
    std::vector<std::uint8_t> out{
        writeParameter(kParamSlew, kSlewValue),
        writeParameter(kParamWrite1Low, kWrite1LowValue),
        writeParameter(kParamSampleOffset, kSampleOffsetValue),
        writeParameter(kParamStrongPullupTime, kSpudInfinite),
        readParameter(kParamBaudRate),
        static_cast<std::uint8_t>(kBit | kBitOne),
    };
    // At 9600 the closing reset goes in this exchange; at a higher rate it follows the switch.
    if (!faster)
        out.push_back(kReset);
    if (!exchange(out, out.size(), in))
        return false;
    // Top bits 11 mark a reset answer, which can only be the late answer to the timing byte. It is
    // dropped and one more byte is read to keep the count.
    if ((in[0] & 0xC0) == 0xC0) {
        // The reset answer to the timing byte came late: it leads the answers.
        std::uint8_t last = 0;
        roundTrips_ += 1;
        if (port_.read(&last, 1, 100) != 1)
            return false;
        bytesRead_ += 1;
        in.erase(in.begin());
        in.push_back(last);
    }
    for (int i = 0; i < 4; ++i)
        if (in[i] != (out[i] & 0xFE))
            return false;
    if ((in[4] & 0xF1) != 0 || ((in[4] >> 1) & 7) != baudCode(9600))
        return false;
    if ((in[5] & 0xE0) != 0x80)
        return false;
    if (!faster) {
        if ((in[6] & 0xC0) != 0xC0)
            return false;
        resetState_ = in[6] & 3;
        return true;
    }

    const std::uint8_t rate = writeParameter(kParamBaudRate, baudCode(baud_));
    if (!port_.write(&rate, 1, 100))
        return false;
    bytesWritten_ += 1;
    port_.drain();
    pause(2);
    // The chip answers at the new rate already; that answer may be torn,
    // but it comes: wait for it, so that it cannot lead a later answer.
    if (!port_.setBaud(baud_))
        return false;
    std::uint8_t answer = 0;
    roundTrips_ += 1;
    // The byte count is added unchecked: an answer that never comes only costs the timeout.
    bytesRead_ += port_.read(&answer, 1, 100);
    if (!exchange({readParameter(kParamBaudRate), kReset}, 2, in) || ((in[0] >> 1) & 7) != baudCode(baud_)
        || (in[1] & 0xC0) != 0xC0)
        return false;
    resetState_ = in[1] & 3;
    return true;
}

// Up to three attempts, stopping early when the port is closed, failed or interrupted.
// pullupActive_ is cleared first because the break that resets the chip ends any pull-up.
bool Ds2480bAdapter::synchronise()
{
    pullupActive_ = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (synchroniseOnce())
            return true;
        if (!port_.isOpen() || port_.failed() || port_.interrupted())
            break;
    }
    return false;
}

// commFailed_ then stays set until the next session starts.
void Ds2480bAdapter::recover()
{
    if (!synchronise())
        commFailed_ = true;
}

std::int16_t Ds2480bAdapter::busCheck(std::int32_t handle) const
{
    return search_state::busCheck(handle, session_, setupDone_);
}

std::int16_t Ds2480bAdapter::TMReadDefaultPort(std::int16_t& portNum, std::int16_t& portType)
{
    if (path_.isEmpty())
        return 0;
    portNum = serialPortNumber(path_);
    portType = kDs2480bPortType;
    return 1;
}

// portNum is ignored; the path is set when the adapter is built. Only one session may be open.
// Handles wrap from 0x7FFFFFFF to 1, so 0 always means no session. All per-session flags are
// cleared, and setup still has to follow.
std::int32_t Ds2480bAdapter::TMExtendedStartSession(std::int16_t, std::int16_t portType)
{
    if (path_.isEmpty()) {
        problem_ = QStringLiteral("No serial 1-Wire adapter is set");
        return tmex::kDriverNotFound;
    }
    if (portType != kDs2480bPortType) {
        problem_.clear();
        return tmex::kDriverNotFound;
    }
    if (session_ != 0)
        return tmex::kPortInUse;
    port_.clearInterrupt();
    QString detail;
    switch (port_.open(path_, &detail)) {
    case SerialPort::OpenError::None:
        break;
    case SerialPort::OpenError::Busy:
        problem_.clear();  // the adapter interface's own text says it
        return tmex::kPortInUse;
    case SerialPort::OpenError::NotFound:
        problem_ = QStringLiteral("1-Wire adapter %1 not found: is it plugged in?").arg(path_);
        return tmex::kDriverNotFound;
    case SerialPort::OpenError::NoPermission:
        problem_ = QStringLiteral("No permission to open the 1-Wire adapter %1: the user needs the group the "
                                  "udev rules give it").arg(path_);
        return tmex::kDriverNotFound;
    default:
        problem_ = QStringLiteral("Cannot open the 1-Wire adapter %1: %2").arg(path_, detail);
        return tmex::kDriverNotFound;
    }
    problem_.clear();
    {
        // Each answer waits for the USB-serial chip's latency timer.
        const LatencyTimerSetting latency = lowerLatencyTimer(path_, 1, sysRoot_);
        std::lock_guard lock(noteMutex_);
        latencyNote_ = latency.note();
    }
    setupDone_ = pullupPrimed_ = pullupActive_ = commFailed_ = false;
    session_ = nextHandle_;
    nextHandle_ = nextHandle_ == 0x7FFFFFFF ? 1 : nextHandle_ + 1;
    return session_;
}

std::int16_t Ds2480bAdapter::TMSetup(std::int32_t handle)
{
    if (handle != session_ || session_ == 0)
        return static_cast<std::int16_t>(tmex::kInvalidSession);
    // The synchronisation ends with a 1-Wire reset.
    const int state = synchronise() ? resetState_ : -1;
    if (state < 0) {
        problem_ = QStringLiteral("No answer from a DS2480B 1-Wire adapter on %1").arg(path_);
        return tmex::kAdapterCommFailure;
    }
    setupDone_ = true;
    // A shorted bus still completes setup, so bus calls are allowed after a shorted result.
    return state == kShorted ? tmex::kSetupShorted : tmex::kSetupOk;
}

// The search state records its session, so a state from an earlier session starts over. After the
// last device has been returned, the next call clears the state and returns 0, ending the pass. A
// garbled step is retried once after recovery, and a second failure clears the search.
std::int16_t Ds2480bAdapter::TMNext(std::int32_t handle, TmexStateBuffer& state)
{
    if (const auto error = busCheck(handle))
        return error;
    if (storedSession(state) != handle)
        clearSearch(state, handle);  // each session searches from the start
    if (state[kLastDevice]) {
        clearSearch(state, handle);
        return 0;
    }

    std::vector<std::uint8_t> out;
    appendSearchStep(out, state);
    std::vector<std::uint8_t> in;
    bool answered = exchange(out, 18, in) && searchAnswerSound(in.data());
    if (!answered) {
        // A garbled answer ends the pass only when the adapter stays lost:
        // once it is back in step, the same search step runs again.
        recover();
        answered = !commFailed_ && exchange(out, 18, in) && searchAnswerSound(in.data());
    }
    if (!answered) {
        recover();
        clearSearch(state, handle);
        return tmex::kAdapterCommFailure;
    }
    return takeSearchAnswer(in.data(), state, handle);
}

// Bits below the last discrepancy repeat the previous ROM, the discrepancy bit takes 1, and later
// bits take 0. With last = 5, bits 0 to 3 repeat, bit 4 goes 1 and bits 5 to 63 go 0; last = 0
// gives all zeros for the first pass. The answers are the reset, the Search ROM echo and the 16
// accelerator bytes, 18 in all.
void Ds2480bAdapter::appendSearchStep(std::vector<std::uint8_t>& out, const TmexStateBuffer& state)
{
    // Reset, Search ROM, then 16 bytes through the search accelerator: each
    // carries four ROM bits as (discrepancy, direction) pairs. The host gives
    // the direction to take where two devices differ.
    out.insert(out.end(), {kReset, kDataMode, kSearchRomCommand, kCommandMode, kSearchOn, kDataMode});
    std::uint8_t directions[16] = {};
    const int last = state[kLastDiscrepancy];
    for (int bit = 0; bit < 64; ++bit) {
        const bool take = bit < last - 1 ? search_state::romBit(state, bit) : bit == last - 1;
        setBitAt(directions, 2 * bit + 1, take);
    }
    for (const std::uint8_t byte : directions)
        appendData(out, byte);
    out.push_back(kCommandMode);
    out.push_back(kSearchOff);
}

// lastZero is the 1-based position of the highest bit where devices differed and the 0 branch was
// taken; the next pass turns there. When it is 0 no branch is left, so this ROM is the last one. A
// ROM whose CRC over all 8 bytes is not 0 ends the pass.
std::int16_t Ds2480bAdapter::takeSearchAnswer(const std::uint8_t* in, TmexStateBuffer& state, std::int32_t handle)
{
    const int bus = in[0] & 3;
    if (bus == kNoPresence || bus == kShorted) {
        clearSearch(state, handle);
        return 0;
    }
    const std::uint8_t* answer = in + 2;
    int lastZero = 0;
    for (int bit = 0; bit < 64; ++bit) {
        const bool discrepancy = bitAt(answer, 2 * bit);
        const bool direction = bitAt(answer, 2 * bit + 1);
        setRomBit(state, bit, direction);
        if (discrepancy && !direction)
            lastZero = bit + 1;
    }
    if (dallasCrc8(state.data() + kRomOffset, 8) != 0) {
        clearSearch(state, handle);
        return 0;
    }
    state[kLastDiscrepancy] = static_cast<std::uint8_t>(lastZero);
    state[kLastDevice] = lastZero == 0 ? 1 : 0;
    state[kRomValid] = 1;
    return 1;
}

// Checks only the session, not that setup was done.
std::int16_t Ds2480bAdapter::TMRom(std::int32_t handle, TmexStateBuffer& state, TmexRom& rom)
{
    if (handle != session_ || session_ == 0)
        return static_cast<std::int16_t>(tmex::kInvalidSession);
    exchangeRom(state, rom);
    return 1;
}

std::int16_t Ds2480bAdapter::TMAccess(std::int32_t handle, TmexStateBuffer& state)
{
    if (const auto error = busCheck(handle))
        return error;
    std::vector<std::uint8_t> out{kReset};
    appendMatchRom(out, state.data() + kRomOffset);
    out.push_back(kCommandMode);
    std::vector<std::uint8_t> in;
    // Ten answers: the reset, then the echoes of Match ROM and the 8 ROM bytes.
    if (!exchange(out, 10, in) || (in[0] & 0xC0) != 0xC0) {
        recover();
        return tmex::kAdapterCommFailure;
    }
    const int bus = in[0] & 3;
    // An empty or shorted bus returns 0, not an error.
    if (bus == kNoPresence || bus == kShorted)
        return 0;
    // Nobody drives the line while the master writes: the echo is what was sent.
    bool echoed = in[1] == kMatchRomCommand;
    for (int i = 0; i < 8; ++i)
        echoed = echoed && in[2 + i] == state[kRomOffset + i];
    if (!echoed) {
        recover();
        return tmex::kAdapterCommFailure;
    }
    return 1;
}

// When primed, the byte goes out as 8 bit slots so the last one can start the pull-up. The 9
// answers are the parameter echo and one response per slot, the read bits packed least significant
// first. Unprimed, it is one data-mode byte with one answer. Either way the result is the byte
// read back.
std::int16_t Ds2480bAdapter::TMTouchByte(std::int32_t handle, std::int16_t value)
{
    if (const auto error = busCheck(handle))
        return error;
    const auto byte = static_cast<std::uint8_t>(value);
    std::vector<std::uint8_t> in;
    if (pullupPrimed_) {
        // Bit by bit in command mode, the last slot followed by the strong
        // pull-up, which lasts until it is terminated.
        pullupPrimed_ = false;
        std::vector<std::uint8_t> out{writeParameter(kParamStrongPullupTime, kSpudInfinite)};
        for (int bit = 0; bit < 8; ++bit)
            out.push_back(static_cast<std::uint8_t>(kBit | (((byte >> bit) & 1) ? kBitOne : 0)
                                                    | (bit == 7 ? kBitStrongPullup : 0)));
        bool sound = exchange(out, 9, in) && in[0] == (out[0] & 0xFE);
        std::uint8_t read = 0;
        for (int bit = 0; sound && bit < 8; ++bit) {
            sound = (in[1 + bit] & 0xE0) == 0x80;
            read |= static_cast<std::uint8_t>((in[1 + bit] & 1) << bit);
        }
        if (!sound) {
            recover();
            return tmex::kAdapterCommFailure;
        }
        pullupActive_ = true;
        return read;
    }
    std::vector<std::uint8_t> out{kDataMode};
    appendData(out, byte);
    out.push_back(kCommandMode);
    if (!exchange(out, 1, in)) {
        recover();
        return tmex::kAdapterCommFailure;
    }
    return in[0];
}

std::int16_t Ds2480bAdapter::TMTouchBit(std::int32_t handle, std::int16_t bit)
{
    if (const auto error = busCheck(handle))
        return error;
    std::vector<std::uint8_t> in;
    if (!exchange({static_cast<std::uint8_t>(kBit | (bit ? kBitOne : 0))}, 1, in) || (in[0] & 0xE0) != 0x80) {
        recover();
        return tmex::kAdapterCommFailure;
    }
    // The bus value is the low bit of the single-bit response.
    return in[0] & 1;
}

// pullupActive_ is cleared before the exchange, so a failed termination still counts as ending the
// pull-up, and recovery resynchronises the chip.
bool Ds2480bAdapter::endStrongPullup()
{
    pullupActive_ = false;
    std::vector<std::uint8_t> in;
    // The termination itself has no answer; the pulse response follows it.
    if (!exchange({kPulseTerminate}, 1, in) || (in[0] & 0xE0) != 0xE0) {
        recover();
        return false;
    }
    return true;
}

// Reading the level reports whether the pull-up is active. Only two settings are supported: arming
// the pull-up after the next byte, and returning to normal, which ends an active pull-up.
std::int16_t Ds2480bAdapter::TMOneWireLevel(std::int32_t handle, std::int16_t operation, std::int16_t levelMode,
                                            std::int16_t primedMode)
{
    if (const auto error = busCheck(handle))
        return error;
    if (operation != tmex::kLevelSet)
        return pullupActive_ ? tmex::kLevelStrongPullup : tmex::kLevelNormal;
    if (levelMode == tmex::kLevelStrongPullup && primedMode == tmex::kPrimeAfterByte) {
        pullupPrimed_ = true;
        // Armed but not yet on, so the level is still normal.
        return tmex::kLevelNormal;
    }
    if (levelMode == tmex::kLevelNormal) {
        pullupPrimed_ = false;
        if (pullupActive_ && !endStrongPullup())
            return tmex::kAdapterCommFailure;
        return tmex::kLevelNormal;
    }
    return tmex::kNotSupported;
}

std::int16_t Ds2480bAdapter::TMValidSession(std::int32_t handle)
{
    const bool valid = handle != 0 && handle == session_ && port_.alive() && !commFailed_;
    return valid ? 1 : 0;
}

// Closes the port but keeps session_, so a new session gets kPortInUse until TMEndSession. A link
// lost earlier is reported as a comm failure.
std::int16_t Ds2480bAdapter::TMClose(std::int32_t handle)
{
    if (handle != session_ || session_ == 0)
        return static_cast<std::int16_t>(tmex::kInvalidSession);
    if (pullupActive_)
        endStrongPullup();
    const bool lost = commFailed_ || port_.failed();
    port_.close();
    setupDone_ = pullupPrimed_ = false;
    return lost ? tmex::kAdapterCommFailure : 1;
}

std::int16_t Ds2480bAdapter::TMEndSession(std::int32_t handle)
{
    if (handle != session_ || session_ == 0)
        return 0;
    port_.close();
    session_ = 0;
    setupDone_ = false;
    return 1;
}

// Leaves the adapter in data mode; the caller has to add more data or kCommandMode.
void Ds2480bAdapter::appendMatchRom(std::vector<std::uint8_t>& out, const std::uint8_t* rom)
{
    out.push_back(kDataMode);
    out.push_back(kMatchRomCommand);
    for (int i = 0; i < 8; ++i)
        appendData(out, rom[i]);
}

namespace {

// A written byte comes back as it went: nobody drives the line while the master writes.
bool echoed(const std::uint8_t* in, std::uint8_t command, const std::uint8_t* rom)
{
    // Compares 9 bytes: the command echo, then the 8 ROM bytes.
    if (in[0] != command)
        return false;
    return std::equal(rom, rom + 8, in + 1);
}

} // namespace

// Answers are the reset at 0, Match ROM and ROM echoes at 1 to 9, Recall E2's echo at 10, the
// second reset at 11, its echoes at 12 to 20 and the 8 slot responses at 21 to 28.
Ds2480bAdapter::BlockStatus Ds2480bAdapter::startConversionBlock(std::int32_t handle, const std::uint8_t* rom)
{
    if (busCheck(handle) != 0)
        return BlockStatus::CommFailure;
    // Reset, Match ROM, Recall E2; reset, Match ROM, then Convert T bit by bit
    // in command mode, its last slot followed by the strong pull-up.
    std::vector<std::uint8_t> out{kReset};
    appendMatchRom(out, rom);
    out.push_back(kRecallE2);
    out.push_back(kCommandMode);
    out.push_back(kReset);
    appendMatchRom(out, rom);
    out.push_back(kCommandMode);
    for (int bit = 0; bit < 8; ++bit)
        out.push_back(static_cast<std::uint8_t>(kBit | (((kConvertT >> bit) & 1) ? kBitOne : 0)
                                                | (bit == 7 ? kBitStrongPullup : 0)));
    // Answers: reset, 9 echoes, Recall E2's echo, reset, 9 echoes, 8 slots.
    std::vector<std::uint8_t> in;
    bool sound = exchange(out, 29, in) && (in[0] & 0xC0) == 0xC0 && (in[11] & 0xC0) == 0xC0;
    for (int bit = 0; sound && bit < 8; ++bit)
        sound = (in[21 + bit] & 0xE0) == 0x80;
    if (!sound) {
        recover();
        return BlockStatus::CommFailure;
    }
    // The strong pull-up is on from here, also when nobody answered.
    pullupActive_ = true;
    const int first = in[0] & 3, second = in[11] & 3;
    if (first == kNoPresence || first == kShorted || second == kNoPresence || second == kShorted) {
        endStrongPullup();
        return BlockStatus::NoPresence;
    }
    if (!echoed(in.data() + 1, kMatchRomCommand, rom) || in[10] != kRecallE2 || !echoed(in.data() + 12, kMatchRomCommand, rom)) {
        recover();
        return BlockStatus::CommFailure;
    }
    return BlockStatus::Done;
}

// The answers are an optional pulse response, then the conversion bit, the reset, Match ROM and
// ROM echoes, Read Scratchpad's echo and the 9 scratchpad bytes, 21 in all, and 18 more when a
// search step rides along. With the pull-up on and a search: 1 + 21 + 18 = 40 bytes.
Ds2480bAdapter::ScratchpadBlock Ds2480bAdapter::readScratchpadBlock(std::int32_t handle, const std::uint8_t* rom,
                                                                    TmexStateBuffer* searchAhead)
{
    ScratchpadBlock result;
    if (busCheck(handle) != 0)
        return result;
    // No search step is added once the last device has been found.
    const bool withSearch = searchAhead && !(*searchAhead)[kLastDevice];
    const auto send = [&](bool endPullup, std::vector<std::uint8_t>& in) {
        std::vector<std::uint8_t> out;
        if (endPullup)
            out.push_back(kPulseTerminate);
        out.push_back(static_cast<std::uint8_t>(kBit | kBitOne));  // 1 once the conversion is done
        out.push_back(kReset);
        appendMatchRom(out, rom);
        out.push_back(kReadScratchpad);
        for (int i = 0; i < 9; ++i)
            out.push_back(0xFF);
        out.push_back(kCommandMode);
        if (withSearch)
            appendSearchStep(out, *searchAhead);
        const std::size_t expected = (endPullup ? 1 : 0) + 21 + (withSearch ? 18 : 0);
        if (!exchange(out, expected, in))
            return false;
        const std::uint8_t* p = in.data();
        if (endPullup && (*p++ & 0xE0) != 0xE0)
            return false;
        if ((p[0] & 0xE0) != 0x80 || (p[1] & 0xC0) != 0xC0)
            return false;
        return !withSearch || searchAnswerSound(p + 21);
    };

    std::vector<std::uint8_t> in;
    bool endPullup = pullupActive_;
    if (!send(endPullup, in)) {
        // Out of step (noise, a lost byte): once the adapter is back, which
        // also ends the pull-up, the same reads run again.
        result.pullupEnded = !endPullup;
        recover();
        endPullup = false;
        if (commFailed_ || !send(false, in)) {
            recover();
            // The search state is cleared even without a search step, so the next search starts
            // from the beginning.
            if (searchAhead)
                clearSearch(*searchAhead, handle);
            if (withSearch)
                result.next = tmex::kAdapterCommFailure;
            return result;
        }
    }
    pullupActive_ = false;
    const std::uint8_t* p = in.data() + (endPullup ? 1 : 0);
    result.converted = (p[0] & 1) != 0;
    const int bus = p[1] & 3;
    // The search answer is taken before the presence check, so the search moves on even when the
    // read device did not answer.
    if (withSearch)
        result.next = takeSearchAnswer(p + 21, *searchAhead, handle);
    if (bus == kNoPresence || bus == kShorted) {
        result.status = BlockStatus::NoPresence;
        return result;
    }
    // An echo mismatch resynchronises and returns without setting status to Done.
    if (!echoed(p + 2, kMatchRomCommand, rom) || p[11] != kReadScratchpad) {
        recover();
        return result;
    }
    std::copy(p + 12, p + 21, result.pad.begin());
    result.status = BlockStatus::Done;
    return result;
}

// Skips the termination when the port is already closed.
void Ds2480bAdapter::endConversion()
{
    if (pullupActive_ && port_.isOpen())
        endStrongPullup();
}

// synchronise() stops retrying once the port reports it was interrupted; the next session start
// clears this.
void Ds2480bAdapter::interrupt()
{
    port_.interrupt();
}

} // namespace ha
