#pragma once

#include "expr/expr_list.h"
#include "expr/expr_word.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ha::expr {

// Everything one compile creates: constants it owns and generated variables
// it adds to the shared word list. Unless committed, the destructor takes
// them all back, so a failed compile leaves nothing behind.
class CompileScope {
public:
    explicit CompileScope(TExpressList& words) : words_(words) {}
    ~CompileScope();
    CompileScope(const CompileScope&) = delete;
    CompileScope& operator=(const CompileScope&) = delete;

    TExprWord* addConstant(std::unique_ptr<TExprWord> word);
    TExprWord* find(std::string_view name) const { return words_.Find(name); }
    // A known word, or a new generated variable of that name.
    TExprWord* findOrGenerate(std::string_view name);

    // Keeps the generated variables and hands over the constants.
    std::vector<std::unique_ptr<TExprWord>> commit();

private:
    TExpressList& words_;
    std::vector<std::unique_ptr<TExprWord>> constants_;
    std::vector<std::string> generated_;
    bool committed_ = false;
};

}  // namespace ha::expr
