/*
 * Keeps zip entries in the order they were added and finds them by name, and decodes DOS
 * timestamps and code page 437 names. The vector owns the entries while the map holds plain
 * pointers to them, so Add and Clear change both together. One flag, fixed at construction, makes
 * the map's hash and equality agree on whether case counts.
 */
#include "containers/ZipFileList.h"

#include "core/KeyedHash.h"
#include "core/StrUtils.h"
#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "platform/DateTime.h"

#include <algorithm>

namespace zv {

namespace {

// Slot i belongs to byte 0x80 + i, so the order of the values matters.
const char16_t kIbm437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

} // namespace

double DosDateTimeToDateTime(uint16_t date, uint16_t time)
{
    // The date packs seven bits of years since 1980, four of month and five of day. 0x5A5E gives
    // 45, 2 and 30: the year 2025, February, and a day cut to 28.
    const int year = (date >> 9) + 1980;
    unsigned month = (date >> 5) & 15;
    month = month == 0 ? 1 : month > 12 ? 12 : month;
    unsigned day = date & 31;
    day = day == 0 ? 1 : day;
    day = std::min(day, static_cast<unsigned>(DaysInAMonth(year, static_cast<int>(month))));
    const int hour = std::min(time >> 11, 23);
    const int minute = std::min((time >> 5) & 63, 59);
    // Seconds are stored halved: a field of 31 would give 62 and is held to 59.
    const int second = std::min((time & 31) * 2, 59);
    return EncodeDate(year, static_cast<int>(month), static_cast<int>(day)) + EncodeTime(hour, minute, second, 0);
}

std::u16string DecodeIbm437(const uint8_t* bytes, size_t count)
{
    std::u16string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        out.push_back(bytes[i] < 0x80 ? char16_t(bytes[i]) : kIbm437High[bytes[i] - 0x80]);
    return out;
}

// Names that TNameEqual treats as equal must get the same hash, or Find could miss them; hence the
// upper-casing when case is ignored.
size_t TZipFileList::TNameHash::operator()(std::u16string_view s) const
{
    // Keyed, so that an archive cannot name its entries to share one bucket.
    if (!ignoreCase)
        return static_cast<size_t>(KeyedHash(s));
    std::u16string upper(s);
    for (char16_t& c : upper)
        c = CharToUpper(c);
    return static_cast<size_t>(KeyedHash(upper));
}

bool TZipFileList::TNameEqual::operator()(std::u16string_view a, std::u16string_view b) const
{
    return ignoreCase ? GetOrdinalIgnoreCaseComparer().Equals(a, b) : a == b;
}

TZipFileList::TZipFileList(bool ignoreCase)
    : ignoreCase_(ignoreCase), byName_(0, TNameHash{ignoreCase}, TNameEqual{ignoreCase})
{
}

// info must not be null. Its name and address are read before the move, and the entry stays at
// that address when its unique_ptr moves or the vector grows.
void TZipFileList::Add(std::unique_ptr<TZipFileInfo> info)
{
    byName_[info->Name] = info.get();
    items_.push_back(std::move(info));
}

void TZipFileList::Clear()
{
    byName_.clear();
    items_.clear();
}

const TZipFileInfo* TZipFileList::Find(std::u16string_view name) const
{
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TZipFileInfo& TZipFileList::Items(int index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return *items_[static_cast<size_t>(index)];
}

// Changing Name through this reference does not re-key byName_; Find goes on using the name the
// entry had at Add.
TZipFileInfo& TZipFileList::Items(int index)
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return *items_[static_cast<size_t>(index)];
}

const TZipFileInfo& TZipFileList::Last() const
{
    if (items_.empty())
        RaiseZuraVezError(ZvErr::InvalidIndex);  // "Invalid Index."
    return *items_.back();
}

} // namespace zv
