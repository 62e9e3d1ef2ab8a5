// The real program, headless on the demo installation: a fresh profile gets
// its logins printed once, the status answers at once with them, and the
// page is generated from the saved layout at the server's start.
#include "web_test_client.h"

#include "support/headless_environment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifndef HA_PROGRAM_PATH
#error HA_PROGRAM_PATH must name the program under test
#endif

using namespace ha::web::testing;

TEST(HeadlessWeb, DemoServesTheStatusWithThePrintedLogins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess p;
    // Both runs of the program share this environment.
    const QProcessEnvironment env = ha::testing::headlessEnvironment();
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 leaves the port open to choice. The printed Listening line tells which one was taken.
    p.start(QStringLiteral(HA_PROGRAM_PATH), {QStringLiteral("--demo"), QStringLiteral("--headless"),
                                              QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--web-port"),
                                              QStringLiteral("0"), QStringLiteral("--quit-after"),
                                              QStringLiteral("20000")});
    ASSERT_TRUE(p.waitForStarted());
    QString out;
    const QRegularExpression listening(QStringLiteral("Listening for HTTP connections on 0\\.0\\.0\\.0:(\\d+)\\."));
    QRegularExpressionMatch m;
    // Reads output in waits of up to 100 ms, at most 100 times, until the Listening line appears.
    for (int i = 0; i < 100 && !(m = listening.match(out)).hasMatch(); ++i) {
        p.waitForReadyRead(100);
        out += QString::fromUtf8(p.readAll());
    }
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    const int port = m.captured(1).toInt();
    // Each password is taken as the run of non-blank characters after its label in the first
    // start's output.
    const auto admin = QRegularExpression(QStringLiteral("administrator \"qorvtelbu\", password: (\\S+)")).match(out);
    const auto guest = QRegularExpression(QStringLiteral("guest \"pelto\", password: (\\S+)")).match(out);
    ASSERT_TRUE(admin.hasMatch() && guest.hasMatch()) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Change them in Settings, page \"Web server\", button \"Password\"")));

    HttpRequest r;
    r.target = "/?update";
    r.login = std::make_pair(std::string("pelto"), guest.captured(1).toStdString());
    HttpReply reply;
    // The status may not answer at once. Up to 50 tries, 100 ms apart, are made until the body has
    // a relay key.
    for (int i = 0; i < 50; ++i) {
        reply = httpRequest(port, r);
        if (reply.body.find("\"relay\"") != std::string::npos)
            break;
        QThread::msleep(100);
    }
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto doc = nlohmann::json::parse(reply.body);
    EXPECT_EQ(doc["relay"][0][0].get<std::string>(), "Relay1");
    // A login whose password is the user name itself must be refused with 401.
    r.login = std::make_pair(std::string("qorvtelbu"), std::string("qorvtelbu"));
    EXPECT_EQ(httpRequest(port, r).status, 401);

    // The page was generated from the saved layout when the server started:
    // the demo's relays and its pictures with their maps.
    r.login = std::make_pair(std::string("pelto"), guest.captured(1).toStdString());
    r.target = "/";
    HttpReply page;
    // The page is polled the same way until the Relay3 label shows.
    for (int i = 0; i < 50; ++i) {
        page = httpRequest(port, r);
        if (page.body.find("<label for=\"Relay3\">") != std::string::npos)
            break;
        QThread::msleep(100);
    }
    EXPECT_NE(page.body.find("<label for=\"Relay3\">Relay3<span>(Heater)</span></label>"), std::string::npos)
        << page.body;
    EXPECT_NE(page.body.find("<a id=\"2\">Garden</a>"), std::string::npos);
    EXPECT_NE(page.body.find("title=\"Relay3\" onClick=\"ClickOnArea(this)\""), std::string::npos);
    r.target = "/tmp/image2.jpg";
    const HttpReply jpeg = httpRequest(port, r);
    EXPECT_EQ(jpeg.status, 200);
    EXPECT_EQ(jpeg.body.substr(0, 3), std::string("\xFF\xD8\xFF")) << "a JPEG";
    r.target = "/tmp/image2.txt";
    // The map file of the second picture must name Relay9.
    EXPECT_NE(httpRequest(port, r).body.find("title=\"Relay9\""), std::string::npos) << "the garden's fountain";

    p.kill();
    // Once the process is gone, the next check masks the permissions of settings.ini with 0x0077,
    // the group and other bits, which must all be clear.
    p.waitForFinished();
    // A second start prints no logins: they were made once and kept (0600).
    EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/Data/settings.ini")).permissions() & 0x0077, 0);
    QProcess again;
    again.setProcessEnvironment(env);
    // Same data folder with a shorter quit time. The run must end by itself within 15 seconds and
    // print no password line.
    again.start(QStringLiteral(HA_PROGRAM_PATH), {QStringLiteral("--demo"), QStringLiteral("--headless"),
                                                  QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--web-port"),
                                                  QStringLiteral("0"), QStringLiteral("--quit-after"),
                                                  QStringLiteral("800")});
    ASSERT_TRUE(again.waitForFinished(15000));
    EXPECT_FALSE(QString::fromUtf8(again.readAllStandardOutput()).contains(QStringLiteral("password:")));
}

// Under systemd the output goes to the journal: the notice names the file
// that holds the passwords, never the passwords themselves.
TEST(HeadlessWeb, UnderTheJournalThePasswordsAreNotPrinted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = ha::testing::headlessEnvironment();
    // With JOURNAL_STREAM set, the output must name the settings file and leave the passwords out.
    env.insert(QStringLiteral("JOURNAL_STREAM"), QStringLiteral("8:12345"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HA_PROGRAM_PATH), {QStringLiteral("--demo"), QStringLiteral("--headless"),
                                              QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--web-port"),
                                              QStringLiteral("0"), QStringLiteral("--quit-after"),
                                              QStringLiteral("800")});
    ASSERT_TRUE(p.waitForFinished(15000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("their passwords are kept in ") + dir.path() + QStringLiteral("/Data/settings.ini")))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("password:"))) << out.toStdString();
    QFile settings(dir.path() + QStringLiteral("/Data/settings.ini"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // The first line starting with pass= holds a stored password. Its value must not appear
    // anywhere in the output.
    const QRegularExpression pass(QStringLiteral("^pass=(\\S+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch stored = pass.match(QString::fromUtf8(settings.readAll()));
    ASSERT_TRUE(stored.hasMatch());
    EXPECT_FALSE(out.contains(stored.captured(1)));
}
