// What the OPT record answers about its shape: flags with their use bits,
// picture settings, the container's shape record and anchors (child
// anchors in group coordinates), body properties, the click hyperlink, and
// preset geometries with OfficeArt adjust values in DrawingML units.
#include <gtest/gtest.h>

#include "../drawingmodel/FakeRowColSize.h"
#include "EscherTestSupport.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "core/WorkbookColors.h"
#include "core/ZuraVezException.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "openxml/XlsxShapeReader.h"

namespace zv {
namespace {

using namespace test;

// Record bodies made of 16-bit fields are written as a word list, in the order the fields stand in
// the record.
ByteVec Words(std::initializer_list<uint16_t> words)
{
    ByteVec b;
    for (uint16_t w : words)
        Put16(b, w);
    return b;
}

// The same sixteen bytes, left, top, right and bottom, serve as a group's rectangle (0xF009) and
// as a child anchor (0xF00F). The cast keeps the bit pattern of negative coordinates.
ByteVec Rect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    ByteVec out;
    for (int32_t v : {l, t, r, b})
        Put32(out, static_cast<uint32_t>(v));
    return out;
}

// The shape type travels in the upper 12 bits of the header word, above version 2, so type 13
// gives 0x00D2. The body holds the id first and the flags second.
ByteVec Sp(int32_t type, uint32_t id, uint32_t flags)
{
    ByteVec b;
    Put32(b, id);
    Put32(b, flags);
    return Atom(static_cast<uint16_t>((type << 4) | 2), 0xF00A, b);
}

// The header word carries the number of properties above version 3, so two entries give 0x0023.
// Every vector passed must therefore be exactly one property, or the count would not match the
// body.
ByteVec Opt(std::vector<ByteVec> entries)
{
    ByteVec body;
    for (const auto& e : entries)
        body.insert(body.end(), e.begin(), e.end());
    return Atom(static_cast<uint16_t>((entries.size() << 4) | 3), 0xF00B, body);
}

// The three null pointers leave the record without surroundings, so what it answers comes from its
// own table. The count must equal the number of entries in the body. Marking it as a picture
// matters because some defaults differ: with an empty table the aspect ratio is locked for a
// picture and free for another shape.
std::unique_ptr<TEscherOPTRecord> Standalone(const ByteVec& body, int32_t count, bool picture)
{
    auto opt = std::make_unique<TEscherOPTRecord>(TBytes(body.begin(), body.end()), count, nullptr, nullptr, nullptr);
    if (picture)
        opt->SetHasBlipRef(true);
    return opt;
}

// A flag property keeps the value bits in its low half and the matching use bits 16 places higher.
// What a missing flag answers depends on the property and, for some, on whether the shape is a
// picture.
TEST(OptAccessors, FlagsWithTheirUseBits)
{
    auto shape = Standalone({}, 0, false);
    EXPECT_TRUE(shape->IsVisible());
    shape->SetVisible(false);
    // Hidden is bit 1, so hiding sets 0x0002 and its use bit 0x00020000.
    EXPECT_EQ(shape->GetUInt(959, 0), 0x00020002u);
    EXPECT_FALSE(shape->IsVisible());
    shape->SetVisible(true);
    // Showing the shape again clears the value bit but keeps the use bit, so the entry stays as an
    // explicit "not hidden".
    EXPECT_EQ(shape->GetUInt(959, 0), 0x00020000u);
    EXPECT_TRUE(shape->IsVisible());

    auto picture = Standalone({}, 0, true);
    // Neither table has an entry 127 yet, so these two answers are the defaults for a picture and
    // for another shape.
    EXPECT_TRUE(picture->GetLockAspectRatio());
    EXPECT_FALSE(shape->GetLockAspectRatio());
    picture->SetLockAspectRatio(false);
    // The lock is bit 7. Its picture default is on, so switching it off has to leave the use bit
    // 0x00800000 behind; without it the default would answer again.
    EXPECT_EQ(picture->GetUInt(127, 0), 0x00800000u);
    EXPECT_FALSE(picture->GetLockAspectRatio());
    picture->SetLockAspectRatio(true);
    EXPECT_EQ(picture->GetUInt(127, 0), 0x00800080u);
    EXPECT_TRUE(picture->GetPreferRelativeResize());
    picture->SetPreferRelativeResize(false);
    // Bit 4 of property 831 follows the same pattern: use bit 0x00100000 set, value bit clear.
    EXPECT_EQ(picture->GetUInt(831, 0), 0x00100000u);

    // 0x00060006 sets bit 2 (grayscale) and bit 1 (two levels), both with their use bits.
    auto gray = Standalone(Entry(319, 0x00060006), 1, true);
    EXPECT_TRUE(gray->IsGrayscale());
    EXPECT_TRUE(gray->IsBiLevel());
    gray->SetGrayscale(false);
    // Unlike the flags above, switching grayscale off drops value and use bit together: 0x00060006
    // becomes 0x00020002. Nothing is lost, as an unused bit reads as off here.
    EXPECT_EQ(gray->GetUInt(319, 0), 0x00020002u);
    EXPECT_FALSE(gray->IsGrayscale());
    gray->SetBiLevel(false);
    // The fallback 1 would come back if the entry were gone, so 0 shows that it stays in the table
    // with no bit set.
    EXPECT_EQ(gray->GetUInt(319, 1), 0u);
    // Use bit without value bit, or value bit without use bit: not set.
    EXPECT_FALSE(Standalone(Entry(319, 0x00040000), 1, true)->IsGrayscale());
    EXPECT_FALSE(Standalone(Entry(319, 0x00000004), 1, true)->IsGrayscale());
    // With no entry 191 the automatic margin counts as off; bit 3 together with its use bit turns
    // it on.
    EXPECT_TRUE(shape->IsAutoTextMarginOff());
    EXPECT_FALSE(Standalone(Entry(191, 0x00080008), 1, false)->IsAutoTextMarginOff());
    // Rotation is a signed 16.16 number of degrees: the upper word 0xFFA6 is -90 and the fraction
    // is 0.
    EXPECT_DOUBLE_EQ(Standalone(Entry(4, 0xFFA60000), 1, false)->GetRotation(), -90.0);
}

TEST(OptAccessors, PictureSettings)
{
    auto opt = Standalone({}, 0, true);
    // The value -1 stands for no transparent colour.
    EXPECT_EQ(opt->GetTransparentColor(), -1);
    opt->SetTransparentColor(0x00FFFFFF);
    EXPECT_EQ(opt->GetTransparentColor(), 16777215);
    // All bits set is the same "none" on the way in, and it removes the entry instead of storing
    // it.
    opt->SetTransparentColor(0xFFFFFFFF);
    EXPECT_FALSE(opt->Has(263));

    // An input crop and the property ids that must be in the table after it is set.
    struct Crop {
        TCropArea in;
        std::vector<uint16_t> stored;
    };
    // Edges of 0 store nothing, and neither does -1 on all four. A negative edge such as -5 is
    // kept, so the sign alone does not drop a value.
    const Crop crops[] = {{{-1, -1, -1, -1}, {}}, {{0, 0, 0, 0}, {}}, {{100, 0, 0, 0}, {256}},
                          {{1, 2, 3, 4}, {256, 257, 258, 259}}, {{-5, 0, 0, 0}, {256}}};
    for (const Crop& c : crops) {
        // All four edges are filled first. A missing id afterwards then proves that SetCrop
        // removed the old entry, not merely that none was written.
        opt->SetCrop({7, 7, 7, 7});
        opt->SetCrop(c.in);
        std::vector<uint16_t> ids;
        for (uint16_t id = 256; id <= 259; ++id)
            if (opt->Has(id))
                ids.push_back(id);
        EXPECT_EQ(ids, c.stored) << c.in.Top;
        // Crops of all -1 and all 0 leave the same empty set of ids, so the table cannot tell
        // which was given. The round trip is checked just where something is stored.
        if (!c.stored.empty()) {
            EXPECT_EQ(opt->GetCrop(), c.in);
        }
    }

    // These three are the default values, contrast 0x10000 being 1.0 in 16.16, and setting a
    // default adds no entry.
    opt->SetContrast(0x10000);
    opt->SetBrightness(0);
    opt->SetGamma(0);
    EXPECT_EQ(opt->Count(), 1);  // the crop of the last case only
    opt->SetContrast(0x8000);
    opt->SetBrightness(-100);
    // The contrast and brightness differ from their defaults now and read back unchanged, while
    // the gamma still answers its default.
    EXPECT_EQ(opt->GetContrast(), 0x8000);
    EXPECT_EQ(opt->GetBrightness(), -100);
    EXPECT_EQ(opt->GetGamma(), 0);

    // The description falls back on the picture name: empty at first, then the file name, until a
    // description of its own takes precedence.
    EXPECT_EQ(opt->GetDescription(), u"");
    opt->SetPictureName(u"photo.png");
    EXPECT_EQ(opt->GetDescription(), u"photo.png");
    opt->SetDescription(u"A photo");
    EXPECT_EQ(opt->GetDescription(), u"A photo");
    // The bytes are copied before the change, so that the comparison below is against the earlier
    // state. An empty shape name on a table without one must not alter a single byte.
    const TBytes before(opt->GetData().begin(), opt->GetData().end());
    opt->SetShapeName(u"");
    EXPECT_EQ(TBytes(opt->GetData().begin(), opt->GetData().end()), before);
    opt->SetShapeName(u"Picture 1");
    EXPECT_EQ(opt->GetShapeName(), u"Picture 1");
}

TEST(OptAccessors, BodyProperties)
{
    // Bits 1 and 3 are set with their use bits, so that the defaults of TBodyPr have something to
    // clear.
    auto opt = Standalone(Entry(191, 0x000A000A), 1, false);
    opt->SetBodyProperties(std::make_shared<TBodyPr>());
    // Default insets store nothing; both flags cleared with their use bits.
    EXPECT_EQ(opt->Count(), 1);
    // The fallback 1 tells a stored 0 from a missing entry: the entry for the flags survives with
    // all its bits clear.
    EXPECT_EQ(opt->GetUInt(191, 1), 0u);
    EXPECT_FALSE(opt->Has(133));

    // Five settings that differ from the defaults, so that each has to show up in the table.
    auto body = std::make_shared<TBodyPr>();
    body->LeftInset = 0;
    body->TextAnchor = 1;
    body->AnchorCenter = true;
    body->AutoFit = true;
    body->Wrap = false;
    opt->SetBodyProperties(body);
    // A left inset of 0 is not the default and must be stored; the fallback 1 would betray a
    // missing entry.
    EXPECT_EQ(opt->GetUInt(129, 1), 0u);
    // The anchor and its centring share one property: anchor 1 with AnchorCenter is stored as 4.
    EXPECT_EQ(opt->GetUInt(135, 0), 4u);
    // AutoFit is bit 1 of the flags, written with its use bit.
    EXPECT_EQ(opt->GetUInt(191, 0), 0x00020002u);
    EXPECT_EQ(opt->GetUInt(133, 0), 2u);
    // The pointers are compared because the record hands back the very object it was given, not
    // one rebuilt from the table.
    EXPECT_EQ(opt->GetBodyProperties(), body.get());
    // Taking the object away leaves the properties it wrote, so the wrap setting 2 is still in the
    // table.
    opt->SetBodyProperties(nullptr);
    EXPECT_EQ(opt->GetBodyProperties(), nullptr);
    EXPECT_EQ(opt->GetUInt(133, 0), 2u);
}

TEST(OptAccessors, ClickHyperlink)
{
    auto opt = Standalone({}, 0, false);
    // Without a link the answer is an empty hyperlink, so a caller needs no null test.
    EXPECT_TRUE(opt->GetClickHyperlink().IsEmpty());
    TDrawingHyperlink link;
    link.Target = u"https://example.com/";
    opt->SetClickHyperlink(link);
    EXPECT_EQ(opt->GetClickHyperlink().Target, link.Target);
    // Read back from the stored bytes, as a loaded record answers it.
    auto loaded = Standalone(opt->BuildData(), opt->Count(), false);
    EXPECT_EQ(loaded->GetClickHyperlink().Target, link.Target);
    // GetClickHyperlinkValue stays empty on a record that only has bytes: it tells a link that was
    // set from one decoded out of the table.
    EXPECT_TRUE(loaded->GetClickHyperlinkValue().IsEmpty());
    TDrawingHyperlink hover;
    hover.Target = u"#Sheet1!A1";
    // The hover link is set on the record that was loaded with a click link, and it is compared as
    // a whole, not by its target alone.
    loaded->SetHoverHyperlink(hover);
    EXPECT_EQ(loaded->GetHoverHyperlink(), hover);
}

// A drawing: the patriarch, a right arrow anchored two columns by one row,
// a rounded rectangle, a rectangle, and a group (0, 0)-(1000, 1000) whose
// second shape has the child anchor (100, 200)-(300, 400).
class OptShapeTree : public ::testing::Test {
protected:
    // The bytes are put together from the inside out and loaded as a single drawing record. The
    // order of the shapes fixes the paths given to OptOf: 0 the patriarch, 1 the arrow, 2 the
    // rounded rectangle, 3 the rectangle, 4 the group.
    void SetUp() override
    {
        // After the flags come column, offset, row and offset of the first corner, then the same
        // for the second: columns 0 to 2, rows 0 to 1.
        const ByteVec anchor = Atom(0, 0xF010, Words({0, 0, 0, 0, 0, 2, 0, 1, 0}));
        const ByteVec patriarch = Container(0xF004, {Atom(1, 0xF009, Rect(0, 0, 0, 0)), Sp(0, 1024, 5)});
        // Both adjust values are in units of 21600 to the full size; the arrow test works out what
        // they become in DrawingML.
        const ByteVec arrow =
            Container(0xF004, {Sp(13, 1025, 0xA00), Opt({Entry(327, 16200), Entry(328, 5400)}), anchor});
        const ByteVec roundRect = Container(0xF004, {Sp(2, 1026, 0xA00), Opt({Entry(327, 3600)}), anchor});
        const ByteVec rect = Container(0xF004, {Sp(1, 1027, 0xA00), Opt({}), anchor});
        // The first shape in a group container describes the group itself and has the sheet
        // anchor. The second has a child anchor in its place, and bit 0x100 in its flags is what
        // makes it answer as a connector.
        const ByteVec group = Container(
            0xF003, {Container(0xF004, {Atom(1, 0xF009, Rect(0, 0, 1000, 1000)), Sp(0, 1028, 0x201), Opt({}), anchor}),
                     Container(0xF004, {Sp(1, 1029, 0x102), Opt({}), Atom(0, 0xF00F, Rect(100, 200, 300, 400))})});
        const ByteVec dg = Container(0xF002, {Container(0xF003, {patriarch, arrow, roundRect, rect, group})});
        TMiscRecordList list;
        Add(list, Carrier(0xEC, dg));
        tree.LoadFromRecords(list, drawingGroup, false);
        for (int row = 1; row <= 4; ++row)
            sizes.Rows[row] = {960};  // 64 pixels, as a column
    }

