// The server on loopback with a real client: every credential against every
// route, then the answers one by one.
#include "web_server_fixture.h"

#include <nlohmann/json.hpp>

using namespace ha;
using namespace ha::web;
using namespace ha::web::testing;

namespace {

// Body of every 401 answer; expected() gives it to each rejected login on every route, so
// credentials are checked before the path is looked at.
const std::string kUnauthorized = "<html>You are NOT authorized - check your username and password :(</html>";
// Body of a 404 for a file missing under an intact root; the root-without-index test expects a
// body whose title differs only in letter case.
const std::string kNotFound = "<html><head><title>Corvane Automation</title></head><body><h1>Not Found</h1></body></html>";
// Answer to a target that climbs out of the served folder; the "\r" in the middle is part of the
// exact bytes compared.
const std::string kDenied = "<html><head><title>Corvane Automation</title></head><body><h1>Access denied</h1>\r"
                            "You do not have sufficient priviligies to access this document.</body></html>";
// Chart answer used both for the table's Chart route and for every malformed bound in
// ChartBoundsMustBeWholeNumbers.
const std::string kNotConnected =
    R"({"Database":{"label": "Not connected to database!","data": [[0,0],[0,0]]}})";
// What the fixture's exchange hands back; an ?update answer must repeat it byte for byte.
const std::string kSnapshot = R"({"relay":[["Relay1","1","YES"],["Relay2","0","NO"]]})";
const std::string kGuestAnswer =
    R"({"relayid":"Relay1","statusnum":"0","statusstring":"\u003cspan class=sid style=color:red;\u003e\u003cstrong\u003eNOT ALLOWED FOR GUESTS!\u003c/strong\u003e\u003c/span\u003e"})";
const std::string kAdminAnswer =
    R"({"relayid":"Relay1","statusnum":"1","statusstring":"Relay1 is \u003cstrong\u003eON\u003c/strong\u003e"})";

// AuthenticationOff sends no login like Nobody but switches web authentication off first;
// AdminNameGuestPassword and WrongCase check that a password is tied to its user and that the user
// name is compared with letter case.
enum class Who { Nobody, Admin, Guest, AdminNameGuestPassword, WrongCase, AuthenticationOff };
enum class Route { File, Folder, Missing, Outside, Update, Id, Chart, Other };

// contentType is compared as a prefix, so an empty one accepts any type.
struct Expected {
    long status;
    std::string body;
    std::string contentType; // prefix
};

// Nobody and AuthenticationOff send identical requests; only the settings change made before their
// routes tells their outcomes apart.
std::optional<std::pair<std::string, std::string>> loginOf(Who who)
{
    switch (who) {
    case Who::Nobody:
    case Who::AuthenticationOff: return std::nullopt;
    case Who::Admin: return std::make_pair(std::string("qorvtelbu"), kAdminPass);
    case Who::Guest: return std::make_pair(std::string("pelto"), kGuestPass);
    case Who::AdminNameGuestPassword: return std::make_pair(std::string("qorvtelbu"), kGuestPass);
    case Who::WrongCase: return std::make_pair(std::string("Qorvtelbu"), kAdminPass);
    }
    // Only reached for a value outside the enum; keeps every path of the function returning.
    return std::nullopt;
}

// Outside keeps its "/../" because the client sends paths as they are; Other has "update" as its
// second parameter, so it shows that only the first parameter chooses the route.
std::string targetOf(Route route)
{
    switch (route) {
    case Route::File: return "/file.txt";
    case Route::Folder: return "/sub/";
    case Route::Missing: return "/missing.html";
    case Route::Outside: return "/../secret.txt";
    case Route::Update: return "/?update";
    case Route::Id: return "/?id=Relay1";
    case Route::Chart: return "/?from=1700000000&to=1700086400";
    case Route::Other: return "/?other=1&update";
    }
    return "/";
}

// Three logins are refused before any route is looked at, so a 401 wins over 404 and 403; Admin,
// Guest and AuthenticationOff share every answer except Id, where only Guest gets the refusal
// text.
Expected expected(Who who, Route route)
{
    if (who == Who::Nobody || who == Who::AdminNameGuestPassword || who == Who::WrongCase)
        return {401, kUnauthorized, "text/html; charset=utf-8"};
    switch (route) {
    case Route::File: return {200, "hello file", "text/plain; charset=utf-8"};
    case Route::Folder: return {200, "<html>sub</html>", "text/html; charset=utf-8"};
    case Route::Missing: return {404, kNotFound, "text/html"};
    case Route::Outside: return {403, kDenied, "text/html"};
    case Route::Update: return {200, kSnapshot, "application/json; charset=utf-8"};
    case Route::Id: return {200, who == Who::Guest ? kGuestAnswer : kAdminAnswer, "application/json; charset=utf-8"};
    case Route::Chart: return {200, kNotConnected, "application/json; charset=utf-8"};
    case Route::Other: return {200, "", ""};
    }
    return {};
}

// Empty subclass that only gives the table test its own suite name.
class CredentialsTimesRoutes : public WebServerFixture {};

} // namespace

