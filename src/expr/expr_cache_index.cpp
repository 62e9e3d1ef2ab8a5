#include "expr/expr_cache_index.h"

#include "expr/expr_text.h"

namespace ha::expr {

int ExpressionIndex::find(std::string_view text, std::uint64_t hash, const std::vector<CompiledEntry>& entries) const
{
    if (slots_.empty())
        return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.index < 0)
            return -1;
        if (s.hash == hash && text::equalsIgnoreCase(entries[static_cast<std::size_t>(s.index)].Text, text))
            return s.index;
    }
}

void ExpressionIndex::insert(std::uint64_t hash, int entryIndex)
{
    // Keep at most half the slots used so probes stay short.
    if ((used_ + 1) * 2 > slots_.size())
        grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].index >= 0)
        i = (i + 1) & mask;
    slots_[i] = Slot{hash, entryIndex};
    ++used_;
}

void ExpressionIndex::grow()
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    used_ = 0;
    for (const Slot& s : old) {
        if (s.index >= 0)
            insert(s.hash, s.index);
    }
}

void ExpressionIndex::clear()
{
    slots_.clear();
    used_ = 0;
}

}  // namespace ha::expr
