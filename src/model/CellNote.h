#pragma once
// What every note of a sheet shares, whichever format it came from: the
// cell it comments (1-based row and column), and the sheet's list of notes
// with its index by cell.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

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
    // The notes of the rows first..last (1-based), by cell.
    std::vector<TCellNote*> NotesInRows(int64_t first, int64_t last) const;
    // The lowest and highest rows and columns of the notes; false without
    // notes.
    bool CellBounds(int32_t& minRow, int32_t& maxRow, int32_t& minCol, int32_t& maxCol) const;
    // A note moved in place, with the cell it left.
    struct TMovedNote {
        TCellNote* Note;
        int32_t OldRow;
        int32_t OldCol;
    };
    // After the notes given moved in place: only their cells are indexed
    // again, so an edit reaching a few notes does not read them all.
    void Moved(const std::vector<TMovedNote>& moved);

    void Added(TBaseRecord* record, int32_t index) override;
    void Removed(TBaseRecord* record, int32_t index) override;

private:
    static uint64_t Key(int32_t row, int32_t col);
    int32_t PositionOf(const TCellNote* note);
    void IndexCell(int32_t row, int32_t col);

    struct TPlacedNote {
        int32_t Row;
        int32_t Col;
        TCellNote* Note;
        friend bool operator<(const TPlacedNote& a, const TPlacedNote& b)
        {
            if (a.Row != b.Row)
                return a.Row < b.Row;
            if (a.Col != b.Col)
                return a.Col < b.Col;
            return std::less<const TCellNote*>()(a.Note, b.Note);
        }
    };

    std::unordered_map<uint64_t, TCellNote*> byCell_;
    // Every note by its cell, several at one cell after a move onto it.
    std::set<TPlacedNote> byRow_;
    std::map<int32_t, int32_t> perCol_;
    // Where each note was put; checked on use, as deletions shift the rest.
    std::unordered_map<const TCellNote*, int32_t> positions_;
    TCellNote* lastAdded_ = nullptr;
};

// Whether a note comments a cell of the row (0-based); none without a list.
bool HasNotesInRow(const TNoteList* notes, int32_t row);

} // namespace zv
