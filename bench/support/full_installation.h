#pragma once

// The largest installation the benchmarks run: twelve simulated eight-relay
// boards, 96 relays, and on every row a switch condition (relay n follows two
// of its neighbours), so every tick evaluates and reports all of them.

#include "engine/automation_engine.h"
#include "engine/condition_table.h"
#include "platform/d2xx_sim.h"

#include <QString>

#include <string>
#include <vector>

namespace ha::bench {

inline std::vector<d2xx::SimulatedBoardSpec> twelveBoards()
{
    std::vector<d2xx::SimulatedBoardSpec> s;
    for (int i = 0; i < 12; ++i)
        s.push_back({"BOARD" + std::to_string(i)});
    return s;
}

inline void fillSwitchConditions(ConditionTable& t)
{
    for (int n = 1; n <= 96; ++n) {
        t.setCell(n, 0, QStringLiteral("0"));
        t.setCell(n, 1, QString::number(n));
        t.setCell(n, 2, QStringLiteral("1"));
        t.setCell(n, 3, QStringLiteral("0"));
        t.setCell(n, 5, QStringLiteral("Relay%1").arg(n % 96 + 1));
        t.setCell(n, 6, QStringLiteral("AND"));
        t.setCell(n, 7, QStringLiteral("Relay%1").arg((n + 1) % 96 + 1));
        t.setCell(n, 12, QStringLiteral("10"));
        t.setCell(n, 40, QStringLiteral("Switch condition"));
    }
}

// The installation started, its tick driven by the caller (onTick).
struct RunningInstallation {
    d2xx::SimulatedD2xx sim{twelveBoards()};
    RelayOutputDriver driver{sim};
    BoardSession boards{driver};
    ManualClock clock;
    AutomationEngine engine{driver, boards, clock};

    RunningInstallation()
    {
        engine.setStartTickSource(false);
        fillSwitchConditions(engine.table());
        engine.acStartExecute();
    }
};

} // namespace ha::bench
