/*
 * Builds the application's main window on top of a Runtime and connects its menus, tray icon,
 * settings window, statistics window and web page to the runtime's engine, web server, measurement
 * storage and settings. The constructor creates the windows and then hands the shell to
 * runWindowStartup; show restores the saved window state and hands it to runShow; the close
 * handler hands it once to runClosing. Those sequences call the start-up, shown and closing steps
 * below. Several steps first check for a callback in hooks and use it in place of the default
 * runtime action. Callbacks given to the web page service capture this, so the destructor clears
 * them.
 */
#include "gui/shell/app_shell.h"

#include "engine/automation_engine.h"
#include "gui/conditions/condition_commands.h"
#include "gui/conditions/condition_manager_dialog.h"
#include "gui/conditions/program_commands.h"
#include "gui/mainwindow/main_window.h"
#include "gui/shell/board_window_services.h"
#include "gui/shell/skin_look.h"
#include "gui/shell/software_update.h"
#include "gui/statistics/statistics_window.h"
#include "gui/workspace/workspace_view.h"
#include "runtime/measurement_binding.h"
#include "runtime/program_binding.h"
#include "runtime/runtime.h"
#include "runtime/sensor_station.h"
#include "runtime/web_page_service.h"
#include "storage/measurement_storage.h"
#include "web/web_server_control.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

namespace ha {

AppShell::AppShell(Runtime& runtime, QObject* parent) : QObject(parent), runtime_(runtime)
{
    // The main window is owned through a unique_ptr, so it and every widget parented to it go away
    // with the shell.
    window_ = std::make_unique<MainWindow>(runtime_.engine(), &runtime_.sensors(), &runtime_.program());
    window_->setErrorLogPath(runtime_.paths().errorLog());
    // conditionCommands can be null; settings are handed over only when it exists.
    if (window_->conditionCommands())
        window_->conditionCommands()->setSettings(&runtime_.settings());
    // Without a system tray, tray_ is not set here, and minimizeOnStartup then minimizes instead
    // of hiding.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_ = new QSystemTrayIcon(window_->windowIcon(), window_.get());
        tray_->setToolTip(window_->windowTitle());
        // Activating the icon brings the window back even after minimizeOnStartup has hidden it;
        // using the window as context drops the connection when the window is destroyed.
        connect(tray_, &QSystemTrayIcon::activated, window_.get(), [w = window_.get()] {
            w->showNormal();
            w->raise();
            w->activateWindow();
        });
        tray_->show();
    }
    // tray_ is passed even when no tray icon was made.
    boardWindow_ = std::make_unique<BoardWindowServices>(runtime_.boardServices(), window_.get(),
                                                         window_->settingsMenu(), window_->relayArea(), tray_);
    window_->workspace()->attachLayout(&runtime_.layout(), runtime_.paths().images());
    // Stored as a hook so createWorkspaceTabs can be replaced; the default builds the tabs from
    // the attached layout.
    hooks.createWorkspaceTabs = [this] { window_->workspace()->createTabsFromLayout(); };
    attachWebPage();
    hooks.saveWorkspaceLayout = [this] {
        // A failed save of the workspace is written to the engine's error log, not shown to the
        // user.
        if (IniStatus st = window_->workspace()->Sacuvajkomponente(); !st)
            runtime_.engine().logError(QStringLiteral(": Tabs error(") + st.error + QLatin1Char(')'));
    };
    update_ = new SoftwareUpdate(runtime_.settings(), window_.get(), this);
    QAction* updateAction = window_->helpMenu()->addAction(QStringLiteral("Update software"), update_,
                                                           &SoftwareUpdate::mndownloadClick);
    updateAction->setObjectName(QStringLiteral("mndownload"));
    // settings_ is only set by createSettingsWindow, so this callback must not be called before
    // that step has run.
    openSettingsModal = [this](SettingsWindow::Page page) { settings_->openModal(page); };
    // The handler may be triggered more than once; closed_ makes the closing sequence run a single
    // time and also tells the destructor it has run.
    window_->setCloseHandler([this] {
        if (closed_)
            return;
        closed_ = true;
        runClosing(*this);
    });
    runWindowStartup(*this);
}

