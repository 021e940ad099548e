// Image properties: defaults, crops, comparison across classes, row and
// column shifts, deep copies, header/footer sizes; and the small records of
// object properties (spin settings, text settings, cell-address ranges,
// object lists, drawing points).
#include <gtest/gtest.h>

#include "core/CellAddressRange.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/shapes/ExcelObjectList.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "drawingmodel/shapes/ShapeProperties.h"
#include "drawingmodel/theme/DrawingValues.h"
#include "drawingmodel/theme/FillStyle.h"
#include "platform/Exception.h"

namespace zv {
namespace {

TClientAnchor Rows(int32_t row1, int32_t row2)
{
    // Starts from an unset anchor and fixes the columns at 2 and 5, so shift tests can follow
    // columns as well as rows.
    TClientAnchor a = TClientAnchor::CreateUnset();
    a.ValueTag = u"n";
    a.Row1 = row1;
    a.Row2 = row2;
    a.Col1 = 2;
    a.Col2 = 5;
    return a;
}

TEST(ImageProperties, Defaults)
{
    const TImageProperties p;
    EXPECT_EQ(p.Contrast, 65536);
    EXPECT_EQ(p.TransparentColor, -1);
    EXPECT_TRUE(p.Locked && p.Print && p.AutoPict && p.PreferRelativeResize && p.LockAspectRatio);
    EXPECT_FALSE(p.Published || p.Disabled || p.Grayscale || p.BiLevel);
    EXPECT_EQ(p.CropArea, TCropArea::Empty());
    // A plainly constructed object has no picture flag. The factories below set it, so picture
    // objects should be made through them.
    EXPECT_FALSE(p.GetPictureFlag());
    EXPECT_TRUE(TImageProperties::CreateWithAnchor(Rows(0, 1), u"a.png")->GetPictureFlag());
    EXPECT_TRUE(NewHeaderOrFooterImageProperties()->GetPictureFlag());
    EXPECT_TRUE(NewHeaderOrFooterImageProperties()->GetAnchor().IsEmpty());
}

TEST(ImageProperties, CropAllNegativeIsNone)
{
    // The crop is replaced by the empty one only if all four sides are negative. In the third case
    // a single 0 is enough for the other sides to be stored as -1, unchanged.
    const std::pair<TCropArea, TCropArea> cases[] = {
        {TCropArea::Unset(), TCropArea::Empty()},
        {TCropArea::Create(-5, -1, -2, -9), TCropArea::Empty()},
        {TCropArea::Create(-1, 0, -1, -1), TCropArea::Create(-1, 0, -1, -1)},
        {TCropArea::Create(10, 20, 30, 40), TCropArea::Create(10, 20, 30, 40)},
    };
    for (const auto& [given, stored] : cases) {
        TImageProperties p;
        p.SetCropArea(given);
        EXPECT_TRUE(p.GetCropArea().Equals(stored));
        // Both setters apply the same rule, so it does not matter which one a caller uses.
        p.SetCrop(given);
        EXPECT_EQ(p.CropArea, stored);
    }
    EXPECT_TRUE(TCropArea::Unset().IsUnset());
    EXPECT_FALSE(TCropArea::Create(-1, 0, -1, -1).IsUnset());
}

TEST(ImageProperties, SameAsLeavesOutTheAutoFlagsAndNeedsTheSameClass)
{
    TImageProperties a, b;
    // These three flags differ from the defaults in a and are still passed over. The macro is then
    // added on top of them, so it alone accounts for the change to unequal.
    b.Disabled = true;
    b.AutoFill = true;
    b.DefaultSize = true;
    EXPECT_TRUE(a.SameAs(&b));
    b.Macro = u"Macro1";
    EXPECT_FALSE(a.SameAs(&b));
    EXPECT_FALSE(a.SameAs(nullptr));
    // An object with the same picture fields is of another class.
    TObjectProperties object;
    object.LockAspectRatio = true;
    // Checked in both directions, because either class could otherwise accept the other through
    // the fields they share.
    EXPECT_FALSE(a.SameAs(&object));
    EXPECT_FALSE(object.SameAs(&a));
    TImageProperties titled;
    titled.Title = u"t";
    EXPECT_FALSE(a.SameAs(&titled));
}

TEST(ImageProperties, RowColumnShifts)
{
    const IImageProperties p = TImageProperties::CreateWithAnchor(Rows(0, 3), u"");
    // The clone moves both corners by one row and one column, while the source keeps its row 0.
    const IImageProperties copy = p->CloneIncRowCol();
    EXPECT_EQ(p->Anchor.Row1, 0);
    EXPECT_EQ(copy->Anchor.Row1, 1);
    EXPECT_EQ(copy->Anchor.Row2, 4);
    EXPECT_EQ(copy->Anchor.Col1, 3);
    // The in-place versions return the object itself, not a copy, so calls can be chained; anyone
    // else holding the pointer sees the shift.
    EXPECT_EQ(p->IncRowColInPlace(), p);
    EXPECT_EQ(p->Anchor.Row1, 1);
    EXPECT_EQ(p->Anchor.Row2, 4);
    EXPECT_EQ(p->DecRowColInPlace(), p);
    EXPECT_EQ(p->Anchor.Row2, 3);
    // Up and down by one have cancelled out by now, so Col2 is 5 again. The clone has 4 and the
    // source stays at 5.
    EXPECT_EQ(p->CloneDecRowCol()->Anchor.Col2, 4);
    EXPECT_EQ(p->Anchor.Col2, 5);
}

TEST(ImageProperties, CloneOwnsItsFillAndShapeTree)
{
    // The unset crop passes through the same rule as in the setters and is stored as empty. The
    // 70000 in the braces is the contrast checked below.
    const IImageProperties p = TImageProperties::CreateFull(
        Rows(1, 2), TCropArea::Unset(), u"f.png", u"Picture 1", u"alt", u"title", u"Macro", {5, 70000, 3, 2},
        {.Locked = false, .Grayscale = true});
    EXPECT_EQ(p->CropArea, TCropArea::Empty());
    EXPECT_FALSE(p->Locked);
    EXPECT_TRUE(p->Grayscale);
    EXPECT_EQ(p->Contrast, 70000);
    // Both members are held by pointer, so copying the fields alone would leave the clone sharing
    // them, and an edit to one picture would change the other.
    p->ShapeProperties = NewShapeProperties();
    p->BlipFill = std::make_shared<TNoFill>();
    // The cast is unchecked and relies on Clone building an object of the same class as its
    // source.
    const auto copy = std::static_pointer_cast<TImageProperties>(p->Clone());
    EXPECT_TRUE(copy->SameAs(p.get()));
    EXPECT_TRUE(copy->GetPictureFlag());
    ASSERT_NE(copy->ShapeProperties, nullptr);
    EXPECT_NE(copy->ShapeProperties, p->ShapeProperties);
    EXPECT_NE(copy->BlipFill, p->BlipFill);
    // So does an object's copy.
    const IObjectProperties object = NewObjectProperties();
    object->ShapeProperties = NewShapeProperties();
    EXPECT_NE(object->Clone()->ShapeProperties, object->ShapeProperties);
}

TEST(ImageProperties, HeaderOrFooterAnchors)
{
    const auto empty = THeaderOrFooterAnchor::Empty();
    const auto ten = THeaderOrFooterAnchor::Create(10, 10);
    EXPECT_TRUE(empty.Equals(THeaderOrFooterAnchor::Empty()));
    // A set anchor and the empty one differ whichever side the comparison starts from.
    EXPECT_FALSE(empty.Equals(ten));
    EXPECT_FALSE(ten.Equals(empty));
    EXPECT_TRUE(ten.Equals(ten.Copy()));
    EXPECT_FALSE(ten.Equals(THeaderOrFooterAnchor::Create(10, 11)));
    EXPECT_TRUE(ten.IsSet());
    EXPECT_EQ(HeaderOrFooterAnchorRecordLength, 8);
    const auto hf = THeaderOrFooterImageProperties::CreateFull(ten, TCropArea::Unset(), u"h.png", u"", {}, {});
    const auto copy = std::static_pointer_cast<THeaderOrFooterImageProperties>(hf->Clone());
    EXPECT_TRUE(copy->SameAs(hf.get()));
    // Changing the clone's anchor must break the equality, which shows that the anchor takes part
    // in SameAs and is not shared with the source.
    copy->SetAnchor(THeaderOrFooterAnchor::Create(1, 1));
    EXPECT_FALSE(copy->SameAs(hf.get()));
    // The same file name is not enough: a sheet picture is of another class than a header picture.
    EXPECT_FALSE(hf->SameAs(TImageProperties::CreateWithAnchor(Rows(0, 0), u"h.png").get()));
}

TEST(ObjectPropertyRecords, SpinSettings)
{
    EXPECT_TRUE(TSpinProperties::CreateDefault().IsNotEmpty());
    EXPECT_EQ(TSpinProperties::CreateDefault().Dx, 16);
    EXPECT_TRUE(TSpinProperties::Empty().IsEmpty());
    // Value and Horizontal do not count towards emptiness. Settings that hold nothing but one of
    // these are still treated as empty, so code that skips empty settings drops them.
    TSpinProperties onlyValue = TSpinProperties::Empty();
    onlyValue.Value = 7;
    TSpinProperties onlyHorizontal = TSpinProperties::Empty();
    onlyHorizontal.Horizontal = true;
    EXPECT_TRUE(onlyValue.IsEmpty());
    EXPECT_TRUE(onlyHorizontal.IsEmpty());
    TSpinProperties full = TSpinProperties::CreateFull(1, 50, 2, 5, 20, true);
    full.Value = 9;
    const TSpinProperties copy = full.Copy();
    // Copy carries over the settings but not the current value: 9 goes in and 0 comes out. Callers
    // that need the value must set it again.
    EXPECT_EQ(copy.Value, 0);
    EXPECT_EQ(copy, TSpinProperties::CreateFull(1, 50, 2, 5, 20, true));
    EXPECT_FALSE(TSpinProperties::Create(1, 50, 2, 5, 20).Horizontal);
}

TEST(ObjectPropertyRecords, TextSettings)
{
    const TObjectTextProperties standard = TObjectTextProperties::Create();
    EXPECT_TRUE(standard.LockText);
    EXPECT_EQ(standard.HAlignment, 1);
    EXPECT_EQ(standard.VAlignment, 0);
    const TObjectTextProperties centred = TObjectTextProperties::CreateFromValues(false, 2, 1, 90);
    // Null is allowed on either side: two nulls are the same, and a null never matches an object.
    EXPECT_TRUE(TObjectTextProperties::SameAs(nullptr, nullptr));
    EXPECT_FALSE(TObjectTextProperties::SameAs(&standard, nullptr));
    EXPECT_FALSE(TObjectTextProperties::SameAs(nullptr, &standard));
    EXPECT_FALSE(TObjectTextProperties::SameAs(&standard, &centred));
    // The clone is a different object, so equality here rests on the contents and not on the
    // address.
    EXPECT_TRUE(TObjectTextProperties::SameAs(&centred, centred.Clone().get()));
}

TEST(ObjectPropertyRecords, CellAddressRangeNamesTheUnsetCorner)
{
    const TCellAddress a1 = TCellAddress::Create(1, 1), unset;
    // With both corners unset the error names TopLeft, so that corner is checked first.
    const struct {
        TCellAddress topLeft, bottomRight;
        const char16_t* name;
    } cases[] = {{unset, unset, u"TopLeft"}, {unset, a1, u"TopLeft"}, {a1, unset, u"BottomRight"}};
    for (const auto& c : cases) {
        try {
            TCellAddressRange::Create(c.topLeft, c.bottomRight);
            // Reached only if Create does not throw; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EZuraVezCoreException& e) {
            EXPECT_EQ(e.ErrorCode(), ZvErr::NullParameter);
            EXPECT_NE(e.Message().find(c.name), std::u16string::npos);
        }
    }
    EXPECT_TRUE(TCellAddressRange::Create(a1, a1).IsSet());
    EXPECT_TRUE(TCellAddressRange::Empty().IsEmpty());
}

TEST(ObjectPropertyRecords, ObjectLists)
{
    TExcelObjectList list;
    list.AddObject(3, 1027);
    // As an unsigned 32-bit number -1 becomes 4294967295, which the item below holds without a
    // sign.
    list.AddObject(-1, 1025);  // the index is an unsigned 32-bit number
    // Reversing brings the object added last to position 0, so shape 1025 comes before 1027.
    list.Reverse();
    EXPECT_EQ(list.Item(0), (TIdAndShapeId{4294967295, 1025}));
    EXPECT_EQ(list.Item(1).ObjectIndex, 3);
    // Two objects were added, so index 2 is the first one past the end.
    EXPECT_THROW(list.Item(2), EArgumentOutOfRangeException);
    list.AddForSheet(5, 1);  // without per-sheet lists: nothing
    EXPECT_TRUE(list.SheetShapeIds().empty());

    // The flag turns on the per-sheet lists. Sheets count from 1 and the outer vector from 0, so
    // sheet 1 fills entry 0; repeated calls for a sheet append to its list.
    TExcelObjectList bySheet(true);
    bySheet.AddForSheet(1, 10);
    bySheet.AddForSheet(1, 11);
    bySheet.AddForSheet(2, 20);
    EXPECT_EQ(bySheet.SheetShapeIds(), (std::vector<std::vector<int64_t>>{{10, 11}, {20}}));
    TExcelObjectList skipping(true);
    skipping.AddForSheet(1, 10);
    try {
        // Sheets have to arrive without gaps. After sheet 1 the next new one must be 2, so 3 is
        // refused as an internal error instead of leaving an empty list behind.
        skipping.AddForSheet(3, 30);
        ADD_FAILURE() << "no error";
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(e.ErrorCode(), ZvErr::InternalError);
    }
}

TEST(ObjectPropertyRecords, DrawingPoints)
{
    EXPECT_EQ(TDrawingPoint::Empty(), TDrawingPoint{});
    const TDrawingPoint p = TDrawingPoint::Create(TDrawingCoordinate::FromPixels(2), TDrawingCoordinate::FromPixels(3));
    // A pixel at 96 dpi is 9525 drawing units (EMU), so 2 pixels are 19050 and 3 are 28575.
    EXPECT_EQ(p.X.Value(), 19050);
    EXPECT_EQ(p.Y.Value(), 28575);
}

} // namespace
} // namespace zv
