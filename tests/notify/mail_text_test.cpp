// Recipient splitting, the port text and the message text, without a server.
#include "notify/mail_message.h"
#include "notify/mail_service.h"
#include "notify/recipients.h"

#include <gtest/gtest.h>

using namespace ha;

namespace {

struct SplitCase {
    const char* text;
    QStringList expected;
};

class RecipientSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RecipientSplitTest, SplitsAtCommasAndLineBreaks)
{
    EXPECT_EQ(splitRecipients(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecipientSplitTest,
    ::testing::Values(SplitCase{"a@x.org", {"a@x.org"}}, SplitCase{"a@x.org,b@x.org", {"a@x.org", "b@x.org"}},
                      SplitCase{"a@x.org, b@x.org", {"a@x.org", " b@x.org"}},
                      SplitCase{"a@x.org\r\nb@x.org\nc@x.org", {"a@x.org", "b@x.org", "c@x.org"}},
                      SplitCase{",,,", {}}, SplitCase{"", {}}, SplitCase{"a@x.org,, ,b@x.org", {"a@x.org", "b@x.org"}},
                      SplitCase{"\"Doe, John\" <john@x.org>, jane@x.org", {"\"Doe, John\" <john@x.org>", " jane@x.org"}}));

TEST(EnvelopeAddress, TakesTheMailboxOrRefuses)
{
    EXPECT_EQ(envelopeAddress(QStringLiteral(" b@x.org")), QStringLiteral("b@x.org"));
    EXPECT_EQ(envelopeAddress(QStringLiteral("\"Doe, John\" <john@x.org>")), QStringLiteral("john@x.org"));
    EXPECT_EQ(envelopeAddress(QStringLiteral("a b@x.org")), QString());
    EXPECT_EQ(envelopeAddress(QStringLiteral("a@x.org>\r\nRCPT TO:<b@y.org")), QString());
    EXPECT_EQ(envelopeAddress(QStringLiteral("<broken@x.org")), QString());
}

struct PortCase {
    const char* text;
    int port; // 0: refused
};

class MailPortTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(MailPortTest, PortTextIsANumberFromOneTo65535)
{
    QString error;
    const auto port = parseMailPort(QString::fromUtf8(GetParam().text), &error);
    if (GetParam().port == 0) {
        EXPECT_FALSE(port.has_value());
        EXPECT_TRUE(error.startsWith(QStringLiteral("'") + QString::fromUtf8(GetParam().text) + QStringLiteral("' is not a valid")))
            << error.toStdString();
    } else {
        ASSERT_TRUE(port.has_value());
        EXPECT_EQ(*port, GetParam().port);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MailPortTest,
                         ::testing::Values(PortCase{"25", 25}, PortCase{" 587", 587}, PortCase{"465", 465},
                                           PortCase{"", 0}, PortCase{"smtp", 0}, PortCase{"0", 0},
                                           PortCase{"65536", 0}, PortCase{"25a", 0}));

QByteArray headerOf(const QByteArray& message, const QByteArray& name)
{
    for (const QByteArray& line : message.split('\n')) {
        if (line.startsWith(name + ": "))
            return line.mid(name.size() + 2).trimmed();
        if (line.trimmed().isEmpty())
            break;
    }
    return {};
}

TEST(MailMessageText, HtmlInUtf8Base64WithEncodedSubject)
{
    MailMessage m;
    m.from = QStringLiteral("Home <home@x.org>");
    m.to = {QStringLiteral("a@x.org"), QStringLiteral(" b@x.org")};
    m.subject = QStringLiteral("07.03.24 10:00:00: Kuća 21.5°C");
    m.htmlBody = QStringLiteral("<b>Grüße</b> – 21.5°C");
    const QByteArray text = buildMailMessage(m);
    EXPECT_EQ(headerOf(text, "Content-Type"), "text/html; charset=UTF-8");
    EXPECT_EQ(headerOf(text, "Content-Transfer-Encoding"), "base64");
    EXPECT_EQ(headerOf(text, "To"), "a@x.org, b@x.org");
    EXPECT_TRUE(headerOf(text, "Subject").startsWith("=?UTF-8?B?"));
    const QByteArray body = text.mid(text.indexOf("\r\n\r\n") + 4);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(body.simplified().replace(' ', ""))), m.htmlBody);
    for (const QByteArray& line : text.split('\n'))
        EXPECT_LE(line.size(), 78);
}

TEST(MailMessageText, NoTextCanAddAHeader)
{
    MailMessage m;
    m.from = QStringLiteral("me@x.org\r\nBcc: victim@y.org");
    m.to = {QStringLiteral("a@x.org")};
    m.subject = QStringLiteral("hello\r\nBcc: victim@y.org");
    const QByteArray text = buildMailMessage(m);
    EXPECT_FALSE(text.contains("\nBcc:")) << text.toStdString();
}

TEST(MailMessageText, AttachmentsMakeAMultipartMessage)
{
    MailMessage m;
    m.to = {QStringLiteral("a@x.org")};
    m.htmlBody = QStringLiteral("report");
    m.attachments.append({QStringLiteral("temperature.txt"), QByteArray("ID\tAVG\r\n")});
    const QByteArray text = buildMailMessage(m);
    EXPECT_TRUE(headerOf(text, "Content-Type").startsWith("multipart/mixed; boundary="));
    EXPECT_TRUE(text.contains("filename=\"temperature.txt\""));
    EXPECT_TRUE(text.contains(QByteArray("ID\tAVG\r\n").toBase64()));
}

} // namespace
