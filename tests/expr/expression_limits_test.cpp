// Long texts and deep nesting: long flat chains compile and run, deep
// bracket nesting is refused clearly, and neither needs more than a small
// stack.
#include "expr_test_util.h"

#include "expr/expr_limits.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ha::expr {
namespace {

using testing::booleanOutcome;
using testing::outcome;
using testing::runWithStack;

const std::string kTooDeep = "Expression is nested too deeply";

// `head` followed by `tail` repeated as often as fits in the length bound.
std::string fill(std::string_view head, std::string_view tail)
{
    std::string text(head);
    while (text.size() + tail.size() <= kMaxExpressionLength)
        text += tail;
    return text;
}

std::string repeat(std::string_view part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

struct Row {
    std::string text;
    std::string expected;
};

// Flat chains of every kind, each as long as the length bound allows.
std::vector<Row> longChains()
{
    return {
        {repeat("+1", 5000).substr(1), "5000"},
        {fill("1", " AND 1"), "True"},
        {fill("0", " OR 0"), "False"},
        {fill("1", "+1*1-1*1"), "1"},
        {fill("2", "*1+1-1/1^1"), "2"},
        {fill("1", " and not 0 or 0 xor 0"), "True"},
        {fill("1", "=1"), "True"},
        {fill("'a' = 'a'", " and 'a' = 'a'"), "True"},
        {fill("max(1,2)", "+max(1,2)-max(1,2)"), "2"},
        {fill("1", "!"), "1"},
        {fill("50", "%"), "0"},
        {fill("1", " OR (1 AND (0 OR 1))"), "True"},
        {fill("v", "+v"), "10000"},  // 5000 terms of 2
    };
}

double variableValue = 2.0;

void defineV(TExpressionParser& parser) { parser.DefineVariable("v", &variableValue); }

TEST(ExprLimits, LongFlatChainsCompileAndRun)
{
    for (const Row& row : longChains()) {
        ASSERT_LE(row.text.size(), kMaxExpressionLength);
        TExpressionParser parser;
        defineV(parser);
        EXPECT_EQ(outcome(parser, row.text), row.expected) << "text: " << row.text.substr(0, 40);
    }
    // A chain that cannot be folded stays one record per operator.
    TExpressionParser parser;
    defineV(parser);
    const int index = parser.AddExpression(repeat("+v", 5000).substr(1));
    EXPECT_EQ(parser.GetExprSize(index), 4999);
    variableValue = 3.0;
    EXPECT_EQ(parser.GetResults(index), 15000.0);
    variableValue = 2.0;
    EXPECT_EQ(booleanOutcome(parser, fill("v > 1", " and v > 1")), "True");
}

TEST(ExprLimits, TextLengthIsBounded)
{
    TExpressionParser parser;
    EXPECT_EQ(outcome(parser, std::string(kMaxExpressionLength + 1, '1')), "Expression is too long");
    EXPECT_EQ(outcome(parser, fill("1", "+1") + "+1"), "Expression is too long");
    EXPECT_EQ(parser.ExpressionCount(), 0);
}

// A text nesting one form `levels` times, and what it evaluates to.
struct Nesting {
    const char* name;
    std::function<std::string(int)> text;
    std::function<std::string(int)> expected;
};

std::vector<Nesting> nestings()
{
    auto wrap = [](std::string_view open, std::string_view inner, std::string_view close = ")") {
        return [open = std::string(open), inner = std::string(inner), close = std::string(close)](int levels) {
            return repeat(open, levels) + inner + repeat(close, levels);
        };
    };
    auto constant = [](std::string value) { return [value](int) { return value; }; };
    return {
        {"sums", wrap("1+(", "1"), [](int n) { return std::to_string(n + 1); }},
        {"calls", wrap("abs(", "1"), constant("1")},
        {"signs", wrap("-(", "1"), [](int n) { return n % 2 ? "-1" : "1"; }},
        {"last arguments", wrap("max(1,", "2"), constant("2")},
        {"first arguments", wrap("if(", "1", ",2,3)"), constant("2")},
        {"negations", wrap("not (", "1"), [](int n) { return n % 2 ? "False" : "True"; }},
        // Each level recurses once per looser operator as well.
        {"mixed precedence", wrap("1 or 1 + 1 * 1 ^ (", "1"), constant("3")},
    };
}

// The most levels of a form that fit in the length bound.
int mostLevels(const Nesting& form)
{
    int levels = 1;
    while (form.text(levels + 1).size() <= kMaxExpressionLength)
        ++levels;
    return levels;
}

// The deepest nesting of a form that still compiles and gives its value.
int deepestAccepted(const Nesting& form)
{
    int lo = 1;
    int hi = mostLevels(form) + 1;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        TExpressionParser parser;
        (outcome(parser, form.text(mid)) == form.expected(mid) ? lo : hi) = mid;
    }
    return lo;
}

TEST(ExprLimits, DeepBracketsAreRefusedClearly)
{
    for (const Nesting& form : nestings()) {
        TExpressionParser parser;
        EXPECT_EQ(outcome(parser, form.text(100)), form.expected(100)) << form.name;
        EXPECT_EQ(outcome(parser, form.text(kMaxNesting + 1)), kTooDeep) << form.name;
        EXPECT_EQ(outcome(parser, form.text(mostLevels(form))), kTooDeep) << form.name;
    }
    TExpressionParser parser;
    // Brackets round the whole text are peeled without recursion.
    EXPECT_EQ(outcome(parser, std::string(4999, '(') + "1" + std::string(4999, ')')), "1");
    EXPECT_EQ(outcome(parser, std::string(600, '(') + "1"), "Unequal brackets");
    EXPECT_EQ(parser.ExpressionCount(), 1);
}

TEST(ExprLimits, EverythingFitsInASmallStack)
{
    const bool ran = runWithStack(256 * 1024, [] {
        for (const Nesting& form : nestings()) {
            // The deepest text that still compiles is the most stack any
            // text of this form takes; one level more is refused.
            const int deepest = deepestAccepted(form);
            EXPECT_GE(deepest, 100) << form.name;
            TExpressionParser parser;
            EXPECT_EQ(outcome(parser, form.text(deepest)), form.expected(deepest)) << form.name;
            EXPECT_EQ(outcome(parser, form.text(deepest + 1)), kTooDeep) << form.name;
        }
        for (const Row& row : longChains()) {
            TExpressionParser parser;
            defineV(parser);
            EXPECT_EQ(outcome(parser, row.text), row.expected) << "text: " << row.text.substr(0, 40);
        }
        TExpressionParser parser;
        EXPECT_EQ(outcome(parser, std::string(4999, '(') + "1" + std::string(4999, ')')), "1");
        EXPECT_EQ(outcome(parser, fill("1+(", "1+(")), "Unequal brackets");
        EXPECT_EQ(outcome(parser, fill("", "(")), "Unequal brackets");
    });
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace ha::expr
