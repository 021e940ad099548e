// The compound-file reader: header, FAT, mini FAT, directory tree, every
// stream read whole and in awkward pieces; the macro storage copied out alone,
// and the file copied without some of the root's entries.
#include "FuzzSupport.h"

#include "containers/Ole2File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TMemoryStream source(zvfuzz::Bytes(data, size));
    try {
        std::unique_ptr<zv::TOle2File> file = zv::TOle2File::TryOpen(source);
        if (!file)
            return 0;
        file->ReadDirEntries(true);
        for (const zv::TOle2StreamInfo& info : file->ListStreams()) {
            try {
                file->SelectStream(info.SelectPath);
                file->ReadSelectedStream();
                file->SetPosition(0);
                uint8_t piece[509];
                for (int64_t left = file->GetSize(); left > 0; left -= static_cast<int64_t>(sizeof piece))
                    file->Read(piece, std::min<int64_t>(left, sizeof piece));
            } catch (const zvfuzz::ECoded&) {
            }
        }
        file->SelectStream(u"Workbook", true);
        // The macro project copied out as a file of its own reads back.
        const zv::TBytes project = file->CopyStorageAlone(u"_VBA_PROJECT_CUR");
        if (!project.empty()) {
            zv::TMemoryStream copy(project);
            zv::TOle2File(copy).ListStreams();
        }
        // Without the macro and shared-workbook entries, the rest reads back.
        const zv::TBytes rest = file->CopyWithoutRootEntries({u"_VBA_PROJECT_CUR", u"User Names", u"Revision Log"});
        if (!rest.empty()) {
            zv::TMemoryStream copy(rest);
            zv::TOle2File(copy).ListStreams();
        }
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
