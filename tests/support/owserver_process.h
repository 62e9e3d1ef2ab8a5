#pragma once

// A real owserver (Debian package owserver) for the tests, on a loopback port
// of its own, with devices given on its command line: its built-in fake
// thermometers, or a serial adapter (-d /dev/pts/N). It can be killed and
// started again on the same port, as a server that dies and comes back.

#include "support/loopback_ports.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace ha::test {

inline QString owserverProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("owserver"));
}

class OwserverProcess {
public:
    ~OwserverProcess() { kill(); }

    // Starts owserver with `deviceArguments` and waits until it takes
    // connections; `preload` goes into LD_PRELOAD. The same port on a restart.
    bool start(const QStringList& deviceArguments, const QString& preload = {})
    {
        arguments_ = deviceArguments;
        preload_ = preload;
        if (port_ == 0)
            port_ = testing::deadLoopbackPort();
        return restart();
    }

    bool restart()
    {
        kill();
        if (owserverProgram().isEmpty()) {
            error = QStringLiteral("owserver is not installed (scripts/install-deps.sh installs it)");
            return false;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!preload_.isEmpty())
            env.insert(QStringLiteral("LD_PRELOAD"), preload_);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(owserverProgram(), QStringList(arguments_)
                                              << QStringLiteral("-p")
                                              << QStringLiteral("127.0.0.1:%1").arg(port_)
                                              << QStringLiteral("--foreground") << QStringLiteral("--error_level=0"));
        if (!process_.waitForStarted(10000)) {
            error = QStringLiteral("owserver did not start: ") + process_.errorString();
            return false;
        }
        // Ready once it takes a connection.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            if (process_.state() != QProcess::Running) {
                error = QStringLiteral("owserver ended: ") + QString::fromLocal8Bit(process_.readAll());
                return false;
            }
            if (accepts())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        error = QStringLiteral("owserver does not take connections on port %1").arg(port_);
        return false;
    }

    // At once, as a crash would.
    void kill()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.kill();
        process_.waitForFinished(10000);
    }

    std::uint16_t port() const { return port_; }
    QString url() const { return QStringLiteral("owserver://127.0.0.1:%1").arg(port_); }
    QString error;

private:
    bool accepts() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port_);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }

    QProcess process_;
    QStringList arguments_;
    QString preload_;
    std::uint16_t port_ = 0;
};

} // namespace ha::test
