// XF extensions and the XF checksum that guards them.
#include "FormatTablesSupport.h"

#include "core/ExcelGradient.h"
#include "ReportCollector.h"

using namespace zv;
using namespace zv::test;

namespace {

// Red goes into the lowest byte, so (0x11, 0x22, 0x33) gives 0x332211. Each part has to stay
// within 255, or it would run into the next colour's bits.
uint32_t RgbValue(unsigned r, unsigned g, unsigned b) { return r | g << 8 | b << 16; }

TExcelColor Rgb(unsigned r, unsigned g, unsigned b) { return TExcelColor::FromRgbTint(r, g, b, 0); }

// A style XF (file 0) and three cell XFs (files 1-3) on font 1, with a
// palette fill and a top border that all of them share.
class XFExtensions : public ::testing::Test {
protected:
    // Has to be declared before the map: members are initialised in declaration order, and the
    // map's initialiser takes two tables out of this one.
    TFormatTablesFixture t;
    TBiff8XFMap map{t.StyleXFs, t.CellXFs};
    // Keeps its records from one Apply to the next, so a test that applies a second extension
    // clears it first.
    TXFExtRecordList extensions;

    void SetUp() override
    {
        // Three names, so that font index 1 is F1 and a lookup that is off by one would show
        // another name.
        for (const char* name : {"F0", "F1", "F2"})
            t.Fonts.Add(TFontRecord::Create(0x31, nullptr, FontBody(name)));
        // The style goes in first to take file index 0. File indexes count styles and cells
        // together, while the cell table counts only cells, so file XF 1 is cell 0 and file XF 3
        // is cell 2.
        TXFBody style;
        style.Style = true;
        style.Parent = 0xFFF;
        map.AddXF(TXFRecord::CreateFromBiff8(style.Build(), &map, t.Patterns, t.Borders));
        // File colours sit 7 above the palette indexes that the tests read back: 10 comes out as 3
        // and 12 as 5.
        TXFBody cell;
        cell.Font = 1;
        cell.FillPattern = 1;
        cell.FgColor = 10;
        cell.Top = 1;
        cell.TopColor = 12;
        // The three bodies are identical, so the cells start out with equal fills and borders. A
        // change to one of them that leaked into a shared entry would show in its neighbours.
        for (int i = 0; i < 3; ++i)
            map.AddXF(TXFRecord::CreateFromBiff8(cell.Build(), &map, t.Patterns, t.Borders));
    }

    // Applies the whole list and not just the new record, so anything still in it from an earlier
    // call is applied again.
    void Apply(const TXFExtBody& body)
    {
        extensions.Add(MakeRecord<TXFExtRecord>(body.Build()));
        map.ApplyExtensions(extensions, t.Tables, nullptr);
    }

