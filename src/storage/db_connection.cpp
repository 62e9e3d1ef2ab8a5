#include "storage/db_connection.h"

#include <QSqlError>
#include <QSqlRecord>

#include <atomic>

namespace ha {

namespace {

QString nextConnectionName()
{
    static std::atomic<quint64> counter{0};
    return QStringLiteral("ha-storage-%1").arg(++counter);
}

QString driverName(DatabaseBackend backend)
{
    switch (backend) {
    case DatabaseBackend::MySQL: return QStringLiteral("QMYSQL");
    case DatabaseBackend::MSSQL: return QStringLiteral("QODBC");
    case DatabaseBackend::Local: return QStringLiteral("QSQLITE");
    }
    return {};
}

// The driver's message: the database's own text when there is one.
QString messageOf(const QSqlError& error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.driverText().trimmed() : database;
}

QString paramsText(const SqlParams& params)
{
    QStringList parts;
    for (const auto& [name, value] : params)
        parts << QLatin1Char(':') + name + QLatin1Char('=') + value.toString();
    return parts.join(QStringLiteral(", "));
}

} // namespace

DbConnection::DbConnection(ConnectionSettings settings, std::shared_ptr<SqlTrace> trace)
    : settings_(std::move(settings)), trace_(trace ? std::move(trace) : std::make_shared<SqlTrace>()),
      name_(nextConnectionName()), backend_(settings_.backend)
{
}

DbConnection::~DbConnection()
{
    drop();
}

void DbConnection::drop()
{
    prepared_.clear(); // queries first: they hold the driver's handles
    if (db_.isValid()) {
        if (db_.isOpen())
            db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
}

void DbConnection::disconnect()
{
    if (db_.isValid() && db_.isOpen())
        trace_->add(QStringLiteral("disconnect"), describe());
    drop();
}

bool DbConnection::isConnected() const
{
    return db_.isValid() && db_.isOpen();
}

QString DbConnection::describe() const
{
    const ConnectionSettings& s = settings_;
    switch (s.backend) {
    case DatabaseBackend::MySQL:
        return QStringLiteral("mysql %1@%2:%3").arg(s.user, s.host).arg(s.port);
    case DatabaseBackend::MSSQL: return QStringLiteral("ado ") + odbcConnectionString(s, true);
    case DatabaseBackend::Local: return QStringLiteral("sqlite-3 ") + s.sqliteFile;
    }
    return {};
}

void DbConnection::fail(const QString& what, const QString& message)
{
    FLastError = message;
    trace_->add(QStringLiteral("error"), what + QStringLiteral(": ") + message);
    trace_->write();
}

int DbConnection::SessionConnect()
{
    FLastError.clear();
    version_.clear();
    hourlyTables_.reset();
    drop();
    backend_ = settings_.backend;
    trace_->addSecret(settings_.password);
    trace_->add(QStringLiteral("connect"), describe());

    if (backend_ == DatabaseBackend::MSSQL) {
        const QString problem = odbcValueProblem(settings_);
        if (!problem.isEmpty()) {
            fail(QStringLiteral("connect"), problem);
            return kNotConnected;
        }
    }
    db_ = QSqlDatabase::addDatabase(driverName(backend_), name_);
    if (!db_.isValid()) {
        const QString why = messageOf(db_.lastError());
        drop();
        fail(QStringLiteral("connect"),
             why.isEmpty() ? QStringLiteral("Database driver %1 is not available").arg(driverName(backend_)) : why);
        return kNotConnected;
    }
    const int timeout = std::max(1, settings_.timeoutSeconds);
    switch (backend_) {
    case DatabaseBackend::Local:
        db_.setDatabaseName(settings_.sqliteFile);
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(timeout * 1000));
        break;
    case DatabaseBackend::MySQL:
        db_.setDatabaseName(QStringLiteral("mysql"));
        db_.setHostName(settings_.host);
        db_.setPort(settings_.port);
        db_.setUserName(settings_.user);
        db_.setPassword(settings_.password);
        db_.setConnectOptions(
            QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%1;MYSQL_OPT_WRITE_TIMEOUT=%1")
                .arg(timeout));
        break;
    case DatabaseBackend::MSSQL:
        // User and password travel inside the connection string only: the
        // ODBC driver of Qt would append them to it unquoted.
        db_.setDatabaseName(odbcConnectionString(settings_));
        db_.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1").arg(timeout));
        break;
    }
    QString error;
    if (!db_.open()) {
        error = messageOf(db_.lastError());
        if (error.isEmpty())
            error = QStringLiteral("Cannot connect to the database");
    } else if (!prepareSession(&error)) {
        // the session could not be set up: as good as not connected
    } else {
        trace_->add(QStringLiteral("connected"),
                    describe() + (version_.isEmpty() ? QString() : QStringLiteral(" version ") + version_));
        return kConnected;
    }
    drop();
    fail(QStringLiteral("connect"), error);
    return kNotConnected;
}

bool DbConnection::prepareSession(QString* error)
{
    switch (backend_) {
    case DatabaseBackend::Local:
        // WAL lets the web chart read while a reading is written; the busy
        // timeout makes a writer wait for a short lock instead of failing. The
        // first statement also tells a damaged file from a database.
        return execText(QStringLiteral("PRAGMA journal_mode=WAL"), error)
            && execText(QStringLiteral("PRAGMA synchronous=NORMAL"), error);
    case DatabaseBackend::MySQL: {
        if (!execText(QStringLiteral("SET SESSION sql_mode = TRIM(BOTH ',' FROM REPLACE(REPLACE("
                                     "@@SESSION.sql_mode, 'ONLY_FULL_GROUP_BY', ''), ',,', ','))"),
                      error))
            return false;
        QSqlQuery q(db_);
        if (q.exec(QStringLiteral("SELECT VERSION()")) && q.next())
            version_ = q.value(0).toString();
        return true;
    }
    case DatabaseBackend::MSSQL: {
        QSqlQuery q(db_);
        if (q.exec(QStringLiteral("SELECT CAST(SERVERPROPERTY('ProductVersion') AS VARCHAR(128))")) && q.next())
            version_ = q.value(0).toString();
        return true;
    }
    }
    return true;
}

bool DbConnection::execText(const QString& text, QString* error)
{
    if (!isConnected()) {
        FLastError = kNotConnectedText;
        if (error)
            *error = FLastError;
        return false;
    }
    trace_->add(QStringLiteral("execute"), text);
    QSqlQuery q(db_);
    if (q.exec(rewrite_ ? rewrite_(text) : text))
        return true;
    fail(QStringLiteral("execute"), messageOf(q.lastError()));
    if (error)
        *error = FLastError;
    return false;
}

bool DbConnection::begin()
{
    if (!isConnected()) {
        FLastError = kNotConnectedText;
        return false;
    }
    if (backend_ == DatabaseBackend::Local) {
        QSqlQuery* q = runText(QStringLiteral("BEGIN IMMEDIATE"), {}); // prepared once, like a statement
        if (q)
            q->finish();
        return q != nullptr;
    }
    trace_->add(QStringLiteral("execute"), QStringLiteral("begin transaction"));
    if (db_.transaction())
        return true;
    fail(QStringLiteral("begin transaction"), messageOf(db_.lastError()));
    return false;
}

bool DbConnection::commit()
{
    if (!isConnected()) {
        FLastError = kNotConnectedText;
        return false;
    }
    if (backend_ == DatabaseBackend::Local) {
        QSqlQuery* q = runText(QStringLiteral("COMMIT"), {});
        if (q)
            q->finish();
        return q != nullptr;
    }
    trace_->add(QStringLiteral("execute"), QStringLiteral("commit"));
    if (db_.commit())
        return true;
    fail(QStringLiteral("commit"), messageOf(db_.lastError()));
    return false;
}

void DbConnection::rollback()
{
    if (!isConnected())
        return;
    // Statements still open would keep SQLite's transaction from ending.
    for (auto& [text, q] : prepared_)
        q.finish();
    if (backend_ == DatabaseBackend::Local) {
        QSqlQuery q(db_);
        q.exec(QStringLiteral("ROLLBACK"));
    } else {
        db_.rollback();
    }
    trace_->add(QStringLiteral("execute"), QStringLiteral("rollback"));
}

QSqlQuery* DbConnection::run(Statement statement, const SqlParams& params)
{
    const QString text = statementText(backend_, statement);
    if (text.isEmpty()) {
        fail(QStringLiteral("prepare"), QStringLiteral("No such statement for %1").arg(protocolName(backend_)));
        return nullptr;
    }
    return runText(text, params);
}

QSqlQuery* DbConnection::runText(const QString& text, const SqlParams& params)
{
    if (!isConnected()) {
        FLastError = kNotConnectedText;
        return nullptr;
    }
    auto it = prepared_.find(text);
    if (it == prepared_.end()) {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        if (!q.prepare(rewrite_ ? rewrite_(text) : text)) {
            fail(QStringLiteral("prepare ") + text, messageOf(q.lastError()));
            return nullptr;
        }
        it = prepared_.emplace(text, std::move(q)).first;
    }
    QSqlQuery& q = it->second;
    for (const auto& [name, value] : params)
        q.bindValue(QLatin1Char(':') + name, value);
    trace_->add(QStringLiteral("execute"), text + QStringLiteral(" [") + paramsText(params) + QLatin1Char(']'));
    if (q.exec())
        return &q;
    fail(QStringLiteral("execute"), messageOf(q.lastError()));
    // A statement that failed may leave the driver's handle unusable.
    prepared_.erase(it);
    return nullptr;
}

} // namespace ha
