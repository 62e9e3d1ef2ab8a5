/*
 * Builds the measurement table from one SQL script file per back-end. splitSqlScript cuts a script
 * into statements at semicolons that lie outside quotes, bracketed names and comments. runScript
 * executes those statements in order, and createDatabaseAndTable wraps it with the database
 * creation for servers and the index for the local file. ensureLocalTable calls the builder only
 * when sqlite_master lacks temp_sensors.
 */
#include "storage/schema.h"

#include "platform/shared_files.h"

#include <QFile>
#include <QSqlQuery>

namespace ha {

QStringList splitSqlScript(const QString& script)
{
    QStringList statements;
    QString current;
    bool meaningful = false; // the current piece holds more than blanks and comments
    const int n = script.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = script[i];
        const QChar next = i + 1 < n ? script[i + 1] : QChar();
        if (c == u'-' && next == u'-') { // comment to the end of the line
            const int end = script.indexOf(u'\n', i);
            const int stop = end < 0 ? n : end;
            // The comment is kept in the piece but does not set meaningful, so a piece holding
            // only comments is dropped. The loop resumes at the newline.
            current += script.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == u'/' && next == u'*') { // block comment (also MySQL's /*!...*/ hints)
            const int end = script.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed block comment runs to the end of the script.
            const int stop = end < 0 ? n : end + 2;
            const QString comment = script.mid(i, stop - i);
            meaningful = meaningful || comment.startsWith(QStringLiteral("/*!"));
            current += comment;
            i = stop - 1;
            continue;
        }
        // Quoted text is copied whole, so the semicolon in 'a;b' does not split the statement.
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            int j = i + 1;
            while (j < n) {
                if (script[j] == close) {
                    // A doubled quote such as 'it''s' stays inside one literal; brackets are never
                    // doubled here.
                    if (close != u']' && j + 1 < n && script[j + 1] == close) { // doubled quote
                        j += 2;
                        continue;
                    }
                    break;
                }
                // A backslash skips the next character, but only inside single or double quotes.
                if (script[j] == u'\\' && (close == u'\'' || close == u'"'))
                    ++j; // MySQL's backslash escape
                ++j;
            }
            // An unclosed quote runs to the end of the script, and min keeps stop within the
            // script's length.
            const int stop = std::min(n, j + 1);
            current += script.mid(i, stop - i);
            meaningful = true;
            i = stop - 1;
            continue;
        }
        if (c == u';') {
            // Empty pieces, as between ";;", are skipped.
            if (meaningful)
                statements << current.trimmed();
            current.clear();
            meaningful = false;
            continue;
        }
        current += c;
        meaningful = meaningful || !c.isSpace();
    }
    // The last statement is kept even without a trailing semicolon.
    if (meaningful)
        statements << current.trimmed();
    return statements;
}

QString defaultSqlFolder()
{
    return SharedFiles::forThisProgram().path(QStringLiteral("DB/SQL"));
}

QString sqlScriptFile(DatabaseBackend backend, const QString& sqlFolder)
{
    // Every back-end other than MySQL and MSSQL, including Local, uses the SQLite script.
    const char* name = backend == DatabaseBackend::MySQL ? "mysql_statement.sql"
        : backend == DatabaseBackend::MSSQL              ? "mssql_statement.sql"
                                                         : "sqlite_statement.sql";
    return sqlFolder + QLatin1Char('/') + QLatin1String(name);
}

namespace {

bool runScript(DbConnection& conn, const QString& file, QString* error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        // fail records the message on the connection, so *error takes the same text as lastError.
        conn.fail(QStringLiteral("load"), QStringLiteral("Cannot read %1: %2").arg(file, f.errorString()));
        *error = conn.lastError();
        return false;
    }
    const QStringList statements = splitSqlScript(QString::fromUtf8(f.readAll()));
    // A script with no statements counts as a failure.
    if (statements.isEmpty()) {
        conn.fail(QStringLiteral("load"), QStringLiteral("%1 holds no statement").arg(file));
        *error = conn.lastError();
        return false;
    }
    for (const QString& statement : statements) {
        // Execution stops at the first failing statement, and earlier statements are not undone.
        if (!conn.execText(statement, error))
            return false;
    }
    return true;
}

} // namespace

CreateTableResult createDatabaseAndTable(DbConnection& conn, const QString& sqlFolder)
{
    CreateTableResult result;
    if (!conn.isConnected()) {
        result.status = kNotConnectedText;
        return result;
    }
    const DatabaseBackend backend = conn.backend();
    QString error;
    if (backend != DatabaseBackend::Local) {
        // A failed database creation is kept in databaseError but does not stop the script.
        if (!conn.execText(statementText(backend, Statement::CreateDatabase), &error))
            result.databaseError = error;
    }
    if (!runScript(conn, sqlScriptFile(backend, sqlFolder), &error)) {
        result.status = error;
        return result;
    }
    // The index is created only for the local file, after its script has run.
    if (backend == DatabaseBackend::Local && !conn.execText(statementText(backend, Statement::CreateIndex), &error)) {
        result.status = error;
        return result;
    }
    result.ok = true;
    result.status = kTableReadyText;
    return result;
}

bool ensureLocalTable(DbConnection& conn, const QString& sqlFolder, QString* error)
{
    QSqlQuery q(conn.database());
    // A failed lookup also leads to creation.
    if (q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='temp_sensors'")) && q.next())
        return true;
    q.finish();
    const CreateTableResult created = createDatabaseAndTable(conn, sqlFolder);
    if (!created.ok && error)
        *error = created.status;
    return created.ok;
}

} // namespace ha
