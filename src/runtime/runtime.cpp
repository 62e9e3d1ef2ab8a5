/*
 * Builds and tears down the whole program without a window. The constructor runs the start steps
 * in a fixed order. The error log and folders come first so later steps can report, then the
 * settings, layout and hardware, then the engine, on which the mail, sensor, storage, registry,
 * program and web steps all depend. Until the engine exists, log writes straight to the error log
 * file and puts failures in the start-up note. Many lambdas capture this, so close stops the web
 * server, storage, engine and sensors in turn, and the destructor unhooks links before releasing
 * the parts.
 */
#include "runtime/runtime.h"

#include "boards/ftdi_registry.h"
#include "config/ini_file.h"
#include "platform/d2xx_libftdi.h"
#include "runtime/board_services.h"
#include "runtime/demo_hardware.h"
#include "runtime/demo_workspace.h"
#include "runtime/measurement_binding.h"
#include "runtime/sensor_adapter_registration.h"
#include "runtime/web_files.h"
#include "runtime/web_page_service.h"
#include "workspace/layout_scene.h"

#include <QFileInfo>
#include <QDateTime>

namespace ha {

namespace {

// The demo boards as the user would have defined them, so that the devices
// manager shows them defined; written only when there is no registry yet.
void writeDemoRegistry(const QString& path)
{
    // An existing registry is never overwritten, so boards the user has since edited keep their
    // definitions.
    if (QFileInfo::exists(path))
        return;
    IniFile ini(path);
    const DeviceDefinitionLookup demo = demoDefinitions();
    // Only the two demo boards are written; a serial the lookup returns nothing for is skipped.
    for (const char* serial : {kDemoBoard8Serial, kDemoBoard4Serial}) {
        if (auto device = demo(QString::fromLatin1(serial)))
            SaveDeviceInfo(*device, ini, device->ID);
    }
}

} // namespace

Runtime::Runtime(const RuntimeOptions& options)
    : options_(options), paths_(options.root), settingsStore_(paths_.settingsIni(), paths_.root()),
      errorLog_(paths_.errorLog())
{
    // The order of the start, as far as it needs no window.
    openErrorLog();
    createDataFolders();
    readSettings();
    openWorkspaceLayout();
    chooseHardware();
    // chooseHardware must come first because the driver is built on d2xx_; the later steps all
    // dereference engine_.
    createEngine();
    createMail();
    createSensorSide();
    // Needs conditions_ and sensors_, both made by createSensorSide just before.
    applyRunSettings();
    createStorage();
    openDeviceRegistry();
    openProgramFile();
    // Connected after openDeviceRegistry's demo naming handler, so on the same relaysRecreated
    // signal the stored names are applied second and win.
    attachWorkspaceLayout();
    createWebServer();
}

void Runtime::note(const QString& text)
{
    // Lines are joined by newlines with none before the first, e.g. "a" then "b" gives "a\nb".
    startupNote_ += (startupNote_.isEmpty() ? QString() : QStringLiteral("\n")) + text;
}

void Runtime::log(const QString& text)
{
    // Once the engine exists, all logging goes through it; before that, a failed file append ends
    // up in the start-up note instead of being lost.
    if (engine_) {
        engine_->logError(text);
        return;
    }
    QString error;
    if (!errorLog_.appendEntry(QDateTime::currentDateTime(), text, &error))
        note(error);
}

void Runtime::openErrorLog()
{
    QString error;
    // Without the log folder the log is not opened at all, and the reason goes to the note.
    if (!paths_.createLogFolder(&error)) {
        note(error);
        return;
    }
    const ErrorLog::Opened opened = errorLog_.openAtStartup(QDate::currentDate());
    if (!opened.error.isEmpty())
        note(opened.error);
}

void Runtime::createDataFolders()
{
    QString error;
    if (!paths_.createStartFolders(&error))
        note(error);
}

void Runtime::readSettings()
{
    SettingsStore::Loaded loaded = settingsStore_.load();
    settings_ = std::make_unique<SettingsModel>(loaded.settings);
    // These go through log, which still writes to the file directly because the engine does not
    // exist yet.
    for (const QString& problem : std::as_const(loaded.problems))
        log(problem);
    if (!loaded.error.isEmpty())
        log(QStringLiteral(": Settings error(") + loaded.error + QLatin1Char(')'));
    // Both texts are made only when this load generated new web passwords; the second names only
    // the file that holds them.
    if (loaded.generatedWebPasswords) {
        const Settings& s = loaded.settings;
        generatedWebLogins_ =
            QStringLiteral("Web server logins made for this profile:\n"
                           "  administrator \"qorvtelbu\", password: %1\n"
                           "  guest \"pelto\", password: %2\n"
                           "Change them in Settings, page \"Web server\", button \"Password\" (they are kept in %3).")
                .arg(s.webPass, s.webGuestPass, settingsStore_.path());
        generatedWebLoginsWhere_ =
            QStringLiteral("Web server logins were made for this profile (administrator \"qorvtelbu\", guest \"pelto\"); "
                           "their passwords are kept in %1, readable by its owner only.")
                .arg(settingsStore_.path());
    }
}

void Runtime::chooseHardware()
{
    if (options_.hardware == HardwareChoice::Simulated) {
        auto sim = std::make_unique<d2xx::SimulatedD2xx>(demoBoards());
        // The raw pointers keep typed access for later checks, with simulated_ also marking demo
        // mode; ownership stays with d2xx_.
        simulated_ = sim.get();
        d2xx_ = std::move(sim);
    } else {
        // Boards plugged in later are found at the next Start: nothing is
        // simulated in their place.
        auto real = std::make_unique<d2xx::LibftdiD2xx>();
        libftdi_ = real.get();
        d2xx_ = std::move(real);
    }
}

void Runtime::createEngine()
{
    driver_ = std::make_unique<RelayOutputDriver>(*d2xx_);
    session_ = std::make_unique<BoardSession>(*driver_);
    engine_ = std::make_unique<AutomationEngine>(*driver_, *session_, clock_);
    if (simulated_)
        engine_->setDeviceDefinitions(demoDefinitions());
    engine_->setErrorLogAppender([this](const QString& line) {
        QString error;
        // A failure to write the log cannot itself be logged, so it goes to Qt's warning output.
        if (!errorLog_.append(line, &error))
            qWarning("%s", qPrintable(error));
    });
    // Driver and libftdi messages get the ": " prefix used by the other runtime entries and reach
    // the file through the engine.
    driver_->setLogger([this](const QString& line) { engine_->logError(QStringLiteral(": ") + line); });
    if (libftdi_)
        libftdi_->setLogger(
            [this](const std::string& line) { engine_->logError(QStringLiteral(": ") + QString::fromStdString(line)); });
}

void Runtime::createMail()
{
    // The mail settings are read from the current settings at each use, so later changes reach the
    // mail without rebuilding the service.
    mail_ = std::make_unique<MailService>([this] { return settings_->current().mail; },
                                          [this](const QString& text) { engine_->logError(text); });
    MailService* mail = mail_.get();
    engine_->boardControl().setMailNotifier(
        {[mail] { return mail->isActive(); },
         [mail](const QString& subject, const QString& body) { mail->SendMailWarning(subject, body); }});
}

void Runtime::createSensorSide()
{
    // The 1-Wire net: the demo's drifting sensors with simulated boards, else
    // the serial adapter when one is set, else the kernel's masters.
    sensorClock_ = std::make_shared<SystemSensorClock>();
    const Settings& s = settings_->current();
    // A command-line baud overrides the stored one; e.g. a stored 38400 is logged as a settings
    // error and 9600 is used.
    int baud = options_.oneWireBaud.value_or(s.oneWireBaud);
    if (!validOneWireBaud(baud)) {
        log(QStringLiteral(": Settings error(Sensor/AdapterBaud %1 is no baud rate of the adapter; 9600 is used)").arg(baud));
        baud = 9600;
    }
    // chooseNet needs sensorClock_, set just above, and records oneWireKind_ and oneWireAdapter_
    // for registerOneWireAdapter later.
    sensors_ = std::make_unique<SensorStation>(*engine_, chooseNet(options_.oneWireAdapter.value_or(s.oneWireAdapter), baud),
                                               sensorClock_);
    // Without windows a stored sensor object comes back when its tab is in the layout.
    sensors_->setComponentRestorer([this](const QString& id) {
        // layout_ was already loaded by openWorkspaceLayout, which runs earlier in the start
        // order.
        return layout_.restoreSensor(id, [this](const QString& name) { return layoutParentExists(layout_, name); });
    });
    engine_->setSensorSide(sensors_.get());

    // Conditions read the sensor list once the first reading round is done.
    readings_ = std::make_unique<SensorListReadings>(sensors_->model(), [s = sensors_.get()] {
        return s->threadExists() && s->completedRounds() > 0;
    });
    auto logic = std::make_unique<RelayConditionLogic>(parser_, readings_.get());
    // A raw pointer is kept for applyRunSettings; after the move the engine owns the logic.
    conditions_ = logic.get();
    engine_->setConditionLogic(std::move(logic));
}

void Runtime::createStorage()
{
    storage_ = makeMeasurementStorage(paths_, *settings_, *engine_);
    MailService* mail = mail_.get();
    storage_->setMail({[mail] { return mail->isActive(); },
                       [mail](const QString& subject, const QString& body) { mail->SendMailWarning(subject, body); }});
    bindMeasurementStorage(*storage_, *sensors_);
}

AppMode Runtime::runMode() const
{
    switch (engine_->settings().mode) {
    case ApplicationMode::SensorsOnly: return AppMode::SensorsOnly;
    case ApplicationMode::RelaysOnly: return AppMode::RelaysOnly;
    case ApplicationMode::Both: return AppMode::Both;
    }
    // Reached only if the mode holds a value outside the three cases; Both is then the fallback.
    return AppMode::Both;
}

void Runtime::applyRunSettings()
{
    const Settings& s = settings_->current();
    EngineSettings& run = engine_->settings();
    // Maps the stored AppMode to the engine's ApplicationMode; a command-line mode replaces the
    // result.
    const ApplicationMode stored = s.mode == AppMode::SensorsOnly ? ApplicationMode::SensorsOnly
        : s.mode == AppMode::RelaysOnly                           ? ApplicationMode::RelaysOnly
                                                                  : ApplicationMode::Both;
    run.mode = options_.mode.value_or(stored);
    run.autoStart = options_.autoStart.value_or(s.autoStart);
    run.sensorIntervalSeconds = s.intervalSec;
    run.click = s.clickMode == ClickModeSetting::DragRelays ? ClickSetting::DragWithCtrl : ClickSetting::OnOffWithCtrl;

    conditions_->settings().showThermostatType = s.showThermostatType;
    conditions_->settings().showUndefinedStatus = s.showUndefinedStatus;

    SensorAcquisitionSettings& acquisition = sensors_->acquisitionSettings();
    acquisition.degrees = s.tempUnit == TempUnitSetting::Fahrenheit ? dgFahrenheit : dgCelsius;
    acquisition.intervalSeconds = s.intervalSec;
    acquisition.delaytimeMs = s.delaytimeMs;

    SensorListSettings list;
    list.decimals = s.decimalCount();
    list.threshold = ChangeThreshold{s.changesDeg, s.changesDec, s.changesDec2};
    list.insertEveryMeasurement = s.eachMeasurement;
    sensors_->handler().setSettings(list);

    // The reading interval and what is recorded (the change threshold, "Insert
    // every mesurement") apply at once; the rest waits for the next start.
    QObject::connect(settings_.get(), &SettingsModel::changed, engine_.get(), [this](const Settings& previous) {
        const Settings& now = settings_->current();
        if (now.changesDeg != previous.changesDeg || now.changesDec != previous.changesDec
            || now.changesDec2 != previous.changesDec2 || now.eachMeasurement != previous.eachMeasurement) {
            SensorListSettings list = sensors_->handler().settings();
            list.threshold = ChangeThreshold{now.changesDeg, now.changesDec, now.changesDec2};
            list.insertEveryMeasurement = now.eachMeasurement;
            sensors_->handler().setSettings(list);
        }
        const int interval = now.intervalSec;
        if (interval != previous.intervalSec) {
            engine_->settings().sensorIntervalSeconds = interval;
            sensors_->acquisitionSettings().intervalSeconds = interval;
            // Before the first round completes the pause is left alone, although the new interval
            // already reaches both settings.
            if (sensors_->completedRounds() > 0)
                sensors_->setPauseMs(interval * 1000);
        }
    });
}

void Runtime::openWorkspaceLayout()
{
    QString error;
    if (!installWebFiles(paths_.web(), &error))
        log(QStringLiteral(": Web page files error(") + error + QLatin1Char(')'));
    // The demo workspace is written only with simulated hardware; either failure is logged and
    // start-up continues.
    if (options_.hardware == HardwareChoice::Simulated && !writeDemoWorkspace(paths_, &error))
        log(QStringLiteral(": Tabs error(") + error + QLatin1Char(')'));
    layout_ = WorkspaceLayout(paths_.layoutFile());
    if (IniStatus st = layout_.load(); !st)
        log(QStringLiteral(": Tabs error(") + st.error + QLatin1Char(')'));
}

void Runtime::attachWorkspaceLayout()
{
    // The stored display names, the first time the relays are made (after
    // the demo's own names, so the user's stay).
    QObject::connect(engine_.get(), &AutomationEngine::relaysRecreated, engine_.get(),
                     [this, done = false]() mutable {
                         // Acts on the first relaysRecreated only: exchange returns false once and
                         // true afterwards, so later recreations keep the current names.
                         if (std::exchange(done, true))
                             return;
                         for (int n = 1; n <= kMaxRelays; ++n) {
                             RelayObject* r = engine_->relay(n);
                             const QString stored = r ? layout_.storedRelayName(n) : QString();
                             // A relay with no stored name, or one equal to its current name, is
                             // left alone and sends no notification.
                             if (!stored.isEmpty() && stored != r->ftNaziv()) {
                                 r->SetftNaziv(stored);
                                 engine_->notifyRelayChanged(n);
                             }
                         }
                     });
}

WorkspaceScene Runtime::layoutScene()
{
    LayoutSceneInput in;
    in.imagesFolder = paths_.images();
    for (int n = 1; n <= kMaxRelays; ++n)
        if (const RelayObject* r = engine_->relay(n))
            in.relays.push_back(sceneRelay(*r, engine_->table()));
    // Only stored sensor ids whose object exists now are placed; ids of sensors no longer present
    // are skipped.
    for (const QString& id : layout_.storedSensorIds()) {
        const auto& objects = sensors_->sensorObjects();
        if (auto it = objects.find(id); it != objects.end())
            in.sensors.push_back({id, it->second.dsNaziv()});
    }
    for (const SensorSnapshotEntry& row : sensors_->model().snapshotRows())
        in.sensorRows.push_back({row.id, row.name, row.valueText});
    in.title = settings_->current().webProject;
    // In Both mode both flags are true; each single mode clears the other flag.
    in.sensorMode = engine_->settings().mode != ApplicationMode::RelaysOnly;
    in.relayMode = engine_->settings().mode != ApplicationMode::SensorsOnly;
    return sceneFromLayout(layout_, in);
}

void Runtime::applyDelaytime(int ms)
{
    sensors_->acquisitionSettings().delaytimeMs = ms;
    // The value is stored for the thread's next start, and a running thread also gets it at once.
    if (TSensorThread* t = sensors_->acquisition().thread())
        t->setDelaytime(ms);
}

void Runtime::openDeviceRegistry()
{
    if (simulated_) {
        writeDemoRegistry(paths_.devicesIni());
        // Until relay names come from a layout, the demo names its relays as
        // its program describes them (once, so a rename sticks).
        QObject::connect(engine_.get(), &AutomationEngine::relaysRecreated, engine_.get(), [e = engine_.get()] {
            for (int n = 1; n <= kMaxRelays; ++n) {
                RelayObject* r = e->relay(n);
                // Only relays still showing their default name are renamed, so a name set since is
                // kept; unlike the layout handler, this one runs on every recreation.
                if (r && r->ftNaziv() == r->name() && !demoRelayName(n).isEmpty()) {
                    r->SetftNaziv(demoRelayName(n));
                    e->notifyRelayChanged(n);
                }
            }
        });
    }
    boardServices_ = std::make_unique<BoardServices>(
        *engine_, BoardServicePaths{paths_.devicesIni(), paths_.data() + QStringLiteral("/restarter.ini")}, simulated_);
    if (!boardServices_->note().isEmpty())
        note(boardServices_->note());
    // Needs session_ and oneWireAdapter_, which createEngine and createSensorSide set earlier in
    // the start order.
    registerOneWireAdapter();
}

std::shared_ptr<OneWireNet> Runtime::chooseNet(const QString& adapter, int baud)
{
    OneWireChoiceOptions choice;
    // Demo mode follows the hardware choice, not a setting: simulated boards always bring the
    // simulated net.
    choice.demo = simulated_ != nullptr;
    choice.adapterPath = adapter;
    choice.adapterBaud = baud;
    choice.w1Root = options_.w1Root;
    // The clock is captured by shared pointer, so the demo net holds on to it even if sensorClock_
    // is later reset.
    OneWireChoice chosen = chooseOneWireNet(choice, [clock = sensorClock_] { return clock->nowMs(); });
    oneWireKind_ = chosen.kind;
    // Only a serial adapter is remembered for registration; owserver and kernel nets leave it
    // empty.
    oneWireAdapter_ = chosen.kind == OneWireKind::SerialAdapter ? adapter : QString();
    return chosen.net;
}

void Runtime::registerOneWireAdapter()
{
    // Nothing is registered when no serial adapter is in use.
    if (oneWireAdapter_.isEmpty())
        return;
    // The adapter's chip is never opened as a relay board.
    const SensorAdapterRegistration adapter = registerSensorAdapter(oneWireAdapter_, *session_, options_.sysRoot);
    if (!adapter.note.isEmpty())
        engine_->logError(QStringLiteral(": ") + adapter.note);
}

void Runtime::applyOneWireAdapter(const QString& devicePath, int baud)
{
    // An invalid baud falls back to 9600 without a log entry here, unlike createSensorSide, which
    // logs it.
    sensors_->replaceNet(chooseNet(devicePath, validOneWireBaud(baud) ? baud : 9600));
    registerOneWireAdapter();
}

void Runtime::openProgramFile()
{
    program_ = std::make_unique<ProgramBinding>(*engine_, paths_.data(), paths_.settingsIni());
    program_->setClearExpressions([this] { parser_.ClearExpressions(); });
    // The resource path is passed only with simulated hardware; an empty string means no demo
    // program is offered.
    program_->openAtStartup(simulated_ ? QStringLiteral(":/demo/demo.prg") : QString());
}

void Runtime::started()
{
    // Called from outside once the program is up, not by the constructor.
    startDatabaseAtStartup(*storage_, settings_->current());
}

void Runtime::createWebServer()
{
    // The automatic start waits for the first sensor round, or, without
    // sensors, for the relay boards' thread.
    web_ = std::make_unique<web::WebServerControl>(engine_->web(), *settings_, paths_, [this] {
        // Outside relays-only mode the web server waits for sensor readings; in relays-only mode a
        // nonzero tick source id is taken as the boards' thread running.
        if (engine_->settings().mode != ApplicationMode::RelaysOnly)
            return sensors_->threadExists() && sensors_->completedRounds() > 0;
        return engine_->currentTickSourceId() != 0;
    });
    // The chart labels its series with the sensor list's names.
    SensorListModel& list = sensors_->model();
    // Rebuilds the whole id-to-name map on each change and publishes it to the chart labels.
    const auto publish = [this, &list] {
        web::SensorLabels::Names names;
        for (const SensorListRow& row : list.rows())
            names.insert(row.id, row.name);
        web_->sensorLabels().publish(std::move(names));
    };
    QObject::connect(&list, &QAbstractItemModel::modelReset, web_.get(), publish);
    QObject::connect(&list, &QAbstractItemModel::rowsInserted, web_.get(), publish);
    QObject::connect(&list, &QAbstractItemModel::rowsRemoved, web_.get(), publish);
    QObject::connect(&list, &QAbstractItemModel::dataChanged, web_.get(),
            [publish](const QModelIndex& from, const QModelIndex& to) {
                // Republishes only when the changed column span covers the name column, so
                // value-only updates cause no publish.
                if (from.column() <= SensorListModel::NameColumn && to.column() >= SensorListModel::NameColumn)
                    publish();
            });
    // Published once now, since the list may already hold rows before any of these signals fires.
    publish();
    webPage_ = std::make_unique<WebPageService>(*web_, PageFolders{paths_.webTemplates(), paths_.web()},
                                                [this] { return layoutScene(); });
}

Runtime::~Runtime()
{
    // close returns at once if it already ran, so an earlier explicit call is not repeated.
    close();
    if (sensors_)
        sensors_->setMeasurementStore({});
    storage_.reset();
    if (engine_) {
        // Both links are cleared so the engine no longer refers to the sensor side or the
        // condition logic during the rest of the teardown.
        engine_->setSensorSide(nullptr);
        engine_->setConditionLogic(nullptr);
    }
    boardServices_.reset();
    mail_.reset(); // ends mails still under way before the engine goes
}

void Runtime::close()
{
    // closed_ makes a second call, e.g. from the destructor after an explicit close, do nothing.
    if (closed_)
        return;
    closed_ = true;
    // The web server goes first, so no request reaches what is being closed;
    // then the database writes what it still holds and disconnects (later
    // readings are refused), and saves the host list.
    if (web_)
        web_->acstopExecute();
    if (webPage_)
        webPage_->generator().waitForIdle(); // a page being drawn is finished, not cut off
    if (storage_)
        storage_->close();
    // A running engine stops through its Stop command; otherwise any boards still open are shut
    // down directly.
    if (engine_ && engine_->isRunning())
        engine_->acStopExecute();
    else if (engine_ && engine_->boards().anyOpen())
        engine_->boards().shutdown(false);
    if (sensors_)
        sensors_->stop();
    // The program path is recorded last, and a failed write is ignored here.
    if (program_)
        program_->rememberCurrentFile();
}

} // namespace ha
