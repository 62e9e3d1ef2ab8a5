#pragma once

// A running controller for condition tests: two eight-relay boards on the
// simulated D2XX layer (relays 1-8 and 9-16), a manual clock, the condition
// logic with its own expression parser and a sensor list held in a map.

#include "engine/automation_engine.h"
#include "engine/relay_condition_logic.h"
#include "engine/sensor_readings.h"
#include "expr/expression_parser.h"
#include "platform/d2xx_sim.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace ha::testing {

inline SensorValue celsius(double value, int decimals = 1)
{
    return {QString::number(value, 'f', decimals) + QStringLiteral("°C"), value};
}

inline SensorValue fahrenheit(double value, int decimals = 1)
{
    return {QString::number(value, 'f', decimals) + QStringLiteral("°F"), value};
}

inline SensorValue failedReading(double value, const QString& unit)
{
    SensorValue r{QString::number(value, 'f', 1) + unit, value};
    r.failed = true;
    return r;
}

inline SensorValue powerOnReading(double value, const QString& unit)
{
    SensorValue r{QString::number(value, 'f', 1) + unit, value};
    r.powerOn = true;
    return r;
}

// A sensor that did not answer in the last pass: the list shows "-100er".
inline SensorValue missingReading()
{
    SensorValue r{QStringLiteral("-100er"), -100.0};
    r.missing = true;
    return r;
}

class FakeSensors final : public SensorReadings {
public:
    std::map<QString, SensorValue> rows;
    bool completed = true;

    std::optional<SensorValue> find(const QString& id) const override
    {
        const auto it = rows.find(id);
        if (it == rows.end())
            return std::nullopt;
        return it->second;
    }
    bool roundCompleted() const override { return completed; }
};

inline TFTDIinterface eightRelayBoard(const QString& serial, int first)
{
    TFTDIinterface d(serial);
    d.FTDIInterfaceType = TFTDI_InterfaceType::fiRelayBoard;
    d.setRelayBoard(TRelayboard::rb8);
    d.FirstRelay = static_cast<std::uint16_t>(first);
    d.LastRelay = static_cast<std::uint16_t>(first + 7);
    d.ContactMode = QStringLiteral("cmNormal");
    parseContactMode(d.ContactMode, &d.ContactModes);
    return d;
}

struct ConditionRig {
    d2xx::SimulatedD2xx sim{{{"B1"}, {"B2"}}};
    RelayOutputDriver driver{sim};
    BoardSession boards{driver};
    // Stops close the boards without the real half second before the resets
    // (tests/boards checks that wait).
    bool closeWaitSkipped = (boards.setCloseWait([](std::chrono::milliseconds) {}), true);
    ManualClock clock;
    AutomationEngine engine{driver, boards, clock};
    expr::TExpressionParser parser;
    FakeSensors sensors;
    RelayConditionLogic* logic = nullptr;
    QStringList logFile;
    std::uint32_t counter = 0;

    explicit ConditionRig(ManualClock startClock = ManualClock()) : clock(std::move(startClock))
    {
        engine.setStartTickSource(false);
        engine.setDeviceDefinitions([](const QString& serial) -> std::optional<TFTDIinterface> {
            if (serial == QLatin1String("B1"))
                return eightRelayBoard(serial, 1);
            if (serial == QLatin1String("B2"))
                return eightRelayBoard(serial, 9);
            return std::nullopt;
        });
        engine.setErrorLogAppender([this](const QString& line) { logFile << line; });
        // What loading the program gives each relay with a condition.
        engine.setConditionLoader([](AutomationEngine& e) {
            for (int n = 1; n <= kMaxRelays; ++n) {
                RelayObject* r = e.relay(n);
                const QString& type = e.table().cell(n, 3);
                if (!r || type.isEmpty())
                    continue;
                if (type == QLatin1String("1")) {
                    r->SetTipRelea(TtipRelea::rtThermostat);
                } else if (type == QLatin1String("2")) {
                    r->SetTipRelea(TtipRelea::rtTimer);
                    r->SetTajmerTekst(QStringLiteral("00:00:00"));
                    r->Interval = e.table().cell(n, 12).toInt();
                    if (e.table().cell(n, 53) == QLatin1String("3"))
                        r->SetTajmerTekst(e.table().cell(n, 31) + QStringLiteral("msec."));
                }
            }
        });
        auto logic_ = std::make_unique<RelayConditionLogic>(parser, &sensors);
        logic = logic_.get();
        engine.setConditionLogic(std::move(logic_));
    }

    ConditionTable& table() { return engine.table(); }
    RelayObject& relay(int n) { return *engine.relay(n); }
    QString text(int n) { return engine.relay(n)->TajmerTekst(); }

    // A condition row as the wizard writes it: cell 0 "0", the relay number,
    // the action, the type and the timer step.
    void row(int n, const QString& type, const QString& action, std::map<int, QString> cells = {})
    {
        table().setCell(n, 0, QStringLiteral("0"));
        table().setCell(n, 1, QString::number(n));
        table().setCell(n, 2, action);
        table().setCell(n, 3, type);
        table().setCell(n, 12, QStringLiteral("10"));
        for (const auto& [cell, value] : cells)
            table().setCell(n, cell, value);
    }

    void start()
    {
        engine.acStartExecute();
        counter = 0;
    }

    // One 100 ms tick: the clock moves first, then the cycle runs.
    void tick()
    {
        counter = counter >= 10 ? 1 : counter + 1;
        clock.advanceMs(100);
        engine.onTick(engine.currentTickSourceId(), counter);
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            tick();
    }
    // Ticks until the counter reads 10 (the once-a-second step) and runs it.
    void untilSecond()
    {
        do
            tick();
        while (counter != 10);
    }

    static std::string boardOf(int relayNumber) { return relayNumber <= 8 ? "B1" : "B2"; }
    bool output(int relayNumber) const
    {
        return (*sim.pins(boardOf(relayNumber)) >> ((relayNumber - 1) % 8)) & 1;
    }
    void setOutput(int relayNumber, bool on)
    {
        const auto board = boardOf(relayNumber);
        std::uint8_t pins = *sim.pins(board);
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << ((relayNumber - 1) % 8));
        sim.setPins(board, on ? pins | bit : pins & ~bit);
    }
};

} // namespace ha::testing