AppShell::~AppShell()
{
    // Closes the window only if the closing sequence has not run yet.
    if (!closed_ && window_)
        window_->close();
    WebPageService& page = runtime_.webPage();
    // The generator is left to finish before the scene source is removed, because that source
    // reads window_ through this.
    page.generator().waitForIdle();
    // Both callbacks capture this and must not outlive the shell.
    page.setSceneSource({});
    page.showError = {};
}

void AppShell::show()
{
    const Settings& s = runtime_.settings().current();
    // Any other stored state leaves the window hidden.
    switch (s.formState) {
    case WindowStateSetting::Maximized: window_->showMaximized(); break;
    case WindowStateSetting::Minimized: window_->showMinimized(); break;
    case WindowStateSetting::Normal: window_->show(); break;
    }
    // The splitters know their sizes only once the window is laid out.
    window_->applyApplicationMode(s.lwSensorsHeight);
    window_->setPanelWidth(s.panelSensorsWidth);
    runShow(*this);
}

// ---------------------------------------------------------------- start-up

void AppShell::createSettingsWindow()
{
    // Parented to the main window, so it is deleted with it.
    settings_ = new SettingsWindow(runtime_.settings(), runtime_.settingsStore(), window_.get());
    settings_->setMailService(&runtime_.mail());
    settings_->setProgram(&runtime_.program());
    settings_->setSqlTracePath(runtime_.paths().sqlTrace());
    settings_->setDelaytimeApplier([this](int ms) { runtime_.applyDelaytime(ms); });
    settings_->setOneWireAdapterApplier(
        [this](const QString& path, int baud) { runtime_.applyOneWireAdapter(path, baud); });
    // In demo mode the adapter page explains that the adapter setting is not used.
    if (runtime_.simulatedBoards())
        settings_->setAdapterNote(QStringLiteral("This demo reads its simulated 1-Wire net; the adapter is used in "
                                                 "a run without --demo."));
    // Opened non-modally with show and raise, unlike the pages opened through openSettingsModal.
    connect(window_.get(), &MainWindow::oneWireSettingsRequested, this, [this] {
        settings_->showPage(SettingsWindow::Page::OneWire);
        settings_->show();
        settings_->raise();
    });
    // The false is the default-skin flag, the same argument readSettingsIntoControls passes from
    // the settings.
    connect(settings_, &SettingsWindow::skinChanged, this, [](int index) { applySkinLook(index, false); });
    // These steps look up buttons on settings_ and connect to it, so they must run after it is
    // created.
    attachWebServer();
    attachDatabase();
    attachStatistics();

    QAction* open = new QAction(QStringLiteral("Settings.."), window_.get());
    open->setObjectName(QStringLiteral("acSettings"));
    connect(open, &QAction::triggered, this, [this] {
        // The condition manager is refreshed before the page is shown so it lists the current
        // program.
        if (ConditionManagerPanel* conditions = settings_->conditionManager())
            conditions->refresh();
        settings_->showPage(SettingsWindow::Page::General);
        settings_->show();
        settings_->raise();
    });
    QMenu* menu = window_->settingsMenu();
    // Puts "Settings.." first; value(0) is null on an empty menu, and insertAction then appends.
    menu->insertAction(menu->actions().value(0), open);
    // value(1) is now the former first action, so the separator lands right under "Settings..".
    menu->insertSeparator(menu->actions().value(1));

    // The pages that take the place of dialogs of their own.
    window_->setSensorPropertiesHandler([this](int row) { openSensorComponent(row); });
    // programCommands may be null; then the relay and condition pages are not connected.
    if (ProgramCommands* commands = window_->programCommands()) {
        commands->openRelayProperties = [this](int relay) { openRelayComponent(relay); };
        commands->openConditionManager = [this](bool deleting, int relay) { openConditions(deleting, relay); };
    }
    // The 1-Wire status window's "Save" stores the delay too.
    connect(window_.get(), &MainWindow::delaytimeSaved, this, [this](int ms) {
        // The delay is written to the store first; the in-memory settings are updated even if that
        // write fails, which is only logged.
        if (IniStatus st = runtime_.settingsStore().saveDelaytime(ms); !st)
            runtime_.engine().logError(QStringLiteral(": Settings error(") + st.error + QLatin1Char(')'));
        runtime_.settings().update([ms](Settings& s) { s.delaytimeMs = ms; });
    });
}

