// Per-item queries and edits a caller runs in a loop, whose whole cost must
// stay linear in the count: the dump tool's sections, the grid import, the
// workbook's per-cell and per-object questions, and edits repeated n times.
// Each case builds its workbook in memory (untimed), then times the loop at
// n and 8n and prints both times and their ratio (near 8 when linear, near 64
// when each step walks what the earlier ones built). Prints figures; never
// fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CellGrid.h"
#include "app/GridExcelImport.h"
#include "app/WorkbookDump.h"
#include "core/ExcelColor.h"
#include "core/RichString.h"
#include "core/SheetLimits.h"
#include "core/ZvFormat.h"
#include "drawingmodel/shapes/CommentProperties.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "formulas/StructRefToken.h"
#include "model/ConditionalFormat.h"
#include "model/DataValidation.h"
#include "model/FormatChanges.h"
#include "workbook/RangeEditModes.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"
#include "platform/Stream.h"

using namespace zv;

#include "EditBench.h"
#include "../tests/workbook/WorkbookFixtures.h"

using namespace zvbench;

namespace {

using TQueryCase = TCostCase;

// Keeps a result alive so the loop is not optimised away.
volatile int64_t QuerySink = 0;

// --- Books of n items ------------------------------------------------------------

std::unique_ptr<TXlsFile> BookOfComments(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r) {
        file->SetCellValueNumber(r, 1, r, -1);
        // The note stands in column B beside the number in A. CommentOfEachCell asks columns 1 to
        // 3, so it meets one cell with a note and two without in each row.
        file->SetCommentText(r, 2, u"note");
    }
    return file;
}

// Gives each of n rows in column A a rule of its own. The two formulas depend on the row (row 1
// has =1 and =10, row 2 has =2 and =11), so no two rules are equal and none can be folded into
// another as a duplicate.
std::unique_ptr<TXlsFile> BookOfValidations(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r) {
        TDataValidationInfo rule;
        rule.Kind = 1;
        rule.FirstFormula = u"=" + Text("", r);
        rule.SecondFormula = u"=" + Text("", r + 9);
        file->AddDataValidation(TXlsCellRange::Create(r, 1, r, 1), rule);
    }
    return file;
}

// Each of n rows holds a number under a format of its own.
std::unique_ptr<TXlsFile> BookOfFormattedCells(int32_t n)
{
    // BookOfConditionalFormats makes the formats; the loop only puts a number in column A of the
    // same rows, so that the dump has cell values to go with them.
    auto file = BookOfConditionalFormats(n);
    for (int32_t r = 1; r <= n; ++r)
        file->SetCellValueNumber(r, 1, r, -1);
    return file;
}

// Puts a number and a link on each of n cells in column A. The link text ends in the row number,
// so the targets all differ.
std::unique_ptr<TXlsFile> BookOfLinks(int32_t n)
{
    auto file = NewBook();
    THyperLink link;
    for (int32_t r = 1; r <= n; ++r) {
        link.Text = u"https://example.com/" + Text("", r);
        file->SetCellValueNumber(r, 1, r, -1);
        file->AddHyperlink(TXlsCellRange::Create(r, 1, r, 1), link);
    }
    return file;
}

// n links over the same cell, as a damaged or odd file may give them.
std::unique_ptr<TXlsFile> BookOfStackedLinks(int32_t n)
{
    // There is a single cell with a value, A1, and each link below is given that same one-cell
    // range.
    auto file = NewBook();
    THyperLink link;
    file->SetCellValueNumber(1, 1, 1, -1);
    for (int32_t i = 1; i <= n; ++i) {
        link.Text = u"https://example.com/" + Text("", i);
        file->AddHyperlink(TXlsCellRange::Create(1, 1, 1, 1), link);
    }
    // If adding a link replaced the one already on the cell, the book would hold a single link and
    // the case would time next to nothing. The throw stops such a book from being measured.
    if (file->GetHyperlinkCount() != n)
        throw std::runtime_error("links not stacked");
    return file;
}

// Merges columns A to C of each row, one merge a row, with a number in the first cell.
// MergedRangeOfEachCell relies on this width: its fourth column lies outside the merges.
std::unique_ptr<TXlsFile> BookOfMerges(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r) {
        file->SetCellValueNumber(r, 1, r, -1);
        file->MergeCells(r, 1, r, 3);
    }
    return file;
}

// Adds n check boxes, each at an anchor index of its own from 0 to n - 1. A default TCellAddress
// is passed where AddLinkedBoxesAndButtonsOnAnXlsxSheet gives a real cell to link to.
std::unique_ptr<TXlsFile> BookOfCheckBoxes(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i)
        AddCheckbox(*file, RowAnchor(i), u"box", 0, TCellAddress(), u"");
    return file;
}

// Adds n combo boxes in the manner of BookOfCheckBoxes, with a default cell address and an empty
// range, so the boxes refer to no cells that the dump would have to describe.
std::unique_ptr<TXlsFile> BookOfComboBoxes(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i)
        AddComboBox(*file, RowAnchor(i), u"", TCellAddress(), TCellAddressRange::Empty(), 0);
    return file;
}

// n rows, every other one taller and every third hidden.
std::unique_ptr<TXlsFile> BookOfRowHeights(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r) {
        file->SetCellValueNumber(r, 1, r, -1);
        // Heights vary with the row, so the taller rows are not all alike: row 2 gets 402, row 6
        // gets 406 and row 14 gets 400. Rows divisible by 6 are both taller and hidden.
        if (r % 2 == 0)
            file->SetRowHeight(r, 400 + r % 7);
        if (r % 3 == 0)
            file->SetRowHidden(r, true);
    }
    return file;
}

// Sets a value in row 1 and a width for each of n columns. The items run across the sheet, so n is
// bound by the number of columns: main starts this book at 2,000, and 8 times that is 16,000,
// under the 16,384 columns of an .xlsx sheet.
std::unique_ptr<TXlsFile> BookOfColumnWidths(int32_t n)
{
    auto file = NewBook();
    for (int32_t c = 1; c <= n; ++c) {
        file->SetCellValueNumber(1, c, c, -1);
        // Odd and even columns lie about 500 apart (column 1 gets 1501, column 2 gets 1002, column
        // 3 gets 1503), so no two neighbours have the same width and could be kept as one run.
        file->SetColWidth(c, 1000 + (c % 2) * 500 + c % 7);
        if (c % 3 == 0)
            file->SetColHidden(c, true);
    }
    return file;
}

// Rows grouped in threes: two rows at level 1 under each summary row.
std::unique_ptr<TXlsFile> BookOfOutlines(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r) {
        file->SetCellValueNumber(r, 1, r, -1);
        // The remainder sets the level: row 1 gets level 1, row 2 gets level 2, and row 3 is left
        // as it was to serve as the summary row; then the pattern starts again at row 4.
        // CollapseEachGroup counts on the rows divisible by 3 being the summary rows.
        if (r % 3 != 0)
            file->SetRowOutlineLevel(r, 1 + (r % 3 == 2 ? 1 : 0));
    }
    return file;
}

