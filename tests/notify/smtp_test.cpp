// Mail against a real SMTP server on loopback: plain, STARTTLS with a test
// CA and a login, implicit TLS, and the ways a send fails.
#include "notify/mail_service.h"
#include "notify/messenger.h"

#include "smtp_test_server.h"
#include "support/loopback_ports.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>


using namespace ha;
using ha::testing::SmtpTestServer;
using ha::testing::TestCertificates;
using ha::testing::waitFor;

namespace {

// One account serves both sides: the test server is started with "user:password" built from these,
// and the messenger logs in with them. The password has a non-ASCII letter, so it goes through
// QString::fromUtf8 everywhere it is used.
constexpr char kUser[] = "homeuser";
constexpr char kPassword[] = "S3cret-pässword";

// Each test gets its own SmtpTestServer process and its own status list and last error. The
// certificates are shared by the whole suite.
class SmtpTest : public ::testing::Test {
protected:
    // The certificates are made once per suite. A failure is stored instead of asserted here, so
    // every test that calls startServer fails with the stored reason.
    static void SetUpTestSuite()
    {
        certificates_ = new TestCertificates;
        QString error;
        certificatesMade_ = certificates_->make(&error);
        certificateError_ = error;
    }
    // Runs after the last test of the suite; the pointer is reset so nothing reads the deleted
    // certificates.
    static void TearDownTestSuite()
    {
        delete certificates_;
        certificates_ = nullptr;
    }

    // The caller's options are extended with the certificate and key, so even a plain server has
    // them. An ASSERT here returns only from this helper, so the calling test carries on and then
    // fails on its own checks.
    void startServer(const QStringList& options)
    {
        ASSERT_TRUE(certificatesMade_) << certificateError_.toStdString();
        QString error;
        ASSERT_TRUE(server.start(options + QStringList{QStringLiteral("--cert"), certificates_->certFile(),
                                                       QStringLiteral("--key"), certificates_->keyFile()},
                                 &error))
            << error.toStdString();
    }
    // STARTTLS options plus the one account, given as "user:password".
    QStringList tlsServer()
    {
        return {QStringLiteral("--tls"), QStringLiteral("starttls"), QStringLiteral("--user"),
                QString::fromUtf8(kUser) + u':' + QString::fromUtf8(kPassword)};
    }

    // One send through a messenger on this thread; returns the result.
    int send(bool auth, const QString& host, const QString& password, const QStringList& to,
             const QString& subject = QStringLiteral("Test"), const QString& body = QStringLiteral("<p>Body</p>"),
             std::uint16_t implicitPort = TMessenger::kImplicitTlsPort)
    {
        // A fresh messenger per send, always aimed at this test's server port. The host name
        // matters for TLS: the certificate names localhost only, so the same server is refused
        // when reached as 127.0.0.1.
        TMessenger m(auth, host, QString::fromUtf8(kUser), password, QStringLiteral("Home <home@example.org>"),
                     server.port());
        // Status lines pile up across sends; a test that sends twice clears the list in between.
        m.setMessageList(&status);
        m.setCaFile(certificates_->caFile());
        // By default the implicit-TLS port differs from the server's port, so TLS is negotiated
        // only through STARTTLS. The implicit-TLS test passes server.port() to make TLS start at
        // once.
        m.setImplicitTlsPort(implicitPort);
        m.setTimeouts({5000, 5, 20});
        // The tests expect 1 for a message that reached at least one recipient and 0 otherwise.
        const int result = m.SendEmail(to, subject, body);
        lastError = m.lastError();
        return result;
    }
    bool statusHas(const QString& prefix) const
    {
        for (const QString& line : status)
            if (line.startsWith(prefix))
                return true;
        return false;
    }
    std::string statusText() const { return status.join(u'\n').toStdString(); }
    // Checks the plain password and its Base64 form, so an echoed login exchange in the status
    // would also be caught. The last error is checked only for the plain form.
    void expectNoSecretInStatus() const
    {
        const QByteArray password = QByteArray(kPassword);
        for (const QString& line : status) {
            EXPECT_FALSE(line.contains(QString::fromUtf8(password))) << line.toStdString();
            EXPECT_FALSE(line.contains(QString::fromLatin1(password.toBase64()))) << line.toStdString();
        }
        EXPECT_FALSE(lastError.contains(QString::fromUtf8(password)));
    }

