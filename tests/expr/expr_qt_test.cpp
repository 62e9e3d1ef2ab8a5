#include "expr/expr_qt.h"

#include <gtest/gtest.h>

namespace ha::expr {
namespace {

TEST(ExprQt, QStringTextsShareTheCacheWithUtf8Texts)
{
    TExpressionParser parser;
    const int index = parser.AddExpression("1 AND (0)");
    EXPECT_EQ(AddExpression(parser, QStringLiteral("1 AND (0)")), index);
    EXPECT_EQ(AddExpression(parser, QStringLiteral("1 and (0)")), index);
    EXPECT_FALSE(parser.GetAsBoolean(index));

    // Non-ASCII and long texts take the UTF-8 path and still compile.
    const int text = AddExpression(parser, QStringLiteral("'grün' = 'grün'"));
    EXPECT_TRUE(parser.GetAsBoolean(text));
    EXPECT_EQ(parser.GetExpression(text), "'grün' = 'grün'");
    QString longText = QStringLiteral("1");
    for (int i = 0; i < 200; ++i)
        longText += QStringLiteral(" AND 1");
    EXPECT_TRUE(parser.GetAsBoolean(AddExpression(parser, longText)));
    EXPECT_EQ(AddExpression(parser, QString()), -1);
}

}  // namespace
}  // namespace ha::expr
