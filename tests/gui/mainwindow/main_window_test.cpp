/*
 * Checks the main window against a simulated runtime: the run control actions and their enabled
 * states, and relay panels and how clicks on them drive the simulated board pins. It also covers
 * the toolbar Stop confirmation, the shortcuts, the error log, and demo sensors reaching their
 * widgets and the web snapshot. The pin checks fit this layout: the demo's 8-relay board holds
 * relays 1 to 8, so relay 7 is bit 0x40, and the 4-relay board holds relays 9 to 12 in its low
 * pins, so relay 10 is bit 0x02. Fixture tests build a Runtime in relays-only mode and show a
 * window bound to its engine; the sensor and error-log tests build their own.
 */
#include "gui/mainwindow/main_window.h"
#include "gui/sensors/sensor_list_view.h"
#include "gui/workspace/relay_widget.h"
#include "gui/workspace/sensor_widget.h"
#include "gui/workspace/workspace_view.h"
#include "runtime/demo_hardware.h"
#include "runtime/runtime.h"
#include "runtime/sensor_station.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "support/wait_for.h"

#include <gtest/gtest.h>

using namespace ha;
using ha::testing::waitFor;

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        RuntimeOptions options;
        options.hardware = HardwareChoice::Simulated;
        options.root = dir.path();
        options.mode = ApplicationMode::RelaysOnly;
        runtime = std::make_unique<Runtime>(options);
        window = std::make_unique<MainWindow>(runtime->engine());
        window->show();
    }

    // The returned value is dereferenced directly, so the serial must name a simulated board.
    std::uint8_t pins(const char* serial) { return *runtime->simulated()->pins(serial); }
};

TEST_F(MainWindowTest, StartSwitchStopOnSimulatedBoards)
{
    // Before Start, only Start is enabled.
    EXPECT_TRUE(window->acStart()->isEnabled());
    EXPECT_FALSE(window->acStop()->isEnabled());
    EXPECT_FALSE(window->acpause()->isEnabled());

    window->acStart()->trigger();
    ASSERT_TRUE(runtime->engine().isRunning());
    EXPECT_FALSE(window->acStart()->isEnabled());
    EXPECT_TRUE(window->acStop()->isEnabled());
    EXPECT_TRUE(window->acpause()->isEnabled());
    // The demo assigns 12 relays, so there is a panel for relay 12 but none for relay 13.
    EXPECT_EQ(window->statusPanelText(1), QStringLiteral("Assigned relays: 12"));
    ASSERT_NE(window->relayWidget(12), nullptr);
    EXPECT_EQ(window->relayWidget(13), nullptr);

    // Light grey until the first tick reads the boards, then blue (off).
    // Relay 7 has no condition in the demo program.
    RelayWidget* r7 = window->relayWidget(7);
    ASSERT_TRUE(waitFor([&] { return r7->panelColor() == QColor(55, 119, 190); }));
    EXPECT_EQ(r7->nameText(), QStringLiteral("Relay7"));

    // Double-click switches the relay; the next tick paints it green.
    QTest::mouseDClick(r7, Qt::LeftButton);
    // The pin changes as soon as the double-click is handled; only the panel colour waits for a
    // tick.
    EXPECT_NE(pins(kDemoBoard8Serial) & 0x40, 0);
    ASSERT_TRUE(waitFor([&] { return r7->panelColor() == QColor(0, 128, 0); }));

    // Relay 10 is on the four-relay board in the low pins.
    const std::uint8_t before = pins(kDemoBoard4Serial);
    runtime->engine().toggleRelay(10);
    // Relay 10 is the second relay on that board, so toggling it flips bit 0x02 and leaves the
    // other pins as they were.
    EXPECT_EQ(pins(kDemoBoard4Serial), before ^ 0x02);

    window->allOnAction()->trigger();
    // All on sets every pin the demo assigns: all eight on the first board and the low four on the
    // other.
    EXPECT_EQ(pins(kDemoBoard8Serial), 0xFF);
    EXPECT_EQ(pins(kDemoBoard4Serial), 0x0F);
    window->allOffAction()->trigger();
    EXPECT_EQ(pins(kDemoBoard8Serial), 0x00);

    // Pause shows PAUSED and unchecks include conditions; a second trigger resumes and checks it
    // again.
    window->acpause()->trigger();
    EXPECT_EQ(window->statusPanelText(1), QStringLiteral("PAUSED"));
    EXPECT_FALSE(window->includeConditionsAction()->isChecked());
    window->acpause()->trigger();
    EXPECT_TRUE(window->includeConditionsAction()->isChecked());

    // A relay is left on before Stop, so the checks see Stop clear the pins and close the board.
    runtime->engine().toggleRelay(1);
    window->acStop()->trigger();
    EXPECT_FALSE(runtime->engine().isRunning());
    EXPECT_EQ(pins(kDemoBoard8Serial), 0x00);
    EXPECT_FALSE(runtime->simulated()->isOpen(kDemoBoard8Serial));
    EXPECT_EQ(window->statusPanelText(1), QStringLiteral("STOPPED"));
    // A stopped panel is grey with a black panel font.
    EXPECT_EQ(r7->panelColor(), QColor(128, 128, 128));
    EXPECT_EQ(r7->panelFontColor(), QColor(Qt::black));
    EXPECT_EQ(r7->nameColor(), QColor(Qt::white)) << "only the panel font turns black";
    EXPECT_TRUE(window->acStart()->isEnabled());
}

