// Resident memory over a million failed compiles of one bad text: a failed
// compile must leave nothing behind, or a bad condition retried every tick
// grows the process without end.
#include "expr/expression_parser.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

namespace {

double residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

void BM_FailedCompileResidentMemory(benchmark::State& state)
{
    ha::expr::TExpressionParser parser;
    // Creates a generated variable and constants before failing.
    const char* bad = "newname + 1 + 2.5 +";
    long failures = 0;
    auto failOnce = [&] {
        try {
            parser.AddExpression(bad);
        } catch (const ha::expr::EParserException&) {
            ++failures;
        }
    };
    for (int i = 0; i < 1000; ++i)
        failOnce();
    const double before = residentKiB();
    double afterTenth = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i) {
            failOnce();
            if (i == 99999)
                afterTenth = residentKiB();
        }
    }
    const double after = residentKiB();
    state.counters["rss_before_KiB"] = before;
    state.counters["rss_after_1e5_KiB"] = afterTenth;
    state.counters["rss_after_1e6_KiB"] = after;
    state.counters["rss_growth_KiB"] = after - before;
    state.counters["failures"] = static_cast<double>(failures);
    state.counters["cache_entries"] = parser.ExpressionCount();
}
BENCHMARK(BM_FailedCompileResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
