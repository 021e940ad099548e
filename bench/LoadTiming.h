// Timing whole loads: open a workbook some rounds and count the cells the model holds.
#pragma once

#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zvbench {

inline int64_t CountLoadedCells(const zv::TWorkbook& book)
{
    int64_t n = 0;
    for (int32_t s = 0; s < book.Sheets->Count(); ++s) {
        const zv::TCellList& cells = *book.Sheets->GetSheet(s)->Cells;
        for (int32_t row = 0; row < cells.Count(); ++row)
            if (const zv::TCellAndRowRecordList* list = cells.GetRowList(row))
                n += list->Count();
    }
    return n;
}

// Prints the best and mean time of `rounds` loads and the cell rate; a load that
// fails prints its message instead.
inline void MeasureLoad(const std::string& path, int rounds, int32_t format)
{
    double best = 1e9, total = 0;
    int64_t cells = 0;
    try {
        for (int i = 0; i < rounds; ++i) {
            auto start = std::chrono::steady_clock::now();
            zv::TXlsFile file;
            file.OpenFile(zv::Utf8ToUtf16(path), format);
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            cells = CountLoadedCells(file.Workbook());
            best = std::min(best, s);
            total += s;
        }
    } catch (const std::exception& e) {
        std::printf("%s: %s\n", path.c_str(), e.what());
        return;
    }
    std::printf("%s\n  %lld cells: best %.3f s, mean %.3f s over %d loads (%.1f M cells/s)\n", path.c_str(),
                static_cast<long long>(cells), best, total / rounds, rounds, cells / best / 1e6);
}

}  // namespace zvbench
