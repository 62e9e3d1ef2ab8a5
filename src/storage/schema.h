#pragma once

// Creating the database and the table ("Create table"). The table statements
// come from the files DB/SQL/mysql_statement.sql, mssql_statement.sql and
// sqlite_statement.sql that ship with the program; they are run one statement
// at a time (the SQLite driver takes no more).

#include "storage/db_connection.h"

#include <QString>
#include <QStringList>

namespace ha {

inline const QString kTableReadyText = QStringLiteral("Database and table are ready to use!");

// The statements of a script: split at ";" outside quotes, brackets and
// comments; pieces holding nothing but blanks and comments are dropped.
QStringList splitSqlScript(const QString& script);

// The folder with the statement files: DB/SQL of the program's shared files
// (platform/shared_files.h); empty when they were not found.
QString defaultSqlFolder();
QString sqlScriptFile(DatabaseBackend backend, const QString& sqlFolder);

struct CreateTableResult {
    bool ok = false;
    QString status;        // kTableReadyText, or the message of the failed step
    QString databaseError; // the CREATE DATABASE step failed (shown, the table step still ran)
};
// Servers: CREATE DATABASE (a failure is reported and the table step goes
// on), then the script. SQLite: the script, then the time index.
CreateTableResult createDatabaseAndTable(DbConnection& conn, const QString& sqlFolder);

// The local database's table and index when the file has none yet (first use).
bool ensureLocalTable(DbConnection& conn, const QString& sqlFolder, QString* error);

} // namespace ha
