/*
 * Compiles expression texts with the shared word list and separators, and keeps each compiled
 * entry behind a unique_ptr so its address never moves. Three containers stay aligned by position:
 * entries_ holds the entries, hot_ holds the chain bounds that run() walks, and index_ maps the
 * text (case-insensitive) to its position; addNewExpression appends to all three and
 * ClearExpressions empties all three. Defining or replacing a word first checks the old word and
 * any other word already holding the new name. Then every compiled record and string comparison
 * pointing at them is redirected, the hot entries are rebuilt, and only then does the new word
 * enter the list.
 */
#include "expr/expression_parser.h"

#include "expr/expr_math.h"
#include "expr/expr_number.h"
#include "expr/expr_text.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace ha::expr {

namespace {

// Returned for an empty text or a negative index, so callers get NaN instead of an exception in
// those cases.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Replacing is only safe between words used the same way by compiled
// records: through a value address or a routine, as a number or a string.
bool sameKind(TExprWord* a, TExprWord* b)
{
    // A compiled record reads a variable through the address stored in Args, while a function
    // record calls Oper. Swapping a word for one of another kind would leave such records reading
    // or calling the wrong thing.
    return (a->AsPointer() != nullptr) == (b->AsPointer() != nullptr)
           && (a->VarType() == TVarType::vtString) == (b->VarType() == TVarType::vtString)
           && (a->DoubleFunc == nullptr) == (b->DoubleFunc == nullptr);
}

}  // namespace

// Example: ',' as decimal separator gives ';' between arguments, and '.' gives ','.
TExpressionParser::TExpressionParser(char decimalSeparator)
    : TExpressionParser(decimalSeparator, decimalSeparator == ',' ? ';' : ',')
{
}

TExpressionParser::TExpressionParser(char decimalSeparator, char argSeparator)
{
    // The two separators must differ, so a pair such as ',' and ',' is refused, since "f(1,5)"
    // could then mean either one number or two arguments.
    if ((decimalSeparator != '.' && decimalSeparator != ',') || (argSeparator != ',' && argSeparator != ';')
        || argSeparator == decimalSeparator)
        throw std::invalid_argument("Unsupported decimal or argument separator");
    // The hex prefix is always '$', and GetAsHexadecimal puts it in front of its digits.
    seps_ = Separators{decimalSeparator, argSeparator, '$'};
    defineStandardWords(words_, argSeparator);
}

TExpressionParser::~TExpressionParser() = default;

int TExpressionParser::addNewExpression(std::string_view AnExpression)
{
    // An empty text clears the current entry rather than keeping the previous one, so
    // EvaluateCurrent then returns NaN.
    if (AnExpression.empty()) {
        currentIndex_ = -1;
        currentRec_ = nullptr;
        return -1;
    }
    // Compiling comes first, so a throwing compile leaves the containers and the current entry
    // unchanged.
    auto entry = std::make_unique<CompiledEntry>(compileExpression(AnExpression, words_, seps_, Optimize));
    // Reserving both vectors before index_ is changed keeps the push_backs below from
    // reallocating, so an index insert is never left without its entry.
    entries_.reserve(entries_.size() + 1);
    hot_.reserve(hot_.size() + 1);
    // The new entry's position is the current size, the same slot it takes in both entries_ and
    // hot_.
    const int index = static_cast<int>(entries_.size());
    // The key is the entry's own Text. It stays at the same address after the unique_ptr is moved
    // into entries_.
    index_.insert(entry->Text, entry->Hash, index);
    hot_.push_back(hotOf(*entry));
    entries_.push_back(std::move(entry));
    makeCurrent(index);
    return index;
}

TExpressionParser::HotEntry TExpressionParser::hotOf(CompiledEntry& entry)
{
    HotEntry hot;
    // These pointers point into the Chain storage; redirect rebuilds every hot entry after
    // rewriting chains.
    hot.first = entry.Chain.data();
    hot.end = hot.first + entry.Chain.size();
    hot.isBoolean = entry.IsBoolean;
    // A chain of one ValueCopy record lets run() skip the call and copy *Args[0] directly.
    if (entry.Chain.size() == 1 && entry.Chain[0].Oper == &ValueCopy) {
        TExpressionRec& rec = entry.Chain[0];
        hot.value = rec.Args[0];
        // Only the entry's own constants are sure never to change: words in
        // the shared list can be redefined, variables change at will.
        bool ownConstant = false;
        for (const auto& c : entry.Constants)
            ownConstant = ownConstant || (!c->CanVary() && c->AsPointer() == rec.Args[0]);
        // The truth value is folded in only for a boolean constant owned by this entry. Example:
        // Res 0.05 gives isFalse, while 1 or 0.5 gives isTrue, since anything outside (-0.1, 0.1)
        // counts as true.
        if (ownConstant && hot.isBoolean) {
            rec.Res = *rec.Args[0];
            hot.constantTruth = (rec.Res > -0.1 && rec.Res < 0.1) ? ConstantTruth::isFalse : ConstantTruth::isTrue;
        }
    }
    return hot;
}

