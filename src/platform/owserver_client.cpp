/*
 * A blocking owserver client built on a non-blocking TCP socket. read, write and listDirectory
 * build a path payload, and request connects if needed and retries once when a reused connection
 * broke. requestOnce sends the 24-byte header and the payload, then reads answer headers and skips
 * keep-alives until a real answer arrives. Every wait goes through waitFor, which polls the socket
 * together with an eventfd so that interrupt() from another thread ends it. fd_ is closed by
 * disconnect whenever an exchange fails or the server drops persistence.
 */
#include "platform/owserver_client.h"

#include <QRegularExpression>

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ha {

namespace {

using Clock = std::chrono::steady_clock;

// Message types.
constexpr std::int32_t kRead = 2;
constexpr std::int32_t kWrite = 3;
constexpr std::int32_t kDirAll = 7;

// Control flags: persistent connection, a client of this protocol, Celsius,
// devices named family.id.crc ("28.000028D70000.11").
constexpr std::uint32_t kPersistent = 0x00000004;
constexpr std::uint32_t kOwnet = 0x00000100;
constexpr std::uint32_t kCelsius = 0x00000000;
constexpr std::uint32_t kFormatFamilyIdCrc = 0x02000000;
// Sent in every request; afterwards the answer's flag word is checked for kPersistent.
constexpr std::uint32_t kFlags = kPersistent | kOwnet | kCelsius | kFormatFamilyIdCrc;

// Six 32-bit words, the start of both requests and answers.
constexpr std::size_t kHeaderSize = 24;

// Appends a word big-endian, most significant byte first; word reads the same layout back, so
// bytes 00 00 01 00 give 256.
void putWord(QByteArray& out, std::uint32_t value)
{
    out.append(static_cast<char>(value >> 24));
    out.append(static_cast<char>(value >> 16));
    out.append(static_cast<char>(value >> 8));
    out.append(static_cast<char>(value));
}

std::int32_t word(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::int32_t>((std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16)
                                     | (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]});
}

// Gives poll the milliseconds left. A past deadline gives 0, so poll only checks readiness, and
// the cap keeps the value within int.
int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, 1'000'000));
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// An IPv6 literal contains ':' and is bracketed so the port stays separable, e.g. [::1]:4304.
QString OwserverAddress::text() const
{
    return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

bool isOwserverUrl(const QString& text)
{
    return text.trimmed().startsWith(QStringLiteral("owserver://"), Qt::CaseInsensitive);
}

std::optional<OwserverAddress> parseOwserverUrl(const QString& url)
{
    // Group 1 captures a bracketed IPv6 address, group 2 a host name and group 3 an optional port
    // of up to five digits; one trailing slash is allowed.
    static const QRegularExpression pattern(
        QStringLiteral("^owserver://(?:\\[([0-9A-Fa-f:.]+)\\]|([A-Za-z0-9._-]+))(?::(\\d{1,5}))?/?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(url.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    OwserverAddress address;
    address.host = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    // Without a port the struct's default stays. Five digits can still exceed 65535, so 70000
    // gives nullopt, and so does 0.
    if (!match.captured(3).isEmpty()) {
        const int port = match.captured(3).toInt();
        if (port < 1 || port > 65535)
            return std::nullopt;
        address.port = static_cast<std::uint16_t>(port);
    }
    return address;
}

QString owserverResultText(std::int32_t result)
{
    // A non-negative result means success and gives an empty string; -e gives the system text for
    // errno e.
    if (result >= 0)
        return {};
    return QStringLiteral("owserver: %1").arg(systemText(-result));
}

OwserverClient::OwserverClient(OwserverAddress address) : OwserverClient(std::move(address), Timeouts{}) {}

// The eventfd is non-blocking, so clearInterrupt never blocks when no wake-up is pending.
OwserverClient::OwserverClient(OwserverAddress address, Timeouts timeouts)
    : address_(std::move(address)), timeouts_(timeouts), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

OwserverClient::~OwserverClient()
{
    disconnect();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void OwserverClient::interrupt()
{
    // The flag is set before the eventfd is signalled, so a poll woken by the signal finds the
    // flag set on its next loop.
    interrupted_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(wakeFd_, &one, sizeof one);
}

void OwserverClient::clearInterrupt()
{
    // Reading the eventfd drains its counter; without this every later poll would wake at once.
    interrupted_ = false;
    std::uint64_t value = 0;
    [[maybe_unused]] const auto n = ::read(wakeFd_, &value, sizeof value);
}

void OwserverClient::disconnect()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool OwserverClient::waitFor(short events, Clock::time_point deadline, QString* problem)
{
    for (;;) {
        if (interrupted_) {
            if (problem)
                *problem = QStringLiteral("stopped");
            return false;
        }
        pollfd fds[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
        const int left = msLeft(deadline);
        const int ready = ::poll(fds, 2, left);
        // A signal interrupted poll, so it is retried with the time left recomputed.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            if (problem)
                *problem = systemText(errno);
            return false;
        }
        if (ready == 0) {
            if (problem)
                *problem = QStringLiteral("no answer from owserver at %1").arg(address_.text());
            return false;
        }
        // A wake-up loops back to the flag check, which reports "stopped".
        if (fds[1].revents)
            continue;  // the interrupt flag says it
        return true;
    }
}

bool OwserverClient::connect(QString* problem)
{
    if (fd_ >= 0)
        return true;
    const auto deadline = Clock::now() + timeouts_.connect;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray host = address_.host.toUtf8();
    const QByteArray port = QByteArray::number(address_.port);
    if (const int rc = ::getaddrinfo(host.constData(), port.constData(), &hints, &found); rc != 0) {
        if (problem)
            *problem = QStringLiteral("cannot resolve owserver host %1: %2")
                           .arg(address_.host, QString::fromLocal8Bit(::gai_strerror(rc)));
        return false;
    }
    QString last = QStringLiteral("no address");
    // Each resolved address is tried in turn until one connects. fd_ is set before connecting so
    // that waitFor polls it and disconnect closes it on failure.
    for (addrinfo* a = found; a && fd_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            last = systemText(errno);
            continue;
        }
        fd_ = fd;
        // A non-blocking connect normally returns EINPROGRESS; the outcome comes from waiting for
        // POLLOUT and then reading SO_ERROR.
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            last = systemText(errno);
            disconnect();
            continue;
        }
        QString waitProblem;
        int error = 0;
        socklen_t length = sizeof error;
        if (!waitFor(POLLOUT, deadline, &waitProblem)) {
            last = waitProblem;
            disconnect();
            continue;
        }
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            last = systemText(error);
            disconnect();
            continue;
        }
        // TCP_NODELAY sends each small request at once instead of holding it back to merge with
        // later data.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ::freeaddrinfo(found);
    // last holds the error of the last address tried, or "no address" when getaddrinfo returned
    // none.
    if (fd_ < 0) {
        if (problem)
            *problem = QStringLiteral("cannot connect to owserver at %1: %2").arg(address_.text(), last);
        return false;
    }
    connectionsOpened_ += 1;
    persistent_ = true;
    return true;
}

bool OwserverClient::sendAll(const QByteArray& bytes, Clock::time_point deadline, QString* problem)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE.
        const ssize_t n = ::send(fd_, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done),
                                 MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(POLLOUT, deadline, problem))
                return false;
            continue;
        }
        if (problem)
            *problem = QStringLiteral("owserver at %1 closed the connection").arg(address_.text());
        return false;
    }
    return true;
}

