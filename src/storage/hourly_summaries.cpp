/*
 * Keeps the hourly summaries beside the measurement table through the statements of
 * hourly_statements.h, running each one through runHourly, which binds only the parameters its
 * text names. Single readings enter their hour through addToHour, while hoursHolding and
 * recomputeHours rebuild the hours a deletion touches. HourlyRebuild compares the totals of
 * readings and summaries, marks the summaries not ready, remakes them a stretch of hours per
 * transaction, checks again and only then marks them ready. The per-connection flag for the tables
 * is shared through DbConnection::hourlyTables, and the state row decides whether queries may use
 * the summaries.
 */
#include "storage/hourly_summaries.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace ha {

namespace {

// A little more than an hour's edges, so that the time range surely holds
// every reading of the hour; the hour test then makes the selection exact.
constexpr double kEdgePad = 1e-6;

// The range is padded outwards on both sides: hour 48 gives 48/24 − 1e-6 = 1.999999 to 49/24 +
// 1e-6, so a reading whose day number rounds onto an edge is still fetched, and the statement's
// own hour test drops the neighbours' readings.
double hourStart(qint64 hour) { return double(hour) / 24.0 - kEdgePad; }
double hourEnd(qint64 hour) { return double(hour + 1) / 24.0 + kEdgePad; }

// Whether `text` names the parameter (":name" not followed by more of a name).
bool names(const QString& text, const QString& name)
{
    // A match counts only when the character after the needle cannot continue a name: looking for
    // ":unit" in "… :unit2 …" finds ":unit2", sees '2' and searches on from the next position.
    const QString needle = QLatin1Char(':') + name;
    for (qsizetype at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + 1)) {
        const qsizetype end = at + needle.size();
        if (end >= text.size() || !(text[end].isLetterOrNumber() || text[end] == u'_'))
            return true;
    }
    return false;
}

// A statement's text and the parameter names it holds, made once: they are
// asked for with every reading.
struct Prepared {
    // The text is empty when the back-end has no such statement; runHourly reports that as a
    // failure.
    QString text;
    // Holds each name of kNames the text uses, in kNames order, and is used to drop parameters the
    // statement does not bind.
    QStringList names;
};

const Prepared& cachedStatement(DatabaseBackend backend, HourlySql statement)
{
    // Relies on the enum's values running without gaps from 0 to RawBuckets, since statements
    // index the array directly.
    constexpr int kStatements = int(HourlySql::RawBuckets) + 1;
    using Texts = std::array<Prepared, kStatements>;
    // A function-local static, built on first use for every back-end and statement, so the text
    // search in names() runs once and not per reading.
    static const std::array<Texts, 3> texts = [] {
        // Both "unit" and "unit2" are listed; names() tells them apart by the character after the
        // name.
        static const char* const kNames[] = {"idsensors", "unit", "unit2", "unit3", "hour", "t1", "t2", "t3", "d1",
                                             "d2", "version", "ready", "lohour", "hihour", "from", "to", "sensor",
                                             "low", "high", "mindate", "maxdate", "loedge", "hiedge", "lostart",
                                             "hiend", "origin", "scale"};
        std::array<Texts, 3> all;
        const DatabaseBackend backends[] = {DatabaseBackend::MySQL, DatabaseBackend::MSSQL, DatabaseBackend::Local};
        for (int b = 0; b < 3; ++b)
            for (int s = 0; s < kStatements; ++s) {
                Prepared& p = all[size_t(b)][size_t(s)];
                p.text = hourlyStatement(backends[b], HourlySql(s));
                for (const char* name : kNames)
                    if (names(p.text, QLatin1String(name)))
                        p.names << QLatin1String(name);
            }
        return all;
    }();
    // Any back-end other than MySQL and SQL Server uses the Local column.
    const int b = backend == DatabaseBackend::MySQL ? 0 : backend == DatabaseBackend::MSSQL ? 1 : 2;
    return texts[size_t(b)][size_t(statement)];
}

