// The program with windows over a real runtime (simulated boards), offscreen:
// start-up, the three modes, the first run, the close, and what the settings
// drive in the running program.
#include "engine/automation_engine.h"
#include "engine/relay_condition_logic.h"
#include "gui/conditions/condition_manager_dialog.h"
#include "gui/conditions/program_commands.h"
#include "gui/mainwindow/main_window.h"
#include "gui/sensors/sensor_list_view.h"
#include "gui/settings/password_dialog.h"
#include "gui/shell/app_shell.h"
#include "runtime/lifecycle.h"
#include "runtime/runtime.h"
#include "runtime/sensor_station.h"
#include "web/web_server_control.h"

#include "support/file_bytes.h"
#include "support/wait_for.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ha;
using ha::testing::readBytes;
using ha::testing::waitFor;
using ha::testing::writeBytes;

namespace {

// The order of the steps, recorded.
class Recorder : public WindowStartupSteps, public ShowSteps, public ClosingSteps {
public:
    // Records each step as the name of the method that was called, so the order can be compared as
    // a list of strings.
    QStringList steps;
    void createSettingsWindow() override { steps << "createSettingsWindow"; }
    void restoreWindowBounds() override { steps << "restoreWindowBounds"; }
    void readSettingsIntoControls() override { steps << "readSettingsIntoControls"; }
    void applyApplicationMode() override { steps << "applyApplicationMode"; }
    void createWorkspaceTabs() override { steps << "createWorkspaceTabs"; }
    void startWebServerTimer() override { steps << "startWebServerTimer"; }
    void startDatabaseConnect() override { steps << "startDatabaseConnect"; }
    void startAutomaticStart() override { steps << "startAutomaticStart"; }
    void minimizeOnStartup() override { steps << "minimizeOnStartup"; }
    void openSettingsOnFirstRun() override { steps << "openSettingsOnFirstRun"; }
    void stopWebServer() override { steps << "stopWebServer"; }
    void disconnectDatabase() override { steps << "disconnectDatabase"; }
    void writeSettings() override { steps << "writeSettings"; }
    void saveWorkspaceLayout() override { steps << "saveWorkspaceLayout"; }
    void saveHostList() override { steps << "saveHostList"; }
    void showClosingCaption() override { steps << "showClosingCaption"; }
    void stopAutomationOrCloseDevices() override { steps << "stopAutomationOrCloseDevices"; }
};

// Pins the fixed order in which runWindowStartup, runShow and runClosing call their steps; the
// list is cleared between phases, so each phase is checked on its own.
TEST(LifecycleOrder, StartShowAndCloseRunTheirStepsInOrder)
{
    Recorder r;
    runWindowStartup(r);
    EXPECT_EQ(r.steps, (QStringList{"createSettingsWindow", "restoreWindowBounds", "readSettingsIntoControls",
                                    "applyApplicationMode", "createWorkspaceTabs"}));
    r.steps.clear();
    runShow(r);
    EXPECT_EQ(r.steps, (QStringList{"startWebServerTimer", "startDatabaseConnect", "startAutomaticStart",
                                    "minimizeOnStartup", "openSettingsOnFirstRun"}));
    r.steps.clear();
    runClosing(r);
    EXPECT_EQ(r.steps, (QStringList{"stopWebServer", "disconnectDatabase", "writeSettings", "saveWorkspaceLayout",
                                    "saveHostList", "showClosingCaption", "stopAutomationOrCloseDevices"}));
}

// Builds a runtime over simulated boards in a temporary root and an AppShell over that runtime;
// start() and close() can be called again on the same directory to test a second run of one
// profile.
class AppShellTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<AppShell> shell;
    // The hook replaces the modal loop, so each request to open the settings window records its
    // page and returns at once.
    QList<SettingsWindow::Page> opened; // modal openings of the settings window

