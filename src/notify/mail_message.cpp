#include "notify/mail_message.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QUuid>

namespace ha {

namespace {

QString oneLine(QString text)
{
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

bool isAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0x7E || c.unicode() < 0x20)
            return false;
    return true;
}

// A header value: ASCII as it is, anything else as one encoded word per
// chunk of at most 45 bytes (60 base64 characters), never cutting a character.
QByteArray headerText(const QString& raw)
{
    const QString text = oneLine(raw);
    if (isAscii(text))
        return text.toLatin1();
    QByteArray out;
    QByteArray chunk;
    const auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            ch += text[++i];
        const QByteArray bytes = ch.toUtf8();
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
    }
    flush();
    return out;
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

QByteArray rfc2822Date(const QDateTime& when)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return english.toString(when, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1()
        + (offset < 0 ? "-" : "+") + QByteArray::number(minutes / 60).rightJustified(2, '0')
        + QByteArray::number(minutes % 60).rightJustified(2, '0');
}

QByteArray htmlPart()
{
    return "Content-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n";
}

} // namespace

QByteArray buildMailMessage(const MailMessage& m)
{
    QStringList to;
    for (const QString& r : m.to)
        to << r.trimmed();
    QByteArray out;
    out += "Date: " + rfc2822Date(m.date) + "\r\n";
    out += "From: " + headerText(m.from.trimmed()) + "\r\n";
    out += "To: " + headerText(to.join(QStringLiteral(", "))) + "\r\n";
    out += "Subject: " + headerText(m.subject) + "\r\n";
    out += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@"
        + oneLine(m.messageIdDomain).toLatin1() + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    const QByteArray body = base64Lines(m.htmlBody.toUtf8());
    if (m.attachments.isEmpty()) {
        out += htmlPart() + "\r\n" + body;
        return out;
    }
    const QByteArray boundary = "=_ha_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n" + htmlPart() + "\r\n" + body;
    for (const MailAttachment& a : m.attachments) {
        QString name = oneLine(a.fileName);
        name.remove(u'"');
        out += "--" + boundary + "\r\n";
        out += "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=\"" + headerText(name) + "\"\r\n\r\n";
        out += base64Lines(a.content);
    }
    out += "--" + boundary + "--\r\n";
    return out;
}

} // namespace ha