// A fixed locale keeps the log lines the same on every machine: 1234567 becomes "1,234,567".
QString number(qint64 n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

} // namespace

HourSplit splitHours(double mindate, double maxdate)
{
    HourSplit split;
    // The hours holding the bounds are always left to the readings, so only hours strictly between
    // them count as whole. Example: mindate 2.01 is hour floor(48.24) = 48 and maxdate 2.5 is hour
    // 60, giving whole hours 49..59. When both bounds fall into one hour or two neighbouring ones,
    // lohour exceeds hihour and there are no whole hours.
    split.lohour = hourNumber(mindate) + 1;
    split.hihour = hourNumber(maxdate) - 1;
    // The edges are pulled 1e-6 inward, so a reading near the start of hour 49 or the end of hour
    // 59 is never counted both from the summaries and from the readings.
    split.loedge = double(split.lohour) / 24.0 + kEdgePad;
    split.hiedge = double(split.hihour + 1) / 24.0 - kEdgePad;
    return split;
}

SqlParams HourSplit::params(double mindate, double maxdate) const
{
    // lostart and hiend are the first whole hour and the hour after the last, as doubles.
    return {{QStringLiteral("lohour"), lohour},          {QStringLiteral("hihour"), hihour},
            {QStringLiteral("loedge"), loedge},          {QStringLiteral("hiedge"), hiedge},
            {QStringLiteral("lostart"), double(lohour)}, {QStringLiteral("hiend"), double(hihour + 1)},
            {QStringLiteral("mindate"), mindate},        {QStringLiteral("maxdate"), maxdate}};
}

QSqlQuery* runHourly(DbConnection& conn, HourlySql statement, const SqlParams& params)
{
    const Prepared& prepared = cachedStatement(conn.backend(), statement);
    if (prepared.text.isEmpty()) {
        conn.fail(QStringLiteral("prepare"), QStringLiteral("No such statement for %1").arg(protocolName(conn.backend())));
        return nullptr;
    }
    // Filtering lets callers pass one shared list, such as HourSplit::params, to statements that
    // each use only part of it.
    SqlParams used;
    used.reserve(params.size());
    for (const auto& p : params)
        if (prepared.names.contains(p.first))
            used.push_back(p);
    return conn.runText(prepared.text, used);
}

namespace {

bool scalarInt(DbConnection& conn, HourlySql statement, qint64* value)
{
    // A statement that returns no row reads as 0, which RawTablePresent and HourlyPresent both
    // treat as "absent".
    QSqlQuery* q = runHourly(conn, statement, {});
    if (!q)
        return false;
    *value = q->next() ? q->value(0).toLongLong() : 0;
    q->finish();
    return true;
}

} // namespace

bool hourlyTablesPresent(DbConnection& conn)
{
    if (const std::optional<bool> known = conn.hourlyTables())
        return *known;
    if (!conn.isConnected())
        return false;
    qint64 present = 0;
    if (!scalarInt(conn, HourlySql::HourlyPresent, &present))
        return false; // unknown: asked again next time
    // Only a yes is kept: the recording worker may make the tables while
    // this connection is open, and a deletion must then keep them in step.
    if (present > 0)
        conn.setHourlyTables(true);
    return present > 0;
}

bool ensureHourlyTables(DbConnection& conn, QString* error)
{
    qint64 raw = 0;
    // A missing measurement table returns false with `error` left empty, which is how start tells
    // "nothing to summarise" from a failure.
    if (!scalarInt(conn, HourlySql::RawTablePresent, &raw)) {
        if (error)
            *error = conn.lastError();
        return false;
    }
    if (raw == 0)
        return false;
    // The create statements take no parameters, so they run straight from hourlyStatement instead
    // of the cache.
    if (!conn.execText(hourlyStatement(conn.backend(), HourlySql::CreateHourly), error)
        || !conn.execText(hourlyStatement(conn.backend(), HourlySql::CreateState), error))
        return false;
    conn.setHourlyTables(true);
    return true;
}

