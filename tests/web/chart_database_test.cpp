// The chart route end to end: the server on loopback, a real client, and the
// series read from a real database (a SQLite file, and the MariaDB server of
// the test command), with the number rules and the fixed forms.
#include "storage_test_support.h"
#include "web/chart_data_json.h"
#include "web/sensor_labels.h"
#include "web_server_fixture.h"

#include <nlohmann/json.hpp>

#include <cmath>

using namespace ha;
using namespace ha::web;
using namespace ha::web::testing;

namespace {

// 2023-11-15 00:00:00 UTC, a whole day.
constexpr std::int64_t kDay = 1700006400;

// Turns Unix seconds into the fractional day count the rows are stored with. 0 seconds gives
// 25569.0 and each 86400 seconds adds one, so kDay + 36000 lands 36000 / 86400 ≈ 0.4167 past
// kDay's whole day number.
double dayNumber(std::int64_t unixSeconds)
{
    return 25569.0 + static_cast<double>(unixSeconds) / 86400.0;
}

// Rows of one day and one of the day before, in two units.
void fill(DbConnection& conn)
{
    // One stored reading: the sensor id, the unit it was stored in, the value in that unit, and
    // its time in Unix seconds.
    struct Row {
        const char* id;
        const char* unit;
        double value;
        std::int64_t at;
    };
    // The four rows inside kDay give the expected series in kSeries. The last row, ten hours
    // before kDay, must stay out of a one-day request.
    const Row rows[] = {
        {"28AA", "C", 21.0, kDay + 36000},   // 10:00
        {"28BB", "C", 0.05, kDay + 36060},   // 10:01
        {"28AA", "C", 21.5, kDay + 36120},   // 10:02
        {"28BB", "F", 70.0, kDay + 36180},   // 10:03, shown in Celsius
        {"28AA", "C", 30.0, kDay - 36000},   // the day before
    };
    for (const Row& r : rows) {
        // Each row is written through InsertRecord with its time as a day number. A failed insert
        // stops the test with the status text.
        const InsertResult result = InsertRecord(conn, QString::fromLatin1(r.id), QString::fromLatin1(r.unit), r.value,
                                                 dayNumber(r.at));
        ASSERT_TRUE(result.ok) << result.status.toStdString();
    }
}

const nlohmann::json kSeries = nlohmann::json::parse(R"({
  "28AA":{"label":"Küche <1>","data":[[1700042400000,21],[1700042520000,21.5]]},
  "28BB":{"label":"28BB","data":[[1700042460000,0],[1700042580000,21.1]]}})");

// The fixed answer when no connection can be made. Unlike the compact series it keeps a space
// after each colon, so tests compare it as a string rather than as parsed JSON.
const std::string kNotConnectedChart = R"({"Database":{"label": "Not connected to database!","data": [[0,0],[0,0]]}})";

// Binds chart_ to ChartDataJson over a given local database file and this fixture's labels_, then
// starts the server.
class ChartFromDatabase : public WebServerFixture {
protected:
    // The chart as the program binds it, reading `database` and the labels.
    void serveChart(const QString& localDatabase)
    {
        labels_.publish({{QStringLiteral("28AA"), QStringLiteral("Küche <1>")}});
        // The path is captured by value. The label callback reads labels_ each time it is called,
        // not when the binding is made.
        chart_ = [this, localDatabase](std::int64_t from, std::int64_t to, const Settings& settings) {
            return ChartDataJson(from, to, settings, localDatabase,
                                 [this](const QString& id) { return labels_.label(id); });
        };
        startServer();
    }

    // Both bounds are in Unix seconds. Passing the same second twice asks for that one day, as the
    // expected series shows.
    std::string chartTarget(std::int64_t from, std::int64_t to) const
    {
        return "/?from=" + std::to_string(from) + "&to=" + std::to_string(to);
    }

    SensorLabels labels_;
};

} // namespace

