#include "authoring/condition_formats.h"

#include "engine/condition_layout.h"

#include <QLocale>
#include <QRegularExpression>

namespace ha {

namespace {

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString pulseDurationLabel(int duration, int refreshMs)
{
    if (refreshMs == 100)
        return u'(' + QString::number(qint64(duration) * 100) + QStringLiteral(" msec.)");
    const int h = (duration / 3600) % 24;
    const int m = (duration / 60) % 60;
    const int s = duration % 60;
    return u'(' + twoDigits(h) + u':' + twoDigits(m) + u':' + twoDigits(s) + u')';
}

QString delayMinutesSeconds(int seconds)
{
    return twoDigits((seconds / 60) % 60) + u':' + twoDigits(seconds % 60);
}

QString weekDayListText(int day)
{
    if (day < 0 || day > 6)
        return {};
    const QString name = QLatin1String(cells::kWeekDays[day].name);
    return day == 6 ? name : name + QStringLiteral(", ");
}

QString degreesText(int degrees, int decimal)
{
    return QString::number(degrees) + u'.' + QString::number(decimal);
}

QString shortestDecimal(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // no "-0"
    QString text = QString::number(value, 'g', 15);
    // Exponents as "1E-5", not "1e-05".
    const qsizetype e = text.indexOf(u'e');
    if (e < 0)
        return text;
    const int exponent = text.mid(e + 1).toInt();
    return text.left(e) + u'E' + QString::number(exponent);
}

std::optional<double> readDecimal(const QString& text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool isValidTimeText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{2}):([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch m = pattern.match(text);
    return m.hasMatch() && m.captured(1).toInt() < 24 && m.captured(2).toInt() < 60 && m.captured(3).toInt() < 60;
}

CheckedAverage averageOfChecked(const QList<AverageRow>& rows)
{
    CheckedAverage result;
    double sum = 0;
    for (const AverageRow& row : rows) {
        if (!row.checked)
            continue;
        // Only a reading ends in its unit ("°C"/"°F"): "-100er" marks a sensor that did not
        // answer and must not count as -100.
        const QString& text = row.temperature;
        if (text.size() < 3 || text[text.size() - 2] != QChar(0x00B0))
            continue;
        if (const std::optional<double> t = readDecimal(text.chopped(2))) {
            sum += *t;
            ++result.count;
        }
    }
    if (result.count > 0)
        result.average = sum / result.count;
    return result;
}

} // namespace ha
