// The OPT record as a class: decoded once, edited with its header and body
// kept in step, hyperlinks written as the HLINK reader reads them, and every
// OPT record of the corpus written back byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "EscherTestSupport.h"
#include "CorpusOptRecords.h"
#include "TestData.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/EscherCaches.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using test::ByteVec;
using test::Cat;
using test::Entry;
using test::Put16;
using test::Put32;

std::unique_ptr<TEscherOPTRecord> Load(const ByteVec& body, int32_t count, TEscherDwgGroupCache* group = nullptr)
{
    auto opt = std::make_unique<TEscherOPTRecord>(
        MakeEscherHeader((int64_t{count} << 4) | 3, 0xF00B, static_cast<int64_t>(body.size())), nullptr, nullptr,
        group);
    opt->LoadBytes(body);
    opt->AfterLoad();
    return opt;
}

// Header, body and table agree after every change.
void ExpectConsistent(const TEscherOPTRecord& opt)
{
    EXPECT_EQ(opt.GetInstance(), opt.Count());
    EXPECT_EQ(opt.Length, static_cast<int32_t>(opt.GetData().size()));
    EXPECT_EQ(opt.Loaded, opt.Length);
    const TBytes built = opt.BuildData();
    EXPECT_EQ(TBytes(opt.GetData().begin(), opt.GetData().end()), built);
    const TShapeOptions again = TShapeOptions::Decode(built, opt.Count());
    EXPECT_EQ(again.Count(), opt.Count());
}

TEST(OptRecord, DecodesOnceAndKeepsItsBytes)
{
    const ByteVec name = {'a', 0, 'b', 0, 0, 0};
    const ByteVec body = Cat({Entry(0x4104, 2), Entry(0x0181, 0x08000050), Entry(0xC380, 6), name});
    auto opt = Load(body, 3);
    EXPECT_EQ(opt->Count(), 3);
    EXPECT_EQ(opt->GetString(896), u"ab");
    EXPECT_EQ(opt->HasBlipRef(), std::optional<bool>(true));
    EXPECT_EQ(opt->BlipProps(), std::vector<uint16_t>{260});
    EXPECT_EQ(opt->GetPictureStoreIndex(), 2);
    // No blip store: the reference reads as no entry, not as a failure.
    EXPECT_EQ(opt->GetBSE(260), nullptr);
    EXPECT_EQ(opt->BuildData(), body);
    // The complex string keeps its blip flag when written again.
    EXPECT_EQ(opt->BuildData()[12], 0x80);
    EXPECT_EQ(opt->BuildData()[13], 0xC3);

    auto empty = Load({}, 0);
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_FALSE(empty->HasBlipRef().has_value());
    EXPECT_EQ(empty->GetPictureStoreIndex(), -1);
    EXPECT_EQ(empty->GetPictureType(), TXlsImgType::Unknown);
}

