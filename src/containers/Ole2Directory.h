#pragma once
// Directory entries of a compound file: a private copy of one 128-byte entry,
// and the entries as nodes of the directory tree.
#include "core/ByteArray.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

enum class TOle2EntryType : int32_t { Unused = 0, Storage = 1, Stream = 2, Root = 5 };

// Entry names compare ignoring case through invariant upper-casing.
bool SameOle2EntryName(std::u16string_view a, std::u16string_view b);

class TOle2Directory {
public:
    static constexpr size_t EntrySize = 128;
    // Where an entry keeps its links to its siblings and its child.
    static constexpr size_t LeftOffset = 68;
    static constexpr size_t RightOffset = 72;
    static constexpr size_t ChildOffset = 76;

    // entry must hold 128 bytes. wideSize reads the 64-bit size of version-4
    // files; otherwise only the low 32 bits count.
    TOle2Directory(TByteSpan entry, bool wideSize);

    // UTF-16 name: the length field's low byte counts bytes with the
    // terminator; below 2 or above 64 the name is empty.
    std::u16string Name() const;
    int32_t Type() const { return entry_[66]; }
    int32_t Colour() const { return entry_[67]; }
    int32_t LeftSibling() const;
    int32_t RightSibling() const;
    int32_t Child() const;
    uint32_t StartSector() const;
    // The size as stored; kept apart from the entry so that it can be changed.
    int64_t StreamSize() const { return size_; }
    void SetStreamSize(int64_t size) { size_ = size; }
    TByteSpan Bytes() const { return entry_; }

private:
    std::array<uint8_t, EntrySize> entry_{};
    int64_t size_ = 0;
};

// One entry as a node of the directory tree.
struct TOneDirEntry {
    std::u16string Name;
    int32_t Left = -1;
    int32_t Right = -1;
    int32_t Child = -1;
    bool Deleted = false;
    int32_t Colour = 0;
    int32_t Type = 0;
    std::unique_ptr<TOle2Directory> Dir;  // only when copies were asked for
};

// Entries in directory order; index 0 is the root.
using TDirEntryList = std::vector<TOneDirEntry>;

} // namespace zv
