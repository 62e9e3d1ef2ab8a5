// The program's database service: recording without waiting, the local file
// made on first use, the start-up connect with its five attempts and mail, the
// reconnect after a failed insert, and readings kept until they are stored.
#include "storage_test_support.h"
#include "support/wait_for.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

namespace ha {
namespace {

using testing::waitFor;

// local always points at the SQLite file that rows() reads; current is what the storage's settings
// callback returns, so a test can point the storage at a server and still count rows in the local
// file.
class StorageService : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("DB"))));
        local.backend = DatabaseBackend::Local;
        local.sqliteFile = dir.filePath(QStringLiteral("DB/cvhomeautomation.s3db"));
        current = local;
    }

    std::unique_ptr<MeasurementStorage> make()
    {
        StoragePaths paths{local.sqliteFile, dir.filePath(QStringLiteral("DB/log.txt")),
                           dir.filePath(QStringLiteral("DB/hosts.txt")), testing::sqlFolder()};
        // The callback reads current at the moment of each call, so tests may change it after
        // make().
        auto s = std::make_unique<MeasurementStorage>(paths, [this] { return current; });
        // Short intervals, so retries and reconnects happen within the tests' waits.
        s->setIntervals(40, 40);
        s->setErrorLog([this](const QString& line) { log << line; });
        // The active flag is read when a mail would be sent; each mail adds two entries, its
        // subject then its body.
        s->setMail({[this] { return mailActive; },
                    [this](const QString& subject, const QString& body) { mails << subject << body; }});
        QObject::connect(s.get(), &MeasurementStorage::recorded, s.get(),
                         [this](const QString& id, const QString& status) { recorded << id + QStringLiteral(": ") + status; });
        return s;
    }

    // -1 marks a failed connect or query, telling it apart from an empty table; the default
    // condition "1" counts every row.
    int rows(const QString& where = QStringLiteral("1"))
    {
        DbConnection c(local);
        if (c.SessionConnect() != kConnected)
            return -1;
        QSqlQuery q(c.database());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM temp_sensors WHERE ") + where) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // A fixed day and hour; only the minute varies between readings.
    static QDateTime at(int minute) { return QDateTime(QDate(2026, 3, 14), QTime(10, minute)); }

    QTemporaryDir dir;
    ConnectionSettings local;
    ConnectionSettings current;
    QStringList log;
    QStringList mails;
    QStringList recorded;
    bool mailActive = true;
};

