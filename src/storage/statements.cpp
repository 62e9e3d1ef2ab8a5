/*
 * Holds the SQL text of every statement for the three back-ends in one constant table and hands it
 * out by back-end and statement. statementLines finds the statement's row, picks the MySQL, MSSQL
 * or SQLite column and returns its non-null lines; statementText joins them into the single text
 * that is sent. filterStatementFor and chartStatementFor turn a period length in whole days into
 * the statement that thins its rows, and protocolName maps a back-end to its protocol name. The
 * texts carry named parameters such as :mindate and :maxdate, and the thinning texts turn the
 * stored day count into Unix seconds with (value-25569.0)*86400.
 */
#include "storage/statements.h"

namespace ha {

namespace {

// One row per statement: the MySQL, MSSQL and SQLite lines. The servers have
// no per-day thinning (MySQL repeats its hour text, SQL Server has one text),
// and the DELETE of one value also names the unit, so rows of the other unit
// with the same number stay.
struct Row {
    // The key that statementLines searches for. Each Statement value has exactly one row in
    // kStatements, and the search stops at the first match, so a second row for the same value
    // would never be read.
    Statement statement;
    // Only Insert fills both slots: the column list first, then the VALUES line, which
    // statementText joins with a newline. An empty initializer leaves both slots null. That is how
    // the MySQL and MSSQL columns of CreateIndex and the SQLite column of CreateDatabase show that
    // the back-end has no such statement. The MySQL filter and chart rows put the day count
    // through FROM_UNIXTIME and group by date, hour and, for minutes, minute.
    const char* mysql[2];  // one or two lines; unused ones are null
    // The MSSQL filter rows share one text for minutes, hours and days, with no grouping and
    // strict > and < bounds on :mindate and :maxdate. The chart rows also share one text. They get
    // date, hour and minute from dateadd(s, ..., '01/01/1970') on the same seconds value, and
    // group by those and every other selected column.
    const char* mssql[2];
    // The SQLite texts name the columns idsensors and datetimes rather than id_sensors and
    // date_time. Their thinning comes from grouping by sensor and by date() and strftime() of the
    // seconds value. For example, datetimes 25570.5 gives 1.5*86400 = 129600 seconds, so date
    // 1970-01-02 and hour "12"; FilterMinutes then groups by sensor, date, hour and minute,
    // leaving one row per sensor and minute. In every chart row the first five columns are date,
    // hour, sensor, temperature and Unix milliseconds, e.g. 129600000 for that reading.
    const char* sqlite[2];
};

// clang-format off
const Row kStatements[] = {
    {Statement::Insert,
     {R"sql(INSERT INTO `cvhomeautomation`.`temp_sensors`(`id_sensors`,`date_time`,`temperature`,`unit`))sql",
      R"sql(VALUES(:idsensors,:datetimes,:temperature,:unit))sql"},
     {R"sql(INSERT INTO [cvhomeautomation].[dbo].[temp_sensors] ([id_sensors] ,[date_time],[temperature],[unit]))sql",
      R"sql(VALUES(:idsensors,:datetimes,:temperature,:unit))sql"},
     {R"sql(insert into temp_sensors(idsensors,datetimes,temperature,unit))sql",
      R"sql(values(:idsensors,:datetimes,:temperature,:unit))sql"}},
    {Statement::FilterMinutes,
     {R"sql(SELECT `id_sensors`,`temperature`,`date_time`,`unit`, cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as date)as vreme,EXTRACT(HOUR FROM cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as datetime))as sat, EXTRACT(MINUTE FROM cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as datetime))as minut  from `cvhomeautomation`.`temp_sensors` where (`date_time`>=:mindate) AND (`date_time`<=:maxdate) group by 1,5,6,7 order by 3)sql"},
     {R"sql(SELECT id_sensors, temperature, date_time, unit FROM cvhomeautomation.dbo.temp_sensors WHERE (date_time>:mindate AND date_time<:maxdate))sql"},
     {R"sql(select idsensors, temperature, datetimes,  unit,date(ROUND((datetimes-25569.0)*86400),'unixepoch'),strftime('%H',time(ROUND((datetimes-25569.0)*86400),'unixepoch')), strftime('%M',time(ROUND((datetimes-25569.0)*86400),'unixepoch'))   from temp_sensors  WHERE  (datetimes>=:mindate) AND (datetimes<=:maxdate) group by 1,5,6,7 order by 3)sql"}},
    {Statement::FilterHours,
     {R"sql(SELECT `id_sensors`,`temperature`,`date_time`,`unit`, cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as date)as vreme,EXTRACT(HOUR FROM cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as datetime))as sat  from `cvhomeautomation`.`temp_sensors` where (`date_time`>=:mindate) AND (`date_time`<=:maxdate) group by 1,5,6 order by 3)sql"},
     {R"sql(SELECT id_sensors, temperature, date_time, unit FROM cvhomeautomation.dbo.temp_sensors WHERE (date_time>:mindate AND date_time<:maxdate))sql"},
     {R"sql(select idsensors, temperature, datetimes,  unit,date(ROUND((datetimes-25569.0)*86400),'unixepoch'), strftime('%H',time(ROUND((datetimes-25569.0)*86400),'unixepoch'))   from temp_sensors  WHERE (datetimes>=:mindate) AND (datetimes<=:maxdate) group by 1,5,6 order by 3)sql"}},
    {Statement::FilterDays,
     {R"sql(SELECT `id_sensors`,`temperature`,`date_time`,`unit`, cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as date)as vreme,EXTRACT(HOUR FROM cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as datetime))as sat  from `cvhomeautomation`.`temp_sensors` where (`date_time`>=:mindate) AND (`date_time`<=:maxdate) group by 1,5,6 order by 3)sql"},
     {R"sql(SELECT id_sensors, temperature, date_time, unit FROM cvhomeautomation.dbo.temp_sensors WHERE (date_time>:mindate AND date_time<:maxdate))sql"},
     {R"sql(select idsensors, temperature, datetimes,  unit,date(ROUND((datetimes-25569.0)*86400),'unixepoch'), strftime('%d',time(ROUND((datetimes-25569.0)*86400),'unixepoch'))   from temp_sensors  WHERE (datetimes>=:mindate) AND (datetimes<=:maxdate) group by 1,5,6 order by 3)sql"}},
    {Statement::MinMaxAvg,
     {R"sql(SELECT DISTINCT `id_sensors`, AVG(`temperature`), MIN(`temperature`), MAX(`temperature`) FROM `cvhomeautomation`.`temp_sensors` WHERE (`date_time`>:mindate AND `date_time`<:maxdate)AND(`unit`=:unit) GROUP BY `id_sensors`)sql"},
     {R"sql(SELECT DISTINCT id_sensors, AVG(temperature) AS average,MIN (temperature) AS minimum,MAX(temperature) AS maximum FROM cvhomeautomation.dbo.temp_sensors WHERE (date_time>:mindate AND date_time<:maxdate)AND(unit=:unit) GROUP BY id_sensors)sql"},
     {R"sql(SELECT DISTINCT `idsensors`, AVG(`temperature`), MIN(`temperature`), MAX(`temperature`) FROM `temp_sensors` WHERE (`datetimes`>:mindate AND `datetimes`<:maxdate)AND(`unit`=:unit) GROUP BY `idsensors`)sql"}},
    {Statement::MinMaxDate,
     {R"sql(SELECT MAX(`date_time`), MIN(`date_time`) FROM `cvhomeautomation`.`temp_sensors`;)sql"},
     {R"sql(SELECT MAX (date_time), MIN(date_time) FROM cvhomeautomation.dbo.temp_sensors)sql"},
     {R"sql(SELECT MAX(`datetimes`), MIN(`datetimes`) FROM `temp_sensors`;)sql"}},
    {Statement::DeleteSensor,
     {R"sql(DELETE FROM cvhomeautomation.temp_sensors WHERE (id_sensors=:sensor))sql"},
     {R"sql(DELETE FROM cvhomeautomation.dbo.temp_sensors WHERE (id_sensors=:sensor))sql"},
     {R"sql(DELETE FROM temp_sensors WHERE (idsensors=:sensor))sql"}},
    {Statement::DeleteMinMaxValue,
     {R"sql(DELETE FROM cvhomeautomation.temp_sensors WHERE (temperature=:value)AND(id_sensors=:sensor)AND(unit=:unit))sql"},
     {R"sql(DELETE FROM cvhomeautomation.dbo.temp_sensors WHERE (temperature=:value)AND(id_sensors=:sensor)AND(unit=:unit))sql"},
     {R"sql(DELETE FROM temp_sensors WHERE (temperature=:value)AND(idsensors=:sensor)AND(unit=:unit))sql"}},
    {Statement::ChartSensors,
     {R"sql(SELECT `id_sensors`,`date_time` from `cvhomeautomation`.`temp_sensors`  where (`date_time`>=:mindate) AND (`date_time`<=:maxdate) GROUP BY `id_sensors` )sql"},
     {R"sql(SELECT DISTINCT id_sensors FROM cvhomeautomation.dbo.temp_sensors where (date_time>=:mindate) AND (date_time<=:maxdate))sql"},
     {R"sql(SELECT idsensors,datetimes from temp_sensors where (datetimes>=:mindate) AND (datetimes<=:maxdate) GROUP BY idsensors )sql"}},
    {Statement::ChartMinutes,
     {R"sql(select cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as date)as vreme,EXTRACT(HOUR FROM cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as datetime))as sat ,`id_sensors`,`temperature`,ROUND((`date_time`-25569.0)*86400*1000) as javascriptdate,EXTRACT(MINUTE FROM cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as datetime))as minut,`date_time`,`unit` from `cvhomeautomation`.`temp_sensors` where (`date_time`>=:mindate) AND (`date_time`<=:maxdate) group by 1,2,3,6 order by 7)sql"},
     {R"sql(SELECT CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as date) as Dan, DATEPART(hh,CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as datetime)) as sat, id_sensors,temperature,ROUND((date_time-25569)*86400*1000,0)as javascript,DATEPART(MINUTE,CAST(dateadd(s,ROUND((date_time-25569)*86400,0),'01/01/1970')as datetime)) as minut,date_time,unit FROM cvhomeautomation.dbo.temp_sensors  where (date_time>=:mindate) AND (date_time<=:maxdate) GROUP BY CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as date),DATEPART(hh,CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as datetime)),DATEPART(MINUTE,CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as datetime)),ROUND((date_time-25569)*86400*1000,0),id_sensors,temperature,date_time,unit order by 7)sql"},
     {R"sql(select date(ROUND((datetimes-25569.0)*86400),'unixepoch') as vreme,strftime('%H',time(ROUND((datetimes-25569.0)*86400),'unixepoch'))  as sat, idsensors,temperature, ROUND((datetimes-25569.0)*86400*1000) as javascript,strftime('%M',time(ROUND((datetimes-25569.0)*86400),'unixepoch'))  as minut,datetimes,unit from temp_sensors where (datetimes>=:mindate) AND (datetimes<=:maxdate) group by 1,2,3,6 order by 7)sql"}},
    {Statement::ChartHours,
     {R"sql(select cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as date)as vreme,EXTRACT(HOUR FROM cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as datetime))as sat ,`id_sensors`,`temperature`,ROUND((`date_time`-25569.0)*86400*1000) as javascriptdate,EXTRACT(MINUTE FROM cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as datetime))as minut,`date_time`,`unit` from `cvhomeautomation`.`temp_sensors` where (`date_time`>=:mindate) AND (`date_time`<=:maxdate) group by 1,2,3,6 order by 7)sql"},
     {R"sql(SELECT CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as date) as Dan, DATEPART(hh,CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as datetime)) as sat, id_sensors,temperature,ROUND((date_time-25569)*86400*1000,0)as javascript,DATEPART(MINUTE,CAST(dateadd(s,ROUND((date_time-25569)*86400,0),'01/01/1970')as datetime)) as minut,date_time,unit FROM cvhomeautomation.dbo.temp_sensors  where (date_time>=:mindate) AND (date_time<=:maxdate) GROUP BY CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as date),DATEPART(hh,CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as datetime)),DATEPART(MINUTE,CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as datetime)),ROUND((date_time-25569)*86400*1000,0),id_sensors,temperature,date_time,unit order by 7)sql"},
     {R"sql(select date(ROUND((datetimes-25569.0)*86400),'unixepoch') as vreme,strftime('%H',time(ROUND((datetimes-25569.0)*86400),'unixepoch'))  as sat, idsensors,temperature, ROUND((datetimes-25569.0)*86400*1000) as javascript,datetimes,unit from temp_sensors where (datetimes>=:mindate) AND (datetimes<=:maxdate) group by 1,2,3 order by 6)sql"}},
    {Statement::ChartDays,
     {R"sql(select cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as date)as vreme,EXTRACT(HOUR FROM cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as datetime))as sat ,`id_sensors`,`temperature`,ROUND((`date_time`-25569.0)*86400*1000) as javascriptdate,EXTRACT(MINUTE FROM cast(FROM_UNIXTIME(ROUND((`date_time`-25569.0)*86400))as datetime))as minut,`date_time`,`unit` from `cvhomeautomation`.`temp_sensors` where (`date_time`>=:mindate) AND (`date_time`<=:maxdate) group by 1,2,3,6 order by 7)sql"},
     {R"sql(SELECT CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as date) as Dan, DATEPART(hh,CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as datetime)) as sat, id_sensors,temperature,ROUND((date_time-25569)*86400*1000,0)as javascript,DATEPART(MINUTE,CAST(dateadd(s,ROUND((date_time-25569)*86400,0),'01/01/1970')as datetime)) as minut,date_time,unit FROM cvhomeautomation.dbo.temp_sensors  where (date_time>=:mindate) AND (date_time<=:maxdate) GROUP BY CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as date),DATEPART(hh,CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as datetime)),DATEPART(MINUTE,CAST(dateadd(s,ROUND((date_time-25569.0)*86400,0),'01/01/1970')as datetime)),ROUND((date_time-25569)*86400*1000,0),id_sensors,temperature,date_time,unit order by 7)sql"},
     {R"sql(select date(ROUND((datetimes-25569.0)*86400),'unixepoch') as vreme,strftime('%d',time(ROUND((datetimes-25569.0)*86400),'unixepoch'))  as sat, idsensors,temperature, ROUND((datetimes-25569.0)*86400*1000) as javascript,datetimes,unit from temp_sensors where (datetimes>=:mindate) AND (datetimes<=:maxdate) group by 1,2,3 order by 6)sql"}},
    {Statement::CreateDatabase,
     {R"sql(CREATE DATABASE `cvhomeautomation` /*!40100 DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_0900_ai_ci */ /*!80016 DEFAULT ENCRYPTION='N' */;)sql"},
     {R"sql(IF NOT EXISTS (SELECT name FROM master.dbo.sysdatabases WHERE name = N'cvhomeautomation') CREATE DATABASE [cvhomeautomation] )sql"},
     {}},
    {Statement::CreateIndex,
     {},
     {},
     {R"sql(CREATE INDEX IF NOT EXISTS [tempindex] ON [temp_sensors]([datetimes] ASC);)sql"}},
};
// clang-format on

} // namespace

// Scans the rows in order and, at the first row for `statement`, returns that back-end's non-null
// lines: two strings for Insert, one for most rows, none where the column is empty. A statement
// not found in the table also gives an empty list, so an empty result always means there is
// nothing to send.
QStringList statementLines(DatabaseBackend backend, Statement statement)
{
    for (const Row& row : kStatements) {
        if (row.statement != statement)
            continue;
        // Every back-end value other than MySQL and MSSQL falls to the SQLite column, so Local
        // reads the SQLite texts.
        const char* const* lines = backend == DatabaseBackend::MySQL ? row.mysql
            : backend == DatabaseBackend::MSSQL                      ? row.mssql
                                                                     : row.sqlite;
        QStringList result;
        // Each of the two slots is tested on its own. The texts are plain ASCII, so the Latin-1
        // conversion keeps them character for character.
        for (int i = 0; i < 2; ++i)
            if (lines[i])
                result << QString::fromLatin1(lines[i]);
        return result;
    }
    return {};
}

// Single-line statements come back unchanged, and Insert becomes its column list, a newline, then
// its VALUES line. An empty line list joins to an empty string, so a back-end without the
// statement gets nothing to send.
QString statementText(DatabaseBackend backend, Statement statement)
{
    return statementLines(backend, statement).join(QLatin1Char('\n'));
}

// The boundaries by example: 29 days gives FilterMinutes, 30 and 89 give FilterHours, and 90 or
// more give FilterDays. Zero or negative counts fall in the minutes branch.
Statement filterStatementFor(int wholeDays)
{
    if (wholeDays < 30)
        return Statement::FilterMinutes;
    return wholeDays < 90 ? Statement::FilterHours : Statement::FilterDays;
}

// The chart switches one day later than the filter at the low end: 30 days still gives
// ChartMinutes, 31 to 89 give ChartHours, and 90 or more give ChartDays. Zero or negative counts
// chart by minutes.
Statement chartStatementFor(int wholeDays)
{
    if (wholeDays <= 30)
        return Statement::ChartMinutes;
    return wholeDays < 90 ? Statement::ChartHours : Statement::ChartDays;
}

// Each of the three named back-ends has its name in the switch. The empty return after it is
// reached only for a value the switch does not list.
QString protocolName(DatabaseBackend backend)
{
    switch (backend) {
    case DatabaseBackend::MySQL: return QStringLiteral("mysql");
    case DatabaseBackend::MSSQL: return QStringLiteral("ado");
    case DatabaseBackend::Local: return QStringLiteral("sqlite-3");
    }
    return {};
}

} // namespace ha
