/*
 * Exercises cell colours of the automatic, indexed, theme and RGB kinds: built from file indexes
 * or record bytes, resolved with their tint, compared, and turned back into indexes for writing.
 * TFakeWorkbookColors supplies palette and theme and counts nearest-colour searches, which lets
 * the cache test tell a stored answer from a new search. Palette entries count from 1 in
 * TExcelColor, from 0 in the default palette functions and from 8 in file indexes, so red is entry
 * 3, default entry 2 and file index 10.
 */
#include "core/ExcelColor.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/ColorIndexCache.h"
#include "core/ColorTestSupport.h"
#include "core/DefaultPalette.h"
#include "core/ZuraVezException.h"

using namespace zv;
using zv::testing::TFakeWorkbookColors;

namespace {

// Keeps the conditional expressions in the case loops short. GetAutomaticKind throws unless the
// colour is automatic, so the loops look at the kind first.
int32_t AutoKind(const TExcelColor& c) { return c.GetAutomaticKind(); }

} // namespace

TEST(ExcelColor, FileIndexes)
{
    struct Case {
        int32_t file;
        TColorType kind;
        int32_t indexOrAuto;  // palette entry, or automatic kind
        int32_t writtenBack;
    };
    // From 8 to 63 the file index is the palette entry plus 7. Indexes 0 to 7 name entries 1 to 8
    // again, yet keep their own number when written back. Above the palette the high bit goes
    // first: 32832 - 32768 = 64, which is kind 2. An index without a kind of its own, such as 66
    // or 80, becomes kind 0 and is written as 32767, so it does not survive a round trip.
    const Case cases[] = {
        {0, TColorType::Indexed, 1, 0},        // 0..7 read as the first entries again
        {7, TColorType::Indexed, 8, 7},
        {8, TColorType::Indexed, 1, 8},
        {63, TColorType::Indexed, 56, 63},
        {32767, TColorType::Automatic, 1, 32767},
        {32832, TColorType::Automatic, 2, 64},  // high bit dropped
        {0xFFFF, TColorType::Automatic, 1, 32767},
        {64, TColorType::Automatic, 2, 64},
        {65, TColorType::Automatic, 3, 65},
        {77, TColorType::Automatic, 4, 77},
        {78, TColorType::Automatic, 5, 78},
        {79, TColorType::Automatic, 6, 79},
        {81, TColorType::Automatic, 7, 81},
        {127, TColorType::Automatic, 8, 127},
        {66, TColorType::Automatic, 0, 32767},
        {80, TColorType::Automatic, 0, 32767},
    };
    for (const Case& c : cases)
    {
        const TExcelColor color = TExcelColor::FromBiffIndex(c.file);
        // An assertion, because the line below would call an accessor that throws if the kind were
        // wrong.
        ASSERT_EQ(color.GetColorType(), c.kind) << c.file;
        EXPECT_EQ(c.kind == TColorType::Indexed ? color.GetIndex() : AutoKind(color), c.indexOrAuto) << c.file;
        // Neither indexed nor automatic colours need a palette search, so a null workbook is
        // enough.
        EXPECT_EQ(color.GetBiffIndex(nullptr, 0), c.writtenBack) << c.file;
    }
    // A plain automatic colour is written with the caller's default kind.
    EXPECT_EQ(TExcelColor::CreateAutomatic().GetBiffIndex(nullptr, TExcelColor::AutoDefaultBackground), 65);
}

TEST(ExcelColor, PaletteIndexesOutsideThePaletteTurnAutomatic)
{
    struct Case {
        int32_t index;
        TColorType kind;
        int32_t value;
    };
    // An entry past 56 is treated as its file index: 57 + 7 = 64 gives automatic kind 2, 58 gives
    // 65 and kind 3, and 74 gives 81 and kind 7. Numbers without a kind give 0. INT32_MAX is
    // listed because adding 7 to it would overflow a 32-bit integer.
    const Case cases[] = {
        {1, TColorType::Indexed, 1},     {56, TColorType::Indexed, 56},    {57, TColorType::Automatic, 2},
        {58, TColorType::Automatic, 3},  {0, TColorType::Automatic, 0},    {-7, TColorType::Automatic, 0},
        {74, TColorType::Automatic, 7},  {INT32_MAX, TColorType::Automatic, 0},
        {INT32_MIN, TColorType::Automatic, 0},
    };
    for (const Case& c : cases)
    {
        const TExcelColor color = TExcelColor::FromIndex(c.index);
        ASSERT_EQ(color.GetColorType(), c.kind) << c.index;
        EXPECT_EQ(c.kind == TColorType::Indexed ? color.GetIndex() : AutoKind(color), c.value) << c.index;
    }
}

