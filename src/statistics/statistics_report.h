#pragma once

// The statistics window's summary list as data, and the texts made from it:
// numbers by the "Decimals" setting, the unit conversion of chart points, the
// text, delimited and mail exports.

#include "statistics/statistics_period.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace ha {
struct SensorSummary;
}

namespace ha::statistics {

// The name column of a sensor that is not in the sensor list.
inline const QString kNotAvailable = QStringLiteral("[Not available]");

// One row of the summary list: caption and the four sub-items as shown.
struct SummaryRow {
    QString sensor; // "ID"
    QString name;   // "Name", or "[Not available]"
    QString average, minimum, maximum;
    bool checked = true;

    bool operator==(const SummaryRow&) const = default;
};

// `value` with `decimals` (1 to 3) decimals, halves away from zero, "." as the separator.
QString formatDecimals(double value, int decimals);
// The same rounding as a number (what the chart shows).
double roundDecimals(double value, int decimals);

// A MIN or MAX text read back as a number; empty when it is none.
std::optional<double> readNumber(const QString& text);

// A reading of `rowUnit` ("C" or "F") in `unit`, rounded by `decimals`; empty
// for a row of any other unit.
std::optional<double> convertTemperature(double value, const QString& rowUnit, const QString& unit, int decimals);

// "Filter all": one row per sensor of the summary, every row checked; the
// name from `nameOf` (empty: "[Not available]").
std::vector<SummaryRow> summaryRows(const std::vector<SensorSummary>& summary,
                                    const std::function<QString(const QString& sensor)>& nameOf, int decimals);
// "Selected only": the checked rows of a sensor in `summary` take its new
// values; the rest keep theirs.
void updateCheckedRows(std::vector<SummaryRow>& rows, const std::vector<SensorSummary>& summary, int decimals);
// "Remove unchecked sensors from list".
void removeUncheckedRows(std::vector<SummaryRow>& rows);

// Export separators: TAB for the text file, ";" for the delimited file, "|" in the mail report.
inline constexpr QChar kTextSeparator = u'\t';
inline constexpr QChar kCsvSeparator = u';';
inline constexpr QChar kMailSeparator = u'|';

// "Temperature readings " + the period's title.
QString exportTitle(const Period& period);
// The lines of the text and delimited exports: the title, an empty pair of
// lines, the header, another empty pair, then every row, checked or not.
QStringList exportLines(const Period& period, const std::vector<SummaryRow>& rows, QChar separator);
// The mail report: the title, an empty pair of lines, the header and the rows with "|".
QStringList mailReportLines(const Period& period, const std::vector<SummaryRow>& rows);
// The lines as one text, each ended by CR LF.
QString linesText(const QStringList& lines);

} // namespace ha::statistics
