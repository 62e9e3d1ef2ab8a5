#pragma once

#include <QStringView>

#include <cstdint>

namespace ha {

// Relay numbers are global across boards and run 1..96.
inline constexpr int kMaxRelayNumber = 96;

// Which pins of a board carry relays. Passed around as the enum value's name.
enum class TContactModes { cmNormal, cmFirstFour, cmLastFour, cmEven, cmOdd };

// The mode's name ("cmNormal", ...) and back; names compare case-sensitively.
QStringView contactModeName(TContactModes mode);
bool parseContactMode(QStringView text, TContactModes* mode);

// Bit (0..7) of relay `relay` on a board in mode `mode`, or -1 when the relay
// number is outside 1..96 or the mode text is not one of the five names.
int relayBit(int relay, QStringView mode);

// The byte that switches every relay of the board on; 0xFF for unknown modes.
std::uint8_t allRelaysOnMask(QStringView mode);

} // namespace ha
