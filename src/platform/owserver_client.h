#pragma once

// A client of owserver, the 1-Wire server of the owfs project (TCP, port
// 4304 by default), speaking its binary protocol: a request is six 32-bit
// big-endian words (version, payload length, message type, control flags,
// size, offset) and a payload; an answer the same header with the result in
// the third word, then its payload. An answer with payload length -1 is the
// server's keep-alive while it works.
//
// One connection is kept open (persistent connections) and opened again when
// it breaks. Every step has a deadline, answers are bounded in size, and a
// stop from another thread cuts any wait short.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace ha {

// "owserver://host[:port]" (an IPv6 host in brackets). nullopt when the text
// is not such an address.
struct OwserverAddress {
    QString host;
    std::uint16_t port = 4304;
    QString text() const;  // host:port, as shown to the user
};
std::optional<OwserverAddress> parseOwserverUrl(const QString& url);
bool isOwserverUrl(const QString& text);

class OwserverClient {
public:
    struct Timeouts {
        std::chrono::milliseconds connect{3000};
        // An answer (or a keep-alive) must come within this; a whole request
        // may take at most `request`.
        std::chrono::milliseconds idle{5000};
        std::chrono::milliseconds request{15000};
    };
    // Payloads beyond this are refused (a directory of a few thousand devices fits).
    static constexpr std::int32_t kMaxPayload = 256 * 1024;

    explicit OwserverClient(OwserverAddress address);
    OwserverClient(OwserverAddress address, Timeouts timeouts);
    ~OwserverClient();
    OwserverClient(const OwserverClient&) = delete;
    OwserverClient& operator=(const OwserverClient&) = delete;

    const OwserverAddress& address() const { return address_; }

    struct Reply {
        bool delivered = false;  // an answer came; otherwise `problem` says why not
        std::int32_t result = 0; // the server's result: negative is -errno
        QByteArray data;
        QString problem;
    };
    // Connects unless a connection is open; false with `problem` when it cannot.
    bool connect(QString* problem = nullptr);
    void disconnect();
    bool connected() const { return fd_ >= 0; }

    // A broken connection is opened again once per call.
    Reply read(const QString& path, std::int32_t maxSize = 8192);
    Reply write(const QString& path, const QByteArray& value);
    // Every entry below `path` (device entries as "/28.000028D70000.11").
    Reply listDirectory(const QString& path);

    // Connections opened since construction.
    int connectionsOpened() const { return connectionsOpened_; }

    // From any thread: waits return at once until clearInterrupt().
    void interrupt();
    void clearInterrupt();

private:
    Reply request(std::int32_t type, const QByteArray& payload, std::int32_t size);
    Reply requestOnce(std::int32_t type, const QByteArray& payload, std::int32_t size, bool& connectionBroken);
    // Waits for the socket; false on a deadline, an interrupt or an error.
    bool waitFor(short events, std::chrono::steady_clock::time_point deadline, QString* problem);
    bool sendAll(const QByteArray& bytes, std::chrono::steady_clock::time_point deadline, QString* problem);
    bool receiveAll(char* out, std::size_t size, std::chrono::steady_clock::time_point deadline, QString* problem);

    OwserverAddress address_;
    Timeouts timeouts_;
    int fd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> interrupted_{false};
    bool persistent_ = true;  // the server kept the last connection open
    int connectionsOpened_ = 0;
};

// owserver's result codes are negative errno values.
QString owserverResultText(std::int32_t result);

} // namespace ha
