#pragma once

// The statistics window's database work on a thread of its own, with its own
// connection (the recording worker and the web chart have theirs), so that a
// long filter or a slow server never holds the window or the automation tick.
// Jobs run one after the other in the order given; each answer comes back on
// the thread that owns this object.

#include "storage/connection_settings.h"
#include "storage/db_connection.h"
#include "storage/sql_trace.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

namespace ha::statistics {

class QueryThreadWorker;

class StatisticsQueries : public QObject {
    Q_OBJECT
public:
    explicit StatisticsQueries(std::shared_ptr<SqlTrace> trace = {}, QObject* parent = nullptr);
    // Waits for the job under way; answers not yet delivered are dropped.
    ~StatisticsQueries() override;

    // Runs `job` with a connection made from `settings` (made again when they
    // changed or the last one dropped; the job sees it unconnected when that
    // fails, with the reason in lastError()), then `done` with its result.
    template <class R>
    void run(const ConnectionSettings& settings, std::function<R(DbConnection&)> job, std::function<void(R)> done)
    {
        auto result = std::make_shared<R>();
        post(settings, [job = std::move(job), result](DbConnection& conn) { *result = job(conn); },
             [done = std::move(done), result] { done(std::move(*result)); });
    }

    // Jobs given and not yet answered.
    int pending() const { return pending_; }

signals:
    // The last answer has been delivered.
    void idle();

private:
    void post(const ConnectionSettings& settings, std::function<void(DbConnection&)> job, std::function<void()> done);

    QThread thread_;
    QueryThreadWorker* worker_ = nullptr;
    int pending_ = 0;
};

} // namespace ha::statistics
