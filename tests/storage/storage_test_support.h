#pragma once

// Shared pieces of the storage tests: the golden statements, the private
// MariaDB server's address, closed and listening loopback ports.

#include "storage/storage.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace ha::testing {

// "== <back-end> <name>" blocks of golden/statements.txt, by "<back-end> <name>".
inline QMap<QString, QStringList> goldenStatements()
{
    QMap<QString, QStringList> golden;
    QFile f(QStringLiteral(HA_STORAGE_GOLDEN "/statements.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return golden;
    QString current;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QStringLiteral("== ")))
            current = line.mid(3);
        else if (!current.isEmpty() && !line.isEmpty())
            golden[current] << line;
    }
    return golden;
}

inline QString sqlFolder() { return QStringLiteral(HA_SQL_FOLDER); }

// A loopback port nobody listens on.
inline int closedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// A loopback port that accepts connections and closes them at once (or, with
// `silent`, keeps them open and says nothing, like a server that hangs);
// counts them.
class Listener {
public:
    explicit Listener(bool silent = false) : silent_(silent)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            while (true) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0)
                    return;
                ++accepted_;
                if (silent_)
                    held_.push_back(c);
                else
                    ::close(c);
            }
        });
    }
    ~Listener()
    {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
        for (int c : held_)
            ::close(c);
    }
    int port() const { return port_; }
    int accepted() const { return accepted_.load(); }

private:
    bool silent_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<int> accepted_{0};
    std::vector<int> held_;
    std::thread thread_;
};

// A MariaDB server started by mariadb_server.sh in `dir`.
struct MariaDb {
    QString dir;

    int port() const { return QString::fromUtf8(readFile(QStringLiteral("/port"))).trimmed().toInt(); }
    QString password() const { return QString::fromUtf8(readFile(QStringLiteral("/password"))); }
    bool running() const { return port() > 0; }

    ConnectionSettings settings() const
    {
        ConnectionSettings s;
        s.backend = DatabaseBackend::MySQL;
        s.host = QStringLiteral("127.0.0.1");
        s.port = port();
        s.user = QStringLiteral("ha_test");
        s.password = password();
        s.timeoutSeconds = 3;
        return s;
    }

    // Runs the script with `command` ("start", "stop", "halt", "resume").
    bool script(const QString& command, QString* output = nullptr) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(HA_MARIADB_SCRIPT), {command, dir});
        const bool ok = p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (output)
            *output = QString::fromUtf8(p.readAll());
        return ok;
    }

private:
    QByteArray readFile(const QString& name) const
    {
        QFile f(dir + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The server of the "mariadb" ctest fixture.
inline MariaDb fixtureMariaDb() { return MariaDb{QStringLiteral(HA_MARIADB_DIR)}; }

} // namespace ha::testing
