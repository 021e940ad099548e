// The sheet's look in the grid: cell formats, pictures, comments, hyperlinks
// and outline nodes of the import, and the grid's keeping of them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/CellGrid.h"
#include "app/GridAppearanceDump.h"
#include "app/GridExcelImport.h"
#include "app/GridGraphics.h"
#include "core/CellValue.h"
#include "core/NumberConversions.h"
#include "core/RichString.h"
#include "core/ZvFormat.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/WorkbookFixtures.h"
#include "workbook/XlsFile.h"
#include "MetafileFixtures.h"
#include "TestData.h"

namespace {

using zv::test::Bytes;
using zv::test::TRec;

constexpr uint32_t kRed = 0x0000FF;  // the class library keeps blue high
constexpr uint32_t kYellow = 0x00FFFF;

// The import as griddump --appearance runs it: every option at its default,
// sheet cell A1 in grid cell (0, 0).
void ImportWithAppearance(zv::TExcelFile& file, zv::TCellGrid& grid, int32_t zoom = 0)
{
    vf::TGridExcelImport import;
    import.LocationOptions().SetGridStartRow(0);
    import.LocationOptions().SetGridStartCol(0);
    import.SetZoom(zoom);
    import.SetCellGrid(&grid);
    import.ImportFile(file);
}

class FormatsWorkbook : public ::testing::Test {
protected:
    void SetUp() override { file.Open(zv::Utf8ToUtf16(zvtest::TestData("appearance/formats.xlsx"))); }
    zv::TXlsFile file;
    zv::TCellGrid grid;
};

// formats.xlsx was written by openpyxl (make_formats.py): A1 red bold Arial
// 12 on solid yellow, A2 a dark grid pattern, A3 italic underlined struck
// Times New Roman 9 in theme colour 4.
TEST_F(FormatsWorkbook, FontsAndFills)
{
    ImportWithAppearance(file, grid);
    const zv::TGridCellFormat red = grid.CellFormat(0, 0);
    EXPECT_EQ(red.FontColor, kRed);
    EXPECT_EQ(red.FontSize, 12);
    EXPECT_EQ(red.FontName, u"Arial");
    EXPECT_EQ(red.FontStyles, zv::GridFontBold);
    EXPECT_EQ(red.Background, kYellow);

    EXPECT_EQ(grid.CellFormat(0, 1).Background, zv::kGridColorWhite);
    const zv::TGridCellFormat styled = grid.CellFormat(0, 2);
    EXPECT_EQ(styled.FontStyles, zv::GridFontItalic | zv::GridFontUnderline | zv::GridFontStrikeOut);
    EXPECT_EQ(styled.FontName, u"Times New Roman");
    EXPECT_EQ(styled.FontSize, 9);
    // Accent 1 of the default Office theme, 4F81BD.
    EXPECT_EQ(styled.FontColor, 0xBD814Fu);
    // Without a fill the background is white; theme colour 1 is black.
    EXPECT_EQ(grid.CellFormat(2, 0).Background, zv::kGridColorWhite);
    EXPECT_EQ(grid.CellFormat(2, 0).FontColor, 0x000000u);

    // The zoom scales the size, truncated: 12 pt at 150 % is 18, at 110 % 13.
    for (auto [zoom, size] : std::vector<std::pair<int32_t, int32_t>>{{150, 18}, {110, 13}}) {
        zv::TCellGrid zoomed;
        ImportWithAppearance(file, zoomed, zoom);
        EXPECT_EQ(zoomed.CellFormat(0, 0).FontSize, size) << zoom;
    }
}

TEST_F(FormatsWorkbook, RotationsAndAlignmentByKind)
{
    ImportWithAppearance(file, grid);
    EXPECT_EQ(grid.CellFormat(1, 0).Rotation, 45);
    EXPECT_EQ(grid.CellFormat(1, 1).Rotation, -45);
    EXPECT_EQ(grid.CellFormat(1, 2).Rotation, 0);  // stacked letters set nothing

    const std::vector<std::pair<int32_t, zv::TGridHAlignment>> column = {
        {0, zv::TGridHAlignment::Left},    // general text
        {1, zv::TGridHAlignment::Center},  // Boolean
        {2, zv::TGridHAlignment::Right},   // number
        {3, zv::TGridHAlignment::Center},  // error
        {4, zv::TGridHAlignment::Center},  // a number centred by its format
        {5, zv::TGridHAlignment::Right},   // a text aligned right by its format
    };
    for (const auto& [row, alignment] : column)
        EXPECT_EQ(grid.CellFormat(2, row).Alignment, alignment) << row;
}

TEST_F(FormatsWorkbook, HyperlinksWrapTheCellTexts)
{
    ImportWithAppearance(file, grid);
    EXPECT_EQ(grid.Cells(0, 3), u"<a href = \"Sheet2!A1\">Home</a>");
    EXPECT_EQ(grid.Cells(3, 0), u"<a href = \"http://www.example.com/\">Site</a>");
    // Without the option the texts stay as they are.
    zv::TCellGrid plain;
    vf::TGridExcelImport import;
    import.ImportOptions().Hyperlinks = false;
    import.SetCellGrid(&plain);
    import.ImportFile(file);
    EXPECT_EQ(plain.Cells(1, 4), u"Home");
}

TEST(GridHyperlinks, LinksOverOneCellNestInTheirOrder)
{
    // Links given over the same cells (an odd or damaged file): each later
    // link wraps the earlier ones, also where a range covers only part of
    // them; a cell under one link is wrapped once.
    zv::TXlsFile file;
    file.NewFile(1);
    file.SetCellValueText(1, 1, u"A", -1);
    file.SetCellValueText(1, 2, u"B", -1);
    file.SetCellValueText(2, 1, u"C", -1);
    const auto add = [&file](int32_t top, int32_t left, int32_t bottom, int32_t right, const char16_t* target) {
        zv::THyperLink link;
        link.Text = target;
        file.AddHyperlink(zv::TXlsCellRange::Create(top, left, bottom, right), link);
    };
    add(1, 1, 1, 1, u"one");
    add(1, 1, 1, 2, u"two");
    add(1, 1, 1, 1, u"three");
    add(2, 1, 2, 1, u"four");
    ASSERT_EQ(file.GetHyperlinkCount(), 4);
    zv::TCellGrid grid;
    ImportWithAppearance(file, grid);
    EXPECT_EQ(grid.Cells(0, 0), u"<a href = \"three\"><a href = \"two\"><a href = \"one\">A</a></a></a>");
    EXPECT_EQ(grid.Cells(1, 0), u"<a href = \"two\">B</a>");
    EXPECT_EQ(grid.Cells(0, 1), u"<a href = \"four\">C</a>");
}

TEST_F(FormatsWorkbook, OutlineNodesAndRowColors)
{
    ImportWithAppearance(file, grid);
    // Rows 5-8 at level 1 (6-7 at level 2) under row 4.
    const std::vector<zv::TGridNode> nodes = grid.Appearance()->Nodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].Row, 4);
    EXPECT_EQ(nodes[0].Span, 5);
    EXPECT_EQ(nodes[1].Row, 5);
    EXPECT_EQ(nodes[1].Span, 3);
    // Row 10's format: solid 00B050 with a blue font.
    const auto& rows = grid.Appearance()->RowColors();
    ASSERT_EQ(rows.count(9), 1u);
    EXPECT_EQ(rows.at(9).Color, 0x50B000u);
    EXPECT_EQ(rows.at(9).FontColor, 0xFF0000u);
}