// The web page is drawn from the windows; "Refresh web page" asks for it and
// shows what went wrong.
void AppShell::attachWebPage()
{
    WebPageService& page = runtime_.webPage();
    // The scene is built on each request with the mode read at that moment; in SensorsOnly mode
    // the first flag stays true and the second is false, in RelaysOnly the reverse, otherwise both
    // are true.
    page.setSceneSource([this] {
        const ApplicationMode mode = runtime_.engine().settings().mode;
        return window_->workspace()->scene(runtime_.settings().current().webProject,
                                           mode != ApplicationMode::RelaysOnly, mode != ApplicationMode::SensorsOnly);
    });
    page.showError = [this](const QString& text) {
        // Falls back to a message box when the main window has no showError callback.
        if (window_->showError)
            window_->showError(text);
        else
            QMessageBox::critical(window_.get(), window_->windowTitle(), text);
    };
    // Captures the service by reference; the runtime owns it, and its result is returned to the
    // caller.
    window_->refreshWebPage = [&page] { return page.refresh(); };
}

// The "Web server" page: Start and Stop act on the server and follow its
// state; the server log fills the list.
void AppShell::attachWebServer()
{
    web::WebServerControl& web = runtime_.web();
    // Buttons are found by object name and may be null, so each use is guarded.
    QPushButton* start = settings_->button(QStringLiteral("btnStart"));
    QPushButton* stop = settings_->button(QStringLiteral("btnStop"));
    // Runs once now and again on each runningChanged, so the buttons always mirror what the server
    // allows.
    const auto follow = [start, stop, &web] {
        if (start)
            start->setEnabled(web.acstartEnabled());
        if (stop)
            stop->setEnabled(web.acstopEnabled());
    };
    if (start)
        connect(start, &QPushButton::clicked, &web, &web::WebServerControl::acstartExecute);
    if (stop)
        connect(stop, &QPushButton::clicked, &web, &web::WebServerControl::acstopExecute);
    // Using settings_ as context drops the connection when the settings window is destroyed.
    connect(&web, &web::WebServerControl::runningChanged, settings_, follow);
    follow();
    // Lines logged before this point are replayed first, then new ones arrive through
    // messageAdded.
    for (const QString& line : web.log())
        settings_->DisplayMessage(line);
    connect(&web, &web::WebServerControl::messageAdded, settings_, &SettingsWindow::DisplayMessage);
}

// The "Data storage" page: "Test connection" and "Create table" go to the
// database, whose status fills the line under the buttons; "Create table" and
// "Save settings" are enabled only while connected.
void AppShell::attachDatabase()
{
    MeasurementStorage& storage = runtime_.storage();
    QPushButton* test = settings_->button(QStringLiteral("btnTest"));
    QPushButton* create = settings_->button(QStringLiteral("btnCreateTable"));
    QPushButton* save = settings_->button(QStringLiteral("btnSaveSettings"));
    const auto follow = [create, save, &storage] {
        if (create)
            create->setEnabled(storage.isConnected());
        if (save)
            save->setEnabled(storage.isConnected());
    };
    if (test) {
        // The test button stays enabled at all times; only create and save follow the connection.
        test->setEnabled(true);
        // The page writes its controls into the settings as they change, so
        // the test connects with what the page shows.
        connect(test, &QPushButton::clicked, &storage, [&storage] { storage.btnTestClick(); });
    }
    if (create)
        connect(create, &QPushButton::clicked, &storage, &MeasurementStorage::accreatetableExecute);
    connect(&storage, &MeasurementStorage::connectionChanged, settings_, follow);
    follow();
    // Guards on settings_ in case the status arrives after the settings window is gone.
    const auto showStatus = [this](const QString& text, bool ok) {
        if (settings_)
            settings_->showDatabaseStatus(text, ok);
    };
    // An empty status text means nothing has been reported yet, so the line is left as it is.
    if (!storage.statusText().isEmpty())
        showStatus(storage.statusText(), storage.statusOk());
    connect(&storage, &MeasurementStorage::statusChanged, settings_, showStatus);
    settings_->setDatabaseHosts(storage.hosts().hosts());
    // The host list is read again on each connection change.
    connect(&storage, &MeasurementStorage::connectionChanged, settings_, [this, &storage] {
        if (settings_)
            settings_->setDatabaseHosts(storage.hosts().hosts());
    });
}