bool hourlySummariesReady(DbConnection& conn)
{
    if (!hourlyTablesPresent(conn))
        return false;
    QSqlQuery* q = runHourly(conn, HourlySql::ReadState, {});
    if (!q)
        return false;
    bool ready = false;
    // No state row, another layout version or a ready value other than 1 all mean not ready, so
    // queries fall back to the readings.
    if (q->next())
        ready = q->value(0).toInt() == kHourlyLayoutVersion && q->value(1).toInt() == 1;
    q->finish();
    return ready;
}

bool setHourlyState(DbConnection& conn, bool ready)
{
    const SqlParams params{{QStringLiteral("version"), kHourlyLayoutVersion}, {QStringLiteral("ready"), ready ? 1 : 0}};
    // Update first and insert only when no row changed, so the state stays a single row once
    // created.
    QSqlQuery* q = runHourly(conn, HourlySql::UpdateState, params);
    if (!q)
        return false;
    const int changed = q->numRowsAffected();
    q->finish();
    if (changed > 0)
        return true;
    q = runHourly(conn, HourlySql::InsertState, params);
    if (!q)
        return false;
    q->finish();
    return true;
}

bool addToHour(DbConnection& conn, const QString& sensor, const QString& unit, double temperature, double dayNumber)
{
    // The temperature and day number are passed several times because the statement names each
    // occurrence separately (t1..t3, d1..d2) rather than reusing one parameter.
    const SqlParams params{{QStringLiteral("idsensors"), sensor},  {QStringLiteral("unit"), unit},
                           {QStringLiteral("hour"), hourNumber(dayNumber)}, {QStringLiteral("t1"), temperature},
                           {QStringLiteral("t2"), temperature},    {QStringLiteral("t3"), temperature},
                           {QStringLiteral("d1"), dayNumber},      {QStringLiteral("d2"), dayNumber}};
    QSqlQuery* q = runHourly(conn, HourlySql::Upsert, params);
    if (!q)
        return false;
    const int changed = q->numRowsAffected();
    q->finish();
    // On the other back-ends Upsert alone creates or extends the hour's row.
    if (conn.backend() != DatabaseBackend::MSSQL || changed > 0)
        return true;
    // SQL Server: the hour had no row yet.
    q = runHourly(conn, HourlySql::InsertHour, params);
    if (!q)
        return false;
    q->finish();
    return true;
}

bool hoursHolding(DbConnection& conn, const QString& sensor, const QString& unit, double value,
                  std::vector<qint64>* hours)
{
    // Passing the value as both low and high asks for rows whose lowest is at most and highest at
    // least that value. Results are appended, so earlier contents of `hours` are kept.
    QSqlQuery* q = runHourly(conn, HourlySql::HoursHolding, {{QStringLiteral("sensor"), sensor},
                                                              {QStringLiteral("unit"), unit},
                                                              {QStringLiteral("low"), value},
                                                              {QStringLiteral("high"), value}});
    if (!q)
        return false;
    while (q->next())
        hours->push_back(q->value(0).toLongLong());
    q->finish();
    return true;
}

bool recomputeHours(DbConnection& conn, const QString& sensor, const QString& unit, const std::vector<qint64>& hours)
{
    for (const qint64 hour : hours) {
        // Deleting first means an hour whose last reading was removed ends with no row at all,
        // since the recompute finds nothing to insert.
        QSqlQuery* q = runHourly(conn, HourlySql::DeleteSensorHour, {{QStringLiteral("sensor"), sensor},
                                                                      {QStringLiteral("unit"), unit},
                                                                      {QStringLiteral("hour"), hour}});
        // On failure the loop stops at once and leaves the rollback to the caller's transaction.
        if (!q)
            return false;
        q->finish();
        q = runHourly(conn, HourlySql::RecomputeSensorHour,
                      {{QStringLiteral("sensor"), sensor}, {QStringLiteral("unit"), unit},
                       {QStringLiteral("from"), hourStart(hour)}, {QStringLiteral("to"), hourEnd(hour)},
                       {QStringLiteral("hour"), hour}});
        if (!q)
            return false;
        q->finish();
    }
    return true;
}

