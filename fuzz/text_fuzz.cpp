// Delimited text files: decoding, the field reader, the typing of fields and
// the sheet they fill, then the displayed text of every cell. The first byte
// chooses the options (delimiter, code page, byte-order detection, column
// formats); the rest is the file. Seeds: tests/data/text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ZuraVezException.h"
#include "platform/FormatSettings.h"
#include "platform/Stream.h"
#include "workbook/TextOpenOptions.h"
#include "workbook/XlsFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static zv::TScopedFormatSettings settings(zv::TFormatSettings::EnUS());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    constexpr std::array<char16_t, 4> delimiters{u'\0', u',', u';', u'\t'};
    constexpr std::array<int32_t, 4> codePages{0, 1252, 1200, 932};
    zv::TTextOpenOptions options;
    options.Delimiter = delimiters[data[0] & 3];
    options.CodePage = codePages[(data[0] >> 2) & 3];
    options.DetectBom = (data[0] & 0x10) == 0;
    if (data[0] & 0x20)
        options.ColumnFormats = {zv::TColumnImportType::Text, zv::TColumnImportType::Skip};
    if (data[0] & 0x40)
        options.FirstRow = options.FirstColumn = 60000;
    zv::TMemoryStream source(std::vector<uint8_t>(data + 1, data + size));
    zv::TXlsFile file;
    try {
        zv::OpenTextStream(file, source, options);
        const int32_t rows = file.GetSheetRowCount(1);
        for (int32_t row = 1; row <= rows; ++row) {
            const int32_t cells = file.ColCountInRow(1, row);
            for (int32_t i = 1; i <= cells; ++i) {
                const int32_t col = file.ColFromIndex(1, row, i);
                int32_t xf = -1;
                zv::TUIColor color;
                file.GetCellTextAndColor(1, row, col, xf, color);
            }
        }
    } catch (const zv::EZuraVezException&) {
    }
    return 0;
}
