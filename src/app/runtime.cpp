#include "app/runtime.h"

#include "app/board_services.h"
#include "app/demo_hardware.h"
#include "app/measurement_binding.h"
#include "boards/ftdi_registry.h"
#include "config/ini_file.h"
#include "platform/d2xx_libftdi.h"
#include "platform/onewire_sim_demo.h"

#include <QFileInfo>
#include <QDateTime>

namespace ha {

namespace {

// The demo boards as the user would have defined them, so that the devices
// manager shows them defined; written only when there is no registry yet.
void writeDemoRegistry(const QString& path)
{
    if (QFileInfo::exists(path))
        return;
    IniFile ini(path);
    const DeviceDefinitionLookup demo = demoDefinitions();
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
    chooseHardware();
    createEngine();
    createMail();
    createSensorSide();
    createStorage();
    openDeviceRegistry();
    openProgramFile();
}

void Runtime::note(const QString& text)
{
    startupNote_ += (startupNote_.isEmpty() ? QString() : QStringLiteral("\n")) + text;
}

void Runtime::log(const QString& text)
{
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
    for (const QString& problem : std::as_const(loaded.problems))
        log(problem);
    if (!loaded.error.isEmpty())
        log(QStringLiteral(": Settings error(") + loaded.error + QLatin1Char(')'));
}

void Runtime::chooseHardware()
{
    if (options_.hardware == HardwareChoice::Simulated) {
        auto sim = std::make_unique<d2xx::SimulatedD2xx>(demoBoards());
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
    engine_->settings().mode = options_.mode;
    engine_->settings().autoStart = options_.autoStart;
    if (simulated_)
        engine_->setDeviceDefinitions(demoDefinitions());
    engine_->setErrorLogAppender([this](const QString& line) {
        QString error;
        if (!errorLog_.append(line, &error))
            qWarning("%s", qPrintable(error));
    });
    driver_->setLogger([this](const QString& line) { engine_->logError(QStringLiteral(": ") + line); });
    if (libftdi_)
        libftdi_->setLogger(
            [this](const std::string& line) { engine_->logError(QStringLiteral(": ") + QString::fromStdString(line)); });
}

void Runtime::createMail()
{
    mail_ = std::make_unique<MailService>([this] { return settings_->current().mail; },
                                          [this](const QString& text) { engine_->logError(text); });
    MailService* mail = mail_.get();
    engine_->boardControl().setMailNotifier(
        {[mail] { return mail->isActive(); },
         [mail](const QString& subject, const QString& body) { mail->SendMailWarning(subject, body); }});
}

void Runtime::createSensorSide()
{
    // The 1-Wire net: the demo's drifting sensors with simulated boards; no
    // adapter back-end exists for real hardware yet, which the error panel says.
    auto sensorClock = std::make_shared<SystemSensorClock>();
    std::shared_ptr<TmexBackend> oneWire = simulated_
        ? std::shared_ptr<TmexBackend>(makeDemoOneWireNet([sensorClock] { return sensorClock->nowMs(); }))
        : noOneWireAdapter();
    sensors_ = std::make_unique<SensorStation>(*engine_, oneWire, sensorClock);
    if (simulated_)
        sensors_->setStoredSensorLayout(demoSensorNames());
    engine_->setSensorSide(sensors_.get());

    // Conditions read the sensor list once the first reading round is done.
    readings_ = std::make_unique<SensorListReadings>(sensors_->model(), [s = sensors_.get()] {
        return s->threadExists() && s->completedRounds() > 0;
    });
    auto logic = std::make_unique<RelayConditionLogic>(parser_, readings_.get());
    conditions_ = logic.get();
    engine_->setConditionLogic(std::move(logic));
}

void Runtime::createStorage()
{
    storage_ = makeMeasurementStorage(paths_, *settings_, *engine_);
    MailService* mail = mail_.get();
    storage_->setMail({[mail] { return mail->isActive(); },
                       [mail](const QString& subject, const QString& body) { mail->SendMailWarning(subject, body); }});
    bindMeasurementStorage(*storage_, *sensors_, *settings_);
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
}

void Runtime::openProgramFile()
{
    program_ = std::make_unique<ProgramBinding>(*engine_, paths_.data(), paths_.settingsIni());
    program_->setClearExpressions([this] { parser_.ClearExpressions(); });
    program_->openAtStartup(simulated_ ? QStringLiteral(":/demo/demo.prg") : QString());
}

void Runtime::started()
{
    startDatabaseAtStartup(*storage_, settings_->current());
}

Runtime::~Runtime()
{
    if (engine_ && engine_->isRunning())
        engine_->acStopExecute();
    if (sensors_) {
        sensors_->stop();
        sensors_->setMeasurementStore({});
    }
    storage_.reset(); // writes what it still holds, disconnects, saves the host list
    if (program_)
        program_->rememberCurrentFile();
    if (engine_) {
        engine_->setSensorSide(nullptr);
        engine_->setConditionLogic(nullptr);
    }
    boardServices_.reset();
    mail_.reset(); // ends mails still under way before the engine goes
}

} // namespace ha
