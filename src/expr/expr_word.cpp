#include "expr/expr_word.h"

#include "expr/expr_errors.h"
#include "expr/expr_number.h"
#include "expr/expr_text.h"

#include <limits>

namespace ha::expr {

std::string listIndexError(long long index)
{
    return "List index out of bounds (" + std::to_string(index) + ")";
}

void ValueCopy(TExpressionRec& rec) { rec.Res = *rec.Args[0]; }

TExprWord::TExprWord(std::string_view name, TDoubleFunc func)
    : Name(text::toLowerAscii(name)), DoubleFunc(func)
{
}

TDoubleConstant::TDoubleConstant(std::string_view name, std::string_view text, char decimalSeparator)
    : TExprWord(name, &ValueCopy),
      Value(text.empty() ? std::numeric_limits<double>::quiet_NaN() : parseDecimal(text, decimalSeparator))
{
}

TDoubleConstant::TDoubleConstant(std::string_view name, double value) : TExprWord(name, &ValueCopy), Value(value) {}

TGeneratedVariable::TGeneratedVariable(std::string_view name)
    : TDoubleConstant(name, std::numeric_limits<double>::quiet_NaN())
{
}

TDoubleVariable::TDoubleVariable(std::string_view name, double* value) : TExprWord(name, &ValueCopy), value_(value) {}

namespace {
std::string_view withoutQuotes(std::string_view s)
{
    if (s.size() >= 2 && s.front() == '\'' && s.back() == '\'')
        return s.substr(1, s.size() - 2);
    return s;
}
}  // namespace

TStringConstant::TStringConstant(std::string_view name, std::string_view value)
    : TExprWord(name, &ValueCopy)
{
    // An unterminated 'text runs to the end: only the opening quote goes.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        Value = value.substr(1, value.size() - 2);
    else if (!value.empty() && value.front() == '\'')
        Value = value.substr(1);
    else
        Value = value;
}

TStringVariable::TStringVariable(std::string_view name, std::string* value)
    : TExprWord(name, &ValueCopy), value_(value)
{
}

std::string_view TStringVariable::AsString() const { return value_ ? withoutQuotes(*value_) : std::string_view{}; }

TFunction::TFunction(std::string_view name, TDoubleFunc func, int nArgs, bool isOper, int operPrec)
    : TExprWord(name, func), isOper_(isOper), operPrec_(operPrec), nArgs_(nArgs)
{
    if (nArgs > kMaxArgs)
        throw EParserException(msg::kTooManyArguments);
    if (nArgs < 0)
        throw EParserException("Negative number of arguments");
}

namespace {

void CompareStrings(TExpressionRec& rec)
{
    rec.Res = static_cast<const TLogicalStringOper*>(rec.ExprWord)->Compare() ? 1.0 : 0.0;
}

TOper operFromName(std::string_view name)
{
    if (name == "=")
        return TOper::op_eq;
    if (name == ">")
        return TOper::op_gt;
    if (name == "<")
        return TOper::op_lt;
    if (name == ">=")
        return TOper::op_ge;
    if (name == "<=")
        return TOper::op_le;
    if (name == "in")
        return TOper::op_in;
    throw EParserException(std::string(name) + msg::kInvalidStringOperand);
}

bool isOneOf(std::string_view left, std::string_view list)
{
    for (;;) {
        const auto comma = list.find(',');
        if (list.substr(0, comma) == left)
            return true;
        if (comma == std::string_view::npos)
            return false;
        list.remove_prefix(comma + 1);
    }
}

}  // namespace

TLogicalStringOper::TLogicalStringOper(std::string_view operName, TExprWord* left, TExprWord* right)
    : TExprWord(operName, &CompareStrings), Oper(operFromName(text::toLowerAscii(operName))), Left(left), Right(right)
{
}

bool TLogicalStringOper::CanVary() const { return Left->CanVary() || Right->CanVary(); }

bool TLogicalStringOper::Compare() const
{
    const std::string_view l = Left->AsString();
    const std::string_view r = Right->AsString();
    // string_view compares bytes as unsigned character codes.
    switch (Oper) {
    case TOper::op_eq: return l == r;
    case TOper::op_gt: return l > r;
    case TOper::op_lt: return l < r;
    case TOper::op_ge: return l >= r;
    case TOper::op_le: return l <= r;
    case TOper::op_in: return l == r || isOneOf(l, r);
    }
    return false;
}

int operPrecOf(const TExprWord* word)
{
    const auto* f = dynamic_cast<const TFunction*>(word);
    return f ? f->OperPrec() : 0;
}

}  // namespace ha::expr
