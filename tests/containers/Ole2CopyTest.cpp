// The copy of a compound file with one stream emptied: every other stream
// reads back unchanged (through the reader, which checks every chain), the
// emptied one is 4096 zero bytes, and the tables stay sound for large files.
#include "TestData.h"
#include "ReportCollector.h"
#include "containers/CfbBuilder.h"
#include "containers/Ole2File.h"
#include "core/ZuraVezException.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace zv;
using namespace zvtest;

namespace {

// Every stream of a compound file by path, with its bytes.
std::map<std::u16string, TBytes> Streams(const TBytes& file)
{
    TMemoryStream s(file);
    TOle2File f(s);
    std::map<std::u16string, TBytes> out;
    for (const TOle2StreamInfo& info : f.ListStreams()) {
        f.SelectStream(info.SelectPath);
        out[info.Path] = f.ReadSelectedStream();
    }
    return out;
}

TBytes Copy(const TBytes& file, std::u16string_view name)
{
    TMemoryStream s(file);
    TOle2File f(s);
    return f.CopyWithStreamCleared(name);
}

void ExpectClearedCopy(const TBytes& file, const TBytes& copy, const std::u16string& cleared)
{
    std::map<std::u16string, TBytes> before = Streams(file);
    std::map<std::u16string, TBytes> after = Streams(copy);
    ASSERT_TRUE(before.count(cleared));
    EXPECT_EQ(after[cleared], TBytes(4096, 0));
    before.erase(cleared);
    after.erase(cleared);
    EXPECT_EQ(after, before);
}

} // namespace

TEST(Ole2Copy, OtherStreamsKeptAndTheNamedOneEmptied)
{
    for (int shift : {9, 12}) {
        SCOPED_TRACE(shift);
        TCfbBuilder b(shift);
        b.AddStream(u"Workbook", Pattern(9000, 1), 0, true);
        b.AddStream(u"\x05SummaryInformation", Pattern(700, 2), 0, true);
        const int sub = b.AddStorage(u"_VBA_PROJECT_CUR");
        b.AddStream(u"VBA", Pattern(5000, 3), sub, true);
        b.AddStream(u"PROJECT", Pattern(300, 4), sub);
        b.Layout();
        const TBytes file = b.Bytes();
        // Names compare ignoring case, as the reader finds them.
        const TBytes copy = Copy(file, u"WORKBOOK");
        ExpectClearedCopy(file, copy, u"Workbook");
        // Nothing of the old workbook stream is left in the copy.
        EXPECT_LT(copy.size(), file.size());
    }
}

TEST(Ole2Copy, StreamInTheMiniStreamAndFileWithoutOne)
{
    // A small "Workbook": its mini sectors stay unreferenced; the new stream
    // is in regular sectors.
    TCfbBuilder small;
    small.AddStream(u"Workbook", Pattern(1000, 5));
    small.AddStream(u"Other", Pattern(200, 6));
    small.Layout();
    ExpectClearedCopy(small.Bytes(), Copy(small.Bytes(), u"Workbook"), u"Workbook");

    // No mini stream, several directory sectors.
    TCfbBuilder big;
    big.AddStream(u"Workbook", Pattern(5000, 7));
    for (int i = 0; i < 12; ++i)
        big.AddStream(u"S" + std::u16string(1, static_cast<char16_t>(u'a' + i)), Pattern(4096 + static_cast<size_t>(i), 8));
    big.Layout();
    ExpectClearedCopy(big.Bytes(), Copy(big.Bytes(), u"Workbook"), u"Workbook");
}

// Header values outside the standard do not size the copy: it is made, and
// written, with the standard cutoff and mini sector shift and the MiniFAT
// the reader took.
TEST(Ole2Copy, NonStandardHeaderValuesDoNotSizeTheCopy)
{
    TCfbBuilder b;
    b.AddStream(u"Workbook", Pattern(9000, 1));
    b.AddStream(u"Small", Pattern(700, 2));
    b.Layout();
    b.SetHeader32(56, 0xFFFFFFFF);
    b.SetHeader16(32, 7);
    b.SetHeader32(64, 0xFFFFFFFF);
    const TBytes file = b.Bytes();
    const TBytes copy = Copy(file, u"Workbook");
    ExpectClearedCopy(file, copy, u"Workbook");
    EXPECT_LT(copy.size(), file.size());
    auto u32At = [&copy](size_t at) { return static_cast<uint32_t>(copy[at] | copy[at + 1] << 8 | copy[at + 2] << 16 | copy[at + 3] << 24); };
    EXPECT_EQ(u32At(56), 4096u);
    EXPECT_EQ(copy[32], 6);
    EXPECT_EQ(u32At(64), 1u);
}

