/*
 * Builds the summary list's rows and the export texts from sensor summaries. Numbers are rounded
 * and formatted by the Decimals setting, and checked rows can be refreshed or unchecked ones
 * removed. The exports put the period title, the header and the rows into lines, which linesText
 * joins with CR LF.
 */
#include "statistics/statistics_report.h"

#include "storage/measurement_queries.h"

#include <cmath>

namespace ha::statistics {

namespace {

// Used as a line of its own, so after linesText it becomes CR LF CR LF, leaving two empty lines
// after the line before it.
const QString kLineBreakItem = QStringLiteral("\r\n");

double scaleOf(int decimals)
{
    // Decimals below 1 round like 1 and above 3 like 3: 21.456 with 2 gives 21.46.
    return decimals <= 1 ? 10.0 : decimals == 2 ? 100.0 : 1000.0;
}

QString rowLine(const SummaryRow& row, QChar sep)
{
    return row.sensor + sep + row.name + sep + row.average + sep + row.minimum + sep + row.maximum;
}

QString headerLine(QChar sep)
{
    return QStringLiteral("SENSOR_ID") + sep + QStringLiteral("Sensor ") + sep + QStringLiteral("Average ") + sep
           + QStringLiteral("Minimum ") + sep + QStringLiteral("Maximum");
}

} // namespace

double roundDecimals(double value, int decimals)
{
    const double scale = scaleOf(decimals);
    // std::round sends halves away from zero: -2.25 with 1 decimal is scaled to -22.5, rounded to
    // -23 and gives -2.3.
    return std::round(value * scale) / scale;
}

QString formatDecimals(double value, int decimals)
{
    // Clamped so the number of digits written matches the scale that scaleOf picks.
    const int n = decimals < 1 ? 1 : decimals > 3 ? 3 : decimals;
    double rounded = roundDecimals(value, n);
    // For example, -0.04 with 1 decimal rounds to -0, and assigning 0 clears the sign.
    if (rounded == 0)
        rounded = 0; // no "-0.0"
    return QString::number(rounded, 'f', n);
}

std::optional<double> readNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Rejects infinities and NaN as well as text that is not a number.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> convertTemperature(double value, const QString& rowUnit, const QString& unit, int decimals)
{
    // A reading already in the wanted unit is only rounded; 20 C asked for in F gives 68. Any unit
    // other than C or F, including an empty one, gives no value.
    if (rowUnit == unit)
        return roundDecimals(value, decimals);
    if (rowUnit == QLatin1StringView("C") && unit == QLatin1StringView("F"))
        return roundDecimals(value * 9 / 5 + 32, decimals);
    if (rowUnit == QLatin1StringView("F") && unit == QLatin1StringView("C"))
        return roundDecimals((value - 32) * 5 / 9, decimals);
    return std::nullopt;
}

std::vector<SummaryRow> summaryRows(const std::vector<SensorSummary>& summary,
                                    const std::function<QString(const QString& sensor)>& nameOf, int decimals)
{
    std::vector<SummaryRow> rows;
    rows.reserve(summary.size());
    for (const SensorSummary& s : summary) {
        SummaryRow row;
        row.sensor = s.sensor;
        // With no lookup function, or an empty name for the sensor, the name column falls back to
        // kNotAvailable below.
        row.name = nameOf ? nameOf(s.sensor) : QString();
        if (row.name.isEmpty())
            row.name = kNotAvailable;
        row.average = formatDecimals(s.average, decimals);
        row.minimum = formatDecimals(s.minimum, decimals);
        row.maximum = formatDecimals(s.maximum, decimals);
        rows.push_back(std::move(row));
    }
    return rows;
}

void updateCheckedRows(std::vector<SummaryRow>& rows, const std::vector<SensorSummary>& summary, int decimals)
{
    // Rows are matched by sensor id, so a summary sensor with no checked row changes nothing, and
    // duplicate checked rows are all updated.
    for (const SensorSummary& s : summary)
        for (SummaryRow& row : rows)
            if (row.checked && row.sensor == s.sensor) {
                row.average = formatDecimals(s.average, decimals);
                row.minimum = formatDecimals(s.minimum, decimals);
                row.maximum = formatDecimals(s.maximum, decimals);
            }
}

void removeUncheckedRows(std::vector<SummaryRow>& rows)
{
    std::erase_if(rows, [](const SummaryRow& row) { return !row.checked; });
}

QString exportTitle(const Period& period)
{
    return QStringLiteral("Temperature readings ") + period.title();
}

QStringList exportLines(const Period& period, const std::vector<SummaryRow>& rows, QChar separator)
{
    QStringList lines{exportTitle(period), kLineBreakItem, headerLine(separator), kLineBreakItem};
    for (const SummaryRow& row : rows)
        lines << rowLine(row, separator);
    return lines;
}

QStringList mailReportLines(const Period& period, const std::vector<SummaryRow>& rows)
{
    // Unlike exportLines, no empty pair of lines follows the header.
    QStringList lines{exportTitle(period), kLineBreakItem, headerLine(kMailSeparator)};
    for (const SummaryRow& row : rows)
        lines << rowLine(row, kMailSeparator);
    return lines;
}

QString linesText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace ha::statistics
