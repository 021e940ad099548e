// Where the pivot-table, query-table and consolidation records of a BIFF8
// stream go: the globals' pivot caches, a sheet's pivot list and query
// tables (with the chain rule on the record before), SORTDATA by its kind,
// a chart sheet's pivot-chart slots; the workbook's single records and
// lists, and the records that may not stand alone.
#include "biff/MiscRecords.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "LoaderTestSupport.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

// These ids serve as input and as expected output: a test writes records by id, then reads the ids
// back from the list they landed in. A record that went to the wrong list, was lost or changed its
// place shows up as a different vector.
constexpr int Qsi = 0x01AD;
constexpr int SxView = 0x00B0;
constexpr int SxVd = 0x00B1;
constexpr int SxString = 0x00CD;
constexpr int ParamQry = 0x00DC;
constexpr int SxVdEx = 0x0100;
constexpr int WebPub = 0x0801;
constexpr int QsiSxTag = 0x0802;
constexpr int DbQueryExt = 0x0803;
constexpr int ExtString = 0x0804;
constexpr int TxtQuery = 0x0805;
constexpr int SxAddl = 0x0864;
constexpr int SxAddl12 = 0x0881;
constexpr int SortData = 0x0895;

// A SORTDATA body of a kind (bits 3-5 of the word at 12).
Bytes SortDataBody(unsigned kind)
{
    // The body repeats the record's own id first. With the ten zero bytes that follow, the next
    // word starts at offset 12, where the kind is read.
    Bytes b = Bytes().u16(SortData);
    for (int i = 0; i < 10; ++i)
        b.u8(0);
    // The shift leaves bits 0 to 2 clear: kind 3 is written as 3 << 3 = 24 and kind 7 as 56. The
    // whole body is 16 bytes long.
    return b.u16(kind << 3).u16(0);
}

// A SORTDATA gets kind 3 here because that is the kind that belongs to a query table; with another
// kind the chain cases would send it to a different list. Other ids get a four-byte body that
// starts with the id.
Bytes BodyOf(int id) { return id == SortData ? SortDataBody(3) : Bytes().u16(static_cast<unsigned>(id)).u16(0); }

std::vector<int> Ids(const TMiscRecordList* list)
{
    std::vector<int> ids;
    // A null list ends the loop at once and gives an empty vector, so a sheet that has no such
    // list compares equal to one whose list is empty. Callers can therefore pass the result of
    // get() unchecked.
    for (int32_t i = 0; list && i < list->Count(); ++i)
        ids.push_back(list->GetItem(i)->GetId());
    return ids;
}

std::unique_ptr<TWorkbook> LoadSheet(const Stream& records, unsigned type = 0x10, const Stream& globals = Stream())
{
    // Wraps the records into a workbook with the single sheet "S". The type goes into the sheet's
    // header: 0x10 gives a worksheet and 0x20 a chart sheet, which sends some of the same records
    // elsewhere.
    return LoadBiff8Stream(BuildWorkbook(globals, {{"S", type, records}}));
}

} // namespace

TEST(PivotRecords, QueryTableChainFollowsThePreviousRecord)
{
    // A case lists the records in stream order and how they split into two lists. A QSI opens the
    // chain, query-table records extend it, and the first record of another sort closes it until
    // the next QSI. WebPub appears in neither expected list because it has a list of its own.
    const struct {
        const char* Name;
        std::vector<int> Records;
        std::vector<int> QueryTables;
        std::vector<int> Pivots;
    } cases[] = {
        {"records after a QSI", {Qsi, DbQueryExt, SxString}, {Qsi, DbQueryExt, SxString}, {}},
        {"no QSI: pivot records", {SxString, DbQueryExt}, {}, {SxString, DbQueryExt}},
        {"another record breaks the chain", {Qsi, WebPub, SxString, DbQueryExt}, {Qsi}, {SxString, DbQueryExt}},
        {"SXADDL12 is no query-table record", {Qsi, SxAddl12, SxAddl}, {Qsi}, {SxAddl12, SxAddl}},
        {"a SORTDATA of a query table carries on", {Qsi, SortData, ParamQry}, {Qsi, SortData, ParamQry}, {}},
        {"a second QSI starts the chain again",
         {Qsi, DbQueryExt, WebPub, ExtString, Qsi, TxtQuery},
         {Qsi, DbQueryExt, Qsi, TxtQuery},
         {ExtString}},
        {"a pivot table's records", {SxView, SxVd, SxVdEx, QsiSxTag, SxAddl}, {}, {SxView, SxVd, SxVdEx, QsiSxTag, SxAddl}},
    };
    for (const auto& c : cases) {
        Stream s;
        for (int id : c.Records)
            s.rec(id, BodyOf(id));
        auto book = LoadSheet(s);
        const TSheet& sheet = *book->Sheets->GetSheet(0);
        EXPECT_EQ(Ids(&sheet.QueryTables->Records), c.QueryTables) << c.Name;
        EXPECT_EQ(Ids(sheet.PivotViews.get()), c.Pivots) << c.Name;
        // A record that was recognised but misplaced would still leave the two lists above short;
        // this check also rules out that it fell through to the sheet's leftovers.
        EXPECT_EQ(Ids(sheet.OtherRecords.get()), std::vector<int>()) << c.Name;
    }
}

