#pragma once
// Text cells of the binary format that carry their string in the cell record
// itself: LABEL and RSTRING (a LABEL with rich-text runs). A BIFF8 workbook
// turns both into shared strings as it loads; the records stay as cells only
// where no string table is used (the cached cells of chart series).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "biff/RecordIds.h"
#include "core/ByteArray.h"
#include "core/CellValue.h"
#include "model/RowColRecords.h"

namespace zv {

// LABEL (0x0204): row, column, XF, then a string with a 2-byte count.
class TLabelRecord final : public TCellRecord {
public:
    static constexpr int32_t RecordId = biff::IdLabel;

    // From the record's body and CONTINUE bodies; a damaged string: XlsErr 14.
    static TRecordPtr<TLabelRecord> Create(std::span<const TByteSpan> pieces);
    explicit TLabelRecord(std::u16string text) : Text(std::move(text)) {}

    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSizeNoHeaders() const override;
    int32_t RecordKind() const override { return RecordKindString; }
    // The stored string always has a header, so its number is 1.
    TNumericValue GetNumericValue() const override { return {3, 255, 1}; }
    TCellValue GetValue() const { return TCellValue::FromString(Text); }

    std::u16string Text;

private:
    TLabelRecord(const TLabelRecord&) = default;
    ~TLabelRecord() override = default;
};

// RSTRING (0x00D6): row, column, XF, a string with a 2-byte count, the run
// count, then per run the first character and the font index.
class TRStringRecord final : public TCellRecord {
public:
    static constexpr int32_t RecordId = biff::IdRString;

    // Runs announced past the record: XlsErr 14.
    static TRecordPtr<TRStringRecord> Create(std::span<const TByteSpan> pieces);

    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSizeNoHeaders() const override;
    int32_t RecordKind() const override { return RecordKindString; }
    TNumericValue GetNumericValue() const override { return {3, 255, 1}; }
    // The text with its runs, each run's font index resolved through the
    // workbook's fonts.
    TCellValue GetValue(const IRunFontSource& fonts) const;

    int32_t RunCount() const { return static_cast<int32_t>(RunBytes.size() / 4); }
    // The runs as stored: 16-bit first character, 16-bit font index.
    int32_t RunFirstChar(int32_t i) const;
    int32_t RunFont(int32_t i) const;

    std::u16string Text;
    std::vector<uint8_t> RunBytes;

private:
    TRStringRecord() = default;
    TRStringRecord(const TRStringRecord&) = default;
    ~TRStringRecord() override = default;
};

// The list position of a BIFF font index: index 4 does not exist in the
// file and stands for the first font; from 5 on an index is one past its
// position; a position outside 0..fontCount-1 gives 0.
int32_t FontPositionOfIndex(int32_t fontIndex, int32_t fontCount);
// Back from a position to the file's font index.
inline int32_t FontIndexOfPosition(int32_t position) { return position >= 4 ? position + 1 : position; }

} // namespace zv
