// Hostile requests against the running server: paths out of the root,
// relay switches from other sites, guessed passwords, and a prompt stop.
#include "web_server_fixture.h"

#include <chrono>

using namespace ha;
using namespace ha::web;
using namespace ha::web::testing;

namespace {

std::string rawGet(const std::string& target, const std::string& extraHeaders = {})
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: " + basicHeader("qorvtelbu", kAdminPass)
        + "\r\n" + extraHeaders + "Connection: close\r\n\r\n";
}

std::string bodyOf(const std::string& answer)
{
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

} // namespace

TEST_F(WebServerFixture, NoPathLeavesTheRoot)
{
    startServer();
    struct Case {
        const char* target;
        int status;
    };
    const Case cases[] = {
        {"/../secret.txt", 403},
        {"/%2e%2e/secret.txt", 403},
        {"/%2E%2E%2Fsecret.txt", 403},
        {"/..%2fsecret.txt", 403},
        {"/..\\secret.txt", 403},
        {"/%2e%2e%5csecret.txt", 403},
        {"/sub/../../secret.txt", 403},
        {"/../missing-outside.txt", 403}, // refused before anything is said about existence
        {"/file_link.txt", 403},          // a link out of the root
        {"/dir_link/secret.txt", 403},    // a folder link out of the root
        {"/dir_link/web/file.txt", 200},  // ... that leads back in
        {"/../webx/secret.txt", 403},     // a sibling whose name starts like the root
        {"/../WEB/index.html", 403},      // the root's name in other case
        {"/link_in.txt", 200},
        {"/sub/../file.txt", 200},
        {"/./file.txt", 200},
        {"/file.txt%00.html", 404},
        {"/nothing/here.txt", 404},
    };
    for (const Case& c : cases) {
        const std::string answer = rawExchange(port_, rawGet(c.target));
        EXPECT_EQ(rawStatus(answer), c.status) << c.target << "\n" << answer;
        EXPECT_EQ(bodyOf(answer).find("secret"), std::string::npos) << c.target;
    }
}

TEST_F(WebServerFixture, RelaySwitchFromAnotherSiteIsRefused)
{
    exchange_.setRelayResponse(QStringLiteral("{}"));
    startServer();
    startCycle();
    const std::vector<std::vector<std::string>> refused = {
        {"Sec-Fetch-Site: cross-site"},
        {"Origin: http://evil.example"},
        {"Origin: null"},
        {"Origin: http://127.0.0.1:1"},
        {"Referer: http://evil.example/page.html"},
    };
    for (const auto& headers : refused) {
        const HttpReply reply = get("/?id=Relay1", admin(), headers);
        EXPECT_EQ(reply.status, 403) << headers[0];
        EXPECT_NE(reply.body.find("another site"), std::string::npos) << reply.body;
    }
    EXPECT_EQ(switched_.load(), 0);
    EXPECT_TRUE(exchange_.selectRelay().isEmpty());

    const std::string self = "http://127.0.0.1:" + std::to_string(port_);
    const std::vector<std::vector<std::string>> allowed = {
        {},
        {"Sec-Fetch-Site: same-origin", "Origin: " + self},
        {"Referer: " + self + "/index.html"},
        {"Sec-Fetch-Site: none"},
    };
    for (const auto& headers : allowed)
        EXPECT_EQ(get("/?id=Relay1", admin(), headers).status, 200);
    EXPECT_EQ(switched_.load(), static_cast<int>(allowed.size()));
}

TEST_F(WebServerFixture, TenFailedLoginsInAMinuteMakeTheAddressWait)
{
    startServer();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(get("/", std::make_pair(std::string("qorvtelbu"), "guess" + std::to_string(i))).status, 401);
    // Now even the right password waits, and the answer says for how long.
    const HttpReply blocked = get("/", admin());
    EXPECT_EQ(blocked.status, 429);
    const int retry = std::atoi(blocked.header("retry-after").c_str());
    EXPECT_GT(retry, 50);
    EXPECT_LE(retry, 60);
    // Another address is not affected.
    HttpRequest other;
    other.target = "/";
    other.login = admin();
    other.localAddress = "127.0.0.2";
    EXPECT_EQ(httpRequest(port_, other).status, 200);

    const QStringList lines = log();
    EXPECT_EQ(lines.filter(QStringLiteral("Failed login as \"qorvtelbu\" from 127.0.0.1.")).size(), 10)
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("Too many failed logins from 127.0.0.1: refused for 60 seconds.")).size(), 1);
    EXPECT_TRUE(lines.filter(QStringLiteral("guess")).isEmpty()) << "a password reached the log";
}

