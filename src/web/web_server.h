#pragma once

// The HTTP server: one listening socket, a bounded pool of worker threads,
// every request through the RequestHandler. start() and stop() belong to the
// main thread; stop() ends open connections instead of waiting for their
// keep-alive time, so closing the program never hangs on a browser.

#include "web/login_throttle.h"
#include "web/web_environment.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace httplib {
class Server;
}

namespace ha::web {

class RequestHandler;

struct WebServerOptions {
    std::size_t workerThreads = 48;
    std::size_t maxBodyBytes = 64 * 1024; // larger request bodies get 413
    std::chrono::milliseconds relayWait{500};
    LoginThrottle::Limits throttle;
};

class WebServer : public QObject {
    Q_OBJECT
public:
    explicit WebServer(WebEnvironment env, WebServerOptions options = {}, QObject* parent = nullptr);
    ~WebServer() override;

    struct StartError {
        QString className;
        QString message;
    };
    // Binds and starts serving; port 0 takes any free port.
    std::optional<StartError> start(const QString& bindAddress, int port);
    void stop();

    bool isRunning() const { return listener_.joinable(); }
    QString boundAddress() const { return address_; }
    int boundPort() const { return port_; }

signals:
    // A line for the server log; emitted from any thread.
    void message(const QString& line);

private:
    WebServerOptions options_;
    std::unique_ptr<RequestHandler> handler_;
    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    std::future<void> listenerDone_;
    QString address_;
    int port_ = 0;
};

// Shuts down every connected socket of this process whose local port is
// `port`: the accepted connections of a server listening there.
void shutdownConnectionsOnPort(int port);

} // namespace ha::web
