#include "web/request_handler.h"

#include "web/cross_site.h"
#include "web/document_resolver.h"
#include "web/mime_types.h"
#include "web/request_target.h"
#include "web/web_answers.h"
#include "web/web_login.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <memory>

namespace ha::web {

namespace {

std::optional<std::string_view> header(const httplib::Request& req, const char* name)
{
    const auto it = req.headers.find(name);
    if (it == req.headers.end())
        return std::nullopt;
    return std::string_view(it->second);
}

QString address(const httplib::Request& req)
{
    return QString::fromStdString(req.remote_addr);
}

void setText(httplib::Response& res, int status, const std::string& body, std::string_view type)
{
    res.status = status;
    res.set_content(body, std::string(type).c_str());
}

// Streams the file from disk; HEAD gets its length and type only.
void serveFile(const httplib::Request& req, httplib::Response& res, const QString& path, const std::string& type)
{
    const qint64 size = QFileInfo(path).size();
    res.status = 200;
    if (req.method == "HEAD") {
        res.set_header("Content-Type", type);
        res.set_header("Content-Length", std::to_string(size));
        return;
    }
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        setText(res, 404, missingDocumentPage(), kHtmlContentType);
        return;
    }
    res.set_content_provider(
        static_cast<std::size_t>(size), type,
        [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (!file->seek(static_cast<qint64>(offset)))
                return false;
            const QByteArray chunk = file->read(static_cast<qint64>(std::min<std::size_t>(length, 64 * 1024)));
            if (chunk.isEmpty())
                return false; // the file shrank meanwhile: end the connection
            return sink.write(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        });
}

} // namespace

QString printableUser(const std::string& user)
{
    QString text = QString::fromUtf8(user.data(), static_cast<qsizetype>(user.size()));
    if (text.size() > 64)
        text = text.left(64) + QStringLiteral("...");
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    return text;
}

std::optional<std::int64_t> parseWholeNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

RequestHandler::RequestHandler(WebEnvironment env, LoginThrottle::Limits limits, std::chrono::milliseconds relayWait,
                               Log log)
    : env_(std::move(env)), throttle_(limits), relayWait_(relayWait), log_(std::move(log))
{
}

void RequestHandler::interruptWaits()
{
    {
        std::lock_guard lock(waitMutex_);
        interrupted_ = true;
    }
    waitWake_.notify_all();
}

void RequestHandler::resumeWaits()
{
    std::lock_guard lock(waitMutex_);
    interrupted_ = false;
}

bool RequestHandler::waitForRelayAnswer()
{
    std::unique_lock lock(waitMutex_);
    return !waitWake_.wait_for(lock, relayWait_, [this] { return interrupted_; });
}

void RequestHandler::handle(const httplib::Request& req, httplib::Response& res)
{
    const std::shared_ptr<const Settings> settings = env_.settings ? env_.settings() : nullptr;
    if (!settings) {
        setText(res, 503, "", kHtmlContentType);
        return;
    }

    bool administrator = true; // authentication off: everybody is the administrator
    if (settings->webAuthentication) {
        const auto now = LoginThrottle::Clock::now();
        if (const int wait = throttle_.secondsBlocked(req.remote_addr, now); wait > 0) {
            res.set_header("Retry-After", std::to_string(wait));
            setText(res, 429, tooManyLoginsPage(wait), kHtmlContentType);
            return;
        }
        const Passwords passwords{settings->webPass.toStdString(), settings->webGuestPass.toStdString()};
        const LoginResult login =
            checkLogin(header(req, "Authorization"), passwords, isLoopbackAddress(req.remote_addr));
        if (login.role == WebRole::Nobody) {
            if (login.refusal == LoginRefusal::BuiltInFromNetwork) {
                log_(QStringLiteral("Login as \"%1\" from %2 refused: its password is still the built-in one, which "
                                    "works only on this machine. Set a new one in Settings, page \"Web server\", "
                                    "button \"Password\".")
                         .arg(printableUser(login.user), address(req)));
            } else if (login.refusal == LoginRefusal::Malformed) {
                log_(QStringLiteral("Failed login with unreadable credentials from %1.").arg(address(req)));
            } else if (login.refusal == LoginRefusal::Wrong) {
                log_(QStringLiteral("Failed login as \"%1\" from %2.").arg(printableUser(login.user), address(req)));
            }
            if (login.refusal != LoginRefusal::NoCredentials && throttle_.recordFailure(req.remote_addr, now)) {
                log_(QStringLiteral("Too many failed logins from %1: refused for %2 seconds.")
                         .arg(address(req))
                         .arg(throttle_.limits().block.count()));
            }
            res.set_header("WWW-Authenticate", "Basic realm=\"" + std::string(kServerName) + "\"");
            setText(res, 401, unauthorizedPage(env_.authorizationErrorPage), kHtmlContentType);
            return;
        }
        administrator = login.role == WebRole::Administrator;
    }
    answerDocument(req, res, administrator, *settings);
}

void RequestHandler::answerDocument(const httplib::Request& req, httplib::Response& res, bool administrator,
                                    const Settings& settings)
{
    const RequestTarget target = parseRequestTarget(req.target);
    const ResolvedDocument doc = resolveDocument(settings.webRoot, target.path);
    switch (doc.kind) {
    case DocumentKind::RootWithoutIndex: setText(res, 404, notFoundPage(env_.notFoundPage), kHtmlContentType); return;
    case DocumentKind::NotFound: setText(res, 404, missingDocumentPage(), kHtmlContentType); return;
    case DocumentKind::Forbidden: setText(res, 403, accessDeniedPage(), kHtmlContentType); return;
    case DocumentKind::File: break;
    }

    const std::string type = mimeTypeForPath(doc.localPath.toStdString()) + "; charset=utf-8";
    if (req.method == "HEAD" || !target.hasParameters()) {
        serveFile(req, res, doc.localPath, type);
        return;
    }
    res.status = 200;
    if (req.method != "GET")
        return; // another method with parameters: an empty answer
    const std::string& route = target.firstName();
    if (route == "update") {
        res.set_content(*updateBody(), std::string(kJsonContentType));
    } else if (route == "id") {
        answerRelay(req, res, target.parameters.front().value, administrator);
    } else if (route == "from") {
        answerChart(res, target, settings);
    }
    // Any other first parameter: 200 with an empty body.
}

std::shared_ptr<const std::string> RequestHandler::updateBody()
{
    const QString snapshot = env_.exchange ? env_.exchange->jsonResponse() : QString();
    const QString reason = snapshot.isEmpty() && env_.exchange ? env_.exchange->errorServerResponse() : QString();
    std::lock_guard lock(updateMutex_);
    const bool same = updateBody_ && snapshot.constData() == updateSnapshot_.constData()
        && snapshot.size() == updateSnapshot_.size() && (!snapshot.isEmpty() || reason == updateReason_);
    if (!same) {
        updateBody_ = std::make_shared<const std::string>(updateAnswer(snapshot, reason));
        updateSnapshot_ = snapshot;
        updateReason_ = reason;
    }
    return updateBody_;
}

void RequestHandler::answerRelay(const httplib::Request& req, httplib::Response& res, const std::string& relayId,
                                 bool administrator)
{
    if (!administrator) {
        res.set_content(guestRelayAnswer(relayId), std::string(kJsonContentType).c_str());
        return;
    }
    const SiteHeaders site{header(req, "Sec-Fetch-Site"), header(req, "Origin"), header(req, "Referer"),
                           header(req, "Host")};
    if (isCrossSiteRequest(site)) {
        log_(QStringLiteral("Relay request \"%1\" from %2 refused: it came from a page of another site.")
                 .arg(printableUser(relayId), address(req)));
        res.status = 403;
        res.set_content(crossSiteRelayAnswer(relayId), std::string(kJsonContentType).c_str());
        return;
    }
    if (env_.exchange)
        env_.exchange->SetRelay(QString::fromUtf8(relayId.data(), static_cast<qsizetype>(relayId.size())));
    // The next tick switches the relay; its answer is there well within the wait.
    waitForRelayAnswer();
    const QString answer = env_.exchange ? env_.exchange->relayResponse() : QString();
    res.set_content(relayAnswer(answer), std::string(kJsonContentType).c_str());
}

void RequestHandler::answerChart(httplib::Response& res, const RequestTarget& target, const Settings& settings)
{
    const std::optional<std::string> fromText = target.value("from");
    const std::optional<std::string> toText = target.value("to");
    const std::optional<std::int64_t> from = fromText ? parseWholeNumber(*fromText) : std::nullopt;
    const std::optional<std::int64_t> to = toText ? parseWholeNumber(*toText) : std::nullopt;
    const ChartAnswer answer =
        from && to && env_.chart ? env_.chart(*from, *to, settings) : ChartAnswer{notConnectedChartAnswer(), true};
    res.set_content(answer.body, answer.json ? std::string(kJsonContentType) : std::string("text/plain; charset=utf-8"));
}

} // namespace ha::web
