/*
 * Keeps a list of cell notes searchable by cell, by row and by column without walking it. Added
 * and Removed keep four indexes in step with the list: the note of each cell, the notes ordered by
 * place, a count per column, and each note's position. Positions may go stale and are checked on
 * use. The others rely on a note's Row and Col, so after these change, Moved or Reindex has to
 * bring the indexes up to date.
 */
#include "model/CellNote.h"

#include <algorithm>
#include <climits>

namespace zv {

uint64_t TNoteList::Key(int32_t row, int32_t col)
{
    // Going through uint32_t keeps a negative column from sign-extending over the row half.
    return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
}

void TNoteList::AddOrReplace(TRecordPtr<TCellNote> note)
{
    TCellNote* added = note.get();
    if (const TCellNote* old = Find(note->Row, note->Col))
        SetItem(PositionOf(old), std::move(note));
    else
        Add(std::move(note));
    // Set last, because Removed clears lastAdded_ when the note that goes is the one it holds.
    lastAdded_ = added;
}

int32_t TNoteList::PositionOf(const TCellNote* note)
{
    const auto known = positions_.find(note);
    // A cached position counts only if the list still has this note there. After an earlier item
    // goes, a note cached at 5 sits at 4, the test fails, and one pass renumbers all notes. A note
    // that is not in the list makes at() throw.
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

bool TNoteList::HasNotesInRow(int32_t row) const
{
    // The row comes in 0-based while notes count from 1, so row 4 looks for Row 5. The smallest
    // column makes the search land on that row's first note.
    const auto it = byRow_.lower_bound(TPlacedNote{row + 1, INT32_MIN, nullptr});
    return it != byRow_.end() && it->Row == row + 1;
}

std::vector<TCellNote*> TNoteList::NotesInRows(int64_t first, int64_t last) const
{
    std::vector<TCellNote*> found;
    if (first > last || first > INT32_MAX || last < INT32_MIN)
        return found;
    // The bounds are 64-bit and compared with Row as it is stored, without the shift of
    // HasNotesInRow. The check above and this max make the cast to 32 bits fit.
    auto it = byRow_.lower_bound(TPlacedNote{static_cast<int32_t>(std::max<int64_t>(first, INT32_MIN)), INT32_MIN,
                                             nullptr});
    for (; it != byRow_.end() && it->Row <= last; ++it)
        found.push_back(it->Note);
    return found;
}

bool TNoteList::CellBounds(int32_t& minRow, int32_t& maxRow, int32_t& minCol, int32_t& maxCol) const
{
    if (byRow_.empty())
        return false;
    minRow = byRow_.begin()->Row;
    maxRow = byRow_.rbegin()->Row;
    // Columns whose count falls to zero are erased, so both ends of the map are columns in use.
    // With no notes the outputs stay untouched.
    minCol = perCol_.begin()->first;
    maxCol = perCol_.rbegin()->first;
    return true;
}

// The cell's entry is the last note of the list at it, as when every note
// is added again in order.
void TNoteList::IndexCell(int32_t row, int32_t col)
{
    TCellNote* last = nullptr;
    int32_t lastPosition = -1;
    // Several notes can share a cell, and their order in byRow_ need not be list order, so the
    // positions decide.
    for (auto it = byRow_.lower_bound(TPlacedNote{row, col, nullptr}); it != byRow_.end() && it->Row == row &&
                                                                         it->Col == col;
         ++it)
        if (const int32_t position = PositionOf(it->Note); position > lastPosition) {
            last = it->Note;
            lastPosition = position;
        }
    if (last)
        byCell_[Key(row, col)] = last;
    else
        byCell_.erase(Key(row, col));
}

// The notes must already carry their new Row and Col, with the old place passed in OldRow and
// OldCol. Cells are indexed only after all notes are placed again: if A goes from row 5 to 6 and B
// from 6 to 7, row 6 must end up with A, whichever is listed first.
void TNoteList::Moved(const std::vector<TMovedNote>& moved)
{
    for (const TMovedNote& m : moved) {
        byRow_.erase(TPlacedNote{m.OldRow, m.OldCol, m.Note});
        if (const auto col = perCol_.find(m.OldCol); col != perCol_.end() && --col->second <= 0)
            perCol_.erase(col);
    }
    for (const TMovedNote& m : moved) {
        byRow_.insert(TPlacedNote{m.Note->Row, m.Note->Col, m.Note});
        ++perCol_[m.Note->Col];
    }
    for (const TMovedNote& m : moved) {
        IndexCell(m.OldRow, m.OldCol);
        IndexCell(m.Note->Row, m.Note->Col);
    }
}

void TNoteList::Reindex()
{
    byCell_.clear();
    byRow_.clear();
    perCol_.clear();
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
    byRow_.insert(TPlacedNote{note->Row, note->Col, note});
    ++perCol_[note->Col];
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
    // The cell's entry may belong to another note at the same cell, which then stays.
    if (cell != byCell_.end() && cell->second == note)
        byCell_.erase(cell);
    if (byRow_.erase(TPlacedNote{note->Row, note->Col, note}) == 0) {
        // Moved without a word to the list: its entry is found by the note.
        const auto stale = std::find_if(byRow_.begin(), byRow_.end(),
                                        [note](const TPlacedNote& p) { return p.Note == note; });
        if (stale == byRow_.end())
            return;
        // The count to lower is that of the column the note was indexed under, not its present
        // one; it is read before the entry is erased.
        if (const auto col = perCol_.find(stale->Col); col != perCol_.end() && --col->second <= 0)
            perCol_.erase(col);
        byRow_.erase(stale);
        return;
    }
    if (const auto col = perCol_.find(note->Col); col != perCol_.end() && --col->second <= 0)
        perCol_.erase(col);
}

bool HasNotesInRow(const TNoteList* notes, int32_t row) { return notes && notes->HasNotesInRow(row); }

} // namespace zv
