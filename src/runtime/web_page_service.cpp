#include "runtime/web_page_service.h"

namespace ha {

WebPageService::WebPageService(web::WebServerControl& web, PageFolders folders, SceneSource fromLayout,
                               QObject* parent)
    : QObject(parent), web_(web), folders_(std::move(folders)), fromLayout_(std::move(fromLayout))
{
    connect(&web_, &web::WebServerControl::runningChanged, this, [this](bool running) {
        if (running)
            generate(Origin::ServerStart);
    });
    connect(&generator_, &PageGenerator::finished, this, &WebPageService::finished);
}

bool WebPageService::refresh()
{
    if (!web_.server().isRunning())
        return false;
    generate(Origin::Menu);
    return true;
}

void WebPageService::generate(Origin origin)
{
    const bool menu = origin == Origin::Menu;
    if (generator_.busy())
        queuedForMenu_ = queuedForMenu_ || menu; // requests wait as one, the newest scene
    else
        runningForMenu_ = menu;
    // The scene is taken here, on the main thread; the drawing runs on the generator's.
    generator_.generate(windows_ ? windows_() : fromLayout_(), folders_);
}

void WebPageService::finished(const PageResult& result)
{
    const bool menu = runningForMenu_;
    if (generator_.busy()) { // the queued request has started
        runningForMenu_ = queuedForMenu_;
        queuedForMenu_ = false;
    }
    if (!result.error.isEmpty()) {
        if (menu && showError)
            showError(result.error);
        else
            web_.DisplayMessage(QStringLiteral("Exception FileError on startup. Error is:\"%1\".").arg(result.error));
    }
    emit pageGenerated(result);
}

} // namespace ha
