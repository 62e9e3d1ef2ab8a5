#include "web/web_server.h"

#include "web/request_handler.h"
#include "web/web_answers.h"
#include "web/worker_pool.h"

#include <httplib.h>

#include <QDir>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace ha::web {

namespace {

int localPort(const sockaddr_storage& addr)
{
    if (addr.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    if (addr.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    return -1;
}

} // namespace

void shutdownConnectionsOnPort(int port)
{
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& name : fds) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        if (!ok)
            continue;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_storage local{};
        socklen_t len = sizeof(local);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || localPort(local) != port)
            continue;
        sockaddr_storage peer{};
        len = sizeof(peer);
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0)
            ::shutdown(fd, SHUT_RDWR);
    }
}

WebServer::WebServer(WebEnvironment env, WebServerOptions options, QObject* parent)
    : QObject(parent), options_(options)
{
    handler_ = std::make_unique<RequestHandler>(std::move(env), options_.throttle, options_.relayWait,
                                                [this](const QString& line) { emit message(line); });
}

WebServer::~WebServer()
{
    stop();
}

std::optional<WebServer::StartError> WebServer::start(const QString& bindAddress, int port)
{
    if (isRunning())
        return std::nullopt;
    auto server = std::make_unique<httplib::Server>();
    const std::size_t threads = options_.workerThreads;
    server->new_task_queue = [threads] { return new WorkerPool(threads); };
    // Address reuse only: a second server on the same port must fail, not share it.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    server->set_default_headers({{"Server", std::string(kServerName)}, {"X-Content-Type-Options", "nosniff"}});
    // Headers and body go out in separate writes: without this each answer waits for a delayed ACK.
    server->set_tcp_nodelay(true);
    server->set_keep_alive_max_count(1000);
    server->set_keep_alive_timeout(5);
    server->set_read_timeout(5);
    server->set_write_timeout(5);
    server->set_payload_max_length(options_.maxBodyBytes);

    RequestHandler* handler = handler_.get();
    const auto handle = [handler](const httplib::Request& req, httplib::Response& res) { handler->handle(req, res); };
    // Requests without a body are answered before routing; those with one
    // (POST, PUT, PATCH, DELETE) are read first, up to the size limit, so a
    // kept-alive connection stays in step.
    server->set_pre_routing_handler([handler](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "POST" || req.method == "PUT" || req.method == "PATCH" || req.method == "DELETE")
            return httplib::Server::HandlerResponse::Unhandled;
        handler->handle(req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    const std::string any = "[\\s\\S]*";
    server->Post(any, handle);
    server->Put(any, handle);
    server->Patch(any, handle);
    server->Delete(any, handle);

    errno = 0;
    const std::string host = bindAddress.toStdString();
    int bound = -1;
    if (port == 0)
        bound = server->bind_to_any_port(host);
    else if (server->bind_to_port(host, port))
        bound = port;
    if (bound <= 0) {
        const int error = errno;
        QString text = error != 0 ? QString::fromLocal8Bit(std::strerror(error))
                                  : QStringLiteral("Could not bind socket");
        return StartError{QStringLiteral("BindError"),
                          QStringLiteral("%1 (%2:%3)").arg(text, bindAddress).arg(port)};
    }

    handler_->resumeWaits();
    address_ = bindAddress;
    port_ = bound;
    std::promise<void> done;
    listenerDone_ = done.get_future();
    httplib::Server* raw = server.get();
    server_ = std::move(server);
    listener_ = std::thread([raw, done = std::move(done)]() mutable {
        raw->listen_after_bind();
        done.set_value();
    });
    // stop() only reaches a server whose loop has begun: wait for that, so a
    // stop right after the start cannot leave the loop blocked in accept().
    while (!raw->is_running() && listenerDone_.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    }
    return std::nullopt;
}

void WebServer::stop()
{
    if (!isRunning())
        return;
    server_->stop();
    handler_->interruptWaits();
    // Connections waiting for their next request, or for a slow client, end now.
    while (listenerDone_.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        shutdownConnectionsOnPort(port_);
    listener_.join();
    server_.reset();
}

} // namespace ha::web