TEST_F(ChartFromDatabase, SqliteSeriesNoRowsAndErrors)
{
    const QString file = dir_.filePath(QStringLiteral("cvhomeautomation.s3db"));
    {
        // The connection is a local of this block, so it is destroyed before serveChart hands the
        // same file to the server.
        DbConnection conn(ConnectionSettings::fromSettings(*settings_, file));
        ASSERT_EQ(conn.SessionConnect(), kConnected) << conn.lastError().toStdString();
        QString error;
        // The table is created from the SQL folder. On failure, error carries the reason.
        ASSERT_TRUE(ensureLocalTable(conn, ha::testing::sqlFolder(), &error)) << error.toStdString();
        fill(conn);
    }
    serveChart(file);

    // Both bounds at kDay ask for that whole day: the four rows of kDay are in the answer, the one
    // from the day before is not.
    const HttpReply series = get(chartTarget(kDay, kDay), admin());
    ASSERT_EQ(series.status, 200);
    EXPECT_EQ(series.header("content-type"), "application/json; charset=utf-8");
    // No raw '<' may reach the body. The label's '<' must arrive escaped, as the exact label check
    // below shows.
    EXPECT_EQ(series.body.find('<'), std::string::npos) << series.body;
    // The series form is compact, with no space after a colon or a comma.
    EXPECT_EQ(series.body.find(": "), std::string::npos) << "compact: " << series.body;
    EXPECT_EQ(series.body.find(", "), std::string::npos) << "compact: " << series.body;
    EXPECT_NE(series.body.find(R"("label":"K\u00fcche \u003c1\u003e")"), std::string::npos) << series.body;
    EXPECT_EQ(nlohmann::json::parse(series.body), kSeries) << series.body;

    // A guest may read the chart too.
    EXPECT_EQ(nlohmann::json::parse(get(chartTarget(kDay, kDay), guest()).body), kSeries);

    // Fahrenheit with two decimals: the "F" row as stored, the "C" rows converted.
    changeSettings([](Settings& s) {
        s.tempUnit = TempUnitSetting::Fahrenheit;
        s.decimals = 1;
    });
    const auto fahrenheit = nlohmann::json::parse(get(chartTarget(kDay, kDay), admin()).body);
    // 21 C gives 21 * 9 / 5 + 32 = 69.8 and 21.5 C gives 70.7. The 70 F row stays 70, and the 0.05
    // C row becomes 32.09 instead of the 0 it was sent as in Celsius.
    EXPECT_EQ(fahrenheit["28AA"]["data"], nlohmann::json::parse("[[1700042400000,69.8],[1700042520000,70.7]]"));
    EXPECT_EQ(fahrenheit["28BB"]["data"], nlohmann::json::parse("[[1700042460000,32.09],[1700042580000,70]]"));

    // A week later: nothing stored.
    const std::int64_t later = kDay + 7 * 86400;
    // With no rows in the period, the answer is a fixed string in the spaced form. Its two points
    // carry the requested second itself, not milliseconds.
    EXPECT_EQ(get(chartTarget(later, later), admin()).body,
              R"({"Database":{"label": "No results returned for selected period","data": [[)"
                  + std::to_string(later) + ",0],[" + std::to_string(later) + ",0]]}}");
}

// Six weeks of a reading a minute: at most 1000 points a sensor, each
// bucket's lowest and highest, with how many readings each stands for; the
// coldest and the warmest reading are among them.
TEST_F(ChartFromDatabase, LongSpansAreDecimatedFromTheHourlySummaries)
{
    const QString file = dir_.filePath(QStringLiteral("cvhomeautomation.s3db"));
    // 42 days of one reading a minute gives 60480 minutes, each written for both sensors: 120960
    // rows.
    constexpr int kMinutes = 42 * 1440;
    {
        DbConnection conn(ConnectionSettings::fromSettings(*settings_, file));
        ASSERT_EQ(conn.SessionConnect(), kConnected) << conn.lastError().toStdString();
        QString error;
        ASSERT_TRUE(ensureLocalTable(conn, ha::testing::sqlFolder(), &error)) << error.toStdString();
        conn.setHourlyTables(false); // written as an older version did; the rebuild adds the summaries
        // All inserts run in one transaction, committed once after the loop.
        ASSERT_TRUE(conn.begin());
        for (int i = 0; i < kMinutes; ++i)
            for (const char* id : {"28AA", "28BB"}) {
                // A slow sine rounded to 0.1 between 15.0 and 25.0. Over 60480 minutes, i / 700
                // runs past 86 radians, so both ends are reached many times.
                double value = std::round(200 + 50 * std::sin(i / 700.0)) / 10;
                // id[2] is 'A' only for 28AA, so only that sensor gets the spike at minute 31337.
                if (i == 31337 && id[2] == 'A')
                    value = -12.5; // one cold spike
                ASSERT_TRUE(conn.run(Statement::Insert, {{QStringLiteral("idsensors"), QString::fromLatin1(id)},
                                                         {QStringLiteral("datetimes"), dayNumber(kDay + i * 60)},
                                                         {QStringLiteral("temperature"), value},
                                                         {QStringLiteral("unit"), QStringLiteral("C")}}));
            }
        ASSERT_TRUE(conn.commit());
        HourlyRebuild rebuild;
        // The rebuild is started, then stepped until step returns false. The summaries must be
        // reported ready before the chart is asked.
        ASSERT_TRUE(rebuild.start(conn));
        while (rebuild.step(conn)) {
        }
        ASSERT_TRUE(hourlySummariesReady(conn));
    }
    serveChart(file);
    // The bounds cover the 42 filled days, from kDay to the day starting kDay + 41 * 86400.
    const HttpReply reply = get(chartTarget(kDay, kDay + 41 * 86400), admin());
    ASSERT_EQ(reply.status, 200);
    EXPECT_LT(reply.body.size(), 300u * 1024) << "small enough for a phone";
    const auto series = nlohmann::json::parse(reply.body);
    for (const char* id : {"28AA", "28BB"}) {
        const auto& data = series[id]["data"];
        const auto& readings = series[id]["readings"];
        ASSERT_TRUE(readings.is_array()) << id;
        // When points stand for buckets, readings sits beside data with one count per point, so
        // both arrays have the same length.
        ASSERT_EQ(readings.size(), data.size());
        // The point count must lie between half of kWebChartPointsPerSensor and all of it.
        EXPECT_LE(data.size(), std::size_t(kWebChartPointsPerSensor));
        EXPECT_GE(data.size(), std::size_t(kWebChartPointsPerSensor) / 2);
        double low = 1e9, high = -1e9;
        for (const auto& p : data) {
            low = std::min(low, p[1].get<double>());
            high = std::max(high, p[1].get<double>());
        }
        // Each bucket keeps its lowest and highest value, so the extremes of the whole span
        // survive: 25 for both sensors, then -12.5 for the spike of 28AA and 15 for 28BB.
        EXPECT_EQ(high, 25);
        EXPECT_EQ(low, id[2] == 'A' ? -12.5 : 15);
    }
}

