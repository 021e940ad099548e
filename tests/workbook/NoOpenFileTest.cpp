// Every operation of the workbook object on an object with no file loaded:
// each answers with its guard's code, or, where it needs no workbook, without
// raising. The guards run before any argument check, so the arguments here
// are valid ones that would pass on an open file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../ErrorCodes.h"
#include "core/CellAddressRange.h"
#include "core/CellValue.h"
#include "core/ErrorCodes.h"
#include "core/Protection.h"
#include "core/RichString.h"
#include "core/XlsCellRange.h"
#include "core/ZvFormat.h"
#include "drawingmodel/anchors/ClientAnchor.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "drawingmodel/shapes/SpinProperties.h"
#include "formulas/StructRefToken.h"
#include "model/ConditionalFormat.h"
#include "model/CustomTableStyle.h"
#include "model/DataValidation.h"
#include "model/FormatChanges.h"
#include "model/HyperLinks.h"
#include "model/PackageParts.h"
#include "model/PageSetup.h"
#include "platform/Utf.h"
#include "platform/Stream.h"
#include "workbook/XlsChartAccess.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"

namespace zv {
namespace {

using zvtest::CodeOf;

// Expected result for a refused call. Codes from ZvErr are compared after ZvCodeBase is added,
// which keeps them apart from XlsErr codes that are compared as they are. ExpectCodes also uses
// this value as a switch: a row that carries it has its message text checked as well as its
// number, so another code given the same value would pull its rows into that text check.
constexpr int NoFile = zvtest::ZvCodeBase + static_cast<int>(ZvErr::NoOpenFile);
// Has to equal what CodeOf returns for a call that raises no error, because ExpectCodes compares
// the two directly and has no separate branch for this case. It also has to stay different from
// the error codes below, or a row that answers could not be told from one that refuses.
constexpr int Answers = -1;  // needs no workbook: answers without raising
// Taken from XlsErr, so ZvCodeBase is not added. Used by operations that take a sheet number and
// reject it as out of range: with no file the sheet count is 0, so even sheet 1 does not exist. A
// guard for the missing file put in front of that range check would turn these rows into NoFile.
constexpr int BadSheet = static_cast<int>(XlsErr::InvalidSheetNumber);
// Used by GetSheetName alone, which reports an empty list where the neighbouring lookups
// FindSheetIndex and GetSheetIndexByName report the missing file. A caller that handles just
// NoOpenFile will not recognise this refusal.
constexpr int EmptyList = zvtest::ZvCodeBase + static_cast<int>(ZvErr::ParameterEmptyList);
// Style operations that look for an existing style end here: an unopened object reports a style
// count of 0, so neither index 1 nor the name "Mine" can be found.
constexpr int NoStyle = zvtest::ZvCodeBase + static_cast<int>(ZvErr::StyleDoesNotExist);
// Table operations that first look a table up by name end here, since the search over zero tables
// fails before a sheet is needed. AddTable has no table to look for and gives NoFile instead.
constexpr int NoTable = zvtest::ZvCodeBase + static_cast<int>(ZvErr::TableNotFound);
// Written as a plain offset and not through a ZvErr enumerator, so renumbering that enum will not
// carry over to this line; it has to be kept in step by hand.
constexpr int NoTableStyle = zvtest::ZvCodeBase + 200;  // the table style name does not exist

// One row of a test table: a label, the expected outcome and the call to make. Rows are
// independent because ExpectCodes builds a new TXlsFile for each, so they can be added, removed or
// reordered freely. The member order matters, since the tables fill the struct by position with
// braces.
struct TNoFileCase {
    // Shown in the failure trace and used for nothing else, so it need not be unique or match a
    // real method name. Where two overloads are tested the label tells them apart, as in
    // "IsRowHidden" and "IsRowHidden of a sheet". The pointer is stored without copying the text,
    // so give it a string literal, which lives as long as the program.
    const char* Operation;
    // Compared with the result of CodeOf. It is either one of the error constants above or
    // Answers, which says that the call must come back normally.
    int Code;
    // Receives the object by reference and returns void, so a value the operation gives back is
    // dropped unless the lambda checks it with its own EXPECT. Use EXPECT and not ASSERT there: a
    // failed ASSERT leaves just the lambda, and the row would then go on as if the call had come
    // back normally. The lambdas capture nothing, since their shared inputs are constants at
    // namespace scope.
    std::function<void(TXlsFile&)> Call;
};

// Runs the rows in order and compares code and, for NoFile, message. The checks are EXPECTs, so a
// failing row does not stop the rest and one run lists each operation that deviates. The vector is
// built from a braced list, which copies its elements, so the callables in it must be copyable. An
// empty table would pass without testing anything.
void ExpectCodes(const std::vector<TNoFileCase>& cases)
{
    // Taken by const reference to avoid copying the std::function; calling it through a const
    // object is allowed, and the object under test is a separate local.
    for (const TNoFileCase& entry : cases) {
        // Stays in force until the end of this iteration, so the label is attached both to the
        // comparisons below and to an EXPECT that fails inside the row's lambda. Without it the
        // comparisons would report the same source line for each row, with no hint of which
        // operation failed.
        SCOPED_TRACE(entry.Operation);
        // Must be created inside the loop. Some rows change the object although no file is open:
        // SetCustomProperty stores "A" without raising, and the next row expects
        // GetCustomPropertyNames to be empty. With one object shared by the table, results would
        // depend on the order of the rows.
        TXlsFile file;
        // Fresh for each row too, so text from an earlier refusal cannot satisfy the message check
        // of a later row.
        std::u16string message;
        // CodeOf runs the call, turns its outcome into a number and hands the error text out
        // through message. The streamed part is evaluated after the comparison and just when it
        // fails, so message is already filled by then. If SetRowHeight lost its guard and returned
        // quietly, for example, this would report Answers, that is -1, against NoFile.
        EXPECT_EQ(CodeOf([&] { entry.Call(file); }, &message), entry.Code) << Utf16ToUtf8(message);
        // The text is checked for this one code. Rows expecting another error are compared by
        // number alone, and rows marked Answers have no error text to compare.
        if (entry.Code == NoFile) {
            // An exact comparison, so rewording the message in the library, even its final full
            // stop, fails nearly the whole suite at once. Both sides are UTF-8 because gtest
            // prints narrow strings readably in a failure, which it does not promise for char16_t
            // text.
            EXPECT_EQ(Utf16ToUtf8(message), "There is no open file.");
        }
    }
}

// A range whose four bounds are all 1, so it covers a single cell and is in order whichever corner
// is read first. It lives at namespace scope, which lets the lambdas use it without capturing; it
// is initialised before the test bodies run.
const TXlsCellRange kA1 = TXlsCellRange::Create(1, 1, 1, 1);
// A filled-in anchor for the calls that add form controls. It must not be a null anchor:
// AddCheckbox looks at the anchor before it looks for a file, so a default TClientAnchor would
// yield NullAnchor where these rows expect NoFile. Its second corner lies beyond the first, 2
// against 1, so the area it describes is not empty.
const TClientAnchor Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 1, 0, 1, 0, 2, 0, 2, 0);
// Expected by the one row that passes a default-constructed anchor to AddCheckbox. That row and
// its twin with a filled anchor pin the order of the two checks: a null anchor wins over the
// missing file, and a good anchor lets the missing file be reported.
constexpr int NullAnchor = zvtest::ZvCodeBase + static_cast<int>(ZvErr::NullParameter);

// Separates three behaviours of sheet access. The index and count getters return 0, so callers can
// ask whether there is a sheet without handling an error. Operations that need the workbook report
// NoFile. GetSheetName, GetSheetSelected and SetSheetSelected report their own failed lookup
// instead, because sheet 1 lies outside a list of zero sheets.
TEST(NoOpenFile, SheetsAndCellValues)
{
    // Arguments are picked so that the missing file is what the call trips over.
    // CopySheetsFromFile passes nullptr as its last argument and still expects NoFile, so the
    // guard has to act before that pointer is used or rejected. The value setters are listed one
    // by one, for active sheet and for given sheet, so a guard missing from a single typed
    // overload shows up under its own label.
    ExpectCodes({
        {"SetActiveSheetIndex", NoFile, [](TXlsFile& f) { f.SetActiveSheetIndex(1); }},
        {"SetActiveSheetByName", NoFile, [](TXlsFile& f) { f.SetActiveSheetByName(u"Sheet1"); }},
        {"GetActiveSheetIndex", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetActiveSheetIndex(), 0); }},
        {"GetSheetCount", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetSheetCount(), 0); }},
        {"GetSheetCountRaw", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetSheetCountRaw(), 0); }},
        {"FindSheetIndex", NoFile, [](TXlsFile& f) { f.FindSheetIndex(u"Sheet1", false); }},
        {"GetSheetIndexByName", NoFile, [](TXlsFile& f) { f.GetSheetIndexByName(u"Sheet1"); }},
        {"GetSheetName", EmptyList, [](TXlsFile& f) { f.GetSheetName(1); }},
        {"GetExternalReferenceNames", NoFile,
         [](TXlsFile& f) {
             // The call needs variables to write to, so the lambda has a body instead of a single
             // expression. Their contents are not checked afterwards: the call is expected to
             // raise, and control then leaves the lambda at that point.
             std::u16string book, first, last;
             // A return from here without an error would give Answers, not NoFile, and fail the
             // row even if the three strings were left empty.
             f.GetExternalReferenceNames(0, book, first, last);
         }},
        {"FindSheetByGuid", NoFile, [](TXlsFile& f) { f.FindSheetByGuid(TGuid{}); }},
        {"GetSheetVisibility", NoFile, [](TXlsFile& f) { f.GetSheetVisibility(1); }},
        {"GetSheetKind", NoFile, [](TXlsFile& f) { f.GetSheetKind(1); }},
        {"GetSheetSelected", BadSheet, [](TXlsFile& f) { f.GetSheetSelected(1); }},
        {"SetSheetSelected", BadSheet, [](TXlsFile& f) { f.SetSheetSelected(1, true); }},
        {"InsertAndCopySheets", NoFile, [](TXlsFile& f) { f.InsertAndCopySheets(0, 1, 1); }},
        {"CopySheetsFromFile", NoFile, [](TXlsFile& f) { f.CopySheetsFromFile({1}, 1, nullptr); }},
        {"ClearSheet", NoFile, [](TXlsFile& f) { f.ClearSheet(); }},
        {"DeleteSheets", NoFile, [](TXlsFile& f) { f.DeleteSheets(1); }},
        {"HasHPageBreak", NoFile, [](TXlsFile& f) { f.HasHPageBreak(1); }},
        {"HasVPageBreak", NoFile, [](TXlsFile& f) { f.HasVPageBreak(1); }},
        {"InsertHPageBreak", NoFile, [](TXlsFile& f) { f.InsertHPageBreak(1, false); }},
        {"InsertVPageBreak", NoFile, [](TXlsFile& f) { f.InsertVPageBreak(1, false); }},
        {"DeleteHPageBreak", NoFile, [](TXlsFile& f) { f.DeleteHPageBreak(1); }},
        {"DeleteVPageBreak", NoFile, [](TXlsFile& f) { f.DeleteVPageBreak(1); }},
        {"ClearPageBreaks", NoFile, [](TXlsFile& f) { f.ClearPageBreaks(); }},
        {"KeepRowsTogether", NoFile, [](TXlsFile& f) { f.KeepRowsTogether(1, 1, 1, true); }},
        {"KeepColsTogether", NoFile, [](TXlsFile& f) { f.KeepColsTogether(1, 1, 1, true); }},
        {"GetKeepRowsTogether", NoFile, [](TXlsFile& f) { f.GetKeepRowsTogether(1); }},
        {"GetKeepColsTogether", NoFile, [](TXlsFile& f) { f.GetKeepColsTogether(1); }},
        {"HasKeepRowsTogether", NoFile, [](TXlsFile& f) { f.HasKeepRowsTogether(); }},
        {"HasKeepColsTogether", NoFile, [](TXlsFile& f) { f.HasKeepColsTogether(); }},
        {"DumpKeepRowsTogetherLevels", NoFile, [](TXlsFile& f) { f.DumpKeepRowsTogetherLevels(1, 0); }},
        {"DumpKeepColsTogetherLevels", NoFile, [](TXlsFile& f) { f.DumpKeepColsTogetherLevels(1, 0); }},
        {"AutoPageBreaks", NoFile, [](TXlsFile& f) { f.AutoPageBreaks(50, 100); }},
        {"GetCellValue", NoFile, [](TXlsFile& f) { f.GetCellValue(1, 1); }},
        {"GetSheetCellValueWithXF", NoFile,
         [](TXlsFile& f) {
             // Starts with a known value so that the call has a defined variable to work on. It is
             // not examined later, as the refusal comes out as an error and not as a special
             // format index.
             int32_t xf = -1;
             // The sheet number comes first here, and the expected code is still NoFile: this
             // lookup tests for the open file before it tests the sheet range. GetSheetSelected(1)
             // does it the other way round and gives BadSheet.
             f.GetSheetCellValueWithXF(1, 1, 1, xf);
         }},
        {"GetCellValueIndexed", NoFile,
         [](TXlsFile& f) {
             // Same role as in the row above; each lambda keeps its own variable, so the two rows
             // share no state.
             int32_t xf = -1;
             // Reading by position must refuse like reading by column. An empty cell value would
             // be wrong here, because it could not be told from an empty cell in a workbook that
             // is open.
             f.GetCellValueIndexed(1, 1, 1, xf);
         }},
        {"SetCellValue", NoFile, [](TXlsFile& f) { f.SetCellValue(1, 1, TCellValue(), -1); }},
        {"SetCellValueText", NoFile, [](TXlsFile& f) { f.SetCellValueText(1, 1, u"a", -1); }},
        {"SetCellValueRich", NoFile, [](TXlsFile& f) { f.SetCellValueRich(1, 1, TRichString(u"a"), -1); }},
        {"SetCellValueNumber", NoFile, [](TXlsFile& f) { f.SetCellValueNumber(1, 1, 1.0, -1); }},
        {"SetCellValueDateTime", NoFile, [](TXlsFile& f) { f.SetCellValueDateTime(1, 1, 1.0, -1); }},
        {"SetCellValueInteger", NoFile, [](TXlsFile& f) { f.SetCellValueInteger(1, 1, 1, -1); }},
        {"SetSheetCellValue", NoFile, [](TXlsFile& f) { f.SetSheetCellValue(1, 1, 1, TCellValue(), -1); }},
        {"SetSheetCellValueText", NoFile, [](TXlsFile& f) { f.SetSheetCellValueText(1, 1, 1, u"a", -1); }},
        {"SetSheetCellValueNumber", NoFile, [](TXlsFile& f) { f.SetSheetCellValueNumber(1, 1, 1, 1.0, -1); }},
        {"SetSheetCellValueInteger", NoFile, [](TXlsFile& f) { f.SetSheetCellValueInteger(1, 1, 1, 1, -1); }},
    });
}

