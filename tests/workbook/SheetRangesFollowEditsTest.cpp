// The sheet's other ranges under range edits: protected ranges follow their
// cells whatever file they were read from, and a copy of the sheet keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "WorkbookFixtures.h"
#include "formulas/StructRefToken.h"
#include "model/Sheet.h"
#include "model/SheetView.h"
#include "model/XlsxTables.h"
#include "openxml/PackageFixture.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/EditTestSupport.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using test::R;

// The tests put protected ranges, a selection, tables, outline levels or frozen panes on a sheet,
// insert, delete or move cells, and check where everything ends up. Helpers write the state as
// short text, so a case is a name, an edit and the text expected after it. The table-driven tests
// give each case a fresh workbook, so no edit affects the next case. One test makes random edits
// instead and uses hyperlinks on the same cells as its reference. The last reads protected ranges
// from both file formats and also follows them into copied sheets.
TProtectedRange Protected(const std::u16string& name, std::vector<TXlsCellRange> ranges)
{
    TProtectedRange p;
    p.Name = name;
    p.Ranges = std::move(ranges);
    return p;
}

// Written as top,left:bottom,right, so B3:C4 gives "3,2:4,3", the form used in the expected texts.
std::string CellsText(const TXlsCellRange& r)
{
    return std::to_string(r.Top) + "," + std::to_string(r.Left) + ":" + std::to_string(r.Bottom) + "," +
           std::to_string(r.Right);
}

// Every protected range of the active sheet: its name and its ranges (1-based).
std::string ProtectedText(const TXlsFile& file)
{
    std::string out;
    for (int32_t i = 1; i <= file.GetProtectedRangeCount(); ++i) {
        const TProtectedRange p = file.GetProtectedRange(i);
        out += Utf16ToUtf8(p.Name);
        for (const TXlsCellRange& r : p.Ranges)
            out += " " + CellsText(r);
        // The separator follows the last range too, so expected texts end in "; " and a sheet
        // without protected ranges gives an empty string.
        out += "; ";
    }
    return out;
}

// "In" on B3:C4, "Two" on E10 and G1:G2, "Row" on all of row 1.
void AddThreeProtected(TXlsFile& file)
{
    file.AddProtectedRange(Protected(u"In", {R(3, 2, 4, 3)}));
    file.AddProtectedRange(Protected(u"Two", {R(10, 5, 10, 5), R(1, 7, 2, 7)}));
    // The range already spans all 16384 columns, so a column insert has no room to widen it and
    // its text must stay the same.
    file.AddProtectedRange(Protected(u"Row", {R(1, 1, 1, 16384)}));
}

