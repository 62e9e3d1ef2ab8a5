#pragma once

#include <QString>

namespace ha {

// `FCurrentVersion`: the version of this build as "%d.%d.%d.%d".
QString runningVersion();

} // namespace ha
