/*
 * Decodes a directory entry from a private copy of its bytes and compares entry names. The
 * constructor settles the stream size once, while the other accessors read the copied bytes when
 * asked, so SetStreamSize leaves Bytes() unchanged.
 */
#include "containers/Ole2Directory.h"

#include "platform/Exception.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

namespace zv {

bool SameOle2EntryName(std::u16string_view a, std::u16string_view b)
{
    // Case is folded one UTF-16 unit at a time, so names of different lengths cannot match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && u_toupper(a[i]) != u_toupper(b[i]))
            return false;
    return true;
}

TOle2Directory::TOle2Directory(TByteSpan entry, bool wideSize)
{
    if (entry.size() < EntrySize)
        throw ERangeError(u"Range check error");
    std::memcpy(entry_.data(), entry.data(), EntrySize);
    const uint64_t low = BytesToUInt32(entry_, 120);
    const uint64_t high = wideSize ? BytesToUInt32(entry_, 124) : 0;
    // Sizes beyond 2^62 are nonsense; holding them there keeps later
    // arithmetic free of overflow. The stream's chain caps them in any case.
    size_ = static_cast<int64_t>(std::min((high << 32) | low, uint64_t{1} << 62));
}

std::u16string TOle2Directory::Name() const
{
    const size_t length = entry_[64];
    // A length of 10 gives (10 - 2) / 2 = 4 units. The largest, 64, gives 31, which keeps the loop
    // within the bytes ahead of the length field.
    if (length < 2 || length > 64)
        return std::u16string();
    const size_t units = (length - 2) / 2;
    std::u16string name(units, u'\0');
    for (size_t i = 0; i < units; ++i)
        name[i] = static_cast<char16_t>(entry_[2 * i] | (entry_[2 * i + 1] << 8));
    return name;
}

int32_t TOle2Directory::LeftSibling() const { return BytesToInt32(entry_, 68); }
int32_t TOle2Directory::RightSibling() const { return BytesToInt32(entry_, 72); }
int32_t TOle2Directory::Child() const { return BytesToInt32(entry_, 76); }
uint32_t TOle2Directory::StartSector() const { return BytesToUInt32(entry_, 116); }

} // namespace zv
