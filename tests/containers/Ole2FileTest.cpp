#include "containers/BufferedReadStream.h"
#include "containers/CfbBuilder.h"
#include "containers/CountingStream.h"
#include "containers/Ole2FAT.h"
#include "containers/Ole2File.h"
#include "containers/Ole2Header.h"
#include "containers/Ole2MiniFAT.h"
#include "core/ByteReader.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "ReportCollector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace zv;
using namespace zvtest;

namespace {

const TBytes kWorkbook = Pattern(5000, 1);
const TBytes kSmall = Pattern(700, 2);
const TBytes kInner = Pattern(100, 3);

// Root with "Workbook" (regular sectors, spread out), "Small" (mini sectors
// crossing regular sectors of the mini stream) and "Sub/Inner".
TCfbBuilder MakeBase(int shift = 9)
{
    TCfbBuilder b(shift);
    b.AddStream(u"Workbook", kWorkbook, 0, true);
    b.AddStream(u"Small", kSmall, 0, true);
    const int sub = b.AddStorage(u"Sub");
    b.AddStream(u"Inner", kInner, sub);
    b.Layout();
    return b;
}

TBytes ReadStream(const TBytes& file, std::u16string_view name)
{
    TMemoryStream s(file);
    TOle2File f(s);
    f.SelectStream(name);
    return f.ReadSelectedStream();
}

uint32_t StartOf(const TCfbBuilder& b, std::u16string_view name)
{
    for (const TCfbEntry& e : b.entries)
        if (e.name == name)
            return e.start;
    return kEnd;
}

} // namespace

TEST(Ole2File, ReadsRegularMiniAndNestedStreams)
{
    for (int shift : {9, 12}) {
        const TBytes file = MakeBase(shift).Bytes();
        TMemoryStream s(file);
        TOle2File f(s);
        EXPECT_EQ(f.Header().SectorSize(), 1 << shift);
        ASSERT_TRUE(f.SelectStream(u"workbook"));  // case ignored
        EXPECT_EQ(f.GetSize(), 5000);
        EXPECT_EQ(f.ReadSelectedStream(), kWorkbook);
        ASSERT_TRUE(f.SelectStream(u"SMALL"));
        EXPECT_EQ(f.ReadSelectedStream(), kSmall);
        // Small pieces across mini-sector and sector boundaries.
        f.SetPosition(0);
        TBytes pieces(kSmall.size());
        for (size_t at = 0; at < pieces.size(); at += 37)
            f.Read(pieces.data() + at, static_cast<int64_t>(std::min<size_t>(37, pieces.size() - at)));
        EXPECT_EQ(pieces, kSmall);
        EXPECT_EQ(ReadStream(file, std::u16string(u"\0Root Entry\0Sub\0Inner", 21)), kInner);
    }
}

TEST(Ole2File, TheCutoffDecidesBetweenMiniAndRegularSectors)
{
    TCfbBuilder b;
    b.AddStream(u"Exact", Pattern(4096, 4));
    b.AddStream(u"Below", Pattern(4095, 5));
    b.Layout();
    EXPECT_NE(b.entries[1].start, kEnd);
    EXPECT_EQ(b.miniFat.size(), 64u);  // only "Below" lives in mini sectors
    const TBytes file = b.Bytes();
    EXPECT_EQ(ReadStream(file, u"Exact"), Pattern(4096, 4));
    EXPECT_EQ(ReadStream(file, u"Below"), Pattern(4095, 5));
}

