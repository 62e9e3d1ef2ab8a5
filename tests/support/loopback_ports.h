#pragma once

// Loopback ports for tests of network clients: one where nothing listens, and
// one that takes connections but never says a word.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace ha::testing {

// A listening socket on 127.0.0.1 that never accepts or answers.
class SilentLoopbackServer {
public:
    SilentLoopbackServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 8) == 0) {
            socklen_t len = sizeof a;
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
            port_ = ntohs(a.sin_port);
        }
    }
    ~SilentLoopbackServer() { close(); }
    SilentLoopbackServer(const SilentLoopbackServer&) = delete;
    SilentLoopbackServer& operator=(const SilentLoopbackServer&) = delete;

    std::uint16_t port() const { return port_; } // 0 when the socket could not be made
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// A loopback port where nothing listens (one that was free a moment ago).
inline std::uint16_t deadLoopbackPort()
{
    SilentLoopbackServer s;
    const std::uint16_t port = s.port();
    s.close();
    return port;
}

} // namespace ha::testing
