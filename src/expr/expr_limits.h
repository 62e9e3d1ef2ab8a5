#pragma once

#include <cstddef>

namespace ha::expr {

// Input bounds: compiling recurses over brackets and the operator tree, so
// both are limited to keep the stack safe whatever text arrives.
inline constexpr std::size_t kMaxExpressionLength = 10000;
inline constexpr int kMaxNesting = 500;

}  // namespace ha::expr