TEST(OptRecord, SizeBookkeepingFollowsEveryChange)
{
    auto opt = Load(Entry(0x0181, 0x0800000A), 1);
    const uint16_t pre = opt->Pre;
    const int32_t length = opt->Length;
    opt->SetNumber(TShapeOptions::LineWidth, 12700);
    EXPECT_EQ(opt->Pre, pre + 16);
    EXPECT_EQ(opt->Length, length + 6);
    ExpectConsistent(*opt);
    opt->Remove(TShapeOptions::LineWidth);
    EXPECT_EQ(opt->Pre, pre);
    EXPECT_EQ(opt->Length, length);
    ExpectConsistent(*opt);

    // A value equal to the default removes the id; without a default it stays.
    opt->SetNumber(459, 9525, 9525u);
    EXPECT_FALSE(opt->Has(459));
    opt->SetNumberAlways(459, 9525);
    EXPECT_EQ(opt->GetUInt(459, 0), 9525u);
    opt->SetFixed(386, 1.0, 0.5);
    EXPECT_EQ(opt->GetUInt(386, 0), 0x8000u);
    opt->SetFixed(386, 1.0, 1.0);
    EXPECT_FALSE(opt->Has(386));

    // Strings: text plus NUL; an empty text removes; complex data in id order.
    opt->SetString(896, u"Shape 1");
    EXPECT_EQ(opt->EntrySize(896), 6 + 16);
    opt->SetString(897, u"alt");
    EXPECT_EQ(opt->GetString(896), u"Shape 1");
    EXPECT_EQ(opt->GetString(897), u"alt");
    ExpectConsistent(*opt);
    opt->SetString(896, u"");
    EXPECT_FALSE(opt->Has(896));
    EXPECT_EQ(opt->EntrySize(896), 0);
    opt->SetString(780, u"\u00e9t\u00e9");
    EXPECT_EQ(opt->GetString(780), u"\u00e9t\u00e9");
    EXPECT_EQ(opt->GetComplex(780)->size(), 6u);
    opt->RemoveRange(700, 900);
    EXPECT_EQ(opt->Count(), 2);  // fillColor and lineWidth
    ExpectConsistent(*opt);
}

TEST(OptRecord, BitGroups)
{
    struct Case {
        uint32_t before;
        uint16_t mask;
        bool value;
        uint32_t after;
    };
    // Use bits are always set; value bits set or cleared.
    const Case cases[] = {
        {0, 0x02, true, 0x00020002}, {0, 0x02, false, 0x00020000}, {0x00060006, 0x04, false, 0x00060002},
        {0x00800080, 0x80, false, 0x00800000}, {0x00010001, 0x10, true, 0x00110011},
    };
    for (const Case& c : cases) {
        auto opt = Load(c.before ? Entry(959, c.before) : ByteVec{}, c.before ? 1 : 0);
        opt->SetFlag(959, c.mask, c.value);
        EXPECT_EQ(opt->GetUInt(959, 0), c.after) << std::hex << c.before << " " << c.mask;
        EXPECT_EQ(opt->GetFlag(959, c.mask), c.value);
    }
    auto opt = Load(Entry(319, 0x00060006), 1);
    opt->SetBits(319, ~0x00040004u, false, true);
    EXPECT_EQ(opt->GetUInt(319, 0), 0x00020002u);
    opt->SetBits(319, 0x00800080u, true, false);
    EXPECT_EQ(opt->GetUInt(319, 0), 0x00820082u);
}

// Setting a picture property twice replaced nothing and counted the entry
// twice, so the body could no longer be built: now the second replaces.
TEST(OptRecord, ASecondBlipOfAnIdReplacesTheFirst)
{
    auto opt = Load({}, 0);
    opt->SetBlip(390, 1);
    opt->SetBlip(390, 3);
    EXPECT_EQ(opt->Count(), 1);
    EXPECT_EQ(opt->BlipProps(), std::vector<uint16_t>{390});
    EXPECT_EQ(opt->GetPictureStoreIndex(), 3);
    EXPECT_EQ(opt->HasBlipRef(), std::optional<bool>(true));
    ExpectConsistent(*opt);
    opt->SetBlip(390, 0);
    EXPECT_FALSE(opt->HasPicture());
    EXPECT_EQ(opt->Options().Find(390)->Kind, TShapeOptionKind::EmptyBlip);
    opt->SetBlip(260, 2);
    opt->SetBlip(390, 2);
    EXPECT_THROW(opt->GetPictureStoreIndex(), EZuraVezXlsAdapterException);
}