TEST(Ole2File, PositionsReadsAndTheirErrors)
{
    const TBytes file = MakeBase().Bytes();
    TMemoryStream s(file);
    TOle2File f(s);
    f.SelectStream(u"Workbook");
    f.SetPosition(4996);
    EXPECT_FALSE(f.Eof(3));  // 4 bytes left
    f.Read(nullptr, 1);
    EXPECT_TRUE(f.Eof(3));   // 3 left
    uint8_t buf[4];
    try {
        f.Read(buf, 4);
        FAIL();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::EndOfStream);
        EXPECT_EQ(e.Message(), u"End of stream reached with 1 bytes left to read");
    }
    EXPECT_EQ(f.GetPosition(), 4997);  // unchanged by the failed read
    f.Read(buf, 3);
    EXPECT_EQ(buf[2], kWorkbook[4999]);
    f.Read(buf, 0);  // nothing left, nothing asked: fine
    EXPECT_THROW(f.Read(buf, 1), EZuraVezXlsAdapterException);
    try {
        f.SetPosition(5001);
        FAIL();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::InvalidOleStreamOperation);
        EXPECT_EQ(e.Message(), u"Invalid OLE Stream operation on stream: \"\"");
    }
    f.SetPosition(10);
    f.SeekForward(600);
    f.Read(buf, 1);
    EXPECT_EQ(buf[0], kWorkbook[600]);
    try {
        f.SeekForward(5);
        FAIL();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::InvalidFile);
    }
    // A storage is found by name but holds no stream.
    ASSERT_TRUE(f.SelectStream(u"Sub"));
    EXPECT_EQ(f.GetSize(), 0);
    EXPECT_TRUE(f.ReadSelectedStream().empty());
}

TEST(Ole2File, LookupByNameAndStoragePath)
{
    const TBytes file = MakeBase().Bytes();
    TMemoryStream s(file);
    TOle2File f(s);
    using namespace std::string_literals;
    EXPECT_TRUE(f.SelectStream(u"\0Root Entry\0Workbook"s));
    EXPECT_EQ(f.SelectedEntry()->Name(), u"Workbook");
    EXPECT_TRUE(f.SelectStream(u"\0ROOT ENTRY\0sub\0INNER"s));
    EXPECT_FALSE(f.SelectStream(u"\0Wrong\0Workbook"s, true));  // the root's own name counts
    EXPECT_FALSE(f.SelectStream(u"\0Root Entry\0Inner"s, true));
    EXPECT_FALSE(f.SelectStream(u"Missing", true));
    EXPECT_EQ(f.SelectedEntry(), nullptr);
    try {
        f.SelectStream(u"Missing");
        FAIL();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::NotXls2OrUp);
    }
    std::vector<std::u16string> paths;
    for (const TOle2StreamInfo& info : f.ListStreams()) {
        paths.push_back(info.Path);
        EXPECT_TRUE(f.SelectStream(info.SelectPath));
        EXPECT_EQ(f.GetSize(), info.Size);
    }
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"Workbook", u"Small", u"Sub/Inner"}));
    const TDirEntryList list = f.ReadDirEntries(true);
    ASSERT_GE(list.size(), 5u);
    EXPECT_EQ(list[4].Name, u"Inner");
    EXPECT_EQ(list[3].Child, 4);
    EXPECT_EQ(list[4].Dir->StreamSize(), 100);
}

TEST(Ole2File, NotACompoundFile)
{
    TMemoryStream text(TBytes(600, 'x'));
    text.SetPosition(3);
    EXPECT_EQ(TOle2File::TryOpen(text), nullptr);
    EXPECT_EQ(text.Position(), 3);  // put back where it was
    try {
        TOle2File strict(text);
        FAIL();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::NotXls2OrUp);
        EXPECT_EQ(e.Message(), u"The file format is not xls 2 or up.");
    }
    TBytes file = MakeBase().Bytes();
    TMemoryStream cut75(TBytes(file.begin(), file.begin() + 75));
    EXPECT_EQ(TOle2File::TryOpen(cut75), nullptr);
    TOle2File soft(cut75, true);
    EXPECT_TRUE(soft.NotOle2());
    EXPECT_FALSE(soft.SelectStream(u"Workbook", true));
}

