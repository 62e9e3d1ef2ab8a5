// Home automation controller: relays on FTDI boards, 1-Wire temperatures,
// conditions evaluated ten times a second.

#include "app/headless_runner.h"
#include "app/main_window.h"
#include "app/runtime.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "app/board_services.h"
#include "config/number_locale.h"
#include "expr/expr_cli.h"
#include "platform/restarter.h"

#include <QIcon>
#include <QSystemTrayIcon>

#include <iostream>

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
};

void addOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Home automation controller"));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("demo"), QStringLiteral("Run on simulated relay boards and sensors.")},
        {QStringLiteral("real"), QStringLiteral("Real boards and sensors (the default; kept for old scripts).")},
        {QStringLiteral("headless"), QStringLiteral("Run without windows, logging state changes to stdout.")},
        {QStringLiteral("start"), QStringLiteral("Start the automation at once.")},
        {QStringLiteral("mode"), QStringLiteral("Application mode: relays, sensors or both."), QStringLiteral("mode"),
         QStringLiteral("relays")},
        {QStringLiteral("data-dir"), QStringLiteral("Folder for settings, logs and databases."), QStringLiteral("dir")},
        {QStringLiteral("quit-after"), QStringLiteral("Quit after this many milliseconds (for scripts)."),
         QStringLiteral("ms")},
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
    const QString mode = parser.value(QStringLiteral("mode"));
    o.runtime.mode = mode == QLatin1String("sensors") ? ha::ApplicationMode::SensorsOnly
        : mode == QLatin1String("both")               ? ha::ApplicationMode::Both
                                                      : ha::ApplicationMode::RelaysOnly;
    o.runtime.autoStart = parser.isSet(QStringLiteral("start"));
    o.headless = parser.isSet(QStringLiteral("headless")) || !hasDisplay();
    o.quitAfterMs = parser.value(QStringLiteral("quit-after")).toInt();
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

    std::unique_ptr<QCoreApplication> app = headless ? std::make_unique<QCoreApplication>(argc, argv)
                                                     : std::make_unique<QApplication>(argc, argv);
    ha::applyNumberLocale(); // after the application object, which sets the C library's locale
    QCoreApplication::setApplicationName(QStringLiteral("home-automation"));
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(*app);
    Options options = readOptions(parser);
    options.headless = headless || options.headless;

    // A relaunched copy waits for the one it replaces to let go of the boards.
    QTextStream out(stdout);
    if (!ha::waitForPreviousCopy(QCoreApplication::arguments()))
        out << "The previous copy is still running; starting anyway" << Qt::endl;

    ha::Runtime runtime(options.runtime);
    if (!runtime.startupNote().isEmpty())
        out << runtime.startupNote() << Qt::endl;

    std::unique_ptr<ha::HeadlessRunner> runner;
    std::unique_ptr<ha::MainWindow> window;
    std::unique_ptr<QSystemTrayIcon> tray;
    if (options.headless) {
        runner = std::make_unique<ha::HeadlessRunner>(runtime.engine(), &runtime.sensors(), out);
        runner->watchStorage(runtime.storage());
    } else {
        window = std::make_unique<ha::MainWindow>(runtime.engine(), &runtime.sensors(), &runtime.program());
        window->setErrorLogPath(runtime.paths().errorLog());
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            tray = std::make_unique<QSystemTrayIcon>(window->windowIcon(), window.get());
            tray->setToolTip(window->windowTitle());
            tray->show();
        }
        runtime.boardServices().attachWindow(window.get(), window->settingsMenu(), window->relayArea(), tray.get());
        window->show();
    }
    runtime.started();
    // Headless there is nobody to press Start: run at once.
    if (options.runtime.autoStart || options.headless)
        QTimer::singleShot(500, &runtime.engine(), &ha::AutomationEngine::acStartExecute);
    if (options.quitAfterMs > 0)
        QTimer::singleShot(options.quitAfterMs, app.get(), &QCoreApplication::quit);
    return app->exec();
}
