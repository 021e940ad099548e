// The small kept records in their classes: the fields a few of them read or
// set, and where the sort, filter, scenario, query-table and consolidation
// records of a sheet go.
#include "biff/KeptRecords.h"
#include "biff/MiscRecords.h"
#include "model/ExternalLinkRecords.h"
#include "model/ProtectionRecords.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zv;
using namespace zv::test;

namespace {

TRecordPtr<TxBaseRecord> Create(int32_t id, const std::vector<uint8_t>& body)
{
    // The null record stands for a body that no CONTINUE record follows.
    TRecordPtr<TContinueRecord> none;
    return CreateMiscRecord(id, body, none);
}

// The record of that id, which must be of class T.
template <class T>
TRecordPtr<T> CreateAs(int32_t id, const std::vector<uint8_t>& body)
{
    TRecordPtr<TxBaseRecord> record = Create(id, body);
    // The class is checked before ownership moves, since the static cast below checks nothing
    // itself. A wrong class ends the test with an exception instead of a pointer of the wrong
    // type.
    if (!dynamic_cast<T*>(record.get()))
        throw std::runtime_error("record of another class");
    return StaticRecordCast<T>(std::move(record));
}

Bytes& Pad(Bytes& b, size_t n)
{
    // The zeros are appended to the caller's object and the same object is returned, so a named
    // body grows in place. Callers that return the result by value get a copy.
    for (size_t i = 0; i < n; ++i)
        b.u8(0);
    return b;
}

Bytes Zeros(size_t n)
{
    Bytes b;
    return Pad(b, n);
}

// A frame header with the id.
Bytes Frt(unsigned id)
{
    // The header is 12 bytes: the 2-byte id and ten zeros. The fields of such records therefore
    // start at offset 12.
    Bytes b;
    b.u16(id);
    return Pad(b, 10);
}

} // namespace