// Fills n rows with a number in A and a formula in B that doubles it: row 5 holds 5 and =A5*2. The
// formulas differ by row, so each has a text of its own.
std::unique_ptr<TXlsFile> BookOfFormulas(int32_t n)
{
    auto file = NewBook();
    for (int32_t r = 1; r <= n; ++r) {
        file->SetCellValueNumber(r, 1, r, -1);
        file->SetCellFormula(r, 2, u"=A" + Text("", r) + u"*2", -1);
    }
    return file;
}

std::unique_ptr<TXlsFile> BookOfPageBreaks(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 1; i <= n; ++i) {
        // Row breaks go to rows 2, 4, 6 and so on, so none is asked for twice.
        file->InsertHPageBreak(2 * i, false);
        // The remainder keeps the column between 1 and 16000 however large n is. At the counts
        // main runs, 1,000 and 8,000, it does not wrap, and the columns are 2 to n + 1.
        file->InsertVPageBreak(1 + i % 16000, false);
    }
    return file;
}

// Makes n names that count from 0 while the rows count from 1: Name0 stands for Sheet1!$A$1 and
// Name9 for Sheet1!$A$10. Callers that look a name up by row must subtract 1, as
// FormulasNamingNames does.
std::unique_ptr<TXlsFile> BookOfNames(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i) {
        TXlsFile::TNamedRangeText name;
        name.Name = Text("Name", i);
        name.Formula = u"Sheet1!$A$" + Text("", i + 1);
        file->AddNamedRange(name);
    }
    return file;
}

// --- What is timed -----------------------------------------------------------------

std::function<double(int32_t)> Dump(std::function<std::unique_ptr<TXlsFile>(int32_t)> build)
{
    // build is captured by value because the returned function is run long after this call has
    // ended. The book is built before the clock starts, and the time is taken before file is
    // destroyed, so neither making nor freeing the book is counted.
    return [build](int32_t n) {
        auto file = build(n);
        const auto start = TClock::now();
        // The length of the dump goes to the volatile sink, which obliges the program to produce
        // the text. The text itself is a temporary that is freed in this statement, so its release
        // is within the time.
        QuerySink = QuerySink + static_cast<int64_t>(vf::DumpWorkbook(*file, {}).size());
        return Since(start);
    };
}

// The grid import with every option at its default (formats, pictures,
// comments, links and outlines).
std::function<double(int32_t)> GridImport(std::function<std::unique_ptr<TXlsFile>(int32_t)> build)
{
    return [build](int32_t n) {
        auto file = build(n);
        vf::TGridExcelImport import;
        zv::TCellGrid grid;
        import.SetCellGrid(&grid);
        // The book, the importer and the empty grid all exist by now, so the time is that of
        // ImportFile and the row count alone.
        const auto start = TClock::now();
        import.ImportFile(*file);
        QuerySink = QuerySink + grid.RowCount();
        return Since(start);
    };
}

// Asks for the comment of 3n cells of which n have one, so both the hit and the miss are timed. A
// miss that walked all the comments before answering would push the ratio towards 64.
double CommentOfEachCell(int32_t n)
{
    auto file = BookOfComments(n);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        for (int32_t c = 1; c <= 3; ++c) {
            QuerySink = QuerySink + static_cast<int64_t>(file->GetCommentText(r, c).Value().size());
            // The properties are tested as a pointer would be: a cell without a comment gives a
            // false value, and only the cells that give a true one add to the sink.
            if (file->GetCommentProperties(r, c))
                QuerySink = QuerySink + 1;
        }
    return Since(start);
}

// Asks for four cells in each row: three inside the row's merge of A to C and one, in column D,
// outside it. The cells without a merge matter as much as the others, since a plain search could
// only answer for them after looking at every merge.
double MergedRangeOfEachCell(int32_t n)
{
    auto file = BookOfMerges(n);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        for (int32_t c = 1; c <= 4; ++c)
            QuerySink = QuerySink + file->GetMergedRange(r, c).Right;
    return Since(start);
}

// Puts five questions to each row. The answers are summed into one write to the sink, so no call's
// result is left unused. The rows are a mix of plain, taller and hidden ones, and some are both
// taller and hidden.
double RowSizesOfEachRow(int32_t n)
{
    auto file = BookOfRowHeights(n);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        QuerySink = QuerySink + file->GetRowHeightAt(r) + file->IsRowHidden(r) + file->GetRowOutlineLevel(r) +
                    file->IsRowAutoHeight(r) + file->GetRowOptions(r);
    return Since(start);
}

// The column counterpart of RowSizesOfEachRow, with four questions a column. Neighbouring columns
// differ in width here, so one answer cannot stand for a whole run of columns.
double ColumnSizesOfEachColumn(int32_t n)
{
    auto file = BookOfColumnWidths(n);
    const auto start = TClock::now();
    for (int32_t c = 1; c <= n; ++c)
        QuerySink = QuerySink + file->GetColWidthAt(c) + file->IsColHidden(c) + file->GetColOutlineLevel(c) +
                    file->GetColOptions(c);
    return Since(start);
}

// Asks level, summary and collapsed state of each row. The rows follow the pattern of
// BookOfOutlines, so two in three lie inside a group and the third is its summary row.
double OutlineOfEachRow(int32_t n)
{
    auto file = BookOfOutlines(n);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        QuerySink = QuerySink + file->GetRowOutlineLevel(r) + file->IsSummaryRow(r) + file->IsRowGroupCollapsed(r);
    return Since(start);
}

// Takes a finished book rather than a count, so the same loop serves shapes and check boxes; the
// lambdas in main choose the builder. The book is made before the call, hence outside the time.
double ObjectFactsOfEach(std::unique_ptr<TXlsFile> file)
{
    // Asked once and before the clock starts, so the cost of counting the objects is not part of
    // this figure.
    const int32_t count = file->GetObjectCount();
    const auto start = TClock::now();
    for (int32_t i = 1; i <= count; ++i) {
        QuerySink = QuerySink + static_cast<int64_t>(file->GetObjectName(i).size()) + file->GetObjectShapeId(i) +
                    file->GetObjectAnchor(i).Row1;
    }
    return Since(start);
}

double LinkOfEachIndex(int32_t n)
{
    auto file = BookOfLinks(n);
    const auto start = TClock::now();
    // The count is asked again on each pass, as a caller's loop often does, so its cost is timed
    // too: a count that walked the links would make the whole loop grow as n squared.
    for (int32_t i = 1; i <= file->GetHyperlinkCount(); ++i)
        QuerySink = QuerySink + static_cast<int64_t>(file->GetHyperlinkAt(i).Text.size()) +
                    file->GetHyperlinkRange(i).Top;
    return Since(start);
}

// Reads each conditional format back by its index, counted from 1. As in LinkOfEachIndex, the
// count in the loop's condition is part of what is timed.
double ConditionalFormatOfEachIndex(int32_t n)
{
    auto file = BookOfConditionalFormats(n);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= file->GetConditionalFormatCount(); ++i)
        QuerySink = QuerySink + static_cast<int64_t>(file->GetConditionalFormat(i).Ranges.size());
    return Since(start);
}

