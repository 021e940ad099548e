#pragma once
// The NOTE record of a BIFF8 sheet: the commented cell, the object id of
// its comment box in the sheet drawing (whose TXO holds the text) and the
// author.
#include <cstdint>
#include <string>

#include "core/ByteArray.h"
#include "model/RowColRecords.h"

namespace zv {

class TSheet;

class TNoteRecord final : public TBaseRowColRecord {
public:
    static constexpr int32_t RecordId = 0x001C;
    // Row and column 1-based.
    TNoteRecord(int32_t row, int32_t col, uint16_t options, uint16_t objId, std::u16string author)
        : Row(row), Col(col), Options(options), ObjId(objId), Author(std::move(author)) {}

    // A body shorter than its fixed fields: XlsErr 14. An author longer than
    // the body is cut where the body ends.
    static TRecordPtr<TNoteRecord> CreateFromBody(TByteSpan body);

    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int32_t RecordKind() const override { return RecordKindNote; }

    int32_t Row;
    int32_t Col;
    uint16_t Options;
    uint16_t ObjId;
    std::u16string Author;

private:
    TNoteRecord(const TNoteRecord&) = default;
    ~TNoteRecord() override = default;
};

// Keeps a NOTE record with the sheet's notes.
void AddNoteRecord(TSheet& sheet, TByteSpan body);

} // namespace zv
