/*
 * Runs CreateNewHtmlPage on at most one worker thread at a time, keeping one pending request. The
 * thread's finished signal is queued back to this object's thread. There workerDone deletes the
 * thread, starts the pending request if there is one, and emits the result.
 */
#include "workspace/page_generator.h"

#include <QCoreApplication>

namespace ha {

PageGenerator::PageGenerator(QObject* parent) : QObject(parent)
{
    // The type is registered so it can travel through queued signal connections.
    qRegisterMetaType<ha::PageResult>("ha::PageResult");
}

PageGenerator::~PageGenerator()
{
    // The pending request is dropped first, so the destructor waits only for the thread already
    // running.
    pending_.reset();
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

void PageGenerator::generate(WorkspaceScene scene, PageFolders folders)
{
    if (worker_) {
        // emplace replaces any earlier pending request, so only the newest scene is kept.
        pending_.emplace(std::move(scene), std::move(folders));
        return;
    }
    start(std::move(scene), std::move(folders));
}

void PageGenerator::start(WorkspaceScene scene, PageFolders folders)
{
    worker_ = QThread::create([this, scene = std::move(scene), folders = std::move(folders)] {
        // result_ is written on the worker thread and read only after that thread has finished.
        result_ = CreateNewHtmlPage(scene, folders);
    });
    worker_->setObjectName(QStringLiteral("web page"));
    connect(worker_, &QThread::finished, this, &PageGenerator::workerDone, Qt::QueuedConnection);
    worker_->start(QThread::LowPriority);
}

void PageGenerator::workerDone()
{
    // This returns early when waitForIdle has already handled the thread and the queued finished
    // signal arrives later.
    if (!worker_ || !worker_->isFinished())
        return;
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    const PageResult result = std::move(result_);
    result_ = {};
    if (pending_) {
        auto next = std::move(*pending_);
        pending_.reset();
        // The next run starts before the emit, so a slot that calls generate gets queued behind
        // it.
        start(std::move(next.first), std::move(next.second));
    }
    emit finished(result);
}

void PageGenerator::waitForIdle()
{
    while (worker_) {
        worker_->wait();
        workerDone();
    }
}

} // namespace ha
