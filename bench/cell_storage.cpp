// Cell storage figures: time and bytes per cell for 1,000,000 numbers stored
// in row order (50,000 rows x 20 columns, the shape of the num_1m benchmark
// workbook) and for 1,000,000 short strings with 100,000 distinct texts.
// Bytes are what the heap holds after the load minus before it, chunk
// overhead included. Times are the thread's CPU time (best of several runs),
// so that other work on a shared machine does not blur them.
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/CellList.h"
#include "model/RkNumber.h"
#include "model/SST.h"

using namespace zv;

namespace {

constexpr int kRows = 50000;
constexpr int kCols = 20;
constexpr int kCells = kRows * kCols;
constexpr int kDistinct = 100000;
constexpr int kRuns = 5;

int64_t HeapInUse()
{
    struct mallinfo2 mi = mallinfo2();
    return static_cast<int64_t>(mi.uordblks + mi.hblkhd);
}

struct TCpuClock {
    using time_point = double;
    static double now()
    {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
    }
};

double Seconds(double d) { return d; }

// What a loader does with a number: inline when it has an RK form.
TCell NumberCell(int col, double value)
{
    uint32_t rk;
    if (EncodeRk(value, rk))
        return TCell::CreateCompact(col, 15, rk);
    return TCell::Create(col, 15, MakeRecord<TNumberRecord>(value));
}

double NumberAt(int row, int col)
{
    // Integers, two-decimal amounts and a few values without an RK form.
    switch (col % 4) {
    case 0: return row;
    case 1: return (row * 37 + col) / 100.0;
    case 2: return row * 1000.0 + col;
    default: return (col == 3 && row % 50 == 0) ? row / 3.0 : row * 0.25;
    }
}

void Report(const char* what, double seconds, int64_t bytes)
{
    std::printf("%-46s %8.1f ms  %6.1f M cells/s  %6.2f bytes/cell\n", what, seconds * 1e3, kCells / seconds / 1e6,
                static_cast<double>(bytes) / kCells);
}

void Numbers(bool rowRecords)
{
    double best = 1e9;
    int64_t bytes = 0;
    int64_t accounted = 0;
    int records = 0;
    for (int run = 0; run < kRuns; ++run) {
        int64_t before = HeapInUse();
        auto start = TCpuClock::now();
        auto cells = std::make_unique<TCellList>();
        for (int row = 0; row < kRows; ++row) {
            if (rowRecords)
                cells->AddRow(row, TRowRecord::CreateWithHeight(255));
            for (int col = 0; col < kCols; ++col)
                cells->AddCell(NumberCell(col, NumberAt(row, col)), row);
        }
        double t = Seconds(TCpuClock::now() - start);
        best = std::min(best, t);
        bytes = HeapInUse() - before;
        accounted = cells->AllocatedBytes();
        records = 0;
        for (int row = 0; row < kRows; ++row)
            for (const TCell& c : *cells->GetRowList(row))
                records += c.IsCompact() ? 0 : 1;
    }
    Report(rowRecords ? "  the same with a ROW record per row" : "1,000,000 numbers (50,000 rows x 20 columns)", best,
           bytes);
    if (!rowRecords)
        std::printf("  %d NUMBER records (no RK form), rows and entries alone %.2f bytes/cell\n", records,
                    static_cast<double>(accounted) / kCells);
}

// An SST record body and its CONTINUE bodies, each at most 8224 bytes; a
// string goes whole into the next piece when it does not fit.
std::vector<std::vector<uint8_t>> BuildSst(const std::vector<std::string>& texts)
{
    std::vector<std::vector<uint8_t>> pieces(1);
    auto put32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    put32(pieces[0], kCells);
    put32(pieces[0], static_cast<uint32_t>(texts.size()));
    for (const std::string& s : texts) {
        if (pieces.back().size() + 3 + s.size() > 8224)
            pieces.emplace_back();
        std::vector<uint8_t>& p = pieces.back();
        p.push_back(static_cast<uint8_t>(s.size()));
        p.push_back(0);
        p.push_back(0);
        p.insert(p.end(), s.begin(), s.end());
    }
    return pieces;
}

void Strings()
{
    std::vector<std::string> texts;
    for (int i = 0; i < kDistinct; ++i) {
        std::string t = "s";
        t += std::to_string(i * 7 % kDistinct);
        texts.push_back(std::move(t));
    }
    std::vector<std::vector<uint8_t>> pieces = BuildSst(texts);
    std::vector<std::span<const uint8_t>> spans(pieces.begin(), pieces.end());
    // Cells visit the distinct strings in a scattered order.
    std::vector<int32_t> order(kCells);
    for (int i = 0; i < kCells; ++i)
        order[i] = static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % kDistinct);

    double bestLoad = 1e9, bestCells = 1e9;
    int64_t bytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        int64_t before = HeapInUse();
        auto start = TCpuClock::now();
        auto sst = std::make_unique<TSST>();
        sst->Load(spans);
        auto loaded = TCpuClock::now();
        auto cells = std::make_unique<TCellList>();
        int i = 0;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col)
                cells->AddCell(TCell::Create(col, 0, sst->GetAndAddRef(order[i++])), row);
        sst->ClearIndex();
        auto done = TCpuClock::now();
        bestLoad = std::min(bestLoad, Seconds(loaded - start));
        bestCells = std::min(bestCells, Seconds(done - loaded));
        bytes = HeapInUse() - before;
        cells.reset();
    }
    std::printf("%-46s %8.1f ms  (%d distinct strings)\n", "shared string table load", bestLoad * 1e3, kDistinct);
    Report("1,000,000 string cells from the table", bestCells, bytes);

    // Strings arriving as text (inline strings, values set by hand).
    std::vector<std::u16string> wide;
    for (const std::string& s : texts)
        wide.emplace_back(s.begin(), s.end());
    double bestAdd = 1e9;
    for (int run = 0; run < kRuns; ++run) {
        auto sst = std::make_unique<TSST>();
        auto cells = std::make_unique<TCellList>();
        auto start = TCpuClock::now();
        int i = 0;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col)
                cells->AddCell(TCell::Create(col, 0, sst->AddString(wide[order[i++]])), row);
        bestAdd = std::min(bestAdd, Seconds(TCpuClock::now() - start));
        cells.reset();
    }
    std::printf("%-46s %8.1f ms  %6.1f M cells/s\n", "1,000,000 string cells added as text", bestAdd * 1e3,
                kCells / bestAdd / 1e6);
}

} // namespace

int main()
{
    std::printf("cell storage, best of %d runs\n", kRuns);
    Numbers(false);
    Numbers(true);
    Strings();
    return 0;
}
