#include "storage/connection_settings.h"

#include "config/ini_file.h"

#include <QFileInfo>

namespace ha {

ConnectionSettings ConnectionSettings::fromSettings(const Settings& settings, const QString& sqliteFile)
{
    ConnectionSettings c;
    c.backend = settings.database;
    c.sqliteFile = sqliteFile;
    if (c.backend == DatabaseBackend::Local)
        return c;
    const DatabaseServerSettings& server = settings.server(c.backend);
    c.host = server.host;
    c.port = server.port;
    c.user = server.user;
    c.password = server.password;
    if (c.backend == DatabaseBackend::MSSQL) {
        c.windowsAuthentication = settings.mssqlWindows;
        c.tcp = settings.mssqlTcp;
    }
    return c;
}

QString odbcValue(const QString& value)
{
    // The characters that end or open a value, or start a new attribute.
    static const QString special = QStringLiteral(";{}=");
    bool quote = value != value.trimmed();
    for (QChar c : value)
        quote = quote || special.contains(c);
    if (!quote)
        return value;
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

QString odbcValueProblem(const ConnectionSettings& s)
{
    if (!s.odbcDriver.contains(QStringLiteral("FreeTDS"), Qt::CaseInsensitive)
        && !s.odbcDriver.contains(QStringLiteral("tdsodbc"), Qt::CaseInsensitive))
        return {};
    const std::pair<const char*, const QString*> fields[] = {{"host", &s.host}, {"user", &s.user}, {"password", &s.password}};
    for (const auto& [name, value] : fields) {
        if (value->contains(QLatin1Char('}')))
            return QStringLiteral("The %1 contains \"}\", which the FreeTDS ODBC driver cannot take safely").arg(QLatin1String(name));
    }
    return {};
}

QString odbcConnectionString(const ConnectionSettings& s, bool redactPassword)
{
    QString server = s.host;
    if (!s.windowsAuthentication && s.tcp)
        server += QLatin1Char(',') + QString::number(s.port);
    // The driver name is ours (never typed by the user) and always braced.
    QString text = QStringLiteral("Driver={") + s.odbcDriver + QStringLiteral("};Server=") + odbcValue(server)
        + QStringLiteral(";Database=master;");
    if (s.windowsAuthentication)
        return text + QStringLiteral("Trusted_Connection=yes;");
    return text + QStringLiteral("UID=") + odbcValue(s.user) + QStringLiteral(";PWD=")
        + (redactPassword ? QStringLiteral("***") : odbcValue(s.password)) + QLatin1Char(';');
}

QString installedSqlServerDriver(const QString& odbcinstIni)
{
    if (!QFileInfo::exists(odbcinstIni))
        return kDefaultSqlServerDriver;
    IniFile ini(odbcinstIni);
    if (!ini.load())
        return kDefaultSqlServerDriver;
    const QStringList sections = ini.readSections();
    for (const QString& name : {QStringLiteral("ODBC Driver 18 for SQL Server"), kDefaultSqlServerDriver,
                                QStringLiteral("FreeTDS")}) {
        if (sections.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return kDefaultSqlServerDriver;
}

QString installedSqlServerDriver()
{
    const QString dir = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    return installedSqlServerDriver(dir + QStringLiteral("/odbcinst.ini"));
}

} // namespace ha