// Press and release, then the double-click event and its release: what a
// user's double-click delivers to the relay object.
void userDoubleClick(QWidget* w, Qt::KeyboardModifiers modifiers)
{
    // Every event targets the widget's centre, so press, release and double-click all land on the
    // same point.
    const QPoint at = w->rect().center();
    QTest::mousePress(w, Qt::LeftButton, modifiers, at);
    QTest::mouseRelease(w, Qt::LeftButton, modifiers, at);
    // Built by hand and sent with sendEvent, so it is delivered at once, between the two releases,
    // in the order a real double-click arrives.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(w, &dbl);
    QTest::mouseRelease(w, Qt::LeftButton, modifiers, at);
}

TEST_F(MainWindowTest, ADoubleClickSwitchesARelayOnce)
{
    window->acStart()->trigger();
    window->acpause()->trigger(); // no condition writes meanwhile: every write is a hand toggle
    RelayWidget* r7 = window->relayWidget(7);
    ASSERT_NE(r7, nullptr);
    auto& sim = *runtime->simulated();
    // Both click settings are tried with and without Ctrl, four runs in all. Each run expects one
    // flip of bit 0x40 and exactly one write, so the press and the double-click together must not
    // switch the relay twice.
    for (ClickSetting setting : {ClickSetting::OnOffWithCtrl, ClickSetting::DragWithCtrl}) {
        runtime->engine().settings().click = setting;
        for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
            const std::uint8_t before = pins(kDemoBoard8Serial);
            // Counters are reset on each run, so the write count covers only this double-click.
            sim.resetCounters();
            userDoubleClick(r7, modifiers);
            EXPECT_EQ(pins(kDemoBoard8Serial), before ^ 0x40);
            EXPECT_EQ(sim.calls(d2xx::D2xxCall::Write), 1)
                << "setting " << static_cast<int>(setting) << ", modifiers " << modifiers.toInt();
        }
    }
    // By default a plain single click switches nothing; Ctrl+click does.
    runtime->engine().settings().click = EngineSettings{}.click;
    const std::uint8_t before = pins(kDemoBoard8Serial);
    QTest::mouseClick(r7, Qt::LeftButton);
    EXPECT_EQ(pins(kDemoBoard8Serial), before);
    QTest::mouseClick(r7, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(pins(kDemoBoard8Serial), before ^ 0x40);
}

TEST_F(MainWindowTest, ToolbarStopAsksFirst)
{
    QString asked;
    bool answer = false;
    // Records the question and answers from answer, so the first trigger below is refused.
    window->setConfirm([&](const QString& q) {
        asked = q;
        return answer;
    });
    window->acStart()->trigger();
    QAction* toolbarStop = nullptr;
    // The toolbar's Stop is a separate action with the same text, found by skipping acStop itself.
    for (QAction* a : window->findChildren<QAction*>())
        if (a != window->acStop() && a->text() == QLatin1String("Stop"))
            toolbarStop = a;
    ASSERT_NE(toolbarStop, nullptr);
    toolbarStop->trigger();
    // Refused, the question leaves the engine running; only the second trigger, accepted, stops
    // it.
    EXPECT_EQ(asked, QStringLiteral("Execution of currently loaded program will be terminated. Continue? "));
    EXPECT_TRUE(runtime->engine().isRunning());
    answer = true;
    toolbarStop->trigger();
    EXPECT_FALSE(runtime->engine().isRunning());
}

