#pragma once
// A compound file (OLE2 structured storage) opened over a stream: finds a
// stream by name or storage path and reads it, whether it lives in regular
// sectors or in the mini stream.
//
// Every structure of the file is treated as hostile. A stream's chain is
// walked once when it is selected, with every link checked: a chain that ends
// early caps the readable size; a chain that loops, links outside its table or
// leaves through an entry flagged while loading is broken, and a read that
// reaches the break raises XlsErr 4 (what lies before it stays readable). A
// sector the file does not have raises XlsErr 13. Nothing allocated here grows
// past what the file's own size can justify.
#include "containers/Ole2Directory.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class TStream;
class TBufferedReadStream;
class TOle2Header;
class TOle2FAT;
class TOle2MiniFAT;
class TSectorBuffer;

// One stream of the directory tree.
struct TOle2StreamInfo {
    // Names of the storages below the root and of the stream, joined by "/".
    std::u16string Path;
    // The same as a storage path for SelectStream: U+0000, the root's name,
    // then U+0000 before each further name.
    std::u16string SelectPath;
    int32_t Index = 0;
    int64_t Size = 0;  // as stored in the entry
};

class TOle2File {
public:
    // Deepest storage nesting that ListStreams follows.
    static constexpr int MaxStorageDepth = 64;

    // The compound file begins at the source's current position. Strict: a
    // source that is no compound file raises XlsErr 7. Soft: NotOle2() is set
    // and the source is put back where it was. A damaged compound file raises
    // in both modes. The source is not owned and must outlive this object.
    explicit TOle2File(TStream& source, bool soft = false);
    ~TOle2File();
    TOle2File(const TOle2File&) = delete;
    TOle2File& operator=(const TOle2File&) = delete;

    // nullptr when the source is no compound file (its position is kept).
    static std::unique_ptr<TOle2File> TryOpen(TStream& source);
    // Opens a file by its UTF-8 path, strictly, owning the file stream.
    static std::unique_ptr<TOle2File> OpenFile(const std::string& utf8Path);

    bool NotOle2() const { return notOle2_; }
    const TOle2Header& Header() const { return *header_; }
    const TOle2FAT& FAT() const { return *fat_; }
    const TOle2MiniFAT& MiniFAT() const { return *miniFat_; }

    // Selects an entry and rewinds. A name starting with U+0000 is a storage
    // path (see TOle2StreamInfo::SelectPath); any other name is looked up in
    // directory order, case ignored, whatever the entry's type. Not found:
    // false when soft, else XlsErr 7.
    bool SelectStream(std::u16string_view name, bool soft = false);
    const TOle2Directory* SelectedEntry() const { return selected_.get(); }
    // Selects a stream among the root storage's own children (case ignored),
    // never one inside another storage: the streams a format defines at the
    // top of the file. Not found: false when soft, else XlsErr 7. A tree that
    // links an entry twice is walked as far as it goes.
    bool SelectRootStream(std::u16string_view name, bool soft = false);

    // Reads count bytes of the selected stream at the position (dest nullptr:
    // skips them) and advances. Past the end: XlsErr 13 with the missing
    // count, nothing read and the position unchanged. Nothing selected or a
    // count of 0: nothing happens.
    void Read(uint8_t* dest, int64_t count);
    void Read(TMutableByteSpan dest) { Read(dest.data(), static_cast<int64_t>(dest.size())); }
    // A target before the position raises XlsErr 4.
    void SeekForward(int64_t target);
    int64_t GetPosition() const { return position_; }
    // Outside 0..GetSize() raises XlsErr 12.
    void SetPosition(int64_t position);
    // The readable size of the selected stream; 0 when nothing is selected or
    // the entry is not a stream.
    int64_t GetSize() const;
    // True when fewer than n + 1 bytes remain.
    bool Eof(int64_t n) const { return position_ + n >= GetSize(); }
    // Writes bytes over the selected stream at the position, sector by
    // sector, through to the source; the position does not move.
    void OverwriteInPlace(TByteSpan bytes);

    // The whole selected stream; the position ends at its end.
    TBytes ReadSelectedStream();
    // Selects name softly and reads it whole; false when there is no such entry.
    bool TryReadStream(std::u16string_view name, TBytes& out);

