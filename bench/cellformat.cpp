// Costs paid per cell on the import road: copying a resolved format, hashing
// it for the format table, and resolving its colours.
#include <benchmark/benchmark.h>

#include <array>

#include "core/DefaultPalette.h"
#include "core/DrawingColor.h"
#include "core/WorkbookColors.h"
#include "core/ZvFormat.h"

using namespace zv;

namespace {

// Answers the colour lookups with fixed results, so that the colour benchmark needs no workbook
// built or loaded.
class TPaletteOnly : public IWorkbookColors {
public:
    // Shifts the index down by one for the default table: index 10 asks for entry 9.
    TUIColor GetPaletteColor(int32_t index) const override { return GetDefaultPaletteColor(index - 1); }
    TDrawingColor ResolveThemeColor(int32_t themeIndex) const override
    {
        // The theme index goes into the blue byte, so different themes give different colours:
        // theme 4 gives 44 72 04.
        return TDrawingColor::FromRgb(0x44, 0x72, themeIndex & 0xFF);
    }
    int32_t FindNearestPaletteIndex(TUIColor) const override { return 1; }
    int32_t GetPaletteVersion() const override { return 0; }
};

TZvFormat SampleFormat()
{
    TZvFormat f = TZvFormat::CreateStandard();
    f.Format = u"0.000";
    f.Fill.Pattern = 2;
    f.Fill.FgColor = TExcelColor::FromThemeTint(4, 0.4);
    f.Borders.SetAllSides(1, TExcelColor::FromIndex(8));
    return f;
}

void CopyFormat(benchmark::State& state)
{
    const TZvFormat f = SampleFormat();
    for (auto _ : state)
    {
        TZvFormat copy = f;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(CopyFormat);

void HashAndCompareFormat(benchmark::State& state)
{
    // Two objects built apart with the same content, so Equal cannot stop at an early difference.
    const TZvFormat a = SampleFormat();
    const TZvFormat b = SampleFormat();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a.GetHashCode());
        benchmark::DoNotOptimize(a.Equal(b));
    }
}
BENCHMARK(HashAndCompareFormat);

void ResolveColours(benchmark::State& state)
{
    const TPaletteOnly workbook;
    // One colour of each kind: automatic, palette index, theme with a tint, and plain ARGB.
    const std::array<TExcelColor, 4> colours = {TExcelColor::FromAutomatic(1), TExcelColor::FromIndex(10),
                                                TExcelColor::FromThemeTint(4, 0.4),
                                                TExcelColor::FromArgb(0xFF123456)};
    for (auto _ : state)
        for (const TExcelColor& c : colours)
            benchmark::DoNotOptimize(c.ToColor(&workbook));
    // Counts colours, not passes: 1,000 passes are reported as 4,000 items.
    state.SetItemsProcessed(state.iterations() * colours.size());
}
BENCHMARK(ResolveColours);

} // namespace

BENCHMARK_MAIN();