// The statistics window: created with the settings window, shown from the
// Sensors menu; it queries the database on a connection of its own.
void AppShell::attachStatistics()
{
    StatisticsContext context;
    context.settings = &runtime_.settings();
    context.store = &runtime_.settingsStore();
    MeasurementStorage& storage = runtime_.storage();
    // Both callbacks are evaluated when the statistics window calls them, so they see the
    // connection and settings current at that time.
    context.connected = [&storage] { return storage.isConnected(); };
    context.connection = [this, &storage] {
        return ConnectionSettings::fromSettings(runtime_.settings().current(), storage.paths().sqliteFile);
    };
    // Linear search over the sensor rows; an id with no row gives an empty name.
    context.sensorName = [this](const QString& id) {
        for (const SensorListRow& row : runtime_.sensors().model().rows())
            if (row.id == id)
                return row.name;
        return QString();
    };
    context.trace = storage.trace();
    context.mail = &runtime_.mail();
    statistics_ = new StatisticsWindow(std::move(context), window_.get());
    // Makes the child widget a top-level window while it stays owned by the main window.
    statistics_->setWindowFlag(Qt::Window);
    // Selects the statistics sub-page before opening the data storage page, so it opens on the
    // right tab.
    statistics_->openOptions = [this] {
        settings_->showStoragePage(SettingsWindow::StoragePage::Statistic);
        openSettingsModal(SettingsWindow::Page::DataStorage);
    };
    // The start date is reset only while the window is visible.
    connect(settings_, &SettingsWindow::statisticStartDateChanged, statistics_, [this] {
        if (statistics_ && statistics_->isVisible())
            statistics_->ResetStartDatetime();
    });
    // Falls back to the settings menu when there is no sensors menu.
    QMenu* menu = window_->sensorsMenu() ? window_->sensorsMenu() : window_->settingsMenu();
    QAction* open = menu->addAction(QStringLiteral("Measurements statistic"), this, &AppShell::acmeasurementExecute);
    open->setObjectName(QStringLiteral("acmeasurement"));
}

StatisticsWindow& AppShell::statisticsWindow()
{
    // Valid only after attachStatistics has run; before that statistics_ is not set.
    return *statistics_;
}

void AppShell::acmeasurementExecute()
{
    // A hidden window is shown; a visible one is only raised and activated.
    if (!statistics_->isVisible())
        statistics_->show();
    statistics_->raise();
    statistics_->activateWindow();
}

void AppShell::restoreWindowBounds()
{
    const Settings& s = runtime_.settings().current();
    // Size and position are optional settings; each pair is applied only when both values are
    // present.
    if (s.formWidth && s.formHeight)
        window_->resize(*s.formWidth, *s.formHeight);
    if (s.formLeft && s.formTop)
        window_->move(*s.formLeft, *s.formTop);
}

void AppShell::readSettingsIntoControls()
{
    // The settings window read the model when it was made; here the look.
    const Settings& s = runtime_.settings().current();
    // Skins are active whenever the default skin is not chosen.
    settings_->setSkinsActive(!s.defaultSkin);
    applySkinLook(s.skin, s.defaultSkin);
    window_->setSensorColumnWidths(s.colWidths);
}

void AppShell::applyApplicationMode()
{
    // The settings window gets the run mode; the main window is laid out again with the stored
    // list height.
    const AppMode mode = runtime_.runMode();
    settings_->setRunMode(mode);
    window_->applyApplicationMode(runtime_.settings().current().lwSensorsHeight);
}

void AppShell::createWorkspaceTabs()
{
    if (hooks.createWorkspaceTabs)
        hooks.createWorkspaceTabs();
}

// ---------------------------------------------------------------- shown

void AppShell::startWebServerTimer()
{
    // A hook replaces the default entirely, including the auto-start and the generated logins.
    if (hooks.startWebServerTimer) {
        hooks.startWebServerTimer();
        return;
    }
    // The server starts automatically if the settings ask for it or webAutoStartAlways_ is set.
    if (runtime_.settings().current().webAuto || webAutoStartAlways_)
        runtime_.web().enableAutomaticStart();
    // The logins made for a fresh profile are shown this once.
    if (!runtime_.generatedWebLogins().isEmpty())
        QTimer::singleShot(0, this, [this] {
            if (settings_)
                settings_->showGeneratedLogins(runtime_.generatedWebLogins());
        });
}

