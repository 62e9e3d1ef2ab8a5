#include "platform/ds2480b_sim.h"

#include "platform/ds2480b_protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace ha {

namespace {

using namespace ds2480b;
using Clock = std::chrono::steady_clock;

// Strong pull-up durations by SPUD value code, in microseconds (7: until terminated).
constexpr std::int64_t kSpudMicros[8] = {16400, 65500, 131000, 262000, 524000, 1048000, 0, 0};

int baudOf(speed_t speed)
{
    switch (speed) {
    case B4800: return 4800;
    case B19200: return 19200;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 9600;
    }
}

} // namespace

SimulatedDs2480b::SimulatedDs2480b(std::shared_ptr<OneWireSimNet> net) : net_(std::move(net))
{
    // Power-up values: slew 15 V/us, write-one 8 us, sample offset 3 us, 9600 baud.
    std::fill(std::begin(parameters_), std::end(parameters_), std::uint8_t{0});
}

SimulatedDs2480b::~SimulatedDs2480b()
{
    stop_ = true;
    if (wake_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    closeTerminal();
    if (wake_ >= 0)
        ::close(wake_);
}

bool SimulatedDs2480b::start(QString* error)
{
    const auto fail = [&](const char* what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        closeTerminal();
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        return fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return fail("unlockpt");
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0)
        return fail("ptsname");
    slavePath_ = QString::fromLocal8Bit(name);
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        return fail("open terminal");
    // Raw from the start, so that nothing the chip sends is echoed back to it.
    termios tio{};
    ::tcgetattr(slave_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ::tcsetattr(slave_, TCSANOW, &tio);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0)
        return fail("eventfd");
    thread_ = std::thread([this] { run(); });
    return true;
}

void SimulatedDs2480b::closeTerminal()
{
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
}

void SimulatedDs2480b::pullCable()
{
    cablePulled_ = true;
    if (wake_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
    }
    // Wait until the terminal is really gone.
    if (thread_.joinable())
        thread_.join();
}

void SimulatedDs2480b::injectGarbage(std::vector<std::uint8_t> bytes, int skipAnswers)
{
    std::lock_guard lock(mutex_);
    garbage_.insert(garbage_.end(), bytes.begin(), bytes.end());
    garbageSkip_ = skipAnswers;
}

SimulatedDs2480b::Counters SimulatedDs2480b::counters() const
{
    std::lock_guard lock(mutex_);
    return counters_;
}

int SimulatedDs2480b::terminalBaud() const
{
    // The master side reports the terminal's settings, which the host made.
    termios tio{};
    if (::tcgetattr(master_, &tio) != 0)
        return 9600;
    return baudOf(::cfgetospeed(&tio));
}

void SimulatedDs2480b::run()
{
    Clock::time_point lastReceived{}, lastOnWire{}, lastSent{};
    std::uint8_t buffer[256];
    while (!stop_ && !cablePulled_) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (stop_ || cablePulled_)
            break;
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        const Clock::time_point arrival = Clock::now();
        const int baud = terminalBaud();
        const auto byteTime = std::chrono::microseconds(10'000'000 / baud);
        for (ssize_t i = 0; i < n && !cablePulled_; ++i) {
            std::int64_t busMicros = 0;
            std::vector<std::uint8_t> answer = process(buffer[i], busMicros);
            if (mute_)
                answer.clear();
            // The byte is taken when fully received, the bus works after it,
            // and the answer leaves once the bus is done and the line is free.
            const auto received = std::max(arrival, lastReceived) + byteTime;
            const auto onWire = std::max(received, lastOnWire) + std::chrono::microseconds(busMicros);
            lastReceived = received;
            lastOnWire = onWire;
            {
                std::lock_guard lock(mutex_);
                counters_.received += 1;
                counters_.oneWireMicros += busMicros;
                if (!answer.empty() && !garbage_.empty() && garbageSkip_-- == 0) {
                    answer.insert(answer.begin(), garbage_.begin(), garbage_.end());
                    garbage_.clear();
                }
                counters_.sent += answer.size();
            }
            if (answer.empty())
                continue;
            const auto sent = std::max(onWire, lastSent) + byteTime * static_cast<int>(answer.size());
            lastSent = sent;
            if (realTiming_)
                std::this_thread::sleep_until(sent);
            std::size_t done = 0;
            while (done < answer.size()) {
                const ssize_t w = ::write(master_, answer.data() + done, answer.size() - done);
                if (w > 0)
                    done += static_cast<std::size_t>(w);
                else if (w < 0 && errno != EAGAIN && errno != EINTR)
                    break;
                else {
                    pollfd out{master_, POLLOUT, 0};
                    ::poll(&out, 1, 50);
                }
            }
        }
    }
    if (cablePulled_)
        closeTerminal();
}

