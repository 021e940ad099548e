// Range edits over a hostile workbook: on each of the first sheets rows and
// columns are inserted with copies, cells deleted and moved both ways, and
// then the whole workbook is walked as wbdump walks it. What the file holds
// (formulas, merged cells, links, validations, formats, comments, objects)
// must follow or answer with a coded error, never break the model.
#include "FuzzSupport.h"

#include <algorithm>

#include "app/WorkbookDump.h"
#include "platform/FormatSettings.h"
#include "workbook/XlsFile.h"

namespace {

using zv::TFlxInsertMode;
using zv::TXlsCellRange;

void Try(zv::TXlsFile& file, void (*edit)(zv::TXlsFile&))
{
    try {
        edit(file);
    } catch (const zvfuzz::ECoded&) {
    }
}

void EditSheet(zv::TXlsFile& file)
{
    Try(file, [](zv::TXlsFile& f) { f.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 2, 3), 2, 1, 2, TFlxInsertMode::ShiftRowDown); });
    Try(file, [](zv::TXlsFile& f) { f.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 4, 2), 3, 2, 1, TFlxInsertMode::ShiftRangeRight); });
    Try(file, [](zv::TXlsFile& f) { f.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 3, 3), 6, 6, 2, TFlxInsertMode::NoneDown); });
    Try(file, [](zv::TXlsFile& f) { f.DeleteRange(TXlsCellRange::Create(2, 2, 3, 3), TFlxInsertMode::ShiftRangeDown); });
    Try(file, [](zv::TXlsFile& f) { f.DeleteRange(TXlsCellRange::Create(1, 2, 1, 2), TFlxInsertMode::ShiftColRight); });
    Try(file, [](zv::TXlsFile& f) { f.MoveRange(TXlsCellRange::Create(1, 1, 3, 2), 8, 4, TFlxInsertMode::NoneDown); });
    Try(file, [](zv::TXlsFile& f) { f.MoveRange(TXlsCellRange::Create(1, 1, 2, 16384), 6, 1, TFlxInsertMode::ShiftRowDown); });
    Try(file, [](zv::TXlsFile& f) { f.DeleteRange(TXlsCellRange::Create(1, 1, 5, 5), TFlxInsertMode::NoneRight); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static zv::TScopedFormatSettings settings(zv::TFormatSettings::EnUS());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TMemoryStream source(zvfuzz::Bytes(data, size));
    zv::TXlsFile file;
    try {
        file.OpenFromStream(source);
    } catch (const zvfuzz::ECoded&) {
        return 0;
    }
    for (int32_t sheet = 1; sheet <= std::min(file.GetSheetCount(), 3); ++sheet) {
        file.SetActiveSheetIndex(sheet);
        EditSheet(file);
    }
    try {
        vf::DumpWorkbook(file, {});
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
