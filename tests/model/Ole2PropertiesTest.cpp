// The property-set reader over hand-built streams: values of each type,
// the dictionary, code pages, and damaged streams.
#include <gtest/gtest.h>

#include <cstring>

#include "ModelTestUtil.h"
#include "model/Ole2Properties.h"

using namespace zv;
using zv::test::ExpectXlsErr;

namespace {

using TBuf = std::vector<uint8_t>;

// Low byte first, and the wider writers put their low half first, so 0x101E written as 32 bits
// becomes 1E 10 00 00.
void Put16(TBuf& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void Put32(TBuf& b, uint32_t v) { Put16(b, uint16_t(v)); Put16(b, uint16_t(v >> 16)); }
void Put64(TBuf& b, uint64_t v) { Put32(b, uint32_t(v)); Put32(b, uint32_t(v >> 32)); }
void PutDouble(TBuf& b, double d)
{
    uint64_t v;
    std::memcpy(&v, &d, 8);
    Put64(b, v);
}

// Type 30, a length that counts the closing zero, then the bytes: "x" gets length 2 and its letter
// lies at offset 8. Nothing is padded here; Section does that.
TBuf Lpstr(const char* text)
{
    TBuf b;
    Put32(b, 30);
    Put32(b, uint32_t(std::strlen(text) + 1));
    b.insert(b.end(), text, text + std::strlen(text) + 1);
    return b;
}

struct TProp {
    uint32_t Id;
    TBuf Value;  // type and value
};

// One section; reversed puts the values in the opposite order of the table.
TBuf Section(const std::vector<TProp>& props, bool reversed = false)
{
    // Size and count take 8 bytes and each table entry 8 more, so with one property the values
    // begin at 16.
    const uint32_t tableEnd = 8 + 8 * uint32_t(props.size());
    std::vector<uint32_t> offsets(props.size());
    TBuf values;
    for (size_t k = 0; k < props.size(); ++k) {
        // Offsets are filed under the table index i, not the writing order k. Reversing three
        // properties writes value 2 first, yet the table still lists 0, 1, 2 with correct offsets.
        const size_t i = reversed ? props.size() - 1 - k : k;
        offsets[i] = tableEnd + uint32_t(values.size());
        values.insert(values.end(), props[i].Value.begin(), props[i].Value.end());
        // Keeps the next value on a 32-bit boundary; tableEnd is a multiple of 8, so padding the
        // values alone is enough.
        while (values.size() % 4)
            values.push_back(0);
    }
    TBuf s;
    Put32(s, tableEnd + uint32_t(values.size()));
    Put32(s, uint32_t(props.size()));
    for (size_t i = 0; i < props.size(); ++i) {
        Put32(s, props[i].Id);
        Put32(s, offsets[i]);
    }
    s.insert(s.end(), values.begin(), values.end());
    return s;
}

// The section count lies at 24 and a 20-byte entry per section follows from 28: 16 filler bytes as
// its id, then its offset. A lone section therefore starts at 48, with its offset at 44, its
// property count at 52, and its first value at 64. The damaged-stream test patches bytes by these
// positions.
TBuf Stream(const std::vector<TBuf>& sections)
{
    TBuf b = {0xFE, 0xFF, 0, 0};
    b.resize(24);
    Put32(b, uint32_t(sections.size()));
    uint32_t at = 28 + 20 * uint32_t(sections.size());
    for (const TBuf& s : sections) {
        b.resize(b.size() + 16, 0x11);
        Put32(b, at);
        at += uint32_t(s.size());
    }
    for (const TBuf& s : sections)
        b.insert(b.end(), s.begin(), s.end());
    return b;
}

// Callers often pass a temporary stream and read the result after it is gone, so they rely on the
// properties holding their own data.
TOle2Properties Load(const TBuf& stream, int section = 0, bool skipPartLists = false)
{
    TOle2Properties p;
    p.LoadFromBytes(TByteSpan(stream.data(), stream.size()), skipPartLists, section);
    return p;
}

TBuf Typed(uint32_t type, std::initializer_list<uint8_t> bytes)
{
    TBuf b;
    Put32(b, type);
    b.insert(b.end(), bytes);
    return b;
}

} // namespace

TEST(Ole2Properties, ValuesOfEachTypeAsText)
{
    TBuf keywords;
    // 0x1000 marks a vector and 0x1E is the text type 30; the item count follows.
    Put32(keywords, 0x101E);
    Put32(keywords, 2);
    for (const char* k : {"alpha", "beta"}) {
        const TBuf one = Lpstr(k);
        // Items of a vector have no type of their own, so the first four bytes are dropped. They
        // are also packed here: "alpha" takes 4 + 6 bytes and the length of "beta" starts at the
        // unaligned offset 18, which the reader has to accept.
        keywords.insert(keywords.end(), one.begin() + 4, one.end());
    }
    TBuf date;
    Put32(date, 7);
    PutDouble(date, 45000.75);
    TBuf fileTime;
    Put32(fileTime, 64);
    Put64(fileTime, 132539328000000000ull);  // 2021-01-01 00:00
    TBuf wide;
    Put32(wide, 31);
    // The length counts 16-bit units with the closing zero, which the loop over the literal writes
    // too.
    Put32(wide, 3);
    for (char16_t c : u"hé")
        Put16(wide, c);
    TBuf cy;
    Put32(cy, 6);
    // Currency is a 64-bit integer in ten-thousandths: 12345 reads as 1.2345.
    Put64(cy, 12345);
    TBuf r8;
    Put32(r8, 5);
    PutDouble(r8, 2.5);
    const TBuf stream = Stream({Section({
        {2, Lpstr("Budget")},
        {5, keywords},
        {12, date},
        {13, fileTime},
        {14, Typed(3, {0xFE, 0xFF, 0xFF, 0xFF})},
        {15, Typed(11, {1, 0})},
        {16, wide},
        {17, cy},
        {19, r8},
        {20, Typed(0x48, {1, 2, 3, 4})},  // a type the reader does not know
    })});
    const TOle2Properties p = Load(stream);
    EXPECT_EQ(p.GetText(2), u"Budget");
    EXPECT_EQ(p.GetText(5), u"alpha;beta");
    // The .75 of the stored day, 18:00, does not show in the text.
    EXPECT_EQ(p.GetText(12), u"2023-03-15T00:00:00Z");
    EXPECT_EQ(p.GetText(13), u"2021-01-01T00:00:00Z");
    EXPECT_EQ(p.GetText(14), u"-2");
    EXPECT_EQ(p.GetText(15), u"TRUE");
    EXPECT_EQ(p.GetText(16), u"hé");
    EXPECT_EQ(p.GetText(17), u"1.2345");
    EXPECT_EQ(p.GetText(19), u"2.5");
    // An unknown type keeps its entry but gets no values, and it does not stop the other
    // properties from being read.
    ASSERT_NE(p.GetValues(20), nullptr);
    EXPECT_TRUE(p.GetValues(20)->Values.empty());
    EXPECT_EQ(p.GetText(99), u"");
}

TEST(Ole2Properties, PaddingBetweenTheElementsOfAVectorIsSkipped)
{
    // Texts padded to whole 32-bit words, as the property-set format asks.
    TBuf keywords;
    Put32(keywords, 0x101E);
    Put32(keywords, 3);
    for (const char* k : {"ab", "cdefg", "hijklmn"}) {
        // With the closing zero the texts take 3, 6 and 8 bytes, so one, two and no padding bytes
        // follow them.
        Put32(keywords, uint32_t(std::strlen(k) + 1));
        keywords.insert(keywords.end(), k, k + std::strlen(k) + 1);
        while (keywords.size() % 4)
            keywords.push_back(0);
    }
    // Variants: a padded text, a 16-bit integer with its two padding bytes,
    // an empty one and a wide text.
    TBuf variants;
    // In a vector of variants each item starts with its own type, unlike in the text vector above.
    Put32(variants, 0x100C);
    Put32(variants, 4);
    Put32(variants, 30);
    Put32(variants, 11);
    for (char c : std::string("Worksheets"))
        variants.push_back(uint8_t(c));
    // The closing zero, counted in the 11, and one padding byte that is not.
    variants.insert(variants.end(), {0, 0});
    Put32(variants, 2);
    Put16(variants, 7);
    Put16(variants, 0);
    Put32(variants, 0);
    Put32(variants, 31);
    Put32(variants, 2);
    Put16(variants, u'x');
    Put32(variants, 0);
    const TOle2Properties p = Load(Stream({Section({{5, keywords}, {6, variants}})}));
    EXPECT_EQ(p.GetText(5), u"ab;cdefg;hijklmn");
    // The empty variant keeps its place, hence the two semicolons in a row.
    EXPECT_EQ(p.GetText(6), u"Worksheets;7;;x");
}

TEST(Ole2Properties, LongVectorsOfSmallValuesAreReadWhole)
{
    // 400 16-bit integers and 300 empty texts, each as small as a value gets.
    TBuf shorts;
    // In a plain vector the 16-bit items are packed two bytes apart; the padding seen after a
    // 16-bit variant must not be skipped here.
    Put32(shorts, 0x1002);
    Put32(shorts, 400);
    for (int i = 0; i < 400; ++i)
        Put16(shorts, uint16_t(i));
    TBuf texts;
    Put32(texts, 0x101E);
    Put32(texts, 300);
    for (int i = 0; i < 300; ++i)
        Put32(texts, 0);
    TBuf variants;
    Put32(variants, 0x100C);
    // An empty variant still takes four bytes for its type, so 1000 of them are backed by 4000
    // bytes and must pass the check on the item count.
    Put32(variants, 1000);
    for (int i = 0; i < 1000; ++i)
        Put32(variants, 0);
    const TOle2Properties p = Load(Stream({Section({{5, shorts}, {6, texts}, {7, variants}})}));
    ASSERT_NE(p.GetValues(5), nullptr);
    ASSERT_EQ(p.GetValues(5)->Values.size(), 400u);
    EXPECT_EQ(p.GetValues(5)->Values[399].Integer, 399);
    EXPECT_EQ(p.GetValues(6)->Values.size(), 300u);
    EXPECT_EQ(p.GetValues(7)->Values.size(), 1000u);
}

TEST(Ole2Properties, ValuesStoredOutOfTableOrderAreAllRead)
{
    // "third" is stored at 32, "second" at 48 and "first" at 64, while the table lists them the
    // other way round. A reader that took the next entry's offset as a value's end would fail.
    const TOle2Properties p =
        Load(Stream({Section({{2, Lpstr("first")}, {3, Lpstr("second")}, {4, Lpstr("third")}}, true)}));
    EXPECT_EQ(p.GetText(2), u"first");
    EXPECT_EQ(p.GetText(3), u"second");
    EXPECT_EQ(p.GetText(4), u"third");
}

TEST(Ole2Properties, TextsDecodeWithTheSectionCodePage)
{
    // 0xE9 is é in 1252 and й in 1251; the code page is stored as VT_I2.
    TBuf text = Lpstr("x");
    // Offset 8 is the first character, after the type and the length.
    text[8] = 0xE9;
    // E3 04 is 0x04E3, or 1251. The next check has no property 1, and the text is read as 1252.
    EXPECT_EQ(Load(Stream({Section({{1, Typed(2, {0xE3, 0x04})}, {2, text}})})).GetText(2), u"й");
    EXPECT_EQ(Load(Stream({Section({{2, text}})})).GetText(2), u"é");
}

TEST(Ole2Properties, DictionaryOfAUserDefinedSection)
{
    // Code page 1200: names in UTF-16, each entry padded to 32 bits.
    TBuf dictionary;
    // A dictionary starts with its entry count, not with a type. Each entry is an id, a length in
    // characters with the closing zero, and the name: "Own" fills 8 bytes, "Ok" 6 and two of
    // padding.
    Put32(dictionary, 2);
    Put32(dictionary, 2);
    Put32(dictionary, 4);
    for (char16_t c : u"Own")
        Put16(dictionary, c);
    Put32(dictionary, 3);
    Put32(dictionary, 3);
    for (char16_t c : u"Ok")
        Put16(dictionary, c);
    Put16(dictionary, 0);  // padding
    TBuf utf16 = Typed(31, {});
    Put32(utf16, 3);
    for (char16_t c : u"Me")
        Put16(utf16, c);
    // The dictionary comes before the code page in the table and among the values, so the reader
    // must look up property 1 before it decodes names. B0 04 is 1200.
    const TBuf user = Section({{0, dictionary}, {1, Typed(2, {0xB0, 0x04})}, {2, utf16}, {3, Typed(11, {0, 0})}});
    const TBuf stream = Stream({Section({{2, Lpstr("Cat")}}), user});
    const TOle2Properties p = Load(stream, 1);
    // The names come back as the values of property 0, and NameId ties each to the property it
    // names.
    const TOleValAndType* names = p.GetValues(0);
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->Values.size(), 2u);
    EXPECT_EQ(names->Values[0].Text, u"Own");
    EXPECT_EQ(names->Values[0].NameId, 2u);
    EXPECT_EQ(names->Values[1].Text, u"Ok");
    EXPECT_EQ(names->Values[1].NameId, 3u);

