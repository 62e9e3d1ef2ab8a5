#include "engine/board_manager.h"
#include "engine_rig.h"

#include "support/file_bytes.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using namespace ha;
using ha::testing::waitFor;
using namespace ha::d2xx;
using namespace ha::test;

using ha::testing::readBytes;

namespace {

const QByteArray kMissingBoard = "[A9000009]\r\nFTDIInterfaceType=0\r\nFirstRelay=9\r\nLastRelay=16\r\n";

} // namespace

TEST(BoardManager, DetectWithAMissingBoardMakesThreeAttemptsThenShowsTheCount)
{
    Rig rig({{"A9000001"}}, kBoardA + kMissingBoard);
    BoardManagerModel model(rig.engine);
    model.opened();
    std::vector<QString> headings;
    QObject::connect(&model, &BoardManagerModel::headingChanged, [&](const QString& h) { headings.push_back(h); });
    int detections = 0;
    QObject::connect(&rig.engine.boardControl(), &BoardControl::detectionFinished, [&] { ++detections; });

    ASSERT_FALSE(model.detectNeedsConfirmation());
    QElapsedTimer clock;
    clock.start();
    model.startDetect();
    EXPECT_TRUE(model.detecting());
    EXPECT_EQ(detections, 1);
    EXPECT_TRUE(rig.engine.boardControl().busy()) << "Start must wait while the manager detects";
    rig.engine.acStartExecute();
    EXPECT_FALSE(rig.engine.isRunning());

    ASSERT_TRUE(waitFor([&] { return !model.detecting(); }, 15000));
    EXPECT_GE(clock.elapsed(), 2 * BoardManagerModel::kWaitBetweenAttemptsMs) << "the attempts are ~3 s apart";
    EXPECT_EQ(detections, 3);
    EXPECT_EQ(model.progress(), 3);
    EXPECT_FALSE(rig.engine.boardControl().busy());
    ASSERT_GE(headings.size(), 4u);
    EXPECT_EQ(headings[0], "Detecting FTDI devices, attempt 1 of 3");
    EXPECT_EQ(headings[2], "Detecting FTDI devices, attempt 3 of 3");
    EXPECT_EQ(model.heading(), "1 FTDI devices has been detected");
    ASSERT_EQ(model.rows().size(), 2u);
    EXPECT_EQ(model.rows()[1].interface, "NOT AVAILABLE!");
}

TEST(BoardManager, DetectWhileRunningStopsFirstAndRestoresIncludeConditionsOnClose)
{
    Rig rig({{"A9000001"}}, kBoardA);
    rig.engine.acStartExecute();
    ASSERT_TRUE(rig.engine.isRunning());
    BoardManagerModel model(rig.engine);
    model.opened();
    EXPECT_FALSE(model.closeAndRestartEnabled());
    ASSERT_TRUE(model.detectNeedsConfirmation());
    EXPECT_EQ(BoardManagerModel::detectQuestion(),
              "In order to re-detect connected FTDI devices, communication with hardware will be aborted.\r\n"
              "Click Yes to stop the program.");
    model.startDetect();
    EXPECT_FALSE(rig.engine.isRunning());
    EXPECT_FALSE(rig.sim.isOpen("A9000001"));
    EXPECT_FALSE(rig.engine.includeConditions());
    ASSERT_TRUE(waitFor([&] { return !model.detecting(); }, 10000));
    EXPECT_EQ(model.rows().size(), 1u);
    model.closed();
    EXPECT_TRUE(rig.engine.includeConditions());

    ASSERT_TRUE(model.closeAndRestartEnabled());
    model.closeAndRestart();
    EXPECT_TRUE(rig.engine.isRunning());
    rig.engine.acStopExecute();
}