// The cleared stream is the root's own "Workbook"; one inside an embedded
// object's storage is copied as it is.
TEST(Ole2Copy, OnlyTheRootsStreamIsCleared)
{
    TCfbBuilder b;
    const int embedded = b.AddStorage(u"MBD0001");
    b.AddStream(u"Workbook", Pattern(5000, 3), embedded);
    b.AddStream(u"Workbook", Pattern(6000, 4));
    b.Layout();
    const TBytes file = b.Bytes();
    ExpectClearedCopy(file, Copy(file, u"Workbook"), u"Workbook");
}

TEST(Ole2Copy, MoreThan109FatSectorsNeedADifat)
{
    // A workbook stream of 7.5 MB needs more FAT sectors than the header
    // lists; with the small summary stream emptied the copy keeps it.
    TCfbBuilder b;
    b.AddStream(u"Workbook", Pattern(7500 * 1024, 9));
    b.AddStream(u"\x05SummaryInformation", Pattern(400, 4));
    b.Layout();
    const TBytes file = b.Bytes();
    const TBytes copy = Copy(file, u"\x05SummaryInformation");
    const uint32_t fatCount = copy[44] | (copy[45] << 8);
    const uint32_t difatCount = copy[72] | (copy[73] << 8);
    EXPECT_GT(fatCount, 109u);
    EXPECT_EQ(difatCount, (fatCount - 109 + 126) / 127);
    ExpectClearedCopy(file, copy, u"\x05SummaryInformation");
}

TEST(Ole2Copy, MissingStreamAndSharedChains)
{
    TCfbBuilder b;
    b.AddStream(u"Workbook", Pattern(5000, 1));
    b.AddStream(u"A", Pattern(5000, 2));
    const int sub = b.AddStorage(u"Sub");
    (void)sub;
    b.Layout();
    const TBytes file = b.Bytes();
    for (std::u16string_view name : {u"Missing", u"Sub"}) {
        try {
            Copy(file, name);
            ADD_FAILURE() << "copied";
        } catch (const EZuraVezXlsAdapterException& e) {
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), 12);
        }
    }
}

// A stream whose chain is damaged costs that stream alone: it is kept empty
// in the copy, with a report, and the other streams read as before.
TEST(Ole2Copy, AStreamWithADamagedChainIsLeftOutAndReported)
{
    struct TCase {
        const char* Damage;
        std::function<void(TCfbBuilder&, int a, int c)> Apply;
    };
    const TCase cases[] = {
        // Two entries on one chain would double the copy.
        {"shares another stream's chain",
         [](TCfbBuilder& b, int a, int c) {
             b.entries[static_cast<size_t>(c)].start = b.entries[static_cast<size_t>(a)].start;
         }},
        {"loops back to its first sector",
         [](TCfbBuilder& b, int, int c) {
             const std::vector<uint32_t> chain = b.ChainOf(b.entries[static_cast<size_t>(c)].start);
             b.fat[chain[5]] = chain[0];
         }},
        {"runs into a sector past the file's end",
         [](TCfbBuilder& b, int, int c) {
             const std::vector<uint32_t> chain = b.ChainOf(b.entries[static_cast<size_t>(c)].start);
             b.fat[chain[3]] = static_cast<uint32_t>(b.sectors.size() + 5);
         }},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Damage);
        TCfbBuilder b;
        b.AddStream(u"Workbook", Pattern(5000, 1));
        const int a = b.AddStream(u"A", Pattern(5000, 2));
        const int c = b.AddStream(u"C", Pattern(5000, 3));
        b.AddStream(u"\x05SummaryInformation", Pattern(4500, 4));
        b.Layout();
        k.Apply(b, a, c);
        zv::test::TReportCollector reports;
        const TBytes copy = Copy(b.Bytes(), u"Workbook");
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
        EXPECT_TRUE(reports.Mentions(u"\"C\""));
        std::map<std::u16string, TBytes> kept = Streams(copy);
        EXPECT_EQ(kept[u"A"], Pattern(5000, 2));
        EXPECT_EQ(kept[u"\x05SummaryInformation"], Pattern(4500, 4));
        ASSERT_TRUE(kept.count(u"C"));
        EXPECT_TRUE(kept[u"C"].empty());
    }
}