TEST(SheetRangesFollowEdits, ProtectedRangesFollowTheirCells)
{
    // The edits are lambdas without captures, which convert to plain function pointers; an edit
    // can therefore work only on the file it is handed.
    struct TCase {
        const char* What;
        void (*Edit)(TXlsFile&);
        const char* After;
    };
    // In the row and column modes only the rows or columns of the edited range count. Inserting
    // rows 2 to 3 moves B3:C4 to rows 5 to 6, but G1:G2 starts above the insert and ends inside
    // it, so it grows to rows 1 to 4. The move to row 9, column 4 covers rows 9 to 10 and columns
    // 4 to 6, which removes E10 and leaves G1:G2. Deleting with NoneDown only clears the cells and
    // keeps the protection.
    const TCase cases[] = {
        {"rows inserted above", [](TXlsFile& f) { f.InsertAndCopyRange(R(2, 1, 3, 1), TFlxInsertMode::ShiftRowDown); },
         "In 5,2:6,3; Two 12,5:12,5 1,7:4,7; Row 1,1:1,16384; "},
        {"a column inserted inside", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 3, 1, 3), TFlxInsertMode::ShiftColRight); },
         "In 3,2:4,4; Two 10,6:10,6 1,8:2,8; Row 1,1:1,16384; "},
        {"rows of one range deleted", [](TXlsFile& f) { f.DeleteRange(R(3, 1, 4, 1), TFlxInsertMode::ShiftRowDown); },
         "Two 8,5:8,5 1,7:2,7; Row 1,1:1,16384; "},
        {"one of two ranges deleted", [](TXlsFile& f) { f.DeleteRange(R(10, 5, 10, 5), TFlxInsertMode::ShiftRangeRight); },
         "In 3,2:4,3; Two 1,7:2,7; Row 1,1:1,16384; "},
        {"moved", [](TXlsFile& f) { f.MoveRange(R(3, 2, 4, 3), 20, 6, TFlxInsertMode::NoneDown); },
         "In 20,6:21,7; Two 10,5:10,5 1,7:2,7; Row 1,1:1,16384; "},
        {"overwritten by a move", [](TXlsFile& f) { f.MoveRange(R(30, 4, 31, 6), 9, 4, TFlxInsertMode::NoneDown); },
         "In 3,2:4,3; Two 1,7:2,7; Row 1,1:1,16384; "},
        {"cells shifted down beside them", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 8, 5, 9), TFlxInsertMode::ShiftRangeDown); },
         "In 3,2:4,3; Two 10,5:10,5 1,7:2,7; Row 1,1:1,16384; "},
        {"cells cleared", [](TXlsFile& f) { f.DeleteRange(R(3, 2, 4, 3), TFlxInsertMode::NoneDown); },
         "In 3,2:4,3; Two 10,5:10,5 1,7:2,7; Row 1,1:1,16384; "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TXlsFile file;
        file.NewFile(1);
        AddThreeProtected(file);
        c.Edit(file);
        EXPECT_EQ(ProtectedText(file), c.After);
        // A name freed by a range that went can be given again; the others stay taken.
        if (std::string(c.After).find("In ") == std::string::npos) {
            // Only the case that deletes rows 3 to 4 gets here: "In" had a single range, so losing
            // it removes the whole entry and frees the name.
            EXPECT_NO_THROW(file.AddProtectedRange(Protected(u"In", {R(1, 1, 1, 1)})));
        }
        // "Row" survives every case, and names are compared without regard to case, so "row" must
        // be refused.
        EXPECT_ANY_THROW(file.AddProtectedRange(Protected(u"row", {R(1, 1, 1, 1)})));
    }
}