// Shows that reading and writing formats are guarded separately. GetFormatRecord and GetFont
// answer for index 0, while SetFormatRecord and SetFont refuse the same index. AddFont is an
// exception among the writers: it comes back normally where AddFormat refuses. The style rows fail
// on the lookup, not on the file, except GetStyleFormat, which answers for "Normal".
TEST(NoOpenFile, CellTextAndFormats)
{
    // When changing a guard, mind the pairs in this table. GetStyleName(1) and RenameStyle of
    // "Mine" must keep failing with NoStyle, since their search through zero styles comes first.
    // The conditional format calls with index 1 must give NoFile and not an index error, which
    // means that their guard precedes the range check on the index.
    ExpectCodes({
        // The two below need a file open by the Part's contract; without one
        // they refuse instead of reading a sheet that is not there.
        {"GetCellHAlignment", NoFile, [](TXlsFile& f) { f.GetCellHAlignment(1, 1); }},
        {"CellIsMultiline", NoFile, [](TXlsFile& f) { f.CellIsMultiline(1, 1, 0); }},
        {"SetCellFromTextInSheet", NoFile, [](TXlsFile& f) { f.SetCellFromTextInSheet(1, 1, 1, u"1", -1, {}); }},
        {"GetCellText", NoFile, [](TXlsFile& f) { f.GetCellText(1, 1); }},
        {"SetCellFromHtml", NoFile, [](TXlsFile& f) { f.SetCellFromHtml(1, 1, u"<b>a</b>", -1); }},
        {"GetCellHtml", NoFile, [](TXlsFile& f) { f.GetCellHtml(1, 1, 2, false); }},
        {"CopyCellsFromFile", NoFile,
         [](TXlsFile& f) {
             // The source has no file open either, so both ends of the copy are unloaded. The row
             // proves that such a copy is refused, but not which of the two objects raised the
             // error, because either would give the same code and text.
             TXlsFile source;
             // The source is passed by reference and destroyed when the lambda ends, on the error
             // path as well. Source and target are separate objects, so the row does not touch
             // copying a workbook onto itself.
             f.CopyCellsFromFile(source, 1, 1, 1, 1, 1, 1, TXlsFile::CopyAll);
         }},
        {"GetFormatRecord", Answers,
         [](TXlsFile& f) {
             // Receives the record. A named variable is used because the call fills it in, unlike
             // the temporaries handed to AddFormat and SetFormatRecord.
             TZvFormat format;
             // Index 0 is answered even though no formats were loaded. The row asserts just that
             // nothing is raised; what ends up in format is left open, so a change in the default
             // record will not fail here.
             f.GetFormatRecord(0, format);
         }},
        {"AddFormat", NoFile, [](TXlsFile& f) { f.AddFormat(TZvFormat()); }},
        {"SetFormatRecord", NoFile, [](TXlsFile& f) { f.SetFormatRecord(0, TZvFormat()); }},
        {"SetCellXF", NoFile, [](TXlsFile& f) { f.SetCellXF(1, 1, 0); }},
        {"SetRangeXF", NoFile, [](TXlsFile& f) { f.SetRangeXF(1, 1, 1, 1, 0); }},
        {"SetRangeFormat", NoFile,
         [](TXlsFile& f) { f.SetRangeFormat(1, 1, 1, 1, TZvFormat(), TZvFormatChanges(), false); }},
        {"GetCellXF", NoFile, [](TXlsFile& f) { f.GetCellXF(1, 1, 1); }},
        {"GetSheetCellXF", NoFile, [](TXlsFile& f) { f.GetSheetCellXF(1, 1, 1); }},
        {"GetCellResolvedXF", NoFile, [](TXlsFile& f) { f.GetCellResolvedXF(1, 1); }},
        {"GetCellFormatRecord", NoFile, [](TXlsFile& f) { f.GetCellFormatRecord(1, 1); }},
        {"GetCellVisibleFormat", NoFile, [](TXlsFile& f) { f.GetCellVisibleFormat(TZvFormat(), 1, 1, true); }},
        // Fonts, styles and conditional formats.
        {"GetFont", Answers, [](TXlsFile& f) { f.GetFont(0); }},
        {"SetFont", NoFile, [](TXlsFile& f) { f.SetFont(0, TZvFont()); }},
        {"AddFont", Answers, [](TXlsFile& f) { f.AddFont(TZvFont()); }},
        {"AddConditionalFormat", NoFile, [](TXlsFile& f) { f.AddConditionalFormat(TConditionalFormat()); }},
        {"SetConditionalFormat", NoFile, [](TXlsFile& f) { f.SetConditionalFormat(1, TConditionalFormat()); }},
        {"GetConditionalFormat", NoFile, [](TXlsFile& f) { f.GetConditionalFormat(1); }},
        {"DeleteConditionalFormat", NoFile, [](TXlsFile& f) { f.DeleteConditionalFormat(1); }},
        {"ClearConditionalFormats", NoFile, [](TXlsFile& f) { f.ClearConditionalFormats(); }},
        {"GetStyleName", NoStyle, [](TXlsFile& f) { f.GetStyleName(1); }},
        {"GetStyleFormatByIndex", NoStyle, [](TXlsFile& f) { f.GetStyleFormatByIndex(1); }},
        {"GetStyleFormat", Answers, [](TXlsFile& f) { f.GetStyleFormat(u"Normal", false); }},
        {"RenameStyle", NoStyle, [](TXlsFile& f) { f.RenameStyle(u"Mine", u"Other"); }},
        {"DeleteStyle", NoStyle, [](TXlsFile& f) { f.DeleteStyle(u"Mine"); }},
    });
}

