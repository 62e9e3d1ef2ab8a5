#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The condition wizard's page state as the row builder reads it: plain data the
// wizard window fills from its controls before each run of the builder.
namespace ha {

enum class ConditionFunction { None, Switch, Thermostat, Timer };
enum class OnOff { None, Off, On };
enum class Joiner { None, And, Or };
enum class ThermostatType { None, Normal, Differential, Average };
enum class TimerType { None, Pulse, Weekly, Delay, SinglePulse };
enum class Comparison { None, Greater, Less };
enum class ReferenceKind { None, Sensor, Temperature };

// An entry of a relay list: the relay number and the list text "Relay3 (Pump)".
struct RelayRef {
    int number = 0;
    QString listText;

    QString componentName() const { return QStringLiteral("Relay") + QString::number(number); }
};

// A sensor as the sensor list shows it: identifier (caption) and name.
struct SensorRef {
    QString id;
    QString name;
};

struct SwitchPageState {
    std::optional<RelayRef> selected; // selection in the available-relay list
    OnOff state = OnOff::None;        // "OFF" / "ON"
    int usedCount = 0;                // relays in "Used relays (4 max.)"
    Joiner joiner = Joiner::None;     // "AND" / "OR", kept while disabled
};

struct NormalThermostatPageState {
    std::optional<SensorRef> selected; // selection in the available-sensor list
    int usedCount = 0;                 // sensors in "Used sensors (3 max.)"
    QString high = QStringLiteral("20"); // "Temp.(High)" display text
    QString low = QStringLiteral("19");  // "Temp.(Low)" display text
    Joiner sensorJoiner = Joiner::None;  // rgAndOrSensor
    Joiner offJoiner = Joiner::Or;       // "Turn off relay AND/OR" (rgANDORNormal)
};

struct DifferentialPageState {
    int term = 1; // FDiffsensorcondcount, 1..3
    std::optional<SensorRef> t1;
    std::optional<SensorRef> t2;
    Comparison comparison = Comparison::None;
    ReferenceKind reference = ReferenceKind::None;
    int temperatureDegrees = 20; // -67..257
    int temperatureDecimal = 0;  // 0..9
    int hysteresisDegrees = 1;   // 0..50
    int hysteresisDecimal = 0;   // 0..9
    int threshold = 0;           // -10..10
    Joiner termJoiner = Joiner::None; // rgandordiff: joins this term to the next
    Joiner offJoiner = Joiner::Or;    // rgANDORdifferential: joins the negated terms
};

struct AverageRow {
    QString id;
    QString name;
    QString temperature; // as the sensor list shows it, unit included ("21.5°C")
    bool checked = false;
};

struct AveragePageState {
    QList<AverageRow> rows;
    QString temperature = QStringLiteral("20");
    QString hysteresis = QStringLiteral("1");
};

struct PulsePageState {
    int refreshMs = 1000; // "Refresh time in msec": 100 or 1000
    std::array<int, 4> on{5, 1, 1, 1};
    std::array<int, 4> off{5, 1, 1, 1};
    std::array<bool, 4> used{true, false, false, false}; // interval 1 is always used
};

struct WeeklyDayState {
    bool checked = false;
    QString firstOn, firstOff;
    bool secondChecked = false;
    QString secondOn, secondOff;
};

struct WeeklyPageState {
    std::array<WeeklyDayState, 7> days; // Monday first
};

struct DelayPageState {
    OnOff type = OnOff::On;
    int seconds = 5; // 1..3600
    std::optional<RelayRef> resetRelay;
};

struct SinglePulsePageState {
    int milliseconds = 250; // 200..990
};

struct WizardState {
    ConditionFunction function = ConditionFunction::None;
    std::optional<RelayRef> relay; // the relay the condition is for
    OnOff relayType = OnOff::None; // "OFF - open relay contacts" / "ON - close relay contacts"
    QString unit = QString::fromUtf8("\xC2\xB0" "C");

    SwitchPageState switchPage;
    ThermostatType thermostatType = ThermostatType::None;
    NormalThermostatPageState normal;
    DifferentialPageState differential;
    AveragePageState average;
    TimerType timerType = TimerType::None;
    PulsePageState pulse;
    WeeklyPageState weekly;
    DelayPageState delay;
    SinglePulsePageState singlePulse;
};

} // namespace ha
