/*
 * Keeps declarations on a stack in the order made, plus a list of stack indexes for each prefix.
 * Add extends both and PopLevel shrinks both, so the last index listed for a prefix is its
 * innermost binding. Declarations take the depth current when added, so PushLevel must come before
 * an element's Add calls.
 */
#include "containers/NamespaceStack.h"

namespace zv {

TNamespaceStack::TNamespaceStack()
{
    // Declared below the first element's depth, so never dropped.
    Add(u"xml", u"xml");
    Add(u"", u"");
}

void TNamespaceStack::Add(std::u16string_view prefix, std::u16string_view uri)
{
    auto decl = std::make_unique<TNamespaceAndLevel>();
    decl->Level = depth_;
    decl->Prefix.assign(prefix);
    decl->Uri.assign(uri);
    auto it = byPrefix_.find(prefix);
    if (it == byPrefix_.end())
        it = byPrefix_.emplace(decl->Prefix, std::vector<uint32_t>{}).first;
    // Taken before the push below, so the index names the slot decl will fill.
    it->second.push_back(static_cast<uint32_t>(decls_.size()));
    decls_.push_back(std::move(decl));
    // A new binding may hide the cached one.
    ResetCache();
}

void TNamespaceStack::PopLevel()
{
    if (depth_ > 0)
        --depth_;
    bool dropped = false;
    // Levels never fall towards the end: with levels 0, 0, 1, 2 and depth now 1, only the last
    // goes.
    while (!decls_.empty() && decls_.back()->Level > depth_) {
        // The index list shrinks first, while the declaration still holds the prefix to look up.
        auto it = byPrefix_.find(std::u16string_view(decls_.back()->Prefix));
        if (it != byPrefix_.end() && !it->second.empty())
            it->second.pop_back();
        decls_.pop_back();
        dropped = true;
    }
    // The cached pointer may lead into a freed declaration.
    if (dropped)
        ResetCache();
}

const std::u16string* TNamespaceStack::Find(std::u16string_view prefix) const
{
    auto it = byPrefix_.find(prefix);
    if (it == byPrefix_.end() || it->second.empty())
        return nullptr;
    return &decls_[it->second.back()]->Uri;
}

const std::u16string* TNamespaceStack::Lookup(std::u16string_view prefix)
{
    if (cacheValid_ && cachePrefix_ == prefix)
        return cacheUri_;
    const std::u16string* uri = Find(prefix);
    cachePrefix_.assign(prefix);
    // A miss is cached too, as nullptr.
    cacheUri_ = uri;
    cacheValid_ = true;
    return uri;
}

std::vector<const TNamespaceAndLevel*> TNamespaceStack::DeclarationsAtCurrentLevel() const
{
    std::vector<const TNamespaceAndLevel*> out;
    size_t i = decls_.size();
    while (i > 0 && decls_[i - 1]->Level == depth_)
        --i;
    for (; i < decls_.size(); ++i)
        out.push_back(decls_[i].get());
    return out;
}

} // namespace zv
