// Runs the real program headless and reads what it prints.
#include "support/file_bytes.h"

#include <QDir>
#include "support/headless_environment.h"
#include "support/owserver_process.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef HA_PROGRAM_PATH
#error HA_PROGRAM_PATH must name the program under test
#endif

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program without any display, on the data folder `dir`.
ProgramRun runHeadless(const QTemporaryDir& dir, QStringList arguments, int timeoutMs = 15000)
{
    QProcess p;
    const QProcessEnvironment env = ha::testing::headlessEnvironment();
    p.setProcessEnvironment(env);
    // The web server starts too: on any free port, never on one other runs use.
    arguments << QStringLiteral("--data-dir") << dir.path() << QStringLiteral("--web-port") << QStringLiteral("0");
    p.start(QStringLiteral(HA_PROGRAM_PATH), arguments);
    ProgramRun run;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        run.err = QStringLiteral("the program did not end in time");
        return run;
    }
    run.exitCode = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err += QString::fromUtf8(p.readAllStandardError());
    return run;
}

} // namespace

TEST(HeadlessProgram, RunsTheCycleWithoutADisplayAndStopsCleanly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProgramRun run = runHeadless(dir, {QStringLiteral("--demo"), QStringLiteral("--mode"), QStringLiteral("relays"),
                                             QStringLiteral("--quit-after"), QStringLiteral("1500")});
    const QString& out = run.out;
    ASSERT_EQ(run.exitCode, 0) << out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("state: running"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Relay12 (Doorbell): OFF"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Relay7 (Relay7): OFF"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Assigned relays: 12"))) << out.toStdString();
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/Data")).exists());
}

// Without --demo nothing is simulated, boards attached or not: the real
// back-ends run and say what is missing. (No FTDI chip or 1-Wire adapter is
// attached to the machines the tests run on.)
TEST(HeadlessProgram, WithoutDemoNothingIsInvented)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProgramRun run = runHeadless(dir, {QStringLiteral("--mode"), QStringLiteral("both"), QStringLiteral("--quit-after"),
                                      QStringLiteral("2500")});
    const QString& out = run.out;
    ASSERT_EQ(run.exitCode, 0) << out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("boards: Not detected FTDI devices..."))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("state: running"))) << "the sensors still start in mode both\n"
                                                                 << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("1-wire error: "))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("sensor "))) << "no invented reading\n" << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("simulated"), Qt::CaseInsensitive)) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Relay1 ("))) << "no relay without a board\n" << out.toStdString();
}

// The sensors of another machine, served by a real owserver with its fake
// thermometers, read through --onewire-adapter owserver://...
TEST(HeadlessProgram, ReadsTheSensorsOfAnotherMachineThroughOwserver)
{
    ha::test::OwserverProcess server;
    ASSERT_TRUE(server.start({QStringLiteral("--fake=28,10"), QStringLiteral("--temperature_low=19.25"),
                              QStringLiteral("--temperature_high=19.25")}))
        << server.error.toStdString();
    QTemporaryDir dir;
    const ProgramRun run = runHeadless(dir, {QStringLiteral("--mode"), QStringLiteral("sensors"),
                                             QStringLiteral("--onewire-adapter"), server.url(),
                                             QStringLiteral("--quit-after"), QStringLiteral("4000")});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(run.out.count(QRegularExpression(QStringLiteral("sensor 28[0-9A-F]{14} \\(.*\\): 19\\.3\u00B0C"))), 0)
        << "the identifier is written CRC first";
    EXPECT_GE(run.out.count(QRegularExpression(QStringLiteral("sensor [0-9A-F]{14}28 \\(.*\\): 19\\.3\u00B0C"))), 1)
        << run.out.toStdString();
    EXPECT_GE(run.out.count(QRegularExpression(QStringLiteral("sensor [0-9A-F]{14}10 \\(.*\\): 19\\.3\u00B0C"))), 1)
        << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("1-wire error"))) << run.out.toStdString();
}

TEST(HeadlessProgram, ReadsTheSameSettingsAndWritesNoWindowKeys)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Data")));
    const QString ini = dir.path() + QStringLiteral("/Data/settings.ini");
    ha::testing::writeBytes(ini, "[Application]\r\nMode=1\r\nFirst=1\r\n");
    const QStringList demo{QStringLiteral("--demo"), QStringLiteral("--quit-after"), QStringLiteral("1500")};
    // Mode "Relays only" from the settings: the relay count of that mode.
    ProgramRun run = runHeadless(dir, demo);
    EXPECT_TRUE(run.out.contains(QStringLiteral("Assigned relays: 12"))) << run.out.toStdString();
    // Nothing was shown, so nothing of the window is written back.
    EXPECT_TRUE(ha::testing::readBytes(ini).contains("First=1"));
    // The command line overrides the settings for one run only.
    run = runHeadless(dir, demo + QStringList{QStringLiteral("--mode"), QStringLiteral("sensors")});
    EXPECT_TRUE(run.out.contains(QStringLiteral("state: running"))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("Assigned"))) << run.out.toStdString();
    EXPECT_TRUE(ha::testing::readBytes(ini).contains("Mode=1"));
}

// A new profile records into the local database, made on the first reading
// worth storing, while the program runs without windows; the rows are there
// after the close.
TEST(HeadlessProgram, ReadingsAreStoredInTheLocalDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Data")));
    // One round a second, every reading stored.
    ha::testing::writeBytes(dir.path() + QStringLiteral("/Data/settings.ini"),
                            "[Meni]\r\nIntervalsec=1\r\n[Statistic]\r\nEachmeasurement=1\r\n");
    const ProgramRun run = runHeadless(dir, {QStringLiteral("--demo"), QStringLiteral("--mode"), QStringLiteral("sensors"),
                                             QStringLiteral("--quit-after"), QStringLiteral("6000")});
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("database: Connected to Local database!"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(": Inserted temperature measurement to: Local database at ")))
        << run.out.toStdString();

    const QString file = dir.path() + QStringLiteral("/DB/cvhomeautomation.s3db");
    ASSERT_TRUE(QFileInfo::exists(file));
    int rows = 0;
    QStringList units;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("headless check"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(QStringLiteral("SELECT COUNT(*), MIN(unit), MAX(unit), MIN(datetimes) FROM temp_sensors"), db);
        ASSERT_TRUE(q.next()) << q.lastError().text().toStdString();
        rows = q.value(0).toInt();
        units = {q.value(1).toString(), q.value(2).toString()};
        // Day numbers of today, local time.
        EXPECT_NEAR(q.value(3).toDouble(), QDate(1899, 12, 30).daysTo(QDate::currentDate()), 1.0);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("headless check"));
    // Every "stored" line printed is a row in the file.
    EXPECT_EQ(rows, run.out.count(QStringLiteral(": Inserted temperature measurement to: Local database at ")));
    EXPECT_GT(rows, 0);
    EXPECT_EQ(units, (QStringList{QStringLiteral("C"), QStringLiteral("C")}));
}
