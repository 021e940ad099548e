#pragma once
// Byte blocks of a record that run on past its body: into its CONTINUE
// records, and for the records whose data goes on in further records of the
// same id (drawing groups, header images), into those records as the loader
// reads them.
#include <cstddef>
#include <cstdint>

#include "core/ByteArray.h"
#include "model/BaseRecord.h"

namespace zv {

class TBaseRecordLoader;

// A read position: a record or one of its CONTINUE pieces, and an offset in
// that piece's body.
struct TRecordPosition {
    TRecordPosition() = default;
    TRecordPosition(TxBaseRecord* record, size_t offset) : Record(record), Piece(record), Offset(offset) {}

    // The record the pieces belong to: further records must have its id.
    TxBaseRecord* Record = nullptr;
    TxBaseRecord* Piece = nullptr;
    size_t Offset = 0;
};

// Reads count bytes into dest at destOffset (dest empty: skips them),
// moving to the next piece when one ends. When the chain has ended and a
// loader is given, the loader's next record, read whole, must have the
// record's id: its body becomes a new piece after the current one (the
// CONTINUE records behind it in the stream are dropped); the data of a
// header-image record starts after its 14-byte repeated header. Running
// out: XlsErr 14 "Error reading record".
void ReadContinuedMem(TRecordPosition& pos, TMutableByteSpan dest, TBaseRecordLoader* loader, size_t count,
                      size_t destOffset = 0);
// The same; a count above 0 needs a destination that holds it (else the
// run-time range error).
void ReadContinuedMemChecked(TRecordPosition& pos, TMutableByteSpan dest, TBaseRecordLoader* loader, size_t count,
                             size_t destOffset = 0);
// Fills the whole array, without a loader.
void ReadContinuedArray(TRecordPosition& pos, TMutableByteSpan dest);

} // namespace zv