TEST(ExcelColor, TintsAreClampedAndThemesChecked)
{
    // Tints are limited to the range -1 to 1 instead of being refused. NaN needs a rule of its
    // own, since it compares false with both limits and would slip through a plain clamp.
    EXPECT_EQ(TExcelColor::FromThemeTint(3, 1.5).GetTint(), 1.0);
    EXPECT_EQ(TExcelColor::FromArgbTint(0xFF000000, -7).GetTint(), -1.0);
    EXPECT_EQ(TExcelColor::FromIndexTint(4, NAN).GetTint(), 0.0);
    EXPECT_EQ(TExcelColor::FromThemeTint(11, 0).GetTheme(), 11);
    // Themes run from 0 to 11, and unlike tints a value outside is an error.
    for (int bad : {-1, 12})
    {
        try
        {
            TExcelColor::FromTheme(bad);
            ADD_FAILURE() << bad;
        }
        catch (const EZuraVezCoreException& e)
        {
            EXPECT_EQ(e.ErrorCode(), ZvErr::InvalidColorValue);
            EXPECT_NE(e.Message().find(u"TExcelColor.Theme"), std::u16string::npos);
        }
    }
}

TEST(ExcelColor, WrongKindAccessorsNameTheProperty)
{
    try
    {
        TExcelColor::FromTheme(2).GetRgb();
        // Reached only when GetRgb does not throw. FAIL returns from the test, so the checks after
        // the handler are then skipped.
        FAIL();
    }
    catch (const EZuraVezCoreException& e)
    {
        EXPECT_EQ(e.ErrorCode(), ZvErr::WrongColorType);
        EXPECT_EQ(e.Message(), u"Cannot read property \"TExcelColor.RGB\". The class contains a color of type "
                               u"\"Theme\" and the property \"TExcelColor.RGB\" is only valid when ColorType is of "
                               u"kind \"RGB\".");
    }
    const TExcelColor rgb = TExcelColor::FromArgb(0x80102030);
    EXPECT_EQ(rgb.GetRgb(), 0x80102030);  // alpha kept, zero-extended
    EXPECT_THROW(rgb.GetIndex(), EZuraVezCoreException);
    EXPECT_THROW(rgb.GetTheme(), EZuraVezCoreException);
    EXPECT_THROW(rgb.GetAutomaticKind(), EZuraVezCoreException);
}

