#pragma once

// A running server on 127.0.0.1 (any free port) over a small web root:
//   <tmp>/web/index.html, file.txt, sub/index.html, page.css,
//   link_in.txt -> file.txt, file_link.txt -> ../secret.txt, dir_link -> ..
//   <tmp>/secret.txt, <tmp>/webx/secret.txt (a sibling named like the root),
//   <tmp>/WEB/index.html (the root's name in other case)
// and a stand-in for the cycle that answers relay requests as a tick would.

#include "engine/status_json.h"
#include "engine/web_exchange.h"
#include "web/web_server.h"
#include "web_test_client.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace ha::web::testing {

inline const std::string kAdminPass = "Adm1nSecret";
inline const std::string kGuestPass = "GuestSecret";

inline void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

class WebServerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path() + QStringLiteral("/web");
        writeText(root_ + "/index.html", "<html>index</html>");
        writeText(root_ + "/file.txt", "hello file");
        writeText(root_ + "/page.css", "body{}");
        writeText(root_ + "/sub/index.html", "<html>sub</html>");
        writeText(dir_.path() + "/secret.txt", "outside secret");
        writeText(dir_.path() + "/webx/secret.txt", "sibling secret");
        writeText(dir_.path() + "/WEB/index.html", "other case");
        ASSERT_TRUE(QFile::link(root_ + "/file.txt", root_ + "/link_in.txt"));
        ASSERT_TRUE(QFile::link(dir_.path() + "/secret.txt", root_ + "/file_link.txt"));
        ASSERT_TRUE(QFile::link(dir_.path(), root_ + "/dir_link"));

        settings_ = std::make_shared<Settings>();
        settings_->webRoot = root_ + "/";
        settings_->webPass = QString::fromStdString(kAdminPass);
        settings_->webGuestPass = QString::fromStdString(kGuestPass);
    }

    void TearDown() override
    {
        stopCycle();
        if (server_)
            server_->stop();
    }

    void startServer(WebServerOptions options = {})
    {
        WebEnvironment env;
        env.exchange = &exchange_;
        env.settings = [this] {
            std::lock_guard lock(settingsMutex_);
            return std::shared_ptr<const Settings>(settings_);
        };
        env.chart = chart_;
        server_ = std::make_unique<WebServer>(env, options);
        QObject::connect(server_.get(), &WebServer::message, server_.get(), [this](const QString& line) {
            std::lock_guard lock(logMutex_);
            log_.append(line);
        }, Qt::DirectConnection);
        const auto error = server_->start(QStringLiteral("127.0.0.1"), 0);
        ASSERT_FALSE(error) << error->message.toStdString();
        port_ = server_->boundPort();
    }

    void changeSettings(const std::function<void(Settings&)>& change)
    {
        std::lock_guard lock(settingsMutex_);
        auto copy = std::make_shared<Settings>(*settings_);
        change(*copy);
        settings_ = copy;
    }

    // Answers every relay request the way the cycle does on its next tick.
    void startCycle()
    {
        cycle_ = std::thread([this] {
            while (!cycleStop_) {
                const QString name = exchange_.selectRelay();
                if (!name.isEmpty()) {
                    switched_.fetch_add(1);
                    exchange_.answer(name, buildRelayAnswer(name, true, name + " is <strong>ON</strong>"));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    void stopCycle()
    {
        cycleStop_ = true;
        if (cycle_.joinable())
            cycle_.join();
    }

    QStringList log()
    {
        std::lock_guard lock(logMutex_);
        return log_;
    }

    HttpReply get(const std::string& target, std::optional<std::pair<std::string, std::string>> login = {},
                  std::vector<std::string> headers = {})
    {
        HttpRequest r;
        r.target = target;
        r.login = std::move(login);
        r.headers = std::move(headers);
        return httpRequest(port_, r);
    }
    static std::pair<std::string, std::string> admin() { return {"qorvtelbu", kAdminPass}; }
    static std::pair<std::string, std::string> guest() { return {"pelto", kGuestPass}; }

    QTemporaryDir dir_;
    QString root_;
    WebExchange exchange_;
    std::mutex settingsMutex_;
    std::shared_ptr<Settings> settings_;
    decltype(WebEnvironment::chart) chart_;
    std::unique_ptr<WebServer> server_;
    int port_ = 0;
    std::mutex logMutex_;
    QStringList log_;
    std::thread cycle_;
    std::atomic<bool> cycleStop_{false};
    std::atomic<int> switched_{0};
};

} // namespace ha::web::testing
