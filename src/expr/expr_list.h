#pragma once

#include "expr/expr_word.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace ha::expr {

// The word list: owns its words, kept sorted by name (case-insensitive) and
// searched by binary search. Adding a name that is present inserts nothing.
class TExpressList {
public:
    // Found or not, and the index where the name is or would be inserted.
    bool Search(std::string_view name, std::size_t& index) const;
    TExprWord* Find(std::string_view name) const;
    // Returns false (and frees the word) when its name is already present.
    bool Add(std::unique_ptr<TExprWord> word);
    // Removes and frees the word of that name, if any.
    void Remove(std::string_view name);
    std::unique_ptr<TExprWord> Detach(std::string_view name);

    std::size_t Count() const { return items_.size(); }
    TExprWord* At(std::size_t i) const { return items_[i].get(); }

private:
    std::vector<std::unique_ptr<TExprWord>> items_;
};

}  // namespace ha::expr
