// Every rich string of the corpus workbooks goes to HTML and back: the text and,
// character by character, everything HTML can say of the font survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "core/RichStringHtml.h"
#include "core/WorkbookColors.h"
#include "core/ZvFormat.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include "TestData.h"

namespace zv {
namespace {

// What HTML carries of a font. Tags can add bold, italic, strike-out and
// underline to the cell's font but never take them away, so flags the base
// font has are left out.
std::string Visible(const TZvFont& f, const TZvFont& base, const IWorkbookColors& colors)
{
    const unsigned baseFlags = base.Style.Bits() & 0x07;
    TUIColor c = f.Color.ToColorWithAutomatic(&colors, TUIColor::FromRgb(0, 0, 0));
    if (c.IsEmpty()) c = TUIColor::FromRgb(0, 0, 0);
    return Utf16ToUtf8(f.Name) + "/" + std::to_string(f.Size) + "/" + std::to_string(c.ToArgbUnsigned() & 0xFFFFFF) +
           "/" + std::to_string(f.Style.Bits() & 0x1F & ~baseFlags) + "/" +
           (f.Underline != TUnderlineKind::None && base.Underline == TUnderlineKind::None ? "u" : "");
}

std::vector<std::string> FontPerChar(const TRichString& s, const TZvFont& base, const IWorkbookColors& colors)
{
    std::vector<std::string> r(s.Value().size(), Visible(base, base, colors));
    for (const TRTFRun& run : s.Runs())
        for (size_t i = static_cast<size_t>(std::max(run.FirstChar, 0)); i < r.size(); ++i)
            r[i] = Visible(run.Font, base, colors);
    return r;
}

TEST(CellHtmlCorpusTest, RichStringsRoundTrip)
{
    int richCount = 0, files = 0;
    for (const char* folder : {"biff8", "biff5", "xlsx"}) {
        for (const auto& entry : std::filesystem::directory_iterator(zvtest::TestDataDir() + folder)) {
            TXlsFile file;
            try {
                file.Open(Utf8ToUtf16(entry.path().string()));
            } catch (const std::exception&) {
                continue;  // workbooks the loaders refuse are tested elsewhere
            }
            ++files;
            const IWorkbookColors& colors = file;
            for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
                file.SetActiveSheetIndex(sheet);
                const int32_t rows = std::min(file.GetUsedRowCount(), 20000);
                const int32_t cols = std::min(file.GetUsedColCountOfCells(), 256);
                // The cells of each row in the range; the places between hold no string.
                for (int32_t row = 1; row <= rows; ++row)
                    for (int32_t i = 1, count = file.ColCountInRow(sheet, row); i <= count; ++i) {
                        const int32_t col = file.ColFromIndex(sheet, row, i);
                        if (col > cols)
                            break;
                        int32_t xf = -1;
                        const TCellValue v = file.GetCellValueWithXF(row, col, xf);
                        if (!v.IsString() || v.AsRichString().RunCount() == 0) continue;
                        ++richCount;
                        const TRichString& rs = v.AsRichString();
                        const TZvFont base = file.GetCellFormatRecord(row, col).Font;
                        TRichHtmlOptions options;
                        options.AbsoluteSize = true;
                        const std::u16string html = RichStringToHtml(rs, &colors, base, options);
                        const TRichString back = RichStringFromHtml(html, base, &colors);
                        std::u16string expected = rs.Value();
                        std::erase(expected, u'\r');  // HTML has no carriage return
                        SCOPED_TRACE(entry.path().filename().string() + " " + std::to_string(sheet) + " " +
                                     std::to_string(row) + "," + std::to_string(col) + " " + Utf16ToUtf8(html));
                        ASSERT_EQ(back.Value(), expected);
                        // The cell's own HTML is the same conversion with the workbook's colours.
                        ASSERT_EQ(RichStringFromHtml(file.GetCellHtml(row, col, 2, false), base, &colors).Value(),
                                  expected);
                        if (expected == rs.Value()) {
                            ASSERT_EQ(FontPerChar(back, base, colors), FontPerChar(rs, base, colors));
                        }
                    }
            }
        }
    }
    EXPECT_GT(files, 40);
    EXPECT_GT(richCount, 100);
    std::cout << files << " workbooks, " << richCount << " rich strings\n";
}

} // namespace
} // namespace zv