namespace {

bool totals(DbConnection& conn, HourlySql statement, HourlyTotals* t)
{
    QSqlQuery* q = runHourly(conn, statement, {});
    if (!q)
        return false;
    *t = {};
    if (q->next()) {
        t->readings = q->value(0).toLongLong();
        t->sum = q->value(1).toDouble();
        t->firstTime = q->value(2).toDouble();
        t->lastTime = q->value(3).toDouble();
    }
    q->finish();
    return true;
}

} // namespace

bool rawTotals(DbConnection& conn, HourlyTotals* t) { return totals(conn, HourlySql::RawTotals, t); }
bool summaryTotals(DbConnection& conn, HourlyTotals* t) { return totals(conn, HourlySql::HourlyTotals, t); }

bool totalsAgree(const HourlyTotals& raw, const HourlyTotals& summaries)
{
    if (raw.readings != summaries.readings)
        return false;
    if (raw.readings == 0)
        return true;
    // Sums taken in another order differ in the last bits, which must not
    // look like a change: a billionth a reading is allowed. Readings added or
    // removed always show in the count or the times; a changed value shows
    // unless it is smaller than that allowance.
    const double allowance = 1e-9 * double(raw.readings) + 1e-9;
    return raw.firstTime == summaries.firstTime && raw.lastTime == summaries.lastTime
        && std::fabs(raw.sum - summaries.sum) <= allowance;
}

void HourlyRebuild::log(const QString& text) const
{
    if (log_)
        log_(QStringLiteral("Hourly summaries: ") + text);
}

bool HourlyRebuild::fail(DbConnection& conn, const QString& what)
{
    // Clearing running_ makes the next step() return false, which ends the caller's loop.
    error_ = conn.lastError();
    running_ = false;
    log(what + QStringLiteral(" failed (") + error_ + QStringLiteral("); the readings are queried directly"));
    return false;
}

bool HourlyRebuild::start(DbConnection& conn)
{
    // retried_ is deliberately not reset here, because finish() calls start() for its one retry.
    error_.clear();
    running_ = false;
    if (!conn.isConnected())
        return false;
    QString error;
    if (!ensureHourlyTables(conn, &error)) {
        if (!error.isEmpty()) {
            error_ = error;
            log(QStringLiteral("cannot create the tables (") + error + QLatin1Char(')'));
        }
        return false;
    }
    HourlyTotals raw, summaries;
    if (!rawTotals(conn, &raw) || !summaryTotals(conn, &summaries))
        return fail(conn, QStringLiteral("the check"));
    const bool ready = hourlySummariesReady(conn);
    // Nothing to do: the caller gets false and runs no steps.
    if (ready && totalsAgree(raw, summaries))
        return false;

    if (raw.readings > 0)
        log(QStringLiteral("rebuilding from %1 readings (%2)")
            .arg(number(raw.readings),
                 ready ? QStringLiteral("%1 of them summarised").arg(number(summaries.readings))
                       : QStringLiteral("not ready")));
    clock_.start();
    readings_ = raw.readings;
    reportedTenth_ = 0;
    // With no readings the range is 0..−1, so DeleteOutside removes every summary and the first
    // step() goes straight to finish().
    firstHour_ = raw.readings > 0 ? hourNumber(raw.firstTime) : 0;
    lastHour_ = raw.readings > 0 ? hourNumber(raw.lastTime) : -1;
    nextHour_ = firstHour_;
    // Not ready from here on; hours outside the readings' range go now, the
    // others stretch by stretch.
    if (!conn.begin())
        return fail(conn, QStringLiteral("the rebuild"));
    QSqlQuery* q = nullptr;
    // The not-ready mark and the removal commit together, so queries stop trusting the summaries
    // before any of them change.
    if (!setHourlyState(conn, false)
        || !(q = runHourly(conn, HourlySql::DeleteOutside,
                           {{QStringLiteral("lohour"), firstHour_}, {QStringLiteral("hihour"), lastHour_}}))) {
        conn.rollback();
        return fail(conn, QStringLiteral("the rebuild"));
    }
    q->finish();
    if (!conn.commit()) {
        conn.rollback();
        return fail(conn, QStringLiteral("the rebuild"));
    }
    running_ = true;
    return true;
}

