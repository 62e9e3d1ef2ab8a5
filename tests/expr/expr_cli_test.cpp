/*
 * Drives runCli with argument lists and with input lines, checking the printed results and the
 * exit status, which is 1 when an expression fails and 0 otherwise.
 */
#include "expr/expr_cli.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ha::expr {
namespace {

TEST(ExprCli, EvaluatesArguments)
{
    std::istringstream in("ignored\n");
    std::ostringstream out;
    // With arguments the input stream is ignored, and an empty argument prints nothing.
    EXPECT_EQ(runCli({"1 + 2 * 3", "", "1 AND (0 OR NOT 1)", "1,5 > 1"}, in, out), 1);
    EXPECT_EQ(out.str(), "7\nFalse\nSyntax error in expression 1,5 > 1\n");
}

TEST(ExprCli, ReadsLinesWhenNoArguments)
{
    // The CRLF is trimmed, blank and space-only lines are skipped, and := assigns and prints the
    // value.
    std::istringstream in("x := 2\r\n\n   \nx * 3\n'a' = 'A'\n");
    std::ostringstream out;
    EXPECT_EQ(runCli({}, in, out), 0);
    EXPECT_EQ(out.str(), "2\n6\nTrue\n");
}

TEST(ExprCli, ReportsErrorsAndGoesOn)
{
    std::istringstream in("1 / 0\n(1\n2 > 1\n");
    std::ostringstream out;
    EXPECT_EQ(runCli({}, in, out), 1);
    EXPECT_EQ(out.str(), "Floating point division by zero\nUnequal brackets\nTrue\n");
}

}  // namespace
}  // namespace ha::expr
