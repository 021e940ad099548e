// The window's grid import over a hostile workbook: a byte of options, then
// the file. The workbook is read, then imported with its formats, sizes,
// comments, links, outlines and pictures, into one grid (the active sheet)
// or into a workbook host (every sheet), as text or as HTML.
#include "FuzzSupport.h"

#include "app/CellGrid.h"
#include "app/GridExcelImport.h"
#include "app/GridWorkbook.h"
#include "platform/FormatSettings.h"
#include "workbook/XlsFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static zv::TScopedFormatSettings settings(zv::TFormatSettings::EnUS());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    zv::TMemoryStream source(zvfuzz::Bytes(data + 1, size - 1));
    zv::TXlsFile file;
    try {
        file.OpenFromStream(source);
    } catch (const zvfuzz::ECoded&) {
        return 0;
    }
    vf::TGridExcelImport import;
    vf::TImportOptions& options = import.ImportOptions();
    options.Html = (mode & 1) != 0;
    options.LockedCellsAsReadonly = (mode & 2) != 0;
    options.IgnoreNumericFormat = (mode & 8) != 0;
    options.HiddenSheets = (mode & 16) == 0;
    options.ActiveSheet = (mode & 32) != 0;
    import.SetZoom((mode & 64) != 0 ? 250 : 0);
    zv::TCellGrid grid;
    zv::TGridWorkbook host;
    if ((mode & 4) != 0)
        import.SetGridWorkbook(&host);
    else
        import.SetCellGrid(&grid);
    try {
        import.ImportFile(file);
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