bool OwserverClient::receiveAll(char* out, std::size_t size, Clock::time_point deadline, QString* problem)
{
    std::size_t done = 0;
    while (done < size) {
        // A peer that never stops sending still meets the deadline.
        if (Clock::now() >= deadline || interrupted_) {
            if (problem)
                *problem = interrupted_ ? QStringLiteral("stopped")
                                        : QStringLiteral("no answer from owserver at %1").arg(address_.text());
            return false;
        }
        // The deadline check at the top of the loop limits the time even while recv keeps
        // returning data.
        const ssize_t n = ::recv(fd_, out + done, size - done, 0);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(POLLIN, deadline, problem))
                return false;
            continue;
        }
        if (problem)
            *problem = n == 0 ? QStringLiteral("owserver at %1 closed the connection").arg(address_.text())
                              : systemText(errno);
        return false;
    }
    return true;
}

OwserverClient::Reply OwserverClient::requestOnce(std::int32_t type, const QByteArray& payload, std::int32_t size,
                                                  bool& connectionBroken)
{
    Reply reply;
    connectionBroken = false;
    const auto requestDeadline = Clock::now() + timeouts_.request;
    QByteArray message;
    // Header words: version 0, payload length, message type, flags, size (largest answer wanted,
    // or bytes written), offset 0.
    putWord(message, 0);
    putWord(message, static_cast<std::uint32_t>(payload.size()));
    putWord(message, static_cast<std::uint32_t>(type));
    putWord(message, kFlags);
    putWord(message, static_cast<std::uint32_t>(size));
    putWord(message, 0);
    message += payload;
    // Each step must finish within the idle timeout and never after the request's overall
    // deadline.
    if (!sendAll(message, std::min(requestDeadline, Clock::now() + timeouts_.idle), &reply.problem)) {
        connectionBroken = !interrupted_;
        disconnect();
        return reply;
    }
    for (;;) {
        std::array<char, kHeaderSize> header{};
        const auto deadline = std::min(requestDeadline, Clock::now() + timeouts_.idle);
        if (!receiveAll(header.data(), header.size(), deadline, &reply.problem)) {
            // Only a failure before the deadline, such as a closed connection, counts as broken. A
            // timeout or a stop does not, so request does not retry it.
            connectionBroken = !interrupted_ && Clock::now() < deadline;
            disconnect();
            return reply;
        }
        // Answer words: payload length at byte 4, result at 8, flags at 12 and data size at 16.
        const std::int32_t length = word(header.data() + 4);
        // After a keep-alive the next loop starts a fresh idle deadline, but the request deadline
        // still ends the wait.
        if (length == -1) {
            // Keep-alive: the server is still at work, but not for ever.
            if (Clock::now() >= requestDeadline) {
                reply.problem = QStringLiteral("owserver at %1 did not finish the request in time").arg(address_.text());
                disconnect();
                return reply;
            }
            continue;
        }
        // Limits the allocation below: negative lengths other than -1, and lengths above
        // kMaxPayload, are refused.
        if (length < 0 || length > kMaxPayload) {
            reply.problem = QStringLiteral("owserver at %1 sent a malformed answer").arg(address_.text());
            disconnect();
            return reply;
        }
        QByteArray data(length, Qt::Uninitialized);
        // A failed payload read leaves connectionBroken false, so this request is not retried.
        if (length > 0 && !receiveAll(data.data(), static_cast<std::size_t>(length), deadline, &reply.problem)) {
            disconnect();
            return reply;
        }
        // The payload may be longer than the data; only dataSize bytes are kept, so a length of 16
        // with a data size of 12 keeps 12.
        const std::int32_t dataSize = word(header.data() + 16);
        if (dataSize >= 0 && dataSize < length)
            data.truncate(dataSize);
        reply.delivered = true;
        reply.result = word(header.data() + 8);
        reply.data = data;
        // When the answer lacks kPersistent the client closes its socket too, so the next request
        // reconnects.
        persistent_ = (static_cast<std::uint32_t>(word(header.data() + 12)) & kPersistent) != 0;
        if (!persistent_)
            disconnect();  // the server closes its side after the answer
        return reply;
    }
}

