/*
 * Finds a record id's documented name by binary search in a constant array expanded from the
 * record table.
 */
#include "biff/RecordIds.h"

#include <algorithm>
#include <iterator>

namespace zv::biff {

namespace {

struct TRecordName {
    int32_t Id;
    const char16_t* Name;
};

#define ZV_BIFF_NAME(id, name, docName, kind) {id, docName},
#define ZV_BIFF_NAME_N(id, docName, kind) {id, docName},
constexpr TRecordName Names[] = {ZV_BIFF_RECORDS(ZV_BIFF_NAME, ZV_BIFF_NAME_N)};
#undef ZV_BIFF_NAME
#undef ZV_BIFF_NAME_N

constexpr bool SortedById()
{
    for (size_t i = 1; i < std::size(Names); ++i)
        if (Names[i - 1].Id >= Names[i].Id)
            return false;
    return true;
}
// A row out of order or repeated stops the build, because the binary search in RecordName relies
// on ascending ids.
static_assert(SortedById(), "the record table is sorted by id, each id once");

} // namespace

std::u16string_view RecordName(int32_t id)
{
    auto it = std::lower_bound(std::begin(Names), std::end(Names), id,
                               [](const TRecordName& n, int32_t v) { return n.Id < v; });
    // The search yields the first id not below the wanted one: 0x0009 lands on 0x000A, so equality
    // must be checked.
    if (it == std::end(Names) || it->Id != id)
        return {};
    return it->Name;
}

} // namespace zv::biff