// The edge case as stated: rows 5 to 8 at level 1 under a row 4 at level 0.
TEST(GridOutlines, OneLevelGivesOneNodeOverTheGroupAndTheRowAbove)
{
    zv::TXlsFile file;
    zv::test::TBiff8Book book = zv::test::SimpleBook({"Sheet1"});
    zv::test::AddToSheet(book, 0, zv::test::Number(9, 0, 0, 1));
    zv::TMemoryStream stream(zv::test::CompoundFile({{u"Workbook", book.Build()}}));
    file.OpenFromStream(stream);
    file.SetRowOutlineLevel(5, 8, 1);
    zv::TCellGrid grid;
    ImportWithAppearance(file, grid);
    ASSERT_NE(grid.Appearance(), nullptr);
    ASSERT_EQ(grid.Appearance()->Nodes().size(), 1u);
    EXPECT_EQ(grid.Appearance()->Nodes()[0].Row, 4);
    EXPECT_EQ(grid.Appearance()->Nodes()[0].Span, 5);
}

// --- Pictures -----------------------------------------------------------------

// A BIFF5 workbook with one sheet holding the records given.
void OpenBiff5(zv::TXlsFile& file, const std::vector<TRec>& records)
{
    zv::test::TBiff8Book book;
    book.Globals = {zv::test::Bof(5, 0x0500), {0x0085, Bytes().u32(0).u16(0).u8(6).chars("Sheet1").v},
                    zv::test::Eof()};
    book.Sheets.push_back({zv::test::Bof(0x10, 0x0500)});
    book.Sheets[0].insert(book.Sheets[0].end(), records.begin(), records.end());
    book.Sheets[0].push_back(zv::test::Eof());
    zv::TMemoryStream stream(zv::test::CompoundFile({{u"Book", book.Build()}}));
    file.OpenFromStream(stream);
}

