#pragma once

#include <QObject>
#include <QTextStream>

namespace ha {

class AutomationEngine;
class MeasurementStorage;
class SensorStation;
namespace web {
class WebServerControl;
}

// Runs the controller without windows: every state change goes to stdout.
class HeadlessRunner : public QObject {
    Q_OBJECT
public:
    HeadlessRunner(AutomationEngine& engine, SensorStation* sensors, QTextStream& out, QObject* parent = nullptr);
    // Prints the database's status changes and what became of each stored reading.
    void watchStorage(MeasurementStorage& storage);
    // Prints the web server's log lines as they come.
    void showWebLog(web::WebServerControl& web);

private:
    void printRelay(int number);
    void print(const QString& line);

    AutomationEngine& engine_;
    QTextStream& out_;
};

} // namespace ha
