#pragma once

// The measurement database in the program: made from the data folders and
// the live settings, fed by the sensor readings, reporting to the error log.

#include "runtime/app_paths.h"
#include "storage/measurement_storage.h"

#include <memory>

namespace ha {

class AutomationEngine;
class SensorStation;
class SettingsModel;
struct Settings;

// The storage with its files under the data folder's DB and the statement
// files shipped with the program; connections follow the settings as they
// stand at each connect.
std::unique_ptr<MeasurementStorage> makeMeasurementStorage(const AppPaths& paths, SettingsModel& settings,
                                                           AutomationEngine& engine);

// Every reading the sensor list decides to store goes to `storage`; the final
// status of each comes back to the sensor list's fourth panel.
void bindMeasurementStorage(MeasurementStorage& storage, SensorStation& sensors);

// The start-up connect when "Connect to database on startup" is set (once the
// program is up: the main window shown, or the headless run begun).
void startDatabaseAtStartup(MeasurementStorage& storage, const Settings& settings);

} // namespace ha
