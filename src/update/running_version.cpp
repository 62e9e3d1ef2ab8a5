/*
 * Builds the running program's version text from the four build-configuration version numbers.
 */
#include "update/running_version.h"

#include "config/build_config.h"
#include "update/version_tag.h"

namespace ha {

QString runningVersion()
{
    return versionText(HA_VERSION_MAJOR, HA_VERSION_MINOR, HA_VERSION_PATCH, HA_VERSION_TWEAK);
}

} // namespace ha