// Covers geometry and grouping of rows and columns on the active sheet and on a given sheet. Each
// row expects NoFile, including plain questions such as IsEmptyRow and IsRowHidden. Returning a
// default there would mislead: "empty" or "not hidden" is a real answer for a sheet that exists.
TEST(NoOpenFile, MergedCellsRowsAndColumns)
{
    // Overloads with and without a sheet number appear side by side, for example IsRowHidden(1)
    // and IsRowHidden(1, 1), because each needs its own route to the guard. The calls that name
    // sheet 1 still expect NoFile and not BadSheet, so they test for the file before the sheet
    // range. Row and column spans such as 1 to 2 are in ascending order, which leaves the missing
    // file as the reason for refusing.
    ExpectCodes({
        {"GetMergedRange", NoFile, [](TXlsFile& f) { f.GetMergedRange(1, 1); }},
        {"MergeCells", NoFile, [](TXlsFile& f) { f.MergeCells(1, 1, 2, 2); }},
        {"UnmergeCells", NoFile, [](TXlsFile& f) { f.UnmergeCells(1, 1, 2, 2); }},
        {"UnmergeAllInRange", NoFile, [](TXlsFile& f) { f.UnmergeAllInRange(1, 1, 2, 2, false); }},
        {"GetMergedRangeByIndex", NoFile, [](TXlsFile& f) { f.GetMergedRangeByIndex(1); }},
        {"NextMergedRange", NoFile,
         [](TXlsFile& f) {
             // The position is handed over as a variable, since the walk through the merged ranges
             // keeps its place in it between calls. Zero is the starting value of a new walk here.
             int32_t position = 0;
             // The very first step has to raise. If it reported the end of the walk instead, a
             // loop over merged ranges would finish silently, as if the sheet had none.
             f.NextMergedRange(position);
         }},
        {"GetSheetRowCount", NoFile, [](TXlsFile& f) { f.GetSheetRowCount(1); }},
        {"GetUsedColCount", NoFile, [](TXlsFile& f) { f.GetUsedColCount(1, false); }},
        {"IsEmptyRow", NoFile, [](TXlsFile& f) { f.IsEmptyRow(1); }},
        {"IsEmptyColumn", NoFile, [](TXlsFile& f) { f.IsEmptyColumn(1); }},
        {"GetRowXF", NoFile, [](TXlsFile& f) { f.GetRowXF(1); }},
        {"SetRowXF", NoFile, [](TXlsFile& f) { f.SetRowXF(1, 0, false); }},
        {"SetRowFormat", NoFile, [](TXlsFile& f) { f.SetRowFormat(1, TZvFormat(), TZvFormatChanges(), false); }},
        {"GetColXF", NoFile, [](TXlsFile& f) { f.GetColXF(1); }},
        {"SetColXF", NoFile, [](TXlsFile& f) { f.SetColXF(1, 0, false); }},
        {"SetColRangeXF", NoFile, [](TXlsFile& f) { f.SetColRangeXF(1, 2, 0, false); }},
        {"SetColFormat", NoFile, [](TXlsFile& f) { f.SetColFormat(1, TZvFormat(), TZvFormatChanges(), false); }},
        {"GetRowOptions", NoFile, [](TXlsFile& f) { f.GetRowOptions(1); }},
        {"SetRowOptions", NoFile, [](TXlsFile& f) { f.SetRowOptions(1, 0); }},
        {"GetColOptions", NoFile, [](TXlsFile& f) { f.GetColOptions(1); }},
        {"SetColOptions", NoFile, [](TXlsFile& f) { f.SetColOptions(1, 0); }},
        // Heights, widths and cells of a row.
        {"GetRowHeightAt", NoFile, [](TXlsFile& f) { f.GetRowHeightAt(1); }},
        {"RowHeight", NoFile, [](TXlsFile& f) { f.RowHeight(1, true); }},
        {"GetSheetRowHeight", NoFile, [](TXlsFile& f) { f.GetSheetRowHeight(1, 1, false); }},
        {"SetRowHeight", NoFile, [](TXlsFile& f) { f.SetRowHeight(1, 300); }},
        {"GetColWidthAt", NoFile, [](TXlsFile& f) { f.GetColWidthAt(1); }},
        {"GetColWidthHiddenZero", NoFile, [](TXlsFile& f) { f.GetColWidthHiddenZero(1, true); }},
        {"GetSheetColWidth", NoFile, [](TXlsFile& f) { f.GetSheetColWidth(1, 1, false); }},
        {"SetColWidth", NoFile, [](TXlsFile& f) { f.SetColWidth(1, 3000); }},
        {"SetColRangeWidth", NoFile, [](TXlsFile& f) { f.SetColRangeWidth(1, 2, 3000); }},
        // Unchecked by contract; without a sheet it still refuses.
        {"SetColWidthUnchecked", NoFile, [](TXlsFile& f) { f.SetColWidthUnchecked(1, 3000); }},
        {"GetDefaultRowHeightFor", NoFile, [](TXlsFile& f) { f.GetDefaultRowHeightFor(true); }},
        {"IsRowHidden", NoFile, [](TXlsFile& f) { f.IsRowHidden(1); }},
        {"IsRowHidden of a sheet", NoFile, [](TXlsFile& f) { f.IsRowHidden(1, 1); }},
        {"SetRowHidden", NoFile, [](TXlsFile& f) { f.SetRowHidden(1, true); }},
        {"IsColHidden", NoFile, [](TXlsFile& f) { f.IsColHidden(1); }},
        {"SetColHidden", NoFile, [](TXlsFile& f) { f.SetColHidden(1, true); }},
        {"SetColRangeHidden", NoFile, [](TXlsFile& f) { f.SetColRangeHidden(1, 2, true); }},
        {"IsRowAutoHeight", NoFile, [](TXlsFile& f) { f.IsRowAutoHeight(1); }},
        {"SetRowAutoHeight", NoFile, [](TXlsFile& f) { f.SetRowAutoHeight(1, false); }},
        {"SetRowAutofitInfo", NoFile, [](TXlsFile& f) { f.SetRowAutofitInfo(1, 1, true, 1.0, 0, 0, 0); }},
        {"IsRowFlaggedForAutofit", NoFile, [](TXlsFile& f) { f.IsRowFlaggedForAutofit(1); }},
        {"SetColAutofitInfo", NoFile, [](TXlsFile& f) { f.SetColAutofitInfo(1, 1, true, 1.0, 0, 0, 0); }},
        {"GetColAutofitLevel", NoFile, [](TXlsFile& f) { f.GetColAutofitLevel(1); }},
        {"AutofitRows", NoFile, [](TXlsFile& f) { f.AutofitRows(1, 2, false, false, 1.0); }},
        {"AutofitCols", NoFile, [](TXlsFile& f) { f.AutofitCols(1, 2, false, 1.0); }},
        {"AutofitSheet", NoFile, [](TXlsFile& f) { f.AutofitSheet(false, false, 1.0); }},
        {"MeasureRowHeight", NoFile, [](TXlsFile& f) { f.MeasureRowHeight(1); }},
        {"ColCountInRow", NoFile, [](TXlsFile& f) { f.ColCountInRow(1); }},
        {"ColCountInRow of a sheet", NoFile, [](TXlsFile& f) { f.ColCountInRow(1, 1); }},
        {"ColFromIndex", NoFile, [](TXlsFile& f) { f.ColFromIndex(1, 1); }},
        {"ColToIndex", NoFile, [](TXlsFile& f) { f.ColToIndex(1, 1); }},
        {"CopyColInfoFrom", NoFile,
         [](TXlsFile& f) {
             // Another object without a file, so source and target are equally unloaded and the
             // code does not tell which one was tested first.
             TXlsFile source;
             // Refusing here matters because the column information would be read from one object
             // and written to the other; the row expects the error and not a copy of zero columns.
             f.CopyColInfoFrom(source, 1, 1, 2);
         }},
        {"GetColumnBlocks", NoFile, [](TXlsFile& f) { f.GetColumnBlocks(1, 1, 2); }},
        // Outlines.
        {"GetRowOutlineLevel", NoFile, [](TXlsFile& f) { f.GetRowOutlineLevel(1); }},
        {"SetRowOutlineLevel", NoFile, [](TXlsFile& f) { f.SetRowOutlineLevel(1, 2, 1); }},
        {"GetColOutlineLevel", NoFile, [](TXlsFile& f) { f.GetColOutlineLevel(1); }},
        {"SetColOutlineLevel", NoFile, [](TXlsFile& f) { f.SetColOutlineLevel(1, 2, 1); }},
        {"CollapseRowOutline", NoFile, [](TXlsFile& f) { f.CollapseRowOutline(1, 0, 1, 2); }},
        {"CollapseColOutline", NoFile, [](TXlsFile& f) { f.CollapseColOutline(1, 0, 1, 2); }},
        {"IsSummaryRow", NoFile, [](TXlsFile& f) { f.IsSummaryRow(1); }},
        {"IsSummaryCol", NoFile, [](TXlsFile& f) { f.IsSummaryCol(1); }},
        {"IsRowGroupCollapsed", NoFile, [](TXlsFile& f) { f.IsRowGroupCollapsed(1); }},
        {"IsColGroupCollapsed", NoFile, [](TXlsFile& f) { f.IsColGroupCollapsed(1); }},
        {"SetRowGroupCollapsed", NoFile, [](TXlsFile& f) { f.SetRowGroupCollapsed(1, true); }},
        {"SetColGroupCollapsed", NoFile, [](TXlsFile& f) { f.SetColGroupCollapsed(1, true); }},
    });
}