// Many ranges (the edits then find them by place) follow the edits as
// hyperlinks on the same cells do.
TEST(SheetRangesFollowEdits, ManyProtectedRangesFollowAsHyperlinks)
{
    // The fixed seed, with a plain remainder in place of a library distribution, gives the same
    // sequence on every platform, so a failing step can be repeated by its number.
    std::mt19937 rng(4242);
    const auto pick = [&rng](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    TXlsFile file;
    file.NewFile(1);
    THyperLink link;
    link.Text = u"https://example.com/";
    for (int32_t i = 0; i < 60; ++i) {
        const int32_t top = 1 + pick(40);
        const int32_t left = 1 + pick(10);
        const int32_t rows = pick(3);
        const int32_t cols = pick(3);
        const TXlsCellRange r = R(top, left, top + rows, left + cols);
        // The number keeps the names apart, since a name already taken is refused. The same
        // rectangle then goes to a hyperlink, which makes the two sets equal at the start.
        file.AddProtectedRange(Protected(u"Input " + Utf8ToUtf16(std::to_string(i)), {r}));
        file.AddHyperlink(r, link);
    }
    // The two lists may keep their entries in different orders, so only the sorted rectangles are
    // compared; duplicates still count.
    const auto sortedRects = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    for (int32_t step = 0; step < 150; ++step) {
        const int32_t top = 1 + pick(45);
        const int32_t left = 1 + pick(12);
        const int32_t rows = pick(3);
        const int32_t cols = pick(3);
        const TXlsCellRange range = R(top, left, top + rows, left + cols);
        const TFlxInsertMode modes[] = {TFlxInsertMode::ShiftRowDown, TFlxInsertMode::ShiftColRight,
                                        TFlxInsertMode::ShiftRangeDown, TFlxInsertMode::ShiftRangeRight};
        const TFlxInsertMode mode = modes[pick(4)];
        const int32_t kind = pick(3);
        const int32_t row = 1 + pick(45);
        const int32_t col = 1 + pick(12);
        // All the draws of a step are made before the branch, so the random sequence is the same
        // whichever edit is chosen or refused.
        const bool plainMove = pick(2) == 0;
        try {
            if (kind == 0)
                file.MoveRange(range, row, col, plainMove ? TFlxInsertMode::NoneDown : mode);
            else if (kind == 1)
                file.InsertAndCopyRange(range, mode);
            else
                file.DeleteRange(range, mode);
        } catch (const std::exception&) {
            // A shifting move that would cut its range: refused before anything changes.
        }
        // The comparison also runs after a refused edit, so a refusal that had changed one kind of
        // range and not the other would show here.
        std::vector<std::string> links, protectedCells;
        for (int32_t i = 1; i <= file.GetHyperlinkCount(); ++i)
            links.push_back(CellsText(file.GetHyperlinkRange(i)));
        for (int32_t i = 1; i <= file.GetProtectedRangeCount(); ++i)
            for (const TXlsCellRange& r : file.GetProtectedRange(i).Ranges)
                protectedCells.push_back(CellsText(r));
        ASSERT_EQ(sortedRects(protectedCells), sortedRects(links)) << "step " << step;
    }
    // Some ranges must be left and some must be gone. Otherwise the steps could have compared
    // empty lists, or never have tested a removal.
    EXPECT_GT(file.GetProtectedRangeCount(), 0);
    EXPECT_LT(file.GetProtectedRangeCount(), 60);
}

// The selected ranges of the current pane and its active cell (1-based).
std::string SelectionText(const TXlsFile& file)
{
    std::string out;
    for (const TXlsCellRange& r : file.GetSelection())
        out += CellsText(r) + " ";
    // The active cell belongs to a pane, so the current pane is looked up first. Without an active
    // cell the text has no "@" part; with one it reads like "5,2:6,3 2,5:2,5 @6,3".
    TWindow& window = *file.ActiveSheet().Window;
    const auto active = window.Selection.GetActiveCell(TSheetViewRecords(window).CurrentPane());
    if (active)
        out += "@" + std::to_string(active->first) + "," + std::to_string(active->second);
    return out;
}

// A selection behaves differently from a protected range when its cells go: it shrinks or stays
// where it is, but is not dropped.
TEST(SheetRangesFollowEdits, TheSelectionFollowsItsCells)
{
    struct TCase {
        const char* What;
        void (*Edit)(TXlsFile&);
        const char* After;
    };
    // B5:C6 and E2 selected, the cursor on C6.
    const TCase cases[] = {
        {"rows inserted above", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 1, 2, 1), TFlxInsertMode::ShiftRowDown); },
         "7,2:8,3 4,5:4,5 @8,3"},
        {"a column inserted inside", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 3, 1, 3), TFlxInsertMode::ShiftColRight); },
         "5,2:6,4 2,6:2,6 @6,4"},
        {"the cursor's row deleted", [](TXlsFile& f) { f.DeleteRange(R(6, 1, 6, 1), TFlxInsertMode::ShiftRowDown); },
         "5,2:5,3 2,5:2,5 @5,3"},
        {"the selected rows deleted", [](TXlsFile& f) { f.DeleteRange(R(4, 1, 6, 1), TFlxInsertMode::ShiftRowDown); },
         "5,2:6,3 2,5:2,5 @6,3"},
        {"moved", [](TXlsFile& f) { f.MoveRange(R(5, 2, 6, 3), 20, 6, TFlxInsertMode::NoneDown); },
         "20,6:21,7 2,5:2,5 @21,7"},
        {"the cursor's cell moved out", [](TXlsFile& f) { f.MoveRange(R(6, 3, 6, 3), 30, 1, TFlxInsertMode::NoneDown); },
         "5,2:6,3 2,5:2,5 @6,3"},
        {"cells beside shifted", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 8, 5, 9), TFlxInsertMode::ShiftRangeDown); },
         "5,2:6,3 2,5:2,5 @6,3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TXlsFile file;
        file.NewFile(1);
        TWindow& window = *file.ActiveSheet().Window;
        // The ranges are 1-based but the cursor is given 0-based: 5, 2 is row 6, column 3, which
        // is C6.
        window.Selection.SetSelection(TSheetViewRecords(window).CurrentPane(), {R(5, 2, 6, 3), R(2, 5, 2, 5)}, 5, 2, 0);
        c.Edit(file);
        EXPECT_EQ(SelectionText(file), c.After);
    }
}