    // The index is a position in the cell table, one less than the XF number an extension uses.
    TZvFormat Cell(int32_t index)
    {
        TZvFormat f;
        GetCellFormat(t.Tables, index, f);
        return f;
    }
};

TEST_F(XFExtensions, ColoursReplaceThoseOfOneXFOnly)
{
    TXFExtBody ext;
    ext.XF = 1;
    // The first argument of FullColor selects the kind of colour: 1 a palette index, 2 an RGB
    // value, 3 a theme colour. Property 99 is of no known type; it comes last and must not disturb
    // the ones before it.
    ext.Add(4, FullColor(2, RgbValue(0x11, 0x22, 0x33)))
        .Add(5, FullColor(3, 4, -16383))
        .Add(7, FullColor(2, RgbValue(0xAA, 0xBB, 0xCC)))
        .Add(11, FullColor(1, 20))
        .Add(15, {20, 0})
        .Add(99, {1, 2, 3});
    Apply(ext);

    const TZvFormat changed = Cell(0);
    EXPECT_TRUE(changed.Fill.FgColor.Equal(Rgb(0x11, 0x22, 0x33)));
    // The file stores the tint as a whole number in units of 1/32767, so -16383 reads as about
    // -0.49998 and not as exactly -0.5.
    EXPECT_TRUE(changed.Fill.BgColor.Equal(TExcelColor::FromThemeTint(4, -16383 / 32767.0)));
    EXPECT_TRUE(changed.Borders.Top.Color.Equal(Rgb(0xAA, 0xBB, 0xCC)));
    // The extension carries a colour only, so the line style from the XF itself has to survive.
    EXPECT_EQ(changed.Borders.Top.Style, 1);
    // An indexed colour in an extension has the same offset as one in an XF: 20 - 7 = 13.
    EXPECT_EQ(changed.Borders.Diagonal.Color.GetIndex(), 13);
    EXPECT_EQ(changed.Indent, 20);

    // The other cells keep the shared entries as they were.
    const TZvFormat other = Cell(1);
    EXPECT_EQ(other.Fill.FgColor.GetIndex(), 3);
    EXPECT_EQ(other.Borders.Top.Color.GetIndex(), 5);
    EXPECT_EQ(other.Indent, 0);

    // The palette colours that were replaced are remembered.
    const TXFRecord* xf = t.CellXFs.GetXF(0);
    // The cache keeps both sides of the replacement: Index and Argb describe the old palette
    // colour, Color the one that took its place.
    const TColorIndexCache& fg = xf->ColorCaches[TXFRecord::FillForeground];
    EXPECT_EQ(fg.Index, 3);
    EXPECT_EQ(static_cast<uint32_t>(fg.Argb), 0xFFFF0000u);  // file index 10: red
    EXPECT_TRUE(fg.Color.Equal(Rgb(0x11, 0x22, 0x33)));
    EXPECT_EQ(xf->ColorCaches[TXFRecord::TopBorder].Index, 5);
}

TEST_F(XFExtensions, FontColourAndSchemeChangeTheSharedFont)
{
    TXFExtBody ext;
    // Only file XF 2 has an extension, yet the loop below expects the change in all three cells.
    // Fills and borders are split off for the XF that changes; a font is changed in place, and
    // every XF on it follows.
    ext.XF = 2;
    ext.Add(13, FullColor(2, RgbValue(1, 2, 3))).Add(14, {1});
    Apply(ext);
    for (int32_t cell : {0, 1, 2}) {
        const TZvFormat f = Cell(cell);
        EXPECT_EQ(U8(f.Font.Name), "F1");
        EXPECT_TRUE(f.Font.Color.Equal(Rgb(1, 2, 3))) << cell;
        EXPECT_EQ(f.Font.Scheme, TFontSchemeKind::Major) << cell;
    }
    // The font's automatic colour was no palette colour: nothing to remember.
    EXPECT_EQ(t.Fonts.GetItem(1)->ColorCache.Index, 0);
    // Adding the changed font finds it.
    EXPECT_EQ(t.Fonts.AddFont(t.Fonts.GetItem(1)->Font), 1);

    // Comes in through another XF, file index 1, and reaches the same font 1. Scheme value 1 is
    // Major and 2 is Minor.
    TXFExtBody minor;
    minor.XF = 1;
    minor.Add(14, {2});
    // Without this the first extension would be applied again along with the new one.
    extensions.Clear();
    Apply(minor);
    EXPECT_EQ(Cell(0).Font.Scheme, TFontSchemeKind::Minor);
}

TEST_F(XFExtensions, GradientFills)
{
    // Layout of the data: kind (4 bytes), angle (8), four edges (32) and the number of stops (4),
    // 48 bytes in all, then 22 bytes for each stop. Two stops make 48 + 44 = 92 bytes.
    Bytes g;
    g.u32(0);  // linear
    AppendDouble(g, 45);
    for (int i = 0; i < 4; ++i)
        AppendDouble(g, 0);
    g.u32(2);
    // A stop is a colour kind, a colour value, a position and a tint. The tint is a double here,
    // unlike the whole number in a colour property, so 0.5 is written as it is.
    g.u16(2).u32(RgbValue(0xFF, 0, 0));
    AppendDouble(g, 0);
    AppendDouble(g, 0);
    g.u16(3).u32(5);
    AppendDouble(g, 1);
    AppendDouble(g, 0.5);
    TXFExtBody ext;
    ext.XF = 3;
    ext.Add(6, g.v);
    Apply(ext);

    const TZvFormat f = Cell(2);
    ASSERT_EQ(f.Fill.Pattern, TZvFillPattern::PatternGradient);
    const auto* linear = dynamic_cast<const TExcelLinearGradient*>(f.Fill.GetGradient());
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->GetRotationAngle(), 45);
    ASSERT_EQ(linear->GetStops().size(), 2u);
    EXPECT_TRUE(linear->GetStops()[0].GetColor().Equal(Rgb(0xFF, 0, 0)));
    EXPECT_EQ(linear->GetStops()[1].GetPosition(), 1);
    EXPECT_TRUE(linear->GetStops()[1].GetColor().Equal(TExcelColor::FromThemeTint(5, 0.5)));
    // The fill keeps its foreground colour; the cache records the first stop.
    EXPECT_EQ(f.Fill.FgColor.GetIndex(), 3);
    EXPECT_TRUE(t.CellXFs.GetXF(2)->ColorCaches[TXFRecord::FillForeground].Color.Equal(Rgb(0xFF, 0, 0)));
    // The XF next to it had an equal fill and must stay solid.
    EXPECT_EQ(Cell(1).Fill.Pattern, TZvFillPattern::PatternSolid);
}

