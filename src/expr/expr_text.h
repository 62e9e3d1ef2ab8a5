#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ASCII-only text helpers: the language is ASCII, and other bytes (UTF-8 or
// Latin-1) are passed through unchanged so both encodings behave the same.
namespace ha::expr::text {

constexpr char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

std::string toLowerAscii(std::string_view s);

// Trims every byte <= ' ' from both ends, as the tokenizer's blank rule does.
std::string_view trimBlanks(std::string_view s);

bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Case-insensitive hash: texts equal under equalsIgnoreCase hash alike.
// Reads eight bytes at a time and folds case by setting bit 0x20 of every
// byte, so no lowered copy is built.
std::uint64_t hashIgnoreCase(std::string_view s);

}  // namespace ha::expr::text