// Colours, theme and defined names differ in how much works without a file. Palette and theme can
// be read, and the theme can partly be set, but SetPaletteColor and SetThemeColor refuse. For
// names, the lookups by name answer with a "not found" value, while counting, adding, changing and
// deleting refuse.
TEST(NoOpenFile, PaletteThemeAndNames)
{
    // Black is found at palette index 1 and counts as present although GetPaletteRecordCount is 0,
    // so colour matching works without a palette stored in a file. SetThemeFont dereferences
    // GetThemeFont(2), which therefore has to yield a font on an unopened object. Looking up the
    // name "A" gives -1 from FindNamedRange and an empty Name from GetNamedRange, yet
    // GetNamedRange(1) raises. EvaluateNamedRange reports the missing name as the value ErrNA, not
    // as an error code.
    ExpectCodes({
        {"GetPaletteColor", Answers, [](TXlsFile& f) { f.GetPaletteColor(1); }},
        {"SetPaletteColor", NoFile, [](TXlsFile& f) { f.SetPaletteColor(1, TUIColor::FromArgb(255, 17, 34, 51)); }},
        {"GetThemeColor", Answers, [](TXlsFile& f) { f.GetThemeColor(1); }},
        {"SetThemeColor", NoFile, [](TXlsFile& f) { f.SetThemeColor(1, TDrawingColor()); }},
        {"FindNearestPaletteIndex", Answers,
         [](TXlsFile& f) { EXPECT_EQ(f.FindNearestPaletteIndex(TUIColor::FromArgb(255, 0, 0, 0)), 1); }},
        {"IsColorInPalette", Answers, [](TXlsFile& f) { EXPECT_TRUE(f.IsColorInPalette(TUIColor::FromArgb(255, 0, 0, 0))); }},
        {"GetPaletteRecordCount", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetPaletteRecordCount(), 0); }},
        {"NearestThemeColor", Answers,
         [](TXlsFile& f) {
             // Variable for the second result of the call, the tint that goes with the theme
             // colour found. It is set to 0 first so that it has a defined value whatever the call
             // does.
             double tint = 0;
             // Neither the colour returned nor the tint is compared, so the row fixes just that
             // matching works on the theme available without a file. Expected values would tie
             // this test to that theme's colours.
             f.NearestThemeColor(TUIColor::FromArgb(255, 0, 0, 0), tint);
         }},
        {"GetThemeFont", Answers, [](TXlsFile& f) { f.GetThemeFont(1); }},
        {"SetThemeFont", Answers, [](TXlsFile& f) { f.SetThemeFont(1, *f.GetThemeFont(2)); }},
        {"SetThemeOption", Answers, [](TXlsFile& f) { f.SetThemeOption(1); }},
        {"SetTheme", Answers, [](TXlsFile& f) { f.SetTheme(nullptr); }},
        {"GetNamedRangeCount", NoFile, [](TXlsFile& f) { f.GetNamedRangeCount(); }},
        {"GetNamedRange by index", NoFile, [](TXlsFile& f) { f.GetNamedRange(1); }},
        {"GetNamedRange by name", Answers,
         [](TXlsFile& f) { EXPECT_EQ(f.GetNamedRange(u"A", 0).Name, u""); }},
        {"FindNamedRange", Answers, [](TXlsFile& f) { EXPECT_EQ(f.FindNamedRange(u"A", 0), -1); }},
        {"AddNamedRange", NoFile,
         [](TXlsFile& f) {
             // Built step by step, as the fields to fill are named here and the remaining ones
             // keep their defaults.
             TXlsFile::TNamedRangeText name;
             // Needs a non-empty name: with an empty one, a check of the name placed before the
             // guard could answer first and hide whether the guard works.
             name.Name = u"A";
             // A constant that refers to no sheet, so a failure to resolve a reference cannot
             // stand in for the expected error.
             name.Formula = u"1";
             // Adding to a list that is empty is not treated like searching it. FindNamedRange
             // answers with -1, but storing a name needs the workbook and raises NoFile.
             f.AddNamedRange(name);
         }},
        {"ModifyNamedRange", NoFile, [](TXlsFile& f) { f.ModifyNamedRange(1, TXlsFile::TNamedRangeText()); }},
        {"DeleteNamedRange", NoFile, [](TXlsFile& f) { f.DeleteNamedRange(1); }},
        {"GetUsedNamedRanges", NoFile, [](TXlsFile& f) { f.GetUsedNamedRanges(); }},
        {"GetNameTokens", Answers,
         [](TXlsFile& f) {
             // Receives the text that belongs to the tokens. It is not compared, since a missing
             // name leaves no text worth fixing in a test.
             std::u16string text;
             // invalid starts as false on purpose: the check below then proves that the call
             // itself set it. Had it started as true, the row would pass even if the call left it
             // untouched.
             bool isMacro = false, invalid = false;
             // The missing name is reported by a null result together with the flag, not by an
             // error. Callers have to test one of them before using the tokens. A failed EXPECT
             // here still lets the next check run, so both signals are reported in one go.
             EXPECT_EQ(f.GetNameTokens(1, text, isMacro, invalid), nullptr);
             // Without this flag a caller that looks at the outputs alone could take the name for
             // one that exists and has an empty definition.
             EXPECT_TRUE(invalid);
         }},
        {"GetExternNameTokens", Answers,
         [](TXlsFile& f) {
             // Two texts are handed out here, for the book and the name, because the name belongs
             // to an external workbook.
             std::u16string book, text;
             // A further output. Its value is not checked, because a sheet number means nothing
             // for a name that was not found.
             int32_t sheet = 0;
             // Set to false for the same reason as in the row above: the flag has to be turned on
             // by the call.
             bool isMacro = false, invalid = false;
             // Both indexes are 0 here, where GetNameTokens above was given 1. With no links
             // loaded there is no external book to search, and the answer is again null and not an
             // error.
             EXPECT_EQ(f.GetExternNameTokens(0, 0, book, text, sheet, isMacro, invalid), nullptr);
             // Keeps the external lookup in line with the local one, so that code handling tokens
             // can treat a missing name of either kind in the same way.
             EXPECT_TRUE(invalid);
         }},
        {"EvaluateNamedRange", Answers,
         [](TXlsFile& f) { EXPECT_EQ(f.EvaluateNamedRange(1, 1), TCellValue::FromError(TZvFormulaErrorValue::ErrNA)); }},
    });
}