    // A new compound file holding every stream of this one, except that the
    // named stream (found as SelectRootStream finds it) is a zero-filled stream
    // of the standard mini-stream cutoff size (4096 bytes, whatever the
    // header says) in regular sectors: the container of a workbook kept
    // without its workbook stream. Streams are copied sector by sector, the
    // mini stream whole and the MiniFAT as far as the reader takes it; the
    // header is written with the sizes the reader used, so the copy is never
    // larger than the file plus that stream and its tables. Not found: XlsErr 12
    // with an empty name; damaged chains: XlsErr 4 or 13. The selection is
    // dropped.
    TBytes CopyWithStreamCleared(std::u16string_view streamName);
    // A new compound file holding only the named storage (a child of the
    // root, its name compared as SelectStream compares) with everything below
    // it, as the root's only child; the root's mini stream is copied whole.
    // Empty when the root has no such storage; a tree that links an entry
    // twice: XlsErr 4. The selection is dropped.
    TBytes CopyStorageAlone(std::u16string_view storageName);
    // A new compound file without the root's children of those names
    // (storages go with everything below them); the root's other children
    // are linked again as a balanced red-black tree. No such child: a plain
    // copy. A tree that links an entry twice: XlsErr 4. The selection is
    // dropped.
    TBytes CopyWithoutRootEntries(std::initializer_list<std::u16string_view> names);

    // Every directory entry in directory order, unused ones included.
    TDirEntryList ReadDirEntries(bool withCopies);
    // The streams reachable from the root through the directory tree, storage
    // by storage. A tree that links an entry twice is walked past the second
    // link (each entry once), which LinksAnEntryTwice then tells.
    std::vector<TOle2StreamInfo> ListStreams();
    // A walk of the directory tree (a listing or a look-up) met an entry it
    // had met already.
    bool LinksAnEntryTwice() const { return linksTwice_; }

private:
    TOle2File(std::unique_ptr<TStream> owned);
    // The copy of every root and stream entry of a directory image (unused
    // entries are left out), the stream at index target (-1: none) cleared.
    TBytes CopyDirectory(TBytes dir, int64_t target);
    void Open(TStream& source, bool soft);
    void LoadDirectory();
    // For the operations that need every entry.
    void RequireWholeDirectory();
    size_t EntryCount() const { return directory_.size() / TOle2Directory::EntrySize; }
    TByteSpan EntryBytes(size_t index) const;
    TOle2Directory MakeEntry(size_t index) const;
    int32_t LinkOf(size_t index, size_t field) const;
    std::unique_ptr<TOle2Directory> FindEntry(std::u16string_view name);
    std::unique_ptr<TOle2Directory> FindEntryByPath(std::u16string_view path);
    // The index of the root's child of that name, -1 when there is none.
    int64_t FindRootChild(std::u16string_view name);
    void LoadMiniStream();
    void Select(std::unique_ptr<TOle2Directory> entry);
    // Where the byte at pos of the selected stream lies: its sector, the
    // offset there, and how many bytes follow in the same (mini) sector.
    void Locate(int64_t pos, uint32_t& sector, size_t& offset, size_t& run) const;

    std::unique_ptr<TStream> owned_;
    std::unique_ptr<TBufferedReadStream> stream_;
    std::unique_ptr<TOle2Header> header_;
    std::unique_ptr<TOle2FAT> fat_;
    std::unique_ptr<TOle2MiniFAT> miniFat_;
    std::unique_ptr<TSectorBuffer> buffer_;
    std::unique_ptr<TOle2Directory> root_;
    bool notOle2_ = false;

    bool directoryLoaded_ = false;
    bool directoryBroken_ = false;
    bool linksTwice_ = false;  // a tree walk met an entry twice
    TBytes directory_;  // every directory sector, in chain order

    bool miniStreamLoaded_ = false;
    std::vector<uint32_t> miniStreamChain_;
    int64_t miniStreamSize_ = 0;

    std::unique_ptr<TOle2Directory> selected_;
    bool selectedMini_ = false;
    std::vector<uint32_t> chain_;  // sectors (or mini sectors) of the selection
    int64_t size_ = 0;             // readable size of the selection
    // Streams cut to their chain, reported once each.
    std::vector<std::u16string> reportedShort_;
    int64_t position_ = 0;
};

} // namespace zv
