#pragma once
// What every note of a sheet shares, whichever format it came from: the
// cell it comments (1-based row and column), and the sheet's list of notes
// with its index by cell.
#include <cstdint>
#include <unordered_map>

#include "model/RecordList.h"
#include "model/RowColRecords.h"

namespace zv {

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

// A sheet's notes, with the kept fragments of a comments part among them.
// Notes are found by cell, rows by note and a note's position in constant
// time: sheets with tens of thousands of notes load in linear time, also
// when a hostile file's notes keep replacing earlier ones.
class TNoteList : public TMiscRecordList {
public:
    // Appends a note; a note already at its cell is replaced in its place,
    // so a cell holds one note, the last one read.
    void AddOrReplace(TRecordPtr<TCellNote> note);
    // The note most recently given to AddOrReplace, or nil once it left.
    TCellNote* LastAdded() const { return lastAdded_; }
    // The note at a cell (1-based), or nil.
    TCellNote* Find(int32_t row, int32_t col) const;
    // Whether a note comments a cell of the row (0-based).
    bool HasNotesInRow(int32_t row) const;
    // After notes moved in place (range edits change their cells).
    void Reindex();

    void Added(TBaseRecord* record, int32_t index) override;
    void Removed(TBaseRecord* record, int32_t index) override;

private:
    static uint64_t Key(int32_t row, int32_t col);
    int32_t PositionOf(const TCellNote* note);

    std::unordered_map<uint64_t, TCellNote*> byCell_;
    std::unordered_map<int32_t, int32_t> perRow_;
    // Where each note was put; checked on use, as deletions shift the rest.
    std::unordered_map<const TCellNote*, int32_t> positions_;
    TCellNote* lastAdded_ = nullptr;
};

// Whether a note comments a cell of the row (0-based); none without a list.
bool HasNotesInRow(const TNoteList* notes, int32_t row);

} // namespace zv