TEST(PivotRecords, RecordsKeepTheirClasses)
{
    Stream s;
    // The order matters: SXVIEW and SXVD come before the QSI and so go to the pivot list, while
    // the SXSTRING after it joins the query table.
    s.rec(SxView, BodyOf(SxView)).rec(SxVd, BodyOf(SxVd)).rec(Qsi, BodyOf(Qsi)).rec(SxString, BodyOf(SxString));
    auto book = LoadSheet(s);
    const TSheet& sheet = *book->Sheets->GetSheet(0);
    ASSERT_EQ(sheet.PivotViews->Count(), 2);
    EXPECT_NE(dynamic_cast<const TSxViewRecord*>(sheet.PivotViews->GetItem(0)), nullptr);
    EXPECT_NE(dynamic_cast<const TPivotSheetRecord*>(sheet.PivotViews->GetItem(1)), nullptr);
    EXPECT_NE(dynamic_cast<const TQSIRecord*>(sheet.QueryTables->Records.GetItem(0)), nullptr);
    // The class follows the record's id and not the list it lands in: an SXSTRING kept among the
    // query-table records is still a pivot-cache record.
    EXPECT_NE(dynamic_cast<const TPivotCacheRecord*>(sheet.QueryTables->Records.GetItem(1)), nullptr);
    // A copy of the sheet keeps the classes.
    TSheetInfo info(-1, -1, -1, book->Globals.get(), book->Globals.get(), nullptr, nullptr, false);
    // The same globals serve as source and destination, so this is a copy within one workbook.
    std::unique_ptr<TSheet> copy = sheet.Clone(info);
    // This has to stop the test on a mismatch, since the next line takes item 0 of the copied
    // list.
    ASSERT_EQ(Ids(copy->PivotViews.get()), Ids(sheet.PivotViews.get()));
    EXPECT_NE(dynamic_cast<const TSxViewRecord*>(copy->PivotViews->GetItem(0)), nullptr);
}

TEST(PivotRecords, SortDataGoesByItsKind)
{
    const struct {
        unsigned Kind;
        const char* Where;
    } cases[] = {{0, "sort"}, {1, "features"}, {2, "autofilter"}, {3, "querytables"}, {5, "kept"}, {7, "kept"}};
    for (const auto& c : cases) {
        Stream s;
        s.rec(SortData, SortDataBody(c.Kind));
        auto book = LoadSheet(s);
        const TSheet& sheet = *book->Sheets->GetSheet(0);
        // Collects the places that hold something, not just the expected one. A record stored
        // twice gives two names and a lost one gives none, and both differ from the one-name
        // vector. Kind 3, for example, must give exactly "querytables", even though no QSI comes
        // before it.
        std::vector<std::string> found;
        if (sheet.SortAndFilter->SortData)
            found.push_back("sort");
        if (!Ids(sheet.TableFeatureRecords.get()).empty())
            found.push_back("features");
        if (sheet.AutoFilter->Filters.Count() > 0)
            found.push_back("autofilter");
        if (sheet.QueryTables->Records.Count() > 0)
            found.push_back("querytables");
        if (!Ids(sheet.OtherRecords.get()).empty())
            found.push_back("kept");
        EXPECT_EQ(found, std::vector<std::string>{c.Where}) << c.Kind;
    }
}

