#pragma once

// ChartDataJson: the answer to `from`/`to` from the measurement database. It
// runs on the requesting server thread with a connection of its own, made
// from the settings copy and closed at the end; the main connection belongs
// to the main thread.

#include "config/settings.h"
#include "web/web_environment.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace ha::web {

// Points a sensor at most in the chart answer: ten sensors stay a few hundred
// kilobytes, which a phone fetches and draws at once.
inline constexpr int kWebChartPointsPerSensor = 1000;

// `localDatabase` is the SQLite file of the local back-end; a chart request
// never creates it. `label` gives a sensor's name for its series.
ChartAnswer ChartDataJson(std::int64_t from, std::int64_t to, const Settings& settings, const QString& localDatabase,
                          const std::function<QString(const QString& id)>& label);

} // namespace ha::web
