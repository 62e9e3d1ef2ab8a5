#pragma once

// The simulated installation of --demo: an eight-relay board (relays 1-8)
// and a four-relay board on the low pins (relays 9-12).

#include "boards/board_session.h"
#include "platform/d2xx_sim.h"

#include <map>
#include <vector>

namespace ha {

inline constexpr const char* kDemoBoard8Serial = "HA000001";
inline constexpr const char* kDemoBoard4Serial = "HA000002";

std::vector<d2xx::SimulatedBoardSpec> demoBoards();
// What the demo boards are, for as long as no registry defines them.
DeviceDefinitionLookup demoDefinitions();
// The names of the demo net's sensors, as the demo program's descriptions use them.
std::map<QString, QString> demoSensorNames();
// The display names the demo program's descriptions use, by relay number.
QString demoRelayName(int relay);

} // namespace ha