// A picture OBJ: the anchor is left column, offset, top row, offset, right
// column, offset, bottom row, offset (0-based cells).
TRec PictureObj(unsigned id, std::vector<unsigned> anchor)
{
    Bytes b;
    b.u32(1).u16(8).u16(id).u16(0x06);
    for (unsigned v : anchor)
        b.u16(v);
    return {0x005D, b.zeros(8).v};
}

TRec ImData(unsigned format, unsigned environment, const std::vector<uint8_t>& bytes)
{
    return {0x007F, Bytes().u16(format).u16(environment).u32(static_cast<uint32_t>(bytes.size())).append(bytes).v};
}

// A 2 x 1 bitmap, red then blue.
std::vector<uint8_t> RedBlueDib()
{
    return Bytes().u32(12).u16(2).u16(1).u16(1).u16(24).u8(0).u8(0).u8(0xFF).u8(0xFF).u8(0).u8(0).u16(0).v;
}

TEST(GridPictures, DrawnFromTheCellTheAnchorRulesGiveAndUndrawableOnesRemoved)
{
    const std::vector<uint8_t> pict = {0, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0x11};
    const std::vector<uint8_t> wmf =
        Bytes().u16(8).u16(100).u16(50).u16(0).append({1, 0, 9, 0, 0, 3, 0x42, 0x42}).v;
    zv::TXlsFile file;
    OpenBiff5(file, {
                        zv::test::Number(0, 0, 0, 1),
                        // From 600/1024 into column B, row 2, to the top of D10.
                        PictureObj(1, {1, 600, 1, 0, 3, 0, 9, 0}),
                        ImData(9, 1, RedBlueDib()),
                        // A Mac picture (type 5), which the load leaves out, and a
                        // Windows metafile cut short, which the import removes.
                        PictureObj(2, {0, 0, 6, 0, 1, 0, 7, 0}),
                        ImData(2, 2, pict),
                        PictureObj(3, {0, 0, 8, 200, 1, 0, 9, 0}),
                        ImData(2, 1, wmf),
                    });
    ASSERT_EQ(file.GetImageCount(), 2);
    zv::TCellGrid grid;
    ImportWithAppearance(file, grid);
    ASSERT_NE(grid.Appearance(), nullptr);
    const std::vector<zv::TGridPicture>& pictures = grid.Appearance()->Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    const zv::TGridPicture& p = pictures[0];
    EXPECT_EQ(p.Col, 2);  // column C
    EXPECT_EQ(p.Row, 1);
    EXPECT_EQ(p.ColSpan, 2);
    EXPECT_EQ(p.RowSpan, 9);
    const zv::TGridMerge span = grid.CellSpan(p.Col, p.Row);
    EXPECT_EQ(span.ColSpan, 2);
    EXPECT_EQ(span.RowSpan, 9);
    // The grid grew from its 5 rows to hold the picture's last cell.
    EXPECT_EQ(grid.RowCount(), 10);

    double height = 0, width = 0;
    file.GetImageProperties(1).Anchor.IncRowCol().CalcSize(file.RowColSize(), height, width);
    ASSERT_EQ(p.Bitmap.Width, zv::RoundToInt(width));
    ASSERT_EQ(p.Bitmap.Height, zv::RoundToInt(height));
    ASSERT_GT(p.Bitmap.Width, 2);
    EXPECT_EQ(p.Bitmap.Pixels.front(), 0xFFFF0000u);
    EXPECT_EQ(p.Bitmap.Pixels.back(), 0xFF0000FFu);
}

