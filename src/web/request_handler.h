#pragma once

// One request, from the login check to the answer (HTTPServerCommandGet).
// Runs on the server's worker threads; several at once.

#include "web/login_throttle.h"
#include "web/request_target.h"
#include "web/web_environment.h"

#include <httplib.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <string>
#include <mutex>
#include <optional>
#include <string_view>

namespace ha::web {

class RequestHandler {
public:
    using Log = std::function<void(const QString& line)>;

    RequestHandler(WebEnvironment env, LoginThrottle::Limits limits, std::chrono::milliseconds relayWait, Log log);

    void handle(const httplib::Request& req, httplib::Response& res);

    // Wakes every request waiting for a relay answer and lets none wait again.
    void interruptWaits();
    void resumeWaits();

private:
    void answerDocument(const httplib::Request& req, httplib::Response& res, bool administrator,
                        const Settings& settings);
    void answerRelay(const httplib::Request& req, httplib::Response& res, const std::string& relayId,
                     bool administrator);
    void answerChart(httplib::Response& res, const RequestTarget& target, const Settings& settings);
    bool waitForRelayAnswer();

    // The snapshot changes ten times a second and is read far more often:
    // its wire form is made once per snapshot.
    std::shared_ptr<const std::string> updateBody();

    WebEnvironment env_;
    LoginThrottle throttle_;
    std::mutex updateMutex_;
    QString updateSnapshot_; // held, so its text cannot be freed and its address reused
    QString updateReason_;
    std::shared_ptr<const std::string> updateBody_;
    std::chrono::milliseconds relayWait_;
    Log log_;
    std::mutex waitMutex_;
    std::condition_variable waitWake_;
    bool interrupted_ = false;
};

// The user name of a failed login as the log shows it: control characters
// replaced, at most 64 characters.
QString printableUser(const std::string& user);

// "from"/"to": an optional sign and digits that fit 64 bits.
std::optional<std::int64_t> parseWholeNumber(std::string_view text);

} // namespace ha::web