TEST(ExcelColor, ReadsRecordBytes)
{
    using Bytes = std::vector<uint8_t>;
    // Type, tint (16-bit fraction of 32767), value / RGB.
    const TExcelColor theme = TExcelColor::ReadFromBiffShort(Bytes{3, 0, 0x00, 0x80, 4, 0, 0, 0});
    // The tint bytes 00 80 are little-endian 0x8000, which is -32768 as a signed number. The
    // quotient lies slightly below -1 and is therefore limited.
    EXPECT_EQ(theme.GetTheme(), 4);
    EXPECT_EQ(theme.GetTint(), -1.0);  // -32768 / 32767 taken as -1

    // FF 3F is 0x3FFF, or 16383, a tint just under 0.5. The colour bytes come in the order red,
    // green, blue; alpha becomes FF although the fourth byte is 0.
    const TExcelColor rgb = TExcelColor::ReadFromBiffShort(Bytes{2, 0, 0xFF, 0x3F, 0x11, 0x22, 0x33, 0});
    EXPECT_EQ(rgb.GetRgb(), 0xFF112233);
    EXPECT_DOUBLE_EQ(rgb.GetTint(), 16383 / 32767.0);

    // The value is a file index, so 10 means entry 10 - 7 = 3.
    const TExcelColor indexed = TExcelColor::ReadFromBiffShort(Bytes{1, 0, 0xFF, 0x3F, 10, 0, 0, 0});
    EXPECT_EQ(indexed.GetIndex(), 3);
    EXPECT_EQ(indexed.GetTint(), 0.0);  // the index form carries no tint

    // Type 0, the unknown type 9 and theme numbers above 11 all read as automatic. A record with
    // such a value still loads, whereas FromTheme(12) throws.
    EXPECT_TRUE(TExcelColor::ReadFromBiffShort(Bytes{0, 0, 0, 0, 9, 9, 9, 9}).IsAutomatic());
    EXPECT_TRUE(TExcelColor::ReadFromBiffShort(Bytes{9, 0, 0, 0, 9, 9, 9, 9}).IsAutomatic());
    EXPECT_TRUE(TExcelColor::ReadFromBiffShort(Bytes{3, 0, 0, 0, 12, 0, 0, 0}).IsAutomatic());
    EXPECT_TRUE(TExcelColor::ReadFromBiffShort(Bytes{3, 0, 0, 0, 255, 0, 0, 0}).IsAutomatic());
    EXPECT_EQ(TExcelColor::ReadFromBiffShort(Bytes{3, 0, 0, 0, 11, 0, 0, 0}).GetTheme(), 11);

    // A double tint, type given by the caller.
    Bytes stop(12, 0);
    // The buffer holds the tint in bytes 1 to 8 and the theme in byte 9. As the caller passes type
    // 3, the type position of -100 is not used, and neither is the RGB position.
    const double tint = -0.25;
    // Copied bytewise because offset 1 is not aligned for a double.
    std::memcpy(stop.data() + 1, &tint, 8);
    stop[9] = 5;
    const TExcelColor fromDouble = TExcelColor::ReadFromBiff(stop, -100, 1, 3, false, 9, 0);
    EXPECT_EQ(fromDouble.GetTheme(), 5);
    EXPECT_EQ(fromDouble.GetTint(), -0.25);
}

TEST(ExcelColor, RecordReadsStayInsideTheData)
{
    using Bytes = std::vector<uint8_t>;
    struct Case {
        Bytes data;
        int64_t typePos, tintPos;
        int32_t type;
        bool tint16;
        int64_t valuePos, rgbPos;
    };
    // Type -1 means that the type is read from typePos; otherwise the given type holds. The INT64
    // limits ask for bounds checks that do not overflow, as adding a length to INT64_MAX would. In
    // the double tint row bytes 1 to 8 are needed but the data ends at 7, and in the last row RGB
    // needs 14 to 16 but the data ends at 15.
    const Case cases[] = {
        {Bytes{}, 0, 2, -1, true, 4, 4},
        {Bytes{3}, 0, 2, -1, true, 4, 4},
        {Bytes{3, 0, 0}, 0, 2, -1, true, 4, 4},           // tint cut short
        {Bytes{3, 0, 0, 0}, 0, 2, -1, true, 4, 4},        // theme byte missing
        {Bytes{2, 0, 0, 0, 1, 2}, 0, 2, -1, true, 4, 4},  // RGB needs three bytes
        {Bytes(8, 0), 0, 1, 3, false, 7, 7},              // double tint needs eight
        {Bytes(16, 0), -1, 2, -1, true, 4, 4},
        {Bytes(16, 0), 0, 2, 3, true, INT64_MIN, 4},
        {Bytes(16, 0), 0, 2, 2, true, 4, INT64_MAX},
        {Bytes(16, 0), 0, 2, 2, true, 4, 14},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        try
        {
            TExcelColor::ReadFromBiff(c.data, c.typePos, c.tintPos, c.type, c.tint16, c.valuePos, c.rgbPos);
            ADD_FAILURE() << "case " << i;
        }
        catch (const EZuraVezXlsAdapterException& e)
        {
            // Only the adapter's exception is caught, so a core exception or one from the vector
            // would escape and fail the test.
            EXPECT_EQ(e.ErrorCode(), XlsErr::ErrorReadingRecord) << "case " << i;
        }
    }
}