// A Windows metafile of a BIFF5 picture (a picture header of mode and
// extents before the WMF, whose window gives its size) over B2 to the top of
// D10: its left half blue.
TEST(GridPictures, MetafileDrawnOverItsCells)
{
    const std::vector<uint8_t> wmf = zv::test::BlueSquareWmf(false);
    zv::TXlsFile file;
    OpenBiff5(file, {zv::test::Number(0, 0, 0, 1), PictureObj(1, {1, 0, 1, 0, 3, 0, 9, 0}),
                     ImData(2, 1, Bytes().u16(8).u16(40).u16(20).u16(0).append(wmf).v)});
    zv::TCellGrid grid;
    ImportWithAppearance(file, grid);
    ASSERT_NE(grid.Appearance(), nullptr);
    const std::vector<zv::TGridPicture>& pictures = grid.Appearance()->Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    const zv::TGridPicture& p = pictures[0];
    EXPECT_EQ(p.Col, 1);
    EXPECT_EQ(p.Row, 1);
    double height = 0, width = 0;
    file.GetImageProperties(1).Anchor.IncRowCol().CalcSize(file.RowColSize(), height, width);
    ASSERT_EQ(p.Bitmap.Width, zv::RoundToInt(width));
    ASSERT_EQ(p.Bitmap.Height, zv::RoundToInt(height));
    const auto at = [&](int32_t x, int32_t y) { return p.Bitmap.Pixels[static_cast<size_t>(y * p.Bitmap.Width + x)]; };
    EXPECT_EQ(at(p.Bitmap.Width / 5, p.Bitmap.Height / 2), 0xFF0000FFu);
    EXPECT_EQ(at(p.Bitmap.Width * 4 / 5, p.Bitmap.Height / 2), 0xFFFFFFFFu);
}

TEST(GridPictures, ImagesOffLeavesTheGridWithoutThem)
{
    zv::TXlsFile file;
    OpenBiff5(file, {zv::test::Number(0, 0, 0, 1), PictureObj(1, {0, 0, 0, 0, 1, 0, 1, 0}), ImData(9, 1, RedBlueDib())});
    zv::TCellGrid grid;
    vf::TGridExcelImport import;
    import.ImportOptions().Images = false;
    import.ImportOptions().CellFormatting = false;
    import.SetCellGrid(&grid);
    import.ImportFile(file);
    EXPECT_EQ(grid.Appearance(), nullptr);
}

// JPEG and PNG of a corpus workbook are drawn; its three Mac pictures are not.
TEST(GridPictures, CorpusJpegAndPng)
{
    zv::TXlsFile file;
    file.Open(zv::Utf8ToUtf16(zvtest::TestData("biff8/poi__SimpleWithImages-mac.xls")));
    zv::TCellGrid grid;
    ImportWithAppearance(file, grid);
    ASSERT_NE(grid.Appearance(), nullptr);
    const auto& pictures = grid.Appearance()->Pictures();
    ASSERT_EQ(pictures.size(), 2u);
    for (const zv::TGridPicture& p : pictures) {
        EXPECT_GT(p.Bitmap.Width, 10);
        EXPECT_EQ(p.Bitmap.Pixels.size(), static_cast<size_t>(p.Bitmap.Width) * p.Bitmap.Height);
    }
}

// The window's conversion reads only texts: none of this reaches its grid,
// and link texts stay as the cells show them.
TEST(GridAppearanceImport, TheConversionImportsNoneOfIt)
{
    zv::TXlsFile file;
    file.Open(zv::Utf8ToUtf16(zvtest::TestData("biff8/phpss__30template.xls")));
    zv::TCellGrid grid;
    vf::TWorkbookGridImport import;
    import.Component().SetCellGrid(&grid);
    import.Component().ImportFile(file);
    EXPECT_EQ(grid.Appearance(), nullptr);
    EXPECT_EQ(grid.Cells(4, 17), u"www.phpexcel.net");
}

