#include "expr/expr_cache_index.h"

#include <bit>
#include <utility>

namespace ha::expr {

const ExpressionIndex::Slot ExpressionIndex::kEmptyTable[2] = {};

void ExpressionIndex::insert(std::string_view text, std::uint64_t hash, int entryIndex)
{
    // Keep at most half the slots used so probes stay short.
    if ((used_ + 1) * 2 > slots_.size())
        resize(slots_.empty() ? 16 : slots_.size() * 2);
    place(Slot{hash, text.data(), static_cast<std::uint32_t>(text.size()), entryIndex});
}

void ExpressionIndex::place(const Slot& slot)
{
    // Robin Hood: a newcomer takes the place of an entry nearer its home
    // slot, which moves on. This evens out probe lengths, so a text added
    // late to a crowded cache is not found more slowly than the rest.
    Slot moving = slot;
    std::size_t distance = 0;
    for (std::size_t i = moving.hash >> shift_;; i = (i + 1) & mask_, ++distance) {
        Slot& here = slots_[i];
        if (here.index < 0) {
            here = moving;
            break;
        }
        const std::size_t hereDistance = (i - (here.hash >> shift_)) & mask_;
        if (hereDistance < distance) {
            std::swap(here, moving);
            distance = hereDistance;
        }
    }
    ++used_;
}

void ExpressionIndex::resize(std::size_t slotCount)
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(slotCount, Slot{});
    table_ = slots_.data();
    mask_ = slotCount - 1;
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slotCount));
    used_ = 0;
    for (const Slot& s : old) {
        if (s.index >= 0)
            place(s);
    }
}

void ExpressionIndex::clear()
{
    slots_.clear();
    table_ = kEmptyTable;
    mask_ = 1;
    shift_ = 63;
    used_ = 0;
}

}  // namespace ha::expr
