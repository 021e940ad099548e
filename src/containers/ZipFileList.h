#pragma once
// The entries of a zip archive's central directory.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zv {

struct TZipFileInfo {
    std::u16string Name;            // every "\" turned into "/"
    int32_t Method = 0;             // 0 stored, 8 deflated
    uint16_t Flags = 0;
    int64_t LocalHeaderOffset = 0;
    double DateTime = 0;            // days since 30 December 1899
    uint32_t Crc32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    // Where the bytes this entry may use end: the next entry's local header
    // or the central directory. No entry is read through another's bytes.
    int64_t DataLimit = 0;
};

class TZipFileList {
public:
    explicit TZipFileList(bool ignoreCase);

    // A later entry of the same name replaces the earlier one in lookups;
    // both stay in the list.
    void Add(std::unique_ptr<TZipFileInfo> info);
    void Clear();
    const TZipFileInfo* Find(std::u16string_view name) const;
    int Count() const { return static_cast<int>(items_.size()); }
    const TZipFileInfo& Items(int index) const;
    TZipFileInfo& Items(int index);
    const TZipFileInfo& Last() const;
    bool IgnoresCase() const { return ignoreCase_; }

private:
    // Names compare exactly or through the engine's ignore-case comparer, as
    // chosen when the list is made.
    struct TNameHash {
        using is_transparent = void;
        bool ignoreCase;
        size_t operator()(std::u16string_view s) const;
    };
    struct TNameEqual {
        using is_transparent = void;
        bool ignoreCase;
        bool operator()(std::u16string_view a, std::u16string_view b) const;
    };

    bool ignoreCase_;
    std::vector<std::unique_ptr<TZipFileInfo>> items_;
    std::unordered_map<std::u16string, TZipFileInfo*, TNameHash, TNameEqual> byName_;
};

// A DOS date and time as days since 30 December 1899. Impossible fields are
// clamped (a 30 February becomes the month's last day): a bad timestamp must
// not make an archive unreadable.
double DosDateTimeToDateTime(uint16_t date, uint16_t time);

// Name bytes of an entry without the UTF-8 flag, in code page 437 as zip
// writers mean it: ASCII below 0x80 and 0xE6 the micro sign, so names match
// the relationship targets that spell them (the IBM form of the page differs
// in both).
std::u16string DecodeIbm437(const uint8_t* bytes, size_t count);

} // namespace zv
