// The board services with the main window's half attached: the menu entry,
// the notice and the hint open the manager; balloons reach the log or the
// tray.

#include "boards/board_session.h"
#include "engine/automation_engine.h"
#include "engine/clock.h"
#include "gui/devices/ftdi_manager_window.h"
#include "gui/shell/board_window_services.h"
#include "gui/shell/tray_balloons.h"
#include "platform/d2xx_sim.h"
#include "runtime/board_services.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "support/wait_for.h"

#include <gtest/gtest.h>

using namespace ha;
using ha::testing::waitFor;

namespace {

// The simulator holds one board, A9000001. The driver, session, clock and engine are built in that
// order from it, each from the ones before. SetUp adds a hint label and a relay area to a plain
// widget, then the board services with their two ini paths, then the window-side services on that
// widget, its menu and the relay area.
class BoardWindowServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        engine.setStartTickSource(false);
        auto* layout = new QVBoxLayout(&mainWindow);
        relayArea = new QWidget(&mainWindow);
        hint = new QLabel(&mainWindow);
        hint->setObjectName("relaylabela");
        layout->addWidget(hint);
        layout->addWidget(relayArea);
        mainWindow.resize(400, 300);
        services = std::make_unique<BoardServices>(
            engine, BoardServicePaths{dir.filePath("devices.ini"), dir.filePath("restarter.ini")}, &sim);
        // Balloon texts are collected here, so the hotplug test can count them.
        services->balloons().setLogger([this](const QString& line) { balloons << line; });
        windowSide = std::make_unique<BoardWindowServices>(*services, &mainWindow, &menu, relayArea);
        mainWindow.show();
    }

    // Writes the board registry file in the temporary directory: one section per serial, with the
    // interface type and the first and last relay.
    void writeRegistry(const QByteArray& text)
    {
        QFile f(dir.filePath("devices.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir;
    d2xx::SimulatedD2xx sim{std::vector<d2xx::SimulatedBoardSpec>{{"A9000001", "FT245R USB FIFO"}}};
    RelayOutputDriver driver{sim};
    BoardSession session{driver};
    ManualClock clock;
    AutomationEngine engine{driver, session, clock};
    QWidget mainWindow;
    QWidget* relayArea = nullptr;
    QLabel* hint = nullptr;
    QMenu menu;
    std::unique_ptr<BoardServices> services;
    std::unique_ptr<BoardWindowServices> windowSide;
    QStringList balloons;
};

} // namespace

TEST_F(BoardWindowServicesTest, MenuEntryOpensTheManager)
{
    // The window-side services add exactly one entry to the menu.
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), "FTDI Devices");
    menu.actions()[0]->trigger();
    ASSERT_NE(windowSide->managerWindow(), nullptr);
    EXPECT_TRUE(windowSide->managerWindow()->isVisible());
    // With no devices.ini written, the heading reports 0 devices.
    EXPECT_EQ(windowSide->managerWindow()->heading()->text(), "0 FTDI devices has been detected");
}

TEST_F(BoardWindowServicesTest, NoticeWithAnEmptyRegistryOpensTheManagerOnClick)
{
    // Starting with an empty registry shows the error notice laid exactly over the relay area, and
    // a click on it opens the manager.
    engine.acStartExecute();
    QLabel* notice = windowSide->errorLabel();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->objectName(), "errorlabel");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains("There is no defined FTDI interface as relay board."));
    EXPECT_EQ(notice->geometry(), relayArea->rect());
    QTest::mouseClick(notice, Qt::LeftButton);
    ASSERT_NE(windowSide->managerWindow(), nullptr);
    EXPECT_TRUE(windowSide->managerWindow()->isVisible());
    engine.acStopExecute();

    // With a defined board the notice goes at the next detection.
    writeRegistry("[A9000001]\r\nFTDIInterfaceType=0\r\nFirstRelay=1\r\nLastRelay=8\r\n");
    engine.acStartExecute();
    EXPECT_TRUE(waitFor([&] { return windowSide->errorLabel() == nullptr; }, 1000));
    engine.acStopExecute();
}

TEST_F(BoardWindowServicesTest, MissingBoardOpensTheManagerAndHotplugReachesTheBalloons)
{
    // A9000009 is in the registry but not in the simulator, so starting opens the manager.
    writeRegistry("[A9000001]\r\nFTDIInterfaceType=0\r\nFirstRelay=1\r\nLastRelay=8\r\n"
                  "[A9000009]\r\nFTDIInterfaceType=0\r\nFirstRelay=9\r\nLastRelay=16\r\n");
    engine.acStartExecute();
    ASSERT_TRUE(engine.isRunning());
    ASSERT_NE(windowSide->managerWindow(), nullptr);
    EXPECT_TRUE(windowSide->managerWindow()->isVisible());
    // The restarter timer must be running unless the engine has the restarter switched off.
    EXPECT_TRUE(services->restarter().timerActive() || !engine.restarterEnabled());

    // Unplugging the board that holds relays 1 to 8 stops the engine and gives one balloon naming
    // an 8-channel board.
    sim.unplug("A9000001");
    ASSERT_TRUE(waitFor([&] { return !engine.isRunning(); }, 2000));
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_EQ(balloons[0], "FTDI device error! 8 channel relay board (A9000001) has been disconnected!");
}

TEST_F(BoardWindowServicesTest, HintClickOpensTheManager)
{
    QTest::mouseClick(hint, Qt::LeftButton);
    ASSERT_NE(windowSide->managerWindow(), nullptr);
    EXPECT_TRUE(windowSide->managerWindow()->isVisible());
}

TEST(TrayBalloons, WithoutATrayTheTextIsLogged)
{
    BalloonLog log;
    TrayBalloons balloons(nullptr, log);
    QStringList lines;
    log.setLogger([&](const QString& line) { lines << line; });
    EXPECT_FALSE(balloons.trayAvailable());
    // With no tray, the title and the text are joined with a space, and the text's CRLF becomes a
    // space, giving one log line.
    balloons.show({"FTDI device information", "X (U1) has been disconnected!\r\nNot included in current configuration...",
                   BalloonNotice::Icon::Warning, 8000});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "FTDI device information X (U1) has been disconnected! Not included in current configuration...");
}
