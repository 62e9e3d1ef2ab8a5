// One row per text: what GetAsString gives, or the error text.
#include "expr_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ha::expr {
namespace {

using testing::booleanOutcome;
using testing::outcome;

struct Row {
    const char* text;
    const char* expected;
};

void checkTable(char decimalSeparator, const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        TExpressionParser parser(decimalSeparator);
        EXPECT_EQ(outcome(parser, row.text), row.expected) << "text: " << row.text;
    }
}

TEST(ExprTable, WordTable)
{
    checkTable('.', {
        {"pi", "3.141592654"},
        {"5!", "120"},
        {"0!", "1"},
        {"3!!", "720"},
        {"2.6!", "6"},
        {"50%", "0.5"},
        {"-5", "-5"},
        {"+5", "5"},
        {"2 ^ 10", "1024"},
        {"4 ^ 0.5", "2"},
        {"2 ^ pi", "8"},
        {"6 * 7", "42"},
        {"7 / 2", "3.5"},
        {"7 div 2", "3"},
        {"-7 div 2", "-3"},
        {"7.5 div 2", "4"},
        {"-7 mod 2", "-1"},
        {"7 mod -2", "1"},
        {"1 + 2", "3"},
        {"1 - 2", "-1"},
        {"2 > 1", "True"},
        {"1 > 1", "False"},
        {"1 >= 1", "True"},
        {"1 <= 1", "True"},
        {"1 < 1", "False"},
        {"1 <> 1", "False"},
        {"1 <> 2", "True"},
        {"1 = 1", "True"},
        {"2 in 2", "True"},
        {"not 0", "True"},
        {"not 1", "False"},
        {"not 256", "True"},
        {"1 or 2", "3"},
        {"6 and 3", "2"},
        {"6 xor 3", "5"},
        {"exp(0)", "1"},
        {"sqrt(16)", "4"},
        {"abs(-3)", "3"},
        {"ln(1)", "0"},
        {"log10(1000)", "3"},
        {"sin(0)", "0"},
        {"cos(0)", "1"},
        {"tan(0)", "0"},
        {"arcsin(1)", "1.570796327"},
        {"arccos(1)", "0"},
        {"sinh(0)", "0"},
        {"cosh(0)", "1"},
        {"tanh(0)", "0"},
        {"arcsinh(0)", "0"},
        {"arccosh(1)", "0"},
        {"arctanh(0)", "0"},
        {"sqr(-3)", "9"},
        {"round(2.5)", "2"},
        {"round(3.5)", "4"},
        {"round(-2.5)", "-2"},
        {"trunc(-2.7)", "-2"},
        {"degtorad(180)", "3.141592654"},
        {"radtodeg(pi)", "180"},
        {"if(1, 2, 3)", "2"},
        {"if(256, 2, 3)", "3"},
        {"logN(2, 8)", "3"},
        {"LOGN(2, 8)", "3"},
        {"power(2, 0.5)", "1.414213562"},
        {"pow(2, 3)", "8"},
        {"intpower(2, 3.4)", "8"},
        {"max(1, 2)", "2"},
        {"Min(1, 2)", "1"},
        {"arctan2(1, 0)", "1.570796327"},
        {"$1f + 1", "32"},
        {"$ff and $0f", "15"},
        {"$ffffffffffffffff", "-1"},
        {"1.5e3", "1500"},
        {".5", "0.5"},
        {"1e-400", "0"},
        {"pi := 3", "3"},
        {"unknown", "nan"},
    });
}

