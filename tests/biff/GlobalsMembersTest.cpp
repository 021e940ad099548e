// The single records of the globals and the sheet settings reach their typed
// members as the loader reads them; the macro project marks the workbook.
#include "containers/Ole2File.h"
#include "platform/Stream.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookOptionRecords.h"
#include "LoaderTestSupport.h"
#include "TestData.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

// A future record: its 12-byte frame header, then the values.
Bytes Frt(unsigned id, std::initializer_list<uint32_t> values)
{
    Bytes b = Bytes().u16(id).u16(0).u32(0).u32(0);
    for (uint32_t v : values)
        b.u32(v);
    return b;
}

bool HoldsId(const TMiscRecordList& list, int32_t id)
{
    for (const auto& record : list)
        if (record && record->GetId() == id)
            return true;
    return false;
}

} // namespace

TEST(GlobalsMembers, SingleRecordsReachTheirClasses)
{
    Stream g;
    g.rec(0x0060, Bytes())                                  // TEMPLATE
        .rec(0x00D3, Bytes())                               // OBPROJ
        .rec(0x01BD, Bytes())                               // OBNOMACROS
        .rec(0x01C0, Bytes().u16(0x01C0).u16(0).u32(0).u32(0))  // EXCEL9FILE
        .rec(0x01C1, Bytes().u16(0x01C1).u16(0).u32(1))     // RECALCID, replaced by the next
        .rec(0x01C1, Bytes().u16(0x01C1).u16(0).u32(191029))
        .rec(0x105C, Bytes().u16(3).u32(0).u32(0xFFFFFF).u32(0x808080))  // CLRTCLIENT
        .rec(0x00DE, Bytes().u16(0).u16(0).u16(9).u8(0).u8(3))           // OLESIZE
        .rec(0x080B, Bytes().u16(0x080B).u16(0).u32(0).u32(0).u16(0))   // WOPT
        .rec(0x0897, Bytes().u16(0x0897).u16(0).u32(0).u32(0).u16(0))   // GUIDTYPELIB
        .rec(0x00DA, Bytes().u16(0x0141))                                // BOOKBOOL
        .rec(0x089A, Frt(0x089A, {1, 1, 4}))                             // MTRSETTINGS
        .rec(0x08A3, Frt(0x08A3, {1}))                                   // FORCEFULLCALCULATION
        .rec(0x089B, Frt(0x089B, {1}))                                   // COMPRESSPICTURES
        .rec(0x088C, Frt(0x088C, {1}));                                  // COMPAT12
    Stream s;
    s.rec(0x0097, Bytes().u16(3).u16(2)).rec(0x0098, Bytes().u16(0));  // SYNC, LPR
    auto book = LoadBiff8Stream(BuildWorkbook(g, {{"A", 0x10, s}, {"B", 0x10, {}}}));
    const TWorkbookGlobals& globals = *book->Globals;

    EXPECT_TRUE(globals.IsTemplate);
    EXPECT_TRUE(globals.HasMacros());
    EXPECT_NE(dynamic_cast<TObProjRecord*>(globals.ObProj.get()), nullptr);
    EXPECT_NE(globals.ObNoMacros, nullptr);
    EXPECT_NE(globals.Excel9File, nullptr);
    ASSERT_NE(globals.RecalcId, nullptr);
    EXPECT_EQ(globals.RecalcId->GetCalcId(), 191029u);
    EXPECT_NE(globals.ClrtClient, nullptr);
    EXPECT_NE(globals.OleSize, nullptr);
    EXPECT_NE(globals.WOpt, nullptr);
    EXPECT_NE(globals.GuidTypeLib, nullptr);
    EXPECT_FALSE(globals.GetSaveExternalLinkValues());
    EXPECT_TRUE(globals.GetHideBordersOfUnselectedTables());
    EXPECT_EQ(globals.GetUpdateLinks(), 2);
    EXPECT_EQ(globals.GetCalcThreadCount(), 4);
    EXPECT_TRUE(globals.GetForceFullCalculation());
    EXPECT_TRUE(globals.GetCompressPictures());
    EXPECT_FALSE(globals.GetCheckCompatibility());
    // Placed in their members, not kept a second time with the other records.
    for (int32_t id : {0x0060, 0x00D3, 0x01BD, 0x01C0, 0x01C1, 0x105C, 0x00DE, 0x080B, 0x0897})
        EXPECT_FALSE(HoldsId(globals.OtherRecords, id)) << id;

    const TSheetGlobals& settings = *book->Sheets->GetSheet(0)->SheetGlobals;
    ASSERT_NE(settings.Sync, nullptr);
    EXPECT_EQ(settings.Sync->SyncRow, 3);
    EXPECT_EQ(settings.Sync->SyncCol, 2);
    EXPECT_NE(settings.Lpr, nullptr);

    // Copies keep their classes.
    TSheetInfo info(-1, -1, -1, book->Globals.get(), book->Globals.get(), nullptr, nullptr, false);
    auto copy = settings.CopyWithInfo(&info);
    ASSERT_NE(copy->Sync, nullptr);
    EXPECT_EQ(copy->Sync->SyncRow, 3);

    // A workbook with a VBA project keeps its sheets.
    ExpectXlsErr([&] { book->DeleteSheets(0, 1); }, 47);
    EXPECT_EQ(book->Sheets->Count(), 2);
}

TEST(GlobalsMembers, ACorpusWorkbookWithMacrosKnowsIt)
{
    // A workbook saved with a VBA project (its OBPROJ record) and one without.
    const std::pair<const char*, bool> files[] = {
        {"biff8/sheetjs__number_format.xls", true},
        {"biff8/poi__15228.xls", true},
        {"biff8/sheetjs__merge_cells.xls", false},
    };
    for (const auto& [file, macros] : files) {
        SCOPED_TRACE(file);
        TFileStream stream(zvtest::TestData(file));
        TOle2File ole(stream);
        ole.SelectStream(u"Workbook");
        auto book = LoadBiff8Stream(ole.ReadSelectedStream());
        EXPECT_EQ(book->Globals->HasMacros(), macros);
        EXPECT_NE(book->Globals->RecalcId, nullptr);
        EXPECT_FALSE(book->Globals->IsTemplate);
    }
}
