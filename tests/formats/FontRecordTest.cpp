// FONT records and the workbook's font list with its BIFF index 4 gap.
#include "FormatTablesSupport.h"

#include "core/CodePages.h"

using namespace zv;
using namespace zv::test;

namespace {

// Starting from CreateDefault leaves two fonts made here equal in everything but name and size, so
// lookups by value in the list tests turn on those two alone.
TZvFont FontNamed(const char16_t* name, int32_t size = 200)
{
    TZvFont f = TZvFont::CreateDefault();
    f.Name = name;
    f.Size = size;
    return f;
}

TEST(FontRecord, ReadsEveryFieldOfABiff8Body)
{
    // Options: italic, strikeout, outline, shadow, condense, extend, and bit 0.
    auto body = FontBody("Verdana", 240, 0x01 | 0x02 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80, 10, 700, 1, 0x22, 2, 161);
    auto r = TFontRecord::Create(TFontRecord::RecordId, nullptr, body);
    const TZvFont& f = r->Font;
    EXPECT_EQ(U8(f.Name), "Verdana");
    EXPECT_EQ(f.Size, 240);
    EXPECT_EQ(f.Color.GetColorType(), TColorType::Indexed);
    // The colour number is translated on reading: 10 in the record becomes index 3 in the font.
    EXPECT_EQ(f.Color.GetIndex(), 3);  // file index 10
    // The expected bits are 0x1EF. Six come from the option flags, bold from weight 700 and
    // superscript from escapement 1. Escapement holds one code, so superscript and subscript
    // cannot both be set.
    EXPECT_EQ(f.Style.Bits(), 0x1FF & ~0x10);  // all but subscript
    EXPECT_EQ(f.Underline, TUnderlineKind::DoubleAccounting);
    EXPECT_EQ(f.Family, 2);
    EXPECT_EQ(f.CharSet, 161);
    EXPECT_EQ(f.Scheme, TFontSchemeKind::None);
    EXPECT_TRUE(r->OptionBit0);
    EXPECT_TRUE(r->Reusable);
    EXPECT_EQ(r->ReservedIndex, -1);
}

TEST(FontRecord, WeightEscapementAndUnderlineCodes)
{
    // Weight 700 gives bold while 699 and 800 do not, so the reader must not treat bold as a
    // threshold. Codes outside the known ones are accepted and mean nothing: escapement 3 sets
    // neither style and underline 0x03 reads as None.
    struct TCase {
        unsigned Weight, Escapement, Underline;
        bool Bold, Super, Sub;
        TUnderlineKind Kind;
    } cases[] = {
        {700, 0, 0x01, true, false, false, TUnderlineKind::Single},
        {800, 0, 0x02, false, false, false, TUnderlineKind::Double},
        {400, 1, 0x21, false, true, false, TUnderlineKind::SingleAccounting},
        {400, 2, 0x03, false, false, true, TUnderlineKind::None},
        {699, 3, 0x22, false, false, false, TUnderlineKind::DoubleAccounting},
    };
    for (const TCase& c : cases) {
        auto r = TFontRecord::Create(0x31, nullptr, FontBody("A", 200, 0, 8, c.Weight, c.Escapement, c.Underline));
        EXPECT_EQ(r->Font.Style.Has(TFontStyle::Bold), c.Bold) << c.Weight;
        EXPECT_EQ(r->Font.Style.Has(TFontStyle::Superscript), c.Super) << c.Escapement;
        EXPECT_EQ(r->Font.Style.Has(TFontStyle::Subscript), c.Sub) << c.Escapement;
        EXPECT_EQ(r->Font.Underline, c.Kind) << c.Underline;
    }
}

TEST(FontRecord, NamesInSixteenBitsAndInACodePage)
{
    Bytes wide;
    // These are the fourteen fixed bytes before the name, low byte first: 0x90, 1 is weight 0x190,
    // which is 400.
    wide.raw({200, 0, 0, 0, 0xFF, 0x7F, 0x90, 1, 0, 0, 0, 0, 0, 0});
    // The count is in characters, not bytes: 2 here for four bytes of text. The flag byte 1 after
    // it says that they are sixteen bits wide.
    wide.u8(2).u8(1).chars16(u"\u5B8B\u4F53");
    EXPECT_EQ(TFontRecord::Create(0x31, nullptr, wide.v)->Font.Name, u"\u5B8B\u4F53");

    // BIFF5: an 8-bit count and bytes of the workbook's code page.
    Bytes ansi;
    ansi.raw({200, 0, 0, 0, 0xFF, 0x7F, 0x90, 1, 0, 0, 0, 0, 0, 0});
    // No flag byte stands between the count and the text in this form, so the width cannot be read
    // from the record and the decoder has to supply the meaning of 0xE9.
    ansi.u8(5).raw({'C', 'a', 'f', 0xE9, 's'});
    TCodePageDecoder cp1252(1252);
    EXPECT_EQ(TFontRecord::Create(0x231, &cp1252, ansi.v)->Font.Name, u"Caf\u00E9s");
}

TEST(FontRecord, TruncatedBodiesAreRecordErrors)
{
    auto body = FontBody("Arial");
    // The whole body is 21 bytes: 14 fixed, the count, the flag and five characters. The cuts fall
    // at nothing, inside the fixed part, before the count, before the first character and one byte
    // short of the end.
    for (size_t size : {0u, 10u, 14u, 16u, static_cast<unsigned>(body.size() - 1)}) {
        std::vector<uint8_t> cut(body.begin(), body.begin() + size);
        ExpectXlsErr([&] { TFontRecord::Create(0x31, nullptr, cut); }, 14);
    }
    // A count that promises more characters than the body holds.
    body[14] = 200;
    ExpectXlsErr([&] { TFontRecord::Create(0x31, nullptr, body); }, 14);
}

TEST(FontRecordList, PositionsSkipBiffIndexFour)
{
    TFontRecordList fonts;
    EXPECT_EQ(U8(fonts.GetFont(0).Name), "Arial");  // empty list: the default font
    // GetFont falls back to a font for a bad index, while GetFontRecord raises, so the two are not
    // interchangeable on an empty list.
    ExpectIndexOutOfBounds([&] { fonts.GetFontRecord(0); });

    std::vector<int32_t> indexes;
    for (const char16_t* name : {u"F0", u"F1", u"F2", u"F3", u"F4", u"F5"})
        indexes.push_back(fonts.AddFont(FontNamed(name)));
    // The fifth font sits at position 4 but is handed out as index 5. From there on an index is
    // its position plus one.
    EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 2, 3, 5, 6}));

    EXPECT_EQ(U8(fonts.GetFont(3).Name), "F3");
    // Index 4 belongs to no font and reads as the first one, just as an index past the end or
    // below zero does.
    EXPECT_EQ(U8(fonts.GetFont(4).Name), "F0");
    EXPECT_EQ(U8(fonts.GetFont(5).Name), "F4");
    EXPECT_EQ(U8(fonts.GetFont(6).Name), "F5");
    EXPECT_EQ(U8(fonts.GetFont(7).Name), "F0");
    EXPECT_EQ(U8(fonts.GetFont(-1).Name), "F0");
    // GetFontRecord takes the BIFF index and GetItem the position, so index 5 and position 4 must
    // be the same record.
    EXPECT_EQ(fonts.GetFontRecord(5), fonts.GetItem(4));

    // Writing is stricter than reading: index 4 and an index past the end are ignored without an
    // error. Falling back to the first font here would overwrite F0, which the loop below would
    // notice.
    fonts.SetFont(4, FontNamed(u"X"));
    fonts.SetFont(99, FontNamed(u"X"));
    for (int32_t p = 0; p < fonts.Count(); ++p)
        EXPECT_NE(U8(fonts.GetItem(p)->Font.Name), "X");
    fonts.SetFont(5, FontNamed(u"X"));
    EXPECT_EQ(U8(fonts.GetItem(4)->Font.Name), "X");
}

