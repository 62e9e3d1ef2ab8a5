#include "expr/expr_tree.h"

#include "expr/expr_errors.h"
#include "expr/expr_limits.h"
#include "expr/expr_math.h"

#include <algorithm>

namespace ha::expr {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool isLeft(const TExprWord* w) { return w->VarType() == TVarType::vtLeftBracket; }
bool isRight(const TExprWord* w) { return w->VarType() == TVarType::vtRightBracket; }
bool isComma(const TExprWord* w) { return w->VarType() == TVarType::vtComma; }

int argCount(const TExpressionRec* rec) { return std::clamp(rec->ExprWord->NFunctionArg(), 0, kMaxArgs); }

bool canVary(const TExpressionRec* rec)
{
    if (rec->ExprWord->CanVary())
        return true;
    for (int i = 0; i < argCount(rec); ++i) {
        if (canVary(rec->ArgList[i]))
            return true;
    }
    return false;
}

bool isAssignable(TExprWord* w)
{
    return w->isVariable() && w->CanVary() && w->VarType() == TVarType::vtDouble && w->AsPointer() != nullptr;
}

std::size_t countLinked(const TExpressionRec* rec)
{
    if (rec->ExprWord->isVariable())
        return 0;
    std::size_t n = 1;
    for (int i = 0; i < argCount(rec); ++i)
        n += countLinked(rec->ArgList[i]);
    return n;
}

}  // namespace

TreeBuilder::TreeBuilder(const std::vector<TExprWord*>& tokens, std::string_view text)
    : tokens_(tokens), match_(tokens.size(), kNone), text_(text)
{
    // Matching once up front keeps bracket peeling linear on long texts.
    std::vector<std::size_t> open;
    for (std::size_t k = 0; k < tokens_.size(); ++k) {
        if (isLeft(tokens_[k])) {
            open.push_back(k);
        } else if (isRight(tokens_[k]) && !open.empty()) {
            match_[open.back()] = k;
            open.pop_back();
        }
    }
}

TExpressionRec* TreeBuilder::newRecord()
{
    arena_.push_back(std::make_unique<TExpressionRec>());
    return arena_.back().get();
}

std::size_t TreeBuilder::matchingBracket(std::size_t open, std::size_t hi) const
{
    const std::size_t close = match_[open];
    return close < hi ? close : kNone;
}

void TreeBuilder::EraseExtraBrackets(std::size_t& lo, std::size_t& hi) const
{
    while (hi - lo >= 2 && isLeft(tokens_[lo]) && matchingBracket(lo, hi) == hi - 1) {
        ++lo;
        --hi;
    }
}

// The first word taking arguments at bracket depth 0 counted from `start`.
std::size_t TreeBuilder::NextOper(std::size_t start, std::size_t hi) const
{
    long depth = 0;
    for (std::size_t k = start; k < hi; ++k) {
        const TExprWord* w = tokens_[k];
        if (depth == 0 && w->NFunctionArg() > 0)
            return k;
        if (isLeft(w))
            ++depth;
        else if (isRight(w))
            --depth;
    }
    return hi;
}

void TreeBuilder::putArg(TExpressionRec* rec, int& place, int& height, Built arg) const
{
    // A record has four argument places; a fifth argument has nowhere to go.
    if (place >= kMaxArgs)
        throw EParserException(msg::kTooManyArguments);
    rec->ArgList[static_cast<std::size_t>(place++)] = arg.rec;
    height = std::max(height, arg.height + 1);
    if (height > kMaxNesting)
        throw EParserException(msg::kTooDeep);
}

void TreeBuilder::takeWord(TExpressionRec* rec, TExprWord* word) const
{
    // Brackets and separators have no value of their own.
    if (!word->DoubleFunc || isLeft(word) || isRight(word) || isComma(word))
        throw EParserException(msg::kSyntaxError + text_);
    rec->ExprWord = word;
    rec->Oper = word->DoubleFunc;
}

std::size_t TreeBuilder::buildFunctionArgs(TExpressionRec* rec, int& place, int& height, std::size_t open,
                                           std::size_t hi, int depth)
{
    const std::size_t close = matchingBracket(open, hi);
    if (close == kNone)
        throw EParserException(msg::kUnequalBrackets);
    std::size_t argStart = open + 1;
    long d = 0;
    for (std::size_t k = open; k < close; ++k) {
        const TExprWord* w = tokens_[k];
        if (isLeft(w))
            ++d;
        else if (isRight(w))
            --d;
        else if (d == 1 && isComma(w)) {
            putArg(rec, place, height, build(argStart, k, depth + 1));
            argStart = k + 1;
        }
    }
    putArg(rec, place, height, build(argStart, close, depth + 1));
    return close + 1;
}

TExpressionRec* TreeBuilder::build() { return build(0, tokens_.size(), 0).rec; }