TEST_F(XFExtensions, RectangularGradientsAndUnknownKinds)
{
    // Kind 1 is rectangular. The angle is still written, because the fields after it have fixed
    // places.
    Bytes g;
    g.u32(1);
    AppendDouble(g, 0);
    // Four different values in the order left, right, top, bottom, so that two swapped edges would
    // be noticed.
    for (double edge : {0.1, 0.2, 0.3, 0.4})
        AppendDouble(g, edge);
    // No stops at all: the gradient is still created.
    g.u32(0);
    TXFExtBody ext;
    ext.XF = 1;
    ext.Add(6, g.v);
    Apply(ext);
    const TZvFormat f = Cell(0);
    const auto* rect = dynamic_cast<const TExcelRectangularGradient*>(f.Fill.GetGradient());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetLeft(), 0.1);
    EXPECT_EQ(rect->GetRight(), 0.2);
    EXPECT_EQ(rect->GetTop(), 0.3);
    EXPECT_EQ(rect->GetBottom(), 0.4);

    TXFExtBody none;
    none.XF = 2;
    // 48 zero bytes are exactly the fixed part with a stop count of 0, so nothing but the kind set
    // on the next line is unusual.
    none.Add(6, std::vector<uint8_t>(48, 0));
    none.Properties[0].second[0] = 7;
    extensions.Clear();
    Apply(none);
    EXPECT_EQ(Cell(1).Fill.Pattern, TZvFillPattern::PatternSolid);
    EXPECT_EQ(Cell(1).Fill.GetGradient(), nullptr);
}

TEST_F(XFExtensions, AGradientWithAStopOutsideItIsLeftOut)
{
    Bytes g;
    g.u32(0);
    for (int i = 0; i < 5; ++i)
        AppendDouble(g, 0);
    g.u32(1);
    g.u16(2).u32(RgbValue(0xFF, 0, 0));
    // Positions run from 0 to 1.
    AppendDouble(g, 2);  // position past the end of the gradient
    AppendDouble(g, 0);
    TXFExtBody ext;
    ext.XF = 1;
    // The indent follows the gradient, so it is applied only if reading goes on after the gradient
    // was refused.
    ext.Add(6, g.v).Add(15, {4, 0});
    // Is not handed to Apply; it has to exist before the call to receive what is reported during
    // it.
    TReportCollector reports;
    Apply(ext);
    // The XF keeps its fill, the other properties apply, the problem is reported.
    const TZvFormat f = Cell(0);
    EXPECT_EQ(f.Fill.Pattern, TZvFillPattern::PatternSolid);
    EXPECT_EQ(f.Fill.GetGradient(), nullptr);
    EXPECT_EQ(f.Indent, 4);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
}

TEST_F(XFExtensions, ExtensionsForMissingXFsAreSkipped)
{
    TXFExtBody ext;
    // One style and three cells fill file indexes 0 to 3, so 4 is the first without an XF.
    ext.XF = 4;
    ext.Add(15, {9, 0});
    Apply(ext);
    for (int32_t cell : {0, 1, 2})
        EXPECT_EQ(Cell(cell).Indent, 0);
    // Extension of a style XF.
    TXFExtBody style;
    // Index 0 is the style, so the indent is read back through the style table.
    style.XF = 0;
    style.Add(15, {9, 0});
    extensions.Clear();
    Apply(style);
    TZvFormat f;
    GetStyleFormat(t.Tables, 0, f);
    EXPECT_EQ(f.Indent, 9);
}