TEST(FontRecordList, AddFontReusesOnlyReusableEqualFonts)
{
    TFontRecordList fonts;
    // The false flag marks the record as not reusable, so AddFont must pass over it even though
    // its font is equal.
    fonts.AddFontRecord(TFontRecord::CreateFromFontFlag(FontNamed(u"Kept"), false));
    EXPECT_EQ(fonts.AddFont(FontNamed(u"Kept")), 1);  // not reusable: a new font
    EXPECT_EQ(fonts.AddFont(FontNamed(u"Kept")), 1);
    EXPECT_EQ(fonts.AddFont(FontNamed(u"Kept", 240)), 2);
    EXPECT_EQ(fonts.Count(), 3);

    // A font changed in place is found under its new value once the
    // dictionary is dropped, and no longer under its old one.
    fonts.GetItem(2)->Font.Size = 300;
    fonts.InvalidateDictionary();
    EXPECT_EQ(fonts.AddFont(FontNamed(u"Kept", 300)), 2);
    EXPECT_EQ(fonts.AddFont(FontNamed(u"Kept", 240)), 3);

    // A replaced font is looked up under its new value.
    fonts.SetFont(3, FontNamed(u"New"));
    EXPECT_EQ(fonts.AddFont(FontNamed(u"New")), 3);
    // Kept at 240 was replaced by New, so it has to be added again. It lands at position 4 and
    // therefore gets index 5.
    EXPECT_EQ(fonts.AddFont(FontNamed(u"Kept", 240)), 5);
}

TEST(FontRecordList, TakeOverFontsReplacesTheFirstAndAppendsTheRest)
{
    TFontRecordList target, source;
    target.AddFont(FontNamed(u"T0"));
    target.AddFont(FontNamed(u"T1"));
    source.AddFont(FontNamed(u"S0"));
    source.AddFont(FontNamed(u"S1"));
    // S0 takes the place of T0, T1 keeps its index, and S1 goes to the end. The source is left
    // empty.
    target.TakeOverFonts(source);
    EXPECT_EQ(source.Count(), 0);
    // An ASSERT rather than an EXPECT, because the reads below need three items to be there.
    ASSERT_EQ(target.Count(), 3);
    EXPECT_EQ(U8(target.GetItem(0)->Font.Name), "S0");
    EXPECT_EQ(U8(target.GetItem(1)->Font.Name), "T1");
    EXPECT_EQ(U8(target.GetItem(2)->Font.Name), "S1");
}

} // namespace
