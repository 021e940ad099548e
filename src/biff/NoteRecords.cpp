/*
 * Reads a sheet's NOTE records and keeps each comment box at its distance from its cell while row
 * heights or column widths change. AddNoteRecord parses a body and files the note with the sheet.
 * The box itself lives in the drawing and is found through the note's object id. SaveAbsRect has
 * to run before the sizes change and ApplyAbsRects after, with AbsRect carrying the place between
 * them.
 */
#include "biff/NoteRecords.h"

#include <algorithm>

#include "biff/BiffLimits.h"
#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "model/RecordList.h"
#include "model/Sheet.h"

namespace zv {

// The file counts rows and columns from 0 and the note from 1, so a stored 0, 0 becomes 1, 1.
TRecordPtr<TNoteRecord> TNoteRecord::CreateFromBody(TByteSpan body)
{
    TByteReader r(body);
    const int32_t row = r.ReadU16();
    const int32_t col = r.ReadU16();
    const uint16_t options = r.ReadU16();
    const uint16_t objId = r.ReadU16();
    std::u16string author;
    // With fewer than 3 bytes left there is no length and flag to read, and the author stays
    // empty.
    if (r.Remaining() >= 3) {
        const size_t count = r.ReadU16();
        const bool wide = (r.ReadU8() & 1) != 0;
        // Cuts the count to whole characters: a count of 10 two-byte characters with 13 bytes left
        // reads 6 and ignores the odd byte.
        const size_t n = std::min(count, r.Remaining() / (wide ? 2 : 1));
        author.reserve(n);
        for (size_t i = 0; i < n; ++i)
            author.push_back(wide ? static_cast<char16_t>(r.ReadU16()) : static_cast<char16_t>(r.ReadU8()));
    }
    return TRecordPtr<TNoteRecord>(new TNoteRecord(row + 1, col + 1, options, objId, std::move(author)));
}

TRecordPtr<TBaseRecord> TNoteRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TNoteRecord(*this)); }

// Goes from the object id to the shape's client data, up to its container and across to the
// container's anchor. A missing link or one of another type gives nil.
TEscherImageAnchorRecord* TNoteRecord::BoxAnchor(const TObjectIdIndex& ids) const
{
    const TEscherClientDataRecord* shape = ids.Find(ObjId);
    auto* container = shape ? dynamic_cast<TEscherSpContainerRecord*>(shape->Parent) : nullptr;
    return container ? dynamic_cast<TEscherImageAnchorRecord*>(container->ClientAnchor) : nullptr;
}

void TNoteRecord::SaveAbsRect(TEscherImageAnchorRecord& anchor, IRowColSize& sizes)
{
    // The anchor works with 0-based cells, hence the - 1 here and in ApplyAbsRect.
    AbsRect = anchor.GetAbsoluteRect(sizes, Row - 1, Col - 1);
    anchor.NoteBox = true;
}

bool TNoteRecord::ApplyAbsRect(TEscherImageAnchorRecord& anchor, IRowColSize& sizes) const
{
    if (!AbsRect || anchor.InChartSheet)
        return false;
    // The old anchor is kept for comparison, since only a change of cells or offsets counts as a
    // move. AbsRect stays set, so the same place can be applied again.
    const TClientAnchor before = anchor.GetAnchor();
    anchor.SetFromAbsoluteRect(*AbsRect, sizes, Row - 1, Col - 1);
    return !anchor.GetAnchor().Equals(before);
}

// Notes without a kept place are skipped before the drawing is searched for their box.
int32_t ApplyAbsRects(const TMiscRecordList& notes, const TObjectIdIndex& ids, IRowColSize& sizes)
{
    int32_t moved = 0;
    for (int32_t i = 0; i < notes.Count(); ++i)
        if (const auto* note = dynamic_cast<const TNoteRecord*>(notes[i]); note && note->AbsRect)
            if (TEscherImageAnchorRecord* anchor = note->BoxAnchor(ids))
                moved += note->ApplyAbsRect(*anchor, sizes) ? 1 : 0;
    return moved;
}

// Applies the limits of CreateFromBody without building a note. A 14-byte body has 14 - 8 - 3 = 3
// text bytes: a narrow author of 3 is whole, one of 4 is cut.
bool NoteAuthorCutShort(TByteSpan body)
{
    constexpr size_t fixedSize = 8, authorHead = 3;
    if (body.size() < fixedSize + authorHead)
        return true;
    const size_t count = TByteReader::Load16(body.data() + fixedSize);
    const bool wide = (body[fixedSize + 2] & 1) != 0;
    return count * (wide ? 2 : 1) > body.size() - fixedSize - authorHead;
}

void AddNoteRecord(TSheet& sheet, TByteSpan body)
{
    TRecordPtr<TNoteRecord> note = TNoteRecord::CreateFromBody(body);
    // A note beyond column IV is a damaged record, as a cell there is: its
    // box could not be placed on the sheet.
    if (TByteReader(body).U16At(2) > Biff8MaxColumn)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    // Made with the first accepted note; a refused record has raised before this and leaves no
    // empty list.
    if (!sheet.Notes)
        sheet.Notes = std::make_unique<TNoteList>();
    sheet.Notes->AddOrReplace(std::move(note));
}

} // namespace zv
