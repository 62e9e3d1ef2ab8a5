/*
 * Reads the published version from a product page, compares version texts number by number, and
 * builds the size, percentage and version texts of a download. Every function is stateless;
 * quotedValue serves both attribute reads of the tag parser.
 */
#include "update/version_tag.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ha {

namespace {

// Bounds the quote search, so an unterminated attribute cannot swallow the rest of a long line.
constexpr int kLookAhead = 255;

// The text from `start` up to the next double quote, looking at most 255
// characters ahead; empty when no quote is found there.
QString quotedValue(const QString& line, qsizetype start)
{
    if (start < 0 || start > line.size())
        return {};
    const QString window = line.mid(start, kLookAhead);
    const qsizetype end = window.indexOf(u'"');
    return end < 0 ? QString() : window.left(end);
}

} // namespace

QString ParseVesionMetaTag(const QString& page)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString version;
    for (const QString& line : page.split(lineBreak)) {
        // For <META NAME="Version" CONTENT="1.2">, p + 11 skips the nine marker characters, the
        // equals sign and the quote to land on Version; q + 9 likewise reaches 1.2. Each matching
        // line overwrites version, so the last one wins.
        const qsizetype p = line.indexOf(QLatin1StringView("META NAME"), 0, Qt::CaseSensitive);
        if (p < 0)
            continue;
        // Skips the equals sign and the opening quote after the marker.
        if (quotedValue(line, p + 11) != QLatin1StringView("Version"))
            continue;
        const qsizetype q = line.indexOf(QLatin1StringView("CONTENT="), 0, Qt::CaseInsensitive);
        if (q < 0)
            continue; // no value on this line: keep what an earlier line gave
        version = quotedValue(line, q + 9);
    }
    return version;
}

int compareVersions(const QString& web, const QString& current)
{
    const auto clean = [](const QString& text) {
        QString out;
        for (QChar c : text)
            if ((c >= u'0' && c <= u'9') || c == u'.')
                out.append(c);
        // The trailing dot ends the last number, so takePart reads it like the others.
        return out + u'.';
    };
    QString a = clean(web);
    QString b = clean(current);
    const auto takePart = [](QString& text) {
        const qsizetype dot = text.indexOf(u'.');
        const QString part = dot < 0 ? QString() : text.left(dot);
        text.remove(0, dot < 0 ? 0 : dot + 1);
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        return ok ? value : 0;
    };
    // Only four parts count: "1.2.10" beats "1.2.9" in the third round, but a fifth part is never
    // read.
    for (int round = 0; round < 4; ++round) {
        const int x = takePart(a);
        const int y = takePart(b);
        if (x > y)
            return 1;
        if (x < y)
            return -1;
    }
    return 0;
}

QString sizeText(std::int64_t bytes)
{
    constexpr std::int64_t kKB = 1024, kMB = 1048576, kGB = 1073741824;
    double value = double(bytes);
    QString unit = QStringLiteral("bytes");
    // The tests are strict: exactly 1024 stays "1024 bytes", and 1048576 becomes "1024 KB".
    if (bytes > kGB) {
        value /= double(kGB);
        unit = QStringLiteral("GB");
    } else if (bytes > kMB) {
        value /= double(kMB);
        unit = QStringLiteral("MB");
    } else if (bytes > kKB) {
        value /= double(kKB);
        unit = QStringLiteral("KB");
    }
    // 1536 bytes gives "1.50", trimmed to "1.5"; 2048 gives "2.00", trimmed to "2." and then "2".
    QString number = QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
    while (number.endsWith(u'0'))
        number.chop(1);
    if (number.endsWith(u'.'))
        number.chop(1);
    return number + u' ' + unit;
}

int progressPercent(std::int64_t done, std::int64_t size)
{
    if (size <= 0 || done <= 0)
        return 0;
    // Integer division rounds down: 1023 of 1024 bytes is 99.
    return int(std::min<std::int64_t>(100, done * 100 / size));
}

QString progressText(std::int64_t done, std::int64_t size)
{
    return QStringLiteral("Download: ") + QString::number(done) + QStringLiteral(" bytes of ") + sizeText(size);
}

QString versionText(int major, int minor, int release, int build)
{
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
}

} // namespace ha
