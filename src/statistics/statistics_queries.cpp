/*
 * Runs database jobs on a dedicated thread. A QueryThreadWorker moved onto that thread keeps one
 * connection, and post() queues each job to it, then queues its done callback back to this
 * object's thread. A pending count is kept so that idle is emitted when it returns to zero. All
 * jobs are queued invocations on the one worker, so they run one at a time in the order posted.
 */
#include "statistics/statistics_queries.h"

#include <QPointer>

namespace ha::statistics {

// Lives on the query thread and owns the connection there.
class QueryThreadWorker : public QObject {
public:
    explicit QueryThreadWorker(std::shared_ptr<SqlTrace> trace) : trace_(std::move(trace)) {}

    DbConnection& connection(const ConnectionSettings& settings)
    {
        // Reconnects when the settings changed or the connection dropped; a failed connect still
        // hands the unconnected object to the job.
        if (!conn_ || conn_->settings() != settings || !conn_->isConnected()) {
            conn_.reset(); // the old one is closed before the new one opens
            conn_ = std::make_unique<DbConnection>(settings, trace_);
            conn_->SessionConnect();
        }
        return *conn_;
    }
    void close() { conn_.reset(); }

private:
    std::shared_ptr<SqlTrace> trace_;
    std::unique_ptr<DbConnection> conn_;
};

StatisticsQueries::StatisticsQueries(std::shared_ptr<SqlTrace> trace, QObject* parent)
    : QObject(parent), worker_(new QueryThreadWorker(trace ? std::move(trace) : std::make_shared<SqlTrace>()))
{
    thread_.setObjectName(QStringLiteral("statistics queries"));
    worker_->moveToThread(&thread_);
    thread_.start();
}

StatisticsQueries::~StatisticsQueries()
{
    // The connection is closed on the thread that opened it.
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->close(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete worker_;
}

void StatisticsQueries::post(const ConnectionSettings& settings, std::function<void(DbConnection&)> job,
                             std::function<void()> done)
{
    ++pending_;
    QPointer<StatisticsQueries> self(this);
    QMetaObject::invokeMethod(
        worker_,
        [w = worker_, settings, job = std::move(job), done = std::move(done), self]() mutable {
            job(w->connection(settings));
            // The job has already run; if this object was destroyed meanwhile, its answer is
            // dropped.
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, done = std::move(done)] {
                    if (!self)
                        return;
                    --self->pending_;
                    done();
                    // self is checked again because done() may have destroyed this object.
                    if (self && self->pending_ == 0)
                        emit self->idle();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

} // namespace ha::statistics
