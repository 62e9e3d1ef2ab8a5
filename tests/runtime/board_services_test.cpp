// The board services without windows: hot-plug of the simulated boards
// reaches the engine, and balloons go to the log unless someone shows them.

#include "boards/board_session.h"
#include "engine/automation_engine.h"
#include "engine/clock.h"
#include "platform/d2xx_sim.h"
#include "runtime/board_services.h"

#include <QFile>
#include <QTemporaryDir>

#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ha;
using ha::testing::waitFor;

namespace {

// Builds the engine on a simulated D2XX back-end with one board and connects BoardServices to it,
// with its registry and restarter files in a temporary directory.
class BoardServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        engine.setStartTickSource(false);
        services = std::make_unique<BoardServices>(
            engine, BoardServicePaths{dir.filePath("devices.ini"), dir.filePath("restarter.ini")}, &sim);
        // Balloons that no window shows arrive here, one line each, so tests can read them from
        // logged.
        services->balloons().setLogger([this](const QString& line) { logged << line; });
    }

    // Members are built in declaration order, so sim exists before the driver and the engine that
    // use it; services, declared after the engine, is destroyed before it.
    QTemporaryDir dir;
    d2xx::SimulatedD2xx sim{std::vector<d2xx::SimulatedBoardSpec>{{"A9000001", "FT245R USB FIFO"}}};
    RelayOutputDriver driver{sim};
    BoardSession session{driver};
    ManualClock clock;
    AutomationEngine engine{driver, session, clock};
    std::unique_ptr<BoardServices> services;
    QStringList logged;
};

const BalloonNotice kNotice{"FTDI device information", "X (U1) has been connected!", BalloonNotice::Icon::Information, 8000};

TEST_F(BoardServicesTest, AnUnpluggedBoardStopsTheAutomationAndTheBalloonIsLogged)
{
    EXPECT_TRUE(services->note().isEmpty()) << "the simulated boards are watched";
    QFile registry(dir.filePath("devices.ini"));
    ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
    // A registry entry for the simulated board's serial with relays 1 to 8; from it, the
    // disconnect balloon below names the board as an 8 channel relay board.
    registry.write("[A9000001]\r\nFTDIInterfaceType=0\r\nFirstRelay=1\r\nLastRelay=8\r\n");
    registry.close();
    engine.acStartExecute();
    ASSERT_TRUE(engine.isRunning());
    // The unplug reaches the engine through the services' hot-plug handling, so the test waits for
    // the stop instead of checking at once.
    sim.unplug("A9000001");
    ASSERT_TRUE(waitFor([&] { return !engine.isRunning(); }, 2000));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], "FTDI device error! 8 channel relay board (A9000001) has been disconnected!");
}

TEST_F(BoardServicesTest, BalloonsGoToTheirShowerWhileItLivesThenToTheLogAgain)
{
    QList<BalloonNotice> shown;
    auto owner = std::make_unique<QObject>();
    // The callback receives balloons only while owner lives; during that time nothing is logged.
    services->showBalloonsThrough(owner.get(), [&](const BalloonNotice& n) { shown << n; });
    emit engine.boardControl().balloonRequested(kNotice);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].text, kNotice.text);
    EXPECT_TRUE(logged.isEmpty());

    // Destroying owner drops the callback, so the same notice goes to the log as title and text
    // joined by a space.
    owner.reset();
    emit engine.boardControl().balloonRequested(kNotice);
    EXPECT_EQ(shown.size(), 1);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], "FTDI device information X (U1) has been connected!");
}

} // namespace
