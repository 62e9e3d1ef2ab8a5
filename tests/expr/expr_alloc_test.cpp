// The automation cycle looks up and evaluates conditions ten times a second
// per relay: a cached lookup and evaluation must not touch the heap.
#include "expr/expression_parser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

namespace {
// Counts every call to the global operator new in this test binary.
std::atomic<long> g_allocations{0};
}

// Replacing the global allocation functions routes all heap use through the counter. malloc is
// asked for at least one byte because a null result is treated as failure.
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace ha::expr {
namespace {

TEST(ExprAlloc, CachedLookupAndEvaluationDoNotAllocate)
{
    TExpressionParser parser;
    const std::string texts[] = {"1 AND (NOT 0 AND  1)", "1 AND (0 OR  0)", "0 OR  (1 AND NOT 0 OR  1 AND 1)"};
    for (int i = 0; i < 500; ++i)
        parser.AddExpression(std::to_string(i) + " = 1");
    for (const std::string& t : texts)
        parser.AddExpression(t);
    double x = 3.0;
    parser.DefineVariable("x", &x);
    parser.AddExpression("x * 2 > 5");
    const std::string upper = "1 and (0 or  0)";

    // Every text from here was already added, and the count staying at 504 (500 + 3 + 1) shows
    // none was added again. Lookup and evaluation must leave the counter unchanged.
    const long before = g_allocations.load();
    // XORing the results into sink keeps every evaluation in use.
    bool sink = false;
    for (int round = 0; round < 100; ++round) {
        for (const std::string& t : texts)
            sink ^= parser.GetAsBoolean(parser.AddExpression(t));
        sink ^= parser.GetAsBoolean(parser.AddExpression(upper));
        sink ^= parser.GetAsBoolean(parser.AddExpression("x * 2 > 5"));
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_TRUE(sink || !sink);
    EXPECT_EQ(parser.ExpressionCount(), 504);
}

}  // namespace
}  // namespace ha::expr
