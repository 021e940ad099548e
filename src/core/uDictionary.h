#pragma once
// The engine's dictionary: hashed lookup with values kept in insertion order
// (removal moves the last entry into the freed place). The raising forms raise
// "Duplicated key in uDictionary" and "Key not found in uDictionary".
#include "platform/Exception.h"

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zv {

// The dictionary's failure texts, also carried by the package lookups.
const char16_t* DuplicatedKeyText();
const char16_t* KeyNotFoundText();
[[noreturn]] void RaiseDuplicatedKey();
[[noreturn]] void RaiseKeyNotFound();

template <typename K, typename V, typename Hash = std::hash<K>, typename Eq = std::equal_to<K>>
class TuDictionary {
public:
    using TEntry = std::pair<K, V>;

    TuDictionary() = default;
    TuDictionary(Hash hash, Eq eq) : index_(0, std::move(hash), std::move(eq)) {}

    size_t Count() const { return entries_.size(); }

    void Add(const K& key, V value)
    {
        if (!TryAdd(key, std::move(value)))
            RaiseDuplicatedKey();
    }
    bool TryAdd(const K& key, V value)
    {
        const auto [it, added] = index_.try_emplace(key, entries_.size());
        if (!added)
            return false;
        entries_.emplace_back(key, std::move(value));
        return true;
    }
    void AddOrSetValue(const K& key, V value)
    {
        const auto it = index_.find(key);
        if (it == index_.end())
            TryAdd(key, std::move(value));
        else
            entries_[it->second].second = std::move(value);
    }
    const V& Get(const K& key) const
    {
        const V* v = Find(key);
        if (!v)
            RaiseKeyNotFound();
        return *v;
    }
    V* Find(const K& key)
    {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const V* Find(const K& key) const
    {
        const auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool TryGetValue(const K& key, V& value) const
    {
        const V* v = Find(key);
        if (v)
            value = *v;
        return v != nullptr;
    }
    bool ContainsKey(const K& key) const { return index_.find(key) != index_.end(); }
    bool Remove(const K& key)
    {
        const auto it = index_.find(key);
        if (it == index_.end())
            return false;
        const size_t pos = it->second;
        index_.erase(it);
        if (pos + 1 != entries_.size()) {
            entries_[pos] = std::move(entries_.back());
            index_.find(entries_[pos].first)->second = pos;
        }
        entries_.pop_back();
        return true;
    }
    void Clear()
    {
        index_.clear();
        entries_.clear();
    }

    // Entries in insertion order (while nothing was removed).
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::unordered_map<K, size_t, Hash, Eq> index_;
    std::vector<TEntry> entries_;
};

} // namespace zv
