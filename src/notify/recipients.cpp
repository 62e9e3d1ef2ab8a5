#include "notify/recipients.h"

namespace ha {

QStringList splitRecipients(const QString& text)
{
    QStringList out;
    QString part;
    bool quoted = false;
    const auto flush = [&] {
        if (!part.trimmed().isEmpty())
            out << part;
        part.clear();
    };
    for (QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && (c == u',' || c == u'\r' || c == u'\n')) {
            flush();
            continue;
        }
        part.append(c);
    }
    flush();
    return out;
}

QString envelopeAddress(const QString& text)
{
    QString address = text.trimmed();
    const qsizetype open = address.lastIndexOf(u'<');
    if (open >= 0) {
        const qsizetype close = address.indexOf(u'>', open);
        if (close < 0)
            return {};
        address = address.mid(open + 1, close - open - 1).trimmed();
    }
    for (QChar c : address) {
        if (c.unicode() < 0x21 || c.unicode() == 0x7F || c == u'<' || c == u'>')
            return {};
    }
    return address;
}

} // namespace ha
