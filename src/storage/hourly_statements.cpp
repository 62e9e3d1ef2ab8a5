#include "storage/hourly_statements.h"

namespace ha {

namespace {

// Names and expressions that differ between the back-ends; the statements
// below are written once with these in braces.
struct Dialect {
    const char* raw;     // {T}
    const char* hourly;  // {H}
    const char* state;   // {S}
    const char* id;      // {id}
    const char* time;    // {dt}
    const char* hourKey; // {KEY}: the hour number of {dt}
    const char* bucket;  // {BKEY}: floor(({dt} - :origin) × :scale)
};

const Dialect kSqlite{
    "temp_sensors",
    "temp_sensors_hourly",
    "temp_sensors_hourly_state",
    "idsensors",
    "datetimes",
    // CAST truncates towards zero; the comparison makes it a floor below zero too.
    "(CAST(datetimes*24 AS INTEGER)-(datetimes*24<CAST(datetimes*24 AS INTEGER)))",
    "CAST((datetimes-:origin)*:scale AS INTEGER)",
};

const Dialect kMySql{
    "`cvhomeautomation`.`temp_sensors`",
    "`cvhomeautomation`.`temp_sensors_hourly`",
    "`cvhomeautomation`.`temp_sensors_hourly_state`",
    "id_sensors",
    "date_time",
    "FLOOR(date_time*24)",
    "FLOOR((date_time-:origin)*:scale)",
};

const Dialect kMsSql{
    "[cvhomeautomation].[dbo].[temp_sensors]",
    "[cvhomeautomation].[dbo].[temp_sensors_hourly]",
    "[cvhomeautomation].[dbo].[temp_sensors_hourly_state]",
    "id_sensors",
    "date_time",
    "CAST(FLOOR(date_time*24) AS BIGINT)",
    "CAST(FLOOR((date_time-:origin)*:scale) AS BIGINT)",
};

const Dialect& dialect(DatabaseBackend backend)
{
    return backend == DatabaseBackend::MySQL ? kMySql : backend == DatabaseBackend::MSSQL ? kMsSql : kSqlite;
}

// The readings the summaries count: the program never writes a NULL, but
// another writer might.
constexpr const char* kUsable = "{id} IS NOT NULL AND unit IS NOT NULL AND temperature IS NOT NULL AND {dt} IS NOT NULL";

constexpr const char* kColumns = "{id},unit,hour_key,readings,total,minimum,maximum,first_time,last_time";

// The partial hours at the ends of a period: the readings inside the bounds
// whose hour is before :lostart or from :hiend on. The time range lets the
// index find them; the hour test makes the split exact.
constexpr const char* kLowPart = "{dt}>=:mindate AND {dt}<:loedge AND {dt}*24<:lostart";
constexpr const char* kHighPart = "{dt}>:hiedge AND {dt}<=:maxdate AND {dt}*24>=:hiend";

QString generic(DatabaseBackend backend, HourlySql statement)
{
    switch (statement) {
    case HourlySql::ReadState: return QStringLiteral("SELECT layout_version,ready FROM {S}");
    case HourlySql::UpdateState: return QStringLiteral("UPDATE {S} SET layout_version=:version,ready=:ready");
    case HourlySql::InsertState:
        return QStringLiteral("INSERT INTO {S} (layout_version,ready) VALUES(:version,:ready)");
    case HourlySql::RawTotals:
        return QStringLiteral("SELECT COUNT(*),SUM(temperature),MIN({dt}),MAX({dt}) FROM {T} WHERE ") + kUsable;
    case HourlySql::HourlyTotals:
        return QStringLiteral("SELECT SUM(readings),SUM(total),MIN(first_time),MAX(last_time) FROM {H}");
    case HourlySql::DeleteOutside:
        return QStringLiteral("DELETE FROM {H} WHERE hour_key<:lohour OR hour_key>:hihour");
    case HourlySql::DeleteHours:
        return QStringLiteral("DELETE FROM {H} WHERE hour_key>=:lohour AND hour_key<=:hihour");
    case HourlySql::RebuildHours:
        return QStringLiteral("INSERT INTO {H} (") + kColumns
            + QStringLiteral(") SELECT {id},unit,k,COUNT(*),SUM(temperature),MIN(temperature),MAX(temperature),"
                             "MIN({dt}),MAX({dt}) FROM (SELECT {id},unit,temperature,{dt},{KEY} AS k FROM {T} "
                             "WHERE {dt}>=:from AND {dt}<:to AND ")
            + kUsable + QStringLiteral(") AS r WHERE k>=:lohour AND k<=:hihour GROUP BY {id},unit,k");
    case HourlySql::DeleteSensorHours: return QStringLiteral("DELETE FROM {H} WHERE {id}=:sensor");
    case HourlySql::HoursHolding:
        return QStringLiteral(
            "SELECT hour_key FROM {H} WHERE {id}=:sensor AND unit=:unit AND minimum<=:low AND maximum>=:high");
    case HourlySql::DeleteSensorHour:
        return QStringLiteral("DELETE FROM {H} WHERE {id}=:sensor AND unit=:unit AND hour_key=:hour");
    case HourlySql::RecomputeSensorHour:
        return QStringLiteral("INSERT INTO {H} (") + kColumns
            + QStringLiteral(") SELECT {id},unit,k,COUNT(*),SUM(temperature),MIN(temperature),MAX(temperature),"
                             "MIN({dt}),MAX({dt}) FROM (SELECT {id},unit,temperature,{dt},{KEY} AS k FROM {T} "
                             "WHERE {id}=:sensor AND unit=:unit AND {dt}>=:from AND {dt}<:to AND ")
            + kUsable + QStringLiteral(") AS r WHERE k=:hour GROUP BY {id},unit,k");
    case HourlySql::Summary:
        // Whole hours from the summaries, the partial ones from the readings;
        // the bounds are excluded, as in the plain statement.
        return QStringLiteral("SELECT {id},SUM(n),SUM(s),MIN(mn),MAX(mx) FROM ("
                              "SELECT {id},readings AS n,total AS s,minimum AS mn,maximum AS mx FROM {H} "
                              "WHERE unit=:unit AND hour_key>=:lohour AND hour_key<=:hihour "
                              "UNION ALL SELECT {id},1,temperature,temperature,temperature FROM {T} "
                              "WHERE {dt}>:mindate AND {dt}<:loedge AND {dt}*24<:lostart AND unit=:unit2 AND ")
            + kUsable
            + QStringLiteral(" UNION ALL SELECT {id},1,temperature,temperature,temperature FROM {T} "
                             "WHERE {dt}>:hiedge AND {dt}<:maxdate AND {dt}*24>=:hiend AND unit=:unit3 AND ")
            + kUsable + QStringLiteral(") AS parts GROUP BY {id}");
    case HourlySql::SensorCounts:
        return QStringLiteral("SELECT {id},SUM(n) FROM (SELECT {id},readings AS n FROM {H} "
                              "WHERE hour_key>=:lohour AND hour_key<=:hihour "
                              "UNION ALL SELECT {id},1 FROM {T} WHERE ")
            + kLowPart + QStringLiteral(" AND ") + kUsable + QStringLiteral(" UNION ALL SELECT {id},1 FROM {T} WHERE ")
            + kHighPart + QStringLiteral(" AND ") + kUsable + QStringLiteral(") AS parts GROUP BY {id}");
    case HourlySql::RawSensorCounts:
        return QStringLiteral("SELECT {id},COUNT(*) FROM {T} WHERE {dt}>=:mindate AND {dt}<=:maxdate AND ") + kUsable
            + QStringLiteral(" GROUP BY {id}");
    case HourlySql::HourlyRows:
        return QStringLiteral("SELECT {id},unit,hour_key,readings,minimum,maximum,first_time,last_time FROM {H} "
                              "WHERE hour_key>=:lohour AND hour_key<=:hihour ORDER BY hour_key");
    case HourlySql::PartialRows:
        return QStringLiteral("SELECT {id},temperature,{dt},unit FROM {T} WHERE ") + kLowPart + QStringLiteral(" AND ")
            + kUsable + QStringLiteral(" UNION ALL SELECT {id},temperature,{dt},unit FROM {T} WHERE ") + kHighPart
            + QStringLiteral(" AND ") + kUsable;
    case HourlySql::RawPoints:
        return QStringLiteral("SELECT {id},temperature,{dt},unit FROM {T} WHERE {dt}>=:mindate AND {dt}<=:maxdate AND ")
            + kUsable + QStringLiteral(" ORDER BY {dt}");
    case HourlySql::RawBuckets:
        return QStringLiteral("SELECT {id},unit,b,COUNT(*),MIN(temperature),MAX(temperature),MIN({dt}),MAX({dt}) "
                              "FROM (SELECT {id},unit,temperature,{dt},{BKEY} AS b FROM {T} "
                              "WHERE {dt}>=:mindate AND {dt}<=:maxdate AND ")
            + kUsable + QStringLiteral(") AS r GROUP BY {id},unit,b");
    default: break;
    }

    // The statements that differ in more than names.
    switch (backend) {
    case DatabaseBackend::Local:
        switch (statement) {
        case HourlySql::RawTablePresent:
            return QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='temp_sensors'");
        case HourlySql::HourlyPresent:
            return QStringLiteral(
                "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='temp_sensors_hourly'");
        case HourlySql::CreateHourly:
            // Keyed by hour first: a period is one range of the key.
            return QStringLiteral("CREATE TABLE IF NOT EXISTS [temp_sensors_hourly] ([idsensors] VARCHAR(20) NOT NULL,"
                                  "[unit] VARCHAR(5) NOT NULL,[hour_key] INTEGER NOT NULL,[readings] INTEGER NOT NULL,"
                                  "[total] DOUBLE NOT NULL,[minimum] DOUBLE NOT NULL,[maximum] DOUBLE NOT NULL,"
                                  "[first_time] DOUBLE NOT NULL,[last_time] DOUBLE NOT NULL,"
                                  "PRIMARY KEY ([hour_key],[idsensors],[unit])) WITHOUT ROWID");
        case HourlySql::CreateState:
            return QStringLiteral("CREATE TABLE IF NOT EXISTS [temp_sensors_hourly_state] "
                                  "([layout_version] INTEGER NOT NULL,[ready] INTEGER NOT NULL)");
        case HourlySql::Upsert:
            return QStringLiteral("INSERT INTO {H} (") + kColumns
                + QStringLiteral(") VALUES(:idsensors,:unit,:hour,1,:t1,:t2,:t3,:d1,:d2) "
                                 "ON CONFLICT(hour_key,idsensors,unit) DO UPDATE SET readings=readings+1,"
                                 "total=total+excluded.total,minimum=MIN(minimum,excluded.minimum),"
                                 "maximum=MAX(maximum,excluded.maximum),first_time=MIN(first_time,excluded.first_time),"
                                 "last_time=MAX(last_time,excluded.last_time)");
        default: return {};
        }
    case DatabaseBackend::MySQL:
        switch (statement) {
        case HourlySql::RawTablePresent:
            return QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                  "WHERE table_schema='cvhomeautomation' AND table_name='temp_sensors'");
        case HourlySql::HourlyPresent:
            return QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                  "WHERE table_schema='cvhomeautomation' AND table_name='temp_sensors_hourly'");
        case HourlySql::CreateHourly:
            // Same character set as the measurement table, so that sensor ids
            // compare and group the same way in both.
            return QStringLiteral("CREATE TABLE IF NOT EXISTS `cvhomeautomation`.`temp_sensors_hourly` ("
                                  "`id_sensors` VARCHAR(20) NOT NULL,`unit` VARCHAR(5) NOT NULL,"
                                  "`hour_key` BIGINT NOT NULL,`readings` BIGINT NOT NULL,`total` DOUBLE NOT NULL,"
                                  "`minimum` DOUBLE NOT NULL,`maximum` DOUBLE NOT NULL,`first_time` DOUBLE NOT NULL,"
                                  "`last_time` DOUBLE NOT NULL,PRIMARY KEY (`hour_key`,`id_sensors`,`unit`)"
                                  ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
        case HourlySql::CreateState:
            return QStringLiteral("CREATE TABLE IF NOT EXISTS `cvhomeautomation`.`temp_sensors_hourly_state` ("
                                  "`layout_version` INT NOT NULL,`ready` INT NOT NULL) ENGINE=InnoDB");
        case HourlySql::Upsert:
            return QStringLiteral("INSERT INTO {H} (") + kColumns
                + QStringLiteral(") VALUES(:idsensors,:unit,:hour,1,:t1,:t2,:t3,:d1,:d2) ON DUPLICATE KEY UPDATE "
                                 "readings=readings+1,total=total+VALUES(total),"
                                 "minimum=LEAST(minimum,VALUES(minimum)),maximum=GREATEST(maximum,VALUES(maximum)),"
                                 "first_time=LEAST(first_time,VALUES(first_time)),"
                                 "last_time=GREATEST(last_time,VALUES(last_time))");
        default: return {};
        }
    case DatabaseBackend::MSSQL:
        switch (statement) {
        case HourlySql::RawTablePresent:
            return QStringLiteral(
                "SELECT CASE WHEN OBJECT_ID(N'cvhomeautomation.dbo.temp_sensors', N'U') IS NULL THEN 0 ELSE 1 END");
        case HourlySql::HourlyPresent:
            return QStringLiteral("SELECT CASE WHEN OBJECT_ID(N'cvhomeautomation.dbo.temp_sensors_hourly', N'U') "
                                  "IS NULL THEN 0 ELSE 1 END");
        case HourlySql::CreateHourly:
            return QStringLiteral("IF OBJECT_ID(N'cvhomeautomation.dbo.temp_sensors_hourly', N'U') IS NULL "
                                  "CREATE TABLE [cvhomeautomation].[dbo].[temp_sensors_hourly] ("
                                  "[id_sensors] VARCHAR(20) NOT NULL,[unit] VARCHAR(5) NOT NULL,"
                                  "[hour_key] BIGINT NOT NULL,[readings] BIGINT NOT NULL,[total] FLOAT(53) NOT NULL,"
                                  "[minimum] FLOAT(53) NOT NULL,[maximum] FLOAT(53) NOT NULL,"
                                  "[first_time] FLOAT(53) NOT NULL,[last_time] FLOAT(53) NOT NULL,"
                                  "PRIMARY KEY ([hour_key],[id_sensors],[unit]))");
        case HourlySql::CreateState:
            return QStringLiteral("IF OBJECT_ID(N'cvhomeautomation.dbo.temp_sensors_hourly_state', N'U') IS NULL "
                                  "CREATE TABLE [cvhomeautomation].[dbo].[temp_sensors_hourly_state] ("
                                  "[layout_version] INT NOT NULL,[ready] INT NOT NULL)");
        case HourlySql::Upsert:
            // An UPDATE from a one-row source, then InsertHour when it changed
            // nothing: each parameter is named once, for the ODBC driver.
            return QStringLiteral("UPDATE {H} SET readings=readings+1,total=total+s.t,"
                                  "minimum=CASE WHEN s.t<minimum THEN s.t ELSE minimum END,"
                                  "maximum=CASE WHEN s.t>maximum THEN s.t ELSE maximum END,"
                                  "first_time=CASE WHEN s.d<first_time THEN s.d ELSE first_time END,"
                                  "last_time=CASE WHEN s.d>last_time THEN s.d ELSE last_time END "
                                  "FROM (SELECT :idsensors AS sid,:unit AS u,:hour AS h,:t1 AS t,:d1 AS d) AS s "
                                  "WHERE id_sensors=s.sid AND unit=s.u AND hour_key=s.h");
        case HourlySql::InsertHour:
            return QStringLiteral("INSERT INTO {H} (") + kColumns
                + QStringLiteral(") VALUES(:idsensors,:unit,:hour,1,:t1,:t2,:t3,:d1,:d2)");
        default: return {};
        }
    }
    return {};
}

} // namespace

QString hourlyStatement(DatabaseBackend backend, HourlySql statement)
{
    const Dialect& d = dialect(backend);
    QString text = generic(backend, statement);
    text.replace(QStringLiteral("{T}"), QLatin1String(d.raw));
    text.replace(QStringLiteral("{H}"), QLatin1String(d.hourly));
    text.replace(QStringLiteral("{S}"), QLatin1String(d.state));
    text.replace(QStringLiteral("{KEY}"), QLatin1String(d.hourKey));
    text.replace(QStringLiteral("{BKEY}"), QLatin1String(d.bucket));
    text.replace(QStringLiteral("{id}"), QLatin1String(d.id));
    text.replace(QStringLiteral("{dt}"), QLatin1String(d.time));
    return text;
}

} // namespace ha