TEST(MiscRecords, EachIdGetsItsClassAndClonesKeepIt)
{
    // Ids 0x1002 and 0x089D appear twice, once for their own class and once for the chart base
    // class, because both casts must succeed. The checks take the base type, so the same function
    // serves the record and its clone.
    const struct {
        int32_t Id;
        bool (*IsClass)(const TBaseRecord*);
    } cases[] = {
        {0x0050, [](const TBaseRecord* r) { return dynamic_cast<const TDConRecord*>(r) != nullptr; }},
        {0x0090, [](const TBaseRecord* r) { return dynamic_cast<const TSortRecord*>(r) != nullptr; }},
        {0x009A, [](const TBaseRecord* r) { return dynamic_cast<const TFnGroupRecord*>(r) != nullptr; }},
        {0x0898, [](const TBaseRecord* r) { return dynamic_cast<const TFnGroupRecord*>(r) != nullptr; }},
        {0x00AE, [](const TBaseRecord* r) { return dynamic_cast<const TScenManRecord*>(r) != nullptr; }},
        {0x01AD, [](const TBaseRecord* r) { return dynamic_cast<const TQSIRecord*>(r) != nullptr; }},
        {0x0872, [](const TBaseRecord* r) { return dynamic_cast<const TFeat1112Record*>(r) != nullptr; }},
        {0x0878, [](const TBaseRecord* r) { return dynamic_cast<const TFeat1112Record*>(r) != nullptr; }},
        {0x0886, [](const TBaseRecord* r) { return dynamic_cast<const TMetaDataRecord*>(r) != nullptr; }},
        {0x089A, [](const TBaseRecord* r) { return dynamic_cast<const TMTRSettingsRecord*>(r) != nullptr; }},
        {0x005C, [](const TBaseRecord* r) { return dynamic_cast<const TWriteAccessRecord*>(r) != nullptr; }},
        {0x0097, [](const TBaseRecord* r) { return dynamic_cast<const TSyncRecord*>(r) != nullptr; }},
        {0x01AA, [](const TBaseRecord* r) { return dynamic_cast<const TUserSViewBeginRecord*>(r) != nullptr; }},
        {0x01AB, [](const TBaseRecord* r) { return dynamic_cast<const TUserSViewEndRecord*>(r) != nullptr; }},
        {0x0012, [](const TBaseRecord* r) { return dynamic_cast<const TProtectRecord*>(r) != nullptr; }},
        {0x004D, [](const TBaseRecord* r) { return dynamic_cast<const TPlsRecord*>(r) != nullptr; }},
        {0x01BC, [](const TBaseRecord* r) { return dynamic_cast<const TProt4RevPassRecord*>(r) != nullptr; }},
        {0x0013, [](const TBaseRecord* r) { return dynamic_cast<const TPasswordRecord*>(r) != nullptr; }},
        {0x005B, [](const TBaseRecord* r) { return dynamic_cast<const TFileSharingRecord*>(r) != nullptr; }},
        // The records of chart substreams.
        {0x1002, [](const TBaseRecord* r) { return dynamic_cast<const TChartChartRecord*>(r) != nullptr; }},
        {0x1002, [](const TBaseRecord* r) { return dynamic_cast<const TxChartBaseRecord*>(r) != nullptr; }},
        {0x089D, [](const TBaseRecord* r) { return dynamic_cast<const TCrtLayout12Record*>(r) != nullptr; }},
        {0x089D, [](const TBaseRecord* r) { return dynamic_cast<const TxChartBaseRecord*>(r) != nullptr; }},
        {0x089E, [](const TBaseRecord* r) { return dynamic_cast<const TCrtMlFrtRecord*>(r) != nullptr; }},
        {0x08A7, [](const TBaseRecord* r) { return dynamic_cast<const TCrtLayout12ARecord*>(r) != nullptr; }},
        {0x1001, [](const TBaseRecord* r) { return dynamic_cast<const TxChartBaseRecord*>(r) != nullptr; }},
        {0x1051, [](const TBaseRecord* r) { return dynamic_cast<const TxChartBaseRecord*>(r) != nullptr; }},
        // Chart records with classes of their own keep them.
        {0x105C, [](const TBaseRecord* r) { return dynamic_cast<const TClrtClientRecord*>(r) != nullptr; }},
        {0x0023, [](const TBaseRecord* r) { return dynamic_cast<const TExternNameRecord*>(r) != nullptr; }},
        {0x0223, [](const TBaseRecord* r) { return dynamic_cast<const TExternNameRecord*>(r) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        // The same four bytes go to every class, although several of them have longer layouts.
        // Creating a record must accept a short body and keep it unchanged.
        TRecordPtr<TxBaseRecord> record = Create(c.Id, {1, 2, 3, 4});
        EXPECT_TRUE(c.IsClass(record.get()));
        EXPECT_EQ(record->GetId(), c.Id);
        // The copy is made through the base pointer, so a class that did not override Clone would
        // come back as its base and fail the second check.
        TRecordPtr<TBaseRecord> copy = record->Clone();
        EXPECT_TRUE(c.IsClass(copy.get()));
        EXPECT_EQ(static_cast<TxBaseRecord&>(*copy).Data, record->Data);
    }
    // An id without a class of its own stays a plain kept record (below
    // the chart ids, which have a base class of their own).
    for (int32_t id : {0x0777, 0x1000}) {
        const auto plain = Create(id, {});
        const TBaseRecord* raw = plain.get();
        // typeid compares the exact class. A dynamic_cast would also accept a derived one and so
        // could not show that the record is plain.
        EXPECT_EQ(typeid(*raw), typeid(TxBaseRecord));
    }
}

TEST(MiscRecords, CalculationThreads)
{
    // Read with a count of 0: the record reports 1 when enabled and set by
    // the user.
    Bytes stored = Frt(0x089A);
    // After the 12-byte header come three 4-byte fields: enabled, set by the user, and the count.
    stored.u32(1).u32(1).u32(0);
    EXPECT_EQ(CreateAs<TMTRSettingsRecord>(0x089A, stored.v)->GetCalcThreadCount(), 1);

    // 1025 is cut to the limit of 1024. A set 0 must read back as 0, so it cannot be stored as
    // both flags on with a count of 0, which reads as 1 above. -1 is also what a default record
    // reports.
    const struct {
        int32_t Set, Get;
    } cases[] = {{1025, 1024}, {0, 0}, {-1, -1}, {4, 4}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Set);
        TRecordPtr<TMTRSettingsRecord> r = TMTRSettingsRecord::CreateDefault();
        r->SetCalcThreadCount(c.Set);
        EXPECT_EQ(r->GetCalcThreadCount(), c.Get);
        // Whatever value is set, the body keeps its full layout: 12 bytes of header and three
        // 4-byte fields.
        EXPECT_EQ(r->GetDataSize(), 24);
        EXPECT_EQ(r->GetWord(0), 0x089A);
    }
    EXPECT_EQ(TMTRSettingsRecord::CreateDefault()->GetCalcThreadCount(), -1);
    // A body too short for the fields reads as single-threaded.
    EXPECT_EQ(CreateAs<TMTRSettingsRecord>(0x089A, {0x9A, 0x08})->GetCalcThreadCount(), 0);
}

TEST(MiscRecords, WorkbookFlagsAndIdentifiers)
{
    TRecordPtr<TBookBoolRecord> book = TBookBoolRecord::CreateDefault();
    EXPECT_TRUE(book->GetSaveExternalLinkValues());
    book->SetUpdateLinks(2);
    EXPECT_EQ(book->GetUpdateLinks(), 2);
    book->SetUpdateLinks(3);  // not a mode: unchanged
    // The mode lies from bit 5 on, so mode 2 gives 2 << 5 = 0x40. The rejected 3 would have given
    // 0x60.
    EXPECT_EQ(book->GetWord(0), 0x0040);
    book->SetSaveExternalLinkValues(false);
    book->SetOption(0x0100, false);
    // Both calls pass false and both set a bit: 0x0001 means that link values are not saved, and
    // 0x0100 is inverted in the same way. With the mode that makes 0x0040 + 0x0001 + 0x0100 =
    // 0x0141.
    EXPECT_EQ(book->GetWord(0), 0x0141);
    EXPECT_FALSE(book->GetSaveExternalLinkValues());

    TRecordPtr<TCompressPicturesRecord> pictures = TCompressPicturesRecord::CreateDefault();
    EXPECT_TRUE(pictures->GetValue());
    EXPECT_EQ(pictures->GetDataSize(), 16);
    // The value follows the 12-byte header, which makes the body 16 bytes long.
    EXPECT_EQ(pictures->GetByte(12), 1);
    TRecordPtr<TForceFullCalculationRecord> full = TForceFullCalculationRecord::CreateDefault();
    EXPECT_FALSE(full->GetValue());
    full->SetValue(true);
    EXPECT_TRUE(full->GetValue());
    TRecordPtr<TCompat12Record> compat = TCompat12Record::CreateDefault();
    EXPECT_TRUE(compat->GetCheckCompatibility());
    compat->SetCheckCompatibility(false);
    // The stored field means "do not check", so switching the check off writes 1.
    EXPECT_EQ(compat->GetCardinal(12), 1);

    TRecordPtr<TRecalcIdRecord> recalc = TRecalcIdRecord::CreateWithId(191029);
    EXPECT_EQ(recalc->GetWord(0), 0x01C1);
    EXPECT_EQ(recalc->GetCalcId(), 191029u);
    // A body of one byte has no room for the number. Setting it extends the body to the full 8
    // bytes and writes the record id at its start again.
    auto shortOne = CreateAs<TRecalcIdRecord>(0x01C1, {0xC1});
    shortOne->SetCalcId(7);
    EXPECT_EQ(shortOne->GetDataSize(), 8);
    EXPECT_EQ(shortOne->GetWord(0), 0x01C1);

    const auto sync = CreateAs<TSyncRecord>(0x0097, Bytes().u16(12).u16(3).v);
    EXPECT_EQ(sync->SyncRow, 12);
    EXPECT_EQ(sync->SyncCol, 3);
    // Row first, then column, each as two bytes with the low byte first.
    EXPECT_EQ(TSyncRecord::Create(5, 2)->Data, (std::vector<uint8_t>{5, 0, 2, 0}));
}

TEST(MiscRecords, CustomViewGuid)
{
    Bytes guid;
    for (uint8_t b = 1; b <= 16; ++b)
        guid.u8(b);
    Bytes longer = guid;
    // 48 more bytes make a body of 64; the GUID is still its first 16 bytes, and what follows must
    // not change it.
    Pad(longer, 48);
    // Sixteen bytes are just enough for a GUID. At 15 none of the bytes are used, so a partial
    // GUID is never returned.
    const struct {
        Bytes Body;
        std::array<uint8_t, 16> Guid;
    } cases[] = {
        {longer, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {guid, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {Zeros(15), {}},  // too short for a GUID: zeros
        {Bytes(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body.v.size());
        EXPECT_EQ(CreateAs<TUserSViewBeginRecord>(0x01AA, c.Body.v)->GetGuid(), c.Guid);
    }
}

TEST(MiscRecords, UserNameOfWriteAccess)
{
    TRecordPtr<TWriteAccessRecord> access = TWriteAccessRecord::CreateEmpty();
    // Forty characters, nine more than the 31 that are kept.
    const std::u16string forty = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    access->SetUserName(forty);
    EXPECT_EQ(access->GetUserName(), forty.substr(0, 31));
    EXPECT_EQ(access->GetDataSize(), 112);
    // The text starts at offset 3, after the 2-byte count and the option byte, and takes one byte
    // per character. The 31 letters end at offset 33, and blanks fill the rest up to 112.
    for (int32_t at = 3 + 31; at < 112; ++at)
        EXPECT_EQ(access->GetByte(at), 0x20) << at;
    // One character above 0xFF switches the whole name to 16-bit characters, and the option byte
    // at offset 2 becomes 1. The shorter name must also replace the long one without leaving any
    // of it behind.
    access->SetUserName(u"J\u00f6rg \u4e2d");
    EXPECT_EQ(access->GetUserName(), u"J\u00f6rg \u4e2d");
    EXPECT_EQ(access->GetByte(2), 1);
    // A count past the body reads as no name.
    EXPECT_EQ(CreateAs<TWriteAccessRecord>(0x005C, Bytes().u16(50).u8(0).chars8("ab").v)->GetUserName(), u"");
}

TEST(MiscRecords, FilterSortAndScenarioFields)
{
    // The field at offset 40 with all bits set marks the filter of a view, and the 16 bytes of the
    // view's id follow it at offset 44.
    Bytes viewFilter = Zeros(40);
    viewFilter.u32(0xFFFFFFFF);
    for (int i = 0; i < 16; ++i)
        viewFilter.u8(i + 1);
    const auto filter = CreateAs<TAutoFilter12Record>(0x087E, viewFilter.v);
    EXPECT_TRUE(filter->IsViewFilter());
    EXPECT_EQ(filter->GetViewId()[15], 16);
    EXPECT_FALSE(CreateAs<TAutoFilter12Record>(0x087E, Zeros(44).v)->IsViewFilter());

    // 0x0015 has bits 0, 2 and 4 set: sort by columns, second key descending, case-sensitive. Bit
    // 1, for the first key, is clear. The next three bytes are the lengths of the key names, and
    // the two that are not 0 give the key count.
    const auto sort = CreateAs<TSortRecord>(0x0090, Bytes().u16(0x0015).u8(2).u8(0).u8(1).v);
    EXPECT_TRUE(sort->GetByColumns());
    EXPECT_TRUE(sort->GetDescending(2));
    EXPECT_FALSE(sort->GetDescending(1));
    EXPECT_TRUE(sort->GetCaseSensitive());
    EXPECT_EQ(sort->GetKeyCount(), 2);
    // The kind lies from bit 3 of the word after the header: 0x0028 >> 3 = 5.
    EXPECT_EQ(CreateAs<TSortDataRecord>(0x0895, Frt(0x0895).u16(0x0028).v)->GetSortKind(), 5);

    const auto man = CreateAs<TScenManRecord>(0x00AE, Bytes().u16(2).u16(1).u16(0).v);
    EXPECT_EQ(man->GetScenarioCount(), 2);
    EXPECT_EQ(man->GetCurrent(), 1);

    for (int32_t id : {0x00CD, 0x00DC, 0x01AD, 0x0802, 0x0807, 0x080A, 0x0864, 0x0895})
        EXPECT_TRUE(IsQueryTableRecordId(id)) << id;
    // 0x0801 and 0x0808 lie next to accepted ids, so the test has to go by single ids and not by
    // one range from 0x0800 on.
    for (int32_t id : {0x0801, 0x0808, 0x00AE, 0x0090})
        EXPECT_FALSE(IsQueryTableRecordId(id)) << id;
}

TEST(MiscRecords, SheetDataRecordsReachTheirHolders)
{
    Stream s;
    // The records of the different holders follow each other in one stream, so each must be placed
    // by its id and, for SORTDATA and AUTOFILTER12, by its content.
    s.rec(0x0090, Bytes().u16(0).u8(1).u8(0).u8(0).chars8("A"))
        .rec(0x0895, Frt(0x0895).u16(0))
        .rec(0x009B, Bytes())
        .rec(0x00AE, Bytes().u16(1).u16(0).u16(0))
        .rec(0x00AF, Bytes().u16(0).u16(0))
        .rec(0x01AD, Zeros(20))
        .rec(0x0803, Zeros(4))
        .rec(0x0895, Frt(0x0895).u16(0))
        .rec(0x0050, Zeros(8))
        .rec(0x0051, Zeros(8))
        .rec(0x0874, Zeros(4));
    // AUTOFILTER12: the sheet's own filter (a view id of zeros), a custom
    // view's the sheet does not have (dropped), a table's (no view).
    Bytes sheetFilter = Zeros(40);
    // Forty bytes, the marker and a 16-byte id make 60 bytes. All three filter bodies have this
    // length, so only the marker and the id tell them apart.
    sheetFilter.u32(0xFFFFFFFF);
    Pad(sheetFilter, 16);
    Bytes lostViewFilter = Zeros(40);
    lostViewFilter.u32(0xFFFFFFFF).u8(7);
    Pad(lostViewFilter, 15);
    s.rec(0x087E, sheetFilter).rec(0x087E, lostViewFilter).rec(0x087E, Zeros(60));
    auto book = LoadBiff8Stream(BuildWorkbook(Stream(), {{"S", 0x10, s}}));
    const TSheet& sheet = *book->Sheets->GetSheet(0);
    // The holders are pointers that may be null, so the test stops here before using one that was
    // not made.
    ASSERT_TRUE(sheet.SortAndFilter && sheet.Scenarios && sheet.QueryTables && sheet.DConn);
    EXPECT_NE(dynamic_cast<const TSortRecord*>(sheet.SortAndFilter->Sort.get()), nullptr);
    EXPECT_NE(sheet.SortAndFilter->SortData, nullptr);
    EXPECT_TRUE(sheet.SortAndFilter->FilterMode);
    EXPECT_NE(sheet.SortAndFilter->DropDownObjIds, nullptr);
    EXPECT_NE(dynamic_cast<const TScenManRecord*>(sheet.Scenarios->ScenMan.get()), nullptr);
    EXPECT_EQ(sheet.Scenarios->Records.Count(), 1);
    // A SORTDATA of the sheet's sort (kind 0) is the sort holder's, also
    // after a query table.
    EXPECT_EQ(sheet.QueryTables->CountQueryTables(), 1);
    // These are the 0x01AD record, which starts the query table, and the 0x0803 record. The
    // SORTDATA after them is not counted.
    EXPECT_EQ(sheet.QueryTables->Records.Count(), 2);
    EXPECT_NE(sheet.DConn->DCon, nullptr);
    // The 0x0050 record has a field of its own in the holder; only the 0x0051 record is in the
    // list.
    EXPECT_EQ(sheet.DConn->Records.Count(), 1);
    ASSERT_EQ(sheet.AutoFilter->Filters.Count(), 1);
    const auto* own = dynamic_cast<const TAutoFilter12Record*>(sheet.AutoFilter->Filters[0]);
    EXPECT_TRUE(own && own->IsViewFilter());
    ASSERT_TRUE(sheet.TableFeatureRecords);
    ASSERT_EQ(sheet.TableFeatureRecords->Count(), 1);
    EXPECT_EQ(sheet.TableFeatureRecords->GetItem(0)->GetId(), 0x087E);
    // No record was left over for the general list, and the dropped filter of the unknown view did
    // not end up there either.
    EXPECT_FALSE(sheet.OtherRecords && sheet.OtherRecords->Count() > 0);

    // A copy of the sheet has its own holders.
    TSheetInfo info(-1, -1, -1, book->Globals.get(), book->Globals.get(), nullptr, nullptr, false);
    std::unique_ptr<TSheet> copy = sheet.Clone(info);
    ASSERT_TRUE(copy->QueryTables && copy->SortAndFilter);
    EXPECT_EQ(copy->QueryTables->Records.Count(), 2);
    // The clone has a sort record of its own at another address, so changing or deleting one sheet
    // leaves the other's record alone.
    EXPECT_NE(copy->SortAndFilter->Sort.get(), sheet.SortAndFilter->Sort.get());
    EXPECT_NE(dynamic_cast<const TSortRecord*>(copy->SortAndFilter->Sort.get()), nullptr);
}

TEST(MiscRecords, MergedRangesGoOnInContinueRecords)
{
    Stream s;
    // The count of 2 covers both records, but the first body holds only one range; the second
    // fills the whole CONTINUE body. Each range is stored as first row, last row, first column,
    // last column.
    s.rec(0x00E5, Bytes().u16(2).u16(0).u16(1).u16(0).u16(2)).rec(0x003C, Bytes().u16(5).u16(5).u16(3).u16(4));
    auto book = LoadBiff8Stream(BuildWorkbook(Stream(), {{"S", 0x10, s}}));
    const TMergedCellList& merged = *book->Sheets->GetSheet(0)->MergedCells;
    ASSERT_EQ(merged.Count(), 2);
    // A1:C2 and D6:E6 (0-based rows and columns).
    const TMergedCell& first = merged.GetItem(0);
    const TMergedCell& second = merged.GetItem(1);
    // The fields are compared as first row, first column, last row, last column, which is not the
    // stored order: the stored 0, 1, 0, 2 becomes 0, 0, 1, 2.
    EXPECT_EQ(std::vector<int32_t>({first.FirstRow, first.FirstCol, first.LastRow, first.LastCol}),
              std::vector<int32_t>({0, 0, 1, 2}));
    EXPECT_EQ(std::vector<int32_t>({second.FirstRow, second.FirstCol, second.LastRow, second.LastCol}),
              std::vector<int32_t>({5, 3, 5, 4}));
}

// A sheet keeps one background picture, the last BITMAP, at its own place
// among the records kept as read; a substream inside the sheet stays whole
// and in order, whatever BITMAP records come around it.
TEST(MiscRecords, TheLastBitmapStaysInPlaceAmongTheKeptRecords)
{
    // The size is that of the whole body: an 8-byte header, whose last field is the number of
    // bytes after it, and the zeros. A size of 20 gives a field of 12 and 12 zeros.
    auto bitmap = [](size_t size) { return Pad(Bytes().u16(9).u16(1).u32(static_cast<uint32_t>(size - 8)), size - 8); };
    Stream s;
    // The bitmaps have the sizes 20, 28, 24 and 16, all different, so the size of the one that is
    // kept tells which it was.
    s.rec(0x7771, Zeros(2)).rec(0x00E9, bitmap(20)).rec(0x7772, Zeros(2));
    // The BOF and EOF of the inner substream are kept as records too. Its EOF ends only that
    // substream, so the records after it still belong to the sheet.
    s.rec(0x0809, BofBody(0x20)).rec(0x1033, Bytes()).rec(0x00E9, bitmap(28)).rec(0x1034, Bytes()).rec(0x000A, Bytes());
    s.rec(0x00E9, bitmap(24)).rec(0x7773, Zeros(2)).rec(0x00E9, bitmap(16)).rec(0x7774, Zeros(2));
    auto book = LoadBiff8Stream(BuildWorkbook(Stream(), {{"S", 0x10, s}}));
    const TMiscRecordList* kept = book->Sheets->GetSheet(0)->OtherRecords.get();
    ASSERT_TRUE(kept);
    std::vector<int> ids;
    std::vector<int64_t> bitmapSizes;
    for (int32_t i = 0; i < kept->Count(); ++i) {
        ids.push_back(kept->GetItem(i)->GetId());
        if (ids.back() == 0x00E9)
            bitmapSizes.push_back(kept->GetItem(i)->TotalSize());
    }
    // The picture stands between 0x7773 and 0x7774, where the last BITMAP was read. Replacing the
    // first one in place would have put it after 0x7771.
    EXPECT_EQ(ids, (std::vector<int>{0x7771, 0x7772, 0x0809, 0x1033, 0x1034, 0x000A, 0x7773, 0x00E9, 0x7774}));
    // The total size includes the 4-byte record header, and 16 is the body of the last BITMAP.
    EXPECT_EQ(bitmapSizes, std::vector<int64_t>{4 + 16});
}
