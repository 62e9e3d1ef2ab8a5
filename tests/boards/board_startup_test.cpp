#include "engine_rig.h"

#include <gtest/gtest.h>

using namespace ha;
using namespace ha::d2xx;
using namespace ha::test;
using Calls = std::vector<std::string>;

TEST(BoardStartup, OpensRelayBoardsOnlyAndShutsThemDown)
{
    // A relay board, an undefined chip and a second relay board.
    Rig rig({{"A9000001"}, {"FTX00042"}, {"A9000002"}}, kBoardA + kBoardB);
    rig.engine.acStartExecute();

    ASSERT_TRUE(rig.engine.isRunning());
    EXPECT_FALSE(rig.engine.FBoardError);
    EXPECT_EQ(rig.engine.relayCount(), 12);
    EXPECT_EQ(rig.engine.FNumberOfAssignedRelays, 12);
    EXPECT_EQ(rig.engine.FBrojUredjaja, 3u);
    EXPECT_EQ(rig.engine.statusPanel(1), "Assigned relays: 12");
    EXPECT_EQ(rig.engine.statusPanel(2), "Active relays: 12");
    EXPECT_EQ(rig.engine.boardStatus().text, "Number of FTDI devices: 3");
    EXPECT_EQ(rig.rec.calls, (Calls{"OpenEx A9000001", "SetBitMode A9000001 255 1", "Write A9000001 0",
                                    "OpenEx A9000002", "SetBitMode A9000002 255 1", "Write A9000002 0"}));
    EXPECT_EQ(rig.engine.relay(1)->ftID, "A9000001");
    EXPECT_EQ(rig.engine.relay(9)->ftID, "A9000002");
    EXPECT_EQ(rig.session.rows().size(), 3u);

    rig.rec.calls.clear();
    rig.engine.acStopExecute();
    EXPECT_FALSE(rig.engine.isRunning());
    // Every board off first, then the wait, then the resets and closes.
    EXPECT_EQ(rig.rec.calls, (Calls{"Write A9000001 0", "Write A9000002 0", "Wait 500 ms", "ResetPort A9000001",
                                    "Close A9000001", "ResetPort A9000002", "Close A9000002"}));
    EXPECT_FALSE(rig.sim.isOpen("A9000001"));
    EXPECT_FALSE(rig.sim.isOpen("A9000002"));
    EXPECT_TRUE(rig.session.devices().empty());
    EXPECT_TRUE(rig.session.rows().empty());
    EXPECT_EQ(rig.engine.boardStatus().text, "Connection aborted");
}

TEST(BoardStartup, MissingBoardIsLoggedMailedAndKeepsTheRestarter)
{
    Rig rig({{"A9000001"}}, kBoardA + "[A9000009]\r\nFTDIInterfaceType=0\r\nFirstRelay=9\r\nLastRelay=16\r\n");
    bool managerShown = false;
    QObject::connect(&rig.engine.boardControl(), &BoardControl::showDevicesManager, [&] { managerShown = true; });
    rig.engine.acStartExecute();

    ASSERT_TRUE(rig.engine.isRunning()); // the attached board still runs
    EXPECT_TRUE(rig.engine.FBoardError);
    EXPECT_TRUE(managerShown);
    EXPECT_EQ(rig.engine.relayCount(), 16);
    EXPECT_EQ(rig.engine.FNumberOfAssignedRelays, 8);
    EXPECT_TRUE(rig.engine.relay(12)->ftID.isEmpty());
    ASSERT_EQ(rig.engine.ErrorList().size(), 1);
    const QString stamp = AutomationEngine::logTimestamp(rig.clock.now());
    EXPECT_EQ(rig.engine.ErrorList()[0],
              stamp + ": Hardware failure..A9000009 (8 channel relay board) device is missing!");
    ASSERT_EQ(rig.mails.size(), 1u);
    EXPECT_EQ(rig.mails[0].subject, stamp + ": CV_Home_Automation hardware failure");
    EXPECT_EQ(rig.engine.web().errorServerResponse(), "FTDI device with A9000009 ID is missing!");
    rig.tick();
    EXPECT_TRUE(rig.engine.restarterEnabled());
}

TEST(BoardStartup, NoMailWhileNotificationIsOff)
{
    Rig rig({{"A9000001"}}, kBoardA + "[A9000009]\r\nFTDIInterfaceType=0\r\nFirstRelay=9\r\nLastRelay=16\r\n");
    rig.mailActive = false;
    rig.engine.acStartExecute();
    EXPECT_TRUE(rig.mails.empty());
    EXPECT_EQ(rig.engine.ErrorList().size(), 1);
}

