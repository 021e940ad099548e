/*
 * Holds table styles with their elements, and finds them by position or by name. A style keeps one
 * slot in slots_ while others are deleted; live_ translates between slots and the positions
 * callers use, and byName_ stores slots, so a deletion need not renumber it. Each change takes a
 * style out of the name index before its name or record goes, and puts it back afterwards. Pack
 * closes the gaps and rebuilds the index.
 */
#include "model/TableStyles.h"

#include <algorithm>
#include <iterator>

#include "platform/Exception.h"

namespace zv {

namespace {

// The position of a name is its element type, so the order must match the type numbers used
// elsewhere.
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
    // The comparison is exact, case included.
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
    // The first element set for a type stays: a later one is ignored, as are a negative format
    // index and an unknown type. So count_ equals the number of filled slots.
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
    // Null means the style does not set this element; an out-of-range slot raises instead.
    return e ? &*e : nullptr;
}

int32_t TXlsxTableStyleRecordList::SlotOf(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return static_cast<int32_t>(live_.Slot(static_cast<size_t>(index)));
}

void TXlsxTableStyleRecordList::IndexName(int32_t slot)
{
    // Slot is the greatest slot holding the name and Earlier has all the lesser ones; a negative
    // Slot marks an entry with no style yet.
    TNamed& named = byName_[slots_[static_cast<size_t>(slot)]->Name];
    // The later style of a name wins.
    if (named.Slot < 0) {
        named.Slot = slot;
    } else if (slot > named.Slot) {
        // The old Slot is greater than everything in Earlier, so the end is the right hint for the
        // insertion.
        named.Earlier.insert(named.Earlier.end(), named.Slot);
        named.Slot = slot;
    } else {
        // Reached when a style before the winner takes its name: with slots 0 and 2 sharing a
        // name, renaming slot 1 to it leaves Slot at 2 and Earlier as 0 and 1.
        named.Earlier.insert(slot);
    }
}

void TXlsxTableStyleRecordList::UnindexName(int32_t slot)
{
    // Looks up the name the record has now, so this must run before the record is renamed,
    // replaced or freed.
    const auto it = byName_.find(slots_[static_cast<size_t>(slot)]->Name);
    if (it == byName_.end())
        return;
    TNamed& named = it->second;
    if (named.Slot != slot) {
        named.Earlier.erase(slot);
        return;
    }
    if (named.Earlier.empty()) {
        byName_.erase(it);
        return;
    }
    // A name held twice (a file may have that): the earlier style takes over.
    const auto before = std::prev(named.Earlier.end());
    named.Slot = *before;
    named.Earlier.erase(before);
}

void TXlsxTableStyleRecordList::Add(std::unique_ptr<TXlsxTableStyleRecord> style)
{
    // The new slot is the old length of slots_, which must agree with the slot live_ appends. The
    // record goes in before IndexName, which reads the name through it.
    const int32_t slot = static_cast<int32_t>(slots_.size());
    slots_.push_back(std::move(style));
    live_.Append();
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
    // Turns the slot into a position, as deleted styles leave gaps: with the first of three styles
    // deleted and nothing packed, slot 2 is position 1.
    return it == byName_.end() || it->second.Slot < 0
               ? -1
               : static_cast<int32_t>(live_.Position(static_cast<size_t>(it->second.Slot)));
}

void TXlsxTableStyleRecordList::Replace(int32_t index, std::unique_ptr<TXlsxTableStyleRecord> style)
{
    const int32_t slot = SlotOf(index);
    UnindexName(slot);
    // The new style takes over the slot, so it keeps the position and its rank among styles of the
    // same name.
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
    live_.Remove(static_cast<size_t>(slot));
    // Keeps slots_ as long as live_ says, or the next Add would index a style under a slot that
    // live_ does not mean.
    slots_.resize(live_.SlotCount());
    if (live_.ShouldCompact())
        Pack();
}

void TXlsxTableStyleRecordList::Clear()
{
    slots_.clear();
    live_.Reset();
    byName_.clear();
}

void TXlsxTableStyleRecordList::Pack()
{
    // The records move while slots_ still has its old length; the resize then cuts off the emptied
    // tail.
    slots_.resize(live_.Compact([this](size_t from, size_t to) { slots_[to] = std::move(slots_[from]); }));
    // The name index holds slots: made again over the packed ones.
    byName_.clear();
    // Every slot holds a style after packing, so each name can be read. Ascending order makes the
    // later style of a name win again.
    for (size_t slot = 0; slot < slots_.size(); ++slot)
        IndexName(static_cast<int32_t>(slot));
}

} // namespace zv
