// The cells of the dumped sheet of each BIFF8 corpus workbook, loaded by the
// BIFF8 loader and resolved through their XF: the number format is a date
// format exactly where the independent dumps say the cell is a date, and
// renders the cell as one of the dumps' renderers shows it; fonts are
// plausible everywhere and as the FONT records say for sampled cells.
#include "FormatTablesSupport.h"
#include "RenderHelpers.h"
#include "TestData.h"

#include <charconv>
#include <filesystem>
#include <map>

#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

const std::string kCorpus = zvtest::TestDataDir();

// The renderers pad for "_x" and "*x" with spaces of several widths, or not
// at all; the text without them is compared.
std::string WithoutPadding(const std::string& utf8)
{
    std::u16string out;
    for (char16_t c : Utf8ToUtf16(utf8))
        if (c != u' ' && c != u'\u00A0' && !(c >= u'\u2000' && c <= u'\u200B'))
            out += c;
    return U8(out);
}

bool MoreThan15Digits(const std::string& raw)
{
    const double value = std::stod(raw);
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15).ptr;
    return std::stod(std::string(buf, end)) != value;
}

class CorpusCellFormats : public TEnUSTest {};

struct TLoadedSheet {
    std::unique_ptr<TXlsFile> File = std::make_unique<TXlsFile>();
    int32_t Index = -1;

    TWorkbookGlobals& Globals() const { return *File->Workbook().Globals; }
    TZvFormat Format(int row, int col) const
    {
        TZvFormat f;
        Globals().GetCellFormat(File->Workbook().Sheets->GetSheet(Index)->Cells->GetXF(row, col), f);
        return f;
    }
};

TLoadedSheet LoadSheet(const std::string& path, const std::string& sheetName)
{
    TLoadedSheet loaded;
    loaded.File->OpenFile(Utf8ToUtf16(path), FileFormatXls);
    loaded.Index = loaded.Globals().BoundSheets.IndexOf(Utf8ToUtf16(sheetName));
    return loaded;
}

TEST_F(CorpusCellFormats, NumberFormatsOfTheDumpedSheets)
{
    const auto files = zvtest::DataFiles("biff8", ".xls");
    ASSERT_FALSE(files.empty());
    int numbers = 0, dates = 0, rendered = 0;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string dumpPath = zvtest::ExpectedDump("biff8/" + path.filename().string());
        if (dumpPath.empty())
            continue;
        zvtest::TDump dump;
        ASSERT_TRUE(zvtest::ReadDump(kCorpus + dumpPath, dump)) << dumpPath;
        const TLoadedSheet sheet = LoadSheet(path.string(), dump.SheetName);
        ASSERT_GE(sheet.Index, 0) << dump.SheetName;
        TWorkbookGlobals& g = sheet.Globals();
        for (const auto& [at, cell] : dump.Cells) {
            const TZvFormat f = sheet.Format(at.first, at.second);
            EXPECT_FALSE(f.Font.Name.empty());
            EXPECT_GE(f.Font.Size, 20);
            EXPECT_LE(f.Font.Size, 8180);
            if (f.Font.Color.GetColorType() == TColorType::Indexed) {
                EXPECT_GE(f.Font.Color.GetIndex(), 1);
                EXPECT_LE(f.Font.Color.GetIndex(), 56);
            }
            if (cell.Kind.empty() || (cell.Kind[0] != 'n' && cell.Kind[0] != 'd'))
                continue;
            const std::u16string format = f.Format;
            TNumberFormatResult r;
            RenderNumber(std::stod(cell.Raw), format, g.Date1904, r);
            ++numbers;
            const bool isDate = r.HasDate || r.HasTime;
            dates += isDate;
            EXPECT_EQ(isDate, cell.Kind[0] == 'd')
                << "r" << at.first << " c" << at.second << " format '" << U8(format) << "' " << cell.Raw;
            // The text is compared where the dumps' renderers are meant to
            // agree with the application: not in General (their own rules),
            // not for formula cells (some show recalculated results), not
            // for fractions (each renderer has its own), and not for values
            // of more than 15 significant digits (the application rounds
            // them to 15 first, the renderers do not).
            if (format.empty() || cell.Kind.back() == 'f' || (!isDate && format.find(u'/') != std::u16string::npos) ||
                MoreThan15Digits(cell.Raw))
                continue;
            ++rendered;
            const std::string text = WithoutPadding(U8(r.Text));
            EXPECT_TRUE(std::any_of(cell.Texts.begin(), cell.Texts.end(),
                                    [&](const std::string& t) { return WithoutPadding(t) == text; }))
                << "r" << at.first << " c" << at.second << " format '" << U8(format) << "' " << cell.Raw << " gives '"
                << text << "'";
        }
    }
    EXPECT_GT(numbers, 10000);
    EXPECT_GT(dates, 500);
    EXPECT_GT(rendered, 4000);
}

