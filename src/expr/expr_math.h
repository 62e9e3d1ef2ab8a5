#pragma once

#include "expr/expr_list.h"
#include "expr/expr_word.h"

#include <cstdint>

namespace ha::expr {

// Round to nearest, halves to even. NaN, infinity and values outside the
// 64-bit range raise EMathError instead of an undefined cast.
std::int64_t RoundToInt64(double x);

// ":=": stores y into the variable x points at and gives y.
void AssignStore(TExpressionRec& rec);
// ":=" whose left side is not a variable (a constant such as pi, or a
// subexpression): gives y and writes nothing.
void AssignValue(TExpressionRec& rec);

// Adds the standard words (brackets, separator, operators, functions, pi).
void defineStandardWords(TExpressList& words, char argSeparator);

}  // namespace ha::expr
