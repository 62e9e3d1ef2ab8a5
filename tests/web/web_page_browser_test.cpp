// The generated page in a real browser against the real program: the demo
// runs headless with its web server, and Debian's chromium, driven over the
// DevTools protocol by browser/drive_page.mjs, logs in, watches the live
// states, clicks a relay on the picture and is refused as a guest. The
// program's log shows what the simulated board's pins hold. Screenshots at
// desktop and phone widths are left in the test's output folder.
#include "support/headless_environment.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#ifndef HA_PROGRAM_PATH
#error HA_PROGRAM_PATH must name the program under test
#endif

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The pins of the 8-relay demo board as the program printed them, in order.
std::vector<int> boardPins(const QString& log)
{
    std::vector<int> pins;
    const QRegularExpression line(QStringLiteral("board HA000001: pins ([01]{8})"));
    for (auto it = line.globalMatch(log); it.hasNext();)
        pins.push_back(it.next().captured(1).toInt(nullptr, 2));
    return pins;
}

} // namespace

TEST(WebPageBrowser, AdministratorSwitchesARelayOnThePictureAndAGuestIsRefused)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    ASSERT_FALSE(chromium.isEmpty()) << "chromium is missing: run scripts/install-deps.sh with HA_WITH_TEST_SERVERS=1";
    ASSERT_FALSE(node.isEmpty()) << "node is missing: run scripts/install-deps.sh with HA_WITH_TEST_SERVERS=1";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString programLog = dir.filePath(QStringLiteral("program.log"));

    QProcess program;
    program.setProcessEnvironment(ha::testing::headlessEnvironment());
    program.setStandardOutputFile(programLog);
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(QStringLiteral(HA_PROGRAM_PATH),
                  {QStringLiteral("--demo"), QStringLiteral("--headless"), QStringLiteral("--data-dir"), dir.path(),
                   QStringLiteral("--web-port"), QStringLiteral("0"), QStringLiteral("--quit-after"),
                   QStringLiteral("240000")});
    ASSERT_TRUE(program.waitForStarted());
    const QRegularExpression listening(QStringLiteral("Listening for HTTP connections on 0\\.0\\.0\\.0:(\\d+)\\."));
    QString out;
    QRegularExpressionMatch port;
    for (int i = 0; i < 200 && !(port = listening.match(out)).hasMatch(); ++i) {
        QThread::msleep(100);
        out = readText(programLog);
    }
    ASSERT_TRUE(port.hasMatch()) << out.toStdString();
    const auto admin = QRegularExpression(QStringLiteral("administrator \"qorvtelbu\", password: (\\S+)")).match(out);
    const auto guest = QRegularExpression(QStringLiteral("guest \"pelto\", password: (\\S+)")).match(out);
    ASSERT_TRUE(admin.hasMatch() && guest.hasMatch()) << out.toStdString();

    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start(node, {QStringLiteral(HA_BROWSER_SCRIPT), chromium,
                         QStringLiteral("http://127.0.0.1:%1/").arg(port.captured(1)),
                         QStringLiteral(HA_BROWSER_OUTPUT), admin.captured(1), guest.captured(1)});
    ASSERT_TRUE(browser.waitForStarted());
    const bool finished = browser.waitForFinished(200000);
    if (!finished)
        browser.kill();
    browser.waitForFinished();
    const QString steps = QString::fromUtf8(browser.readAll());
    EXPECT_TRUE(finished) << "the browser run did not end:\n" << steps.toStdString();
    EXPECT_EQ(browser.exitCode(), 0) << steps.toStdString();
    EXPECT_TRUE(steps.contains(QStringLiteral("screenshot "))) << steps.toStdString();

    // What the board held while the browser ran (the close switches all off).
    const QString log = readText(programLog);
    program.terminate();
    program.waitForFinished(15000);
    // Relay 1 (pin 0) went on with the administrator's click, relay 2 (pin 1)
    // followed by its condition, and nothing switched relay 1 off again: the
    // guest's click was refused.
    const std::vector<int> pins = boardPins(log);
    ASSERT_FALSE(pins.empty()) << log.toStdString();
    EXPECT_EQ(pins.front() & 0x03, 0) << "both start off";
    const auto on = std::find_if(pins.begin(), pins.end(), [](int p) { return (p & 0x01) != 0; });
    ASSERT_NE(on, pins.end()) << "the click reached the board:\n" << log.toStdString();
    EXPECT_TRUE(std::all_of(on, pins.end(), [](int p) { return (p & 0x01) != 0; })) << log.toStdString();
    EXPECT_TRUE(std::any_of(on, pins.end(), [](int p) { return (p & 0x03) == 0x03; })) << log.toStdString();
}
