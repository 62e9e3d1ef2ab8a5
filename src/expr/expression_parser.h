#pragma once

// The expression evaluator: compiles texts such as "1 AND (0 OR NOT 1)" once,
// keeps them in a cache keyed by the text (case-insensitive) and evaluates
// cached entries to doubles. Every switching decision goes through it, ten
// times a second per relay, so a repeated text costs one hash lookup and a
// folded constant a single record; evaluation allocates nothing.
//
// Errors are exceptions derived from std::runtime_error: EParserException
// (syntax and usage), EMathError (division by zero, invalid operation,
// overflow) and EConvertError (malformed numbers). A failed compile leaves
// the parser exactly as it was.

#include "expr/expr_cache_index.h"
#include "expr/expr_compiler.h"
#include "expr/expr_errors.h"
#include "expr/expr_list.h"
#include "expr/expr_text.h"
#include "expr/expr_word.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ha::expr {

class TExpressionParser {
public:
    // The argument separator is ";" when the decimal separator is ",", else ",".
    explicit TExpressionParser(char decimalSeparator = '.');
    TExpressionParser(char decimalSeparator, char argSeparator);
    ~TExpressionParser();
    TExpressionParser(const TExpressionParser&) = delete;
    TExpressionParser& operator=(const TExpressionParser&) = delete;

    // Index of the text's cache entry, compiling it first when new; -1 for an
    // empty text. Makes the entry current.
    // Inlined into callers: the lookup is a hash, one probe and a compare.
    [[gnu::always_inline]] int AddExpression(std::string_view AnExpression)
    {
        if (!AnExpression.empty()) {
            const int index = index_.find(AnExpression, text::hashIgnoreCase(AnExpression));
            if (index >= 0) {
                makeCurrent(index);
                return index;
            }
        }
        return addNewExpression(AnExpression);
    }
    // AddExpression, then runs the entry; NaN for an empty text.
    double Evaluate(std::string_view AnExpression);
    double EvaluateCurrent();
    // Makes entry AIndex current and runs it; NaN for a negative index.
    double GetResults(int AIndex)
    {
        if (AIndex < 0)
            return std::numeric_limits<double>::quiet_NaN();
        if (static_cast<std::size_t>(AIndex) >= hot_.size())
            throwListIndex(AIndex);
        makeCurrent(AIndex);
        return run(hot_[static_cast<std::size_t>(AIndex)]);
    }
    // Throws "Expression is not boolean" for a numeric entry.
    [[gnu::always_inline]] bool GetAsBoolean(int AIndex)
    {
        if (AIndex < 0)
            throwNotBoolean();
        if (static_cast<std::size_t>(AIndex) >= hot_.size())
            throwListIndex(AIndex);
        const HotEntry& entry = hot_[static_cast<std::size_t>(AIndex)];
        makeCurrent(AIndex);
        // A folded boolean constant is answered from the entry alone.
        if (entry.constantTruth != ConstantTruth::none)
            return entry.constantTruth == ConstantTruth::isTrue;
        const double result = run(entry);
        if (!entry.isBoolean)
            throwNotBoolean();
        return !(result > -0.1 && result < 0.1);
    }
    // "True"/"False" for a boolean 1/0, else the value as "%.10g".
    std::string GetAsString(int AIndex);
    std::string GetAsHexadecimal(int AIndex);
    const std::string& GetExpression(int AIndex) const;
    // Records of the entry's chain that are not plain variables/constants.
    int GetExprSize(int AIndex) const;
    void ClearExpressions();

    // Define or replace words. Compiled entries using a replaced word are
    // redirected to the new one.
    void DefineVariable(std::string_view AVarName, double* AValue);
    void DefineStringVariable(std::string_view AVarName, std::string* AValue);
    void DefineFunction(std::string_view AFunctName, TDoubleFunc AFuncAddress, int NArguments);
    void ReplaceFunction(std::string_view OldName, std::unique_ptr<TExprWord> AFunction);
    void GetGeneratedVars(std::vector<TGeneratedVariable*>& AList) const;

    char HexChar() const { return seps_.hex; }
    char ArgSeparator() const { return seps_.argument; }
    char DecimalSeparator() const { return seps_.decimal; }
    int CurrentIndex() const { return currentIndex_; }
    const TExpressionRec* CurrentRec() const { return currentRec_; }
    int ExpressionCount() const { return static_cast<int>(entries_.size()); }
    const TExpressList& WordsList() const { return words_; }
    // Constants owned by compiled entries (numbers, strings, folded values).
    std::size_t ConstantCount() const;

    // Constant folding at compile time.
    bool Optimize = true;

private:
    enum class ConstantTruth : unsigned char { none, isFalse, isTrue };
    // What running an entry needs, kept in one contiguous array by index.
    struct HotEntry {
        TExpressionRec* first = nullptr;
        TExpressionRec* end = nullptr;
        const double* value = nullptr;  // set when the chain is one value copy
        bool isBoolean = false;
        // Set for a boolean chain that is one copy of a constant of its own,
        // whose record already holds the value, so running changes nothing.
        ConstantTruth constantTruth = ConstantTruth::none;
    };

    static double run(const HotEntry& entry)
    {
        if (entry.value) {
            entry.first->Res = *entry.value;
            return entry.first->Res;
        }
        for (TExpressionRec* rec = entry.first; rec != entry.end; ++rec)
            rec->Oper(*rec);
        return (entry.end - 1)->Res;
    }
    void makeCurrent(int index)
    {
        currentIndex_ = index;
        currentRec_ = hot_[static_cast<std::size_t>(index)].first;
    }
    static HotEntry hotOf(CompiledEntry& entry);
    int addNewExpression(std::string_view AnExpression);
    [[noreturn]] static void throwListIndex(int AIndex);
    [[noreturn]] static void throwNotBoolean();
    const CompiledEntry& entryAt(int AIndex) const;
    void replaceWord(std::string_view oldName, std::unique_ptr<TExprWord> word);
    bool isUsed(TExprWord* word) const;
    void redirect(TExprWord* from, TExprWord* to);

    Separators seps_;
    TExpressList words_;
    // Entries stay at one address, so the index can point at their texts.
    std::vector<std::unique_ptr<CompiledEntry>> entries_;
    std::vector<HotEntry> hot_;
    ExpressionIndex index_;
    int currentIndex_ = -1;
    const TExpressionRec* currentRec_ = nullptr;
};

}  // namespace ha::expr
