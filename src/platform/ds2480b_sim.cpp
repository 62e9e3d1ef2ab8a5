/*
 * Simulates a DS2480B on a pseudo-terminal, with a worker thread answering the host as the chip
 * would. start opens the terminal pair, an eventfd that wakes the worker and a Unix socket on
 * which breaks are requested, then starts run. run feeds received bytes through process, which
 * handles the calibration byte, the data/command mode switch and command decoding against the
 * shared OneWireSimNet. Answers wait in outbox_ with times that model the baud rate, bus time and
 * the USB-serial latency timer, and sendDue writes them when due; counters and injected garbage
 * are shared under mutex_.
 */
#include "platform/ds2480b_sim.h"

#include "platform/ds2480b_protocol.h"
#include "platform/serial_break_channel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace ha {

namespace {

using namespace ds2480b;
using Clock = std::chrono::steady_clock;

// What a full-speed USB packet carries after the chip's two status bytes.
constexpr std::size_t kUsbPacketPayload = 62;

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
    powerUp();
}

SimulatedDs2480b::~SimulatedDs2480b()
{
    // stop_ is set before the wake so run sees it right after ppoll returns; the join comes before
    // closeTerminal so no descriptor is closed while the worker may still poll it.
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

// Runs at construction and on every break: all parameter codes go to 0, and a pull-up still held
// on the net is released.
void SimulatedDs2480b::powerUp()
{
    // Power-up values: regular speed, slew 15 V/us, write-one 8 us, sample
    // offset 3 us, 9600 baud; the first byte calibrates.
    std::fill(std::begin(parameters_), std::end(parameters_), std::uint8_t{0});
    calibrated_ = false;
    mode_ = Mode::Command;
    pendingCommandSwitch_ = searchAccelerator_ = pullupArmed_ = false;
    speed_ = 0;
    if (pulseActive_) {
        pulseActive_ = false;
        net_->busStrongPullup(false);
    }
}

bool SimulatedDs2480b::start(QString* error)
{
    // Each failure records the call's name with errno's text and closes whatever was already
    // opened.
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
    // The slave end is opened here so its settings can be made raw at 9600 before the host opens
    // slavePath_.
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

    // The break channel: a socket named after the terminal.
    breakChannel_ = serial_break::channelPath(name);
    ::mkdir(serial_break::channelFolder().c_str(), 0700);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path too long for sun_path leaves breakListener_ at -1; run then polls only the terminal
    // and the eventfd, and no break is ever taken.
    if (breakChannel_.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, breakChannel_.c_str(), breakChannel_.size() + 1);
        ::unlink(breakChannel_.c_str());  // left by a terminal of the same name that is gone
        breakListener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (breakListener_ >= 0
            && (::bind(breakListener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
                || ::listen(breakListener_, 4) != 0)) {
            ::close(breakListener_);
            breakListener_ = -1;
        }
    }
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
    if (breakListener_ >= 0) {
        ::close(breakListener_);
        ::unlink(breakChannel_.c_str());
        breakListener_ = -1;
    }
}

// run sees cablePulled_ after the wake, leaves its loop and closes the terminal itself; joining
// waits for that, and the destructor then skips its join because the thread is no longer joinable.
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

// The host sets the speed with tcsetattr on the slave end; a failed query counts as 9600, so
// receive always has a byte time.
int SimulatedDs2480b::terminalBaud() const
{
    // The master side reports the terminal's settings, which the host made.
    termios tio{};
    if (::tcgetattr(master_, &tio) != 0)
        return 9600;
    return baudOf(::cfgetospeed(&tio));
}

void SimulatedDs2480b::countOperation(int speed)
{
    std::lock_guard lock(mutex_);
    counters_.operationsAtSpeed[static_cast<std::size_t>(std::clamp(speed, 0, 2))] += 1;
}

void SimulatedDs2480b::receive(const std::uint8_t* bytes, std::size_t size)
{
    // $HA_DS2480B_SIM_TRACE names a file that gets every byte in and out, for
    // finding where a host and the simulated chip part ways.
    static FILE* const trace = [] {
        // Opened once, on the first call, and left open; an unset or empty variable means no
        // trace.
        const char* path = std::getenv("HA_DS2480B_SIM_TRACE");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    const Clock::time_point arrival = Clock::now();
    // Ten bits per byte on the line: at 9600 baud a byte takes 10,000,000 / 9600 = 1041 us.
    const auto byteTime = std::chrono::microseconds(10'000'000 / terminalBaud());
    for (std::size_t i = 0; i < size && !cablePulled_; ++i) {
        std::int64_t busMicros = 0;
        std::vector<std::uint8_t> answer = process(bytes[i], busMicros);
        if (mute_)
            answer.clear();
        if (trace) {
            std::fprintf(trace, "%02X ->", bytes[i]);
            for (const std::uint8_t byte : answer)
                std::fprintf(trace, " %02X", byte);
            std::fprintf(trace, "\n");
            std::fflush(trace);
        }
        // The byte is taken when fully received, the bus works after it,
        // and the answer is ready once the bus is done and the line is free.
        const auto received = std::max(arrival, lastReceived_) + byteTime;
        // A reset byte arriving at t on an idle 9600-baud line is received at t+1041 us, done on
        // the bus at t+2141 us after 1100 us of reset, and its one answer byte is stamped t+3182
        // us.
        const auto onWire = std::max(received, lastOnWire_) + std::chrono::microseconds(busMicros);
        lastReceived_ = received;
        lastOnWire_ = onWire;
        {
            std::lock_guard lock(mutex_);
            counters_.received += 1;
            counters_.oneWireMicros += busMicros;
            // The garbage goes in front of a non-empty answer once garbageSkip_ has counted down
            // to 0: with skipAnswers 1, the first non-empty answer only takes the count from 1 to
            // 0 and the second carries the garbage; empty answers do not count.
            if (!answer.empty() && !garbage_.empty() && garbageSkip_-- == 0) {
                answer.insert(answer.begin(), garbage_.begin(), garbage_.end());
                garbage_.clear();
            }
            counters_.sent += answer.size();
        }
        for (const std::uint8_t byte : answer) {
            lastSent_ = std::max(onWire, lastSent_) + byteTime;
            // Without realTiming_ every answer byte is stamped with the read's arrival, so only
            // the latency timer delays it.
            outbox_.emplace_back(realTiming_ ? lastSent_ : arrival, byte);
        }
    }
}

// With zero latency the front byte goes at its own time; otherwise the packet goes at the front
// byte's time plus the latency, or at the 62nd byte's time if 62 are queued and that is sooner: a
// 16 ms timer and a front byte at t give t+16 ms.
std::optional<Clock::time_point> SimulatedDs2480b::nextSend() const
{
    if (outbox_.empty())
        return std::nullopt;
    const auto latency = std::chrono::microseconds(latencyMicros_.load());
    if (latency.count() == 0)
        return outbox_.front().first;
    // The timer runs from the first byte in the buffer; a full buffer goes at once.
    auto at = outbox_.front().first + latency;
    if (outbox_.size() >= kUsbPacketPayload)
        at = std::min(at, outbox_[kUsbPacketPayload - 1].first);
    return at;
}

// Each pass writes one packet and counts one turnaround: with a latency timer up to 62 bytes due
// by its time, without one the front byte and any stamped no later.
void SimulatedDs2480b::sendDue(Clock::time_point now)
{
    for (auto due = nextSend(); due && *due <= now; due = nextSend()) {
        const bool batched = latencyMicros_.load() != 0;
        std::vector<std::uint8_t> out;
        while (!outbox_.empty() && outbox_.front().first <= *due && (!batched || out.size() < kUsbPacketPayload)) {
            out.push_back(outbox_.front().second);
            outbox_.pop_front();
        }
        if (out.empty()) {  // nothing ready yet at the timer's end: it starts again
            out.push_back(outbox_.front().second);
            outbox_.pop_front();
        }
        {
            std::lock_guard lock(mutex_);
            counters_.turnarounds += 1;
        }
        std::size_t done = 0;
        // The master is non-blocking: a partial write continues, EAGAIN or EINTR waits up to 50 ms
        // for room, and any other error drops the rest of the packet and ends the call.
        while (done < out.size()) {
            const ssize_t w = ::write(master_, out.data() + done, out.size() - done);
            if (w > 0)
                done += static_cast<std::size_t>(w);
            else if (w < 0 && errno != EAGAIN && errno != EINTR)
                return;
            else {
                pollfd fds{master_, POLLOUT, 0};
                ::poll(&fds, 1, 50);
            }
        }
    }
}

void SimulatedDs2480b::takeBreak()
{
    // A client that is already gone, or sends no request byte within a second, is closed without a
    // break.
    const int client = ::accept4(breakListener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    pollfd request{client, POLLIN, 0};
    char byte = 0;
    if (::poll(&request, 1, 1000) > 0 && ::read(client, &byte, 1) == 1 && byte == serial_break::kBreakRequest) {
        if (const char* path = std::getenv("HA_DS2480B_SIM_TRACE"); path && *path)
            if (FILE* trace = std::fopen(path, "a")) {
                std::fprintf(trace, "break\n");
                std::fclose(trace);
            }
        // What the host wrote before the break is taken first.
        std::uint8_t buffer[256];
        for (ssize_t n; (n = ::read(master_, buffer, sizeof buffer)) > 0;)
            receive(buffer, static_cast<std::size_t>(n));
        // The calibration is dropped, so the host's first byte after the break calibrates again.
        powerUp();
        {
            std::lock_guard lock(mutex_);
            counters_.breaks += 1;
        }
        [[maybe_unused]] const auto n = ::write(client, &serial_break::kBreakTaken, 1);
    }
    ::close(client);
}

// ppoll has no timeout while outbox_ is empty and otherwise wakes at the next packet's due time,
// so answers go out on time with no input arriving.
void SimulatedDs2480b::run()
{
    std::uint8_t buffer[256];
    while (!stop_ && !cablePulled_) {
        sendDue(Clock::now());
        pollfd fds[3] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}, {breakListener_, POLLIN, 0}};
        timespec timeout{};
        timespec* wait = nullptr;
        if (const auto due = nextSend()) {
            const auto left = std::max<std::int64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(*due - Clock::now()).count(), 0);
            timeout.tv_sec = static_cast<time_t>(left / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(left % 1'000'000'000);
            wait = &timeout;
        }
        // The break listener is last in fds so passing 2 leaves it out when it does not exist;
        // errors other than EINTR end the loop.
        if (::ppoll(fds, breakListener_ >= 0 ? 3 : 2, wait, nullptr) < 0 && errno != EINTR)
            break;
        if (stop_ || cablePulled_)
            break;
        if (breakListener_ >= 0 && (fds[2].revents & POLLIN))
            takeBreak();
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0)
                receive(buffer, static_cast<std::size_t>(n));
        }
    }
    // Only a pulled cable closes the terminal here, so the host sees it vanish; after stop_ the
    // destructor closes it.
    if (cablePulled_)
        closeTerminal();
}

