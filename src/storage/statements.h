#pragma once

// Every statement the program sends to the measurement database, one table
// for the three back-ends. The texts are sent exactly as they stand here
// (double blanks included), with named parameters; tests hold them to golden
// copies.

#include "config/settings.h"

#include <QString>
#include <QStringList>

namespace ha {

enum class Statement {
    Insert,            // :idsensors, :datetimes, :temperature, :unit
    FilterMinutes,     // statistics filter, :mindate, :maxdate; one row per sensor and minute
    FilterHours,       //   ... per hour
    FilterDays,        //   ... per day (SQLite; the servers use their hour or only text)
    MinMaxAvg,         // :mindate, :maxdate, :unit
    MinMaxDate,
    DeleteSensor,      // :sensor
    DeleteMinMaxValue, // :value, :sensor, :unit
    ChartSensors,      // web chart: the sensors present, :mindate, :maxdate
    ChartMinutes,      // web chart points, thinned like the filter
    ChartHours,
    ChartDays,
    CreateDatabase,    // servers only
    CreateIndex,       // SQLite only
};

// The statement's lines; empty when the back-end has no such statement.
QStringList statementLines(DatabaseBackend backend, Statement statement);
// The lines as one text, as sent.
QString statementText(DatabaseBackend backend, Statement statement);

// Which thinning the statistics filter and the web chart use for a period of
// `wholeDays` (see wholeDaysBetween): the filter by minutes below 30 days, by
// hours below 90, else by days; the chart by minutes up to 30 days, by hours
// up to 89, else by days. Back-ends without a thinner text use their one text.
Statement filterStatementFor(int wholeDays);
Statement chartStatementFor(int wholeDays);

// "mysql", "ado", "sqlite-3": the connection's protocol name.
QString protocolName(DatabaseBackend backend);

} // namespace ha
