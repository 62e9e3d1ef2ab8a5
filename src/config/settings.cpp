#include "config/settings.h"

#include "config/build_config.h"

namespace ha {

Settings Settings::defaults(const QString& dataRoot)
{
    Settings s;
    s.webRoot = dataRoot + QStringLiteral("/web/");
    return s;
}

QString defaultUpdateAddress(UpdateAddress which)
{
    switch (which) {
    case UpdateAddress::ProductPage: return QStringLiteral(HA_UPDATE_PRODUCT_PAGE);
    case UpdateAddress::Download: return QStringLiteral(HA_UPDATE_DOWNLOAD);
    case UpdateAddress::WhatsNew: return QStringLiteral(HA_UPDATE_WHATS_NEW);
    }
    return {};
}

QString appModeText(AppMode mode)
{
    switch (mode) {
    case AppMode::SensorsOnly: return QStringLiteral("Sensors only");
    case AppMode::RelaysOnly: return QStringLiteral("Relays only");
    case AppMode::Both: return QStringLiteral("Both");
    }
    return {};
}

QString databaseBackendText(DatabaseBackend backend)
{
    switch (backend) {
    case DatabaseBackend::MySQL: return QStringLiteral("MySQL");
    case DatabaseBackend::MSSQL: return QStringLiteral("MSSQL");
    case DatabaseBackend::Local: return QStringLiteral("Local database");
    }
    return {};
}

} // namespace ha
