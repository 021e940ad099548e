// Comments of the active sheet through the workbook object: NOTE records
// of a BIFF8 sheet built here, and the corpus files' comment texts (those
// are checked against xlrd by the workbook dump's tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ErrorCodes.h"
#include "ReportCollector.h"
#include "TestData.h"
#include "WorkbookFixtures.h"
#include "drawing/EscherFixture.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingImages.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/shapes/CommentBoxFit.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "drawingmodel/shapes/ShapeProperties.h"
#include "drawingmodel/theme/FillStyle.h"
#include "drawingmodel/theme/LineStyle.h"
#include "model/CellNote.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/EditTestSupport.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"
#include "workbook/XlsSheetRangeEditor.h"

namespace zv {
namespace {

using zvtest::CodeOf;

using test::Bytes;
using test::TRec;

TRec Note(unsigned row, unsigned col, unsigned objId, const std::string& author)
{
    return {0x001C, Bytes().u16(row).u16(col).u16(0).u16(objId).u16(static_cast<unsigned>(author.size())).u8(0)
                        .chars(author).u8(0).v};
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

// The NOTE records follow range edits; the list's index by cell answers
// the last note at a cell, also after a move put a second one there.
TEST_F(CommentsTest, NoteRecordsFollowRangeEditsAndStayFoundByCell)
{
    Open({Note(2, 4, 7, "A"), Note(5, 1, 8, "B"), Note(9, 0, 9, "C"), Note(20, 3, 10, "D"), Note(40, 2, 11, "E"),
          Note(41, 2, 12, "F")});
    TNoteList& notes = *file.Workbook().Sheets->GetSheet(0)->Notes;
    const auto cells = [&notes] {
        std::map<std::pair<int32_t, int32_t>, TCellNote*> last;
        std::vector<std::vector<int32_t>> all;
        for (int32_t i = 0; i < notes.Count(); ++i)
            if (auto* note = dynamic_cast<TCellNote*>(notes[i])) {
                last[{note->Row, note->Col}] = note;
                all.push_back({note->Row, note->Col});
            }
        for (const auto& [cell, note] : last) {
            EXPECT_EQ(notes.Find(cell.first, cell.second), note) << cell.first << "," << cell.second;
            EXPECT_TRUE(notes.HasNotesInRow(cell.first - 1));
        }
        for (int32_t row = 0; row < 80; ++row)
            EXPECT_EQ(notes.HasNotesInRow(row), std::any_of(last.begin(), last.end(), [row](const auto& l) {
                          return l.first.first == row + 1;
                      })) << row;
        return all;
    };
    using TCells = std::vector<std::vector<int32_t>>;
    file.InsertAndCopyRange(TXlsCellRange::Create(10, 1, 11, 10), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(cells(), (TCells{{3, 5}, {6, 2}, {12, 1}, {23, 4}, {43, 3}, {44, 3}}));
    // Onto another note's cell: both stand there, the later one answers.
    file.MoveRange(TXlsCellRange::Create(3, 5, 3, 5), 6, 2, TFlxInsertMode::NoneDown);
    EXPECT_EQ(cells(), (TCells{{6, 2}, {6, 2}, {12, 1}, {23, 4}, {43, 3}, {44, 3}}));
    EXPECT_EQ(notes.Find(6, 2), notes[1]);
    // Both go on together; the old cell is found empty.
    file.MoveRange(TXlsCellRange::Create(6, 2, 6, 2), 60, 2, TFlxInsertMode::NoneDown);
    EXPECT_EQ(cells(), (TCells{{60, 2}, {60, 2}, {12, 1}, {23, 4}, {43, 3}, {44, 3}}));
    EXPECT_EQ(notes.Find(60, 2), notes[1]);
    EXPECT_EQ(notes.Find(6, 2), nullptr);
    file.InsertAndCopyRange(TXlsCellRange::Create(43, 1, 44, 2), TFlxInsertMode::ShiftColRight);
    EXPECT_EQ(cells(), (TCells{{60, 4}, {60, 4}, {12, 3}, {23, 6}, {43, 5}, {44, 5}}));
    // The note of a deleted cell keeps its place.
    file.DeleteRange(TXlsCellRange::Create(20, 1, 30, 10), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(cells(), (TCells{{49, 4}, {49, 4}, {12, 3}, {23, 6}, {32, 5}, {33, 5}}));
}

TEST_F(CommentsTest, ASecondNoteAtACellReplacesTheFirst)
{
    Open({Note(2, 4, 7, "Ann"), Note(0, 0, 8, "Cy"), Note(2, 4, 9, "Bob")});
    EXPECT_EQ(file.GetRowCommentCount(3), 1);
    EXPECT_EQ(file.GetRowCommentAuthor(3, 1), u"Bob");
    EXPECT_EQ(file.GetRowCommentAuthor(1, 1), u"Cy");
}

// A row with no cells keeps its row record when it holds a note, so it
// counts as used; without the note the plain record goes with the row.
TEST_F(CommentsTest, ALastRowHoldingOnlyANoteIsUsed)
{
    const TRec heights = test::DefaultRowHeight(0, 255);
    Open({heights, test::Row(9, 255, false, 15), test::Number(1, 0, 15, 2.5), Note(9, 3, 7, "Ann")});
    EXPECT_EQ(file.GetUsedRowCount(), 10);
    Open({heights, test::Row(2, 255, false, 15), test::Number(1, 0, 15, 2.5), Note(2, 3, 7, "Ann")});
    EXPECT_EQ(file.GetUsedRowCount(), 3);
    Open({heights, test::Row(2, 255, false, 15), test::Number(1, 0, 15, 2.5)});
    EXPECT_EQ(file.GetUsedRowCount(), 2);
}

// A bare ROW record far below the last cell leaves no empty rows behind it;
// a custom one keeps its row, and the empty rows above it, used.
TEST_F(CommentsTest, TrailingBareRowRecordsLeaveNoEmptyRows)
{
    const TRec heights = test::DefaultRowHeight(0, 255);
    const struct {
        std::vector<TRec> Records;
        int32_t UsedRows;
    } cases[] = {
        {{heights, test::Number(1, 0, 15, 2.5), test::Row(9, 255, false, 15)}, 2},
        {{heights, test::Number(1, 0, 15, 2.5), test::Row(59999, 255, false, 15)}, 2},
        {{heights, test::Row(4, 255, false, 15), test::Row(9, 255, false, 15)}, 0},
        {{heights, test::Number(1, 0, 15, 2.5), test::Row(5, 255, false, 15), test::Row(9, 400, false, 15)}, 10},
        {{heights, test::Number(1, 0, 15, 2.5), test::Row(9, 255, false, 15), Note(6, 0, 7, "Ann")}, 7},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Open(cases[i].Records);
        EXPECT_EQ(file.GetUsedRowCount(), cases[i].UsedRows) << i;
    }
}

TEST_F(CommentsTest, ASheetWithoutCommentsAndAShortNote)
{
    Open({});
    EXPECT_EQ(file.GetCommentRowCount(), 0);
    EXPECT_EQ(file.GetRowCommentCount(1), 0);
    // A NOTE shorter than its fixed fields is a damaged record: it goes,
    // reported, and the sheet loads without it.
    TXlsFile damaged;
    test::TBiff8Book book = test::SimpleBook({"Sheet1"});
    test::AddToSheet(book, 0, {0x001C, {1, 0, 2, 0, 0}});
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    test::TReportCollector reports;
    EXPECT_EQ(CodeOf([&] { damaged.OpenFromStream(stream); }), -1);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    EXPECT_EQ(damaged.GetCommentRowCount(), 0);
}

// A comment box filled and outlined with palette entries 3 and 4, in a
// workbook whose PALETTE changes both from the default red and green.
TEST(CommentBoxes, PaletteColoursComeFromTheWorkbooksPalette)
{
    Bytes palette;
    palette.u16(56);
    for (unsigned i = 0; i < 56; ++i)
        palette.u32(i == 2 ? 0x563412u : i == 3 ? 0x214365u : 0x808080u);
    Bytes opt, anchor, sp, obj;
    opt.u16(0x0181).u32(0x0800000A).u16(0x01C0).u32(0x0800000B);
    for (unsigned w : {0u, 1u, 0u, 1u, 0u, 3u, 0u, 5u, 0u})
        anchor.u16(w);
    sp.u32(1025).u32(0xA00);
    const auto shape =
        test::EscherBox(0xF004, {test::EscherRecord(0xCA2, 0xF00A, sp.v), test::EscherRecord(0x23, 0xF00B, opt.v),
                                 test::EscherRecord(0, 0xF010, anchor.v), test::EscherRecord(0, 0xF011, {})});
    obj.u16(0x15).u16(0x12).u16(0x19).u16(7).zeros(14).u32(0);
    const test::TBiff8Book book = test::DrawingBook(test::EscherBox(0xF002, {test::EscherBox(0xF003, {shape})}),
                                                    {{0x005D, obj.v}, Note(0, 0, 7, "Ann")}, {{0x0092, palette.v}});
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    TXlsFile file;
    file.OpenFromStream(stream);

    const ICommentProperties box = file.GetCommentProperties(1, 1);
    ASSERT_TRUE(box && box->Fill && box->Fill->Fill && box->Line && box->Line->Line);
    ASSERT_EQ(box->Fill->Fill->GetFillType(), TFillStyleType::Solid);
    const auto& fill = static_cast<const TSolidFill&>(*box->Fill->Fill);
    EXPECT_EQ(fill.GetColor().ToColor(nullptr).ToArgbUnsigned() & 0xFFFFFFu, 0x123456u);
    const IFillStyle lineFill = box->Line->GetLineFillFor(nullptr);
    ASSERT_TRUE(lineFill && lineFill->GetFillType() == TFillStyleType::Solid);
    EXPECT_EQ(static_cast<const TSolidFill&>(*lineFill).GetColor().ToColor(nullptr).ToArgbUnsigned() & 0xFFFFFFu,
              0x654321u);
}

TEST_F(CommentsTest, ANewCommentGetsTheStandardBoxBesideItsMergedRange)
{
    Open({});
    file.MergeCells(5, 2, 6, 4);  // B5:D6
    file.SetComment(2, 2, TRichString(u"plain"), u"Ann", nullptr, false);
    file.SetComment(5, 2, TRichString(u"merged"), u"Bob", nullptr, false);
    struct Case {
        int32_t Row, Col, Row1, Col1;
    };
    for (const Case& c : {Case{2, 2, 1, 3}, Case{5, 2, 4, 5}}) {
        const ICommentProperties box = file.GetCommentProperties(c.Row, c.Col);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->Anchor.Row1, c.Row1);
        EXPECT_EQ(box->Anchor.Col1, c.Col1);
        EXPECT_TRUE(box->GetHidden());
        EXPECT_EQ(box->Anchor.Dx1Pixels(file.RowColSize()), 14);
        EXPECT_EQ(box->Anchor.Dy1Pixels(file.RowColSize()), 8);
    }
    EXPECT_EQ(file.GetCommentRowCount(), 5);
    EXPECT_EQ(file.GetRowCommentAuthor(5, 1), u"Bob");
    EXPECT_EQ(file.GetCommentText(2, 2).ToString(), u"plain");
    EXPECT_FALSE(file.GetCommentProperties(2, 3));
}

TEST_F(CommentsTest, SettersChangeWhatTheQueriesAnswer)
{
    Open({Note(2, 4, 7, "Ann"), Note(2, 1, 8, "Bob")});  // row 3, columns 5 and 2
    // Text only: the author and the box stay.
    file.SetComment(3, 5, TRichString(u"five"), u"ignored", nullptr, false);
    EXPECT_EQ(file.GetCommentText(3, 5).ToString(), u"five");
    EXPECT_EQ(file.GetRowCommentAuthor(3, 2), u"Ann");

    // A box given: it replaces the old one and the author with it.
    ICommentProperties shown = file.GetStandardCommentProperties(3, 2);
    shown->SetHidden(false);
    file.SetComment(3, 2, TRichString(u"two"), u"Cy", shown, false);
    EXPECT_FALSE(file.GetCommentPropertiesAt(3, 1)->GetHidden());
    EXPECT_EQ(file.GetRowCommentAuthor(3, 1), u"Cy");
    shown->SetHidden(true);  // the comment holds its own copy
    EXPECT_FALSE(file.GetCommentProperties(3, 2)->GetHidden());

    // By position: the text, then an empty text removes.
    file.SetCommentAt(3, 2, TRichString(u"FIVE"), nullptr, true);
    EXPECT_EQ(file.GetRowCommentText(3, 2).ToString(), u"FIVE");
    file.SetCommentAt(3, 1, TRichString(), nullptr, true);
    EXPECT_EQ(file.GetRowCommentCount(3), 1);
    EXPECT_EQ(file.GetRowCommentCol(3, 1), 5);

    // Deleting where nothing is changes nothing; then the last one goes.
    file.DeleteComment(3, 4);
    EXPECT_EQ(file.GetRowCommentCount(3), 1);
    file.DeleteComment(3, 5);
    EXPECT_EQ(file.GetCommentRowCount(), 0);
    EXPECT_EQ(CodeOf([&] { file.GetCommentPropertiesAt(3, 1); }), 1006);
}

TEST_F(CommentsTest, PropertiesAloneKeepTheTextOrMakeAnEmptyComment)
{
    Open({Note(0, 0, 7, "Ann")});
    ICommentProperties box = file.GetCommentProperties(1, 1);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->GetHidden());  // the NOTE does not ask to be shown
    box->SetAutoSize(true);

    // A comment without text loses itself when its box is set by position.
    file.SetCommentPropertiesAt(1, 1, box);
    EXPECT_EQ(file.GetCommentRowCount(), 0);

    file.SetCommentProperties(4, 4, box);
    EXPECT_EQ(file.GetRowCommentCount(4), 1);
    EXPECT_TRUE(file.GetCommentText(4, 4).IsEmpty());
    EXPECT_TRUE(file.GetCommentProperties(4, 4)->GetAutoSize());

    file.SetComment(4, 4, TRichString(u"kept"), u"", nullptr, false);
    box->SetAutoSize(false);
    file.SetCommentProperties(4, 4, box);
    EXPECT_EQ(file.GetCommentText(4, 4).ToString(), u"kept");
    EXPECT_FALSE(file.GetCommentProperties(4, 4)->GetAutoSize());
    EXPECT_EQ(CodeOf([&] { file.SetCommentAt(4, 2, TRichString(u"x"), nullptr, false); }), 1005);
}

// Plain text in the comment font; an empty text takes the comment away.
TEST_F(CommentsTest, PlainCommentText)
{
    Open({Note(0, 0, 7, "Ann")});
    file.SetCommentText(1, 1, u"first");
    file.SetCommentText(2, 3, u"new");
    const TRichString text = file.GetCommentText(2, 3);
    EXPECT_EQ(text.ToString(), u"new");
    ASSERT_EQ(text.RunCount(), 1);
    EXPECT_EQ(text.GetRun(0).Font.Name, u"Tahoma");
    EXPECT_EQ(text.GetRun(0).Font.Size, 180);
    EXPECT_EQ(file.GetCommentText(1, 1).ToString(), u"first");
    EXPECT_EQ(file.GetRowCommentAuthor(1, 1), u"Ann");
    file.SetCommentText(1, 1, u"");
    EXPECT_EQ(file.GetRowCommentCount(1), 0);
    EXPECT_EQ(CodeOf([&] { file.SetCommentText(0, 1, u"x"); }), 1000 + static_cast<int>(ZvErr::InvalidRow));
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

    // Shown or hidden by the NOTE's flag as xlrd reads it; the box's anchor,
    // 1-based, as Apache POI reads it. POI calls B3's box hidden: it asks
    // the shape's own properties, the NOTE says shown.
    struct Case {
        int32_t Row, Col;
        bool Hidden;
        int32_t Row1, Col1, Row2, Col2;
    };
    for (const Case& c : {Case{1, 1, true, 1, 3, 6, 4}, Case{3, 2, false, 11, 1, 15, 3},
                          Case{4, 3, false, 6, 5, 15, 8}, Case{4, 2, true, 13, 1, 18, 4}}) {
        const ICommentProperties box = file.GetCommentProperties(c.Row, c.Col);
        ASSERT_TRUE(box);
        SCOPED_TRACE(testing::Message() << c.Row << "," << c.Col);
        EXPECT_EQ(box->GetHidden(), c.Hidden);
        EXPECT_EQ(box->Anchor.Row1, c.Row1);
        EXPECT_EQ(box->Anchor.Col1, c.Col1);
        EXPECT_EQ(box->Anchor.Row2, c.Row2);
        EXPECT_EQ(box->Anchor.Col2, c.Col2);
    }
}

// Notes of a BIFF5 sheet are stored without a box: each gets one that holds
// its text, starting where the standard box starts, shaped towards 1.6:1.
TEST(CorpusComments, OldNotesGetBoxesThatFitTheirText)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff5/sheetjs__comments_stress_test.xls")));
    const int32_t active = file.GetActiveSheetIndex();
    int32_t boxes = 0;
    double shortArea = 0, longArea = 0;
    for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
        file.SetActiveSheetIndex(sheet);
        for (int32_t row = 1; row <= file.GetCommentRowCount(); ++row)
            for (int32_t i = 1; i <= file.GetRowCommentCount(row); ++i) {
                const int32_t col = file.GetRowCommentCol(row, i);
                SCOPED_TRACE(testing::Message() << sheet << ":" << row << "," << col);
                const std::u16string text = file.GetRowCommentText(row, i).ToString();
                const ICommentProperties box = file.GetCommentPropertiesAt(row, i);
                const ICommentProperties standard = file.GetStandardCommentProperties(row, col);
                ASSERT_TRUE(box);
                EXPECT_EQ(box->Anchor.Row1, standard->Anchor.Row1);
                EXPECT_EQ(box->Anchor.Col1, standard->Anchor.Col1);
                EXPECT_EQ(box->Anchor.Dx1Pixels(file.RowColSize()), standard->Anchor.Dx1Pixels(file.RowColSize()));
                EXPECT_EQ(box->Anchor.Dy1Pixels(file.RowColSize()), standard->Anchor.Dy1Pixels(file.RowColSize()));
                double height = 0, width = 0;
                box->Anchor.CalcSize(file.RowColSize(), height, width);
                const TCommentBoxSize fit = FitCommentBox(text, 0, 1.6, 1.2, 0.0);
                EXPECT_NEAR(width, fit.Width, 1.0);
                EXPECT_NEAR(height, fit.Height, 1.0);
                (text.size() < 20 ? shortArea : longArea) = std::max(text.size() < 20 ? shortArea : longArea,
                                                                      width * height);
                ++boxes;
            }
    }
    EXPECT_GT(boxes, 3);
    EXPECT_GT(longArea, shortArea);
    file.SetActiveSheetIndex(active);
}

TEST_F(CommentsTest, AutofitCommentStartsAtTheGivenCorner)
{
    TXlsFile closed;
    TClientAnchor fitted;
    EXPECT_EQ(CodeOf([&] { closed.AutofitComment(TRichString(u"x"), false, 1.6, 1.2, 0, TClientAnchor(), fitted); }),
              1000 + static_cast<int>(ZvErr::NoOpenFile));

    Open({});
    const TClientAnchor start = file.GetStandardCommentProperties(4, 2)->Anchor;
    const TRichString text(u"A note long enough to need a few lines in a box of its own, and more words.");
    double startHeight = 0, startWidth = 0;
    start.CalcSize(file.RowColSize(), startHeight, startWidth);

    file.AutofitComment(text, true, 0, 1.2, 0, start, fitted);
    double height = 0, width = 0;
    fitted.CalcSize(file.RowColSize(), height, width);
    EXPECT_NEAR(width, startWidth, 1.0);  // the width kept, the height fitted
    EXPECT_GT(height, 2 * 15.0);
    EXPECT_EQ(fitted.Row1, start.Row1);
    EXPECT_EQ(fitted.Col1, start.Col1);
    EXPECT_EQ(fitted.Dx1Pixels(file.RowColSize()), start.Dx1Pixels(file.RowColSize()));

    file.AutofitComment(text, false, 1.6, 1.2, 0, start, fitted);
    fitted.CalcSize(file.RowColSize(), height, width);
    EXPECT_GT(width, height);  // towards 1.6:1
    EXPECT_LT(width, 4 * height);
}

// The test file, or a new workbook of one sheet for an empty name.
void OpenOrNew(TXlsFile& xls, const char* file)
{
    if (*file)
        xls.Open(Utf8ToUtf16(zvtest::TestData(file)));
    else
        xls.NewFile(1, 0);
}

// Comments changed through the workbook object live beside the drawing
// until it is saved: no later change of the drawing may drop them.
TEST(CommentEdits, SurviveEveryLaterDrawingChangeInBothFormats)
{
    const TClientAnchor box = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 40, 0, 2, 0, 42, 0, 4, 0);
    using TEdit = std::function<void(TXlsFile&, int32_t)>;
    const std::vector<std::pair<const char*, TEdit>> edits = {
        {"AddCheckbox", [&](TXlsFile& x, int32_t) { AddCheckbox(x, box, u"c", 0, TCellAddress(), u""); }},
        {"AddAutoShape",
         [&](TXlsFile& x, int32_t) { AddAutoShape(x, *NewObjectPropertiesForAnchor(box, u"Rect"), 1); }},
        {"DeleteObject", [](TXlsFile& x, int32_t added) { DeleteObject(x, added); }},
        {"SetObjectAnchor", [&](TXlsFile& x, int32_t added) { SetObjectAnchor(x, added, box); }},
        {"SetObjectText", [](TXlsFile& x, int32_t added) { SetObjectText(x, added, u"", u"new text"); }},
        {"SetObjectName", [](TXlsFile& x, int32_t added) { SetObjectName(x, added, u"", u"Box"); }},
        {"SendObjectToBack", [](TXlsFile& x, int32_t added) { SendObjectToBack(x, added); }},
        {"SetAutoFilter", [](TXlsFile& x, int32_t) { x.SetAutoFilter(50, 1, 3); }},
        {"RemoveAutoFilter",
         [](TXlsFile& x, int32_t) {
             x.SetAutoFilter(50, 1, 3);
             x.RemoveAutoFilter();
         }},
    };
    for (const char* file : {"", "biff8/sheetjs__comments_stress_test.xls", "xlsx/sheetjs__comments_stress_test.xlsx"})
        for (const auto& [name, edit] : edits) {
            SCOPED_TRACE(std::string(file) + " " + name);
            TXlsFile xls;
            OpenOrNew(xls, file);
            const int32_t added = AddCheckbox(xls, box, u"check", 0, TCellAddress(), u"");
            // A loaded comment changed, a new one set and one given a box.
            int32_t loadedRow = 1;
            while (loadedRow <= xls.GetCommentRowCount() && xls.GetRowCommentCount(loadedRow) == 0)
                ++loadedRow;
            const bool hasLoaded = loadedRow <= xls.GetCommentRowCount();
            if (hasLoaded)
                xls.SetCommentAt(loadedRow, 1, TRichString(u"changed"), nullptr, false);
            // Cells far from the files' own comments.
            xls.SetComment(300, 40, TRichString(u"kept"), u"Ann", nullptr, false);
            ICommentProperties shown = xls.GetStandardCommentProperties(301, 2);
            shown->SetHidden(false);
            xls.SetCommentProperties(301, 2, shown);

            edit(xls, added);

            if (hasLoaded) {
                EXPECT_EQ(xls.GetRowCommentText(loadedRow, 1).ToString(), u"changed");
            }
            EXPECT_EQ(xls.GetCommentText(300, 40).ToString(), u"kept");
            EXPECT_EQ(xls.GetRowCommentAuthor(300, 1), u"Ann");
            ASSERT_TRUE(xls.GetCommentProperties(301, 2));
            EXPECT_FALSE(xls.GetCommentProperties(301, 2)->GetHidden());
        }
}

