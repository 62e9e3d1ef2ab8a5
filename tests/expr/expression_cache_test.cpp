// The cache: lookup, clearing, current entry, and failed compiles.
#include "expr_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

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