    // Walks down from the root's first child, one index per level, so {4, 1} is the second shape
    // of the group. The casts are unchecked: each step before the last must land on a container.
    TEscherOPTRecord* OptOf(std::initializer_list<int32_t> path)
    {
        const TEscherRecord* r = tree.Root()->Children[0];
        for (int32_t i : path)
            r = static_cast<const TEscherContainerRecord*>(r)->Children[i];
        return OptRecordOf(r);
    }

    // Static, so that its address can serve as the preset lookup. An unknown name answers null, as
    // a lookup is allowed to.
    static IShapeGeom Preset(std::u16string_view name)
    {
        const auto& presets = TShapePresets::ShapeList();
        const auto it = presets.find(name);
        return it == presets.end() ? nullptr : it->second;
    }

    // Declared before the tree that is loaded with it, so it is destroyed after the tree.
    TDrawingGroup drawingGroup{TDrawingGroup::SheetGroupId, 0};
    TEscherDrawingTree tree;
    FakeRowColSize sizes;
};

TEST_F(OptShapeTree, ShapeRecordAndAnchors)
{
    TEscherOPTRecord* arrow = OptOf({1});
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->GetShapeType(), 13);
    EXPECT_EQ(arrow->GetShapeId(), 1025);
    EXPECT_FALSE(arrow->IsConnector());
    // The arrow was built without client data, text box or connector rules, and each of these
    // answers null.
    EXPECT_EQ(arrow->GetClientData(), nullptr);
    EXPECT_EQ(arrow->GetTextObject(), nullptr);
    EXPECT_EQ(arrow->GetConnectorRule(), nullptr);
    // GetAnchor takes the group rectangle by reference, reading it for child anchors and filling
    // it for a group's own shape. An ordinary shape leaves it empty.
    TGroupRect none;
    const TClientAnchor a = arrow->GetAnchor(none);
    EXPECT_EQ(a.Col2, 2);
    EXPECT_TRUE(a.ChildAnchor.IsUnset());
    EXPECT_FALSE(none.has_value());

