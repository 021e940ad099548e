// Views and print settings of any workbook: the loaders' view and print
// records, then every reading of them that the workbook object offers, on
// every sheet.
#include "FuzzSupport.h"

#include "platform/Exception.h"
#include "platform/FormatSettings.h"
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
        file.OpenStream(source, 0);
        for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet) {
            file.SetActiveSheetIndex(sheet);
            file.GetSheetView();
            file.GetFrozenCell();
            file.GetSplitWindow();
            file.GetSelection();
            for (int32_t pane = 0; pane < 4; ++pane)
                file.GetScrollPosition(pane);
            file.GetPrintMargins();
            file.GetPaperDimensions();
            file.GetPrintOptions();
            file.GetPrintLandscape();
            file.GetPageStart();
            const zv::THeaderAndFooter hf = file.GetPageHeaderAndFooter();
            for (const std::u16string* text : {&hf.DefaultHeader, &hf.DefaultFooter, &hf.EvenHeader, &hf.EvenFooter,
                                               &hf.FirstHeader, &hf.FirstFooter})
                zv::TXlsFile::SplitHeaderFooter(*text);
            for (int32_t i = 1; i <= file.GetHPageBreakCount(); ++i)
                file.GetHPageBreak(i);
            for (int32_t i = 1; i <= file.GetVPageBreakCount(); ++i)
                file.GetVPageBreak(i);
        }
    } catch (const zvfuzz::ECoded&) {
    } catch (const zv::Exception&) {
        // The run-time library's answers the Open XML loader passes on: a
        // number attribute that is no number, XML that is not well formed.
    }
    return 0;
}
