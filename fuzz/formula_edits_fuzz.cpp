// Range edits over hostile formulas: the fuzz bytes are the ptgs of a formula
// (and of an ARRAY record) in a small binary workbook; rows and columns are
// inserted, deleted and moved under it, and every formula's text is asked
// for afterwards. Unreadable formulas and references that cannot follow are
// coded errors.
#include "FuzzSupport.h"

#include "core/SheetLimits.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "platform/FormatSettings.h"
#include "platform/Stream.h"
#include "workbook/WorkbookFixtures.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormulaRangeEdits.h"

namespace {

using zv::test::Bytes;
using zv::test::TRec;

// Builds a BIFF8 FORMULA record with zero-based row and column: a 22-byte header with a zero
// cached result, ending in the token length, then the raw tokens, unchecked.
TRec Formula(unsigned row, unsigned col, const std::vector<uint8_t>& ptgs)
{
    return {0x0006, Bytes().u16(row).u16(col).u16(0).f64(0).u16(0).u32(0)
                        .u16(static_cast<unsigned>(ptgs.size())).append(ptgs).v};
}

// Applies one edit to the first sheet. The low three bits of kind choose it and the high four give
// n from 1 to 16; bit 3 is ignored. For example, 0x21 gives n = 3 and a row deletion at index 3.
void Edit(zv::TXlsFile& file, uint8_t kind)
{
    zv::TCellList& cells = *file.Workbook().Sheets->GetSheet(0)->Cells;
    cells.SetOwnExternSheetTest(zv::ExternSheetTest(file, 1));
    const int32_t n = 1 + (kind >> 4);
    switch (kind & 7) {
    // Row 60 lies below every cell the book fills, so blank rows are inserted.
    case 0: cells.InsertAndCopyRange(zv::TCellRect{60, 0, 60, zv::MaxColumn()}, n, 0, 2, 0, 0, nullptr); break;
    case 1: cells.DeleteRange(zv::TCellRect{n, 0, n, zv::MaxColumn()}, 2, nullptr, 0); break;
    case 2: cells.InsertAndCopyRange(zv::TCellRect{0, 60, zv::MaxRow(), 60}, 0, n, 0, 2, 0, nullptr); break;
    case 3: cells.DeleteRange(zv::TCellRect{0, n, zv::MaxRow(), n}, 0, nullptr, 2); break;
    // With n of 2 or more the moved block takes in the formula at row 2, column 1.
    case 4: cells.MoveRange(zv::TCellRect{0, 0, n, 1}, n + 3, 2, true); break;
    // Here the copied rows 0 and 1 hold no formula on this sheet, and n = 1 puts the destination
    // inside the source.
    case 5: cells.InsertAndCopyRange(zv::TCellRect{0, 0, 1, zv::MaxColumn()}, n, 0, 1, 0, 0, nullptr); break;
    // Values 6 and 7 both land here.
    default: {
        const zv::TRangeEdit edit{zv::TRangeEdit::Insert, zv::TXlsCellRange::Create(n, 0, n, zv::MaxColumn()), -n,
                                  0, 0, 0};
        zv::ArrangeOtherSheetsFormulas(file, 2, edit);
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Static, so the object outlives this call and stays in place for every input.
    static zv::TScopedFormatSettings settings(zv::TFormatSettings::EnUS());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One byte picks the edit and at least one must remain for tokens. The cap keeps each record
    // within BIFF8's 8224-byte body limit, so no CONTINUE is needed.
    if (size < 2 || size > 4000)
        return 0;
    const std::vector<uint8_t> ptgs(data + 1, data + size);
    zv::test::TBiff8Book book = zv::test::SimpleBook({"Data", "Other"});
    // Inserted before the last globals record, which must stay last. SUPBOOK 0x0401 means this
    // workbook itself; the two EXTERNSHEET entries map index 0 to Data and 1 to Other.
    book.Globals.insert(book.Globals.end() - 1,
                        {TRec{0x01AE, Bytes().u16(2).u16(0x0401).v},
                         TRec{0x0017, Bytes().u16(2).u16(0).u16(0).u16(0).u16(0).u16(1).u16(1).v}});
    zv::test::AddToSheet(book, 0, Formula(2, 1, ptgs));
    // Token 0x01 (ptgExp) points to row 4, column 2, the top-left cell of the array C5:D6 added
    // next.
    zv::test::AddToSheet(book, 0, Formula(4, 2, {0x01, 4, 0, 2, 0}));
    zv::test::AddToSheet(book, 0, TRec{0x0221, Bytes().u16(4).u16(5).u8(2).u8(3).u16(0).u32(0)
                                                  .u16(static_cast<unsigned>(ptgs.size())).append(ptgs).v});
    zv::test::AddToSheet(book, 1, Formula(0, 0, ptgs));
    zv::TMemoryStream stream(zv::test::CompoundFile({{u"Workbook", book.Build()}}));
    zv::TXlsFile file;
    try {
        file.OpenFromStream(stream);
        Edit(file, data[0]);
        for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
            file.SetActiveSheetIndex(sheet);
            // Cell access through the file is one-based, unlike the records above. The first coded
            // error ends all remaining reads.
            for (int32_t row = 1; row <= 12; ++row)
                for (int32_t col = 1; col <= 8; ++col)
                    file.GetCellValue(row, col);
        }
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