// A comment's box changed as a drawing object after comments were changed
// in memory: the list shows the box's new text and place, and the comment
// changed in memory keeps its own text.
TEST(CommentEdits, BoxesChangedLaterShowInTheList)
{
    for (const char* file : {"biff8/sheetjs__comments_stress_test.xls", "xlsx/sheetjs__comments_stress_test.xlsx"}) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        xls.Open(Utf8ToUtf16(zvtest::TestData(file)));
        std::vector<int32_t> rows;
        for (int32_t row = 1; row <= xls.GetCommentRowCount() && rows.size() < 2; ++row)
            if (xls.GetRowCommentCount(row) > 0)
                rows.push_back(row);
        ASSERT_EQ(rows.size(), 2u);
        const std::u16string second = xls.GetRowCommentText(rows[1], 1).ToString();
        xls.SetCommentAt(rows[0], 1, TRichString(u"changed"), nullptr, false);
        int32_t box = 0;
        for (int32_t i = 1; i <= xls.GetObjectCount() && box == 0; ++i) {
            const TObjectPropertiesNode node = GetObjectProperties(xls, i);
            if (node.IsComment && node.Text == second)
                box = i;
        }
        ASSERT_GT(box, 0);
        SetObjectText(xls, box, u"", u"typed in the box");
        const TClientAnchor moved = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 60, 0, 9, 0, 64, 0, 12, 0);
        SetObjectAnchor(xls, box, moved);
        EXPECT_EQ(xls.GetRowCommentText(rows[1], 1).ToString(), u"typed in the box");
        const ICommentProperties properties = xls.GetCommentPropertiesAt(rows[1], 1);
        ASSERT_TRUE(properties);
        EXPECT_EQ(properties->Anchor.Row1, 60);
        EXPECT_EQ(xls.GetRowCommentText(rows[0], 1).ToString(), u"changed");
    }
}