// The table named, as formulas see it: its range (1-based) and columns;
// "none" when there is no such table.
std::string TableText(const TXlsFile& file, std::u16string_view name)
{
    // The lookup goes by name across the workbook, so the text does not depend on which sheet is
    // active.
    const std::optional<TTableDefinition> t = file.GetTable(name);
    if (!t)
        return "none";
    std::string out = CellsText(t->Range);
    for (int32_t i = 0; i < t->GetColumnCount(); ++i)
        out += " " + Utf16ToUtf8(t->GetColumn(i).Name);
    // The table's own filter covers its rows.
    const TSheet& sheet = file.SheetAt(file.GetTableSheet(name));
    // The definition above does not give the filter's cells, so they are read from the sheet's own
    // table record. That range is 0-based, and Inc makes it comparable with the table's range. A
    // table without a filter gets no "filter" part.
    for (int32_t i = 0; i < sheet.XlsxTableList.Count(); ++i)
        if (const TXlsxTable& table = sheet.XlsxTableList.GetItem(i); table.DisplayName == name && table.AutoFilter)
            out += " filter " + CellsText(table.AutoFilter->Range.Inc());
    return out;
}

// Data on B2:D5 with a header row and a filter: added to a new book, or
// read from an .xlsx package (kept in stream).
void OpenTableBook(TXlsFile& file, bool added, std::unique_ptr<TMemoryStream>& stream)
{
    if (added) {
        file.NewFile(1);
        // This definition and the package below must describe the same table, B2:D5 with the same
        // three columns and a filter, because the test expects one text for both.
        TTableDefinition d;
        d.Name = u"Data";
        d.Range = R(2, 2, 5, 4);
        d.HasAutoFilter = true;
        d.AddColumn({u"Item", 1});
        d.AddColumn({u"Amount", 2});
        d.AddColumn({u"Note", 3});
        file.AddTable(d);
        return;
    }
    test::TPackageBuilder package;
    package.Workbook("<sheetData/><tableParts count=\"1\"><tablePart r:id=\"rT\"/></tableParts>")
        .Rel("/xl/worksheets/sheet1.xml", {"rT", test::RelBase + "table", "../tables/table1.xml"})
        .Part("/xl/tables/table1.xml",
              "<table xmlns=\"" + test::MainNs + "\" id=\"1\" name=\"Data\" displayName=\"Data\" ref=\"B2:D5\">"
              "<autoFilter ref=\"B2:D5\"/><tableColumns count=\"3\"><tableColumn id=\"1\" name=\"Item\"/>"
              "<tableColumn id=\"2\" name=\"Amount\"/><tableColumn id=\"3\" name=\"Note\"/></tableColumns></table>",
              "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml");
    // The caller owns the stream, so the package's bytes remain after this function returns and
    // the file can still be edited.
    stream = std::make_unique<TMemoryStream>(package.Build());
    file.OpenStream(*stream, 0);
}

