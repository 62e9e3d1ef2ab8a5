/*
 * Places relays that sit on no picture in a four-column grid by relay number, and sizes the area
 * that grid needs.
 */
#include "workspace/relay_grid.h"

#include "engine/condition_table.h"

#include <algorithm>

namespace ha {

std::optional<QPoint> relayGridPosition(int relayNumber, QSize objectSize)
{
    if (!isRelayNumber(relayNumber))
        return std::nullopt;
    const int i = relayNumber - 1;
    // For relay 6 at 75×65, i=5 gives column 1 and row 1, so the position is (79, 69).
    return QPoint(2 + (i % kRelayGridColumns) * (objectSize.width() + 2),
                  2 + (i / kRelayGridColumns) * (objectSize.height() + 2));
}

QSize relayGridExtent(int highestNumber, QSize objectSize)
{
    const int n = std::clamp(highestNumber, 0, kMaxRelays);
    const int columns = std::min(n, kRelayGridColumns);
    // Rows round up. Five relays need 2 rows and 4 columns, so the extent is 310×136.
    const int rows = (n + kRelayGridColumns - 1) / kRelayGridColumns;
    return {2 + columns * (objectSize.width() + 2), 2 + rows * (objectSize.height() + 2)};
}

} // namespace ha
