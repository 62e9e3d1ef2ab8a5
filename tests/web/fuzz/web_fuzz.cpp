// libFuzzer target: request targets and Authorization headers as a client
// could send them. Every accepted credential must be the canonical encoding
// of what it decodes to, and every document name must stay a plain name.
#include "web/basic_auth.h"
#include "web/cross_site.h"
#include "web/request_target.h"
#include "web/web_login.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Stops the run with a trap when a property fails, which the fuzzer reports as a crash.
void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void target(std::string_view text)
{
    // For any input, the parsed target has a non-empty path, hasParameters agrees with the
    // parameter list, and firstName is the first parameter's name.
    const ha::web::RequestTarget t = ha::web::parseRequestTarget(text);
    check(!t.path.empty());
    check(t.hasParameters() == !t.parameters.empty());
    if (t.hasParameters())
        check(t.firstName() == t.parameters.front().name);
    // Only paths that documentNames accepts are checked. Each name must be one plain name.
    if (const auto names = ha::web::documentNames(t.path)) {
        for (const std::string& name : *names) {
            check(!name.empty() && name != "." && name != "..");
            // The view is given length 3, so the set also holds the NUL byte.
            check(name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos);
        }
    }
}

void authorization(std::string_view header)
{
    // A strictly decoded header must re-encode to exactly the same text, so no two encodings
    // decode to the same bytes.
    if (const auto decoded = ha::web::decodeBase64Strict(header))
        check(ha::web::encodeBase64(*decoded) == header);
    const auto credentials = ha::web::parseBasicAuthorization(header);
    if (credentials) {
        check(credentials->user.find(':') == std::string::npos);
        // The token is rebuilt from the header: skip leading blanks, jump to the first blank after
        // the scheme, skip those blanks, then trim trailing ones. Re-encoding user:password must
        // give that token.
        std::string_view token = header;
        while (!token.empty() && (token.front() == ' ' || token.front() == '\t'))
            token.remove_prefix(1);
        token = token.substr(token.find_first_of(" \t"));
        while (!token.empty() && (token.front() == ' ' || token.front() == '\t'))
            token.remove_prefix(1);
        while (!token.empty() && (token.back() == ' ' || token.back() == '\t'))
            token.remove_suffix(1);
        check(ha::web::encodeBase64(credentials->user + ":" + credentials->password) == token);
    }
    const ha::web::Passwords passwords{"AdminPw1", "GuestPw1"};
    // Both loopback values are tried. A role is granted only for the exact user and password pair,
    // and Nobody comes exactly when a refusal reason is set.
    for (bool loopback : {false, true}) {
        const ha::web::LoginResult r = ha::web::checkLogin(header, passwords, loopback);
        if (r.role == ha::web::WebRole::Administrator)
            check(credentials && credentials->user == "qorvtelbu" && credentials->password == "AdminPw1");
        if (r.role == ha::web::WebRole::Guest)
            check(credentials && credentials->user == "pelto" && credentials->password == "GuestPw1");
        check((r.role == ha::web::WebRole::Nobody) == (r.refusal != ha::web::LoginRefusal::None));
    }
}

void site(std::string_view text)
{
    // Up to four header values separated by newlines.
    std::string_view parts[4];
    // Each part takes the text up to the next newline. Parts past the end stay empty, and text
    // after a fourth newline is dropped.
    for (auto& part : parts) {
        const std::size_t nl = text.find('\n');
        part = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    }
    (void)ha::web::isCrossSiteRequest({parts[0], parts[1], parts[2], parts[3]});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The same bytes go unchanged to all three checks.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    target(text);
    authorization(text);
    site(text);
    return 0;
}