TEST(Ole2File, CompoundFileInsideALargerStream)
{
    TBytes data(1000, 0x55);
    const TBytes file = MakeBase().Bytes();
    data.insert(data.end(), file.begin(), file.end());
    TMemoryStream s(data);
    s.SetPosition(1000);
    auto f = TOle2File::TryOpen(s);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Header().SectorOffset(0), 1512);
    TBytes out;
    ASSERT_TRUE(f->TryReadStream(u"Small", out));
    EXPECT_EQ(out, kSmall);
    ASSERT_TRUE(f->TryReadStream(u"Workbook", out));
    EXPECT_EQ(out, kWorkbook);
}

TEST(Ole2File, OverwriteInPlaceCrossesSectors)
{
    TCfbBuilder b = MakeBase();
    TMemoryStream s(b.Bytes());
    {
        TOle2File f(s);
        f.SelectStream(u"Workbook");
        f.SetPosition(510);  // the last two bytes of a sector and the first two of the next
        f.OverwriteInPlace(TBytes{0xA1, 0xA2, 0xA3, 0xA4});
        EXPECT_EQ(f.GetPosition(), 510);
        f.SelectStream(u"Small");
        f.SetPosition(62);
        f.OverwriteInPlace(TBytes{0xB1, 0xB2, 0xB3});
        f.SelectStream(u"Small");
        f.SetPosition(699);
        EXPECT_THROW(f.OverwriteInPlace(TBytes{1, 2}), EZuraVezXlsAdapterException);
    }
    TBytes workbook = kWorkbook, small = kSmall;
    std::copy_n(TBytes{0xA1, 0xA2, 0xA3, 0xA4}.begin(), 4, workbook.begin() + 510);
    std::copy_n(TBytes{0xB1, 0xB2, 0xB3}.begin(), 3, small.begin() + 62);
    EXPECT_EQ(ReadStream(s.Data(), u"Workbook"), workbook);
    EXPECT_EQ(ReadStream(s.Data(), u"Small"), small);
}

TEST(Ole2File, ChainWalksAreCachedAndBounded)
{
    TCfbBuilder b = MakeBase();
    const TBytes file = b.Bytes();
    TMemoryStream s(file);
    TOle2File f(s);
    const TOle2FAT& fat = f.FAT();
    const uint32_t start = StartOf(b, u"Workbook");
    const std::vector<uint32_t> chain = b.ChainOf(start);
    ASSERT_EQ(chain.size(), 10u);
    for (int64_t n : {0, 1, 5, 9, 3, 9})
        EXPECT_EQ(fat.GetNthSector(start, n), chain[static_cast<size_t>(n)]) << n;
    EXPECT_EQ(fat.GetNthSector(start, 10), kEnd);
    EXPECT_THROW(fat.GetNthSector(start, 11), EZuraVezXlsAdapterException);  // past the end of chain
    EXPECT_THROW(fat.GetNthSector(start, fat.Count() + 5), EZuraVezXlsAdapterException);
}