// A property that does not read costs only its extension: reported, and the
// load goes on.
TEST_F(XFExtensions, DamagedPropertiesCostOnlyTheirExtension)
{
    std::vector<std::vector<uint8_t>> bodies;
    // A size below the 4 header bytes would reread or step back.
    for (unsigned size : {0u, 1u, 3u}) {
        TXFExtBody ext;
        ext.XF = 1;
        auto body = ext.Add(15, {1, 0}).Build();
        // Byte 22 is the low byte of the first property's size. The intact value is 6: 4 header
        // bytes and 2 of data.
        body[22] = static_cast<uint8_t>(size);
        bodies.push_back(body);
    }
    TXFExtBody ext;
    ext.XF = 1;
    auto tooLong = ext.Add(15, {1, 0}).Build();
    // 40 bytes reach far past the 6 that the property has.
    tooLong[22] = 40;
    // Built afresh, so its size is intact. Byte 18 holds the number of properties: the record
    // announces two and contains one.
    auto tooMany = ext.Build();
    tooMany[18] = 2;
    // A colour property whose data stops after three bytes.
    auto shortColor = TXFExtBody{1, {{4, {2, 0, 0}}}}.Build();
    // 16 bytes end before the property count at offset 18.
    auto headerOnly = std::vector<uint8_t>(tooLong.begin(), tooLong.begin() + 16);
    for (const auto& body : {tooLong, tooMany, shortColor, headerOnly})
        bodies.push_back(body);
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        // A new collector and an emptied list for each body, so that a report can only come from
        // the body at hand.
        zv::test::TReportCollector reports;
        extensions.Clear();
        extensions.Add(MakeRecord<TXFExtRecord>(bodies[i]));
        EXPECT_NO_THROW(map.ApplyExtensions(extensions, t.Tables, nullptr));
        EXPECT_TRUE(reports.Mentions(u"does not read")) << i;
    }
}

TEST(XFChecksum, FollowsTheDefinedTable)
{
    // The value is carried from call to call: 0x01 gives 0xAF, and the zero byte then only moves
    // it up by 8 bits to 0xAF00.
    uint32_t crc = 0;
    UpdateXFCrc(std::vector<uint8_t>{0x01}, crc);
    EXPECT_EQ(crc, 0xAFu);
    UpdateXFCrc(std::vector<uint8_t>{0x00}, crc);
    EXPECT_EQ(crc, 0xAF00u);
    crc = 0;
    UpdateXFCrc(std::vector<uint8_t>{0x80}, crc);
    // 0x80 shifted out after one step, then seven more shifts of 0xAF.
    EXPECT_EQ(crc, (0xAFu << 7) & 0xFFFF);

    // Feeding the same two bytes as separate XFs must give the same value as above: the sum runs
    // on across XFs while Count goes up by one for each.
    TXFChecksum read;
    read.AddXF(std::vector<uint8_t>{0x01});
    read.AddXF(std::vector<uint8_t>{0x00});
    EXPECT_EQ(read.Count, 2);
    EXPECT_EQ(read.Checksum, 0xAF00u);
}

TEST(XFChecksum, ExtensionsApplyOnlyWhenEverythingMatches)
{
    Bytes body;
    // 20 bytes: the count is at offset 14 and the checksum at 16. Cutting the body to 19 at the
    // end of the test takes away the last checksum byte.
    body.u16(0x087C).u16(0).u32(0).u32(0).u16(0).u16(2).u32(0xAF00);
    auto crc = TXFCRCRecord::Create(body.v);
    EXPECT_EQ(crc->XFCount, 2);
    EXPECT_EQ(crc->Checksum, 0xAF00u);
    EXPECT_EQ(crc->GetId(), -1);
    ExpectZvErr([&] { crc->TotalSize(); }, 0);
    ExpectZvErr([&] { crc->DoCopyTo(nullptr); }, 0);

    const TXFChecksum read{0xAF00, 2};
    // The one accepted combination. Each call below changes a single argument of it, so a failing
    // line points at the condition that was lost.
    EXPECT_TRUE(XFExtensionsApply(crc.get(), read, 1, 0));
    EXPECT_FALSE(XFExtensionsApply(crc.get(), read, 1, 1));  // switched off
    EXPECT_FALSE(XFExtensionsApply(crc.get(), read, 0, 0));
    EXPECT_FALSE(XFExtensionsApply(nullptr, read, 1, 0));
    EXPECT_FALSE(XFExtensionsApply(crc.get(), TXFChecksum{0xAF00, 3}, 1, 0));
    EXPECT_FALSE(XFExtensionsApply(crc.get(), TXFChecksum{0xAF01, 2}, 1, 0));

    body.v.resize(19);
    ExpectXlsErr([&] { TXFCRCRecord::Create(body.v); }, 14);
}

} // namespace