// Store renumbering patches a reference in place only when the body is
// the table's own encoding; a body read in another order is rebuilt, as a
// plain SetBlip would. Either way both answer alike.
TEST(OptRecord, RenumberedBlipAnswersAsSetBlip)
{
    struct Case {
        const char* name;
        ByteVec body;
        int32_t count;
        bool editFirst;  // a system edit first, so the body is encoded
    };
    const ByteVec ascending = Cat({Entry(0x0181, 5), Entry(0x4104, 7), Entry(0x4186, 9)});
    const ByteVec fileOrder = Cat({Entry(0x4186, 9), Entry(0x0181, 5), Entry(0x4104, 7)});
    const Case cases[] = {
        {"read in ascending order", ascending, 3, false},
        {"read in file order", fileOrder, 3, false},
        {"edited after reading in file order", fileOrder, 3, true},
        {"edited after reading in ascending order", ascending, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto patched = Load(c.body, c.count);
        auto plain = Load(c.body, c.count);
        if (c.editFirst) {
            patched->SetNumber(0x0181, 6);
            plain->SetNumber(0x0181, 6);
        }
        for (const auto& [id, to] : std::vector<std::pair<uint16_t, int32_t>>{{390, 8}, {260, 6}, {390, 2}}) {
            patched->RenumberBlip(id, to);
            plain->SetBlip(id, to);
            EXPECT_EQ(TBytes(patched->GetData().begin(), patched->GetData().end()),
                      TBytes(plain->GetData().begin(), plain->GetData().end()));
            EXPECT_EQ(patched->BlipProps(), plain->BlipProps());
            EXPECT_EQ(patched->Options().Find(id)->Number, static_cast<uint32_t>(to));
            ExpectConsistent(*patched);
        }
        EXPECT_EQ(patched->HasBlipRef(), std::optional<bool>(true));
    }
}

TEST(OptRecord, PicturesAddedToTheStoreOnce)
{
    TEscherDwgGroupCache group;
    TEscherBStoreRecord store(MakeEscherHeader(0x1F, 0xF001, 0), nullptr, nullptr, &group);
    auto opt = Load(Entry(0x4104, 0), 1, &group);
    const ByteVec png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
    ByteVec other = png;
    other.push_back(4);
    EXPECT_EQ(opt->AddPicture(png, TXlsImgType::Png), 1);
    EXPECT_EQ(opt->AddPicture(other, TXlsImgType::Png), 2);
    EXPECT_EQ(opt->AddPicture(png, TXlsImgType::Png), 1);
    EXPECT_EQ(store.GetCount(), 2);
    EXPECT_EQ(store.GetInstance(), 2);
    EXPECT_EQ(store.GetEntry(1)->GetRefCount(), 2u);
    // An empty picture property has nothing to replace.
    EXPECT_THROW(opt->ReplacePicture(1), EZuraVezXlsAdapterException);
    opt->SetBlip(260, 1);
    opt->SetPicture(other, TXlsImgType::Png);
    EXPECT_EQ(opt->GetPictureStoreIndex(), 2);
    EXPECT_EQ(opt->GetBSE(260), store.GetEntry(2));
    EXPECT_EQ(opt->GetPictureType(), TXlsImgType::Png);
    TBytes picture;
    TXlsImgType kind = TXlsImgType::Unknown;
    ASSERT_TRUE(opt->SavePicture(picture, kind));
    EXPECT_EQ(picture, other);
    EXPECT_EQ(kind, TXlsImgType::Png);
    EXPECT_FALSE(Load({}, 0)->SavePicture(picture, kind));
    // No store: a coded error, not a crash.
    auto alone = Load({}, 0);
    EXPECT_THROW(alone->AddPicture(png, TXlsImgType::Png), EZuraVezXlsAdapterException);
}

TEST(OptRecord, HyperlinksReadBackAsWritten)
{
    struct Case {
        std::u16string target, frame;
    };
    const Case cases[] = {
        {u"https://example.com/a?b=1", u""},
        {u"https://example.com/#part", u"_blank"},
        {u"#Sheet2!A1", u""},
        {u"file:///C:\\data\\book.xlsx", u""},
        {u"file:///..\\..\\up.xls#Sheet1!B2", u""},
        {u"file:///C:\\d\u00e9j\u00e0\\x.xls", u""},
        {u"file:///\\\\server\\share\\f.xls", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.target));
        auto opt = Load({}, 0);
        TDrawingHyperlink link;
        link.Target = c.target;
        link.TargetFrame = c.frame;
        opt->SetHyperlink(898, link);
        ExpectConsistent(*opt);
        const TDrawingHyperlink read = TShapeOptionValue::FromBytes(*opt->GetComplex(898)).GetHyperlink();
        std::u16string expected = c.target;
        if (expected.starts_with(u"file:///"))
            expected.erase(0, 8);
        EXPECT_EQ(read.Target, expected);
        EXPECT_EQ(read.TargetFrame, c.frame);
        EXPECT_EQ(opt->GetClickHyperlinkValue().Target, c.target);
        EXPECT_EQ(opt->GetShapeOptions(1)->GetHyperlink(898, {}).Target, c.target);
        opt->SetHyperlink(898, {});
        EXPECT_EQ(opt->Count(), 0);
    }
}

