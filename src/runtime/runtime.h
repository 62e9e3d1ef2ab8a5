#pragma once

// Everything the controller runs on, GUI or not: the boards' back-end, the
// driver, the device list, the clock and the engine.

#include "boards/board_session.h"
#include "boards/relay_output_driver.h"
#include "config/settings_model.h"
#include "config/settings_store.h"
#include "engine/automation_engine.h"
#include "engine/clock.h"
#include "engine/relay_condition_logic.h"
#include "engine/sensor_list_readings.h"
#include "expr/expression_parser.h"
#include "notify/error_log.h"
#include "notify/mail_service.h"
#include "platform/d2xx_libftdi.h"
#include "platform/d2xx_sim.h"
#include "runtime/app_paths.h"
#include "runtime/onewire_choice.h"
#include "runtime/program_binding.h"
#include "runtime/sensor_station.h"
#include "storage/measurement_storage.h"
#include "web/web_server_control.h"
#include "workspace/layout_file.h"
#include "workspace/workspace_scene.h"

#include <memory>
#include <optional>

namespace ha {

class BoardServices;
class WebPageService;

// A real run never invents readings: the simulated installation runs only
// when asked for (--demo), never as a stand-in for missing hardware.
enum class HardwareChoice {
    Real,      // FTDI boards through libftdi; no 1-Wire adapter back-end yet
    Simulated, // the demo installation
};

// What the command line says; a value that is set overrides the settings
// for this run only (it is never written back).
struct RuntimeOptions {
    HardwareChoice hardware = HardwareChoice::Real;
    QString root = AppPaths::defaultRoot();
    std::optional<ApplicationMode> mode;
    std::optional<bool> autoStart;
    // The serial 1-Wire adapter (DS2480B) and its baud rate for this run, over
    // the settings (Sensor/Adapter, Sensor/AdapterBaud); an empty adapter
    // means the kernel's 1-Wire masters.
    std::optional<QString> oneWireAdapter;
    std::optional<int> oneWireBaud;
    QString w1Root = kDefaultW1DevicesRoot;
    QString sysRoot = QStringLiteral("/sys");
};

class Runtime {
public:
    explicit Runtime(const RuntimeOptions& options);
    ~Runtime();

    // The closing order without windows (with them, the shell's steps run
    // first): the automation stops (relays switched off, boards closed) or
    // open boards are closed, the sensors stop, the program file in use is
    // remembered. Runs once; the destructor runs it when nobody did.
    void close();

    AutomationEngine& engine() { return *engine_; }
    const AppPaths& paths() const { return paths_; }
    // The live settings (read from settings.ini at start) and the file itself.
    SettingsModel& settings() { return *settings_; }
    SettingsStore& settingsStore() { return settingsStore_; }
    ErrorLog& errorLog() { return errorLog_; }
    // The application mode of this run: the command line's, else the settings'.
    AppMode runMode() const;
    // The 1-Wire "Save": the delay for the running acquisition thread and the next ones.
    void applyDelaytime(int ms);
    MailService& mail() { return *mail_; }
    bool simulatedBoards() const { return simulated_ != nullptr; }
    d2xx::SimulatedD2xx* simulated() { return simulated_; }
    QString startupNote() const { return startupNote_; }
    OneWireKind oneWireKind() const { return oneWireKind_; }
    // The 1-Wire page's adapter "Save": the net changes at once; a running
    // acquisition thread starts again on it.
    void applyOneWireAdapter(const QString& devicePath, int baud);
    SensorStation& sensors() { return *sensors_; }
    MeasurementStorage& storage() { return *storage_; }
    // What the program does once it is up (window shown or headless run begun):
    // the start-up database connect when it is set.
    void started();
    ProgramBinding& program() { return *program_; }
    BoardServices& boardServices() { return *boardServices_; }
    expr::TExpressionParser& parser() { return parser_; }
    RelayConditionLogic& conditions() { return *conditions_; }
    // The web server ("Web server" page of the settings window).
    web::WebServerControl& web() { return *web_; }
    // The web logins made for this profile at this start, to be shown once; empty otherwise.
    QString generatedWebLogins() const { return generatedWebLogins_; }
    // The same notice without the passwords, for output that others may read.
    QString generatedWebLoginsWhere() const { return generatedWebLoginsWhere_; }

    // The workspace layout file, read at start-up and kept in memory.
    WorkspaceLayout& layout() { return layout_; }
    // The page's scene from the saved layout and the running program (no windows).
    WorkspaceScene layoutScene();
    // The generated web page (web/tpl and web, whatever the server's root).
    WebPageService& webPage() { return *webPage_; }

private:
    std::shared_ptr<OneWireNet> chooseNet(const QString& adapter, int baud);
    void registerOneWireAdapter();
    // The steps of the start, in their order.
    void openErrorLog();
    void createDataFolders();
    void readSettings();
    void chooseHardware();
    void createEngine();
    void applyRunSettings(); // the settings the engine and the sensors take at start
    void createMail();
    void createSensorSide();
    void createStorage();
    void openDeviceRegistry();
    void openProgramFile();
    void openWorkspaceLayout();
    void attachWorkspaceLayout();
    void createWebServer();

    void note(const QString& text);  // a start-up note for the console
    void log(const QString& text);   // an error-log entry, also before the engine exists

    RuntimeOptions options_;
    AppPaths paths_;
    SettingsStore settingsStore_;
    ErrorLog errorLog_;
    std::unique_ptr<SettingsModel> settings_;
    std::unique_ptr<MailService> mail_;
    std::unique_ptr<d2xx::D2xx> d2xx_;
    d2xx::SimulatedD2xx* simulated_ = nullptr;
    d2xx::LibftdiD2xx* libftdi_ = nullptr; // the real back-end, when it runs
    std::unique_ptr<RelayOutputDriver> driver_;
    std::unique_ptr<BoardSession> session_;
    SystemClock clock_;
    expr::TExpressionParser parser_; // the one parser of the run; outlives the logic
    std::unique_ptr<AutomationEngine> engine_;
    RelayConditionLogic* conditions_ = nullptr;
    std::unique_ptr<SensorListReadings> readings_;
    std::unique_ptr<BoardServices> boardServices_;
    std::unique_ptr<MeasurementStorage> storage_; // outlives the sensors, which hand it readings
    std::unique_ptr<SensorStation> sensors_;
    std::unique_ptr<ProgramBinding> program_;
    std::unique_ptr<web::WebServerControl> web_;
    std::unique_ptr<WebPageService> webPage_;
    QString startupNote_;
    QString generatedWebLogins_;
    QString generatedWebLoginsWhere_;
    OneWireKind oneWireKind_ = OneWireKind::Kernel;
    QString oneWireAdapter_;  // the adapter in use, empty for none
    std::shared_ptr<SystemSensorClock> sensorClock_;
    bool closed_ = false;
    WorkspaceLayout layout_;
};

} // namespace ha
