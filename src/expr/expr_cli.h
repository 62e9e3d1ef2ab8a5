#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace ha::expr {

// Compiles and evaluates each argument, or each line of `in` when there are
// no arguments (blank ones are skipped), with one parser (so "x := 2" then "x * 3" gives 6). Prints
// one line per expression: the result text or the error text. Returns 0
// when every expression evaluated, 1 otherwise.
int runCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out);

}  // namespace ha::expr