// The damaged files: each must end in its coded error, quickly, whatever
// the counts in it say.
TEST(Ole2File, DamagedFilesRaiseCodedErrors)
{
    struct Case {
        const char* name;
        std::function<void(TCfbBuilder&)> damage;
        std::function<void(TOle2File&)> act;
        int code;
    };
    const auto readWorkbook = [](TOle2File& f) { f.SelectStream(u"Workbook"); f.ReadSelectedStream(); };
    const auto readSmall = [](TOle2File& f) { f.SelectStream(u"Small"); f.ReadSelectedStream(); };
    const auto list = [](TOle2File& f) { f.ListStreams(); };
    const auto wb = [](TCfbBuilder& b) { return b.ChainOf(StartOf(b, u"Workbook")); };
    const Case cases[] = {
        {"cycle in a stream's FAT chain", [&](TCfbBuilder& b) { b.fat[wb(b)[3]] = wb(b)[1]; }, readWorkbook, 4},
        {"FAT entry pointing at itself", [&](TCfbBuilder& b) { b.fat[wb(b)[2]] = wb(b)[2]; }, readWorkbook, 4},
        {"chain link outside the FAT", [&](TCfbBuilder& b) { b.fat[wb(b)[2]] = 5000; }, readWorkbook, 4},
        {"chain leaving the file", [&](TCfbBuilder& b) { b.fat[wb(b)[9]] = 100; b.entries[1].size = 5200; },
         readWorkbook, 13},
        {"mini chain cycle",
         [](TCfbBuilder& b) { b.miniFat[b.entries[2].start] = b.entries[2].start; }, readSmall, 4},
        {"mini sector outside the mini stream", [](TCfbBuilder& b) { b.miniFat[2] = 100; }, readSmall, 4},
        {"DIFAT chain ending early",
         [](TCfbBuilder& b) { b.SetHeader32(76, kEnd); b.SetHeader32(72, 1); }, nullptr, 4},
        {"DIFAT sector linked to itself, huge count",
         [](TCfbBuilder& b) {
             const uint32_t self = static_cast<uint32_t>(b.sectors.size());
             TBytes difat(b.SectorSize(), 0xFF);
             for (size_t at = 0; at + 4 < b.SectorSize(); at += 4)
                 difat[at] = 0xFE;  // every slot end-of-chain
             for (int i = 0; i < 4; ++i)
                 difat[b.SectorSize() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(self >> (8 * i));
             b.sectors.push_back(difat);
             b.fat[self] = 0xFFFFFFFC;
             b.SetHeader32(76, kEnd);
             b.SetHeader32(68, self);
             b.SetHeader32(72, 0xFFFFFFFF);
         },
         nullptr, 4},
        {"sector shift 10 and no major version",
         [](TCfbBuilder& b) { b.SetHeader16(30, 10); b.SetHeader16(26, 0); }, nullptr, 4},
        {"sector shift 65535, major version 65535",
         [](TCfbBuilder& b) { b.SetHeader16(30, 0xFFFF); b.SetHeader16(26, 0xFFFF); }, nullptr, 4},
        {"no directory", [](TCfbBuilder& b) { b.SetHeader32(48, kEnd); }, nullptr, 4},
        {"directory sector outside the file", [](TCfbBuilder& b) { b.SetHeader32(48, 120); }, nullptr, 13},
        {"FAT sector outside the file", [](TCfbBuilder& b) { b.SetHeader32(76, 90); }, nullptr, 13},
        {"directory link outside the directory", [](TCfbBuilder& b) { b.entries[1].left = 4000; }, list, 4},
        {"looping directory chain, name not found",
         [](TCfbBuilder& b) { b.fat[b.firstDir] = b.firstDir; },
         [](TOle2File& f) { f.SelectStream(u"Nope", true); }, 4},
    };
    for (const Case& c : cases) {
        TCfbBuilder b = MakeBase();
        c.damage(b);
        TCountingStream s(b.Bytes());
        int code = -1;
        try {
            TOle2File f(s, true);
            if (c.act)
                c.act(f);
        } catch (const EZuraVezXlsAdapterException& e) {
            code = static_cast<int>(e.ErrorCode());
        }
        EXPECT_EQ(code, c.code) << c.name;
        // No sector is fetched over and over, whatever the counts say.
        EXPECT_LE(s.BytesRead(), 4 * s.Size()) << c.name;
    }
}

// A directory tree that links an entry twice (a loop, a storage inside
// itself) is walked past the second link, each entry once: the listing and
// the path look-ups reach the streams behind the damage, and say it.
// The tree: the root's children Workbook, Small and Sub linked rightwards,
// Sub holding Inner.
TEST(Ole2File, ATreeLinkingAnEntryTwiceIsWalkedPastIt)
{
    const std::u16string innerPath(u"\0Root Entry\0Sub\0Inner", 21);
    struct Case {
        const char* name;
        std::function<void(TCfbBuilder&)> damage;
        std::vector<std::u16string> paths;  // what the listing reaches
    };
    const std::vector<std::u16string> all = {u"Workbook", u"Small", u"Sub/Inner"};
    const Case cases[] = {
        {"a stream's left link back to the root", [](TCfbBuilder& b) { b.entries[1].left = 0; }, all},
        {"the storage's left link back to a stream before it", [](TCfbBuilder& b) { b.entries[3].left = 1; }, all},
        {"the storage linking itself", [](TCfbBuilder& b) { b.entries[3].left = 3; }, all},
        {"a storage inside itself", [](TCfbBuilder& b) { b.entries[4].right = 3; }, all},
        // The link to Sub is overwritten: Sub is lost to the tree, not
        // the streams before it.
        {"a loop in place of the link to the storage", [](TCfbBuilder& b) { b.entries[2].right = 1; },
         {u"Workbook", u"Small"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCfbBuilder b = MakeBase();
        c.damage(b);
        TCountingStream s(b.Bytes());
        TOle2File f(s, true);
        std::vector<std::u16string> paths;
        for (const TOle2StreamInfo& info : f.ListStreams())
            paths.push_back(info.Path);
        std::sort(paths.begin(), paths.end());
        std::vector<std::u16string> expected = c.paths;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(paths, expected);
        EXPECT_TRUE(f.LinksAnEntryTwice());
        const bool innerReached = std::find(expected.begin(), expected.end(), u"Sub/Inner") != expected.end();
        ASSERT_EQ(f.SelectStream(innerPath, true), innerReached);
        if (innerReached) {
            EXPECT_EQ(f.ReadSelectedStream(), kInner);
        }
        EXPECT_FALSE(f.SelectStream(std::u16string(u"\0Root Entry\0Nope", 16), true));
        ASSERT_TRUE(f.SelectRootStream(u"Small"));
        EXPECT_EQ(f.ReadSelectedStream(), kSmall);
        EXPECT_LE(s.BytesRead(), 4 * s.Size());
    }
    // An undamaged tree says nothing.
    TMemoryStream whole(MakeBase().Bytes());
    TOle2File f(whole);
    EXPECT_EQ(f.ListStreams().size(), 3u);
    EXPECT_FALSE(f.LinksAnEntryTwice());
}

// Header fields outside what the standard allows, where the standard value
// serves: the file opens and every stream reads as written, as other readers
// read it.
TEST(Ole2File, NonStandardHeaderValuesAreIgnored)
{
    struct Case {
        const char* name;
        std::function<void(TCfbBuilder&)> change;
        const char16_t* report; // what the error event hears, or null
    };
    const Case cases[] = {
        {"mini-stream cutoff FFFFFFFF", [](TCfbBuilder& b) { b.SetHeader32(56, 0xFFFFFFFF); },
         u"mini-stream cutoff is 4294967295: the standard value 4096 is used."},
        {"mini-stream cutoff 10000000", [](TCfbBuilder& b) { b.SetHeader32(56, 0x10000000); },
         u"mini-stream cutoff is 268435456"},
        {"mini-stream cutoff 0", [](TCfbBuilder& b) { b.SetHeader32(56, 0); }, u"mini-stream cutoff is 0"},
        {"mini sector shift 7", [](TCfbBuilder& b) { b.SetHeader16(32, 7); },
         u"mini sector shift is 7: the standard value 6 is used."},
        {"sector shift 10 in a version 3 file", [](TCfbBuilder& b) { b.SetHeader16(30, 10); },
         u"sector shift is 10: the standard value 9 is used."},
        {"sector shift 0 in a version 3 file", [](TCfbBuilder& b) { b.SetHeader16(30, 0); }, u"sector shift is 0"},
        {"FAT sector count 0", [](TCfbBuilder& b) { b.SetHeader32(44, 0); }, nullptr},
        {"DIFAT count FFFFFFFF without DIFAT", [](TCfbBuilder& b) { b.SetHeader32(72, 0xFFFFFFFF); }, nullptr},
        // More MiniFAT sectors announced than the chain holds, as writers of
        // small files do.
        {"MiniFAT count FFFFFFFF", [](TCfbBuilder& b) { b.SetHeader32(64, 0xFFFFFFFF); },
         u"announces 4294967295 MiniFAT sectors and holds 1"},
        {"MiniFAT count 3", [](TCfbBuilder& b) { b.SetHeader32(64, 3); }, u"announces 3 MiniFAT sectors and holds 1"},
        // A damaged MiniFAT chain costs only the small streams past where it breaks.
        {"MiniFAT chain that loops",
         [](TCfbBuilder& b) {
             b.fat[b.miniFatSectors[0]] = b.miniFatSectors[0];
             b.SetHeader32(64, 2);
         },
         u"MiniFAT chain loops or leaves the FAT after 1 sectors"},
        {"MiniFAT chain leaving the FAT",
         [](TCfbBuilder& b) {
             b.fat[b.miniFatSectors[0]] = 5000;
             b.SetHeader32(64, 2);
         },
         u"MiniFAT chain loops or leaves the FAT after 1 sectors"},
    };
    for (const Case& c : cases) {
        TCfbBuilder b = MakeBase();
        c.change(b);
        zv::test::TReportCollector reports;
        TCountingStream s(b.Bytes());
        TOle2File f(s);
        for (const auto& [name, bytes] : {std::pair{u"Workbook", kWorkbook}, {u"Small", kSmall}}) {
            f.SelectStream(name);
            EXPECT_EQ(f.ReadSelectedStream(), bytes) << c.name;
        }
        EXPECT_EQ(f.Header().MiniStreamCutoff(), 4096u);
        EXPECT_EQ(f.Header().SectorSize(), 512);
        EXPECT_LE(s.BytesRead(), 4 * s.Size()) << c.name;
        if (c.report) {
            EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1) << c.name;
            EXPECT_TRUE(reports.Mentions(c.report)) << c.name;
        } else {
            EXPECT_TRUE(reports.Reports.empty()) << c.name;
        }
    }
}

// A MiniFAT sector announced while its chain starts at end-of-chain, in a
// file whose streams all live in regular sectors: an empty MiniFAT, reported.
TEST(Ole2File, AnnouncedMiniFatWithoutSectors)
{
    TCfbBuilder b;
    b.AddStream(u"Workbook", kWorkbook);
    b.Layout();
    b.SetHeader32(60, kEnd);
    b.SetHeader32(64, 1);
    zv::test::TReportCollector reports;
    TMemoryStream s(b.Bytes());
    TOle2File f(s);
    EXPECT_EQ(f.MiniFAT().Count(), 0);
    f.SelectStream(u"Workbook");
    EXPECT_EQ(f.ReadSelectedStream(), kWorkbook);
    EXPECT_TRUE(reports.Mentions(u"announces 1 MiniFAT sectors and holds 0"));
}

// A chain that ends before the declared size: the stream is read as far as
// its sectors go (encrypted packages are stored so), and that is reported
// once, with the stream, its declared size and the bytes read.
TEST(Ole2File, AStreamCutByItsChainIsReported)
{
    TCfbBuilder b = MakeBase();
    const std::vector<uint32_t> chain = b.ChainOf(b.entries[1].start);
    b.fat[chain[3]] = kEnd;
    zv::test::TReportCollector reports;
    TMemoryStream s(b.Bytes());
    TOle2File f(s);
    for (int i = 0; i < 2; ++i) {
        f.SelectStream(u"Workbook");
        EXPECT_EQ(f.GetSize(), 4 * 512);
        EXPECT_EQ(f.ReadSelectedStream(), TBytes(kWorkbook.begin(), kWorkbook.begin() + 4 * 512));
    }
    f.SelectStream(u"Small");
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
    EXPECT_TRUE(reports.Mentions(u"\"Workbook\" declares 5000 bytes; its sectors hold 2048"));
}

TEST(Ole2File, TruncatedFiles)
{
    TCfbBuilder b = MakeBase();
    b.AddStream(u"Tail", Pattern(6000, 9));  // the last sectors of the file
    const TBytes file = b.Bytes();

    // Only the first 76 bytes: the header passes, its FAT slots are missing.
    TMemoryStream header(TBytes(file.begin(), file.begin() + 76));
    try {
        TOle2File f(header);
        FAIL();
    } catch (const EByteReadError& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::EndOfStream);
        EXPECT_EQ(e.Message(), u"End of stream reached with 436 bytes left to read");
        EXPECT_EQ(e.Offset(), 76u);
    }

    // The tail stream cut in the middle of its last sector: what is there
    // reads, what is not raises rather than giving some other sector's bytes.
    const size_t cut = file.size() - 300;
    TMemoryStream s(TBytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut)));
    TOle2File f(s);
    EXPECT_EQ(ReadStream(s.Data(), u"Workbook"), kWorkbook);
    f.SelectStream(u"Tail");
    TBytes head(5800);  // 5844 bytes of it are there
    f.Read(head);
    const TBytes tail = Pattern(6000, 9);
    EXPECT_EQ(head, TBytes(tail.begin(), tail.begin() + 5800));
    uint8_t more[100];
    EXPECT_THROW(f.Read(more, 100), EByteReadError);
    EXPECT_EQ(f.GetPosition(), 5800);
    f.SetPosition(0);
    EXPECT_THROW(f.ReadSelectedStream(), EByteReadError);

    // A whole sector missing.
    TMemoryStream s2(TBytes(file.begin(), file.end() - 1024));
    TOle2File f2(s2);
    f2.SelectStream(u"Tail");
    f2.Read(nullptr, 5120);
    try {
        f2.Read(more, 1);
        FAIL();
    } catch (const EByteReadError& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::EndOfStream);
        EXPECT_EQ(e.Offset(), file.size() - 1024);
    }
}

