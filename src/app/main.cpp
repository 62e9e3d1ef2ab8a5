// Home automation controller: relays on FTDI boards, 1-Wire temperatures,
// conditions evaluated ten times a second.

#include "config/ini_file.h"
#include "config/number_locale.h"
#include "config/settings_io.h"
#include "expr/expr_cli.h"
#include "gui/shell/app_shell.h"
#include "gui/shell/shell_termination.h"
#include "platform/restarter.h"
#include "platform/shared_files.h"
#include "platform/termination_signals.h"
#include "runtime/board_services.h"
#include "runtime/headless_runner.h"
#include "runtime/runtime.h"
#include "runtime/termination.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

namespace {

bool hasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return true; // the caller chose a platform (offscreen included)
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

struct Options {
    ha::RuntimeOptions runtime;
    bool headless = false;
    int quitAfterMs = 0;
    std::optional<int> webPort;
    bool showPaths = false;
};

// The exit code that asks a supervisor (systemd's Restart=on-failure) for a
// new copy after a persistent hardware failure (EX_TEMPFAIL).
constexpr int kRestartBySupervisor = 75;

bool underSystemd()
{
    return !qEnvironmentVariableIsEmpty("INVOCATION_ID");
}

int printPaths(const ha::RuntimeOptions& options, QTextStream& out)
{
    const ha::SharedFiles shared = ha::SharedFiles::forThisProgram();
    const ha::AppPaths data(options.root);
    // Read only: looking must not create or change settings.ini.
    ha::IniFile ini(data.settingsIni());
    ini.load();
    const ha::Settings settings = ha::readSettings(ini, data.root()).settings;
    const QString adapter = options.oneWireAdapter.value_or(settings.oneWireAdapter);
    out << "Program: " << QCoreApplication::applicationFilePath() << Qt::endl;
    out << "Shared files: " << (shared.found() ? shared.root() : QStringLiteral("not found")) << Qt::endl;
    if (!shared.found())
        out << "  looked in: " << shared.searched().join(QStringLiteral(", ")) << Qt::endl;
    for (const QString& file : ha::SharedFiles::requiredFiles())
        out << "  " << file << ": " << (shared.missing().contains(file) ? "missing" : "found") << Qt::endl;
    out << "Data folder: " << data.root() << Qt::endl;
    out << "1-Wire: "
        << ha::describeOneWireAdapter(adapter, options.w1Root)
        << Qt::endl;
    return shared.missing().isEmpty() ? 0 : 1;
}

void addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Home automation controller"));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("demo"), QStringLiteral("Run on simulated relay boards and sensors.")},
        {QStringLiteral("real"), QStringLiteral("Real boards and sensors (the default; kept for old scripts).")},
        {QStringLiteral("headless"), QStringLiteral("Run without windows, logging state changes to stdout.")},
        {QStringLiteral("start"), QStringLiteral("Start the automation at once.")},
        {QStringLiteral("mode"), QStringLiteral("Application mode for this run: relays, sensors or both "
                                                "(default: the settings')."),
         QStringLiteral("mode")},
        {QStringLiteral("data-dir"), QStringLiteral("Folder for settings, logs and databases."), QStringLiteral("dir")},
        {QStringLiteral("onewire-adapter"),
         QStringLiteral("1-Wire adapter over the setting: a serial DS2480B adapter, e.g. "
                        "/dev/serial/by-id/usb-FTDI_..., or owserver://host[:port] for the sensors of another "
                        "machine; empty: the kernel's 1-Wire masters."),
         QStringLiteral("device")},
        {QStringLiteral("onewire-baud"), QStringLiteral("Baud rate for the serial 1-Wire adapter: 9600, 19200, "
                                                        "57600 or 115200 (over the setting)."),
         QStringLiteral("baud")},
        {QStringLiteral("paths"), QStringLiteral("Print where the program finds its files and keeps its data, and exit.")},
        {QStringLiteral("quit-after"), QStringLiteral("Quit after this many milliseconds (for scripts)."),
         QStringLiteral("ms")},
        {QStringLiteral("web-port"),
         QStringLiteral("Serve the web page on this port for this run (0: any free port)."), QStringLiteral("port")},
        {QStringLiteral("eval"), QStringLiteral("Evaluate condition expressions (arguments, or stdin) and exit.")},
        {QString::fromLatin1(ha::kWaitForPidOption).mid(2),
         QStringLiteral("Wait for that process (the copy being replaced) to end first."), QStringLiteral("pid")},
    });
}

