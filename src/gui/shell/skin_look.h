#pragma once

// The fourteen skins of the settings as Qt looks: the Fusion style with a
// palette of the skin's colours. "Use default skin" is the style and palette
// the application had before any skin was applied (the system's plain look).

#include <QPalette>
#include <QString>

namespace ha {

// The palette of skin `index` (0 to 13; another index gives the default skin's).
QPalette skinPalette(int index);

// Applies a skin to the whole application at once; with `plain` the system's
// own look comes back instead.
void applySkinLook(int index, bool plain);

// The look in force: the skin's index, or -1 for the plain look.
int currentSkinLook();

} // namespace ha
