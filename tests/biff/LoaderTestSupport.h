#pragma once
// Workbook streams built in the tests and a short text form of a loaded
// cell, for the loader tests.
#include <string>
#include <utility>
#include <vector>

#include "BiffTestSupport.h"
#include "biff/BiffByteSource.h"
#include "formulas/FormulaRecord.h"
#include "biff/XlsRecordLoader.h"
#include "model/Workbook.h"
#include "model/CellRecords.h"
#include "model/RkNumber.h"
#include "model/SST.h"
#include "platform/Utf.h"

namespace zv::test {

// XF body: font, format, type word (style flag and parent), then zeros.
inline Bytes XFBody(bool style)
{
    Bytes b = Bytes().u16(0).u16(0).u16(style ? 0xFFF5 : 0x0001);
    for (int i = 0; i < 14; ++i)
        b.u8(0);
    return b;
}

struct TSheetFixture {
    std::string Name;
    unsigned Type = 0x10;
    Stream Records;  // between BOF and EOF
};

// A BIFF5/7 BOF body: version, stream type, build and year.
inline Bytes Bof5(unsigned type) { return Bytes().u16(0x0500).u16(type).u16(0x0DBB).u16(0x07CC); }

// A workbook stream: globals (BOF, the records given, a BOUNDSHEET per sheet
// with its BOF's offset, EOF), then each sheet (BOF, records, EOF). A BIFF5/7
// stream has the short BOF and sheet names without a flags byte.
inline std::vector<uint8_t> BuildWorkbook(const Stream& globals, const std::vector<TSheetFixture>& sheets,
                                          bool biff5 = false)
{
    auto bof = [biff5](unsigned type) { return biff5 ? Bof5(type) : BofBody(type); };
    auto boundSheet = [biff5](uint32_t pos, const TSheetFixture& s) {
        Bytes b = Bytes().u32(pos).u8(0).u8(s.Type == 0x20 ? 2 : 0).u8(static_cast<unsigned>(s.Name.size()));
        if (!biff5)
            b.u8(0);
        return b.chars8(s.Name);
    };
    Stream head;
    head.rec(0x0809, bof(5)).bytes(globals.v);
    int64_t size = head.size();
    for (const auto& s : sheets)
        size += 4 + static_cast<int64_t>(boundSheet(0, s).size());
    size += 4;  // EOF
    std::vector<uint32_t> offsets;
    for (const auto& s : sheets) {
        offsets.push_back(static_cast<uint32_t>(size));
        size += 4 + static_cast<int64_t>(bof(s.Type).size()) + s.Records.size() + 4;
    }
    for (size_t i = 0; i < sheets.size(); ++i)
        head.rec(0x0085, boundSheet(offsets[i], sheets[i]));
    head.rec(0x000A, Bytes());
    for (const auto& s : sheets)
        head.rec(0x0809, bof(s.Type)).bytes(s.Records.v).rec(0x000A, Bytes());
    return head.v;
}

// A bare workbook stream (no compound file around it) loaded as the workbook
// object loads one.
inline std::unique_ptr<TWorkbook> LoadBiff8Stream(const std::vector<uint8_t>& stream,
                                                  const std::u16string& password = u"",
                                                  TBiffDecoderFactory decryption = {})
{
    auto book = std::make_unique<TWorkbook>(nullptr, nullptr);
    TWorkbookGlobals& globals = *book->Globals;
    TMemoryByteSource source(stream);
    globals.CreateXFMap();
    try {
        TXlsRecordLoader loader(source, globals);
        loader.SetDecryption(password, std::move(decryption));
        book->LoadFromStream(loader, nullptr);
        loader.AfterLoad(globals);
        loader.EndLoad();
    } catch (...) {
        globals.FreeXFMap();
        throw;
    }
    globals.FreeXFMap();
    return book;
}

// "n 1.5", "s text", "b TRUE", "e 7", "blank", "f n 3" (a formula and its
// stored result), "" for no cell.
inline std::string Describe(const TCell& cell)
{
    if (cell.IsEmptyEntry())
        return "";
    if (cell.IsCompact())
        return "n " + std::to_string(DecodeRk(cell.GetRK()));
    TBaseRowColRecord* r = cell.GetRecord();
    if (!r)
        return "";
    if (cell.IsBlank())
        return "blank";
    if (auto* e = dynamic_cast<TSSTEntry*>(r))
        return "s " + Utf16ToUtf8(e->Text());
    if (auto* f = dynamic_cast<TFormulaRecord*>(r)) {
        const TSingleFormulaValue& v = f->GetResult();
        switch (v.Kind()) {
        case TFormulaValueType::Number: return "f n " + std::to_string(v.AsNumber());
        case TFormulaValueType::StringValue: return "f s " + Utf16ToUtf8(v.AsString());
        case TFormulaValueType::Boolean: return std::string("f b ") + (v.AsBoolean() ? "TRUE" : "FALSE");
        case TFormulaValueType::Error: return "f e " + std::to_string(static_cast<int>(v.AsError()));
        default: return "f empty";
        }
    }
    if (auto* c = dynamic_cast<TCellRecord*>(r)) {
        TNumericValue v = c->GetNumericValue();
        switch (v.Kind) {
        case 1: return "n " + std::to_string(v.Value);
        case 4: return std::string("b ") + (v.Value != 0 ? "TRUE" : "FALSE");
        case 5: return "e " + std::to_string(v.ErrorCode);
        }
    }
    return "?";
}

// Describe of a sheet's cell.
inline std::string DescribeAt(const TWorkbook& book, int sheet, int row, int col)
{
    return Describe(book.Sheets->GetSheet(sheet)->Cells->GetCell(row, col));
}

} // namespace zv::test
