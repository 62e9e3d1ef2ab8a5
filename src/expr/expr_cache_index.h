#pragma once

#include "expr/expr_compiler.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ha::expr {

// Hash index over the cache entries: open addressing, case-insensitive.
// Looking a text up allocates nothing.
class ExpressionIndex {
public:
    // Index of the entry whose text equals `text` ignoring case, or -1.
    int find(std::string_view text, std::uint64_t hash, const std::vector<CompiledEntry>& entries) const;
    void insert(std::uint64_t hash, int entryIndex);
    void clear();

private:
    struct Slot {
        std::uint64_t hash = 0;
        int index = -1;
    };
    void grow();

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace ha::expr
