#pragma once

// A real HTTPS server for tests: cpp-httplib's SSLServer on 127.0.0.1 and a
// free port, in a thread of its own. Its certificate must name the address
// (TestCertificates::make with "IP:127.0.0.1"). Set the routes on server()
// before start().

#include <httplib.h>

#include <QString>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ha::testing {

class HttpsTestServer {
public:
    struct Request {
        std::string method;
        std::string path;
        httplib::Headers headers;
    };

    HttpsTestServer(const QString& certFile, const QString& keyFile)
        : server_(certFile.toStdString().c_str(), keyFile.toStdString().c_str())
    {
        server_.set_logger([this](const httplib::Request& r, const httplib::Response&) {
            std::lock_guard lock(mutex_);
            requests_.push_back({r.method, r.path, r.headers});
        });
    }
    ~HttpsTestServer() { stop(); }

    httplib::SSLServer& server() { return server_; }

    bool start(QString* error)
    {
        if (!server_.is_valid()) {
            *error = QStringLiteral("the HTTPS test server cannot use its certificate");
            return false;
        }
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) {
            *error = QStringLiteral("the HTTPS test server cannot bind a port");
            return false;
        }
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // The socket listens from the bind on; connections wait for the accept loop.
        for (int i = 0; i < 200 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    }
    void stop()
    {
        if (thread_.joinable()) {
            server_.stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    QString url(const QString& path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(port_).arg(path); }

    std::vector<Request> requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void clearRequests()
    {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

} // namespace ha::testing
