#include "model/CellList.h"
#include "model/SST.h"
#include "core/CellValue.h"
#include "core/RichString.h"
#include "core/RunFontList.h"
#include "ModelTestUtil.h"

#include <gtest/gtest.h>

#include <set>

using namespace zv;
using namespace zv::test;

namespace {

// An SST body: total and unique counts, then whatever the test appends.
Bytes SstHead(uint32_t total, uint32_t unique) { return Bytes().u32(total).u32(unique); }

// A plain 8-bit string with a 2-byte count.
Bytes& Str8(Bytes& b, const std::string& s) { return b.u16(static_cast<unsigned>(s.size())).u8(0).chars8(s); }

void Load(TSST& sst, std::initializer_list<std::vector<uint8_t>> pieces)
{
    std::vector<std::span<const uint8_t>> spans;
    for (const auto& p : pieces)
        spans.emplace_back(p);
    sst.Load(spans);
}

// The string at a position of the index (the table keeps the entry).
TExcelString At(TSST& sst, int index) { return sst.GetAndAddRef(index)->ToExcelString(); }

} // namespace

TEST(SST, StringSplitAcrossContinueSwitchesTo16Bit)
{
    // "ABCD" as 8-bit characters in the SST record, the rest 16-bit in the
    // CONTINUE record after a new option byte.
    Bytes first = SstHead(1, 1);
    first.u16(10).u8(0x00).chars8("ABCD");
    Bytes cont = Bytes().u8(0x01).chars16(u"\u0416\u0417xyz\u041B");

    TRecordPtr<TContinueRecord> chain = MakeRecord<TContinueRecord>(cont.v);
    auto record = MakeRecord<TSSTRecord>(first.v, chain);
    EXPECT_EQ(record->GetUniqueCount(), 1);
    TSST sst;
    sst.Load(*record);
    ASSERT_EQ(sst.IndexCount(), 1);
    const TExcelString& s = At(sst, 0);
    EXPECT_EQ(s.Text, u"ABCD\u0416\u0417xyz\u041B");
    EXPECT_EQ(s.Options, 0x01);
}

TEST(SST, SwitchingTo16BitKeepsTheRichTextBit)
{
    Bytes first = SstHead(1, 1);
    first.u16(6).u8(0x08).u16(1).chars8("abc");
    Bytes cont = Bytes().u8(0x01).chars16(u"d\u20ACf").u16(2).u16(5);

    TSST sst;
    Load(sst, {first.v, cont.v});
    const TExcelString& s = At(sst, 0);
    EXPECT_EQ(s.Text, u"abcd\u20ACf");
    EXPECT_EQ(s.Options, 0x09);  // rich runs still announced
    EXPECT_TRUE(s.HasRuns());
    EXPECT_EQ(s.RunCount(), 1);
    EXPECT_EQ(std::vector<uint8_t>(s.RunBytes().begin(), s.RunBytes().end()), (std::vector<uint8_t>{2, 0, 5, 0}));

    // Three pieces: 8-bit, 8-bit again, then 16-bit. The switch sets bit 0
    // of the string's own option byte, not of the middle piece's.
    Bytes a = SstHead(1, 1);
    a.u16(6).u8(0x08).u16(1).chars8("ab");
    Bytes b = Bytes().u8(0x00).chars8("cd");
    Bytes c = Bytes().u8(0x01).chars16(u"e\u0416").u16(0).u16(3);
    TSST three;
    Load(three, {a.v, b.v, c.v});
    EXPECT_EQ(At(three, 0).Text, u"abcde\u0416");
    EXPECT_EQ(At(three, 0).Options, 0x09);
    EXPECT_EQ(At(three, 0).RunCount(), 1);
}

TEST(SST, RichRunsAndPhoneticBlockSplitWithoutOptionByte)
{
    // "Hi" with two runs and a 6-byte phonetic block; the CONTINUE boundary
    // falls inside the run bytes, where no option byte is inserted.
    Bytes first = SstHead(1, 1);
    first.u16(2).u8(0x0C).u16(2).u32(6).chars8("Hi").u16(0).u16(3).u16(1);
    Bytes cont = Bytes().u16(7).raw({0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6});
    TSST sst;
    Load(sst, {first.v, cont.v});
    const TExcelString& s = At(sst, 0);
    EXPECT_EQ(s.Text, u"Hi");
    EXPECT_EQ(s.Options, 0x0C);
    EXPECT_EQ(std::vector<uint8_t>(s.RunBytes().begin(), s.RunBytes().end()),
              (std::vector<uint8_t>{0, 0, 3, 0, 1, 0, 7, 0}));
    EXPECT_EQ(std::vector<uint8_t>(s.ExtensionBytes().begin(), s.ExtensionBytes().end()),
              (std::vector<uint8_t>{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}));
    EXPECT_EQ(s.TotalSize(), 2 + 1 + 2 + 2 + 8 + 4 + 6);
}

