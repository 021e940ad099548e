// The external-reference records of a BIFF8 workbook's globals (SUPBOOK,
// EXTERNNAME, XCT, CRN, EXTERNSHEET) with NAME and NAMECMT: the input is a
// run of records as the stream holds them (id, 16-bit length, body; a
// CONTINUE joins the record before it). Each goes through the loader's
// check and is kept, checked or not, in file order; then the workbook's
// link and name lists are built and every link, sheet prefix and name text
// asked for, again after sheets are deleted.
#include "FuzzSupport.h"

#include <algorithm>

#include "biff/LinkRecords.h"
#include "core/ByteReader.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaWorkbookReferences.h"
#include "model/ExternalLinkRecords.h"
#include "model/SheetDeletion.h"
#include "model/WorkbookGlobals.h"
#include "platform/FormatSettings.h"

namespace {

constexpr int32_t IdContinue = 0x003C, IdName = 0x0018, IdNameCmt = 0x0894, IdSupBook = 0x01AE;

bool IsReference(int32_t id)
{
    return id == 0x0017 || id == 0x0023 || id == 0x0059 || id == 0x005A || id == IdSupBook || id == 0x0223;
}

// Recovery mode (the file's name given) keeps SUPBOOKs whose sheet names do
// not read.
void Keep(zv::TWorkbookGlobals& globals, int32_t id, std::vector<uint8_t> body, const std::u16string* recovery)
{
    auto record = zv::MakeRecord<zv::TxBaseRecord>(id, std::move(body));
    if (id == IdName || id == IdNameCmt) {
        globals.Names.Add(std::move(record));
        return;
    }
    if (!IsReference(id))
        return;
    const std::vector<uint8_t> copy = record->Data;
    try {
        const bool afterSupBook = globals.References.Count() > 0 && globals.References.GetItem(0)->GetId() == IdSupBook;
        globals.References.Add(zv::CheckedReferenceRecord(std::move(record), afterSupBook, recovery));
    } catch (const zvfuzz::ECoded&) {
        // The loader stops here; the lists must still bear the record.
        globals.References.Add(zv::MakeRecord<zv::TxBaseRecord>(id, copy));
    }
}

// Sheets deleted: the kept records are arranged in place, and so is a formula
// book made from them; then every extern sheet's prefix is asked again.
void DeleteSheetsAndAsk(zv::TWorkbookGlobals& globals, int32_t first, int32_t count)
{
    zv::DeleteSheetsInReferences(globals.References, first, count);
    zv::DeleteSheetsInNames(globals.Names, first, count);
    try {
        const zv::TFormulaWorkbookReferences refs(globals);
        std::shared_ptr<zv::TFormulaBook> book = refs.ToFormulaBook();
        for (int32_t i = book->SheetCount(); i < 8; ++i)
            book->AddSheet(u"S" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        book->DeleteSheets(first, count);
        for (int32_t e = 0; e < std::min(book->ExternSheetCount(), 64); ++e)
            try {
                book->GetSheetPrefix(e, false);
                book->IsDeletedExternSheet(e);
            } catch (const zvfuzz::ECoded&) {
            }
        for (int32_t i = 0; i < book->DefinedNameCount(); ++i)
            book->DefinedNameAt(i);
    } catch (const zvfuzz::ECoded&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static zv::TScopedFormatSettings settings(zv::TFormatSettings::EnUS());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TWorkbookGlobals globals(nullptr);
    const std::u16string fileName = u"fuzz.xls";
    const std::u16string* recovery = size % 2 ? &fileName : nullptr;
    zv::TByteReader input(zv::TByteSpan(data, size));
    int32_t id = -1;
    std::vector<uint8_t> body;
    while (input.Remaining() >= 4) {
        const int32_t next = input.ReadU16();
        const zv::TByteSpan part = input.ReadBytes(std::min<size_t>(input.ReadU16(), input.Remaining()));
        if (next == IdContinue && id >= 0) {
            body.insert(body.end(), part.begin(), part.end());
            continue;
        }
        if (id >= 0)
            Keep(globals, id, std::move(body), recovery);
        id = next;
        body.assign(part.begin(), part.end());
    }
    if (id >= 0)
        Keep(globals, id, std::move(body), recovery);
    zv::DecodeBookPath(zv::EncodeBookPath(std::u16string(body.begin(), body.end())));
    try {
        const zv::TFormulaWorkbookReferences refs(globals);
        for (int32_t i = 0; i < refs.ExternalLinkCount(); ++i)
            refs.ExternalLinkAt(i);
        for (int32_t i = 0; i < refs.DefinedNameCount(); ++i) {
            refs.DefinedNameAt(i);
            refs.NameText(i);
        }
        for (int32_t e = 0; e < std::min(refs.ExternSheetCount(), 64); ++e) {
            for (bool storage : {false, true}) {
                try {
                    refs.GetSheetPrefix(e, storage);
                } catch (const zvfuzz::ECoded&) {
                }
                for (int32_t n = 0; n < 4; ++n)
                    try {
                        refs.GetNameXText(e, n, storage);
                    } catch (const zvfuzz::ECoded&) {
                    }
            }
            refs.IsDeletedExternSheet(e);
        }
    } catch (const zvfuzz::ECoded&) {
    }
    DeleteSheetsAndAsk(globals, size > 0 ? data[0] % 8 : 0, size > 1 ? data[1] % 4 : 1);
    return 0;
}
