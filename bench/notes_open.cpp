// Opening a BIFF8 sheet with many notes (one per row, each beside a number
// and each row with its own ROW record), and the same sheet where every note
// is read twice, the second replacing the first in read order, as a hostile
// file may: the time should grow linearly with the notes. The workbook is
// built in memory. Prints figures; never fails.
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

#include "../tests/workbook/WorkbookFixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

using namespace zv;

namespace {

test::TRec Note(unsigned row, unsigned col, unsigned objId)
{
    return {0x001C, test::Bytes().u16(row).u16(col).u16(0).u16(objId).u16(3).u8(0).chars("Ann").u8(0).v};
}

std::vector<uint8_t> WorkbookWithNotes(unsigned notes, bool replaced)
{
    test::TBiff8Book book = test::SimpleBook({"Notes"});
    test::AddToSheet(book, 0, test::DefaultRowHeight(0, 255));
    // Every other row holds a cell; the notes' rows below the cells hold
    // only their bare ROW record, which the row clean-up looks at.
    for (unsigned r = 0; r < notes; ++r)
        test::AddToSheet(book, 0, test::Row(r, 255, false, 15));
    for (unsigned r = 0; r < notes; r += 2)
        test::AddToSheet(book, 0, test::Number(r, 0, 15, r));
    for (int pass = replaced ? 2 : 1; pass > 0; --pass)
        for (unsigned r = 0; r < notes; ++r)
            test::AddToSheet(book, 0, Note(r, 1, r + 1));
    return test::CompoundFile({{u"Workbook", book.Build()}});
}

double OpenSeconds(const std::vector<uint8_t>& bytes, int32_t& usedRows, int32_t& notes)
{
    const auto start = std::chrono::steady_clock::now();
    TXlsFile file;
    TMemoryStream stream(bytes);
    file.OpenFromStream(stream);
    usedRows = file.GetUsedRowCount();
    notes = file.Workbook().Sheets->GetSheet(0)->Notes->Count();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(unsigned count, bool replaced, double& first)
{
    try {
        const std::vector<uint8_t> bytes = WorkbookWithNotes(count, replaced);
        double best = 1e9;
        int32_t usedRows = 0, notes = 0;
        for (int i = 0; i < 5; ++i)
            best = std::min(best, OpenSeconds(bytes, usedRows, notes));
        if (first == 0)
            first = best;
        std::printf("%6u notes, %8zu bytes: best of 5 %.4f s (%.2f x the 10,000 figure), %d notes read, %d used rows\n",
                    count, bytes.size(), best, best / first, notes, usedRows);
    } catch (const std::exception& e) {
        std::printf("%u notes: %s\n", count, e.what());
    }
}

} // namespace

int main()
{
    const unsigned counts[] = {10000, 20000, 40000};
    for (bool replaced : {false, true}) {
        std::printf("%s\n", replaced ? "every note read twice:" : "every note read once:");
        double first = 0;
        for (unsigned count : counts)
            Report(count, replaced, first);
    }
    return 0;
}
