// Figures for the number and text conversions on the cell-rendering road.
#include "core/DateTimeParser.h"
#include "core/NumberConversions.h"
#include "core/StrUtils.h"
#include "platform/FormatSettings.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace zv;

namespace {

// Builds 4096 doubles of either sign with magnitudes up to 1e18, many of them tiny. The fixed seed
// gives the same values on each run of one build, so figures can be compared.
std::vector<double> SampleValues()
{
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-12, 18);
    // The size must stay a power of two: the benchmarks wrap their index with & 4095, so a shorter
    // list would be read past its end.
    std::vector<double> v(4096);
    for (double& x : v)
        x = mantissa(rng) * std::pow(10.0, exponent(rng));
    return v;
}

void BM_DoubleToString(benchmark::State& state)
{
    const std::vector<double> values = SampleValues();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(DoubleToString(SettingsKindInvariant, values[i++ & 4095]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DoubleToString);

void BM_ParseDouble(benchmark::State& state)
{
    std::vector<std::u16string> texts;
    // The texts are made before the timed loop, and with invariant settings, the same ones the
    // parser is given below.
    for (double v : SampleValues())
        texts.push_back(DoubleToString(SettingsKindInvariant, v));
    const TFormatSettings& inv = InvariantFormatSettings().Settings();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TryParseDouble(texts[i++ & 4095], inv));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseDouble);

void BM_CompareCultureIgnoreCase(benchmark::State& state)
{
    // Must live until the loop ends: it holds the en-US settings that the comparison is meant to
    // run under.
    TScopedFormatSettings pin(TFormatSettings::EnUS(), u"en-US");
    // The texts differ in case alone, accented letters included, so no early difference can end
    // the comparison.
    for (auto _ : state)
        benchmark::DoNotOptimize(StrCompare(u"R\u00E9sum\u00E9 of Factor 12", u"r\u00C9SUM\u00C9 of factor 12", 3));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompareCultureIgnoreCase);

void BM_LenientDate(benchmark::State& state)
{
    TFormatSettings s = TFormatSettings::EnUS();
    TDateTime r;
    for (auto _ : state)
        benchmark::DoNotOptimize(TryParseDateTime(u"4/3/2020 10:30", s, dtsNoCurrentDateDefault, r));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LenientDate);

void BM_LenientNotADate(benchmark::State& state)
{
    TFormatSettings s = TFormatSettings::EnUS();
    TDateTime r;
    // Times the refusal: a text cell that holds no date still costs this attempt.
    for (auto _ : state)
        benchmark::DoNotOptimize(TryParseDateTime(u"Factor loading", s, dtsNoCurrentDateDefault, r));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LenientNotADate);

} // namespace

BENCHMARK_MAIN();
