// The cache: lookup, clearing, current entry, and failed compiles.
#include "expr_test_util.h"

#include "expr/expr_cache_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

namespace ha::expr {
namespace {

using testing::outcome;

TEST(ExprCache, SameTextIgnoringCaseGivesSameEntry)
{
    TExpressionParser parser;
    const int first = parser.AddExpression("1 AND (0 OR NOT 1)");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(parser.AddExpression("1 AND 1"), 1);
    EXPECT_EQ(parser.AddExpression("1 AND (0 OR NOT 1)"), first);
    EXPECT_EQ(parser.AddExpression("1 and (0 or not 1)"), first);
    EXPECT_EQ(parser.ExpressionCount(), 2);
    // The entry keeps the text as first passed in.
    EXPECT_EQ(parser.GetExpression(first), "1 AND (0 OR NOT 1)");
    EXPECT_EQ(parser.CurrentIndex(), first);
}

TEST(ExprCache, ManyEntriesAreAllFound)
{
    TExpressionParser parser;
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(parser.AddExpression(std::to_string(i) + " > 5"), i);
    for (int i = 0; i < 2000; ++i) {
        const int index = parser.AddExpression(std::to_string(i) + " > 5");
        ASSERT_EQ(index, i);
        ASSERT_EQ(parser.GetAsBoolean(index), i > 5);
    }
}

// Lookups compare whole words first and fold case only on a mismatch:
// every length class, with the differing byte first, in the middle and last.
TEST(ExprCache, IndexTellsCaseFromOtherBytesAtEveryLength)
{
    const std::vector<std::string> texts = {"a", "ab", "abc", "abcd", "abcde", "abcdefg", "abcdefgh", "abcdefghi",
                                            "abcdefghijklmnop", "abcdefghijklmnopq",
                                            "abcdefghijklmnopqrstuvwxyzabcdefg"};
    ExpressionIndex index;
    std::deque<std::string> kept;  // the index points into the texts it holds
    auto find = [&](const std::string& t) { return index.find(t, text::hashIgnoreCase(t)); };
    for (std::size_t k = 0; k < texts.size(); ++k)
        index.insert(texts[k], text::hashIgnoreCase(texts[k]), static_cast<int>(k));
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const std::string& t = texts[k];
        EXPECT_EQ(find(t), static_cast<int>(k)) << t;
        for (std::size_t pos : {std::size_t{0}, t.size() / 2, t.size() - 1}) {
            std::string upper = t;
            upper[pos] = static_cast<char>(upper[pos] - 'a' + 'A');
            EXPECT_EQ(find(upper), static_cast<int>(k)) << upper;
            std::string other = t;
            other[pos] = '_';
            EXPECT_EQ(find(other), -1) << other;
            // Not letters, so bit 0x20 is no case here: '@' is not '`'.
            std::string& at = kept.emplace_back(t);
            at[pos] = '@';
            std::string backtick = t;
            backtick[pos] = '`';
            index.insert(at, text::hashIgnoreCase(at), 1000);
            EXPECT_EQ(find(at), 1000) << at;
            EXPECT_EQ(find(backtick), -1) << backtick;
        }
    }
    EXPECT_EQ(find("abcdefgh!"), -1);
    EXPECT_EQ(find(""), -1);
    index.clear();
    EXPECT_EQ(find("abc"), -1);
}

// Folded constants answer from the entry; the current record still shows them.
TEST(ExprCache, FoldedBooleanConstantsAnswerLikeAnyEntry)
{
    TExpressionParser parser;
    const int yes = parser.AddExpression("1 AND (NOT 0 AND  1)");
    const int no = parser.AddExpression("1 AND (0 OR  0)");
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(parser.GetAsBoolean(yes));
        EXPECT_EQ(parser.CurrentIndex(), yes);
        ASSERT_NE(parser.CurrentRec(), nullptr);
        EXPECT_EQ(parser.CurrentRec()->Res, 1.0);
        EXPECT_EQ(parser.EvaluateCurrent(), 1.0);
        EXPECT_FALSE(parser.GetAsBoolean(no));
        EXPECT_EQ(parser.CurrentIndex(), no);
        EXPECT_EQ(parser.CurrentRec()->Res, 0.0);
        EXPECT_EQ(parser.GetResults(no), 0.0);
    }
    // Unfolded, the same texts run their chains and give the same answers.
    parser.Optimize = false;
    parser.ClearExpressions();
    EXPECT_TRUE(parser.GetAsBoolean(parser.AddExpression("1 AND (NOT 0 AND  1)")));
    EXPECT_FALSE(parser.GetAsBoolean(parser.AddExpression("1 AND (0 OR  0)")));
    // A numeric constant is still no boolean, and an index past the end is an error.
    EXPECT_EQ(testing::booleanOutcome(parser, "2"), "Expression is not boolean");
    EXPECT_THROW(parser.GetAsBoolean(parser.ExpressionCount()), EParserException);
}

// A value copy of a variable is read anew on every run, never frozen.
TEST(ExprCache, SingleVariableIsReadEveryRun)
{
    TExpressionParser parser;
    double x = 0.0;
    parser.DefineVariable("x", &x);
    const int index = parser.AddExpression("x");
    EXPECT_EQ(parser.GetResults(index), 0.0);
    x = 4.5;
    EXPECT_EQ(parser.GetResults(index), 4.5);
    double y = 7.0;
    parser.DefineVariable("x", &y);
    EXPECT_EQ(parser.GetResults(index), 7.0);
}

