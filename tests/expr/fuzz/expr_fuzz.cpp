// libFuzzer target: compile and evaluate arbitrary texts. The first byte
// picks the separators, folding and whether the cache is cleared midway;
// the rest is split at newlines into texts for one parser.
#include "expr/expression_parser.h"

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

void exercise(ha::expr::TExpressionParser& parser, std::string_view text)
{
    const int count = parser.ExpressionCount();
    const std::size_t words = parser.WordsList().Count();
    int index = -1;
    try {
        index = parser.AddExpression(text);
    } catch (const std::exception&) {
        // A failed compile leaves everything as it was.
        check(parser.ExpressionCount() == count);
        check(parser.WordsList().Count() == words);
        return;
    }
    check(parser.AddExpression(text) == index);
    try {
        (void)parser.GetAsString(index);
        (void)parser.GetExprSize(index);
        (void)parser.GetAsBoolean(index);
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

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
    return 0;
}
