#include "expr/expr_rewrite.h"

#include "expr/expr_errors.h"

#include <memory>
#include <string>

namespace ha::expr {

namespace {

using Tokens = std::vector<TExprWord*>;

bool isLeft(const TExprWord* w) { return w->VarType() == TVarType::vtLeftBracket; }
bool isRight(const TExprWord* w) { return w->VarType() == TVarType::vtRightBracket; }
bool isComma(const TExprWord* w) { return w->VarType() == TVarType::vtComma; }
bool named(const TExprWord* w, const char* name) { return w->Name == name; }
bool isSign(const TExprWord* w) { return named(w, "-") || named(w, "+"); }

TExprWord* requireWord(CompileScope& scope, const char* name)
{
    TExprWord* w = scope.find(name);
    if (!w)
        throw EParserException(std::string(name) + msg::kUnknownFunction);
    return w;
}

void checkBalance(const Tokens& t)
{
    long depth = 0;
    for (const TExprWord* w : t) {
        if (isLeft(w))
            ++depth;
        else if (isRight(w))
            --depth;
    }
    if (depth != 0)
        throw EParserException(msg::kUnequalBrackets);
}

void erase(Tokens& t, std::size_t from, std::size_t to)
{
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(from), t.begin() + static_cast<std::ptrdiff_t>(to));
}

// A "-" or "+" where no left operand can stand is a sign; a run of signs
// becomes one "-@" or "+@".
bool rewriteSign(Tokens& t, std::size_t p, CompileScope& scope)
{
    if (!isSign(t[p]))
        return false;
    const TExprWord* prev = p > 0 ? t[p - 1] : nullptr;
    if (prev && !isComma(prev) && !isLeft(prev) && !(prev->IsOper() && prev->NFunctionArg() == 2))
        return false;
    std::size_t q = p;
    int minus = 0;
    while (q < t.size() && isSign(t[q])) {
        if (named(t[q], "-"))
            ++minus;
        ++q;
    }
    t[p] = requireWord(scope, minus % 2 ? "-@" : "+@");
    erase(t, p + 1, q);
    return true;
}

// "not not" cancels where a "not" starts an operand. Returns true when the
// whole run was removed, so the token now at p needs looking at again.
bool collapseNots(Tokens& t, std::size_t p)
{
    if (!named(t[p], "not"))
        return false;
    const TExprWord* prev = p > 0 ? t[p - 1] : nullptr;
    if (prev && !isLeft(prev) && !prev->IsOper())
        return false;
    std::size_t q = p;
    while (q < t.size() && named(t[q], "not"))
        ++q;
    if ((q - p) % 2 == 0) {
        erase(t, p, q);
        return true;
    }
    erase(t, p + 1, q);
    return false;
}

void checkNeighbours(const Tokens& t, std::size_t p)
{
    const TExprWord* w = t[p];
    const TExprWord* next = p + 1 < t.size() ? t[p + 1] : nullptr;
    const TExprWord* prev = p > 0 ? t[p - 1] : nullptr;
    if (w->isVariable() && next && next->isVariable())
        throw EParserException(w->Name + msg::kTwoValues);
    if (dynamic_cast<const TGeneratedVariable*>(w) && next && isLeft(next))
        throw EParserException(w->Name + msg::kUnknownFunction);
    if (isLeft(w) && (!next || isRight(next)))
        throw EParserException(msg::kEmptyBrackets);
    if (isRight(w) && next && isLeft(next))
        throw EParserException(msg::kMissingBetweenBrackets);
    if (isRight(w) && next && next->isVariable())
        throw EParserException(msg::kMissingAfterBracket);
    if (isLeft(w) && prev && prev->isVariable())
        throw EParserException(msg::kMissingBeforeBracket);
}

// "x ^ 3" with a whole number written in the text is an integer power.
void rewriteIntegerPower(Tokens& t, std::size_t p, char decimalSeparator, CompileScope& scope)
{
    if (!named(t[p], "^") || p + 1 >= t.size())
        return;
    const auto* c = dynamic_cast<const TDoubleConstant*>(t[p + 1]);
    if (!c || dynamic_cast<const TGeneratedVariable*>(c))
        return;
    if (c->Name.find(decimalSeparator) == std::string::npos)
        t[p] = requireWord(scope, "^@");
}

void makeStringComparisons(Tokens& t, CompileScope& scope)
{
    for (std::size_t p = t.size() < 3 ? 0 : t.size() - 2; p-- > 0;) {
        if (p + 2 >= t.size())
            continue;
        if (t[p]->VarType() != TVarType::vtString || t[p + 2]->VarType() != TVarType::vtString)
            continue;
        t[p] = scope.addConstant(std::make_unique<TLogicalStringOper>(t[p + 1]->Name, t[p], t[p + 2]));
        erase(t, p + 1, p + 3);
    }
    // A string has no numeric value, so one left over cannot be evaluated.
    for (const TExprWord* w : t) {
        if (w->VarType() == TVarType::vtString)
            throw EParserException(w->Name + msg::kStringOutsideComparison);
    }
}

}  // namespace

void checkAndRewrite(Tokens& t, char decimalSeparator, CompileScope& scope)
{
    checkBalance(t);
    std::size_t p = 0;
    while (p < t.size()) {
        rewriteSign(t, p, scope);
        if (collapseNots(t, p))
            continue;
        checkNeighbours(t, p);
        rewriteIntegerPower(t, p, decimalSeparator, scope);
        ++p;
    }
    makeStringComparisons(t, scope);
}

}  // namespace ha::expr