std::vector<std::uint8_t> SimulatedDs2480b::process(std::uint8_t byte, std::int64_t& busMicros)
{
    // Until a reset command byte arrives every byte is dropped without an answer, and that byte is
    // not run as a reset: C1 C1 from power-up gives one answer, for the second byte.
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
        // E3 in data mode is held until the next byte: E3 E3 sends E3 on the bus as data, while E3
        // followed by anything else returns to command mode and runs that byte as a command.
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
    // Parameter 0 reads the parameter named by the value bits, answered shifted left by one;
    // otherwise the value is stored and the command echoed without bit 0, so writeParameter(3, 7)
    // = 0x3F answers 0x3E.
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
        speed_ = (byte >> 2) & 3;
        countOperation(speed_);
        const bool read = net_->busTouchBit((byte & kBitOne) != 0);
        busMicros += kSlotMicros;
        // The answer keeps the command's bits 4-2 and sets both low bits for a read 1: 0x95,
        // writing 1 at flexible speed, answers 0x97 when the bus reads 1.
        std::vector<std::uint8_t> answer{static_cast<std::uint8_t>(0x80 | (byte & 0x1C) | (read ? 3 : 0))};
        if (byte & kBitStrongPullup) {
            net_->busStrongPullup(true);
            const std::int64_t duration = kSpudMicros[parameters_[kParamStrongPullupTime]];
            // Code 7, and code 6 whose table entry is 0, hold the pull-up until a terminate byte,
            // with no second answer yet; other codes add their duration to bus time and answer
            // 0xEC at once.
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
    case 0xA0:  // search accelerator on or off, and the speed of the data that follows
        speed_ = (byte >> 2) & 3;
        searchAccelerator_ = (byte & 0x10) != 0;
        return {};
    case 0xC0: {  // 1-Wire reset
        speed_ = (byte >> 2) & 3;
        countOperation(speed_);
        const auto state = net_->busReset();
        busMicros += kResetMicros;
        {
            std::lock_guard lock(mutex_);
            counters_.busResets += 1;
        }
        // Any result other than Presence or NoPresence answers as a shorted bus; alarm presence is
        // never sent.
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
        // A finite pulse adds its duration to bus time and answers the command with its two low
        // bits cleared; an unending one answers only when terminated.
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
    countOperation(speed_);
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
        // Each data byte carries four search positions with the wanted direction in its odd bits;
        // the answer puts a discrepancy flag in each even bit and the direction taken in the odd
        // bit above. Byte 0x02 with two devices differing at the first bit reads 0 twice, so the
        // flag is set, the wanted 1 is taken and the low two answer bits are 11.
        const bool wanted = (byte >> (2 * pair + 1)) & 1;
        const bool id = net_->busTouchBit(true);
        const bool complement = net_->busTouchBit(true);
        bool discrepancy = false;
        bool direction = id;
        if (id == complement) {
            discrepancy = true;                 // two devices differ here, or nobody answered
            // Both reads 1 means no device answered; direction 1 is then taken whatever was
            // wanted.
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
