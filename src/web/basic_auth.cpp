/*
 * Decodes and encodes base64 with the standard alphabet and pulls user and password out of a basic
 * Authorization header. parseBasicAuthorization trims the header and checks the scheme, hands the
 * rest to decodeBase64Strict, and splits the decoded text at its first colon; any failure yields
 * nullopt.
 */
#include "web/basic_auth.h"

#include <cstdint>

namespace ha::web {

namespace {

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Also -1 for "=", so padding passes only where the decoder expects it.
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::optional<std::string> decodeBase64Strict(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    if (text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::uint32_t bits = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int v = 0;
            if (last && k >= 4 - padding) {
                if (c != '=')
                    return std::nullopt;
            } else if ((v = base64Value(c)) < 0) {
                return std::nullopt;
            }
            // Each group packs four 6-bit values into 24 bits; a padding character adds zero bits.
            bits = (bits << 6) | static_cast<std::uint32_t>(v);
        }
        const std::size_t bytes = last ? 3 - padding : 3;
        // Bits that no byte uses must be zero, or two texts would give one value.
        if (last && padding > 0 && (bits & ((1u << (8 * padding)) - 1)) != 0)
            return std::nullopt;
        for (std::size_t b = 0; b < bytes; ++b)
            out.push_back(static_cast<char>((bits >> (16 - 8 * b)) & 0xFF));
    }
    return out;
}

std::string encodeBase64(std::string_view in)
{
    static constexpr char kTable[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const std::size_t left = in.size() - i;
        std::uint32_t v = static_cast<unsigned char>(in[i]) << 16;
        if (left > 1)
            v |= static_cast<unsigned char>(in[i + 1]) << 8;
        if (left > 2)
            v |= static_cast<unsigned char>(in[i + 2]);
        out.push_back(kTable[v >> 18 & 63]);
        out.push_back(kTable[v >> 12 & 63]);
        // One input byte left gives two "=", two bytes give one.
        out.push_back(left > 1 ? kTable[v >> 6 & 63] : '=');
        out.push_back(left > 2 ? kTable[v & 63] : '=');
    }
    return out;
}

std::optional<BasicCredentials> parseBasicAuthorization(std::string_view header)
{
    while (!header.empty() && isBlank(header.front()))
        header.remove_prefix(1);
    while (!header.empty() && isBlank(header.back()))
        header.remove_suffix(1);
    constexpr std::string_view kScheme = "basic";
    // At least one character must follow the scheme, so the blank test below never reads an empty
    // view.
    if (header.size() <= kScheme.size())
        return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (lower(header[i]) != kScheme[i])
            return std::nullopt;
    header.remove_prefix(kScheme.size());
    if (!isBlank(header.front()))
        return std::nullopt;
    while (!header.empty() && isBlank(header.front()))
        header.remove_prefix(1);

    const std::optional<std::string> decoded = decodeBase64Strict(header);
    if (!decoded)
        return std::nullopt;
    const std::size_t colon = decoded->find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    // Split at the first colon: "user:pa:ss" gives user "user" and password "pa:ss".
    return BasicCredentials{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

} // namespace ha::web
