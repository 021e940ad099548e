// The copy of a compound file without its workbook stream, as every binary
// load makes it: whatever the header and tables say, the copy is no larger
// than the file plus the cleared stream and new tables, and reads back.
#include "FuzzSupport.h"

#include "containers/Ole2File.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TMemoryStream source(zvfuzz::Bytes(data, size));
    try {
        std::unique_ptr<zv::TOle2File> file = zv::TOle2File::TryOpen(source);
        if (!file)
            return 0;
        const char16_t* name = file->SelectRootStream(u"Workbook", true) ? u"Workbook" : u"Book";
        const zv::TBytes copy = file->CopyWithStreamCleared(name);
        if (copy.size() > size + 65536)
            std::abort();  // the copy grew with something the file does not hold
        zv::TMemoryStream kept(copy);
        zv::TOle2File reread(kept);
        for (const zv::TOle2StreamInfo& info : reread.ListStreams()) {
            reread.SelectStream(info.SelectPath);
            reread.ReadSelectedStream();
        }
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
