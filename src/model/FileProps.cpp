#include "model/FileProps.h"

#include "core/StrUtils.h"

namespace zv {

void TCustomFileProps::AddProperty(std::u16string name, std::u16string fmtId, std::u16string value,
                                   TCustomPropertyKind kind, std::u16string linkTarget, int32_t id,
                                   std::u16string typeName)
{
    if (fmtId.empty())
        fmtId = UserDefinedPropertiesFmtId;
    TDocumentCustomProperty p = TDocumentCustomProperty::CreateWithTypeName(
        std::move(name), std::move(fmtId), id, std::move(value), kind, std::move(linkTarget), std::move(typeName));
    const std::u16string key = StrToUpperInvariant(p.Name);
    TIdAndFmtId slot{p.FmtId, id};
    // The property it replaces under its id leaves the name index too, so a
    // name never answers a property the list no longer holds.
    if (const auto replaced = byId_.find(slot); replaced != byId_.end()) {
        const std::u16string replacedKey = StrToUpperInvariant(replaced->second.Name);
        if (replacedKey != key) {
            if (const auto named = byName_.find(replacedKey);
                named != byName_.end() && named->second.PropertyId == id && named->second.FmtId == p.FmtId)
                byName_.erase(named);
            ForgetSlot(replacedKey, slot);
        }
    }
    byName_[key] = p;
    slotsByName_[key].insert(slot);
    byId_[std::move(slot)] = std::move(p);
}

void TCustomFileProps::ForgetSlot(const std::u16string& key, const TIdAndFmtId& slot)
{
    if (const auto named = slotsByName_.find(key); named != slotsByName_.end()) {
        named->second.erase(slot);
        if (named->second.empty())
            slotsByName_.erase(named);
    }
}

void TCustomFileProps::SetProperty(const std::u16string& name, TCustomPropertyKind kind, int32_t id,
                                   const std::u16string& value)
{
    const std::u16string key = StrToUpperInvariant(name);
    // A new value replaces the property of that name wherever it was kept:
    // a name stands for one property, whatever id the new value takes.
    byName_.erase(key);
    if (const auto named = slotsByName_.find(key); named != slotsByName_.end()) {
        for (const TIdAndFmtId& slot : named->second)
            byId_.erase(slot);
        slotsByName_.erase(named);
    }
    if (!value.empty())
        AddProperty(name, {}, value, kind, {}, id);
}

TDocumentCustomProperty TCustomFileProps::GetProperty(const std::u16string& name) const
{
    const auto it = byName_.find(StrToUpperInvariant(name));
    return it == byName_.end() ? TDocumentCustomProperty::CreateEmpty() : it->second;
}

std::vector<TDocumentCustomProperty> TCustomFileProps::GetAllSorted() const
{
    // The map's order is the comparer's: id, then format id.
    std::vector<TDocumentCustomProperty> all;
    all.reserve(byId_.size());
    for (const auto& [key, p] : byId_)
        all.push_back(p);
    return all;
}

std::vector<std::u16string> TCustomFileProps::GetNames() const
{
    std::vector<std::u16string> names;
    for (const auto& [key, p] : byId_)
        names.push_back(p.Name);
    return names;
}

void TFileProps::Clear()
{
    Core.reset();
    Extended.reset();
    Custom.reset();
}

} // namespace zv