bool HourlyRebuild::step(DbConnection& conn)
{
    if (!running_)
        return false;
    if (nextHour_ > lastHour_)
        return finish(conn);
    // Example: hours 1000..1400 go in stretches 1000..1167, 1168..1335 and 1336..1400; the call
    // after that finds nextHour_ 1401 and finishes.
    const qint64 hi = std::min(lastHour_, nextHour_ + kHoursPerStep - 1);
    // Readings written since the start went into their hours as usual; the
    // stretch is made again from the readings in one transaction, so it
    // holds them whichever came first.
    if (!conn.begin())
        return fail(conn, QStringLiteral("the rebuild"));
    // Deleting and rebuilding in one transaction means a failed stretch keeps its old rows, which
    // stay unused while the state says not ready.
    QSqlQuery* q = runHourly(conn, HourlySql::DeleteHours,
                             {{QStringLiteral("lohour"), nextHour_}, {QStringLiteral("hihour"), hi}});
    if (q) {
        q->finish();
        q = runHourly(conn, HourlySql::RebuildHours,
                      {{QStringLiteral("from"), hourStart(nextHour_)}, {QStringLiteral("to"), hourEnd(hi)},
                       {QStringLiteral("lohour"), nextHour_}, {QStringLiteral("hihour"), hi}});
    }
    if (!q) {
        conn.rollback();
        return fail(conn, QStringLiteral("the rebuild"));
    }
    q->finish();
    if (!conn.commit()) {
        conn.rollback();
        return fail(conn, QStringLiteral("the rebuild"));
    }
    nextHour_ = hi + 1;
    const qint64 span = lastHour_ - firstHour_ + 1;
    // For the example span of 401 hours, the first stretch gives 168 × 10 / 401 = 4 ("40%
    // rebuilt") and the second 8. The last gives 10, which is not logged because the ready line
    // follows. max guards against a zero span.
    const int tenth = int((nextHour_ - firstHour_) * 10 / std::max<qint64>(1, span));
    if (tenth > reportedTenth_ && tenth < 10) {
        reportedTenth_ = tenth;
        log(QStringLiteral("%1% rebuilt").arg(tenth * 10));
    }
    return true;
}

bool HourlyRebuild::finish(DbConnection& conn)
{
    running_ = false;
    HourlyTotals raw, summaries;
    if (!rawTotals(conn, &raw) || !summaryTotals(conn, &summaries))
        return fail(conn, QStringLiteral("the final check"));
    if (!totalsAgree(raw, summaries)) {
        // Another writer changed the readings meanwhile: once more.
        if (!retried_) {
            retried_ = true;
            log(QStringLiteral("the readings changed while rebuilding; once more"));
            // The state row still says not ready, so start() plans a full rebuild; its return
            // value keeps the caller's loop going.
            return start(conn);
        }
        // The state stays not ready and no further retry happens on this object, so queries keep
        // using the readings.
        error_ = QStringLiteral("the summaries disagree with the readings");
        log(error_ + QStringLiteral("; the readings are queried directly"));
        return false;
    }
    // This runs outside any transaction, after the final check passed.
    if (!setHourlyState(conn, true))
        return fail(conn, QStringLiteral("marking the summaries ready"));
    if (raw.readings > 0)
        log(QStringLiteral("ready: %1 readings in %2 s").arg(number(raw.readings)).arg(clock_.elapsed() / 1000.0, 0, 'f', 1));
    // Always false after a successful finish, ending the caller's loop.
    return false;
}

} // namespace ha