// Every cell of the used range takes its format: an empty one its row's,
// else its column's, else the default one; a grid keeps those by line.
TEST(GridAppearanceImport, EmptyCellsTakeTheirRowsOrColumnsFormat)
{
    zv::TXlsFile file;
    file.NewFile(1);
    const auto filled = [&](uint32_t argb) {
        zv::TZvFormat format = file.GetDefaultFormatRecord();
        format.Fill.Pattern = zv::TZvFillPattern::PatternSolid;
        format.Fill.FgColor = zv::TExcelColor::FromArgb(argb);
        return file.AddFormat(format);
    };
    file.SetCellValue(1, 1, zv::TCellValue::FromString(u"x"), -1);
    file.SetCellValue(4, 3, zv::TCellValue::FromNumber(1), -1);
    file.SetColXF(2, filled(0xFFFFFF00), false);
    file.SetRowXF(3, filled(0xFF00FF00), false);
    zv::TCellGrid grid;
    ImportWithAppearance(file, grid);
    const struct {
        int32_t Col, Row;
        uint32_t Background;
    } cases[] = {
        {1, 1, kYellow},                  // B2: its column's
        {0, 1, zv::kGridColorWhite},      // A2: the default format
        {1, 2, 0x00FF00u},                // B3: the row's before the column's
        {2, 2, 0x00FF00u},                // C3
        {2, 1, zv::kGridColorWhite},      // C2
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid.CellFormat(c.Col, c.Row).Background, c.Background) << c.Col << "," << c.Row;
    EXPECT_EQ(grid.CellFormat(1, 1).Alignment, zv::TGridHAlignment::Right);
    // The stored cells have their own; the lines are one entry each.
    EXPECT_NE(grid.Appearance()->OwnCellFormat(0, 0), nullptr);
    EXPECT_EQ(grid.Appearance()->OwnCellFormat(1, 1), nullptr);
    std::string dump;
    vf::DumpGridAppearance(grid, dump, {});
    EXPECT_NE(dump.find("colformat\tB\t"), std::string::npos) << dump;
    EXPECT_NE(dump.find("rowformat\t3\t"), std::string::npos) << dump;
}

// The first run's colour is the text's only where the number format shows
// the stored text.
TEST(GridAppearanceImport, TheFirstRunColourNeedsTheTextAsStored)
{
    zv::TXlsFile file;
    file.NewFile(1);
    zv::TZvFont red = file.GetFont(0);
    red.Color = zv::TExcelColor::FromArgb(0xFFFF0000);
    const zv::TRichString rich = zv::TRichString::CreateWithRuns(u"red text", {zv::TRTFRun::Create(0, red)});
    zv::TZvFormat prefixed = file.GetDefaultFormatRecord();
    prefixed.Format = u"\"pre \"@";
    file.SetCellValueRich(1, 1, rich, -1);
    file.SetCellValueRich(2, 1, rich, file.AddFormat(prefixed));
    zv::TCellGrid grid;
    ImportWithAppearance(file, grid);
    EXPECT_EQ(grid.CellFormat(0, 0).FontColor, kRed);
    EXPECT_EQ(grid.Cells(0, 1), u"pre red text");
    EXPECT_NE(grid.CellFormat(0, 1).FontColor, kRed);
}

// --- Decoders -------------------------------------------------------------------

// The mean colour of a bitmap, channel by channel.
std::array<double, 3> MeanColor(const zv::TGridBitmap& bitmap)
{
    std::array<double, 3> sum{};
    for (uint32_t p : bitmap.Pixels)
        for (int k = 0; k < 3; ++k)
            sum[static_cast<size_t>(k)] += (p >> (16 - 8 * k)) & 0xFF;
    for (double& v : sum)
        v /= static_cast<double>(bitmap.Pixels.size());
    return sum;
}