TEST(ExprCache, ClearExpressionsStartsOverButKeepsWords)
{
    TExpressionParser parser;
    parser.AddExpression("1 AND 1");
    parser.AddExpression("x + 1");
    const std::size_t words = parser.WordsList().Count();
    parser.ClearExpressions();
    EXPECT_EQ(parser.ExpressionCount(), 0);
    EXPECT_EQ(parser.CurrentIndex(), -1);
    EXPECT_EQ(parser.CurrentRec(), nullptr);
    EXPECT_EQ(parser.ConstantCount(), 0u);
    EXPECT_TRUE(std::isnan(parser.EvaluateCurrent()));
    EXPECT_EQ(parser.WordsList().Count(), words);
    EXPECT_EQ(parser.AddExpression("1 AND 1"), 0);
    EXPECT_TRUE(parser.GetAsBoolean(0));
}

TEST(ExprCache, EmptyTextCompilesNothing)
{
    TExpressionParser parser;
    parser.AddExpression("1");
    EXPECT_EQ(parser.AddExpression(""), -1);
    EXPECT_EQ(parser.CurrentIndex(), -1);
    EXPECT_EQ(parser.ExpressionCount(), 1);
    EXPECT_TRUE(std::isnan(parser.Evaluate("")));
    EXPECT_TRUE(std::isnan(parser.GetResults(-1)));
    EXPECT_EQ(parser.GetExprSize(-1), 0);
    EXPECT_THROW(parser.GetAsBoolean(-1), EParserException);
}

TEST(ExprCache, FailedCompileLeavesNothingBehind)
{
    TExpressionParser parser;
    const int good = parser.AddExpression("2 > 1");
    const std::size_t words = parser.WordsList().Count();
    const std::size_t constants = parser.ConstantCount();
    for (const char* bad : {"foo(1)", "newname + 1 +", "other 'x' = 1", "1 / 0", "q := 1 2"}) {
        EXPECT_ANY_THROW(parser.AddExpression(bad)) << bad;
        EXPECT_EQ(parser.ExpressionCount(), 1) << bad;
        EXPECT_EQ(parser.CurrentIndex(), good) << bad;
        EXPECT_EQ(parser.WordsList().Count(), words) << bad;
        EXPECT_EQ(parser.ConstantCount(), constants) << bad;
    }
    std::vector<TGeneratedVariable*> generated;
    parser.GetGeneratedVars(generated);
    EXPECT_TRUE(generated.empty());
    // Retrying fails the same way rather than finding a half-made word.
    EXPECT_EQ(outcome(parser, "foo(1)"), "foo is an unknown function");
}

TEST(ExprCache, IndexOutOfRangeIsAnError)
{
    TExpressionParser parser;
    parser.AddExpression("1");
    EXPECT_THROW(parser.GetResults(1), EParserException);
    EXPECT_THROW(parser.GetExpression(5), EParserException);
    EXPECT_EQ(outcome(parser, "1"), "1");
    try {
        parser.GetAsString(3);
        FAIL() << "no error";
    } catch (const EParserException& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (3)");
    }
}

TEST(ExprCache, ExprSizeCountsWorkingRecords)
{
    TExpressionParser parser;
    EXPECT_EQ(parser.GetExprSize(parser.AddExpression("1 AND (0 OR NOT 1)")), 0);
    EXPECT_EQ(parser.GetExprSize(parser.AddExpression("x + 1")), 1);
    EXPECT_EQ(parser.GetExprSize(parser.AddExpression("x * 2 + 1")), 2);
    EXPECT_EQ(parser.GetExprSize(parser.AddExpression("x + (2 * 3)")), 1);
    EXPECT_EQ(parser.GetExprSize(parser.AddExpression("random")), 1);
    parser.Optimize = false;
    EXPECT_EQ(parser.GetExprSize(parser.AddExpression("1 AND NOT 0")), 2);
}

TEST(ExprCache, EvaluateCurrentAndHexadecimal)
{
    TExpressionParser parser;
    EXPECT_EQ(parser.Evaluate("6 * 7"), 42.0);
    EXPECT_EQ(parser.EvaluateCurrent(), 42.0);
    EXPECT_EQ(parser.GetAsHexadecimal(parser.AddExpression("255")), "$ff");
    EXPECT_EQ(parser.GetAsHexadecimal(parser.AddExpression("-1")), "$ffffffffffffffff");
}

TEST(ExprCache, RandomIsNeverFolded)
{
    TExpressionParser parser;
    const int r = parser.AddExpression("random");
    const int g = parser.AddExpression("randg(10, 2)");
    bool differs = false;
    const double first = parser.GetResults(r);
    for (int i = 0; i < 20; ++i) {
        const double v = parser.GetResults(r);
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
        differs = differs || v != first;
        EXPECT_TRUE(std::isfinite(parser.GetResults(g)));
    }
    EXPECT_TRUE(differs);
}

TEST(ExprCache, AssignmentWritesOnlyVariables)
{
    TExpressionParser parser;
    EXPECT_EQ(outcome(parser, "pi := 3"), "3");
    EXPECT_EQ(outcome(parser, "pi"), "3.141592654");
    EXPECT_EQ(outcome(parser, "(1 + 1) := 3"), "3");
    // An unknown name becomes a variable that := can set.
    EXPECT_EQ(outcome(parser, "x := 5"), "5");
    EXPECT_EQ(outcome(parser, "x * 2"), "10");
    double v = 1.0;
    parser.DefineVariable("v", &v);
    EXPECT_EQ(outcome(parser, "v := 7"), "7");
    EXPECT_EQ(v, 7.0);
}

}  // namespace
}  // namespace ha::expr
