/*
 * Runs the recording side of the database on one thread. connectTo opens or reuses the single
 * DbConnection, enqueue buffers readings, and flush writes them in batches of up to 1000 through
 * InsertRecords. An insert failure sets failed_, which stops flushing until a successful connectTo
 * or createTable. After each successful connect an HourlyRebuild is driven one queued step at a
 * time. shutdown flushes, then reports and discards what is left.
 */
#include "storage/storage_worker.h"

#include "storage/db_connection.h"
#include "storage/hourly_summaries.h"
#include "storage/measurement_queries.h"
#include "storage/schema.h"

namespace ha {

// A limit of zero or below becomes 1, so the queue always holds at least the newest reading.
StorageWorker::StorageWorker(std::shared_ptr<SqlTrace> trace, QString sqlFolder, int queueLimit)
    : trace_(std::move(trace)), sqlFolder_(std::move(sqlFolder)), queueLimit_(std::max(1, queueLimit))
{
}

StorageWorker::~StorageWorker() = default;

void StorageWorker::connectTo(const ConnectionSettings& settings, int request)
{
    // The connection is made once; later calls hand the same connection the new settings and
    // connect it again.
    if (!conn_)
        conn_ = std::make_unique<DbConnection>(settings, trace_);
    conn_->setSettings(settings);
    const int result = conn_->SessionConnect();
    if (result == kConnected && settings.backend == DatabaseBackend::Local) {
        // The local file is made on first use, with its table.
        QString error;
        if (!ensureLocalTable(*conn_, sqlFolder_, &error))
            trace_->add(QStringLiteral("error"), QStringLiteral("local table: ") + error);
    }
    failed_ = result != kConnected;
    emit connectFinished(request, result, conn_->serverVersion(), conn_->lastError());
    // Readings queued while disconnected go out right after a successful connect. After a failed
    // connect, flush returns at once because failed_ is set.
    flush();
    if (result == kConnected)
        startRebuild();
}

void StorageWorker::startRebuild()
{
    rebuild_ = std::make_unique<HourlyRebuild>([this](const QString& line) {
        trace_->add(QStringLiteral("summaries"), line);
        trace_->write();
        emit maintenance(line);
    });
    if (rebuild_->start(*conn_))
        postRebuildStep();
}

void StorageWorker::postRebuildStep()
{
    HourlyRebuild* rebuild = rebuild_.get();
    // Each step is a separate queued event, so flushes queued in the meantime run between steps.
    // The chain ends when step returns false.
    QMetaObject::invokeMethod(this, [this, rebuild] {
        // A newer connect or the shutdown replaced it meanwhile.
        if (rebuild != rebuild_.get() || !conn_ || !conn_->isConnected())
            return;
        if (rebuild_->step(*conn_))
            postRebuildStep();
    }, Qt::QueuedConnection);
}

void StorageWorker::enqueue(const PendingMeasurement& measurement)
{
    queue_.push_back(measurement);
    // Example: with a limit of 3, a fourth reading pushes out the first one and one drop is
    // reported.
    if (int(queue_.size()) > queueLimit_) {
        queue_.pop_front();
        const QString why = QStringLiteral("the database was unreachable for %1 readings").arg(queueLimit_);
        trace_->add(QStringLiteral("error"), QStringLiteral("oldest reading dropped: ") + why);
        emit dropped(1, why);
    }
    // The readings already posted are taken first, then written together.
    if (!flushPosted_) {
        // Only one flush event is pending at a time, so readings that arrive before it runs join
        // the same flush.
        flushPosted_ = true;
        QMetaObject::invokeMethod(this, [this] {
            flushPosted_ = false;
            flush();
        }, Qt::QueuedConnection);
    }
}

void StorageWorker::flush()
{
    if (failed_ || !conn_ || !conn_->isConnected() || queue_.empty())
        return;
    // The readings handed over together go in one transaction: all or none,
    // and one commit for the lot.
    constexpr size_t kBatch = 1000;
    while (!queue_.empty()) {
        const size_t n = std::min(queue_.size(), kBatch);
        const std::vector<PendingMeasurement> batch(queue_.begin(), queue_.begin() + qsizetype(n));
        const InsertResult r = InsertRecords(*conn_, batch);
        // On failure the batch stays at the head of the queue and is reported by its first id.
        if (!r.ok) {
            failed_ = true;
            emit insertFailed(batch.front().id, r.status);
            return;
        }
        QStringList ids;
        QStringList statuses;
        for (const PendingMeasurement& m : batch) {
            ids << m.id;
            statuses << r.status;
        }
        queue_.erase(queue_.begin(), queue_.begin() + qsizetype(n));
        emit inserted(ids, statuses);
    }
}

void StorageWorker::createTable()
{
    if (!conn_ || !conn_->isConnected()) {
        emit tableCreated(false, kNotConnectedText, {});
        return;
    }
    const CreateTableResult r = createDatabaseAndTable(*conn_, sqlFolder_);
    emit tableCreated(r.ok, r.status, r.databaseError);
    if (r.ok) {
        failed_ = false;
        startRebuild(); // makes the summary tables beside the new table
        flush();
    }
}

void StorageWorker::shutdown()
{
    // A last flush may still store readings. Whatever is left is traced, written to the trace
    // file, reported and then discarded.
    flush();
    if (!queue_.empty()) {
        const QString why = QStringLiteral("%1 readings were not stored when the program closed: %2")
                                .arg(queue_.size())
                                .arg(conn_ ? conn_->lastError() : kNotConnectedText);
        trace_->add(QStringLiteral("error"), why);
        trace_->write();
        emit dropped(int(queue_.size()), why);
        queue_.clear();
    }
    rebuild_.reset();
    conn_.reset();
}

} // namespace ha
