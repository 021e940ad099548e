#pragma once
// The TXO record of a comment or text box: alignment, rotation, the cell
// link, and the text with its formatting runs from the CONTINUE records
// that follow it (each text piece chooses 8- or 16-bit characters itself).
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/sheetdrawing/ObjRecord.h"

namespace zv {

class TxBaseRecord;

struct TTxoRun {
    int32_t First = 0;  // index of the run's first character
    int32_t Font = 0;   // font index, low 10 bits
    bool operator==(const TTxoRun&) const = default;
};

class TTxo {
public:
    // Left, top, lock text.
    uint16_t Options = 0x0212;
    uint16_t Rotation = 0;
    TBytes Reserved = TBytes(6, 0);
    int32_t EmptyTextFont = 0;
    TObjFormula Formula;
    std::u16string Text;
    std::vector<TTxoRun> Runs;

    // Reads the record and its chain. A text longer than the chain holds, or
    // a body shorter than its fields: XlsErr 14.
    static TTxo Read(const TxBaseRecord& record);
    // The pieces of the chain that hold the text and runs, the record
    // counted; the pieces after them are drawing data.
    static size_t OwnPieces(const TxBaseRecord& record);

    // Cell-format ordinals: 1 left, 2 centre, 3 right, 5 justify, 7
    // distributed; 0 top, 1 centre, 2 bottom, 3 justify, 4 distributed.
    int32_t GetHAlignment() const;
    int32_t GetVAlignment() const;
    bool GetLockText() const { return (Options & 0x0200) != 0; }
    // The same ordinals stored back; one the record has no code for is
    // stored as left (top).
    void SetHAlignment(int32_t align);
    void SetVAlignment(int32_t align);
    void SetLockText(bool value) { Options = static_cast<uint16_t>(value ? Options | 0x0200 : Options & ~0x0200); }
    // 0 none, 1 stacked, 2 turned 90 degrees left, 3 right; stored as 0, 1,
    // 2, 3 are stored 0, 2, 3, 1. Another ordinal leaves the field as it is.
    int32_t GetTextRotation() const;
    void SetTextRotation(int32_t rotation);

private:
    size_t pieces_ = 1;
};

} // namespace zv
