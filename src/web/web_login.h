#pragma once

// Who a request is: the administrator ("qorvtelbu"), the guest ("pelto") or
// nobody. Only the passwords can be changed. A password that is still one of
// the built-in texts of older settings files is known to everyone, so it
// logs in only from this machine.

#include <optional>
#include <string>
#include <string_view>

namespace ha::web {

inline constexpr std::string_view kAdminUser = "qorvtelbu";
inline constexpr std::string_view kGuestUser = "pelto";
// The passwords older settings files were written with.
inline constexpr std::string_view kBuiltInAdminPassword = "qorvtelbu";
inline constexpr std::string_view kBuiltInGuestPassword = "pelto";

enum class WebRole { Nobody, Guest, Administrator };

enum class LoginRefusal {
    None,
    NoCredentials,      // no Authorization header: the browser's first try, not a failed login
    Malformed,          // a header that is not strict basic credentials
    Wrong,              // unknown user or wrong password
    BuiltInFromNetwork, // right, but a built-in password used from another machine
};

struct LoginResult {
    WebRole role = WebRole::Nobody;
    LoginRefusal refusal = LoginRefusal::NoCredentials;
    std::string user; // as sent, for the log
};

struct Passwords {
    std::string administrator;
    std::string guest;
};

// `authorization` is the header's value, or nullopt when there is none.
LoginResult checkLogin(const std::optional<std::string_view>& authorization, const Passwords& passwords,
                       bool fromLoopback);

bool isBuiltInPassword(std::string_view password);
// 127.0.0.0/8, ::1 and their IPv4-mapped forms.
bool isLoopbackAddress(std::string_view address);
// Compares in time that depends only on the lengths.
bool equalConstantTime(std::string_view a, std::string_view b);

} // namespace ha::web
