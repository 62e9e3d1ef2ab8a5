#include "web/web_server_control.h"

#include "config/date_time_text.h"
#include "platform/shared_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ha::web {

namespace {

WebEnvironment makeEnvironment(WebExchange& exchange, SettingsModel& settings, const DataFolders& folders)
{
    WebEnvironment env;
    env.exchange = &exchange;
    env.settings = [&settings] { return settings.snapshot(); };
    env.authorizationErrorPage = readPageFile(folders.webTemplates() + QStringLiteral("/error.html"));
    // A file that ships with the program: share/home-automation beside its folder.
    env.notFoundPage = readPageFile(SharedFiles::forThisProgram().notFoundPage());
    return env;
}

} // namespace

int webPortFromText(const QString& text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port >= 0 && port <= 65535 ? port : 8080;
}

QString readPageFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

bool ensureDefaultPage(const QString& root, QString* error)
{
    const QString index = QDir(root).filePath(QStringLiteral("index.html"));
    if (QFileInfo(index).isFile())
        return true;
    if (!QDir().mkpath(root)) {
        if (error)
            *error = QStringLiteral("Cannot create the web folder %1").arg(root);
        return false;
    }
    QFile page(QStringLiteral(":/web/index.html"));
    QSaveFile out(index);
    if (!page.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(page.readAll()) < 0
        || !out.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(index, out.errorString());
        return false;
    }
    return true;
}

WebServerControl::WebServerControl(WebExchange& exchange, SettingsModel& settings, DataFolders folders,
                                   std::function<bool()> readyToStart, QObject* parent)
    : QObject(parent), settings_(settings), folders_(std::move(folders)), readyToStart_(std::move(readyToStart)),
      server_(makeEnvironment(exchange, settings, folders_))
{
    autoTimer_.setInterval(1000);
    connect(&autoTimer_, &QTimer::timeout, this, &WebServerControl::TimerserverTimer);
    // Lines of the server threads arrive here through the event loop.
    connect(&server_, &WebServer::message, this, &WebServerControl::DisplayMessage, Qt::QueuedConnection);
}

WebServerControl::~WebServerControl()
{
    server_.stop();
}

int WebServerControl::configuredPort() const
{
    return portOverride_ ? *portOverride_ : webPortFromText(settings_.current().webPort);
}

QString WebServerControl::localPageAddress(const QString& portText)
{
    return QStringLiteral("http://localhost:%1/").arg(webPortFromText(portText));
}

QString WebServerControl::localPageAddress() const
{
    const int port = server_.isRunning() ? server_.boundPort() : configuredPort();
    return QStringLiteral("http://localhost:%1/").arg(port);
}

void WebServerControl::DisplayMessage(const QString& msg)
{
    log_.append(msg);
    emit messageAdded(msg);
}

void WebServerControl::acstartExecute()
{
    if (server_.isRunning())
        return;
    autoTimer_.stop();
    QString error;
    if (!folders_.createWebTmp(&error))
        DisplayMessage(error);
    const std::optional<WebServer::StartError> failed = server_.start(bindAddress_, configuredPort());
    if (failed) {
        DisplayMessage(QStringLiteral("Exception %1 on startup. Error is:\"%2\".").arg(failed->className,
                                                                                     failed->message));
        return;
    }
    DisplayMessage(QStringLiteral("Listening for HTTP connections on %1:%2.")
                       .arg(server_.boundAddress())
                       .arg(server_.boundPort()));
    DisplayMessage(QStringLiteral("Server started: ") + DateTimeToStr(QDateTime::currentDateTime()));
    // A root without a page gets the server's own status page; the page
    // generated from the installation follows (runningChanged), into the web
    // folder only.
    if (!ensureDefaultPage(settings_.current().webRoot, &error))
        DisplayMessage(error);
    emit runningChanged(true);
}

void WebServerControl::acstopExecute()
{
    if (!server_.isRunning())
        return;
    server_.stop();
    DisplayMessage(QStringLiteral("Server stopped: ") + DateTimeToStr(QDateTime::currentDateTime()));
    emit runningChanged(false);
}

void WebServerControl::enableAutomaticStart()
{
    if (!server_.isRunning())
        autoTimer_.start();
}

void WebServerControl::TimerserverTimer()
{
    if (!acstartEnabled()) {
        autoTimer_.stop();
        return;
    }
    if (readyToStart_ && !readyToStart_())
        return;
    autoTimer_.stop();
    acstartExecute();
}

} // namespace ha::web