// Drawn at their own size, the corpus JPEG and PNG give the pixels Pillow
// 9.4 (Debian python3-pil) decodes from the same bytes (over white): its mean
// colours, its first and centre pixels.
TEST(GridGraphics, CorpusPicturesAtTheirOwnSizeAgreeWithPillow)
{
    zv::TXlsFile file;
    file.Open(zv::Utf8ToUtf16(zvtest::TestData("biff8/poi__SimpleWithImages-mac.xls")));
    struct TCase {
        int32_t Index;
        int32_t Type;
        int32_t Width, Height;
        std::array<double, 3> Mean;
        uint32_t First, Centre;
    };
    const TCase cases[] = {
        {1, vf::GraphicJpeg, 192, 176, {246.898, 241.359, 231.212}, 0xFFFFFFFF, 0xFFE1E4CF},
        {2, vf::GraphicPng, 300, 300, {251.43, 251.43, 251.43}, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> bytes;
        file.GetImage(c.Index, bytes);
        bool ok = false;
        const auto graphic = vf::CreateGraphicForType(bytes, c.Type, ok);
        ASSERT_EQ(graphic->Width(), c.Width);
        ASSERT_EQ(graphic->Height(), c.Height);
        zv::TGridBitmap bitmap;
        vf::SetBitmapSize(bitmap, c.Width, c.Height);
        graphic->StretchDraw(bitmap);
        const std::array<double, 3> mean = MeanColor(bitmap);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(mean[k], c.Mean[k], 0.01) << c.Index << " channel " << k;
        EXPECT_EQ(bitmap.Pixels.front(), c.First) << c.Index;
        EXPECT_EQ(bitmap.Pixels[static_cast<size_t>(c.Height / 2 * c.Width + c.Width / 2)], c.Centre) << c.Index;
    }
}

std::vector<uint8_t> BmpFile(const std::vector<uint8_t>& dib)
{
    return Bytes().u8('B').u8('M').u32(static_cast<uint32_t>(14 + dib.size())).u32(0).u32(14 + 12).append(dib).v;
}

TEST(GridGraphics, KindsDrawnAndKindsRefused)
{
    bool ok = false;
    auto bmp = vf::CreateGraphicForType(BmpFile(RedBlueDib()), vf::GraphicBmp, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(bmp->Width(), 2);
    EXPECT_EQ(bmp->Height(), 1);
    zv::TGridBitmap bitmap;
    vf::SetBitmapSize(bitmap, 4, 3);
    bmp->StretchDraw(bitmap);
    EXPECT_EQ(bitmap.Pixels, std::vector<uint32_t>({0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF,  //
                                                    0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF,  //
                                                    0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF}));

    for (int32_t type : std::vector<int32_t>{5, 6, 7, 8, -1}) {
        EXPECT_EQ(vf::CreateGraphicForType({1, 2, 3}, type, ok), nullptr) << type;
        EXPECT_FALSE(ok) << type;
    }
    // Metafiles are read (GridMetafilesTest): these bytes are none.
    EXPECT_THROW(vf::CreateGraphicForType({1, 2, 3}, vf::GraphicEmf, ok), zv::Exception);
    EXPECT_THROW(vf::CreateGraphicForType({1, 2, 3}, vf::GraphicWmf, ok), zv::Exception);
}

// Bytes that are no picture of their type raise; so does a size claimed
// far beyond what is drawn here, before anything is decoded.
TEST(GridGraphics, DamagedAndOversizedPicturesRaise)
{
    zv::TXlsFile file;
    file.Open(zv::Utf8ToUtf16(zvtest::TestData("biff8/poi__SimpleWithImages-mac.xls")));
    std::vector<uint8_t> jpeg, png;
    ASSERT_EQ(file.GetImage(1, jpeg), zv::TXlsImgType::Jpeg);
    ASSERT_EQ(file.GetImage(2, png), zv::TXlsImgType::Png);
    bool ok = false;

    // Cut short: the header still reads, the drawing fails (PNG) or gives
    // grey rows (JPEG, as libjpeg does for data that ends early).
    std::vector<uint8_t> shortPng(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    auto cut = vf::CreateGraphicForType(shortPng, vf::GraphicPng, ok);
    zv::TGridBitmap bitmap;
    vf::SetBitmapSize(bitmap, 10, 10);
    EXPECT_THROW(cut->StretchDraw(bitmap), zv::Exception);
    std::vector<uint8_t> shortJpeg(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
    EXPECT_NO_THROW(vf::CreateGraphicForType(shortJpeg, vf::GraphicJpeg, ok)->StretchDraw(bitmap));

    // A PNG header claiming 60000 x 60000 pixels and a JPEG frame of
    // 65500 x 65500.
    std::vector<uint8_t> hugePng = png;
    for (size_t at : {16u, 20u}) {
        hugePng[at] = 0;
        hugePng[at + 1] = 0;
        hugePng[at + 2] = 0xEA;
        hugePng[at + 3] = 0x60;
    }
    const auto crc = static_cast<uint32_t>(crc32(0, hugePng.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        hugePng[29 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    EXPECT_THROW(vf::CreateGraphicForType(hugePng, vf::GraphicPng, ok), zv::Exception);
    std::vector<uint8_t> hugeJpeg = jpeg;
    for (size_t i = 2; i + 9 < hugeJpeg.size(); ++i)
        if (hugeJpeg[i] == 0xFF && (hugeJpeg[i + 1] == 0xC0 || hugeJpeg[i + 1] == 0xC2)) {
            hugeJpeg[i + 5] = hugeJpeg[i + 7] = 0xFF;
            hugeJpeg[i + 6] = hugeJpeg[i + 8] = 0xDC;
            break;
        }
    EXPECT_THROW(vf::CreateGraphicForType(hugeJpeg, vf::GraphicJpeg, ok), zv::Exception);
    for (const std::vector<uint8_t>& junk : {std::vector<uint8_t>{}, std::vector<uint8_t>{0xFF, 0xD8, 0xFF}}) {
        EXPECT_THROW(vf::CreateGraphicForType(junk, vf::GraphicJpeg, ok), zv::Exception);
        EXPECT_THROW(vf::CreateGraphicForType(junk, vf::GraphicPng, ok), zv::Exception);
        EXPECT_THROW(vf::CreateGraphicForType(junk, vf::GraphicBmp, ok), zv::Exception);
    }
    EXPECT_THROW(vf::SetBitmapSize(bitmap, 5000, 5000), zv::Exception);
}

// --- The grid ---------------------------------------------------------------------

TEST(GridAppearance, KeptApartAndCutWithTheGrid)
{
    zv::TCellGrid grid(6, 6, 1, 1);
    grid.SetCells(1, 1, u"x");
    EXPECT_EQ(grid.Appearance(), nullptr);
    zv::TGridCellFormat bold;
    bold.FontStyles = zv::GridFontBold;
    grid.SetCellFormat(4, 4, bold);
    grid.SetCellFormat(2, 1, bold);  // before the last one set: inserted in order
    grid.SetComment(5, 5, u"note");
    grid.CreatePicture(3, 3);
    grid.AddNode(2, 10);
    grid.AddNode(9, 2);  // outside: nothing
    EXPECT_THROW(grid.SetComment(6, 0, u"x"), zv::EArgumentOutOfRangeException);
    EXPECT_THROW(grid.SetCellFormat(0, 6, bold), zv::EArgumentOutOfRangeException);
    ASSERT_EQ(grid.Appearance()->Nodes().size(), 1u);
    EXPECT_EQ(grid.Appearance()->Nodes()[0].Span, 4);
    EXPECT_EQ(grid.CellFormat(2, 1).FontStyles, zv::GridFontBold);
    EXPECT_EQ(grid.CellFormat(1, 1).FontStyles, 0);

    std::string dump;
    vf::DumpGridAppearance(grid, dump);
    EXPECT_EQ(dump,
              "format\tC2\t\t\tbold\t\t\t\t\n"
              "format\tE5\t\t\tbold\t\t\t\t\n"
              "comment\tF6\tnote\n"
              "picture\tD4\tD4\t0 x 0 px\n"
              "outline\t2\t4\n");

    grid.SetRowCount(5);
    grid.SetColCount(4);
    EXPECT_EQ(grid.CellFormat(4, 4).FontStyles, 0);
    EXPECT_EQ(grid.Comment(5, 5), u"");
    EXPECT_EQ(grid.Appearance()->Pictures().size(), 1u);
    EXPECT_EQ(grid.Appearance()->Nodes()[0].Span, 3);
    grid.Clear();
    EXPECT_EQ(grid.Appearance(), nullptr);
}

} // namespace
