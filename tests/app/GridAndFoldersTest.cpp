// The cell grid, the folder mapping and the control state of the UI layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "app/CellGrid.h"
#include "platform/Exception.h"
#include "app/FileSystem.h"
#include "platform/ProcessLocale.h"
#include "app/UserInterface.h"

using namespace zv;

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
    for (auto [c, r] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 100000}, {INT32_MAX, INT32_MAX}}) {
        EXPECT_EQ(grid.Cells(c, r), u"");
        EXPECT_THROW(grid.SetCells(c, r, u"x"), EArgumentOutOfRangeException);
    }
    EXPECT_THROW(grid.SetRowCount(-1), ERangeError);

    // Shrinking drops what lies outside; growing again shows it empty.
    grid.SetColCount(2);
    grid.SetColCount(3);
    EXPECT_EQ(grid.Cells(2, 99999), u"");
    EXPECT_EQ(grid.Cells(0, 0), u"first");

    grid.Clear();
    EXPECT_EQ(grid.Cells(0, 0), u"");
    EXPECT_EQ(grid.RowCount(), 100000);
    EXPECT_EQ(grid.ColCount(), 3);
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
    for (int32_t r = 1; r < 20000; ++r)
        grid.SetCells(0, r, u"row " + std::u16string(static_cast<size_t>(r % 7), u'x'));
    EXPECT_EQ(grid.Cells(3, 0), longText);
    for (int32_t r : {1, 6, 7, 4096, 19999})
        EXPECT_EQ(grid.Cells(0, r), u"row " + std::u16string(static_cast<size_t>(r % 7), u'x')) << r;

    grid.SetCells(0, 6, u"short");
    grid.SetCells(0, 1, u"now longer than before");
    EXPECT_EQ(grid.Cells(0, 6), u"short");
    EXPECT_EQ(grid.Cells(0, 1), u"now longer than before");
    EXPECT_EQ(grid.Cells(0, 7), u"row ");
    grid.SetCells(0, 1, grid.Cells(0, 1).substr(4));
    EXPECT_EQ(grid.Cells(0, 1), u"longer than before");

    // Cells of the same text share it; replacing one leaves the other.
    grid.SetCells(1, 3, u"same");
    grid.SetCells(2, 3, u"same");
    grid.SetCells(1, 3, u"sa");
    EXPECT_EQ(grid.Cells(1, 3), u"sa");
    EXPECT_EQ(grid.Cells(2, 3), u"same");
    grid.SetCells(1, 3, u"");
    grid.SetCells(2, 3, u"");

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
    EXPECT_EQ(visited, 19999);

    grid.Clear();
    grid.ReserveCells(3);
    grid.SetCells(1, 1, u"after clear");
    EXPECT_EQ(grid.Cells(1, 1), u"after clear");
    EXPECT_EQ(grid.Cells(3, 0), u"");
}

TEST(CellGrid, FixedCountsStayBelowTheCounts)
{
    TCellGrid grid(5, 5, 1, 1);
    EXPECT_THROW(grid.SetFixedRows(5), ERangeError);
    grid.SetFixedRows(4);
    grid.SetRowCount(2);
    EXPECT_EQ(grid.FixedRows(), 1);
    grid.SetColCount(0);
    EXPECT_EQ(grid.FixedCols(), 0);
}

namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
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
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(Folders, WindowsPathsMapToTheUserConfigFolder)
{
    ScopedEnv home("HOME", "/home/ann");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg/");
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
    a.SetObserver(&recorder);
    a.SetChecked(true);
    b.Click();
    b.Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b.Checked());
    EXPECT_FALSE(a.Checked());
    a.SetText(u"x");
    a.SetText(u"x");
    a.Repaint();
    EXPECT_EQ(recorder.Changed, (std::vector<std::u16string>{u"a", u"a", u"a"}));
    EXPECT_EQ(recorder.Repainted, std::vector<std::u16string>{u"a"});
}

TEST(ProcessLocale, SeparatorsOfTheLocaleOrEnUs)
{
    {
        ScopedEnv all("LC_ALL", "C");
        TFormatSettings s = FormatSettingsFromProcessLocale();
        EXPECT_EQ(s.DecimalSeparator, u'.');
        EXPECT_EQ(s.ShortDateFormat, u"M/d/yyyy");
    }
    ScopedEnv all("LC_ALL", "xx_NOWHERE.UTF-8");
    EXPECT_EQ(FormatSettingsFromProcessLocale().DecimalSeparator, u'.');
}
