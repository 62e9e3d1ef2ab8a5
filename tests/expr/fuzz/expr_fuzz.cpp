// libFuzzer target: compile and evaluate arbitrary texts. The first byte
// picks the separators, folding and whether the cache is cleared midway;
// the rest is split at newlines into texts for one parser. Every input runs
// on a thread with a small stack, so any recursion that grows with the text
// shows up as a crash, and every message must be valid UTF-8.
#include "../expr_test_util.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Ample for the deepest nesting the parser accepts under the sanitizers
// (about 300 KiB), and far below the usual 8 MiB main stack.
constexpr std::size_t kStackBytes = 512 * 1024;

using ha::expr::testing::isValidUtf8;

void exercise(ha::expr::TExpressionParser& parser, std::string_view text)
{
    const int count = parser.ExpressionCount();
    const std::size_t words = parser.WordsList().Count();
    int index = -1;
    try {
        index = parser.AddExpression(text);
    } catch (const std::exception& e) {
        check(isValidUtf8(e.what()));
        // A failed compile leaves everything as it was.
        check(parser.ExpressionCount() == count);
        check(parser.WordsList().Count() == words);
        return;
    }
    check(parser.AddExpression(text) == index);
    try {
        check(isValidUtf8(parser.GetAsString(index)));
        (void)parser.GetExprSize(index);
        (void)parser.GetAsBoolean(index);
    } catch (const std::exception& e) {
        check(isValidUtf8(e.what()));
    }
}

void runInput(std::uint8_t mode, std::string_view input)
{
    ha::expr::TExpressionParser parser((mode & 1) ? ',' : '.');
    parser.Optimize = (mode & 2) == 0;
    double v = 1.5;
    std::string s = "abc";
    parser.DefineVariable("v", &v);
    parser.DefineStringVariable("s", &s);

    std::size_t start = 0;
    int line = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        exercise(parser, input.substr(start, end - start));
        if ((mode & 4) && ++line == 2)
            parser.ClearExpressions();
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    check(ha::expr::testing::runWithStack(kStackBytes, [&] { runInput(data[0], text); }));
    return 0;
}