// Covers page headers, pictures, drawing objects, form controls and comments. Part of these
// operations are members of TXlsFile and part are free functions that take the file as first
// argument; both kinds must refuse in the same way, since a free function does not get a guard
// merely by being called with the object. SplitHeaderFooter is the exception that answers, being a
// static call that works on its text alone.
TEST(NoOpenFile, PageSetupPicturesObjectsAndComments)
{
    // Several objects are addressed in two ways, by index and by a path such as u"@A", and both
    // forms are listed because each could reach the drawing by its own route.
    // SetImageProperties(1, nullptr) expects NoFile, so its guard runs before the null pointer
    // matters. The controls are added with the filled Anchor for the reason given there. The empty
    // braces and texts stand for optional input and must not be reported ahead of the missing
    // file.
    ExpectCodes({
        {"GetPageHeaderAndFooter", NoFile, [](TXlsFile& f) { f.GetPageHeaderAndFooter(); }},
        {"SetPageHeaderAndFooter", NoFile, [](TXlsFile& f) { f.SetPageHeaderAndFooter(THeaderAndFooter()); }},
        {"SplitHeaderFooter", Answers, [](TXlsFile&) { TXlsFile::SplitHeaderFooter(u"&Lleft"); }},
        {"GetHeaderFooterHtml", NoFile, [](TXlsFile& f) { f.GetHeaderFooterHtml(u"&Lleft", {}); }},
        {"GetHeaderFooterImage", NoFile,
         [](TXlsFile& f) {
             // The braces give the type a defined starting value; a bare declaration would leave
             // it indeterminate if it is a plain enumeration.
             TXlsImgType type{};
             // Starts empty and is filled by the call on success. No size check follows, because
             // an error is expected before there are bytes to deliver.
             std::vector<uint8_t> bytes;
             // A workbook without a header picture could be answered with empty bytes, so this row
             // makes sure that having no workbook is not reported in that way.
             f.GetHeaderFooterImage(THeaderAndFooterPos::HeaderLeft, THeaderAndFooterKind::Default, type, bytes);
         }},
        {"GetHeaderFooterImageProperties", NoFile,
         [](TXlsFile& f) {
             // Asks for the same header position and kind as the picture row above. The two calls
             // are separate entry points, so each needs its own row to show that it is guarded.
             f.GetHeaderFooterImageProperties(THeaderAndFooterPos::HeaderLeft, THeaderAndFooterKind::Default);
         }},
        {"SetHeaderFooterImage", NoFile,
         [](TXlsFile& f) {
             // Passes no bytes and a null pointer for the properties, and still expects NoFile.
             // The guard therefore has to come before the code that interprets these arguments,
             // for instance by taking empty bytes as a wish to remove the picture.
             f.SetHeaderFooterImage(THeaderAndFooterPos::HeaderLeft, THeaderAndFooterKind::Default, {}, TXlsImgType{},
                                    nullptr);
         }},
        {"GetPrintMargins", NoFile, [](TXlsFile& f) { f.GetPrintMargins(); }},
        {"SetPrintMargins", NoFile, [](TXlsFile& f) { f.SetPrintMargins(TPrintMargins()); }},
        {"GetPrinterDriverSettings", NoFile, [](TXlsFile& f) { f.GetPrinterDriverSettings(); }},
        {"SetPrinterDriverSettings", NoFile, [](TXlsFile& f) { f.SetPrinterDriverSettings({}); }},
        // Pictures and object indexes.
        {"GetImageCount", NoFile, [](TXlsFile& f) { f.GetImageCount(); }},
        {"SetImageData", NoFile, [](TXlsFile& f) { f.SetImageData(1, {}, TXlsImgType{}); }},
        {"SetImageProperties", NoFile, [](TXlsFile& f) { f.SetImageProperties(1, nullptr); }},
        {"GetImageName", NoFile, [](TXlsFile& f) { f.GetImageName(1); }},
        {"GetImageData", NoFile,
         [](TXlsFile& f) {
             // Given a defined starting value, as in the header picture row; it is an output and
             // not a request for a certain format.
             TXlsImgType type{};
             // Local to this lambda, so bytes of another picture call cannot be left in it.
             std::vector<uint8_t> bytes;
             // Picture 1 does not exist without a file, but the expected code is NoFile and not a
             // complaint about the index: the file is tested first. The path between the index and
             // the outputs is left empty.
             f.GetImageData(1, {}, type, bytes);
         }},
        {"GetImageAnchor", NoFile, [](TXlsFile& f) { f.GetImageAnchor(1); }},
        {"AddImage", NoFile, [](TXlsFile& f) { f.AddImage({}, TXlsImgType{}, TImageProperties()); }},
        {"DeleteImage", NoFile, [](TXlsFile& f) { f.DeleteImage(1); }},
        {"ClearImageData", NoFile, [](TXlsFile& f) { f.ClearImageData(1); }},
        {"SetBackgroundImage", NoFile, [](TXlsFile& f) { f.SetBackgroundImage({}); }},
        {"GetBackgroundImage", NoFile,
         [](TXlsFile& f) {
             // Output for the format of the picture, initialised like the ones above.
             TXlsImgType type{};
             // Unlike a vector returned by value, this one belongs to the caller, which could go
             // on to use it after the error; the row makes no promise about its contents.
             std::vector<uint8_t> bytes;
             // Takes no index, as it works on the active sheet. That leaves the missing file as
             // the reason to refuse, with no argument that could be at fault.
             f.GetBackgroundImage(type, bytes);
         }},
        {"ObjectIndexOfImage", NoFile, [](TXlsFile& f) { f.ObjectIndexOfImage(1); }},
        {"ImageIndexOfObject", NoFile, [](TXlsFile& f) { f.ImageIndexOfObject(1); }},
        {"GetObjectCount", NoFile, [](TXlsFile& f) { f.GetObjectCount(); }},
        {"GetObjectName", NoFile, [](TXlsFile& f) { f.GetObjectName(1); }},
        {"GetObjectShapeId", NoFile, [](TXlsFile& f) { f.GetObjectShapeId(1); }},
        {"GetObjectPathByName", NoFile, [](TXlsFile& f) { f.GetObjectPathByName(u"A"); }},
        {"FindObjectByShapeId", NoFile, [](TXlsFile& f) { f.FindObjectByShapeId(1); }},
        {"GetObjectAnchor", NoFile, [](TXlsFile& f) { f.GetObjectAnchor(1); }},
        {"GetObjectAbsoluteAnchor", NoFile, [](TXlsFile& f) { GetObjectAbsoluteAnchor(f, 1); }},
        {"IsLegacyControl", NoFile, [](TXlsFile& f) { IsLegacyControl(f, 1); }},
        {"HasLegacyControls", NoFile, [](TXlsFile& f) { HasLegacyControls(f); }},
        {"GetImageProperties", NoFile, [](TXlsFile& f) { f.GetImageProperties(1); }},
        {"SetObjectAnchor", NoFile, [](TXlsFile& f) { f.SetObjectAnchor(1, {}, Anchor); }},
        // Drawing objects and form controls.
        {"GetObjectProperties", NoFile, [](TXlsFile& f) { GetObjectProperties(f, 1); }},
        {"GetObjectPropertiesByShapeId", NoFile, [](TXlsFile& f) { GetObjectPropertiesByShapeId(f, 1); }},
        {"GetObjectProperties path", NoFile, [](TXlsFile& f) { GetObjectProperties(f, 1, u"@A"); }},
        {"GetObjectShapePropertiesAt", NoFile, [](TXlsFile& f) { GetObjectShapePropertiesAt(f, 1, u"@A"); }},
        {"GetCheckboxState path", NoFile, [](TXlsFile& f) { GetCheckboxState(f, 1, u"@A"); }},
        {"SetObjectLinkedCell path", NoFile,
         [](TXlsFile& f) { SetObjectLinkedCell(f, 1, u"@A", TCellAddress::CreateNull()); }},
        {"GetObjectMacro", NoFile, [](TXlsFile& f) { GetObjectMacro(f, 1); }},
        {"SetObjectText", NoFile, [](TXlsFile& f) { SetObjectText(f, 1, {}, u"a"); }},
        {"SetObjectTextRich", NoFile, [](TXlsFile& f) { SetObjectTextRich(f, 1, {}, TRichString(u"a")); }},
        {"SetObjectName", NoFile, [](TXlsFile& f) { SetObjectName(f, 1, {}, u"a"); }},
        {"SetObjectOptionText", NoFile, [](TXlsFile& f) { SetObjectOptionText(f, 1, {}, 0x380, u"a"); }},
        {"SetObjectOptionValue", NoFile, [](TXlsFile& f) { SetObjectOptionValue(f, 1, {}, 0x181, 0); }},
        {"SetObjectOptionReal", NoFile, [](TXlsFile& f) { SetObjectOptionReal(f, 1, {}, 0x181, 0.5); }},
        {"SetObjectOptionFlag", NoFile, [](TXlsFile& f) { SetObjectOptionFlag(f, 1, {}, 0x1BF, 0, true); }},
        {"AddAutoShape", NoFile, [](TXlsFile& f) { AddAutoShape(f, TObjectProperties(), 1); }},
        {"DeleteObject", NoFile, [](TXlsFile& f) { DeleteObject(f, 1); }},
        {"GetObjectsInRange", NoFile, [](TXlsFile& f) { GetObjectsInRange(f, kA1); }},
        {"GetObjectLinkedCell", NoFile, [](TXlsFile& f) { GetObjectLinkedCell(f, 1); }},
        {"SetObjectLinkedCell", NoFile, [](TXlsFile& f) { SetObjectLinkedCell(f, 1, TCellAddress::Create(1, 1)); }},
        {"SetObjectInputRange", NoFile, [](TXlsFile& f) { SetObjectInputRange(f, 1, TCellAddressRange()); }},
        {"GetObjectFormulaText", NoFile, [](TXlsFile& f) { GetObjectFormulaText(f, 1); }},
        {"SetObjectFormulaText", NoFile, [](TXlsFile& f) { SetObjectFormulaText(f, 1, u"A1"); }},
        {"SetObjectMacro", NoFile, [](TXlsFile& f) { SetObjectMacro(f, 1, u"Macro1"); }},
        {"GetCheckboxState", NoFile, [](TXlsFile& f) { GetCheckboxState(f, 1); }},
        {"SetCheckboxState", NoFile, [](TXlsFile& f) { SetCheckboxState(f, 1, 1); }},
        // The anchor is checked before the guard.
        {"AddCheckbox without an anchor", NullAnchor,
         [](TXlsFile& f) { AddCheckbox(f, TClientAnchor(), u"a", 0, TCellAddress(), u"Check 1"); }},
        {"AddCheckbox", NoFile,
         [](TXlsFile& f) { AddCheckbox(f, Anchor, u"a", 0, TCellAddress(), u"Check 1"); }},
        {"GetRadioButtonState", NoFile, [](TXlsFile& f) { GetRadioButtonState(f, 1); }},
        {"SetRadioButtonState", NoFile, [](TXlsFile& f) { SetRadioButtonState(f, 1, true); }},
        {"AddRadioButton", NoFile, [](TXlsFile& f) { AddRadioButton(f, Anchor, u"a", u"Option 1"); }},
        {"AddGroupBox", NoFile, [](TXlsFile& f) { AddGroupBox(f, Anchor, u"a", u"Group 1"); }},
        {"AddLabel", NoFile, [](TXlsFile& f) { AddLabel(f, Anchor, u"a", u"Label 1"); }},
        {"GetComboBoxSelection", NoFile, [](TXlsFile& f) { GetComboBoxSelection(f, 1); }},
        {"SetComboBoxSelection", NoFile, [](TXlsFile& f) { SetComboBoxSelection(f, 1, 1); }},
        {"GetListBoxSelection", NoFile, [](TXlsFile& f) { GetListBoxSelection(f, 1); }},
        {"SetListBoxSelection", NoFile, [](TXlsFile& f) { SetListBoxSelection(f, 1, 1); }},
        {"GetObjectSpinProperties", NoFile, [](TXlsFile& f) { GetObjectSpinProperties(f, 1); }},
        {"SetObjectSpinProperties", NoFile, [](TXlsFile& f) { SetObjectSpinProperties(f, 1, TSpinProperties()); }},
        {"AddComboBox", NoFile,
         [](TXlsFile& f) { AddComboBox(f, Anchor, u"Drop 1", TCellAddress(), TCellAddressRange(), 0); }},
        {"AddListBox", NoFile,
         [](TXlsFile& f) { AddListBox(f, Anchor, u"List 1", TCellAddress(), TCellAddressRange(), 0, 0); }},
        {"AddButton", NoFile, [](TXlsFile& f) { AddButton(f, Anchor, u"a", u"Button 1", u""); }},
        {"AddSpinner", NoFile, [](TXlsFile& f) { AddSpinner(f, Anchor, u"Spin 1", TCellAddress(), {}); }},
        {"AddScrollBar", NoFile, [](TXlsFile& f) { AddScrollBar(f, Anchor, u"Scroll 1", TCellAddress(), {}); }},
        {"SendObjectToBack", NoFile, [](TXlsFile& f) { SendObjectToBack(f, 1); }},
        {"BringObjectToFront", NoFile, [](TXlsFile& f) { BringObjectToFront(f, 1); }},
        {"BringObjectForward", NoFile, [](TXlsFile& f) { BringObjectForward(f, 1); }},
        {"SendObjectBackward", NoFile, [](TXlsFile& f) { SendObjectBackward(f, 1); }},
        {"RenderObject", NoFile, [](TXlsFile& f) { f.RenderObject(1, {}, 1.0); }},
        {"RenderCells", NoFile, [](TXlsFile& f) { f.RenderCells(1, 1, 2, 2, false, 1.0); }},
        // Comments.
        {"GetCommentRowCount", NoFile, [](TXlsFile& f) { f.GetCommentRowCount(); }},
        {"GetRowCommentCount", NoFile, [](TXlsFile& f) { f.GetRowCommentCount(1); }},
        {"GetRowCommentText", NoFile, [](TXlsFile& f) { f.GetRowCommentText(1, 1); }},
        {"GetRowCommentCol", NoFile, [](TXlsFile& f) { f.GetRowCommentCol(1, 1); }},
        {"GetCommentText", NoFile, [](TXlsFile& f) { f.GetCommentText(1, 1); }},
        {"SetCommentAt", NoFile,
         [](TXlsFile& f) { f.SetCommentAt(1, 1, TRichString(u"a"), ICommentProperties(), true); }},
        {"SetComment", NoFile,
         [](TXlsFile& f) { f.SetComment(1, 1, TRichString(u"a"), u"", ICommentProperties(), true); }},
        {"SetCommentText", NoFile, [](TXlsFile& f) { f.SetCommentText(1, 1, u"a"); }},
        {"SetCommentProperties", NoFile, [](TXlsFile& f) { f.SetCommentProperties(1, 1, ICommentProperties()); }},
        {"SetCommentPropertiesAt", NoFile,
         [](TXlsFile& f) { f.SetCommentPropertiesAt(1, 1, ICommentProperties()); }},
        {"GetCommentPropertiesAt", NoFile, [](TXlsFile& f) { f.GetCommentPropertiesAt(1, 1); }},
        {"GetCommentProperties", NoFile, [](TXlsFile& f) { f.GetCommentProperties(1, 1); }},
        {"DeleteComment", NoFile, [](TXlsFile& f) { f.DeleteComment(1, 1); }},
        {"GetStandardCommentProperties", NoFile, [](TXlsFile& f) { f.GetStandardCommentProperties(2, 2); }},
        {"GetChart", NoFile, [](TXlsFile& f) { f.GetChart(1, u""); }},
    });
}

