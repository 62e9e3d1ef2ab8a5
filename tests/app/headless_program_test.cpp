// Runs the real program headless and reads what it prints.
#include "support/file_bytes.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef HA_PROGRAM_PATH
#error HA_PROGRAM_PATH must name the program under test
#endif

namespace {

// Runs the program without a display; returns what it printed.
QString runHeadless(const QString& dataDir, const QStringList& extra = {}, int* exitCode = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HA_PROGRAM_PATH), QStringList{QStringLiteral("--demo"), QStringLiteral("--data-dir"), dataDir,
                                                         QStringLiteral("--quit-after"), QStringLiteral("1500")}
                                                 + extra);
    EXPECT_TRUE(p.waitForFinished(15000));
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

TEST(HeadlessProgram, RunsTheCycleWithoutADisplayAndStopsCleanly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int exitCode = -1;
    const QString out = runHeadless(dir.path(), {QStringLiteral("--mode"), QStringLiteral("relays")}, &exitCode);
    EXPECT_EQ(exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("state: running"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Relay12 (Doorbell): OFF"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Relay7 (Relay7): OFF"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Assigned relays: 12"))) << out.toStdString();
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/Data")).exists());
}

TEST(HeadlessProgram, ReadsTheSameSettingsAndWritesNoWindowKeys)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Data")));
    const QString ini = dir.path() + QStringLiteral("/Data/settings.ini");
    ha::testing::writeBytes(ini, "[Application]\r\nMode=1\r\nFirst=1\r\n");
    // Mode "Relays only" from the settings: the relay count of that mode.
    QString out = runHeadless(dir.path());
    EXPECT_TRUE(out.contains(QStringLiteral("Assigned relays: 12"))) << out.toStdString();
    // Nothing was shown, so nothing of the window is written back.
    EXPECT_TRUE(ha::testing::readBytes(ini).contains("First=1"));
    // The command line overrides the settings for one run only.
    out = runHeadless(dir.path(), {QStringLiteral("--mode"), QStringLiteral("sensors")});
    EXPECT_TRUE(out.contains(QStringLiteral("state: running"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Assigned"))) << out.toStdString();
    EXPECT_TRUE(ha::testing::readBytes(ini).contains("Mode=1"));
}

// Without --demo nothing is simulated, boards attached or not: the real
// back-ends run and say what is missing. (No FTDI chip or 1-Wire adapter is
// attached to the machines the tests run on.)
TEST(HeadlessProgram, WithoutDemoNothingIsInvented)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HA_PROGRAM_PATH), {QStringLiteral("--mode"), QStringLiteral("both"), QStringLiteral("--data-dir"),
                                              dir.path(), QStringLiteral("--quit-after"), QStringLiteral("2500")});
    ASSERT_TRUE(p.waitForFinished(15000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("boards: Not detected FTDI devices..."))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("state: running"))) << "the sensors still start in mode both\n"
                                                                 << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("1-wire error: "))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("sensor "))) << "no invented reading\n" << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("simulated"), Qt::CaseInsensitive)) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Relay1 ("))) << "no relay without a board\n" << out.toStdString();
}