void TExpressionParser::throwListIndex(int AIndex) { throw EParserException(listIndexError(AIndex)); }

void TExpressionParser::throwNotBoolean() { throw EParserException(msg::kNotBoolean); }

double TExpressionParser::Evaluate(std::string_view AnExpression)
{
    // A text already cached costs only the index lookup, and the entry becomes current either way.
    const int index = AddExpression(AnExpression);
    return index < 0 ? kNaN : GetResults(index);
}

double TExpressionParser::EvaluateCurrent()
{
    if (currentIndex_ < 0)
        return kNaN;
    // No bounds check is needed because currentIndex_ is set only by makeCurrent with an index
    // already in range, and ClearExpressions resets it to -1.
    return run(hot_[static_cast<std::size_t>(currentIndex_)]);
}

const CompiledEntry& TExpressionParser::entryAt(int AIndex) const
{
    // Negative and too-large indices both throw the list-index error here.
    if (AIndex < 0 || static_cast<std::size_t>(AIndex) >= entries_.size())
        throwListIndex(AIndex);
    return *entries_[static_cast<std::size_t>(AIndex)];
}

std::string TExpressionParser::GetAsString(int AIndex)
{
    const double result = GetResults(AIndex);
    // GetResults has already rejected out-of-range indices and returned NaN for negative ones, so
    // this lookup stays in range.
    if (AIndex >= 0 && hot_[static_cast<std::size_t>(AIndex)].isBoolean) {
        // A boolean result inside neither band, such as 0.5, falls through to the numeric format.
        if (result > -0.1 && result < 0.1)
            return "False";
        if (result > 0.9 && result < 1.1)
            return "True";
    }
    return formatG10(result, seps_.decimal);
}

std::string TExpressionParser::GetAsHexadecimal(int AIndex)
{
    // The value is rounded to a signed 64-bit integer and then read as unsigned, so 255 prints
    // "$ff" and -1 prints "$ffffffffffffffff". Sixteen hex digits plus the terminator fit in 24
    // bytes.
    const auto value = static_cast<std::uint64_t>(RoundToInt64(GetResults(AIndex)));
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(value));
    return std::string(1, seps_.hex) + buf;
}

const std::string& TExpressionParser::GetExpression(int AIndex) const { return entryAt(AIndex).Text; }

int TExpressionParser::GetExprSize(int AIndex) const
{
    // A negative index returns 0 instead of throwing; an index that is too large still throws
    // through entryAt.
    if (AIndex < 0)
        return 0;
    int size = 0;
    for (const TExpressionRec& rec : entryAt(AIndex).Chain) {
        if (!rec.ExprWord->isVariable())
            ++size;
    }
    return size;
}

void TExpressionParser::ClearExpressions()
{
    // The word list is kept; only the compiled entries, their hot records and the text index are
    // dropped.
    entries_.clear();
    hot_.clear();
    index_.clear();
    currentIndex_ = -1;
    currentRec_ = nullptr;
}

std::size_t TExpressionParser::ConstantCount() const
{
    std::size_t n = 0;
    for (const auto& e : entries_)
        n += e->Constants.size();
    return n;
}

void TExpressionParser::DefineVariable(std::string_view AVarName, double* AValue)
{
    // The null check runs before replaceWord, so a refused call changes neither the words nor the
    // entries.
    if (!AValue)
        throw std::invalid_argument("DefineVariable needs a value address");
    replaceWord(AVarName, std::make_unique<TDoubleVariable>(AVarName, AValue));
}

void TExpressionParser::DefineStringVariable(std::string_view AVarName, std::string* AValue)
{
    if (!AValue)
        throw std::invalid_argument("DefineStringVariable needs a value address");
    replaceWord(AVarName, std::make_unique<TStringVariable>(AVarName, AValue));
}

