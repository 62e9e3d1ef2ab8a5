/*
 * Turns a time span into chart day bounds and stored readings into the chart's JSON.
 * chartSeriesJson groups rows by sensor, passes each value through chartValue, and writes one
 * labelled entry per sensor in the given order.
 */
#include "web/chart_json.h"

#include "web/web_answers.h"

#include <nlohmann/json.hpp>

#include <QHash>

#include <cmath>

namespace ha::web {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kDay1970 = 25569.0;

} // namespace

// 43200 s is 0.5 days and rounds to 0, giving 25569; 129600 s is 1.5 and rounds to 2, giving
// 25571.
double chartDay(std::int64_t unixSeconds)
{
    // The default rounding mode rounds halves to the even neighbour.
    return std::nearbyint(static_cast<double>(unixSeconds) / kSecondsPerDay) + kDay1970;
}

double chartMinDate(std::int64_t from)
{
    // One second, 1/86400 of a day, after the from-day number.
    return chartDay(from) + 1.0 / kSecondsPerDay;
}

double chartMaxDate(std::int64_t to)
{
    return chartDay(to) + 86399.0 / kSecondsPerDay;
}

double chartValue(double value, const QString& rowUnit, TempUnitSetting shown, int decimalCount)
{
    const QString shownUnit = shown == TempUnitSetting::Fahrenheit ? QStringLiteral("F") : QStringLiteral("C");
    // Only C to F and F to C convert; any other unit keeps its value but is still rounded. With
    // one decimal, 20 C shown in F becomes 68.0.
    if (rowUnit != shownUnit) {
        const double converted = rowUnit == QLatin1String("C") && shown == TempUnitSetting::Fahrenheit
            ? value * 9.0 / 5.0 + 32.0
            : rowUnit == QLatin1String("F") && shown == TempUnitSetting::Celsius ? (value - 32.0) * 5.0 / 9.0
                                                                                 : value;
        // Formatted with the decimals setting and read back.
        value = QString::number(converted, 'f', decimalCount).toDouble();
    }
    // The band also applies to unconverted values: 0.05 and -0.05 both become 0.
    if (value > -0.1 && value < 0.1)
        return 0.0;
    return value;
}

std::string chartSeriesJson(const QStringList& sensors, const std::vector<ChartRow>& rows, TempUnitSetting shown,
                            int decimalCount, const std::function<QString(const QString& id)>& label)
{
    // One pass over the rows, each point to its sensor's series, in row order.
    std::vector<nlohmann::ordered_json> series(static_cast<std::size_t>(sensors.size()),
                                               nlohmann::ordered_json::array());
    std::vector<std::vector<std::int64_t>> readings(static_cast<std::size_t>(sensors.size()));
    std::vector<bool> grouped(static_cast<std::size_t>(sensors.size()), false);
    QHash<QString, std::size_t> index;
    // Inserted back to front, so a repeated id ends up mapped to its first position, and rows of
    // unlisted sensors are skipped below.
    for (qsizetype i = sensors.size() - 1; i >= 0; --i)
        index.insert(sensors[i], static_cast<std::size_t>(i)); // the first of repeated ids wins
    for (const ChartRow& row : rows) {
        const auto it = index.constFind(row.sensor);
        if (it == index.constEnd())
            continue;
        const double v = chartValue(row.temperature, row.unit, shown, decimalCount);
        nlohmann::ordered_json point = nlohmann::ordered_json::array();
        point.push_back(row.javascriptMs);
        // Whole values inside ±9e15 are written as integers: 21.0 becomes 21, while 21.5 stays
        // 21.5.
        if (std::trunc(v) == v && std::fabs(v) < 9.0e15)
            point.push_back(static_cast<std::int64_t>(v));
        else
            point.push_back(v);
        series[*it].push_back(std::move(point));
        readings[*it].push_back(row.readings);
        // One grouped point is enough to emit the series' whole readings array.
        if (row.readings > 1)
            grouped[*it] = true;
    }
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (qsizetype i = 0; i < sensors.size(); ++i) {
        const QString& id = sensors[i];
        // A repeated id keeps only its first entry, which holds all its rows.
        if (doc.contains(id.toStdString()))
            continue;
        const QString name = label ? label(id) : QString();
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["label"] = (name.isEmpty() ? id : name).toStdString();
        entry["data"] = std::move(series[static_cast<std::size_t>(i)]);
        if (grouped[static_cast<std::size_t>(i)])
            entry["readings"] = std::move(readings[static_cast<std::size_t>(i)]);
        doc[id.toStdString()] = std::move(entry);
    }
    // Compact output with non-ASCII escaped; invalid UTF-8 is replaced instead of throwing.
    return escapeMarkupInJson(doc.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace));
}

} // namespace ha::web
