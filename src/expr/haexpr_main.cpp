// haexpr: evaluates expressions given as arguments, or one per line on
// standard input, and prints each result or error.
#include "expr/expr_cli.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return ha::expr::runCli(args, std::cin, std::cout);
}
