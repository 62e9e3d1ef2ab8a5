#pragma once

#include <QObject>
#include <QTextStream>

#include <map>
#include <memory>
#include <string>

namespace ha {

class AutomationEngine;
class MeasurementStorage;
class Runtime;
class SensorStation;
namespace web {
class WebServerControl;
}
namespace d2xx {
class SimulatedD2xx;
}

// Runs the controller without windows: every state change goes to stdout.
class HeadlessRunner : public QObject {
    Q_OBJECT
public:
    HeadlessRunner(AutomationEngine& engine, SensorStation* sensors, QTextStream& out, QObject* parent = nullptr);
    // The run without windows, begun: there is nobody to press Start, so the
    // automation starts at once, and the web page, the only way in, is
    // served. The logins made for a fresh profile are shown this once.
    static std::unique_ptr<HeadlessRunner> start(Runtime& runtime, QTextStream& out);
    // Prints the database's status changes and what became of each stored reading.
    void watchStorage(MeasurementStorage& storage);
    // Prints the web server's log lines as they come.
    void showWebLog(web::WebServerControl& web);
    // The demo: what the simulated boards' pins hold, whenever a relay changes.
    void showSimulatedPins(d2xx::SimulatedD2xx& boards);

private:
    void printRelay(int number);
    void print(const QString& line);

    void printPins();

    AutomationEngine& engine_;
    QTextStream& out_;
    d2xx::SimulatedD2xx* boards_ = nullptr;
    std::map<std::string, int> shownPins_; // by serial; what was printed last
};

} // namespace ha
