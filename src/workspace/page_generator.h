#pragma once

// Runs CreateNewHtmlPage on a thread of its own, so that the 100 ms tick keeps
// its period while pictures are drawn and encoded. The scene is a copy taken
// on the main thread; a request made while one runs is remembered and run
// once the first ends (the newest scene wins), and the result comes back on
// the main thread.

#include "workspace/automation_html.h"

#include <QObject>
#include <QThread>

#include <optional>

namespace ha {

class PageGenerator : public QObject {
    Q_OBJECT
public:
    explicit PageGenerator(QObject* parent = nullptr);
    ~PageGenerator() override; // waits for a generation under way

    void generate(WorkspaceScene scene, PageFolders folders);
    bool busy() const { return worker_ != nullptr; }
    // Blocks until nothing runs or waits (for tests and for closing).
    void waitForIdle();

signals:
    void finished(const ha::PageResult& result);

private:
    void start(WorkspaceScene scene, PageFolders folders);
    void workerDone();

    QThread* worker_ = nullptr;
    PageResult result_;
    std::optional<std::pair<WorkspaceScene, PageFolders>> pending_;
};

} // namespace ha
