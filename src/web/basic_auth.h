#pragma once

// The Authorization header of HTTP basic authentication, read strictly: the
// scheme in any case, blanks, then canonical base64 of "user:password" split
// at the first colon. Anything else is no credentials at all.

#include <optional>
#include <string>
#include <string_view>

namespace ha::web {

struct BasicCredentials {
    std::string user;
    std::string password;
};

std::optional<BasicCredentials> parseBasicAuthorization(std::string_view header);

// Canonical base64 (RFC 4648 alphabet, "=" padding to a multiple of four,
// unused bits zero); nullopt for anything else.
std::optional<std::string> decodeBase64Strict(std::string_view text);

// Canonical base64 of any bytes (what decodeBase64Strict accepts).
std::string encodeBase64(std::string_view bytes);

} // namespace ha::web
