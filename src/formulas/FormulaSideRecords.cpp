/*
 * Reads the TABLE and STRING records that accompany formula cells, and keeps the bounds that let a
 * range edit pass by formulas it cannot affect. The bounds start empty at -1, widen as references
 * are added and are then asked through CannotReach, where false just means that the formula has to
 * be looked at.
 */
#include "formulas/FormulaSideRecords.h"

#include "core/ByteReader.h"

namespace zv {

namespace {

// The deleted tests of the record look at the column, not at the flag, so both are set together. A
// stored column of 0xFFFF reads as 65535 and ends as (-1, -1).
void CheckInputCell(int32_t& row, int32_t& col, int32_t& flags, int32_t deletedBit)
{
    if (col > 255 || col < 0 || (flags & deletedBit) != 0) {
        row = -1;
        col = -1;
        flags |= deletedBit;
    }
}

} // namespace

TTableRecord TTableRecord::Load(int32_t id, TByteSpan data)
{
    TByteReader r(data);
    TTableRecord t;
    t.Id = id;
    t.FirstRow = r.ReadU16();
    t.LastRow = r.ReadU16();
    t.FirstCol = r.ReadU8();
    t.LastCol = r.ReadU8();
    t.Flags = r.ReadU16() & ~0x02;
    t.Input1Row = r.ReadU16();
    t.Input1Col = r.ReadU16();
    t.Input2Row = r.ReadU16();
    t.Input2Col = r.ReadU16();
    CheckInputCell(t.Input1Row, t.Input1Col, t.Flags, FlagFirstDeleted);
    CheckInputCell(t.Input2Row, t.Input2Col, t.Flags, FlagSecondDeleted);
    return t;
}

TTableRecord TTableRecord::CreateFromValues(int32_t id, int32_t flags, int32_t firstRow, int32_t firstCol,
                                            int32_t lastRow, int32_t lastCol, int32_t input1Row, int32_t input1Col,
                                            int32_t input2Row, int32_t input2Col)
{
    TTableRecord t;
    t.Id = id;
    t.Flags = flags;
    t.FirstRow = firstRow;
    t.FirstCol = firstCol;
    t.LastRow = lastRow;
    t.LastCol = lastCol;
    t.Input1Row = input1Row;
    t.Input1Col = input1Col;
    t.Input2Row = input2Row;
    t.Input2Col = input2Col;
    return t;
}

std::u16string ReadStringRecordText(TByteSpan data)
{
    TByteReader r(data);
    const size_t count = r.ReadU16();
    const uint8_t options = r.ReadU8();
    if (options & 0x01)
        return r.ReadUtf16(r.CheckCount(count, 2));
    // One byte a character, each widened to a 16-bit unit.
    TByteSpan bytes = r.ReadBytes(r.CheckCount(count, 1));
    return std::u16string(bytes.begin(), bytes.end());
}

// The first value sets both ends: 5 and then 3 gives low 3, high 5. The mark Unbounded (-2) in low
// survives sheets added later, as they are not below it.
void TFormulaBounds::Widen(int32_t& low, int32_t& high, int32_t value)
{
    if (low == -1 || value < low)
        low = value;
    if (high == -1 || value > high)
        high = value;
}

void TFormulaBounds::AddSheetSpan(int32_t first, int32_t last)
{
    if (last < first)
        return;
    AddSheet(first);
    AddSheet(last);
}

bool TFormulaBounds::CannotReach(const TXlsCellRange& range, int32_t editSheet, int32_t formulaSheet,
                                 bool skipRowShift, bool skipColShift) const
{
    if (FirstSheet == Unbounded)
        return false;
    if (editSheet != formulaSheet)
        return FirstSheet == -1 || editSheet < FirstSheet || editSheet > LastSheet;
    // With nothing recorded LastRow is -1, so a range starting at row 0 already lies past it.
    if (!skipRowShift && (range.Top > LastRow || range.Left > LastCol || range.Right < FirstCol))
        return true;
    if (!skipColShift && (range.Left > LastCol || range.Top > LastRow || range.Bottom < FirstRow))
        return true;
    return false;
}

uint16_t GetRecordWordOrZero(TByteSpan data) { return data.size() < 2 ? 0 : BytesToUInt16(data, 0); }

} // namespace zv
