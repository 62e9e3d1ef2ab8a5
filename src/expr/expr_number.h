#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ha::expr {

// Converts a decimal number written with the given separator ("1.5e3").
// Throws EConvertError for a malformed text or one out of double range.
double parseDecimal(std::string_view text, char decimalSeparator);

// Converts the digits after the hex prefix ("1f"); throws EConvertError,
// quoting `token`, when they are not a 64-bit hexadecimal integer.
std::int64_t parseHex(std::string_view digits, std::string_view token);

// printf "%.10g", independent of the C locale, with the given separator.
std::string formatG10(double value, char decimalSeparator);

}  // namespace ha::expr
