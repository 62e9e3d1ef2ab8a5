#include "expr/expr_number.h"

#include "expr/expr_errors.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace ha::expr {

namespace {

// strtod obeys the process locale, which a Qt program sets from the
// environment; a private "C" locale keeps number reading fixed.
locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

[[noreturn]] void notAFloat(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double parseDecimal(std::string_view text, char decimalSeparator)
{
    // Accept exactly: digits [sep digits] [e [+|-] digits], with at least one
    // mantissa digit and exponent digits when "e" is present.
    std::string c;
    c.reserve(text.size());
    std::size_t i = 0;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        c += text[i++];
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == decimalSeparator) {
        c += '.';
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            c += text[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        notAFloat(text);
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        c += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            c += text[i++];
        std::size_t expDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            c += text[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            notAFloat(text);
    }
    if (i != text.size())
        notAFloat(text);

    errno = 0;
    char* end = nullptr;
    const double v = strtod_l(c.c_str(), &end, cLocale());
    if (end != c.c_str() + c.size())
        notAFloat(text);
    // Underflow to zero or a denormal is fine; overflow is not.
    if (errno == ERANGE && std::isinf(v))
        notAFloat(text);
    return v;
}

std::int64_t parseHex(std::string_view digits, std::string_view token)
{
    auto fail = [&]() -> std::int64_t {
        throw EConvertError("'" + std::string(token) + "' is not a valid integer value");
    };
    if (digits.empty() || digits.size() > 16)
        return fail();
    std::uint64_t v = 0;
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    if (ec != std::errc() || ptr != digits.data() + digits.size())
        return fail();
    // Sixteen digits wrap to negative as 64-bit signed integers do.
    return static_cast<std::int64_t>(v);
}

std::string formatG10(double value, char decimalSeparator)
{
    char buf[64];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 10);
    std::string out(buf, ec == std::errc() ? ptr : buf);
    if (decimalSeparator != '.') {
        for (char& ch : out) {
            if (ch == '.')
                ch = decimalSeparator;
        }
    }
    return out;
}

}  // namespace ha::expr
