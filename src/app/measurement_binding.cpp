#include "app/measurement_binding.h"

#include "app/sensor_station.h"
#include "config/settings_model.h"
#include "engine/automation_engine.h"
#include "storage/schema.h"

namespace ha {

std::unique_ptr<MeasurementStorage> makeMeasurementStorage(const AppPaths& paths, SettingsModel& settings,
                                                           AutomationEngine& engine)
{
    StoragePaths files{paths.localDatabase(), paths.sqlTrace(), paths.hostList(), defaultSqlFolder()};
    const QString sqliteFile = paths.localDatabase();
    const QString driver = installedSqlServerDriver();
    auto storage = std::make_unique<MeasurementStorage>(files, [&settings, sqliteFile, driver] {
        ConnectionSettings c = ConnectionSettings::fromSettings(*settings.snapshot(), sqliteFile);
        c.odbcDriver = driver;
        return c;
    });
    storage->setErrorLog([&engine](const QString& text) { engine.logError(text); });
    return storage;
}

namespace {

SensorListSettings recordingSettings(const Settings& s)
{
    SensorListSettings r;
    r.decimals = s.decimalCount();
    r.threshold = ChangeThreshold::fromParts(s.changesDeg, s.changesDec, s.changesDec2).value_or(ChangeThreshold{});
    r.insertEveryMeasurement = s.eachMeasurement;
    return r;
}

} // namespace

void bindMeasurementStorage(MeasurementStorage& storage, SensorStation& sensors, SettingsModel& settings)
{
    sensors.setMeasurementStore([&storage](const QString& id, const QString& unit, double value, const QDateTime& when) {
        const MeasurementStorage::Offer offer = storage.InsertRecord(id, unit, value, when);
        return StoreResult{offer.accepted, offer.status};
    });
    QObject::connect(&storage, &MeasurementStorage::recorded, &sensors.handler(), &SensorReadingHandler::storeFinished);
    sensors.handler().setSettings(recordingSettings(settings.current()));
    QObject::connect(&settings, &SettingsModel::changed, &sensors.handler(),
                     [&sensors, &settings] { sensors.handler().setSettings(recordingSettings(settings.current())); });
}

void startDatabaseAtStartup(MeasurementStorage& storage, const Settings& settings)
{
    if (settings.databaseOnStartup)
        storage.startStartupConnect();
}

} // namespace ha
