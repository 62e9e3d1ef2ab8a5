#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Text helpers. The language's letters are ASCII, so case folding touches
// ASCII only; any other character is a whole UTF-8 sequence, and a byte that
// is not part of one stands alone.
namespace ha::expr::text {

constexpr char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

std::string toLowerAscii(std::string_view s);

// Trims every byte <= ' ' from both ends, as the tokenizer's blank rule does.
std::string_view trimBlanks(std::string_view s);

// Length of the well-formed UTF-8 sequence starting at s[at] (1 for ASCII),
// or 0 when the bytes there are not one: a stray continuation byte, a
// truncated or overlong sequence, a surrogate or a code above U+10FFFF.
std::size_t utf8SequenceLength(std::string_view s, std::size_t at);

// `s` with every byte that is not part of a well-formed sequence replaced by
// U+FFFD, so a message quoting the user's text is always valid UTF-8.
std::string validUtf8(std::string_view s);

namespace detail {
inline constexpr std::uint64_t kFold = 0x2020202020202020ULL;

inline std::uint64_t load8(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline std::uint32_t load4(const char* p)
{
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}
}  // namespace detail

// The full byte-by-byte comparison, out of line: lookups meet it only for a
// text spelled in another case than its cache entry, or a hash collision.
bool bytesEqualIgnoreCaseSlow(const char* a, const char* b, std::size_t n);

// `a` and `b` both hold `n` bytes. Inline, as it runs on every cached lookup
// of the automation cycle, where a text is mostly compared with its own
// spelling: exact words first, folding case only when they differ. Texts up
// to 32 bytes (most conditions) take one branch-free comparison of up to
// four overlapping words.
[[gnu::always_inline]] inline bool equalsIgnoreCase(const char* a, const char* b, std::size_t n)
{
    using namespace detail;
    auto differs = [&](std::size_t at) { return load8(a + at) ^ load8(b + at); };
    std::uint64_t diff = 0;
    if (n > 32) {
        for (std::size_t i = 0; i + 8 < n && diff == 0; i += 8)
            diff = differs(i);
        diff |= differs(n - 8);
    } else if (n > 16) {
        diff = differs(0) | differs(8) | differs(n - 16) | differs(n - 8);
    } else if (n >= 8) {
        diff = differs(0) | differs(n - 8);
    } else if (n >= 4) {
        diff = (load4(a) ^ load4(b)) | (load4(a + n - 4) ^ load4(b + n - 4));
    } else {
        return bytesEqualIgnoreCaseSlow(a, b, n);
    }
    return diff == 0 || bytesEqualIgnoreCaseSlow(a, b, n);
}

inline bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && equalsIgnoreCase(a.data(), b.data(), a.size());
}

// Case-insensitive hash: texts equal under equalsIgnoreCase hash alike.
// Reads eight bytes at a time and folds case by setting bit 0x20 of every
// byte (texts equal ignoring case stay equal; the compare tells the rest
// apart), so no lowered copy is built. Each word gets its own odd multiplier;
// the products are independent, so they run in parallel. The top bits of
// the sum depend on every byte; callers index by them, so no final mix.
// Reads may overlap (the last word ends at the last byte): hashing a byte
// twice is harmless, and texts up to 32 bytes need no loop.
[[gnu::always_inline]] inline std::uint64_t hashIgnoreCase(std::string_view s)
{
    using namespace detail;
    constexpr std::uint64_t kM0 = 0x9E3779B97F4A7C15ULL;
    constexpr std::uint64_t kM1 = 0xC2B2AE3D27D4EB4FULL;
    constexpr std::uint64_t kM2 = 0x165667B19E3779F9ULL;
    constexpr std::uint64_t kM3 = 0xD6E8FEB86659FD93ULL;
    const char* p = s.data();
    const std::size_t n = s.size();
    const std::uint64_t acc = n * 0xFF51AFD7ED558CCDULL;
    auto word = [&](std::size_t at) { return load8(p + at) | kFold; };
    if (n > 32) {
        constexpr std::uint64_t kStep = 0x6A09E667F3BCC908ULL;  // even: keeps the multiplier odd
        std::uint64_t sum = acc;
        std::uint64_t mul = kM0;
        for (std::size_t at = 0; at + 8 < n; at += 8, mul += kStep)
            sum += word(at) * mul;
        return sum + word(n - 8) * mul;
    }
    if (n > 16)
        return acc + word(0) * kM0 + word(8) * kM1 + word(n - 16) * kM2 + word(n - 8) * kM3;
    if (n >= 8)
        return acc + word(0) * kM0 + word(n - 8) * kM1;
    std::uint64_t w = 0;
    if (n >= 4)  // two four-byte reads cover 4..7 bytes
        w = load4(p) | (std::uint64_t{load4(p + n - 4)} << 32);
    else if (n > 0)
        w = std::uint64_t{static_cast<unsigned char>(p[0])} | std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8
            | std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
    return acc + (w | kFold) * kM0;
}

}  // namespace ha::expr::text
