#include "web/web_answers.h"

#include <nlohmann/json.hpp>

namespace ha::web {

namespace {

using ordered_json = nlohmann::ordered_json;

// Bytes that are not UTF-8 (a request parameter may hold any) become U+FFFD
// instead of an exception.
std::string dump(const ordered_json& doc)
{
    return escapeMarkupInJson(doc.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

std::string relayObject(std::string_view relayId, const std::string& statusString)
{
    ordered_json doc = ordered_json::object();
    doc["relayid"] = std::string(relayId);
    doc["statusnum"] = "0";
    doc["statusstring"] = statusString;
    return dump(doc);
}

} // namespace

std::string escapeMarkupInJson(std::string_view json)
{
    std::string out;
    out.reserve(json.size() + 16);
    for (const char c : json) {
        switch (c) {
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string updateAnswer(const QString& snapshot, const QString& errorReason)
{
    if (!snapshot.isEmpty())
        return escapeMarkupInJson(snapshot.toStdString());
    ordered_json doc = ordered_json::object();
    doc["responseerror"] = errorReason.toStdString();
    return dump(doc);
}

std::string guestRelayAnswer(std::string_view relayId)
{
    return relayObject(relayId, kNotAllowedForGuests);
}

std::string crossSiteRelayAnswer(std::string_view relayId)
{
    return relayObject(relayId,
                       "<span class=sid style=color:red;><strong>Refused: request from another site</strong></span>");
}

std::string relayAnswer(const QString& response)
{
    return escapeMarkupInJson(response.toStdString());
}

std::string notConnectedChartAnswer()
{
    // A fixed text without anything inserted: the page's bytes as they always were.
    return R"({"Database":{"label": "Not connected to database!","data": [[0,0],[0,0]]}})";
}

std::string noResultsChartAnswer(std::int64_t from, std::int64_t to)
{
    return R"({"Database":{"label": "No results returned for selected period","data": [[)" + std::to_string(from)
        + ",0],[" + std::to_string(to) + ",0]]}}";
}

std::string unauthorizedPage(const QString& authorizationErrorPage)
{
    if (!authorizationErrorPage.isEmpty())
        return authorizationErrorPage.toStdString();
    return "<html>You are NOT authorized - check your username and password :(</html>";
}

std::string notFoundPage(const QString& customPage)
{
    if (!customPage.isEmpty())
        return customPage.toStdString();
    return "<html><head><title>Corvane automation</title></head><body><h1>Not Found</h1></body></html>";
}

std::string missingDocumentPage()
{
    return "<html><head><title>Corvane Automation</title></head><body><h1>Not Found</h1></body></html>";
}

std::string accessDeniedPage()
{
    return "<html><head><title>Corvane Automation</title></head><body><h1>Access denied</h1>\r"
           "You do not have sufficient priviligies to access this document.</body></html>";
}

std::string tooManyLoginsPage(int seconds)
{
    return "<html><head><title>Corvane Automation</title></head><body><h1>Too Many Requests</h1>"
           "Too many failed logins from your address. Try again in "
        + std::to_string(seconds) + " seconds.</body></html>";
}

} // namespace ha::web
