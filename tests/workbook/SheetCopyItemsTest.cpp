// What a sheet holds beside its formulas and objects, copied with the sheet
// within its workbook and into another one that has a sheet of the
// source's name: comments with their boxes, merged cells, the autofilter,
// hyperlinks, page setup with its breaks and pictures, the view and the print area, the
// background picture. The renamed copy reads each
// as the source does; the source keeps its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbook/EditTestSupport.h"
#include "core/RichString.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/sheetdrawing/HeaderFooterPictures.h"
#include "drawingmodel/shapes/CommentProperties.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zv::test::R;

// A 1x1 PNG.
const std::vector<uint8_t> kPngBytes = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF,
    0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Makes a new workbook with one sheet per name, in the order given. A name can only be set here on
// the active sheet, so the loop walks through the sheets, counting from 1, and the last line goes
// back to the first one, which callers then fill or rename without selecting it.
void NameItemSheets(TXlsFile& file, std::initializer_list<const char16_t*> names)
{
    file.NewFile(static_cast<int32_t>(names.size()));
    int32_t i = 0;
    for (const char16_t* name : names) {
        file.SetActiveSheetIndex(++i);
        file.SetActiveSheetName(name);
    }
    file.SetActiveSheetIndex(1);
}

// Puts one item of each kind on sheet 1, S, and leaves that sheet active. ExpectItems repeats
// these positions and values as literals, so a change here needs the same change there. All items
// lie within A1:E10, the block that the range test copies and moves.
void BuildItemSource(TXlsFile& file)
{
    NameItemSheets(file, {u"S", u"Other"});
    file.SetCellValueText(1, 1, u"Head", -1);
    ICommentProperties box = file.GetStandardCommentProperties(2, 2);
    // The anchor takes row, offset, column, offset for each corner, so the box runs from row 1,
    // column 3 to row 5, column 5.
    box->Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 1, 0, 3, 0, 5, 0, 5, 0);
    file.SetComment(2, 2, TRichString(u"checked"), u"Ann", box, false);
    file.MergeCells(5, 4, 6, 5);
    for (int32_t col = 1; col <= 3; ++col)
        file.SetCellValueText(8, col, u"h", -1);
    file.SetAutoFilter(8, 1, 3);
    THyperLink link;
    link.Text = u"https://example.com/";
    link.Description = u"site";
    file.AddHyperlink(R(10, 1, 10, 1), link);
    file.SetPrintLandscape(true);
    file.SetBackgroundImage(kPngBytes);
    file.InsertHPageBreak(12, false);
    file.InsertVPageBreak(4, false);
    file.SetSheetZoom(150);
    file.SetSheetTabColor(TExcelColor::FromArgb(0xFF204060u));
    file.FreezePanes(TCellAddress::Create(2, 1));
    // &C opens the centre section and &G holds the place of its picture, so the image set next has
    // to be the one for HeaderCenter.
    file.SetPageHeader(u"&C&G");
    file.SetHeaderFooterImage(THeaderAndFooterPos::HeaderCenter, THeaderAndFooterKind::Default, kPngBytes,
                              TXlsImgType::Png, nullptr);
    // Local to sheet 1, and its formula names S, so the sheets must have their names by now. In
    // the copy the same name has to read Copy!$A$1:$E$10.
    file.AddNamedRange({.Name = u"Print_Area", .SheetIndex = 1, .Comment = {}, .Formula = u"S!$A$1:$E$10"});
}

// Every item of the sheet that is active, which is called Copy; the
// autofilter's drop-downs are objects too.
void ExpectItems(TXlsFile& file, int32_t objects, const std::vector<uint8_t>& sourceBackground)
{
    const int32_t copy = file.GetActiveSheetIndex();
    ASSERT_EQ(file.GetActiveSheetName(), u"Copy");
    ASSERT_EQ(file.GetRowCommentCount(2), 1);
    EXPECT_EQ(file.GetCommentText(2, 2).Value(), u"checked");
    const TClientAnchor box = file.GetCommentProperties(2, 2)->Anchor;
    EXPECT_EQ(box.Row1, 1);
    EXPECT_EQ(box.Col2, 5);
    ASSERT_EQ(file.GetObjectCount(), objects);
    // The comment must have a drawn box as well as its properties: some object has to share the
    // box's bottom row 5 and left column 3.
    bool drawn = false;
    for (int32_t i = 1; i <= objects; ++i)
        drawn = drawn || (file.GetObjectAnchor(i).Row2 == box.Row2 && file.GetObjectAnchor(i).Col1 == box.Col1);
    EXPECT_TRUE(drawn);
    ASSERT_EQ(file.GetMergedCellCount(), 1);
    EXPECT_EQ(file.GetAutoFilterRange().Top, 8);
    EXPECT_EQ(file.GetAutoFilterRange().Left, 1);
    EXPECT_EQ(file.GetAutoFilterRange().Right, 3);
    ASSERT_EQ(file.GetHyperlinkCount(), 1);
    EXPECT_EQ(file.GetHyperlinkAt(1).Text, u"https://example.com/");
    EXPECT_EQ(file.GetHyperlinkRange(1), R(10, 1, 10, 1));
    EXPECT_TRUE(file.GetPrintLandscape());
    EXPECT_TRUE(file.HasHPageBreak(12));
    EXPECT_TRUE(file.HasVPageBreak(4));
    EXPECT_EQ(file.GetSheetZoom(), 150);
    EXPECT_EQ(file.GetFrozenCell().Row(), 2);
    EXPECT_EQ(file.GetSheetTabColor(), TExcelColor::FromArgb(0xFF204060u));
    std::vector<uint8_t> background;
    TXlsImgType type = TXlsImgType::Unknown;
    file.GetBackgroundImage(type, background);
    EXPECT_EQ(type, TXlsImgType::Png);
    // Two empty pictures would compare equal in the next check, so an image lost on both sides is
    // caught here.
    EXPECT_FALSE(background.empty());
    EXPECT_EQ(background, sourceBackground);
    ASSERT_EQ(file.GetHeaderFooterImageCount(), 1);
    std::vector<uint8_t> header;
    file.GetHeaderFooterImage(THeaderAndFooterPos::HeaderCenter, THeaderAndFooterKind::Default, type, header);
    EXPECT_EQ(header, kPngBytes);
    const TXlsFile::TNamedRangeText area = file.GetNamedRange(u"Print_Area", copy);
    // Shows that the name found belongs to the copy itself and is not the source's or a
    // workbook-wide one.
    EXPECT_EQ(area.SheetIndex, copy);
    EXPECT_EQ(Utf16ToUtf8(area.Formula), "Copy!$A$1:$E$10");
}

