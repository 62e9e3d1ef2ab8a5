#pragma once

#include "expr/expr_compile_scope.h"
#include "expr/expr_word.h"

#include <string_view>
#include <vector>

namespace ha::expr {

struct Separators {
    char decimal = '.';
    char argument = ',';
    char hex = '$';
};

// Splits a lowered text into words. Numbers and strings become constants
// owned by the scope; unknown names become generated variables.
// Throws EConvertError for a malformed number.
std::vector<TExprWord*> tokenize(std::string_view lowered, const Separators& seps, CompileScope& scope);

}  // namespace ha::expr
