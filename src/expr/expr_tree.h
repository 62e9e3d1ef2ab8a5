#pragma once

#include "expr/expr_compile_scope.h"
#include "expr/expr_word.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ha::expr {

// Turns a checked token list into an operator tree, then folds constants
// and links the tree into the evaluation chain. Owns every record it makes
// until link() copies the chain out.
class TreeBuilder {
public:
    TreeBuilder(const std::vector<TExprWord*>& tokens, std::string_view text);

    TExpressionRec* build();
    // Every record needs an argument in each of its first NFunctionArg places.
    void checkArguments(const TExpressionRec* root) const;
    // ":=" writes only into a variable; any other left side just gives y.
    void bindAssignments(TExpressionRec* root) const;
    // Replaces every subtree that cannot vary by one constant.
    TExpressionRec* fold(TExpressionRec* root, CompileScope& scope);
    // The chain in evaluation order; Args point into the returned vector,
    // whose buffer does not move when the vector is moved.
    std::vector<TExpressionRec> link(TExpressionRec* root) const;

private:
    struct Built {
        TExpressionRec* rec;
        int height;
    };

    Built build(std::size_t lo, std::size_t hi, int depth);
    TExpressionRec* newRecord();
    void EraseExtraBrackets(std::size_t& lo, std::size_t& hi) const;
    std::size_t matchingBracket(std::size_t open, std::size_t hi) const;
    std::size_t NextOper(std::size_t start, std::size_t hi) const;
    std::size_t buildFunctionArgs(TExpressionRec* rec, int& place, int& height, std::size_t open, std::size_t hi,
                                  int depth);
    void putArg(TExpressionRec* rec, int& place, int& height, Built arg) const;
    void takeWord(TExpressionRec* rec, TExprWord* word) const;

    const std::vector<TExprWord*>& tokens_;
    std::vector<std::size_t> match_;  // closing bracket of each "(", or none
    std::string text_;
    std::vector<std::unique_ptr<TExpressionRec>> arena_;
};

}  // namespace ha::expr
