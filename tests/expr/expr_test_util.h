#pragma once

#include "expr/expression_parser.h"

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace ha::expr::testing {

// The result text of a text, or the error text when compiling or running fails.
inline std::string outcome(TExpressionParser& parser, std::string_view text)
{
    try {
        return parser.GetAsString(parser.AddExpression(text));
    } catch (const std::exception& e) {
        return e.what();
    }
}

// "True"/"False" from GetAsBoolean, or the error text.
inline std::string booleanOutcome(TExpressionParser& parser, std::string_view text)
{
    try {
        return parser.GetAsBoolean(parser.AddExpression(text)) ? "True" : "False";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Runs `work` on a thread of its own with a stack of `bytes` and waits for
// it; false when the thread cannot be started. Whatever overflows that stack
// crashes the process.
inline bool runWithStack(std::size_t bytes, const std::function<void()>& work)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_t thread;
    auto entry = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    const bool started = pthread_attr_setstacksize(&attr, bytes) == 0
                         && pthread_create(&thread, &attr, entry, const_cast<std::function<void()>*>(&work)) == 0;
    pthread_attr_destroy(&attr);
    return started && pthread_join(thread, nullptr) == 0;
}

// Whether `s` is well-formed UTF-8: no stray or missing continuation bytes,
// no overlong forms, no surrogates, nothing above U+10FFFF. Written apart
// from the library's own reading so each checks the other.
inline bool isValidUtf8(std::string_view s)
{
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        char32_t code = n == 1 ? lead : lead & (0x7Fu >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (c & 0x3Fu);
        }
        if (code < kSmallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

}  // namespace ha::expr::testing
