// The shape option list: typed ids and their names, boolean groups, fixed
// point, strings by id, defaults that remove, type-checked setters, picture
// indexes and copies.
#include <gtest/gtest.h>

#include "core/ZuraVezException.h"
#include "drawingmodel/shapes/ShapeFillLine.h"
#include "drawingmodel/shapes/ShapeOptionList.h"

namespace zv {
namespace {

// Runs the call and hands back the message of the core exception it raises, checking the code on
// the way. Callers that drop the result still test that an error came and which one. An exception
// of another type is not caught here and ends the test as a failure.
std::u16string ZvMessageOf(const std::function<void()>& call, ZvErr expected)
{
    try {
        call();
    } catch (const EZuraVezCoreException& e) {
        // A non-fatal check is needed because the fatal ASSERT macros return without a value and
        // so do not compile in a function that returns a string.
        EXPECT_EQ(e.ErrorCode(), expected);
        return e.Message();
    }
    ADD_FAILURE() << "no error";
    return {};
}

TEST(ShapeOptionList, TypesNamesAndBooleanGroups)
{
    struct Case {
        TShapeOption Id;
        TShapeOptionType Type;
        std::u16string_view Name;
    };
    // Each known type has one id here. The two Unknown rows differ: 505 has a name but no type,
    // 1000 has neither, so a missing type does not imply a missing name.
    for (const Case& c : {Case{4, TShapeOptionType::Fixed, u"Rotation"}, Case{459, TShapeOptionType::Integer, u"lineWidth"},
                          Case{385, TShapeOptionType::Unsigned, u"fillColor"}, Case{898, TShapeOptionType::Hyperlink, u"pihlShape"},
                          Case{120, TShapeOptionType::Bool, u"fLockAspectRatio"}, Case{896, TShapeOptionType::String, u"wzName"},
                          Case{407, TShapeOptionType::Bytes, u"fillShadeColors"}, Case{260, TShapeOptionType::Image, u"pib"},
                          Case{505, TShapeOptionType::Unknown, u"fInsetPen"}, Case{1000, TShapeOptionType::Unknown, u""}}) {
        EXPECT_EQ(GetShapeOptionType(c.Id), c.Type) << c.Id;
        EXPECT_EQ(GetShapeOptionName(c.Id), c.Name) << c.Id;
    }
    struct Group {
        TShapeOption Member, Group;
        int32_t Bit;
    };
    // The bit is the distance from the member up to its group id: 127 - 120 = 7, 447 - 443 = 4,
    // 959 - 944 = 15. An id outside these groups, such as 385, answers itself with bit 0, just as
    // a group's own id does.
    for (const Group& g : {Group{120, 127, 7}, Group{127, 127, 0}, Group{119, 127, 8}, Group{443, 447, 4},
                           Group{508, 511, 3}, Group{959, 959, 0}, Group{944, 959, 15}, Group{385, 385, 0}}) {
        // Start values that no row expects, so a lookup that left its outputs untouched would
        // fail.
        TShapeOption group = 0;
        int32_t bit = -1;
        FindBoolGroup(g.Member, group, bit);
        EXPECT_EQ(group, g.Group) << g.Member;
        EXPECT_EQ(bit, g.Bit) << g.Member;
    }
}

TEST(ShapeOptionList, NumbersEqualToTheirDefaultRemoveTheId)
{
    IShapeOptionList list = NewShapeOptionList();
    // The second argument is the default and the third the value. Equal ones store nothing, so the
    // count stays 0.
    list->SetInt64(459, 9525, 9525);
    EXPECT_EQ(list->Count(), 0);
    list->SetInt64(459, 9525, 12700);
    EXPECT_EQ(list->GetInt(459, 0), 12700);
    // Going back to the default has to erase the 12700 stored above, not merely skip the write.
    list->SetInt64(459, 9525, 9525);
    EXPECT_EQ(list->Count(), 0);

    list->SetFixed(4, 0.0, 0.0);
    EXPECT_EQ(list->Count(), 0);
    list->SetFixed(4, 0.0, 90.5);
    // Fixed point keeps 16 fraction bits: 90.5 * 65536 = 5931008. The raw number is what the list
    // stores.
    EXPECT_EQ(list->GetInt64(4, 0), 5931008);
    EXPECT_DOUBLE_EQ(list->GetFixed(4, 0), 90.5);
    EXPECT_EQ(DoubleToFixed(-1.5), -98304);
    EXPECT_DOUBLE_EQ(FixedToDouble(-98304), -1.5);

    // Low 32 bits, sign- or zero-extended.
    list->SetValue(385, TShapeOptionValue::FromNumber(0x1FFFFFFFFLL));
    // The stored number has 33 bits set. Dropping bit 32 leaves 0xFFFFFFFF, which is -1 for both
    // signed getters and 4294967295 for the unsigned one.
    EXPECT_EQ(list->GetInt(385, 0), -1);
    EXPECT_EQ(list->GetLong(385, 0), -1);
    EXPECT_EQ(list->GetUInt(385, 0), 0xFFFFFFFFu);
    // A byte array read as a number gives the default.
    list->SetBytes(407, {1, 2}, false);
    // The list getter falls back quietly, whereas GetNumber on a byte array value raises
    // IncompatibleTypes.
    EXPECT_EQ(list->GetInt64(407, 77), 77);
}

TEST(ShapeOptionList, StringsAreEncodedByTheirId)
{
    IShapeOptionList list = NewShapeOptionList();
    list->SetString(896, u"ab");
    // Id 896 is stored as UTF-16, low byte first, with a two-byte zero at the end: two characters
    // give six bytes.
    EXPECT_EQ(list->GetBytes(896), (TBytes{0x61, 0, 0x62, 0, 0, 0}));
    EXPECT_EQ(list->GetString(896, u"x"), u"ab");
    list->SetString(193, u"x");
    // Id 193 takes one byte for this character and one for the closing zero, where 896 would need
    // four bytes.
    EXPECT_EQ(list->GetBytes(193), (TBytes{0x78, 0}));
    list->SetString(780, u"\u00e9");
    // Id 780 is stored as UTF-8, so U+00E9 becomes the pair C3 A9 before a single zero byte.
    EXPECT_EQ(list->GetBytes(780), (TBytes{0xC3, 0xA9, 0}));
    EXPECT_EQ(list->GetString(780, u""), u"\u00e9");
    list->SetBytes(897, {'z', 0, 0, 0, 0, 0}, false);
    // The two zero characters after the z are not part of the text that comes back.
    EXPECT_EQ(list->GetString(897, u""), u"z");
    list->SetString(896, u"");
    // An empty text reads back as the caller's default, and the earlier "ab" is gone. The
    // description lookup of a shape relies on this to move on to its next source.
    EXPECT_EQ(list->GetString(896, u"none"), u"none");
    // An odd trailing byte is no character.
    list->SetBytes(909, {'q', 0, 'r'}, false);
    EXPECT_EQ(list->GetString(909, u""), u"q");
}

TEST(ShapeOptionList, BooleanFlagsWithTheirUseBits)
{
    IShapeOptionList list = NewShapeOptionList();
    list->SetBool(120, true);
    // The flag goes into group 127, not under id 120. Bit 7 holds the value and bit 7 + 16 = 23
    // says that the value is in use.
    EXPECT_EQ(list->GetInt64(127, 0), (1 << 7) | (1 << 23));
    EXPECT_TRUE(list->GetBool(120, false));
    EXPECT_TRUE(list->GetBool(121, true));  // its use bit is not set
    EXPECT_FALSE(list->GetBool(121, false));
    list->SetBool(120, false);
    // False clears bit 7 but leaves bit 23 set. That is what makes it a stated false, which wins
    // over the default of true in the next check.
    EXPECT_EQ(list->GetInt64(127, 0), 1 << 23);
    EXPECT_FALSE(list->GetBool(120, true));
    // Clearing a value bit clears the upper 32 bits too.
    list->SetValue(511, TShapeOptionValue::FromNumber(0x100000008LL | (0x8 << 16)));
    list->SetBool(508, false);
    EXPECT_EQ(list->GetInt64(511, 0), 0x80000);
}

TEST(ShapeOptionList, TypeCheckedSetters)
{
    IShapeOptionList list = NewShapeOptionList();
    EXPECT_EQ(ZvMessageOf([&] { list->SetOptionBool(898, true); }, ZvErr::InvalidShapeOptionType),
              u"Value type is invalid for ShapeOption \"pihlShape\".");
    // An id without a name still gives the full message, with nothing between the quotes.
    EXPECT_EQ(ZvMessageOf([&] { list->SetOptionNumber(1000, 1); }, ZvErr::InvalidShapeOptionType),
              u"Value type is invalid for ShapeOption \"\".");
    ZvMessageOf([&] { list->SetOptionString(260, u"x"); }, ZvErr::InvalidShapeOptionType);
    ZvMessageOf([&] { list->SetOptionImage(896, {1}); }, ZvErr::InvalidShapeOptionType);
    ZvMessageOf([&] { list->SetOptionBytes(260, {1}); }, ZvErr::InvalidShapeOptionType);
    ZvMessageOf([&] { list->SetOptionHyperlink(896, {}); }, ZvErr::InvalidShapeOptionType);

    // The fraction is cut off, not rounded: 9525.9 becomes 9525 and not 9526.
    list->SetOptionNumber(459, 9525.9);
    EXPECT_EQ(list->GetInt64(459, 0), 9525);
    // Zero acts as the default here and removes the id. The count of 0 also shows that the refused
    // setters above left nothing behind.
    list->SetOptionNumber(459, 0);
    EXPECT_EQ(list->Count(), 0);
    // Id 4 is of type Fixed, so the same setter keeps the fraction that it dropped for the Integer
    // id 459.
    list->SetOptionNumber(4, 45.25);
    EXPECT_DOUBLE_EQ(list->GetFixed(4, 0), 45.25);
    list->SetOptionBool(958, true);
    EXPECT_TRUE(list->GetBool(958, false));
    list->SetOptionImage(260, {0x89, 'P'});
    EXPECT_TRUE(list->TryGetValue(260).IsImageByteArray());
    // An image byte array is no ByteArray for the plain getter.
    EXPECT_TRUE(list->GetBytes(260).empty());
    TDrawingHyperlink link;
    link.Target = u"https://example.org/";
    list->SetOptionHyperlink(898, link);
    EXPECT_EQ(list->GetHyperlink(898, {}).Target, u"https://example.org/");
    EXPECT_TRUE(list->GetHyperlink(899, {}).IsEmpty());
}

// A shape hyperlink stored as bytes: an HLINK body without its cell range.
TEST(ShapeOptionList, HyperlinksStoredAsBytes)
{
    TBytes blob(20, 0);  // class id and version
    // Appends four bytes, lowest first: 0x109 becomes 09 01 00 00.
    const auto put32 = [&blob](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            blob.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // Writes a count in characters, the closing zero included, and then two bytes for each
    // character. "S!A1" gives a count of 5 and ten bytes. The text is taken by value because the
    // zero is appended to it.
    const auto counted = [&](std::u16string text) {
        text.push_back(u'\0');
        put32(static_cast<uint32_t>(text.size()));
        for (char16_t c : text) {
            blob.push_back(static_cast<uint8_t>(c));
            blob.push_back(static_cast<uint8_t>(c >> 8));
        }
    };
    put32(0x109);  // a path saved as text, and a place inside it
    counted(u"x:\\a.xls");
    counted(u"S!A1");
    IShapeOptionList list = NewShapeOptionList();
    list->SetBytes(898, blob, false);
    const TDrawingHyperlink link = list->GetHyperlink(898, {});
    // Looking for the two parts leaves open how the target joins them.
    EXPECT_NE(link.Target.find(u"x:\\a.xls"), std::u16string::npos);
    EXPECT_NE(link.Target.find(u"S!A1"), std::u16string::npos);
    // The list's own hyperlink answers first; a damaged body is a coded error.
    TDrawingHyperlink own;
    own.Target = u"https://example.org/";
    list->SetHyperlink(own);
    EXPECT_EQ(list->GetHyperlink(898, {}).Target, own.Target);
    // Thirty bytes are the 20 of the header, 4 of flags, 4 of count and 2 of text. The count
    // promises nine characters but one is there. The list's own hyperlink does not answer for 899,
    // so these bytes do get parsed.
    list->SetBytes(899, TBytes(blob.begin(), blob.begin() + 30), false);
    EXPECT_THROW(list->GetHyperlink(899, {}), EZuraVezXlsAdapterException);
}

TEST(ShapeOptionList, KindsOfValuesAndTheirErrors)
{
    const TShapeOptionValue number = TShapeOptionValue::FromNumber(3);
    EXPECT_EQ(number.GetNumber(), 3);
    // Asking a number for its bytes gives an empty array, while asking bytes for a number is an
    // error.
    EXPECT_TRUE(number.GetBytes().empty());
    EXPECT_EQ(ZvMessageOf([] { TShapeOptionValue::FromBytes({1}).GetNumber(); }, ZvErr::IncompatibleTypes),
              u"Incompatible Types: Value is of type ByteArray and should be of type Number.");
    ZvMessageOf([] { TShapeOptionValue::Empty().GetHyperlink(); }, ZvErr::IncompatibleTypes);
    // An empty value equals nothing; byte arrays equal only when shared.
    EXPECT_FALSE(TShapeOptionValue::Empty().Equals(TShapeOptionValue::Empty()));
    const TShapeOptionValue bytes = TShapeOptionValue::FromBytes({1, 2});
    const TShapeOptionValue copy = bytes;
    EXPECT_TRUE(bytes.Equals(copy));
    EXPECT_FALSE(bytes.Equals(TShapeOptionValue::FromBytes({1, 2})));
    // The mark that makes a number a picture index takes no part in the comparison.
    EXPECT_TRUE(number.Equals(TShapeOptionValue::FromImageIndex(3)));
}

TEST(ShapeOptionList, KeysInSlotOrder)
{
    IShapeOptionList list = NewShapeOptionList();
    for (TShapeOption id : {459, 385, 4, 896})
        list->SetValue(id, TShapeOptionValue::FromNumber(1));
    // Removing 385 frees the second slot. The next new id, 448, takes that slot instead of going
    // last, and setting 459 again changes it in place, hence 459, 448, 4, 896.
    list->Remove(385);
    list->SetValue(448, TShapeOptionValue::FromNumber(1));
    list->SetValue(459, TShapeOptionValue::FromNumber(2));
    EXPECT_EQ(list->GetKeys(), (std::vector<TShapeOption>{459, 448, 4, 896}));
    EXPECT_TRUE(list->TryGetValue(385).IsEmpty());
}

TEST(ShapeOptionList, PictureIndexesAndCopies)
{
    IShapeOptionList list = NewShapeOptionList();
    list->SetValue(260, TShapeOptionValue::FromImageIndex(2));
    // Holds the same 2 as id 260 but without the picture-index mark, which is why no picture is
    // looked up for it below.
    list->SetValue(390, TShapeOptionValue::FromNumber(2));
    list->SetValue(453, TShapeOptionValue::FromImageIndex(0));
    list->SetStopAlphas({255, 128});
    int asked = 0;
    // Puts the index into the returned bytes and into asked, so the checks can tell which picture
    // was requested.
    const auto picture = [&asked](int64_t index) {
        asked = static_cast<int>(index);
        return TBytes{static_cast<uint8_t>(index), 9};
    };
    EXPECT_EQ(list->GetImageBytes(picture, 260), (TBytes{2, 9}));
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(list->GetImageBytes(picture, 390).empty());  // a plain number
    EXPECT_TRUE(list->GetImageBytes(picture, 453).empty());  // below 1
    EXPECT_TRUE(list->GetImageBytes(picture, 999).empty());

    // A copy keeps the picture-index flag, so it still finds the picture.
    IShapeOptionList copy = list->Clone();
    EXPECT_EQ(copy->GetImageBytes(picture, 260), (TBytes{2, 9}));
    EXPECT_EQ(copy->GetStopAlphas(), (TBytes{255, 128}));
    EXPECT_TRUE(list->Equals(*copy));
    copy->SetValue(459, TShapeOptionValue::FromNumber(1));
    EXPECT_FALSE(list->Equals(*copy));

    IShapeOptionList a = NewShapeOptionList(), b = NewShapeOptionList();
    // Both lists have the same content but separate arrays. Byte arrays compare by identity, so
    // lists built alike from bytes are unequal, while a clone equals its source.
    a->SetBytes(407, {1, 2, 3}, false);
    b->SetBytes(407, {1, 2, 3}, false);
    EXPECT_FALSE(a->Equals(*b));
}

} // namespace
} // namespace zv

namespace zv {
namespace {

TEST(ShapeFillLine, StyleReferencesAndTheDefaultLine)
{
    const TDrawingColor red = TDrawingColor::FromRgb(255, 0, 0);
    // A background reference (fillRef 1001) answers its index back.
    IShapeFill background = NewShapeFillFull(nullptr, true, 0, red, true);
    EXPECT_EQ(background->GetFillRefIndex(), 1001);
    EXPECT_EQ(NewShapeFill(false, nullptr)->GetFillRefIndex(), 0);

    TFillStyleList three;
    for (int i = 0; i < 3; ++i)
        three.Add(NewSolidFill(TDrawingColor::FromTheme(-1)));
    // Index 5 lies past the three fills of the list. That resolves to no fill and does not raise
    // an error.
    IShapeFill pastTheList = NewShapeFillFull(nullptr, true, 5, red, false);
    EXPECT_EQ(pastTheList->ResolveStyleFill(three)->GetFillType(), TFillStyleType::NoFill);
    // The first fill holds the placeholder colour, theme index -1, which the reference's own red
    // replaces.
    IShapeFill first = NewShapeFillFull(nullptr, true, 0, red, false);
    const IFillStyle styled = first->ResolveStyleFill(three);
    ASSERT_EQ(styled->GetFillType(), TFillStyleType::Solid);
    EXPECT_EQ(static_cast<const TSolidFill&>(*styled).GetColor(), red);
    // The index is good, but without a colour to put in for the placeholder the result is again no
    // fill.
    IShapeFill noColor = NewShapeFillFull(nullptr, true, 0, {}, false);
    EXPECT_EQ(noColor->ResolveStyleFill(three)->GetFillType(), TFillStyleType::NoFill);

    const IShapeLine line = NewDefaultShapeLine();
    EXPECT_TRUE(line->HasLine);
    EXPECT_EQ(line->GetLineRefIndex(), 1);
    EXPECT_EQ(static_cast<const TSolidFill&>(*line->Line->Fill).GetColor(), TDrawingColor::FromRgb(0, 0, 0));
    // Copies are equal and independent of their source's line style.
    const IShapeLine copy = line->Clone();
    EXPECT_TRUE(copy->Equals(*line));
    EXPECT_NE(copy->Line.get(), line->Line.get());
    EXPECT_TRUE(first->Clone()->Equals(*first));
    // These two have the same index and differ just in the colour of the reference, which is
    // enough to make them unequal.
    EXPECT_FALSE(first->Equals(*noColor));
}

} // namespace
} // namespace zv
