// What the conversion's import saves by leaving out the sheet's look: each
// large workbook is opened once and imported again and again, in turns, with
// the conversion's settings (cell texts only) and with every import option at
// its default but formulas and hyperlinks (cell formats, pictures, comments
// and outlines too). Prints the best wall and CPU times of each; never fails.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <string>

#include "app/CellGrid.h"
#include "app/GridExcelImport.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include "BenchData.h"

namespace {

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

struct TTimes {
    double Wall = 1e9;
    double Cpu = 1e9;
};

void ImportOnce(zv::TXlsFile& file, bool conversion, TTimes& best)
{
    vf::TWorkbookGridImport import;
    if (!conversion) {
        vf::TImportOptions& options = import.Component().ImportOptions();
        options.Images = options.Comments = options.CellFormatting = options.Outlines = true;
    }
    zv::TCellGrid grid;
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    import.Component().SetCellGrid(&grid);
    import.Component().ImportFile(file);
    best.Wall = std::min(best.Wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    best.Cpu = std::min(best.Cpu, CpuSeconds() - cpu);
}

} // namespace

int main()
{
    const int rounds = 5;
    for (const char* name : {"mixed_65k.xls", "mixed_100k.xlsx", "num_1m.xlsx"}) {
        const std::string path = zvbench::BenchFile(name);
        try {
            zv::TXlsFile file;
            const auto start = std::chrono::steady_clock::now();
            file.Open(zv::Utf8ToUtf16(path));
            const double open = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            TTimes texts, everything;
            for (int i = 0; i < rounds; ++i) {
                ImportOnce(file, true, texts);
                ImportOnce(file, false, everything);
            }
            std::printf("%s (open %.3f s)\n  import, cell texts only: %.3f s wall, %.3f s CPU\n"
                        "  import with the sheet's look: %.3f s wall, %.3f s CPU (+%.0f%% CPU)\n",
                        name, open, texts.Wall, texts.Cpu, everything.Wall, everything.Cpu,
                        (everything.Cpu / texts.Cpu - 1) * 100);
        } catch (const std::exception& e) {
            std::printf("%s: %s\n", path.c_str(), e.what());
        }
    }
    return 0;
}
