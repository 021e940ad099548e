// The cell grid, the folder mapping, the control state of the UI layer and
// the regional settings taken at start-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/CellGrid.h"
#include "app/FileSystem.h"
#include "app/GridExcelImport.h"
#include "app/UserInterface.h"
#include "openxml/PackageFixture.h"
#include "platform/Exception.h"
#include "platform/ProcessLocale.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

using namespace zv;

// Checks the grid's storage, the mapping of Windows paths, radio buttons with their observer, and
// the texts an imported workbook gets under different locales. The grid tests build a TCellGrid,
// change it and read it back, so that lost, stale or shared cell data shows up. The folder and
// locale tests work on process-wide state: ScopedEnv sets environment variables for a block and
// puts the old values back. The locale must be installed after those variables are set and before
// the import, because the import forms the texts that the grid then returns.
TEST(CellGrid, CellsInsideAndOutside)
{
    TCellGrid grid;
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.RowCount(), 5);
    grid.SetColCount(3);
    grid.SetRowCount(100000);
    grid.SetCells(2, 99999, u"last");
    grid.SetCells(0, 0, u"first");
    EXPECT_EQ(grid.Cells(2, 99999), u"last");
    EXPECT_EQ(grid.Cells(1, 5), u"");
    // One step outside each edge of the 3 x 100000 grid, then a pair of huge indexes that would
    // overflow a careless offset calculation. Reading there gives an empty text, while writing
    // throws.
    for (auto [c, r] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 100000}, {INT32_MAX, INT32_MAX}}) {
        EXPECT_EQ(grid.Cells(c, r), u"");
        EXPECT_THROW(grid.SetCells(c, r, u"x"), EArgumentOutOfRangeException);
    }
    // The refused count leaves the grid as it was: the row count is still 100000 further down.
    EXPECT_THROW(grid.SetRowCount(-1), ERangeError);

    // Shrinking drops what lies outside; growing again shows it empty.
    grid.SetColCount(2);
    grid.SetColCount(3);
    // Column 2 was cut when the count went to 2, so its text must not come back with the column.
    EXPECT_EQ(grid.Cells(2, 99999), u"");
    EXPECT_EQ(grid.Cells(0, 0), u"first");

    // Clear empties the cells but keeps the dimensions.
    grid.Clear();
    EXPECT_EQ(grid.Cells(0, 0), u"");
    EXPECT_EQ(grid.RowCount(), 100000);
    EXPECT_EQ(grid.ColCount(), 3);
}

// Growing the grid, one line at a time as an import of pictures does, keeps
// all it holds; shrinking it past each item cuts it.
TEST(CellGrid, GrowingKeepsWhatShrinkingCuts)
{
    TCellGrid grid(2, 2);
    // Each pass makes the grid one line larger and fills its new corner (i, i). The node starts at
    // row i - 2 with span 3, so it ends exactly on the new last row and is not cut yet.
    for (int32_t i = 2; i <= 6; ++i) {
        grid.SetRowCount(i + 1);
        grid.SetColCount(i + 1);
        grid.SetCells(i, i, u"x");
        grid.MergeCells(0, i, 2, 1);
        grid.SetComment(i, i, u"note");
        grid.CreatePicture(1, i);
        grid.AddNode(i - 2, 3);
    }
    // Column 3 over rows 0 to 6; the merges made in the loop cover columns 0 and 1, so none
    // overlap.
    grid.MergeCells(3, 0, 1, 7);
    grid.SetFixedRows(6);
    // Setting the counts the grid already has must cut nothing, not even the six fixed rows, the
    // most that seven rows allow.
    grid.SetRowCount(7);
    grid.SetColCount(7);
    EXPECT_EQ(grid.Merges().size(), 6u);
    // The span is asked from a cell inside the merge, not from its top left one, and still gives
    // the whole merge.
    EXPECT_EQ(grid.CellSpan(1, 6).ColSpan, 2);
    EXPECT_EQ(grid.CellSpan(3, 6).RowSpan, 7);
    ASSERT_NE(grid.Appearance(), nullptr);
    EXPECT_EQ(grid.Appearance()->Pictures().size(), 5u);
    ASSERT_EQ(grid.Appearance()->Nodes().size(), 5u);
    EXPECT_EQ(grid.Appearance()->Nodes().back().Span, 3);
    EXPECT_EQ(grid.FixedRows(), 6);

    grid.SetRowCount(5);
    grid.SetColCount(4);
    // Fixed rows must stay below the row count, so 6 falls to 5 - 1 = 4.
    EXPECT_EQ(grid.FixedRows(), 4);
    EXPECT_EQ(grid.Cells(3, 3), u"x");
    EXPECT_EQ(grid.Cells(4, 4), u"");
    EXPECT_EQ(grid.Comment(3, 3), u"note");
    EXPECT_EQ(grid.Comment(4, 4), u"");
    // The pictures start in rows 2 to 6; those in rows 2, 3 and 4 remain.
    EXPECT_EQ(grid.Appearance()->Pictures().size(), 3u);
    // The merges in rows 2, 3 and 4 and the tall one in column 3.
    EXPECT_EQ(grid.Merges().size(), 4u);
    EXPECT_EQ(grid.CellSpan(3, 0).RowSpan, 5);  // cut at the edge
    ASSERT_EQ(grid.Appearance()->Nodes().size(), 5u);
    // The nodes start in rows 0 to 4, so all five stay, but the last one has only row 4 left of
    // its rows 4 to 6.
    EXPECT_EQ(grid.Appearance()->Nodes().back().Span, 1);
}

