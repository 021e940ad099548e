#pragma once
// The shared text comparers for dictionaries and sorted lists: one
// case-sensitive, one ignoring case (locale-aware upper-casing of each
// character, so equal texts hash alike). Both live for the whole process.
#include <cstddef>
#include <string>
#include <string_view>

namespace zv {

class TZvStringComparer {
public:
    bool Equals(std::u16string_view a, std::u16string_view b) const { return a == b; }
    int Compare(std::u16string_view a, std::u16string_view b) const;
    size_t GetHashCode(std::u16string_view s) const;
};

class TZvIStringComparer {
public:
    bool Equals(std::u16string_view a, std::u16string_view b) const;
    int Compare(std::u16string_view a, std::u16string_view b) const;
    size_t GetHashCode(std::u16string_view s) const;
};

const TZvStringComparer& GetOrdinalComparer();
// The same instance for both.
const TZvIStringComparer& GetOrdinalIgnoreCaseComparer();
const TZvIStringComparer& GetCultureIgnoreCaseComparer();

// Adapters for std::unordered_map and friends.
struct TIgnoreCaseHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view s) const { return GetOrdinalIgnoreCaseComparer().GetHashCode(s); }
};
struct TIgnoreCaseEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const
    {
        return GetOrdinalIgnoreCaseComparer().Equals(a, b);
    }
};
struct TIgnoreCaseLess {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const
    {
        return GetOrdinalIgnoreCaseComparer().Compare(a, b) < 0;
    }
};

} // namespace zv