// Covers validations, hyperlinks, view settings and window panes. GetHideZeroValues is the one row
// that answers, with false, while its setter refuses; code that draws or formats can thus ask for
// it without a file, but cannot change it. The other view flags refuse in both directions.
TEST(NoOpenFile, ValidationsHyperlinksAndSheetView)
{
    // LoopHyperLinks gets a callback that does nothing, because the error has to come from the
    // loop's guard before a link is visited. If that guard were dropped, an empty loop would
    // return normally and the row would fail with Answers against NoFile. SetSelection({kA1})
    // passes a list with one range, so an empty selection cannot be what is refused. FreezePanes
    // uses row 2, column 2, a cell with something above and to the left of it to freeze.
    ExpectCodes({
        {"GetDataValidationCount", NoFile, [](TXlsFile& f) { f.GetDataValidationCount(); }},
        {"ClearDataValidations", NoFile, [](TXlsFile& f) { f.ClearDataValidations(); }},
        {"ClearDataValidationRange", NoFile, [](TXlsFile& f) { f.ClearDataValidationRange(kA1); }},
        {"AddDataValidation", NoFile, [](TXlsFile& f) { f.AddDataValidation(kA1, TDataValidationInfo()); }},
        {"GetDataValidation", NoFile,
         [](TXlsFile& f) {
             // Output for the area that the validation covers. It is separate from kA1, which is
             // const and could not be written to.
             TXlsCellRange range;
             // The cell is given as 1, 1 and the area comes back through range. A cell without
             // validation is an ordinary result in an open workbook, so the missing file has to be
             // told apart from it by raising.
             f.GetDataValidation(1, 1, range);
         }},
        {"GetDataValidationInfo", NoFile, [](TXlsFile& f) { f.GetDataValidationInfo(1); }},
        {"GetDataValidationRanges", NoFile, [](TXlsFile& f) { f.GetDataValidationRanges(1); }},
        {"CheckDataValidation", NoFile, [](TXlsFile& f) { f.CheckDataValidation(1, 1, TCellValue(), false); }},
        {"FindInvalidCells", NoFile, [](TXlsFile& f) { f.FindInvalidCells(1, 0); }},
        {"FindInvalidCellsInSheet", NoFile, [](TXlsFile& f) { f.FindInvalidCellsInSheet(1, 0); }},
        {"FindInvalidCellsInWorkbook", NoFile, [](TXlsFile& f) { f.FindInvalidCellsInWorkbook(0); }},
        {"GetHyperlinkCount", NoFile, [](TXlsFile& f) { f.GetHyperlinkCount(); }},
        {"GetHyperlinkAt", NoFile, [](TXlsFile& f) { f.GetHyperlinkAt(1); }},
        {"SetHyperlinkAt", NoFile, [](TXlsFile& f) { f.SetHyperlinkAt(1, THyperLink()); }},
        {"GetHyperlinkRange", NoFile, [](TXlsFile& f) { f.GetHyperlinkRange(1); }},
        {"SetHyperlinkRange", NoFile, [](TXlsFile& f) { f.SetHyperlinkRange(1, kA1); }},
        {"AddHyperlink", NoFile, [](TXlsFile& f) { f.AddHyperlink(kA1, THyperLink()); }},
        {"DeleteHyperlink", NoFile, [](TXlsFile& f) { f.DeleteHyperlink(1); }},
        {"LoopHyperLinks", NoFile,
         [](TXlsFile& f) { f.LoopHyperLinks(kA1, false, [](const THyperLink&, const TXlsCellRange&) {}); }},
        // Sheet window, view and selection.
        {"GetIsTemplate", NoFile, [](TXlsFile& f) { f.GetIsTemplate(); }},
        {"SetIsTemplate", NoFile, [](TXlsFile& f) { f.SetIsTemplate(true); }},
        {"SetSheetZoom", NoFile, [](TXlsFile& f) { f.SetSheetZoom(120); }},
        {"GetSheetTabColor", NoFile, [](TXlsFile& f) { f.GetSheetTabColor(); }},
        {"SetSheetTabColor", NoFile, [](TXlsFile& f) { f.SetSheetTabColor(TExcelColor()); }},
        {"GetSheetView", NoFile, [](TXlsFile& f) { f.GetSheetView(); }},
        {"SetSheetView", NoFile, [](TXlsFile& f) { f.SetSheetView(TSheetView()); }},
        {"GetRightToLeft", NoFile, [](TXlsFile& f) { f.GetRightToLeft(); }},
        {"SetRightToLeft", NoFile, [](TXlsFile& f) { f.SetRightToLeft(true); }},
        {"GetShowGridLines", NoFile, [](TXlsFile& f) { f.GetShowGridLines(); }},
        {"SetShowGridLines", NoFile, [](TXlsFile& f) { f.SetShowGridLines(true); }},
        {"GetShowRowColHeaders", NoFile, [](TXlsFile& f) { f.GetShowRowColHeaders(); }},
        {"SetShowRowColHeaders", NoFile, [](TXlsFile& f) { f.SetShowRowColHeaders(true); }},
        {"GetShowFormulaText", NoFile, [](TXlsFile& f) { f.GetShowFormulaText(); }},
        {"SetShowFormulaText", NoFile, [](TXlsFile& f) { f.SetShowFormulaText(true); }},
        {"GetGridLinesColor", NoFile, [](TXlsFile& f) { f.GetGridLinesColor(); }},
        {"SetGridLinesColor", NoFile, [](TXlsFile& f) { f.SetGridLinesColor(TExcelColor()); }},
        {"GetHideZeroValues", Answers, [](TXlsFile& f) { EXPECT_FALSE(f.GetHideZeroValues()); }},
        {"SetHideZeroValues", NoFile, [](TXlsFile& f) { f.SetHideZeroValues(true); }},
        {"GetSheetType", NoFile, [](TXlsFile& f) { f.GetSheetType(); }},
        {"GetSheetOptions", NoFile, [](TXlsFile& f) { f.GetSheetOptions(); }},
        {"SetSheetOptions", NoFile, [](TXlsFile& f) { f.SetSheetOptions(0); }},
        {"GetWorkbookWindowOptions", NoFile, [](TXlsFile& f) { f.GetWorkbookWindowOptions(); }},
        {"SetWorkbookWindowOptions", NoFile, [](TXlsFile& f) { f.SetWorkbookWindowOptions(0); }},
        {"GetSelection", NoFile, [](TXlsFile& f) { f.GetSelection(); }},
        {"SetSelection", NoFile, [](TXlsFile& f) { f.SetSelection({kA1}); }},
        {"GetScrollPosition", NoFile, [](TXlsFile& f) { f.GetScrollPosition(0); }},
        {"SetScrollPosition", NoFile, [](TXlsFile& f) { f.SetScrollPosition(0, 1, 1); }},
        {"FreezePanes", NoFile, [](TXlsFile& f) { f.FreezePanes(TCellAddress::Create(2, 2)); }},
        {"GetFrozenCell", NoFile, [](TXlsFile& f) { f.GetFrozenCell(); }},
        {"SplitWindow", NoFile, [](TXlsFile& f) { f.SplitWindow(100, 100); }},
        {"GetSplitWindow", NoFile, [](TXlsFile& f) { f.GetSplitWindow(); }},
    });
}

// In this table there is no exception: getters and setters both expect NoFile. Print settings are
// read from the active sheet, and a default such as "portrait" or "one copy" would look like a
// setting stored in the file. Someone adding a new print property should add a row for its getter
// and one for its setter.
TEST(NoOpenFile, PrintSetup)
{
    // The setters receive ordinary values, such as a scale of 90, 2 copies or a resolution of 300,
    // so a range check cannot answer in place of the guard. Take SetPrintScale(90): with the guard
    // CodeOf gives NoFile and the text is compared too; without it the call would either return
    // normally, giving -1, or fail with some other code, and the row fails in both cases.
    ExpectCodes({
        {"GetHPageBreakCount", NoFile, [](TXlsFile& f) { f.GetHPageBreakCount(); }},
        {"GetVPageBreakCount", NoFile, [](TXlsFile& f) { f.GetVPageBreakCount(); }},
        {"GetPageHeader", NoFile, [](TXlsFile& f) { f.GetPageHeader(); }},
        {"SetPageHeader", NoFile, [](TXlsFile& f) { f.SetPageHeader(u"a"); }},
        {"GetPageFooter", NoFile, [](TXlsFile& f) { f.GetPageFooter(); }},
        {"SetPageFooter", NoFile, [](TXlsFile& f) { f.SetPageFooter(u"a"); }},
        {"GetPrintGridLines", NoFile, [](TXlsFile& f) { f.GetPrintGridLines(); }},
        {"SetPrintGridLines", NoFile, [](TXlsFile& f) { f.SetPrintGridLines(true); }},
        {"GetPrintHeadings", NoFile, [](TXlsFile& f) { f.GetPrintHeadings(); }},
        {"SetPrintHeadings", NoFile, [](TXlsFile& f) { f.SetPrintHeadings(true); }},
        {"GetPrintHCentered", NoFile, [](TXlsFile& f) { f.GetPrintHCentered(); }},
        {"SetPrintHCentered", NoFile, [](TXlsFile& f) { f.SetPrintHCentered(true); }},
        {"GetPrintVCentered", NoFile, [](TXlsFile& f) { f.GetPrintVCentered(); }},
        {"SetPrintVCentered", NoFile, [](TXlsFile& f) { f.SetPrintVCentered(true); }},
        {"GetPrintFitToPage", NoFile, [](TXlsFile& f) { f.GetPrintFitToPage(); }},
        {"SetPrintFitToPage", NoFile, [](TXlsFile& f) { f.SetPrintFitToPage(true); }},
        {"GetPrintCopies", NoFile, [](TXlsFile& f) { f.GetPrintCopies(); }},
        {"SetPrintCopies", NoFile, [](TXlsFile& f) { f.SetPrintCopies(2); }},
        {"GetPrintXResolution", NoFile, [](TXlsFile& f) { f.GetPrintXResolution(); }},
        {"SetPrintXResolution", NoFile, [](TXlsFile& f) { f.SetPrintXResolution(300); }},
        {"GetPrintYResolution", NoFile, [](TXlsFile& f) { f.GetPrintYResolution(); }},
        {"SetPrintYResolution", NoFile, [](TXlsFile& f) { f.SetPrintYResolution(300); }},
        {"GetPrintOptions", NoFile, [](TXlsFile& f) { f.GetPrintOptions(); }},
        {"SetPrintOptions", NoFile, [](TXlsFile& f) { f.SetPrintOptions(0); }},
        {"GetPrintLandscape", NoFile, [](TXlsFile& f) { f.GetPrintLandscape(); }},
        {"SetPrintLandscape", NoFile, [](TXlsFile& f) { f.SetPrintLandscape(true); }},
        {"GetPrintScale", NoFile, [](TXlsFile& f) { f.GetPrintScale(); }},
        {"SetPrintScale", NoFile, [](TXlsFile& f) { f.SetPrintScale(90); }},
        {"GetPageStart", NoFile, [](TXlsFile& f) { f.GetPageStart(); }},
        {"SetPageStart", NoFile, [](TXlsFile& f) { f.SetPageStart(2); }},
        {"GetPrintPagesWide", NoFile, [](TXlsFile& f) { f.GetPrintPagesWide(); }},
        {"SetPrintPagesWide", NoFile, [](TXlsFile& f) { f.SetPrintPagesWide(1); }},
        {"GetPrintPagesTall", NoFile, [](TXlsFile& f) { f.GetPrintPagesTall(); }},
        {"SetPrintPagesTall", NoFile, [](TXlsFile& f) { f.SetPrintPagesTall(1); }},
        {"GetPaperSize", NoFile, [](TXlsFile& f) { f.GetPaperSize(); }},
        {"SetPaperSize", NoFile, [](TXlsFile& f) { f.SetPaperSize(9); }},
        {"GetPaperDimensions", NoFile, [](TXlsFile& f) { f.GetPaperDimensions(); }},
    });
}

