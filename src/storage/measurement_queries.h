#pragma once

// The queries on the measurement table, returning rows. Callable from any
// thread on that thread's own DbConnection:
//
//   DbConnection conn(ConnectionSettings::fromSettings(*model.snapshot(), file));
//   if (conn.SessionConnect() == kConnected) {
//       ChartSeries chart = chartSeries(conn, minDay, maxDay);      // web chart
//       SummaryResult s = MinMAxAVg(conn, minDay, maxDay, "C");     // statistics
//   }
//
// Bounds are day numbers (storage/day_number.h). Every function first returns
// at once when the connection is not connected; none raises. `status` is the
// number of rows as decimal text on success, else the driver's message.

#include "storage/db_connection.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace ha {

// One row of `temp_sensors`.
struct MeasurementRow {
    QString sensor;
    double temperature = 0;
    double dateTime = 0; // day number
    QString unit;
};

// InsertRecord: "Inserted temperature measurement to: <back-end> at <time>",
// "NOT connected to database", or the driver's message.
struct InsertResult {
    bool ok = false;
    QString status;
};
// With the hourly summaries the reading and its hour are written in one
// transaction: both or neither.
InsertResult InsertRecord(DbConnection& conn, const QString& id, const QString& units, double temperature,
                          double datetimes);

// Readings written in one transaction, all or none (on failure the status
// is the driver's message); the status of success is InsertRecord's.
struct Reading {
    QString id;
    QString unit;
    double temperature = 0;
    double dayNumber = 0;
};
InsertResult InsertRecords(DbConnection& conn, const std::vector<Reading>& readings);
QString insertedText(DatabaseBackend backend, const QTime& at);

// The statistics filter, thinned by the length of the period: one row per
// sensor and minute (under 30 days), hour (under 90) or day; SQL Server
// returns every row strictly inside the bounds.
struct FilterResult {
    bool ok = false;
    QString status;
    std::vector<MeasurementRow> rows; // ordered by time
};
FilterResult FilterSensorsByDate(DbConnection& conn, double mindates, double maxdates);

// Average, minimum and maximum per sensor of the rows of `unit` ("C" or "F")
// strictly inside the bounds.
// Whole hours come from the hourly summaries when they are ready, the rest
// from the readings; the results are those of the plain statement.
struct SensorSummary {
    QString sensor;
    double average = 0;
    double minimum = 0;
    double maximum = 0;
    qint64 readings = 0; // from the summaries; 0 (unknown) from the plain statement
};
struct SummaryResult {
    bool ok = false;
    QString status;
    std::vector<SensorSummary> rows;
};
SummaryResult MinMAxAVg(DbConnection& conn, double mindates, double maxdates, const QString& unit);

// The first and last time in the table; unset when the table is empty (the
// caller keeps what it had).
struct DateRange {
    bool ok = false;
    QString status;
    std::optional<double> FMaxDate;
    std::optional<double> FMinDate;
};
DateRange MinMaxDate(DbConnection& conn);

// Both return "" on success, else the driver's message.
QString DeleteSensor(DbConnection& conn, const QString& sensor);
// Every row of that sensor and unit with exactly that temperature, at any time.
QString DeleteMinMaxValue(DbConnection& conn, const QString& sensor, double value, const QString& unit);

// The web chart's series for [mindate, maxdate]: the sensors present (in the
// server's order) and the points, thinned by the length of the period.
struct ChartPoint {
    QString sensor;
    double temperature = 0;
    qint64 javascriptMs = 0; // milliseconds since 1970-01-01, the point's x value
    double dateTime = 0;     // day number
    QString unit;
    qint64 readings = 1;     // how many readings the point stands for
};
struct ChartSeries {
    bool ok = false;
    QString status; // number of points, or the driver's message
    QStringList sensors;
    std::vector<ChartPoint> points;
};
ChartSeries chartSeries(DbConnection& conn, double mindate, double maxdate);

} // namespace ha