    // The group's own shape hands its space to the children.
    TGroupRect space;
    OptOf({4, 0})->GetAnchor(space);
    ASSERT_TRUE(space.has_value());
    // Element 2 is the right edge of the rectangle (0, 0)-(1000, 1000).
    EXPECT_EQ((*space)[2], 1000);
    TEscherOPTRecord* child = OptOf({4, 1});
    EXPECT_TRUE(child->IsConnector());
    // The child's coordinates become fractions of the group's rectangle: left (100 - 0) / 1000 =
    // 0.1, bottom (400 - 0) / 1000 = 0.4.
    const TClientAnchor c = child->GetAnchor(space);
    ASSERT_TRUE(c.ChildAnchor.IsSet());
    EXPECT_DOUBLE_EQ(c.ChildAnchor.Left, 0.1);
    EXPECT_DOUBLE_EQ(c.ChildAnchor.Top, 0.2);
    EXPECT_DOUBLE_EQ(c.ChildAnchor.Right, 0.3);
    EXPECT_DOUBLE_EQ(c.ChildAnchor.Bottom, 0.4);
    // An empty or flat group rectangle leaves no child part.
    for (TGroupRect rect : {TGroupRect{}, TGroupRect{{0, 0, 0, 1000}}, TGroupRect{{0, 10, 1000, 5}}})
        EXPECT_TRUE(child->GetAnchor(rect).ChildAnchor.IsUnset());

