// The palette and the theme colours at the workbook interface, on new files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/DrawingColor.h"
#include "core/ExcelColor.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/theme/ThemeRecord.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

struct TRaised {
    int Code = -1;
    std::u16string Message;
};

TRaised Raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EZuraVezCoreException& e) {
        return {static_cast<int>(e.ErrorCode()), e.Message()};
    } catch (const EZuraVezXlsAdapterException& e) {
        return {1000 + static_cast<int>(e.ErrorCode()), e.Message()};
    }
    return {};
}

TUIColor Rgb(uint32_t rgb)
{
    return TUIColor::FromArgbUnsigned(0xFF000000u | rgb);
}

class PaletteThemeTest : public ::testing::Test {
protected:
    void SetUp() override { file.NewFile(1); }
    TXlsFile file;
};

// Expected indexes from an independent L*a*b* computation over the default
// palette; the last four differ from a plain RGB distance.
TEST_F(PaletteThemeTest, NearestColourIsSearchedInLab)
{
    const struct {
        uint32_t Rgb;
        int32_t Index;
    } cases[] = {
        {0x008000, 10}, {0xFF00FF, 7}, {0xFE00FF, 7},  // entries 7 and 26 tie: the lower wins
        {0x7F7F7F, 16}, {0x010101, 1}, {0xFFA500, 45},
        {0x102030, 14}, {0x4682B4, 37}, {0x8FBC8F, 35}, {0xDC143C, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rgb);
        EXPECT_EQ(file.FindNearestPaletteIndex(Rgb(c.Rgb)), c.Index);
        EXPECT_EQ(file.NearestColorIndex(Rgb(c.Rgb), nullptr), c.Index);
    }

    // A tie made by hand: entries 4 and 9 hold the same colour.
    file.SetPaletteColor(9, Rgb(0x00FF00));
    EXPECT_EQ(file.FindNearestPaletteIndex(Rgb(0x10F010)), 4);
}

TEST_F(PaletteThemeTest, IndexesOutsideThePaletteRaiseTheRangeError)
{
    for (int32_t bad : {0, 57, -1}) {
        SCOPED_TRACE(bad);
        const TRaised get = Raised([&] { file.GetPaletteColor(bad); });
        EXPECT_EQ(get.Code, 1031);
        EXPECT_NE(get.Message.find(u"\"Palette Color Index\""), std::u16string::npos);
        EXPECT_NE(get.Message.find(u"0-55"), std::u16string::npos);
        const TRaised set = Raised([&] { file.SetPaletteColor(bad, Rgb(0x123456)); });
        EXPECT_EQ(set.Code, 1031);
        EXPECT_EQ(set.Message, get.Message);
    }
    EXPECT_EQ(file.GetPaletteRecordCount(), 0);  // a failed change makes no palette
}

TEST_F(PaletteThemeTest, ChangingAnEntryMakesTheWorkbooksOwnPalette)
{
    EXPECT_EQ(file.GetPaletteRecordCount(), 0);
    EXPECT_FALSE(file.IsColorInPalette(Rgb(0x123456)));
    const int32_t version = file.GetPaletteVersion();
    file.SetPaletteColor(56, Rgb(0x123456));
    EXPECT_EQ(file.GetPaletteRecordCount(), 56);
    EXPECT_EQ(file.GetPaletteColor(56), Rgb(0x123456));
    EXPECT_EQ(file.GetPaletteColor(55), Rgb(0x333399));  // the others keep the default colours
    EXPECT_TRUE(file.IsColorInPalette(Rgb(0x123456)));
    EXPECT_NE(file.GetPaletteVersion(), version);
    EXPECT_EQ(file.FindNearestPaletteIndex(Rgb(0x123456)), 56);
}

TEST_F(PaletteThemeTest, UsedEntriesGiveDistinctColoursDistinctEntries)
{
    std::vector<bool> used(57, false);
    // Not in the palette: the nearest entry past the reserved ones is overwritten.
    const int32_t a = file.NearestColorIndex(Rgb(0x4682B4), &used);
    EXPECT_EQ(a, 37);
    EXPECT_EQ(file.GetPaletteColor(37), Rgb(0x4682B4));
    EXPECT_TRUE(used[0] && used[1] && used[2] && used[37]);
    // A near colour can no longer take entry 37: it takes the next nearest.
    const int32_t b = file.NearestColorIndex(Rgb(0x4682B5), &used);
    EXPECT_NE(b, 37);
    EXPECT_EQ(file.GetPaletteColor(b), Rgb(0x4682B5));
    // An exact match is found and marked without changing anything.
    std::vector<bool> fresh(57, false);
    EXPECT_EQ(file.NearestColorIndex(Rgb(0x4682B4), &fresh), 37);
    EXPECT_TRUE(fresh[37]);
    EXPECT_FALSE(fresh[0]);
    // Black is reserved: a near-black colour does not overwrite entry 1.
    std::vector<bool> again(57, false);
    EXPECT_NE(file.NearestColorIndex(Rgb(0x010101), &again), 1);
    EXPECT_EQ(file.GetPaletteColor(1), Rgb(0x000000));

    std::vector<bool> shortArray(2, false);
    EXPECT_EQ(Raised([&] { file.NearestColorIndex(Rgb(0x4682B6), &shortArray); }).Code, 1031);
    // The nearest entry lies outside the array: a free entry inside it
    // takes the colour; only with none free is the nearest one marked, and
    // that needs the array to reach it.
    std::vector<bool> narrow(10, false);
    const int32_t inside = file.NearestColorIndex(Rgb(0xDDEEFF), &narrow);
    EXPECT_GE(inside, 3);
    EXPECT_LE(inside, 9);
    EXPECT_EQ(file.GetPaletteColor(inside), Rgb(0xDDEEFF));
    EXPECT_TRUE(narrow[static_cast<size_t>(inside)]);
    std::vector<bool> full(10, true);
    EXPECT_EQ(Raised([&] { file.NearestColorIndex(Rgb(0x4682B0), &full); }).Code, 1031);
}

