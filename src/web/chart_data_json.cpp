/*
 * Builds the chart answer for a time span: it opens its own database connection from the settings,
 * fetches a decimated series and turns it into chart JSON. A missing local file, a failed
 * connection or an empty series each get a fixed answer instead.
 */
#include "web/chart_data_json.h"

#include "storage/chart_decimation.h"
#include "web/chart_json.h"
#include "web/web_answers.h"

#include <QFileInfo>

namespace ha::web {

ChartAnswer ChartDataJson(std::int64_t from, std::int64_t to, const Settings& settings, const QString& localDatabase,
                          const std::function<QString(const QString& id)>& label)
{
    const ConnectionSettings connection = ConnectionSettings::fromSettings(settings, localDatabase);
    // Opening a missing SQLite file would create an empty database.
    if (connection.backend == DatabaseBackend::Local && !QFileInfo(localDatabase).isFile())
        return {notConnectedChartAnswer(), true};
    DbConnection conn(connection);
    if (conn.SessionConnect() != kConnected)
        return {notConnectedChartAnswer(), true};

    // A bounded number of points a sensor, whatever the span.
    const DecimatedChart series = decimatedChart(conn, chartMinDate(from), chartMaxDate(to), kWebChartPointsPerSensor);
    // A query failure returns the status text as the answer with the flag false; every other path
    // sets it true.
    if (!series.ok)
        return {series.status.toStdString(), false};
    if (series.points.empty())
        return {noResultsChartAnswer(from, to), true};
    std::vector<ChartRow> rows;
    rows.reserve(series.points.size());
    // Copies each decimated point into the row form chartSeriesJson reads.
    for (const ChartPoint& p : series.points)
        rows.push_back({p.sensor, p.temperature, p.javascriptMs, p.unit, p.readings});
    return {chartSeriesJson(series.sensors, rows, settings.tempUnit, settings.decimalCount(), label), true};
}

} // namespace ha::web