TEST_F(CredentialsTimesRoutes, EveryLoginOnEveryRoute)
{
    exchange_.setJsonResponse(QString::fromStdString(kSnapshot));
    WebServerOptions options;
    // With 3 refused logins × 8 routes, up to 24 rejected requests reach the server in one run.
    options.throttle.failures = 1000; // the table's wrong logins are no attack
    startServer(options);
    startCycle();
    for (Who who : {Who::Nobody, Who::Admin, Who::Guest, Who::AdminNameGuestPassword, Who::WrongCase,
                    Who::AuthenticationOff}) {
        // Set once per login, before its eight routes, so each row of the table runs under one
        // setting.
        changeSettings([who](Settings& s) { s.webAuthentication = who != Who::AuthenticationOff; });
        for (Route route : {Route::File, Route::Folder, Route::Missing, Route::Outside, Route::Update, Route::Id,
                            Route::Chart, Route::Other}) {
            SCOPED_TRACE(::testing::Message() << "who " << int(who) << " route " << targetOf(route));
            // Read before the request so the difference afterwards counts switches caused by this
            // request alone.
            const int switchedBefore = switched_.load();
            const HttpReply reply = get(targetOf(route), loginOf(who));
            const Expected want = expected(who, route);
            // A failed transfer leaves status 0 and empty headers, so the comparisons below would
            // only add noise.
            ASSERT_TRUE(reply.error.empty()) << reply.error;
            EXPECT_EQ(reply.status, want.status);
            EXPECT_EQ(reply.body, want.body);
            // For Other the prefix is empty and substr(0, 0) equals it, so any type passes.
            EXPECT_EQ(reply.header("content-type").substr(0, want.contentType.size()), want.contentType);
            EXPECT_EQ(reply.header("server"), "Corvane automation server");
            EXPECT_EQ(reply.header("x-content-type-options"), "nosniff");
            // The Basic challenge is sent only with a refusal; every accepted or 403/404 answer
            // must leave it out.
            if (want.status == 401)
                EXPECT_EQ(reply.header("www-authenticate"), "Basic realm=\"Corvane automation server\"");
            else
                EXPECT_FALSE(reply.hasHeader("www-authenticate"));
            // Only an accepted Id request from someone other than a guest switches a relay; a
            // guest gets kGuestAnswer and no switch.
            const bool switches = route == Route::Id && (who == Who::Admin || who == Who::AuthenticationOff);
            EXPECT_EQ(switched_.load() - switchedBefore, switches ? 1 : 0);
        }
    }
}

TEST_F(WebServerFixture, UpdateWithoutSnapshotGivesTheReason)
{
    // With an error from the exchange instead of a snapshot, ?update still answers 200 and puts
    // the error text in a JSON field.
    exchange_.setErrorServerResponse(QStringLiteral("Program is stopped"));
    startServer();
    const HttpReply reply = get("/?update", admin());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"responseerror":"Program is stopped"})");
}

