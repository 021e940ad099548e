/*
 * Checks how BIFF strings are read, measured, converted and written, on byte arrays laid out by
 * hand. Unicode strings are read with their own count or a given one, and code page strings are
 * decoded and turned into the BIFF8 form. Refusals are checked by error code: 14 when a string
 * runs past its bytes, 15 when it does not fit the form it is written in. The last test sends a
 * rich string split over two pieces through TExcelString and back to the same bytes.
 */
#include "model/BiffStrings.h"
#include "core/CodePages.h"
#include "model/ExcelString.h"
#include "BiffTestSupport.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

TEST(BiffStrings, ReadUnicodeStringLayouts)
{
    struct Case {
        const char* Name;
        bool WideCount;
        std::vector<uint8_t> Bytes;
        std::u16string Text;
        int64_t Used;
    };
    // Option 0x08 announces runs, here 2 of 4 bytes each: count 1, option 1, run count 2, text 1
    // and runs 8 make 13 bytes used.
    std::vector<uint8_t> rich = {0x01, 0x08, 0x02, 0x00, 0x43};
    rich.insert(rich.end(), 8, 0xEE);
    // Option 0x04 announces an extension with a 4-byte length: 2 + 1 + 4 + 2 + 3 = 12 bytes used.
    std::vector<uint8_t> ext = {0x02, 0x00, 0x04, 0x03, 0x00, 0x00, 0x00, 'h', 'i', 1, 2, 3};
    const Case cases[] = {
        {"8-bit", false, {0x03, 0x00, 'A', 'B', 'C'}, u"ABC", 5},
        {"16-bit", false, {0x02, 0x01, 0x41, 0x00, 0x42, 0x00}, u"AB", 6},
        {"runs skipped", false, rich, u"C", 13},
        {"extension skipped", true, ext, u"hi", 12},
        {"high 8-bit characters widen", false, {0x02, 0x00, 0xE9, 0xFF}, u"\u00E9\u00FF", 4},
        {"count ends the bytes", false, {0x05}, u"", 1},
        {"wide count", true, {0x01, 0x00, 0x01, 0x16, 0x04}, u"\u0416", 5},
    };
    for (const Case& c : cases) {
        // Both outputs start with wrong values, so an empty string must overwrite them too.
        int64_t used = -1;
        std::u16string text = u"junk";
        ReadUnicodeString(c.WideCount, c.Bytes, 0, used, text);
        EXPECT_EQ(text, c.Text) << c.Name;
        EXPECT_EQ(used, c.Used) << c.Name;
        // The size alone must agree with what reading consumed.
        EXPECT_EQ(GetUnicodeStringSize(c.WideCount, c.Bytes, 0), c.Used) << c.Name;
    }
}

TEST(BiffStrings, GivenCountAndIndex)
{
    std::vector<uint8_t> b = {0xFF, 0xFF, 0x00, 'x', 'y', 'z'};
    int64_t used;
    std::u16string text;
    // With the count given, index 2 is the option byte itself. One option byte and two characters
    // make 3 used, and "z" stays unread.
    ReadUnicodeString(false, b, 2, used, text, 2, true);
    EXPECT_EQ(text, u"xy");
    EXPECT_EQ(used, 3);
}

TEST(BiffStrings, StringsRunningPastTheirBytesAreRefused)
{
    // Characters, runs or an extension announced beyond the bytes, and a
    // count field outside them: never read, XlsErr 14.
    const std::vector<std::vector<uint8_t>> bad = {
        {0x04, 0x00, 'A', 'B'},                           // characters
        {0x02, 0x01, 'A', 0x00, 'B'},                     // half a 16-bit character
        {0x01, 0x08, 0x05, 0x00, 'A', 0, 0, 0, 0},        // runs
        {0x01, 0x04, 0x00, 0x00, 0x00, 0x80, 'A'},        // extension of 2^31 bytes
        {0x01, 0x04, 0xFF, 0xFF, 0xFF, 0x7F, 'A'},        // extension of 2^31 - 1 bytes
    };
    for (const auto& b : bad) {
        int64_t used;
        std::u16string text;
        ExpectXlsErr([&] { ReadUnicodeString(false, b, 0, used, text); }, 14);
        ExpectXlsErr([&] { GetUnicodeStringSize(false, b, 0); }, 14);
    }
    std::vector<uint8_t> b = {0x01};
    int64_t used;
    std::u16string text;
    // Index 1 is just past the single byte and index 5 is well beyond it; both are refused.
    ExpectXlsErr([&] { ReadUnicodeString(false, b, 1, used, text); }, 14);
    ExpectXlsErr([&] { ReadUnicodeString(false, b, 5, used, text); }, 14);
}

