/*
 * Builds the measurement storage and wires it into the program: connection settings come from the
 * settings model each time the storage asks, errors go to the engine's log, and sensor readings
 * are offered to the storage, whose results return to the reading handler.
 */
#include "runtime/measurement_binding.h"

#include "config/settings_model.h"
#include "engine/automation_engine.h"
#include "runtime/sensor_station.h"
#include "storage/schema.h"

namespace ha {

std::unique_ptr<MeasurementStorage> makeMeasurementStorage(const AppPaths& paths, SettingsModel& settings,
                                                           AutomationEngine& engine)
{
    StoragePaths files{paths.localDatabase(), paths.sqlTrace(), paths.hostList(), defaultSqlFolder()};
    const QString sqliteFile = paths.localDatabase();
    const QString driver = installedSqlServerDriver();
    // The settings model is captured by reference, but the database path and driver by value, so
    // each connect sees the current settings while the file and driver stay as found here.
    auto storage = std::make_unique<MeasurementStorage>(files, [&settings, sqliteFile, driver] {
        ConnectionSettings c = ConnectionSettings::fromSettings(*settings.snapshot(), sqliteFile);
        c.odbcDriver = driver;
        return c;
    });
    storage->setErrorLog([&engine](const QString& text) { engine.logError(text); });
    return storage;
}

void bindMeasurementStorage(MeasurementStorage& storage, SensorStation& sensors)
{
    sensors.setMeasurementStore([&storage](const QString& id, const QString& unit, double value, const QDateTime& when) {
        // The storage's offer is reduced to the two fields the sensor side takes: whether it was
        // accepted and its status.
        const MeasurementStorage::Offer offer = storage.InsertRecord(id, unit, value, when);
        return StoreResult{offer.accepted, offer.status};
    });
    QObject::connect(&storage, &MeasurementStorage::recorded, &sensors.handler(), &SensorReadingHandler::storeFinished);
}

void startDatabaseAtStartup(MeasurementStorage& storage, const Settings& settings)
{
    if (settings.databaseOnStartup)
        storage.startStartupConnect();
}

} // namespace ha