TEST(ExcelColor, ResolvesByKind)
{
    TFakeWorkbookColors workbook;
    workbook.SetThemeColor(4, TDrawingColor::FromRgb(0x44, 0x72, 0xC4));
    struct Case {
        TExcelColor color;
        TUIColor expected;
    };
    // RGB colours resolve as opaque, so the alpha 20 of 0x20123456 is lost here although GetRgb
    // keeps it.
    const Case cases[] = {
        {TExcelColor::CreateAutomatic(), TUIColor::FromRgb(0, 0, 0)},
        {TExcelColor::FromAutomatic(6), TUIColor::FromRgb(0, 0, 0)},
        {TExcelColor::FromAutomatic(3), TUIColor::FromRgb(100, 100, 100)},  // windowFrame
        {TExcelColor::FromAutomatic(8), TUIColor::FromRgb(100, 100, 100)},
        {TExcelColor::FromAutomatic(1), TUIColor::FromRgb(0, 0, 0)},        // windowText
        {TExcelColor::FromArgb(0x20123456), TUIColor::FromRgb(0x12, 0x34, 0x56)},
        {TExcelColor::FromBiffIndex(10), TUIColor::FromRgb(255, 0, 0)},     // entry 3
        {TExcelColor::FromBiffIndex(2), TUIColor::FromRgb(255, 0, 0)},      // file index 2 is entry 3 too
        {TExcelColor::FromBiffIndex(63), TUIColor::FromRgb(0x33, 0x33, 0x33)},
        {TExcelColor::FromTheme(4), TUIColor::FromRgb(0x44, 0x72, 0xC4)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.color.ToColor(&workbook), c.expected) << ::testing::PrintToString(c.expected);

    // Without a workbook palette and theme colours are no colour.
    EXPECT_TRUE(TExcelColor::FromTheme(4).ToColor(nullptr).IsEmpty());
    // With no base colour there is nothing to tint, so the result stays empty.
    EXPECT_TRUE(TExcelColor::FromIndexTint(3, 0.5).ToColor(nullptr).IsEmpty());
    EXPECT_EQ(TExcelColor::FromAutomatic(3).ToColor(nullptr), TUIColor::FromRgb(100, 100, 100));

    // A given automatic colour stands in for automatic colours only, with their tint.
    const TUIColor automatic = TUIColor::FromRgb(0, 0, 255);
    EXPECT_EQ(TExcelColor::FromAutomatic(1).ToColorWithAutomatic(&workbook, automatic), automatic);
    EXPECT_EQ(TExcelColor::FromArgbTint(0xFF000000, 0).ToColorWithAutomatic(&workbook, automatic),
              TUIColor::FromRgb(0, 0, 0));
    // The blue passed in has luminance 0.5. A tint of 0.5 raises it to 0.75, which lifts red and
    // green from 0 to 127.5, rounded to 128.
    TExcelColor tintedAuto = TExcelColor::Create(TColorType::Automatic, 0, -1, 0.5, -9, 0xFFFFFFFF, false);
    EXPECT_EQ(tintedAuto.ToColorWithAutomatic(&workbook, automatic), TUIColor::FromRgb(128, 128, 255));
}

TEST(ExcelColor, TintMovesLuminanceOfThemeAndPaletteColours)
{
    TFakeWorkbookColors workbook;
    workbook.SetThemeColor(1, TDrawingColor::FromRgb(0, 0, 255));
    struct Case {
        TExcelColor color;
        TUIColor expected;
    };
    // A negative tint multiplies the luminance by 1 + tint: 0.5 * 0.5 = 0.25, and red drops from
    // 255 to 127.5, rounded to 128. A positive tint covers that share of the way to 1: 0.5 + 0.5 *
    // 0.5 = 0.75. The ends are therefore black at -1 and white at 1, whatever the hue.
    const Case cases[] = {
        {TExcelColor::FromIndexTint(3, -0.5), TUIColor::FromRgb(128, 0, 0)},     // red at luminance 0.25
        {TExcelColor::FromIndexTint(3, 0.5), TUIColor::FromRgb(255, 128, 128)},  // red at 0.75
        {TExcelColor::FromThemeTint(1, 0.5), TUIColor::FromRgb(128, 128, 255)},
        {TExcelColor::FromThemeTint(1, -1), TUIColor::FromRgb(0, 0, 0)},
        {TExcelColor::FromThemeTint(1, 1), TUIColor::FromRgb(255, 255, 255)},
        {TExcelColor::FromIndexTint(2, 0.25), TUIColor::FromRgb(255, 255, 255)},  // white stays white
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.color.ToColor(&workbook), c.expected) << ::testing::PrintToString(c.expected);

    // A tint makes the result opaque; no tint leaves alpha alone.
    const TUIColor halfRed = TUIColor::FromArgb(0x80, 255, 0, 0);
    // A zero tint has to return before the tinting step, which would turn the alpha of 80 into FF.
    EXPECT_EQ(TExcelColor::ApplyTint(halfRed, 0), halfRed);
    EXPECT_EQ(TExcelColor::ApplyTint(halfRed, 0.5), TUIColor::FromRgb(255, 128, 128));
}

TEST(ExcelColor, EqualityAndHash)
{
    struct Case {
        TExcelColor a, b;
        bool equal;
    };
    // A tint difference of 1E-10 vanishes in the rounding, while 2E-8 remains. File indexes 1 and
    // 9 both mean entry 2 but are written differently, so they must stay unequal. Entry 57 has
    // already turned into automatic kind 2 when it is built, which makes the last pair equal.
    const Case cases[] = {
        {TExcelColor::FromThemeTint(2, 0.1), TExcelColor::FromThemeTint(2, 0.1 + 1E-10), true},  // 8 digits
        {TExcelColor::FromThemeTint(2, 0.1), TExcelColor::FromThemeTint(2, 0.10000002), false},
        {TExcelColor::FromThemeTint(2, 0), TExcelColor::FromThemeTint(3, 0), false},
        {TExcelColor::FromAutomatic(1), TExcelColor::FromAutomatic(2), false},
        {TExcelColor::FromAutomatic(0), TExcelColor(), true},  // unused fields take no part
        {TExcelColor::FromArgb(0xFF102030), TExcelColor::FromRgbTint(0x10, 0x20, 0x30, 0), true},
        {TExcelColor::FromArgb(0x00102030), TExcelColor::FromArgb(0xFF102030), false},
        {TExcelColor::FromIndex(5), TExcelColor::FromBiffIndex(12), true},
        {TExcelColor::FromBiffIndex(1), TExcelColor::FromBiffIndex(9), false},  // same entry, other file index
        {TExcelColor::FromIndex(5), TExcelColor::FromArgb(0xFFFFFF00), false},
        {TExcelColor::FromIndex(57), TExcelColor::FromAutomatic(2), true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(c.a.Equal(c.b), c.equal) << "case " << i;
        EXPECT_EQ(c.b.Equal(c.a), c.equal) << "case " << i;
        // Negating one result must give the other exactly, so both directions need the same
        // magnitude as well as opposite signs.
        EXPECT_EQ(c.a.CompareTo(c.b), -c.b.CompareTo(c.a)) << "case " << i;
        // Unequal colours may share a hash, so only the equal pairs are checked.
        if (c.equal)
        {
            EXPECT_EQ(c.a.GetHashCode(), c.b.GetHashCode()) << "case " << i;
        }
    }
    // RGB values order as unsigned numbers.
    EXPECT_LT(TExcelColor::FromArgb(0x7FFFFFFF).CompareTo(TExcelColor::FromArgb(0x80000000)), 0);

    // Borders count every automatic colour as one.
    const TExcelColor a1 = TExcelColor::FromAutomatic(1);
    // This colour has a tint of 0.3 and differs from a1 under Equal, yet SameColor takes the two
    // as one.
    const TExcelColor a2 = TExcelColor::Create(TColorType::Automatic, 2, -1, 0.3, -9, 0xFFFFFFFF, false);
    EXPECT_TRUE(a1.SameColor(a2));
    EXPECT_FALSE(a1.Equal(a2));
    // SameColor needs a hash of its own, because the ordinary one may differ for two automatic
    // colours that it treats as the same. For other kinds the two hashes agree.
    EXPECT_EQ(a1.SameColorHash(), a2.SameColorHash());
    EXPECT_FALSE(a1.SameColor(TExcelColor::FromIndex(8)));
    EXPECT_EQ(TExcelColor::FromIndex(8).SameColorHash(), TExcelColor::FromIndex(8).GetHashCode());
}

TEST(ExcelColor, PaletteIndexesForWriters)
{
    TFakeWorkbookColors workbook;
    EXPECT_EQ(TExcelColor::FromRgbTint(250, 5, 0, 0).GetBiffIndex(&workbook, 0), 10);  // nearest: red, entry 3
    // The nearest entry can only be searched for in a workbook's palette, so null gives
    // NoPaletteIndex.
    EXPECT_EQ(TExcelColor::FromRgbTint(250, 5, 0, 0).GetBiffIndex(nullptr, 0), TExcelColor::NoPaletteIndex);
    // The tint counts: dark red is entry 9 (800000).
    EXPECT_EQ(TExcelColor::FromRgbTint(255, 0, 0, -0.5).GetBiffIndex(&workbook, 0), 16);
    workbook.SetThemeColor(0, TDrawingColor::FromRgb(0, 0, 255));
    // The theme resolves to blue, which is entry 5, and 5 + 7 = 12.
    EXPECT_EQ(TExcelColor::FromTheme(0).GetBiffIndex(&workbook, 0), 12);
    EXPECT_EQ(TExcelColor::FromTheme(0).GetBiffIndex(nullptr, 0), TExcelColor::NoPaletteIndex);

    // This index counts from 0: entry 7 gives 6, and blue, entry 5, gives 4. Automatic colours
    // give 255. An RGB colour without a workbook gives 0, which is also the index of the first
    // entry, so callers cannot tell the two apart.
    EXPECT_EQ(TExcelColor::CreateAutomatic().GetPaletteIndex(&workbook), 255);
    EXPECT_EQ(TExcelColor::FromIndex(7).GetPaletteIndex(nullptr), 6);
    EXPECT_EQ(TExcelColor::FromRgbTint(0, 0, 250, 0).GetPaletteIndex(&workbook), 4);
    EXPECT_EQ(TExcelColor::FromRgbTint(0, 0, 250, 0).GetPaletteIndex(nullptr), 0);
}

TEST(ExcelColor, CachedPaletteIndexFollowsPaletteChanges)
{
    TFakeWorkbookColors workbook;
    TColorIndexCache cache;
    const TExcelColor color = TExcelColor::FromRgbTint(250, 5, 0, 0);
    EXPECT_EQ(color.GetBiffIndexCached(&workbook, 0, cache), 10);
    // The cache holds the palette entry, not the file index; 3 + 7 makes the 10 returned.
    EXPECT_EQ(cache.Index, 3);
    EXPECT_EQ(workbook.nearestSearches, 1);
    EXPECT_EQ(color.GetBiffIndexCached(&workbook, 0, cache), 10);
    EXPECT_EQ(workbook.nearestSearches, 1);  // answered from the cache

    // Another colour, then a changed palette, each search again.
    EXPECT_EQ(TExcelColor::FromRgbTint(0, 0, 250, 0).GetBiffIndexCached(&workbook, 0, cache), 12);
    EXPECT_EQ(workbook.nearestSearches, 2);
    // Entry 5 is the blue just found, so the stored answer is now wrong although the colour asked
    // for is unchanged. The next match is entry 32, and 32 + 7 = 39.
    workbook.SetPaletteColor(5, TUIColor::FromRgb(1, 1, 1));
    EXPECT_EQ(TExcelColor::FromRgbTint(0, 0, 250, 0).GetBiffIndexCached(&workbook, 0, cache), 39);  // next blue
    EXPECT_EQ(workbook.nearestSearches, 3);

    // A theme colour whose theme changed is searched again.
    workbook.SetThemeColor(2, TDrawingColor::FromRgb(255, 0, 0));
    EXPECT_EQ(TExcelColor::FromTheme(2).GetBiffIndexCached(&workbook, 0, cache), 10);
    // The colour asked for is still theme 2, so comparing it with the cached one is not enough;
    // what it resolves to has changed from red to green, entry 4.
    workbook.SetThemeColor(2, TDrawingColor::FromRgb(0, 255, 0));
    EXPECT_EQ(TExcelColor::FromTheme(2).GetBiffIndexCached(&workbook, 0, cache), 11);
    EXPECT_EQ(workbook.nearestSearches, 5);

    // File indexes 0..7 come back unchanged through the cache.
    TColorIndexCache low;
    // Asked twice so that the second call meets a filled cache. An answer built from the entry
    // alone would be 4 + 7 = 11 instead of 3.
    EXPECT_EQ(TExcelColor::FromBiffIndex(3).GetBiffIndexCached(&workbook, 0, low), 3);
    EXPECT_EQ(TExcelColor::FromBiffIndex(3).GetBiffIndexCached(&workbook, 0, low), 3);
    // Without a workbook the cached call gives NoPaletteIndex even for an indexed colour and a
    // filled cache, whereas GetBiffIndex with null writes the index back.
    EXPECT_EQ(TExcelColor::FromBiffIndex(3).GetBiffIndexCached(nullptr, 0, low), TExcelColor::NoPaletteIndex);
}

TEST(ExcelColor, AdaptsToAnotherPalette)
{
    TFakeWorkbookColors source, destination;
    const TExcelColor indexed = TExcelColor::FromIndexTint(3, 0.25);
    // As long as both palettes agree on entry 3, the colour stays indexed.
    EXPECT_EQ(indexed.AdaptToPalette(&source, &destination), indexed);
    destination.SetPaletteColor(3, TUIColor::FromRgb(1, 2, 3));
    const TExcelColor adapted = indexed.AdaptToPalette(&source, &destination);
    ASSERT_EQ(adapted.GetColorType(), TColorType::RGB);
    EXPECT_EQ(adapted.GetRgb(), 0xFFFF0000);
    // The RGB value is the untinted red and the tint travels beside it; working the tint into the
    // RGB as well would apply it twice.
    EXPECT_EQ(adapted.GetTint(), 0.25);
    EXPECT_EQ(adapted.ToColor(&destination), indexed.ToColor(&source));
    const TExcelColor theme = TExcelColor::FromTheme(1);
    // A theme colour does not refer to a palette entry, so it stays the same even though the
    // palettes now differ.
    EXPECT_EQ(theme.AdaptToPalette(&source, &destination), theme);
}

TEST(DefaultPalette, EntriesAndTheirBounds)
{
    const std::pair<int, uint32_t> entries[] = {{0, 0xFF000000}, {1, 0xFFFFFFFF}, {2, 0xFFFF0000},
                                                {16, 0xFF9999FF}, {32, 0xFF00CCFF}, {55, 0xFF333333}};
    for (auto [entry, argb] : entries)
        EXPECT_EQ(GetDefaultPaletteColor(entry).ToArgbUnsigned(), argb) << entry;
    // These raw values carry no alpha byte, while GetDefaultPaletteColor returns opaque colours.
    EXPECT_EQ(DefaultPaletteRgb()[21], 0xFF8080u);
    // -1 and 56 are the nearest values outside the 56 entries.
    for (int bad : {-1, 56})
    {
        try
        {
            GetDefaultPaletteColor(bad);
            ADD_FAILURE() << bad;
        }
        catch (const EZuraVezXlsAdapterException& e)
        {
            EXPECT_EQ(e.ErrorCode(), XlsErr::PropertyIndexOutOfRange);
            EXPECT_EQ(e.Message(), u"The index \"" + std::u16string(bad < 0 ? u"-1" : u"56") +
                                       u"\" of the property \"Palette Color Index\" is not in the range 0-55");
        }
    }
}
