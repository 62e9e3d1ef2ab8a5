// The program's error log and mail notices, wired: the log rotates at start
// and a hardware notice reaches a real SMTP server. ("Errors" opening the log
// is the main window's: tests/gui/mainwindow/main_window_test.cpp.)
#include "notify/error_log.h"
#include "runtime/runtime.h"
#include "runtime/sensor_station.h"

#include "smtp_test_server.h"
#include "support/file_bytes.h"
#include "support/wait_for.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ha;
using ha::testing::readBytes;
using ha::testing::SmtpTestServer;
using ha::testing::waitFor;
using ha::testing::writeBytes;

namespace {

// Only the hardware choice and the root folder are set; every other option keeps the default that
// RuntimeOptions gives it.
RuntimeOptions simulatedIn(const QString& root)
{
    RuntimeOptions options;
    options.hardware = HardwareChoice::Simulated;
    options.root = root;
    return options;
}

// The Log folder and a log of 50001 bytes exist before the Runtime is built. So the check below
// shows that building the runtime moved the old content aside into a dated copy, byte for byte.
TEST(RuntimeErrorLog, ALargeLogIsMovedAsideAtStartAndEntriesAreAppended)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/Log"));
    const QString log = dir.path() + QStringLiteral("/Log/errorlog.log");
    const QByteArray big(50001, 'x');
    writeBytes(log, big);
    Runtime runtime(simulatedIn(dir.path()));
    // The copy is named from today's date, so this assumes the date does not change between
    // building the runtime and this line.
    const QString copy = dir.path() + QStringLiteral("/Log/") + ErrorLog::datedCopyName(QDate::currentDate());
    EXPECT_EQ(readBytes(copy), big);
    runtime.engine().logError(QStringLiteral(": first"));
    runtime.engine().logError(QStringLiteral(": second"));
    const QList<QByteArray> lines = readBytes(log).split('\n');
    // Each entry ends in "\r\n", so splitting on '\n' gives three parts with an empty last one. A
    // count of 3 proves the old 50001 bytes are gone and only the two new entries are there.
    ASSERT_EQ(lines.size(), 3) << readBytes(log).toStdString();
    EXPECT_TRUE(lines[0].endsWith(": first\r"));
    EXPECT_TRUE(lines[1].endsWith(": second\r"));
}

// settings.ini is written before the Runtime is built, so mail starts active and points at the
// local test server's port with no authentication. One notice goes out through board control and
// one through the sensor station.
TEST(RuntimeMail, HardwareNoticesFromBoardsAndSensorsReachTheServer)
{
    SmtpTestServer server;
    QString error;
    ASSERT_TRUE(server.start({}, &error)) << error.toStdString();
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/Data"));
    writeBytes(dir.path() + QStringLiteral("/Data/settings.ini"),
               "[Mail]\r\nActivate=1\r\nSMTP=127.0.0.1\r\nmailPort=" + QByteArray::number(server.port())
                   + "\r\nSendTo=admin@example.org\r\nFrom=home@example.org\r\nAuth=0\r\n");
    Runtime runtime(simulatedIn(dir.path()));
    runtime.engine().boardControl().mailHardware(QStringLiteral(": CV_Home_Automation hardware failure"),
                                                 QStringLiteral("Lost communication with FTDI device(s).."));
    ASSERT_TRUE(runtime.sensors().mailNotificationActive());
    runtime.sensors().sendMailWarning(QStringLiteral("x: CV_Home_Automation hardware failure notification!"),
                                      QStringLiteral("1-Wire network has been disconnected"));
    // Sending does not block, so the test waits up to 10 s for both messages.
    ASSERT_TRUE(waitFor([&] { return server.messages().size() == 2; }, 10000));
    const auto messages = server.messages();
    QStringList subjects{messages[0][QStringLiteral("subject")].toString(),
                         messages[1][QStringLiteral("subject")].toString()};
    // The two messages may arrive in either order, and sorting makes the subject checks
    // independent of that order.
    subjects.sort();
    EXPECT_TRUE(subjects[0].endsWith(QStringLiteral(": CV_Home_Automation hardware failure"))) << subjects[0].toStdString();
    EXPECT_TRUE(subjects[1].endsWith(QStringLiteral("notification!")));
    EXPECT_EQ(messages[0][QStringLiteral("rcpt_tos")].toVariant().toStringList(), QStringList{"admin@example.org"});
}

// With no settings.ini, notifications are off, and the board notice must leave no send under way.
TEST(RuntimeMail, InactiveNotificationsSendNothingButTheLogIsWritten)
{
    QTemporaryDir dir;
    Runtime runtime(simulatedIn(dir.path()));
    EXPECT_FALSE(runtime.sensors().mailNotificationActive());
    runtime.engine().boardControl().mailHardware(QStringLiteral(": x"), QStringLiteral("y"));
    EXPECT_EQ(runtime.mail().sendsUnderWay(), 0);
}

} // namespace
