#include "model/TableStyles.h"

#include "platform/Exception.h"

namespace zv {

namespace {

constexpr const char16_t* ElementNames[TableStyleSlotCount] = {
    u"wholeTable",           u"headerRow",              u"totalRow",             u"firstColumn",
    u"lastColumn",           u"firstRowStripe",         u"secondRowStripe",      u"firstColumnStripe",
    u"secondColumnStripe",   u"firstHeaderCell",        u"lastHeaderCell",       u"firstTotalCell",
    u"lastTotalCell",        u"firstSubtotalColumn",    u"secondSubtotalColumn", u"thirdSubtotalColumn",
    u"firstSubtotalRow",     u"secondSubtotalRow",      u"thirdSubtotalRow",     u"blankRow",
    u"firstColumnSubheading", u"secondColumnSubheading", u"thirdColumnSubheading", u"firstRowSubheading",
    u"secondRowSubheading",  u"thirdRowSubheading",     u"pageFieldLabels",      u"pageFieldValues"};

} // namespace

int32_t TableStyleElementTypeFromName(std::u16string_view name)
{
    for (int32_t i = 0; i < TableStyleSlotCount; ++i)
        if (name == ElementNames[i])
            return i;
    return -1;
}

const char16_t* TableStyleElementTypeName(int32_t type)
{
    return type >= 0 && type < TableStyleSlotCount ? ElementNames[type] : u"";
}

void TXlsxTableStyleRecord::SetElement(int32_t type, int32_t size, int32_t dxfIndex)
{
    if (dxfIndex < 0 || type < 0 || type >= TableStyleSlotCount || slots_[static_cast<size_t>(type)])
        return;
    slots_[static_cast<size_t>(type)] = TXlsxTableStyleElement{type, size, dxfIndex};
    ++count_;
}

const TXlsxTableStyleElement* TXlsxTableStyleRecord::GetElement(int32_t slot) const
{
    if (slot < 0 || slot >= TableStyleSlotCount)
        RaiseIndexOutOfBounds();
    const auto& e = slots_[static_cast<size_t>(slot)];
    return e ? &*e : nullptr;
}

void TXlsxTableStyleRecordList::Add(std::unique_ptr<TXlsxTableStyleRecord> style)
{
    byName_[style->Name] = style.get();
    items_.push_back(std::move(style));
}

const TXlsxTableStyleRecord& TXlsxTableStyleRecordList::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return *items_[static_cast<size_t>(index)];
}

const TXlsxTableStyleRecord* TXlsxTableStyleRecordList::Find(std::u16string_view name) const
{
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

int32_t TXlsxTableStyleRecordList::IndexOf(std::u16string_view name) const
{
    const TXlsxTableStyleRecord* style = Find(name);
    for (size_t i = 0; style && i < items_.size(); ++i)
        if (items_[i].get() == style)
            return static_cast<int32_t>(i);
    return -1;
}

void TXlsxTableStyleRecordList::Replace(int32_t index, std::unique_ptr<TXlsxTableStyleRecord> style)
{
    GetItem(index);
    items_[static_cast<size_t>(index)] = std::move(style);
    Reindex();
}

void TXlsxTableStyleRecordList::Rename(int32_t index, std::u16string name)
{
    GetItem(index).Name = std::move(name);
    Reindex();
}

void TXlsxTableStyleRecordList::Delete(int32_t index)
{
    GetItem(index);
    items_.erase(items_.begin() + index);
    Reindex();
}

void TXlsxTableStyleRecordList::Clear()
{
    items_.clear();
    byName_.clear();
}

// A name held twice finds the later style, as when the styles were added.
void TXlsxTableStyleRecordList::Reindex()
{
    byName_.clear();
    for (const auto& style : items_)
        byName_[style->Name] = style.get();
}

} // namespace zv
