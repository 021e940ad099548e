// Keep-together levels written into cells, and the names behind the
// extern-sheet entries of formulas.
#include <gtest/gtest.h>

#include "model/ModelTestUtil.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

// Two tests over workbooks built in memory. The first sets grouping levels on rows and columns,
// has them written out as cell numbers, and reads those cells back. The second turns sheet
// references into extern-sheet indexes and resolves the indexes to book and sheet names. Both also
// check failing calls by error code, and the second checks what such a call leaves behind.
TEST(SheetLevels, KeepTogetherLevelsAsCells)
{
    TXlsFile file;
    file.NewFile(1);
    file.KeepRowsTogether(2, 3, 2, true);
    file.KeepColsTogether(2, 2, 1, true);
    // A value in row 4 makes the used area end there, so the dump fills rows 1 to 4 and row 5
    // stays empty.
    file.SetCellValueNumber(4, 3, 0, -1);
    file.DumpKeepRowsTogetherLevels(6, -1);
    for (int32_t row = 1; row <= 4; ++row)
        EXPECT_EQ(file.GetCellValue(row, 6).AsNumber(), row == 2 || row == 3 ? 2 : 0) << row;
    EXPECT_TRUE(file.GetCellValue(5, 6).IsEmpty());
    file.DumpKeepColsTogetherLevels(8, -1);
    EXPECT_EQ(file.GetCellValue(8, 2).AsNumber(), 1);
    EXPECT_EQ(file.GetCellValue(8, 6).AsNumber(), 0);
    test::ExpectZvErr([&] { file.DumpKeepRowsTogetherLevels(0, -1); }, 4);
}

TEST(SheetLevels, ExternalReferenceNames)
{
    TXlsFile file;
    file.NewFile(3);
    int32_t first = 0;
    bool local = false;
    const int32_t sheets = file.GetExternSheetIndex(u"Sheet2:Sheet3", true, first, local);
    const int32_t other = file.GetExternSheetIndexForFile(u"Book2.xlsx", u"Data", u"");
    // Non-empty starting text proves that the call writes each name, even when the result is
    // empty.
    std::u16string book = u"old", firstName = u"old", lastName = u"old";
    file.GetExternalReferenceNames(sheets, book, firstName, lastName);
    EXPECT_EQ(book, u"");
    EXPECT_EQ(firstName, u"Sheet2");
    EXPECT_EQ(lastName, u"Sheet3");
    file.GetExternalReferenceNames(other, book, firstName, lastName);
    EXPECT_EQ(book, u"Book2.xlsx");
    test::ExpectXlsErr([&] { file.GetExternalReferenceNames(-1, book, firstName, lastName); }, 31);
    EXPECT_EQ(book, u"");  // cleared before the check

    // A range of a linked book needs both of its sheets.
    const int32_t count = file.GetExternSheetCount();
    for (const char16_t* text : {u"[Book2.xlsx]Sheet1:", u"[Book2.xlsx]:Sheet1"})
        test::ExpectZvErr([&] { file.GetExternSheetIndex(text, true, first, local); }, 9);
    // An unchanged count shows that the rejected texts added no entry before failing.
    EXPECT_EQ(file.GetExternSheetCount(), count);
}

} // namespace
} // namespace zv
