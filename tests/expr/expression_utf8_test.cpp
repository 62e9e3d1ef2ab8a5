// Characters outside the language's ASCII letters: a UTF-8 sequence is one
// character, and every message stays valid UTF-8 whatever bytes came in.
#include "expr_test_util.h"

#include "expr/expr_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ha::expr {
namespace {

using testing::isValidUtf8;
using testing::outcome;

struct Row {
    std::string text;
    std::string expected;
};

const std::string kReplacement = "\xEF\xBF\xBD";

void checkRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        TExpressionParser parser;
        const std::string result = outcome(parser, row.text);
        EXPECT_EQ(result, row.expected) << "text: " << row.text;
        EXPECT_TRUE(isValidUtf8(result)) << "text: " << row.text;
    }
}

TEST(ExprUtf8, ACharacterIsOneToken)
{
    checkRows({
        // An unknown one-character name: a generated variable without a value.
        {"1 + é", "nan"},
        {"1 + 😀", "nan"},
        {"é é", "é two space limited variables/constants"},
        {"€1", "€ two space limited variables/constants"},
        {"😀 1", "😀 two space limited variables/constants"},
        {"é(1)", "é is an unknown function"},
        {"'é'", "'é' is a string outside a comparison"},
        {"1 , é", "Syntax error in expression 1 , é"},
        // Names are ASCII letters: "grün" is three tokens.
        {"grün", "gr two space limited variables/constants"},
        {"'grün' = 'grün'", "True"},
    });
}

TEST(ExprUtf8, SameCharacterIsSameVariable)
{
    TExpressionParser parser;
    parser.AddExpression("é + é");
    parser.AddExpression("ü > é");
    std::vector<TGeneratedVariable*> generated;
    parser.GetGeneratedVars(generated);
    std::vector<std::string> names;
    for (const TGeneratedVariable* g : generated)
        names.push_back(g->Name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"é", "ü"}));
}

TEST(ExprUtf8, BrokenInputGivesValidMessages)
{
    const std::string r = kReplacement;
    checkRows({
        {"\xE9 \xE9", r + " two space limited variables/constants"},        // Latin-1
        {"\xC3 1", r + " two space limited variables/constants"},           // truncated
        {"\xC3\xC3", r + " two space limited variables/constants"},
        {"\xA9\xA9", r + " two space limited variables/constants"},         // stray tails
        {"\xC0\xAF", r + " two space limited variables/constants"},         // overlong
        {"\xED\xA0\x80", r + " two space limited variables/constants"},     // surrogate
        {"\xF4\x90\x80\x80", r + " two space limited variables/constants"}, // above U+10FFFF
        {"\xF0\x9F\x98 1", r + " two space limited variables/constants"},   // 4-byte, cut
        {"\xFF(1)", r + " is an unknown function"},
        {"1 , \xE9", "Syntax error in expression 1 , " + r},
        {"1 + \xE9", "nan"},
        {"'\xE9' + 1", "'" + r + "' is a string outside a comparison"},
        {"1 + 'a\xC3'", "'a" + r + "' is a string outside a comparison"},
    });
}

TEST(ExprUtf8, ValidUtf8ReplacesOnlyBrokenBytes)
{
    EXPECT_EQ(text::validUtf8("abc é € 😀"), "abc é € 😀");
    EXPECT_EQ(text::validUtf8(kReplacement), kReplacement);
    EXPECT_EQ(text::validUtf8("a\xE9z"), "a" + kReplacement + "z");
    EXPECT_EQ(text::validUtf8("\xE2\x82"), kReplacement + kReplacement);
    std::string five;
    for (int i = 0; i < 5; ++i)
        five += kReplacement;
    EXPECT_EQ(text::validUtf8("\xF8\x88\x80\x80\x80"), five);  // no five-byte forms
}

}  // namespace
}  // namespace ha::expr