// Texts live in shared blocks, and cells of the same text share it: a text
// replaced, shortened, taken from the cell itself, turned into a number and
// back, or longer than a block, must read back whole, and no cell may see
// another's characters.
TEST(CellGrid, TextsReplacedAndKept)
{
    TCellGrid grid(4, 20000, 0, 0);
    const std::u16string longText(20000, u'L');
    grid.SetCells(3, 0, longText);
    // r % 7 gives seven different texts of 4 to 10 characters, each repeated over thousands of
    // rows.
    for (int32_t r = 1; r < 20000; ++r)
        grid.SetCells(0, r, u"row " + std::u16string(static_cast<size_t>(r % 7), u'x'));
    EXPECT_EQ(grid.Cells(3, 0), longText);
    for (int32_t r : {1, 6, 7, 4096, 19999})
        EXPECT_EQ(grid.Cells(0, r), u"row " + std::u16string(static_cast<size_t>(r % 7), u'x')) << r;

    // Row 6 goes from 10 characters to 5 and row 1 from 5 to 21; row 7 is the neighbour that must
    // not change.
    grid.SetCells(0, 6, u"short");
    grid.SetCells(0, 1, u"now longer than before");
    EXPECT_EQ(grid.Cells(0, 6), u"short");
    EXPECT_EQ(grid.Cells(0, 1), u"now longer than before");
    EXPECT_EQ(grid.Cells(0, 7), u"row ");
    // The new text is derived from the one it replaces.
    grid.SetCells(0, 1, grid.Cells(0, 1).substr(4));
    EXPECT_EQ(grid.Cells(0, 1), u"longer than before");

    // Cells of the same text share it; replacing one leaves the other.
    grid.SetCells(1, 3, u"same");
    grid.SetCells(2, 3, u"same");
    // "sa" is the beginning of the shared text, so writing it in place would also damage the cell
    // in column 2.
    grid.SetCells(1, 3, u"sa");
    EXPECT_EQ(grid.Cells(1, 3), u"sa");
    EXPECT_EQ(grid.Cells(2, 3), u"same");
    // Emptied again so that the two cells do not enter the count of visited texts below.
    grid.SetCells(1, 3, u"");
    grid.SetCells(2, 3, u"");

    // A number takes the place of the text: the cell then reads as empty text, and text written
    // later resets the number to 0.
    grid.SetFloats(0, 2, 2.5);
    EXPECT_EQ(grid.Cells(0, 2), u"");
    EXPECT_EQ(grid.CellNumber(0, 2), 2.5);
    grid.SetCells(0, 2, u"text again");
    EXPECT_EQ(grid.Cells(0, 2), u"text again");
    EXPECT_EQ(grid.CellNumber(0, 2), 0);
    EXPECT_EQ(grid.CellKind(0, 2), TGridCellKind::Text);
    grid.SetCells(0, 2, u"");
    int32_t visited = 0;
    grid.ForEachCellText([&](int32_t col, int32_t row, std::u16string_view text) {
        EXPECT_FALSE(col == 0 && row == 2);
        EXPECT_EQ(text, grid.Cells(col, row));
        ++visited;
    });
    // Rows 1 to 19999 of column 0 without the emptied row 2 make 19998, and the long text in
    // column 3 is one more.
    EXPECT_EQ(visited, 19999);

    grid.Clear();
    grid.ReserveCells(3);
    grid.SetCells(1, 1, u"after clear");
    EXPECT_EQ(grid.Cells(1, 1), u"after clear");
    // The long text was here before Clear; reserving room and writing another cell must not bring
    // it back.
    EXPECT_EQ(grid.Cells(3, 0), u"");
}