TEST(Ole2File, BrokenChainsKeepWhatComesBeforeTheBreak)
{
    // A loop after the fifth sector: the first five stay readable.
    TCfbBuilder b = MakeBase();
    const std::vector<uint32_t> chain = b.ChainOf(StartOf(b, u"Workbook"));
    b.fat[chain[4]] = chain[0];
    TMemoryStream s(b.Bytes());
    TOle2File f(s);
    f.SelectStream(u"Workbook");
    EXPECT_EQ(f.GetSize(), 5000);
    TBytes head(2560);
    f.Read(head);
    EXPECT_EQ(head, TBytes(kWorkbook.begin(), kWorkbook.begin() + 2560));
    uint8_t byte;
    EXPECT_THROW(f.Read(&byte, 1), EZuraVezXlsAdapterException);
}

TEST(Ole2File, HugeCountsAreBoundedByTheFile)
{
    TCfbBuilder b = MakeBase();
    b.SetHeader32(44, 0xFFFFFFFF);   // FAT sector count
    b.entries[1].size = 0xFFFFFFFF;  // Workbook's size: its chain holds 10 sectors
    TMemoryStream s(b.Bytes());
    TOle2File f(s);
    EXPECT_EQ(f.FAT().Count(), 128);
    f.SelectStream(u"Workbook");
    EXPECT_EQ(f.GetSize(), 5120);
    const TBytes all = f.ReadSelectedStream();
    EXPECT_EQ(TBytes(all.begin(), all.begin() + 5000), kWorkbook);
}

