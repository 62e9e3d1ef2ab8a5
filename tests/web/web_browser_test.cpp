// The server's own page in a real browser (Debian's chromium, headless) with
// HTTP credentials: the page's ?update answer must parse as JSON there and
// its names show as text, never as markup.
#include "engine/status_json.h"
#include "web/web_server.h"
#include "web/web_server_control.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ha;
using namespace ha::web;

namespace {

// Runs chromium headless with its own profile folder and a virtual time budget, then returns the
// DOM it prints. If it has not ended after 90 seconds, the process is killed and whatever it
// printed is still returned.
QString dumpDom(const QString& chromium, const QString& url, const QString& profile)
{
    QProcess p;
    p.start(chromium, {QStringLiteral("--no-sandbox"), QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
                       QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                       QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                       QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--virtual-time-budget=3000"),
                       QStringLiteral("--dump-dom"), url});
    if (!p.waitForFinished(90000)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(WebBrowser, PageReadsTheStatusAsJsonWithHttpCredentials)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    ASSERT_FALSE(chromium.isEmpty()) << "chromium is missing: run scripts/install-deps.sh with HA_WITH_TEST_SERVERS=1";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    // The server's page is written into the web folder of the temporary directory.
    ASSERT_TRUE(ensureDefaultPage(dir.path() + QStringLiteral("/web"), &error)) << error.toStdString();

    WebExchange exchange;
    const std::vector<SensorEntry> sensors{{QStringLiteral("28FF000011112222"), QStringLiteral("Hall"),
                                            QStringLiteral("21.5°C")}};
    // The status answer holds two relays, the second named with markup and quote characters, and
    // one sensor.
    exchange.setJsonResponse(buildStatusSnapshot({{QStringLiteral("Relay1"), true, true},
                                                  {QStringLiteral("Relay2<b>\"&"), false, false}},
                                                 false, &sensors));
    auto settings = std::make_shared<Settings>();
    settings->webRoot = dir.path() + QStringLiteral("/web/");
    settings->webPass = QStringLiteral("Br0wserPass");
    settings->webGuestPass = QStringLiteral("GuestPass1");
    WebEnvironment env;
    env.exchange = &exchange;
    // Every call hands out the same shared settings.
    env.settings = [settings] { return std::shared_ptr<const Settings>(settings); };
    WebServer server(env);
    // start gives back a value that tests false when the server starts. Port 0 leaves the choice
    // open, and boundPort reads back the port taken.
    ASSERT_FALSE(server.start(QStringLiteral("127.0.0.1"), 0));

    const QString base = QStringLiteral("127.0.0.1:%1/").arg(server.boundPort());
    // The administrator user and password are placed in the URL itself.
    const QString dom = dumpDom(chromium, QStringLiteral("http://qorvtelbu:Br0wserPass@") + base,
                                dir.path() + QStringLiteral("/profile"));
    EXPECT_TRUE(dom.contains(QStringLiteral("<body data-update=\"ok\">"))) << dom.left(3000).toStdString();
    EXPECT_TRUE(dom.contains(QStringLiteral(">Relay1<")));
    // The name must come back entity-escaped as text, and its raw <b>" sequence must appear
    // nowhere in the DOM.
    EXPECT_TRUE(dom.contains(QStringLiteral(">Relay2&lt;b&gt;\"&amp;<"))) << "the name is shown as text";
    EXPECT_FALSE(dom.contains(QStringLiteral("<b>\"")));
    EXPECT_TRUE(dom.contains(QStringLiteral(">21.5°C<")));

    server.stop();
}
