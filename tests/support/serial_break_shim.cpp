// Loaded into a test program (linked in) or into a program the tests start
// (LD_PRELOAD): every break sent on a terminal becomes a request on the
// terminal's break channel (platform/serial_break_channel.h), answered by a
// simulated chip once it has taken the break. Without a listener the break
// goes to the system as usual.
//
// On such a terminal an output flush is dropped as well: on a serial port it
// follows a drain and finds nothing left to drop, but a pseudo-terminal's
// drain returns at once, and the flush would throw away bytes the simulated
// chip has not read yet.

#include "platform/serial_break_channel.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

namespace {

using IoctlFn = int (*)(int, unsigned long, ...);
using BreakFn = int (*)(int, int);
using FlushFn = int (*)(int, int);

template <typename Fn>
Fn real(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

std::string terminalPath(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[256] = {};
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// The terminal has a simulated device listening on its break channel.
bool simulated(int fd)
{
    const std::string tty = terminalPath(fd);
    if (tty.rfind("/dev/pts/", 0) != 0)
        return false;
    struct stat channel {};
    return ::stat(ha::serial_break::channelPath(tty).c_str(), &channel) == 0 && S_ISSOCK(channel.st_mode);
}

// Tells the terminal's simulated device about the break and waits until it
// has taken it; nothing when no device listens.
void announceBreak(int fd)
{
    const int saved = errno;
    const std::string tty = terminalPath(fd);
    if (tty.rfind("/dev/pts/", 0) == 0) {
        const std::string path = ha::serial_break::channelPath(tty);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() < sizeof address.sun_path) {
            std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
            const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (s >= 0) {
                if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
                    && ::write(s, &ha::serial_break::kBreakRequest, 1) == 1) {
                    pollfd answer{s, POLLIN, 0};
                    char taken = 0;
                    if (::poll(&answer, 1, 5000) > 0)
                        [[maybe_unused]] const auto n = ::read(s, &taken, 1);
                }
                ::close(s);
            }
        }
    }
    errno = saved;
}

} // namespace

extern "C" int tcsendbreak(int fd, int duration)
{
    static const BreakFn next = real<BreakFn>("tcsendbreak");
    const int rc = next ? next(fd, duration) : 0;
    announceBreak(fd);
    return rc;
}

extern "C" int tcflush(int fd, int queue)
{
    static const FlushFn next = real<FlushFn>("tcflush");
    if (queue != TCIFLUSH && simulated(fd)) {
        if (queue == TCOFLUSH)
            return 0;
        queue = TCIFLUSH;
    }
    return next(fd, queue);
}

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    static const IoctlFn next = real<IoctlFn>("ioctl");
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    if (request == TCFLSH) {
        const int queue = static_cast<int>(reinterpret_cast<std::uintptr_t>(argument));
        if (queue != TCIFLUSH && simulated(fd)) {
            if (queue == TCOFLUSH)
                return 0;
            argument = reinterpret_cast<void*>(static_cast<std::uintptr_t>(TCIFLUSH));
        }
    }
    const int rc = next(fd, request, argument);
    // TCSBRK with 0 and TCSBRKP send a timed break; TIOCSBRK starts one.
    // (The int argument of TCSBRK is read through the pointer-sized slot.)
    const bool timedBreak = request == TCSBRK && static_cast<int>(reinterpret_cast<std::uintptr_t>(argument)) == 0;
    if (timedBreak || request == TCSBRKP || request == TIOCSBRK)
        announceBreak(fd);
    return rc;
}
