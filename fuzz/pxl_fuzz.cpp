// The Pocket Excel road: detection, the record loader and the model, then
// the displayed text of every stored cell of every sheet. BIFF5/7 and BIFF2-4
// files take the binary workbook road of the biff8 target (FileFormatXls).
// A good seed is any file that starts with 09 0E 01 05 00 (a version 2
// globals BOF) or 09 09 00 05 00 (version 1).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ZuraVezException.h"
#include "platform/FormatSettings.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static zv::TScopedFormatSettings settings(zv::TFormatSettings::EnUS());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TMemoryStream source(std::vector<uint8_t>(data, data + size));
    zv::TXlsFile file;
    try {
        file.OpenStream(source, zv::FileFormatPocketExcel);
        for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
            const int32_t rows = file.GetSheetRowCount(sheet);
            for (int32_t row = 1; row <= rows; ++row) {
                const int32_t cells = file.ColCountInRow(sheet, row);
                for (int32_t i = 1; i <= cells; ++i) {
                    const int32_t col = file.ColFromIndex(sheet, row, i);
                    int32_t xf = -1;
                    zv::TUIColor color;
                    file.GetCellTextAndColor(sheet, row, col, xf, color);
                }
            }
        }
    } catch (const zv::EZuraVezException&) {
    }
    return 0;
}
