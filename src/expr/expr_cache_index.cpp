#include "expr/expr_cache_index.h"

#include "expr/expr_text.h"

namespace ha::expr {

void ExpressionIndex::insert(std::string_view text, std::uint64_t hash, int entryIndex)
{
    // Keep at most half the slots used so probes stay short.
    if ((used_ + 1) * 2 > slots_.size())
        grow();
    place(Slot{hash, text.data(), static_cast<std::uint32_t>(text.size()), entryIndex});
}

void ExpressionIndex::place(const Slot& slot)
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots_[i].index >= 0)
        i = (i + 1) & mask;
    slots_[i] = slot;
    ++used_;
}

void ExpressionIndex::grow()
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    used_ = 0;
    for (const Slot& s : old) {
        if (s.index >= 0)
            place(s);
    }
}

void ExpressionIndex::clear()
{
    slots_.clear();
    used_ = 0;
}

}  // namespace ha::expr
