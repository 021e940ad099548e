// The zip reader: end record, central directory, every entry inflated to its
// end (within the reader's expansion budget).
#include "FuzzSupport.h"

#include "containers/ZippyReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TMemoryStream source(zvfuzz::Bytes(data, size));
    try {
        zv::TZippyReader zip(true);
        if (!zip.TryOpen(&source, false))
            return 0;
        for (int i = 0; i < zip.FileList().Count(); ++i) {
            try {
                std::unique_ptr<zv::TStream> entry = zip.OpenEntryInfo(zip.FileList().Items(i));
                zvfuzz::Drain(*entry);
            } catch (const zvfuzz::ECoded&) {
            }
        }
        if (zip.FileList().Count() > 0)
            zip.OpenEntry(zip.FileList().Items(0).Name);
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
