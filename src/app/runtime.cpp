#include "app/runtime.h"

#include "app/board_services.h"
#include "app/demo_hardware.h"
#include "app/measurement_binding.h"
#include "boards/ft_status.h"
#include "boards/ftdi_registry.h"
#include "config/ini_file.h"
#include "platform/d2xx_libftdi.h"
#include "platform/onewire_sim_demo.h"

#include <QFileInfo>
#include <QSaveFile>

namespace ha {

namespace {

// The whole error log, rewritten after every entry.
void writeErrorLog(const QString& path, const QStringList& lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QString& line : lines) {
        file.write(line.toUtf8());
        file.write("\r\n");
    }
    file.commit();
}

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
    : paths_(options.root), settingsStore_(paths_.settingsIni(), paths_.root())
{
    QString error;
    if (!paths_.ensureFolders(&error))
        startupNote_ = error;
    SettingsStore::Loaded loaded = settingsStore_.load();
    settings_ = std::make_unique<SettingsModel>(loaded.settings);
    settingsProblems_ = loaded.problems;
    if (!loaded.error.isEmpty())
        settingsProblems_ << QStringLiteral(": Settings error(") + loaded.error + QLatin1Char(')');

    HardwareChoice choice = options.hardware;
    if (choice == HardwareChoice::Auto) {
        auto real = std::make_unique<d2xx::LibftdiD2xx>();
        std::uint32_t count = 0;
        if (GetFTDeviceCount(*real, &count) == d2xx::FT_OK && count > 0) {
            d2xx_ = std::move(real);
            choice = HardwareChoice::Real;
        } else {
            choice = HardwareChoice::Simulated;
            startupNote_ = QStringLiteral("No FTDI device attached: running on simulated relay boards");
        }
    } else if (choice == HardwareChoice::Real) {
        d2xx_ = std::make_unique<d2xx::LibftdiD2xx>();
    }
    if (choice == HardwareChoice::Simulated) {
        auto sim = std::make_unique<d2xx::SimulatedD2xx>(demoBoards());
        simulated_ = sim.get();
        d2xx_ = std::move(sim);
    }

    driver_ = std::make_unique<RelayOutputDriver>(*d2xx_);
    session_ = std::make_unique<BoardSession>(*driver_);
    engine_ = std::make_unique<AutomationEngine>(*driver_, *session_, clock_);
    engine_->settings().mode = options.mode;
    engine_->settings().autoStart = options.autoStart;
    if (simulated_)
        engine_->setDeviceDefinitions(demoDefinitions());
    const QString logPath = paths_.errorLog();
    engine_->setErrorLogWriter([logPath](const QStringList& lines) { writeErrorLog(logPath, lines); });
    for (const QString& problem : std::as_const(settingsProblems_))
        engine_->logError(problem);
    // The 1-Wire net: the demo's drifting sensors with simulated boards; no
    // adapter back-end exists for real hardware yet, which the error panel says.
    auto sensorClock = std::make_shared<SystemSensorClock>();
    std::shared_ptr<TmexBackend> oneWire = simulated_
        ? std::shared_ptr<TmexBackend>(makeDemoOneWireNet([sensorClock] { return sensorClock->nowMs(); }))
        : noOneWireAdapter();
    sensors_ = std::make_unique<SensorStation>(*engine_, oneWire, sensorClock);
    if (simulated_)
        sensors_->setStoredSensorLayout(demoSensorNames());
    storage_ = makeMeasurementStorage(paths_, *settings_, *engine_);
    bindMeasurementStorage(*storage_, *sensors_, *settings_);
    engine_->setSensorSide(sensors_.get());

    // Conditions read the sensor list once the first reading round is done.
    readings_ = std::make_unique<SensorListReadings>(sensors_->model(), [s = sensors_.get()] {
        return s->threadExists() && s->completedRounds() > 0;
    });
    auto logic = std::make_unique<RelayConditionLogic>(parser_, readings_.get());
    conditions_ = logic.get();
    engine_->setConditionLogic(std::move(logic));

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
        startupNote_ += (startupNote_.isEmpty() ? QString() : QStringLiteral("\n")) + boardServices_->note();
    program_ = std::make_unique<ProgramBinding>(*engine_, paths_.data(), paths_.settingsIni());
    program_->setClearExpressions([this] { parser_.ClearExpressions(); });
    program_->openAtStartup(simulated_ ? QStringLiteral(":/demo/demo.prg") : QString());
    driver_->setLogger([this](const QString& line) { engine_->logError(QStringLiteral(": ") + line); });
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
}

} // namespace ha