TEST(Ole2File, EntriesMeetingTheSameSectorFlagTheLaterOne)
{
    // An orphan sector placed before the stream points into its chain: the
    // stream's own link, found later in the table, is the one flagged.
    TCfbBuilder before;
    const uint32_t orphan = before.AddChain(Pattern(10, 0));
    before.AddStream(u"Workbook", kWorkbook);
    before.Layout();
    const std::vector<uint32_t> chain = before.ChainOf(StartOf(before, u"Workbook"));
    before.fat[orphan] = chain[1];
    TMemoryStream s1(before.Bytes());
    TOle2File f1(s1);
    EXPECT_TRUE(f1.FAT().IsBad(chain[0]));
    f1.SelectStream(u"Workbook");
    EXPECT_THROW(f1.ReadSelectedStream(), EZuraVezXlsAdapterException);

    // Placed after it, the orphan is flagged and the stream reads whole.
    TCfbBuilder after;
    after.AddStream(u"Workbook", kWorkbook);
    const uint32_t late = after.AddChain(Pattern(10, 0));
    after.Layout();
    after.fat[late] = after.ChainOf(StartOf(after, u"Workbook"))[1];
    TMemoryStream s2(after.Bytes());
    TOle2File f2(s2);
    EXPECT_TRUE(f2.FAT().IsBad(late));
    EXPECT_EQ(ReadStream(s2.Data(), u"Workbook"), kWorkbook);
}