    // The anchor written through the shape's record.
    TClientAnchor moved = a;
    moved.Row1 = 5;
    moved.Row2 = 6;
    // The change goes through the property record, yet it has to reach the anchor that the shape
    // holds; reading it back shows that it did.
    arrow->SetAnchor(moved);
    EXPECT_EQ(arrow->GetAnchor(none).Row1, 5);
    EXPECT_EQ(arrow->GetHeaderAnchor(), THeaderOrFooterAnchor{});
    // A record outside a container still answers: 4095, the largest value the 12-bit type field
    // can hold, -1 as the id, and an anchor that counts as set.
    TEscherOPTRecord standalone(TBytes{}, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(standalone.GetShapeType(), 4095);
    EXPECT_EQ(standalone.GetShapeId(), -1);
    EXPECT_TRUE(standalone.GetAnchor(none).IsSet());
}

TEST_F(OptShapeTree, PresetGeometriesWithAdjustValues)
{
    const TPresetLookup presets = &Preset;
    // Shape type 1 maps to the preset "rect", which has no adjust values.
    IShapeGeom rect = OptOf({3})->GetGeometry(presets, &sizes);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetName(), u"rect");
    EXPECT_EQ(rect->GetAdjustValues().Count(), 0);

    IShapeGeom round = OptOf({2})->GetGeometry(presets, &sizes);
    ASSERT_EQ(round->GetAdjustValues().Count(), 1);
    EXPECT_EQ(round->GetAdjustValues().Item(0)->GetName(), u"adj");
    // The stored 3600 is measured against 21600: 3600 / 21600 * 100000 = 16666.67, rounded to
    // 16667. An empty rectangle is enough for Evaluate, as the adjust value is a constant.
    EXPECT_DOUBLE_EQ(round->GetAdjustValues().Item(0)->Evaluate(TDrawingRelativeRect{}, 0), 16667);

    // Two columns of about 64 pixels by one row of 64: the head measured
    // against a ratio of about 2 (a column's width in pixels is not whole).
    TEscherOPTRecord* arrow = OptOf({1});
    IShapeGeom right = arrow->GetGeometry(presets, &sizes);
    ASSERT_EQ(right->GetAdjustValues().Count(), 2);
    // The shaft leaves 5400 free on both sides: (21600 - 2 * 5400) / 21600 is one half, 50000.
    EXPECT_DOUBLE_EQ(right->GetAdjustValues().Find(u"adj1")->Evaluate(TDrawingRelativeRect{}, 0), 50000);
    // The head takes (21600 - 16200) / 21600 = 0.25 of the length. DrawingML measures it against
    // the height, and at a ratio of about 2 that gives 0.5, or 50000. The tolerance covers the
    // column width.
    EXPECT_NEAR(right->GetAdjustValues().Find(u"adj2")->Evaluate(TDrawingRelativeRect{}, 0), 50000, 20);
    // Without sizes the head has no length.
    EXPECT_EQ(arrow->ArrowHeadAdjust(nullptr, 16200), 0);

    // Both entries hold 10800 now, yet the overrides come out as 16200 and 5400, which is the
    // table form of the adjust values 50000 and 50000 answered above.
    arrow->SetNumber(327, 10800);
    arrow->SetNumber(328, 10800);
    const auto [first, second] = arrow->ArrowAdjustOverrides(&sizes);
    EXPECT_NEAR(first, 16200, 2);
    EXPECT_EQ(second, 5400u);

    // A geometry given in DrawingML form is answered as it is.
    auto given = std::make_shared<TShapeGeom>(u"ellipse");
    arrow->SetGeometry(given);
    EXPECT_EQ(arrow->GetGeometry(presets, &sizes), given);
    // Without a preset table, the name alone.
    EXPECT_EQ(OptOf({2})->GetGeometry(nullptr, &sizes)->GetAdjustValues().Count(), 0);
    // The group's own shape has type 0, for which there is no preset, so the answer is null even
    // with a table.
    EXPECT_EQ(OptOf({4, 0})->GetGeometry(presets, &sizes), nullptr);
}

