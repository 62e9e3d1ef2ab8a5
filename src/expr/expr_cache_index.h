#pragma once

#include "expr/expr_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ha::expr {

// Hash index over the cache entries: open addressing, case-insensitive.
// Looking a text up allocates nothing. The home slot comes from the top bits
// of the hash, which mix every input byte, so the hash needs no final mix.
class ExpressionIndex {
public:
    // Index of the entry whose text equals `text` (not empty) ignoring case,
    // or -1.
    // Inlined into AddExpression's callers with it.
    [[gnu::always_inline]] int find(std::string_view text, std::uint64_t hash) const
    {
        for (std::size_t i = hash >> shift_;; i = (i + 1) & mask_) {
            const Slot& s = table_[i];
            // An empty slot has size 0, which no looked-up text has.
            if (s.hash == hash && s.size == text.size() && text::equalsIgnoreCase(s.text, text.data(), text.size()))
                return s.index;
            if (s.index < 0)
                return -1;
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
    void resize(std::size_t slotCount);

    // Until the first insert the table is two shared empty slots, so find()
    // needs no emptiness test and constructing allocates nothing.
    static const Slot kEmptyTable[2];

    std::vector<Slot> slots_;
    const Slot* table_ = kEmptyTable;
    std::size_t mask_ = 1;
    unsigned shift_ = 63;
    std::size_t used_ = 0;
};

}  // namespace ha::expr
