// The measurement database on SQLite against the raw sqlite3 API, side by side
// in one run, with the same file settings (WAL, synchronous=NORMAL, busy timeout):
//
//   Insert   the recording path (MeasurementStorage: hand-over, worker thread,
//            prepared Qt SQL insert, status back to the caller) against raw
//            prepared inserts, 1000 readings per iteration, each reading its
//            own transaction (as the program writes them); and the latency of one
//            reading from hand-over to its status, p50 and p99.
//   Query    MinMAxAVg and the 30-day statistics filter (thinned to hours),
//            and the 30-day web chart (thinned to minutes), over 1 M rows of
//            10 sensors, against the same statement text run raw.

#include "storage/storage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <vector>

using namespace ha;

namespace {

constexpr int kSensors = 10;
constexpr int kRows = 1000000;
constexpr double kFirstDay = 46000.0;
constexpr int kDays = 30;

QString sqlFolder() { return QStringLiteral(HA_SQL_FOLDER); }

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        abort();
    }
}

sqlite3* openRaw(const QString& file)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(file.toUtf8().constData(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), db, "wal");
    check(sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), db, "sync");
    sqlite3_busy_timeout(db, 5000);
    return db;
}

QString sensorId(int i) { return QStringLiteral("28FF00000000%1").arg(i, 4, 10, QLatin1Char('0')); }

// A fresh database file with the table and index made by the program's script.
QString freshDatabase(const QTemporaryDir& dir, const QString& name)
{
    const QString file = dir.filePath(name);
    QFile::remove(file);
    DbConnection conn({DatabaseBackend::Local, {}, 0, {}, {}, false, false, file});
    if (conn.SessionConnect() != kConnected || !createDatabaseAndTable(conn, sqlFolder()).ok)
        abort();
    return file;
}

// ---- Insert ----

void BM_Insert_RawSqlite(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = freshDatabase(dir, QStringLiteral("raw.s3db"));
    sqlite3* db = openRaw(file);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = statementText(DatabaseBackend::Local, Statement::Insert).toUtf8();
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db, "prepare");
    const QByteArray id = sensorId(1).toUtf8();
    double t = kFirstDay;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            sqlite3_bind_text(stmt, 1, id.constData(), int(id.size()), SQLITE_STATIC);
            sqlite3_bind_double(stmt, 2, t += 1e-5);
            sqlite3_bind_double(stmt, 3, 21.5 + i % 10 * 0.1);
            sqlite3_bind_text(stmt, 4, "C", 1, SQLITE_STATIC);
            check(sqlite3_step(stmt), db, "insert");
            sqlite3_reset(stmt);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BM_Insert_RawSqlite)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Recorder {
    QTemporaryDir dir;
    QString file = freshDatabase(dir, QStringLiteral("storage.s3db"));
    MeasurementStorage storage{
        StoragePaths{file, dir.filePath(QStringLiteral("log.txt")), {}, sqlFolder()},
        [this] { return ConnectionSettings{DatabaseBackend::Local, {}, 0, {}, {}, false, false, file}; }};
    int recorded = 0;
    QDateTime when = QDateTime(QDate(2026, 1, 1), QTime(0, 0));

    Recorder()
    {
        QObject::connect(&storage, &MeasurementStorage::recorded, [this] { ++recorded; });
        storage.btnTestClick();
        waitUntil([this] { return storage.isConnected(); });
    }
    template <typename Done>
    static void waitUntil(Done done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void insert(int i)
    {
        when = when.addMSecs(100);
        storage.InsertRecord(sensorId(1), QStringLiteral("C"), 21.5 + i % 10 * 0.1, when);
    }
};

void BM_Insert_StorageRecordingPath(benchmark::State& state)
{
    Recorder r;
    for (auto _ : state) {
        const int target = r.recorded + 1000;
        for (int i = 0; i < 1000; ++i)
            r.insert(i);
        Recorder::waitUntil([&] { return r.recorded >= target; });
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Insert_StorageRecordingPath)->Unit(benchmark::kMillisecond)->UseRealTime();

// One reading at a time, from hand-over to its status on the caller's thread.
void BM_Insert_StorageLatency(benchmark::State& state)
{
    Recorder r;
    std::vector<double> us;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int target = r.recorded + 1;
        r.insert(int(us.size()));
        Recorder::waitUntil([&] { return r.recorded >= target; });
        us.push_back(t.nsecsElapsed() / 1000.0);
    }
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["max_us"] = us.back();
}
BENCHMARK(BM_Insert_StorageLatency)->Iterations(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- Query ----

// 1 M rows: 10 sensors, evenly over 30 days, temperatures between 15 and 25.
struct BigTable {
    QTemporaryDir dir;
    QString file;

    BigTable() : file(freshDatabase(dir, QStringLiteral("big.s3db")))
    {
        sqlite3* db = openRaw(file);
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v2(db, "insert into temp_sensors values(?,?,?,?)", -1, &stmt, nullptr), db, "prep");
        std::vector<QByteArray> ids;
        for (int s = 0; s < kSensors; ++s)
            ids.push_back(sensorId(s).toUtf8());
        const double step = double(kDays) / (kRows / kSensors);
        for (int i = 0; i < kRows; ++i) {
            const int s = i % kSensors;
            sqlite3_bind_text(stmt, 1, ids[s].constData(), int(ids[s].size()), SQLITE_STATIC);
            sqlite3_bind_double(stmt, 2, kFirstDay + (i / kSensors) * step + s * 1e-6);
            sqlite3_bind_double(stmt, 3, 15.0 + (qint64(i) * 7919 % 1000) / 100.0);
            sqlite3_bind_text(stmt, 4, "C", 1, SQLITE_STATIC);
            check(sqlite3_step(stmt), db, "insert");
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        check(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), db, "checkpoint");
        sqlite3_close(db);
    }
    static BigTable& get()
    {
        static BigTable table;
        return table;
    }
};

// Runs `sql` raw with :mindate, :maxdate (and :unit) bound and reads every
// column of every row, as the storage layer does.
int rawQuery(sqlite3* db, Statement statement, double min, double max)
{
    const QByteArray sql = statementText(DatabaseBackend::Local, statement).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), db, "prepare");
    sqlite3_bind_double(stmt, sqlite3_bind_parameter_index(stmt, ":mindate"), min);
    sqlite3_bind_double(stmt, sqlite3_bind_parameter_index(stmt, ":maxdate"), max);
    if (const int unit = sqlite3_bind_parameter_index(stmt, ":unit"))
        sqlite3_bind_text(stmt, unit, "C", 1, SQLITE_STATIC);
    int rows = 0;
    const int columns = sqlite3_column_count(stmt);
    double sink = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                sink += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 0 : 1);
            else
                sink += sqlite3_column_double(stmt, c);
        }
    }
    benchmark::DoNotOptimize(sink);
    sqlite3_finalize(stmt);
    return rows;
}

