#pragma once

// Where a ROM search keeps its state inside the caller's state buffer, for
// the adapters that run the search themselves (the simulated net and the
// DS2480B): the ROM found, the last discrepancy, the end flag and the session
// the search belongs to, so that each session searches from the start.

#include "platform/tmex.h"

#include <cstddef>
#include <cstdint>

namespace ha::search_state {

inline constexpr std::size_t kRomOffset = 0;
inline constexpr std::size_t kLastDiscrepancy = 8;
inline constexpr std::size_t kLastDevice = 9;
inline constexpr std::size_t kSessionOffset = 10;
inline constexpr std::size_t kRomValid = 14;

std::int32_t storedSession(const TmexStateBuffer& state);
// Forgets the search and ties the buffer to `session`.
void clearSearch(TmexStateBuffer& state, std::int32_t session);
// ROM bit `index` (0..63, bus order) of the device the search is at.
bool romBit(const TmexStateBuffer& state, int index);
void setRomBit(TmexStateBuffer& state, int index, bool value);
// The result code of a bus call on `handle`, or 0 when the bus may be used:
// the session must be the open one and set up.
std::int16_t busCheck(std::int32_t handle, std::int32_t session, bool setupDone);
// TMRom on the buffer: with rom[0] == 0 the ROM the search is at is read,
// otherwise `rom` becomes the current device.
void exchangeRom(TmexStateBuffer& state, TmexRom& rom);

} // namespace ha::search_state