struct OpenFailureCase {
    const char* label;
    D2xxCall call;
    FT_STATUS status;
    bool secondBoardGone; // the first board opens, the second is pulled before it is opened
    const char* boardText;
    const char* logDetail;
};

class BoardStartupFailure : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(BoardStartupFailure, FailsLikeALostBoardWithNothingLeftRunning)
{
    const OpenFailureCase& c = GetParam();
    Rig rig({{"A9000001"}, {"A9000002"}}, kBoardA + kBoardB);
    if (c.secondBoardGone)
        QObject::connect(&rig.engine.boardControl(), &BoardControl::detectionFinished,
                         [&] { rig.sim.unplug("A9000002"); });
    else
        rig.sim.failCall(c.call, c.status);
    rig.engine.acStartExecute();
    QCoreApplication::processEvents();

    EXPECT_FALSE(rig.engine.isRunning()) << c.label;
    EXPECT_TRUE(rig.engine.FBoardError);
    EXPECT_TRUE(rig.engine.restarterEnabled());
    EXPECT_FALSE(rig.sim.isOpen("A9000001")) << "no board stays open";
    EXPECT_FALSE(rig.sim.isOpen("A9000002"));
    EXPECT_EQ(rig.engine.currentTickSourceId(), 0u) << "no tick source";
    EXPECT_EQ(rig.engine.boardStatus().text, c.boardText);
    EXPECT_EQ(rig.engine.boardStatus().color, colors::red);
    EXPECT_EQ(rig.engine.web().errorServerResponse(), "Lost communication! Restart program...");
    const QString stamp = AutomationEngine::logTimestamp(rig.clock.now());
    ASSERT_FALSE(rig.engine.ErrorList().isEmpty());
    EXPECT_EQ(rig.engine.ErrorList().last(), stamp + ": Lost communication! Restart program..(" + c.logDetail + ")");
    ASSERT_EQ(rig.mails.size(), 1u);
    EXPECT_EQ(rig.mails[0].subject, stamp + ": CV_Home_Automation hardware failure");
    EXPECT_EQ(rig.mails[0].body, " Lost communication with FTDI device(s)..");
    // Ticks of the abandoned start do nothing.
    rig.tick();
    EXPECT_FALSE(rig.engine.isRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoardStartupFailure,
    ::testing::Values(OpenFailureCase{"open fails", D2xxCall::OpenEx, FT_DEVICE_NOT_FOUND, false,
                                      "Try again - Device not found...", "A9000001 FT_OpenEx - Device not found..."},
                      OpenFailureCase{"bit mode fails", D2xxCall::SetBitMode, FT_IO_ERROR, false,
                                      "Try again - General IO error...", "A9000001 FT_SetBitMode - General IO error..."},
                      OpenFailureCase{"first write fails", D2xxCall::Write, FT_FAILED_TO_WRITE_DEVICE, false,
                                      "Try again - Failed to write...", "A9000001 FT_Write - Failed to write..."},
                      OpenFailureCase{"second board gone", D2xxCall::OpenEx, FT_DEVICE_NOT_FOUND, true,
                                      "Try again - Device not found...", "A9000002 FT_OpenEx - Device not found..."}),
    [](const auto& info) {
        std::string n = info.param.label;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(BoardStartup, BothModeLogsTheHardwareLineAndMailsWithoutTheBlank)
{
    Rig rig({{"A9000001"}}, kBoardA, ApplicationMode::Both);
    rig.sim.failCall(D2xxCall::OpenEx, FT_DEVICE_NOT_OPENED);
    rig.engine.acStartExecute();
    const QString stamp = AutomationEngine::logTimestamp(rig.clock.now());
    ASSERT_GE(rig.engine.ErrorList().size(), 2);
    EXPECT_EQ(rig.engine.ErrorList().last(), stamp + ": Hardware failure..Lost communication with FTDI device(s)");
    ASSERT_EQ(rig.mails.size(), 1u);
    EXPECT_EQ(rig.mails[0].body, "Lost communication with FTDI device(s)..");
}

TEST(BoardStartup, ChipsButNoRelayBoard)
{
    Rig rig({{"FTX00042"}}, "[FTX00042]\r\nFTDIInterfaceType=3\r\n");
    rig.engine.acStartExecute();
    EXPECT_TRUE(rig.engine.relayHintVisible());
    EXPECT_EQ(rig.engine.relayHintText(),
              "There is a 1 FTDI devices detected, but none defined as relay board...\r\n\r\nCLICK HERE to define "
              "connected devices.");
    EXPECT_FALSE(rig.engine.boardControl().errorLabelVisible());
    EXPECT_TRUE(rig.rec.calls.empty()) << "a don't-care chip is never opened";
}

TEST(BoardStartup, EmptyRegistryShowsTheNoticeAndRemovesRelays)
{
    Rig rig({{"A9000001"}}, kBoardA);
    rig.engine.acStartExecute();
    ASSERT_NE(rig.engine.relay(1), nullptr);
    rig.engine.acStopExecute();

    QFile::remove(rig.devicesIniPath());
    bool notice = false;
    QObject::connect(&rig.engine.boardControl(), &BoardControl::errorLabelChanged, [&](bool v) { notice = v; });
    rig.engine.acStartExecute();
    EXPECT_TRUE(notice);
    EXPECT_TRUE(rig.engine.boardControl().errorLabelVisible());
    EXPECT_EQ(rig.engine.relay(1), nullptr);
    EXPECT_EQ(rig.engine.relayCount(), 0);
}

TEST(BoardStartup, NoChipAttached)
{
    Rig rig({}, kBoardA);
    rig.engine.acStartExecute();
    EXPECT_FALSE(rig.engine.isRunning());
    EXPECT_EQ(rig.engine.boardStatus().text, "Not detected FTDI devices...");
    EXPECT_EQ(rig.engine.web().errorServerResponse(), "Not detected FTDI devices...");
}

TEST(BoardStartup, BothModeWithoutAChipStillRunsTheSensors)
{
    Rig rig({}, kBoardA, ApplicationMode::Both);
    FakeSensors sensors;
    rig.engine.setSensorSide(&sensors);
    rig.engine.acStartExecute();
    EXPECT_EQ(rig.engine.boardStatus().text, "Not detected FTDI devices...");
    EXPECT_TRUE(rig.engine.isRunning()) << "no board to open is no failed start";
    EXPECT_TRUE(sensors.running);
    EXPECT_FALSE(rig.engine.toggleRelay(1)) << "no board runs";
    rig.engine.acStopExecute();
    EXPECT_FALSE(rig.engine.isRunning());
    EXPECT_FALSE(sensors.running);
}

TEST(BoardStartup, BothModeOpenFailureStillAbandonsTheStart)
{
    Rig rig({{"A9000001"}}, kBoardA, ApplicationMode::Both);
    FakeSensors sensors;
    rig.engine.setSensorSide(&sensors);
    rig.sim.failCall(D2xxCall::OpenEx, FT_DEVICE_NOT_OPENED);
    rig.engine.acStartExecute();
    EXPECT_FALSE(rig.engine.isRunning());
    EXPECT_EQ(sensors.starts, 0);
}

TEST(BoardStartup, SixteenCharacterSerialIsListedWholeAndOpens)
{
    const QByteArray section =
        "[ABCDEFGHIJKLMNOP]\r\nFTDIInterfaceType=0\r\nrbtype=8\r\nFirstRelay=1\r\nLastRelay=8\r\nContactMode=0\r\n";
    Rig rig({{"ABCDEFGHIJKLMNOP"}}, section);
    rig.engine.acStartExecute();
    ASSERT_TRUE(rig.engine.isRunning());
    ASSERT_EQ(rig.session.devices().size(), 1u);
    EXPECT_EQ(rig.session.devices()[0].ID, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(rig.session.rows()[0].type, "8 channel relay board");
    EXPECT_TRUE(rig.sim.isOpen("ABCDEFGHIJKLMNOP"));
    EXPECT_EQ(rig.engine.relay(1)->ftID, "ABCDEFGHIJKLMNOP");
    rig.engine.acStopExecute();
}

TEST(BoardStartup, SecondStartWhileBusyIsRefused)
{
    Rig rig({{"A9000001"}}, kBoardA);
    int detections = 0;
    QObject::connect(&rig.engine.boardControl(), &BoardControl::detectionFinished, [&] {
        ++detections;
        // Whatever runs inside start-up cannot start or stop it again.
        rig.engine.acStartExecute();
        rig.engine.acStopExecute();
    });
    rig.engine.acStartExecute();
    EXPECT_EQ(detections, 1);
    EXPECT_TRUE(rig.engine.isRunning());
    EXPECT_EQ(rig.session.devices().size(), 1u);
    // The Stop asked for meanwhile runs once start-up has ended.
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.engine.isRunning());
    EXPECT_FALSE(rig.sim.isOpen("A9000001"));
}
