// Shape-properties trees: defaults, the effective anchor and options of a
// group, paths, descriptions, picture fills, deep copies and connector
// styles.
#include <gtest/gtest.h>

#include "drawingmodel/shapes/ShapeProperties.h"
#include "platform/Exception.h"

namespace zv {
namespace {

// Setting the tag and rows on an unset anchor is enough for IsSet to answer true. Row1 then serves
// as a marker that shows whose anchor came back.
TClientAnchor AnchorAt(int32_t row)
{
    TClientAnchor a = TClientAnchor::CreateUnset();
    a.ValueTag = u"n";
    a.Row1 = row;
    a.Row2 = row + 3;
    return a;
}

// The anchor stays unset unless one is passed. The group tests depend on that, because a set
// anchor stops the search among the children.
IShapeProperties Shape(int32_t type, const TClientAnchor& anchor = TClientAnchor::CreateUnset())
{
    IShapeProperties p = NewShapeProperties();
    p->SetShapeType(type);
    p->SetAnchor(anchor);
    return p;
}

TEST(ShapeProperties, NewObjectDefaults)
{
    const IShapeProperties p = NewShapeProperties();
    EXPECT_EQ(p->GetObjectType(), -1);
    EXPECT_TRUE(p->GetPrint());
    EXPECT_TRUE(p->GetVisible());
    ASSERT_NE(p->GetShapeOptions(), nullptr);
    EXPECT_EQ(p->GetShapeOptions()->Count(), 0);
    EXPECT_EQ(p->GetChildCount(), 0);
    EXPECT_FALSE(p->GetAnchor().IsSet());
    // Children are counted from 1, so 1 is the first index that can fail on an empty shape.
    EXPECT_THROW(p->GetChild(1), EArgumentOutOfRangeException);
}

TEST(ShapeProperties, EffectiveAnchorOfAGroup)
{
    struct Case {
        std::vector<int32_t> childTypes;
        bool expectChildAnchor;
    };
    const Case cases[] = {
        {{0, 1}, true},     // own shape first, one member
        {{0}, false},       // only one child: the group's own (unset) anchor
        {{1, 1}, false},    // first child no group shape
        {{0, 1, 75}, true},
    };
    for (const Case& c : cases) {
        IShapeProperties group = Shape(0);
        // The first child alone gets a set anchor. A Row1 of 7 can therefore have come from
        // nowhere else.
        for (size_t i = 0; i < c.childTypes.size(); ++i)
            group->AddChild(Shape(c.childTypes[i], i == 0 ? AnchorAt(7) : TClientAnchor::CreateUnset()));
        EXPECT_EQ(group->GetEffectiveAnchor().IsSet(), c.expectChildAnchor) << c.childTypes.size();
        if (c.expectChildAnchor) {
            EXPECT_EQ(group->GetEffectiveAnchor().Row1, 7);
        }
    }
    // A set anchor of its own wins.
    IShapeProperties anchored = Shape(0, AnchorAt(2));
    // These children would qualify by themselves, being a group shape first and one member after
    // it, yet row 2 of the group's own anchor is the answer.
    anchored->AddChild(Shape(0, AnchorAt(7)));
    anchored->AddChild(Shape(1));
    EXPECT_EQ(anchored->GetEffectiveAnchor().Row1, 2);
}

TEST(ShapeProperties, EffectiveOptionsGoDownToTheFirstChild)
{
    IShapeProperties outer = Shape(0);
    IShapeProperties inner = Shape(0);
    IShapeProperties own = Shape(0, AnchorAt(1));
    // A single child is enough for the options to go down, while the effective anchor needs a
    // second child. The walk passes outer and inner, both without an anchor, and stops at own.
    inner->AddChild(own);
    outer->AddChild(inner);
    // Compares pointers: the caller gets the child's own list, so a change made through it changes
    // that child.
    EXPECT_EQ(outer->GetEffectiveShapeOptions(), own->GetShapeOptions());
    // Anchored: its own options.
    outer->SetAnchor(AnchorAt(3));
    EXPECT_EQ(outer->GetEffectiveShapeOptions(), outer->GetShapeOptions());
    // No children: its own.
    EXPECT_EQ(own->GetEffectiveShapeOptions(), own->GetShapeOptions());
}

TEST(ShapeProperties, PathsAndIdText)
{
    // The first step is cut off along with the backslashes around it, so \2\5\1 leaves 5\1. A path
    // that does not start with a backslash, or has nothing after its first step, gives an empty
    // text.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"\\2\\5\\1", u"5\\1"}, {u"\\2", u""}, {u"2\\5", u""}, {u"", u""}, {u"\\2\\", u""}};
    for (const auto& [path, below] : cases) {
        IShapeProperties p = NewShapeProperties();
        p->SetObjectPath(path);
        EXPECT_EQ(p->GetPathBelowTop(), below);
    }
    IShapeProperties p = NewShapeProperties();
    p->SetShapeId(1027);
    EXPECT_EQ(p->GetShapeIdText(), u"|1027");
}

TEST(ShapeProperties, DescriptionFallsBackThroughTheTexts)
{
    struct Case {
        std::u16string alt, first, second, name, expected;
    };
    // Each row blanks one more source than the row before, which fixes the order: option 0x0381,
    // then 0x00C0, then 0x00C1, then the shape name.
    const Case cases[] = {
        {u"alt", u"first", u"second", u"name", u"alt"},
        {u"", u"first", u"second", u"name", u"first"},
        {u"", u"", u"second", u"name", u"second"},
        {u"", u"", u"", u"name", u"name"},
        {u"", u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        IShapeProperties p = NewShapeProperties();
        p->SetShapeName(c.name);
        p->GetShapeOptions()->SetString(0x0381, c.alt);
        p->GetShapeOptions()->SetString(0x00C0, c.first);
        p->GetShapeOptions()->SetString(0x00C1, c.second);
        EXPECT_EQ(p->GetDescription(), c.expected);
    }
    IShapeProperties none = NewShapeProperties();
    // A shape may have no option list at all. The description must cope with the null and go on to
    // the name, which is empty here.
    none->SetShapeOptions(nullptr);
    EXPECT_EQ(none->GetDescription(), u"");
}

// Records what it is asked and returns simple bytes. A blip comes back as it was given, and store
// index 9 plays the picture that turns out empty.
class TFakePictures final : public IShapePictureSource {
public:
    TBytes PictureOfBlip(TByteSpan blip) override
    {
        ++blipCalls;
        return TBytes(blip.begin(), blip.end());
    }
    TBytes PictureOfStoreIndex(int64_t index, std::u16string_view path) override
    {
        lastIndex = index;
        // Takes a copy, since a view may point into a temporary string that is gone by the time
        // the test reads it.
        lastPath = std::u16string(path);
        return index == 9 ? TBytes() : TBytes{1, 2, 3};
    }
    int32_t blipCalls = 0;
    int64_t lastIndex = 0;
    std::u16string lastPath;
};

// The instance fills the upper 12 bits of a 16-bit word stored low byte first, and the lower 4
// bits stay 0. For example, 0x46A becomes A0 46 and 0x6E0 becomes 00 6E.
TBytes BlipHeader(uint16_t instance) { return {static_cast<uint8_t>(instance << 4), static_cast<uint8_t>(instance >> 4), 0x1E, 0xF0, 0, 0}; }

TEST(ShapeProperties, FillImage)
{
    struct Case {
        uint16_t instance;
        bool image;
    };
    // WMF, EMF, JPEG, PNG, DIB convert; the two-identifier PNG (0x6E1) and
    // others do not.
    const Case cases[] = {{0x216, true}, {0x3D4, true}, {0x46A, true}, {0x6E0, true},
                          {0x7A8, true}, {0x6E1, false}, {0x46B, false}, {0, false}};
    for (const Case& c : cases) {
        IShapeProperties p = NewShapeProperties();
        p->GetShapeOptions()->SetBytes(0x0186, BlipHeader(c.instance), false);
        // The sizes are stored in EMU, 12700 to a point, so 127000 and 25400 come back as a width
        // of 10 and a height of 2.
        p->GetShapeOptions()->SetInt64(0x0189, 0, 127000);
        p->GetShapeOptions()->SetInt64(0x018A, 0, 25400);
        TFakePictures pictures;
        const auto image = p->GetFillImage(pictures);
        EXPECT_EQ(image.has_value(), c.image) << std::hex << c.instance;
        if (image) {
            EXPECT_DOUBLE_EQ(image->Width, 10.0);
            EXPECT_DOUBLE_EQ(image->Height, 2.0);
        }
    }
    // Fewer than four bytes: none.
    IShapeProperties shortBlip = NewShapeProperties();
    // These two bytes would spell the accepted instance 0x6E0, so it is the length that rules them
    // out, and the picture source is not even asked.
    shortBlip->GetShapeOptions()->SetBytes(0x0186, TBytes{0x00, 0x6E}, false);
    TFakePictures pictures;
    EXPECT_FALSE(shortBlip->GetFillImage(pictures));
    EXPECT_EQ(pictures.blipCalls, 0);

    // A store index, read for the path below the top; an empty picture or a
    // number below 1 gives none.
    IShapeProperties indexed = NewShapeProperties();
    indexed->SetObjectPath(u"\\4\\2");
    // The same option now holds a number instead of bytes. That sends the lookup to the store
    // index and the path instead of the blip.
    indexed->GetShapeOptions()->SetInt64(0x0186, 0, 3);
    ASSERT_TRUE(indexed->GetFillImage(pictures));
    EXPECT_EQ(pictures.lastIndex, 3);
    EXPECT_EQ(pictures.lastPath, u"2");
    indexed->GetShapeOptions()->SetInt64(0x0186, 0, 9);
    EXPECT_FALSE(indexed->GetFillImage(pictures));
    indexed->GetShapeOptions()->SetInt64(0x0186, 0, -2);
    EXPECT_FALSE(indexed->GetFillImage(pictures));
    EXPECT_FALSE(NewShapeProperties()->GetFillImage(pictures));
}

TEST(ShapeProperties, CloneSharesNothingMutable)
{
    IShapeProperties p = Shape(0, AnchorAt(4));
    p->SetShapeName(u"Group");
    p->GetShapeOptions()->SetString(896, u"Group");
    p->SetShapeFont(NewShapeFont(1, TDrawingColor()));
    p->SetText(TDrawingRichString::CreateFromString(u"text"));
    p->SetStartConnection(TShapeConnector::Create(5, 2));
    p->AddChild(Shape(1, AnchorAt(9)));
    const IShapeProperties copy = p->Clone();
    EXPECT_EQ(copy->GetShapeName(), u"Group");
    EXPECT_EQ(copy->GetStartConnection().ShapeId(), 5);
    EXPECT_EQ(copy->GetAnchor().Row1, 4);
    ASSERT_EQ(copy->GetChildCount(), 1);
    EXPECT_NE(copy->GetChild(1), p->GetChild(1));
    EXPECT_NE(copy->GetShapeOptions(), p->GetShapeOptions());
    EXPECT_NE(copy->GetShapeFont(), p->GetShapeFont());
    // The writes go to the copy and the checks read the source. A shared option list or child
    // would show the new text there.
    copy->GetShapeOptions()->SetString(896, u"Other");
    copy->GetChild(1)->SetShapeName(u"Changed");
    EXPECT_EQ(p->GetShapeOptions()->GetString(896, u""), u"Group");
    EXPECT_EQ(p->GetChild(1)->GetShapeName(), u"");
}

TEST(ShapeProperties, ConnectorStyleForShapeType)
{
    // The rows test the edges of the ranges: 33 and 36 give 1, 37 and 40 give 2, and 32 alone
    // gives 0. The neighbours 31 and 41 fall to 3, as do types far away.
    const std::pair<int32_t, int32_t> cases[] = {{32, 0}, {33, 1}, {36, 1}, {37, 2}, {40, 2},
                                                 {41, 3}, {31, 3}, {0, 3}, {202, 3}};
    for (const auto& [type, style] : cases)
        EXPECT_EQ(ConnectorStyleForShapeType(type), style) << type;
}

} // namespace
} // namespace zv