// Asks two things of each rule, its formulas and its ranges, by index from 1. The rules all
// differ, so the book holds n of them and the loop does run n times.
double ValidationOfEachIndex(int32_t n)
{
    auto file = BookOfValidations(n);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= file->GetDataValidationCount(); ++i)
        QuerySink = QuerySink + static_cast<int64_t>(file->GetDataValidationInfo(i).FirstFormula.size()) +
                    static_cast<int64_t>(file->GetDataValidationRanges(i).size());
    return Since(start);
}

double TableOfEachCell(int32_t n)
{
    auto file = BookOfTables(n);
    const auto start = TClock::now();
    // A table takes three rows, so 3n rows cover all n of them. At n = 250 that is 750 lookups,
    // and at 8n it is 6,000 beside 2,000 tables.
    for (int32_t r = 1; r <= 3 * n; ++r)
        QuerySink = QuerySink + static_cast<int64_t>(file->GetTableNameAt(1, r, 1).size());
    return Since(start);
}

// Asks name and properties of each picture by index. GetImageCount stands in the loop's condition,
// so it is called once more than there are pictures and counts towards the time.
double PictureNameOfEach(int32_t n)
{
    auto file = BookOfPictures(n);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= file->GetImageCount(); ++i)
        QuerySink = QuerySink + static_cast<int64_t>(file->GetImageName(i).size()) +
                    file->GetImageProperties(i).Anchor.Row1;
    return Since(start);
}

// --- Edits repeated n times -------------------------------------------------------

double SetRowHeightsOneByOne(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    // The rows are made from the last to the first, so each new row comes before all those already
    // there. This is the costly order for a store that keeps its rows sorted and has to make room
    // at the front.
    for (int32_t r = n; r >= 1; --r) {
        file->SetRowHeight(r, 300 + r % 100);
        // The flag is set on both kinds of row, true on even and false on odd ones, so showing a
        // row that was not hidden is timed as well.
        file->SetRowHidden(r, r % 2 == 0);
    }
    return Since(start);
}

double GroupRowsOneByOne(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    // Levels go round 2, 3, 1 from row 1 on, so each row differs from the one before it and the
    // highest level is reached early.
    for (int32_t r = 1; r <= n; ++r)
        file->SetRowOutlineLevel(r, 1 + r % 3);
    // Takes the level off the odd rows, which leaves the even ones as single rows between rows
    // without a level.
    for (int32_t r = 1; r <= n; r += 2)
        file->SetRowOutlineLevel(r, 0);
    return Since(start);
}

double GroupColumnsOneByOne(int32_t n)
{
    auto file = NewBook();
    // MaxColumn() + 1 is the number of columns on a sheet. With more steps than columns the index
    // below wraps to column 1 and sets columns a second time; without the limit it would ask for
    // columns that do not exist.
    const int32_t columns = std::min(n, MaxColumn() + 1);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i)
        file->SetColOutlineLevel(1 + i % columns, 1 + i % columns, 1 + i % 3);
    return Since(start);
}

double SetCommentsWithAuthors(int32_t n)
{
    auto file = NewBook();
    const auto start = TClock::now();
    // The column goes round 2, 3, 4, 5, 6, 1 with the row, so no cell is used twice. There are 50
    // different authors at most, so from row 50 on each name has been seen before and an author
    // already known must be found again.
    for (int32_t r = 1; r <= n; ++r)
        file->SetComment(r, 1 + r % 5, TRichString(u"note"), Text("Author", r % 50), nullptr, false);
    return Since(start);
}

// A sheet holding n items of one kind (or of every kind); one row deleted
// at its front 20 times, then inserted as often: each edit moves every item,
// so the time grows as n, not as n squared.
enum TFrontItems { FrontObjects = 1, FrontLinks = 2, FrontRules = 4, FrontMerges = 8, FrontComments = 16,
                   // Each value is a bit of its own, so several kinds can be joined with | and
                   // RowEditsAtTheFront can test them one by one. A new kind needs the next power
                   // of two, 64.
                   FrontFormats = 32 };

// Fills n rows with the chosen kinds of item, untimed, then times a fixed number of edits on row
// 1. The kinds mostly keep to columns of their own: links in A, rules and formats in B, merges in
// C and D, shapes from column 5 and comments in G.
double RowEditsAtTheFront(int32_t n, int items)
{
    auto file = NewBook();
    THyperLink link;
    link.Text = u"https://example.com/";
    // One rule and one format are made here and used for all the rows; only their ranges differ,
    // so the cost seen later is that of moving ranges, not of many different rules.
    const TDataValidationInfo rule = WholeNumberRule();
    auto cf = RedFontRule(u"TRUE");
    for (int32_t r = 1; r <= n; ++r) {
        file->SetCellValueNumber(r, 1, r, -1);
        if (items & FrontLinks)
            file->AddHyperlink(TXlsCellRange::Create(r, 1, r, 1), link);
        if (items & FrontRules)
            file->AddDataValidation(TXlsCellRange::Create(r, 2, r, 2), rule);
        if (items & FrontFormats)
            file->AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(r, 2, r, 2)}, {cf}, false));
        if (items & FrontMerges)
            file->MergeCells(r, 3, r, 4);
        if (items & FrontComments)
            file->SetCommentText(r, 7, u"note");
        if (items & FrontObjects) {
            TObjectProperties p;
            // The anchor starts and ends on row r, so a shape belongs to a single row and is not
            // stretched over the one below.
            p.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, r, 0, 5, 0, r, 100, 6, 0);
            AddAutoShape(*file, p, 1);
        }
    }
    // Fixed, and not a share of n: the work is then 40 edits over n items, which gives a ratio
    // near 8 when an edit costs as much as the items it moves. Edits that grew with n would give
    // 64 even then.
    const int32_t edits = 20;
    const auto start = TClock::now();
    // The range is the whole of row 1. Each delete removes the items on it and moves the rest up,
    // so after 20 of them what stood on row 21 is on row 1. The inserts below then move the
    // remaining items down again.
    for (int32_t i = 0; i < edits; ++i)
        file->DeleteRange(TXlsCellRange::Create(1, 1, 1, MaxColumn() + 1), TFlxInsertMode::ShiftRowDown);
    for (int32_t i = 0; i < edits; ++i)
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, MaxColumn() + 1), TFlxInsertMode::ShiftRowDown);
    return Since(start);
}

// Times the entry of n formulas that each use another name: row 1 gets =SUM(Name0) and row 2 gets
// =SUM(Name1). The name has to be found among n others for each formula, which is where a plain
// search would show.
double FormulasNamingNames(int32_t n)
{
    auto file = BookOfNames(n);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        file->SetCellFormula(r, 2, u"=SUM(" + Text("Name", r - 1) + u")", -1);
    return Since(start);
}

double HideAndShowSheets(int32_t n)
{
    auto file = std::make_unique<TXlsFile>();
    // The book needs n sheets, so it is made here with NewFile(n) instead of coming from NewBook.
    // Making the sheets is not timed.
    file->NewFile(n);
    const auto start = TClock::now();
    // Starts at the second sheet, so the first one stays visible whatever happens to the others; a
    // workbook has to show at least one sheet.
    for (int32_t s = 2; s <= n; ++s) {
        // The next two calls take no sheet and work on the active one, so it must be chosen first.
        // Even sheets are hidden, odd ones are set visible, and both kinds get their panes frozen.
        file->SetActiveSheetIndex(s);
        file->SetActiveSheetVisibility(s % 2 == 0 ? SheetHidden : SheetVisible);
        file->FreezePanes(TCellAddress::Create(2, 2));
    }
    return Since(start);
}

