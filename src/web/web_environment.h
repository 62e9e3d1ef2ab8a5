#pragma once

// What the server threads may read. Everything here is either immutable or
// safe from any thread, and nothing in it ever waits for the main thread
// (which may itself be waiting for the server to stop).

#include "config/settings.h"
#include "engine/web_exchange.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ha::web {

// The chart's answer: JSON, or a database error message as plain text.
struct ChartAnswer {
    std::string body;
    bool json = true;
};

struct WebEnvironment {
    // The four texts shared with the automation cycle.
    WebExchange* exchange = nullptr;
    // The current settings, as an immutable copy the main thread replaces.
    std::function<std::shared_ptr<const Settings>()> settings;
    // FAuthorizationerror and FNotFound, read when the settings window is made.
    QString authorizationErrorPage;
    QString notFoundPage;
    // The chart series answer for `from`/`to` (seconds since 1970), on a
    // server thread with a connection of its own. Unset: not connected.
    std::function<ChartAnswer(std::int64_t from, std::int64_t to, const Settings& settings)> chart;
};

} // namespace ha::web
