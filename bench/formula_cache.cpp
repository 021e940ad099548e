// Range edits on large sheets through the cell list: whole rows inserted and
// deleted near the top of a sheet with no formulas (num_1m.xlsx, 1,000,020
// numbers) and with ten formulas added, and of a sheet with a formula in
// every row (mixed_65k.xls). Each edit walks the sheet's formulas through
// the formula cache; the figure beside it is a walk of every cell, as the
// formulas of a sheet were found before the cache. And rows inserted below
// 100,000 formulas, the first time and again. Prints figures; never fails.
#include <chrono>
#include <cstdio>
#include <string>

#include "formulas/FormulaEditBounds.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "core/SheetLimits.h"
#include "workbook/XlsFile.h"

using namespace zv;

#include "BenchData.h"

namespace {

double Ms(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The formulas of a sheet found by reading every cell.
int64_t WalkEveryCell(const TCellList& cells)
{
    int64_t found = 0;
    for (int32_t r = 0; r < cells.Count(); ++r) {
        const TCellAndRowRecordList* list = cells.GetRowList(r);
        for (int32_t i = 0; list && i < list->Count(); ++i)
            if (list->GetCell(i).NeedsArrangeOnCopy())
                ++found;
    }
    return found;
}

void Run(const char* name, int formulasToAdd)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvbench::BenchFile(name)));
    for (int i = 0; i < formulasToAdd; ++i)
        file.SetCellFormula(2 + i * 4000, 25, u"=A" + Utf8ToUtf16(std::to_string(3 + i * 4000)) + u"*2", -1);
    TCellList& cells = *file.Workbook().Sheets->GetSheet(file.GetActiveSheetIndex() - 1)->Cells;
    constexpr int kEdits = 20;
    const TCellRect row1{1, 0, 1, MaxColumn()};

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEdits; ++i)
        cells.InsertAndCopyRange(TCellRect{MaxRow() - 1, 0, MaxRow() - 1, MaxColumn()}, 1, 0, 1, 0, 0, nullptr);
    const double insert = Ms(start) / kEdits;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEdits; ++i)
        cells.DeleteRange(row1, 1, nullptr, 0);
    const double remove = Ms(start) / kEdits;

    start = std::chrono::steady_clock::now();
    int64_t cached = 0;
    for (int i = 0; i < kEdits; ++i)
        cells.FormulaCache().ForEach([&cached](int32_t, int32_t, TBaseRowColRecord&) { ++cached; });
    const double cacheWalk = Ms(start) / kEdits;
    start = std::chrono::steady_clock::now();
    int64_t walked = 0;
    for (int i = 0; i < kEdits; ++i)
        walked += WalkEveryCell(cells);
    const double cellWalk = Ms(start) / kEdits;

    std::printf("%-14s + %2d formulas: %7lld formulas; insert row %7.2f ms, delete row %7.2f ms; "
                "formula walk: cache %6.2f ms, every cell %6.2f ms\n",
                name, formulasToAdd, static_cast<long long>(cached / kEdits), insert, remove, cacheWalk, cellWalk);
    if (cached != walked)
        std::printf("  the cache and the walk disagree: %lld / %lld\n", static_cast<long long>(cached),
                    static_cast<long long>(walked));
}

} // namespace

// Edits that reach none of 100,000 formulas: the first works out every
// formula's reference bounds from its tokens (as each edit did before the
// formulas kept them), the later ones test the bounds kept.
void RunOutOfReach()
{
    constexpr int32_t kFormulas = 100000;
    constexpr int kEdits = 20;
    TXlsFile file;
    file.NewFile(1);
    for (int32_t row = 1; row <= kFormulas; ++row)
        file.SetCellFormula(row, 2, u"=A" + Utf8ToUtf16(std::to_string(row)) + u"*2+SUM(C" +
                                        Utf8ToUtf16(std::to_string(row)) + u":D" + Utf8ToUtf16(std::to_string(row)) + u")",
                            -1);
    const auto below = [&] {
        file.InsertAndCopyRange(TXlsCellRange::Create(kFormulas + 5, 1, kFormulas + 5, 5), TFlxInsertMode::ShiftRowDown);
    };
    int64_t filled = FilledFormulaBounds();
    auto start = std::chrono::steady_clock::now();
    below();
    const double first = Ms(start);
    const int64_t firstFilled = FilledFormulaBounds() - filled;
    filled = FilledFormulaBounds();
    const int64_t arranged = ArrangedFormulaTokenLists();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEdits; ++i)
        below();
    const double later = Ms(start) / kEdits;
    std::printf("%d formulas out of reach: first row insert %7.2f ms (%lld bounds worked out), later inserts "
                "%7.2f ms (%lld worked out, %lld formulas rewritten)\n",
                kFormulas, first, static_cast<long long>(firstFilled), later,
                static_cast<long long>(FilledFormulaBounds() - filled),
                static_cast<long long>(ArrangedFormulaTokenLists() - arranged));
}

int main()
{
    RunOutOfReach();
    Run("num_1m.xlsx", 0);
    Run("num_1m.xlsx", 10);
    Run("mixed_65k.xls", 0);
    return 0;
}
