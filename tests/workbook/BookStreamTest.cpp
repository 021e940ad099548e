// A "Book" stream opens through the engine's own loaders: BIFF8 records when
// its first record is a BIFF8 globals BOF, BIFF5 records otherwise.
#include <gtest/gtest.h>

#include "WorkbookFixtures.h"
#include "containers/Ole2File.h"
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

// A "Book" stream beside an embedded object whose storage, listed first,
// holds a "Workbook" stream: the workbook is the root's own stream.
TEST(BookStream, EmbeddedWorkbookStreamIsNotTheWorkbook)
{
    RestoreStandardLoaders();
    test::TBiff8Book outer;
    outer.Globals = {test::Bof(5, 0x0500), test::Window1(0), BoundSheet5("Outer"), test::Eof()};
    outer.Sheets = {{test::Bof(0x10, 0x0500), Label5(0, 0, "outer"), test::Eof()}};
    std::vector<uint8_t> file =
        test::CompoundFile({{u"MBD0001", {}}, {u"Workbook", test::SimpleBook({"Inner"}).Build()}, {u"Book", outer.Build()}});
    // Entry 1 becomes the storage holding entry 2; entry 3 is its sibling.
    const size_t dir = (size_t{file[48]} + (size_t{file[49]} << 8) + 1) * 512;
    auto put32 = [&file](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            file[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
    };
    const size_t storage = dir + 128, inner = dir + 256;
    file[storage + 66] = 1;
    put32(storage + 72, 3);
    put32(storage + 76, 2);
    put32(storage + 116, 0xFFFFFFFE);
    put32(storage + 120, 0);
    put32(inner + 72, 0xFFFFFFFF);

    TXlsFile xls;
    Open(xls, file);
    EXPECT_EQ(xls.GetSheetCount(), 1);
    EXPECT_EQ(xls.GetActiveSheetName(), u"Outer");
    EXPECT_EQ(xls.GetCellText(1, 1).ToString(), u"outer");
    // The kept copy empties the root's stream, not the embedded one.
    TMemoryStream kept(xls.KeptContainer());
    TOle2File copy(kept);
    ASSERT_TRUE(copy.SelectRootStream(u"Book"));
    EXPECT_EQ(copy.ReadSelectedStream(), std::vector<uint8_t>(4096, 0));
    ASSERT_TRUE(copy.SelectStream(std::u16string(u"\0Root Entry\0MBD0001\0Workbook", 28), true));
    EXPECT_EQ(copy.GetSize(), 4096);
}

} // namespace
} // namespace zv
