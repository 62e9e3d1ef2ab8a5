// The pieces of a request the server reads itself: the target, the basic
// credentials, the login decision and the other-site check.
#include "web/basic_auth.h"
#include "web/cross_site.h"
#include "web/request_target.h"
#include "web/web_answers.h"
#include "web/web_login.h"

#include <gtest/gtest.h>

using namespace ha::web;

TEST(RequestTarget, KeepsParametersInRequestOrder)
{
    const RequestTarget t = parseRequestTarget("/a%20b/c+d.html?zeta=1&alpha=x+y%26z&flag&&=v#frag");
    EXPECT_EQ(t.path, "/a b/c+d.html");
    ASSERT_EQ(t.parameters.size(), 4u);
    EXPECT_EQ(t.firstName(), "zeta");
    EXPECT_EQ(t.parameters[1].name, "alpha");
    EXPECT_EQ(t.parameters[1].value, "x y&z");
    EXPECT_EQ(t.parameters[2].name, "flag");
    EXPECT_EQ(t.parameters[2].value, "");
    EXPECT_EQ(t.parameters[3].name, "");
    EXPECT_EQ(t.value("alpha"), "x y&z");
    EXPECT_FALSE(t.value("beta"));
}

TEST(RequestTarget, EdgeForms)
{
    EXPECT_EQ(parseRequestTarget("").path, "/");
    EXPECT_FALSE(parseRequestTarget("/x?").hasParameters());
    EXPECT_FALSE(parseRequestTarget("/x?&&").hasParameters());
    EXPECT_EQ(parseRequestTarget("/%zz%4").path, "/%zz%4");
    EXPECT_EQ(parseRequestTarget("/?%75pdate").firstName(), "update");
    EXPECT_EQ(percentDecode("%00", false), std::string(1, '\0'));
}

TEST(DocumentNames, StepsStayBelowTheRoot)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(documentNames("/a/./b//c/../d"), (Names{"a", "b", "d"}));
    EXPECT_EQ(documentNames("\\a\\b"), (Names{"a", "b"}));
    EXPECT_EQ(documentNames("/a/../.."), std::nullopt);
    EXPECT_EQ(documentNames("/..\\x"), std::nullopt);
    EXPECT_EQ(documentNames(std::string("/a\0b", 4)), std::nullopt);
    EXPECT_EQ(documentNames("/...").value(), (Names{"..."}));
    EXPECT_TRUE(documentNames("/").value().empty());
}

TEST(Base64, EncodesWhatTheStrictDecoderReadsBack)
{
    EXPECT_EQ(encodeBase64(""), "");
    EXPECT_EQ(encodeBase64("f"), "Zg==");
    EXPECT_EQ(encodeBase64("fo"), "Zm8=");
    EXPECT_EQ(encodeBase64("foo"), "Zm9v");
    EXPECT_EQ(encodeBase64("qorvtelbu:secret"), "cW9ydnRlbGJ1OnNlY3JldA==");
    EXPECT_EQ(decodeBase64Strict(encodeBase64(std::string("\0\xff\x10", 3))), std::string("\0\xff\x10", 3));
}

