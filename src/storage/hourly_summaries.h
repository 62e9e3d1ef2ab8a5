#pragma once

// Keeping the hourly summaries (hourly_statements.h) in step with the
// measurement table: each reading is added to its hour in the transaction
// that inserts it, deletions recompute the hours they touch, and a database
// whose summaries are missing, of another layout or out of step (readings
// written by an older version or another program) gets them rebuilt, a
// stretch of hours at a time so that readings can be written in between.
//
// Queries use the summaries only while the state row says they are ready;
// until then they run the plain statements on the readings.

#include "storage/db_connection.h"
#include "storage/hourly_statements.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <vector>

namespace ha {

// A period split into the whole hours strictly inside it (from the summaries)
// and the partial hours at its ends (from the readings). An hour counts as
// whole only when every time that falls into it lies strictly between the
// bounds, so the split is exact with the bounds included or not.
struct HourSplit {
    qint64 lohour = 0; // first whole hour
    qint64 hihour = -1; // last whole hour
    double loedge = 0; // a little after the start of lohour: the low partial hours lie before it
    double hiedge = 0; // a little before the end of hihour: the high ones lie after it
    bool hasWholeHours() const { return lohour <= hihour; }
    // :lohour, :hihour, :loedge, :hiedge, :lostart, :hiend, :mindate, :maxdate
    SqlParams params(double mindate, double maxdate) const;
};
HourSplit splitHours(double mindate, double maxdate);

// Whether temp_sensors_hourly exists (asked until the answer is yes).
bool hourlyTablesPresent(DbConnection& conn);
// Creates the summary tables when the measurement table exists. Returns
// false when it does not (nothing to summarise) or on an error (`error`).
bool ensureHourlyTables(DbConnection& conn, QString* error = nullptr);
// The summaries are complete and of this program's layout.
bool hourlySummariesReady(DbConnection& conn);

// Runs one of the statements with the parameters it names (others given are
// left out); null on failure, with conn.lastError() set.
QSqlQuery* runHourly(DbConnection& conn, HourlySql statement, const SqlParams& params);

// Adds one reading to its hour; call inside the transaction of its insert.
bool addToHour(DbConnection& conn, const QString& sensor, const QString& unit, double temperature,
               double dayNumber);

// The hours of `sensor` and `unit` whose range holds `value` (a superset of
// the hours that hold a reading of exactly that value).
bool hoursHolding(DbConnection& conn, const QString& sensor, const QString& unit, double value,
                  std::vector<qint64>* hours);
// Recomputes these hours of `sensor` and `unit` from the readings (an hour
// left without readings loses its row). Inside the caller's transaction.
bool recomputeHours(DbConnection& conn, const QString& sensor, const QString& unit,
                    const std::vector<qint64>& hours);

// Totals of the readings and of the summaries, to tell whether they agree.
struct HourlyTotals {
    qint64 readings = 0;
    double sum = 0;
    double firstTime = 0;
    double lastTime = 0;
    bool operator==(const HourlyTotals&) const = default;
};
bool rawTotals(DbConnection& conn, HourlyTotals* totals);
bool summaryTotals(DbConnection& conn, HourlyTotals* totals);
// Same count and times, and sums equal but for rounding.
bool totalsAgree(const HourlyTotals& raw, const HourlyTotals& summaries);

// Marks the summaries ready or not (one row of temp_sensors_hourly_state).
bool setHourlyState(DbConnection& conn, bool ready);

// The check at connect and the rebuild, step by step:
//
//   HourlyRebuild rebuild(log);
//   if (rebuild.start(conn))
//       while (rebuild.step(conn)) { /* write readings in between */ }
//
// `log` receives the progress lines.
class HourlyRebuild {
public:
    static constexpr qint64 kHoursPerStep = 24 * 7;

    explicit HourlyRebuild(std::function<void(const QString&)> log = {}) : log_(std::move(log)) {}

    // Makes the tables, checks them, and when they must be rebuilt marks them
    // not ready and plans the work. Returns true when steps are to follow.
    bool start(DbConnection& conn);
    // Rebuilds the next stretch of hours; at the end checks the result and
    // marks the summaries ready. Returns true while more steps remain.
    bool step(DbConnection& conn);

    bool running() const { return running_; }
    // The last failure, empty when none.
    const QString& error() const { return error_; }

private:
    bool fail(DbConnection& conn, const QString& what);
    bool finish(DbConnection& conn);
    void log(const QString& text) const;

    std::function<void(const QString&)> log_;
    bool running_ = false;
    bool retried_ = false;
    qint64 firstHour_ = 0;
    qint64 lastHour_ = 0;
    qint64 nextHour_ = 0;
    qint64 readings_ = 0;
    int reportedTenth_ = 0;
    QElapsedTimer clock_;
    QString error_;
};

} // namespace ha
