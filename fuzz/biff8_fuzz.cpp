// The binary workbook road: detection, the compound file, the record loader
// and the model, then the displayed text of every stored cell of every sheet
// and every sheet's charts.
#include "FuzzSupport.h"

#include "core/RichString.h"
#include "platform/FormatSettings.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsFile.h"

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
        file.OpenStream(source, zv::FileFormatXls);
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
            // The charts of the sheet, binary chart substreams read on demand.
            zv::ListXlsCharts(file, sheet - 1);
        }
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