TEST(BasicAuthorization, ReadsOnlyStrictCredentials)
{
    struct Case {
        const char* header;
        std::optional<std::pair<std::string, std::string>> want;
    };
    const Case cases[] = {
        {"Basic cW9ydnRlbGJ1OnNlY3JldA==", std::make_pair("qorvtelbu", "secret")},
        {"basic cW9ydnRlbGJ1OnNlY3JldA==", std::make_pair("qorvtelbu", "secret")},
        {"  BASIC \t cW9ydnRlbGJ1OnNlY3JldA==  ", std::make_pair("qorvtelbu", "secret")},
        {"Basic OmE6Yg==", std::make_pair("", "a:b")},          // ":a:b": split at the first colon
        {"Basic cGVsdG86", std::make_pair("pelto", "")},        // "pelto:"
        {"Basic cW9ydnRlbGJ1OnNlY3JldA", std::nullopt},         // padding missing
        {"Basic cW9ydnRlbGJ1OnNlY3JldB==", std::nullopt},       // unused bits set
        {"Basic cW9ydnRl bGJ1OnNlY3JldA==", std::nullopt},      // blank inside
        {"Basic cW9ydnRlbGJ1", std::nullopt},                   // no colon
        {"Basic ====", std::nullopt},
        {"Basic =", std::nullopt},
        {"Basic", std::nullopt},
        {"Basicc W9y", std::nullopt},
        {"Digest cW9ydnRlbGJ1OnNlY3JldA==", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = parseBasicAuthorization(c.header);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.header;
        if (got) {
            EXPECT_EQ(got->user, c.want->first) << c.header;
            EXPECT_EQ(got->password, c.want->second) << c.header;
        }
    }
}

TEST(WebLogin, DecidesByUserNameAndExactPassword)
{
    const Passwords pw{"AdminPw1", "GuestPw1"};
    const auto h = [](const char* user, const char* pass) {
        return "Basic " + encodeBase64(std::string(user) + ":" + pass);
    };
    struct Case {
        std::optional<std::string> header;
        Passwords passwords;
        bool loopback;
        WebRole role;
        LoginRefusal refusal;
    };
    const Passwords same{"SamePw1", "SamePw1"};
    const Passwords builtIn{"qorvtelbu", "pelto"};
    const Case cases[] = {
        {std::nullopt, pw, true, WebRole::Nobody, LoginRefusal::NoCredentials},
        {h("qorvtelbu", "AdminPw1"), pw, false, WebRole::Administrator, LoginRefusal::None},
        {h("pelto", "GuestPw1"), pw, false, WebRole::Guest, LoginRefusal::None},
        {h("qorvtelbu", "GuestPw1"), pw, true, WebRole::Nobody, LoginRefusal::Wrong},
        {h("pelto", "AdminPw1"), pw, true, WebRole::Nobody, LoginRefusal::Wrong},
        {h("QORVTELBU", "AdminPw1"), pw, true, WebRole::Nobody, LoginRefusal::Wrong},
        {h("qorvtelbu", "adminpw1"), pw, true, WebRole::Nobody, LoginRefusal::Wrong},
        {h("qorvtelbu", "AdminPw1 "), pw, true, WebRole::Nobody, LoginRefusal::Wrong},
        {h("qorvtelbu", "SamePw1"), same, false, WebRole::Administrator, LoginRefusal::None},
        {h("pelto", "SamePw1"), same, false, WebRole::Guest, LoginRefusal::None},
        {h("qorvtelbu", "qorvtelbu"), builtIn, true, WebRole::Administrator, LoginRefusal::None},
        {h("qorvtelbu", "qorvtelbu"), builtIn, false, WebRole::Nobody, LoginRefusal::BuiltInFromNetwork},
        {h("pelto", "pelto"), builtIn, false, WebRole::Nobody, LoginRefusal::BuiltInFromNetwork},
        {h("pelto", "pelto"), Passwords{"x1234", "pelto"}, true, WebRole::Guest, LoginRefusal::None},
        {h("pelto", ""), Passwords{"x1234", ""}, true, WebRole::Nobody, LoginRefusal::Wrong},
        {std::string("Basic !!"), pw, true, WebRole::Nobody, LoginRefusal::Malformed},
    };
    for (const Case& c : cases) {
        const std::optional<std::string_view> header =
            c.header ? std::optional<std::string_view>(*c.header) : std::nullopt;
        const LoginResult r = checkLogin(header, c.passwords, c.loopback);
        EXPECT_EQ(r.role, c.role) << c.header.value_or("(none)");
        EXPECT_EQ(r.refusal, c.refusal) << c.header.value_or("(none)");
    }
}

TEST(WebLogin, LoopbackAddresses)
{
    for (const char* a : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(isLoopbackAddress(a)) << a;
    for (const char* a : {"192.168.1.5", "10.0.0.127", "::ffff:10.0.0.1", "fe80::1", "", "1127.0.0.1"})
        EXPECT_FALSE(isLoopbackAddress(a)) << a;
}

TEST(CrossSite, OriginRefererAndFetchMetadata)
{
    struct Case {
        SiteHeaders h;
        bool crossSite;
    };
    const Case cases[] = {
        {{}, false},
        {{"cross-site", {}, {}, "h:8080"}, true},
        {{"CROSS-SITE", {}, {}, "h:8080"}, true},
        {{"same-origin", {}, {}, "h:8080"}, false},
        {{"none", {}, {}, "h:8080"}, false},
        {{{}, "http://h:8080", {}, "h:8080"}, false},
        {{{}, "http://H:8080", {}, "h:8080"}, false},
        {{{}, "http://h", {}, "h:80"}, false},
        {{{}, "http://h:80", {}, "h"}, false},
        {{{}, "http://h:8081", {}, "h:8080"}, true},
        {{{}, "http://evil.example", {}, "h:8080"}, true},
        {{{}, "null", {}, "h:8080"}, true},
        {{{}, "garbage", {}, "h:8080"}, true},
        {{{}, "http://h:8080", {}, {}}, true},
        {{{}, {}, "http://h:8080/index.html?x", "h:8080"}, false},
        {{{}, {}, "http://user@h:8080/", "h:8080"}, false},
        {{{}, {}, "http://evil.example/h:8080", "h:8080"}, true},
        {{{}, {}, "", "h:8080"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isCrossSiteRequest(c.h), c.crossSite)
            << c.h.origin.value_or("-") << " / " << c.h.referer.value_or("-") << " / "
            << c.h.secFetchSite.value_or("-");
}

TEST(WebAnswers, MarkupCharactersAreEscapedAndOrdinaryTextKeepsItsBytes)
{
    EXPECT_EQ(escapeMarkupInJson(R"({"relay":[["Relay1","1","YES"]]})"), R"({"relay":[["Relay1","1","YES"]]})");
    EXPECT_EQ(escapeMarkupInJson(R"(["<a>&"])"), R"(["\u003ca\u003e\u0026"])");
    EXPECT_EQ(updateAnswer({}, QStringLiteral("Program is paused")), R"({"responseerror":"Program is paused"})");
    EXPECT_EQ(updateAnswer({}, QStringLiteral("a\"b")), R"({"responseerror":"a\"b"})");
    EXPECT_EQ(noResultsChartAnswer(1700000000, -5),
              R"({"Database":{"label": "No results returned for selected period","data": [[1700000000,0],[-5,0]]}})");
}
