#pragma once

// Where a simulated serial device listens for the breaks its host sends.
//
// A pseudo-terminal carries bytes but no break, so a simulated chip behind one
// never sees the break that resets a real one. Test programs (and programs
// they start with LD_PRELOAD) load a small interposer that turns every break
// sent on a terminal into a request on a local socket named after the
// terminal, and waits until the simulated device has taken it: bytes written
// before the break are handled before it, bytes after it after.
//
// The socket's folder is $HA_SERIAL_BREAK_DIR, or /tmp/ha-serial-break-<uid>.
// Header only and free of Qt: the interposer is loaded into other programs.

#include <string>

#include <cstdlib>
#include <unistd.h>

namespace ha::serial_break {

// The request byte and the answer once the break has been taken.
inline constexpr char kBreakRequest = 'B';
inline constexpr char kBreakTaken = 'K';

inline std::string channelFolder()
{
    if (const char* dir = std::getenv("HA_SERIAL_BREAK_DIR"); dir && *dir)
        return dir;
    return "/tmp/ha-serial-break-" + std::to_string(::getuid());
}

// /dev/pts/7 -> <folder>/dev_pts_7
inline std::string channelPath(const std::string& ttyPath)
{
    std::string name = ttyPath;
    while (!name.empty() && name.front() == '/')
        name.erase(name.begin());
    for (char& c : name)
        if (c == '/')
            c = '_';
    return channelFolder() + "/" + name;
}

} // namespace ha::serial_break