    QString ini() const { return dir.path() + QStringLiteral("/Data/settings.ini"); }
    void writeSettings(const QByteArray& text)
    {
        // The Data directory has to exist before the file is written; mkpath also succeeds when it
        // is already there.
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Data")));
        writeBytes(ini(), text);
    }
    // Whatever options the caller passes, the hardware is forced to Simulated and the root to the
    // temporary directory. The hook is set before show(), so a first-run opening is captured, and
    // processEvents lets work queued by show() run.
    void start(RuntimeOptions options = {})
    {
        options.hardware = HardwareChoice::Simulated;
        options.root = dir.path();
        runtime = std::make_unique<Runtime>(options);
        shell = std::make_unique<AppShell>(*runtime);
        shell->openSettingsModal = [this](SettingsWindow::Page page) { opened << page; };
        shell->show();
        QCoreApplication::processEvents();
    }
    // Closing the main window runs the closing steps, which write settings.ini. The shell is
    // destroyed before the runtime it refers to.
    void close()
    {
        shell->window().close();
        shell.reset();
        runtime.reset();
    }
    MainWindow& window() { return shell->window(); }
    // True only when an action with that name exists and the first one found is visible.
    bool actionVisible(const char* name)
    {
        const auto actions = window().findChildren<QAction*>(QString::fromLatin1(name));
        return !actions.isEmpty() && actions.first()->isVisible();
    }
    QByteArray iniText() const { return readBytes(ini()); }
};

// A fresh profile asks once for the General page and runs in mode Both. Closing writes First=0, so
// a second start on the same directory opens nothing.
TEST_F(AppShellTest, FreshProfileOpensGeneralOnceAndStartsInModeBoth)
{
    start();
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<SettingsWindow::Page>{SettingsWindow::Page::General});
    EXPECT_EQ(runtime->runMode(), AppMode::Both);
    EXPECT_TRUE(window().windowTitle().startsWith(QStringLiteral("Corvane Automation - ")))
        << window().windowTitle().toStdString();
    close();
    EXPECT_TRUE(iniText().contains("First=0\r\n")) << iniText().toStdString();
    EXPECT_TRUE(iniText().contains("Width=")) << iniText().toStdString();

    opened.clear();
    start();
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened.isEmpty());
}

// The mode value exactly as written to the Mode key, and whether the relay and sensor parts should
// be visible.
struct ModeCase {
    const char* mode;
    bool relays;
    bool sensors;
};

// Lets gtest name each parameter by its mode in failure output instead of dumping raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << "Mode=" << c.mode;
}

