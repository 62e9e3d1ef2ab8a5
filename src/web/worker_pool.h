#pragma once

// The server's task queue: at most a fixed number of worker threads, started
// as connections need them. A keep-alive connection holds its worker while it
// waits for the next request, and a relay switch holds it for half a second,
// so the pool is sized for that rather than for the number of cores.

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ha::web {

class WorkerPool final : public httplib::TaskQueue {
public:
    // The nice value of the workers (the tick's thread keeps its own).
    static constexpr int kWorkerNice = 10;

    explicit WorkerPool(std::size_t maxThreads);
    ~WorkerPool() override;

    void enqueue(std::function<void()> job) override;
    // Runs what is queued, then ends and joins every worker.
    void shutdown() override;

    std::size_t threadCount() const;

private:
    void work();

    const std::size_t maxThreads_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool shuttingDown_ = false;
};

} // namespace ha::web
