// Figures for the value records on the loading and rendering roads: cell
// references read from Open XML "r" attributes and written back, cell values
// copied and turned into text, rich strings cut and joined.
#include "core/CellAddress.h"
#include "core/CellValue.h"
#include "platform/FormatSettings.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using namespace zv;

namespace {

// Spreads 4096 references over the full Open XML grid of 1,048,576 rows and 16,384 columns, so
// short and long ones are mixed. The count must match the & 4095 mask in BM_ParseA1.
std::vector<std::u16string> SampleRefs()
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> row(1, 1048576);
    std::uniform_int_distribution<int> col(1, 16384);
    std::vector<std::u16string> refs;
    for (int i = 0; i < 4096; ++i)
        refs.push_back(TCellAddress::EncodeA1(row(rng), col(rng), false, false));
    return refs;
}

void BM_ParseA1(benchmark::State& state)
{
    const std::vector<std::u16string> refs = SampleRefs();
    size_t i = 0;
    TCellAddress a;
    for (auto _ : state)
        benchmark::DoNotOptimize(TCellAddress::TryParse(refs[i++ & 4095], a));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseA1);

void BM_EncodeA1(benchmark::State& state)
{
    int32_t n = 0;
    for (auto _ : state) {
        ++n;
        // The column cycles through 1 to 16384: n = 16383 gives 16384 and n = 16384 gives 1 again.
        benchmark::DoNotOptimize(TCellAddress::EncodeA1(n & 0xFFFFF, (n & 0x3FFF) + 1, false, false));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeA1);

void BM_NumberCellToText(benchmark::State& state)
{
    TScopedFormatSettings pinned(TFormatSettings::EnUS());
    std::vector<TCellValue> values;
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> d(-1e6, 1e6);
    // The values are made ahead, so the loop times the conversion to text and not the random
    // numbers.
    for (int i = 0; i < 4096; ++i)
        values.push_back(TCellValue::FromNumber(d(rng)));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(values[i++ & 4095].ToPlainString());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberCellToText);

void BM_CopyStringCell(benchmark::State& state)
{
    std::vector<TRTFRun> runs(4, TRTFRun{0, TZvFont::CreateDefault()});
    // Runs start at 0, 5, 10 and 15, all inside the 22-character text.
    for (int i = 0; i < 4; ++i)
        runs[i].FirstChar = i * 5;
    const TCellValue v = TCellValue::FromRichString(TRichString::CreateWithRuns(u"a text of twenty chars", runs));
    for (auto _ : state) {
        // The copy is also destroyed in each pass, so the figure covers both making and releasing
        // it.
        TCellValue copy = v;
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyStringCell);

void BM_RichSubstringConcat(benchmark::State& state)
{
    std::vector<TRTFRun> runs;
    // Eight runs of ten characters each, starting at 0, 10 and so on to 70, cover the 80-character
    // text.
    for (int i = 0; i < 8; ++i)
        runs.push_back(TRTFRun{i * 10, TZvFont::CreateDefault()});
    const TRichString r = TRichString::CreateWithRuns(std::u16string(80, u'x'), runs);
    // The first cut starts inside a run, at 5, and the second where a run starts, at 40, so both
    // cases are timed. Each item counted is two cuts and one join.
    for (auto _ : state)
        benchmark::DoNotOptimize(TRichString::Concat(r.Substring(5, 30), r.Substring(40, 30)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RichSubstringConcat);

} // namespace

BENCHMARK_MAIN();