TEST(SheetRangesFollowEdits, TablesFollowTheirCells)
{
    // After is the text of the table "Data" alone, or "none" when the edit must remove it.
    struct TCase {
        const char* What;
        void (*Edit)(TXlsFile&);
        const char* After;
    };
    // Two rows inserted at row 4 fall inside rows 2 to 5 and stretch them to 2 to 7, but a row
    // inserted at 6, just below the last one, does not extend the table. Two columns inserted at
    // column 3 get the made-up names Column1 and Column2. A shift of column 2 alone would tear the
    // table apart, so the table keeps its place. In every case that keeps the table, the filter
    // has to match its range.
    const TCase cases[] = {
        {"a row inserted above", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown); },
         "3,2:6,4 Item Amount Note filter 3,2:6,4"},
        {"rows inserted inside", [](TXlsFile& f) { f.InsertAndCopyRange(R(4, 1, 5, 1), TFlxInsertMode::ShiftRowDown); },
         "2,2:7,4 Item Amount Note filter 2,2:7,4"},
        {"a row inserted below", [](TXlsFile& f) { f.InsertAndCopyRange(R(6, 1, 6, 1), TFlxInsertMode::ShiftRowDown); },
         "2,2:5,4 Item Amount Note filter 2,2:5,4"},
        {"columns inserted inside", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 3, 1, 4), TFlxInsertMode::ShiftColRight); },
         "2,2:5,6 Item Column1 Column2 Amount Note filter 2,2:5,6"},
        {"a column deleted", [](TXlsFile& f) { f.DeleteRange(R(1, 3, 1, 3), TFlxInsertMode::ShiftColRight); },
         "2,2:5,3 Item Note filter 2,2:5,3"},
        {"data rows deleted", [](TXlsFile& f) { f.DeleteRange(R(4, 1, 5, 1), TFlxInsertMode::ShiftRowDown); },
         "2,2:3,4 Item Amount Note filter 2,2:3,4"},
        {"every row deleted", [](TXlsFile& f) { f.DeleteRange(R(1, 1, 6, 1), TFlxInsertMode::ShiftRowDown); }, "none"},
        {"moved", [](TXlsFile& f) { f.MoveRange(R(2, 2, 5, 4), 10, 6, TFlxInsertMode::NoneDown); },
         "10,6:13,8 Item Amount Note filter 10,6:13,8"},
        {"cells shifted under part of it", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 2, 1, 2), TFlxInsertMode::ShiftRangeDown); },
         "2,2:5,4 Item Amount Note filter 2,2:5,4"},
    };
    // Among many tables the edits find theirs by place.
    for (const int32_t others : {0, 12}) {
        // A table added in code and one read from a package have to react alike to the same edits.
        for (const bool added : {true, false}) {
            for (const TCase& c : cases) {
                SCOPED_TRACE(std::string(added ? "added: " : "xlsx: ") + c.What + " among " + std::to_string(others));
                TXlsFile file;
                std::unique_ptr<TMemoryStream> stream;
                OpenTableBook(file, added, stream);
                for (int32_t i = 0; i < others; ++i) {
                    TTableDefinition d;
                    d.Name = u"Far";
                    // Each table takes two rows with a free row after it, from rows 100 to 101 up
                    // to 133 to 134, in column 20. The edits may shift them but not delete them or
                    // run into them.
                    d.Range = R(100 + 3 * i, 20, 101 + 3 * i, 20);
                    file.AddTable(d);
                }
                // Checks the starting text first, so a failure after the edit is due to the edit
                // and not to the way the table was made.
                ASSERT_EQ(TableText(file, u"Data"), "2,2:5,4 Item Amount Note filter 2,2:5,4");
                c.Edit(file);
                EXPECT_EQ(TableText(file, u"Data"), c.After);
                // All the far tables are given the same name, yet each must count as a table of
                // its own, and the edit may remove only "Data".
                EXPECT_EQ(file.GetSheetTableCount(), others + (std::string(c.After) == "none" ? 0 : 1));
                // The workbook finds the table at its cells.
                if (const std::optional<TTableDefinition> t = file.GetTable(u"Data")) {
                    // The bottom right cell is asked for because it moves with every change of
                    // size or place, so an old range kept for lookups would miss it.
                    EXPECT_EQ(file.GetTableNameAt(1, t->Range.Bottom, t->Range.Right), u"Data");
                }
            }
        }
    }
}

