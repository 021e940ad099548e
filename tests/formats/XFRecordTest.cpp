// XF records: reading the binary forms, resolving into a cell format, the
// list's lookup of equal XFs, and XFs made from a format.
#include "FormatTablesSupport.h"
#include "RenderHelpers.h"

using namespace zv;
using namespace zv::test;

namespace {

// Follows XF data in both directions. Record bodies are decoded into XFs that hold indexes into
// the fixture's font, format, border and fill tables, and GetCellFormat turns those indexes back
// into a full cell format; TXFRecord::Create goes the other way and adds table entries as needed.
// Because the indexes depend on what was added before, the order of set-up calls matters in the
// tests. The list tests check that FindXF keeps up as XFs are added, replaced and removed.
TZvFont NamedFont(const char16_t* name)
{
    TZvFont f = TZvFont::CreateDefault();
    f.Name = name;
    return f;
}

// Decoding also stores the body's borders and fill in t's tables, but the XF itself is returned
// unlisted: the caller adds it to a list or a map. With no map the parent index stays as stored in
// the body.
TRecordPtr<TXFRecord> Biff8XF(TFormatTablesFixture& t, const TXFBody& body, const TBiff8XFMap* map = nullptr)
{
    return TXFRecord::CreateFromBiff8(body.Build(), map, t.Patterns, t.Borders);
}

TEST(XFRecord, DecodesEveryFieldOfABiff8Body)
{
    TFormatTablesFixture t;
    TXFBody b;
    b.Font = 6;
    b.Format = 0xA5;
    b.Locked = false;
    b.Hidden = true;
    b.Lotus = true;
    b.Parent = 0x123;
    b.HAlign = 6;
    b.Wrap = true;
    b.VAlign = 1;
    b.JustifyLast = true;
    b.Rotation = 135;
    b.Indent = 9;
    b.Shrink = true;
    b.ReadingOrder = 2;
    b.Left = 1, b.Right = 2, b.Top = 5, b.Bottom = 6;
    b.LeftColor = 8, b.RightColor = 10, b.TopColor = 12, b.BottomColor = 63, b.DiagColor = 64;
    b.DiagKind = 3, b.DiagStyle = 13;
    b.FillPattern = 17;
    b.FgColor = 10, b.BgColor = 9;
    b.SxButton = true;
    auto xf = Biff8XF(t, b);

    EXPECT_EQ(xf->FontIndex, 6);
    EXPECT_EQ(xf->FormatIndex, 0xA5);
    EXPECT_FALSE(xf->Locked);
    EXPECT_TRUE(xf->Hidden);
    EXPECT_FALSE(xf->IsStyle);
    EXPECT_TRUE(xf->Lotus123Prefix);
    EXPECT_EQ(xf->Parent, 0x123);  // no map: as stored
    EXPECT_EQ(xf->HAlignment, 6);
    EXPECT_TRUE(xf->WrapText);
    EXPECT_EQ(xf->VAlignment, 1);
    EXPECT_TRUE(xf->JustifyLast);
    EXPECT_EQ(xf->Rotation, 135);
    EXPECT_EQ(xf->Indent, 9);
    EXPECT_TRUE(xf->ShrinkToFit);
    EXPECT_EQ(xf->ReadingOrder, 2);
    EXPECT_FALSE(xf->ReservedAlignment);
    EXPECT_TRUE(xf->SxButton);

    // The XF holds just an index, so line styles and colours have to be read back through the
    // border table.
    const TZvBorders borders = t.Borders.GetBorder(xf->BorderIndex);
    EXPECT_EQ(borders.Left.Style, 1);
    EXPECT_EQ(borders.Right.Style, 2);
    EXPECT_EQ(borders.Top.Style, 5);
    EXPECT_EQ(borders.Bottom.Style, 6);
    EXPECT_EQ(borders.Diagonal.Style, 13);
    EXPECT_EQ(borders.DiagonalStyle, TDiagonalStyle::Both);
    // Stored palette colours start at 8 and GetIndex counts from 1, so 8 gives 1, 10 gives 3 and
    // 63 gives 56. The value 64 lies past the palette and becomes the automatic foreground.
    EXPECT_EQ(borders.Left.Color.GetIndex(), 1);
    EXPECT_EQ(borders.Right.Color.GetIndex(), 3);
    EXPECT_EQ(borders.Top.Color.GetIndex(), 5);
    EXPECT_EQ(borders.Bottom.Color.GetIndex(), 56);
    EXPECT_EQ(borders.Diagonal.Color.GetAutomaticKind(), TExcelColor::AutoDefaultForeground);

    const TZvFillPattern fill = t.Patterns.GetPattern(xf->FillIndex);
    // Fill patterns are held one above the stored value, so 17 becomes 18. The fill colours shift
    // by 7 like the border colours.
    EXPECT_EQ(fill.Pattern, 18);
    EXPECT_EQ(fill.FgColor.GetIndex(), 3);
    EXPECT_EQ(fill.BgColor.GetIndex(), 2);
}

// A set bit means the XF uses its own value, so the link to the parent style is off. Bits 0 to 5
// stand for number format, font, alignment, border, fill and protection: 0x05 sets bits 0 and 2
// and unlinks number format and alignment.
TEST(XFRecord, UsedBitsAreTheInverseOfTheLinks)
{
    TFormatTablesFixture t;
    struct TCase {
        unsigned Used;
        bool Number, Font, Alignment, Border, Fill, Protection;
    } cases[] = {
        {0x00, true, true, true, true, true, true},
        {0x3F, false, false, false, false, false, false},
        {0x05, false, true, false, true, true, true},
        {0x22, true, false, true, true, true, false},
    };
    for (const TCase& c : cases) {
        TXFBody b;
        b.UsedBits = c.Used;
        const TZvApplyFormat links = Biff8XF(t, b)->LinkedStyle;
        EXPECT_FALSE(links.Automatic);
        EXPECT_EQ(links.NumberFormat, c.Number) << c.Used;
        EXPECT_EQ(links.Font, c.Font) << c.Used;
        EXPECT_EQ(links.Alignment, c.Alignment) << c.Used;
        EXPECT_EQ(links.Border, c.Border) << c.Used;
        EXPECT_EQ(links.Fill, c.Fill) << c.Used;
        EXPECT_EQ(links.Protection, c.Protection) << c.Used;
    }
    TXFBody stacked;
    // 255 is a special value for stacked text, not an angle, and has to pass through unchanged.
    stacked.Rotation = 255;
    EXPECT_EQ(Biff8XF(t, stacked)->Rotation, 255);
}

TEST(XFRecord, Biff5BodiesAndTheirOrientation)
{
    TFormatTablesFixture t;
    // Each pair is the stored orientation code and the expected Rotation: code 1 is stacked text,
    // 2 and 3 are quarter turns.
    const uint8_t orientations[][2] = {{0, 0}, {1, 255}, {2, 90}, {3, 180}};
    for (const auto& o : orientations) {
        Bytes b;
        // font 5, format 2, cell XF with parent 0, centred and wrapped at the
        // top; used bits: font; fill 2 (pattern 1) fg 10 bg 65; bottom thin
        // colour 12; top medium colour 8, left 3 right 5; left colour 9,
        // right colour 11.
        b.u16(5).u16(2).u16(0x0001).u8(0x02 | 0x08).u8(o[0] | (0x02 << 2));
        // The shifts bind tighter than the ors. The first word has the foreground in its low 7
        // bits and the background above. The second packs pattern, bottom style and bottom colour
        // at bits 0, 6 and 9; the third the top, left and right styles at 0, 3 and 6 and the top
        // colour at 9; the last the left and right colours at 0 and 7.
        b.u16(10 | 65 << 7).u16(1 | 1 << 6 | 12 << 9).u16(2 | 3 << 3 | 5 << 6 | 8 << 9).u16(9 | 11 << 7);
        auto xf = TXFRecord::CreateFromBiff5(b.v, nullptr, t.Patterns, t.Borders);
        EXPECT_EQ(xf->Rotation, o[1]);
        EXPECT_EQ(xf->FontIndex, 5);
        EXPECT_EQ(xf->FormatIndex, 2);
        EXPECT_TRUE(xf->Locked);
        EXPECT_EQ(xf->HAlignment, 2);
        EXPECT_TRUE(xf->WrapText);
        EXPECT_EQ(xf->VAlignment, 0);
        // The used bits hold 0x02 alone, so the font is unlinked and the number format still
        // follows the style.
        EXPECT_FALSE(xf->LinkedStyle.Font);
        EXPECT_TRUE(xf->LinkedStyle.NumberFormat);
        const TZvBorders borders = t.Borders.GetBorder(xf->BorderIndex);
        EXPECT_EQ(borders.Bottom.Style, 1);
        EXPECT_EQ(borders.Bottom.Color.GetIndex(), 5);
        EXPECT_EQ(borders.Top.Style, 2);
        EXPECT_EQ(borders.Top.Color.GetIndex(), 1);
        EXPECT_EQ(borders.Left.Style, 3);
        EXPECT_EQ(borders.Left.Color.GetIndex(), 2);
        EXPECT_EQ(borders.Right.Style, 5);
        EXPECT_EQ(borders.Right.Color.GetIndex(), 4);
        const TZvFillPattern fill = t.Patterns.GetPattern(xf->FillIndex);
        EXPECT_EQ(fill.Pattern, 2);
        EXPECT_EQ(fill.FgColor.GetIndex(), 3);
        // Stored colour 65 is the automatic background rather than a palette entry.
        EXPECT_EQ(fill.BgColor.GetAutomaticKind(), TExcelColor::AutoDefaultBackground);
    }
}

TEST(XFRecord, ShortBodiesAreRecordErrors)
{
    TFormatTablesFixture t;
    auto body = TXFBody().Build();
    body.pop_back();
    ExpectXlsErr([&] { TXFRecord::CreateFromBiff8(body, nullptr, t.Patterns, t.Borders); }, 14);
    // The BIFF5 body built in the test above has 16 bytes, so 15 is one too few.
    body.resize(15);
    ExpectXlsErr([&] { TXFRecord::CreateFromBiff5(body, nullptr, t.Patterns, t.Borders); }, 14);
    // The length must be checked before anything is stored, or a refused body would leave a stray
    // border behind.
    EXPECT_EQ(t.Borders.Count(), 0);
}

TEST(XFRecord, ParentsGoThroughTheMap)
{
    TFormatTablesFixture t;
    // The map sorts incoming XFs into the two lists and remembers where each file index went.
    // Parents are looked up while a body is decoded, so a parent has to be added before its
    // children.
    TBiff8XFMap map(t.StyleXFs, t.CellXFs);
    TXFBody style;
    style.Style = true;
    // A style's parent field of 0xFFF means none and is read as NoParent.
    style.Parent = 0xFFF;
    map.AddXF(Biff8XF(t, style, &map));  // file 0: style 0
    map.AddXF(Biff8XF(t, style, &map));  // file 1: style 1
    TXFBody cell;
    cell.Parent = 1;
    map.AddXF(Biff8XF(t, cell, &map));  // file 2: cell 0, parent style 1
    cell.Parent = 2;
    map.AddXF(Biff8XF(t, cell, &map));  // file 3: parent names a cell XF
    cell.Parent = 40;
    map.AddXF(Biff8XF(t, cell, &map));  // file 4: parent out of range

    EXPECT_EQ(t.StyleXFs.GetXF(1)->Parent, TXFRecord::NoParent);
    EXPECT_EQ(t.CellXFs.GetXF(0)->Parent, 1);
    // Parent 2 names a cell XF and parent 40 names nothing, so both cells fall back to style XF 0.
    EXPECT_EQ(t.CellXFs.GetXF(1)->Parent, 0);
    EXPECT_EQ(t.CellXFs.GetXF(2)->Parent, 0);

    // Files 0 and 1 are styles, so file 3 is the second cell XF, index 1. Style entries and
    // indexes out of range give cell XF 0.
    EXPECT_EQ(map.GetCellXF(3), 1);
    EXPECT_EQ(map.GetCellXF(0), 0);  // a style XF
    EXPECT_EQ(map.GetCellXF(1), 0);
    EXPECT_EQ(map.GetCellXF(5), 0);
    EXPECT_EQ(map.GetCellXF(-3), 0);
    EXPECT_EQ(map.GetStyleXF(1), 1);
    EXPECT_EQ(map.GetStyleXF(4), 0);
    // Set to true beforehand so that the check proves the call writes false.
    bool isStyle = true;
    EXPECT_EQ(map.GetXFWithKind(4, isStyle), 2);
    EXPECT_FALSE(isStyle);
    EXPECT_EQ(map.GetXFWithKind(1, isStyle), 1);
    EXPECT_TRUE(isStyle);
    // An unknown index is reported as cell XF 0, so isStyle has to turn false here after being
    // true.
    EXPECT_EQ(map.GetXFWithKind(9, isStyle), 0);
    EXPECT_FALSE(isStyle);
    EXPECT_EQ(map.TotalXFCount(), 5);
}

// A small workbook: six fonts, a "Normal" and a "Good" style, a custom
// number format and cell XFs over them.
class XFResolution : public TEnUSTest {
protected:
    TFormatTablesFixture t;