TEST(OptRecord, DamagedRecordsInATreeGiveCodedErrors)
{
    const ByteVec shapes[] = {
        Cat({Entry(0x8380, 100), {'a', 0}}),              // complex data past the body
        Entry(0x0181, 1),                                 // entry table past the body (count 2)
        Cat({Entry(0x8145, 6), {0xFF, 0xFF, 0, 0, 0x10, 0}}),  // array header past the body
    };
    for (const ByteVec& body : shapes) {
        try {
            Load(body, 2);
            ADD_FAILURE() << "loaded";
        } catch (const EZuraVezXlsAdapterException& e) {
            EXPECT_EQ(e.ErrorCode(), XlsErr::EscherLoadError);
        }
    }
    // A blip index past the store is no entry, the load goes on.
    TEscherDwgGroupCache group;
    auto opt = Load(Entry(0x4104, 7), 1, &group);
    EXPECT_EQ(opt->GetBSE(260), nullptr);
    EXPECT_EQ(opt->GetPictureType(), TXlsImgType::Unknown);
}

TEST(OptRecord, TemplatesDecodeAsTheirBodies)
{
    for (int32_t k = 0; k < OptTemplateCount; ++k) {
        const auto kind = static_cast<TOptTemplate>(k);
        const TBytes record = OptTemplateRecord(kind, 1);
        auto opt = TEscherOPTRecord::CreateFromTemplate(kind, 1, nullptr, nullptr, nullptr);
        EXPECT_EQ(opt->Pre, record[0] | (record[1] << 8));
        EXPECT_EQ(TBytes(opt->GetData().begin(), opt->GetData().end()), TBytes(record.begin() + 8, record.end()));
        const bool picture = kind == TOptTemplate::Picture || kind == TOptTemplate::ActiveX ||
                             kind == TOptTemplate::OleObject;
        EXPECT_EQ(opt->HasBlipRef().value_or(false), picture) << k;
        EXPECT_EQ(opt->HasPicture(), picture) << k;
    }
}

// Every OPT record of the corpus's binary workbooks is a TEscherOPTRecord
// of its shape, decodes, and writes back its own body unedited; rebuilt
// from its table it gives the same bytes.
TEST(OptRecord, EveryCorpusRecordWritesBackItsBytes)
{
    int records = 0, rebuiltDiffer = 0;
    test::ForEachCorpusOptRecord([&](TXlsFile&, const TDrawingGroup&, const TEscherRecord& r) {
        ++records;
        const auto* opt = dynamic_cast<const TEscherOPTRecord*>(&r);
        ASSERT_NE(opt, nullptr);
        if (auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(r.Parent)) {
            EXPECT_EQ(shape->Opt, &r);
        }
        EXPECT_EQ(opt->Count(), opt->GetInstance());
        const TBytes stored(opt->GetData().begin(), opt->GetData().end());
        if (opt->BuildData() != stored)
            ++rebuiltDiffer;
        EXPECT_EQ(opt->BuildData(), stored);
    });
    EXPECT_GE(records, 198);
    EXPECT_EQ(rebuiltDiffer, 0);
}