TEST_F(PaletteThemeTest, ThemeColoursChangeInThisWorkbookOnly)
{
    const TDrawingColor before = file.GetThemeColor(4);
    file.SetThemeColor(4, TDrawingColor::FromRgb(1, 2, 3));
    EXPECT_EQ(file.GetThemeColor(4), TDrawingColor::FromRgb(1, 2, 3));
    EXPECT_EQ(TDrawingColor::FromTheme(4).ToColor(&file), TUIColor::FromRgb(1, 2, 3));

    TXlsFile other;
    other.NewFile(1);
    EXPECT_EQ(other.GetThemeColor(4), before);

    // No theme colour may name another one; the colour stays as it was.
    EXPECT_EQ(Raised([&] { file.SetThemeColor(4, TDrawingColor::FromTheme(1)); }).Code, 167);
    EXPECT_EQ(file.GetThemeColor(4), TDrawingColor::FromRgb(1, 2, 3));

    TXlsFile closed;
    EXPECT_EQ(Raised([&] { closed.SetThemeColor(4, TDrawingColor::FromRgb(1, 2, 3)); }).Code, 2);
    EXPECT_EQ(Raised([&] { closed.SetPaletteColor(4, Rgb(1)); }).Code, 2);
}

// The workbook's query names a bad index; resolving a drawing colour that
// stores one (the placeholder -1, or any index a file gives) answers the
// automatic colour instead of raising.
TEST_F(PaletteThemeTest, ThemeColourIndexOutsideTheSchemeRaisesOnlyAtTheQuery)
{
    for (const int32_t index : {-1, 12, -7, 1000}) {
        SCOPED_TRACE(index);
        const TRaised raised = Raised([&] { file.GetThemeColor(index); });
        EXPECT_EQ(raised.Code, 164);
        EXPECT_EQ(raised.Message, u"The value is invalid for TExcelColor.Theme. It must be a member of the "
                                  u"enumeration, and not be \"None\".");
        EXPECT_EQ(file.ResolveThemeColor(index), TDrawingColor::CreateAutomatic());
        EXPECT_NO_THROW(TDrawingColor::FromTheme(index).ToColor(&file));
        EXPECT_EQ(Raised([&] { file.SetThemeColor(index, TDrawingColor::FromRgb(1, 2, 3)); }).Code, 164);
    }
    EXPECT_EQ(file.GetThemeColor(11), TDrawingColor::FromRgb(0x80, 0x00, 0x80));
    // A scheme cut short answers the missing indexes the same way.
    file.GetTheme()->GetElements()->GetColorScheme()->SetColors({TDrawingColor::FromRgb(1, 2, 3)});
    EXPECT_EQ(Raised([&] { file.GetThemeColor(4); }).Code, 164);
    EXPECT_EQ(TExcelColor::FromThemeTint(4, 0).ToColor(&file), TDrawingColor::CreateAutomatic().ToColor(&file));
}

TEST_F(PaletteThemeTest, ThemeOptionIsTheVersionOfThisWorkbooksTheme)
{
    const int32_t builtIn = file.GetTheme()->GetThemeVersion();
    file.SetThemeOption(153222);
    EXPECT_EQ(file.GetTheme()->GetThemeVersion(), 153222);
    TXlsFile other;
    other.NewFile(1);
    EXPECT_EQ(other.GetTheme()->GetThemeVersion(), builtIn);
}

// A THEME record's bytes describe the theme as loaded; once the theme
// changes they are stale, while a failed change leaves them alone.
TEST_F(PaletteThemeTest, ChangingTheThemeDropsTheLoadedThemeBytes)
{
    auto record = std::make_shared<TThemeRecord>();
    const std::vector<uint8_t> bytes{0x96, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    file.Workbook().Globals->ThemeData = record;
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"colour", [&] { file.SetThemeColor(4, TDrawingColor::FromRgb(1, 2, 3)); }},
        {"font", [&] { file.SetThemeFont(2, TThemeFont()); }},
        {"theme", [&] { file.SetTheme(nullptr); }},
    };
    for (const auto& [what, change] : changes) {
        record->Data = bytes;
        change();
        EXPECT_TRUE(record->Data.empty()) << what;
    }
    record->Data = bytes;
    EXPECT_EQ(Raised([&] { file.SetThemeColor(4, TDrawingColor::FromTheme(1)); }).Code, 167);
    file.SetThemeFont(3, TThemeFont());
    EXPECT_EQ(record->Data, bytes);
}

} // namespace
} // namespace zv
