#pragma once

// The fourteen skins of Application/Skin: the name the list shows and the
// name of the look it selects.

#include <QString>

#include <span>

namespace ha {

struct SkinEntry {
    const char* shown; // in the settings window's list
    const char* skin;  // the look's own name
};

inline constexpr int kSkinCount = 14;
inline constexpr int kDefaultSkinIndex = 5; // "Office2007"

std::span<const SkinEntry> skinTable();
// The entry of `index`, or of the default skin when `index` is out of range.
const SkinEntry& skinAt(int index);

} // namespace ha
