#pragma once

// The message of a notice: an HTML body in UTF-8, base64 encoded, with the
// files to attach (if any) as further base64 parts.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ha {

struct MailAttachment {
    QString fileName;
    QByteArray content;
};

struct MailMessage {
    QString from;       // the "From:" text as typed (an address, or a name with <address>)
    QStringList to;     // recipients as split from the settings
    QString subject;
    QString htmlBody;
    QList<MailAttachment> attachments;
    QDateTime date = QDateTime::currentDateTime();
    QString messageIdDomain = QStringLiteral("home-automation.local");
};

// The whole message with its header, CRLF line ends, ready for DATA. Header
// texts lose any line break (so no text can add a header), and non-ASCII
// texts are written as RFC 2047 encoded words.
QByteArray buildMailMessage(const MailMessage& message);

} // namespace ha
