// The plain-cell scanner of sheet data, and the loader switching between it
// and the general reader from cell to cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PackageFixture.h"
#include "ReportCollector.h"
#include "core/CellValue.h"
#include "openxml/XlsxPlainCells.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

struct TScanCase {
    const char16_t* Text;
    const char16_t* Ref;
    int32_t Style;
    const char16_t* Type;
    bool HasValue;
    const char16_t* Value;
    size_t Length;  // of the element; 0: the whole text
};

} // namespace

TEST(XlsxPlainCells, ScansThePlainShapeAndLeavesTheRest)
{
    const TScanCase plain[] = {
        {u"<c r=\"B7\" s=\"3\" t=\"n\"><v>12.5</v></c>", u"B7", 3, u"n", true, u"12.5", 0},
        {u"\r\n  <c r='A1'/>", u"A1", 0, u"", false, u"", 0},
        {u"<c/>", u"", 0, u"", false, u"", 0},
        {u"<c></c>", u"", 0, u"", false, u"", 0},
        {u"<c t=\"s\"><v/></c>", u"", 0, u"s", true, u"", 0},
        {u"<c r = \"C1\"\ts=\"007\" cm=\"1\" >\n<v>1E3</v>\n</c><c r=\"D1\"/>", u"C1", 7, u"", true, u"1E3", 44},
        // The first of a repeated attribute counts.
        {u"<c r=\"A1\" r=\"B1\" s=\"1\" s=\"2\"><v>1</v></c>", u"A1", 1, u"", true, u"1", 0},
        {u"<c r=\"A1\"><v>1</v></c></row>", u"A1", 0, u"", true, u"1", 22},
    };
    // Left to the general reader.
    const char16_t* const other[] = {
        u"<x:c r=\"A1\"><v>1</v></x:c>",
        u"<c x:r=\"A1\"><v>1</v></c>",
        u"<c xmlns=\"urn:a\"><v>1</v></c>",
        u"<c r=\"A1\"><v>1&amp;</v></c>",
        u"<c r=\"A1\"><v>_x0031_</v></c>",
        u"<c r=\"A1\"><v>1\r\n2</v></c>",
        u"<c r=\"A&#49;\"><v>1</v></c>",
        u"<c s=\"-1\"><v>1</v></c>",
        u"<c s=\"1234567890\"><v>1</v></c>",
        u"<c r=\"A1\"s=\"1\"><v>1</v></c>",
        u"<c r=\"A1\"><f>A2</f><v>1</v></c>",
        u"<c r=\"A1\" t=\"inlineStr\"><is><t>x</t></is></c>",
        u"<c r=\"A1\"><v>1</v><v>2</v></c>",
        u"<c r=\"A1\"><!-- note --><v>1</v></c>",
        u"<c r=\"A1\"><v><![CDATA[1]]></v></c>",
        u"<c r=\"A1\"><v>1</v></c >",
        u"<col min=\"1\"/>",
        u"</row>",
        u"text<c/>",
        // Cut by the end of the buffer anywhere.
        u"<c r=\"A1\"><v>1</v></c",
        u"<c r=\"A1\"><v>1",
        u"<c r=\"A1",
        u"<c",
        u"",
    };
    for (const char16_t* text : other) {
        SCOPED_TRACE(Utf16ToUtf8(text));
        TPlainCell cell;
        EXPECT_FALSE(ScanPlainCell(text, cell));
    }
    for (const TScanCase& c : plain) {
        SCOPED_TRACE(Utf16ToUtf8(c.Text));
        TPlainCell cell;
        const std::u16string_view text(c.Text);
        ASSERT_TRUE(ScanPlainCell(text, cell));
        EXPECT_EQ(cell.Ref, std::u16string_view(c.Ref));
        EXPECT_EQ(cell.Style, c.Style);
        EXPECT_EQ(cell.Type, std::u16string_view(c.Type));
        EXPECT_EQ(cell.HasValue, c.HasValue);
        EXPECT_EQ(cell.Value, std::u16string_view(c.Value));
        EXPECT_EQ(cell.Length, c.Length ? c.Length : text.size());
    }
}