    void SetUp() override
    {
        for (const char16_t* name : {u"F0", u"F1", u"F2", u"F3", u"F4", u"F5"})
            t.Fonts.AddFontRecord(TFontRecord::CreateFromFont(NamedFont(name)));
        t.Formats.SetFormat(TFormatRecord::Create(u"0.0%", u"", false, 164));
        TXFBody style;
        style.Style = true;
        style.Parent = 0xFFF;
        t.StyleXFs.Add(Biff8XF(t, style));
        // The second style XF differs from the first by its fill, which lets tests tell the two
        // apart.
        style.FillPattern = 1;
        style.FgColor = 42;
        t.StyleXFs.Add(Biff8XF(t, style));
        t.Styles.Add(TStyleRecord::CreateBuiltIn(0, 0, -1));
        // Built-in id 26 on style XF 1 is the style that cells with Parent 1 report as "Good".
        t.Styles.Add(TStyleRecord::CreateBuiltIn(26, 1, -1));
    }

    // Adds a new cell XF on each call and resolves it, so Count() - 1 is still its index when the
    // caller asks about it afterwards.
    TZvFormat Cell(const TXFBody& body)
    {
        t.CellXFs.Add(Biff8XF(t, body));
        TZvFormat f;
        GetCellFormat(t.Tables, t.CellXFs.Count() - 1, f);
        return f;
    }
};

// Font index 4 does not exist in the file format, so indexes from 4 up are lowered by one: 5 reads
// F4 and 6 reads F5. Index 7 becomes position 6, past the six fonts, and falls back to F0.
TEST_F(XFResolution, FontsSkipIndexFourAndFallBackToTheFirst)
{
    struct TCase {
        unsigned Index;
        const char* Name;
    } cases[] = {{0, "F0"}, {3, "F3"}, {4, "F3"}, {5, "F4"}, {6, "F5"}, {7, "F0"}, {500, "F0"}};
    for (const TCase& c : cases) {
        TXFBody b;
        b.Font = c.Index;
        EXPECT_EQ(U8(Cell(b).Font.Name), c.Name) << c.Index;
    }
}

TEST_F(XFResolution, NumberFormatTextsByIdFromRecordsAndBuiltIns)
{
    struct TCase {
        unsigned Id;
        const char* Text;
    } cases[] = {{0, ""}, {2, "0.00"}, {7, ""}, {14, "m/d/yyyy"}, {44, ""}, {164, "0.0%"}, {165, ""}};
    // Id 164 comes from the record made in SetUp and 165 has no record, so its text is empty. The
    // text for 14 is a date in the en-US settings pinned by the base class.
    for (const TCase& c : cases) {
        TXFBody b;
        b.Format = c.Id;
        EXPECT_EQ(U8(Cell(b).Format), c.Text) << c.Id;
        // The short path that fetches just the text must agree with the full resolution.
        EXPECT_EQ(U8(GetCellFormatString(t.Tables, t.CellXFs.Count() - 1)), c.Text) << c.Id;
    }
}

TEST_F(XFResolution, EveryGroupReachesTheCellFormat)
{
    TXFBody b;
    b.Font = 2;
    b.Format = 10;
    b.Locked = false;
    b.Hidden = true;
    b.HAlign = 3;
    b.VAlign = 1;
    b.Wrap = true;
    b.Shrink = true;
    b.Rotation = 45;
    b.Indent = 2;
    b.ReadingOrder = 1;
    b.Lotus = true;
    // 0x09 sets bits 0 and 3, which unlinks number format and border and leaves the font linked.
    b.UsedBits = 0x09;
    b.Top = 2;
    b.TopColor = 10;
    b.FillPattern = 1;
    b.FgColor = 13;
    b.Parent = 1;
    const TZvFormat f = Cell(b);
    EXPECT_TRUE(f.IsSet());
    EXPECT_FALSE(f.IsStyle);
    EXPECT_EQ(U8(f.Parent), "Good");
    EXPECT_EQ(U8(f.Font.Name), "F2");
    EXPECT_EQ(U8(f.Format), "0.00%");
    EXPECT_FALSE(f.Locked);
    EXPECT_TRUE(f.Hidden);
    EXPECT_EQ(f.HAlignment, 3);
    EXPECT_EQ(f.VAlignment, 1);
    EXPECT_TRUE(f.WrapText);
    EXPECT_TRUE(f.ShrinkToFit);
    EXPECT_EQ(f.Rotation, 45);
    EXPECT_EQ(f.Indent, 2);
    EXPECT_EQ(f.ReadingOrder, 1);
    EXPECT_TRUE(f.Lotus123Prefix);
    EXPECT_EQ(f.Borders.Top.Style, 2);
    EXPECT_EQ(f.Borders.Top.Color.GetIndex(), 3);
    EXPECT_EQ(f.Fill.Pattern, 2);
    EXPECT_EQ(f.Fill.FgColor.GetIndex(), 6);
    // The decoded XF has Automatic off; resolving it into a cell format turns it on and keeps the
    // separate link flags.
    EXPECT_TRUE(f.LinkedStyle.Automatic);
    EXPECT_FALSE(f.LinkedStyle.NumberFormat);
    EXPECT_FALSE(f.LinkedStyle.Border);
    EXPECT_TRUE(f.LinkedStyle.Font);
}

TEST_F(XFResolution, ParentNamesAndStyleFormats)
{
    TXFBody b;
    EXPECT_EQ(U8(Cell(b).Parent), "Normal");
    b.Parent = 9;  // no style names style XF 9
    EXPECT_EQ(U8(Cell(b).Parent), "");

    TZvFormat style;
    GetStyleFormat(t.Tables, 1, style);
    EXPECT_TRUE(style.IsStyle);
    EXPECT_EQ(U8(style.Parent), "");
    EXPECT_EQ(style.Fill.Pattern, 2);

    // Indexes outside the lists give XF 0.
    TZvFormat first, outside;
    // The Cell calls above have already put an XF at 0; without one there would be nothing to fall
    // back to.
    GetCellFormat(t.Tables, 0, first);
    GetCellFormat(t.Tables, 99, outside);
    EXPECT_TRUE(outside.Equal(first));
    GetCellFormat(t.Tables, -1, outside);
    EXPECT_TRUE(outside.Equal(first));
    EXPECT_EQ(U8(GetCellFormatString(t.Tables, -5)), "");
}

TEST_F(XFResolution, AnEmptyWorkbookResolvesToTheDefaultFormat)
{
    TFormatTablesFixture empty;
    TZvFormat f;
    GetCellFormat(empty.Tables, 0, f);
    // With no XF at 0 to fall back to, the result is the standard format.
    EXPECT_TRUE(f.Equal(TZvFormat::CreateStandard()));
}

TEST(XFRecordList, FindXFFindsTheLastAddedOfEqualXFs)
{
    TXFRecordList list;
    TXFValues a;
    a.FormatIndex = 2;
    TXFValues b;
    b.FormatIndex = 3;
    list.Add(TXFRecord::CreateFromValues(a));
    list.Add(TXFRecord::CreateFromValues(b));
    list.Add(TXFRecord::CreateFromValues(a));
    int32_t index = 0;
    EXPECT_TRUE(list.FindXF(a, index));
    // Positions 0 and 2 hold equal XFs and the later one wins.
    EXPECT_EQ(index, 2);

    // Changing the XF at 2 leaves the one at 0 to be found for a.
    list.ReplaceXF(2, [](TXFRecord& x) { x.FormatIndex = 4; });
    EXPECT_TRUE(list.FindXF(a, index));
    EXPECT_EQ(index, 0);
    TXFValues c = a;
    c.FormatIndex = 4;
    EXPECT_TRUE(list.FindXF(c, index));
    EXPECT_EQ(index, 2);

    // Removing moves later XFs down; the lookup follows.
    list.Delete(0);
    EXPECT_FALSE(list.FindXF(a, index));
    // A failed search writes -1 instead of leaving the old index.
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(list.FindXF(c, index));
    // The XF with format 4 was at 2 and moved to 1 when the first was deleted.
    EXPECT_EQ(index, 1);

    // An XF changed without ReplaceXF is not found under its old value.
    list.GetXF(1)->FormatIndex = 9;
    EXPECT_FALSE(list.FindXF(c, index));
}

// Removals of every kind, each after a search, and searches after each:
// every value present is found at a position holding it, the last of equal
// ones while nothing was replaced in place, and a value gone is not found.
TEST(XFRecordList, LookupFollowsEveryKindOfRemoval)
{
    const auto values = [](int32_t format) {
        TXFValues v;
        v.FormatIndex = format;
        return v;
    };
    // A fixed seed gives the same sequence of operations on each run, so a failing step can be
    // repeated. Unsigned arithmetic wraps, and the shift drops the low bits, which repeat after
    // short cycles in this kind of generator.
    uint32_t seed = 7;
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    TXFRecordList list;
    std::vector<int32_t> model;  // the format of each XF, -1 for a nil entry
    for (int32_t step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const int32_t format = static_cast<int32_t>(next(6));
        // An empty list can only be added to, since the other operations need a valid position.
        // Otherwise three of the eight draws add, which lets the list grow.
        const uint32_t op = model.empty() ? 0 : next(8);
        const int32_t at = model.empty() ? 0 : static_cast<int32_t>(next(static_cast<uint32_t>(model.size())));
        if (op <= 2) {
            list.Add(TXFRecord::CreateFromValues(values(format)));
            model.push_back(format);
        } else if (op == 3) {
            list.Delete(at);
            model.erase(model.begin() + at);
        } else if (op == 4) {
            list.Extract(at);
            model.erase(model.begin() + at);
        } else if (op == 5) {
            list.SetXF(at, TXFRecord::CreateFromValues(values(format)));
            model[static_cast<size_t>(at)] = format;
        } else if (op == 6) {
            // A nil entry keeps its place, so later XFs do not move as they do after Delete or
            // Extract.
            list.SetXF(at, nullptr);
            model[static_cast<size_t>(at)] = -1;
        } else if (next(20) == 0) {
            // Reached for the last of the eight operations and then for one draw in twenty, so
            // about once in 160 steps; the list has time to grow between clears.
            list.Clear();
            model.clear();
        }
        // The expected answer comes from a plain forward scan of the model, where the last match
        // overwrites earlier ones. Nil entries are -1 and match none of the formats 0 to 5.
        for (int32_t f = 0; f < 6; ++f) {
            int32_t expected = -1;
            for (size_t i = 0; i < model.size(); ++i)
                if (model[i] == f)
                    expected = static_cast<int32_t>(i);
            int32_t index = 0;
            ASSERT_EQ(list.FindXF(values(f), index), expected >= 0) << "format " << f;
            ASSERT_EQ(index, expected) << "format " << f;
        }
    }
}

TEST(XFRecordList, EqualityCoversLinksAndParentButNotColourCaches)
{
    TXFValues v;
    auto x = TXFRecord::CreateFromValues(v);
    auto y = TXFRecord::CreateFromValues(v);
    // The colour cache takes no part in equality or in the hash. If it did, an XF could stop being
    // found once its cache was filled.
    y->ColorCaches[TXFRecord::FillForeground].Index = 5;
    EXPECT_TRUE(x->Equals(*y));
    EXPECT_EQ(x->GetHashCode(), y->GetHashCode());
    y->LinkedStyle.Fill = false;
    EXPECT_FALSE(x->Equals(*y));
    y = TXFRecord::CreateFromValues(v);
    y->Parent = 1;
    EXPECT_FALSE(x->Equals(*y));

    // A style XF has no parent and no Lotus prefix, whatever was passed.
    v.IsStyle = true;
    v.Parent = 3;
    v.Lotus123Prefix = true;
    auto s = TXFRecord::CreateFromValues(v);
    EXPECT_EQ(s->Parent, TXFRecord::NoParent);
    EXPECT_FALSE(s->Lotus123Prefix);
}

class XFFromFormat : public TEnUSTest {
protected:
    TFormatTablesFixture t;
};

// One call on empty tables creates the font, the Normal style with its style XF, and the cell XF.
// A second call adds nothing, and neither does EnsureNormalStyle once Normal exists.
TEST_F(XFFromFormat, AFirstXFBringsItsFontAndTheNormalStyle)
{
    t.CellXFs.EnsureDefaultCellXF(t.Tables);
    ASSERT_EQ(t.CellXFs.Count(), 1);
    ASSERT_EQ(t.StyleXFs.Count(), 1);
    EXPECT_EQ(t.Styles.FindStyleXF(u"Normal"), 0);
    EXPECT_EQ(t.CellXFs.GetXF(0)->Parent, 0);
    EXPECT_EQ(t.CellXFs.GetXF(0)->FontIndex, 0);
    TZvFormat f;
    GetCellFormat(t.Tables, 0, f);
    EXPECT_EQ(U8(f.Font.Name), "Calibri");
    EXPECT_EQ(f.Font.Size, 220);
    EXPECT_EQ(U8(f.Parent), "Normal");
    EXPECT_TRUE(f.Locked);
    EXPECT_EQ(f.VAlignment, 2);
    t.CellXFs.EnsureDefaultCellXF(t.Tables);
    EXPECT_EQ(t.CellXFs.Count(), 1);
    TXFRecordList::EnsureNormalStyle(t.Styles);
    EXPECT_EQ(t.Styles.Count(), 1);
}

TEST_F(XFFromFormat, ACellFormatSurvivesTheTripThroughItsXF)
{
    // Takes cell XF 0 and font 0 for the defaults, so the XF added below lands at 1 and its Tahoma
    // font has to go in a new entry.
    t.CellXFs.EnsureDefaultCellXF(t.Tables);
    TZvFormat f = TZvFormat::CreateStandard();
    f.Font.Name = u"Tahoma";
    f.Font.Style.Include(TFontStyle::Italic);
    f.Format = u"0.000";
    f.HAlignment = 2;
    f.VAlignment = 0;
    f.Rotation = 255;
    f.Indent = 3;
    f.WrapText = true;
    f.Hidden = true;
    f.ReadingOrder = 2;
    f.Borders.Bottom = TZvOneBorder::Create(6, TExcelColor::FromTheme(5));
    f.Fill.Pattern = 2;
    f.Fill.FgColor = TExcelColor::FromRgbTint(1, 2, 3, 0);
    // With Automatic off, the link flags are stored as given rather than worked out, which is why
    // font and fill can come back unlinked.
    f.LinkedStyle.Automatic = false;
    f.LinkedStyle.Font = false;
    f.LinkedStyle.Fill = false;
    t.CellXFs.Add(TXFRecord::Create(f, false, t.Tables, false));
    TZvFormat back;
    GetCellFormat(t.Tables, 1, back);
    f.LinkedStyle.Automatic = true;  // resolved formats always carry it
    EXPECT_TRUE(back.Equal(f));
    EXPECT_EQ(U8(back.Parent), "Normal");
    // "0.000" is not a built-in format, so it gets a record with the first custom id, 164.
    EXPECT_EQ(t.CellXFs.GetXF(1)->FormatIndex, 164);
    // The first font was not replaced.
    EXPECT_EQ(U8(t.Fonts.GetFont(0).Name), "Calibri");
}

TEST_F(XFFromFormat, AutomaticLinksAreComputedAgainstTheParentStyle)
{
    t.CellXFs.EnsureDefaultCellXF(t.Tables);
    // Starting from the Normal style's own format leaves just two differences, the number format
    // and Locked. Those two links must be cleared by Create and the other four kept.
    TZvFormat f = GetBuiltInStyleFormat(0);
    f.IsStyle = false;
    f.Format = u"0.00";
    f.Locked = false;
    f.LinkedStyle.SetAll();
    auto xf = TXFRecord::Create(f, false, t.Tables, false);
    // Create settles the links once, so the stored XF no longer asks for them to be computed.
    EXPECT_FALSE(xf->LinkedStyle.Automatic);
    EXPECT_FALSE(xf->LinkedStyle.NumberFormat);
    EXPECT_FALSE(xf->LinkedStyle.Protection);
    EXPECT_TRUE(xf->LinkedStyle.Font);
    EXPECT_TRUE(xf->LinkedStyle.Alignment);
    EXPECT_TRUE(xf->LinkedStyle.Border);
    EXPECT_TRUE(xf->LinkedStyle.Fill);
}

TEST_F(XFFromFormat, MissingBuiltInStylesAreCreatedOnlyWhenAsked)
{
    t.CellXFs.EnsureDefaultCellXF(t.Tables);
    TZvFormat f = TZvFormat::CreateStandard();
    f.Parent = u"Bad";
    // With the second argument false, a parent style that is absent is not created and the XF
    // falls back to Normal on style XF 0.
    auto plain = TXFRecord::Create(f, false, t.Tables, false);
    EXPECT_EQ(plain->Parent, 0);
    EXPECT_FALSE(t.Styles.Contains(u"Bad"));

    auto created = TXFRecord::Create(f, true, t.Tables, false);
    EXPECT_EQ(created->Parent, 1);
    EXPECT_EQ(t.Styles.FindStyleXF(u"Bad"), 1);
    TZvFormat style;
    GetStyleFormat(t.Tables, 1, style);
    EXPECT_TRUE(style.Fill.FgColor.Equal(TExcelColor::FromRgbTint(0xFF, 0xC7, 0xCE, 0)));

    f.Parent = u"Nobody's";
    // This name is neither in the list nor built in, so even a call that may create styles uses
    // Normal and adds no style XF.
    EXPECT_EQ(TXFRecord::Create(f, true, t.Tables, false)->Parent, 0);
    EXPECT_EQ(t.StyleXFs.Count(), 2);

    // Setting the style's XF again replaces it in place.
    TZvFormat changed = GetBuiltInStyleFormat(27);
    changed.Format = u"0";
    EXPECT_EQ(SetStyleXF(t.Tables, changed, u"Bad"), 1);
    EXPECT_EQ(t.StyleXFs.Count(), 2);
    // "0" is built-in format 1, which shows that the new values reached the existing style XF.
    EXPECT_EQ(t.StyleXFs.GetXF(1)->FormatIndex, 1);
}

TEST_F(XFFromFormat, ChangedStylesReachTheirLinkedCellXFs)
{
    TXFValues style;
    style.IsStyle = true;
    t.StyleXFs.Add(TXFRecord::CreateFromValues(style));
    t.StyleXFs.Add(TXFRecord::CreateFromValues(style));
    TXFValues cell;
    cell.Parent = 1;
    cell.FormatIndex = 2;
    cell.FontIndex = 1;
    t.CellXFs.Add(TXFRecord::CreateFromValues(cell));  // every group linked
    // The second XF keeps its own number format but still follows the style's font.
    cell.LinkedStyle.NumberFormat = false;
    t.CellXFs.Add(TXFRecord::CreateFromValues(cell));
    cell.Parent = 0;
    // The third XF has style 0 as its parent, so a change to style 1 must not touch it.
    t.CellXFs.Add(TXFRecord::CreateFromValues(cell));

    style.FormatIndex = 10;
    style.FontIndex = 3;
    style.Locked = true;
    style.HAlignment = 2;
    auto newStyle = TXFRecord::CreateFromValues(style);
    // Copies the new style's values into cell XFs whose parent is style 1, group by group where
    // the link is on. XF 1 therefore takes font 3 but keeps format 2.
    t.CellXFs.UpdateChangedStyleInCellXF(1, newStyle.get(), false);
    EXPECT_EQ(t.CellXFs.GetXF(0)->FormatIndex, 10);
    EXPECT_EQ(t.CellXFs.GetXF(0)->FontIndex, 3);
    EXPECT_TRUE(t.CellXFs.GetXF(0)->Locked);
    EXPECT_EQ(t.CellXFs.GetXF(0)->HAlignment, 2);
    EXPECT_EQ(t.CellXFs.GetXF(1)->FormatIndex, 2);
    EXPECT_EQ(t.CellXFs.GetXF(1)->FontIndex, 3);
    EXPECT_EQ(t.CellXFs.GetXF(2)->FontIndex, 1);

    // With no new style and the last argument true, cells based on style 1 are moved to style 0.
    t.CellXFs.UpdateChangedStyleInCellXF(1, nullptr, true);
    EXPECT_EQ(t.CellXFs.GetXF(0)->Parent, 0);
    EXPECT_EQ(t.CellXFs.GetXF(1)->Parent, 0);
}

TEST_F(XFFromFormat, ImportedXFsAreRebasedOnTheTargetTables)
{
    TFormatTablesFixture source;
    TZvBorders thick = TZvBorders::CreateDefault();
    thick.Left.Style = 5;
    TXFValues v;
    v.FontIndex = 0;
    v.FormatIndex = 25;  // Pocket Excel "mmmm d\, yyyy"
    // This index is valid in the source's border table alone, so importing has to carry the border
    // itself over and renumber it.
    v.BorderIndex = source.Borders.AddBorder(thick);
    v.FillIndex = 1;
    source.CellXFs.Add(TXFRecord::CreateFromValues(v));
    v.FontIndex = 3;
    v.FormatIndex = 2;
    source.CellXFs.Add(TXFRecord::CreateFromValues(v));

    // Fills border index 0 in the target, so the imported border must get 1 and a copied index
    // would be noticed.
    t.Borders.AddBorder(TZvBorders::CreateDefault());
    // The 2 is the shift for font indexes. Font 0 stays 0, so the target's default font is used
    // for it.
    t.CellXFs.ImportFrom(source.CellXFs, 2, source.Tables, t.Tables);
    // The XFs are taken out of the source list, which is empty afterwards.
    EXPECT_EQ(source.CellXFs.Count(), 0);
    ASSERT_EQ(t.CellXFs.Count(), 2);
    const TXFRecord* first = t.CellXFs.GetXF(0);
    EXPECT_EQ(first->FontIndex, 0);
    EXPECT_EQ(U8(t.Formats.GetFormatString(first->FormatIndex)), "mmmm d\\, yyyy");
    EXPECT_EQ(first->BorderIndex, 1);
    EXPECT_EQ(t.Borders.GetBorder(1).Left.Style, 5);
    EXPECT_EQ(t.Patterns.GetPattern(first->FillIndex).Pattern, 18);
    const TXFRecord* second = t.CellXFs.GetXF(1);
    EXPECT_EQ(second->FontIndex, 6);  // 3 + 2, past index 4
    // Formats are carried over by text, not by id: id 2 has this text in the source, whereas it
    // reads "0.00" when resolved in the tests above.
    EXPECT_EQ(U8(t.Formats.GetFormatString(second->FormatIndex)), "0.00_);(0.00)");
}

} // namespace
