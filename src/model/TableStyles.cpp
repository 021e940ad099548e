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

void TXlsxTableStyleRecordList::AddToCounts(int32_t slot, int32_t delta)
{
    for (size_t i = static_cast<size_t>(slot) + 1; i < counts_.size(); i += i & (~i + 1))
        counts_[i] += delta;
}

// Filled slots before this one: the slot's position in the list.
int32_t TXlsxTableStyleRecordList::LiveBefore(int32_t slot) const
{
    int32_t sum = 0;
    for (size_t i = static_cast<size_t>(slot); i > 0; i -= i & (~i + 1))
        sum += counts_[i];
    return sum;
}

int32_t TXlsxTableStyleRecordList::SlotOf(int32_t index) const
{
    if (index < 0 || index >= live_)
        RaiseIndexOutOfBounds();
    // Descends the tree to the slot with index filled slots before it.
    size_t at = 0;
    size_t step = 1;
    while (step * 2 < counts_.size())
        step *= 2;
    int32_t left = index;
    for (; step > 0; step /= 2)
        if (at + step < counts_.size() && counts_[at + step] <= left) {
            at += step;
            left -= counts_[at];
        }
    return static_cast<int32_t>(at);
}

void TXlsxTableStyleRecordList::IndexName(int32_t slot)
{
    TNamed& named = byName_[slots_[static_cast<size_t>(slot)]->Name];
    ++named.Count;
    // The later style of a name wins.
    named.Slot = std::max(named.Slot, slot);
}

void TXlsxTableStyleRecordList::UnindexName(int32_t slot)
{
    const auto it = byName_.find(slots_[static_cast<size_t>(slot)]->Name);
    if (it == byName_.end())
        return;
    if (--it->second.Count == 0) {
        byName_.erase(it);
        return;
    }
    if (it->second.Slot != slot)
        return;
    // A name held twice (a file may have that): the earlier style takes over.
    it->second.Slot = -1;
    for (int32_t s = slot - 1; s >= 0; --s)
        if (slots_[static_cast<size_t>(s)] && TIgnoreCaseEqual()(slots_[static_cast<size_t>(s)]->Name, it->first)) {
            it->second.Slot = s;
            break;
        }
}

void TXlsxTableStyleRecordList::Add(std::unique_ptr<TXlsxTableStyleRecord> style)
{
    if (counts_.empty())
        counts_.push_back(0);
    const int32_t slot = static_cast<int32_t>(slots_.size());
    slots_.push_back(std::move(style));
    // The new tree entry covers the slots (i - lowbit(i), i], itself filled.
    const size_t i = counts_.size();
    counts_.push_back(1 + LiveBefore(slot) - LiveBefore(static_cast<int32_t>(i - (i & (~i + 1)))));
    ++live_;
    IndexName(slot);
}

const TXlsxTableStyleRecord& TXlsxTableStyleRecordList::GetItem(int32_t index) const
{
    return *slots_[static_cast<size_t>(SlotOf(index))];
}

const TXlsxTableStyleRecord* TXlsxTableStyleRecordList::Find(std::u16string_view name) const
{
    auto it = byName_.find(name);
    return it == byName_.end() || it->second.Slot < 0 ? nullptr : slots_[static_cast<size_t>(it->second.Slot)].get();
}

int32_t TXlsxTableStyleRecordList::IndexOf(std::u16string_view name) const
{
    auto it = byName_.find(name);
    return it == byName_.end() || it->second.Slot < 0 ? -1 : LiveBefore(it->second.Slot);
}

void TXlsxTableStyleRecordList::Replace(int32_t index, std::unique_ptr<TXlsxTableStyleRecord> style)
{
    const int32_t slot = SlotOf(index);
    UnindexName(slot);
    slots_[static_cast<size_t>(slot)] = std::move(style);
    IndexName(slot);
}

void TXlsxTableStyleRecordList::Rename(int32_t index, std::u16string name)
{
    const int32_t slot = SlotOf(index);
    UnindexName(slot);
    slots_[static_cast<size_t>(slot)]->Name = std::move(name);
    IndexName(slot);
}

void TXlsxTableStyleRecordList::Delete(int32_t index)
{
    const int32_t slot = SlotOf(index);
    UnindexName(slot);
    slots_[static_cast<size_t>(slot)].reset();
    AddToCounts(slot, -1);
    --live_;
    if (static_cast<size_t>(live_) * 2 < slots_.size())
        Pack();
}

void TXlsxTableStyleRecordList::Clear()
{
    slots_.clear();
    counts_.clear();
    live_ = 0;
    byName_.clear();
}

void TXlsxTableStyleRecordList::Pack()
{
    std::vector<std::unique_ptr<TXlsxTableStyleRecord>> filled;
    filled.reserve(static_cast<size_t>(live_));
    for (auto& style : slots_)
        if (style)
            filled.push_back(std::move(style));
    Clear();
    for (auto& style : filled)
        Add(std::move(style));
}

} // namespace zv
