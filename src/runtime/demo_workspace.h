#pragma once

// The demo's workspace: a floor plan of a house and a garden plan, drawn
// once, with the demo's relays and sensors placed on them. Written only when
// the profile has no layout yet, so the user's own changes stay.

#include "config/data_folders.h"

namespace ha {

// Returns false with the reason when the pictures or the layout cannot be written.
bool writeDemoWorkspace(const DataFolders& folders, QString* error);

} // namespace ha