void TExpressionParser::DefineFunction(std::string_view AFunctName, TDoubleFunc AFuncAddress, int NArguments)
{
    if (!AFuncAddress)
        throw std::invalid_argument("DefineFunction needs a routine");
    replaceWord(AFunctName, std::make_unique<TFunction>(AFunctName, AFuncAddress, NArguments));
}

void TExpressionParser::ReplaceFunction(std::string_view OldName, std::unique_ptr<TExprWord> AFunction)
{
    if (!AFunction)
        throw std::invalid_argument("ReplaceFunction needs a word");
    replaceWord(OldName, std::move(AFunction));
}

// Finds three kinds of reference: a record whose word is this one, an Args slot holding the word's
// value address, or a string comparison constant naming it as Left or Right.
bool TExpressionParser::isUsed(TExprWord* word) const
{
    double* value = word->AsPointer();
    for (const auto& e : entries_) {
        for (const TExpressionRec& rec : e->Chain) {
            if (rec.ExprWord == word)
                return true;
            for (double* arg : rec.Args) {
                // Functions have no value address, so for them the address test is skipped rather
                // than matching null argument slots.
                if (value && arg == value)
                    return true;
            }
        }
        for (const auto& c : e->Constants) {
            if (const auto* s = dynamic_cast<const TLogicalStringOper*>(c.get()); s && (s->Left == word || s->Right == word))
                return true;
        }
    }
    return false;
}

void TExpressionParser::redirect(TExprWord* from, TExprWord* to)
{
    double* oldValue = from->AsPointer();
    double* newValue = to->AsPointer();
    for (const auto& e : entries_) {
        for (TExpressionRec& rec : e->Chain) {
            if (rec.ExprWord == from) {
                rec.ExprWord = to;
                // The record now calls the new word's routine; for a variable word this becomes
                // its DoubleFunc.
                rec.Oper = to->DoubleFunc;
            }
            for (double*& arg : rec.Args) {
                if (oldValue && arg == oldValue)
                    arg = newValue;
            }
        }
        for (auto& c : e->Constants) {
            if (auto* s = dynamic_cast<TLogicalStringOper*>(c.get())) {
                if (s->Left == from)
                    s->Left = to;
                if (s->Right == from)
                    s->Right = to;
            }
        }
        // The new last word may have a different type, so whether the entry is boolean is
        // recomputed.
        e->IsBoolean = e->Chain.back().ExprWord->VarType() == TVarType::vtBoolean;
    }
    // Every hot entry is rebuilt, because value pointers and folded truth values may both have
    // changed.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        hot_[i] = hotOf(*entries_[i]);
}

void TExpressionParser::replaceWord(std::string_view oldName, std::unique_ptr<TExprWord> word)
{
    TExprWord* old = words_.Find(oldName);
    // A clash is a different existing word that already carries the new name. It is skipped when
    // the two names match ignoring case, since that word is then the old one itself.
    TExprWord* clash = text::equalsIgnoreCase(oldName, word->Name) ? nullptr : words_.Find(word->Name);
    // Both words are checked before anything changes, so a thrown error leaves the words and
    // compiled entries untouched.
    for (TExprWord* w : {old, clash}) {
        if (!w)
            continue;
        if (w->NFunctionArg() != word->NFunctionArg())
            throw EParserException(msg::kCannotReplace);
        // A change of kind is refused only when some compiled entry still refers to the word.
        if (!sameKind(w, word.get()) && isUsed(w))
            throw EParserException(msg::kCannotReplaceKind);
    }
    for (TExprWord* w : {old, clash}) {
        if (!w)
            continue;
        redirect(w, word.get());
        // The name is copied first so the argument to Remove does not refer into the word being
        // removed.
        const std::string name = w->Name;
        words_.Remove(name);
    }
    // The new word is added only after the old and clashing words are gone, so no duplicate name
    // ever exists in the list.
    words_.Add(std::move(word));
}

void TExpressionParser::GetGeneratedVars(std::vector<TGeneratedVariable*>& AList) const
{
    // Only generated variables are collected, and they are appended to AList without clearing it.
    for (std::size_t i = 0; i < words_.Count(); ++i) {
        if (auto* g = dynamic_cast<TGeneratedVariable*>(words_.At(i)))
            AList.push_back(g);
    }
}

}  // namespace ha::expr