TreeBuilder::Built TreeBuilder::build(std::size_t lo, std::size_t hi, int depth)
{
    if (depth > kMaxNesting)
        throw EParserException(msg::kTooDeep);
    if (lo >= hi)
        throw EParserException(listIndexError(0));
    EraseExtraBrackets(lo, hi);

    Built tree{nullptr, 0};
    std::size_t iStart = lo;
    for (;;) {
        TExpressionRec* rec = newRecord();
        int place = 0;
        int height = 1;
        if (tree.rec)
            putArg(rec, place, height, tree);
        if (hi - lo == 1) {
            takeWord(rec, tokens_[lo]);
            return {rec, height};
        }
        const std::size_t j = NextOper(iStart, hi);
        if (j == hi)
            throw EParserException(msg::kSyntaxError + text_);
        TExprWord* word = tokens_[j];
        takeWord(rec, word);

        std::size_t after = j + 1;
        if (!word->IsOper()) {
            if (after < hi && isLeft(tokens_[after]))
                after = buildFunctionArgs(rec, place, height, after, hi, depth);
            else
                build(after, after, depth + 1);  // no argument list: fails
        } else if (j > iStart) {
            putArg(rec, place, height, build(iStart, j, depth + 1));
        }

        // The right operand runs up to the next operator that binds no tighter.
        const int prec = operPrecOf(word);
        std::size_t stop = after;
        while (stop < hi) {
            stop = NextOper(stop, hi);
            if (stop == hi || operPrecOf(tokens_[stop]) >= prec)
                break;
            ++stop;
        }
        if (stop > after)
            putArg(rec, place, height, build(after, stop, depth + 1));
        if (stop >= hi)
            return {rec, height};
        iStart = stop;
        tree = {rec, height};
    }
}

void TreeBuilder::checkArguments(const TExpressionRec* rec) const
{
    for (int i = 0; i < argCount(rec); ++i) {
        if (!rec->ArgList[i])
            throw EParserException(msg::kTooFewArguments);
        checkArguments(rec->ArgList[i]);
    }
}

void TreeBuilder::bindAssignments(TExpressionRec* rec) const
{
    if (rec->Oper == &AssignStore && !isAssignable(rec->ArgList[0]->ExprWord))
        rec->Oper = &AssignValue;
    for (int i = 0; i < argCount(rec); ++i)
        bindAssignments(rec->ArgList[i]);
}

namespace {

double* valueAddress(TExprWord* w, const std::string& text)
{
    double* p = w->AsPointer();
    if (!p)
        throw EParserException(msg::kSyntaxError + text);
    return p;
}

double evaluateTree(TExpressionRec* rec, const std::string& text)
{
    for (int i = 0; i < argCount(rec); ++i) {
        TExpressionRec* arg = rec->ArgList[i];
        if (arg->ExprWord->isVariable()) {
            rec->Args[i] = valueAddress(arg->ExprWord, text);
        } else {
            evaluateTree(arg, text);
            rec->Args[i] = &arg->Res;
        }
    }
    rec->Oper(*rec);
    return rec->Res;
}

}  // namespace

TExpressionRec* TreeBuilder::fold(TExpressionRec* rec, CompileScope& scope)
{
    if (!rec->ExprWord->isVariable() && !canVary(rec)) {
        const double value = evaluateTree(rec, text_);
        std::unique_ptr<TExprWord> constant;
        if (rec->ExprWord->VarType() == TVarType::vtBoolean)
            constant = std::make_unique<TBooleanConstant>("", value);
        else
            constant = std::make_unique<TDoubleConstant>("", value);
        TExpressionRec* folded = newRecord();
        takeWord(folded, scope.addConstant(std::move(constant)));
        return folded;
    }
    for (int i = 0; i < argCount(rec); ++i)
        rec->ArgList[i] = fold(rec->ArgList[i], scope);
    return rec;
}

namespace {

TExpressionRec* linkInto(TExpressionRec* rec, std::vector<TExpressionRec>& out, const std::string& text)
{
    for (int i = 0; i < argCount(rec); ++i) {
        TExpressionRec* arg = rec->ArgList[i];
        if (arg->ExprWord->isVariable())
            rec->Args[i] = valueAddress(arg->ExprWord, text);
        else
            rec->Args[i] = &linkInto(arg, out, text)->Res;
    }
    TExpressionRec linked = *rec;
    linked.ArgList = {};
    linked.Next = nullptr;
    out.push_back(linked);  // capacity was reserved: earlier addresses stay
    if (out.size() > 1)
        out[out.size() - 2].Next = &out.back();
    return &out.back();
}

}  // namespace

std::vector<TExpressionRec> TreeBuilder::link(TExpressionRec* root) const
{
    std::vector<TExpressionRec> chain;
    if (root->ExprWord->isVariable()) {
        TExpressionRec only = *root;
        only.Args = {};
        only.Args[0] = valueAddress(root->ExprWord, text_);
        only.ArgList = {};
        only.Next = nullptr;
        chain.push_back(only);
        return chain;
    }
    chain.reserve(countLinked(root));
    linkInto(root, chain, text_);
    return chain;
}

}  // namespace ha::expr
