#pragma once

#include "expr/expr_text.h"

#include <stdexcept>
#include <string>

namespace ha::expr {

// Messages may quote the user's text, which may be any bytes; every message
// is kept valid UTF-8 for the log, the status bar and the web.

// Compile-time and usage errors of the parser itself (bad syntax, unknown
// function, non-boolean entry). The message is the text shown to the user.
class EParserException : public std::runtime_error {
public:
    explicit EParserException(const std::string& message) : std::runtime_error(text::validUtf8(message)) {}
};

// Arithmetic faults (division by zero, invalid operation, overflow). Raised
// explicitly because C++ would otherwise return inf/NaN or trap silently.
class EMathError : public std::runtime_error {
public:
    explicit EMathError(const std::string& message) : std::runtime_error(text::validUtf8(message)) {}
};

// A number written in the text that cannot be converted.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(text::validUtf8(message)) {}
};

namespace msg {
inline constexpr const char* kDivisionByZero = "Division by zero";
inline constexpr const char* kFloatDivisionByZero = "Floating point division by zero";
inline constexpr const char* kInvalidOperation = "Invalid floating point operation";
inline constexpr const char* kOverflow = "Floating point overflow";
inline constexpr const char* kIntegerOverflow = "Integer overflow";
inline constexpr const char* kNotBoolean = "Expression is not boolean";
inline constexpr const char* kTooManyArguments = "Too many arguments";
inline constexpr const char* kTooFewArguments = "Syntax error: function or operand has too few arguments";
inline constexpr const char* kUnequalBrackets = "Unequal brackets";
inline constexpr const char* kEmptyBrackets = "Empty brackets ()";
inline constexpr const char* kMissingBetweenBrackets = "Missing operand between )(";
inline constexpr const char* kMissingAfterBracket = "Missing operand between ) and constant/variable";
inline constexpr const char* kMissingBeforeBracket = "Missing operand between constant/variable and (";
inline constexpr const char* kTwoValues = " two space limited variables/constants";
inline constexpr const char* kUnknownFunction = " is an unknown function";
inline constexpr const char* kInvalidStringOperand = " is not a valid string operand";
inline constexpr const char* kStringOutsideComparison = " is a string outside a comparison";
inline constexpr const char* kSyntaxError = "Syntax error in expression ";
inline constexpr const char* kCannotReplace = "Cannot replace variable/function NFuntionArg doesn't match";
inline constexpr const char* kCannotReplaceKind =
    "Cannot replace variable/function: compiled expressions use it as another kind";
inline constexpr const char* kTooLong = "Expression is too long";
inline constexpr const char* kTooDeep = "Expression is nested too deeply";
}  // namespace msg

std::string listIndexError(long long index);

}  // namespace ha::expr