OwserverClient::Reply OwserverClient::request(std::int32_t type, const QByteArray& payload, std::int32_t size)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Records whether the connection came from an earlier call; only such a connection may
        // have been closed by the server in the meantime.
        const bool reused = fd_ >= 0;
        Reply reply;
        if (!connect(&reply.problem))
            return reply;
        bool broken = false;
        // After a broken kept connection, requestOnce has closed fd_, so the second attempt's
        // connect opens a new one.
        reply = requestOnce(type, payload, size, broken);
        // A connection kept from before may have been closed by the server
        // meanwhile (a restart, an idle timeout): one more try on a new one.
        if (reply.delivered || !broken || !reused)
            return reply;
    }
    return {};
}

OwserverClient::Reply OwserverClient::read(const QString& path, std::int32_t maxSize)
{
    // The path is sent NUL-terminated, and maxSize becomes the size word: the most bytes the
    // answer may hold.
    QByteArray payload = path.toUtf8();
    payload.append('\0');
    return request(kRead, payload, maxSize);
}

OwserverClient::Reply OwserverClient::write(const QString& path, const QByteArray& value)
{
    QByteArray payload = path.toUtf8();
    payload.append('\0');
    payload += value;
    // The payload is the NUL-terminated path followed by the value, and the size word gives the
    // value's length.
    return request(kWrite, payload, static_cast<std::int32_t>(value.size()));
}

OwserverClient::Reply OwserverClient::listDirectory(const QString& path)
{
    QByteArray payload = path.toUtf8();
    payload.append('\0');
    return request(kDirAll, payload, 0);
}

} // namespace ha