// A formula in each of n tables naming its own row by the table's column,
// without the table's name: the parser finds the table at the cell.
double FormulasInsideTables(int32_t n)
{
    auto file = BookOfTables(n);
    const auto start = TClock::now();
    // Tables come every three rows, so the formulas go to rows 2, 5, 8 and so on, in column B. A
    // row outside a table would leave [@Column1] without a table to refer to.
    for (int32_t i = 0; i < n; ++i)
        file->SetCellFormula(3 * i + 2, 2, u"=[@Column1]*2", -1);
    return Since(start);
}

// The format a viewer shows for each cell of n tables' rows.
double VisibleFormatOfEachTableCell(int32_t n)
{
    auto file = BookOfTables(n);
    const TZvFormat base = TZvFormat::CreateStandard();
    const auto start = TClock::now();
    // Walks column A over the three rows of each table, so rows in different places of a table are
    // asked. The font size stands for the whole format in the sink.
    for (int32_t r = 1; r <= 3 * n; ++r)
        QuerySink = QuerySink + file->GetCellVisibleFormat(base, r, 1, true).Font.Size;
    return Since(start);
}

// The same shape as ObjectFactsOfEach, a finished book taken over and its count read before the
// clock starts, but with the three calls that return fuller data about an object.
double ObjectPropertiesOfEach(std::unique_ptr<TXlsFile> file)
{
    const int32_t count = file->GetObjectCount();
    const auto start = TClock::now();
    for (int32_t i = 1; i <= count; ++i) {
        QuerySink = QuerySink + GetObjectProperties(*file, i).Anchor.Row1 + IsLegacyControl(*file, i) +
                    GetObjectAbsoluteAnchor(*file, i).Row1;
    }
    return Since(start);
}

// One of the three questions above alone, of each of n shapes.
double OneObjectFactOfEach(int32_t n, int which)
{
    auto file = BookOfShapes(n);
    const auto start = TClock::now();
    // which selects the call: 0 the properties, 1 the legacy-control test, anything else the
    // absolute anchor. Timing them apart shows which of the three is to blame when the joint case
    // ObjectPropertiesOfEach grows too fast.
    for (int32_t i = 1; i <= n; ++i)
        QuerySink = QuerySink + (which == 0   ? GetObjectProperties(*file, i).Anchor.Row1
                                 : which == 1 ? static_cast<int32_t>(IsLegacyControl(*file, i))
                                              : GetObjectAbsoluteAnchor(*file, i).Row1);
    return Since(start);
}

// Makes n range queries on rows 1, 3, 5 up to 2n - 1, each over one row and columns A to D. An
// answer that tested all n shapes for each query would cost n times n.
double ObjectsInEachRow(int32_t n)
{
    auto file = BookOfShapes(n);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= 2 * n; r += 2)
        QuerySink = QuerySink + static_cast<int64_t>(GetObjectsInRange(*file, TXlsCellRange::Create(r, 1, r, 4)).size());
    return Since(start);
}

// Gives each shape a text of its own, from "Shape text 1" up to n, so no text can be shared
// between shapes and each call has a real change to store.
double SetTextOfEachShape(int32_t n)
{
    auto file = BookOfShapes(n);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i)
        SetObjectText(*file, i, u"", Text("Shape text ", i));
    return Since(start);
}

// Asks for the shown format of n cells on a sheet that holds n conditional formats. The numbers
// are put in column A before the clock starts, so the time is that of finding which formats apply
// to each cell.
double VisibleFormatBesideConditionalFormats(int32_t n)
{
    auto file = BookOfConditionalFormats(n);
    const TZvFormat base = TZvFormat::CreateStandard();
    for (int32_t r = 1; r <= n; ++r)
        file->SetCellValueNumber(r, 1, r, -1);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        QuerySink = QuerySink + file->GetCellVisibleFormat(base, r, 1, false).Font.Size;
    return Since(start);
}

// Looks for links in n ranges of one cell each. Each range has one link in it, so a search that
// went through all the links for every cell would do n times the work needed.
double LinksOfEachCell(int32_t n)
{
    auto file = BookOfLinks(n);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        file->LoopHyperLinks(TXlsCellRange::Create(r, 1, r, 1), false,
                             [](const THyperLink& link, const TXlsCellRange&) {
                                 // The lambda captures nothing because QuerySink is not a local
                                 // variable; the link's range is left unnamed as it is not used.
                                 QuerySink = QuerySink + static_cast<int64_t>(link.Text.size());
                             });
    return Since(start);
}

double HtmlOfEachCell(int32_t n)
{
    auto file = BookOfLinks(n);
    // The merges lie in B and C beside the linked cell in A, so the cell asked for is not merged
    // itself but its sheet has n merges to look through. They are made before the clock starts.
    for (int32_t r = 1; r <= n; ++r)
        file->MergeCells(r, 2, r, 3);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r)
        QuerySink = QuerySink + static_cast<int64_t>(file->GetCellHtml(r, 1, 2, false).size());
    return Since(start);
}

// Does what GridImport does but with the Html option on. It is written out because GridImport
// leaves the options at their defaults and has no way to pass one.
double GridImportAsHtml(int32_t n)
{
    auto file = BookOfLinks(n);
    vf::TGridExcelImport import;
    import.ImportOptions().Html = true;
    zv::TCellGrid grid;
    import.SetCellGrid(&grid);
    const auto start = TClock::now();
    import.ImportFile(*file);
    QuerySink = QuerySink + grid.RowCount();
    return Since(start);
}

// Reads the comment box of each row, changes it and writes it back, so one read and one write are
// timed for each comment.
double SetPropertiesOfEachComment(int32_t n)
{
    auto file = BookOfComments(n);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r) {
        ICommentProperties box = file->GetCommentProperties(r, 2);
        // A cell without a comment gives nothing to clone. BookOfComments puts a note on each row
        // asked for here, so the check should not skip any.
        if (!box)
            continue;
        // The change is made on a clone that is then handed back, so the edit goes through
        // SetCommentProperties and not through the object first returned. Even rows are hidden and
        // odd ones shown.
        box = box->CloneComment();
        box->SetHidden(r % 2 == 0);
        file->SetCommentProperties(r, 2, box);
    }
    return Since(start);
}

double MoveEachLink(int32_t n)
{
    auto file = BookOfLinks(n);
    const auto start = TClock::now();
    // The index serves as the row too: BookOfLinks adds one link a row from row 1, and each is
    // moved from column A to columns B and C. Moving does not change the number of links, so n can
    // be the bound.
    for (int32_t i = 1; i <= n; ++i)
        file->SetHyperlinkRange(i, TXlsCellRange::Create(i, 2, i, 3));
    return Since(start);
}

// Reads each conditional format, gives it a new range and stores it under the same index. The
// number of formats stays the same, so the loop can run to n.
double SetEachConditionalFormat(int32_t n)
{
    auto file = BookOfConditionalFormats(n);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i) {
        TConditionalFormat format = file->GetConditionalFormat(i);
        // The whole list of ranges is replaced by one range, columns B and C of row i, so the
        // ranges of different formats do not overlap after the edit.
        format.Ranges = {TXlsCellRange::Create(i, 2, i, 3)};
        file->SetConditionalFormat(i, format);
    }
    return Since(start);
}