TEST_F(ChartFromDatabase, MissingOrBrokenSqliteFile)
{
    const QString missing = dir_.filePath(QStringLiteral("none.s3db"));
    // Connecting once to this path in the block below leaves a database that opens but has no
    // chart table.
    const QString empty = dir_.filePath(QStringLiteral("empty.s3db"));
    {
        // A database without the table.
        DbConnection conn(ConnectionSettings::fromSettings(*settings_, empty));
        ASSERT_EQ(conn.SessionConnect(), kConnected) << conn.lastError().toStdString();
    }
    QString current = missing;
    // current is read by the chart lambda when the server calls it and is written by the test body
    // below. Both sides hold m.
    std::mutex m;
    chart_ = [&](std::int64_t from, std::int64_t to, const Settings& settings) {
        std::lock_guard lock(m);
        // The label callback returns the id itself.
        return ChartDataJson(from, to, settings, current, [](const QString& id) { return id; });
    };
    startServer();
    // A path with no file gives the Not connected form, and the file must still not exist
    // afterwards.
    EXPECT_EQ(get(chartTarget(kDay, kDay), admin()).body, kNotConnectedChart);
    EXPECT_FALSE(QFileInfo::exists(missing)) << "a chart request must not create the database";

    {
        std::lock_guard lock(m);
        current = empty;
    }
    // A database that opens but lacks the table fails the query. The answer is still status 200,
    // but as plain text carrying the database's error.
    const HttpReply failed = get(chartTarget(kDay, kDay), admin());
    EXPECT_EQ(failed.status, 200);
    EXPECT_EQ(failed.header("content-type"), "text/plain; charset=utf-8");
    EXPECT_NE(failed.body.find("no such table"), std::string::npos) << failed.body;
}

TEST_F(ChartFromDatabase, MariaDbSeriesAndADeadServer)
{
    const ha::testing::MariaDb server = ha::testing::fixtureMariaDb();
    // Without the MariaDB server of the test command, the test stops here with this message.
    ASSERT_TRUE(server.running()) << "the MariaDB test server is not running; run the tests through ctest";
    const ConnectionSettings db = server.settings();
    {
        DbConnection conn(db);
        ASSERT_EQ(conn.SessionConnect(), kConnected) << conn.lastError().toStdString();
        // The database is dropped and recreated, so rows from earlier runs cannot change the
        // expected series.
        ASSERT_TRUE(conn.execText(QStringLiteral("DROP DATABASE IF EXISTS cvhomeautomation")));
        const CreateTableResult created = createDatabaseAndTable(conn, ha::testing::sqlFolder());
        ASSERT_TRUE(created.ok) << created.status.toStdString();
        fill(conn);
    }
    changeSettings([&](Settings& s) {
        // The chart now reads the MySQL backend with the fixture server's host, port, user and
        // password.
        s.database = DatabaseBackend::MySQL;
        s.mysql.host = db.host;
        s.mysql.port = db.port;
        s.mysql.user = db.user;
        s.mysql.password = db.password;
    });
    // An empty local path is given, since the rows sit on the server.
    serveChart(QString());

    const HttpReply series = get(chartTarget(kDay, kDay), admin());
    ASSERT_EQ(series.status, 200);
    EXPECT_EQ(series.header("content-type"), "application/json; charset=utf-8");
    // The same kSeries as from SQLite: both backends must give one answer for the same rows.
    EXPECT_EQ(nlohmann::json::parse(series.body), kSeries) << series.body;

    // Wrong password, then nobody listening: the "Not connected" form.
    changeSettings([](Settings& s) { s.mysql.password = QStringLiteral("wrong"); });
    // A refused login gives the same fixed form as a missing file.
    EXPECT_EQ(get(chartTarget(kDay, kDay), admin()).body, kNotConnectedChart);
    changeSettings([&](Settings& s) {
        s.mysql.password = db.password;
        // The password is set back first, so only the port differs in this last case.
        s.mysql.port = ha::testing::closedPort();
    });
    EXPECT_EQ(get(chartTarget(kDay, kDay), admin()).body, kNotConnectedChart);
}
