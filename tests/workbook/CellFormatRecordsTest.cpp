// Cell formats found or added by AddFormat: automatic colours of fills count
// by what their pattern shows, so the fill of a format read back from a real
// workbook's XF is found again; and a view over a shared model moves only its
// own active sheet.
#include <gtest/gtest.h>

#include "TestData.h"
#include "core/ExcelGradient.h"
#include "core/ZvFormat.h"
#include "formats/BorderList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "model/XFRecord.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

TZvFormat FormatOf(const TXlsFile& file, int32_t xf)
{
    TZvFormat format;
    file.GetFormatRecord(xf, format);
    return format;
}

// The fill and font of every format read back from an XF are found again.
// A few whole XFs are added: those naming the second of two equal fonts of
// the file (the format's font is found at the first, so the XF is new).
TEST(CellFormatRecords, TheFillAndFontOfEveryCorpusFormatAreFoundAgain)
{
    for (const char* name : {"biff8/poi__15228.xls", "biff8/phpss__CF_Basic_Comparisons.xls",
                             "biff8/sheetjs__comments_stress_test.xls", "xlsx/poi__ConditionalFormattingSamples.xlsx",
                             "xlsx/openpyxl__conditional-formatting.xlsx", "xlsx/sheetjs__number_format.xlsm",
                             "xlsx/poi__stress024.xlsx"}) {
        SCOPED_TRACE(name);
        TXlsFile file;
        file.Open(Utf8ToUtf16(zvtest::TestData(name)));
        const TXFRecordList& xfs = file.Workbook().Globals->CellXFs;
        const int32_t fills = file.Workbook().Globals->Patterns.Count();
        const int32_t fonts = file.Workbook().Globals->Fonts.Count();
        const int32_t count = file.GetCellFormatCount();
        ASSERT_GT(count, 0);
        for (int32_t xf = 0; xf < count; ++xf) {
            const int32_t found = file.AddFormat(FormatOf(file, xf));
            EXPECT_EQ(xfs.GetXF(found)->FillIndex, xfs.GetXF(xf)->FillIndex) << "XF " << xf;
        }
        EXPECT_EQ(file.Workbook().Globals->Patterns.Count(), fills);
        // Fonts of packages are found too (they were kept out of the lookup,
        // so each such call added a font and an XF).
        EXPECT_EQ(file.Workbook().Globals->Fonts.Count(), fonts);
    }
}

TEST(CellFormatRecords, AutomaticFillColoursCountByWhatThePatternShows)
{
    TXlsFile file;
    file.NewFile(1);
    struct TCase {
        int32_t Pattern;
        int32_t ForegroundKind;  // what an automatic foreground stands for
    };
    // A solid fill shows its foreground where a hatch shows the background.
    for (const TCase& c : {TCase{TZvFillPattern::PatternSolid, TExcelColor::AutoDefaultBackground},
                           TCase{5, TExcelColor::AutoDefaultForeground}}) {
        SCOPED_TRACE(c.Pattern);
        TZvFormat format = TZvFormat::CreateStandard();
        format.Fill.Pattern = c.Pattern;
        format.Fill.FgColor = TExcelColor::FromAutomatic(TExcelColor::AutoPlain);
        const int32_t first = file.AddFormat(format);
        EXPECT_EQ(FormatOf(file, first).Fill.FgColor.GetAutomaticKind(), c.ForegroundKind);
        // Another automatic kind is the same automatic colour there.
        format.Fill.FgColor = TExcelColor::FromAutomatic(TExcelColor::AutoDefaultForeground);
        const int32_t count = file.GetCellFormatCount();
        EXPECT_EQ(file.AddFormat(format), first);
        EXPECT_EQ(file.GetCellFormatCount(), count);
        // A colour that is not automatic stays as given.
        format.Fill.FgColor = TExcelColor::FromArgb(0xFF336699);
        EXPECT_EQ(FormatOf(file, file.AddFormat(format)).Fill.FgColor, TExcelColor::FromArgb(0xFF336699));
    }
}

TEST(CellFormatRecords, AGradientFillTakesItsFirstStopAsBackground)
{
    TXlsFile file;
    file.NewFile(1);
    TZvFormat format = TZvFormat::CreateStandard();
    const TExcelColor red = TExcelColor::FromArgb(0xFFFF0000);
    format.Fill.SetGradient(NewLinearGradient({TGradientStop::Create(red, 0),
                                               TGradientStop::Create(TExcelColor::FromArgb(0xFF0000FF), 1)},
                                              90)
                                .get());
    format.Fill.FgColor = TExcelColor::FromArgb(0xFF00FF00);
    const TZvFormat caller = format;
    const int32_t xf = file.AddFormat(format);
    const TZvFormat stored = FormatOf(file, xf);
    EXPECT_EQ(stored.Fill.Pattern, TZvFillPattern::PatternGradient);
    EXPECT_TRUE(stored.Fill.FgColor.IsAutomatic());
    EXPECT_EQ(stored.Fill.BgColor, red);
    ASSERT_NE(stored.Fill.GetGradient(), nullptr);
    EXPECT_EQ(stored.Fill.GetGradient()->GetStops().size(), 2u);
    // The caller's format is left as it was, and is found again.
    EXPECT_TRUE(format.Equal(caller));
    EXPECT_EQ(file.AddFormat(format), xf);
}

TEST(CellFormatRecords, AViewMovesOnlyItsOwnActiveSheet)
{
    TXlsFile owner;
    owner.NewFile(3);
    owner.SetActiveSheetIndex(2);
    std::unique_ptr<TXlsFile> view = owner.CloneAsView();
    view->SetActiveSheetIndex(3);
    EXPECT_EQ(view->GetActiveSheetIndex(), 3);
    EXPECT_EQ(owner.GetActiveSheetIndex(), 2);
    // The workbook's selection stays the owner's.
    EXPECT_TRUE(owner.GetSheetSelected(2));
    EXPECT_FALSE(owner.GetSheetSelected(3));
    // The owner still moves it.
    owner.SetActiveSheetIndex(1);
    EXPECT_TRUE(view->GetSheetSelected(1));
    EXPECT_FALSE(view->GetSheetSelected(2));
}

} // namespace
} // namespace zv
