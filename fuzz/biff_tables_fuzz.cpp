// Tables and table styles of binary workbooks. The first byte picks what the
// rest is: a FEAT11 body (0), a FEAT11 body followed by LIST12 bodies (1), or
// TABLESTYLES / TABLESTYLE / TABLESTYLEELEMENT bodies (2), the records after
// the first cut at each 0xFE 0xFE pair with the record id from the byte
// after it. A table read is then formatted cell by cell with a preset style.
#include "FuzzSupport.h"

#include <vector>

#include "biff/TableRecords.h"
#include "core/ZvFormat.h"
#include "model/TableStyles.h"
#include "model/XlsxTableFormat.h"
#include "model/XlsxTables.h"
#include "openxml/XlsxTableStyles.h"

namespace {

std::vector<std::vector<uint8_t>> Split(const uint8_t* data, size_t size)
{
    std::vector<std::vector<uint8_t>> pieces(1);
    for (size_t i = 0; i < size; ++i) {
        if (i + 1 < size && data[i] == 0xFE && data[i + 1] == 0xFE) {
            pieces.emplace_back();
            ++i;
            continue;
        }
        pieces.back().push_back(data[i]);
    }
    return pieces;
}

void FormatCells(const zv::TXlsxTable& table)
{
    const zv::TBuiltinTableStyle* style = zv::FindBuiltinTableStyle(u"TableStyleMedium2");
    const zv::TZvFormat base = zv::TZvFormat::CreateStandard();
    for (int64_t r = table.FirstRow; r <= table.LastRow && r < int64_t{table.FirstRow} + 6; ++r)
        for (int64_t c = table.FirstCol; c <= table.LastCol && c < int64_t{table.FirstCol} + 6; ++c)
            zv::GetCellTableFormat(table, style->Style(), style->Dxfs, static_cast<int32_t>(r),
                                   static_cast<int32_t>(c), base, base.Font.Color);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    const std::vector<std::vector<uint8_t>> pieces = Split(data + 1, size - 1);
    try {
        if (mode == 2) {
            zv::TXlsxTableStyleRecordList styles;
            for (const std::vector<uint8_t>& p : pieces)
                if (!p.empty())
                    zv::ReadTableStyleRecord(0x088E + p[0] % 3, p, styles);
            return 0;
        }
        std::unique_ptr<zv::TXlsxTable> table = zv::ReadTableFeature(pieces[0], zv::TGuid{});
        if (!table)
            return 0;
        zv::TXlsxTableList tables;
        zv::TXlsxTable& t = *table;
        tables.Add(std::move(table));
        if (mode == 1)
            for (size_t i = 1; i < pieces.size(); ++i)
                zv::ApplyList12(pieces[i], tables);
        zv::TXlsxTableCache cache;
        cache.Add(t);
        if (!t.StyleInfo)
            t.StyleInfo = std::make_unique<zv::TTableStyleInfo>();
        FormatCells(t);
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
