#include "platform/tmex_search_state.h"

#include <algorithm>
#include <cstring>

namespace ha::search_state {

std::int32_t storedSession(const TmexStateBuffer& state)
{
    std::int32_t session = 0;
    std::memcpy(&session, state.data() + kSessionOffset, sizeof session);
    return session;
}

void clearSearch(TmexStateBuffer& state, std::int32_t session)
{
    std::fill(state.begin(), state.begin() + kRomValid + 1, std::uint8_t{0});
    std::memcpy(state.data() + kSessionOffset, &session, sizeof session);
}

bool romBit(const TmexStateBuffer& state, int index)
{
    return (state[kRomOffset + index / 8] >> (index % 8)) & 1;
}

void setRomBit(TmexStateBuffer& state, int index, bool value)
{
    auto& byte = state[kRomOffset + index / 8];
    const auto mask = static_cast<std::uint8_t>(1u << (index % 8));
    byte = value ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

std::int16_t busCheck(std::int32_t handle, std::int32_t session, bool setupDone)
{
    if (handle != session || session == 0)
        return static_cast<std::int16_t>(tmex::kInvalidSession);
    if (!setupDone)
        return tmex::kNotInitialized;
    return 0;
}

void exchangeRom(TmexStateBuffer& state, TmexRom& rom)
{
    if (rom[0] == 0) {
        for (int i = 0; i < 8; ++i)
            rom[i] = state[kRomOffset + i];
    } else {
        for (int i = 0; i < 8; ++i)
            state[kRomOffset + i] = static_cast<std::uint8_t>(rom[i]);
        state[kRomValid] = 1;
    }
}

} // namespace ha::search_state
