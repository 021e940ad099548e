// A "Book" stream opens through the engine's own loaders: BIFF8 records when
// its first record is a BIFF8 globals BOF, BIFF5 records otherwise.
#include <gtest/gtest.h>

#include "WorkbookFixtures.h"
#include "core/RichString.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/LoaderRegistry.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

// The stream position is filled in by TBiff8Book.
test::TRec BoundSheet5(const std::string& name)
{
    return {0x0085, test::Bytes().u32(0).u16(0).u8(static_cast<unsigned>(name.size())).chars(name).v};
}

test::TRec Label5(unsigned row, unsigned col, const std::string& bytes)
{
    return {0x0204, test::Bytes().u16(row).u16(col).u16(0).u16(static_cast<unsigned>(bytes.size())).chars(bytes).v};
}

void Open(TXlsFile& file, std::vector<uint8_t> data)
{
    TMemoryStream stream(std::move(data));
    file.OpenStream(stream, FileFormatAutomatic);
}

TEST(BookStream, Biff8RecordsInABookStream)
{
    RestoreStandardLoaders();
    TXlsFile file;
    Open(file, test::CompoundFile({{u"Book", test::SimpleBook({"First", "Second"}, 1).Build()}}));
    EXPECT_EQ(file.GetSheetCount(), 2);
    EXPECT_EQ(file.GetActiveSheetIndex(), 2);
    EXPECT_EQ(file.GetActiveSheetName(), u"Second");
}

TEST(BookStream, Biff5RecordsInABookStream)
{
    RestoreStandardLoaders();
    test::TBiff8Book book;
    book.Globals = {test::Bof(5, 0x0500), test::Word(0x0042, 1251), test::Window1(1), BoundSheet5("\xCB\xE8\xF1\xF2"),
                    BoundSheet5("Two"), test::Eof()};
    book.Sheets = {{test::Bof(0x10, 0x0500), test::Eof()},
                   {test::Bof(0x10, 0x0500), Label5(0, 0, "\xCF\xF0\xE8\xE2\xE5\xF2"), test::Eof()}};
    TXlsFile file;
    Open(file, test::CompoundFile({{u"Book", book.Build()}}));
    EXPECT_EQ(file.GetSheetCount(), 2);
    EXPECT_EQ(file.GetActiveSheetName(), u"Two");
    EXPECT_EQ(file.GetCellText(1, 1).ToString(), u"\u041F\u0440\u0438\u0432\u0435\u0442");
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(file.GetActiveSheetName(), u"\u041B\u0438\u0441\u0442");
}

} // namespace
} // namespace zv
