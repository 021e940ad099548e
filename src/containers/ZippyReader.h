#pragma once
// Reader of zip archives: finds the end record, reads the central directory
// (every entry it holds, past a wrapped 16-bit count or through a ZIP64 end
// record) and opens entries as streams. Stored and deflated entries only, of
// sizes within 32 bits; no encryption or multi-disk archives.
#include "containers/ZipFileList.h"
#include "platform/Stream.h"

#include <memory>
#include <string_view>

namespace zv {

class TZipArchive;

class TZippyReader {
public:
    // Entry streams may hand out at most this many times the archive's size
    // (plus a floor for small archives). Real workbooks inflate 5 to 70
    // times; deflate itself cannot exceed about 1032 times.
    static constexpr int64_t MaxInflateRatio = 250;
    static constexpr int64_t InflateFloor = int64_t(100) << 20;
    // Deflated entries from this size on are inflated ahead of their reader
    // on a thread of their own.
    static constexpr uint64_t ReadAheadFrom = uint64_t(1) << 20;

    explicit TZippyReader(bool ignoreCase);
    ~TZippyReader();
    TZippyReader(const TZippyReader&) = delete;
    TZippyReader& operator=(const TZippyReader&) = delete;

    // Raises "Invalid zip file." when the stream is no zip archive.
    void Open(TStream* stream, bool ownsStream);
    // False when the stream is no zip archive; an archive that is one but
    // is damaged or hostile still raises.
    bool TryOpen(TStream* stream, bool ownsStream);
    void Close();

    // The name exactly as passed (letter case as the reader was created).
    bool Contains(std::u16string_view name) const;
    // "\" in name is taken as "/"; an unknown name raises
    // "Key not found in uDictionary". Free the stream before the reader.
    std::unique_ptr<TStream> OpenEntry(std::u16string_view name);
    std::unique_ptr<TStream> OpenEntryInfo(const TZipFileInfo& info);

    const TZipFileList& FileList() const { return list_; }
    // What entry streams may still hand out.
    int64_t BudgetLeft() const;

private:
    bool ReadDirectory();
    int64_t FindEndRecord(int64_t size);

    TZipFileList list_;
    TStream* stream_ = nullptr;
    std::unique_ptr<TStream> owned_;
    // Made once the directory is read; the entry streams share it.
    std::shared_ptr<TZipArchive> archive_;
};

} // namespace zv
