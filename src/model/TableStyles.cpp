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

} // namespace zv
