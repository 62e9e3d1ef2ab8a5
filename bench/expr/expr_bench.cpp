// Speed of the evaluator on the condition texts the automation builds.
#include "expr/expression_parser.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

using ha::expr::TExpressionParser;

const std::array<std::string, 3> kConditionTexts = {
    "1 AND (NOT 0 AND  1)",
    "1 AND (0 OR  0)",
    "0 OR  (1 AND NOT 0 OR  1 AND 1)",
};

// Cached lookup and evaluation with `range(0)` entries in the cache.
void BM_CachedConditionLookup(benchmark::State& state)
{
    TExpressionParser parser;
    const int fillers = static_cast<int>(state.range(0)) - static_cast<int>(kConditionTexts.size());
    for (int i = 0; i < fillers; ++i)
        parser.AddExpression(std::to_string(i) + " AND (1 OR  0)");
    for (const std::string& t : kConditionTexts)
        parser.AddExpression(t);
    std::size_t k = 0;
    for (auto _ : state) {
        const std::string& text = kConditionTexts[k];
        k = (k + 1 == kConditionTexts.size()) ? 0 : k + 1;
        bool on = parser.GetAsBoolean(parser.AddExpression(text));
        benchmark::DoNotOptimize(on);
    }
}
BENCHMARK(BM_CachedConditionLookup)->Arg(10)->Arg(100)->Arg(1000);

// As above, but the text is written anew into a buffer every time, as the
// automation builds it each tick: the lookup goes by the bytes, not by where
// they lie.
void BM_CachedConditionLookupFreshText(benchmark::State& state)
{
    TExpressionParser parser;
    const int fillers = static_cast<int>(state.range(0)) - static_cast<int>(kConditionTexts.size());
    for (int i = 0; i < fillers; ++i)
        parser.AddExpression(std::to_string(i) + " AND (1 OR  0)");
    for (const std::string& t : kConditionTexts)
        parser.AddExpression(t);
    std::string buffer;
    buffer.reserve(64);
    std::size_t k = 0;
    for (auto _ : state) {
        buffer.assign(kConditionTexts[k]);
        k = (k + 1 == kConditionTexts.size()) ? 0 : k + 1;
        benchmark::DoNotOptimize(buffer.data());
        bool on = parser.GetAsBoolean(parser.AddExpression(buffer));
        benchmark::DoNotOptimize(on);
    }
}
BENCHMARK(BM_CachedConditionLookupFreshText)->Arg(10)->Arg(1000);

// Evaluation alone, for an index the caller kept.
void BM_CachedConditionEvaluateOnly(benchmark::State& state)
{
    TExpressionParser parser;
    std::array<int, 3> indexes{};
    for (std::size_t i = 0; i < kConditionTexts.size(); ++i)
        indexes[i] = parser.AddExpression(kConditionTexts[i]);
    std::size_t k = 0;
    for (auto _ : state) {
        bool on = parser.GetAsBoolean(indexes[k]);
        k = (k == 2) ? 0 : k + 1;
        benchmark::DoNotOptimize(on);
    }
}
BENCHMARK(BM_CachedConditionEvaluateOnly);

// The same three decisions written in C++ over relay states read at run time:
// the relays escape each round, so they are loaded and combined every time.
void BM_DirectCppCondition(benchmark::State& state)
{
    std::array<int, 5> relays = {1, 0, 1, 0, 1};
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(relays.data());
        bool on = false;
        switch (k) {
        case 0: on = relays[0] && (!relays[1] && relays[2]); break;
        case 1: on = relays[0] && (relays[1] || relays[3]); break;
        default: on = relays[1] || ((relays[0] && !relays[3]) || (relays[2] && relays[4])); break;
        }
        k = (k == 2) ? 0 : k + 1;
        benchmark::DoNotOptimize(on);
    }
}
BENCHMARK(BM_DirectCppCondition);

// First compile of a condition text into an empty cache.
void BM_ColdCompileCondition(benchmark::State& state)
{
    TExpressionParser parser;
    const std::string& text = kConditionTexts[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        parser.ClearExpressions();
        benchmark::DoNotOptimize(parser.AddExpression(text));
    }
    state.SetLabel(text);
}
BENCHMARK(BM_ColdCompileCondition)->DenseRange(0, 2);

// A text with a variable is not folded: compile, then cached evaluation.
void BM_ColdCompileWithVariable(benchmark::State& state)
{
    TExpressionParser parser;
    double temperature = 21.5;
    parser.DefineVariable("temp", &temperature);
    for (auto _ : state) {
        parser.ClearExpressions();
        benchmark::DoNotOptimize(parser.AddExpression("(temp - 20) * 2 >= 3 AND NOT (temp > 24)"));
    }
}
BENCHMARK(BM_ColdCompileWithVariable);

void BM_CachedEvaluationWithVariable(benchmark::State& state)
{
    TExpressionParser parser;
    double temperature = 21.5;
    parser.DefineVariable("temp", &temperature);
    const std::string text = "(temp - 20) * 2 >= 3 AND NOT (temp > 24)";
    parser.AddExpression(text);
    for (auto _ : state) {
        temperature = temperature > 25 ? 18 : temperature + 0.5;
        bool on = parser.GetAsBoolean(parser.AddExpression(text));
        benchmark::DoNotOptimize(on);
    }
}
BENCHMARK(BM_CachedEvaluationWithVariable);

}  // namespace

BENCHMARK_MAIN();
