// Opening a large BIFF8 workbook through the workbook object, as the import
// does: wall time, cells per second and the process's peak memory. Prints
// figures; never fails.
#include "model/SheetList.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

using namespace zv;

#include "BenchData.h"
#include "LoadTiming.h"

namespace {

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

} // namespace

int main()
{
    const std::string path = zvbench::BenchFile("mixed_65k.xls");
    const int rounds = 5;
    double first = 0, best = 1e9;
    int64_t cells = 0;
    try {
        for (int i = 0; i < rounds; ++i) {
            const auto start = std::chrono::steady_clock::now();
            TXlsFile file;
            file.OpenFile(Utf8ToUtf16(path), FileFormatAutomatic);
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            cells = zvbench::CountLoadedCells(file.Workbook());
            if (i == 0)
                first = s;
            best = std::min(best, s);
        }
    } catch (const std::exception& e) {
        std::printf("%s: %s\n", path.c_str(), e.what());
        return 0;
    }
    std::printf("%s\n  OpenFile: first %.3f s, best %.3f s of %d; %lld cells (%.1f M cells/s); peak memory %.1f MB\n",
                path.c_str(), first, best, rounds, static_cast<long long>(cells), cells / best / 1e6,
                PeakMegabytes());
    return 0;
}