// The texts of the comment boxes in the active sheet's drawing.
std::multiset<std::u16string> BoxTexts(TXlsFile& xls)
{
    std::multiset<std::u16string> texts;
    for (int32_t i = 1; i <= xls.GetObjectCount(); ++i)
        if (const TObjectPropertiesNode node = GetObjectProperties(xls, i); node.IsComment)
            texts.insert(node.Text);
    return texts;
}

// Comments set, changed and deleted through the workbook object reach their
// boxes in the sheet's drawing: a new comment gets one, a new text goes into
// it, a deleted comment takes it along.
TEST(CommentEdits, ReachTheirBoxesInBothFormats)
{
    for (const char* file : {"", "biff8/sheetjs__comments_stress_test.xls", "xlsx/sheetjs__comments_stress_test.xlsx"}) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        OpenOrNew(xls, file);
        const int32_t objects = xls.GetObjectCount();
        xls.SetComment(300, 40, TRichString(u"new"), u"Ann", nullptr, false);
        ASSERT_EQ(xls.GetObjectCount(), objects + 1);
        EXPECT_EQ(BoxTexts(xls).count(u"new"), 1u);
        xls.SetCommentText(300, 40, u"typed again");
        EXPECT_EQ(BoxTexts(xls).count(u"new"), 0u);
        EXPECT_EQ(BoxTexts(xls).count(u"typed again"), 1u);
        // A new box in place of the old one, where the properties put it.
        ICommentProperties shown = xls.GetStandardCommentProperties(300, 40);
        shown->SetHidden(false);
        xls.SetCommentProperties(300, 40, shown);
        ASSERT_EQ(xls.GetObjectCount(), objects + 1);
        EXPECT_EQ(BoxTexts(xls).count(u"typed again"), 1u);
        for (int32_t i = 1; i <= xls.GetObjectCount(); ++i)
            if (const TObjectPropertiesNode node = GetObjectProperties(xls, i); node.Text == u"typed again") {
                EXPECT_FALSE(node.Hidden);
                EXPECT_EQ(node.Anchor.Row1, shown->Anchor.Row1);
            }
        xls.DeleteComment(300, 40);
        EXPECT_EQ(xls.GetObjectCount(), objects);
        EXPECT_EQ(BoxTexts(xls).count(u"typed again"), 0u);
        if (!*file)
            continue;
        // A loaded comment: its own box.
        int32_t row = 1;
        while (xls.GetRowCommentCount(row) == 0)
            ++row;
        const std::u16string loaded = xls.GetRowCommentText(row, 1).ToString();
        ASSERT_EQ(BoxTexts(xls).count(loaded), 1u);
        xls.SetCommentAt(row, 1, TRichString(u"changed"), nullptr, false);
        EXPECT_EQ(BoxTexts(xls).count(loaded), 0u);
        EXPECT_EQ(BoxTexts(xls).count(u"changed"), 1u);
        xls.DeleteComment(row, xls.GetRowCommentCol(row, 1));
        EXPECT_EQ(xls.GetObjectCount(), objects - 1);
        EXPECT_EQ(BoxTexts(xls).count(u"changed"), 0u);
    }
}

// A new box takes the text layout, name and fitting its properties give;
// the standard box keeps the default layout (left, top, locked).
TEST(CommentEdits, NewBoxesTakeTheirTextLayoutAndName)
{
    TXlsFile xls;
    xls.NewFile(1);
    ICommentProperties given = xls.GetStandardCommentProperties(3, 3);
    const TObjectTextProperties centred = TObjectTextProperties::CreateFromValues(false, 2, 1, 0);
    given->SetTextProperties(&centred);
    given->SetShapeName(u"Note box");
    xls.SetComment(3, 3, TRichString(u"laid out"), u"Ann", given, false);
    xls.SetComment(5, 5, TRichString(u"plain"), u"Ann", nullptr, false);
    ASSERT_EQ(xls.GetObjectCount(), 2);
    // Horizontal code at bits 1-3, vertical at 4-6, lock at bit 9.
    const IShapeProperties laidOut = xls.GetObjectShapeProperties(1);
    EXPECT_EQ(laidOut->GetTextFlags() & 0x027E, (2 << 1) | (2 << 4));
    EXPECT_EQ(laidOut->GetShapeName(), u"Note box");
    EXPECT_EQ(xls.GetObjectShapeProperties(2)->GetTextFlags() & 0x027E, 0x0212);
    // The standard box keeps its border: a line in the default colour, not
    // one filled with nothing.
    const ICommentProperties plain = xls.GetCommentProperties(5, 5);
    ASSERT_TRUE(plain && plain->Line && plain->Line->Line);
    EXPECT_TRUE(plain->Line->HasLine);
    EXPECT_FALSE(plain->Line->Line->Fill);
}

// The common flags of an object's OBJ record (1-based object index).
int32_t CommonObjectFlags(TXlsFile& xls, int32_t index)
{
    const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
    const TObjRecord* obj = ObjOfShape(objects.Object(index - 1));
    return obj ? obj->GetCmoFlags() : -1;
}

// What the properties of a new comment say of its box reaches the box in
// the drawing, so the object queries answer it as the comment list does:
// fill, line, title, object flags and the shape's own options.
TEST(CommentEdits, NewBoxesTakeTheirFillLineTitleAndFlags)
{
    TXlsFile xls;
    xls.NewFile(1);
    ICommentProperties given = xls.GetStandardCommentProperties(2, 2);
    given->Fill = NewShapeFill(true, NewSolidFill(TDrawingColor::FromRgb(0x10, 0x20, 0x30)));
    given->Line = NewShapeLine(true, NewLineStyleWithWidth(NewSolidFill(TDrawingColor::FromRgb(0x40, 0x50, 0x60)), 25400));
    given->Title = u"Review";
    given->Locked = false;
    given->Print = false;
    given->ShapeProperties = NewShapeProperties();
    given->ShapeProperties->SetFlipV(true);
    given->ShapeProperties->GetShapeOptions()->SetInt64(0x0201, 0, 0x0A0B0C);  // shadowColor
    xls.SetComment(2, 2, TRichString(u"styled"), u"Ann", given, false);
    xls.SetComment(4, 4, TRichString(u"plain"), u"Ann", nullptr, false);
    ASSERT_EQ(xls.GetObjectCount(), 2);

    const IShapeProperties styled = xls.GetObjectShapeProperties(1);
    const IShapeOptionList& options = styled->GetShapeOptions();
    EXPECT_EQ(options->GetInt(385, 0), 0x302010);  // fillColor
    EXPECT_EQ(options->GetInt(448, 0), 0x605040);  // lineColor
    EXPECT_EQ(options->GetInt(459, 0), 25400);     // lineWidth
    EXPECT_EQ(options->GetInt(0x0201, 0), 0x0A0B0C);
    EXPECT_EQ(styled->GetTitle(), u"Review");
    EXPECT_TRUE(styled->GetFlipV());
    EXPECT_FALSE(GetObjectProperties(xls, 1).Printed);
    EXPECT_EQ(CommonObjectFlags(xls, 1) & 0x0001, 0);  // locked
    // The comment list answers the same box.
    const ICommentProperties read = xls.GetCommentProperties(2, 2);
    ASSERT_TRUE(read->Fill && read->Fill->Fill);
    EXPECT_EQ(static_cast<const TSolidFill&>(*read->Fill->Fill).GetColor().ToColor(nullptr).ToArgbUnsigned() & 0xFFFFFFu,
              0x102030u);

    // A standard box stays locked, printed and in the tooltip colour.
    EXPECT_TRUE(GetObjectProperties(xls, 2).Printed);
    EXPECT_EQ(CommonObjectFlags(xls, 2) & 0x0001, 1);
    EXPECT_EQ(xls.GetObjectShapeProperties(2)->GetShapeOptions()->GetUInt(385, 0), 0x08000050u);
}

// A comment box's fill and line, as its option table holds them, in both
// formats.
TEST(CommentEdits, BoxesAnswerTheirFillAndLine)
{
    for (const char* file : {"biff8/sheetjs__comments_stress_test.xls", "xlsx/sheetjs__comments_stress_test.xlsx"}) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        xls.Open(Utf8ToUtf16(zvtest::TestData(file)));
        int32_t checked = 0;
        for (int32_t i = 1; i <= xls.GetObjectCount(); ++i) {
            const TObjectPropertiesNode node = GetObjectProperties(xls, i);
            if (!node.IsComment)
                continue;
            const IShapeOptionList options = xls.GetObjectShapeProperties(i)->GetShapeOptions();
            for (int32_t row = 1; row <= xls.GetCommentRowCount(); ++row)
                for (int32_t k = 1; k <= xls.GetRowCommentCount(row); ++k) {
                    if (xls.GetRowCommentText(row, k).ToString() != node.Text)
                        continue;
                    const ICommentProperties p = xls.GetCommentPropertiesAt(row, k);
                    ASSERT_TRUE(p->Fill);
                    ASSERT_TRUE(p->Line);
                    // fillType 0 solid, 4 to 8 shaded; fillColor RGB with red in its low byte.
                    ASSERT_TRUE(p->Fill->HasFill && p->Fill->Fill);
                    const uint32_t type = options->GetUInt(384, 0);
                    const uint32_t stored = options->GetUInt(385, 0x08000050);
                    if (type == 0) {
                        ASSERT_EQ(p->Fill->Fill->GetFillType(), TFillStyleType::Solid);
                        const auto& solid = static_cast<const TSolidFill&>(*p->Fill->Fill);
                        if ((stored & 0xFF000000u) == 0) {
                            EXPECT_EQ(solid.GetColor().ToColor(nullptr).ToArgbUnsigned() & 0xFFFFFFu,
                                      ((stored & 0xFF) << 16) | (stored & 0xFF00) | ((stored >> 16) & 0xFF));
                        }
                    } else if (type >= 4 && type <= 8) {
                        EXPECT_EQ(p->Fill->Fill->GetFillType(), TFillStyleType::Gradient);
                    }
                    EXPECT_TRUE(p->Line->HasLine);
                    ++checked;
                }
        }
        EXPECT_GT(checked, 0);
    }
}

