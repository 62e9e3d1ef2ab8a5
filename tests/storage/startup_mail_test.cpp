// The start-up connect that fails five times sends one database-failure mail
// through the real mail service to a local SMTP server.
#include "storage_test_support.h"

#include "notify/mail_service.h"
#include "smtp_test_server.h"
#include "support/wait_for.h"

#include <QTest>

namespace ha {
namespace {

// Runs against a real local SMTP server and a MySQL address where nothing listens, so the notice
// takes the whole path from the storage through MailService.
TEST(StartupMail, FiveFailedAttemptsSendOneNotice)
{
    testing::SmtpTestServer smtp;
    QString error;
    // Empty options; if the server cannot start, its error text becomes the assertion message.
    ASSERT_TRUE(smtp.start({}, &error)) << error.toStdString();

    MailSettings mailSettings;
    mailSettings.activate = true;
    mailSettings.smtp = QStringLiteral("127.0.0.1");
    mailSettings.port = QString::number(smtp.port());
    mailSettings.sendTo = QStringLiteral("home@example.org");
    mailSettings.from = QStringLiteral("controller@example.org");
    QStringList log;
    // Both lambdas capture by reference: the first returns mailSettings as they stand when it is
    // called, and the second collects the service's log lines, which must stay empty by the end of
    // the test.
    MailService mail([&] { return mailSettings; }, [&](const QString& text) { log << text; });

    QTemporaryDir dir;
    ConnectionSettings dead;
    dead.backend = DatabaseBackend::MySQL;
    dead.host = QStringLiteral("127.0.0.1");
    // closedPort binds a loopback port and releases it, so each connect attempt finds nothing
    // listening.
    dead.port = testing::closedPort();
    StoragePaths paths{dir.filePath(QStringLiteral("l.s3db")), dir.filePath(QStringLiteral("log.txt")), {},
                       testing::sqlFolder()};
    MeasurementStorage storage(paths, [&] { return dead; });
    storage.setIntervals(30, 30);
    // The callbacks forward to mail, which is declared before storage and so is destroyed after
    // it.
    storage.setMail({[&] { return mail.isActive(); },
                     [&](const QString& subject, const QString& body) { mail.SendMailWarning(subject, body); }});
    storage.startStartupConnect();

    ASSERT_TRUE(testing::waitFor([&] { return smtp.messages().size() == 1; }, 15000)) << log.join('\n').toStdString();
    EXPECT_EQ(storage.startupFailures(), 5);
    // An extra wait, so that a second notice sent late would still be counted below.
    QTest::qWait(500);
    const QList<QJsonObject> messages = smtp.messages();
    ASSERT_EQ(messages.size(), 1) << "one notice for the run";
    const QString subject = messages[0][QStringLiteral("subject")].toString();
    const QString body = messages[0][QStringLiteral("body")].toString();
    EXPECT_TRUE(subject.endsWith(QStringLiteral(": CV_Home_Automation database failure"))) << subject.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Connecting to database aborted after 5 retries!"))) << body.toStdString();
    // Only the first 20 characters of the last error are looked for in the body, in HTML-escaped
    // form.
    EXPECT_TRUE(body.contains(storage.lastError().left(20).toHtmlEscaped())) << body.toStdString();
    EXPECT_EQ(storage.startupFailures(), 5);
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
}

} // namespace
} // namespace ha