TEST(SST, EqualStringsShareOneEntry)
{
    Bytes b = SstHead(5, 3);
    Str8(b, "same");
    Str8(b, "other");
    Str8(b, "same");
    b.u16(4).u8(0x08).u16(1).chars8("same").u16(0).u16(2);  // same text, with a run
    b.u16(4).u8(0x01).chars16(u"same");                     // same text, 16-bit
    TSST sst;
    Load(sst, {b.v});
    EXPECT_EQ(sst.IndexCount(), 5);
    EXPECT_EQ(sst.Count(), 4);

    TSSTRef a = sst.GetAndAddRef(0);
    TSSTRef c = sst.GetAndAddRef(2);
    TSSTRef rich = sst.GetAndAddRef(3);
    EXPECT_EQ(a.get(), c.get());
    EXPECT_EQ(a->RefCount(), 3);  // the table's count and two handles
    EXPECT_NE(a.get(), rich.get());
    EXPECT_NE(a->CompareRec(*rich), 0);
    EXPECT_EQ(a->CompareRec(*c), 0);
    EXPECT_EQ(a->CompareRec(TBlankRecord::Shared()), -1);

    // Strings added later find the loaded entry.
    TSSTRef added = sst.AddString(u"same");
    EXPECT_EQ(added.get(), a.get());
    EXPECT_EQ(a->RefCount(), 4);
    EXPECT_EQ(sst.Count(), 4);
}

TEST(SST, IndexBoundsOfGetAndAddRef)
{
    Bytes b = SstHead(2, 2);
    Str8(b, "x");
    Str8(b, "y");
    TSST sst;
    Load(sst, {b.v});
    EXPECT_EQ(sst.GetAndAddRef(1)->Text(), u"y");
    ExpectXlsErr([&] { sst.GetAndAddRef(2); }, 4);
    ExpectXlsErr([&] { sst.GetAndAddRef(int64_t(1) << 40); }, 4);
    ExpectIndexOutOfBounds([&] { sst.GetAndAddRef(-1); });
    sst.ClearIndex();
    ExpectXlsErr([&] { sst.GetAndAddRef(0); }, 4);
    EXPECT_EQ(sst.Count(), 2);
}

TEST(SST, EmptyTablesAndEmptyStrings)
{
    TSST sst;
    Load(sst, {SstHead(0, 0).v});  // exactly 8 bytes: no string
    EXPECT_EQ(sst.IndexCount(), 0);

    // An empty string closing an 8-byte record has no option byte.
    Bytes cont;
    Str8(cont, "abc").u16(0);
    ASSERT_EQ(cont.size(), 8u);
    TSST sst2;
    Load(sst2, {SstHead(2, 2).v, cont.v});
    ASSERT_EQ(sst2.IndexCount(), 2);
    EXPECT_EQ(sst2.GetAndAddRef(0)->Text(), u"abc");
    EXPECT_EQ(sst2.GetAndAddRef(1)->Text(), u"");
    EXPECT_EQ(sst2.GetAndAddRef(1)->GetNumericValue().Value, 0);

    ExpectXlsErr([] { TSST s; Load(s, {Bytes().u32(0).v}); }, 14);
}

TEST(SST, DamagedStringsAreRecordErrors)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
    };
    auto head = [] { return SstHead(1, 1); };
    const Case cases[] = {
        {"text past the end, no CONTINUE", head().u16(5).u8(0).chars8("abc").v},
        {"16-bit text with half a character", head().u16(2).u8(1).u16('a').u8('b').v},
        {"run count beyond the data", head().u16(1).u8(0x08).u16(0xFFFF).chars8("a").v},
        {"negative extension size", head().u16(1).u8(0x04).u32(0x80000000u).chars8("a").v},
        {"extension size beyond the data", head().u16(1).u8(0x04).u32(0x7FFFFFFFu).chars8("a").v},
        {"count beyond the data", head().u16(0xFFFF).u8(0).chars8("a").v},
        {"option byte missing", head().u16(3).v},
        {"length cut in half", head().u8(1).v},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectXlsErr([&] { TSST s; Load(s, {c.body}); }, 14);
    }
    // A CONTINUE that should start with an option byte but is empty.
    Bytes first = head();
    first.u16(4).u8(0).chars8("ab");
    ExpectXlsErr([&] { TSST s; Load(s, {first.v, {}}); }, 14);
}

