#include "engine/condition_evaluator.h"

#include "engine/automation_engine.h"
#include "engine/condition_switch.h"
#include "engine/condition_thermostats.h"
#include "engine/relay_timers.h"
#include "engine/sensor_readings.h"
#include "expr/expression_parser.h"

#include <optional>

namespace ha {

namespace {

const QString kSensorNA = QStringLiteral("Sensor N/A");

// The real output of a watched relay, read from its board: "0" when its board
// is not in the device list.
std::optional<bool> watchedOutput(AutomationEngine& engine, const QString& name)
{
    const RelayObject* watched = engine.relayByName(name);
    if (!watched)
        return std::nullopt;
    if (watched->ftID.isEmpty())
        return false;
    BoardSession& boards = engine.boards();
    const int device = boards.FindFTDIBoard(watched->ftID);
    if (device < 0)
        return false;
    return engine.driver().GetStatusIzlaza(watched->tag(), boards.devices()[static_cast<std::size_t>(device)].ContactMode,
                                           boards.handle(device));
}

QString thermostatCaption(const QString& kind, bool showType)
{
    if (!showType)
        return QStringLiteral("Thermostat");
    if (kind == QLatin1String("1"))
        return QStringLiteral("DIFF therm.");
    if (kind == QLatin1String("2"))
        return QStringLiteral("AVG therm.");
    return QStringLiteral("NORM therm.");
}

} // namespace

ConditionEvaluator::ConditionEvaluator(expr::TExpressionParser& parser, const SensorReadings* sensors,
                                       const ConditionSettings& settings)
    : parser_(parser), sensors_(sensors), settings_(settings)
{
}

bool ConditionEvaluator::thermostatsRun() const
{
    return sensors_ && sensors_->roundCompleted();
}

void ConditionEvaluator::ProveriUslove(AutomationEngine& engine, RelayObject& relay, int row,
                                       RelayOutputDriver::Handle handle)
{
    ConditionTable& table = engine.table();
    if (table.cell(row, 1) != QString::number(relay.tag()))
        return;
    const QString type = table.cell(row, 3);
    const QString action = table.cell(row, 2);
    const bool actionKnown = action == QLatin1String("0") || action == QLatin1String("1");
    const bool onWhenTrue = action == QLatin1String("1");
    const auto write = [&](bool on) {
        engine.driver().SetStatusIzlazaOffON(relay.tag(), on, engine.FContactmode(), handle);
    };

    // Build and register the expressions.
    int switchIndex = -1;
    int highIndex = -1;
    int lowIndex = -1;
    bool thermostat = false;
    QString thermostatText;
    if (type == QLatin1String("0")) {
        const SwitchExpression sw = buildSwitchExpression(
            table.row(row), [&engine](const QString& name) { return watchedOutput(engine, name); });
        if (sw.switchError)
            showTimerText(engine, relay, QStringLiteral("Switch-Error"));
        switchIndex = parser_.AddExpression(sw.text);
    } else if (type == QLatin1String("1") && thermostatsRun()) {
        const QString kind = table.cell(row, 29);
        std::optional<ThermostatExpressions> built;
        if (kind == QLatin1String("0"))
            built = buildNormalThermostat(table, row, *sensors_);
        else if (kind == QLatin1String("1"))
            built = buildDifferentialThermostat(table, row, *sensors_);
        else if (kind == QLatin1String("2"))
            built = buildAverageThermostat(table, row, *sensors_);
        if (built) {
            thermostat = true;
            thermostatText = built->sensorMissing ? kSensorNA : thermostatCaption(kind, settings_.showThermostatType);
            highIndex = parser_.AddExpression(built->high);
            lowIndex = parser_.AddExpression(built->low);
        }
    }

    // Outputs.
    if (switchIndex >= 0 && actionKnown) {
        const bool holds = parser_.GetAsBoolean(switchIndex);
        write(holds == onWhenTrue);
    }
    if (thermostat) {
        if (actionKnown) {
            const bool high = parser_.GetAsBoolean(highIndex);
            const bool low = parser_.GetAsBoolean(lowIndex);
            if (high && low) {
                write(false);
                if (settings_.showUndefinedStatus && thermostatText != kSensorNA)
                    thermostatText = QStringLiteral("NOK status");
            } else if (high) {
                write(onWhenTrue);
            } else if (low) {
                write(!onWhenTrue);
            }
        }
        showTimerText(engine, relay, thermostatText);
    }
    RelayTimerState& state = engine.timer(row);
    const QString timerKind = type == QLatin1String("2") ? table.cell(row, 53) : QString();
    const bool timerEnabled = table.cell(row, 52) == QLatin1String("1");
    if (timerEnabled && timerKind == QLatin1String("0")) {
        for (int p = 0; p < 8; ++p)
            if (state.PulsePhaseActive[static_cast<std::size_t>(p)])
                write(p % 2 == 0);
    } else if (timerEnabled && timerKind == QLatin1String("1")) {
        write(engine.FOnWeekly);
    } else if (timerEnabled && timerKind == QLatin1String("2") && actionKnown) {
        const bool running = state.DelayTimer.Running == 1;
        write(onWhenTrue ? !running : running);
    }

    // A web request for this relay.
    const bool singlePulse = timerKind == QLatin1String("3");
    const QString request = engine.pendingWebRequest();
    if (!request.isEmpty() && request == relay.name()) {
        if (singlePulse) {
            state.SinglePulseArmed = 1;
            ReadSinglePulse(engine, relay, row);
            engine.answerWebRequest(relay.name(), false, relay.TajmerTekst() + QStringLiteral(" single pulse"));
        } else if (!type.isEmpty()) {
            state.SinglePulseArmed = 0;
            engine.answerWebRequest(relay.name(), false, QStringLiteral("Status depend of conditions"));
        }
    }

    // The single pulse: on when armed, off at and after the window's end.
    if (singlePulse) {
        const std::uint64_t now = engine.clock().monotonicMs();
        if (now >= state.SinglePulseWindow.StartTick && state.SinglePulseArmed == 1)
            write(true);
        if (now >= state.SinglePulseWindow.EndTick && state.SinglePulseArmed == 0)
            write(false);
        state.SinglePulseArmed = 0;
    }
}

} // namespace ha