// A comment whose cell goes with deleted rows takes its box along; one
// copied with its cells gets a copy of its box, shown as the source is and
// as far from its cell.
TEST(CommentEdits, RangeEditsTakeTheBoxesAlong)
{
    for (const char* file : {"", "xlsx/sheetjs__comments_stress_test.xlsx"}) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        OpenOrNew(xls, file);
        ICommentProperties shown = xls.GetStandardCommentProperties(400, 3);
        shown->SetHidden(false);
        shown->Anchor.Row1 = 395;
        shown->Anchor.Row2 = 399;
        xls.SetComment(400, 3, TRichString(u"moving"), u"Ann", shown, false);
        const int32_t objects = xls.GetObjectCount();
        xls.InsertAndCopyRange(TXlsCellRange::Create(400, 1, 400, 5), 410, 1, 1, TFlxInsertMode::NoneDown);
        EXPECT_EQ(xls.GetCommentText(410, 3).ToString(), u"moving");
        ASSERT_EQ(xls.GetObjectCount(), objects + 1);
        EXPECT_EQ(BoxTexts(xls).count(u"moving"), 2u);
        const ICommentProperties copied = xls.GetCommentProperties(410, 3);
        ASSERT_TRUE(copied);
        EXPECT_FALSE(copied->GetHidden());
        EXPECT_EQ(copied->Anchor.Row1, 405);
        EXPECT_EQ(copied->Anchor.Row2, 409);
        const TObjectPropertiesNode box = GetObjectProperties(xls, objects + 1);
        EXPECT_EQ(box.Text, u"moving");
        EXPECT_FALSE(box.Hidden);
        EXPECT_EQ(box.Anchor.Row1, 405);
        EXPECT_EQ(box.Anchor.Col1, shown->Anchor.Col1);
        xls.DeleteRange(TXlsCellRange::Create(400, 1, 400, 5), TFlxInsertMode::ShiftRowDown);
        EXPECT_EQ(xls.GetObjectCount(), objects);
        EXPECT_EQ(BoxTexts(xls).count(u"moving"), 1u);
        EXPECT_EQ(xls.GetCommentText(409, 3).ToString(), u"moving");
    }
}

// Range edits beside boxes: a box that moves changes in the list that the
// edit hands back, while a copy of the list taken before keeps the boxes as
// they were; a box whose cell stays keeps its place. A sheet without notes
// reads no index of its objects for its comments.
TEST(CommentEdits, RangeEditsMoveOnlyTheBoxesTheyMove)
{
    TXlsFile xls;
    xls.NewFile(2);
    xls.SetCommentText(5, 1, u"above");
    xls.SetCommentText(20, 1, u"below");
    const std::vector<TSheetComment> before = xls.Drawings().Comments(xls.Workbook(), xls.ActiveSheet());
    ASSERT_EQ(before.size(), 2u);
    const TClientAnchor above = before[0].Properties->Anchor, below = before[1].Properties->Anchor;
    xls.InsertAndCopyRange(TXlsCellRange::Create(10, 1, 11, 1), TFlxInsertMode::ShiftRowDown);
    const std::vector<TSheetComment>& after = xls.Drawings().Comments(xls.Workbook(), xls.ActiveSheet());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(before[0].Properties->Anchor.Equals(above));
    EXPECT_TRUE(before[1].Properties->Anchor.Equals(below));
    EXPECT_TRUE(after[0].Properties->Anchor.Equals(above));
    EXPECT_EQ(after[1].Row, 22);
    EXPECT_EQ(after[1].Properties->Anchor.Row1, below.Row1 + 2);
    EXPECT_EQ(GetObjectProperties(xls, 2).Anchor.Row1, below.Row1 + 2);
    // Edits again, the list taken not held any more: the boxes move on.
    xls.DeleteRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(xls.GetCommentProperties(4, 1)->Anchor.Row1, above.Row1 - 1);
    EXPECT_EQ(xls.GetCommentProperties(21, 1)->Anchor.Row1, below.Row1 + 1);
    EXPECT_EQ(GetObjectProperties(xls, 1).Anchor.Row1, above.Row1 - 1);
    // Pictures without notes.
    xls.SetActiveSheetIndex(2);
    AddCheckbox(xls, test::At(3, 2, 4, 3), u"box", 0, TCellAddress(), u"");
    const uint64_t read = xls.Drawings().CommentIndexReadings();
    for (int32_t i = 0; i < 3; ++i)
        xls.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(xls.Drawings().CommentIndexReadings(), read);
    EXPECT_EQ(GetObjectProperties(xls, 1).Anchor.Row1, 6);
}

// Rows that hold many comments copied give each copy a box; deleted, they
// take all their boxes in one pass, and the boxes around them stay in their
// drawing order.
TEST(CommentEdits, ManyBoxesGoWithTheirRowsAndTheRestKeepTheirOrder)
{
    TXlsFile xls;
    xls.NewFile(1);
    xls.SetComment(5, 1, TRichString(u"before"), u"Ann", nullptr, false);
    for (int32_t row = 10; row < 40; ++row)
        xls.SetComment(row, 2, TRichString(u"gone"), u"Ann", nullptr, false);
    xls.SetComment(60, 1, TRichString(u"after"), u"Ann", nullptr, false);
    ASSERT_EQ(xls.GetObjectCount(), 32);
    // Copied, each gets a box of its own.
    xls.InsertAndCopyRange(TXlsCellRange::Create(10, 1, 39, 5), 100, 1, 1, TFlxInsertMode::NoneDown);
    ASSERT_EQ(xls.GetObjectCount(), 62);
    EXPECT_EQ(BoxTexts(xls).count(u"gone"), 60u);
    xls.DeleteRange(TXlsCellRange::Create(10, 1, 39, 5), TFlxInsertMode::ShiftRowDown);
    ASSERT_EQ(xls.GetObjectCount(), 32);
    EXPECT_EQ(GetObjectProperties(xls, 1).Text, u"before");
    EXPECT_EQ(GetObjectProperties(xls, 2).Text, u"after");
    EXPECT_EQ(xls.GetCommentText(30, 1).ToString(), u"after");
    EXPECT_EQ(xls.GetCommentText(85, 2).ToString(), u"gone");
    // The boxes left are the comments' own: deleting one takes it away.
    xls.DeleteComment(5, 1);
    ASSERT_EQ(xls.GetObjectCount(), 31);
    EXPECT_EQ(GetObjectProperties(xls, 1).Text, u"after");
    xls.DeleteComment(85, 2);
    EXPECT_EQ(xls.GetObjectCount(), 30);
}

// Comments added, deleted (one by one, in runs and at cells without one) and
// read in any mix, beside changes of other drawing objects, answer as a
// plain map of cells would, and the boxes follow them.
TEST(CommentEdits, DeletionsInAnyMixAnswerAsAMapOfCells)
{
    for (const char* file : {"", "biff8/sheetjs__comments_stress_test.xls"}) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        OpenOrNew(xls, file);
        std::map<std::pair<int32_t, int32_t>, std::u16string> expected;
        for (int32_t row = 1; row <= xls.GetCommentRowCount(); ++row)
            for (int32_t i = 1; i <= xls.GetRowCommentCount(row); ++i)
                expected[{row, xls.GetRowCommentCol(row, i)}] = xls.GetRowCommentText(row, i).ToString();
        const int32_t others = xls.GetObjectCount() - static_cast<int32_t>(expected.size());
        const TClientAnchor away = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 90, 0, 9, 0, 92, 0, 11, 0);
        AddAutoShape(xls, *NewObjectPropertiesForAnchor(away, u"Rect"), 1);
        uint32_t seed = 5;
        auto next = [&](uint32_t bound) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int32_t>((seed >> 8) % bound);
        };
        for (int32_t step = 0; step < 300; ++step) {
            SCOPED_TRACE(step);
            const int32_t row = 1 + next(40), col = 1 + next(4);
            switch (next(8)) {
            case 0:
            case 1: {
                const std::u16string text = u"c" + Utf8ToUtf16(std::to_string(step));
                xls.SetComment(row, col, TRichString(text), u"Ann", nullptr, false);
                expected[{row, col}] = text;
                break;
            }
            case 2:
            case 3:
                xls.DeleteComment(row, col);
                expected.erase({row, col});
                break;
            case 4:  // a run from the first comment on
                for (int32_t k = next(6); k > 0 && !expected.empty(); --k) {
                    const auto [first, text] = *expected.begin();
                    xls.DeleteComment(first.first, first.second);
                    expected.erase(first);
                }
                break;
            case 5: {
                const auto it = expected.find({row, col});
                EXPECT_EQ(xls.GetCommentText(row, col).ToString(), it == expected.end() ? u"" : it->second);
                break;
            }
            case 6:  // another object's anchor: the comments read their boxes again
                for (int32_t i = 1; i <= xls.GetObjectCount(); ++i)
                    if (!GetObjectProperties(xls, i).IsComment) {
                        SetObjectAnchor(xls, i, away);
                        break;
                    }
                break;
            default:
                xls.SetCommentText(row, col, u"typed");
                expected[{row, col}] = u"typed";
                break;
            }
            if (step % 7 != 0)
                continue;
            const int32_t lastRow = expected.empty() ? 0 : expected.rbegin()->first.first;
            ASSERT_EQ(xls.GetCommentRowCount(), lastRow);
            auto it = expected.begin();
            for (int32_t r = 1; r <= lastRow; ++r)
                for (int32_t i = 1; i <= xls.GetRowCommentCount(r); ++i, ++it) {
                    ASSERT_NE(it, expected.end());
                    EXPECT_EQ(std::pair(r, xls.GetRowCommentCol(r, i)), it->first);
                    EXPECT_EQ(xls.GetRowCommentText(r, i).ToString(), it->second);
                }
            EXPECT_EQ(it, expected.end());
            std::multiset<std::u16string> texts;
            for (const auto& [cell, text] : expected)
                texts.insert(text);
            EXPECT_EQ(BoxTexts(xls), texts);
            EXPECT_EQ(xls.GetObjectCount(), others + 1 + static_cast<int32_t>(expected.size()));
        }
    }
}

