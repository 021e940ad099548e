// Comments of the active sheet through the workbook object: NOTE records
// of a BIFF8 sheet built here, and the corpus files' comment texts (those
// are checked against xlrd by the workbook dump's tests).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestData.h"
#include "WorkbookFixtures.h"
#include "core/ZuraVezException.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using test::Bytes;
using test::TRec;

TRec Note(unsigned row, unsigned col, unsigned objId, const std::string& author)
{
    return {0x001C, Bytes().u16(row).u16(col).u16(0).u16(objId).u16(static_cast<unsigned>(author.size())).u8(0)
                        .chars(author).u8(0).v};
}

int CodeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EZuraVezXlsAdapterException& e) {
        return static_cast<int>(e.ErrorCode());
    } catch (const EZuraVezCoreException& e) {
        return 1000 + static_cast<int>(e.ErrorCode());
    }
    return -1;
}

class CommentsTest : public ::testing::Test {
protected:
    void Open(const std::vector<TRec>& sheetRecords)
    {
        test::TBiff8Book book = test::SimpleBook({"Sheet1"});
        for (const TRec& r : sheetRecords)
            test::AddToSheet(book, 0, r);
        TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
        file.OpenFromStream(stream);
    }

    TXlsFile file;
};

TEST_F(CommentsTest, NotesOfARowInColumnOrderAndTheirIndexChecks)
{
    // Columns 5 and 2 of row 3 in file order 5, 2; no drawing holds their
    // boxes, so the texts are empty.
    Open({Note(2, 4, 7, "Ann"), Note(2, 1, 8, "Bob"), Note(9, 0, 9, "")});
    EXPECT_EQ(file.GetCommentRowCount(), 10);
    EXPECT_EQ(file.GetRowCommentCount(3), 2);
    EXPECT_EQ(file.GetRowCommentCol(3, 1), 2);
    EXPECT_EQ(file.GetRowCommentAuthor(3, 1), u"Bob");
    EXPECT_EQ(file.GetRowCommentCol(3, 2), 5);
    EXPECT_EQ(file.GetRowCommentAuthor(3, 2), u"Ann");
    EXPECT_TRUE(file.GetRowCommentText(3, 1).Value().empty());
    EXPECT_EQ(file.GetRowCommentCount(4), 0);
    EXPECT_EQ(file.GetRowCommentCount(60000), 0);
    EXPECT_TRUE(file.GetCommentText(3, 3).Value().empty());

    const int outOfRange = 1000 + static_cast<int>(ZvErr::ParameterOutOfRange);
    const int emptyList = 1000 + static_cast<int>(ZvErr::ParameterEmptyList);
    EXPECT_EQ(CodeOf([&] { file.GetRowCommentText(3, 3); }), outOfRange);
    EXPECT_EQ(CodeOf([&] { file.GetRowCommentCol(3, 0); }), outOfRange);
    EXPECT_EQ(CodeOf([&] { file.GetRowCommentText(4, 1); }), emptyList);
    EXPECT_EQ(CodeOf([&] { file.GetRowCommentCount(0); }), 1000 + static_cast<int>(ZvErr::InvalidRow));
}

TEST_F(CommentsTest, ASheetWithoutCommentsAndAShortNote)
{
    Open({});
    EXPECT_EQ(file.GetCommentRowCount(), 0);
    EXPECT_EQ(file.GetRowCommentCount(1), 0);
    // A NOTE shorter than its fixed fields is a damaged record.
    TXlsFile damaged;
    test::TBiff8Book book = test::SimpleBook({"Sheet1"});
    test::AddToSheet(book, 0, {0x001C, {1, 0, 2, 0, 0}});
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    EXPECT_EQ(CodeOf([&] { damaged.OpenFromStream(stream); }), static_cast<int>(XlsErr::ErrorReadingRecord));
}

TEST(CorpusComments, TextsOfTheCommentBoxes)
{
    // A note's text is the TXO of the box its object id names, runs and
    // all; a comment's author comes from its NOTE.
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/sheetjs__comments_stress_test.xls")));
    file.SetActiveSheetByName(u"Sheet2");
    EXPECT_EQ(file.GetCommentText(2, 2).Value(), u"Colors come in three:\nARR\nGEE\nBEE");
    EXPECT_GT(file.GetCommentText(2, 2).RunCount(), 1);
    EXPECT_EQ(file.GetRowCommentAuthor(1, 1), u"Author");
}

} // namespace
} // namespace zv