TEST(CellGrid, FixedCountsStayBelowTheCounts)
{
    TCellGrid grid(5, 5, 1, 1);
    EXPECT_THROW(grid.SetFixedRows(5), ERangeError);
    grid.SetFixedRows(4);
    // Two rows leave room for one fixed row, so the 4 is lowered instead of the call failing.
    grid.SetRowCount(2);
    EXPECT_EQ(grid.FixedRows(), 1);
    grid.SetColCount(0);
    // With no columns the fixed count stops at 0 and does not become -1.
    EXPECT_EQ(grid.FixedCols(), 0);
}

namespace {

// Sets an environment variable for the life of the object and then restores it. Objects for the
// same variable must be nested, as the inner one restores what the outer one set.
class ScopedEnv {
public:
    // A null value removes the variable.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied, since the pointer from getenv may no longer hold it after
        // setenv.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* name_;
    // Empty means the variable was not set, which differs from being set to an empty text.
    std::optional<std::string> old_;
};

} // namespace

TEST(Folders, WindowsPathsMapToTheUserConfigFolder)
{
    ScopedEnv home("HOME", "/home/ann");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg/");
        // The public folder is matched without regard to case, and the slash at the end of "/cfg/"
        // is not doubled.
        EXPECT_EQ(MapWindowsPath(u"c:\\Users\\Public\\Veltrane\\SPSS-pathkon.dat"), u"/cfg/Veltrane/SPSS-pathkon.dat");
        EXPECT_EQ(MapWindowsPath(u"c:\\Users\\public\\Veltrane"), u"/cfg/Veltrane");
        EXPECT_EQ(MapWindowsPath(u"C:\\USERS\\PUBLIC"), u"/cfg");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/cfg"); // ignored: must be absolute
        EXPECT_EQ(MapWindowsPath(u"c:\\Users\\Public\\Veltrane"), u"/home/ann/.config/Veltrane");
    }
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(UserConfigFolder(), u"/home/ann/.config");
    EXPECT_EQ(MapWindowsPath(u"HTML\\index.html"), u"HTML/index.html");
    // The match must end at a folder boundary: PublicX only gets its separators turned.
    EXPECT_EQ(MapWindowsPath(u"c:\\Users\\PublicX\\a"), u"c:/Users/PublicX/a");
    EXPECT_EQ(ExtractFileDir(u"/a/b/c.xls"), u"/a/b");
    EXPECT_EQ(ExtractFileDir(u"c.xls"), u"");
}

TEST(Controls, RadioGroupAndObserver)
{
    struct Recorder : IControlObserver {
        std::vector<std::u16string> Changed, Repainted;
        void ControlChanged(const TControl& c) override { Changed.push_back(c.Name()); }
        void RepaintNow(const TControl& c) override { Repainted.push_back(c.Name()); }
    } recorder;
    TRadioButton a(u"a"), b(u"b");
    a.SetGroup({&a, &b});
    b.SetGroup({&a, &b});
    int clicks = 0;
    b.OnClick = [&] { ++clicks; };
    // Only the first button reports to the recorder; changes of the second are not recorded.
    a.SetObserver(&recorder);
    a.SetChecked(true);
    b.Click();
    // Clicking a button that is already checked raises no second OnClick.
    b.Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b.Checked());
    EXPECT_FALSE(a.Checked());
    a.SetText(u"x");
    a.SetText(u"x");
    a.Repaint();
    // Three changes: checked, unchecked by the click on the other button, and the first SetText.
    // Setting the same text again reports nothing.
    EXPECT_EQ(recorder.Changed, (std::vector<std::u16string>{u"a", u"a", u"a"}));
    EXPECT_EQ(recorder.Repainted, std::vector<std::u16string>{u"a"});
}

