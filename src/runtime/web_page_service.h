#pragma once

// CreateNewHtmlPage for the running program: the web page is generated when
// the server starts and when the user asks for "Refresh web page", and only
// while the server runs. The scene comes from the windows when there are
// any, else from the saved layout. Generation runs off the main thread; its
// failure goes to the server log at the start and to the user from the menu.

#include "web/web_server_control.h"
#include "workspace/page_generator.h"

#include <QObject>

#include <functional>

namespace ha {

class WebPageService : public QObject {
    Q_OBJECT
public:
    using SceneSource = std::function<WorkspaceScene()>;

    WebPageService(web::WebServerControl& web, PageFolders folders, SceneSource fromLayout, QObject* parent = nullptr);

    // The windows' scene; an empty source goes back to the saved layout's.
    void setSceneSource(SceneSource source) { windows_ = std::move(source); }
    // "Refresh web page": false, and nothing done, when the server does not run.
    bool refresh();
    // An error of a generation asked for from the menu.
    std::function<void(const QString& text)> showError;

    PageGenerator& generator() { return generator_; }
    const PageFolders& folders() const { return folders_; }

signals:
    void pageGenerated(const ha::PageResult& result);

private:
    enum class Origin { ServerStart, Menu };
    void generate(Origin origin);
    void finished(const PageResult& result);

    web::WebServerControl& web_;
    PageFolders folders_;
    SceneSource fromLayout_;
    SceneSource windows_;
    PageGenerator generator_;
    // Whether the run under way, and the one queued behind it, were asked for from the menu.
    bool runningForMenu_ = false;
    bool queuedForMenu_ = false;
};

} // namespace ha