// When the mini stream does not read, the small streams it holds are left
// out, each reported; the regular streams stay.
TEST(Ole2Copy, ADamagedMiniStreamCostsOnlyTheSmallStreams)
{
    struct TCase {
        const char* Damage;
        std::function<void(TCfbBuilder&)> Apply;
    };
    const TCase cases[] = {
        {"mini stream loops",
         [](TCfbBuilder& b) {
             const std::vector<uint32_t> chain = b.ChainOf(b.entries[0].start);
             b.fat[chain[1]] = chain[0];
         }},
        {"mini stream runs past the file's end",
         [](TCfbBuilder& b) { b.fat[b.ChainOf(b.entries[0].start)[1]] = static_cast<uint32_t>(b.sectors.size() + 5); }},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Damage);
        TCfbBuilder b;
        b.AddStream(u"Workbook", Pattern(5000, 1));
        b.AddStream(u"A", Pattern(5000, 2));
        b.AddStream(u"\x05SummaryInformation", Pattern(700, 4));
        b.AddStream(u"\x05DocumentSummaryInformation", Pattern(900, 5));
        b.Layout();
        k.Apply(b);
        zv::test::TReportCollector reports;
        const TBytes copy = Copy(b.Bytes(), u"Workbook");
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 3);
        EXPECT_TRUE(reports.Mentions(u"\"\x05SummaryInformation\""));
        EXPECT_TRUE(reports.Mentions(u"\"\x05DocumentSummaryInformation\""));
        std::map<std::u16string, TBytes> kept = Streams(copy);
        EXPECT_EQ(kept[u"A"], Pattern(5000, 2));
        EXPECT_EQ(kept[u"Workbook"], TBytes(4096, 0));
        EXPECT_TRUE(kept[u"\x05SummaryInformation"].empty());
        EXPECT_TRUE(kept[u"\x05DocumentSummaryInformation"].empty());
    }
}

TEST(Ole2Copy, CorpusWorkbooks)
{
    int copied = 0;
    for (const std::string& dir : {zvtest::TestData("biff8"), zvtest::TestData("encrypted")}) {
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (e.path().extension() != ".xls")
                continue;
            SCOPED_TRACE(e.path().string());
            TFileStream source(e.path().string());
            TBytes file(static_cast<size_t>(source.Size()));
            source.Read(file.data(), static_cast<int64_t>(file.size()));
            TMemoryStream s(file);
            TOle2File f(s);
            if (!f.SelectStream(u"Workbook", true))
                continue;
            ExpectClearedCopy(file, f.CopyWithStreamCleared(u"Workbook"), u"Workbook");
            ++copied;
        }
    }
    EXPECT_GE(copied, 40);
}

TEST(Ole2Copy, StorageAloneKeepsItsTreeAndNothingElse)
{
    for (int shift : {9, 12}) {
        SCOPED_TRACE(shift);
        TCfbBuilder b(shift);
        b.AddStream(u"Workbook", Pattern(9000, 1), 0, true);
        b.AddStream(u"\x05SummaryInformation", Pattern(700, 2));
        const int project = b.AddStorage(u"_VBA_PROJECT_CUR");
        b.AddStream(u"PROJECT", Pattern(300, 4), project);
        const int vba = b.AddStorage(u"VBA", project);
        b.AddStream(u"dir", Pattern(5000, 3), vba, true);
        b.AddStream(u"Module1", Pattern(900, 5), vba);
        b.AddStorage(u"Other");
        b.Layout();
        const TBytes file = b.Bytes();
        TMemoryStream s(file);
        TOle2File f(s);
        const TBytes copy = f.CopyStorageAlone(u"_vba_project_cur");
        std::map<std::u16string, TBytes> expected;
        for (auto& [path, bytes] : Streams(file))
            if (path.starts_with(u"_VBA_PROJECT_CUR/"))
                expected[path] = bytes;
        ASSERT_EQ(expected.size(), 3u);
        EXPECT_EQ(Streams(copy), expected);
        // Missing, or a stream of that name: nothing.
        EXPECT_TRUE(f.CopyStorageAlone(u"Missing").empty());
        EXPECT_TRUE(f.CopyStorageAlone(u"Workbook").empty());
        // Storages deeper down are not found from the root.
        EXPECT_TRUE(f.CopyStorageAlone(u"VBA").empty());
    }
}

TEST(Ole2Copy, StorageAloneRefusesALoopedTree)
{
    TCfbBuilder b;
    const int project = b.AddStorage(u"_VBA_PROJECT_CUR");
    const int a = b.AddStream(u"A", Pattern(300, 4), project);
    b.Layout();
    // The storage's child names the storage again.
    b.entries[static_cast<size_t>(a)].left = project;
    TMemoryStream s(b.Bytes());
    TOle2File f(s);
    try {
        f.CopyStorageAlone(u"_VBA_PROJECT_CUR");
        ADD_FAILURE() << "copied";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 4);
    }
}