// Outline levels live on the rows and columns: whole rows and columns
// inserted, deleted or moved take theirs along.
TEST(SheetRangesFollowEdits, OutlineLevelsGoWithTheirRowsAndColumns)
{
    TXlsFile file;
    file.NewFile(1);
    // Rows 3 to 4 get level 2 and column 2 gets level 1.
    file.SetRowOutlineLevel(3, 4, 2);
    file.SetColOutlineLevel(2, 2, 1);
    // Writes one digit for each of rows 1 to 8, a space, then one for each of columns 1 to 5.
    const auto levels = [&file] {
        std::string out;
        for (int32_t r = 1; r <= 8; ++r)
            out += std::to_string(file.GetRowOutlineLevel(r));
        out += " ";
        for (int32_t c = 1; c <= 5; ++c)
            out += std::to_string(file.GetColOutlineLevel(c));
        return out;
    };
    ASSERT_EQ(levels(), "00220000 01000");
    // The two new rows push the level 2 rows to 5 and 6, and the new column pushes column 2 to 3.
    // The inserted lines copy lines of level 0.
    file.InsertAndCopyRange(R(1, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftColRight);
    EXPECT_EQ(levels(), "00002200 00100");
    // Row 5 takes its level with it and row 6 moves up into its place, so a single 2 remains.
    // Column 2 has no level, so deleting it only brings column 3 back to 2.
    file.DeleteRange(R(5, 1, 5, 1), TFlxInsertMode::ShiftRowDown);
    file.DeleteRange(R(1, 2, 1, 2), TFlxInsertMode::ShiftColRight);
    EXPECT_EQ(levels(), "00002000 01000");
    // The range covers all 1048576 rows, which makes it a whole column; its level goes to column 4
    // and column 2 is left at 0.
    file.MoveRange(R(1, 2, 1048576, 2), 1, 4, TFlxInsertMode::NoneRight);
    EXPECT_EQ(levels(), "00002000 00010");
}

// Frozen rows and columns keep the same lines frozen when whole lines are
// inserted or deleted among them; the edits past the split leave it.
TEST(SheetRangesFollowEdits, FrozenPanesKeepTheirLines)
{
    struct TCase {
        const char* What;
        void (*Edit)(TXlsFile&);
        int32_t Row, Col;  // the first cell below and right of the frozen panes
    };
    // The panes start with rows 1 to 3 and columns 1 to 2 frozen, so the first free cell is at row
    // 4, column 3. A row inserted at 2 makes that row 5, but one inserted at 4 is already past the
    // split. Deleting all three frozen rows gives row 1, meaning no row is frozen, while the
    // columns stay frozen. Shifting single cells inserts no whole line, so the split keeps its
    // place.
    const TCase cases[] = {
        {"a row inserted among them", [](TXlsFile& f) { f.InsertAndCopyRange(R(2, 1, 2, 1), TFlxInsertMode::ShiftRowDown); }, 5, 3},
        {"a row inserted below", [](TXlsFile& f) { f.InsertAndCopyRange(R(4, 1, 4, 1), TFlxInsertMode::ShiftRowDown); }, 4, 3},
        {"a column deleted among them", [](TXlsFile& f) { f.DeleteRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftColRight); }, 4, 2},
        {"every frozen row deleted", [](TXlsFile& f) { f.DeleteRange(R(1, 1, 3, 1), TFlxInsertMode::ShiftRowDown); }, 1, 3},
        {"cells shifted down", [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRangeDown); }, 4, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TXlsFile file;
        file.NewFile(1);
        file.FreezePanes(TCellAddress::Create(4, 3));
        c.Edit(file);
        // Both numbers are checked in every case, so an edit to rows must also leave the column
        // split alone.
        const TCellAddress frozen = file.GetFrozenCell();
        EXPECT_EQ(frozen.Row(), c.Row);
        EXPECT_EQ(frozen.Col(), c.Col);
    }
}

