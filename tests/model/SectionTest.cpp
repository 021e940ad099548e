/*
 * Checks how BOF records are validated, built for a given editing version or sheet kind, and
 * converted from older formats, and how a section computes its size from its BOF and EOF. BofBody
 * supplies 16-byte bodies whose fields the tests vary one or two at a time, while TTestSection
 * lets the size test set both records without a stream.
 */
#include "model/Section.h"
#include "ModelTestUtil.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

std::vector<uint8_t> TemplateBytes() { return std::vector<uint8_t>(TBOFRecord::Template, TBOFRecord::Template + 16); }

// The build is the word at offset 4 and savedBy the byte at offset 13, the two fields
// LastSavedVersion depends on.
std::vector<uint8_t> BofBody(unsigned version, unsigned type, unsigned build = 0x1FAA, unsigned savedBy = 4)
{
    std::vector<uint8_t> b = Bytes().u16(version).u16(type).u16(build).u16(1997).u32(0).u8(6).u8(savedBy).u16(0).v;
    return b;
}

// Gives the tests a section they can create; loading just takes over the BOF and reads no further
// records.
class TTestSection final : public TBaseSection {
public:
    void LoadFromStream(TBaseRecordLoader&, TRecordPtr<TBOFRecord> bof) override { SetBOF(std::move(bof)); }
};

} // namespace

TEST(BOF, OnlyBiff8VersionsAreRead)
{
    // An error of -1 marks a version that must load. The match is exact, so 0x0601 is refused as
    // well as the lower ones.
    const std::pair<unsigned, int> versions[] = {{0x0600, -1}, {0x0500, 16}, {0x0000, 16}, {0x0601, 16}, {0x0200, 16}};
    for (auto [version, error] : versions) {
        SCOPED_TRACE(version);
        if (error < 0)
            EXPECT_EQ(TBOFRecord::Create(TBOFRecord::RecordId, BofBody(version, 0x10))->BofType(), 0x10);
        else
            ExpectXlsErr([v = version] { TBOFRecord::Create(TBOFRecord::RecordId, BofBody(v, 0x10)); }, error);
    }
    // With one byte there is no whole version word, which counts as a wrong version (16). Four
    // bytes with version 0x0600 pass that check and fail on the length instead (4).
    ExpectXlsErr([] { TBOFRecord::Create(TBOFRecord::RecordId, {0x00}); }, 16);
    ExpectXlsErr([] { TBOFRecord::Create(TBOFRecord::RecordId, {0x00, 0x06, 0x10, 0x00}); }, 4);
}

TEST(BOF, GlobalsBofForTheEditingVersion)
{
    // Last edited version 4 with build -1 yields the template unchanged.
    EXPECT_EQ(TBOFRecord::CreateGlobalsBof(4, -1)->Data, TemplateBytes());

    struct Case {
        int lastEdited, build;
        uint8_t byte9, byte10, byte13;
        unsigned buildWord;
    };
    // A build of -1 leaves the template's 0x1FAA in place. For version 6 the build also decides
    // the marker bytes: 14000 gives 7 in byte 13, 14420 gives 8.
    const Case cases[] = {
        {5, -1, 0x00, 0x01, 6, 0x1FAA},
        {6, 14000, 0xC0, 0x01, 7, 14000},
        {6, 14420, 0x00, 0x02, 8, 14420},
        {7, -1, 0xC0, 0x01, 7, 0x1FAA},
        {3, 9000, 0x00, 0x01, 4, 9000},
    };
    for (const Case& c : cases) {
        // Folds both inputs into one number for the failure message: 6 and 14000 show as 614000.
        SCOPED_TRACE(c.lastEdited * 100000 + c.build);
        auto bof = TBOFRecord::CreateGlobalsBof(c.lastEdited, c.build);
        EXPECT_EQ(bof->Data[9], c.byte9);
        EXPECT_EQ(bof->Data[10], c.byte10);
        EXPECT_EQ(bof->Data[13], c.byte13);
        EXPECT_EQ(bof->GetWord(4), c.buildWord);
        EXPECT_EQ(bof->BofType(), TBOFRecord::TypeGlobals);
    }
}

TEST(BOF, LastSavedVersionTable)
{
    // The build matters for savedBy 8, where 16729 gives 4 and 16730 gives 5. Codes above 8 give 5
    // too.
    const std::tuple<unsigned, unsigned, int> cases[] = {
        {0, 100, 0}, {3, 100, 0}, {4, 100, 1}, {5, 100, 5}, {6, 100, 2}, {7, 100, 3},
        {8, 16729, 4}, {8, 16730, 5}, {9, 100, 5}, {0xFF, 100, 5},
    };
    for (auto [savedBy, build, expected] : cases) {
        auto bof = TBOFRecord::Create(TBOFRecord::RecordId, BofBody(0x0600, 5, build, savedBy));
        EXPECT_EQ(bof->LastSavedVersion(), expected) << savedBy << " " << build;
    }
}

TEST(BOF, SheetBofsAndBofsOfOlderFormats)
{
    // Kinds outside 0 to 3 fall back to the globals type 0x05.
    const std::pair<int, int> kinds[] = {{0, 0x10}, {1, 0x20}, {2, 0x10}, {3, 0x40}, {4, 0x05}, {-1, 0x05}};
    for (auto [kind, type] : kinds)
        EXPECT_EQ(TBOFRecord::CreateSheetBof(kind)->BofType(), type) << kind;
    EXPECT_EQ(TBOFRecord::CreateWorksheetBof()->BofType(), 0x10);

    auto biff5Globals = MakeRecord<TxBaseRecord>(0x0809, Bytes().u16(0x0500).u16(0x0005).u16(0).u16(0).v);
    EXPECT_EQ(TBOFRecord::CreateBofLike(*biff5Globals)->Data, TBOFRecord::CreateGlobalsBof(4, -1)->Data);
    // Four bytes are enough here: the type 0x20 is carried over and the version becomes 0x0600.
    auto biff5Chart = MakeRecord<TxBaseRecord>(0x0809, Bytes().u16(0x0500).u16(0x0020).v);
    auto like = TBOFRecord::CreateBofLike(*biff5Chart);
    EXPECT_EQ(like->BofType(), 0x20);
    EXPECT_EQ(like->GetWord(0), 0x0600);
    // Two bytes hold a version but no type, so there is nothing to convert.
    auto tooShort = MakeRecord<TxBaseRecord>(0x0009, Bytes().u16(0x0002).v);
    ExpectXlsErr([&] { TBOFRecord::CreateBofLike(*tooShort); }, 14);
}

TEST(Section, SizeNeedsBofAndEof)
{
    TTestSection section;
    ExpectXlsErr([&] { section.TotalSize(); }, 29);
    section.SetBOF(TBOFRecord::CreateWorksheetBof());
    ExpectXlsErr([&] { section.TotalSize(); }, 29);
    section.SetEOF(MakeRecord<TEOFRecord>());
    // The BOF takes a 4-byte header and 16 bytes of body, the EOF a header alone.
    EXPECT_EQ(section.TotalSize(), 20 + 4);
    section.SetBOF(TBOFRecord::CreateSheetBof(1));  // replaces and frees the first
    EXPECT_EQ(section.GetBOF()->BofType(), 0x20);
    // Null takes the EOF away again, so the size goes back to being an error.
    section.SetEOF(nullptr);
    ExpectXlsErr([&] { section.TotalSize(); }, 29);
}
