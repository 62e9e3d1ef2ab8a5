#pragma once

#include "expr/expression_parser.h"

#include <exception>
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

}  // namespace ha::expr::testing
