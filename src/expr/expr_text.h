#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// ASCII-only text helpers: the language is ASCII, and other bytes (UTF-8 or
// Latin-1) are passed through unchanged so both encodings behave the same.
namespace ha::expr::text {

constexpr char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

std::string toLowerAscii(std::string_view s);

// Trims every byte <= ' ' from both ends, as the tokenizer's blank rule does.
std::string_view trimBlanks(std::string_view s);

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
// spelling: exact words first, folding case only when they differ.
inline bool equalsIgnoreCase(const char* a, const char* b, std::size_t n)
{
    using namespace detail;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (load8(a + i) != load8(b + i))
                return bytesEqualIgnoreCaseSlow(a, b, n);
        }
        // The last eight bytes, overlapping bytes already compared.
        return load8(a + n - 8) == load8(b + n - 8) || bytesEqualIgnoreCaseSlow(a, b, n);
    }
    if (n >= 4) {  // two overlapping four-byte words cover 4..7 bytes
        return (load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4)) || bytesEqualIgnoreCaseSlow(a, b, n);
    }
    return bytesEqualIgnoreCaseSlow(a, b, n);
}

inline bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && equalsIgnoreCase(a.data(), b.data(), a.size());
}

// Case-insensitive hash: texts equal under equalsIgnoreCase hash alike.
// Reads eight bytes at a time and folds case by setting bit 0x20 of every
// byte, so no lowered copy is built. Each word gets its own odd multiplier;
// the products are independent, so they run in parallel. The top bits of
// the sum depend on every byte; callers index by them, so no final mix.
inline std::uint64_t hashIgnoreCase(std::string_view s)
{
    using namespace detail;
    constexpr std::uint64_t kStep = 0x6A09E667F3BCC908ULL;  // even: keeps the multiplier odd
    const char* p = s.data();
    const std::size_t n = s.size();
    std::uint64_t mul = 0x9E3779B97F4A7C15ULL;
    std::uint64_t acc = n * 0xC2B2AE3D27D4EB4FULL;
    if (n >= 8) {
        const char* end = p + n;
        for (; end - p >= 8; p += 8, mul += kStep)
            acc += (load8(p) | kFold) * mul;
        const std::size_t rest = static_cast<std::size_t>(end - p);
        if (rest > 0)  // the last `rest` bytes, read through the final eight
            acc += ((load8(end - 8) | kFold) >> (8 * (8 - rest))) * mul;
    } else if (n > 0) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        acc += (w | (kFold >> (8 * (8 - n)))) * mul;
    }
    return acc;
}

}  // namespace ha::expr::text
