#include "engine/board_restarter.h"
#include "engine_rig.h"
#include "platform/restarter.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace ha;
using namespace ha::d2xx;
using namespace ha::test;

TEST(RestartBackoff, DelayDoublesUpToAnHour)
{
    const int expected[] = {1, 2, 4, 8, 16, 32, 60, 60, 60};
    for (int count = 0; count < 9; ++count)
        EXPECT_EQ(RestartBackoffStore::delayMinutes(count), expected[count]) << count;
}

TEST(RestartBackoff, CountIsKeptOnDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("restarter.ini");
    {
        RestartBackoffStore store(path);
        EXPECT_EQ(store.count(), 0);
        ASSERT_TRUE(store.recordRestart(QDateTime(QDate(2026, 1, 5), QTime(12, 0))));
        ASSERT_TRUE(store.recordRestart(QDateTime(QDate(2026, 1, 5), QTime(12, 2))));
    }
    RestartBackoffStore again(path);
    EXPECT_EQ(again.count(), 2);
    EXPECT_EQ(again.lastRestart(), QDateTime(QDate(2026, 1, 5), QTime(12, 2)));
    ASSERT_TRUE(again.reset());
    EXPECT_EQ(RestartBackoffStore(path).count(), 0);
}

TEST(HardwareRestarter, RestartsOnceWithBackOffAndMailsOnlyTheFirstTime)
{
    Rig rig({{"A9000001"}}, kBoardA);
    rig.engine.settings().autoStart = true;
    const QString statePath = rig.dir.filePath("restarter.ini");
    int relaunches = 0;
    int quits = 0;
    auto restarter = std::make_unique<HardwareRestarter>(rig.engine, rig.engine.boardControl(), statePath);
    restarter->setRelauncher([&](QString*) {
        ++relaunches;
        return true;
    });
    restarter->setQuit([&] { ++quits; });

    // The board cannot be opened: the failure enables the restarter.
    rig.sim.failCall(D2xxCall::OpenEx, FT_DEVICE_NOT_FOUND);
    rig.engine.acStartExecute();
    ASSERT_TRUE(rig.engine.FBoardError);
    ASSERT_TRUE(restarter->timerActive());
    EXPECT_EQ(restarter->intervalMs(), 60'000);
    rig.mails.clear();

    restarter->TimerREstarterTimer();
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(rig.engine.ErrorList().last(), AutomationEngine::logTimestamp(rig.clock.now()) + ": Hardware failure..Restart..");
    ASSERT_EQ(rig.mails.size(), 1u);
    EXPECT_EQ(rig.mails[0].body, "Restarting after hardware failure..");
    EXPECT_TRUE(rig.mails[0].subject.endsWith(": CV_Home_Automation hardware failure notification!"));

    // The next copy finds the count on disk: it waits two minutes and mails nothing.
    Rig next({{"A9000001"}}, kBoardA);
    next.engine.settings().autoStart = true;
    HardwareRestarter second(next.engine, next.engine.boardControl(), statePath);
    second.setRelauncher([&](QString*) {
        ++relaunches;
        return true;
    });
    second.setQuit([&] { ++quits; });
    next.sim.failCall(D2xxCall::OpenEx, FT_DEVICE_NOT_FOUND);
    next.engine.acStartExecute();
    ASSERT_TRUE(second.timerActive());
    EXPECT_EQ(second.intervalMs(), 2 * 60'000);
    next.mails.clear();
    second.TimerREstarterTimer();
    EXPECT_EQ(relaunches, 2);
    EXPECT_TRUE(next.mails.empty());
    EXPECT_EQ(second.store().count(), 2);

    // The board is back: a clean start ends the run of restarts.
    Rig healthy({{"A9000001"}}, kBoardA);
    HardwareRestarter third(healthy.engine, healthy.engine.boardControl(), statePath);
    healthy.engine.acStartExecute();
    ASSERT_TRUE(healthy.engine.isRunning());
    EXPECT_EQ(third.store().count(), 0);
    EXPECT_FALSE(third.timerActive());
    healthy.engine.acStopExecute();
}

TEST(HardwareRestarter, NothingWithoutAutomaticStartOrFailure)
{
    Rig rig({{"A9000001"}}, kBoardA);
    int relaunches = 0;
    HardwareRestarter restarter(rig.engine, rig.engine.boardControl(), rig.dir.filePath("restarter.ini"));
    restarter.setRelauncher([&](QString*) {
        ++relaunches;
        return true;
    });
    restarter.setQuit([] {});
    rig.engine.FBoardError = true;
    rig.engine.settings().autoStart = false;
    restarter.TimerREstarterTimer();
    rig.engine.settings().autoStart = true;
    rig.engine.FBoardError = false;
    restarter.TimerREstarterTimer();
    EXPECT_EQ(relaunches, 0);
    EXPECT_TRUE(rig.engine.ErrorList().isEmpty());
}

TEST(HardwareRestarter, FailedRelaunchKeepsRunningAndTriesLater)
{
    Rig rig({{"A9000001"}}, kBoardA);
    rig.engine.settings().autoStart = true;
    rig.engine.FBoardError = true;
    int quits = 0;
    HardwareRestarter restarter(rig.engine, rig.engine.boardControl(), rig.dir.filePath("restarter.ini"));
    restarter.setRelauncher([](QString* error) {
        *error = "no such file";
        return false;
    });
    restarter.setQuit([&] { ++quits; });
    restarter.TimerREstarterTimer();
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(restarter.timerActive());
    EXPECT_TRUE(rig.engine.ErrorList().last().endsWith(": Restart failed(no such file)"));
}

TEST(Relaunch, ArgumentsCarryTheOldPidOnce)
{
    EXPECT_EQ(relaunchArguments({"--start", "--data-dir", "/d"}, 42),
              QStringList({"--start", "--data-dir", "/d", "--wait-for-pid", "42"}));
    EXPECT_EQ(relaunchArguments({"--wait-for-pid", "7", "--start", "--wait-for-pid=9"}, 42),
              QStringList({"--start", "--wait-for-pid", "42"}));
    EXPECT_EQ(waitForPidArgument({"--start", "--wait-for-pid", "42"}), 42);
    EXPECT_EQ(waitForPidArgument({"--wait-for-pid=17"}), 17);
    EXPECT_EQ(waitForPidArgument({"--wait-for-pid", "x"}), 0);
    EXPECT_EQ(waitForPidArgument({"--start"}), 0);
}

TEST(Relaunch, WaitsForAnotherProcessToEnd)
{
    QProcess sleeper;
    sleeper.start("/bin/sleep", {"0.3"});
    ASSERT_TRUE(sleeper.waitForStarted());
    const qint64 pid = sleeper.processId();
    EXPECT_FALSE(waitForProcessExit(pid, std::chrono::milliseconds(50)));
    ASSERT_TRUE(sleeper.waitForFinished(3000));
    EXPECT_TRUE(waitForProcessExit(pid, std::chrono::milliseconds(2000)));
    EXPECT_FALSE(startDetachedProgram("relative/path", {}, nullptr));
}
