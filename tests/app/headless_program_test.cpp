// Runs the real program headless and reads what it prints.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef HA_PROGRAM_PATH
#error HA_PROGRAM_PATH must name the program under test
#endif

TEST(HeadlessProgram, RunsTheCycleWithoutADisplayAndStopsCleanly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HA_PROGRAM_PATH),
            {QStringLiteral("--demo"), QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--quit-after"),
             QStringLiteral("1500")});
    ASSERT_TRUE(p.waitForFinished(15000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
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
