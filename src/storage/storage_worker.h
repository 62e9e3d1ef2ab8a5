#pragma once

// The recording side of the measurement database, on its own thread: it owns
// the program's main connection, connects when asked, and writes the readings
// it is handed in order. A reading whose insert fails stays at the head of the
// queue and is written again after the next successful connect; nothing is
// dropped unless the queue passes its limit (a database that stays away for
// days), and that is reported.

#include "storage/connection_settings.h"
#include "storage/measurement_queries.h"
#include "storage/sql_trace.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

namespace ha {

class DbConnection;
class HourlyRebuild;

using PendingMeasurement = Reading;

class StorageWorker : public QObject {
    Q_OBJECT
public:
    StorageWorker(std::shared_ptr<SqlTrace> trace, QString sqlFolder, int queueLimit);
    ~StorageWorker() override;

    // Called on the worker's thread (queued from the owner).
    void connectTo(const ConnectionSettings& settings, int request);
    void enqueue(const PendingMeasurement& measurement);
    void createTable();
    // Writes what it can, then disconnects; what is left is reported.
    void shutdown();

    int queued() const { return int(queue_.size()); }

signals:
    void connectFinished(int request, int result, const QString& version, const QString& error);
    // The readings written in one go, in order: one hand-over to the owner's
    // thread for the lot rather than one per reading.
    void inserted(const QStringList& ids, const QStringList& statuses);
    void insertFailed(const QString& id, const QString& error);
    void dropped(int count, const QString& why);
    void tableCreated(bool ok, const QString& status, const QString& databaseError);
    // Progress of the hourly summaries' check and rebuild after a connect.
    void maintenance(const QString& text);

private:
    void flush();
    // Checks the hourly summaries and, when they must be rebuilt, does it a
    // stretch at a time, readings being written in between.
    void startRebuild();
    void postRebuildStep();

    std::shared_ptr<SqlTrace> trace_;
    QString sqlFolder_;
    int queueLimit_;
    std::unique_ptr<DbConnection> conn_;
    std::deque<PendingMeasurement> queue_;
    bool failed_ = false; // the last insert failed: wait for a new connection
    bool flushPosted_ = false; // readings handed over together are written in one go
    std::unique_ptr<HourlyRebuild> rebuild_;
};

} // namespace ha