namespace {

// 2020-01-01 18:00 in format 14, format 22, the system long date and the
// system time as the spreadsheet application writes them, and 1234.5 in "0.00".
std::vector<uint8_t> SystemFormatsWorkbook()
{
    // The s attribute is a 0-based index into cellXfs below, so s="3" picks format 164. In
    // 43831.75 the whole part is the day and .75 of a day is 18:00.
    const std::string cells[] = {"<c r=\"A1\" s=\"1\"><v>43831.75</v></c>", "<c r=\"A2\" s=\"2\"><v>43831.75</v></c>",
                                 "<c r=\"A3\" s=\"3\"><v>43831.75</v></c>", "<c r=\"A4\" s=\"4\"><v>43831.75</v></c>",
                                 "<c r=\"A5\" s=\"5\"><v>1234.5</v></c>"};
    std::string rows;
    for (int i = 0; i < 5; ++i)
        rows += "<row r=\"" + std::to_string(i + 1) + "\">" + cells[i] + "</row>";
    return test::TPackageBuilder()
        .Workbook("<sheetData>" + rows + "</sheetData>",
                  "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"[$-F800]dddd\\,\\ mmmm\\ dd\\,\\ yyyy\"/>"
                  "<numFmt numFmtId=\"165\" formatCode=\"[$-F400]h:mm:ss\\ AM/PM\"/></numFmts>"
                  "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
                  "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"22\"/>"
                  "<xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"2\"/></cellXfs>")
        .Build();
}

// The programs' start-up road under the given environment (the locale
// variables it does not name unset), then the workbook through the
// conversion's import: the texts of A1:A5.
std::vector<std::u16string> TextsAtStartUp(const char* lang, const char* numeric = nullptr)
{
    // LC_ALL and LC_TIME take precedence over LANG, so values from the machine running the test
    // would hide the language under test.
    ScopedEnv all("LC_ALL", nullptr), time("LC_TIME", nullptr), numbers("LC_NUMERIC", numeric), language("LANG", lang);
    const TZuraVezFormatSettings before = GetFormatSettings();
    InstallProcessFormatSettings();
    TCellGrid grid;
    TXlsFile file;
    TMemoryStream stream(SystemFormatsWorkbook());
    file.OpenFromStream(stream);
    vf::TWorkbookGridImport import;
    import.Component().SetCellGrid(&grid);
    import.Component().ImportFile(file);
    // The settings are process-wide, so they are put back for the tests that follow. The grid is
    // read only afterwards, as its texts were already formed by the import.
    SetDefaultFormatSettings(before);
    std::vector<std::u16string> texts;
    for (int32_t row = 0; row < 5; ++row)
        texts.push_back(grid.Cells(0, row));
    return texts;
}

} // namespace

TEST(ProcessLocale, StartUpTakesTheUsersLocaleThroughIcu)
{
    struct Case {
        const char* Lang;
        const char* Numeric;
        std::vector<std::u16string> Texts;
    };
    // Expected for "C" and "POSIX", for an unknown locale and for none at all.
    const std::vector<std::u16string> enUS = {u"1/1/2020", u"1/1/2020 18:00", u"Wednesday, January 1, 2020",
                                              u"6:00:00 PM", u"1234.50"};
    for (const Case& c : std::vector<Case>{
             {"de_DE.UTF-8", nullptr,
              {u"01.01.2020", u"01.01.2020 18:00", u"Mittwoch, 1. Januar 2020", u"18:00:00", u"1234,50"}},
             {"fr_FR.UTF-8", nullptr,
              {u"01/01/2020", u"01/01/2020 18:00", u"mercredi 1 janvier 2020", u"18:00:00", u"1234,50"}},
             // Numbers may follow a locale of their own.
             {"de_DE.UTF-8", "C",
              {u"01.01.2020", u"01.01.2020 18:00", u"Mittwoch, 1. Januar 2020", u"18:00:00", u"1234.50"}},
             {"C", nullptr, enUS},
             {"POSIX", nullptr, enUS},
             {"xx_NOWHERE.UTF-8", nullptr, enUS},
             {nullptr, nullptr, enUS}}) {
        // A null pointer must not reach std::string, hence the substitutes.
        SCOPED_TRACE(std::string(c.Lang ? c.Lang : "(none)") + " " + (c.Numeric ? c.Numeric : ""));
        EXPECT_EQ(TextsAtStartUp(c.Lang, c.Numeric), c.Texts);
    }
    // The culture's name and locale id come along.
    ScopedEnv all("LC_ALL", "de_DE.UTF-8");
    // LC_ALL alone decides here, whatever LANG holds.
    const TZuraVezFormatSettings german = ProcessFormatSettings();
    EXPECT_EQ(german.LocaleName(), u"de-DE");
    EXPECT_EQ(german.GetLocaleId(), 1031);
    EXPECT_EQ(german.Settings().LongMonthNames[0], u"Januar");
    EXPECT_EQ(german.Settings().CurrencyString, u"\u20AC");
}
