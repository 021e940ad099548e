// Opening the BIFF5/7 and BIFF2-4 workbooks of the test data through the
// workbook object and rendering every cell of the active sheet, as the import
// does, beside the BIFF8 copies of the same workbooks. No large workbook of
// these versions exists (no writer of ours or of the independent readers
// makes one), so each file is opened many times. Prints figures; never fails.
#include "core/RichString.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

using namespace zv;

#include "BenchData.h"

namespace {

// Opens the file and renders the active sheet's used range; answers the
// cells rendered.
int64_t OpenAndRender(const std::string& path)
{
    TXlsFile file;
    file.OpenFile(Utf8ToUtf16(path), FileFormatAutomatic);
    int64_t cells = 0;
    const int32_t rows = file.GetUsedRowCount(), cols = file.GetUsedColCountOfCells();
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= cols; ++c)
            cells += file.GetCellText(r, c).ToString().empty() ? 0 : 1;
    return cells;
}

} // namespace

int main()
{
    const char* files[] = {
        "biff5/sheetjs__number_format.xls",  "biff8/sheetjs__number_format.xls",
        "biff5/sheetjs__comments_stress_test.xls", "biff8/sheetjs__comments_stress_test.xls",
        "biff5/sheetjs__numfmt_1_russian.xls", "biff2-4/poi__testEXCEL_4.xls",
        "biff2-4/poi__testEXCEL_3.xls",     "spss/biff5/too-many-vars-351x3-loadings.xls",
        "spss/xls/too-many-vars-351x3-loadings.xls",
    };
    const int rounds = 200;
    for (const char* name : files) {
        const std::string path = zvbench::TestDataFile(name);
        try {
            int64_t cells = 0;
            double best = 1e9;
            for (int i = 0; i < rounds; ++i) {
                const auto start = std::chrono::steady_clock::now();
                cells = OpenAndRender(path);
                best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
            std::printf("%-48s best of %d: %8.1f us, %6lld cells shown\n", name, rounds, best * 1e6,
                        static_cast<long long>(cells));
        } catch (const std::exception& e) {
            std::printf("%s: %s\n", name, e.what());
        }
    }
    return 0;
}
