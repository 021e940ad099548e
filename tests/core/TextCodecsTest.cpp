/*
 * Pins the conversions between stored bytes or escapes and UTF-16 text: Base64, GUIDs, code pages
 * and percent escapes. Bad input is met in two ways. Base64ToBytes and PercentDecode refuse it, by
 * returning false or by throwing, while the code page decoder and PercentDecodeValidEscapes still
 * produce text, using a replacement character or keeping what cannot be decoded.
 */
#include "core/Base64.h"
#include "core/ByteReader.h"
#include "core/CodePages.h"
#include "core/Guid.h"
#include "core/PercentDecode.h"
#include "platform/Exception.h"
#include "platform/Utf.h"

#include <gtest/gtest.h>

using namespace zv;

TEST(Base64, GroupsPaddingAndLineEnds)
{
    EXPECT_EQ(BytesToBase64(TBytes{'a', 'b', 'c'}), u"YWJj");
    EXPECT_EQ(BytesToBase64(TBytes{0}), u"AA==");
    EXPECT_EQ(BytesToBase64(TBytes{0, 0}), u"AAA=");
    EXPECT_EQ(BytesToBase64(TBytes{}), u"");
    const std::u16string line(76, u'A');
    // 57 bytes make 19 groups of four, exactly one line of 76 characters. A full line gets its
    // line end even when nothing follows, but a partial last line, like the "AA==" for byte 58,
    // gets none.
    EXPECT_EQ(BytesToBase64(TBytes(57)), line + u"\r\n");
    EXPECT_EQ(BytesToBase64(TBytes(58)), line + u"\r\nAA==");
    EXPECT_EQ(BytesToBase64(TBytes(114)), line + u"\r\n" + line + u"\r\n");
}

TEST(Base64, DecodesWhatItWritesAndRefusesGarbage)
{
    TBytes data(200);
    // Multiplying by 7 modulo 256 repeats no value within 200 steps, so the data holds 200
    // different bytes. They fill three lines and part of a fourth, so the decoder must also skip
    // the line ends.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
    TBytes back;
    ASSERT_TRUE(Base64ToBytes(BytesToBase64(data), back));
    EXPECT_EQ(back, data);
    ASSERT_TRUE(Base64ToBytes(u"YWJjZA", back));  // padding left out
    EXPECT_EQ(back, (TBytes{'a', 'b', 'c', 'd'}));
    // A refused text leaves the output alone, so this marker byte has to survive all five calls.
    // They cover a foreign character, a lone digit, data after padding, and too much padding.
    back = {1};
    for (const char16_t* bad : {u"YW*j", u"Y", u"YQ==YQ==", u"YQ===", u"Y==="})
        EXPECT_FALSE(Base64ToBytes(bad, back)) << Utf16ToUtf8(bad);
    EXPECT_EQ(back, TBytes{1});
}

