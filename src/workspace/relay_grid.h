#pragma once

// The relay area lines up the relays that sit on no picture in a grid of four
// columns, by relay number.

#include <QPoint>
#include <QSize>

#include <optional>

namespace ha {

inline constexpr int kRelayObjectWidth = 75;
inline constexpr int kRelayObjectHeight = 65;
inline constexpr int kRelayGridColumns = 4;

// left = 2 + ((n - 1) mod 4) * (W + 2), top = 2 + ((n - 1) div 4) * (H + 2);
// nothing for a number outside 1 to 96 (such a relay is not moved).
std::optional<QPoint> relayGridPosition(int relayNumber, QSize objectSize = {kRelayObjectWidth, kRelayObjectHeight});

// The room the grid needs for relays 1 to `highestNumber`.
QSize relayGridExtent(int highestNumber, QSize objectSize = {kRelayObjectWidth, kRelayObjectHeight});

} // namespace ha
