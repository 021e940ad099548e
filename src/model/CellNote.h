#pragma once
// What every note of a sheet shares, whichever format it came from: the
// cell it comments (1-based row and column).
#include <cstdint>

#include "model/RowColRecords.h"

namespace zv {

class TMiscRecordList;

class TCellNote : public TBaseRowColRecord {
public:
    int32_t RecordKind() const override { return RecordKindNote; }

    int32_t Row;
    int32_t Col;

protected:
    TCellNote(int32_t row, int32_t col) : Row(row), Col(col) {}
    TCellNote(const TCellNote&) = default;
    ~TCellNote() override = default;
};

// Appends a note to a sheet's notes; a note already at its cell goes, so a
// cell holds one note, the last one read.
void AddOrReplaceNote(TMiscRecordList& notes, TRecordPtr<TCellNote> note);
// Whether a note comments a cell of the row (0-based).
bool HasNotesInRow(const TMiscRecordList* notes, int32_t row);

} // namespace zv