    SmtpTestServer server;
    QStringList status;
    QString lastError;
    static inline TestCertificates* certificates_ = nullptr;
    static inline bool certificatesMade_ = false;
    static inline QString certificateError_;
};

// The subject and body carry non-ASCII text. The recipients include a leading space and a display
// name that contains a comma. The server reports the decoded headers and the envelope, so a wrong
// encoding or a wrong split of the recipient list shows up as a field mismatch.
TEST_F(SmtpTest, PlainServerReceivesTheDecodedMessage)
{
    startServer({});
    const QString subject = QStringLiteral("07.03.24 10:00:00: CV_Home_Automation hardware failure – Kuća");
    const QString body = QStringLiteral("<b>Grüße</b>: 21.5°C");
    const int result = send(false, QStringLiteral("127.0.0.1"), QString(),
                            {QStringLiteral("a@example.org"), QStringLiteral(" b@example.org"),
                             QStringLiteral("\"Doe, John\" <john@example.org>")},
                            subject, body);
    // ASSERT, so messages[0] is never read after a failed send.
    ASSERT_EQ(result, 1) << statusText();
    const QList<QJsonObject> messages = server.messages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject& m = messages[0];
    EXPECT_EQ(m[QStringLiteral("subject")].toString(), subject);
    // Trimmed because the decoded body can end with a line break the sender added.
    EXPECT_EQ(m[QStringLiteral("body")].toString().trimmed(), body);
    EXPECT_EQ(m[QStringLiteral("content_type")].toString(), QStringLiteral("text/html"));
    EXPECT_EQ(m[QStringLiteral("charset")].toString().toLower(), QStringLiteral("utf-8"));
    EXPECT_EQ(m[QStringLiteral("transfer_encoding")].toString(), QStringLiteral("base64"));
    EXPECT_EQ(m[QStringLiteral("mail_from")].toString(), QStringLiteral("home@example.org"));
    EXPECT_EQ(m[QStringLiteral("rcpt_tos")].toVariant().toStringList(),
              (QStringList{"a@example.org", "b@example.org", "john@example.org"}));
    EXPECT_TRUE(statusHas(QStringLiteral("Connected.")));
    EXPECT_TRUE(statusHas(QStringLiteral("250 ")));
}

TEST_F(SmtpTest, StartTlsWithTheTestCaAndALogin)
{
    startServer(tlsServer());
    ASSERT_EQ(send(true, QStringLiteral("localhost"), QString::fromUtf8(kPassword), {QStringLiteral("a@example.org")}), 1)
        << statusText();
    const QList<QJsonObject> messages = server.messages();
    ASSERT_EQ(messages.size(), 1);
    // Either TLS version is accepted; the check is only that the session really ran under TLS.
    const QString version = messages[0][QStringLiteral("tls_version")].toString();
    EXPECT_TRUE(version == QStringLiteral("TLSv1.2") || version == QStringLiteral("TLSv1.3")) << version.toStdString();
    EXPECT_TRUE(messages[0][QStringLiteral("authenticated")].toBool());
    // The greeting was repeated inside TLS, and the login came only there.
    const QStringList events = server.events();
    EXPECT_TRUE(events.contains(QStringLiteral("EHLO tls=False"))) << events.join(u'\n').toStdString();
    EXPECT_TRUE(events.contains(QStringLiteral("EHLO tls=True"))) << events.join(u'\n').toStdString();
    EXPECT_TRUE(events.contains(QStringLiteral("AUTH PLAIN ok tls=True"))
                || events.contains(QStringLiteral("AUTH LOGIN ok tls=True")))
        << events.join(u'\n').toStdString();
    // Any AUTH event at all, whatever its mechanism or outcome, must have happened inside TLS.
    for (const QString& e : events) {
        if (e.startsWith(QStringLiteral("AUTH"))) {
            EXPECT_TRUE(e.endsWith(QStringLiteral("tls=True"))) << e.toStdString();
        }
    }
    expectNoSecretInStatus();
}

// The server takes AUTH without TLS and offers no STARTTLS. A messenger that needs a login must
// give up before sending credentials or DATA.
TEST_F(SmtpTest, NoStartTlsOfferedStopsBeforeTheLoginAndTheMessage)
{
    startServer({QStringLiteral("--user"), QString::fromUtf8(kUser) + u':' + QString::fromUtf8(kPassword),
                 QStringLiteral("--auth-without-tls")});
    EXPECT_EQ(send(true, QStringLiteral("localhost"), QString::fromUtf8(kPassword), {QStringLiteral("a@example.org")}),
              0);
    // The exact line from tlsNotAvailableText is required, not a prefix.
    EXPECT_TRUE(status.contains(TMessenger::tlsNotAvailableText())) << statusText();
    EXPECT_TRUE(server.messages().isEmpty());
    for (const QString& e : server.events())
        EXPECT_FALSE(e.startsWith(QStringLiteral("AUTH")) || e == QStringLiteral("DATA")) << e.toStdString();
}

// A password is passed even though authentication is off, to prove it is never used.
TEST_F(SmtpTest, WithoutAuthenticationNoLoginIsSentInClear)
{
    // A server that would take AUTH on a plain connection.
    startServer({QStringLiteral("--user"), QString::fromUtf8(kUser) + u':' + QString::fromUtf8(kPassword),
                 QStringLiteral("--auth-without-tls")});
    ASSERT_EQ(send(false, QStringLiteral("127.0.0.1"), QString::fromUtf8(kPassword), {QStringLiteral("a@example.org")}),
              1)
        << statusText();
    for (const QString& e : server.events())
        EXPECT_FALSE(e.startsWith(QStringLiteral("AUTH"))) << e.toStdString();
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_FALSE(server.messages()[0][QStringLiteral("authenticated")].toBool());
}

// The server speaks TLS from the first byte.
TEST_F(SmtpTest, ImplicitTlsOnTheImplicitPort)
{
    startServer({QStringLiteral("--tls"), QStringLiteral("implicit"), QStringLiteral("--user"),
                 QString::fromUtf8(kUser) + u':' + QString::fromUtf8(kPassword)});
    // "Authentication required" off: the implicit port still speaks TLS, and
    // the login goes inside it.
    ASSERT_EQ(send(false, QStringLiteral("localhost"), QString::fromUtf8(kPassword), {QStringLiteral("a@example.org")},
                   QStringLiteral("Test"), QStringLiteral("<p>Body</p>"), server.port()),
              1)
        << statusText();
    ASSERT_EQ(server.messages().size(), 1);
    // A non-empty tls_version shows the message arrived inside TLS.
    EXPECT_FALSE(server.messages()[0][QStringLiteral("tls_version")].toString().isEmpty());
    EXPECT_TRUE(server.messages()[0][QStringLiteral("authenticated")].toBool());
}

// The server refuses any recipient matching "nobody". The first send is a partial success: it
// returns 1, lists the refusal, and only the accepted address ends up in the envelope.
TEST_F(SmtpTest, RefusedRecipientIsListedAndTheOthersGetTheMessage)
{
    startServer({QStringLiteral("--refuse"), QStringLiteral("nobody")});
    ASSERT_EQ(send(false, QStringLiteral("127.0.0.1"), QString(),
                   {QStringLiteral("a@example.org"), QStringLiteral("nobody@example.org")}),
              1)
        << statusText();
    EXPECT_TRUE(statusHas(QStringLiteral("FAILED: "))) << statusText();
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(server.messages()[0][QStringLiteral("rcpt_tos")].toVariant().toStringList(),
              QStringList{QStringLiteral("a@example.org")});

    // Cleared so the second send's lines are judged on their own.
    status.clear();
    EXPECT_EQ(send(false, QStringLiteral("127.0.0.1"), QString(), {QStringLiteral("nobody@example.org")}), 0);
    EXPECT_TRUE(statusHas(QStringLiteral("FAILED: "))) << statusText();
    EXPECT_TRUE(statusHas(QStringLiteral("EMAIL_ERR: "))) << statusText();
    // Still 1: the server keeps every message across sends, and a send whose only recipient is
    // refused adds none.
    EXPECT_EQ(server.messages().size(), 1);
}

// The wrong password starts with "wrong-", so finding that text in any status line would mean the
// attempted secret leaked.
TEST_F(SmtpTest, BadLoginIsAnErrorThatNamesNoSecret)
{
    startServer(tlsServer());
    EXPECT_EQ(send(true, QStringLiteral("localhost"), QStringLiteral("wrong-") + QString::fromUtf8(kPassword),
                   {QStringLiteral("a@example.org")}),
              0);
    EXPECT_TRUE(statusHas(QStringLiteral("EMAIL_ERR: "))) << statusText();
    EXPECT_TRUE(server.messages().isEmpty());
    for (const QString& line : status)
        EXPECT_FALSE(line.contains(QStringLiteral("wrong-"))) << line.toStdString();
    expectNoSecretInStatus();
}

TEST_F(SmtpTest, CertificateOfAnotherHostOrUnknownCaIsRefused)
{
    startServer(tlsServer());
    // The certificate names localhost only.
    EXPECT_EQ(send(true, QStringLiteral("127.0.0.1"), QString::fromUtf8(kPassword), {QStringLiteral("a@example.org")}),
              0);
    EXPECT_TRUE(statusHas(QStringLiteral("EMAIL_ERR: "))) << statusText();
    // The system's CAs do not know the test CA.
    status.clear();
    // No setCaFile here, so only the system's CAs are used and the test CA is unknown. No AUTH may
    // reach the server before the handshake succeeds.
    TMessenger m(true, QStringLiteral("localhost"), QString::fromUtf8(kUser), QString::fromUtf8(kPassword),
                 QStringLiteral("home@example.org"), server.port());
    m.setMessageList(&status);
    EXPECT_EQ(m.SendEmail({QStringLiteral("a@example.org")}, QStringLiteral("x"), QStringLiteral("y")), 0);
    EXPECT_TRUE(statusHas(QStringLiteral("EMAIL_ERR: "))) << statusText();
    EXPECT_TRUE(server.messages().isEmpty());
    for (const QString& e : server.events())
        EXPECT_FALSE(e.startsWith(QStringLiteral("AUTH"))) << e.toStdString();
}

// The settings lambda reads the rig's current settings on each call, so a test can change the port
// after construction. Log lines from the service are collected in order.
struct ServiceRig {
    MailSettings settings;
    QStringList log;
    MailService service{[this] { return settings; }, [this](const QString& text) { log << text; }};
    ServiceRig()
    {
        settings.activate = true;
        settings.smtp = QStringLiteral("127.0.0.1");
        settings.sendTo = QStringLiteral("a@example.org");
        settings.from = QStringLiteral("home@example.org");
        service.setTimeouts({3000, 2, 10});
    }
};

// A port with no listener. The call must return 1 quickly because the send is handed off, and the
// error is logged later from elsewhere.
TEST(MailServiceTest, DeadPortIsLoggedWithoutBlockingTheCaller)
{
    ServiceRig rig;
    rig.settings.port = QString::number(ha::testing::deadLoopbackPort());
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(rig.service.SendMailWarning(QStringLiteral("subject"), QStringLiteral("body")), 1);
    const qint64 callMs = t.elapsed();
    // The 1000 ms bound is far below the 3000 ms timeout set in ServiceRig, so a send done on this
    // thread would miss it.
    EXPECT_LT(callMs, 1000); // handed over, not sent on this thread
    ASSERT_TRUE(waitFor([&] { return !rig.log.isEmpty(); }, 10000));
    EXPECT_TRUE(rig.log[0].startsWith(QStringLiteral(": Mail error..("))) << rig.log[0].toStdString();
    EXPECT_TRUE(rig.log[0].endsWith(u')'));
}

// The connection succeeds but no greeting ever comes, so only the service's stall limit ends the
// send. The 100 ms timer on this thread counts how long event processing kept running.
TEST(MailServiceTest, ServerThatNeverAnswersIsGivenUpAfterTheStallTime)
{
    // Listening, so the connection is made, but nobody ever answers.
    ha::testing::SilentLoopbackServer silent;
    ASSERT_NE(silent.port(), 0);
    ServiceRig rig;
    rig.settings.port = QString::number(silent.port());
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(100);
    ASSERT_EQ(rig.service.SendMailWarning(QStringLiteral("subject"), QStringLiteral("body")), 1);
    ASSERT_TRUE(waitFor([&] { return !rig.log.isEmpty(); }, 15000));
    EXPECT_TRUE(rig.log[0].startsWith(QStringLiteral(": Mail error..("))) << rig.log[0].toStdString();
    // At least 10 ticks means this thread ran its event loop for about a second or more while it
    // waited.
    EXPECT_GE(ticks, 10); // the thread that waited kept running its timers
}

// One table row: a port text that must be rejected before any send.
struct BadPort {
    const char* port;
};

class MailServiceBadPortTest : public ::testing::TestWithParam<BadPort> {};

TEST_P(MailServiceBadPortTest, PortThatIsNoNumberIsLoggedAndNothingSent)
{
    ServiceRig rig;
    rig.settings.port = QString::fromUtf8(GetParam().port);
    EXPECT_EQ(rig.service.SendMailWarning(QStringLiteral("s"), QStringLiteral("b")), 0);
    ASSERT_EQ(rig.log.size(), 1);
    // "70000" parses as a number but is out of range, so it gets the port-number message. "" and
    // "smtp" get the integer message.
    EXPECT_EQ(rig.log[0], QStringLiteral(": Mail error..('") + rig.settings.port
                              + (QString::fromUtf8(GetParam().port) == QStringLiteral("70000")
                                     ? QStringLiteral("' is not a valid port number)")
                                     : QStringLiteral("' is not a valid integer value)")));
    // Nothing is under way: the rejection happens before any hand-off.
    EXPECT_EQ(rig.service.sendsUnderWay(), 0);
    // The "Test" shows the same reason in a box instead.
    const MailService::TestStart test = rig.service.startTest(rig.settings, [](int, const QStringList&) {});
    EXPECT_EQ(test.kind, MailService::TestStart::Kind::Invalid);
}

INSTANTIATE_TEST_SUITE_P(Table, MailServiceBadPortTest,
                         ::testing::Values(BadPort{""}, BadPort{"smtp"}, BadPort{"70000"}));

// ",,," leaves no address once split on commas. Nothing is sent and, unlike a bad port, nothing is
// logged; the Test reports NoRecipients instead.
TEST(MailServiceTest, NoRecipientSendsNothing)
{
    ServiceRig rig;
    rig.settings.sendTo = QStringLiteral(",,,");
    EXPECT_EQ(rig.service.SendMailWarning(QStringLiteral("s"), QStringLiteral("b")), 0);
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_EQ(rig.service.startTest(rig.settings, [](int, const QStringList&) {}).kind,
              MailService::TestStart::Kind::NoRecipients);
}

// The Test button's path: startTest sends its own fixed subject and body to the rig's settings,
// pointed at this server's port. It delivers the result and the status lines through the callback.
TEST_F(SmtpTest, TestButtonSendsTheTestMessageAndReturnsTheStatusLines)
{
    startServer({});
    ServiceRig rig;
    rig.settings.port = QString::number(server.port());
    // -1 marks "callback not yet run", because the real results are 0 or 1.
    int result = -1;
    QStringList lines;
    const MailService::TestStart start = rig.service.startTest(rig.settings, [&](int r, const QStringList& s) {
        result = r;
        lines = s;
    });
    ASSERT_EQ(start.kind, MailService::TestStart::Kind::Started);
    ASSERT_TRUE(waitFor([&] { return result >= 0; }, 10000));
    EXPECT_EQ(result, 1);
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(server.messages()[0][QStringLiteral("subject")].toString(), QStringLiteral("E-mail settings test"));
    EXPECT_EQ(server.messages()[0][QStringLiteral("body")].toString().trimmed(), QStringLiteral("Body text"));
    EXPECT_FALSE(lines.isEmpty());
    // The log stays empty: a test send reports through the callback only.
    EXPECT_TRUE(rig.log.isEmpty());
}

} // namespace
