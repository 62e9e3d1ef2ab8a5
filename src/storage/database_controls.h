#pragma once

// What the "Data storage" page's connection controls show and allow for the
// selected back-end (run when the page is shown, when the back-end changes and
// when "Use windows authentication" or "TCP\IP," is clicked). GUI-free, so the
// rules are tested without a window.

#include "config/settings.h"

#include <QString>

namespace ha {

struct DatabaseControls {
    QString hostLabel; // "Hostname / IP:" or "Server:"
    bool hostEnabled = false;
    bool portEnabled = false;
    bool userEnabled = false;
    bool passwordEnabled = false;
    bool windowsEnabled = false; // "Use windows authentication"
    bool tcpEnabled = false;     // "TCP\IP,"

    QString host;
    int port = 0;
    QString user;
    QString password;
    bool windows = false;
    bool tcp = false;

    bool operator==(const DatabaseControls&) const = default;
};

// `settings` holds the sections "MySQL" and "MSSQL" as the page edits them;
// `tcp` and `windows` are the check boxes as they stand.
DatabaseControls Updatedatabasecontrols(DatabaseBackend backend, const Settings& settings, bool tcp, bool windows);

// The port a back-end starts with: 3306, 1433, and 0 for the local database.
int defaultPort(DatabaseBackend backend);

} // namespace ha