// Marks the line between settings kept by the object and settings kept by a sheet or workbook. The
// former answer with fixed starting values, for example 100 for the screen scaling and an empty
// file name. The latter refuse, even for simple counts: GetVisibleSheetCount gives 0, but
// GetUsedRowCount raises, because rows can be counted just on a sheet that exists.
TEST(NoOpenFile, WorkbookAndSheetSettings)
{
    // SetRecalcMode(2) succeeds and is followed by more rows, which is harmless because its object
    // is thrown away; in one shared object it could affect later readings. GetUsedPaletteColors
    // must return 57 entries and not an empty list, so callers can index it without a file. The u
    // suffix makes the literal unsigned like size(), which avoids a signed and unsigned
    // comparison. GetCellFormatCount refuses although GetFontCount and GetStyleCount answer 0, so
    // the three counts cannot be handled alike.
    ExpectCodes({
        {"GetActiveSheetName", NoFile, [](TXlsFile& f) { f.GetActiveSheetName(); }},
        {"GetActiveSheetNameAlias", NoFile, [](TXlsFile& f) { f.GetActiveSheetNameAlias(); }},
        {"SetActiveSheetName", NoFile, [](TXlsFile& f) { f.SetActiveSheetName(u"A"); }},
        {"GetSheetZoom", NoFile, [](TXlsFile& f) { f.GetSheetZoom(); }},
        {"GetUsedRowCount", NoFile, [](TXlsFile& f) { f.GetUsedRowCount(); }},
        {"GetDefaultRowHeight", NoFile, [](TXlsFile& f) { f.GetDefaultRowHeight(); }},
        {"GetDefaultColWidth", NoFile, [](TXlsFile& f) { f.GetDefaultColWidth(); }},
        {"GetDates1904", Answers, [](TXlsFile& f) { EXPECT_FALSE(f.GetDates1904()); }},
        {"GetStoredRecalcFlag", NoFile, [](TXlsFile& f) { f.GetStoredRecalcFlag(); }},
        {"GetRecalcMode", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetRecalcMode(), 0); }},
        {"SetRecalcMode", Answers, [](TXlsFile& f) { f.SetRecalcMode(2); }},
        {"GetLastSavedVersion", NoFile, [](TXlsFile& f) { f.GetLastSavedVersion(); }},
        {"GetVisibleSheetCount", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetVisibleSheetCount(), 0); }},
        {"GetSheetCodeName", NoFile, [](TXlsFile& f) { f.GetSheetCodeName(); }},
        {"SetSheetCodeName", NoFile, [](TXlsFile& f) { f.SetSheetCodeName(u"A"); }},
        {"GetSheetGuid", NoFile, [](TXlsFile& f) { f.GetSheetGuid(); }},
        {"GetActiveSheetVisibility", NoFile, [](TXlsFile& f) { f.GetActiveSheetVisibility(); }},
        {"SetActiveSheetVisibility", NoFile, [](TXlsFile& f) { f.SetActiveSheetVisibility(2); }},
        {"GetFirstSheetVisible", NoFile, [](TXlsFile& f) { f.GetFirstSheetVisible(); }},
        {"SetFirstSheetVisible", NoFile, [](TXlsFile& f) { f.SetFirstSheetVisible(1); }},
        {"GetMergedCellCount", NoFile, [](TXlsFile& f) { f.GetMergedCellCount(); }},
        {"GetUsedColCountWithFormats", NoFile, [](TXlsFile& f) { f.GetUsedColCountWithFormats(); }},
        {"GetColInfoExtent", NoFile, [](TXlsFile& f) { f.GetColInfoExtent(); }},
        {"GetUsedColCountOfCells", NoFile, [](TXlsFile& f) { f.GetUsedColCountOfCells(); }},
        {"GetFileName", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetFileName(), u""); }},
        {"GetKeptFileFormat", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetKeptFileFormat(), 1); }},
        {"GetScreenScaling", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetScreenScaling(), 100); }},
        // Sheet options and content counts.
        {"GetCellFormatCount", NoFile, [](TXlsFile& f) { f.GetCellFormatCount(); }},
        {"GetFontCount", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetFontCount(), 0); }},
        {"GetDefaultFont", Answers, [](TXlsFile& f) { f.GetDefaultFont(); }},
        {"GetStyleXF0Font", NoFile, [](TXlsFile& f) { f.GetStyleXF0Font(); }},
        {"GetConditionalFormatCount", NoFile, [](TXlsFile& f) { f.GetConditionalFormatCount(); }},
        {"GetStyleCount", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetStyleCount(), 0); }},
        {"SetDefaultRowHeight", NoFile, [](TXlsFile& f) { f.SetDefaultRowHeight(300); }},
        {"GetDefaultRowHeightAutomatic", NoFile, [](TXlsFile& f) { f.GetDefaultRowHeightAutomatic(); }},
        {"SetDefaultRowHeightAutomatic", NoFile, [](TXlsFile& f) { f.SetDefaultRowHeightAutomatic(true); }},
        {"GetDefaultRowsHidden", NoFile, [](TXlsFile& f) { f.GetDefaultRowsHidden(); }},
        {"SetDefaultRowsHidden", NoFile, [](TXlsFile& f) { f.SetDefaultRowsHidden(true); }},
        {"SetDefaultColWidth", NoFile, [](TXlsFile& f) { f.SetDefaultColWidth(2925); }},
        {"GetUsedPaletteColors", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetUsedPaletteColors().size(), 57u); }},
        {"GetOutlineSummaryRowsBelow", NoFile, [](TXlsFile& f) { f.GetOutlineSummaryRowsBelow(); }},
        {"SetOutlineSummaryRowsBelow", NoFile, [](TXlsFile& f) { f.SetOutlineSummaryRowsBelow(true); }},
        {"GetOutlineSummaryColsRight", NoFile, [](TXlsFile& f) { f.GetOutlineSummaryColsRight(); }},
        {"SetOutlineSummaryColsRight", NoFile, [](TXlsFile& f) { f.SetOutlineSummaryColsRight(true); }},
        {"GetOutlineAutomaticStyles", NoFile, [](TXlsFile& f) { f.GetOutlineAutomaticStyles(); }},
        {"SetOutlineAutomaticStyles", NoFile, [](TXlsFile& f) { f.SetOutlineAutomaticStyles(true); }},
    });
}

// Covers calculation options, protection and document properties. The option and protection rows
// refuse for reading too, which keeps "not protected" from being reported for a workbook that is
// not there. The property rows are mixed: reading gives empty results, custom properties can be
// set, and standard properties cannot.
TEST(NoOpenFile, WorkbookOptionsProtectionAndProperties)
{
    // Some close neighbours differ and should not be unified by accident. GetTableCount gives 0
    // for the workbook, but GetSheetTableCount needs the active sheet and raises.
    // SetCustomProperty is accepted, while SetDocumentProperty and ClearDocumentProperties refuse.
    // GetCalcMode refuses, while GetCalcIdMode gives 0. The expected emptiness in
    // GetCustomPropertyNames holds despite the setter in the row before it, because that property
    // went into a different object.
    ExpectCodes({
        {"SetDates1904", NoFile, [](TXlsFile& f) { f.SetDates1904(true); }},
        {"GetUseR1C1", NoFile, [](TXlsFile& f) { f.GetUseR1C1(); }},
        {"SetUseR1C1", NoFile, [](TXlsFile& f) { f.SetUseR1C1(true); }},
        {"GetSaveExternalLinkValues", NoFile, [](TXlsFile& f) { f.GetSaveExternalLinkValues(); }},
        {"SetSaveExternalLinkValues", NoFile, [](TXlsFile& f) { f.SetSaveExternalLinkValues(true); }},
        {"GetPrecisionAsDisplayed", NoFile, [](TXlsFile& f) { f.GetPrecisionAsDisplayed(); }},
        {"SetPrecisionAsDisplayed", NoFile, [](TXlsFile& f) { f.SetPrecisionAsDisplayed(true); }},
        {"GetCalcThreadCount", NoFile, [](TXlsFile& f) { f.GetCalcThreadCount(); }},
        {"SetCalcThreadCount", NoFile, [](TXlsFile& f) { f.SetCalcThreadCount(2); }},
        {"GetForceFullCalculation", NoFile, [](TXlsFile& f) { f.GetForceFullCalculation(); }},
        {"SetForceFullCalculation", NoFile, [](TXlsFile& f) { f.SetForceFullCalculation(true); }},
        {"GetFullCalcOnLoadMode", NoFile, [](TXlsFile& f) { f.GetFullCalcOnLoadMode(); }},
        {"SetFullCalcOnLoadMode", NoFile, [](TXlsFile& f) { f.SetFullCalcOnLoadMode(1); }},
        {"GetIterate", NoFile, [](TXlsFile& f) { f.GetIterate(); }},
        {"SetIterate", NoFile, [](TXlsFile& f) { f.SetIterate(true); }},
        {"GetIterationCount", NoFile, [](TXlsFile& f) { f.GetIterationCount(); }},
        {"SetIterationCount", NoFile, [](TXlsFile& f) { f.SetIterationCount(10); }},
        {"GetIterationMaxChange", NoFile, [](TXlsFile& f) { f.GetIterationMaxChange(); }},
        {"SetIterationMaxChange", NoFile, [](TXlsFile& f) { f.SetIterationMaxChange(0.1); }},
        {"GetCompressPictures", NoFile, [](TXlsFile& f) { f.GetCompressPictures(); }},
        {"SetCompressPictures", NoFile, [](TXlsFile& f) { f.SetCompressPictures(true); }},
        {"GetCheckCompatibility", NoFile, [](TXlsFile& f) { f.GetCheckCompatibility(); }},
        {"SetCheckCompatibility", NoFile, [](TXlsFile& f) { f.SetCheckCompatibility(true); }},
        {"GetBackup", NoFile, [](TXlsFile& f) { f.GetBackup(); }},
        {"SetBackup", NoFile, [](TXlsFile& f) { f.SetBackup(true); }},
        {"GetCalcMode", NoFile, [](TXlsFile& f) { f.GetCalcMode(); }},
        {"SetCalcMode", NoFile, [](TXlsFile& f) { f.SetCalcMode(1); }},
        {"GetCalcIdMode", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetCalcIdMode(), 0); }},
        {"GetFunctionCache", Answers, [](TXlsFile& f) { f.GetFunctionCache(); }},
        {"GetIsChartSheet", NoFile, [](TXlsFile& f) { f.GetIsChartSheet(); }},
        {"GetTableStyleCount", NoFile, [](TXlsFile& f) { f.GetTableStyleCount(); }},
        {"GetTableCount", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetTableCount(), 0); }},
        {"GetSheetTableCount", NoFile, [](TXlsFile& f) { f.GetSheetTableCount(); }},
        {"GetCustomDataCount", NoFile, [](TXlsFile& f) { f.GetCustomDataCount(); }},
        // Protection.
        {"IsWriteReserved", NoFile, [](TXlsFile& f) { f.IsWriteReserved(); }},
        {"GetReadOnlyRecommended", NoFile, [](TXlsFile& f) { f.GetReadOnlyRecommended(); }},
        {"SetReadOnlyRecommended", NoFile, [](TXlsFile& f) { f.SetReadOnlyRecommended(true); }},
        {"SetWriteReservation", NoFile, [](TXlsFile& f) { f.SetWriteReservation(u"a", true, u"me"); }},
        {"GetWriteAccessUser", NoFile, [](TXlsFile& f) { f.GetWriteAccessUser(); }},
        {"SetWriteAccessUser", NoFile, [](TXlsFile& f) { f.SetWriteAccessUser(u"me"); }},
        {"IsWorkbookPasswordProtected", NoFile, [](TXlsFile& f) { f.IsWorkbookPasswordProtected(); }},
        {"GetWorkbookProtection", NoFile, [](TXlsFile& f) { f.GetWorkbookProtection(); }},
        {"SetWorkbookProtection", NoFile, [](TXlsFile& f) { f.SetWorkbookProtection({}); }},
        {"SetWorkbookPassword", NoFile, [](TXlsFile& f) { f.SetWorkbookPassword(u"a", {}); }},
        {"IsSharedWorkbookPasswordProtected", NoFile, [](TXlsFile& f) { f.IsSharedWorkbookPasswordProtected(); }},
        {"GetSharedWorkbookProtection", NoFile, [](TXlsFile& f) { f.GetSharedWorkbookProtection(); }},
        {"SetSharedWorkbookProtection", NoFile, [](TXlsFile& f) { f.SetSharedWorkbookProtection(true); }},
        {"SetSharedWorkbookPassword", NoFile, [](TXlsFile& f) { f.SetSharedWorkbookPassword(u"a", true); }},
        {"IsSheetPasswordProtected", NoFile, [](TXlsFile& f) { f.IsSheetPasswordProtected(); }},
        {"GetSheetProtection", NoFile, [](TXlsFile& f) { f.GetSheetProtection(); }},
        {"SetSheetProtection", NoFile, [](TXlsFile& f) { f.SetSheetProtection({}); }},
        {"SetSheetPassword", NoFile, [](TXlsFile& f) { f.SetSheetPassword(u"a", {}); }},
        {"GetProtectedRangeCount", NoFile, [](TXlsFile& f) { f.GetProtectedRangeCount(); }},
        {"GetProtectedRange", NoFile, [](TXlsFile& f) { f.GetProtectedRange(1); }},
        {"AddProtectedRange", NoFile, [](TXlsFile& f) { f.AddProtectedRange(TProtectedRange()); }},
        {"DeleteProtectedRange", NoFile, [](TXlsFile& f) { f.DeleteProtectedRange(1); }},
        {"ClearProtectedRanges", NoFile, [](TXlsFile& f) { f.ClearProtectedRanges(); }},
        // Document properties.
        {"GetUseStoredCreationDate", Answers, [](TXlsFile& f) { EXPECT_FALSE(f.GetUseStoredCreationDate()); }},
        {"SetUseStoredCreationDate", Answers, [](TXlsFile& f) { f.SetUseStoredCreationDate(true); }},
        {"GetOlePropertyText", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetOlePropertyText(2), u""); }},
        {"GetDocumentProperty", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetDocumentProperty(2), u""); }},
        {"GetDocumentPropertyIds", Answers, [](TXlsFile& f) { f.GetDocumentPropertyIds(true); }},
        {"SetDocumentProperty", NoFile, [](TXlsFile& f) { f.SetDocumentProperty(2, u"Title"); }},
        {"GetCustomProperty", Answers, [](TXlsFile& f) { f.GetCustomProperty(u"A"); }},
        {"SetCustomProperty", Answers,
         [](TXlsFile& f) { f.SetCustomProperty(u"A", TCustomPropertyKind::Text, 0, u"x"); }},
        {"GetCustomPropertyNames", Answers, [](TXlsFile& f) { EXPECT_TRUE(f.GetCustomPropertyNames().empty()); }},
        {"ClearDocumentProperties", NoFile, [](TXlsFile& f) { f.ClearDocumentProperties(); }},
    });
}

