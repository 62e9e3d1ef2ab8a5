#pragma once

// A serial port through termios: raw 8N1 without flow control, opened for
// this program alone (an advisory lock and TIOCEXCL), reads and writes with
// deadlines, and a wake-up another thread can use to cut a wait short.

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace ha {

class SerialPort {
public:
    enum class OpenError { None, NotFound, NoPermission, Busy, NotATerminal, Other };

    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens `path` (symbolic links such as /dev/serial/by-id/... are followed)
    // at 9600 baud. `detail` gets the system's error text on failure.
    OpenError open(const QString& path, QString* detail = nullptr);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // The device has gone (unplugged) or failed: every further call fails.
    bool failed() const { return failed_; }
    // Looks, without waiting, whether the device has hung up; false then.
    bool alive();

    // 9600, 19200, 57600 or 115200.
    bool setBaud(int baud);
    int baud() const { return baud_; }
    // Transmission time of one character (start, eight data bits, stop).
    double byteMicros() const { return 10.0e6 / baud_; }

    bool sendBreak();
    // Waits until everything written has left the port.
    void drain();
    // Drops what has arrived and not been read.
    void flushInput();

    bool write(const std::uint8_t* data, std::size_t size, int timeoutMs);
    // Reads up to `size` bytes, waiting at most `timeoutMs` in all; returns how
    // many arrived. Less than asked on a timeout, a failure or an interrupt.
    std::size_t read(std::uint8_t* out, std::size_t size, int timeoutMs);

    // From any thread: waits return at once until clearInterrupt().
    void interrupt();
    void clearInterrupt();
    bool interrupted() const { return interrupted_; }

private:
    int fd_ = -1;
    int wakeFd_ = -1;  // eventfd, kept for the object's life
    int baud_ = 9600;
    bool failed_ = false;
    std::atomic<bool> interrupted_{false};
};

} // namespace ha