TEST(Ole2File, HeaderChainStartsAndEmptyMiniFat)
{
    // A FAT entry pointing at the directory's first sector is flagged: no
    // chain may run into the start of another.
    TCfbBuilder b = MakeBase();
    const uint32_t spare = b.ChainOf(StartOf(b, u"Workbook"))[0] + 1;  // a spread-out gap
    ASSERT_EQ(b.fat[spare], kFree);
    b.fat[spare] = b.firstDir;
    // A MiniFAT count of 0 means no MiniFAT, whatever its first sector says:
    // a mini stream then cannot be read.
    b.SetHeader32(64, 0);
    TMemoryStream s(b.Bytes());
    TOle2File f(s);
    EXPECT_TRUE(f.FAT().IsBad(spare));
    EXPECT_EQ(f.MiniFAT().Count(), 0);
    EXPECT_EQ(ReadStream(s.Data(), u"Workbook"), kWorkbook);
    f.SelectStream(u"Small");
    try {
        f.ReadSelectedStream();
        FAIL();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::InvalidFile);
    }
}

// An embedded object's storage listed first holds a "Workbook" of its own:
// a lookup by name in directory order finds that one, the lookup among the
// root's children never does.
TEST(Ole2File, RootStreamLookupSkipsNestedStorages)
{
    TCfbBuilder b;
    const int embedded = b.AddStorage(u"MBD0001");
    b.AddStream(u"Workbook", kInner, embedded);
    b.AddStream(u"Book", kWorkbook);
    b.Layout();
    TMemoryStream s(b.Bytes());
    TOle2File f(s);
    f.SelectStream(u"Workbook");
    EXPECT_EQ(f.ReadSelectedStream(), kInner);
    EXPECT_FALSE(f.SelectRootStream(u"Workbook", true));
    EXPECT_EQ(f.GetSize(), 0);
    EXPECT_THROW(f.SelectRootStream(u"Workbook"), EZuraVezXlsAdapterException);
    ASSERT_TRUE(f.SelectRootStream(u"BOOK"));
    EXPECT_EQ(f.ReadSelectedStream(), kWorkbook);
}

