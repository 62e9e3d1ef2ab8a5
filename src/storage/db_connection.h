#pragma once

// One database connection on one of the three back-ends, through Qt SQL
// (QSQLITE, QMYSQL, QODBC). A connection belongs to the thread that made it:
// the recording worker has one, and every other thread that queries (the web
// chart, the statistics window) makes its own. Nothing here raises: failures
// come back as the driver's message, are traced, and the trace is written.

#include "storage/connection_settings.h"
#include "storage/sql_trace.h"
#include "storage/statements.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ha {

// `SessionConnect` results.
inline constexpr int kConnected = 40;
inline constexpr int kNotConnected = 50;

inline const QString kNotConnectedText = QStringLiteral("NOT connected to database");

using SqlParams = std::vector<std::pair<QString, QVariant>>; // name without ":" and value

class DbConnection {
public:
    explicit DbConnection(ConnectionSettings settings, std::shared_ptr<SqlTrace> trace = {});
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Used by the next SessionConnect.
    void setSettings(const ConnectionSettings& settings) { settings_ = settings; }
    const ConnectionSettings& settings() const { return settings_; }

    // Disconnects, then connects with the settings: 40 when connected, else 50
    // with the reason in lastError(). SQLite connections get WAL and a busy
    // timeout; MySQL sessions lose ONLY_FULL_GROUP_BY (the grouped chart and
    // filter statements name columns they do not group by).
    int SessionConnect();
    void disconnect();
    bool isConnected() const;

    // `FLastError`: the reason of the last failed connect or statement.
    const QString& lastError() const { return FLastError; }
    // The server's version text; empty for the local database or when unknown.
    const QString& serverVersion() const { return version_; }
    // The back-end of the open connection (of the settings when none is open).
    DatabaseBackend backend() const { return backend_; }

    // Runs one statement of the table with its named parameters. The query is
    // prepared once per connection and reused. On failure returns null and sets
    // lastError(); the trace is written.
    QSqlQuery* run(Statement statement, const SqlParams& params);
    // The same for a text of our own.
    QSqlQuery* runText(const QString& text, const SqlParams& params);
    // Runs a statement text of our own (schema scripts, session set-up).
    bool execText(const QString& text, QString* error = nullptr);

    // One transaction: SQLite takes the write lock at once (so two writers
    // wait for each other instead of failing half-way); the servers use the
    // driver's own. Each returns false with lastError() set.
    bool begin();
    bool commit();
    void rollback();

    // Whether the database has the hourly summaries beside the measurement
    // table (hourly_summaries.h); unknown until they are found (or this is
    // set), and forgotten at each connect.
    std::optional<bool> hourlyTables() const { return hourlyTables_; }
    void setHourlyTables(std::optional<bool> present) { hourlyTables_ = present; }

    // For tests: every statement text passes through `rewrite` before it is
    // prepared (to run one server's statements on a stand-in driver).
    void setStatementRewriter(std::function<QString(const QString&)> rewrite) { rewrite_ = std::move(rewrite); }

    SqlTrace* trace() const { return trace_.get(); }
    QSqlDatabase database() const { return db_; }
    const QString& name() const { return name_; }

    // Records a failure: lastError(), the trace entry, and the trace file.
    void fail(const QString& what, const QString& message);

private:
    void drop();
    bool prepareSession(QString* error);
    QString describe() const;

    ConnectionSettings settings_;
    std::shared_ptr<SqlTrace> trace_;
    QString name_;
    QSqlDatabase db_;
    DatabaseBackend backend_;
    QString FLastError;
    QString version_;
    std::map<QString, QSqlQuery> prepared_; // by statement text
    std::optional<bool> hourlyTables_;
    std::function<QString(const QString&)> rewrite_;
};

} // namespace ha
