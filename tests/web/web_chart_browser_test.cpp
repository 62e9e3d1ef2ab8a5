// The sensor chart of the web page in Debian's chromium: the page generated
// from the program's template and its own files, served by the web server,
// whose chart answer here is a fixed series of two sensors. The browser goes
// from the page's filter to chart.html, which asks ?from=&to= and draws the
// curves with the chart library kept in the web folder.
#include "web/chart_json.h"
#include "web/web_server.h"
#include "workspace/automation_html.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace ha;
using namespace ha::web;

namespace {

bool copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

} // namespace

TEST(WebChartBrowser, FilterOpensTheChartDrawnFromTheServersSeries)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    ASSERT_FALSE(chromium.isEmpty()) << "chromium is missing: run scripts/install-deps.sh with HA_WITH_TEST_SERVERS=1";
    ASSERT_FALSE(node.isEmpty()) << "node is missing: run scripts/install-deps.sh with HA_WITH_TEST_SERVERS=1";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString web = dir.filePath(QStringLiteral("web"));
    ASSERT_TRUE(copyFolder(QStringLiteral(HA_WEB_FILES), web));

    WorkspaceScene scene;
    scene.title = QStringLiteral("Chart");
    scene.sensorMode = true;
    scene.sensorRows = {{QStringLiteral("28AA000000000001"), QStringLiteral("Hall"), QStringLiteral("21.5°C")},
                        {QStringLiteral("10BB000000000002"), QStringLiteral("Boiler"), QStringLiteral("60.0°C")}};
    const PageResult page = CreateNewHtmlPage(scene, {web + QStringLiteral("/tpl"), web});
    ASSERT_TRUE(page.generated) << page.error.toStdString();

    // A day of readings every ten minutes, for whatever period is asked; over
    // more than two days each point stands for an hour's 60 readings.
    std::atomic<std::int64_t> askedFrom{0}, askedTo{0};
    WebEnvironment env;
    auto settings = std::make_shared<Settings>();
    settings->webRoot = web + QStringLiteral("/");
    settings->webPass = QStringLiteral("ChartPass1");
    env.settings = [settings] { return std::shared_ptr<const Settings>(settings); };
    env.chart = [&](std::int64_t from, std::int64_t to, const Settings& s) {
        const bool month = to - from > 2 * 86400;
        if (!month) {
            askedFrom = from;
            askedTo = to;
        }
        std::vector<ChartRow> rows;
        const int step = month ? 1800 : 600;
        const std::int64_t readings = month ? 60 : 1;
        for (int i = 0; i < (month ? 1440 : 144); ++i) {
            const std::int64_t ms = (from + i * step) * 1000;
            rows.push_back({QStringLiteral("28AA000000000001"), 20.0 + (i % 24) * 0.1, ms, QStringLiteral("C"), readings});
            rows.push_back({QStringLiteral("10BB000000000002"), 55.0 + (i % 12) * 0.5, ms, QStringLiteral("C"), readings});
        }
        const QStringList ids{QStringLiteral("28AA000000000001"), QStringLiteral("10BB000000000002")};
        return ChartAnswer{chartSeriesJson(ids, rows, s.tempUnit, 0, [](const QString& id) {
            return id.startsWith(QLatin1String("28")) ? QStringLiteral("Hall") : QStringLiteral("Boiler");
        })};
    };
    WebServer server(env);
    ASSERT_FALSE(server.start(QStringLiteral("127.0.0.1"), 0));

    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start(node, {QStringLiteral(HA_BROWSER_SCRIPTS "/drive_chart.mjs"), chromium,
                         QStringLiteral("http://127.0.0.1:%1/").arg(server.boundPort()),
                         QStringLiteral(HA_BROWSER_OUTPUT), settings->webPass});
    ASSERT_TRUE(browser.waitForStarted());
    const bool finished = browser.waitForFinished(120000);
    if (!finished)
        browser.kill();
    browser.waitForFinished();
    const QString steps = QString::fromUtf8(browser.readAll());
    EXPECT_TRUE(finished) << steps.toStdString();
    EXPECT_EQ(browser.exitCode(), 0) << steps.toStdString();
    EXPECT_EQ(askedFrom.load(), 1772323200) << "2026-03-01";
    EXPECT_EQ(askedTo.load(), 1772409600) << "2026-03-02";
    server.stop();
}