// The helpers work on the type number alone and need no record.
TEST(OptAccessors, ArrowKinds)
{
    struct Case {
        int32_t type;
        bool arrow, vertical, headAtStart;
        uint16_t first;
    };
    // Type 70 keeps its first adjust value in 328 and the second in 327, the reverse of the
    // others. Type 79 is vertical with its head at the start without being an arrow shape, so the
    // three answers do not imply one another.
    const Case cases[] = {{13, true, false, false, 327}, {66, true, false, true, 327}, {67, true, true, false, 327},
                          {68, true, true, true, 327},   {70, true, true, true, 328},   {79, false, true, true, 327},
                          {1, false, false, false, 327}};
    for (const Case& c : cases) {
        EXPECT_EQ(TEscherOPTRecord::IsArrowShape(c.type), c.arrow) << c.type;
        EXPECT_EQ(TEscherOPTRecord::IsVerticalArrow(c.type), c.vertical) << c.type;
        EXPECT_EQ(TEscherOPTRecord::IsArrowHeadAtStart(c.type), c.headAtStart) << c.type;
        EXPECT_EQ(TEscherOPTRecord::GetArrowFirstAdjustId(c.type), c.first) << c.type;
        // The second id is the other one of the pair 327 and 328.
        EXPECT_EQ(TEscherOPTRecord::GetArrowSecondAdjustId(c.type), c.first == 327 ? 328 : 327) << c.type;
    }
}

// A drawing of a picture linked to Data!$B$2:$C$3 and a comment box with
// its text: the OBJ and TXO records between the drawing records, as a
// binary sheet holds them.
class ObjectShapes : public ::testing::Test {
protected:
    // The columns are fixed at 1 to 3; the flags and the rows vary from shape to shape.
    static ByteVec Anchor(uint16_t flags, uint16_t row1, uint16_t row2)
    {
        return Atom(0, 0xF010, Words({flags, 1, 0, row1, 0, 3, 0, row2, 0}));
    }

    // The drawing is one run of bytes, cut where a shape's client data or text box ends, with the
    // OBJ or TXO record placed in the gap. The order of the records is what ties each object to
    // its shape.
    void SetUp() override
    {
        const ByteVec patriarch = Container(0xF004, {Atom(1, 0xF009, Rect(0, 0, 0, 0)), Sp(0, 1024, 5)});
        // The 0xF011 atom comes last, so the first cut falls right behind it and the picture's OBJ
        // record follows.
        const ByteVec picture = Container(0xF004, {Sp(75, 1025, 0xA00), Opt({}), Anchor(0, 2, 4), Atom(0, 0xF011, {})});
        const ByteVec note = Container(0xF004, {Sp(202, 1026, 0xA00), Opt({}), Anchor(2, 6, 8), Atom(0, 0xF011, {}),
                                              Atom(0, 0xF00D, {})});
        // A 0xF008 atom precedes the container of the shapes here, so that container is the root's
        // second child, not the first as in OptShapeTree.
        const ByteVec dg = Container(0xF002, {Atom(0x0010, 0xF008, Cat({Words({2, 0}), Words({1026, 0})})),
                                            Container(0xF003, {patriarch, picture, note})});
        // Counted up to the end of the picture: 8 bytes for the drawing's header, 16 for the
        // 0xF008 atom, 8 for the group container's header, then the two shapes.
        const size_t endPicture = 8 + 16 + 8 + patriarch.size() + picture.size();
        // The empty text box atom is just its 8-byte header at the very end, so the second cut
        // goes in front of it.
        const size_t endNote = dg.size() - 8;
        // Picture options 0 and a picture formula of one 3-D area token.
        const ByteVec area3d = {0x3B, 1, 0, 1, 0, 2, 0, 1, 0, 2, 0};
        // The first word counts the bytes after it, 2 + 4 + 11 = 17; the second is the length of
        // the token, 11.
        ByteVec formula = Words({static_cast<uint16_t>(6 + area3d.size()), static_cast<uint16_t>(area3d.size()), 0, 0});
        formula.insert(formula.end(), area3d.begin(), area3d.end());
        // The first block declares 0x12 bytes: three words and twelve zeros make 18. Object type 8
        // with id 1 is followed by the options, the formula and an empty closing block.
        const ByteVec obj = Cat({Words({0x15, 0x12, 8, 1, 0x6011}), ByteVec(12, 0), Words({0x08, 2, 0}),
                               Words({0x09, static_cast<uint16_t>(formula.size())}), formula, Words({0, 0})});
        TMiscRecordList records;
        Add(records, Carrier(0xEC, Slice(dg, 0, endPicture)));
        Add(records, Carrier(0x5D, obj));
        Add(records, Carrier(0xEC, Slice(dg, endPicture, endNote)));
        Add(records, Carrier(0x5D, ObjBody(25, 2)));
        Add(records, Carrier(0xEC, Slice(dg, endNote, dg.size())));
        // The text record announces 2 characters and 16 bytes of formatting runs, and the two
        // continuations must match. The text starts with a byte 0 for one byte per character, and
        // the runs are two of 8 bytes.
        Add(records, Carrier(0x1B6, Words({0x0212, 0, 0, 0, 0, 2, 16, 0, 0}),
                             {{0, 'H', 'i'}, {0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}}));
        tree.LoadFromRecords(records, drawingGroup, false);
    }

    // Index 0 is the patriarch's own shape, 1 the picture and 2 the comment box. The casts are
    // unchecked, so other indexes are not allowed.
    TEscherSpContainerRecord& Shape(int32_t i)
    {
        const auto* patriarch = static_cast<const TEscherContainerRecord*>(tree.Root()->Children[1]);
        return *static_cast<TEscherSpContainerRecord*>(patriarch->Children[i]);
    }
    TEscherImageAnchorRecord& AnchorOf(int32_t i)
    {
        // The anchor must be one on the sheet, which holds for both shapes here; a child anchor
        // would not fit the cast.
        return *static_cast<TEscherImageAnchorRecord*>(Shape(i).ClientAnchor);
    }

