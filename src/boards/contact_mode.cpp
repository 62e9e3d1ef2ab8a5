#include "boards/contact_mode.h"

#include <array>

namespace ha {

namespace {

struct ModeInfo {
    TContactModes mode;
    const char16_t* name;
    std::uint8_t allOn;
};

constexpr std::array<ModeInfo, 5> kModes{{
    {TContactModes::cmNormal, u"cmNormal", 0xFF},
    {TContactModes::cmFirstFour, u"cmFirstFour", 0x0F},
    {TContactModes::cmLastFour, u"cmLastFour", 0xF0},
    {TContactModes::cmEven, u"cmEven", 0xAA},
    {TContactModes::cmOdd, u"cmOdd", 0x55},
}};

const ModeInfo* find(QStringView text)
{
    for (const auto& m : kModes)
        if (text == QStringView(m.name))
            return &m;
    return nullptr;
}

} // namespace

QStringView contactModeName(TContactModes mode)
{
    return QStringView(kModes[static_cast<int>(mode)].name);
}

bool parseContactMode(QStringView text, TContactModes* mode)
{
    const ModeInfo* m = find(text);
    if (m && mode)
        *mode = m->mode;
    return m != nullptr;
}

int relayBit(int relay, QStringView modeText)
{
    if (relay < 1 || relay > kMaxRelayNumber)
        return -1;
    const ModeInfo* m = find(modeText);
    if (!m)
        return -1;
    const int inFour = (relay - 1) % 4;
    switch (m->mode) {
    case TContactModes::cmNormal: return (relay - 1) % 8;
    case TContactModes::cmFirstFour: return inFour;
    case TContactModes::cmLastFour: return 4 + inFour;
    case TContactModes::cmEven: return 1 + 2 * inFour;
    case TContactModes::cmOdd: return 2 * inFour;
    }
    return -1;
}

std::uint8_t allRelaysOnMask(QStringView modeText)
{
    const ModeInfo* m = find(modeText);
    return m ? m->allOn : 0xFF;
}

} // namespace ha
