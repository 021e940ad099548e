// libFuzzer target: opening any file with a password, so that FILEPASS
// records, the decrypting record reader and encrypted packages meet hostile
// bytes after the password check passes. Seeds: the encrypted workbooks of
// tests/data/encrypted (password "password" where the manifest says so).
#include "core/ZuraVezException.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    zv::TXlsFile file;
    file.Protection.OpenPassword = u"password";
    try {
        file.OpenStream(stream, zv::FileFormatAutomatic);
        if (file.GetSheetCount() > 0)
            (void)file.GetUsedRowCount();
    } catch (const zv::EZuraVezException&) {
    } catch (const zv::Exception&) {
        // Failures of the run-time layer the open reports as they are.
    }
    return 0;
}