    TDrawingGroup drawingGroup{TDrawingGroup::SheetGroupId, 0};
    TEscherDrawingTree tree;
};

TEST_F(ObjectShapes, WhatTheClientDataSays)
{
    TEscherOPTRecord& picture = *OptRecordOf(&Shape(1));
    // Sheet names come from the caller: the token refers to external sheet 1, which resolves to
    // "Data".
    const auto sheets = [](int32_t externSheet) { return externSheet == 1 ? std::u16string(u"Data") : u""; };
    const TCellAddressRange range = picture.GetLinkedRange(sheets);
    // The token stores rows and columns 1 to 2 counted from zero, and the address counts from one,
    // so the corners are B2 and C3.
    EXPECT_EQ(range.TopLeft, TCellAddress::CreateWithSheet(u"Data", 2, 2, true, true));
    EXPECT_EQ(range.BottomRight, TCellAddress::CreateWithSheet(u"Data", 3, 3, true, true));
    // Without a way to resolve the sheet the range is empty, though the formula is there.
    EXPECT_TRUE(picture.GetLinkedRange(nullptr).IsEmpty());
    // The picture options word is 0, so none of its flags is set.
    EXPECT_FALSE(picture.GetShowAsIcon() || picture.GetDde() || picture.GetAutoLoad());
    EXPECT_FALSE(picture.IsFormControl() || picture.IsEmbeddedControl() || picture.IsOleObjectWithData() ||
                 picture.IsControlOrFormControl());
    EXPECT_EQ(picture.GetRelationships(), nullptr);
    // A comment box links no cells; a record without container answers no.
    EXPECT_TRUE(OptRecordOf(&Shape(2))->GetLinkedRange(sheets).IsEmpty());
    EXPECT_FALSE(Standalone({}, 0, false)->IsFormControl());
}

TEST_F(ObjectShapes, TextBoxAlignment)
{
    auto* box = Shape(2).FindChild<TEscherClientTextBoxRecord>();
    ASSERT_NE(box, nullptr);
    // The options 0x0212 hold 1 in bits 1 to 3, 1 in bits 4 to 6, and the lock in bit 9. The
    // horizontal value is given as stored, the vertical one counts from zero and so answers 0.
    EXPECT_EQ(box->GetHAlign(), 1);
    EXPECT_EQ(box->GetVAlign(), 0);
    EXPECT_TRUE(box->GetLockText());
    box->SetHAlign(3);
    box->SetVAlign(1);
    box->SetLockText(false);
    box->SetTextRotation(2);
    EXPECT_EQ(box->GetHAlign(), 3);
    EXPECT_EQ(box->GetVAlign(), 1);
    EXPECT_FALSE(box->GetLockText());
    EXPECT_EQ(box->GetTextRotation(), 2);
    // The comment's text object is the one changed.
    const TTxo* txo = OptRecordOf(&Shape(2))->GetTextObject();
    ASSERT_NE(txo, nullptr);
    // The mask 0x027E covers both alignments and the lock. Horizontal 3 is stored as 3, vertical 1
    // as 2, and the lock bit must be clear, giving 0x26.
    EXPECT_EQ(txo->Options & 0x027E, (3 << 1) | (2 << 4));
    EXPECT_EQ(txo->Text, u"Hi");
}

TEST_F(ObjectShapes, AnchorsInsideARange)
{
    // Rows 0 to 10 and columns 0 to 5, which takes in both objects: the picture in rows 2 to 4 and
    // the comment box in rows 6 to 8.
    const TXlsCellRange range = TXlsCellRange::Create(0, 0, 10, 5);
    bool along = false;
    // The result says whether the anchor lies in the range; the last argument is filled with
    // whether the object goes along with the cells. The second argument makes fixed anchors count
    // too.
    EXPECT_TRUE(AnchorOf(1).IsInRange(range, false, along));
    EXPECT_TRUE(along);
    EXPECT_TRUE(AnchorOf(1).IsInsideRange(range));
    // The comment box lies inside but stays with its cell.
    EXPECT_TRUE(AnchorOf(2).IsNoteBox());
    // Even when fixed anchors count, a comment box does not go along.
    EXPECT_TRUE(AnchorOf(2).IsInRange(range, true, along));
    EXPECT_FALSE(along);
    EXPECT_FALSE(AnchorOf(2).IsInsideRange(range));
    // Outside by a row.
    EXPECT_FALSE(AnchorOf(2).IsInRange(TXlsCellRange::Create(0, 0, 7, 5), true, along));
    // A fixed anchor goes along only when fixed ones count.
    TClientAnchor fixed = AnchorOf(1).GetAnchor();
    fixed.AnchorType = TZvAnchorType::DontMoveAndDontResize;
    AnchorOf(1).SetAnchor(fixed);
    // The position is unchanged, so the anchor is still in the range; the new type alters just the
    // answer about going along.
    EXPECT_TRUE(AnchorOf(1).IsInRange(range, false, along));
    EXPECT_FALSE(along);
    AnchorOf(1).IsInRange(range, true, along);
    EXPECT_TRUE(along);
    EXPECT_FALSE(AnchorOf(1).IsInsideRange(range));
}

