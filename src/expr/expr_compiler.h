#pragma once

#include "expr/expr_list.h"
#include "expr/expr_tokenizer.h"
#include "expr/expr_word.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ha::expr {

// One cache entry: the text as passed in and its evaluation chain, with the
// constants the chain points at.
struct CompiledEntry {
    std::string Text;
    std::uint64_t Hash = 0;
    std::vector<TExpressionRec> Chain;
    std::vector<std::unique_ptr<TExprWord>> Constants;
    bool IsBoolean = false;
};

// Compiles a text. On failure throws and leaves `words` exactly as it was.
CompiledEntry compileExpression(std::string_view text, TExpressList& words, const Separators& seps, bool optimize);

}  // namespace ha::expr