TEST_F(StorageService, LocalDatabaseIsMadeOnFirstUse)
{
    auto storage = make();
    // The file must not exist until the first insert creates it.
    EXPECT_FALSE(QFile::exists(local.sqliteFile));
    QElapsedTimer t;
    t.start();
    const auto offer = storage->InsertRecord(QStringLiteral("7C000005124AFF28"), QStringLiteral("C"), 21.5, at(5));
    // The insert only hands the reading over; the database work happens later, on the worker.
    EXPECT_LT(t.elapsed(), 50) << "handing over never waits for the database";
    EXPECT_TRUE(offer.accepted);
    ASSERT_TRUE(waitFor([&] { return !recorded.isEmpty(); }));
    EXPECT_TRUE(recorded[0].startsWith(QStringLiteral("7C000005124AFF28: Inserted temperature measurement to: Local database at ")))
        << recorded[0].toStdString();
    EXPECT_TRUE(storage->isConnected());
    EXPECT_EQ(storage->statusText(), QStringLiteral("Connected to Local database!"));
    // 17 significant digits write the double exactly, so the equality matches the stored value.
    EXPECT_EQ(rows(QStringLiteral("datetimes = %1").arg(toDayNumber(at(5)), 0, 'g', 17)), 1);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(StorageService, ServerNotConnectedRefusesAndNothingElseHappens)
{
    current.backend = DatabaseBackend::MySQL;
    current.host = QStringLiteral("127.0.0.1");
    current.port = testing::closedPort();
    auto storage = make();
    const auto offer = storage->InsertRecord(QStringLiteral("A"), QStringLiteral("C"), 1.0, at(1));
    // Without a connection the reading is refused outright, and neither a reconnect nor a connect
    // is started.
    EXPECT_FALSE(offer.accepted);
    EXPECT_EQ(offer.status, QStringLiteral("NOT connected to database"));
    EXPECT_FALSE(storage->reconnectTimerActive());
    EXPECT_FALSE(storage->connecting());
}

TEST_F(StorageService, StartupConnectGivesUpAfterFiveAttemptsWithOneMail)
{
    current.backend = DatabaseBackend::MySQL;
    current.host = QStringLiteral("127.0.0.1");
    current.port = testing::closedPort();
    current.timeoutSeconds = 1;
    auto storage = make();
    storage->startStartupConnect();
    // The first attempt waits one interval, so no failure is counted right after the start.
    EXPECT_EQ(storage->startupFailures(), 0) << "the first attempt waits one interval";
    ASSERT_TRUE(waitFor([&] { return !storage->startupTimerActive(); }, 10000));
    EXPECT_EQ(storage->startupFailures(), 5);
    // Two entries are one mail, with its subject and its body.
    ASSERT_EQ(mails.size(), 2);
    EXPECT_TRUE(mails[0].endsWith(QStringLiteral(": CV_Home_Automation database failure"))) << mails[0].toStdString();
    EXPECT_EQ(mails[1], QStringLiteral("Connecting to database aborted after 5 retries! \r\n") + storage->lastError());
    EXPECT_FALSE(storage->lastError().isEmpty());
    EXPECT_EQ(storage->statusText(), storage->lastError());
    // Nothing more happens by itself.
    QTest::qWait(300);
    EXPECT_EQ(storage->startupFailures(), 5);
    EXPECT_EQ(mails.size(), 2);
    const auto offer = storage->InsertRecord(QStringLiteral("A"), QStringLiteral("C"), 1.0, at(1));
    EXPECT_EQ(offer.status, QStringLiteral("NOT connected to database"));
    EXPECT_FALSE(storage->reconnectTimerActive());
}

TEST_F(StorageService, NoMailWhenNotificationsAreOff)
{
    current.backend = DatabaseBackend::MySQL;
    current.host = QStringLiteral("127.0.0.1");
    current.port = testing::closedPort();
    mailActive = false;
    auto storage = make();
    storage->startStartupConnect();
    ASSERT_TRUE(waitFor([&] { return !storage->startupTimerActive(); }, 10000));
    EXPECT_EQ(storage->startupFailures(), 5);
    EXPECT_TRUE(mails.isEmpty());
}

TEST_F(StorageService, StartupConnectStopsAtTheFirstSuccess)
{
    auto storage = make();
    QSignalSpy connected(storage.get(), &MeasurementStorage::connectionChanged);
    storage->startStartupConnect();
    ASSERT_TRUE(waitFor([&] { return storage->isConnected(); }));
    EXPECT_FALSE(storage->startupTimerActive());
    EXPECT_EQ(storage->startupFailures(), 0);
    EXPECT_EQ(storage->statusText(), QStringLiteral("Connected to Local database!"));
    EXPECT_TRUE(storage->statusOk());
    // Exactly one change, and it reports connected.
    ASSERT_EQ(connected.size(), 1);
    EXPECT_TRUE(connected[0][0].toBool());
}

TEST_F(StorageService, TestConnectionShowsConnectingThenTheResult)
{
    auto storage = make();
    QSignalSpy status(storage.get(), &MeasurementStorage::statusChanged);
    storage->btnTestClick();
    // The status changes at once, before the worker has connected.
    EXPECT_EQ(storage->statusText(), QStringLiteral("Connecting.."));
    ASSERT_TRUE(waitFor([&] { return storage->isConnected(); }));
    EXPECT_EQ(storage->statusText(), QStringLiteral("Connected to Local database!"));
    EXPECT_TRUE(storage->hosts().hosts().isEmpty()) << "no host name for the local database";

    ConnectionSettings dead = current;
    dead.backend = DatabaseBackend::MySQL;
    dead.host = QStringLiteral("127.0.0.1");
    dead.port = testing::closedPort();
    // The settings passed here are tested instead of the ones from the callback.
    storage->btnTestClick(dead);
    ASSERT_TRUE(waitFor([&] { return !storage->isConnected(); }));
    EXPECT_FALSE(storage->statusOk());
    EXPECT_EQ(storage->statusText(), storage->lastError());
    EXPECT_TRUE(QFile(dir.filePath(QStringLiteral("DB/log.txt"))).size() > 0) << "the trace is written";
}

// A failed insert keeps its reading, starts the reconnect and logs once; the
// readings that follow wait for it; all are stored, in order, once the
// database takes them again. (A trigger stands in for a table that refuses rows.)
TEST_F(StorageService, FailedInsertIsRetriedAfterTheReconnect)
{
    auto storage = make();
    storage->InsertRecord(QStringLiteral("A"), QStringLiteral("C"), 1.0, at(1));
    ASSERT_TRUE(waitFor([&] { return recorded.size() == 1; }));
    DbConnection other(local);
    ASSERT_EQ(other.SessionConnect(), kConnected);
    // The trigger aborts every insert with this message, while the table itself stays in place.
    ASSERT_TRUE(other.execText(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON temp_sensors BEGIN SELECT RAISE(ABORT, 'table under repair'); END")));
    recorded.clear();
    storage->InsertRecord(QStringLiteral("A"), QStringLiteral("C"), 2.0, at(2));
    ASSERT_TRUE(waitFor([&] { return !recorded.isEmpty(); }));
    // The recorded status carries the database's own message.
    EXPECT_EQ(recorded[0], QStringLiteral("A: table under repair"));
    EXPECT_TRUE(storage->reconnectTimerActive());
    for (int i = 3; i <= 5; ++i) {
        // Later readings are still accepted and queued, and each offer reports the current
        // failure.
        const auto offer = storage->InsertRecord(QStringLiteral("A"), QStringLiteral("C"), i, at(i));
        EXPECT_TRUE(offer.accepted);
        EXPECT_EQ(offer.status, QStringLiteral("table under repair")) << "the failure shows while it lasts";
    }
    QTest::qWait(200); // a few reconnects whose inserts still fail
    // Only the first reading, from before the trigger, is stored so far.
    EXPECT_EQ(rows(), 1);
    ASSERT_EQ(log.size(), 1) << "one log line per failure, not per reading";
    EXPECT_EQ(log[0], QStringLiteral(": Database error(table under repair)"));
    ASSERT_TRUE(other.execText(QStringLiteral("DROP TRIGGER refuse")));
    // Once the trigger is gone, the failed reading and the three queued ones are all stored.
    ASSERT_TRUE(waitFor([&] { return rows() == 5; }, 5000));
    ASSERT_TRUE(waitFor([&] { return !storage->reconnectTimerActive(); }));
    EXPECT_TRUE(waitFor([&] { return storage->pendingReadings() == 0; }));
    QSqlQuery q(other.database());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT temperature FROM temp_sensors ORDER BY rowid")));
    QList<double> order;
    while (q.next())
        order << q.value(0).toDouble();
    // Ordering by rowid gives insertion order: the failed reading goes in before those queued
    // behind it.
    EXPECT_EQ(order, QList<double>({1, 2, 3, 4, 5}));
}

TEST_F(StorageService, LocalTableIsMadeAgainWhenItWentMissing)
{
    auto storage = make();
    storage->InsertRecord(QStringLiteral("A"), QStringLiteral("C"), 1.0, at(1));
    ASSERT_TRUE(waitFor([&] { return recorded.size() == 1; }));
    {
        // The scope closes this connection before the storage inserts again.
        DbConnection other(local);
        ASSERT_EQ(other.SessionConnect(), kConnected);
        ASSERT_TRUE(other.execText(QStringLiteral("DROP TABLE temp_sensors")));
    }
    storage->InsertRecord(QStringLiteral("A"), QStringLiteral("C"), 2.0, at(2));
    ASSERT_TRUE(waitFor([&] { return rows() == 1; }, 5000)) << "the reading that failed is stored in the new table";
}

TEST_F(StorageService, DamagedFileShowsWhyAndReadingsWaitForAGoodOne)
{
    {
        QFile f(local.sqliteFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes with no SQLite header, so opening the file fails with "not a database".
        f.write(QByteArray(4096, 'x'));
    }
    auto storage = make();
    EXPECT_TRUE(storage->InsertRecord(QStringLiteral("A"), QStringLiteral("C"), 1.0, at(1)).accepted);
    ASSERT_TRUE(waitFor([&] { return storage->reconnectTimerActive(); }));
    EXPECT_TRUE(storage->statusText().contains(QStringLiteral("not a database"))) << storage->statusText().toStdString();
    // One log line for this failure, even though a second reading arrives while it lasts.
    ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("not a database")));
    EXPECT_TRUE(storage->InsertRecord(QStringLiteral("A"), QStringLiteral("C"), 2.0, at(2)).accepted);
    QTest::qWait(150);
    EXPECT_EQ(log.size(), 1);
    // The user moves the damaged file away: a new one is made and both readings land.
    ASSERT_TRUE(QFile::rename(local.sqliteFile, local.sqliteFile + QStringLiteral(".damaged")));
    ASSERT_TRUE(waitFor([&] { return rows() == 2; }, 5000));
    EXPECT_TRUE(waitFor([&] { return storage->isConnected() && !storage->reconnectTimerActive(); }));
}

// A full disk: the file system refuses to let the database grow.
TEST_F(StorageService, FullDiskKeepsTheReadingsUntilThereIsRoom)
{
    auto storage = make();
    storage->InsertRecord(QStringLiteral("A"), QStringLiteral("C"), 1.0, at(1));
    ASSERT_TRUE(waitFor([&] { return rows() == 1; }));
    // With SIGXFSZ ignored, writing past the limit returns an error instead of killing the test
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit full = old;
    full.rlim_cur = 1024; // nothing may grow past its first kilobyte
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    recorded.clear();
    for (int i = 2; i <= 40; ++i)
        storage->InsertRecord(QStringLiteral("A"), QStringLiteral("C"), i, at(i));
    const bool failed = waitFor([&] { return storage->reconnectTimerActive(); }, 5000);
    // The limit is restored before any assertion can end the test and leave it in place.
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(failed) << "the inserts never hit the limit";
    ASSERT_FALSE(recorded.isEmpty());
    // The error text can name either a full database or a disk I/O failure.
    EXPECT_TRUE(recorded.last().contains(QStringLiteral("full")) || recorded.last().contains(QStringLiteral("disk I/O")))
        << recorded.last().toStdString();
    // Reading 1 plus readings 2 to 40 all land once there is room again.
    ASSERT_TRUE(waitFor([&] { return rows() == 40; }, 5000)) << rows();
}

// A server that accepts connections and never answers: the connect runs on
// the worker, so the caller's event loop (the 100 ms tick) goes on.
TEST_F(StorageService, HangingServerNeverHoldsTheCallersThread)
{
    // A listener that accepts connections and never replies.
    testing::Listener hanging(true);
    current.backend = DatabaseBackend::MySQL;
    current.host = QStringLiteral("127.0.0.1");
    current.port = hanging.port();
    current.timeoutSeconds = 2;
    auto storage = make();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worstGap = 0;
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Records the longest gap between ticks, which grows if the event loop is blocked.
        worstGap = std::max(worstGap, clock.elapsed() - last);
        last = clock.elapsed();
        ++ticks;
    });
    // 20 ms ticks; at least 1.5 s of hanging therefore gives about 75 ticks if the loop keeps
    // running.
    tick.start(20);
    storage->btnTestClick();
    // The call returns at once, well before the 2 second timeout.
    EXPECT_LT(clock.elapsed(), 50);
    ASSERT_TRUE(waitFor([&] { return !storage->connecting(); }, 10000));
    EXPECT_FALSE(storage->isConnected());
    // Above 1.5 s shows the server held the connect; under 8 s shows the 2 second timeout ended
    // it.
    EXPECT_GE(clock.elapsed(), 1500) << "the server did hold the connect";
    EXPECT_LT(clock.elapsed(), 8000) << "and the timeout ended it";
    EXPECT_LT(worstGap, 200) << "the tick went on meanwhile";
    EXPECT_GT(ticks, 50);
    EXPECT_GE(hanging.accepted(), 1);
}

