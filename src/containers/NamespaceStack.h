#pragma once
// The namespace declarations in scope while an XML part is read.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zv {

struct TNamespaceAndLevel {
    int Level = 0;          // depth of the element that declared it
    std::u16string Prefix;  // empty for the default namespace
    std::u16string Uri;
};

class TNamespaceStack {
public:
    // Starts with "xml" bound to "xml" and an empty default namespace.
    TNamespaceStack();

    void Add(std::u16string_view prefix, std::u16string_view uri);
    void PushLevel() { ++depth_; }
    // Lowers the depth and drops every declaration made deeper.
    void PopLevel();
    int Depth() const { return depth_; }

    // The innermost binding of a prefix, or nullptr. The text stays valid while
    // its declaration is in scope.
    const std::u16string* Find(std::u16string_view prefix) const;
    // As Find, through a one-entry cache.
    const std::u16string* Lookup(std::u16string_view prefix);
    // The declarations made by the element at the current depth, in order.
    std::vector<const TNamespaceAndLevel*> DeclarationsAtCurrentLevel() const;

private:
    struct TViewHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
    };
    struct TViewEqual {
        using is_transparent = void;
        bool operator()(std::u16string_view a, std::u16string_view b) const { return a == b; }
    };

    void ResetCache() { cacheValid_ = false; }

    std::vector<std::unique_ptr<TNamespaceAndLevel>> decls_;
    // Prefix -> indexes into decls_ of its bindings, innermost last; keeps a
    // lookup constant-time however many prefixes a hostile part declares.
    std::unordered_map<std::u16string, std::vector<uint32_t>, TViewHash, TViewEqual> byPrefix_;
    int depth_ = 0;
    bool cacheValid_ = false;
    std::u16string cachePrefix_;
    const std::u16string* cacheUri_ = nullptr;
};

} // namespace zv