// The property tables of every sheet drawing of the biff8 workbooks agree
// with Apache POI's (drawing/optprops.tsv, made by drawing/OptList.java):
// the same properties with the same flags, numbers and complex lengths, OPT
// by OPT in tree order.
TEST(OptRecord, PropertiesAgreeWithApachePoi)
{
    std::ifstream in(zvtest::TestData("drawing/optprops.tsv"));
    ASSERT_TRUE(in) << "drawing/optprops.tsv";
    std::set<std::string> expected, files;
    for (std::string line; std::getline(in, line);) {
        expected.insert(line);
        files.insert(line.substr(0, line.find('\t')));
    }
    std::set<std::string> actual;
    for (const std::string& name : files) {
        TXlsFile file;
        file.OpenFile(Utf8ToUtf16(zvtest::TestData("biff8/" + name)), FileFormatAutomatic);
        TWorkbook& book = file.Workbook();
        TDrawingGroup group(TDrawingGroup::SheetGroupId, 0);
        group.LoadFromRecords(book.Globals->DrawingGroup);
        for (int32_t i = 0; i < book.Sheets->Count(); ++i) {
            TSheet* sheet = book.Sheets->GetSheet(i);
            if (!sheet->Drawing || sheet->Drawing->Count() == 0)
                continue;
            TEscherDrawingTree tree;
            tree.LoadFromRecords(*sheet->Drawing, group, sheet->IsChart());
            int ordinal = 0;
            ForEachEscherRecord(*tree.Root(), [&](const TEscherRecord& r, int) {
                const auto* opt = dynamic_cast<const TEscherOPTRecord*>(&r);
                if (!opt)
                    return;
                for (const auto& [id, v] : opt->Options().Props()) {
                    const bool complex = v.Kind == TShapeOptionKind::Complex;
                    const bool blip = complex ? v.BlipFlag : v.Kind != TShapeOptionKind::Number;
                    std::ostringstream line;
                    line << name << '\t' << i << '\t' << ordinal << '\t' << id << '\t' << (blip ? "b" : "")
                         << (complex ? "c" : "") << '\t' << (complex ? v.Data.size() : v.Number);
                    actual.insert(line.str());
                }
                ++ordinal;
            });
        }
    }
    std::vector<std::string> missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    for (const std::string& m : missing)
        ADD_FAILURE() << "POI only: " << m;
    // POI's drawing aggregate lists fewer shapes on these sheets, all of
    // them sheets with form-control shapes (type 201); the engine's further
    // OPT records are those of the shapes escherdump lists. Every OPT POI
    // lists agrees. File, sheet: the OPT records only the engine lists.
    const std::map<std::string, std::set<std::string>> onlyEngine = {
        {"calamine__OOM_alloc.xls\t0", {"1", "2", "3", "4", "5", "6"}},
        {"calamine__OOM_alloc.xls\t9", {"1"}},
        {"edr__Test_git_issue321.xls\t0", {"2", "3", "4"}},
        {"poi__34775.xls\t0", {"1"}},
        {"poi__34775.xls\t3", {"1", "2", "3", "4", "5", "6"}},
        {"poi__34775.xls\t6", {"1", "2", "3", "4", "5", "6"}},
        {"poi__WithThreeCharts.xls\t1", {"1"}},
    };
    std::map<std::string, std::set<std::string>> found;
    for (const std::string& e : extra) {
        std::istringstream fields(e);
        std::string file, sheet, ordinal;
        std::getline(fields, file, '\t');
        std::getline(fields, sheet, '\t');
        std::getline(fields, ordinal, '\t');
        found[file + "\t" + sheet].insert(ordinal);
    }
    EXPECT_EQ(found, onlyEngine);
    EXPECT_GE(expected.size(), 1000u);
}

} // namespace
} // namespace zv
