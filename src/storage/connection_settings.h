#pragma once

// What one database connection needs, copied from the settings (or from the
// database page's controls before they are saved), and the ODBC connection
// string of the SQL Server back-end.

#include "config/settings.h"

#include <QString>

namespace ha {

// The SQL Server ODBC driver named in the connection string when none of the
// known ones is registered with the driver manager.
inline const QString kDefaultSqlServerDriver = QStringLiteral("ODBC Driver 17 for SQL Server");

struct ConnectionSettings {
    DatabaseBackend backend = DatabaseBackend::Local;
    QString host;
    int port = 0;
    QString user;
    QString password;
    bool windowsAuthentication = false; // MSSQL: the login of the user running the program
    bool tcp = false;                   // MSSQL "TCP\IP,": the port goes into the server name
    QString sqliteFile;                 // the local database file
    QString odbcDriver = kDefaultSqlServerDriver;
    int timeoutSeconds = 5; // connect, read and write, so a dead server never holds anything long

    // The connection as the database page shows it after start-up: the
    // selected back-end's section, "Use windows authentication" and
    // "TCP\IP," from the Database section.
    static ConnectionSettings fromSettings(const Settings& settings, const QString& sqliteFile);

    bool operator==(const ConnectionSettings&) const = default;
};

// One ODBC attribute value: as it is when it holds no ";", "{", "}", "=" and
// no blank at either end, else in braces with "}" doubled, so that a host,
// user or password can never add or change attributes.
QString odbcValue(const QString& value);

// Why a connection string cannot be made safely, or empty. FreeTDS reads a
// braced value up to the first "}" (it knows no "}}"), so with that driver a
// "}" in the host, user or password is refused rather than let through.
QString odbcValueProblem(const ConnectionSettings& settings);

// "Driver={...};Server=host[,port];Database=master;UID=...;PWD=...;" or, with
// Windows authentication, the driver's integrated (Kerberos) login. With
// `redactPassword` the password is written as "***" (for the SQL trace).
QString odbcConnectionString(const ConnectionSettings& settings, bool redactPassword = false);

// The first SQL Server driver registered with unixODBC (odbcinst.ini) of:
// "ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS";
// the default name when none is.
QString installedSqlServerDriver();
QString installedSqlServerDriver(const QString& odbcinstIni);

} // namespace ha
