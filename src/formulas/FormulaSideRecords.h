#pragma once
// Records that sit beside formula cells: the data table a what-if formula
// belongs to (TABLE) and the text result of a formula (STRING).
#include <cstdint>
#include <string>

#include "core/ByteArray.h"
#include "core/XlsCellRange.h"

namespace zv {

class TTableRecord {
public:
    static constexpr int32_t RecordId = 0x0236;
    enum : int32_t { FlagRowInput = 0x04, FlagTwoInput = 0x08, FlagFirstDeleted = 0x10, FlagSecondDeleted = 0x20 };

    // TABLE data (16 bytes; shorter: XlsErr 14). Bit 0x02 of the flags is
    // cleared; an input cell outside the 256 columns, or already flagged
    // deleted, becomes (-1, -1) with its deleted bit.
    static TTableRecord Load(int32_t id, TByteSpan data);
    static TTableRecord CreateFromValues(int32_t id, int32_t flags, int32_t firstRow, int32_t firstCol,
                                         int32_t lastRow, int32_t lastCol, int32_t input1Row, int32_t input1Col,
                                         int32_t input2Row, int32_t input2Col);

    bool IsRowInput() const { return (Flags & FlagRowInput) != 0; }
    bool IsTwoInput() const { return (Flags & FlagTwoInput) != 0; }
    bool IsFirstInputDeleted() const { return Input1Col < 0; }
    bool IsSecondInputDeleted() const { return Input2Col < 0; }
    int32_t RowCount() const { return LastRow - FirstRow + 1; }
    int32_t ColCount() const { return LastCol - FirstCol + 1; }

    int32_t Id = RecordId;
    int32_t Flags = 0;
    int32_t FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
    int32_t Input1Row = 0, Input1Col = 0, Input2Row = 0, Input2Col = 0;
};

// The sheets, rows and columns a formula's references reach (0-based,
// -1 while nothing is recorded), so an edit of cells that lie outside
// them can pass the formula by. Made when an edit first needs it.
class TFormulaBounds {
public:
    // The references cannot be bounded: every edit must look at the formula.
    static constexpr int32_t Unbounded = -2;
    void Clear() { *this = TFormulaBounds(); }
    void AddSheet(int32_t sheet) { Widen(FirstSheet, LastSheet, sheet); }
    void AddRow(int32_t row) { Widen(FirstRow, LastRow, row); }
    void AddColumn(int32_t col) { Widen(FirstCol, LastCol, col); }
    // Every sheet of first..last; nothing when last < first.
    void AddSheetSpan(int32_t first, int32_t last);
    void SetUnbounded() { FirstSheet = Unbounded; }
    // An edit of range (0-based) on editSheet certainly leaves references of
    // a formula on formulaSheet alone. The first test is for cells below
    // range.Top shifting (left out with skipRowShift), the second for cells
    // right of range.Left (left out with skipColShift).
    bool CannotReach(const TXlsCellRange& range, int32_t editSheet, int32_t formulaSheet, bool skipRowShift,
                     bool skipColShift) const;

    int32_t FirstSheet = -1, LastSheet = -1;
    int32_t FirstRow = -1, LastRow = -1;
    int32_t FirstCol = -1, LastCol = -1;
    // A reference this system cannot read: an edit of any sheet meets it.
    bool Unreadable = false;

private:
    static void Widen(int32_t& low, int32_t& high, int32_t value);
};

// The first 16-bit word of a record's data; 0 for data shorter than that
// (records whose one word is optional).
uint16_t GetRecordWordOrZero(TByteSpan data);

// STRING (0x0207): a BIFF8 string with a 16-bit count; a count past the
// data: XlsErr 14.
std::u16string ReadStringRecordText(TByteSpan data);

} // namespace zv
