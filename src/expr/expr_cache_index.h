#pragma once

#include "expr/expr_text.h"

#include <cstdint>
#include <string_view>
#include <cstddef>
#include <vector>

namespace ha::expr {

// Hash index over the cache entries: open addressing, case-insensitive.
// Looking a text up allocates nothing.
class ExpressionIndex {
public:
    // Index of the entry whose text equals `text` ignoring case, or -1.
    int find(std::string_view text, std::uint64_t hash) const
    {
        if (slots_.empty())
            return -1;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.index < 0)
                return -1;
            if (s.hash == hash && text::equalsIgnoreCase(std::string_view(s.text, s.size), text))
                return s.index;
        }
    }
    // `text` must stay valid and unmoved until clear().
    void insert(std::string_view text, std::uint64_t hash, int entryIndex);
    void clear();

private:
    struct Slot {
        std::uint64_t hash = 0;
        const char* text = nullptr;
        std::uint32_t size = 0;
        int index = -1;
    };
    void place(const Slot& slot);
    void grow();

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

}  // namespace ha::expr