// Facts read by hand from the FONT, XF and cell records of the files.
TEST_F(CorpusCellFormats, FontsOfSampledCells)
{
    struct TCase {
        const char* File;
        const char* Sheet;
        int Row, Col;
        const char* Name;
        int32_t Size;
        bool Bold, Italic;
        TUnderlineKind Underline;
        int32_t PaletteIndex;  // 0: automatic
    } cases[] = {
        {"poi__15228", "general dump", 1, 1, "Arial", 160, true, false, TUnderlineKind::None, 0},
        {"poi__15228", "general dump", 1, 5, "Arial", 160, false, false, TUnderlineKind::None, 0},
        {"poi__15228", "general dump", 2, 1, "Arial", 200, false, false, TUnderlineKind::None, 0},
        {"poi__29982", "Plan1", 2, 9, "Trebuchet MS", 340, true, false, TUnderlineKind::None, 11},
        {"poi__29982", "Plan1", 3, 10, "Trebuchet MS", 600, false, false, TUnderlineKind::None, 11},
        {"poi__HyperlinksOnManySheets", "Internal", 4, 0, "Arial", 200, false, false, TUnderlineKind::Single, 5},
        {"sheetjs__rich_text_stress", "Sheet1", 2, 0, "Calibri", 240, false, true, TUnderlineKind::None, -1},
        {"sheetjs__rich_text_stress", "Sheet1", 11, 0, "Calibri", 240, false, false,
         TUnderlineKind::SingleAccounting, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.File) + " r" + std::to_string(c.Row) + " c" + std::to_string(c.Col));
        const TLoadedSheet sheet = LoadSheet(kCorpus + "biff8/" + c.File + ".xls", c.Sheet);
        ASSERT_GE(sheet.Index, 0);
        const TZvFont font = sheet.Format(c.Row, c.Col).Font;
        EXPECT_EQ(U8(font.Name), c.Name);
        EXPECT_EQ(font.Size, c.Size);
        EXPECT_EQ(font.Style.Has(TFontStyle::Bold), c.Bold);
        EXPECT_EQ(font.Style.Has(TFontStyle::Italic), c.Italic);
        EXPECT_EQ(font.Underline, c.Underline);
        if (c.PaletteIndex == 0) {
            EXPECT_EQ(font.Color.GetAutomaticKind(), TExcelColor::AutoFont);
        } else if (c.PaletteIndex > 0) {
            EXPECT_EQ(font.Color.GetIndex(), c.PaletteIndex);
        }
    }

    // The XF extension of A3's XF gives its font theme colour 1 and the minor
    // scheme; the file's XF checksum matches, so the extension applies.
    const TLoadedSheet rich = LoadSheet(kCorpus + "biff8/sheetjs__rich_text_stress.xls", "Sheet1");
    ASSERT_GE(rich.Index, 0);
    const TZvFont font = rich.Format(2, 0).Font;
    ASSERT_EQ(font.Color.GetColorType(), TColorType::Theme);
    EXPECT_EQ(font.Color.GetTheme(), 1);
    EXPECT_EQ(font.Scheme, TFontSchemeKind::Minor);
}

} // namespace