TEST(SST, HostileUniqueCountDoesNotSizeTheTables)
{
    Bytes b = SstHead(0xFFFFFFFFu, 0xFFFFFFFFu);
    Str8(b, "only");
    TSST sst;
    Load(sst, {b.v});
    EXPECT_EQ(sst.Count(), 1);
    EXPECT_LT(sst.AllocatedBytes(), 4096);
}

// A table of tiny strings stays within 16 times the bytes that carry it (plus
// a fixed margin): every distinct one-character string, 16-bit, split over
// CONTINUE records as a writer would. The unique count
// is given right, or as 0 so that the lookup grows as the strings come.
TEST(SST, TinyStringsCostLittlePerEntry)
{
    for (uint32_t unique : {65536u, 0u}) {
        SCOPED_TRACE(unique);
        std::vector<std::vector<uint8_t>> pieces{SstHead(65536, unique).v};
        for (uint32_t c = 0; c < 65536; ++c) {
            if (pieces.back().size() + 5 > 8224)
                pieces.emplace_back();
            Bytes one;
            one.u16(1).u8(0x01).u16(c);
            pieces.back().insert(pieces.back().end(), one.v.begin(), one.v.end());
        }
        int64_t fileBytes = 0;
        std::vector<std::span<const uint8_t>> spans;
        for (const auto& p : pieces) {
            spans.emplace_back(p);
            fileBytes += 4 + static_cast<int64_t>(p.size());
        }
        TSST sst;
        sst.Load(spans);
        ASSERT_EQ(sst.Count(), 65536);
        ASSERT_EQ(sst.IndexCount(), 65536);
        EXPECT_EQ(sst.GetAndAddRef(0x41)->Text(), u"A");
        EXPECT_LE(sst.AllocatedBytes(), 16 * fileBytes + 64 * 1024);
    }
}

TEST(SST, OpenXmlEntriesAndPack)
{
    TSST sst;
    const uint8_t runs[] = {1, 0, 4, 0};
    sst.LoadXlsxEntry(u"one", {});
    sst.LoadXlsxEntry(u"two", runs);
    sst.LoadXlsxEntry(u"one", {});
    sst.LoadXlsxEntry(u"\u00FF\u0100", {});
    EXPECT_EQ(sst.IndexCount(), 4);
    EXPECT_EQ(sst.Count(), 3);
    EXPECT_TRUE(sst.GetAndAddRef(1)->HasRuns());
    EXPECT_EQ(sst.GetAndAddRef(3)->Options(), TExcelString::Opt16Bit);

    TSSTRef held = sst.GetAndAddRef(0);
    sst.Pack();  // entries nobody holds go
    EXPECT_EQ(sst.Count(), 1);
    EXPECT_EQ(held->RefCount(), 2);
    EXPECT_EQ(sst.AddString(u"one").get(), held.get());
}

TEST(SST, EntriesOutliveTheTableWhileCellsHoldThem)
{
    TCellList cells;
    {
        TSST sst;
        Bytes b = SstHead(1, 1);
        Str8(b, "kept");
        Load(sst, {b.v});
        cells.AddCell(TCell::Create(0, 0, sst.GetAndAddRef(0)), 0);
        cells.AddCell(TCell::Create(1, 0, sst.GetAndAddRef(0)), 0);
    }
    EXPECT_EQ(cells.GetCell(0, 1).GetSSTEntry()->Text(), u"kept");
    // Freeing the cells frees the orphaned entry (checked by the sanitizer).
}

TEST(ExcelString, CreateFromText)
{
    TExcelString s = TExcelString::CreateFromText(2, u"abc", false, {});
    EXPECT_EQ(s.Options, 0);
    EXPECT_EQ(s.TotalSize(), 2 + 1 + 3);
    EXPECT_EQ(TExcelString::CreateFromText(2, u"abc", true, {}).TotalSize(), 2 + 1 + 6);
    EXPECT_EQ(TExcelString::CreateFromText(1, u"a\u0101", false, {}).Options, TExcelString::Opt16Bit);
    EXPECT_TRUE(s.Equals(TExcelString::CreateFromText(2, u"abc", false, {})));
    EXPECT_EQ(s.Hash, TextHash(u"abc"));
    ExpectXlsErr([] { TExcelString::CreateFromText(1, std::u16string(256, u'x'), false, {}); }, 15);
    EXPECT_EQ(TExcelString::CreateFromText(1, std::u16string(255, u'x'), false, {}).Text.size(), 255u);
}