class AppShellModeTest : public AppShellTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(AppShellModeTest, ModeShapesTheWindowMenusCaptionAndPages)
{
    const ModeCase c = GetParam();
    // First=0 keeps the first-run opening out of the way, so only the mode differs between the
    // cases.
    writeSettings(QByteArray("[Application]\r\nFirst=0\r\nMode=") + c.mode + "\r\n");
    start();
    EXPECT_EQ(window().relayGroup()->isVisible(), c.relays);
    EXPECT_EQ(window().sensorGroup() != nullptr && window().sensorGroup()->isVisible(), c.sensors);
    EXPECT_EQ(window().relaysMenu()->menuAction()->isVisible(), c.relays);
    EXPECT_EQ(window().sensorsMenu() != nullptr && window().sensorsMenu()->menuAction()->isVisible(), c.sensors);
    // The device, new, load and save program actions follow the relay side.
    for (const char* name : {"FTDIDevices1", "New1", "loadProgram", "mnsave"})
        EXPECT_EQ(actionVisible(name), c.relays) << name;
    EXPECT_EQ(window().windowTitle().startsWith(QStringLiteral("Corvane Automation - ")), c.relays)
        << window().windowTitle().toStdString();
    if (!c.relays)
        EXPECT_EQ(window().windowTitle(), QStringLiteral("Corvane Automation"));
    SettingsWindow& settings = shell->settingsWindow();
    // With these three cases the unit box is disabled only in relays-only mode ("1").
    EXPECT_EQ(settings.findChild<QComboBox*>(QStringLiteral("cbUnit"))->isEnabled(), c.sensors || !c.relays);
    EXPECT_EQ(settings.pageVisible(SettingsWindow::Page::Conditions), c.relays);
    if (c.relays && c.sensors) {
        // The sensor list above, the relays below, a splitter between.
        EXPECT_EQ(window().splitter()->indexOf(window().sensorGroup()), 0);
        EXPECT_EQ(window().splitter()->indexOf(window().relayGroup()), 1);
        // 285 is the sensor list height when the file stores no LwSensorsHeight.
        EXPECT_EQ(window().sensorListHeight(), 285);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, AppShellModeTest,
                         ::testing::Values(ModeCase{"0", false, true}, ModeCase{"1", true, false},
                                           ModeCase{"2", true, true}));

TEST_F(AppShellTest, WindowBoundsSplitterAndColumnsComeBackAfterAClose)
{
    // The 1-based Col1 and Col3 keys become columns 0 and 2 of the sensor list; the [Form] keys
    // give the window bounds and the sensor list and panel sizes.
    writeSettings("[Application]\r\nFirst=0\r\nCol1=150\r\nCol3=90\r\n[Form]\r\nWidth=820\r\nHeight=560\r\n"
                  "Left=30\r\nTop=40\r\nLwSensorsHeight=200\r\nPnelSensorswidth=315\r\n");
    start();
    EXPECT_EQ(window().size(), QSize(820, 560));
    EXPECT_EQ(window().sensorListHeight(), 200);
    EXPECT_EQ(window().panelWidth(), 315) << "the panel beside the workspace, at its default width";
    SensorListView* list = window().sensorList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->columnWidth(0), 150);
    EXPECT_EQ(list->columnWidth(2), 90);
    list->setColumnWidth(1, 123);
    // Gives the sensor list 240 pixels and the rest to the relays; close() then writes 240 as
    // LwSensorsHeight.
    window().splitter()->setSizes({240, window().splitter()->height() - 240});
    window().resize(900, 600);
    window().setPanelWidth(410);
    close();
    const QByteArray text = iniText();
    EXPECT_TRUE(text.contains("Col2=123\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("LwSensorsHeight=240\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("PnelSensorswidth=410\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Width=900\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("State=0\r\n")) << text.toStdString();
}

TEST_F(AppShellTest, AutoStartFromTheSettingsAndTheCommandLineForOneRun)
{
    // Auto=1 in [Form2] starts the engine on its own after show; the wait allows up to 5 seconds.
    writeSettings("[Application]\r\nFirst=0\r\nMode=1\r\n[Form2]\r\nAuto=1\r\n");
    start();
    ASSERT_TRUE(waitFor([&] { return runtime->engine().isRunning(); }, 5000));
    close();

    writeSettings("[Application]\r\nFirst=0\r\nMode=1\r\n[Form2]\r\nAuto=0\r\n");
    RuntimeOptions options;
    // The command-line override starts the engine for this run even though the file says Auto=0.
    options.autoStart = true; // --start
    options.mode = ApplicationMode::RelaysOnly;
    start(options);
    ASSERT_TRUE(waitFor([&] { return runtime->engine().isRunning(); }, 5000));
    close();
    EXPECT_TRUE(iniText().contains("Auto=0\r\n")); // the override is not written back
}

TEST_F(AppShellTest, SettingsReachTheEngineTheThermostatsAndTheSensors)
{
    // ClickMode=1 becomes DragWithCtrl, sensor_status=0 and therm_type=0 turn off the two
    // condition displays, and TempUnit=1 becomes Fahrenheit. Decimals=2 ends up as 3 in the sensor
    // handler.
    writeSettings("[Application]\r\nFirst=0\r\nClickMode=1\r\nsensor_status=0\r\ntherm_type=0\r\nTempUnit=1\r\n"
                  "[Meni]\r\nIntervalsec=30\r\n[Sensor]\r\nDelaytime=900\r\n[Statistic]\r\nDecimals=2\r\n");
    start();
    AutomationEngine& engine = runtime->engine();
    EXPECT_EQ(engine.settings().click, ClickSetting::DragWithCtrl);
    EXPECT_EQ(engine.settings().sensorIntervalSeconds, 30);
    EXPECT_FALSE(runtime->conditions().settings().showUndefinedStatus);
    EXPECT_FALSE(runtime->conditions().settings().showThermostatType);
    EXPECT_EQ(runtime->sensors().acquisitionSettings().delaytimeMs, 900);
    EXPECT_EQ(runtime->sensors().acquisitionSettings().degrees, dgFahrenheit);
    EXPECT_EQ(runtime->sensors().handler().settings().decimals, 3);
    // The interval applies at once, also to the running thread.
    engine.acStartExecute();
    ASSERT_TRUE(waitFor([&] { return runtime->sensors().completedRounds() > 0; }, 10000));
    shell->settingsWindow().findChild<QSpinBox*>(QStringLiteral("seInterval"))->setValue(7);
    EXPECT_EQ(engine.settings().sensorIntervalSeconds, 7);
    // The 7-second interval reaches the running thread as a pause of 7000 milliseconds.
    EXPECT_EQ(runtime->sensors().acquisition().thread()->status().Pauza, 7000);
    // The 1-Wire page's Save stores the delay and gives it to the running thread.
    shell->settingsWindow().findChild<QSpinBox*>(QStringLiteral("seDelaytime"))->setValue(1500);
    // saveDelaytime both writes the key and passes 1500 to the running thread, so no restart is
    // needed.
    shell->settingsWindow().saveDelaytime();
    EXPECT_TRUE(iniText().contains("Delaytime=1500\r\n"));
    EXPECT_EQ(runtime->sensors().acquisition().thread()->status().Delaytime, 1500);
    engine.acStopExecute();
}

TEST_F(AppShellTest, PropertiesAndTheConditionManagerUseTheSettingsPages)
{
    writeSettings("[Application]\r\nFirst=0\r\nMode=2\r\n");
    start();
    SettingsWindow& settings = shell->settingsWindow();
    // Starting the engine loads the program's conditions, so the manager list is not empty below.
    runtime->engine().acStartExecute(); // loads the program's conditions
    bool deleteHidden = false;
    // The delete button's state is read while the page is being opened, because it is visible
    // again once the opening returns.
    shell->openSettingsModal = [&](SettingsWindow::Page page) {
        opened << page;
        if (ConditionManagerPanel* m = settings.conditionManager())
            deleteHidden = m->deleteButton()->isHidden();
    };
    // "Preview conditions": the Conditions page without the delete buttons.
    window().programCommands()->Previewofconditions1Click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last(), SettingsWindow::Page::Conditions);
    // While the Conditions page is shown, the Component page is hidden.
    EXPECT_FALSE(settings.pageVisible(SettingsWindow::Page::Component));
    ConditionManagerPanel* manager = settings.conditionManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_GT(manager->list()->count(), 0);
    EXPECT_TRUE(deleteHidden);
    EXPECT_FALSE(manager->deleteButton()->isHidden()); // "Delete conditions" shows them again
    // A relay's "Properties": the Component page, whose Apply renames the relay.
    ASSERT_NE(runtime->engine().relay(7), nullptr);
    window().programCommands()->relayPropertiesClick(7);
    EXPECT_EQ(opened.last(), SettingsWindow::Page::Component);
    auto* name = settings.findChild<QLineEdit*>(QStringLiteral("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Relay7"));
    name->setText(QStringLiteral("Porch light"));
    // Apply renames the relay in the engine at once.
    settings.findChild<QPushButton*>(QStringLiteral("btnApply"))->click();
    EXPECT_EQ(runtime->engine().relay(7)->ftNaziv(), QStringLiteral("Porch light"));
    runtime->engine().acStopExecute();
}

} // namespace

TEST_F(AppShellTest, WebServerPageStartsAndStopsTheServerAndShowsItsLog)
{
    start();
    SettingsWindow& settings = shell->settingsWindow();
    // The real port is read back from boundPort() after the start, so the log line is compared
    // with the port that was actually bound, on loopback only.
    runtime->web().setPortOverride(0);
    runtime->web().setBindAddress(QStringLiteral("127.0.0.1"));
    auto* startButton = settings.button(QStringLiteral("btnStart"));
    auto* stopButton = settings.button(QStringLiteral("btnStop"));
    auto* log = settings.findChild<QListWidget*>(QStringLiteral("lbLog"));
    ASSERT_TRUE(startButton && stopButton && log);
    EXPECT_TRUE(startButton->isEnabled());
    EXPECT_FALSE(stopButton->isEnabled());

    startButton->click();
    ASSERT_TRUE(runtime->web().acstopEnabled());
    EXPECT_FALSE(startButton->isEnabled());
    EXPECT_TRUE(stopButton->isEnabled());
    const int port = runtime->web().server().boundPort();
    // A start adds at least two log lines, "Listening" and then "Server started", and the list
    // selects the newest line.
    ASSERT_GE(log->count(), 2);
    EXPECT_EQ(log->item(log->count() - 2)->text(),
              QStringLiteral("Listening for HTTP connections on 127.0.0.1:%1.").arg(port));
    EXPECT_TRUE(log->item(log->count() - 1)->text().startsWith(QStringLiteral("Server started: ")));
    EXPECT_EQ(log->currentRow(), log->count() - 1);

    // A stop turns the buttons back and adds a "Server stopped" line at the end.
    stopButton->click();
    EXPECT_TRUE(startButton->isEnabled());
    EXPECT_FALSE(stopButton->isEnabled());
    EXPECT_TRUE(log->item(log->count() - 1)->text().startsWith(QStringLiteral("Server stopped: ")));
    close();
}

TEST_F(AppShellTest, FreshProfileShowsItsWebLoginsOnceInThePasswordDialog)
{
    start();
    // On a fresh profile the settings window gets a child PasswordDialog with this object name;
    // its note shows both web passwords from the settings, and its password field is empty.
    ASSERT_TRUE(waitFor([&] {
        return shell->settingsWindow().findChild<PasswordDialog*>(QStringLiteral("TformpasswordLogins")) != nullptr;
    }));
    auto* dialog = shell->settingsWindow().findChild<PasswordDialog*>(QStringLiteral("TformpasswordLogins"));
    const Settings& s = runtime->settings().current();
    EXPECT_TRUE(dialog->noteLabel()->text().contains(s.webPass));
    EXPECT_TRUE(dialog->noteLabel()->text().contains(s.webGuestPass));
    EXPECT_TRUE(dialog->passwordField()->text().isEmpty());
    close();
    // After the first close, the same profile does not show the dialog again.
    start(); // the same profile again: nothing to show
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->settingsWindow().findChild<PasswordDialog*>(QStringLiteral("TformpasswordLogins")), nullptr);
    close();
}