TEST(BoardManager, DefineThenDeleteABoard)
{
    Rig rig({{"A9000001"}, {"FTX00042"}}, kBoardA);
    ASSERT_TRUE(rig.engine.DetektujPloce());
    BoardManagerModel model(rig.engine);
    ASSERT_EQ(model.rows().size(), 2u);
    EXPECT_FALSE(model.canDefine(0));
    EXPECT_TRUE(model.canDelete(0));
    EXPECT_TRUE(model.canDefine(1));
    EXPECT_FALSE(model.canDelete(1));

    DefineDeviceForm form = model.defineForm(1);
    EXPECT_EQ(form.chipId(), "FTX00042");
    form.setBoardType(DefineDeviceForm::RelayBoard);
    form.setInputOutput(DefineDeviceForm::FourChannels);
    form.setFirstRelayIndex(2); // 9..12, "Even (2,4,6,8)"
    const DefineSaveResult saved = model.saveDefinition(form);
    ASSERT_TRUE(saved.saved);
    EXPECT_EQ(model.rows()[1].type, "4 channel relay board");
    EXPECT_EQ(model.rows()[1].contacts, "9 - 12");
    EXPECT_TRUE(readBytes(rig.devicesIniPath()).contains("[FTX00042]"));
    EXPECT_EQ(rig.engine.relayCount(), 12) << "detection ran again";

    // Relays bound to the board lose their board ID when it is deleted.
    rig.engine.CreateRelays(rig.engine.relayCount());
    ASSERT_EQ(rig.engine.relay(10)->ftID, "FTX00042");
    EXPECT_EQ(model.deleteQuestionFor(1), "Interface ID properties will be deleted and marked as Unknown device.\r\n"
                                          "Created conditions for assigned I/O board will NOT be deleted.\r\n"
                                          "Click Yes to continue.");
    EXPECT_TRUE(model.deleteRow(1).isEmpty());
    EXPECT_TRUE(rig.engine.relay(10)->ftID.isEmpty());
    EXPECT_EQ(rig.engine.relay(1)->ftID, "A9000001");
    EXPECT_FALSE(readBytes(rig.devicesIniPath()).contains("[FTX00042]"));
    EXPECT_EQ(model.rows()[1].type, "[Undefined]");
    EXPECT_TRUE(model.canDefine(1));
}

TEST(BoardManager, DefineAndDeleteWaitForAStopAndNeverTakeTheSensorsAway)
{
    Rig rig({{"A9000001"}, {"FTX00042"}}, kBoardA, ApplicationMode::Both);
    FakeSensors sensors;
    rig.engine.setSensorSide(&sensors);
    rig.engine.acStartExecute();
    ASSERT_TRUE(rig.engine.isRunning());
    ASSERT_TRUE(sensors.running);
    BoardManagerModel model(rig.engine);
    ASSERT_EQ(model.rows().size(), 2u);
    EXPECT_FALSE(model.canDelete(0)) << "while the automation runs";
    EXPECT_FALSE(model.canDefine(1));

    EXPECT_TRUE(model.deleteRow(0).isEmpty());
    EXPECT_TRUE(readBytes(rig.devicesIniPath()).contains("[A9000001]")) << "nothing deleted";
    EXPECT_EQ(rig.engine.relay(1)->ftID, "A9000001");
    EXPECT_FALSE(rig.engine.DetektujPloce()) << "refused under running boards";
    EXPECT_TRUE(sensors.running) << "the refusal stopped nothing";
    EXPECT_EQ(sensors.stops, 0);

    // A define dialog opened before the start still saves; detection waits for the next start.
    DefineDeviceForm form = model.defineForm(1);
    form.setBoardType(DefineDeviceForm::OtherInterface);
    ASSERT_TRUE(model.saveDefinition(form).saved);
    EXPECT_TRUE(readBytes(rig.devicesIniPath()).contains("[FTX00042]"));
    EXPECT_TRUE(sensors.running);
    EXPECT_TRUE(rig.sim.isOpen("A9000001"));

    rig.engine.acStopExecute();
    ASSERT_TRUE(rig.engine.DetektujPloce());
    EXPECT_TRUE(model.canDelete(0));
    EXPECT_EQ(model.rows()[1].type, "Other FTDI interface") << "the saved definition now counts";
}

TEST(BoardManager, DeleteQuestionForAnOtherInterface)
{
    Rig rig({{"FTX00042"}}, "[FTX00042]\r\nFTDIInterfaceType=3\r\n");
    ASSERT_TRUE(rig.engine.DetektujPloce());
    BoardManagerModel model(rig.engine);
    EXPECT_EQ(model.deleteQuestionFor(0),
              "Interface ID properties will be deleted and marked as Unknown device.\r\nClick Yes to continue.");
}
