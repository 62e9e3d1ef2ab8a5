#pragma once

// Every preference of the program, as stored in settings.ini. A Settings value
// is plain data: the settings window edits the model's copy, and threads that
// must not touch widgets (web server, mail and database workers) read an
// immutable snapshot of it (settings_model.h).

#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <optional>

namespace ha {

// Application/Mode
enum class AppMode { SensorsOnly = 0, RelaysOnly = 1, Both = 2 };
// Application/TempUnit
enum class TempUnitSetting { Celsius = 0, Fahrenheit = 1 };
// Application/ClickMode, "On CTRL key pressed.."
enum class ClickModeSetting {
    OnOffOnClick = 0,   // "ON-OFF relays(on click)": Ctrl+click switches
    DragRelays = 1,     // "Drag relays(On-OFF on click with no CTRL key)": a plain click switches
};
// Database/default
enum class DatabaseBackend { MySQL = 0, MSSQL = 1, Local = 2 };
// Form/State
enum class WindowStateSetting { Normal = 0, Minimized = 1, Maximized = 2 };

// One server back-end's connection ("MySQL" or "MSSQL" section), written by
// the database page's "Save settings".
struct DatabaseServerSettings {
    QString host;
    int port = 0;
    QString user;
    QString password;
    bool useWindows = false; // "Use windows authentication" of that back-end

    bool operator==(const DatabaseServerSettings&) const = default;
};

// Section "Mail", written by the notifications page's "Save".
struct MailSettings {
    bool activate = false;             // "Activate"
    QString port = QStringLiteral("25"); // "Port:", kept as typed; checked when sending
    QString smtp = QStringLiteral("smtp.");
    QString sendTo;                    // "Host mail:", recipients separated by "," or line breaks
    QString username;
    QString password;
    QString from;
    bool auth = false;                 // "Authentication required": TLS and login

    bool operator==(const MailSettings&) const = default;
};

// The software update's addresses as the build sets them.
enum class UpdateAddress { ProductPage, Download, WhatsNew };
QString defaultUpdateAddress(UpdateAddress which);

struct Settings {
    // Meni
    int intervalSec = 5; // "Interval (sec.)", 1 to 86400

    // Form2
    bool autoStart = false;         // "Start communication with hardware automatically"
    bool minimizeOnStartup = false; // "Minimize on startup"

    // Application
    int skin = 5;                   // index into the skin table (skins.h), 0 to 13
    TempUnitSetting tempUnit = TempUnitSetting::Celsius;
    AppMode mode = AppMode::Both;
    bool first = true;              // first run: the settings window opens on "General"
    bool showUndefinedStatus = true; // sensor_status, "Show undefined status"
    bool showThermostatType = true;  // therm_type, "Show thermostat type"
    ClickModeSetting clickMode = ClickModeSetting::OnOffOnClick;
    std::array<int, 4> colWidths{140, 100, 70, 50}; // Col1..Col4, the sensor list's first columns
    bool defaultSkin = false;       // "Use default skin": the system's plain look

    // Program
    QString programPath;

    // Database
    DatabaseBackend database = DatabaseBackend::Local;
    bool databaseOnStartup = false; // "Connect to database on startup"
    bool mssqlWindows = false;      // "Use windows authentication" at start-up and close
    bool mssqlTcp = false;          // "TCP\IP,"
    int changesDeg = 0;             // change threshold: whole degrees 0 to 5
    int changesDec = 1;             //   tenths 0 to 9
    int changesDec2 = 0;            //   hundredths 0 to 9
    DatabaseServerSettings mysql{QStringLiteral("localhost"), 3306, {}, {}, false};
    DatabaseServerSettings mssql{QStringLiteral("localhost"), 1433, {}, {}, false};

    MailSettings mail;

    // Statistic
    bool legendBottom = true;       // Legeng, "Series bottom align"
    int decimals = 0;               // 0 "One", 1 "Two", 2 "Three"
    int startDate = 1;              // 0 Today, 1 Last Week, 2 Last Month, 3 First date from database
    bool eachMeasurement = false;   // "Insert every mesurement in database (not recommended)"
    int penWidth = 1;               // sepenwidth, 1 to 10
    bool drawChart = false;         // "Draw chart on \"Filter All\" button click"
    bool deleteUnchecked = false;   // "Remove unchecked sensors from list"

    // Form
    int lwSensorsHeight = 285;      // the sensor list's height in mode "Both"
    int panelSensorsWidth = 315;    // PnelSensorswidth
    std::optional<int> formWidth, formHeight, formLeft, formTop; // unset: the window's own
    WindowStateSetting formState = WindowStateSetting::Normal;

    // Web
    QString webPort = QStringLiteral("8080");
    QString webProject = QStringLiteral("Relay and sensor control");
    QString webRoot;                // full path of the web folder, ending with "/"
    bool webAuto = false;           // "Start automatically"
    bool webAuthentication = true;  // "Require authentication"
    QString webPass;                // administrator password (see settings_store.h on first run)
    QString webGuestPass;           // guest password

    // Sensor
    int delaytimeMs = 750;          // "Wait for sensor response:", 600 to 5000
    // The serial 1-Wire adapter (DS2480B) and its baud rate, from the 1-wire
    // page's "Save"; empty: the kernel's 1-Wire masters. Not in the original
    // key table: the original took its adapter from its driver's own setup.
    QString oneWireAdapter;         // Adapter
    int oneWireBaud = 9600;         // AdapterBaud: 9600, 19200, 57600 or 115200

    // Update: where the software update looks (defaults are the build's)
    QString updateProductPage = defaultUpdateAddress(UpdateAddress::ProductPage);
    QString updateDownload = defaultUpdateAddress(UpdateAddress::Download);
    QString updateWhatsNew = defaultUpdateAddress(UpdateAddress::WhatsNew);

    // Sensor_colors: the chart series' colours, key "0", "1", ... in file order
    QList<QPair<QString, QString>> sensorColors;

    // The defaults of a fresh profile whose data folder is `dataRoot`.
    static Settings defaults(const QString& dataRoot);

    // Decimals as a count, 1 to 3.
    int decimalCount() const { return decimals + 1; }
    // The change threshold as a number (0.10 by default).
    double changeThreshold() const { return changesDeg + changesDec / 10.0 + changesDec2 / 100.0; }
    const DatabaseServerSettings& server(DatabaseBackend backend) const
    {
        return backend == DatabaseBackend::MSSQL ? mssql : mysql;
    }
    DatabaseServerSettings& server(DatabaseBackend backend) { return backend == DatabaseBackend::MSSQL ? mssql : mysql; }

    bool operator==(const Settings&) const = default;
};

// Item texts of the choices, as the settings window shows them.
QString appModeText(AppMode mode);
QString databaseBackendText(DatabaseBackend backend); // also the section name of a server back-end

} // namespace ha
