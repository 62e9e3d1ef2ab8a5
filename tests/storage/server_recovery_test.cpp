// A MySQL server that dies while readings come in: the readings wait, the
// program keeps running, and they are stored once the server is back. The
// test runs its own private MariaDB (the shared one must not die).
#include "storage_test_support.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace ha {
namespace {

using testing::waitFor;

class ServerRecovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString output;
        ASSERT_TRUE(server.script(QStringLiteral("start"), &output)) << output.toStdString();
    }
    void TearDown() override { server.script(QStringLiteral("stop")); }

    int rows()
    {
        DbConnection c(server.settings());
        if (c.SessionConnect() != kConnected)
            return -1;
        QSqlQuery q(c.database());
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM cvhomeautomation.temp_sensors")) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    testing::MariaDb server{QStringLiteral(HA_TEST_SERVERS_DIR "/mariadb-recovery-%1").arg(QCoreApplication::applicationPid())};
    QTemporaryDir dir;
};

TEST_F(ServerRecovery, ReadingsWaitForTheServerToComeBack)
{
    StoragePaths paths{dir.filePath(QStringLiteral("local.s3db")), dir.filePath(QStringLiteral("log.txt")),
                       dir.filePath(QStringLiteral("hosts.txt")), testing::sqlFolder()};
    const ConnectionSettings settings = server.settings();
    MeasurementStorage storage(paths, [&] { return settings; });
    storage.setIntervals(100, 100);
    QStringList recorded, log;
    QObject::connect(&storage, &MeasurementStorage::recorded,
                     [&](const QString&, const QString& status) { recorded << status; });
    storage.setErrorLog([&](const QString& line) { log << line; });

    storage.btnTestClick();
    ASSERT_TRUE(waitFor([&] { return storage.isConnected(); }, 10000)) << storage.statusText().toStdString();
    EXPECT_TRUE(storage.statusText().startsWith(QStringLiteral("Connected to MySQL 10."))) << storage.statusText().toStdString();
    EXPECT_EQ(storage.hosts().hosts(), QStringList{QStringLiteral("127.0.0.1")});
    storage.accreatetableExecute();
    ASSERT_TRUE(waitFor([&] { return storage.statusText() == QStringLiteral("Database and table are ready to use!"); }, 10000))
        << storage.statusText().toStdString();

    const QDateTime t0(QDate(2026, 3, 14), QTime(10, 0));
    storage.InsertRecord(QStringLiteral("A"), QStringLiteral("C"), 1, t0);
    storage.InsertRecord(QStringLiteral("A"), QStringLiteral("C"), 2, t0.addSecs(60));
    ASSERT_TRUE(waitFor([&] { return recorded.size() == 2; }, 10000));
    EXPECT_TRUE(recorded[1].startsWith(QStringLiteral("Inserted temperature measurement to: MySQL at ")));

    ASSERT_TRUE(server.script(QStringLiteral("halt")));
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(100);
    for (int i = 3; i <= 6; ++i) {
        EXPECT_TRUE(storage.InsertRecord(QStringLiteral("A"), QStringLiteral("C"), i, t0.addSecs(60 * i)).accepted);
        QTest::qWait(150);
    }
    EXPECT_TRUE(storage.reconnectTimerActive());
    EXPECT_EQ(recorded.size(), 3) << "one failure reported, the rest wait";
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral(": Database error("))) << log[0].toStdString();
    EXPECT_GE(ticks, 4) << "the program went on meanwhile";

    ASSERT_TRUE(server.script(QStringLiteral("resume")));
    ASSERT_TRUE(waitFor([&] { return rows() == 6; }, 15000)) << rows();
    ASSERT_TRUE(waitFor([&] { return !storage.reconnectTimerActive(); }));
    EXPECT_TRUE(waitFor([&] { return storage.pendingReadings() == 0; })) << storage.pendingReadings();
    EXPECT_EQ(recorded.size(), 7) << "two, the failure, and the four stored after it";
}

} // namespace
} // namespace ha