TEST(Guid, TextForms)
{
    // IUnknown's GUID as stored in a file.
    const TBytes bytes = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    TByteReader r(bytes);
    const TGuid g = ReadGuid(r);
    EXPECT_EQ(GuidToText(g), u"00000000-0000-0000-c000-000000000046");
    EXPECT_EQ(GuidToBracedText(g), u"{00000000-0000-0000-c000-000000000046}");
    // The first two bytes of D4 form the fourth group of the text and the other six form the last.
    TGuid h{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(GuidToText(h), u"12345678-9abc-def0-0102-030405060708");
    EXPECT_TRUE(GuidEquals(g, g));
    EXPECT_FALSE(GuidEquals(g, h));
    h = g;
    // Only the very last byte differs, so the comparison has to reach the end of D4.
    h.D4[7] = 0x47;
    EXPECT_FALSE(GuidEquals(g, h));
}

TEST(CodePages, WebNamesAndBiffValues)
{
    // Different pages may share one name, so a name cannot be turned back into its page number. An
    // unknown page gives empty text.
    EXPECT_EQ(EncodingWebName(50222), u"iso-2022-jp");
    EXPECT_EQ(EncodingWebName(50220), u"iso-2022-jp");
    EXPECT_EQ(EncodingWebName(1252), u"Windows-1252");
    EXPECT_EQ(EncodingWebName(1250), u"windows-1250");
    EXPECT_EQ(EncodingWebName(37), u"IBM037");
    EXPECT_EQ(EncodingWebName(65001), u"utf-8");
    EXPECT_EQ(EncodingWebName(1), u"");
    // Only some stored values need translating; 1251 and 1200 pass through as they are.
    EXPECT_EQ(BiffCodePageToCodePage(367), 20127);
    EXPECT_EQ(BiffCodePageToCodePage(32768), 10000);
    EXPECT_EQ(BiffCodePageToCodePage(32769), 1252);
    EXPECT_EQ(BiffCodePageToCodePage(1251), 1251);
    EXPECT_EQ(BiffCodePageToCodePage(1200), 1200);
}

TEST(CodePages, DecodesSingleAndMultiByteText)
{
    // Unmapped bytes depend on the page: 0x81 in 1252 becomes U+0081, while 0x80 in 20127 becomes
    // the replacement character. In 1200 an odd byte at the end, the 'z', is dropped.
    struct Case {
        int codePage;
        TBytes bytes;
        std::u16string text;
    } cases[] = {
        {1252, {'A', 0x80, 0xE9, 0x81}, u"A\u20AC\u00E9\u0081"},
        {1250, {0x8A, 0xE8}, u"\u0160\u010D"},
        {1251, {0xC0, 0xFF}, u"\u0410\u044F"},
        {1253, {0xC1}, u"\u0391"},
        {1255, {0xE0}, u"\u05D0"},
        {874, {0xA1}, u"\u0E01"},
        {437, {0x82, 0xB0, 0xE1}, u"\u00E9\u2591\u00DF"},
        {850, {0x9B}, u"\u00F8"},
        {10000, {0x8A, 0xA5}, u"\u00E4\u2022"},
        {10029, {0x8A}, u"\u00E4"},
        {20127, {'a', 0x80}, u"a\uFFFD"},
        {932, {0x82, 0xA0, 'x', 0x93, 0xFA}, u"\u3042x\u65E5"},
        {936, {0xC4, 0xE3}, u"\u4F60"},
        {949, {0xB0, 0xA1}, u"\uAC00"},
        {950, {0xA4, 0xA4}, u"\u4E2D"},
        {1200, {'A', 0, 0x3A, 0x04, 'z'}, u"A\u043A"},
        {1201, {0, 'A'}, u"A"},
        {65001, {0xC3, 0xA9}, u"\u00E9"},
        {0, {0x80}, u"\u20AC"},      // no such page: 1252
        {54321, {0x80}, u"\u20AC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeCodePage(c.codePage, c.bytes), c.text) << c.codePage;
    }
    // The decoder reports the page it really uses, not the one asked for.
    TCodePageDecoder fallback(54321);
    EXPECT_EQ(fallback.CodePage(), 1252);
    EXPECT_TRUE(fallback.IsSingleByte());
    EXPECT_FALSE(TCodePageDecoder(932).IsSingleByte());
    // A lead byte cut off at the end gives a replacement, not a read past the bytes.
    EXPECT_EQ(DecodeCodePage(932, TBytes{'a', 0x82}), u"a\uFFFD");
}

TEST(PercentDecode, EscapesAreUtf8BytesWithLatin1Fallback)
{
    // The fallback works byte by byte: in %C3%A9%E9 the first two bytes form one character, and
    // only the stray E9 is taken as Latin-1.
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"a%20b", u"a b"},
        {u"plain", u"plain"},
        {u"caf%C3%A9.xlsx", u"caf\u00E9.xlsx"},
        {u"caf%c3%a9", u"caf\u00E9"},
        {u"%E9t%E9", u"\u00E9t\u00E9"},          // not UTF-8: each byte stands for itself
        {u"%C3", u"\u00C3"},                      // a sequence cut short
        {u"%C3%A9%E9", u"\u00E9\u00E9"},
        {u"%F0%9F%98%80", u"\U0001F600"},
        {u"%E0%80%80", u"\u00E0\u0080\u0080"},   // overlong form refused
        {u"%25%41", u"%A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PercentDecode(c.in), c.out) << Utf16ToUtf8(c.in);
        EXPECT_EQ(PercentDecodeValidEscapes(c.in), c.out) << Utf16ToUtf8(c.in);
    }
}

TEST(PercentDecode, AnEscapeWithoutTwoHexDigits)
{
    // After a bad escape only the percent sign is passed over, so in "%%41" the second one still
    // starts a valid escape.
    struct Case {
        const char16_t* in;
        const char16_t* kept;  // what the reader of link targets makes of it
    } cases[] = {
        {u"50%.html", u"50%.html"},
        {u"%zz%", u"%zz%"},
        {u"a%4", u"a%4"},
        {u"%", u"%"},
        {u"%%41", u"%A"},
        {u"%C3%A9%g0", u"\u00E9%g0"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(PercentDecode(c.in), EConvertError) << Utf16ToUtf8(c.in);
        EXPECT_EQ(PercentDecodeValidEscapes(c.in), c.kept) << Utf16ToUtf8(c.in);
    }
    try {
        PercentDecode(u"x%zq");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"'zq' is not a valid hexadecimal value");
    }
}