TEST(PivotRecords, FilterRecordsOfTheSheetTheViewsAndTheTables)
{
    // The body of the record that opens a custom view: the view's 16-byte identifier, counting
    // from 1 to 16, then 48 zero bytes, 64 in all.
    Bytes begin;
    for (int i = 0; i < 16; ++i)
        begin.u8(i + 1);
    for (int i = 0; i < 48; ++i)
        begin.u8(0);
    // AUTOFILTER12 of a view id (zeros: the sheet's own filter), or of a table.
    auto filter12 = [](bool view, int firstIdByte) {
        // The id and zeros fill the first 40 bytes. The word at 40 tells a view's filter (all bits
        // set) from a table's (0), and the 16 bytes at 44 hold the view identifier, for a body of
        // 60 bytes.
        Bytes b = Bytes().u16(0x087E);
        while (b.size() < 40)
            b.u8(0);
        b.u32(view ? 0xFFFFFFFFu : 0u);
        // A first byte of 1 gives 1 to 16, the identifier written into begin above, so the record
        // finds that view. Zero must give sixteen zeros and not 0 to 15, which would name a view
        // that does not exist.
        for (int i = 0; i < 16; ++i)
            b.u8(firstIdByte == 0 ? 0 : firstIdByte + i);
        return b;
    };
    Stream s;
    s.rec(0x009D, Bytes().u16(1)).rec(0x009E, Bytes().u16(0).u16(0));
    // The view opens and closes around a single SORTDATA of the autofilter kind, so that record is
    // met while the view is still being read.
    s.rec(0x01AA, begin).rec(SortData, SortDataBody(2)).rec(0x01AB, Bytes());
    // Three records with one id and three destinations: the custom view, the sheet's own filter
    // and the table features. They come after the view has closed, so it is their content that
    // decides, not their position.
    s.rec(0x087E, filter12(true, 1)).rec(0x087E, filter12(true, 0)).rec(0x087E, filter12(false, 0));
    // By now the sheet's filter holds an AUTOFILTER12, so this sort state is not added. A plain
    // 0x009E would not have blocked it, as the next test shows.
    s.rec(SortData, SortDataBody(2));
    auto book = LoadSheet(s);
    const TSheet& sheet = *book->Sheets->GetSheet(0);
    ASSERT_EQ(sheet.CustomViews->Count(), 1);
    // A sort state read inside a custom view is dropped, and so is one after
    // the sheet's filter holds one of those records already.
    EXPECT_EQ(Ids(&sheet.CustomViews->GetItem(0).AutoFilter.Filters), std::vector<int>{0x087E});
    // The 0x009D record is not listed among the filters; the list starts with the 0x009E that
    // follows it.
    EXPECT_EQ(Ids(&sheet.AutoFilter->Filters), (std::vector<int>{0x009E, 0x087E}));
    EXPECT_EQ(Ids(sheet.TableFeatureRecords.get()), std::vector<int>{0x087E});
}

TEST(PivotRecords, TheSheetsFilterTakesItsSortState)
{
    Stream s;
    s.rec(0x009D, Bytes().u16(1)).rec(0x009E, Bytes().u16(0).u16(0));
    // The first sort state joins the filter, and the second finds one there already and is
    // dropped, so the list ends with a single SORTDATA.
    s.rec(SortData, SortDataBody(2)).rec(SortData, SortDataBody(2));
    auto book = LoadSheet(s);
    EXPECT_EQ(Ids(&book->Sheets->GetSheet(0)->AutoFilter->Filters), (std::vector<int>{0x009E, SortData}));
}

TEST(PivotRecords, GlobalsKeepThePivotCaches)
{
    Stream g;
    // The two SXADDL in a row must both be kept, in order. 0x00B1, which goes to the pivot list in
    // a sheet, stays with the caches when it stands in the globals, and 0x0876 has a list of its
    // own.
    for (int id : {0x00D5, 0x00E3, 0x0051, SxAddl, SxAddl, 0x00B1, 0x01B5, 0x0876})
        g.rec(id, BodyOf(id));
    auto book = LoadBiff8Stream(BuildWorkbook(g, {{"S", 0x10, Stream()}}));
    const TWorkbookGlobals& globals = *book->Globals;
    EXPECT_EQ(Ids(&globals.PivotCacheRecords), (std::vector<int>{0x00D5, 0x00E3, 0x0051, SxAddl, SxAddl, 0x00B1, 0x01B5}));
    EXPECT_NE(dynamic_cast<const TPivotCacheRecord*>(globals.PivotCacheRecords.GetItem(0)), nullptr);
    EXPECT_NE(dynamic_cast<const TDConRefRecord*>(globals.PivotCacheRecords.GetItem(2)), nullptr);
    EXPECT_NE(dynamic_cast<const TPivotSheetRecord*>(globals.PivotCacheRecords.GetItem(5)), nullptr);
    EXPECT_EQ(Ids(&globals.DConnRecords), std::vector<int>{0x0876});
    EXPECT_EQ(Ids(&globals.OtherRecords), std::vector<int>());
}