// Anchors past a binary sheet's last row or column: with the sheet's sizes
// the object moves up (left) whole; without, its far corner is clamped.
TEST(ImageAnchor, FitBiff8)
{
    FakeRowColSize sizes;
    TClientAnchor a = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 65530, 0, 250, 0, 65540, 0, 260, 0);
    // FitBiff8 changes the anchor in place, so the second case needs a copy taken beforehand.
    TClientAnchor clamped = a;
    TEscherImageAnchorRecord::FitBiff8(a, &sizes);
    // The far corner at the top of row 65540 is 4 rows past the end of row 65535, so the near
    // corner moves up by 4: 65530 - 4 = 65526. The columns shift the same way, 250 - 4 = 246.
    EXPECT_EQ(a.Row1, 65526);
    EXPECT_EQ(a.GetDy1(), 0);
    EXPECT_EQ(a.Row2, 65535);
    // An offset of 255 is the full height of a row, as 1024 is the full width of a column: the
    // object ends exactly at the sheet's edge.
    EXPECT_EQ(a.GetDy2(), 255);
    EXPECT_EQ(a.Col1, 246);
    EXPECT_EQ(a.Col2, 255);
    EXPECT_EQ(a.GetDx2(), 1024);
    TEscherImageAnchorRecord::FitBiff8(clamped, nullptr);
    // The near corner stays where it was, so the object becomes smaller instead of moving.
    EXPECT_EQ(clamped.Row1, 65530);
    EXPECT_EQ(clamped.Row2, 65535);
    EXPECT_EQ(clamped.Col1, 250);
    // Inside the limits nothing moves.
    TClientAnchor inside = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 1, 10, 1, 20, 3, 30, 4, 40);
    TClientAnchor same = inside;
    TEscherImageAnchorRecord::FitBiff8(inside, &sizes);
    EXPECT_EQ(inside.Row1, same.Row1);
    EXPECT_EQ(inside.GetDy1(), same.GetDy1());
    EXPECT_EQ(inside.Col2, same.Col2);
    // A first corner past the limits.
    TClientAnchor low = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 70000, 0, 1, 0, 70001, 0, 2, 0);
    // If the near corner is already outside there is nothing to clamp to, and an error is thrown:
    // rows for 70000, columns for 300 below.
    EXPECT_EQ(ExpectXlsErr([&] { TEscherImageAnchorRecord::FitBiff8(low, nullptr); }),
              static_cast<int>(XlsErr::TooManyRows));
    TClientAnchor right = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 1, 0, 300, 0, 2, 0, 301, 0);
    EXPECT_EQ(ExpectXlsErr([&] { TEscherImageAnchorRecord::FitBiff8(right, nullptr); }),
              static_cast<int>(XlsErr::TooManyColumns));
}

TEST_F(ObjectShapes, ShapeHyperlinkTooltipKeptAsTheOpenXmlHint)
{
    TEscherOPTRecord& opt = *OptRecordOf(&Shape(1));
    TDrawingHyperlink link;
    link.Target = u"https://example.com/";
    link.Tooltip = u"Go there";
    opt.SetClickHyperlink(link);
    // Setting a link with a tooltip creates this record next to the property table, inside the
    // same shape container.
    auto* xlsx = Shape(1).FindChild<TEscherXlsxShapeRecord>();
    ASSERT_NE(xlsx, nullptr);
    EXPECT_EQ(xlsx->GetHint(), u"Go there");
    // Right after the property table.
    EXPECT_EQ(Shape(1).Children.IndexOf(xlsx), Shape(1).Children.IndexOf(&opt) + 1);
    // The stored link reads back with the hint as its tooltip.
    auto loaded = Standalone(opt.BuildData(), opt.Count(), false);
    // The table's bytes do not carry the tooltip. A record without a container has no neighbour to
    // take the hint from, so it answers an empty one.
    EXPECT_EQ(loaded->GetClickHyperlink().Tooltip, u"");
    opt.SetXlsxHyperlinkText(u"Other");
    EXPECT_EQ(xlsx->GetHint(), u"Other");
    // An empty link clears the hint but leaves the record in the container, which is why the
    // pointer may still be used.
    opt.SetClickHyperlink({});
    EXPECT_EQ(xlsx->GetHint(), u"");
    EXPECT_EQ(xlsx->GetInstance(), 0);
    // No text, no record made.
    OptRecordOf(&Shape(2))->SetXlsxHyperlinkText(u"");
    EXPECT_EQ(Shape(2).FindChild<TEscherXlsxShapeRecord>(), nullptr);
}

TEST(OptAccessors, BlipTransformsAndTheTransparentColour)
{
    auto opt = Standalone({}, 0, true);
    // No list and no transparent colour answer null, not an empty list.
    EXPECT_EQ(opt->GetBlipTransforms(), nullptr);
    // Red is in the low byte of the stored colour, so 0x0000FF is (255, 0, 0) in the transform
    // derived from it.
    opt->SetTransparentColor(0x0000FF);
    std::unique_ptr<TBlipTransformList> list = opt->GetBlipTransforms();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), 1);
    const auto* change = dynamic_cast<const TColorChangeBlipTransform*>(list->Items(0));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->ColorFrom, TDrawingColor::FromRgb(255, 0, 0));
    EXPECT_TRUE(change->UseAlpha);

    // Green made transparent becomes the transparent colour; the list given
    // is answered.
    TBlipTransformList green;
    green.Add(NewTransparentColorTransform(TDrawingColor::FromRgb(0, 255, 0)));
    opt->SetBlipTransforms(nullptr, &green);
    EXPECT_EQ(opt->GetTransparentColor(), 0x00FF00);
    EXPECT_EQ(*opt->GetBlipTransforms(), green);
    // A change to another colour is no transparency.
    TBlipTransformList other;
    other.Add(std::make_unique<TColorChangeBlipTransform>(TDrawingColor::FromRgb(1, 2, 3),
                                                         TDrawingColor::FromRgb(4, 5, 6), false));
    opt->SetBlipTransforms(nullptr, &other);
    // The earlier green is still stored: a list without a transparency transform does not touch
    // property 263.
    EXPECT_EQ(opt->GetTransparentColor(), 0x00FF00);
    opt->SetBlipTransforms(nullptr, nullptr);
    EXPECT_EQ(opt->GetBlipTransforms()->Count(), 1);  // from the transparent colour again

    // Fill opacities from alpha transforms: the last alpha, opaque without.
    opt->SetOpacityFromTransforms({TColorTransform{TColorTransformKind::Alpha, 0.25},
                                   TColorTransform{TColorTransformKind::Alpha, 0.5}}, false);
    // The last alpha, 0.5, wins over 0.25 and is stored in 16.16 as 0x8000.
    EXPECT_EQ(opt->GetUInt(386, 0), 0x8000u);
    // The flag chooses the second opacity, property 388, in place of 386.
    opt->SetOpacityFromTransforms({TColorTransform{TColorTransformKind::Alpha, 0.5}}, true);
    EXPECT_EQ(opt->GetUInt(388, 0), 0x8000u);
    // Without an alpha transform the fill is opaque, and the entry is removed, not set to 1.0.
    opt->SetOpacityFromTransforms({}, false);
    EXPECT_FALSE(opt->Has(386));
}

