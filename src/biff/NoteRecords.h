#pragma once
// The NOTE record of a BIFF8 sheet: the commented cell, the object id of
// its comment box in the sheet drawing (whose TXO holds the text) and the
// author.
#include <cstdint>
#include <optional>
#include <string>

#include "core/ByteArray.h"
#include "core/RowColSize.h"
#include "drawingmodel/anchors/AbsoluteAnchorRect.h"
#include "model/CellNote.h"

namespace zv {

class TEscherImageAnchorRecord;
class TMiscRecordList;
class TObjectIdIndex;
class TSheet;

class TNoteRecord final : public TCellNote {
public:
    static constexpr int32_t RecordId = 0x001C;
    // Row and column 1-based.
    TNoteRecord(int32_t row, int32_t col, uint16_t options, uint16_t objId, std::u16string author)
        : TCellNote(row, col), Options(options), ObjId(objId), Author(std::move(author)) {}

    // A body shorter than its fixed fields: XlsErr 14. An author longer than
    // the body is cut where the body ends.
    static TRecordPtr<TNoteRecord> CreateFromBody(TByteSpan body);

    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }

    // The cell anchor of the note's comment box in the drawing the index
    // reads; nil when the note has no box or its box has no cell anchor.
    TEscherImageAnchorRecord* BoxAnchor(const TObjectIdIndex& ids) const;
    // Keeps where the box lies from the note's cell with the sheet's sizes
    // as they are, and marks its anchor as a note box's.
    void SaveAbsRect(TEscherImageAnchorRecord& anchor, IRowColSize& sizes);
    // Puts the box back where it was kept from its cell; false when it
    // stays where it is (nothing kept, or the same cells and offsets).
    bool ApplyAbsRect(TEscherImageAnchorRecord& anchor, IRowColSize& sizes) const;

    uint16_t Options;
    uint16_t ObjId;
    std::u16string Author;
    // Where the box lies from the note's cell, kept over a change of row
    // heights or column widths.
    std::optional<TAbsoluteAnchorRect> AbsRect;

private:
    TNoteRecord(const TNoteRecord&) = default;
    ~TNoteRecord() override = default;
};

// Every note with a kept place puts its box back beside its cell; the
// number of boxes that moved.
int32_t ApplyAbsRects(const TMiscRecordList& notes, const TObjectIdIndex& ids, IRowColSize& sizes);

// Keeps a NOTE record with the sheet's notes.
void AddNoteRecord(TSheet& sheet, TByteSpan body);
// The body ends before the author it names (or before its length): the
// author reads as far as the body goes.
bool NoteAuthorCutShort(TByteSpan body);

} // namespace zv
