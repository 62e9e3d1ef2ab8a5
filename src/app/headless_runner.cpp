/*
 * Turns engine signals into timestamped lines on a text stream: relay changes, status panel texts
 * that are not empty, board status, logged errors and run state. print puts the local time in ISO
 * form before each line and flushes it.
 */
#include "app/headless_runner.h"

#include "engine/automation_engine.h"

#include <QDateTime>

namespace ha {

HeadlessRunner::HeadlessRunner(AutomationEngine& engine, QTextStream& out, QObject* parent)
    : QObject(parent), engine_(engine), out_(out)
{
    connect(&engine, &AutomationEngine::relayChanged, this, &HeadlessRunner::printRelay);
    connect(&engine, &AutomationEngine::statusPanelChanged, this, [this](int index, const QString& text) {
        if (!text.isEmpty())
            print(QStringLiteral("status[%1] %2").arg(index).arg(text));
    });
    connect(&engine, &AutomationEngine::boardStatusChanged, this,
            [this] { print(QStringLiteral("boards: ") + engine_.boardStatus().text); });
    connect(&engine, &AutomationEngine::errorLogged, this, [this](const QString& line) { print(QStringLiteral("error: ") + line); });
    connect(&engine, &AutomationEngine::runStateChanged, this, [this] {
        // Running with conditions prints running, running without them prints paused, and
        // otherwise stopped.
        print(engine_.isRunning() ? (engine_.includeConditions() ? QStringLiteral("state: running")
                                                                 : QStringLiteral("state: paused"))
                                  : QStringLiteral("state: stopped"));
    });
}

void HeadlessRunner::printRelay(int number)
{
    const RelayObject* r = engine_.relay(number);
    // An unknown relay number prints nothing.
    if (!r)
        return;
    QString state;
    // The panel mode picks the word; only a live relay reports its ON or OFF status.
    switch (r->panelMode()) {
    case RelayPanelMode::Live: state = r->Status() ? QStringLiteral("ON") : QStringLiteral("OFF"); break;
    case RelayPanelMode::NoBoard: state = QStringLiteral("no board"); break;
    case RelayPanelMode::Stopped: state = QStringLiteral("stopped"); break;
    case RelayPanelMode::Created: state = QStringLiteral("created"); break;
    }
    QString line = relayListText(*r) + QStringLiteral(": ") + state;
    // The timer text is added in brackets when there is one.
    if (!r->TajmerTekst().isEmpty())
        line += QStringLiteral(" [") + r->TajmerTekst() + QLatin1Char(']');
    print(line);
}

void HeadlessRunner::print(const QString& line)
{
    // Qt::endl flushes, so each line appears at once even when the output is piped.
    out_ << QDateTime::currentDateTime().toString(Qt::ISODate) << ' ' << line << Qt::endl;
}

} // namespace ha
