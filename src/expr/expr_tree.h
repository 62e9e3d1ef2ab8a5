#pragma once

#include "expr/expr_compile_scope.h"
#include "expr/expr_tree_walk.h"
#include "expr/expr_word.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ha::expr {

// Turns a checked token list into an operator tree, then folds constants
// and links the tree into the evaluation chain. Owns every record it makes
// until link() copies the chain out. A chain of operators such as
// 1+1+...+1 makes a tree as tall as the text is long, so every walk over the
// built tree keeps its own stack instead of recursing.
class TreeBuilder {
public:
    TreeBuilder(const std::vector<TExprWord*>& tokens, std::string_view text);

    TExpressionRec* build();
    // Every record needs an argument in each of its first NFunctionArg places.
    void checkArguments(TExpressionRec* root) const;
    // ":=" writes only into a variable; any other left side just gives y.
    void bindAssignments(TExpressionRec* root) const;
    // Replaces every subtree that cannot vary by one constant.
    TExpressionRec* fold(TExpressionRec* root, CompileScope& scope);
    // The chain in evaluation order; Args point into the returned vector,
    // whose buffer does not move when the vector is moved.
    std::vector<TExpressionRec> link(TExpressionRec* root) const;

private:
    // Recurses once per bracket level and per operand of a looser operator;
    // `depth` counts those calls. A run of operators is built in a loop.
    TExpressionRec* build(std::size_t lo, std::size_t hi, int depth);
    TExpressionRec* newRecord();
    TExpressionRec* foldedConstant(TExpressionRec* rec, CompileScope& scope);
    // Runs a subtree once, leaving its result in the root's Res.
    double evaluate(TExpressionRec* root) const;
    void EraseExtraBrackets(std::size_t& lo, std::size_t& hi) const;
    std::size_t matchingBracket(std::size_t open, std::size_t hi) const;
    std::size_t NextOper(std::size_t start, std::size_t hi) const;
    std::size_t argumentEnd(std::size_t start, std::size_t close) const;
    void putArg(TExpressionRec* rec, int& place, TExpressionRec* arg) const;
    void takeWord(TExpressionRec* rec, TExprWord* word) const;

    const std::vector<TExprWord*>& tokens_;
    std::vector<std::size_t> match_;  // closing bracket of each "(", or none
    std::string text_;
    std::vector<std::unique_ptr<TExpressionRec>> arena_;
    mutable TreeWalk walk_;
};

}  // namespace ha::expr
