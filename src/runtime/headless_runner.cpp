/*
 * Drives the run without windows: start() shows generated web logins, builds the runner, hooks the
 * web log, simulated pins and storage, then starts automation and the web server. The runner turns
 * engine, sensor, storage and web signals into one timestamped line each on the given stream. Pin
 * lines appear only after showSimulatedPins, and a board is printed only when its pin byte differs
 * from the last one printed.
 */
#include "runtime/headless_runner.h"

#include "engine/automation_engine.h"
#include "platform/d2xx_sim.h"
#include "runtime/runtime.h"
#include "runtime/sensor_station.h"
#include "storage/measurement_storage.h"
#include "web/web_server_control.h"

#include <QDateTime>
#include <QTimer>

namespace ha {

std::unique_ptr<HeadlessRunner> HeadlessRunner::start(Runtime& runtime, QTextStream& out)
{
    // Under systemd this output lands in the journal, which other users may
    // read: name the file there, not the passwords.
    if (!runtime.generatedWebLogins().isEmpty())
        out << (qEnvironmentVariableIsSet("JOURNAL_STREAM") ? runtime.generatedWebLoginsWhere()
                                                            : runtime.generatedWebLogins())
            << Qt::endl;
    auto runner = std::make_unique<HeadlessRunner>(runtime.engine(), &runtime.sensors(), out);
    runner->showWebLog(runtime.web());
    if (runtime.simulated())
        runner->showSimulatedPins(*runtime.simulated());
    runner->watchStorage(runtime.storage());
    // The start is queued on the engine 500 ms later, so it runs once the event loop is going
    // rather than inside this call.
    QTimer::singleShot(500, &runtime.engine(), &AutomationEngine::acStartExecute);
    runtime.web().enableAutomaticStart();
    runtime.started(); // the shell does this when its window is shown
    return runner;
}

// Every connection has this runner as context, so its lambdas stop firing once the runner is
// destroyed.
HeadlessRunner::HeadlessRunner(AutomationEngine& engine, SensorStation* sensors, QTextStream& out, QObject* parent)
    : QObject(parent), engine_(engine), out_(out)
{
    connect(&engine, &AutomationEngine::relayChanged, this, &HeadlessRunner::printRelay);
    connect(&engine, &AutomationEngine::statusPanelChanged, this, [this](int index, const QString& text) {
        // Empty status texts are skipped, so clearing a panel prints nothing.
        if (!text.isEmpty())
            print(QStringLiteral("status[%1] %2").arg(index).arg(text));
    });
    connect(&engine, &AutomationEngine::boardStatusChanged, this,
            [this] { print(QStringLiteral("boards: ") + engine_.boardStatus().text); });
    connect(&engine, &AutomationEngine::errorLogged, this, [this](const QString& line) { print(QStringLiteral("error: ") + line); });
    if (sensors) {
        connect(&sensors->handler(), &SensorReadingHandler::readingHandled, this, [this, sensors](const ReadingOutcome& o) {
            // A reading whose row is out of the model's range is dropped rather than read.
            if (o.row < 0 || o.row >= sensors->model().rowCount())
                return;
            const SensorListRow& row = sensors->model().row(o.row);
            print(QStringLiteral("sensor %1 (%2): %3").arg(row.id, row.name, row.valueText));
        });
        connect(&sensors->handler(), &SensorReadingHandler::sensorsMissing, this,
                [this](const QStringList& ids) { print(QStringLiteral("sensors missing: ") + ids.join(u' ')); });
        connect(sensors, &SensorStation::errorStateChanged, this, [this, sensors](bool error) {
            if (error)
                print(QStringLiteral("1-wire error: ") + sensors->errorText());
        });
    }
    connect(&engine, &AutomationEngine::runStateChanged, this, [this] {
        // Running with conditions excluded prints "paused"; not running prints "stopped".
        print(engine_.isRunning() ? (engine_.includeConditions() ? QStringLiteral("state: running")
                                                                 : QStringLiteral("state: paused"))
                                  : QStringLiteral("state: stopped"));
    });
}

void HeadlessRunner::watchStorage(MeasurementStorage& storage)
{
    connect(&storage, &MeasurementStorage::statusChanged, this,
            [this](const QString& text) { print(QStringLiteral("database: ") + text); });
    connect(&storage, &MeasurementStorage::maintenance, this,
            [this](const QString& text) { print(QStringLiteral("database: ") + text); });
    connect(&storage, &MeasurementStorage::recorded, this, [this](const QString& id, const QString& status) {
        print(QStringLiteral("stored %1: %2").arg(id, status));
    });
}

void HeadlessRunner::showWebLog(web::WebServerControl& web)
{
    connect(&web, &web::WebServerControl::messageAdded, this, [this](const QString& line) { print(QStringLiteral("web: ") + line); });
}

void HeadlessRunner::showSimulatedPins(d2xx::SimulatedD2xx& boards)
{
    boards_ = &boards;
    // This second relayChanged connection is made after the constructor's, so Qt calls printRelay
    // first and the pin line follows the relay line.
    connect(&engine_, &AutomationEngine::relayChanged, this, &HeadlessRunner::printPins);
}

void HeadlessRunner::printPins()
{
    // Boards whose pins cannot be read are skipped and keep their last printed value.
    for (const std::string& serial : boards_->attachedSerials()) {
        const std::optional<std::uint8_t> pins = boards_->pins(serial);
        if (!pins)
            continue;
        // -1 is a value no 8-bit pin byte can equal, so a board seen for the first time always
        // prints.
        auto [it, added] = shownPins_.try_emplace(serial, -1);
        if (it->second == *pins)
            continue;
        it->second = *pins;
        print(QStringLiteral("board %1: pins %2")
                  .arg(QString::fromStdString(serial))
                  .arg(*pins, 8, 2, QLatin1Char('0')));
    }
}

void HeadlessRunner::printRelay(int number)
{
    const RelayObject* r = engine_.relay(number);
    // A number with no relay prints nothing.
    if (!r)
        return;
    QString state;
    switch (r->panelMode()) {
    case RelayPanelMode::Live: state = r->Status() ? QStringLiteral("ON") : QStringLiteral("OFF"); break;
    case RelayPanelMode::NoBoard: state = QStringLiteral("no board"); break;
    case RelayPanelMode::Stopped: state = QStringLiteral("stopped"); break;
    case RelayPanelMode::Created: state = QStringLiteral("created"); break;
    }
    // A line reads as the relay's list text, ": ", its state, then its timer text in brackets when
    // it has one, e.g. "...: ON [text]".
    QString line = relayListText(*r) + QStringLiteral(": ") + state;
    if (!r->TajmerTekst().isEmpty())
        line += QStringLiteral(" [") + r->TajmerTekst() + QLatin1Char(']');
    print(line);
}

void HeadlessRunner::print(const QString& line)
{
    // Local time in ISO 8601; Qt::endl flushes, so each line reaches the journal or terminal at
    // once.
    out_ << QDateTime::currentDateTime().toString(Qt::ISODate) << ' ' << line << Qt::endl;
}

} // namespace ha