// The "Data storage" page acts on the program's database: "Test connection"
// connects with what the page shows, "Create table" and "Save settings" follow
// the connection, the status line shows the outcome and "View log" opens the
// SQL trace a failure wrote.
TEST_F(AppShellTest, DatabasePageConnectsCreatesTheTableAndOpensTheLog)
{
    start();
    SettingsWindow& settings = shell->settingsWindow();
    QStringList openedFiles;
    settings.openWithDefaultProgram = [&](const QString& path) { openedFiles << path; };
    auto* backend = settings.findChild<QComboBox*>(QStringLiteral("cbdatabases"));
    auto* host = settings.findChild<QComboBox*>(QStringLiteral("edHost"));
    auto* port = settings.findChild<QSpinBox*>(QStringLiteral("edDbPort"));
    auto* status = settings.findChild<QLabel*>(QStringLiteral("lbDbStatus"));
    QPushButton* test = settings.button(QStringLiteral("btnTest"));
    QPushButton* create = settings.button(QStringLiteral("btnCreateTable"));
    QPushButton* save = settings.button(QStringLiteral("btnSaveSettings"));
    QPushButton* viewLog = settings.button(QStringLiteral("btnViewLog"));
    ASSERT_TRUE(backend && host && port && status && test && create && save && viewLog);

    // A new profile uses the local database.
    EXPECT_EQ(backend->currentText(), QStringLiteral("Local database"));
    EXPECT_TRUE(test->isEnabled());
    EXPECT_FALSE(create->isEnabled());
    EXPECT_FALSE(save->isEnabled());

    test->click();
    ASSERT_TRUE(waitFor([&] { return status->text() == QStringLiteral("Connected to Local database!"); }))
        << status->text().toStdString();
    EXPECT_TRUE(create->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    create->click();
    ASSERT_TRUE(waitFor([&] { return status->text() == QStringLiteral("Database and table are ready to use!"); }))
        << status->text().toStdString();
    // Creating the table makes cvhomeautomation.s3db in the DB directory under the root.
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/DB/cvhomeautomation.s3db")));

    // A MySQL server that is not there: the driver's message, the buttons
    // that need a connection off, and the trace written for "View log".
    backend->setCurrentIndex(0);
    host->setEditText(QStringLiteral("127.0.0.1"));
    port->setValue(1);
    EXPECT_EQ(runtime->settings().current().database, DatabaseBackend::MySQL);
    test->click();
    ASSERT_TRUE(waitFor([&] { return !create->isEnabled() && status->text() != QStringLiteral("Connecting.."); }, 15000))
        << status->text().toStdString();
    EXPECT_FALSE(status->text().isEmpty());
    EXPECT_FALSE(save->isEnabled());
    viewLog->click();
    // View log passes DB/log.txt under the root to the openWithDefaultProgram hook.
    EXPECT_EQ(openedFiles, QStringList{dir.path() + QStringLiteral("/DB/log.txt")});
    close();
}