TEST_F(WebServerFixture, RequestsWithoutCredentialsAreNoFailedLogins)
{
    startServer();
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(get("/").status, 401);
    EXPECT_EQ(get("/", admin()).status, 200);
    EXPECT_TRUE(log().isEmpty()) << log().join('\n').toStdString();
}

TEST_F(WebServerFixture, UnreadableCredentialsAreRefusedAndLogged)
{
    startServer();
    for (const char* header : {"Authorization: Basic cW9ydnRlbGJ1", "Authorization: Bearer abc",
                               "Authorization: Basic !!!!", "Authorization: Basic"}) {
        EXPECT_EQ(get("/", std::nullopt, {header}).status, 401) << header;
    }
    EXPECT_EQ(log().filter(QStringLiteral("unreadable credentials from 127.0.0.1")).size(), 4);
    // The scheme is read in any case.
    EXPECT_EQ(get("/", std::nullopt, {"Authorization: bAsIc " + basicHeader("qorvtelbu", kAdminPass).substr(6)}).status,
              200);
}

TEST_F(WebServerFixture, BuiltInPasswordOfAnOlderFileStillWorksHere)
{
    changeSettings([](Settings& s) {
        s.webPass = QStringLiteral("qorvtelbu");
        s.webGuestPass = QStringLiteral("pelto");
    });
    startServer();
    EXPECT_EQ(get("/", std::make_pair(std::string("qorvtelbu"), std::string("qorvtelbu"))).status, 200);
    EXPECT_EQ(get("/", std::make_pair(std::string("pelto"), std::string("pelto"))).status, 200);
}

TEST_F(WebServerFixture, EmptyStoredPasswordLetsNobodyIn)
{
    changeSettings([](Settings& s) { s.webGuestPass.clear(); });
    startServer();
    EXPECT_EQ(get("/", std::make_pair(std::string("pelto"), std::string())).status, 401);
}

TEST_F(WebServerFixture, StopEndsKeptAliveAndWaitingConnectionsAtOnce)
{
    exchange_.setRelayResponse(QStringLiteral("{}"));
    WebServerOptions options;
    options.relayWait = std::chrono::seconds(30); // a wait that only stop() can end
    startServer(options);
    // One kept-alive connection after its first answer, one mid-way through a
    // request line, one waiting for a relay answer.
    const int idle = connectLoopback(port_);
    const std::string first = "GET /file.txt HTTP/1.1\r\nHost: x\r\nAuthorization: "
        + basicHeader("qorvtelbu", kAdminPass) + "\r\n\r\n";
    send(idle, first.data(), first.size(), MSG_NOSIGNAL);
    char buf[1024];
    std::string answer;
    for (ssize_t n; answer.find("hello file") == std::string::npos && (n = recv(idle, buf, sizeof(buf), 0)) > 0;)
        answer.append(buf, static_cast<size_t>(n));
    ASSERT_NE(answer.find("hello file"), std::string::npos) << answer;
    const int partial = connectLoopback(port_);
    send(partial, "GET /fi", 7, MSG_NOSIGNAL);
    std::thread waiting([this] { get("/?id=Relay1", admin()); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto started = std::chrono::steady_clock::now();
    server_->stop();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(1)) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    waiting.join();
    EXPECT_EQ(recv(idle, buf, sizeof(buf), 0), 0); // closed by the server
    close(idle);
    close(partial);
    EXPECT_EQ(connectLoopback(port_), -1);
}

TEST_F(WebServerFixture, SecondServerOnTheSamePortFailsToStart)
{
    startServer();
    WebEnvironment env;
    env.settings = [] { return std::make_shared<const Settings>(); };
    WebServer second(env);
    const auto error = second.start(QStringLiteral("127.0.0.1"), port_);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->className, QStringLiteral("BindError"));
    EXPECT_TRUE(error->message.contains(QStringLiteral("Address already in use"))) << error->message.toStdString();
    EXPECT_FALSE(second.isRunning());
    EXPECT_EQ(get("/file.txt", admin()).body, "hello file");
}

TEST_F(WebServerFixture, ServerStartsAgainAfterStop)
{
    startServer();
    const int port = port_;
    server_->stop();
    ASSERT_FALSE(server_->start(QStringLiteral("127.0.0.1"), port));
    EXPECT_EQ(get("/file.txt", admin()).body, "hello file");
}
