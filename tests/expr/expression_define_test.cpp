// Defined variables and functions, and redirecting compiled entries when a
// word is replaced.
#include "expr_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ha::expr {
namespace {

using testing::outcome;

void Twice(TExpressionRec& r) { r.Res = 2.0 * *r.Args[0]; }
void Thrice(TExpressionRec& r) { r.Res = 3.0 * *r.Args[0]; }
void Sum4(TExpressionRec& r) { r.Res = *r.Args[0] + *r.Args[1] + *r.Args[2] + *r.Args[3]; }

TEST(ExprDefine, VariableReplacesGeneratedOneInCompiledEntries)
{
    TExpressionParser parser;
    const int sum = parser.AddExpression("x + 1");
    const int alone = parser.AddExpression("x");
    const int test = parser.AddExpression("x > 40");
    EXPECT_TRUE(std::isnan(parser.GetResults(sum)));
    std::vector<TGeneratedVariable*> generated;
    parser.GetGeneratedVars(generated);
    ASSERT_EQ(generated.size(), 1u);
    EXPECT_EQ(generated[0]->Name, "x");

    double x = 41.0;
    parser.DefineVariable("X", &x);
    EXPECT_EQ(parser.GetResults(sum), 42.0);
    EXPECT_EQ(parser.GetResults(alone), 41.0);
    EXPECT_TRUE(parser.GetAsBoolean(test));
    x = 1.0;
    EXPECT_EQ(parser.GetResults(sum), 2.0);
    EXPECT_FALSE(parser.GetAsBoolean(test));
    generated.clear();
    parser.GetGeneratedVars(generated);
    EXPECT_TRUE(generated.empty());

    // Defining again moves the entries to the new storage.
    double y = 10.0;
    parser.DefineVariable("x", &y);
    EXPECT_EQ(parser.GetResults(sum), 11.0);
    EXPECT_EQ(outcome(parser, "X * 2"), "20");
}

TEST(ExprDefine, FunctionIsFoldedOrRedirected)
{
    TExpressionParser parser;
    parser.DefineFunction("Twice", &Twice, 1);
    EXPECT_EQ(outcome(parser, "twice(4) + 1"), "9");
    parser.Optimize = false;
    const int kept = parser.AddExpression("TWICE(5)");
    EXPECT_EQ(parser.GetResults(kept), 10.0);
    parser.DefineFunction("twice", &Thrice, 1);
    EXPECT_EQ(parser.GetResults(kept), 15.0);
    EXPECT_EQ(outcome(parser, "twice(4) + 1"), "9");  // folded before the change
}

TEST(ExprDefine, ArgumentCountMustMatchToReplace)
{
    TExpressionParser parser;
    parser.DefineFunction("f", &Twice, 1);
    try {
        parser.DefineFunction("f", &Sum4, 4);
        FAIL() << "replaced";
    } catch (const EParserException& e) {
        EXPECT_STREQ(e.what(), "Cannot replace variable/function NFuntionArg doesn't match");
    }
    EXPECT_EQ(outcome(parser, "f(2)"), "4");
    try {
        parser.DefineFunction("g", &Sum4, 5);
        FAIL() << "defined";
    } catch (const EParserException& e) {
        EXPECT_STREQ(e.what(), "Too many arguments");
    }
}

TEST(ExprDefine, FourArgumentFunctionAndTooManyPlaces)
{
    TExpressionParser parser;
    parser.DefineFunction("sum4", &Sum4, 4);
    EXPECT_EQ(outcome(parser, "sum4(1, 2, 3, 4)"), "10");
    EXPECT_EQ(outcome(parser, "sum4(1, 2, 3, 4, 5)"), "Too many arguments");
    // The tree of a previous call takes the first place of the next one.
    EXPECT_EQ(outcome(parser, "sum4(1, 2, 3, 4) sum4(5, 6, 7, 8)"), "Too many arguments");
}

TEST(ExprDefine, StringVariableInComparisons)
{
    TExpressionParser parser;
    std::string s = "Abc";
    parser.DefineStringVariable("s", &s);
    const int eq = parser.AddExpression("s = 'abc'");
    const int in = parser.AddExpression("s in 'x,Abc'");
    EXPECT_FALSE(parser.GetAsBoolean(eq));  // variables keep their case
    EXPECT_FALSE(parser.GetAsBoolean(in));  // constants are lowered
    s = "abc";
    EXPECT_TRUE(parser.GetAsBoolean(eq));
    EXPECT_TRUE(parser.GetAsBoolean(in));
    s = "'abc'";  // quotes round a variable's text are dropped
    EXPECT_TRUE(parser.GetAsBoolean(eq));
    std::string other = "zzz";
    parser.DefineStringVariable("S", &other);
    EXPECT_FALSE(parser.GetAsBoolean(eq));
    other = "abc";
    EXPECT_TRUE(parser.GetAsBoolean(eq));
    EXPECT_EQ(outcome(parser, "s + 1"), "s is a string outside a comparison");
}

TEST(ExprDefine, KindChangeOfAWordInUseIsRefused)
{
    TExpressionParser parser;
    const int entry = parser.AddExpression("x + 1");
    std::string text = "a";
    EXPECT_THROW(parser.DefineStringVariable("x", &text), EParserException);
    EXPECT_THROW(parser.DefineFunction("x", &Twice, 0), EParserException);
    EXPECT_TRUE(std::isnan(parser.GetResults(entry)));
    // Unused, the same change is allowed.
    parser.ClearExpressions();
    parser.DefineStringVariable("x", &text);
    EXPECT_EQ(outcome(parser, "x = 'a'"), "True");
}

TEST(ExprDefine, ReplaceFunctionUnderAnotherName)
{
    TExpressionParser parser;
    parser.Optimize = false;
    const int entry = parser.AddExpression("sqr(4)");
    EXPECT_EQ(parser.GetResults(entry), 16.0);
    parser.ReplaceFunction("sqr", std::make_unique<TFunction>("triple", &Thrice, 1));
    EXPECT_EQ(parser.GetResults(entry), 12.0);
    EXPECT_EQ(outcome(parser, "sqr(4)"), "12");  // the cached entry now calls triple
    EXPECT_EQ(outcome(parser, "sqr(5)"), "sqr is an unknown function");
    EXPECT_EQ(outcome(parser, "triple(4)"), "12");
}

}  // namespace
}  // namespace ha::expr