std::vector<std::uint8_t> SimulatedDs2480b::process(std::uint8_t byte, std::int64_t& busMicros)
{
    if (!calibrated_) {
        // After power-up the first byte only calibrates the timing.
        if (byte == kResetCommand) {
            calibrated_ = true;
            std::lock_guard lock(mutex_);
            counters_.calibrations += 1;
        }
        return {};
    }
    if (mode_ == Mode::Data) {
        if (pendingCommandSwitch_) {
            pendingCommandSwitch_ = false;
            if (byte == kCommandMode)
                return dataByte(byte, busMicros);
            mode_ = Mode::Command;
            return command(byte, busMicros);
        }
        if (byte == kCommandMode) {
            pendingCommandSwitch_ = true;
            return {};
        }
        return dataByte(byte, busMicros);
    }
    return command(byte, busMicros);
}

std::vector<std::uint8_t> SimulatedDs2480b::command(std::uint8_t byte, std::int64_t& busMicros)
{
    if (pulseActive_ && byte != kPulseTerminate) {
        // Any command ends a pull-up held until terminated.
        pulseActive_ = false;
        net_->busStrongPullup(false);
    }
    if ((byte & 0x80) == 0) {
        const int parameter = (byte >> 4) & 7;
        const int value = (byte >> 1) & 7;
        if (parameter == 0)
            return {static_cast<std::uint8_t>(parameters_[value] << 1)};
        parameters_[parameter] = static_cast<std::uint8_t>(value);
        return {static_cast<std::uint8_t>(byte & 0xFE)};
    }
    switch (byte & 0xE0) {
    case 0x80: {  // single bit
        const bool read = net_->busTouchBit((byte & kBitOne) != 0);
        busMicros += kSlotMicros;
        std::vector<std::uint8_t> answer{static_cast<std::uint8_t>(0x80 | (byte & 0x1C) | (read ? 3 : 0))};
        if (byte & kBitStrongPullup) {
            net_->busStrongPullup(true);
            const std::int64_t duration = kSpudMicros[parameters_[kParamStrongPullupTime]];
            if (parameters_[kParamStrongPullupTime] == kSpudInfinite || duration == 0) {
                pulseActive_ = true;
            } else {
                busMicros += duration;
                net_->busStrongPullup(false);
                answer.push_back(kPulseResponse);
            }
        }
        return answer;
    }
    case 0xA0:  // search accelerator on or off
        searchAccelerator_ = (byte & 0x10) != 0;
        return {};
    case 0xC0: {  // 1-Wire reset
        const auto state = net_->busReset();
        busMicros += kResetMicros;
        {
            std::lock_guard lock(mutex_);
            counters_.busResets += 1;
        }
        const std::uint8_t bus = state == OneWireSimNet::ResetResult::Presence     ? kPresence
                               : state == OneWireSimNet::ResetResult::NoPresence ? kNoPresence
                                                                                   : kShorted;
        return {static_cast<std::uint8_t>(kResetResponseBase | bus)};
    }
    default:  // 111x xxxx: pulse, termination, data mode
        if (byte == kPulseTerminate) {
            if (!pulseActive_)
                return {};
            pulseActive_ = false;
            net_->busStrongPullup(false);
            return {kPulseResponse};
        }
        if ((byte & 0x0C) == 0x0C) {
            pullupArmed_ = (byte & 0x02) != 0;
            net_->busStrongPullup(true);
            if (parameters_[kParamStrongPullupTime] == kSpudInfinite) {
                pulseActive_ = true;
                return {};
            }
            busMicros += kSpudMicros[parameters_[kParamStrongPullupTime]];
            net_->busStrongPullup(false);
            return {static_cast<std::uint8_t>(byte & 0xFC)};
        }
        mode_ = Mode::Data;
        return {};
    }
}

std::vector<std::uint8_t> SimulatedDs2480b::dataByte(std::uint8_t byte, std::int64_t& busMicros)
{
    if (searchAccelerator_)
        return {searchByte(byte, busMicros)};
    const std::uint8_t read = net_->busTouchByte(byte);
    busMicros += 8 * kSlotMicros;
    return {read};
}

std::uint8_t SimulatedDs2480b::searchByte(std::uint8_t byte, std::int64_t& busMicros)
{
    // Four ROM bits: read the bit and its complement, choose, write the choice.
    std::uint8_t answer = 0;
    for (int pair = 0; pair < 4; ++pair) {
        const bool wanted = (byte >> (2 * pair + 1)) & 1;
        const bool id = net_->busTouchBit(true);
        const bool complement = net_->busTouchBit(true);
        bool discrepancy = false;
        bool direction = id;
        if (id == complement) {
            discrepancy = true;                 // two devices differ here, or nobody answered
            direction = id ? true : wanted;
        }
        net_->busTouchBit(direction);
        busMicros += 3 * kSlotMicros;
        answer |= static_cast<std::uint8_t>((discrepancy ? 1 : 0) << (2 * pair));
        answer |= static_cast<std::uint8_t>((direction ? 1 : 0) << (2 * pair + 1));
    }
    return answer;
}

} // namespace ha
