#include "web/web_login.h"

#include "web/basic_auth.h"

namespace ha::web {

bool equalConstantTime(std::string_view a, std::string_view b)
{
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool isBuiltInPassword(std::string_view password)
{
    return password == kBuiltInAdminPassword || password == kBuiltInGuestPassword;
}

bool isLoopbackAddress(std::string_view address)
{
    constexpr std::string_view kMapped = "::ffff:";
    if (address.size() > kMapped.size() && address.substr(0, kMapped.size()) == kMapped)
        address.remove_prefix(kMapped.size());
    return address == "::1" || address.substr(0, 4) == "127.";
}

LoginResult checkLogin(const std::optional<std::string_view>& authorization, const Passwords& passwords,
                       bool fromLoopback)
{
    LoginResult result;
    if (!authorization)
        return result;
    const std::optional<BasicCredentials> credentials = parseBasicAuthorization(*authorization);
    if (!credentials) {
        result.refusal = LoginRefusal::Malformed;
        return result;
    }
    result.user = credentials->user;
    result.refusal = LoginRefusal::Wrong;

    const std::string* expected = nullptr;
    WebRole role = WebRole::Nobody;
    if (credentials->user == kAdminUser) {
        expected = &passwords.administrator;
        role = WebRole::Administrator;
    } else if (credentials->user == kGuestUser) {
        expected = &passwords.guest;
        role = WebRole::Guest;
    }
    // An empty stored password (a damaged file) lets nobody in.
    if (!expected || expected->empty() || !equalConstantTime(credentials->password, *expected))
        return result;
    if (isBuiltInPassword(*expected) && !fromLoopback) {
        result.refusal = LoginRefusal::BuiltInFromNetwork;
        return result;
    }
    result.role = role;
    result.refusal = LoginRefusal::None;
    return result;
}

} // namespace ha::web
