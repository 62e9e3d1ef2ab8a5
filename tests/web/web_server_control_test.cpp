// Start, Stop and the automatic start as the settings page and the headless
// run use them: the log lines, the page written into an empty root, and the
// start waiting until the hardware side is up.
#include "web/web_server_control.h"
#include "web_test_client.h"

#include "support/wait_for.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ha;
using namespace ha::web;
using namespace ha::web::testing;

namespace {

class WebServerControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        Settings s = Settings::defaults(dir_.path());
        s.webPass = QStringLiteral("AdminPw123");
        s.webGuestPass = QStringLiteral("GuestPw123");
        settings_ = std::make_unique<SettingsModel>(s);
        control_ = std::make_unique<WebServerControl>(exchange_, *settings_, DataFolders(dir_.path()),
                                                      [this] { return ready_; });
        control_->setBindAddress(QStringLiteral("127.0.0.1"));
        control_->setPortOverride(0);
    }

    QTemporaryDir dir_;
    WebExchange exchange_;
    std::unique_ptr<SettingsModel> settings_;
    std::unique_ptr<WebServerControl> control_;
    bool ready_ = false;
};

} // namespace

TEST_F(WebServerControlTest, StartLogsAndServesTheOwnPageStopLogs)
{
    exchange_.setErrorServerResponse(QStringLiteral("Program not started"));
    EXPECT_TRUE(control_->acstartEnabled());
    control_->acstartExecute();
    ASSERT_TRUE(control_->acstopEnabled());
    const int port = control_->server().boundPort();
    ASSERT_EQ(control_->log().size(), 2) << control_->log().join('\n').toStdString();
    EXPECT_EQ(control_->log()[0], QStringLiteral("Listening for HTTP connections on 127.0.0.1:%1.").arg(port));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Server started: \\S+ \\d\\d:\\d\\d:\\d\\d$"))
                    .match(control_->log()[1])
                    .hasMatch())
        << control_->log()[1].toStdString();
    EXPECT_TRUE(QDir(dir_.path() + QStringLiteral("/web/tmp")).exists());

    HttpRequest r;
    r.login = std::make_pair(std::string("qorvtelbu"), std::string("AdminPw123"));
    const HttpReply page = httpRequest(port, r);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("?update"), std::string::npos);
    r.target = "/?update";
    EXPECT_EQ(httpRequest(port, r).body, R"({"responseerror":"Program not started"})");
    EXPECT_EQ(control_->localPageAddress(), QStringLiteral("http://localhost:%1/").arg(port));

    control_->acstopExecute();
    EXPECT_TRUE(control_->acstartEnabled());
    ASSERT_EQ(control_->log().size(), 3);
    EXPECT_TRUE(control_->log()[2].startsWith(QStringLiteral("Server stopped: ")));
    EXPECT_EQ(connectLoopback(port), -1);
}

TEST_F(WebServerControlTest, AnExistingPageIsKept)
{
    QDir().mkpath(dir_.path() + QStringLiteral("/web"));
    QFile f(dir_.path() + QStringLiteral("/web/index.html"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
    f.close();
    control_->acstartExecute();
    HttpRequest r;
    r.login = std::make_pair(std::string("qorvtelbu"), std::string("AdminPw123"));
    EXPECT_EQ(httpRequest(control_->server().boundPort(), r).body, "mine");
}

TEST_F(WebServerControlTest, PortInUseIsLoggedAndStartStaysEnabled)
{
    control_->acstartExecute();
    const int taken = control_->server().boundPort();
    WebServerControl second(exchange_, *settings_, DataFolders(dir_.path()), {});
    second.setBindAddress(QStringLiteral("127.0.0.1"));
    second.setPortOverride(taken);
    second.acstartExecute();
    ASSERT_EQ(second.log().size(), 1);
    EXPECT_EQ(second.log()[0],
              QStringLiteral("Exception BindError on startup. Error is:\"Address already in use (127.0.0.1:%1)\".")
                  .arg(taken));
    EXPECT_TRUE(second.acstartEnabled());
}

TEST_F(WebServerControlTest, AutomaticStartWaitsForTheHardwareSide)
{
    control_->enableAutomaticStart();
    EXPECT_TRUE(control_->automaticStartPending());
    control_->TimerserverTimer();
    EXPECT_TRUE(control_->acstartEnabled()); // not ready yet: keeps waiting
    EXPECT_TRUE(control_->automaticStartPending());
    ready_ = true;
    ASSERT_TRUE(ha::testing::waitFor([this] { return control_->acstopEnabled(); }, 3000));
    EXPECT_FALSE(control_->automaticStartPending());
}

TEST(WebPort, TextThatIsNoPortMeans8080)
{
    EXPECT_EQ(webPortFromText(QStringLiteral("8090")), 8090);
    EXPECT_EQ(webPortFromText(QStringLiteral(" 81 ")), 81);
    EXPECT_EQ(webPortFromText(QStringLiteral("")), 8080);
    EXPECT_EQ(webPortFromText(QStringLiteral("80a")), 8080);
    EXPECT_EQ(webPortFromText(QStringLiteral("70000")), 8080);
    EXPECT_EQ(webPortFromText(QStringLiteral("-1")), 8080);
    EXPECT_EQ(WebServerControl::localPageAddress(QStringLiteral("x")), QStringLiteral("http://localhost:8080/"));
}