// New boxes given one by one (SetCommentProperties), mixed with comments
// added and deleted, find their boxes again: a box made by one edit is the
// one the next edit of its comment replaces or deletes, and every box shows
// its comment's text and visibility.
TEST(CommentEdits, BoxesReplacedOneByOneStayTheirCommentsOwn)
{
    for (const char* file : {"", "biff8/sheetjs__comments_stress_test.xls"}) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        OpenOrNew(xls, file);
        // Each comment's text names it, so that a box tells whose it is.
        std::map<std::pair<int32_t, int32_t>, std::pair<std::u16string, bool>> expected;
        for (int32_t row = 1; row <= xls.GetCommentRowCount(); ++row)
            for (int32_t i = xls.GetRowCommentCount(row); i >= 1; --i)
                xls.DeleteComment(row, xls.GetRowCommentCol(row, i));
        const int32_t others = xls.GetObjectCount();
        uint32_t seed = 11;
        auto next = [&](uint32_t bound) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int32_t>((seed >> 8) % bound);
        };
        for (int32_t step = 0; step < 240; ++step) {
            SCOPED_TRACE(step);
            const int32_t row = 1 + next(30), col = 1 + next(3);
            const std::u16string text = u"c" + Utf8ToUtf16(std::to_string(step));
            const int32_t op = next(6);
            if (op <= 1) {
                xls.SetComment(row, col, TRichString(text), u"Ann", nullptr, false);
                // A new comment's standard box stays hidden; a text given to
                // a comment goes into its box as it is.
                const auto had = expected.find({row, col});
                expected[{row, col}] = {text, had == expected.end() || had->second.second};
            } else if (op == 2) {
                xls.DeleteComment(row, col);
                expected.erase({row, col});
            } else {
                // A comment's box replaced, hidden or shown; on a cell
                // without one, an empty comment with that box.
                ICommentProperties box = xls.GetCommentProperties(row, col);
                box = box ? box->CloneComment() : xls.GetStandardCommentProperties(row, col);
                const bool hidden = next(2) == 0;
                box->SetHidden(hidden);
                xls.SetCommentProperties(row, col, box);
                const auto had = expected.find({row, col});
                expected[{row, col}] = {had == expected.end() ? u"" : had->second.first, hidden};
            }
            if (step % 5 != 0)
                continue;
            std::multiset<std::pair<std::u16string, bool>> boxes;
            for (int32_t i = 1; i <= xls.GetObjectCount(); ++i)
                if (const TObjectPropertiesNode node = GetObjectProperties(xls, i); node.IsComment)
                    boxes.insert({node.Text, node.Hidden});
            std::multiset<std::pair<std::u16string, bool>> want;
            for (const auto& [cell, comment] : expected) {
                want.insert(comment);
                const ICommentProperties read = xls.GetCommentProperties(cell.first, cell.second);
                ASSERT_TRUE(read);
                EXPECT_EQ(read->GetHidden(), comment.second);
                EXPECT_EQ(xls.GetCommentText(cell.first, cell.second).ToString(), comment.first);
            }
            EXPECT_EQ(boxes, want);
            EXPECT_EQ(xls.GetObjectCount(), others + static_cast<int32_t>(expected.size()));
        }
    }
}

// Rows deleted and inserted at the front, one edit after another, move each
// comment with its cell and its box with it: the list answers the cells the
// edits give, and each comment's text and place are those of a box in the
// drawing.
TEST(CommentEdits, FrontRowEditsKeepEachCommentWithItsBox)
{
    for (const char* file : {"", "biff8/sheetjs__comments_stress_test.xls"}) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        OpenOrNew(xls, file);
        for (int32_t row = 3; row <= 40; row += 3)
            xls.SetComment(row, 2 + row % 2, TRichString(u"n" + Utf8ToUtf16(std::to_string(row))), u"Ann", nullptr,
                           false);
        AddAutoShape(xls, *NewObjectPropertiesForAnchor(TClientAnchor::Create(TZvAnchorType::MoveAndResize, 5, 0, 6, 0, 7, 0, 8, 0), u"Rect"), 1);
        const auto cells = [&xls] {
            std::map<std::pair<int32_t, int32_t>, std::u16string> out;
            for (int32_t row = 1; row <= xls.GetCommentRowCount(); ++row)
                for (int32_t i = 1; i <= xls.GetRowCommentCount(row); ++i)
                    out[{row, xls.GetRowCommentCol(row, i)}] = xls.GetRowCommentText(row, i).ToString();
            return out;
        };
        std::map<std::pair<int32_t, int32_t>, std::u16string> expected = cells();
        const auto shift = [&expected](int32_t from, int32_t by) {
            std::map<std::pair<int32_t, int32_t>, std::u16string> moved;
            for (const auto& [cell, text] : expected)
                if (cell.first < from)
                    moved[cell] = text;
                else if (by > 0 || cell.first >= from - by)
                    moved[{cell.first + by, cell.second}] = text;
            expected = std::move(moved);
        };
        const TXlsCellRange front = TXlsCellRange::Create(1, 1, 1, MaxColumn() + 1);
        for (int32_t step = 0; step < 12; ++step) {
            SCOPED_TRACE(step);
            if (step % 3 == 2) {
                xls.InsertAndCopyRange(front, TFlxInsertMode::ShiftRowDown);
                shift(1, 1);
            } else {
                xls.DeleteRange(front, TFlxInsertMode::ShiftRowDown);
                shift(1, -1);
            }
            ASSERT_EQ(cells(), expected);
            std::multiset<std::pair<std::u16string, int32_t>> listed;
            for (const auto& [cell, text] : expected)
                listed.insert({text, xls.GetCommentProperties(cell.first, cell.second)->Anchor.Row1});
            std::multiset<std::pair<std::u16string, int32_t>> boxes;
            for (int32_t i = 1; i <= xls.GetObjectCount(); ++i)
                if (const TObjectPropertiesNode node = GetObjectProperties(xls, i); node.IsComment)
                    boxes.insert({node.Text, node.Anchor.Row1});
            EXPECT_EQ(listed, boxes);
        }
    }
}

// New texts set comment by comment change the boxes in place: between
// every two edits the comments and the objects answer as those of a twin
// whose drawing is read again after each edit, whether the texts are plain,
// rich or empty, set by cell or by place in the row, among boxes replaced,
// comments deleted and added.
TEST(CommentEdits, TextsSetOneByOneAnswerAsAFreshRead)
{
    for (const char* file : {"", "biff8/sheetjs__comments_stress_test.xls"}) {
        SCOPED_TRACE(file);
        TXlsFile kept;
        TXlsFile fresh;
        for (TXlsFile* xls : {&kept, &fresh}) {
            OpenOrNew(*xls, file);
            for (int32_t row = 1; row <= 12; row += 2)
                xls->SetComment(row, 1 + row % 3, TRichString(u"first"), u"Ann", nullptr, false);
        }
        const auto answers = [](TXlsFile& xls) {
            std::vector<std::string> out;
            for (int32_t row = 1; row <= xls.GetCommentRowCount(); ++row)
                for (int32_t i = 1; i <= xls.GetRowCommentCount(row); ++i) {
                    const int32_t col = xls.GetRowCommentCol(row, i);
                    const TRichString text = xls.GetCommentText(row, col);
                    const ICommentProperties box = xls.GetCommentProperties(row, col);
                    out.push_back(std::to_string(row) + "," + std::to_string(col) + ":" + Utf16ToUtf8(text.Value()) +
                                  "|" + std::to_string(text.RunCount()) + "|" +
                                  (box ? std::to_string(box->GetHidden()) : "none"));
                }
            for (int32_t i = 1; i <= xls.GetObjectCount(); ++i) {
                const TObjectPropertiesNode node = GetObjectProperties(xls, i);
                out.push_back(std::to_string(node.IsComment) + ":" + Utf16ToUtf8(node.Text) + "|" +
                              std::to_string(node.Hidden) + "|" + Utf16ToUtf8(xls.GetObjectName(i)));
            }
            out.push_back(std::to_string(xls.GetImageCount()));
            return out;
        };
        TZvFont bold = TZvFont::CreateDefault();
        bold.Style.Include(TFontStyle::Bold);
        uint32_t seed = 5;
        auto next = [&](uint32_t bound) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int32_t>((seed >> 8) % bound);
        };
        for (int32_t step = 0; step < 120; ++step) {
            SCOPED_TRACE(step);
            const int32_t row = 1 + next(14), col = 1 + next(3);
            const std::u16string word = u"t" + Utf8ToUtf16(std::to_string(step));
            const int32_t op = next(10);
            const bool hidden = next(2) == 0;
            for (TXlsFile* xls : {&kept, &fresh}) {
                if (op <= 4) {
                    // Plain, rich or empty, on a cell with a comment or not.
                    const TRichString text =
                        op == 0   ? TRichString()
                        : op == 1 ? TRichString::CreateWithRuns(word + u" bold", {TRTFRun::Create(3, bold)})
                                  : TRichString(word);
                    xls->SetComment(row, col, text, u"Bo", nullptr, false);
                } else if (op <= 6) {
                    if (xls->GetRowCommentCount(row) > 0)
                        xls->SetCommentAt(row, 1, TRichString(word + u" at"), nullptr, false);
                } else if (op == 7) {
                    ICommentProperties box = xls->GetCommentProperties(row, col);
                    box = box ? box->CloneComment() : xls->GetStandardCommentProperties(row, col);
                    box->SetHidden(hidden);
                    xls->SetCommentProperties(row, col, box);
                } else if (op == 8) {
                    xls->DeleteComment(row, col);
                } else {
                    xls->SetCommentText(row, col, word + u" new");
                }
                if (xls == &fresh)
                    fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
            }
            ASSERT_EQ(answers(kept), answers(fresh));
        }
    }
}

// Comments set last row first, and changed, given new boxes and deleted
// while they wait to join the list, answer as the same edits do with the
// drawing read again after each: in cell order, each with its own box.
TEST(CommentEdits, CommentsSetLastRowFirstAnswerAsAFreshRead)
{
    for (const char* file : {"", "biff8/sheetjs__comments_stress_test.xls"}) {
        SCOPED_TRACE(file);
        TXlsFile kept;
        TXlsFile fresh;
        std::map<std::pair<int32_t, int32_t>, std::u16string> expected;
        for (TXlsFile* xls : {&kept, &fresh}) {
            OpenOrNew(*xls, file);
            expected.clear();
            for (int32_t row = 1; row <= xls->GetCommentRowCount(); ++row)
                for (int32_t i = 1; i <= xls->GetRowCommentCount(row); ++i)
                    expected[{row, xls->GetRowCommentCol(row, i)}] = xls->GetRowCommentText(row, i).ToString();
        }
        const int32_t others = kept.GetObjectCount() - static_cast<int32_t>(expected.size());
        const auto colOf = [](int32_t row) { return 1 + row % 3; };
        for (int32_t row = 90; row >= 1; --row) {
            const std::u16string text = u"r" + Utf8ToUtf16(std::to_string(row));
            for (TXlsFile* xls : {&kept, &fresh}) {
                xls->SetComment(row, colOf(row), TRichString(text), u"Ann", nullptr, false);
                if (row % 5 == 0)
                    xls->SetComment(row + 5, colOf(row + 5), TRichString(text + u" again"), u"Bo", nullptr, false);
                if (row % 7 == 0)
                    xls->DeleteComment(row + 7, colOf(row + 7));
                if (row % 9 == 0) {
                    ICommentProperties box = xls->GetStandardCommentProperties(row + 2, colOf(row + 2));
                    box->SetHidden(false);
                    xls->SetComment(row + 2, colOf(row + 2), TRichString(text + u" shown"), u"Cy", box, false);
                }
                if (row % 11 == 0)
                    xls->SetCommentText(row + 3, colOf(row + 3), u"");
                if (xls == &fresh)
                    fresh.Drawings().EditTree(fresh.Workbook(), fresh.ActiveSheet());
            }
            expected[{row, colOf(row)}] = text;
            if (row % 5 == 0)
                expected[{row + 5, colOf(row + 5)}] = text + u" again";
            if (row % 7 == 0)
                expected.erase({row + 7, colOf(row + 7)});
            if (row % 9 == 0)
                expected[{row + 2, colOf(row + 2)}] = text + u" shown";
            if (row % 11 == 0)
                expected.erase({row + 3, colOf(row + 3)});
        }
        const auto answers = [](TXlsFile& xls) {
            std::vector<std::string> out;
            for (int32_t row = 1; row <= xls.GetCommentRowCount(); ++row)
                for (int32_t i = 1; i <= xls.GetRowCommentCount(row); ++i) {
                    const int32_t col = xls.GetRowCommentCol(row, i);
                    const ICommentProperties box = xls.GetCommentProperties(row, col);
                    out.push_back(std::to_string(row) + "," + std::to_string(col) + ":" +
                                  Utf16ToUtf8(xls.GetCommentText(row, col).Value()) + "|" +
                                  Utf16ToUtf8(xls.GetRowCommentAuthor(row, i)) + "|" +
                                  (box ? std::to_string(box->GetHidden()) : "none"));
                }
            return out;
        };
        const std::vector<std::string> answered = answers(kept);
        EXPECT_EQ(answered, answers(fresh));
        auto it = expected.begin();
        for (int32_t row = 1; row <= kept.GetCommentRowCount(); ++row)
            for (int32_t i = 1; i <= kept.GetRowCommentCount(row); ++i, ++it) {
                ASSERT_NE(it, expected.end());
                EXPECT_EQ(std::pair(row, kept.GetRowCommentCol(row, i)), it->first);
                EXPECT_EQ(kept.GetRowCommentText(row, i).ToString(), it->second);
            }
        EXPECT_EQ(it, expected.end());
        std::multiset<std::u16string> texts;
        for (const auto& [cell, text] : expected)
            texts.insert(text);
        EXPECT_EQ(BoxTexts(kept), texts);
        EXPECT_EQ(kept.GetObjectCount(), others + static_cast<int32_t>(expected.size()));
    }
}

