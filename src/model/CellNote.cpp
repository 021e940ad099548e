#include "model/CellNote.h"

namespace zv {

uint64_t TNoteList::Key(int32_t row, int32_t col)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
}

void TNoteList::AddOrReplace(TRecordPtr<TCellNote> note)
{
    TCellNote* added = note.get();
    if (const TCellNote* old = Find(note->Row, note->Col))
        SetItem(PositionOf(old), std::move(note));
    else
        Add(std::move(note));
    lastAdded_ = added;
}

int32_t TNoteList::PositionOf(const TCellNote* note)
{
    const auto known = positions_.find(note);
    if (known != positions_.end() && known->second < Count() && GetItem(known->second) == note)
        return known->second;
    // Only an edit that removed an earlier record gets here.
    positions_.clear();
    for (int32_t i = 0; i < Count(); ++i)
        if (const auto* n = dynamic_cast<const TCellNote*>(GetItem(i)))
            positions_[n] = i;
    return positions_.at(note);
}

TCellNote* TNoteList::Find(int32_t row, int32_t col) const
{
    const auto found = byCell_.find(Key(row, col));
    return found == byCell_.end() ? nullptr : found->second;
}

bool TNoteList::HasNotesInRow(int32_t row) const { return perRow_.count(row + 1) > 0; }

void TNoteList::Reindex()
{
    byCell_.clear();
    perRow_.clear();
    positions_.clear();
    for (int32_t i = 0; i < Count(); ++i)
        if (TBaseRecord* record = GetItem(i))
            Added(record, i);
}

void TNoteList::Added(TBaseRecord* record, int32_t index)
{
    auto* note = dynamic_cast<TCellNote*>(record);
    if (!note)
        return;
    byCell_[Key(note->Row, note->Col)] = note;
    positions_[note] = index;
    ++perRow_[note->Row];
}

void TNoteList::Removed(TBaseRecord* record, int32_t /*index*/)
{
    auto* note = dynamic_cast<TCellNote*>(record);
    if (!note)
        return;
    positions_.erase(note);
    if (lastAdded_ == note)
        lastAdded_ = nullptr;
    const auto cell = byCell_.find(Key(note->Row, note->Col));
    if (cell != byCell_.end() && cell->second == note)
        byCell_.erase(cell);
    const auto row = perRow_.find(note->Row);
    if (row != perRow_.end() && --row->second <= 0)
        perRow_.erase(row);
}

bool HasNotesInRow(const TNoteList* notes, int32_t row) { return notes && notes->HasNotesInRow(row); }

} // namespace zv