double SetPropertiesOfEachPicture(int32_t n)
{
    auto file = BookOfPictures(n);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i) {
        TImageProperties p = file->GetImageProperties(i);
        // The new places run from n + 1 to 2n, so no two pictures are sent to the same one. The
        // other properties go back as they were read.
        p.Anchor = RowAnchor(i + n);
        file->SetImageProperties(i, &p);
    }
    return Since(start);
}

double CollapseEachGroup(int32_t n)
{
    auto file = BookOfOutlines(n);
    const auto start = TClock::now();
    // Goes over the rows divisible by 3, the summary rows of BookOfOutlines. With n = 3,000 that
    // is 1,000 groups, and with 24,000 it is 8,000, so the ratio of the work is still 8.
    for (int32_t r = 3; r <= n; r += 3)
        QuerySink = QuerySink + file->SetRowGroupCollapsed(r, true);
    return Since(start);
}

// An .xlsx sheet whose legacy drawing holds n check boxes, one a row, and
// whose drawing holds n filled shapes beside them: each control and each
// fill keeps a record of its own beside the drawing.
std::unique_ptr<TXlsFile> XlsxBookOfBoxesAndShapes(int32_t n)
{
    // The two kinds of object go into different parts of the package: boxes into the legacy VML
    // drawing and shapes into the newer drawing. The sheet must point to both or half of the
    // objects are lost.
    std::string boxes, shapes;
    for (int32_t i = 0; i < n; ++i) {
        // Rows in both drawings count from 0, so i = 0 is the sheet's first row. Shape ids start
        // at 2 and rise by one, which keeps them unique within the drawing.
        const std::string row = std::to_string(i), id = std::to_string(i + 2);
        // VML shape ids must differ as well and start here at _x0000_s1025. The anchor names
        // column, offset, row, offset for the upper left corner and then for the lower right, so
        // the box starts in column 1 and stays on its row.
        boxes += "<v:shape id=\"_x0000_s" + std::to_string(1025 + i) + "\" type=\"#_x0000_t201\" "
                 "style=\"position:absolute;width:80pt;height:15pt\"><x:ClientData ObjectType=\"Checkbox\">"
                 "<x:Anchor>1, 0, " + row + ", 0, 2, 0, " + row + ", 15</x:Anchor></x:ClientData></v:shape>";
        // The shape runs from column 4 to column 6 and from row i to row i + 1, to the right of
        // the box that ends at column 2, so the two do not overlap.
        shapes += "<xdr:twoCellAnchor><xdr:from><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + row +
                  "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>6</xdr:col><xdr:colOff>0</xdr:colOff>"
                  "<xdr:row>" + std::to_string(i + 1) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
                  "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" + id + "\" name=\"Box " + id +
                  "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1000000\" "
                  "cy=\"500000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:solidFill>"
                  "<a:srgbClr val=\"FF0000\"/></a:solidFill></xdr:spPr></xdr:sp><xdr:clientData/></xdr:twoCellAnchor>";
    }
    const std::string content = "application/vnd.openxmlformats-officedocument.";
    const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Used in two ways below: as the namespace of the r: prefix, and as the beginning of each
    // relationship's type, such as relNs + "/drawing".
    const std::string relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The parts form a chain that a reader follows through the .rels entries: package, workbook,
    // sheet, then the two drawings. The ids have to agree: r:id="rId1" and r:id="rId8" in
    // sheet1.xml are looked up in sheet1.xml.rels. A part that is renamed must be changed in its
    // .rels entry and in [Content_Types].xml too.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + content + "spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + content + "spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"" + content + "drawing+xml\"/>"
         "<Override PartName=\"/xl/drawings/vmlDrawing1.vml\" ContentType=\"" + content + "vmlDrawing\"/></Types>"},
        {"_rels/.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + relNs + "/officeDocument\" "
                               "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" +
                                relNs + "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + relNs + "/worksheet\" "
                                              "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                     "xmlns:r=\"" + relNs + "\"><sheetData/><drawing r:id=\"rId1\"/>"
                                     "<legacyDrawing r:id=\"rId8\"/></worksheet>"},
        {"xl/worksheets/_rels/sheet1.xml.rels",
         rels + "<Relationship Id=\"rId1\" Type=\"" + relNs + "/drawing\" Target=\"../drawings/drawing1.xml\"/>"
                "<Relationship Id=\"rId8\" Type=\"" + relNs + "/vmlDrawing\" "
                "Target=\"../drawings/vmlDrawing1.vml\"/></Relationships>"},
        {"xl/drawings/drawing1.xml",
         "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" + relNs + "\">" + shapes +
         "</xdr:wsDr>"},
        {"xl/drawings/vmlDrawing1.vml",
         "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
         "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shapetype id=\"_x0000_t201\" coordsize=\"21600,21600\" "
         "o:spt=\"201\" path=\"m,l,21600r21600,l21600,xe\"/>" + boxes + "</xml>"},
    };
    const std::vector<uint8_t> bytes = zv::test::ZipArchive(entries);
    // The stream and the bytes under it end with this function, so OpenFromStream has to be
    // finished with them before the book is returned.
    TMemoryStream stream(bytes);
    auto file = std::make_unique<TXlsFile>();
    file->OpenFromStream(stream);
    return file;
}

double LegacyControlOfEachXlsxObject(int32_t n)
{
    auto file = XlsxBookOfBoxesAndShapes(n);
    const int32_t count = file->GetObjectCount();
    // One object is expected for each box and each shape. If the reader gave another number, the
    // figure would be for a different amount of work, so the line says how many there were and the
    // timing goes on.
    if (count != 2 * n)
        std::printf("(%d objects of %d)\n", count, 2 * n);
    const auto start = TClock::now();
    for (int32_t i = 1; i <= count; ++i)
        QuerySink = QuerySink + static_cast<int32_t>(IsLegacyControl(*file, i));
    return Since(start);
}

