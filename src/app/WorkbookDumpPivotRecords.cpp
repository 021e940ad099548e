/*
 * Lists pivot and query table records by id and size, without decoding their bodies. The
 * workbook's pivot caches come first, then each sheet's lists in sheet order. Every list goes
 * through the same record helper.
 */
#include "app/WorkbookDumpPivotRecords.h"

#include <cstdio>

#include "app/WorkbookDump.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsFile.h"

namespace vf {

namespace {

void DumpRecord(std::string& out, std::u16string_view sheet, const char* list, const zv::TBaseRecord* record)
{
    // A null record and one that is not a TxBaseRecord both give null here and are skipped.
    const auto* x = dynamic_cast<const zv::TxBaseRecord*>(record);
    if (!x)
        return;
    int64_t size = 0;
    // A record's body may lie in several pieces; pieces of 8224 and 100 bytes give a size of 8324.
    for (std::span<const uint8_t> piece : x->GetPieces())
        size += static_cast<int64_t>(piece.size());
    char id[8];
    std::snprintf(id, sizeof id, "%04X", static_cast<unsigned>(x->GetId()));
    TDumpLine(out, "pivotrecords", sheet) << list << id << size;
}

void DumpList(std::string& out, std::u16string_view sheet, const char* list, const zv::TMiscRecordList* records)
{
    // A null list is allowed and writes nothing, which lets callers pass optional lists unchecked.
    for (int32_t i = 0; records && i < records->Count(); ++i)
        DumpRecord(out, sheet, list, records->GetItem(i));
}

} // namespace

void DumpPivotRecords(zv::TExcelFile& wb, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const zv::TWorkbook& book = xls->Workbook();
    DumpList(out, u"", "pivotcache", &book.Globals->PivotCacheRecords);
    for (int32_t i = 0; i < book.Sheets->Count(); ++i) {
        const zv::TSheet& sheet = *book.Sheets->GetSheet(i);
        // Names are asked for by a number from 1, while the sheet list counts from 0.
        const std::u16string name = wb.GetSheetName(i + 1);
        DumpList(out, name, "pivot", sheet.PivotViews.get());
        DumpList(out, name, "querytable", sheet.QueryTables ? &sheet.QueryTables->Records : nullptr);
        // Only chart sheets have these four records; any of them may be null, which the helper
        // accepts.
        if (const auto* chart = dynamic_cast<const zv::TZvChart*>(&sheet)) {
            const zv::TPivotChartRecords& p = chart->PivotChart;
            for (const zv::TxBaseRecord* r : {p.FrtInfo.get(), p.SxViewLink.get(), p.PivotChartBits.get(),
                                              p.SBaseRef.get()})
                DumpRecord(out, name, "pivotchart", r);
        }
    }
}

} // namespace vf