namespace {

// FNV-1a over the UTF-16 code units' bytes, the unkeyed hash the table once
// probed by; only its low 16 bits are followed here.
uint16_t Fnv16(uint16_t h, char16_t c)
{
    h = static_cast<uint16_t>((h ^ (c & 0xFF)) * 0x0193u);
    return static_cast<uint16_t>((h ^ (c >> 8)) * 0x0193u);
}

// Distinct strings whose FNV-1a hashes all end in the same 16 bits: a prefix,
// then a character solved backwards from the target (the step is invertible
// modulo 2^16), with a free character before it when no solution exists.
std::vector<std::u16string> CollidingStrings(size_t count)
{
    uint16_t inverse = 0x0193;
    for (int i = 0; i < 4; ++i)
        inverse = static_cast<uint16_t>(inverse * (2 - 0x0193u * inverse));
    std::vector<std::u16string> out;
    for (size_t i = 0; out.size() < count; ++i) {
        std::u16string s = u"k";
        for (char c : std::to_string(i))
            s += static_cast<char16_t>(c);
        for (char16_t free = u'a'; free <= u'z'; ++free) {
            std::u16string t = s + free;
            uint16_t state = 0x9DC5;  // the low bits of the offset basis
            for (char16_t c : t)
                state = Fnv16(state, c);
            bool found = false;
            // Target 0: after the low byte the state must be Y = hi x p^-1, so
            // the low byte is state ^ Y when that fits in a byte.
            for (unsigned hi = 0; hi < 256 && !found; ++hi) {
                const unsigned low = state ^ static_cast<uint16_t>(hi * inverse);
                if (low < 256) {
                    t += static_cast<char16_t>(low | (hi << 8));
                    found = true;
                }
            }
            if (found) {
                out.push_back(t);
                break;
            }
        }
    }
    return out;
}

} // namespace

TEST(SST, StringsCraftedToCollideLoadInLinearTime)
{
    const std::vector<std::u16string> strings = CollidingStrings(200000);
    // The crafting works: every string ends in the same unkeyed hash bits.
    for (const std::u16string& s : {strings[0], strings[777], strings.back()}) {
        uint16_t h = 0x9DC5;
        for (char16_t c : s)
            h = Fnv16(h, c);
        ASSERT_EQ(h, 0);
    }
    // The table's hash spreads them: about as many distinct low 16 bits as random values would give.
    std::set<uint16_t> low;
    for (size_t i = 0; i < 20000; ++i)
        low.insert(static_cast<uint16_t>(TextHash(strings[i])));
    EXPECT_GT(low.size(), 15000u);

    Bytes body = SstHead(200000, 200000);
    for (const std::u16string& s : strings)
        body.u16(static_cast<unsigned>(s.size())).u8(0x01).chars16(s);
    TSST sst;
    Load(sst, {body.v});
    EXPECT_EQ(sst.Count(), 200000);
    EXPECT_EQ(At(sst, 123456).Text, strings[123456]);
}

TEST(SST, ValuesAndRichStringsAdded)
{
    TSST sst;
    TRunFontList fonts;
    TZvFont bold = TZvFont::CreateDefault();
    bold.Name = u"Bold face";
    const TRichString rich = TRichString::CreateWithRuns(u"ab", {TRTFRun::Create(1, bold)});

    TSSTRef r = sst.AddValue(TCellValue::FromRichString(rich), fonts);
    EXPECT_EQ(r->Text(), u"ab");
    ASSERT_EQ(r->RunCount(), 1);
    EXPECT_EQ(fonts.Fonts.size(), 2u);  // the run's font joined the workbook's
    EXPECT_EQ(sst.AddRichString(rich, fonts).get(), r.get());

    // Other values as their text, without runs; a rich string without runs is plain.
    TSSTRef plain = sst.AddValue(TCellValue::FromString(u"ab"), fonts);
    EXPECT_NE(plain.get(), r.get());
    EXPECT_EQ(plain->RunCount(), 0);
    EXPECT_EQ(sst.AddValue(TCellValue::FromNumber(2.5), fonts)->Text(), u"2.5");
    EXPECT_EQ(sst.AddValue(TCellValue::FromBoolean(true), fonts)->Text(), u"TRUE");
    EXPECT_EQ(sst.AddRichString(TRichString::CreateWithRuns(u"ab", {}), fonts).get(), plain.get());
    EXPECT_EQ(sst.Count(), 4);
}