TEST(XlsxPlainCells, PlainAndGeneralCellsMixInEveryRow)
{
    // Thousands of rows, so that cells also fall across the reader's buffer
    // ends; each row mixes plain cells with cells the general reader takes.
    const int32_t rows = 3000;
    std::string xml = "<sheetData>";
    for (int32_t r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        xml += "<row r=\"" + n + "\" xmlns:x=\"" + MainNs + "\">";
        xml += "<c r=\"A" + n + "\" s=\"1\"><v>" + n + "</v></c>";                 // plain
        xml += "<x:c r=\"B" + n + "\"><x:v>" + n + "</x:v></x:c>";                 // prefixed
        xml += "<c><v>" + n + ".5</v></c>";                                        // plain, no r
        xml += "<c r=\"D" + n + "\" t=\"str\"><v>a&amp;" + n + "</v></c>";         // an entity
        xml += "\r\n<c t=\"b\"><v>" + std::string(r % 2 ? "1" : "0") + "</v></c>";  // plain, no r
        xml += "<c r=\"F" + n + "\"><f>A" + n + "*2</f><v>" + std::to_string(2 * r) + "</v></c>";
        xml += "<c t=\"e\"><v>#N/A</v></c>";                                       // plain, no r
        xml += "<c r=\"H" + n + "\" s=\"1\"/>";                                    // a blank
        xml += "</row>";
    }
    xml += "</sheetData>";
    TMemoryStream stream(TPackageBuilder().Workbook(xml, "<cellXfs count=\"2\"><xf/><xf/></cellXfs>").Build());
    TXlsFile file;
    file.OpenStream(stream, 0);
    for (int32_t r = 1; r <= rows; ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(file.GetCellValue(r, 1).AsNumber(), r);
        ASSERT_EQ(file.GetCellValue(r, 2).AsNumber(), r);
        ASSERT_EQ(file.GetCellValue(r, 3).AsNumber(), r + 0.5);
        ASSERT_EQ(file.GetCellValue(r, 4).ToStringValue(), u"a&" + Utf8ToUtf16(std::to_string(r)));
        ASSERT_EQ(file.GetCellValue(r, 5).AsBoolean(), r % 2 == 1);
        ASSERT_EQ(file.GetCellValue(r, 6).IsFormula(), true);
        ASSERT_TRUE(file.GetCellValue(r, 7).IsError());
        int32_t xf = -1;
        file.GetCellValueWithXF(r, 1, xf);
        ASSERT_EQ(xf, 1);
        file.GetCellValueWithXF(r, 8, xf);
        ASSERT_EQ(xf, 1);
        ASSERT_EQ(file.ColCountInRow(r), 8);
    }
}