TEST(PivotRecords, PivotChartRecordsOfAChartSheetAndOfAWorksheet)
{
    Stream s;
    for (int id : {0x0850, 0x0858, 0x0859, 0x1048})
        s.rec(id, BodyOf(id));
    // A second link that differs from the first only in the word at offset 2, which is 7 here and
    // 0 in the body BodyOf builds. That word tells later which of the two was kept.
    s.rec(0x0858, Bytes().u16(0x0858).u16(7));
    auto charts = LoadSheet(s, 0x20);
    const auto& chart = dynamic_cast<const TZvChart&>(*charts->Sheets->GetSheet(0));
    // Stops the test if a slot is empty, because the checks below dereference them.
    ASSERT_TRUE(chart.PivotChart.FrtInfo && chart.PivotChart.SxViewLink && chart.PivotChart.PivotChartBits &&
                chart.PivotChart.SBaseRef);
    // The later SXVIEWLINK replaces the earlier.
    EXPECT_EQ(chart.PivotChart.SxViewLink->GetWord(2), 7);
    EXPECT_NE(dynamic_cast<const TFrtInfoRecord*>(chart.PivotChart.FrtInfo.get()), nullptr);
    EXPECT_NE(dynamic_cast<const TChartSBaseRefRecord*>(chart.PivotChart.SBaseRef.get()), nullptr);
    // A record that fills a slot must not also be stored among the chart records, or the sheet
    // would hold the link twice.
    for (int32_t i = 0; i < chart.ChartRecords.Count(); ++i)
        EXPECT_NE(chart.ChartRecords.GetItem(i)->GetId(), 0x0858);
    TSheetInfo info(-1, -1, -1, charts->Globals.get(), charts->Globals.get(), nullptr, nullptr, false);
    std::unique_ptr<TSheet> copy = chart.Clone(info);
    // The copy must carry over the slots, and with them the replacing link rather than the first
    // one.
    EXPECT_EQ(dynamic_cast<const TZvChart&>(*copy).PivotChart.SxViewLink->GetWord(2), 7);

    auto sheets = LoadSheet(s);
    const TSheet& sheet = *sheets->Sheets->GetSheet(0);
    // The same stream read as a worksheet has no slots to fill: both links stay in the pivot list
    // in stream order, and 0x0850 goes to the sheet's other records.
    EXPECT_EQ(Ids(sheet.PivotViews.get()), (std::vector<int>{0x0858, 0x0859, 0x1048, 0x0858}));
    EXPECT_EQ(Ids(sheet.OtherRecords.get()), std::vector<int>{0x0850});
}

TEST(PivotRecords, ConsolidationAndKeptListsOfASheet)
{
    Stream s;
    // The first of these fills the single DCon slot, and the three after it go to the list beside
    // it.
    s.rec(0x0050, Bytes().u16(0)).rec(0x0051, Bytes().u16(0)).rec(0x0052, Bytes().u16(0)).rec(0x01B5, Bytes().u16(0));
    s.rec(0x013F, Bytes().u16(1)).rec(0x015F, Bytes().u16(0)).rec(0x0418, Bytes().u16(0)).rec(WebPub, BodyOf(WebPub));
    s.rec(0x0871, Bytes().u16(0x0871).u16(0));
    auto book = LoadSheet(s);
    const TSheet& sheet = *book->Sheets->GetSheet(0);
    EXPECT_NE(sheet.DConn->DCon, nullptr);
    EXPECT_EQ(Ids(&sheet.DConn->Records), (std::vector<int>{0x0051, 0x0052, 0x01B5}));
    EXPECT_EQ(Ids(sheet.RRSortRecords.get()), std::vector<int>{0x013F});
    EXPECT_NE(sheet.LRng, nullptr);
    EXPECT_EQ(Ids(sheet.BigNameRecords.get()), std::vector<int>{0x0418});
    EXPECT_EQ(Ids(sheet.WebPubRecords.get()), std::vector<int>{WebPub});
    EXPECT_EQ(Ids(sheet.TableFeatureRecords.get()), std::vector<int>{0x0871});
    EXPECT_EQ(Ids(sheet.OtherRecords.get()), std::vector<int>());
}