// An .xlsx sheet whose legacy drawing holds n option buttons, one a row, the
// first linked to H1: each keeps a record of its own beside the drawing.
std::unique_ptr<TXlsFile> XlsxBookOfOptionButtons(int32_t n)
{
    // Collects the VML for n option buttons. Unlike XlsxBookOfBoxesAndShapes there is no second
    // string, since this sheet has only the legacy drawing.
    std::string buttons;
    for (int32_t i = 0; i < n; ++i) {
        const std::string row = std::to_string(i);
        // The shapes are laid out as the check boxes are, with type Radio. Only the first carries
        // a linked cell, $H$1, so the buttons after it must take the link from the group and not
        // from their own record.
        buttons += "<v:shape id=\"_x0000_s" + std::to_string(1025 + i) + "\" type=\"#_x0000_t201\" "
                   "style=\"position:absolute;width:80pt;height:15pt\"><x:ClientData ObjectType=\"Radio\">"
                   "<x:Anchor>1, 0, " + row + ", 0, 2, 0, " + row + ", 15</x:Anchor>" +
                   (i == 0 ? "<x:FmlaLink>$H$1</x:FmlaLink>" : "") + "</x:ClientData></v:shape>";
    }
    const std::string content = "application/vnd.openxmlformats-officedocument.";
    const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const std::string relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The same chain of parts as in XlsxBookOfBoxesAndShapes without the drawing1.xml part: the
    // sheet has one relationship, rId8, which leads to the VML drawing. The sheet data is empty,
    // so the buttons are the only content.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + content + "spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + content + "spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/drawings/vmlDrawing1.vml\" ContentType=\"" + content + "vmlDrawing\"/></Types>"},
        {"_rels/.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + relNs + "/officeDocument\" "
                               "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" +
                                relNs + "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + relNs + "/worksheet\" "
                                              "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                     "xmlns:r=\"" + relNs + "\"><sheetData/><legacyDrawing r:id=\"rId8\"/></worksheet>"},
        {"xl/worksheets/_rels/sheet1.xml.rels",
         rels + "<Relationship Id=\"rId8\" Type=\"" + relNs + "/vmlDrawing\" "
                "Target=\"../drawings/vmlDrawing1.vml\"/></Relationships>"},
        {"xl/drawings/vmlDrawing1.vml",
         "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
         "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shapetype id=\"_x0000_t201\" coordsize=\"21600,21600\" "
         "o:spt=\"201\" path=\"m,l,21600r21600,l21600,xe\"/>" + buttons + "</xml>"},
    };
    const std::vector<uint8_t> bytes = zv::test::ZipArchive(entries);
    // As in the other .xlsx builder, bytes is declared before the stream that reads it and so
    // outlives it.
    TMemoryStream stream(bytes);
    auto file = std::make_unique<TXlsFile>();
    file->OpenFromStream(stream);
    return file;
}

// The middle button selected, then each button's state asked, then every
// button deleted from the first (the group's link handed on each time).
double RadioStatesOfAnXlsxSheet(int32_t n)
{
    auto file = XlsxBookOfOptionButtons(n);
    const auto start = TClock::now();
    // Selects button 125 when n is 250. The link sits on the first button, so the selection has to
    // reach a record other than the button's own.
    SetRadioButtonState(*file, n / 2, true);
    int32_t on = 0;
    for (int32_t i = 1; i <= n; ++i)
        on += GetRadioButtonState(*file, i) ? 1 : 0;
    // Index 1 is deleted each time because the objects after it move down by one: n deletes at the
    // front empty the sheet, whereas counting the index up would pass the end halfway.
    for (int32_t i = 1; i <= n; ++i)
        DeleteObject(*file, 1);
    // Read before the check below, so a message printed on failure is not part of the time.
    const double seconds = Since(start);
    // Buttons of one group exclude each other, so just one may be on after a single selection.
    // Another count means that the time belongs to a wrong answer; it is reported on stderr and
    // the run goes on.
    if (on != 1)
        std::fprintf(stderr, "GetRadioButtonState: %d buttons on\n", on);
    return seconds;
}

// n option buttons of an .xlsx sheet: a check box linked to a cell and an
// option button added below them in turn, n of each.
double AddLinkedBoxesAndButtonsOnAnXlsxSheet(int32_t n)
{
    auto file = XlsxBookOfOptionButtons(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        // The existing buttons use rows 0 to n - 1, so the new pairs start at n. With n = 250 the
        // first pair gets 250 and 251, and the last gets 748 and 749. The boxes are linked to
        // column I, rows 1 to n, a cell for each.
        AddCheckbox(*file, RowAnchor(n + 2 * i), u"box", 1, TCellAddress::Create(1 + i, 9), u"");
        AddRadioButton(*file, RowAnchor(n + 2 * i + 1), u"pick", u"");
    }
    return Since(start);
}

// n option buttons of an .xlsx sheet: a linked cell set on each, then each
// button's linked cell and state asked, then each selected.
double LinkAndAskEachButtonOfAnXlsxSheet(int32_t n)
{
    auto file = XlsxBookOfOptionButtons(n);
    const auto start = TClock::now();
    // Starts at 2 because the first button comes with its link to H1 from the file. The others are
    // given I2, I3 and so on.
    for (int32_t i = 2; i <= n; ++i)
        SetObjectLinkedCell(*file, i, TCellAddress::Create(i, 9));
    int32_t seen = 0;
    // Adds the row of the linked cell and 1 for a button that is on, so both answers are used.
    // They gather in a local variable and reach the volatile sink once, after the loops.
    for (int32_t i = 1; i <= n; ++i)
        seen += GetObjectLinkedCell(*file, i).Row() + (GetRadioButtonState(*file, i) ? 1 : 0);
    // Selects the buttons one after another, so each step but the first has an earlier selection
    // to take back where the buttons share a group.
    for (int32_t i = 1; i <= n; ++i)
        SetRadioButtonState(*file, i, true);
    QuerySink = QuerySink + seen;
    return Since(start);
}

