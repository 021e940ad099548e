#include "model/CellNote.h"

#include "model/RecordList.h"

namespace zv {

void AddOrReplaceNote(TMiscRecordList& notes, TRecordPtr<TCellNote> note)
{
    for (int32_t i = 0; i < notes.Count(); ++i) {
        const auto* other = dynamic_cast<const TCellNote*>(notes[i]);
        if (other && other->Row == note->Row && other->Col == note->Col) {
            notes.Delete(i);
            break;
        }
    }
    notes.Add(std::move(note));
}

bool HasNotesInRow(const TMiscRecordList* notes, int32_t row)
{
    for (int32_t i = 0; notes && i < notes->Count(); ++i)
        if (const auto* note = dynamic_cast<const TCellNote*>(notes->GetItem(i)); note && note->Row == row + 1)
            return true;
    return false;
}

} // namespace zv