void AppShell::startDatabaseConnect()
{
    if (hooks.startDatabaseConnect)
        hooks.startDatabaseConnect();
    else
        startDatabaseAtStartup(runtime_.storage(), runtime_.settings().current());
}

void AppShell::startAutomaticStart()
{
    if (runtime_.engine().settings().autoStart)
        QTimer::singleShot(500, &runtime_.engine(), [e = &runtime_.engine()] {
            if (!e->isRunning())
                e->acStartExecute();
        });
}

void AppShell::minimizeOnStartup()
{
    if (!runtime_.settings().current().minimizeOnStartup)
        return;
    // With a tray icon the window is hidden and comes back through the icon; without one it is
    // minimized.
    if (tray_)
        window_->hide(); // to the notification area
    else
        window_->showMinimized();
}

void AppShell::openSettingsOnFirstRun()
{
    // The first flag is cleared by writeSettings, so this page opens only on the first run that
    // closes normally.
    if (!runtime_.settings().current().first)
        return;
    // Deferred to the event loop, and skipped if the settings window does not exist by then.
    QTimer::singleShot(0, this, [this] {
        if (settings_)
            openSettingsModal(SettingsWindow::Page::General);
    });
}

// ---------------------------------------------------------------- closing

void AppShell::stopWebServer()
{
    if (hooks.stopWebServer)
        hooks.stopWebServer();
    else
        runtime_.web().acstopExecute();
}

void AppShell::disconnectDatabase()
{
    if (hooks.disconnectDatabase)
        hooks.disconnectDatabase();
    else
        runtime_.storage().close(); // writes what it still holds first; saves the host list
}

void AppShell::writeSettings()
{
    // Works on a copy of the current settings that replaces them as a whole once filled in.
    Settings s = runtime_.settings().current();
    // For a maximized or minimized window normalGeometry holds the restore size, so a maximized
    // window stores its un-maximized bounds; geometry is used when it is invalid.
    const QRect normal = window_->normalGeometry().isValid() ? window_->normalGeometry() : window_->geometry();
    s.formWidth = normal.width();
    s.formHeight = normal.height();
    s.formLeft = normal.x();
    s.formTop = normal.y();
    // Minimized is checked before maximized, so a minimized maximized window is saved as
    // Minimized.
    s.formState = window_->isMinimized()   ? WindowStateSetting::Minimized
        : window_->isMaximized()           ? WindowStateSetting::Maximized
                                           : WindowStateSetting::Normal;
    s.programPath = runtime_.program().session().path();
    s.first = false;
    // Only a positive height overwrites the stored one; zero keeps the previous value.
    if (const int height = window_->sensorListHeight(); height > 0)
        s.lwSensorsHeight = height;
    // Column widths are optional; when none are reported the stored widths stay.
    if (const auto widths = window_->sensorColumnWidths())
        s.colWidths = *widths;
    if (const int width = window_->panelWidth(); width > 0)
        s.panelSensorsWidth = width;
    // The in-memory settings are replaced before the save, so they hold the closing values even if
    // the write fails, which is only logged.
    runtime_.settings().replace(s);
    if (IniStatus st = runtime_.settingsStore().saveAtClose(s); !st)
        runtime_.engine().logError(QStringLiteral(": Settings error(") + st.error + QLatin1Char(')'));
}

void AppShell::saveWorkspaceLayout()
{
    // No default action; without the hook nothing is saved.
    if (hooks.saveWorkspaceLayout)
        hooks.saveWorkspaceLayout();
}

void AppShell::saveHostList()
{
    if (hooks.saveHostList)
        hooks.saveHostList();
    else if (!runtime_.storage().hosts().save())
        runtime_.engine().logError(QStringLiteral(": Database error(cannot write ") + runtime_.storage().hosts().file()
                                   + QLatin1Char(')'));
}

void AppShell::showClosingCaption()
{
    window_->setWindowTitle(QStringLiteral("Closing application.."));
}

void AppShell::stopAutomationOrCloseDevices()
{
    AutomationEngine& engine = runtime_.engine();
    if (engine.isRunning())
        engine.acStopExecute(); // relays off, boards closed, the relay-board thread ended
    else if (engine.boards().anyOpen())
        engine.boards().shutdown(false);
}

// ---------------------------------------------------------------- pages for dialogs