// Covers links, formula support, tables, connections, filters and macros. The order of checks
// inside an operation decides its code here: those that look up a table by name first give
// NoTable, those that test a sheet number first give BadSheet, and those that go straight to the
// workbook give NoFile. Moving a guard within such an operation changes what callers see.
TEST(NoOpenFile, FormulaSupportTablesAndMacros)
{
    // Asking for table "A" has three outcomes: GetTable returns an empty optional, GetTableSheet
    // raises NoTable and HasTable raises NoFile. A caller that wants to probe without handling
    // errors therefore has to use GetTable. HasMacroData gives false while HasMacros and
    // GetMacroData refuse. AddCustomData accepts a part, yet GetCustomData(1) on a new object
    // raises. SetDataConnections is fed with the object's own GetDataConnections, which shows that
    // the result read without a file can be written back.
    ExpectCodes({
        {"GetLinkCount", NoFile, [](TXlsFile& f) { f.GetLinkCount(); }},
        {"GetLink", NoFile, [](TXlsFile& f) { f.GetLink(1); }},
        {"SetLink", NoFile, [](TXlsFile& f) { f.SetLink(1, u"a.xls"); }},
        {"PushCalcState", Answers, [](TXlsFile& f) { EXPECT_EQ(f.PushCalcState(1, 0), 0); }},
        {"GetCalcState", Answers, [](TXlsFile& f) { EXPECT_EQ(f.GetCalcState().State, 0); }},
        {"ConvertFormulasToValues", NoFile, [](TXlsFile& f) { f.ConvertFormulasToValues(false, false); }},
        {"DeleteNamesWithExternalReferences", NoFile, [](TXlsFile& f) { f.DeleteNamesWithExternalReferences(false); }},
        {"GetCachedFontWidth", Answers, [](TXlsFile& f) { f.GetCachedFontWidth(); }},
        {"AddDataTable", NoFile,
         [](TXlsFile& f) { f.AddDataTable(kA1, TCellAddress::Create(2, 2), TCellAddress::Create(3, 3)); }},
        {"SumOfRanges", NoFile, [](TXlsFile& f) { f.SumOfRanges({kA1}, nullptr, nullptr); }},
        {"StatsOfRanges", NoFile, [](TXlsFile& f) { f.StatsOfRanges({kA1}); }},
        {"GetCellFormulaObject", BadSheet, [](TXlsFile& f) { f.GetCellFormulaObject(1, 1, 1); }},
        {"SetCellFormulaObject", BadSheet, [](TXlsFile& f) { f.SetCellFormulaObject(1, 1, 1, TFormulaObject()); }},
        // Tables, custom data and connections.
        {"GetTableStyle", NoFile, [](TXlsFile& f) { f.GetTableStyle(u"A"); }},
        {"HasTableStyle", NoFile, [](TXlsFile& f) { f.HasTableStyle(u"A"); }},
        {"GetTableStyleByIndex", NoFile, [](TXlsFile& f) { f.GetTableStyleByIndex(1); }},
        {"DeleteTableStyleByIndex", NoFile, [](TXlsFile& f) { f.DeleteTableStyleByIndex(1); }},
        {"DeleteTableStyle", NoFile, [](TXlsFile& f) { f.DeleteTableStyle(u"A"); }},
        {"ClearTableStyles", NoFile, [](TXlsFile& f) { f.ClearTableStyles(); }},
        {"GetTable", Answers, [](TXlsFile& f) { EXPECT_FALSE(f.GetTable(u"A").has_value()); }},
        {"GetTableSheet", NoTable, [](TXlsFile& f) { f.GetTableSheet(u"A"); }},
        {"HasTable", NoFile, [](TXlsFile& f) { f.HasTable(u"A"); }},
        {"GetSheetTable", NoFile, [](TXlsFile& f) { f.GetSheetTable(1); }},
        {"GetTableNameAt", BadSheet, [](TXlsFile& f) { f.GetTableNameAt(1, 1, 1); }},
        {"GetTableAt", BadSheet, [](TXlsFile& f) { f.GetTableAt(1, 1, 1); }},
        // A table is built on the active sheet.
        {"AddTable", NoFile, [](TXlsFile& f) { f.AddTable(TTableDefinition()); }},
        {"SetTable", NoTable, [](TXlsFile& f) { f.SetTable(TTableDefinition()); }},
        {"DeleteTable", NoTable, [](TXlsFile& f) { f.DeleteTable(u"A"); }},
        {"RenameTableStyle", NoTableStyle, [](TXlsFile& f) { f.RenameTableStyle(u"A", u"B"); }},
        {"RenameTable", NoTable, [](TXlsFile& f) { f.RenameTable(u"A", u"B"); }},
        {"CacheSheetTableNames", NoFile, [](TXlsFile& f) { f.CacheSheetTableNames(); }},
        {"GetPivotTableCount", NoFile, [](TXlsFile& f) { f.GetPivotTableCount(); }},
        {"DeleteCustomData", NoFile, [](TXlsFile& f) { f.DeleteCustomData(1); }},
        {"GetCustomData", NoFile, [](TXlsFile& f) { f.GetCustomData(1); }},
        {"GetDataConnections", Answers, [](TXlsFile& f) { f.GetDataConnections(); }},
        {"SetDataConnections", Answers, [](TXlsFile& f) { f.SetDataConnections(f.GetDataConnections()); }},
        {"AddCustomData", Answers, [](TXlsFile& f) { f.AddCustomData(TCustomXmlPart()); }},
        {"SetXmlMap", NoFile, [](TXlsFile& f) { f.SetXmlMap(nullptr); }},
        {"GetXmlMap", NoFile, [](TXlsFile& f) { f.GetXmlMap(); }},
        {"GetChart", NoFile, [](TXlsFile& f) { f.GetChart(1, {}); }},
        {"SetAutoFilter", NoFile, [](TXlsFile& f) { f.SetAutoFilter(1, 1, 2); }},
        {"RemoveAutoFilter", NoFile, [](TXlsFile& f) { f.RemoveAutoFilter(); }},
        {"HasAutoFilter", NoFile, [](TXlsFile& f) { f.HasAutoFilter(); }},
        {"HasAutoFilterAt", NoFile, [](TXlsFile& f) { f.HasAutoFilterAt(1, 1); }},
        {"GetAutoFilterRange", NoFile, [](TXlsFile& f) { f.GetAutoFilterRange(); }},
        {"HasMacros", NoFile, [](TXlsFile& f) { f.HasMacros(); }},
        {"RemoveMacros", NoFile, [](TXlsFile& f) { f.RemoveMacros(); }},
        {"GetMacroData", NoFile, [](TXlsFile& f) { f.GetMacroData(); }},
        {"HasMacroData", Answers, [](TXlsFile& f) { EXPECT_FALSE(f.HasMacroData()); }},
        {"IsSharedWorkbook", NoFile, [](TXlsFile& f) { f.IsSharedWorkbook(); }},
        {"RemoveSharedWorkbookStreams", NoFile, [](TXlsFile& f) { f.RemoveSharedWorkbookStreams(); }},
        {"HasKeptPackageParts", NoFile, [](TXlsFile& f) { f.HasKeptPackageParts(); }},
        {"ClearKeptPackageParts", NoFile, [](TXlsFile& f) { f.ClearKeptPackageParts(); }},
    });
}

} // namespace
} // namespace zv