// One fold of everything a comment box shows after an edit: each comment's
// cell and anchor, then each box of the drawing with its text and anchor.
class TBoxDigest {
public:
    void Add(int64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= static_cast<uint64_t>(v >> (8 * i)) & 0xFF;
            hash_ *= 0x100000001B3ull;
        }
    }
    void Add(const std::u16string& s)
    {
        Add(static_cast<int64_t>(s.size()));
        for (const char16_t c : s)
            Add(c);
    }
    void Add(const TClientAnchor& a)
    {
        for (const int32_t v : {static_cast<int32_t>(a.AnchorType), a.Row1, a.Dy1, a.Col1, a.Dx1, a.Row2, a.Dy2, a.Col2,
                                a.Dx2})
            Add(v);
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 0xCBF29CE484222325ull;
};

void FoldCommentBoxes(TXlsFile& xls, TBoxDigest& digest)
{
    for (int32_t row = 1; row <= xls.GetCommentRowCount(); ++row)
        for (int32_t i = 1; i <= xls.GetRowCommentCount(row); ++i) {
            const int32_t col = xls.GetRowCommentCol(row, i);
            digest.Add(row);
            digest.Add(col);
            digest.Add(xls.GetRowCommentText(row, i).ToString());
            if (const ICommentProperties box = xls.GetCommentProperties(row, col))
                digest.Add(box->Anchor);
        }
    for (int32_t i = 1; i <= xls.GetObjectCount(); ++i)
        if (const TObjectPropertiesNode node = GetObjectProperties(xls, i); node.IsComment) {
            digest.Add(node.Text);
            digest.Add(node.Anchor);
        }
}

// Random range edits of rows, columns and cell ranges (inserted, deleted,
// moved, copied and cleared) among rows and columns of varied sizes, with
// boxes laid around their cells in every way, also on lines of no size and
// at the far edge of a cell: the comments and their boxes end where they
// ended when every box was measured and placed again at each edit. The
// folds were taken from that code, ten edits at a time (with the rows and
// columns resized keeping every box beside its cell, in the list and the
// drawing alike).
TEST(CommentEdits, BoxesAfterRandomRangeEditsStayWhereTheyWerePlaced)
{
    struct TCase {
        const char* File;
        std::vector<uint64_t> Pinned;
    };
    const std::vector<TCase> cases = {
        {"",
         {0x0D37A4F824884FABull, 0x7211F9CC60111B9Eull, 0xC1C72AE1CC8C246Cull, 0x0BCE57EA1E1C99EBull,
          0x0EA2DAD8DC232166ull, 0x065363DF38556E3Full, 0x70F2FB8B5F777F3Full, 0xF0BA41EA0B14E2E7ull}},
        {"biff8/sheetjs__comments_stress_test.xls",
         {0x2D7909FC72249F3Full, 0xFA399085C2D76CD4ull, 0x29667C92540F253Eull, 0x60D07AE3BA4F5F05ull,
          0x87E5B5216A1CC51Cull, 0x165E3B6D96B9575Dull, 0x8AE50B4163DC8BFDull, 0x510D701B2526E481ull}},
        {"xlsx/sheetjs__comments_stress_test.xlsx",
         {0x3D2DD8A15E4D51DFull, 0x0414C82292D87348ull, 0x614AE9E4265B31F6ull, 0x285FE09BFAD4DDD5ull,
          0x4BE21853425BD2F8ull, 0x29893696245DE649ull, 0xFAC57C913101CCB5ull, 0x45D94C79A1138E5Dull}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TXlsFile xls;
        OpenOrNew(xls, c.File);
        uint32_t seed = 20261217;
        const auto next = [&seed](int32_t below) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(below));
        };
        // Drawn one by one: the order of a call's arguments is the compiler's.
        const auto resize = [&] {
            const bool row = next(2) == 0;
            const int32_t line = 1 + next(row ? 40 : 14);
            const bool none = next(5) == 0;
            const int32_t size = row ? 100 + 40 * next(20) : 600 + 256 * next(16);
            if (row)
                xls.SetRowHeight(line, none ? 0 : size);
            else
                xls.SetColWidth(line, none ? 0 : size);
        };
        for (int32_t i = 0; i < 12; ++i)
            resize();
        int32_t made = 0;
        const auto addComment = [&] {
            const int32_t row = 2 + next(36);
            const int32_t col = 2 + next(12);
            ICommentProperties box = xls.GetStandardCommentProperties(row, col);
            if (next(2) == 0) {
                // Above or left of the cell too, offsets at the cells' far edges.
                const int32_t top = std::max(1, row - 3 + next(6));
                const int32_t left = std::max(1, col - 3 + next(6));
                box->Anchor.Row1 = top;
                box->Anchor.Col1 = left;
                box->Anchor.Row2 = top + next(4);
                box->Anchor.Col2 = left + next(3);
                const int32_t dx[] = {0, 1, 512, 1023, 1024}, dy[] = {0, 1, 128, 254, 255};
                box->Anchor.Dx1 = dx[next(5)];
                box->Anchor.Dy1 = dy[next(5)];
                box->Anchor.Dx2 = dx[next(5)];
                box->Anchor.Dy2 = dy[next(5)];
                box->Anchor.AnchorType = next(3) == 0 ? TZvAnchorType::MoveDontResize : TZvAnchorType::MoveAndResize;
            }
            xls.SetComment(row, col, TRichString(u"c" + Utf8ToUtf16(std::to_string(++made))), u"Ann", box, false);
        };
        for (int32_t i = 0; i < 24; ++i)
            addComment();
        const int32_t lastCol = MaxColumn() + 1, lastRow = MaxRow() + 1;
        const auto range = [&] {
            const int32_t top = 1 + next(40);
            const int32_t left = 1 + next(14);
            const int32_t bottom = top + next(4);
            return TXlsCellRange::Create(top, left, bottom, left + next(3));
        };
        TBoxDigest digest;
        std::vector<uint64_t> folds;
        for (int32_t step = 1; step <= 80; ++step) {
            const int32_t at = 1 + next(40);
            const int32_t lines = 1 + next(3);
            const int32_t colAt = 1 + next(14);
            const TXlsCellRange rows = TXlsCellRange::Create(at, 1, at + lines - 1, lastCol);
            const TXlsCellRange columns = TXlsCellRange::Create(1, colAt, lastRow, colAt + lines - 1);
            const TXlsCellRange area = range();
            const int32_t destRow = 1 + next(40);
            const int32_t destCol = 1 + next(14);
            const int32_t count = 1 + next(2);
            const bool down = next(2) == 0;
            const int32_t gap = next(5);
            const int32_t kind = next(12);
            const TFlxInsertMode shift = down ? TFlxInsertMode::ShiftRangeDown : TFlxInsertMode::ShiftRangeRight;
            const int code = zvtest::CodeOf([&] {
                switch (kind) {
                case 0: xls.InsertAndCopyRange(rows, TFlxInsertMode::ShiftRowDown); break;
                case 1: xls.DeleteRange(rows, TFlxInsertMode::ShiftRowDown); break;
                case 2: xls.InsertAndCopyRange(columns, TFlxInsertMode::ShiftColRight); break;
                case 3: xls.DeleteRange(columns, TFlxInsertMode::ShiftColRight); break;
                case 4: xls.InsertAndCopyRange(area, shift); break;
                case 5: xls.DeleteRange(area, shift); break;
                case 6: xls.MoveRange(area, destRow, destCol, TFlxInsertMode::NoneDown); break;
                case 7: xls.MoveRange(area, destRow, destCol, shift); break;
                case 8:
                    xls.InsertAndCopyRange(area, destRow, destCol, count, down ? shift : TFlxInsertMode::NoneDown);
                    break;
                case 9: xls.InsertAndCopyRange(rows, at + lines + gap, 1, count, TFlxInsertMode::ShiftRowDown); break;
                case 10: xls.DeleteRange(area, TFlxInsertMode::NoneDown); break;
                default:
                    resize();
                    if (down)
                        addComment();
                    break;
                }
            });
            digest.Add(kind);
            digest.Add(code);
            FoldCommentBoxes(xls, digest);
            if (step % 10 == 0)
                folds.push_back(digest.Value());
        }
        EXPECT_EQ(folds, c.Pinned);
    }
}