TEST(PivotRecords, WorkbookSingleRecordsAndLists)
{
    Stream g;
    // 0x01C1 comes twice on purpose: a repeated single record must not spill over into the
    // leftovers, which are checked to be empty at the end.
    for (int id : {0x01C0, 0x00D3, 0x01BD, 0x00DE, 0x080B, 0x0897, 0x01C1, 0x01C1, 0x105C, 0x01B9, 0x009A, 0x009C,
                   0x0898, 0x00B8, 0x00B9, 0x01A9, 0x0884, 0x088A, 0x0813, WebPub})
        g.rec(id, Bytes().u16(static_cast<unsigned>(id)).u16(0).u32(0));
    g.rec(0x013D, Bytes().u16(4).u16(2));
    g.rec(0x0060, Bytes());
    // NAME "N" with no formula, then a NAMECMT for it.
    g.rec(0x0018, Bytes().u16(0).u8(0).u8(1).u16(0).u16(0).u16(0).u32(0).u8(0).u8('N'));
    // Twelve header bytes, then the lengths of the name and of the comment, 1 and 1, then both
    // texts, each with its own flag byte.
    g.rec(0x0894, Bytes().u16(0x0894).u16(0).u32(0).u32(0).u16(1).u16(1).u8(0).u8('N').u8(0).u8('c'));
    auto book = LoadBiff8Stream(BuildWorkbook(g, {{"S", 0x10, Stream()}}));
    const TWorkbookGlobals& globals = *book->Globals;
    EXPECT_TRUE(globals.IsTemplate);
    // TABID gives the sheet list its tab ids.
    EXPECT_EQ(globals.BoundSheets.SheetIds(), (std::vector<uint32_t>{4, 2}));
    // The highest id is the largest value, not the last one or the count: from 4 and 2 it is 4.
    EXPECT_EQ(globals.BoundSheets.HighestSheetId(), 4u);
    const TxBaseRecord* slots[] = {globals.Excel9File.get(), globals.ObProj.get(),      globals.ObNoMacros.get(),
                                   globals.OleSize.get(),    globals.WOpt.get(),        globals.GuidTypeLib.get(),
                                   globals.RecalcId.get(),   globals.ClrtClient.get()};
    for (const TxBaseRecord* slot : slots)
        EXPECT_NE(slot, nullptr);
    // A workbook with a VBA project reports its macros.
    EXPECT_TRUE(globals.HasMacros());
    EXPECT_EQ(Ids(&globals.LelRecords), std::vector<int>{0x01B9});
    EXPECT_EQ(Ids(&globals.FnGroups), (std::vector<int>{0x009A, 0x009C, 0x0898}));
    EXPECT_EQ(Ids(&globals.DocRouteRecords), (std::vector<int>{0x00B8, 0x00B9}));
    EXPECT_EQ(Ids(&globals.UserBViews), std::vector<int>{0x01A9});
    EXPECT_EQ(Ids(&globals.MetaDataRecords), (std::vector<int>{0x0884, 0x088A}));
    EXPECT_EQ(Ids(&globals.RtdRecords), std::vector<int>{0x0813});
    EXPECT_EQ(Ids(&globals.WebPubRecords), std::vector<int>{WebPub});
    // The comment is stored in the same list as the names, right after the name it belongs to, so
    // the list's count is not the number of names.
    EXPECT_EQ(Ids(&globals.Names), (std::vector<int>{0x0018, 0x0894}));
    EXPECT_EQ(Ids(&globals.OtherRecords), std::vector<int>());
}

TEST(PivotRecords, AChartSheetTakesItsChartRecord)
{
    // Elsewhere CHART is a damaged file (the loader's error table).
    Stream chart;
    // Sixteen zero bytes are enough: the test asks only that a sheet of type 0x20 accepts the
    // record.
    chart.rec(0x1002, Bytes().u32(0).u32(0).u32(0).u32(0));
    EXPECT_NO_THROW(LoadSheet(chart, 0x20));
}

TEST(PivotRecords, WriteAccessInsideASheetIsTheWorkbooks)
{
    // The text takes 6 bytes, a count, a flag byte and three letters; spaces fill the record up to
    // 112 bytes. The reader must go by the count, or the user name would end in spaces.
    Bytes access = Bytes().u16(3).u8(0).chars8("Ann");
    while (access.v.size() < 112)
        access.u8(0x20);
    Stream s;
    s.rec(0x005C, access);
    auto book = LoadSheet(s);
    // The record stands inside the sheet's part of the stream but is stored with the workbook's
    // globals, and the last check makes sure that the sheet keeps no second copy.
    const auto* record = dynamic_cast<const TWriteAccessRecord*>(book->Globals->FileEncryption.WriteAccess.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetUserName(), u"Ann");
    EXPECT_EQ(Ids(book->Sheets->GetSheet(0)->OtherRecords.get()), std::vector<int>());
}