// Two palettes that differ at position 2 (colour index 9).
class TwoPalettes : public IWorkbookColors {
public:
    explicit TwoPalettes(TUIColor second) : second_(second) {}
    TUIColor GetPaletteColor(int32_t index) const override
    {
        // Every other position answers the same grey in all instances, so two palettes can differ
        // at position 2 alone.
        return index == 2 ? second_ : TUIColor::FromRgb(index, index, index);
    }
    // The theme, nearest-colour and version answers are fixed values, there to complete the
    // interface.
    TDrawingColor ResolveThemeColor(int32_t) const override { return TDrawingColor::FromRgb(0, 0, 0); }
    int32_t FindNearestPaletteIndex(TUIColor) const override { return 1; }
    int32_t GetPaletteVersion() const override { return 0; }

private:
    TUIColor second_;
};

TEST(OptAccessors, ColoursRebasedIntoAnotherPalette)
{
    const TwoPalettes from(TUIColor::FromRgb(0x10, 0x20, 0x30));
    const TwoPalettes same(TUIColor::FromRgb(0x10, 0x20, 0x30));
    const TwoPalettes to(TUIColor::FromRgb(1, 1, 1));
    // The index is replaced by the colour it had in the first palette: (0x10, 0x20, 0x30) with red
    // in the low byte, and 0x01 on top marking it as RGB.
    EXPECT_EQ(TEscherOPTRecord::RebaseColor(385, 0x08000009, from, to), 0x01302010u);
    // Both palettes give the same colour for index 9, so the reference is kept and not turned into
    // RGB.
    EXPECT_EQ(TEscherOPTRecord::RebaseColor(385, 0x08000009, from, same), 0x08000009u);
    EXPECT_EQ(TEscherOPTRecord::RebaseColor(385, 0x08000003, from, to), 0x08000003u);  // index 3: position 0
    EXPECT_EQ(TEscherOPTRecord::RebaseColor(385, 0x00000009, from, to), 0x00000009u);  // RGB
    // The top byte contains the bit 0x08 among others, but it does not count as a palette index.
    EXPECT_EQ(TEscherOPTRecord::RebaseColor(385, 0xF8000009, from, to), 0xF8000009u);
    EXPECT_EQ(TEscherOPTRecord::RebaseColor(896, 0x08000009, from, to), 0x08000009u);  // no colour
    // The same number is stored under two colour properties and under 459, which is not one: the
    // property id decides, not the look of the value.
    auto opt = Standalone(Cat({Entry(385, 0x08000009), Entry(448, 0x08000009), Entry(459, 0x08000009)}), 3, false);
    opt->RebaseColors(from, to);
    EXPECT_EQ(opt->GetUInt(385, 0), 0x01302010u);
    EXPECT_EQ(opt->GetUInt(448, 0), 0x01302010u);
    EXPECT_EQ(opt->GetUInt(459, 0), 0x08000009u);
}

TEST_F(OptShapeTree, GeometryForTheShapeProperties)
{
    const TPresetLookup presets = &Preset;
    TEscherOPTRecord* round = OptOf({2});
    // Without a geometry of its own the shape answers null, although its type has a preset.
    EXPECT_EQ(round->GetGeometryForProperties(presets), nullptr);
    auto given = std::make_shared<TShapeGeom>(u"given");
    // The guide has the name of the preset's own adjust value; that is how it is matched up below.
    given->GetAdjustValues().Add(std::make_shared<TShapeGuide>(u"adj", std::make_unique<TShapeVal>(5000)));
    round->SetGeometry(given);
    // The shape's own preset with the given adjust value.
    IShapeGeom resolved = round->GetGeometryForProperties(presets);
    ASSERT_NE(resolved, nullptr);
    EXPECT_EQ(resolved->GetName(), u"roundRect");
    // The geometry given had no paths, so these come from the preset.
    EXPECT_FALSE(resolved->GetPaths().empty());
    EXPECT_DOUBLE_EQ(resolved->GetAdjustValues().Find(u"adj")->Evaluate(TDrawingRelativeRect{}, 0), 5000);
    // A shape type without preset: a copy of what was given.
    TEscherOPTRecord* group = OptOf({4, 0});
    group->SetGeometry(given);
    IShapeGeom copy = group->GetGeometryForProperties(presets);
    ASSERT_NE(copy, nullptr);
    // The caller gets an object of its own, so changes to it cannot reach the geometry the shape
    // holds.
    EXPECT_NE(copy.get(), given.get());
    EXPECT_EQ(copy->GetName(), u"given");
}

} // namespace
} // namespace zv
