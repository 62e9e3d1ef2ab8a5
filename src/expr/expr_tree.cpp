#include "expr/expr_tree.h"

#include "expr/expr_errors.h"
#include "expr/expr_limits.h"
#include "expr/expr_math.h"

#include <algorithm>
#include <functional>

namespace ha::expr {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool isLeft(const TExprWord* w) { return w->VarType() == TVarType::vtLeftBracket; }
bool isRight(const TExprWord* w) { return w->VarType() == TVarType::vtRightBracket; }
bool isComma(const TExprWord* w) { return w->VarType() == TVarType::vtComma; }

int argCount(const TExpressionRec* rec) { return TreeWalk::argCount(rec); }

bool isVariableRec(const TExpressionRec* rec) { return rec->ExprWord->isVariable(); }
bool noLeaf(const TExpressionRec*) { return false; }

bool isAssignable(TExprWord* w)
{
    return w->isVariable() && w->CanVary() && w->VarType() == TVarType::vtDouble && w->AsPointer() != nullptr;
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

void TreeBuilder::putArg(TExpressionRec* rec, int& place, TExpressionRec* arg) const
{
    // A record has four argument places; a fifth argument has nowhere to go.
    if (place >= kMaxArgs)
        throw EParserException(msg::kTooManyArguments);
    rec->ArgList[static_cast<std::size_t>(place++)] = arg;
}

void TreeBuilder::takeWord(TExpressionRec* rec, TExprWord* word) const
{
    // Brackets and separators have no value of their own.
    if (!word->DoubleFunc || isLeft(word) || isRight(word) || isComma(word))
        throw EParserException(msg::kSyntaxError + text_);
    rec->ExprWord = word;
    rec->Oper = word->DoubleFunc;
}

// The end of the function argument starting at `start`: the next argument
// separator outside brackets, or `close`.
std::size_t TreeBuilder::argumentEnd(std::size_t start, std::size_t close) const
{
    long depth = 0;
    for (std::size_t k = start; k < close; ++k) {
        const TExprWord* w = tokens_[k];
        if (isLeft(w))
            ++depth;
        else if (isRight(w))
            --depth;
        else if (depth == 0 && isComma(w))
            return k;
    }
    return close;
}

TExpressionRec* TreeBuilder::build() { return build(0, tokens_.size(), 0); }

TExpressionRec* TreeBuilder::build(std::size_t lo, std::size_t hi, int depth)
{
    if (depth > kMaxNesting)
        throw EParserException(msg::kTooDeep);
    if (lo >= hi)
        throw EParserException(listIndexError(0));
    EraseExtraBrackets(lo, hi);

    TExpressionRec* tree = nullptr;
    std::size_t iStart = lo;
    for (;;) {
        TExpressionRec* rec = newRecord();
        int place = 0;
        if (tree)
            putArg(rec, place, tree);
        if (hi - lo == 1) {
            takeWord(rec, tokens_[lo]);
            return rec;
        }
        const std::size_t j = NextOper(iStart, hi);
        if (j == hi)
            throw EParserException(msg::kSyntaxError + text_);
        TExprWord* word = tokens_[j];
        takeWord(rec, word);

        std::size_t after = j + 1;
        if (!word->IsOper()) {
            if (after >= hi || !isLeft(tokens_[after]))
                build(after, after, depth + 1);  // no argument list: fails
            // Each argument is built here rather than in a helper, so a
            // nested call costs one frame per level.
            const std::size_t close = matchingBracket(after, hi);
            if (close == kNone)
                throw EParserException(msg::kUnequalBrackets);
            for (std::size_t argStart = after + 1;;) {
                const std::size_t end = argumentEnd(argStart, close);
                putArg(rec, place, build(argStart, end, depth + 1));
                if (end == close)
                    break;
                argStart = end + 1;
            }
            after = close + 1;
        } else if (j > iStart) {
            putArg(rec, place, build(iStart, j, depth + 1));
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
            putArg(rec, place, build(after, stop, depth + 1));
        if (stop >= hi)
            return rec;
        iStart = stop;
        tree = rec;
    }
}

void TreeBuilder::checkArguments(TExpressionRec* root) const
{
    walk_.preOrder(root, [](const TExpressionRec* rec) {
        for (int i = 0; i < argCount(rec); ++i) {
            if (!rec->ArgList[static_cast<std::size_t>(i)])
                throw EParserException(msg::kTooFewArguments);
        }
    });
}

void TreeBuilder::bindAssignments(TExpressionRec* root) const
{
    walk_.preOrder(root, [](TExpressionRec* rec) {
        if (rec->Oper == &AssignStore && !isAssignable(rec->ArgList[0]->ExprWord))
            rec->Oper = &AssignValue;
    });
}

namespace {

double* valueAddress(TExprWord* w, const std::string& text)
{
    double* p = w->AsPointer();
    if (!p)
        throw EParserException(msg::kSyntaxError + text);
    return p;
}

}  // namespace

double TreeBuilder::evaluate(TExpressionRec* root) const
{
    walk_.postOrder(root, isVariableRec, [&](TExpressionRec* rec) {
        if (isVariableRec(rec))
            return;  // read through its value address by the parent
        for (int i = 0; i < argCount(rec); ++i) {
            TExpressionRec* arg = rec->ArgList[static_cast<std::size_t>(i)];
            rec->Args[static_cast<std::size_t>(i)] =
                isVariableRec(arg) ? valueAddress(arg->ExprWord, text_) : &arg->Res;
        }
        rec->Oper(*rec);
    });
    return root->Res;
}

TExpressionRec* TreeBuilder::foldedConstant(TExpressionRec* rec, CompileScope& scope)
{
    const double value = evaluate(rec);
    std::unique_ptr<TExprWord> constant;
    if (rec->ExprWord->VarType() == TVarType::vtBoolean)
        constant = std::make_unique<TBooleanConstant>("", value);
    else
        constant = std::make_unique<TDoubleConstant>("", value);
    TExpressionRec* folded = newRecord();
    takeWord(folded, scope.addConstant(std::move(constant)));
    return folded;
}

TExpressionRec* TreeBuilder::fold(TExpressionRec* root, CompileScope& scope)
{
    // The texts the automation builds hold constants only: one evaluation.
    bool anyVarying = false;
    walk_.preOrder(root, [&](const TExpressionRec* rec) { anyVarying = anyVarying || rec->ExprWord->CanVary(); });
    if (!anyVarying && !isVariableRec(root))
        return foldedConstant(root, scope);

    // Otherwise mark, bottom-up, every subtree that can vary; then fold the
    // largest subtrees that cannot, in the order of the text, so the first
    // mathematical error met is the one raised.
    std::vector<const TExpressionRec*> varying;
    std::vector<bool> argsVary;  // one flag per visited record whose parent is still to come
    walk_.postOrder(root, noLeaf, [&](const TExpressionRec* rec) {
        const std::size_t args = static_cast<std::size_t>(argCount(rec));
        bool vary = rec->ExprWord->CanVary();
        for (std::size_t k = argsVary.size() - args; k < argsVary.size(); ++k)
            vary = vary || argsVary[k];
        argsVary.resize(argsVary.size() - args);
        argsVary.push_back(vary);
        if (vary)
            varying.push_back(rec);
    });
    std::sort(varying.begin(), varying.end(), std::less<>());
    auto varies = [&](const TExpressionRec* rec) { return std::binary_search(varying.begin(), varying.end(), rec, std::less<>()); };
    std::vector<TExpressionRec**> slots{&root};
    while (!slots.empty()) {
        TExpressionRec** slot = slots.back();
        slots.pop_back();
        TExpressionRec* rec = *slot;
        if (!isVariableRec(rec) && !varies(rec)) {
            *slot = foldedConstant(rec, scope);
            continue;
        }
        for (int i = argCount(rec); i-- > 0;)
            slots.push_back(&rec->ArgList[static_cast<std::size_t>(i)]);
    }
    return root;
}

std::vector<TExpressionRec> TreeBuilder::link(TExpressionRec* root) const
{
    std::vector<TExpressionRec> chain;
    if (isVariableRec(root)) {
        TExpressionRec only = *root;
        only.Args = {};
        only.Args[0] = valueAddress(root->ExprWord, text_);
        only.ArgList = {};
        only.Next = nullptr;
        chain.push_back(only);
        return chain;
    }
    // Arguments come before their record; each record's Args point at the
    // copies of its arguments, taken from the stack of copies made so far.
    std::size_t records = 0;
    walk_.postOrder(root, isVariableRec, [&](const TExpressionRec* rec) { records += isVariableRec(rec) ? 0 : 1; });
    chain.reserve(records);  // no reallocation: addresses stay
    std::vector<TExpressionRec*> linked;
    walk_.postOrder(root, isVariableRec, [&](TExpressionRec* rec) {
        if (isVariableRec(rec))
            return;
        const int n = argCount(rec);
        std::size_t fromStack = 0;
        for (int i = 0; i < n; ++i)
            fromStack += isVariableRec(rec->ArgList[static_cast<std::size_t>(i)]) ? 0 : 1;
        std::size_t next = linked.size() - fromStack;
        for (int i = 0; i < n; ++i) {
            TExpressionRec* arg = rec->ArgList[static_cast<std::size_t>(i)];
            rec->Args[static_cast<std::size_t>(i)] =
                isVariableRec(arg) ? valueAddress(arg->ExprWord, text_) : &linked[next++]->Res;
        }
        linked.resize(linked.size() - fromStack);
        TExpressionRec copy = *rec;
        copy.ArgList = {};
        copy.Next = nullptr;
        chain.push_back(copy);
        if (chain.size() > 1)
            chain[chain.size() - 2].Next = &chain.back();
        linked.push_back(&chain.back());
    });
    return chain;
}

}  // namespace ha::expr