Options readOptions(const QCommandLineParser& parser)
{
    Options o;
    // Only --demo simulates; without it the real back-ends run, boards or not.
    if (parser.isSet(QStringLiteral("demo")))
        o.runtime.hardware = ha::HardwareChoice::Simulated;
    if (parser.isSet(QStringLiteral("data-dir")))
        o.runtime.root = parser.value(QStringLiteral("data-dir"));
    if (parser.isSet(QStringLiteral("mode"))) {
        const QString mode = parser.value(QStringLiteral("mode"));
        o.runtime.mode = mode == QLatin1String("sensors") ? ha::ApplicationMode::SensorsOnly
            : mode == QLatin1String("both")               ? ha::ApplicationMode::Both
                                                          : ha::ApplicationMode::RelaysOnly;
    }
    if (parser.isSet(QStringLiteral("start")))
        o.runtime.autoStart = true;
    if (parser.isSet(QStringLiteral("onewire-adapter")))
        o.runtime.oneWireAdapter = parser.value(QStringLiteral("onewire-adapter"));
    if (parser.isSet(QStringLiteral("onewire-baud")))
        o.runtime.oneWireBaud = parser.value(QStringLiteral("onewire-baud")).toInt();
    o.headless = parser.isSet(QStringLiteral("headless")) || !hasDisplay();
    o.quitAfterMs = parser.value(QStringLiteral("quit-after")).toInt();
    if (parser.isSet(QStringLiteral("web-port")))
        o.webPort = ha::web::webPortFromText(parser.value(QStringLiteral("web-port")));
    o.showPaths = parser.isSet(QStringLiteral("paths"));
    return o;
}

int runEval(int argc, char** argv)
{
    std::vector<std::string> args;
    bool after = false;
    for (int i = 1; i < argc; ++i) {
        if (after)
            args.emplace_back(argv[i]);
        else if (std::string(argv[i]) == "--eval")
            after = true;
    }
    return ha::expr::runCli(args, std::cin, std::cout);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--eval")
            return runEval(argc, argv);

    // Decide before creating the application whether there is a screen.
    bool headless = !hasDisplay();
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--headless")
            headless = true;

    // Without windows the web page's pictures are still drawn, with fonts:
    // a GUI application on the offscreen platform.
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = headless ? std::make_unique<QGuiApplication>(argc, argv)
                                                     : std::make_unique<QApplication>(argc, argv);
    ha::applyNumberLocale(); // after the application object, which sets the C library's locale
    QCoreApplication::setApplicationName(QStringLiteral("home-automation"));
    // From here on a termination signal waits for the event loop, which closes in order.
    ha::TerminationSignals termination;
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(*app);
    Options options = readOptions(parser);
    options.headless = headless || options.headless;
    QTextStream out(stdout);
    if (options.showPaths)
        return printPaths(options.runtime, out);
    if (options.runtime.oneWireBaud && !ha::validOneWireBaud(*options.runtime.oneWireBaud)) {
        QTextStream(stderr) << "--onewire-baud must be 9600, 19200, 57600 or 115200" << Qt::endl;
        return 2;
    }

    // A relaunched copy waits for the one it replaces to let go of the boards.
    if (!ha::waitForPreviousCopy(QCoreApplication::arguments()))
        out << "The previous copy is still running; starting anyway" << Qt::endl;

    ha::Runtime runtime(options.runtime);
    if (!runtime.startupNote().isEmpty())
        out << runtime.startupNote() << Qt::endl;
    if (const ha::SharedFiles shared = ha::SharedFiles::forThisProgram(); !shared.missing().isEmpty())
        out << "Shared files missing (" << shared.missing().join(QStringLiteral(", ")) << "), looked in "
            << shared.searched().join(QStringLiteral(", ")) << Qt::endl;

    // Under systemd a persistent hardware failure ends this copy with a
    // failure code, and the service manager starts the next one.
    if (underSystemd()) {
        runtime.boardServices().restarter().setRelauncher([](QString*) { return true; });
        runtime.boardServices().restarter().setQuit([] { QCoreApplication::exit(kRestartBySupervisor); });
    }

    runtime.web().setPortOverride(options.webPort);
    // The demo is reachable at once, whatever its settings say.
    const bool demo = options.runtime.hardware == ha::HardwareChoice::Simulated;

    std::unique_ptr<ha::HeadlessRunner> runner;
    std::unique_ptr<ha::AppShell> shell;
    if (options.headless) {
        // The same settings, no window (runtime/headless_runner.h).
        runner = ha::HeadlessRunner::start(runtime, out);
    } else {
        shell = std::make_unique<ha::AppShell>(runtime);
        shell->setWebAutoStart(demo);
        shell->show();
    }
    if (options.quitAfterMs > 0)
        QTimer::singleShot(options.quitAfterMs, app.get(), &QCoreApplication::quit);

    // A service stop (SIGTERM) or Ctrl+C (SIGINT) runs the closing order: the
    // automation stops (relays to their safe state) and files are saved.
    if (shell)
        ha::closeOnTermination(termination, *shell, out);
    else
        ha::closeOnTermination(termination, out);
    const int code = app->exec();
    runtime.close();
    return code;
}
