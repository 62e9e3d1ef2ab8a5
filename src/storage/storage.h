#pragma once

// Public entry of the measurement storage.
//
//   MeasurementStorage   the program's database: recording, test, create table, timers
//   DbConnection         one connection (any thread makes its own), SessionConnect -> 40/50
//   measurement_queries  chart series, min/avg/max per sensor, filter, date range, deletions
//   ConnectionSettings   what a connection needs, from the settings or the page
//   Updatedatabasecontrols  the "Data storage" page's control states
//   statements           the statement table, sent as written
//   hourly_summaries     the hourly summaries beside the table: kept, checked, rebuilt
//   decimatedChart       a period's readings as at most ~2000 points per sensor

#include "storage/chart_decimation.h"
#include "storage/connection_settings.h"
#include "storage/database_controls.h"
#include "storage/day_number.h"
#include "storage/db_connection.h"
#include "storage/host_list.h"
#include "storage/hourly_summaries.h"
#include "storage/measurement_queries.h"
#include "storage/measurement_storage.h"
#include "storage/schema.h"
#include "storage/sql_trace.h"
#include "storage/statements.h"