TEST_F(MainWindowTest, KeyboardShortcuts)
{
    EXPECT_EQ(window->acStart()->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(window->acStop()->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(window->acpause()->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(window->allOnAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(window->allOffAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
}

TEST_F(MainWindowTest, ErrorLogIsWrittenToTheLogFolder)
{
    // The logged line must reach the error log file with a CRLF ending.
    runtime->engine().logError(QStringLiteral(": something failed"));
    QFile f(runtime->paths().errorLog());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral(": something failed\r\n")));
}

} // namespace

namespace {

TEST(MainWindowSensors, DemoSensorsReachTheListAndTheirObjects)
{
    QTemporaryDir dir;
    RuntimeOptions options;
    options.hardware = HardwareChoice::Simulated;
    options.root = dir.path();
    // Both mode runs relays and sensors; the check that the web snapshot carries sensor rows
    // depends on it.
    options.mode = ApplicationMode::Both;
    Runtime runtime(options);
    MainWindow window(runtime.engine(), &runtime.sensors(), &runtime.program());
    // The layout is attached and the tabs are created before start, so the sensor widget can be
    // placed on the house picture.
    window.workspace()->attachLayout(&runtime.layout(), runtime.paths().images());
    window.workspace()->createTabsFromLayout();
    window.show();
    ASSERT_NE(window.sensorList(), nullptr);
    runtime.engine().acStartExecute();
    // The sensor widget appears only once acquisition reports the sensor, so this waits up to 8
    // seconds.
    ASSERT_TRUE(waitFor([&] { return window.sensorWidget(QStringLiteral("A6A2B3C4D5E6F728")) != nullptr; }, 8000));
    SensorWidget* living = window.sensorWidget(QStringLiteral("A6A2B3C4D5E6F728"));
    // The demo's layout puts it on the house's picture.
    EXPECT_EQ(window.workspace()->tabOf(living), 0);
    EXPECT_EQ(living->pos(), QPoint(260, 70));
    EXPECT_EQ(living->nameText(), QStringLiteral("Living room"));
    EXPECT_TRUE(living->captionText().endsWith(QStringLiteral("°C"))) << living->captionText().toStdString();
    const int row = runtime.sensors().model().findRow(QStringLiteral("A6A2B3C4D5E6F728"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(runtime.sensors().model().row(row).name, QStringLiteral("Living room"));
    // The snapshot of mode "Both" carries the sensor rows.
    ASSERT_TRUE(waitFor([&] { return runtime.engine().web().jsonResponse().contains(QStringLiteral("Living room")); }));
    // The web JSON writes the degree unit as &degC, unlike the widget caption, which ends in °C.
    EXPECT_TRUE(runtime.engine().web().jsonResponse().contains(QStringLiteral("&degC")));
    runtime.engine().acStopExecute();
}

TEST(MainWindowErrorLog, ErrorsOpensTheLogOrSaysItIsMissing)
{
    QTemporaryDir dir;
    RuntimeOptions options;
    options.hardware = HardwareChoice::Simulated;
    options.root = dir.path();
    Runtime runtime(options);
    MainWindow window(runtime.engine());
    window.setErrorLogPath(runtime.paths().errorLog());
    QString opened, shown;
    window.openWithDefaultProgram = [&](const QString& path) { opened = path; };
    window.showError = [&](const QString& text) { shown = text; };
    // The log is removed first, so the first click takes the missing-file branch; after logError
    // writes it again, the second click opens the path instead.
    QFile::remove(runtime.paths().errorLog());
    window.Errors1Click();
    EXPECT_EQ(shown, QStringLiteral("Error log doesn''t exists!"));
    EXPECT_TRUE(opened.isEmpty());
    runtime.engine().logError(QStringLiteral(": something"));
    window.Errors1Click();
    EXPECT_EQ(opened, runtime.paths().errorLog());
}

} // namespace
