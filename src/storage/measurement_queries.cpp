/*
 * Runs the measurement-table statements on a caller's DbConnection and turns the result rows into
 * plain structs, whose status is either the row count as text or the connection's last error.
 * Inserts and deletions keep the hourly summaries in step whenever hourlyTablesPresent reports
 * them, running the reading and its hour change in one transaction so that a failure rolls both
 * back. The filter and the chart pick a statement variant from the number of whole days in the
 * period. The summary tries the hourly summaries first and falls back to the plain MinMaxAvg
 * statement.
 */
#include "storage/measurement_queries.h"

#include "config/date_time_text.h"
#include "storage/day_number.h"
#include "storage/hourly_summaries.h"

#include <QSqlRecord>

#include <cmath>
#include <functional>

namespace ha {

namespace {

// Named bounds shared by the filter, summary and chart statements.
SqlParams bounds(double mindate, double maxdate)
{
    return {{QStringLiteral("mindate"), mindate}, {QStringLiteral("maxdate"), maxdate}};
}

// A column found by name (positions differ between the statement variants).
int column(const QSqlRecord& record, std::initializer_list<const char*> names)
{
    // Names are tried in order and the first one present wins. The result is -1 when none is
    // present, and the caller then leaves that field at its default.
    for (const char* name : names) {
        const int i = record.indexOf(QLatin1String(name));
        if (i >= 0)
            return i;
    }
    return -1;
}

} // namespace

QString insertedText(DatabaseBackend backend, const QTime& at)
{
    // The success status of every insert: the fixed text, the back-end's display text, " at " and
    // the time as text.
    return QStringLiteral("Inserted temperature measurement to: ") + databaseBackendText(backend)
        + QStringLiteral(" at ") + TimeToStr(at);
}

namespace {

// The insert as written, and the reading's hour when the summaries exist.
bool insertReading(DbConnection& conn, bool withHours, const QString& id, const QString& units, double temperature,
                   double datetimes)
{
    // A null query means the statement failed; its message stays in conn.lastError() for
    // InsertRecords to report.
    QSqlQuery* q = conn.run(Statement::Insert, {{QStringLiteral("idsensors"), id},
                                                {QStringLiteral("datetimes"), datetimes},
                                                {QStringLiteral("temperature"), temperature},
                                                {QStringLiteral("unit"), units}});
    if (!q)
        return false;
    // Ends the insert's result before addToHour runs its own statements on the same connection.
    q->finish();
    // Without summaries the insert alone decides success. With them, a failed hour update fails
    // the reading, and InsertRecords then rolls back the whole batch.
    return !withHours || addToHour(conn, id, units, temperature, datetimes);
}

} // namespace

InsertResult InsertRecord(DbConnection& conn, const QString& id, const QString& units, double temperature,
                          double datetimes)
{
    // A single reading goes through the batch path, so it follows the same transaction rule.
    return InsertRecords(conn, {{id, units, temperature, datetimes}});
}

InsertResult InsertRecords(DbConnection& conn, const std::vector<Reading>& readings)
{
    if (!conn.isConnected())
        return {false, kNotConnectedText};
    // Checked once per call, so every reading in the batch is treated the same way.
    const bool withHours = hourlyTablesPresent(conn);
    // A lone reading without summaries is one statement, as it always was.
    const bool transaction = withHours || readings.size() > 1;
    // For example, one reading without summaries runs with no explicit transaction, while two
    // readings, or any reading with summaries, run inside begin/commit.
    if (transaction && !conn.begin())
        return {false, conn.lastError()};
    for (const Reading& r : readings) {
        if (!insertReading(conn, withHours, r.id, r.unit, r.temperature, r.dayNumber)) {
            // The message is taken before the rollback, which issues further driver calls.
            const QString error = conn.lastError();
            if (transaction)
                conn.rollback();
            return {false, error};
        }
    }
    // A failed commit is also rolled back, and the commit's message is returned.
    if (transaction && !conn.commit()) {
        const QString error = conn.lastError();
        conn.rollback();
        return {false, error};
    }
    // The time in the message is the current local time, not the readings' own times.
    return {true, insertedText(conn.backend(), QTime::currentTime())};
}

FilterResult FilterSensorsByDate(DbConnection& conn, double mindates, double maxdates)
{
    FilterResult result;
    if (!conn.isConnected())
        return result;
    // The variant depends on the whole days between the bounds, so a longer span yields fewer,
    // coarser rows.
    const Statement statement = filterStatementFor(wholeDaysBetween(mindates, maxdates));
    QSqlQuery* q = conn.run(statement, bounds(mindates, maxdates));
    if (!q) {
        result.status = conn.lastError();
        return result;
    }
    // The first four columns are sensor, temperature, time and unit everywhere.
    while (q->next())
        result.rows.push_back({q->value(0).toString(), q->value(1).toDouble(), q->value(2).toDouble(),
                               q->value(3).toString()});
    q->finish();
    result.ok = true;
    // For example, 42 rows give the status "42"; an empty period gives "0" with ok set.
    result.status = QString::number(result.rows.size());
    return result;
}

namespace {

// The summary from the hourly summaries and the partial hours; unset when
// the period holds no whole hour (the plain statement is as quick then).
std::optional<SummaryResult> summaryFromHours(DbConnection& conn, double mindates, double maxdates,
                                              const QString& unit)
{
    // Divides the period into whole hours and the partial hours at either end.
    const HourSplit split = splitHours(mindates, maxdates);
    // Either condition failing yields nullopt, and the caller then runs the plain statement.
    if (!split.hasWholeHours() || !hourlySummariesReady(conn))
        return std::nullopt;
    SqlParams params = split.params(mindates, maxdates);
    // The hourly statement takes the same unit under three parameter names.
    for (const char* name : {"unit", "unit2", "unit3"})
        params.emplace_back(QLatin1String(name), unit);
    SummaryResult result;
    // A failed run still returns a result rather than nullopt, so MinMAxAVg reports the error
    // instead of falling back.
    QSqlQuery* q = runHourly(conn, HourlySql::Summary, params);
    if (!q) {
        result.status = conn.lastError();
        return result;
    }
    while (q->next()) {
        const qint64 n = q->value(1).toLongLong();
        // Column 2 divided by column 1's count gives the average. For example, 63.0 over 3
        // readings gives 21.0, and a count of 0 gives 0.0 instead of dividing.
        result.rows.push_back({q->value(0).toString(), n > 0 ? q->value(2).toDouble() / double(n) : 0.0,
                               q->value(3).toDouble(), q->value(4).toDouble(), n});
    }
    q->finish();
    result.ok = true;
    result.status = QString::number(result.rows.size());
    return result;
}

} // namespace

SummaryResult MinMAxAVg(DbConnection& conn, double mindates, double maxdates, const QString& unit)
{
    SummaryResult result;
    if (!conn.isConnected())
        return result;
    // Any value returned here, including an error result, ends the call.
    if (std::optional<SummaryResult> fromHours = summaryFromHours(conn, mindates, maxdates, unit))
        return *std::move(fromHours);
    SqlParams params = bounds(mindates, maxdates);
    params.emplace_back(QStringLiteral("unit"), unit);
    QSqlQuery* q = conn.run(Statement::MinMaxAvg, params);
    if (!q) {
        result.status = conn.lastError();
        return result;
    }
    // The plain statement's columns are sensor, average, minimum and maximum; readings stays 0.
    while (q->next())
        result.rows.push_back(
            {q->value(0).toString(), q->value(1).toDouble(), q->value(2).toDouble(), q->value(3).toDouble()});
    q->finish();
    result.ok = true;
    result.status = QString::number(result.rows.size());
    return result;
}

DateRange MinMaxDate(DbConnection& conn)
{
    DateRange result;
    if (!conn.isConnected())
        return result;
    // Column 0 is the latest time and column 1 the earliest.
    QSqlQuery* q = conn.run(Statement::MinMaxDate, {});
    if (!q) {
        result.status = conn.lastError();
        return result;
    }
    int count = 0;
    // At most one row is read. Null columns leave the optionals unset, so "1" can come back with
    // no dates; no row at all gives "0".
    if (q->next()) {
        ++count;
        if (!q->isNull(0))
            result.FMaxDate = q->value(0).toDouble();
        if (!q->isNull(1))
            result.FMinDate = q->value(1).toDouble();
    }
    q->finish();
    result.ok = true;
    result.status = QString::number(count);
    return result;
}

namespace {

// Runs `work` in a transaction when the hourly summaries exist (the deletion
// and the hours it touches change together), else on its own.
QString deleting(DbConnection& conn, const std::function<bool(bool withHours)>& work)
{
    if (!conn.isConnected())
        return {};
    const bool withHours = hourlyTablesPresent(conn);
    // Without summaries the work runs with no explicit transaction.
    if (!withHours)
        return work(false) ? QString() : conn.lastError();
    if (!conn.begin())
        return conn.lastError();
    // A failure in the work or in the commit rolls back, and the message is taken before the
    // rollback.
    if (!work(true) || !conn.commit()) {
        const QString error = conn.lastError();
        conn.rollback();
        return error;
    }
    return {};
}

} // namespace

QString DeleteSensor(DbConnection& conn, const QString& sensor)
{
    return deleting(conn, [&](bool withHours) {
        // The sensor's readings are deleted first, then its hourly rows within the same
        // transaction.
        QSqlQuery* q = conn.run(Statement::DeleteSensor, {{QStringLiteral("sensor"), sensor}});
        if (!q)
            return false;
        q->finish();
        if (!withHours)
            return true;
        q = runHourly(conn, HourlySql::DeleteSensorHours, {{QStringLiteral("sensor"), sensor}});
        if (q)
            q->finish();
        return q != nullptr;
    });
}

QString DeleteMinMaxValue(DbConnection& conn, const QString& sensor, double value, const QString& unit)
{
    return deleting(conn, [&](bool withHours) {
        std::vector<qint64> hours;
        // The hours that hold the value are collected before the delete, while the matching
        // readings can still be found.
        if (withHours && !hoursHolding(conn, sensor, unit, value, &hours))
            return false;
        QSqlQuery* q = conn.run(Statement::DeleteMinMaxValue, {{QStringLiteral("value"), value},
                                                               {QStringLiteral("sensor"), sensor},
                                                               {QStringLiteral("unit"), unit}});
        if (!q)
            return false;
        q->finish();
        // The collected hours are handed to recomputeHours after the readings are gone.
        return !withHours || recomputeHours(conn, sensor, unit, hours);
    });
}

ChartSeries chartSeries(DbConnection& conn, double mindate, double maxdate)
{
    ChartSeries result;
    if (!conn.isConnected())
        return result;
    // First query: the sensors present in the period.
    QSqlQuery* q = conn.run(Statement::ChartSensors, bounds(mindate, maxdate));
    if (!q) {
        result.status = conn.lastError();
        return result;
    }
    while (q->next())
        result.sensors << q->value(0).toString();
    q->finish();

    // Second query: the points, using a variant chosen by the whole days in the period, as the
    // filter does.
    q = conn.run(chartStatementFor(wholeDaysBetween(mindate, maxdate)), bounds(mindate, maxdate));
    if (!q) {
        result.status = conn.lastError();
        return result;
    }
    // The date, hour and minute columns only serve the grouping.
    const QSqlRecord record = q->record();
    // Sensor, temperature and milliseconds sit at fixed positions in every variant. The time and
    // unit columns are found by name because their positions, or their presence, differ.
    const int sensor = 2, temperature = 3, ms = 4;
    const int dateTime = column(record, {"datetimes", "date_time"});
    const int unit = column(record, {"unit"});
    QString lastSensor, lastUnit; // shared copies instead of one string per row
    while (q->next()) {
        ChartPoint p;
        const QString id = q->value(sensor).toString();
        // Assigning only on change lets consecutive points of one sensor share a single implicitly
        // shared QString. The saving depends on the rows arriving grouped by sensor.
        if (id != lastSensor)
            lastSensor = id;
        p.sensor = lastSensor;
        p.temperature = q->value(temperature).toDouble();
        // Rounded to the nearest integer, so 1234.6 becomes 1235.
        p.javascriptMs = std::llround(q->value(ms).toDouble()); // too large for an int
        if (dateTime >= 0)
            p.dateTime = q->value(dateTime).toDouble();
        if (unit >= 0) {
            const QString u = q->value(unit).toString();
            if (u != lastUnit)
                lastUnit = u;
            p.unit = lastUnit;
        }
        result.points.push_back(std::move(p));
    }
    q->finish();
    result.ok = true;
    // The point count, not the sensor count.
    result.status = QString::number(result.points.size());
    return result;
}

} // namespace ha
