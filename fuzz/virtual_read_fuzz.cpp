// Virtual reading at the workbook object: any workbook (detected by content)
// loaded with its cells handed to the events, the handler leaving sheets and
// jumping to others as the input's last bytes say; then a view over the model
// and the macro bytes.
#include "FuzzSupport.h"

#include "core/RichString.h"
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
    // The last byte steers the handler; the rest is the file.
    const uint8_t steer = data[size - 1];
    zv::TMemoryStream source(zvfuzz::Bytes(data, size - 1));
    zv::TXlsFile file;
    file.VirtualMode = true;
    int32_t cells = 0;
    file.OnStartReading = [steer](zv::TExcelFile&, zv::TVirtualCellStartReadingEventArgs& e) {
        if ((steer & 3) == 1 && !e.SheetNames().empty())
            e.SheetToRead = e.SheetNames().back();
    };
    file.OnVirtualCellRead = [steer, &cells](zv::TExcelFile&, zv::TVirtualCellReadEventArgs& e) {
        e.Cell().Value.ToPlainString();
        if (++cells % ((steer >> 2) + 1) == 0) {
            e.Stop = true;
            const auto& names = e.SheetNames();
            if (!names.empty())
                e.SetSheetName(names[static_cast<size_t>(cells) % names.size()]);
        }
    };
    try {
        file.OpenFromStream(source);
        std::unique_ptr<zv::TXlsFile> view = file.CloneAsView();
        view->GetSheetCount();
        file.GetMacroData();
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
