/*
 * Decodes a TXO record together with the CONTINUE records behind it, and maps its packed alignment
 * and rotation codes to and from the ordinals callers use. Read takes the fixed fields and the
 * formula from the body, then the characters and after them the formatting runs from the chain,
 * and notes how many pieces these took. The accessors work on Options and Rotation alone, so they
 * need no earlier Read.
 */
#include "drawing/sheetdrawing/TxoRecord.h"

#include <span>

#include "core/ByteReader.h"
#include "model/BaseRecord.h"
#include "model/ExcelString.h"

namespace zv {

namespace {

// The record's place is taken by an empty piece, so that the first text
// piece is entered, and its option byte read, like every later one.
std::vector<std::span<const uint8_t>> ChainPieces(const TxBaseRecord& record)
{
    std::vector<std::span<const uint8_t>> pieces{std::span<const uint8_t>()};
    for (const TxBaseRecord* p = record.GetContinue(); p; p = p->GetContinue())
        pieces.push_back(p->Data);
    return pieces;
}

} // namespace

TTxo TTxo::Read(const TxBaseRecord& record)
{
    TTxo txo;
    TByteReader r(record.Data);
    txo.Options = r.ReadU16();
    txo.Rotation = r.ReadU16();
    r.Skip(6);
    // Bytes 4 to 9 of the body are kept raw; the reader has just stepped over them.
    txo.Reserved.assign(record.Data.begin() + 4, record.Data.begin() + 10);
    const size_t chars = r.ReadU16();
    const size_t runBytes = r.ReadU16();
    txo.EmptyTextFont = r.ReadU16();
    size_t pos = r.Position();
    txo.Formula = TObjFormula::Read(record.Data, pos);
    // Without a CONTINUE chain the text is empty: the record's own body never
    // holds it.
    if (chars == 0 || !record.GetContinue())
        return txo;

    const std::vector<std::span<const uint8_t>> pieces = ChainPieces(record);
    TContinuedReader text(pieces);
    uint8_t options = 0;
    text.ReadChars(txo.Text, chars, options);
    // The runs start in the record after the last text piece.
    const size_t runStart = text.Piece() + 1;
    // This stands when no run is read: text that ends in piece 1 gives 2, the record and one text
    // piece.
    txo.pieces_ = runStart;
    if (runStart >= pieces.size())
        return txo;
    const std::span<const std::span<const uint8_t>> rest(pieces.data() + runStart, pieces.size() - runStart);
    TContinuedReader runs(rest);
    // A run takes 8 bytes, and the smaller of the declared and the present count wins: 24 declared
    // bytes with 16 left give 2 runs.
    const size_t count = std::min<int64_t>(static_cast<int64_t>(runBytes / 8), runs.BytesLeft() / 8);
    txo.Runs.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        TTxoRun run;
        run.First = runs.ReadU16();
        run.Font = runs.ReadU16() & 0x03FF;
        // The run's last four bytes are not kept, but must be consumed to reach the next run.
        runs.ReadU32();
        txo.Runs.push_back(run);
    }
    // runs.Piece() counts from the start of rest, so runStart is added to get back to the chain's
    // own numbering.
    if (count > 0)
        txo.pieces_ = runStart + runs.Piece() + 1;
    return txo;
}

size_t TTxo::OwnPieces(const TxBaseRecord& record) { return Read(record).pieces_; }

int32_t TTxo::GetHAlignment() const
{
    // The code sits in bits 1 to 3: 0x0218 holds 4, returned as 5.
    switch ((Options >> 1) & 7) {
    case 2: return 2;
    case 3: return 3;
    case 4: return 5;
    case 7: return 7;
    default: return 1;
    }
}

int32_t TTxo::GetVAlignment() const
{
    switch ((Options >> 4) & 7) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 7: return 4;
    default: return 0;
    }
}

void TTxo::SetHAlignment(int32_t align)
{
    uint16_t code = 1;
    switch (align) {
    case 2: code = 2; break;
    case 3: code = 3; break;
    case 5: code = 4; break;
    case 7: code = 7; break;
    default: break;
    }
    // Clearing bits 1 to 3 first keeps the other settings: ordinal 5 turns 0x0212 into 0x0218.
    Options = static_cast<uint16_t>((Options & ~0x000E) | (code << 1));
}

void TTxo::SetVAlignment(int32_t align)
{
    uint16_t code = 1;
    switch (align) {
    case 1: code = 2; break;
    case 2: code = 3; break;
    case 3: code = 4; break;
    case 4: code = 7; break;
    default: break;
    }
    Options = static_cast<uint16_t>((Options & ~0x0070) | (code << 4));
}

int32_t TTxo::GetTextRotation() const
{
    switch (Rotation) {
    case 2: return 1;
    case 3: return 2;
    case 1: return 3;
    default: return 0;
    }
}

void TTxo::SetTextRotation(int32_t rotation)
{
    // Indexed by ordinal; it has to stay the inverse of the switch in GetTextRotation.
    static constexpr uint16_t Stored[] = {0, 2, 3, 1};
    if (rotation >= 0 && rotation <= 3)
        Rotation = Stored[rotation];
}

} // namespace zv
