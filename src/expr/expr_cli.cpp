#include "expr/expr_cli.h"

#include "expr/expression_parser.h"
#include "expr/expr_text.h"

#include <exception>
#include <istream>
#include <ostream>

namespace ha::expr {

namespace {

bool evaluateLine(TExpressionParser& parser, const std::string& line, std::ostream& out)
{
    try {
        const int index = parser.AddExpression(line);
        out << parser.GetAsString(index) << '\n';
        return true;
    } catch (const std::exception& e) {
        out << e.what() << '\n';
        return false;
    }
}

}  // namespace

int runCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out)
{
    TExpressionParser parser;
    bool ok = true;
    if (!args.empty()) {
        for (const std::string& a : args) {
            if (!text::trimBlanks(a).empty())
                ok = evaluateLine(parser, a, out) && ok;
        }
        return ok ? 0 : 1;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (text::trimBlanks(line).empty())
            continue;
        ok = evaluateLine(parser, line, out) && ok;
    }
    return ok ? 0 : 1;
}

}  // namespace ha::expr