TEST(Ole2File, BufferedReadStreamAnswersPositionAndSizeItself)
{
    // A source that counts the calls that reach it.
    class TSeekCounting : public TCountingStream {
    public:
        using TCountingStream::TCountingStream;
        int64_t Seek(int64_t offset, TSeekOrigin origin) override
        {
            ++seeks;
            return TCountingStream::Seek(offset, origin);
        }
        int seeks = 0;
    };
    TSeekCounting source(TBytes(100, 7));
    source.SetPosition(10);
    TBufferedReadStream s(source);
    source.seeks = 0;  // the position is taken once, at creation
    uint8_t buf[30];
    EXPECT_EQ(s.Read(buf, 30), 30);
    EXPECT_EQ(s.Position(), 40);
    EXPECT_EQ(s.Size(), 100);
    EXPECT_EQ(source.seeks, 0);

    EXPECT_EQ(s.Seek(-5, TSeekOrigin::End), 95);
    EXPECT_EQ(source.seeks, 1);
    EXPECT_EQ(s.Read(buf, 30), 5);  // cut by the source's end
    EXPECT_EQ(s.Position(), 100);

    // Writes move the position as they move the source, and may grow it.
    s.Seek(90, TSeekOrigin::Begin);
    EXPECT_EQ(s.Write(buf, 20), 20);
    EXPECT_EQ(s.Position(), 110);
    EXPECT_EQ(s.Size(), 110);
    EXPECT_EQ(source.Position(), 110);
}