// Range edits beside many comments look only at those near the rows they
// reach, a box's distance from its cell counted: a box far below its cell
// stays beside it when rows go in between, a comment moved past the others
// keeps the list in order and its box follows the next edit that reaches
// it; the list and the drawing agree on every box after each edit.
TEST(CommentEdits, RangeEditsLookOnlyAtTheCommentsNearTheRowsTheyReach)
{
    TXlsFile xls;
    xls.NewFile(1);
    for (int32_t row = 10; row <= 200; row += 10) {
        ICommentProperties box = xls.GetStandardCommentProperties(row, 2);
        box->Anchor.AnchorType = TZvAnchorType::MoveAndResize;
        xls.SetComment(row, 2, TRichString(u"c" + Utf8ToUtf16(std::to_string(row))), u"Ann", box, false);
    }
    ICommentProperties far = xls.GetStandardCommentProperties(5, 1);
    far->Anchor.Row1 = 300;
    far->Anchor.Row2 = 304;
    far->Anchor.AnchorType = TZvAnchorType::MoveAndResize;
    xls.SetComment(5, 1, TRichString(u"far"), u"Ann", far, false);
    const auto listAndBoxes = [&xls] {
        std::map<std::u16string, TClientAnchor> boxes;
        for (int32_t i = 1; i <= xls.GetObjectCount(); ++i)
            if (const TObjectPropertiesNode node = GetObjectProperties(xls, i); node.IsComment)
                boxes.emplace(node.Text, node.Anchor);
        std::vector<std::u16string> order;
        for (int32_t row = 1; row <= xls.GetCommentRowCount(); ++row)
            for (int32_t i = 1; i <= xls.GetRowCommentCount(row); ++i) {
                const std::u16string text = xls.GetRowCommentText(row, i).ToString();
                order.push_back(text);
                const TClientAnchor a = xls.GetCommentProperties(row, xls.GetRowCommentCol(row, i))->Anchor;
                const auto box = boxes.find(text);
                EXPECT_NE(box, boxes.end()) << Utf16ToUtf8(text);
                if (box == boxes.end())
                    continue;
                const TClientAnchor& b = box->second;
                EXPECT_EQ(std::vector<int32_t>({a.Row1, a.Dy1, a.Col1, a.Dx1, a.Row2, a.Dy2, a.Col2, a.Dx2}),
                          std::vector<int32_t>({b.Row1, b.Dy1, b.Col1, b.Dx1, b.Row2, b.Dy2, b.Col2, b.Dx2}))
                    << Utf16ToUtf8(text);
            }
        EXPECT_EQ(order.size(), boxes.size());
        return order;
    };
    const auto moveBelowAll = [&xls] {
        const int64_t before = RangeEditCommentVisits();
        xls.MoveRange(TXlsCellRange::Create(5000, 1, 5000, 1), 5001, 1, TFlxInsertMode::NoneDown);
        return RangeEditCommentVisits() - before;
    };
    xls.InsertAndCopyRange(TXlsCellRange::Create(1000, 1, 1000, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(moveBelowAll(), 0);
    // Rows between the far box and its cell: the box stays where it lay.
    xls.InsertAndCopyRange(TXlsCellRange::Create(250, 1, 251, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(xls.GetCommentProperties(5, 1)->Anchor.Row1, 300);
    listAndBoxes();
    // The first comment moved below the far box, then rows inserted above it.
    xls.MoveRange(TXlsCellRange::Create(10, 2, 10, 2), 500, 2, TFlxInsertMode::NoneDown);
    std::vector<std::u16string> order = listAndBoxes();
    ASSERT_EQ(order.size(), 21u);
    EXPECT_EQ(order.front(), u"far");
    EXPECT_EQ(order[1], u"c20");
    EXPECT_EQ(order.back(), u"c10");
    const int32_t boxRow = xls.GetCommentProperties(500, 2)->Anchor.Row1;
    xls.InsertAndCopyRange(TXlsCellRange::Create(400, 1, 400, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(xls.GetCommentText(501, 2).ToString(), u"c10");
    EXPECT_EQ(xls.GetCommentProperties(501, 2)->Anchor.Row1, boxRow + 1);
    EXPECT_EQ(xls.GetCommentProperties(5, 1)->Anchor.Row1, 300);
    EXPECT_EQ(listAndBoxes(), order);
    EXPECT_EQ(moveBelowAll(), 0);
}

// The cells (row,col) of the comments whose boxes' anchors, as the list
// answers them, differ from the boxes in the drawing, or have no box.
std::vector<std::pair<int32_t, int32_t>> CommentsUnlikeTheirBoxes(TXlsFile& xls)
{
    std::vector<std::pair<int32_t, int32_t>> unlike;
    TXlsDrawings& drawings = xls.Drawings();
    const std::vector<TSheetComment> all = drawings.Comments(xls.Workbook(), xls.ActiveSheet());
    for (const TSheetComment& c : all) {
        if (!c.Properties || c.BoxObjId <= 0)
            continue;
        const TEscherClientDataRecord* data = drawings.FindObjectById(xls.Workbook(), xls.ActiveSheet(), c.BoxObjId);
        const auto* shape = data ? dynamic_cast<const TEscherSpContainerRecord*>(data->GetTopShape()) : nullptr;
        const auto* record = shape ? dynamic_cast<const TEscherImageAnchorRecord*>(shape->ClientAnchor) : nullptr;
        if (!record) {
            unlike.emplace_back(c.Row, c.Col);
            continue;
        }
        const TClientAnchor a = c.Properties->Anchor, b = record->GetAnchor().IncRowCol();
        if (std::vector<int32_t>({a.Row1, a.Dy1, a.Col1, a.Dx1, a.Row2, a.Dy2, a.Col2, a.Dx2}) !=
            std::vector<int32_t>({b.Row1, b.Dy1, b.Col1, b.Dx1, b.Row2, b.Dy2, b.Col2, b.Dx2}))
            unlike.emplace_back(c.Row, c.Col);
    }
    return unlike;
}

// Rows and columns resized keeping the objects: every comment box, read
// from the file or set in memory (also in place of a loaded one's), keeps
// its size and its place beside its cell, and the list answers the box the
// drawing holds; so do the range edits after.
TEST(CommentEdits, BoxesKeepTheirPlaceOverResizedLinesInTheListAndTheDrawing)
{
    for (const char* file : {"", "biff8/sheetjs__comments_stress_test.xls", "xlsx/sheetjs__comments_stress_test.xlsx"}) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        OpenOrNew(xls, file);
        const std::vector<TSheetComment> loaded = xls.Drawings().Comments(xls.Workbook(), xls.ActiveSheet());
        if (!loaded.empty()) {
            // A loaded comment's box replaced by one set in memory.
            const TSheetComment& first = loaded.front();
            ICommentProperties box = xls.GetStandardCommentProperties(first.Row, first.Col);
            xls.SetComment(first.Row, first.Col, first.Text, first.Author, box, false);
        }
        const std::vector<TZvAnchorType> kinds = {TZvAnchorType::MoveAndResize, TZvAnchorType::MoveDontResize,
                                                  TZvAnchorType::DontMoveAndDontResize};
        for (size_t k = 0; k < kinds.size(); ++k) {
            const int32_t row = 300 + 20 * static_cast<int32_t>(k);
            ICommentProperties box = xls.GetStandardCommentProperties(row, 3);
            box->Anchor = TClientAnchor::Create(kinds[k], row - 2, 40, 4, 100, row + 3, 60, 6, 200);
            xls.SetComment(row, 3, TRichString(u"kept"), u"Ann", box, false);
        }
        const auto pixels = [&xls](int32_t row, int32_t col) {
            const ICommentProperties box = xls.GetCommentProperties(row, col);
            double height = 0, width = 0;
            box->Anchor.CalcSize(xls.RowColSize(), height, width);
            return std::pair(std::lround(height), std::lround(width));
        };
        std::vector<std::pair<long, long>> before;
        for (int32_t k = 0; k < 3; ++k)
            before.push_back(pixels(300 + 20 * k, 3));
        for (int32_t k = 0; k < 3; ++k) {
            xls.SetRowHeight(300 + 20 * k, 900);
            xls.SetColWidth(5, 4000);
        }
        EXPECT_EQ(CommentsUnlikeTheirBoxes(xls), (std::vector<std::pair<int32_t, int32_t>>{}));
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(pixels(300 + 20 * k, 3), before[static_cast<size_t>(k)]) << k;
            // The box starts where it started: its cell's rows above it kept their sizes.
            EXPECT_EQ(xls.GetCommentProperties(300 + 20 * k, 3)->Anchor.Row1, 298 + 20 * k);
        }
        xls.InsertAndCopyRange(TXlsCellRange::Create(290, 1, 291, 1), TFlxInsertMode::ShiftRowDown);
        xls.SetRowHeight(302, 200);
        xls.DeleteRange(TXlsCellRange::Create(285, 1, 285, 1), TFlxInsertMode::ShiftRowDown);
        EXPECT_EQ(CommentsUnlikeTheirBoxes(xls), (std::vector<std::pair<int32_t, int32_t>>{}));
        EXPECT_EQ(pixels(301, 3), before[0]);
    }
}

// A box given end before start names the rectangle from its top-left
// corner: the comment answers it so, as its box does, through range edits.
TEST(CommentEdits, ABoxGivenEndBeforeStartIsAnsweredInOrder)
{
    TXlsFile xls;
    xls.NewFile(1, 0);
    ICommentProperties box = xls.GetStandardCommentProperties(20, 4);
    box->Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 24, 10, 6, 300, 18, 200, 3, 50);
    xls.SetComment(20, 4, TRichString(u"inverted"), u"Ann", box, false);
    ICommentProperties left = xls.GetStandardCommentProperties(30, 4);
    left->Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 31, 200, 7, 0, 33, 10, 5, 100);
    xls.SetCommentProperties(30, 4, left);
    const TClientAnchor a = xls.GetCommentProperties(20, 4)->Anchor;
    EXPECT_EQ(std::vector<int32_t>({a.Row1, a.Dy1, a.Col1, a.Dx1, a.Row2, a.Dy2, a.Col2, a.Dx2}),
              std::vector<int32_t>({18, 200, 3, 50, 24, 10, 6, 300}));
    const TClientAnchor b = xls.GetCommentProperties(30, 4)->Anchor;
    EXPECT_EQ(std::vector<int32_t>({b.Row1, b.Dy1, b.Col1, b.Dx1, b.Row2, b.Dy2, b.Col2, b.Dx2}),
              std::vector<int32_t>({31, 200, 5, 100, 33, 10, 7, 0}));
    EXPECT_EQ(CommentsUnlikeTheirBoxes(xls), (std::vector<std::pair<int32_t, int32_t>>{}));
    xls.InsertAndCopyRange(TXlsCellRange::Create(2, 1, 3, 1), TFlxInsertMode::ShiftRowDown);
    xls.SetRowHeight(23, 1200);
    EXPECT_EQ(xls.GetCommentProperties(22, 4)->Anchor.Row1, 20);
    EXPECT_EQ(CommentsUnlikeTheirBoxes(xls), (std::vector<std::pair<int32_t, int32_t>>{}));
}

// Corners on one row (or column) whose end offset lies before the start
// name the same box read from its top-left: the comment answers what the
// drawing reads, whichever call gave the box.
TEST(CommentEdits, ABoxWithCornersOnOneLineGivenEndBeforeStartIsAnsweredInOrder)
{
    struct TCase {
        const char* Name;
        TClientAnchor Given;
        std::vector<int32_t> Answered;  // Row1, Dy1, Col1, Dx1, Row2, Dy2, Col2, Dx2
    };
    const std::vector<TCase> cases = {
        {"one row", TClientAnchor::Create(TZvAnchorType::MoveAndResize, 12, 200, 3, 100, 12, 40, 6, 300),
         {12, 40, 3, 100, 12, 200, 6, 300}},
        {"one column", TClientAnchor::Create(TZvAnchorType::MoveAndResize, 11, 10, 5, 900, 14, 30, 5, 20),
         {11, 10, 5, 20, 14, 30, 5, 900}},
        {"one row and column", TClientAnchor::Create(TZvAnchorType::MoveAndResize, 13, 250, 4, 1000, 13, 5, 4, 8),
         {13, 5, 4, 8, 13, 250, 4, 1000}},
    };
    for (const TCase& c : cases) {
        for (int how = 0; how < 3; ++how) {
            SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(how));
            TXlsFile xls;
            xls.NewFile(1, 0);
            ICommentProperties box = xls.GetStandardCommentProperties(10, 4);
            box->Anchor = c.Given;
            if (how == 0) {
                xls.SetComment(10, 4, TRichString(u"given"), u"Ann", box, false);
            } else {
                xls.SetCommentText(10, 4, u"first");
                if (how == 1)
                    xls.SetCommentProperties(10, 4, box);
                else
                    xls.SetCommentAt(10, 1, TRichString(u"again"), box, true);
            }
            const TClientAnchor a = xls.GetCommentProperties(10, 4)->Anchor;
            EXPECT_EQ(std::vector<int32_t>({a.Row1, a.Dy1, a.Col1, a.Dx1, a.Row2, a.Dy2, a.Col2, a.Dx2}), c.Answered);
            EXPECT_EQ(CommentsUnlikeTheirBoxes(xls), (std::vector<std::pair<int32_t, int32_t>>{}));
            // Placed again by a range edit, the box stays as it was answered.
            xls.InsertAndCopyRange(TXlsCellRange::Create(2, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
            const TClientAnchor b = xls.GetCommentProperties(11, 4)->Anchor;
            EXPECT_EQ(std::vector<int32_t>({b.Row1 - 1, b.Dy1, b.Col1, b.Dx1, b.Row2 - 1, b.Dy2, b.Col2, b.Dx2}),
                      c.Answered);
            EXPECT_EQ(CommentsUnlikeTheirBoxes(xls), (std::vector<std::pair<int32_t, int32_t>>{}));
        }
    }
}

// A range edit that takes comments away looks at the comments of the rows
// it reaches, not at every comment to find who else holds the boxes that
// go; the others keep their boxes.
TEST(CommentEdits, DeletionsOfCommentedRowsLookOnlyAtTheRowsTheyReach)
{
    TXlsFile xls;
    xls.NewFile(1);
    for (int32_t row = 1; row <= 400; row += 2)
        xls.SetCommentText(row, 1, u"c" + Utf8ToUtf16(std::to_string(row)));
    // The first edit measures every box.
    xls.MoveRange(TXlsCellRange::Create(900, 3, 900, 3), 901, 3, TFlxInsertMode::NoneDown);
    for (int32_t row = 399; row >= 391; row -= 2) {
        const int64_t before = RangeEditCommentVisits();
        xls.DeleteRange(TXlsCellRange::Create(row, 1, row, 1), TFlxInsertMode::ShiftRowDown);
        EXPECT_LT(RangeEditCommentVisits() - before, 40) << row;
        EXPECT_EQ(xls.GetCommentText(row, 1).ToString(), u"") << row;
    }
    // A cell cleared takes its comment too; its box goes with it.
    const int64_t before = RangeEditCommentVisits();
    xls.DeleteRange(TXlsCellRange::Create(385, 1, 385, 1), TFlxInsertMode::NoneDown);
    EXPECT_LT(RangeEditCommentVisits() - before, 40);
    EXPECT_EQ(xls.GetObjectCount(), 194);
    EXPECT_EQ(xls.GetCommentText(383, 1).ToString(), u"c383");
    EXPECT_EQ(CommentsUnlikeTheirBoxes(xls), (std::vector<std::pair<int32_t, int32_t>>{}));
}

// Two notes of a file naming one box: the comment that goes leaves the box
// to the other, also when the edit knows every box placed.
TEST_F(CommentsTest, ABoxTwoNotesShareStaysWhileOneOfThemIsLeft)
{
    Bytes anchor, sp, obj;
    for (unsigned w : {0u, 1u, 0u, 1u, 0u, 3u, 0u, 5u, 0u})
        anchor.u16(w);
    sp.u32(1025).u32(0xA00);
    const auto shape = test::EscherBox(0xF004, {test::EscherRecord(0xCA2, 0xF00A, sp.v),
                                                test::EscherRecord(0, 0xF010, anchor.v), test::EscherRecord(0, 0xF011, {})});
    obj.u16(0x15).u16(0x12).u16(0x19).u16(7).zeros(14).u32(0);
    Bytes group, own;
    group.zeros(16);
    own.u32(1024).u32(0x005);
    const auto patriarch = test::EscherBox(
        0xF004, {test::EscherRecord(0x1, 0xF009, group.v), test::EscherRecord(0x2, 0xF00A, own.v)});
    const test::TBiff8Book book =
        test::DrawingBook(test::EscherBox(0xF002, {test::EscherBox(0xF003, {patriarch, shape})}),
                          {{0x005D, obj.v}, Note(1, 0, 7, "Ann"), Note(6, 0, 7, "Bob")});
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    file.OpenFromStream(stream);
    ASSERT_EQ(file.GetObjectCount(), 1);
    // The first edit places every box; the second knows them placed.
    file.MoveRange(TXlsCellRange::Create(900, 3, 900, 3), 901, 3, TFlxInsertMode::NoneDown);
    file.DeleteRange(TXlsCellRange::Create(2, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(file.GetRowCommentCount(2), 0);
    EXPECT_EQ(file.GetRowCommentAuthor(6, 1), u"Bob");
    EXPECT_EQ(file.GetObjectCount(), 1);
    file.DeleteRange(TXlsCellRange::Create(6, 1, 6, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(file.GetCommentRowCount(), 0);
    EXPECT_EQ(file.GetObjectCount(), 0);
}

// A copy that meets no comment looks at none of the comments, nor keeps
// any aside against a failure; one that copies a comment looks at those of
// the rows it reaches alone, and the copy gets a box of its own.
TEST(CommentEdits, CopiesLookOnlyAtTheCommentsOfTheRowsTheyReach)
{
    TXlsFile xls;
    xls.NewFile(1);
    for (int32_t row = 1; row <= 400; row += 2)
        xls.SetCommentText(row, 1, u"c" + Utf8ToUtf16(std::to_string(row)));
    const auto visits = [](const std::function<void()>& edit) {
        const int64_t before = RangeEditCommentVisits();
        edit();
        return RangeEditCommentVisits() - before;
    };
    // The first edit measures every box.
    xls.MoveRange(TXlsCellRange::Create(900, 3, 900, 3), 901, 3, TFlxInsertMode::NoneDown);
    // Nor are the objects read again: the source holds none to copy.
    const uint64_t read = AnchorIndexReadings();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(visits([&xls] {
                      xls.InsertAndCopyRange(TXlsCellRange::Create(800, 3, 800, 3), 801, 3, 1, TFlxInsertMode::ShiftRowDown);
                  }),
                  0);
    EXPECT_EQ(AnchorIndexReadings(), read);
    const int64_t copying = visits([&xls] {
        xls.InsertAndCopyRange(TXlsCellRange::Create(201, 1, 201, 3), 600, 1, 2, TFlxInsertMode::ShiftRowDown);
    });
    EXPECT_GT(copying, 0);
    EXPECT_LT(copying, 60);
    for (const int32_t row : {201, 600, 601})
        EXPECT_EQ(xls.GetCommentText(row, 1).ToString(), u"c201") << row;
    EXPECT_EQ(xls.GetCommentText(603, 1).ToString(), u"");
    EXPECT_EQ(xls.GetObjectCount(), 202);
    EXPECT_EQ(CommentsUnlikeTheirBoxes(xls), (std::vector<std::pair<int32_t, int32_t>>{}));
}

// Comments set, given new texts or deleted one by one between range edits
// keep what the edits know of the boxes' reach: an edit below them all
// looks at none. A new box far from its cell widens the reach, so that an
// edit between the two still finds it; one placing again would change
// makes the next edit look at every comment.
TEST(CommentEdits, SingleCommentChangesKeepTheReachOfTheBoxes)
{
    TXlsFile xls;
    xls.NewFile(1);
    for (int32_t row = 1; row <= 400; row += 2)
        xls.SetCommentText(row, 1, u"c" + Utf8ToUtf16(std::to_string(row)));
    const auto moveBelowAll = [&xls] {
        const int64_t before = RangeEditCommentVisits();
        xls.MoveRange(TXlsCellRange::Create(5000, 3, 5000, 3), 5001, 3, TFlxInsertMode::NoneDown);
        return RangeEditCommentVisits() - before;
    };
    EXPECT_GT(moveBelowAll(), 200);
    const std::vector<std::function<void()>> changes = {
        [&xls] { xls.SetCommentText(450, 2, u"new"); },
        [&xls] { xls.SetComment(450, 2, TRichString(u"newer"), u"Bo", nullptr, false); },
        [&xls] { xls.SetCommentText(3, 1, u"changed"); },
        [&xls] { xls.DeleteComment(450, 2); },
        [&xls] { xls.SetCommentProperties(7, 1, xls.GetStandardCommentProperties(7, 1)); },
        [&xls] { xls.SetCommentAt(9, 1, TRichString(u"at"), xls.GetStandardCommentProperties(9, 1), true); },
        [&xls] { xls.SetCommentText(11, 1, u""); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        EXPECT_EQ(moveBelowAll(), 0) << i;
    }
    EXPECT_EQ(xls.GetCommentText(3, 1).ToString(), u"changed");
    EXPECT_EQ(xls.GetCommentText(9, 1).ToString(), u"at");
    EXPECT_EQ(xls.GetCommentText(11, 1).ToString(), u"");
    EXPECT_EQ(xls.GetCommentText(450, 2).ToString(), u"");
    // A box far below its cell.
    ICommentProperties far = xls.GetStandardCommentProperties(100, 5);
    far->Anchor.Row1 = 700;
    far->Anchor.Row2 = 704;
    far->Anchor.AnchorType = TZvAnchorType::MoveAndResize;
    xls.SetComment(100, 5, TRichString(u"far"), u"Ann", far, false);
    xls.InsertAndCopyRange(TXlsCellRange::Create(650, 1, 651, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(xls.GetCommentProperties(100, 5)->Anchor.Row1, 700);
    EXPECT_EQ(CommentsUnlikeTheirBoxes(xls), (std::vector<std::pair<int32_t, int32_t>>{}));
    // A box ending at the far edge of its row: placed again, it moves on.
    ICommentProperties edge = xls.GetStandardCommentProperties(200, 5);
    edge->Anchor.Dy2 = 255;
    xls.SetComment(200, 5, TRichString(u"edge"), u"Ann", edge, false);
    EXPECT_GT(moveBelowAll(), 200);
    EXPECT_EQ(CommentsUnlikeTheirBoxes(xls), (std::vector<std::pair<int32_t, int32_t>>{}));
    EXPECT_EQ(moveBelowAll(), 0);
}

// Comment boxes a range edit places, and comments set or deleted between
// edits, leave the index of the objects by anchors standing: the edits
// after do not read it again, and it finds every object where it lies.
TEST(CommentEdits, BoxesPlacedAddedOrDeletedKeepTheIndexByAnchors)
{
    TXlsFile xls;
    xls.NewFile(1);
    for (int32_t row = 1; row <= 80; row += 2)
        xls.SetCommentText(row, 1, u"c" + Utf8ToUtf16(std::to_string(row)));
    TObjectProperties shape;
    shape.Anchor = test::At(200, 3, 201, 4);
    ASSERT_EQ(AddAutoShape(xls, shape, 1), 41);
    const auto rows = [](int32_t first, int32_t last) { return TXlsCellRange::Create(first, 1, last, MaxColumn() + 1); };
    xls.InsertAndCopyRange(rows(300, 300), TFlxInsertMode::ShiftRowDown);
    const uint64_t read = AnchorIndexReadings();
    int32_t shapeRow = 200;
    // The comment of row 41 with the index of its box among the objects.
    const auto boxOf41 = [&xls] {
        for (int32_t i = 1; i <= xls.GetObjectCount(); ++i)
            if (GetObjectProperties(xls, i).Text == u"c41")
                return i;
        return 0;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"move a commented cell", [&] { xls.MoveRange(rows(41, 41), 42, 1, TFlxInsertMode::NoneDown); }},
        {"move it back", [&] { xls.MoveRange(rows(42, 42), 41, 1, TFlxInsertMode::NoneDown); }},
        {"a new comment", [&] { xls.SetCommentText(150, 2, u"new"); }},
        {"its deletion", [&] { xls.DeleteComment(150, 2); }},
        {"a deletion", [&] { xls.DeleteComment(3, 1); }},
        {"rows inserted above the last comments",
         [&] {
             xls.InsertAndCopyRange(rows(70, 71), TFlxInsertMode::ShiftRowDown);
             shapeRow += 2;
         }},
        {"a row deleted among them",
         [&] {
             xls.DeleteRange(rows(75, 75), TFlxInsertMode::ShiftRowDown);
             shapeRow -= 1;
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        edit();
        EXPECT_EQ(CommentsUnlikeTheirBoxes(xls), (std::vector<std::pair<int32_t, int32_t>>{}));
        const int32_t box = boxOf41();
        ASSERT_GT(box, 0);
        const TClientAnchor at = GetObjectProperties(xls, box).Anchor;
        const std::vector<int32_t> found = GetObjectsInRange(xls, rows(at.Row1, at.Row2));
        EXPECT_NE(std::find(found.begin(), found.end(), box), found.end());
        int32_t shapeNow = 0;
        for (int32_t i = 1; i <= xls.GetObjectCount() && shapeNow == 0; ++i)
            shapeNow = GetObjectProperties(xls, i).IsComment ? 0 : i;
        EXPECT_EQ(GetObjectsInRange(xls, rows(shapeRow, shapeRow + 1)), std::vector<int32_t>{shapeNow});
        // The edits after read no index again.
        xls.MoveRange(rows(1000, 1000), 1001, 1, TFlxInsertMode::NoneDown);
        EXPECT_EQ(AnchorIndexReadings(), read);
    }
}

} // namespace
} // namespace zv