// Runs three ways of copying S, each of which puts the copy at position 3, behind the two sheets
// already there. The fixed 3 returned by each case depends on both workbooks starting with exactly
// two sheets.
TEST(SheetCopyItems, EachItemReadsAsItsSourceInTheRenamedCopy)
{
    const struct {
        const char* What;
        int32_t (*Copy)(TXlsFile& source, TXlsFile* destination);
    } cases[] = {
        {"within the workbook",
         [](TXlsFile& source, TXlsFile*) {
             source.InsertAndCopySheets(1, 3, 1);
             return 3;
         }},
        {"into a workbook with a sheet of the source's name",
         [](TXlsFile& source, TXlsFile* destination) {
             destination->InsertAndCopySheets(1, 3, 1, &source);
             return 3;
         }},
        {"by name into another workbook",
         [](TXlsFile& source, TXlsFile* destination) {
             // Sheet 1 is active after NameItemSheets, so this renames the destination's own S and
             // frees that name before the copy arrives.
             destination->SetActiveSheetName(u"Mine");
             destination->CopySheetsFromFile({1}, 3, &source);
             return 3;
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].What);
        TXlsFile source, other;
        BuildItemSource(source);
        // Counted before copying, since the drop-downs and the comment box add to the number; the
        // same figure then serves for the copy and for the source afterwards.
        const int32_t objects = source.GetObjectCount();
        std::vector<uint8_t> background;
        TXlsImgType type = TXlsImgType::Unknown;
        source.GetBackgroundImage(type, background);
        NameItemSheets(other, {u"S", u"Other"});
        // Only the first case copies within the source, so that entry must stay first in the
        // table.
        TXlsFile& destination = i == 0 ? source : other;
        const int32_t copy = cases[i].Copy(source, i == 0 ? nullptr : &other);
        destination.SetActiveSheetIndex(copy);
        destination.SetActiveSheetName(u"Copy");
        // A failed ASSERT in there leaves only ExpectItems, so the checks of the source below
        // still run.
        ExpectItems(destination, objects, background);
        // In the first case the active sheet is now the copy; S is still sheet 1 because the copy
        // went in behind it.
        source.SetActiveSheetIndex(1);
        EXPECT_EQ(source.GetNamedRange(u"Print_Area", 1).Formula, u"S!$A$1:$E$10");
        EXPECT_EQ(source.GetRowCommentCount(2), 1);
        EXPECT_EQ(source.GetObjectCount(), objects);
        EXPECT_EQ(source.GetHyperlinkCount(), 1);
    }
}

// A range copy and a range move carry the comment, the merged block and
// the hyperlink of the cells they take; a move leaves none behind.
TEST(SheetCopyItems, RangeCopiesAndMovesCarryTheCellsItems)
{
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "move" : "copy");
        TXlsFile file;
        BuildItemSource(file);
        // The block goes from row 1 to row 21, so everything shifts by 20 rows: the comment from
        // row 2 to 22, its box from 1 to 21, the merged cells from 5-6 to 25-26 and the link from
        // 10 to 30.
        const TXlsCellRange block = R(1, 1, 10, 5);
        if (move)
            file.MoveRange(block, 21, 1, TFlxInsertMode::NoneDown);
        else
            file.InsertAndCopyRange(block, 21, 1, 1, TFlxInsertMode::NoneDown);
        EXPECT_EQ(file.GetCommentText(22, 2).Value(), u"checked");
        EXPECT_EQ(file.GetCommentProperties(22, 2)->Anchor.Row1, 21);
        EXPECT_EQ(file.GetMergedRange(25, 4), R(25, 4, 26, 5));
        bool linked = false;
        file.LoopHyperLinks(R(30, 1, 30, 1), false, [&](const THyperLink& link, const TXlsCellRange&) {
            linked = linked || link.Text == u"https://example.com/";
        });
        EXPECT_TRUE(linked);
        EXPECT_EQ(file.GetRowCommentCount(2), move ? 0 : 1);
        // A cell outside any merged block answers with its own one-cell range, which is what a
        // move leaves at row 5, column 4.
        EXPECT_EQ(file.GetMergedRange(5, 4), move ? R(5, 4, 5, 4) : R(5, 4, 6, 5));
        EXPECT_EQ(file.GetHyperlinkCount(), move ? 1 : 2);
    }
}

} // namespace
} // namespace zv
