// Loading speed of the Open XML loader: open the package with the workbook
// object and load every part into the model (styles, shared strings, every
// sheet's cells), without rendering any text. Prints the time, the cells
// loaded and the cell rate; never fails.
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

using namespace zv;

namespace {

int64_t CountCells(const TWorkbook& book)
{
    int64_t n = 0;
    for (int32_t s = 0; s < book.Sheets->Count(); ++s) {
        const TCellList& cells = *book.Sheets->GetSheet(s)->Cells;
        for (int32_t row = 0; row < cells.Count(); ++row)
            if (const TCellAndRowRecordList* list = cells.GetRowList(row))
                n += list->Count();
    }
    return n;
}

void Measure(const std::string& path, int rounds)
{
    double best = 1e9, total = 0;
    int64_t cells = 0;
    for (int i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        TXlsFile file;
        file.OpenFile(Utf8ToUtf16(path), FileFormatAutomatic);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cells = CountCells(file.Workbook());
        best = std::min(best, s);
        total += s;
    }
    std::printf("%s\n  %lld cells: best %.3f s, mean %.3f s over %d loads (%.1f M cells/s)\n", path.c_str(),
                static_cast<long long>(cells), best, total / rounds, rounds, cells / best / 1e6);
}

} // namespace

int main()
{
    const std::string root = ZV_SOURCE_DIR "/../shared/";
    const struct {
        const char* File;
        int Rounds;
    } files[] = {{"bench/mixed_100k.xlsx", 3}, {"bench/num_1m.xlsx", 3}, {"corpus/xlsx/edr__Test10x10000.xlsx", 10}};
    for (const auto& f : files) {
        try {
            Measure(root + f.File, f.Rounds);
        } catch (const std::exception& e) {
            std::printf("%s: %s\n", f.File, e.what());
        }
    }
}
