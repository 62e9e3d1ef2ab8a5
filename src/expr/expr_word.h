#pragma once

#include <array>
#include <string>
#include <string_view>

namespace ha::expr {

enum class TVarType { vtDouble, vtBoolean, vtString, vtLeftBracket, vtRightBracket, vtComma };

// String comparisons.
enum class TOper { op_eq, op_gt, op_lt, op_ge, op_le, op_in };

inline constexpr int kMaxArgs = 4;

struct TExpressionRec;
class TExprWord;

// Computes one record's result from the values its Args point at.
using TDoubleFunc = void (*)(TExpressionRec&);

// One step of a compiled text. Args point at the Res of earlier records or
// at the values of constants and variables; ArgList holds the argument
// subtrees while the tree is built and is not used once linked.
struct TExpressionRec {
    TDoubleFunc Oper = nullptr;
    TExpressionRec* Next = nullptr;
    double Res = 0.0;
    TExprWord* ExprWord = nullptr;
    std::array<double*, kMaxArgs> Args{};
    std::array<TExpressionRec*, kMaxArgs> ArgList{};
};

// The value-copy routine: a word using it counts as a variable.
void ValueCopy(TExpressionRec& rec);

// Every token of a compiled text is a word; names are kept in lower case.
class TExprWord {
public:
    TExprWord(std::string_view name, TDoubleFunc func);
    virtual ~TExprWord() = default;
    TExprWord(const TExprWord&) = delete;
    TExprWord& operator=(const TExprWord&) = delete;

    virtual bool IsOper() const { return false; }
    virtual std::string_view AsString() const { return {}; }
    virtual bool CanVary() const { return false; }
    virtual TVarType VarType() const { return TVarType::vtDouble; }
    virtual int NFunctionArg() const { return 0; }
    virtual double* AsPointer() { return nullptr; }

    bool isVariable() const { return DoubleFunc == &ValueCopy; }

    std::string Name;
    TDoubleFunc DoubleFunc;
};

class TDoubleConstant : public TExprWord {
public:
    // From the text of a number; an empty text gives NaN. Throws EConvertError.
    TDoubleConstant(std::string_view name, std::string_view text, char decimalSeparator);
    // CreateAsDouble.
    TDoubleConstant(std::string_view name, double value);
    double* AsPointer() override { return &Value; }
    double Value;
};

class TBooleanConstant : public TDoubleConstant {
public:
    using TDoubleConstant::TDoubleConstant;
    TVarType VarType() const override { return TVarType::vtBoolean; }
};

// An unknown name met while compiling: a variable without a value (NaN).
class TGeneratedVariable : public TDoubleConstant {
public:
    explicit TGeneratedVariable(std::string_view name);
    bool CanVary() const override { return true; }
    std::string_view AsString() const override { return StringValue; }
    TVarType VarType() const override { return Type; }
    std::string StringValue;
    TVarType Type = TVarType::vtDouble;
};

// A numeric variable whose storage belongs to the caller.
class TDoubleVariable : public TExprWord {
public:
    TDoubleVariable(std::string_view name, double* value);
    bool CanVary() const override { return true; }
    double* AsPointer() override { return value_; }

private:
    double* value_;
};

class TStringConstant : public TExprWord {
public:
    // A value written as 'text' is stored without its quotes.
    TStringConstant(std::string_view name, std::string_view value);
    TVarType VarType() const override { return TVarType::vtString; }
    std::string_view AsString() const override { return Value; }
    std::string Value;
};

// A string variable whose storage belongs to the caller.
class TStringVariable : public TExprWord {
public:
    TStringVariable(std::string_view name, std::string* value);
    TVarType VarType() const override { return TVarType::vtString; }
    bool CanVary() const override { return true; }
    std::string_view AsString() const override;

private:
    std::string* value_;
};

class TLeftBracket : public TExprWord {
public:
    using TExprWord::TExprWord;
    TVarType VarType() const override { return TVarType::vtLeftBracket; }
};

class TRightBracket : public TExprWord {
public:
    using TExprWord::TExprWord;
    TVarType VarType() const override { return TVarType::vtRightBracket; }
};

class TComma : public TExprWord {
public:
    using TExprWord::TExprWord;
    TVarType VarType() const override { return TVarType::vtComma; }
};

// Functions and operators. Throws EParserException for more than four arguments.
class TFunction : public TExprWord {
public:
    TFunction(std::string_view name, TDoubleFunc func, int nArgs, bool isOper = false, int operPrec = 0);
    bool IsOper() const override { return isOper_; }
    int NFunctionArg() const override { return nArgs_; }
    int OperPrec() const { return operPrec_; }

private:
    bool isOper_;
    int operPrec_;
    int nArgs_;
};

// Gives a new value on each evaluation, so it is never folded.
class TVaryingFunction : public TFunction {
public:
    using TFunction::TFunction;
    bool CanVary() const override { return true; }
};

class TBooleanFunction : public TFunction {
public:
    using TFunction::TFunction;
    TVarType VarType() const override { return TVarType::vtBoolean; }
};

// A comparison of two string operands, made from three tokens.
// Throws EParserException when the operator is none of the six.
class TLogicalStringOper : public TExprWord {
public:
    TLogicalStringOper(std::string_view operName, TExprWord* left, TExprWord* right);
    TVarType VarType() const override { return TVarType::vtBoolean; }
    bool CanVary() const override;
    bool Compare() const;

    TOper Oper;
    TExprWord* Left;
    TExprWord* Right;
};

// Precedence of an operator word; 0 for everything else.
int operPrecOf(const TExprWord* word);

}  // namespace ha::expr
