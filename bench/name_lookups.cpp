// Defined names added, redefined and found one by one at the workbook
// object, 1,000 to 16,000 of them: each step goes through the book's index
// of names by text, so the time per name stays flat as the names grow (a
// walk over every name per lookup made it grow with their number). Prints
// figures; never fails.
#include <chrono>
#include <cstdio>
#include <string>

#include "formulas/FormulaBook.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

using namespace zv;

namespace {

void Run(int32_t count)
{
    TXlsFile file;
    file.NewFile(3, 0);
    file.SetActiveSheetIndex(3);
    const int64_t walked = IndexedNameEntries();
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 1; i <= count; ++i) {
        const std::u16string name = u"Name_" + Utf8ToUtf16(std::to_string(i));
        const std::u16string row = Utf8ToUtf16(std::to_string(i));
        file.AddNamedRange({name, 0, 0, u"", u"Sheet1!$A$" + row});
        file.AddNamedRange({name, 0, 0, u"", u"Sheet2!$B$" + row});
        if (file.FindNamedRange(name, 0) != i)
            std::printf("name %d not found in its place\n", i);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%6d names: %8.1f ms, %6.2f us per name, %lld name entries indexed\n", count, ms,
                1000.0 * ms / count, static_cast<long long>(IndexedNameEntries() - walked));
}

} // namespace

int main()
{
    for (const int32_t count : {1000, 2000, 4000, 8000, 16000})
        Run(count);
    return 0;
}