TEST(ExprTable, PrecedenceAndGrouping)
{
    checkTable('.', {
        {"1 + 2 * 3", "7"},
        {"2 * 3 + 1", "7"},
        {"(1 + 2) * 3", "9"},
        {"-2 ^ 2", "4"},
        {"10 - 2 - 3", "5"},
        {"8 / 4 / 2", "1"},
        {"2 ^ 3 ^ 2", "64"},
        {"1 OR 0 AND 0", "False"},
        {"1 AND 0 OR 1", "True"},
        {"NOT 1 AND 0", "False"},
        {"1 + 1 = 2", "True"},
        {"2 * 3 > 5 and 1", "True"},
        {"2 in 1 + 1", "1"},
        {"x := 2 + 3", "5"},
        {"((((1))))", "1"},
        {"((1) + (2))", "3"},
        {"max(1 + 1, 3) * 2", "6"},
        {"1 + max(3, 4)", "5"},
        {"max(1, 2) min(3, 4)", "2"},
        {"max(1, 2, 3)", "2"},
        {"1 not 0", "False"},
        {"1 AND (0 OR NOT 1)", "False"},
    });
}

TEST(ExprTable, UnaryRewrites)
{
    checkTable('.', {
        {"--5", "5"},
        {"- - -5", "-5"},
        {"+-5", "-5"},
        {"3 - -2", "5"},
        {"3 * -2", "-6"},
        {"2 ^ -1", "0.5"},
        {"max(-1, -2)", "-1"},
        {"(-3)", "-3"},
        {"1 > -1", "True"},
        {"5! - 2", "118"},
        {"NOT NOT 1", "1"},
        {"not not not 0", "True"},
        {"1 AND NOT NOT 1", "True"},
        {"(not not 0)", "0"},
        {"1 and not not -1", "True"},
        {"not -1", "Syntax error: function or operand has too few arguments"},
    });
}

TEST(ExprTable, StringComparisons)
{
    checkTable('.', {
        {"'abc' = 'ABC'", "True"},
        {"'abc' = 'abd'", "False"},
        {"'abc' < 'abd'", "True"},
        {"'b' > 'abc'", "True"},
        {"'a' >= 'a'", "True"},
        {"'a' <= 'b'", "True"},
        {"'b' in 'a,b,c'", "True"},
        {"'b' in 'a, b'", "False"},
        {"'a,b' in 'a,b'", "True"},
        {"'' in 'a,'", "True"},
        {"'abc' = 'abc", "True"},
        {"'a' = 'a' and 'b' = 'c'", "False"},
        {"if('x' = 'x', 1, 2)", "1"},
        {"'a' + 'b'", "+ is not a valid string operand"},
        {"'a' <> 'b'", "<> is not a valid string operand"},
        {"'a' == 'b'", "'a' two space limited variables/constants"},
        {"'a' = 1", "'a' is a string outside a comparison"},
        {"'a'", "'a' is a string outside a comparison"},
        {"'a' = 'b' = 'c'", "'a' is a string outside a comparison"},
        {"'a' 'b'", "'a' two space limited variables/constants"},
    });
}

TEST(ExprTable, SyntaxErrors)
{
    checkTable('.', {
        {"()", "Empty brackets ()"},
        {"1 + (", "Unequal brackets"},
        {"(1", "Unequal brackets"},
        {"1)", "Unequal brackets"},
        {"(1)(2)", "Missing operand between )("},
        {"(1) 2", "Missing operand between ) and constant/variable"},
        {"2 (1)", "Missing operand between constant/variable and ("},
        {"1 2", "1 two space limited variables/constants"},
        {"foo(1)", "foo is an unknown function"},
        {"FOO(1)", "foo is an unknown function"},
        {"1 +", "Syntax error: function or operand has too few arguments"},
        {"sin", "Syntax error: function or operand has too few arguments"},
        {"1 , 2", "Syntax error in expression 1 , 2"},
        {"1) + (2", "Syntax error in expression 1) + (2"},
        {"max(1,2,3,4,5)", "Too many arguments"},
        {"if(1,2,3) if(4,5,6) if(7,8,9)", "7"},
        {"max(1,)", "List index out of bounds (0)"},
        {"sin 1", "List index out of bounds (0)"},
        {"   ", "List index out of bounds (0)"},
        {"max((,),1)", "Syntax error in expression max((,),1)"},
        {"1e", "'1e' is not a valid floating point value"},
        {"1e+", "'1e+' is not a valid floating point value"},
        {".", "'.' is not a valid floating point value"},
        {"1e999", "'1e999' is not a valid floating point value"},
        {"$1f.5", "'$1f.5' is not a valid integer value"},
        {"$11111111111111111", "'$11111111111111111' is not a valid integer value"},
        {"1 == 1", "1 two space limited variables/constants"},
    });
}