    std::u16string text;
    TCustomPropertyKind kind{};
    OleValueToCustomProperty(*p.GetValues(2), text, kind);
    EXPECT_EQ(text, u"Me");
    EXPECT_EQ(kind, TCustomPropertyKind::Text);
    OleValueToCustomProperty(*p.GetValues(3), text, kind);
    // Lower case here, whereas GetText gives TRUE for a boolean.
    EXPECT_EQ(text, u"false");
    EXPECT_EQ(kind, TCustomPropertyKind::Boolean);

    // A section the stream does not have leaves the dictionary empty.
    EXPECT_TRUE(Load(stream, 2).Properties().empty());
}

TEST(Ole2Properties, PartListsOfTheDocumentSummarySetAreSkipped)
{
    const TBuf stream = Stream({Section({{12, Lpstr("heading")}, {15, Lpstr("Acme")}})});
    const TOle2Properties p = Load(stream, 0, true);
    // A skipped property is absent, not present with no values.
    EXPECT_EQ(p.GetValues(12), nullptr);
    EXPECT_EQ(p.GetText(15), u"Acme");
}

TEST(Ole2Properties, DamagedStreamsRaiseTheirCode)
{
    const TBuf good = Stream({Section({{2, Lpstr("Budget")}})});
    struct TCase {
        const char* What;
        TBuf Stream;
    };
    std::vector<TCase> cases;
    cases.push_back({"no sections", Stream({})});
    cases.push_back({"short header", TBuf(good.begin(), good.begin() + 20)});
    TBuf signature = good;
    signature[0] = 0xFF;
    cases.push_back({"bad signature", signature});
    TBuf manySections = good;
    // 255 sections would need 28 + 255 * 20 = 5128 bytes of header alone; the stream has 80.
    manySections[24] = 0xFF;
    cases.push_back({"more sections than the stream holds", manySections});
    TBuf offset = good;
    // The offset goes from 0x30 to 0xF0, which is 240 in a stream of 80 bytes.
    offset[44] = 0xF0;
    cases.push_back({"section offset past the end", offset});
    TBuf count = good;
    count[52] = 0xFF;
    count[53] = 0x7F;
    cases.push_back({"more properties than the section holds", count});
    TBuf length = good;
    length[68] = 0xFF;
    length[69] = 0xFF;
    cases.push_back({"text longer than the section", length});
    TBuf vector = Stream({Section({{5, Typed(0x1003, {0xFF, 0xFF, 0xFF, 0x0F})}})});
    cases.push_back({"vector longer than the section", vector});
    // Empties take no bytes: 3000 of them in 3000 bytes are more than a
    // section of that size can hold.
    TBuf empties;
    Put32(empties, 0x1000);
    Put32(empties, 3000);
    empties.resize(empties.size() + 3000);
    cases.push_back({"more values than the section's bytes justify", Stream({Section({{5, empties}})})});
    TBuf nested;
    // Type 12 says that another variant follows, so each word opens one more level and no value is
    // ever reached.
    for (int i = 0; i < 8; ++i)
        Put32(nested, 12);
    cases.push_back({"variants nested without end", Stream({Section({{5, nested}})})});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        ExpectXlsErr([&] { Load(c.Stream); }, 67);
    }
    // The unpatched stream loads, so the errors above come from the patches.
    EXPECT_EQ(Load(good).GetText(2), u"Budget");
    // A section said to be larger than the stream ends with it (as written
    // by some versions of Excel 5).
    TBuf size = good;
    // The size becomes 0x1020 instead of 0x20, far more than the 32 bytes left.
    size[49] = 0x10;
    EXPECT_EQ(Load(size).GetText(2), u"Budget");
}