const double kMin = kFirstDay;
const double kMax = kFirstDay + kDays; // 30 whole days

void rawBench(benchmark::State& state, Statement statement)
{
    sqlite3* db = openRaw(BigTable::get().file);
    int rows = 0;
    for (auto _ : state)
        rows = rawQuery(db, statement, kMin, kMax);
    state.counters["rows"] = rows;
    sqlite3_close(db);
}

DbConnection& storageConnection()
{
    static DbConnection conn({DatabaseBackend::Local, {}, 0, {}, {}, false, false, BigTable::get().file});
    if (!conn.isConnected() && conn.SessionConnect() != kConnected)
        abort();
    return conn;
}

void BM_MinMaxAvg_Raw(benchmark::State& state) { rawBench(state, Statement::MinMaxAvg); }
void BM_MinMaxAvg_Storage(benchmark::State& state)
{
    size_t rows = 0;
    for (auto _ : state)
        rows = MinMAxAVg(storageConnection(), kMin, kMax, QStringLiteral("C")).rows.size();
    state.counters["rows"] = double(rows);
}
void BM_Filter30Days_Raw(benchmark::State& state) { rawBench(state, filterStatementFor(kDays)); }
void BM_Filter30Days_Storage(benchmark::State& state)
{
    size_t rows = 0;
    for (auto _ : state)
        rows = FilterSensorsByDate(storageConnection(), kMin, kMax).rows.size();
    state.counters["rows"] = double(rows);
}
void BM_Chart30Days_Raw(benchmark::State& state) { rawBench(state, chartStatementFor(kDays)); }
void BM_Chart30Days_Storage(benchmark::State& state)
{
    size_t rows = 0;
    for (auto _ : state)
        rows = chartSeries(storageConnection(), kMin, kMax).points.size();
    state.counters["rows"] = double(rows);
}

BENCHMARK(BM_MinMaxAvg_Raw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MinMaxAvg_Storage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Filter30Days_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Filter30Days_Storage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Chart30Days_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Chart30Days_Storage)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
