#include "demo_program.h"

#include "config/ini_file.h"
#include "engine/program_file.h"
#include "wizard_replays.h"

#include <stdexcept>

namespace ha {

namespace {

using namespace replay;

const SensorRef kLivingRoom{"A6A2B3C4D5E6F728", "Living room"};
const SensorRef kHotWaterTank{"8FCDEF0123456710", "Hot water tank"};
const SensorRef kOutdoor{"6F11223344556628", "Outdoor"};

// Relays of the demo: 1-8 on the eight-relay board, 9-12 on the four-relay board.
const RelayRef kBoiler = relay(1, "Boiler");
const RelayRef kBoilerPump = relay(2, "Boiler pump");
const RelayRef kHeater = relay(3, "Heater");
const RelayRef kCirculationPump = relay(4, "Circulation pump");
const RelayRef kRadiators = relay(5, "Radiators");
const RelayRef kFountain = relay(9, "Fountain");
const RelayRef kGardenLights = relay(10, "Garden lights");
const RelayRef kGate = relay(11, "Gate");
const RelayRef kDoorbell = relay(12, "Doorbell");

struct Authored {
    WizardState first;
    std::vector<Step> steps;
};

std::vector<Authored> demoConditions()
{
    std::vector<Authored> all;

    // The boiler pump follows the boiler.
    all.push_back({start(ConditionFunction::Switch, kBoilerPump, OnOff::On), switchTerm(kBoiler, OnOff::On)});

    // Heater: off above 22.0, on again at or below 21.0.
    all.push_back({thermostat(kHeater, OnOff::Off, ThermostatType::Normal),
                   normalTerm(kLivingRoom, "22.0", "21.0")});

    // Circulation pump: on while the tank is 5 degrees above the room and below 90.
    {
        WizardState s = thermostat(kCirculationPump, OnOff::On, ThermostatType::Differential);
        s.differential.t1 = kHotWaterTank;
        s.differential.comparison = Comparison::Greater;
        s.differential.reference = ReferenceKind::Sensor;
        s.differential.t2 = kLivingRoom;
        s.differential.threshold = 5;
        s.differential.hysteresisDegrees = 1;
        s.differential.hysteresisDecimal = 0;
        all.push_back({s,
                       {[](WizardState& w) { w.differential.termJoiner = Joiner::And; }, nextDifferentialTerm(),
                        [](WizardState& w) {
                            w.differential.t1 = kHotWaterTank;
                            w.differential.comparison = Comparison::Less;
                            w.differential.reference = ReferenceKind::Temperature;
                            w.differential.temperatureDegrees = 90;
                            w.differential.temperatureDecimal = 0;
                        }}});
    }

    // Radiators: by the average of the living room and the outdoor sensor.
    {
        WizardState s = thermostat(kRadiators, OnOff::Off, ThermostatType::Average);
        const QString c = s.unit;
        s.average.rows = {{kLivingRoom.id, kLivingRoom.name, "21.5" + c, true},
                          {kHotWaterTank.id, kHotWaterTank.name, "55.0" + c, false},
                          {kOutdoor.id, kOutdoor.name, "4.5" + c, true}};
        s.average.temperature = "15.0";
        s.average.hysteresis = "1.5";
        all.push_back({s, {}});
    }

    // Fountain: 10 minutes on, 20 minutes off.
    {
        WizardState s = timer(kFountain, TimerType::Pulse);
        s.pulse.on[0] = 600;
        s.pulse.off[0] = 1200;
        all.push_back({s, {}});
    }

    // Garden lights: weekday mornings and evenings, weekend evenings.
    {
        WizardState s = timer(kGardenLights, TimerType::Weekly);
        for (int day = 0; day < 5; ++day)
            s.weekly.days[day] = {true, "06:00:00", "07:30:00", true, "18:30:00", "23:00:00"};
        for (int day = 5; day < 7; ++day)
            s.weekly.days[day] = {true, "17:30:00", "23:59:00", false, {}, {}};
        all.push_back({s, {}});
    }

    // Gate: closes 2 minutes after it opened; the doorbell pulse starts the delay again.
    {
        WizardState s = timer(kGate, TimerType::Delay);
        s.delay.type = OnOff::Off;
        s.delay.seconds = 120;
        s.delay.resetRelay = kDoorbell;
        all.push_back({s, {}});
    }

    // Doorbell: one pulse of 500 ms.
    {
        WizardState s = timer(kDoorbell, TimerType::SinglePulse);
        s.singlePulse.milliseconds = 500;
        all.push_back({s, {}});
    }
    return all;
}

} // namespace

QList<ProgramRow> demoProgramRows()
{
    IniFile ini;
    ini.parse(demoProgramBytes());
    return readProgramRows(ini).rows;
}

QList<RelayRef> demoRelays()
{
    QList<RelayRef> relays{kBoiler, kBoilerPump, kHeater, kCirculationPump, kRadiators};
    for (int n = 6; n <= 8; ++n)
        relays.append(relay(n, QStringLiteral("Relay%1").arg(n)));
    relays << kFountain << kGardenLights << kGate << kDoorbell;
    return relays;
}

SensorList demoSensorList()
{
    const QString c = QString::fromUtf8("\xC2\xB0" "C");
    return {{kLivingRoom.id, kLivingRoom.name, "21.5" + c},
            {kHotWaterTank.id, kHotWaterTank.name, "55.0" + c},
            {kOutdoor.id, kOutdoor.name, "4.5" + c}};
}

QByteArray demoProgramBytes()
{
    IniFile ini;
    for (const Authored& a : demoConditions()) {
        RowBuilder builder;
        play(builder, a.first, a.steps);
        builder.confirmTimerPageFinish(a.first);
        // The wizard proposes the relay's list text as the condition's name.
        const ConditionRow row = builder.finishedRow(builder.row()[39]);
        if (IniStatus st = putProgramRow(ini, a.first.relay->number, row); !st)
            throw std::runtime_error(st.error.toStdString());
    }
    return ini.toBytes();
}

} // namespace ha