// A protected-range FEAT: ranges as (first row, last row, first col, last col), 0-based.
test::TRec ProtectedFeat(const std::vector<std::array<unsigned, 4>>& ranges, const std::string& name)
{
    // The record number opens the body and also labels the record. The count has to equal the
    // number of ranges that follow, at eight bytes each.
    test::Bytes b;
    b.u16(0x0868).zeros(10).u16(2).zeros(5).u16(static_cast<unsigned>(ranges.size())).zeros(6);
    for (const auto& r : ranges)
        b.u16(r[0]).u16(r[1]).u16(r[2]).u16(r[3]);
    // The name goes out as its length, a zero byte and then its characters, so it should hold only
    // characters that fit in one byte.
    b.u32(0).u32(0).u16(static_cast<unsigned>(name.size())).u8(0).chars(name);
    return {0x0868, b.v};
}

// Read from either format, the ranges follow; a copy of the sheet, in its
// book or another, keeps them where they are.
TEST(SheetRangesFollowEdits, LoadedProtectedRangesFollowAndAreCopied)
{
    test::TBiff8Book book = test::SimpleBook({"Sheet1"});
    // The record is 0-based: rows 2 to 3 and columns 1 to 2 are B3:C4, and 9, 4 is E10. These are
    // the cells the package below names in its sqref, so both files must give the same text.
    test::AddToSheet(book, 0, ProtectedFeat({{2, 3, 1, 2}, {9, 9, 4, 4}}, "In"));
    TMemoryStream biff(test::CompoundFile({{u"Workbook", book.Build()}}));
    test::TPackageBuilder package;
    package.Workbook("<sheetData/><protectedRanges><protectedRange sqref=\"B3:C4 E10\" name=\"In\"/>"
                     "</protectedRanges>");
    TMemoryStream xlsx(package.Build());
    // Both formats go through the same steps, so a difference in how the ranges were loaded would
    // show as a difference after the edits.
    for (TMemoryStream* stream : {&biff, &xlsx}) {
        SCOPED_TRACE(stream == &biff ? "xls" : "xlsx");
        TXlsFile file;
        file.OpenStream(*stream, 0);
        ASSERT_EQ(ProtectedText(file), "In 3,2:4,3 10,5:10,5; ");
        file.InsertAndCopyRange(R(1, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
        // The two inserted rows took E10 to E12, so this deletes exactly the second range and
        // leaves the first in the entry.
        file.DeleteRange(R(12, 5, 12, 5), TFlxInsertMode::ShiftRangeDown);
        EXPECT_EQ(ProtectedText(file), "In 5,2:6,3; ");

        // The copy becomes sheet 2. It is made after the edits, so it has to carry the ranges as
        // they are now and not as the file had them.
        file.InsertAndCopySheets(1, 2, 1);
        file.SetActiveSheetIndex(2);
        EXPECT_EQ(ProtectedText(file), "In 5,2:6,3; ");
        TXlsFile other;
        other.NewFile(1);
        other.SetActiveSheetName(u"Other");
        // The copied sheet goes in at position 1, ahead of "Other", so index 1 is the one to
        // activate.
        other.CopySheetsFromFile({1}, 1, &file);
        other.SetActiveSheetIndex(1);
        EXPECT_EQ(ProtectedText(other), "In 5,2:6,3; ");
        // The copy's ranges follow its own edits alone.
        other.MoveRange(R(5, 2, 6, 3), 1, 1, TFlxInsertMode::NoneDown);
        EXPECT_EQ(ProtectedText(other), "In 1,1:2,2; ");
        // Back on the source sheet, the range must still be at 5,2:6,3; had the copy shared its
        // ranges, the move to 1,1:2,2 would show here.
        file.SetActiveSheetIndex(1);
        EXPECT_EQ(ProtectedText(file), "In 5,2:6,3; ");
    }
}

} // namespace
} // namespace zv