TEST_F(WebServerFixture, NamesWithQuotesAndMarkupStayInsideTheirStrings)
{
    // A relay named by the user, and a guest echoing a hostile id.
    const QString evil = QStringLiteral("Lamp \"<img src=x onerror=alert(1)>\" & co ü");
    // The quotes, '<', '&' and the non-ASCII letter must come back intact after a JSON round trip,
    // while the raw body holds no '<' or '&' at all.
    exchange_.setJsonResponse(buildStatusSnapshot({{evil, true, true}}, false, nullptr));
    startServer();
    const HttpReply update = get("/?update", admin());
    ASSERT_EQ(update.status, 200);
    EXPECT_EQ(update.body.find('<'), std::string::npos) << update.body;
    EXPECT_EQ(update.body.find('&'), std::string::npos) << update.body;
    const auto doc = nlohmann::json::parse(update.body);
    EXPECT_EQ(doc["relay"][0][0].get<std::string>(), evil.toStdString());

    // The id is percent-encoded markup ending in %FF, a byte that is not valid UTF-8 on its own.
    const HttpReply guestAnswer = get("/?id=%3Cscript%3Ealert(%22x%22)%3C/script%3E%22%FF", guest());
    ASSERT_EQ(guestAnswer.status, 200);
    EXPECT_EQ(guestAnswer.header("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(guestAnswer.body.find('<'), std::string::npos) << guestAnswer.body;
    const auto answer = nlohmann::json::parse(guestAnswer.body);
    // The invalid byte becomes U+FFFD instead of breaking the answer.
    EXPECT_EQ(answer["relayid"].get<std::string>(), "<script>alert(\"x\")</script>\"\xEF\xBF\xBD");
    // A guest's answer always reports "0", whatever the id.
    EXPECT_EQ(answer["statusnum"].get<std::string>(), "0");
}

TEST_F(WebServerFixture, OnlyTheFirstParameterInRequestOrderChoosesTheRoute)
{
    exchange_.setJsonResponse(QString::fromStdString(kSnapshot));
    startServer();
    startCycle();
    // Sorted by name, "id" would come first and switch a relay.
    EXPECT_EQ(get("/?zzz=1&id=Relay1", admin()).body, "");
    // Here update is first, so the later id is ignored and nothing is switched.
    EXPECT_EQ(get("/?update&id=Relay1", admin()).body, kSnapshot);
    EXPECT_EQ(get("/index.html?update", admin()).body, kSnapshot);
    EXPECT_EQ(get("/?&update", admin()).body, kSnapshot);
    EXPECT_EQ(get("/?=x&update", admin()).body, "");
    EXPECT_EQ(switched_.load(), 0);
    // No relay was selected at all, not just left unswitched.
    EXPECT_EQ(exchange_.selectRelay(), QString());
}

TEST_F(WebServerFixture, ChartBoundsMustBeWholeNumbers)
{
    // Every call that reaches the chart callback is recorded; the mutex guards the list because
    // the callback runs on a server thread.
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    std::mutex m;
    chart_ = [&](std::int64_t from, std::int64_t to, const Settings&) {
        std::lock_guard lock(m);
        calls.emplace_back(from, to);
        return ChartAnswer{"{\"x\":1}", true};
    };
    startServer();
    // A missing bound, a fraction, letters, an empty value, a number beyond 64 bits and trailing
    // junk all fall back to kNotConnected without calling the callback.
    for (const char* target : {"/?from=1", "/?from=1.5&to=2", "/?from=a&to=2", "/?from=&to=2",
                               "/?from=99999999999999999999&to=1", "/?from=1&to=2x"})
        EXPECT_EQ(get(target, admin()).body, kNotConnected) << target;
    EXPECT_EQ(get("/?to=1&from=2", admin()).body, ""); // "to" first: not the chart
    EXPECT_TRUE(calls.empty());
    // A leading minus and an encoded plus are accepted, giving -5 and 7.
    EXPECT_EQ(get("/?from=-5&to=%2B7", admin()).body, "{\"x\":1}");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(std::int64_t(-5), std::int64_t(7)));
    // The callback captures locals of this test by reference, so it is cleared before they go out
    // of scope.
    chart_ = nullptr;
}

TEST_F(WebServerFixture, ChartErrorIsPlainText)
{
    // An answer marked not OK is sent as plain text rather than as JSON.
    chart_ = [](std::int64_t, std::int64_t, const Settings&) { return ChartAnswer{"no such table: temp_sensors", false}; };
    startServer();
    const HttpReply reply = get("/?from=1&to=2", admin());
    EXPECT_EQ(reply.body, "no such table: temp_sensors");
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
}

TEST_F(WebServerFixture, HeadGivesTypeAndLengthWithoutBody)
{
    startServer();
    HttpRequest r;
    r.method = "HEAD";
    r.target = "/file.txt";
    r.login = admin();
    const HttpReply reply = httpRequest(port_, r);
    EXPECT_EQ(reply.status, 200);
    // "hello file" is 10 bytes, so the length matches the GET body that HEAD leaves out.
    EXPECT_EQ(reply.header("content-length"), "10");
    EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(reply.body, "");
}

TEST_F(WebServerFixture, RootWithoutIndexAnswersEveryRequestNotFound)
{
    // Without index.html every target, even ?update and the climbing path, gets 404, and its title
    // differs in case from kNotFound.
    QFile::remove(root_ + "/index.html");
    startServer();
    for (const char* target : {"/", "/file.txt", "/?update", "/../secret.txt"}) {
        const HttpReply reply = get(target, admin());
        EXPECT_EQ(reply.status, 404) << target;
        EXPECT_EQ(reply.body,
                  "<html><head><title>Corvane automation</title></head><body><h1>Not Found</h1></body></html>");
    }
}

TEST_F(WebServerFixture, OtherMethodsServeFilesAndAnswerParametersEmpty)
{
    exchange_.setJsonResponse(QString::fromStdString(kSnapshot));
    startServer();
    HttpRequest post;
    post.method = "POST";
    post.target = "/file.txt";
    post.login = admin();
    post.body = "a=1";
    // A POST to a file path serves the file as GET would.
    EXPECT_EQ(httpRequest(port_, post).body, "hello file");
    post.target = "/?update";
    const HttpReply withParams = httpRequest(port_, post);
    EXPECT_EQ(withParams.status, 200);
    // With parameters a POST gets 200 and an empty body, even for update.
    EXPECT_EQ(withParams.body, "");
    // A body past the limit is refused before anything is done with it.
    post.body = std::string(65 * 1024, 'x');
    // 65 × 1024 = 66560 bytes.
    EXPECT_EQ(httpRequest(port_, post).status, 413);
    // Without credentials the body is read and the request refused.
    post.login.reset();
    post.body = "a=1";
    EXPECT_EQ(httpRequest(port_, post).status, 401);
}
