// The conditional-format records of a BIFF8 sheet, fed straight to their
// loader: the input is a run of records, each a kind byte (CONDFMT,
// CONDFMT12, CF, CF12, CFEX), a 16-bit length and the body; the sheet ends
// after the last one, and every rule is turned into its public form.
#include "FuzzSupport.h"

#include <algorithm>

#include "biff/ConditionalFormatRecords.h"
#include "core/ByteReader.h"
#include "formulas/FormulaBook.h"
#include "formulas/FunctionCache.h"
#include "model/WorkbookGlobals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TWorkbookGlobals globals(nullptr);
    zv::TConditionalFormatDXFList list;
    zv::TFunctionCache cache;
    // Two sheets with an extern-sheet entry each: threshold formulas through
    // the first fold, through the second keep their sheet, others raise.
    zv::TFormulaBook book;
    book.AddSheet(u"A");
    book.AddSheet(u"B");
    book.AppendExternSheet(-1, 0, 0);
    book.AppendExternSheet(-1, 1, 1);
    zv::TXlsConditionalFormatLoader loader(list, globals, zv::TCfFormulaContext{nullptr, &book, &cache, &book, 0, u""});
    zv::TByteReader input(zv::TByteSpan(data, size));
    try {
        while (input.Remaining() >= 3) {
            const uint8_t kind = input.ReadU8();
            const uint16_t length = input.ReadU16();
            zv::TByteSpan body = input.ReadBytes(std::min<size_t>(length, input.Remaining()));
            try {
                switch (kind % 5) {
                case 0: loader.AddCondFmt(body, 0); break;
                case 1: loader.AddCondFmt(body, 12); break;
                case 2: loader.AddCF(body); break;
                case 3: loader.AddCF12(body); break;
                default: loader.AddCFEx(body); break;
                }
            } catch (const zvfuzz::ECoded&) {
            }
        }
        loader.Finish();
        for (int32_t i = 0; i < list.Count(); ++i)
            list.GetItem(i).ToConditionalFormat(&globals.DXFs).Validate();
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
