/*
 * Tests the zip reader against archives built in memory. Most tests take one path: a list of
 * entries goes through BuildZip, fields may then be altered at the recorded offsets, and the bytes
 * are put in a TMemoryStream that TZippyReader opens. What the reader lists and returns is
 * compared with the source entries, or CoreError turns the error into its number. Streams passed
 * with false stay owned by the test. Bad input can show up at three stages, which the tests keep
 * apart: TryOpen returning false, TryOpen throwing, and reading an entry.
 */
#include "containers/PackageException.h"
#include "containers/ZippyReader.h"
#include "XmlTestSupport.h"
#include "ZipTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace zv;
using namespace zvtest;

namespace {

// Reads from the current position until Read returns 0 or less, so short reads are fine. An error
// raised by Read passes through to the caller, which is how CoreError gets to see it. With the
// 777-byte buffer, 5000 bytes need at least seven calls.
std::vector<uint8_t> ReadAll(TStream& s)
{
    std::vector<uint8_t> out;
    uint8_t buf[777];
    for (int64_t n; (n = s.Read(buf, sizeof buf)) > 0;)
        out.insert(out.end(), buf, buf + n);
    return out;
}

// Makes n bytes that depend only on the seed, so a failing test fails the same way on each run.
// The unsigned arithmetic wraps by definition.
std::vector<uint8_t> Text(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (auto& c : v) {
        seed = seed * 1103515245u + 12345u;
        // The literal has 27 characters and a terminating zero, and % 28 reaches all of them, so
        // the content holds zero bytes too. A literal of another length needs another divisor.
        c = static_cast<uint8_t>("<c r=\"A1\"><v>12</v></c> xyz"[(seed >> 16) % 28]);
    }
    return v;
}

// The engine code of a core error raised by f, or nothing.
std::optional<int> CoreError(const std::function<void()>& f)
{
    // An exception of an unrelated type is not caught here and fails the calling test. When
    // nothing is raised, the empty result is unequal to any expected number, so a missing error
    // fails the comparison as well.
    try {
        f();
    } catch (const EZuraVezCoreException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return std::nullopt;
}

// Tests address these by index: 0 is stored, 1 and 2 are deflated. One damage case also relies on
// the second name being 24 bytes long, so a change of names or order here moves what it hits.
std::vector<TTestEntry> ThreeEntries()
{
    return {
        {"[Content_Types].xml", Text(300, 1), 0},
        {"xl/worksheets/sheet1.xml", Text(5000, 2), 8},
        {"xl/styles.xml", Text(2000, 3), 8},
    };
}

} // namespace

TEST(ZipReader, ReadsStoredAndDeflatedEntries)
{
    std::vector<TTestEntry> items = ThreeEntries();
    items.push_back({"dir\\back.xml", BytesOf("backslash"), 8});
    // The literal is split because b and e are hex digits and would otherwise be read as part of
    // the \x81 escape. Flags stays 0, so the name is expected to be decoded as IBM437.
    items.push_back({"\x81" "ber.txt", BytesOf("ibm437"), 0});
    TTestEntry utf8{"gr\xC3\xBC\xC3\x9F" "e.txt", BytesOf("utf-8"), 8};
    // Bit 11 marks the name as UTF-8; without it the same bytes would be taken for IBM437.
    utf8.Flags = 1 << 11;
    items.push_back(utf8);
    items.push_back({"empty.bin", {}, 8});
    TTestEntry bare{"bare.bin", {}, 8};  // deflated, without even an empty block
    bare.Compressed = {};
    items.push_back(bare);
    TBuiltZip z = BuildZip(items);
    // BuildZip takes an empty Compressed as not set and so wrote an empty deflate block for
    // bare.bin. Zeroing the compressed size in the central entry leaves the reader with a deflated
    // entry of no bytes at all, while its local header still gives the block's size.
    z.Put32(z.Central.back() + 20, 0);

    TMemoryStream s(z.Bytes);
    // With true, names match in any letter case; the reader made with false further down tells XL
    // from xl.
    TZippyReader zip(true);
    zip.Open(&s, false);
    ASSERT_EQ(zip.FileList().Count(), 8);
    EXPECT_EQ(zip.FileList().Items(3).Name, u"dir/back.xml");
    EXPECT_EQ(zip.FileList().Items(4).Name, u"\u00FCber.txt");
    EXPECT_EQ(zip.FileList().Items(5).Name, u"gr\u00FC\u00DFe.txt");
    EXPECT_EQ(zip.FileList().Last().Name, u"bare.bin");
    EXPECT_EQ(zip.FileList().Items(1).Crc32, crc32(0, items[1].Data.data(), 5000));

    for (size_t i = 0; i < items.size(); ++i) {
        auto entry = zip.OpenEntry(zip.FileList().Items(static_cast<int>(i)).Name);
        // The size has to be known before anything is read, also for deflated entries.
        EXPECT_EQ(entry->Size(), static_cast<int64_t>(items[i].Data.size()));
        EXPECT_EQ(ReadAll(*entry), items[i].Data) << i;
    }
    // OpenEntry turns "\" into "/" and ignores case here, the second lookup also for a letter
    // outside ASCII.
    EXPECT_EQ(ReadAll(*zip.OpenEntry(u"DIR\\BACK.XML")), BytesOf("backslash"));
    EXPECT_EQ(ReadAll(*zip.OpenEntry(u"\u00DCBER.TXT")), BytesOf("ibm437"));
    EXPECT_TRUE(zip.Contains(u"XL/STYLES.XML"));
    EXPECT_FALSE(zip.Contains(u"dir\\back.xml"));  // no "\" conversion here

    try {
        zip.OpenEntry(u"missing.xml");
        // Reached only when OpenEntry raises nothing.
        ADD_FAILURE();
    } catch (const EZuraVezPackageException& e) {
        EXPECT_EQ(e.ErrorCode(), PackageErr::KeyNotFound);
    }

    // A name stored twice (here once in other letters) is listed twice; the
    // later entry is the one opened by name.
    std::vector<TTestEntry> twice = ThreeEntries();
    twice.push_back({"XL/Styles.xml", BytesOf("later"), 0});
    TMemoryStream t(BuildZip(twice).Bytes);
    TZippyReader doubled(true);
    doubled.Open(&t, false);
    EXPECT_EQ(doubled.FileList().Count(), 4);
    EXPECT_EQ(ReadAll(*doubled.OpenEntry(u"xl/styles.xml")), BytesOf("later"));
    // Index 2 is the earlier of the two, which opening by name does not reach; OpenEntryInfo goes
    // by the listed entry instead.
    EXPECT_EQ(ReadAll(*doubled.OpenEntryInfo(doubled.FileList().Items(2))), twice[2].Data);

    TZippyReader exact(false);
    // Opens the stream that the first reader has already read from, wherever that left its
    // position.
    exact.Open(&s, false);
    EXPECT_TRUE(exact.Contains(u"xl/styles.xml"));
    EXPECT_FALSE(exact.Contains(u"XL/STYLES.XML"));
    exact.Close();
    // Close empties the list, and asking an empty list for its last item is an error with its own
    // code.
    EXPECT_EQ(exact.FileList().Count(), 0);
    EXPECT_EQ(CoreError([&] { exact.FileList().Last(); }), 187);
}

TEST(ZipReader, FindsTheEndRecordBehindItsComment)
{
    // A stray end-record signature inside the comment, whose length field
    // does not match its distance to the end, is passed over.
    std::string comment(100, 'c');
    const char stray[] = {0x50, 0x4B, 0x05, 0x06};
    // The stray signature starts 70 bytes before the end of the file, so a record there would have
    // 70 - 22 = 48 bytes of comment. Its length field falls on "cc", which is 0x6363 or 25443, so
    // the two disagree.
    comment.replace(30, 4, stray, 4);
    const TBuiltZip z = BuildZip(ThreeEntries(), comment);
    TMemoryStream s(z.Bytes);
    TZippyReader zip(true);
    ASSERT_TRUE(zip.TryOpen(&s, false));
    EXPECT_EQ(zip.FileList().Count(), 3);
    // The end record is 22 bytes long and the comment 100, hence 122.
    EXPECT_EQ(z.Bytes.size() - 122, z.EndRecord);

    // An end record takes at least 22 bytes, so an empty stream and the last 21 bytes are both too
    // short. TryOpen answers false where Open raises 182.
    for (size_t n : {0, 21}) {
        TMemoryStream small(std::vector<uint8_t>(z.Bytes.end() - static_cast<std::ptrdiff_t>(n), z.Bytes.end()));
        EXPECT_FALSE(zip.TryOpen(&small, false));
        EXPECT_EQ(CoreError([&] { zip.Open(&small, false); }), 182);
    }
    // An owned stream is freed by the reader, also when it is no archive.
    EXPECT_FALSE(zip.TryOpen(new TMemoryStream(BytesOf("not a zip at all, just text")), true));
}

TEST(ZipReader, DosDatesAreClampedNotRefused)
{
    // A DOS date packs years since 1980, month and day as 7, 4 and 5 bits; the time packs hour,
    // minute and seconds halved as 5, 6 and 5 bits. The result counts days, with the time of day
    // as a fraction. In the second case a seconds field of 5 therefore stands for 10 seconds.
    struct Case { uint16_t date, time; double expected; };
    const double jan1980 = 29221;  // 1 January 1980
    const Case cases[] = {
        {0, 0, jan1980},
        {(45 << 9) | (6 << 5) | 15, (12 << 11) | (30 << 5) | 5, 45823 + (12 * 3600 + 30 * 60 + 10) / 86400.0},
        {(0 << 9) | (13 << 5) | 1, 0, jan1980 + 335},   // month 13 is December
        {(0 << 9) | (2 << 5) | 30, 0, jan1980 + 31 + 28},  // 30 February 1980 (a leap year): the 29th
        {(1 << 9) | (2 << 5) | 31, 0, jan1980 + 366 + 31 + 27},  // 31 February 1981: the 28th
        {(0 << 9) | (4 << 5) | 31, 0, jan1980 + 31 + 29 + 31 + 29},  // 31 April: the 30th
        {0, 0xFFFF, jan1980 + (23 * 3600 + 59 * 60 + 59) / 86400.0},
    };
    // In the first case month 0 and day 0 are both raised to 1. In the last, 0xFFFF holds hour 31,
    // minute 63 and second 62, which are cut to 23:59:59.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DosDateTimeToDateTime(c.date, c.time), c.expected) << c.date << " " << c.time;

    // An archive whose timestamps are impossible still opens.
    std::vector<TTestEntry> items = ThreeEntries();
    // 30 February 2020. The entry keeps its default time of 12:30, so the expected value is the
    // 29th plus that part of a day.
    items[0].Date = (40 << 9) | (2 << 5) | 30;
    const TBuiltZip z = BuildZip(items);
    TMemoryStream s(z.Bytes);
    TZippyReader zip(true);
    ASSERT_TRUE(zip.TryOpen(&s, false));
    EXPECT_DOUBLE_EQ(zip.FileList().Items(0).DateTime, DosDateTimeToDateTime((40 << 9) | (2 << 5) | 29, 0) +
                                                             (12 * 3600 + 30 * 60) / 86400.0);
}

// All entry streams share the one archive stream, so each has to restore its own position before
// reading. The reads are interleaved, stored with deflated, to show that none disturbs another.
TEST(ZipReader, EntryStreamsKeepTheirOwnPlace)
{
    std::vector<TTestEntry> items = {{"a", Text(4000, 7), 0}, {"b", Text(3000, 8), 0}, {"c", Text(70000, 9), 8}};
    const TBuiltZip z = BuildZip(items);
    TMemoryStream s(z.Bytes);
    TZippyReader zip(true);
    zip.Open(&s, false);
    auto a = zip.OpenEntry(u"a");
    auto b = zip.OpenEntry(u"b");
    auto c = zip.OpenEntry(u"c");
    std::vector<uint8_t> first(2000), other(1500), second(2000), deflated(10000);
    ASSERT_EQ(a->Read(first.data(), 2000), 2000);
    ASSERT_EQ(c->Read(deflated.data(), 10000), 10000);
    ASSERT_EQ(b->Read(other.data(), 1500), 1500);
    // The buffer holds only 2000 bytes although 5000 are asked for, so the count must be cut
    // before anything is copied.
    ASSERT_EQ(a->Read(second.data(), 5000), 2000);  // cut to what is left
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(first, items[0].Data);
    EXPECT_EQ(other, std::vector<uint8_t>(items[1].Data.begin(), items[1].Data.begin() + 1500));
    EXPECT_EQ(deflated, std::vector<uint8_t>(items[2].Data.begin(), items[2].Data.begin() + 10000));

    // Deflated entries seek forwards by inflating and backwards from the start.
    EXPECT_EQ(c->Seek(-5, TSeekOrigin::End), 69995);
    uint8_t tail[5];
    EXPECT_EQ(c->Read(tail, 5), 5);
    EXPECT_EQ(std::vector<uint8_t>(tail, tail + 5), std::vector<uint8_t>(items[2].Data.end() - 5, items[2].Data.end()));
    // Position 100 lies behind the current one, so inflating has to begin again; the byte read
    // next shows that it stopped at the right place.
    EXPECT_EQ(c->Seek(100, TSeekOrigin::Begin), 100);
    EXPECT_EQ(c->Read(tail, 1), 1);
    EXPECT_EQ(tail[0], items[2].Data[100]);

    // The end itself, 4000, is a valid position, as the last Seek shows, but 4001 is not.
    // Positions before the start or past the end raise an error and are not clamped.
    EXPECT_EQ(CoreError([&] { a->Seek(4001, TSeekOrigin::Begin); }), 184);
    EXPECT_EQ(CoreError([&] { a->Seek(-1, TSeekOrigin::Begin); }), 184);
    EXPECT_EQ(CoreError([&] { c->Seek(1, TSeekOrigin::End); }), 184);
    EXPECT_EQ(a->Seek(0, TSeekOrigin::End), 4000);
    EXPECT_THROW(a->Write("x", 1), EWriteError);
}

TEST(ZipReader, DamagedArchivesGiveCodedErrors)
{
    // NotZip: TryOpen returns false and Open raises the code. Open: TryOpen itself throws, since
    // the file is a zip but its numbers contradict each other. Read: opening succeeds and the
    // error comes when the entries are read.
    enum class Fails { NotZip, Open, Read };
    struct Case {
        const char* what;
        std::function<void(TBuiltZip&)> alter;
        Fails fails;
        int code;
    };
    // The offsets follow the layout BuildZip writes. In the end record +10 is the entry count, +16
    // the directory offset and +20 the comment length. In a central entry +10 is the method, +20
    // the compressed size, +24 the uncompressed size, +28 the name length and +42 the local
    // header's offset.
    const std::vector<Case> cases = {
        {"end record signature", [](TBuiltZip& z) { z.Put32(z.EndRecord, 0x06054B51); }, Fails::NotZip, 182},
        {"comment length", [](TBuiltZip& z) { z.Put16(z.EndRecord + 20, 5); }, Fails::NotZip, 182},
        {"central entry signature", [](TBuiltZip& z) { z.Put32(z.Central[1], 0x02014B51); }, Fails::NotZip, 182},
        {"directory offset past the end", [](TBuiltZip& z) { z.Put32(z.EndRecord + 16, 0x7FFFFFFF); }, Fails::NotZip, 182},
        {"entry count past the directory", [](TBuiltZip& z) { z.Put16(z.EndRecord + 10, 4000); }, Fails::NotZip, 182},
        {"name past the directory", [](TBuiltZip& z) { z.Put16(z.Central[2] + 28, 60000); }, Fails::NotZip, 182},
        {"ZIP64 size marker without its extra field", [](TBuiltZip& z) { z.Put32(z.Central[0] + 24, 0xFFFFFFFF); },
         Fails::Open, 182},
        {"ZIP64 locator pointing past its record",
         [](TBuiltZip& z) {
             AddZip64EndRecord(z, 3);
             // The locator is the 20 bytes before the end record and keeps its record offset at
             // +8, which is EndRecord - 12. The record really starts 76 bytes before the end
             // record.
             z.Put32(z.EndRecord - 12, static_cast<uint32_t>(z.EndRecord));
         },
         Fails::Open, 182},
        {"ZIP64 count past the directory", [](TBuiltZip& z) { AddZip64EndRecord(z, 4); }, Fails::NotZip, 182},
        {"ZIP64 locator with no room for its record",
         [](TBuiltZip& z) {
             // A locator 40 bytes into the file, its record offset far past any file.
             const uint8_t locator[20] = {0x50, 0x4B, 0x06, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 1, 0, 0, 0};
             // Overwrites the tail of the directory, so the locator sits directly before the end
             // record, where it is looked for. This uses the old EndRecord and must come before
             // the erase.
             std::copy(locator, locator + 20, z.Bytes.begin() + static_cast<std::ptrdiff_t>(z.EndRecord) - 20);
             // Keeps 40 bytes ahead of the end record: 20 left from the directory and the 20 of
             // the locator. A ZIP64 end record needs 56, so it cannot fit. The Local and Central
             // offsets no longer hold after this.
             z.Bytes.erase(z.Bytes.begin(), z.Bytes.begin() + static_cast<std::ptrdiff_t>(z.EndRecord) - 40);
             z.EndRecord = 40;
         },
         Fails::Open, 182},
        {"compressed size past the end", [](TBuiltZip& z) { z.Put32(z.Central[2] + 20, 0x7FFF0000); }, Fails::Open, 182},
        {"overlapping entries",
         [](TBuiltZip& z) { z.Put32(z.Central[2] + 42, static_cast<uint32_t>(z.Local[1])); }, Fails::Open, 182},
        {"data running into the next entry",
         [](TBuiltZip& z) { z.Put32(z.Central[0] + 20, z.Get32(z.Central[0] + 20) + 40); }, Fails::Open, 182},
        {"local header inside the directory",
         [](TBuiltZip& z) { z.Put32(z.Central[2] + 42, static_cast<uint32_t>(z.Central[0])); }, Fails::Open, 182},
        {"local header signature", [](TBuiltZip& z) { z.Put32(z.Local[1], 0); }, Fails::Read, 185},
        {"local name length", [](TBuiltZip& z) { z.Put16(z.Local[1] + 26, 3000); }, Fails::Read, 185},
        {"compression method", [](TBuiltZip& z) { z.Put16(z.Central[1] + 10, 12); }, Fails::Read, 183},
        {"compressed size too small",
         [](TBuiltZip& z) { z.Put32(z.Central[1] + 20, z.Get32(z.Central[1] + 20) - 20); }, Fails::Read, 61},
        {"uncompressed size too large",
         [](TBuiltZip& z) { z.Put32(z.Central[1] + 24, z.Get32(z.Central[1] + 24) + 1); }, Fails::Read, 61},
        {"uncompressed size too small",
         [](TBuiltZip& z) { z.Put32(z.Central[1] + 24, z.Get32(z.Central[1] + 24) - 1); }, Fails::Read, 61},
        {"reserved deflate block type",
         [](TBuiltZip& z) { z.Bytes[z.Local[1] + 30 + 24] = 0x07; }, Fails::Read, 61},
    };
    // Each case gets a fresh archive, so damage does not add up. In the last case, 30 header bytes
    // and 24 name bytes lead to the first deflate byte; 0x07 sets the last-block bit and both type
    // bits, and type 3 is reserved.
    for (const Case& c : cases) {
        TBuiltZip z = BuildZip(ThreeEntries());
        c.alter(z);
        TMemoryStream s(z.Bytes);
        TZippyReader zip(true);
        std::optional<int> code;
        if (c.fails == Fails::NotZip) {
            EXPECT_FALSE(zip.TryOpen(&s, false)) << c.what;
            code = CoreError([&] { zip.Open(&s, false); });
        } else if (c.fails == Fails::Open) {
            code = CoreError([&] { zip.TryOpen(&s, false); });
        } else {
            ASSERT_TRUE(zip.TryOpen(&s, false)) << c.what;
            // Reads entries in order until one raises. A code from any entry counts, so the damage
            // has to be the first error met.
            code = CoreError([&] {
                for (int i = 0; i < zip.FileList().Count(); ++i)
                    ReadAll(*zip.OpenEntryInfo(zip.FileList().Items(i)));
            });
        }
        EXPECT_EQ(code, c.code) << c.what;
    }
}

TEST(ZipReader, EveryEntryOfTheDirectoryIsListedPast65535)
{
    // 70,009 entries: the end record's 16-bit count wraps to 4,473, and a
    // ZIP64 end record carries the true count; both list every entry.
    std::vector<TTestEntry> entries;
    for (int i = 0; i < 70009; ++i)
        entries.emplace_back("p/" + std::to_string(i), std::vector<uint8_t>{static_cast<uint8_t>(i)}, 0);
    TBuiltZip wrapped = BuildZip(entries);
    // Copied before the ZIP64 record is added, so that both forms come from the same entries.
    TBuiltZip zip64 = wrapped;
    AddZip64EndRecord(zip64, entries.size());
    for (TBuiltZip* z : {&wrapped, &zip64}) {
        TMemoryStream s(z->Bytes);
        TZippyReader zip(false);
        ASSERT_TRUE(zip.TryOpen(&s, false));
        ASSERT_EQ(zip.FileList().Count(), 70009);
        EXPECT_EQ(ReadAll(*zip.OpenEntry(u"p/70008")), std::vector<uint8_t>{70008 & 0xFF});
        // Entry 4473 is the first one that a reader trusting the wrapped count would miss, since
        // that count covers 0 to 4472. Entry 70008 is the last of all. Their one-byte contents are
        // 121 and 120.
        EXPECT_EQ(ReadAll(*zip.OpenEntry(u"p/4473")), std::vector<uint8_t>{4473 & 0xFF});
    }
}

TEST(ZipReader, Zip64ExtraFieldGivesSizesAndOffset)
{
    std::vector<TTestEntry> entries = ThreeEntries();
    // Built once only to learn the real sizes and offset. They stay right in the second build,
    // because the extra field goes into the central directory, behind all local data.
    TBuiltZip plain = BuildZip(entries);
    const uint32_t compressed = plain.Get32(plain.Central[2] + 20);
    const uint32_t uncompressed = plain.Get32(plain.Central[2] + 24);
    const uint32_t local = plain.Get32(plain.Central[2] + 42);
    // Id 1, then the values whose fields are all ones, in their order.
    auto extra = [](std::initializer_list<uint64_t> values) {
        // A two-byte id and a two-byte length come first, low byte first; three values give a
        // length of 24.
        std::vector<uint8_t> e{0x01, 0x00, static_cast<uint8_t>(8 * values.size()), 0x00};
        for (uint64_t v : values)
            for (int i = 0; i < 8; ++i)
                e.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return e;
    };
    entries[2].CentralExtra = extra({uncompressed, compressed, local});
    TBuiltZip z = BuildZip(entries);
    // All ones in a field tells the reader to take the value from the extra field. There the
    // uncompressed size comes first, although in the entry itself the compressed size does.
    z.Put32(z.Central[2] + 20, 0xFFFFFFFF);
    z.Put32(z.Central[2] + 24, 0xFFFFFFFF);
    z.Put32(z.Central[2] + 42, 0xFFFFFFFF);
    TMemoryStream s(z.Bytes);
    TZippyReader zip(true);
    ASSERT_TRUE(zip.TryOpen(&s, false));
    EXPECT_EQ(zip.FileList().Items(2).UncompressedSize, uncompressed);
    EXPECT_EQ(ReadAll(*zip.OpenEntryInfo(zip.FileList().Items(2))), entries[2].Data);

    // A size this reader cannot hold is refused, not cut to 32 bits.
    entries[2].CentralExtra = extra({uint64_t(1) << 32, compressed, local});
    TBuiltZip big = BuildZip(entries);
    big.Put32(big.Central[2] + 20, 0xFFFFFFFF);
    big.Put32(big.Central[2] + 24, 0xFFFFFFFF);
    big.Put32(big.Central[2] + 42, 0xFFFFFFFF);
    TMemoryStream bs(big.Bytes);
    TZippyReader bigZip(true);
    EXPECT_EQ(CoreError([&] { bigZip.TryOpen(&bs, false); }), 182);
}

TEST(ZipReader, DeflateBombsAreRefused)
{
    // 300 MB of zeros in well under a megabyte: refused from the directory alone.
    {
        TTestEntry bomb{"xl/worksheets/sheet1.xml", {}, 8};
        bomb.Compressed = DeflateZeros(300u << 20);
        // BuildZip cannot derive this size, because Data is empty when Compressed is given.
        bomb.UncompressedSize = 300u << 20;
        const TBuiltZip z = BuildZip({bomb});
        TMemoryStream s(z.Bytes);
        TZippyReader zip(true);
        EXPECT_EQ(CoreError([&] { zip.TryOpen(&s, false); }), 182);
    }
    // A declared size no deflate stream of that length can reach.
    {
        TTestEntry e{"a", {}, 8};
        e.Compressed = RawDeflate(std::vector<uint8_t>(100, 0));
        // Deflate expands by at most 1032 to 1. The size is set past that limit even with one byte
        // to spare: a stream of 4 bytes would get 5 * 1032 + 1 = 5161.
        e.UncompressedSize = static_cast<uint32_t>((e.Compressed.size() + 1) * 1032 + 1);
        const TBuiltZip z = BuildZip({e});
        TMemoryStream s(z.Bytes);
        TZippyReader zip(true);
        EXPECT_EQ(CoreError([&] { zip.TryOpen(&s, false); }), 182);
    }
    // A small declared size over a large stream: inflating stops at it.
    {
        TTestEntry e{"a", {}, 8};
        e.Compressed = DeflateZeros(50u << 20);
        e.UncompressedSize = 1000;
        const TBuiltZip z = BuildZip({e});
        TMemoryStream s(z.Bytes);
        TZippyReader zip(true);
        // Opening succeeds, as nothing in the directory shows that the stream inflates to 50 MB;
        // the error comes only from reading.
        zip.Open(&s, false);
        auto entry = zip.OpenEntry(u"a");
        EXPECT_EQ(CoreError([&] { ReadAll(*entry); }), 61);
    }
    // One part read over and over (as through many relationships) spends the
    // archive's budget.
    {
        const TBuiltZip z = BuildZip({{"part.xml", std::vector<uint8_t>(4u << 20, 'x'), 8}});
        TMemoryStream s(z.Bytes);
        TZippyReader zip(true);
        zip.Open(&s, false);
        // Taken after Open and before any read, while nothing has been spent. For an archive this
        // small the budget is the fixed floor.
        const int64_t budget = zip.BudgetLeft();
        EXPECT_EQ(budget, TZippyReader::InflateFloor);
        int reads = 0;
        const auto code = CoreError([&] {
            // Ends only through the error. The counter goes up after a complete pass, so the pass
            // that runs out of budget is not counted, and the expected number is the budget
            // divided by 4 MB, rounded down.
            for (;; ++reads) {
                auto entry = zip.OpenEntry(u"part.xml");
                std::vector<uint8_t> buf(1 << 20);
                while (entry->Read(buf.data(), static_cast<int64_t>(buf.size())) > 0) {
                }
            }
        });
        EXPECT_EQ(code, 61);
        EXPECT_EQ(reads, static_cast<int>(budget / (4 << 20)));
    }
}

TEST(ZipReader, MangledAndCutArchivesGiveCodedErrorsOnly)
{
    const TBuiltZip base = BuildZip(ThreeEntries(), "comment");
    // Any outcome is accepted except an exception from outside the library's own family, which is
    // not caught and fails the test. The damage may also leave the archive readable.
    auto readEverything = [](const std::vector<uint8_t>& bytes) {
        TMemoryStream s(bytes);
        TZippyReader zip(true);
        try {
            if (!zip.TryOpen(&s, false))
                return;
            for (int i = 0; i < zip.FileList().Count(); ++i)
                ReadAll(*zip.OpenEntryInfo(zip.FileList().Items(i)));
        } catch (const EZuraVezException&) {
        }
    };
    // Goes from an empty file up to almost the whole one in steps of three bytes.
    for (size_t cut = 0; cut < base.Bytes.size(); cut += 3)
        readEverything(std::vector<uint8_t>(base.Bytes.begin(), base.Bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    uint32_t seed = 99;
    // The shift drops the low bits, which repeat after very few steps in this kind of generator;
    // next() % 2 would simply alternate without it.
    auto next = [&] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    for (int iter = 0; iter < 2000; ++iter) {
        std::vector<uint8_t> bytes = base.Bytes;
        // Mostly the directory and headers, where the numbers are.
        for (int k = 0; k < 2; ++k) {
            // About half of the changes fall between the first central entry and the end of the
            // file, the others anywhere.
            const size_t at = next() % 2 ? base.Central[0] + next() % (bytes.size() - base.Central[0])
                                         : next() % bytes.size();
            bytes[at] = static_cast<uint8_t>(next());
        }
        readEverything(bytes);
    }
}