void AppShell::openSensorComponent(int row)
{
    SensorStation& sensors = runtime_.sensors();
    // row must be a valid index into the sensor model.
    const SensorListRow& r = sensors.model().row(row);
    SettingsWindow::Component c;
    c.kind = SettingsWindow::Component::Kind::Sensor;
    c.type = QStringLiteral("Type: ") + (r.description.isEmpty() ? QStringLiteral("Sensor") : r.description);
    c.hardwareId = r.id;
    c.hardwareLine = QStringLiteral("Adapter Type: ")
        + (sensors.acquisition().thread() ? sensors.acquisition().adapterText() : QStringLiteral("Not available"));
    c.name = r.name;
    // The drag hint appears when the station has no component for this sensor id.
    c.showDragHint = !sensors.hasSensorComponent(r.id);
    // The rename callback keeps the id, not the row index, and finds the row again when called,
    // since rows may have moved; it refuses an unknown id or an empty name and leaves error
    // unused.
    const QString id = r.id;
    c.rename = [&sensors, id](const QString& name, QString*) {
        const int at = sensors.model().findRow(id);
        if (at < 0 || name.isEmpty())
            return false;
        sensors.model().setName(at, name);
        return true;
    };
    settings_->showComponent(c);
    // The Conditions page is hidden in SensorsOnly mode.
    settings_->setPageVisible(SettingsWindow::Page::Conditions, runtime_.runMode() != AppMode::SensorsOnly);
    openSettingsModal(SettingsWindow::Page::Component);
}

void AppShell::openRelayComponent(int relay)
{
    AutomationEngine& engine = runtime_.engine();
    const RelayObject* r = engine.relay(relay);
    // An unknown relay opens nothing.
    if (!r)
        return;
    SettingsWindow::Component c;
    c.kind = SettingsWindow::Component::Kind::Relay;
    // An empty ftID skips the lookup; a negative index means no board, shown as Undefined.
    const int device = r->ftID.isEmpty() ? -1 : engine.boards().FindFTDIBoard(r->ftID);
    if (device >= 0) {
        const TFTDIinterface& d = engine.boards().devices()[static_cast<std::size_t>(device)];
        c.type = QStringLiteral("Type: ") + d.RelayboardDescription;
        c.hardwareId = d.ID;
        c.hardwareLine = QStringLiteral("Hardware Type: ") + d.FTDI_InterfaceDescription;
    } else {
        c.type = QStringLiteral("Type: Relay (Undefined)");
        c.hardwareId = QStringLiteral("Undefined");
        c.hardwareLine = QStringLiteral("Hardware Type: Undefined");
    }
    c.name = r->ftNaziv();
    c.description = QStringLiteral("None");
    // Rows 1 through relayCount are searched; column 1 holds a suffix matched against the relay
    // name, so if cell(2,1) is "2" a relay named "Relay2" takes its description from column 40.
    for (int n = 1; n <= engine.relayCount(); ++n) {
        if (QStringLiteral("Relay") + engine.table().cell(n, 1) == r->name()) {
            c.description = engine.table().cell(n, 40);
            break;
        }
    }
    // Renaming goes through the program, which may fill error when it refuses.
    c.rename = [this, relay](const QString& name, QString* error) {
        return runtime_.program().renameRelay(relay, name, error);
    };
    settings_->showComponent(c);
    openSettingsModal(SettingsWindow::Page::Component);
}

void AppShell::openConditions(bool deleting, int relay)
{
    ConditionManagerPanel* panel = settings_->conditionManager();
    // Without a condition manager panel nothing opens.
    if (!panel)
        return;
    settings_->setPageVisible(SettingsWindow::Page::Component, false);
    settings_->showPage(SettingsWindow::Page::Conditions);
    panel->refresh();
    panel->setMode(deleting ? ConditionManagerPanel::Mode::Delete : ConditionManagerPanel::Mode::Preview);
    // The relay is preselected only when it exists.
    if (const RelayObject* r = runtime_.engine().relay(relay))
        panel->selectRelay(relay, r->ftNaziv());
    openSettingsModal(SettingsWindow::Page::Conditions);
    // Once openSettingsModal returns, the panel is set back to Delete whatever mode was used
    // above.
    panel->setMode(ConditionManagerPanel::Mode::Delete);
}

} // namespace ha
