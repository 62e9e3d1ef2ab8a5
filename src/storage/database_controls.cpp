#include "storage/database_controls.h"

namespace ha {

int defaultPort(DatabaseBackend backend)
{
    switch (backend) {
    case DatabaseBackend::MySQL: return 3306;
    case DatabaseBackend::MSSQL: return 1433;
    case DatabaseBackend::Local: return 0;
    }
    return 0;
}

DatabaseControls Updatedatabasecontrols(DatabaseBackend backend, const Settings& settings, bool tcp, bool windows)
{
    DatabaseControls c;
    switch (backend) {
    case DatabaseBackend::MySQL: {
        const DatabaseServerSettings& s = settings.mysql;
        c.hostLabel = QStringLiteral("Hostname / IP:");
        c.hostEnabled = c.portEnabled = c.userEnabled = c.passwordEnabled = true;
        c.host = s.host;
        c.port = s.port > 0 ? s.port : defaultPort(backend);
        c.user = s.user;
        c.password = s.password;
        c.tcp = true;
        c.windows = false;
        break;
    }
    case DatabaseBackend::MSSQL: {
        const DatabaseServerSettings& s = settings.mssql;
        c.hostLabel = QStringLiteral("Server:");
        c.hostEnabled = true;
        c.tcpEnabled = true;
        c.tcp = tcp;
        c.portEnabled = tcp;
        c.windowsEnabled = true;
        c.windows = windows;
        c.host = s.host;
        c.port = s.port > 0 ? s.port : defaultPort(backend);
        c.userEnabled = c.passwordEnabled = !windows;
        if (!windows) {
            c.user = s.user;
            c.password = s.password;
        }
        break;
    }
    case DatabaseBackend::Local:
        c.hostLabel = QStringLiteral("Hostname / IP:");
        c.port = 0;
        c.tcp = tcp;
        c.windows = false;
        break;
    }
    return c;
}

} // namespace ha
