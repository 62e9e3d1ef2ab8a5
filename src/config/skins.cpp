#include "config/skins.h"

namespace ha {

namespace {

const SkinEntry kSkins[kSkinCount] = {
    {"AlterMetro", "AlterMetro (internal)"},
    {"Winter", "Winter2003 (internal)"},
    {"BlueIce", "BlueIce (internal)"},
    {"Neutral", "Neutral (internal)"},
    {"Neutral4", "Neutral4 (internal)"},
    {"Office2007", "Office2007 Blue (internal)"},
    {"Sapphire", "Sapphire (internal)"},
    {"DarkGlass", "DarkGlass (internal)"},
    {"Calcium", "Calcium (internal)"},
    {"Desert", "Desert (internal)"},
    {"Office2010", "Office2010 Blue (internal)"},
    {"Office2013", "Office2013 Blue (internal)"},
    {"Web", "WEB (internal)"},
    {"Web2", "WEB2 (internal)"},
};

} // namespace

std::span<const SkinEntry> skinTable()
{
    return kSkins;
}

const SkinEntry& skinAt(int index)
{
    return index >= 0 && index < kSkinCount ? kSkins[index] : kSkins[kDefaultSkinIndex];
}

} // namespace ha
