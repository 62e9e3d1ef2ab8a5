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

inline bool bytesEqualIgnoreCase(const char* a, const char* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}
}  // namespace detail

// Inline: these run on every cached lookup of the automation cycle.
// `a` and `b` both hold `n` bytes.
inline bool equalsIgnoreCase(const char* a, const char* b, std::size_t n)
{
    using namespace detail;
    if (n < 8)
        return bytesEqualIgnoreCase(a, b, n);
    // Eight bytes at a time; the hot path compares a text with itself.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (load8(a + i) != load8(b + i) && !bytesEqualIgnoreCase(a + i, b + i, 8))
            return false;
    }
    if (i < n) {
        const std::size_t last = n - 8;  // overlaps bytes already compared
        if (load8(a + last) != load8(b + last) && !bytesEqualIgnoreCase(a + last, b + last, 8))
            return false;
    }
    return true;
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
