#pragma once

// The chart series answer for `from`/`to`: the day bounds of the request and
// the JSON of the points, by the number rules of the web chart. No database
// here; chart_data_json.h runs the queries.

#include "config/settings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ha::web {

// round(seconds / 86400) + 25569, ties to even: the day number of a Unix time.
double chartDay(std::int64_t unixSeconds);
// min = from-day + 1 s, max = to-day + 23:59:59.
double chartMinDate(std::int64_t from);
double chartMaxDate(std::int64_t to);

struct ChartRow {
    QString sensor;
    double temperature = 0;
    std::int64_t javascriptMs = 0;
    QString unit; // "C" or "F"
    std::int64_t readings = 1; // how many readings the point stands for (a bucket's lowest or highest)
};

// A stored value as the chart shows it in the current unit: converted when
// the row's unit differs (and then rounded to the decimals setting), and 0
// when strictly between -0.1 and 0.1.
double chartValue(double value, const QString& rowUnit, TempUnitSetting shown, int decimalCount);

// {"<id>":{"label":"<name>","data":[[ms,value],...]},...} in the order of
// `sensors`, compact, non-ASCII as \u escapes, "<>&" escaped; whole values
// written as integers. `label` gives a sensor's name (the id when unknown).
// A series with points that stand for more than one reading also has
// "readings":[n,...], one count per point of "data".
std::string chartSeriesJson(const QStringList& sensors, const std::vector<ChartRow>& rows, TempUnitSetting shown,
                            int decimalCount, const std::function<QString(const QString& id)>& label);

} // namespace ha::web
