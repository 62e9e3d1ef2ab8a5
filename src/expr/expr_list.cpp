#include "expr/expr_list.h"

#include "expr/expr_text.h"

#include <algorithm>

namespace ha::expr {

namespace {
int compareIgnoreCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(text::lowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(text::lowerAscii(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
}  // namespace

bool TExpressList::Search(std::string_view name, std::size_t& index) const
{
    std::size_t lo = 0;
    std::size_t hi = items_.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const int c = compareIgnoreCase(items_[mid]->Name, name);
        if (c == 0) {
            index = mid;
            return true;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    index = lo;
    return false;
}

TExprWord* TExpressList::Find(std::string_view name) const
{
    std::size_t i = 0;
    return Search(name, i) ? items_[i].get() : nullptr;
}

bool TExpressList::Add(std::unique_ptr<TExprWord> word)
{
    std::size_t i = 0;
    if (Search(word->Name, i))
        return false;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i), std::move(word));
    return true;
}

std::unique_ptr<TExprWord> TExpressList::Detach(std::string_view name)
{
    std::size_t i = 0;
    if (!Search(name, i))
        return nullptr;
    auto word = std::move(items_[i]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    return word;
}

void TExpressList::Remove(std::string_view name) { Detach(name); }

}  // namespace ha::expr
