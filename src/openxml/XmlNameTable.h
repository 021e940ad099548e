#pragma once
// The lookup behind the generated name tables: a hash narrows the search to
// the entries of that hash, the text decides.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

#include "openxml/XmlNames.h"

namespace zv {

struct TXmlNameEntry {
    uint32_t Hash;
    std::u16string_view Text;
    int32_t Token;
};

inline int32_t LookupXmlName(std::span<const TXmlNameEntry> table, std::u16string_view text)
{
    if (text.empty())
        return 0;
    const uint32_t hash = ElementNameHash(text);
    auto it = std::lower_bound(table.begin(), table.end(), hash,
                               [](const TXmlNameEntry& e, uint32_t h) { return e.Hash < h; });
    for (; it != table.end() && it->Hash == hash; ++it)
        if (it->Text == text)
            return it->Token;
    return 0;
}

inline std::u16string_view XmlNameTextOf(std::span<const TXmlNameEntry> table, int32_t token)
{
    for (const TXmlNameEntry& e : table)
        if (e.Token == token)
            return e.Text;
    return {};
}

} // namespace zv