TEST_F(StorageService, ClosingStoresWhatIsQueued)
{
    {
        // The storage is destroyed at the end of this scope, and the 200 queued readings must all
        // be stored by then.
        auto storage = make();
        for (int i = 0; i < 200; ++i)
            storage->InsertRecord(QStringLiteral("A"), QStringLiteral("C"), i, at(0).addSecs(i));
    }
    EXPECT_EQ(rows(), 200);
}

TEST_F(StorageService, CreateTableReportsReady)
{
    auto storage = make();
    storage->btnTestClick();
    ASSERT_TRUE(waitFor([&] { return storage->isConnected(); }));
    QSignalSpy created(storage.get(), &MeasurementStorage::tableCreated);
    // The spy was connected before the call, so it cannot miss the signal.
    storage->accreatetableExecute();
    ASSERT_TRUE(waitFor([&] { return created.size() == 1; }));
    EXPECT_TRUE(created[0][0].toBool());
    EXPECT_EQ(storage->statusText(), QStringLiteral("Database and table are ready to use!"));
    EXPECT_TRUE(storage->statusOk());
}

TEST_F(StorageService, HostListIsSavedAtClose)
{
    {
        // The host is added in memory only; the file is written when the storage is destroyed at
        // the end of the scope.
        auto storage = make();
        storage->hosts().add(QStringLiteral("db.lan"));
    }
    HostList again(dir.filePath(QStringLiteral("DB/hosts.txt")));
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.hosts(), QStringList{QStringLiteral("db.lan")});
}

} // namespace
} // namespace ha
