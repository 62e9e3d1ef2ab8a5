#pragma once

#include "config/data_folders.h"

namespace ha {

// Where the program keeps its files (config/data_folders.h).
using AppPaths = DataFolders;

} // namespace ha
