#pragma once

#include <cstddef>

namespace ha::expr {

// Input bounds. Building the tree recurses once per bracket level, and once
// per operand of a looser operator within a level; that depth is limited so
// a compile needs well under 256 KiB of stack whatever text arrives. Runs of
// operators are built in a loop and walked with explicit stacks, so their
// length is bounded only by the text's.
inline constexpr std::size_t kMaxExpressionLength = 10000;
inline constexpr int kMaxNesting = 500;

}  // namespace ha::expr