TEST(ExprTable, MathErrors)
{
    checkTable('.', {
        {"1 / 0", "Floating point division by zero"},
        {"0 / 0", "Invalid floating point operation"},
        {"5 div 0", "Division by zero"},
        {"5 mod 0", "Division by zero"},
        {"5 div 0.4", "Division by zero"},
        {"-9223372036854775808 div -1", "Integer overflow"},
        {"-9223372036854775808 mod -1", "0"},
        {"9223372036854775808 div 1", "Invalid floating point operation"},
        {"sqrt(-1)", "Invalid floating point operation"},
        {"ln(0)", "Floating point division by zero"},
        {"ln(-1)", "Invalid floating point operation"},
        {"log10(0)", "Floating point division by zero"},
        {"logN(1, 8)", "Floating point division by zero"},
        {"(-8) ^ 0.5", "Invalid floating point operation"},
        {"0 ^ -1", "Floating point division by zero"},
        {"10 ^ 400", "Floating point overflow"},
        {"exp(1000)", "Floating point overflow"},
        {"1e308 * 10", "Floating point overflow"},
        {"arcsin(2)", "Invalid floating point operation"},
        {"arctanh(1)", "Floating point division by zero"},
        {"round(1e19)", "Invalid floating point operation"},
        {"trunc(-1e19)", "Invalid floating point operation"},
        {"not 1e300", "Invalid floating point operation"},
        {"170!", "7.257415615e+306"},
        {"171!", "inf"},
        {"1000000000!", "inf"},
        {"1e300!", "Invalid floating point operation"},
        {"if(1, 2, 1/0)", "Floating point division by zero"},
    });
}

TEST(ExprTable, CommaDecimalSeparator)
{
    checkTable(',', {
        {"max(1,5;2)", "2"},
        {"1,5 > 1", "True"},
        {"1,5 + 1", "2,5"},
        {"2 ^ 1,5", "2,828427125"},
        {"4 ^ 0,5", "2"},
        {"'b' in 'a,b,c'", "True"},
        {"1 ; 2", "Syntax error in expression 1 ; 2"},
        {"if(1;2;3)", "2"},
        {"1.5", "1 two space limited variables/constants"},
    });
}

// The texts the switch and thermostat conditions build.
TEST(ExprTable, ConditionTextsAsBoolean)
{
    const std::vector<Row> rows = {
        {"1 AND 0", "False"},
        {"1 OR 0", "True"},
        {"NOT 1", "False"},
        {"1 AND NOT NOT 1", "True"},
        {"1 AND (1 OR 0) AND NOT 0", "True"},
        {"1 NOT 0", "False"},
        {"2 AND 1", "False"},
        {"3 AND 1", "True"},
        {"1 AND (0)", "False"},
        {"1 AND (1)", "True"},
        {"1 AND (NOT 0 AND  1)", "True"},
        {"1 AND (0 OR  0)", "False"},
        {"0 OR  (1 AND NOT 0 OR  1 AND 1)", "True"},
        {"0 OR  (0 AND NOT 1 OR  0 AND 1)", "False"},
        {"1\tAND\t1", "True"},
        {"1", "Expression is not boolean"},
        {"(1)", "Expression is not boolean"},
        {"NOT NOT 1", "Expression is not boolean"},
        {"unknown", "Expression is not boolean"},
        {"unknown > 0", "False"},
    };
    for (const Row& row : rows) {
        TExpressionParser parser;
        EXPECT_EQ(booleanOutcome(parser, row.text), row.expected) << "text: " << row.text;
    }
}

}  // namespace
}  // namespace ha::expr
