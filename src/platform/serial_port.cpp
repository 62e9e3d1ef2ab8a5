/*
 * Wraps one termios file descriptor with deadlines of its own. The descriptor is non-blocking, and
 * every wait is a poll() bounded by a deadline. A read also polls an eventfd that interrupt()
 * makes readable, so a read on another thread returns early. failed_ latches the first I/O error
 * or hang-up and makes every later call fail until open() is called again.
 */
#include "platform/serial_port.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace ha {

namespace {

// 4800 is accepted here too; any other rate gives 0, which setBaud() refuses.
speed_t speedCode(int baud)
{
    switch (baud) {
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
    }
}

int remainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A passed deadline gives 0, never a negative timeout, which poll() would take as waiting
    // forever.
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

} // namespace

// Non-blocking so that clearInterrupt() can drain it without waiting. If it cannot be created,
// interrupt() still sets the flag but cannot wake a poll.
SerialPort::SerialPort() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SerialPort::~SerialPort()
{
    close();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

SerialPort::OpenError SerialPort::open(const QString& path, QString* detail)
{
    // Opening again closes the old port first and clears an earlier failure.
    close();
    failed_ = false;
    // O_NONBLOCK keeps open() from hanging on modem lines and makes read() and write() return
    // EAGAIN instead of blocking. O_NOCTTY keeps the port from becoming the controlling terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (detail)
            *detail = QString::fromLocal8Bit(std::strerror(error));
        // A missing or unplugged node (ENOENT, ENODEV, ENXIO) is NotFound, and missing rights are
        // NoPermission.
        switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO: return OpenError::NotFound;
        case EACCES:
        case EPERM: return OpenError::NoPermission;
        case EBUSY: return OpenError::Busy;
        default: return OpenError::Other;
        }
    }
    // Another copy (or another program taking the same care) holds it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        if (detail)
            *detail = QStringLiteral("locked by another program");
        return OpenError::Busy;
    }
    termios tio{};
    // A device that is not a terminal fails here, after the lock was taken; closing the descriptor
    // releases the lock as well.
    if (::tcgetattr(fd, &tio) != 0) {
        const int error = errno;
        ::close(fd);
        if (detail)
            *detail = QString::fromLocal8Bit(std::strerror(error));
        return OpenError::NotATerminal;
    }
    ::cfmakeraw(&tio);
    // 8N1 without hardware flow control. CLOCAL ignores modem status lines, and VMIN and VTIME of
    // 0 make read() return at once with whatever is there.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD | CS8;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    // Once the settings apply, TIOCEXCL refuses further opens of the terminal to non-privileged
    // processes, and the flush drops bytes left from before.
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int error = errno;
        ::close(fd);
        if (detail)
            *detail = QString::fromLocal8Bit(std::strerror(error));
        return OpenError::Other;
    }
    ::ioctl(fd, TIOCEXCL);
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    baud_ = 9600;
    return OpenError::None;
}

void SerialPort::close()
{
    // Exclusive mode and lock are released before closing. failed_ stays as it is until the next
    // open().
    if (fd_ < 0)
        return;
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

bool SerialPort::alive()
{
    if (fd_ < 0 || failed_)
        return false;
    // No events are asked for, but poll() still reports POLLERR, POLLHUP and POLLNVAL. Any of
    // these latches failed_.
    pollfd fds{fd_, 0, 0};
    if (::poll(&fds, 1, 0) > 0 && (fds.revents & (POLLERR | POLLHUP | POLLNVAL)))
        failed_ = true;
    return !failed_;
}

bool SerialPort::setBaud(int baud)
{
    const speed_t code = speedCode(baud);
    // An unsupported rate is refused without marking the port failed; only a failing termios call
    // does that.
    if (fd_ < 0 || failed_ || code == 0)
        return false;
    termios tio{};
    if (::tcgetattr(fd_, &tio) != 0) {
        failed_ = true;
        return false;
    }
    ::cfsetispeed(&tio, code);
    ::cfsetospeed(&tio, code);
    if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
        failed_ = true;
        return false;
    }
    baud_ = baud;
    return true;
}

bool SerialPort::sendBreak()
{
    if (fd_ < 0 || failed_)
        return false;
    // A duration of 0 asks for the system's default break length.
    return ::tcsendbreak(fd_, 0) == 0;
}

void SerialPort::drain()
{
    if (fd_ >= 0 && !failed_)
        ::tcdrain(fd_);
}

void SerialPort::flushInput()
{
    if (fd_ >= 0 && !failed_)
        ::tcflush(fd_, TCIFLUSH);
}

bool SerialPort::write(const std::uint8_t* data, std::size_t size, int timeoutMs)
{
    if (fd_ < 0 || failed_)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // EAGAIN means the output buffer is full, so the loop waits for POLLOUT. A timeout returns
        // false without setting failed_, though part of the data may already have gone out.
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            failed_ = true;  // EIO: the adapter was unplugged
            return false;
        }
        pollfd fds{fd_, POLLOUT, 0};
        const int left = remainingMs(deadline);
        if (left == 0 || ::poll(&fds, 1, left) <= 0)
            return false;
        if (fds.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            failed_ = true;
            return false;
        }
    }
    return true;
}

std::size_t SerialPort::read(std::uint8_t* out, std::size_t size, int timeoutMs)
{
    if (fd_ < 0 || failed_)
        return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    // The loop ends when all bytes have arrived, on an interrupt, at the deadline or on an error.
    // interrupted_ is checked before each read.
    while (done < size && !interrupted_) {
        const ssize_t n = ::read(fd_, out + done, size - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            failed_ = true;
            break;
        }
        // The eventfd wakes poll() when interrupt() is called; the loop then comes back to its
        // check of interrupted_.
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int left = remainingMs(deadline);
        if (left == 0)
            break;
        const int ready = ::poll(fds, 2, left);
        // A signal during poll() retries with the time that is left.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // Hang-up: the other end is gone; take what is left first.
            const ssize_t rest = ::read(fd_, out + done, size - done);
            if (rest > 0) {
                done += static_cast<std::size_t>(rest);
                continue;
            }
            failed_ = true;
            break;
        }
    }
    return done;
}

void SerialPort::interrupt()
{
    interrupted_ = true;
    // The eventfd counter stays above zero until clearInterrupt() reads it, so every poll until
    // then returns at once.
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
    }
}

void SerialPort::clearInterrupt()
{
    interrupted_ = false;
    if (wakeFd_ >= 0) {
        std::uint64_t value = 0;
        // Reading the eventfd resets its counter to zero. With nothing written, the non-blocking
        // read just fails.
        [[maybe_unused]] const auto n = ::read(wakeFd_, &value, sizeof value);
    }
}

} // namespace ha
