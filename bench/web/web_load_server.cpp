// The web server as the benchmark loads it: the automation cycle running on
// simulated boards (96 relays, every one with a condition, so every tick
// rebuilds a full snapshot) and the server answering on the given port.
// Prints one line per tick ("tick <ms since epoch> <ms since last tick>"),
// so the script can measure the tick period while the load runs.
//
// Usage: web_load_server PORT WEB_ROOT SECONDS

#include "engine/automation_engine.h"
#include "platform/d2xx_sim.h"
#include "support/full_installation.h"
#include "web/web_server.h"
#include "web/web_server_control.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>

using namespace ha;

namespace {

class TickWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == TickEvent::kType) {
            const auto now = std::chrono::steady_clock::now();
            const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch());
            if (last_.time_since_epoch().count() != 0)
                std::printf("tick %lld %.3f\n", static_cast<long long>(wall.count()),
                            std::chrono::duration<double, std::milli>(now - last_).count());
            last_ = now;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::chrono::steady_clock::time_point last_{};
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: web_load_server PORT WEB_ROOT SECONDS\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int port = std::atoi(argv[1]);
    const QString root = QString::fromLocal8Bit(argv[2]);

    d2xx::SimulatedD2xx sim(bench::twelveBoards());
    RelayOutputDriver driver(sim);
    BoardSession session(driver);
    SystemClock clock;
    AutomationEngine engine(driver, session, clock);
    bench::fillSwitchConditions(engine.table());
    TickWatch watch;
    engine.installEventFilter(&watch);
    engine.acStartExecute();

    QString error;
    if (!web::ensureDefaultPage(root, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    auto settings = std::make_shared<Settings>();
    settings->webRoot = root + QStringLiteral("/");
    settings->webPass = QStringLiteral("BenchAdmin1");
    settings->webGuestPass = QStringLiteral("BenchGuest1");
    web::WebEnvironment env;
    env.exchange = &engine.web();
    env.settings = [settings] { return std::shared_ptr<const Settings>(settings); };
    web::WebServer server(env);
    if (const auto failed = server.start(QStringLiteral("127.0.0.1"), port)) {
        std::fprintf(stderr, "%s\n", qPrintable(failed->message));
        return 1;
    }
    std::printf("listening %d\n", server.boundPort());
    QTimer::singleShot(std::atoi(argv[3]) * 1000, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    const auto stopStart = std::chrono::steady_clock::now();
    server.stop();
    std::printf("stop %.1f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopStart).count());
    engine.acStopExecute();
    return rc;
}
