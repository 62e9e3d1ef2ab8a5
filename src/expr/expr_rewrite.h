#pragma once

#include "expr/expr_compile_scope.h"
#include "expr/expr_word.h"

#include <vector>

namespace ha::expr {

// Checks the token list and rewrites it in place: bracket balance, unary
// signs, repeated "not", operand/bracket adjacency, integer powers, string
// comparisons. Throws EParserException with the user-facing text.
void checkAndRewrite(std::vector<TExprWord*>& tokens, char decimalSeparator, CompileScope& scope);

}  // namespace ha::expr