TEST(BiffStrings, CodePageStringsAndTheirBiff8Form)
{
    TCodePageDecoder cp1252(1252);
    // BIFF5 body: 2 prefix bytes, then a 1-byte count and "€uro" in 1252.
    std::vector<uint8_t> body = {0xAA, 0xBB, 0x04, 0x80, 'u', 'r', 'o'};
    std::u16string text;
    ReadEncodedString(false, body, 2, text, &cp1252);
    EXPECT_EQ(text, u"\u20ACuro");
    // Starts after the count byte and takes the length 2 from the caller, so the count of 4 in the
    // body plays no part.
    ReadEncodedBytes(false, body, 3, text, &cp1252, 2);
    EXPECT_EQ(text, u"\u20ACu");

    // The euro sign needs 16 bits in BIFF8.
    TBytes out = ConvertStringToBiff8At(false, body, 2, &cp1252);
    // The two prefix bytes are kept, the count grows to 2 bytes, and option 1 marks the 16-bit
    // characters.
    EXPECT_EQ(out, (TBytes{0xAA, 0xBB, 0x04, 0x00, 0x01, 0xAC, 0x20, 'u', 0, 'r', 0, 'o', 0}));
    // Text that fits 8 bits keeps one byte a character under option 0; only the count widens.
    TBytes plain = ConvertStringToBiff8(false, std::vector<uint8_t>{0x02, 'o', 'k'}, 0, &cp1252, 0);
    EXPECT_EQ(plain, (TBytes{0x02, 0x00, 0x00, 'o', 'k'}));
    EXPECT_TRUE(ConvertStringToBiff8At(false, TBytes(), 0, &cp1252).empty());
    // A byte count past the body.
    ExpectXlsErr([&] { ReadEncodedString(false, std::vector<uint8_t>{0x09, 'a'}, 0, text, &cp1252); }, 14);
}

TEST(BiffStrings, WideningAndCompression)
{
    std::vector<uint8_t> b = {'a', 'b', 0xE9};
    // Ten characters are asked for but two are left, so the length is cut to the end. A start at
    // the end gives an empty string.
    EXPECT_EQ(WidenBytesToString(b, 1, 10), u"b\u00E9");
    EXPECT_EQ(WidenBytesToString(b, 3, 2), u"");

    EXPECT_FALSE(IsWideString(u"abc\u00FF"));
    EXPECT_TRUE(IsWideString(u"a\u0100"));

    std::vector<uint8_t> out(5, 0);
    // Writes from index 1, leaving the bytes on either side untouched.
    EXPECT_TRUE(TryCompressString(u"\u00E9ab", out, 1));
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0xE9, 'a', 'b', 0}));
    // Fails at the second character with "x" already stored, so a false result leaves the buffer
    // partly written.
    EXPECT_FALSE(TryCompressString(u"x\u0416y", out, 0));
    EXPECT_EQ(out[0], 'x');

    // The lossy form goes on past such a character, stores "?" and reports the loss by returning
    // false.
    EXPECT_FALSE(CompressStringLossy(u"x\u0416y", out, 0));
    EXPECT_EQ(out[1], '?');
    EXPECT_EQ(out[2], 'y');
    // Two characters from index 3 fill the 5 bytes exactly; seven from index 0 do not fit and
    // throw.
    EXPECT_TRUE(CompressStringLossy(u"zz", out, 3));
    EXPECT_THROW(CompressStringLossy(u"toolong", out, 0), ERangeError);
}

TEST(ExcelString, RichStringWrittenBackGivesTheSameBytes)
{
    // Runs and an extension block kept byte for byte and written back; the
    // run block starts in one piece and ends in the next, with no option
    // byte at that boundary.
    Bytes first;
    // Option 0x0C announces both parts: 2 runs, 8 bytes, and a 3-byte extension. Three run bytes
    // end this piece; the next holds the other five, then the extension 7, 8, 9.
    first.u16(3).u8(0x0C).u16(2).u32(3).chars8("abc").raw({0, 0, 1});
    Bytes second;
    second.raw({0, 2, 0, 5, 0, 7, 8, 9});
    std::vector<std::span<const uint8_t>> pieces = {first.v, second.v};
    TContinuedReader reader(pieces);
    TExcelString s = TExcelString::CreateFromRecord(2, reader, true);
    EXPECT_EQ(s.Text, u"abc");
    EXPECT_EQ(s.RunCount(), 2);
    EXPECT_EQ(std::vector<uint8_t>(s.ExtensionBytes().begin(), s.ExtensionBytes().end()),
              (std::vector<uint8_t>{7, 8, 9}));

    std::vector<uint8_t> whole = first.v;
    whole.insert(whole.end(), second.v.begin(), second.v.end());
    // 15 bytes in the first piece and 8 in the second: 23.
    ASSERT_EQ(s.TotalSize(), static_cast<int64_t>(whole.size()));
    std::vector<uint8_t> out(whole.size());
    s.CopyToBuffer(out, 0, true);
    EXPECT_EQ(out, whole);

    // The same text with other runs is another string.
    TExcelString other = TExcelString::CreateFromText(2, u"abc", false, std::vector<uint8_t>{0, 0, 1, 0});
    EXPECT_FALSE(s.Equals(other));

    // 8 bits cannot hold a character above 255; a 1-byte count not 256.
    TExcelString wide = TExcelString::CreateFromText(1, u"\u0416", false, {});
    // Clears the 16-bit option, so the writer is asked to put U+0416 into one byte.
    wide.Options = 0;
    std::vector<uint8_t> small(8);
    ExpectXlsErr([&] { wide.CopyToBuffer(small, 0, true); }, 15);
    ExpectXlsErr([] { TExcelString::CreateFromText(1, std::u16string(256, u'x'), false, {}); }, 15);
}