// n option buttons of an .xlsx sheet: n times a row inserted above them, a
// button selected, the row deleted again and the button asked.
double RowEditsBetweenStatesOnAnXlsxSheet(int32_t n)
{
    auto file = XlsxBookOfOptionButtons(n);
    const auto start = TClock::now();
    int32_t on = 0;
    for (int32_t i = 1; i <= n; ++i) {
        // The insert and the delete undo each other, so the buttons are back where they were at
        // the end of each pass. The selection is made between them, which means that anything
        // remembered about the controls must survive or be rebuilt after each edit.
        file->InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
        SetRadioButtonState(*file, i, true);
        file->DeleteRange(TXlsCellRange::Create(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
        // Asked after the row is gone again, so it also checks that the state set on the moved
        // button is kept. Each pass should add 1.
        on += GetRadioButtonState(*file, i) ? 1 : 0;
    }
    const double seconds = Since(start);
    // n passes should find n buttons on; a lower count means a state was lost in a row edit. The
    // time has been taken already and is returned either way.
    if (on != n)
        std::fprintf(stderr, "GetRadioButtonState: %d of %d on\n", on, n);
    return seconds;
}

// n check boxes and n shapes of an .xlsx sheet: each object's check state
// set and asked, its linked cell set and asked, then every object deleted
// from the last.
double SetAskAndDeleteEachXlsxCheckBox(int32_t n)
{
    auto file = XlsxBookOfBoxesAndShapes(n);
    const int32_t count = file->GetObjectCount();
    const auto start = TClock::now();
    int32_t seen = 0;
    // Runs over all 2n objects, the plain shapes included, so the calls are also timed on objects
    // that have no check box record.
    for (int32_t i = 1; i <= count; ++i) {
        SetCheckboxState(*file, i, 1);
        seen += GetCheckboxState(*file, i);
        SetObjectLinkedCell(*file, i, TCellAddress::Create(i, 9));
        seen += GetObjectLinkedCell(*file, i).Row();
    }
    // Goes from the last index down, so a delete does not move the objects still to come. This is
    // the opposite order to RadioStatesOfAnXlsxSheet, which deletes from the front.
    for (int32_t i = count; i >= 1; --i)
        DeleteObject(*file, i);
    QuerySink = QuerySink + seen;
    return Since(start);
}

} // namespace

// Times the question alone on a book made in memory, where RadioStatesOfAnXlsxSheet times setting,
// asking and deleting together on one read from a file.
double RadioStateOfEachButton(int32_t n)
{
    // The group's link on its first button, one button selected: the
    // state set keeps the control list that the questions may answer from.
    auto file = BookOfOptionButtons(n);
    SetObjectLinkedCell(*file, 1, TCellAddress::Create(1, 8));
    SetRadioButtonState(*file, n / 2, true);
    int32_t on = 0;
    // The clock starts after the link and the selection are set, so only the n questions are
    // counted.
    const auto start = TClock::now();
    for (int32_t i = 1; i <= n; ++i)
        on += GetRadioButtonState(*file, i) ? 1 : 0;
    const double seconds = Since(start);
    if (on != 1)
        std::fprintf(stderr, "GetRadioButtonState: %d buttons on\n", on);
    return seconds;
}

// --- Per-cell questions over many formats, sheets and names ---------------------------

// Each of n rows holds a number under a number format of its own.
std::unique_ptr<TXlsFile> BookOfNumberFormats(int32_t n)
{
    auto file = NewBook();
    TZvFormat format = TZvFormat::CreateStandard();
    TZvFormatChanges mask;
    // Marks the number format as the only part to change, so SetCellFormat leaves the rest of the
    // cell's format alone.
    mask.NumberFormat = true;
    for (int32_t r = 1; r <= n; ++r) {
        file->SetCellValueNumber(r, 1, r + 0.25, -1);
        // The row number sits in quoted text within the format, which makes each format a
        // different string. Row 1 gets 0.000" u1" and shows 1.25 as 1.250 u1.
        format.Format = u"0.000\" u" + Text("", r) + u"\"";
        file->SetCellFormat(r, 1, format, mask);
    }
    return file;
}

double SetNumberFormatsOfTheirOwn(int32_t n)
{
    // Here the clock starts before the book is made, because filling it is the work to be
    // measured. The time therefore includes NewBook and the setting of the values.
    const auto start = TClock::now();
    auto file = BookOfNumberFormats(n);
    QuerySink = QuerySink + file->GetCellFormatCount();
    return Since(start);
}

double TextOfEachFormattedCell(int32_t n)
{
    auto file = BookOfNumberFormats(n);
    const TZvFormat base = TZvFormat::CreateStandard();
    const auto start = TClock::now();
    // No two rows share a format, so an answer kept from the row before is of no use to the next,
    // and each cell's format has to be found among n.
    for (int32_t r = 1; r <= n; ++r) {
        QuerySink = QuerySink + static_cast<int64_t>(file->GetCellText(r, 1).Value().size());
        QuerySink = QuerySink + static_cast<int64_t>(file->GetCellVisibleFormat(base, r, 1, true).Format.size());
    }
    return Since(start);
}

// n sheets and n names; on the first, n formulas each naming one sheet by a
// 3-D reference and one name.
std::unique_ptr<TXlsFile> BookOfFormulasNamingSheets(int32_t n, double* setTime = nullptr)
{
    // Names are added first, since the formulas below refer to them. setTime may be null: a caller
    // that wants only the book leaves it out, and SetFormulasNamingSheets passes an address to get
    // the time of the formula loop.
    auto file = NewBookOfSheets(n);
    for (int32_t i = 1; i <= n; ++i) {
        TXlsFile::TNamedRangeText name;
        name.Name = Text("Name", i);
        name.Formula = u"Sheet" + Text("", i) + u"!$A$1";
        file->AddNamedRange(name);
    }
    // The formulas are to stand on the first sheet, and SetCellFormula writes to the active one.
    file->SetActiveSheetIndex(1);
    const auto start = TClock::now();
    // Row 3 gets =Sheet3!B2+Name3*2, so each formula needs one sheet and one name to be found by
    // text among n of each.
    for (int32_t r = 1; r <= n; ++r)
        file->SetCellFormula(r, 1, u"=Sheet" + Text("", r) + u"!B2+" + Text("Name", r) + u"*2", -1);
    if (setTime)
        *setTime = Since(start);
    return file;
}

// The time comes from inside the builder, so making the sheets and the names is left out of it.
// The book is kept in a variable and is freed only after the figure has been taken.
double SetFormulasNamingSheets(int32_t n)
{
    double time = 0;
    auto file = BookOfFormulasNamingSheets(n, &time);
    return time;
}

double TextOfFormulasNamingSheets(int32_t n)
{
    auto file = BookOfFormulasNamingSheets(n);
    const auto start = TClock::now();
    for (int32_t r = 1; r <= n; ++r) {
        const TCellValue value = file->GetCellValue(r, 1);
        // AsFormula is asked only when the value is a formula; another kind of value adds 0.
        // Taking the text turns the sheet and the name back into words, the reverse of what
        // SetFormulasNamingSheets times.
        QuerySink = QuerySink + static_cast<int64_t>(value.IsFormula() ? value.AsFormula().Text().size() : 0);
    }
    return Since(start);
}

double NamesByText(int32_t n)
{
    auto file = BookOfNames(n);
    const auto start = TClock::now();
    for (int32_t i = 0; i < n; ++i) {
        QuerySink = QuerySink + file->FindNamedRange(Text("Name", i), 0);
        // Asks for the same name in capitals, which is found only if the case of letters is
        // ignored, as Excel does with names.
        QuerySink = QuerySink + static_cast<int64_t>(file->GetNamedRange(Text("NAME", i), 0).Formula.size());
    }
    return Since(start);
}

int main()
{
    // An entry is a printed title, the smaller n and the function that returns the seconds. The
    // larger run uses 8 times that n, so a case that uses columns or sheets must stay within the
    // limits at 8n: 2,000 columns become 16,000.
    const TQueryCase cases[] = {
        {"dump: n comments", 1000, Dump(BookOfComments)},
        {"dump: n data validations of their own", 1000, Dump(BookOfValidations)},
        {"dump: n conditional formats", 1000, Dump(BookOfConditionalFormats)},
        {"dump: n hyperlinks", 1000, Dump(BookOfLinks)},
        {"dump: n merged ranges", 1000, Dump(BookOfMerges)},
        {"dump: n auto shapes", 250, Dump(BookOfShapes)},
        {"dump: n check boxes", 250, Dump(BookOfCheckBoxes)},
        {"dump: n option buttons", 250, Dump(BookOfOptionButtons)},
        {"dump: n combo boxes", 250, Dump(BookOfComboBoxes)},
        {"dump: n pictures", 250, Dump(BookOfPictures)},
        {"dump: n rows of heights", 4000, Dump(BookOfRowHeights)},
        {"dump: n column widths", 2000, Dump(BookOfColumnWidths)},
        {"dump: n formulas", 4000, Dump(BookOfFormulas)},
        {"dump: n tables", 250, Dump(BookOfTables)},
        {"dump: n page breaks", 1000, Dump(BookOfPageBreaks)},
        {"dump: n names", 1000, Dump(BookOfNames)},
        {"grid import: n comments", 1000, GridImport(BookOfComments)},
        {"grid import: n hyperlinks", 1000, GridImport(BookOfLinks)},
        {"grid import: n merged ranges", 1000, GridImport(BookOfMerges)},
        {"grid import: n pictures", 250, GridImport(BookOfPictures)},
        {"grid import: n rows of heights", 4000, GridImport(BookOfRowHeights)},
        {"grid import: n outlined rows", 4000, GridImport(BookOfOutlines)},
        {"grid import: n conditional formats", 1000, GridImport(BookOfConditionalFormats)},
        {"GetCommentText and GetCommentProperties of each cell", 1000, CommentOfEachCell},
        {"GetMergedRange of each cell beside n merges", 1000, MergedRangeOfEachCell},
        {"row height, hidden, level, options of each of n rows", 4000, RowSizesOfEachRow},
        {"column width, hidden, level, options of each of n columns", 2000, ColumnSizesOfEachColumn},
        {"outline level, summary, collapsed of each of n rows", 4000, OutlineOfEachRow},
        {"GetObjectName, shape id, anchor of each of n shapes", 250,
         [](int32_t n) { return ObjectFactsOfEach(BookOfShapes(n)); }},
        {"GetObjectName, shape id, anchor of each of n check boxes", 250,
         [](int32_t n) { return ObjectFactsOfEach(BookOfCheckBoxes(n)); }},
        {"GetHyperlinkAt and GetHyperlinkRange of each of n links", 2000, LinkOfEachIndex},
        {"GetConditionalFormat of each of n", 1000, ConditionalFormatOfEachIndex},
        {"GetDataValidationInfo and ranges of each of n rules", 1000, ValidationOfEachIndex},
        {"GetTableNameAt of each row beside n tables", 250, TableOfEachCell},
        {"GetImageName and GetImageProperties of each of n pictures", 250, PictureNameOfEach},
        {"SetRowHeight and SetRowHidden of n rows from the last", 4000, SetRowHeightsOneByOne},
        {"SetRowOutlineLevel n times, then ungroup half", 4000, GroupRowsOneByOne},
        {"SetColOutlineLevel n times", 2000, GroupColumnsOneByOne},
        {"SetComment with an author n times on new cells", 1000, SetCommentsWithAuthors},
        {"20 front rows deleted and inserted beside n shapes", 1000,
         [](int32_t n) { return RowEditsAtTheFront(n, FrontObjects); }},
        {"20 front rows deleted and inserted beside n links", 1000,
         [](int32_t n) { return RowEditsAtTheFront(n, FrontLinks); }},
        {"20 front rows deleted and inserted beside n validations", 1000,
         [](int32_t n) { return RowEditsAtTheFront(n, FrontRules); }},
        {"20 front rows deleted and inserted beside n conditional formats", 1000,
         [](int32_t n) { return RowEditsAtTheFront(n, FrontFormats); }},
        {"20 front rows deleted and inserted beside n merges", 1000,
         [](int32_t n) { return RowEditsAtTheFront(n, FrontMerges); }},
        {"20 front rows deleted and inserted beside n comments", 1000,
         [](int32_t n) { return RowEditsAtTheFront(n, FrontComments); }},
        {"SetCellFormula of n formulas naming names", 1000, FormulasNamingNames},
        {"SetActiveSheetVisibility and FreezePanes of n sheets", 250, HideAndShowSheets},
        {"SetCellFormula of [@Column1] inside each of n tables", 250, FormulasInsideTables},
        {"GetCellVisibleFormat of each row of n tables", 250, VisibleFormatOfEachTableCell},
        {"GetObjectProperties, IsLegacyControl, absolute anchor of n shapes", 250,
         [](int32_t n) { return ObjectPropertiesOfEach(BookOfShapes(n)); }},
        {"GetObjectProperties, IsLegacyControl, absolute anchor of n boxes", 250,
         [](int32_t n) { return ObjectPropertiesOfEach(BookOfCheckBoxes(n)); }},
        {"GetObjectProperties of each of n shapes", 250, [](int32_t n) { return OneObjectFactOfEach(n, 0); }},
        {"IsLegacyControl of each of n shapes", 250, [](int32_t n) { return OneObjectFactOfEach(n, 1); }},
        {"GetObjectAbsoluteAnchor of each of n shapes", 250, [](int32_t n) { return OneObjectFactOfEach(n, 2); }},
        {"GetObjectsInRange of each row beside n shapes", 250, ObjectsInEachRow},
        {"SetObjectText of each of n shapes", 250, SetTextOfEachShape},
        {"GetCellVisibleFormat of each cell beside n conditional formats", 1000,
         VisibleFormatBesideConditionalFormats},
        {"LoopHyperLinks over each cell beside n links", 2000, LinksOfEachCell},
        {"GetCellHtml of each of n linked cells beside merges", 1000, HtmlOfEachCell},
        {"grid import as HTML: n linked cells", 1000, GridImportAsHtml},
        {"SetCommentProperties of each of n comments", 500, SetPropertiesOfEachComment},
        {"SetHyperlinkRange of each of n links", 2000, MoveEachLink},
        {"SetConditionalFormat of each of n", 1000, SetEachConditionalFormat},
        {"SetImageProperties of each of n pictures", 250, SetPropertiesOfEachPicture},
        {"SetRowGroupCollapsed of each of n/3 groups", 3000, CollapseEachGroup},
        {"dump: n cells under conditional formats of their own", 1000, Dump(BookOfFormattedCells)},
        {"IsLegacyControl of each of n check boxes and n shapes of an .xlsx sheet", 250,
         LegacyControlOfEachXlsxObject},
        {"GetRadioButtonState of each of n option buttons", 250, RadioStateOfEachButton},
        {"dump: n group boxes each holding two option buttons", 250, Dump(BookOfBoxedOptionButtons)},
        {"SetCellFormat of n cells, each a number format of its own", 2000, SetNumberFormatsOfTheirOwn},
        {"GetCellText and GetCellVisibleFormat of n cells of formats of their own", 2000, TextOfEachFormattedCell},
        {"SetCellFormula of n formulas naming n sheets and names", 500, SetFormulasNamingSheets},
        {"formula text of n formulas naming n sheets and names", 500, TextOfFormulasNamingSheets},
        {"FindNamedRange and GetNamedRange by text of each of n names", 2000, NamesByText},
        {"SetRadioButtonState, GetRadioButtonState of each, DeleteObject of n option buttons of an .xlsx sheet", 250,
         RadioStatesOfAnXlsxSheet},
        {"grid import: n links over one cell", 1000, GridImport(BookOfStackedLinks)},
        {"AddCheckbox linked and AddRadioButton in turn beside n option buttons of an .xlsx sheet", 250,
         AddLinkedBoxesAndButtonsOnAnXlsxSheet},
        {"SetObjectLinkedCell, then the link and state, then SetRadioButtonState of n .xlsx option buttons", 250,
         LinkAndAskEachButtonOfAnXlsxSheet},
        {"insert a row, SetRadioButtonState, delete the row, n times on an .xlsx sheet of n option buttons", 250,
         RowEditsBetweenStatesOnAnXlsxSheet},
        {"set and ask state and link of each of n .xlsx check boxes beside n shapes, then delete each", 250,
         SetAskAndDeleteEachXlsxCheckBox},
    };
    RunCases(cases, 62);
    return 0;
}