TEST(XlsxPlainCells, OutOfRangeCellsAreLeftToTheGeneralReader)
{
    // A plain cell past the last column, or whose reference does not read,
    // is left to the general reader, which reports it.
    const struct {
        const char* Row;
        int32_t Cells;
    } cases[] = {{"<c r=\"XFD1\"><v>1</v></c><c><v>2</v></c>", 1},
                 {"<c r=\"XFE1\"><v>1</v></c>", 1},
                 {"<c r=\"1A\"/>", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        TReportCollector reports;
        TLoaded l(TPackageBuilder().Workbook(std::string("<sheetData><row r=\"1\">") + c.Row + "</row></sheetData>"));
        EXPECT_EQ(reports.Reports.size(), 1u);
        EXPECT_EQ(l.File.ColCountInRow(1), c.Cells);
    }
}

namespace {

// One cell of a written row: its column, whether it leaves "r" out (then
// it follows the cell before), and which of its versions it holds.
struct TWrittenCell {
    int32_t Col;
    bool NoRef;
    int32_t Version;
};

// Column c holds, by c % 4: a number, a text, a formula or a blank; its
// version changes the value, the formula or the format.
std::string WrittenCellXml(int32_t row, int32_t col, bool noRef, int32_t version)
{
    std::string name;
    for (int32_t c = col + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    const std::string r = noRef ? "" : " r=\"" + name + std::to_string(row) + "\"";
    const std::string n = std::to_string(col * 10 + version);
    switch (col % 4) {
    case 0: return "<c" + r + " s=\"1\"><v>" + n + "</v></c>";
    case 1: return "<c" + r + " t=\"str\"><v>t" + n + "</v></c>";
    case 2: return "<c" + r + "><f>A9+" + n + "</f><v>" + n + "</v></c>";
    default: return "<c" + r + " s=\"" + std::to_string(version % 2) + "\"/>";
    }
}

} // namespace

TEST(XlsxPlainCells, RowsWrittenOutOfColumnOrderReadAsTheRowInOrder)
{
    // A cell without "r" follows the cell written before it; a column
    // written twice keeps the later cell. Each order must load as the row
    // written from the first column to the last with the cells that won.
    const int32_t cols = 60;
    std::vector<TWrittenCell> descending, zigzag, backAgain, runs;
    for (int32_t c = cols - 1; c >= 0; --c) {
        descending.push_back({c, false, 0});
        if (c == 20)
            descending.push_back({45, false, 1});  // written again, later
    }
    descending.push_back({1, true, 2});  // after column 0: column 1 again
    for (int32_t d = 0; d < cols / 2; ++d) {
        zigzag.push_back({cols / 2 - 1 - d, false, 0});
        zigzag.push_back({cols / 2 + d, false, 0});
    }
    zigzag.push_back({5, false, 1});
    zigzag.push_back({0, true, 3});  // column 6
    zigzag.push_back({0, true, 3});  // column 7
    for (int32_t c = 0; c < cols; ++c)
        backAgain.push_back({c, false, 0});
    backAgain.push_back({3, false, 1});
    backAgain.push_back({1, false, 1});
    backAgain.push_back({30, false, 2});
    for (int32_t block = cols / 10 - 1; block >= 0; --block) {
        runs.push_back({block * 10, false, 0});
        for (int32_t c = 1; c < 10; ++c)
            runs.push_back({0, true, 0});
    }
    // Winner: a text column (1-based) and the text that won there.
    const struct {
        const char* Name;
        const std::vector<TWrittenCell>& Cells;
        int32_t WinnerCol;
        const char16_t* Winner;
    } orders[] = {{"last column first", descending, 2, u"t12"},
                  {"from the middle outwards", zigzag, 6, u"t51"},
                  {"in order, then some again", backAgain, 2, u"t11"},
                  {"runs in order, last run first", runs, 46, u"t450"}};

    for (const auto& order : orders) {
        SCOPED_TRACE(order.Name);
        // Two rows each, so that a row is also left for the next one.
        std::string written = "<sheetData>", inOrder = "<sheetData>";
        for (int32_t row = 1; row <= 2; ++row) {
            std::vector<int32_t> versionOf(cols, -1);
            written += "<row r=\"" + std::to_string(row) + "\">";
            int32_t col = -1;
            for (const TWrittenCell& cell : order.Cells) {
                col = cell.NoRef ? col + 1 : cell.Col;
                versionOf[static_cast<size_t>(col)] = cell.Version;
                written += WrittenCellXml(row, col, cell.NoRef, cell.Version);
            }
            written += "</row>";
            inOrder += "<row r=\"" + std::to_string(row) + "\">";
            for (int32_t c = 0; c < cols; ++c)
                if (versionOf[static_cast<size_t>(c)] >= 0)
                    inOrder += WrittenCellXml(row, c, false, versionOf[static_cast<size_t>(c)]);
            inOrder += "</row>";
        }
        written += "</sheetData>";
        inOrder += "</sheetData>";
        const std::string styles = "<cellXfs count=\"2\"><xf/><xf/></cellXfs>";
        TLoaded got(TPackageBuilder().Workbook(written, styles));
        TLoaded want(TPackageBuilder().Workbook(inOrder, styles));
        for (int32_t row = 1; row <= 2; ++row) {
            ASSERT_EQ(got.File.ColCountInRow(row), want.File.ColCountInRow(row));
            for (int32_t i = 1; i <= want.File.ColCountInRow(row); ++i) {
                const int32_t col = want.File.ColFromIndex(row, i);
                SCOPED_TRACE(col);
                ASSERT_EQ(got.File.ColFromIndex(row, i), col);
                int32_t gotXF = -1, wantXF = -2;
                const TCellValue g = got.File.GetCellValueWithXF(row, col, gotXF);
                const TCellValue w = want.File.GetCellValueWithXF(row, col, wantXF);
                EXPECT_EQ(gotXF, wantXF);
                ASSERT_EQ(g.IsFormula(), w.IsFormula());
                if (w.IsFormula()) {
                    EXPECT_EQ(g.AsFormula().Text(), w.AsFormula().Text());
                }
                EXPECT_EQ(g.ToStringInvariant().Value(), w.ToStringInvariant().Value());
                EXPECT_EQ(g.IsEmpty(), w.IsEmpty());
            }
        }
        // Should both loads go wrong alike.
        EXPECT_EQ(got.File.ColCountInRow(2), cols);
        EXPECT_EQ(got.File.GetCellValue(2, order.WinnerCol).ToStringInvariant().Value(), order.Winner);
        EXPECT_EQ(got.File.GetCellValue(1, 1).AsNumber(), 0);
    }
}

TEST(XlsxPlainCells, AnArrayFormulaInARowOutOfOrderSpreadsAndTakesValuesInTurn)
{
    // Written after a later column: the array's first cell, its followers
    // taking values (the value over a follower becomes its result; the one
    // over a text that replaced a follower stays a value), and a cell before
    // all of them read out of order between.
    const std::string row = "<row r=\"1\"><c r=\"H1\"><v>1</v></c>"
                            "<c r=\"E1\"><f t=\"array\" ref=\"E1:G1\">A9*2</f><v>4</v></c>"
                            "<c r=\"B1\"><v>2</v></c>"
                            "<c r=\"F1\" t=\"inlineStr\"><is><t>x</t></is></c>"
                            "<c r=\"F1\"><v>20</v></c>"
                            "<c r=\"G1\"><v>7</v></c>"
                            "<c r=\"A1\"><v>3</v></c></row>";
    TLoaded l(TPackageBuilder().Workbook("<sheetData>" + row + "</sheetData>"));
    EXPECT_EQ(l.File.ColCountInRow(1), 6);
    EXPECT_EQ(l.File.GetCellValue(1, 1).AsNumber(), 3);
    EXPECT_EQ(l.File.GetCellValue(1, 2).AsNumber(), 2);
    const TCellValue first = l.File.GetCellValue(1, 5);
    ASSERT_TRUE(first.IsFormula());
    EXPECT_EQ(first.AsFormula().Result().AsNumber(), 4);
    const TCellValue replaced = l.File.GetCellValue(1, 6);
    ASSERT_FALSE(replaced.IsFormula());
    EXPECT_EQ(replaced.AsNumber(), 20);
    const TCellValue follower = l.File.GetCellValue(1, 7);
    ASSERT_TRUE(follower.IsFormula());
    EXPECT_EQ(follower.AsFormula().Result().AsNumber(), 7);
    EXPECT_EQ(l.File.GetCellValue(1, 8).AsNumber(), 1);
}
