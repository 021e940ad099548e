#pragma once
// Places of texts that may name a sheet, listed by the folded sheet names
// they spell, with the keys each sheet's places are under: a deleted
// sheet's places go without a text of it read.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace zv {

class TSheet;

// TPlace holds the sheet it stands on as `Sheet`.
template <class TPlace>
struct TSheetKeyedPlaces {
    std::unordered_map<std::u16string, std::vector<TPlace>> ByName;
    // The keys each sheet has places under (a key may repeat).
    std::unordered_map<const TSheet*, std::vector<std::u16string>> KeysOf;

    void List(std::u16string key, const TPlace& place)
    {
        KeysOf[place.Sheet].push_back(key);
        ByName[std::move(key)].push_back(place);
    }
    // The places of sheets gone from the list; nothing but their keys is read.
    void Drop(const std::vector<const TSheet*>& gone)
    {
        for (const TSheet* sheet : gone) {
            const auto found = KeysOf.find(sheet);
            if (found == KeysOf.end())
                continue;
            std::vector<std::u16string>& keys = found->second;
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            for (const std::u16string& key : keys)
                if (const auto listed = ByName.find(key); listed != ByName.end()) {
                    std::erase_if(listed->second, [sheet](const TPlace& place) { return place.Sheet == sheet; });
                    if (listed->second.empty())
                        ByName.erase(listed);
                }
            KeysOf.erase(found);
        }
    }
};

} // namespace zv
