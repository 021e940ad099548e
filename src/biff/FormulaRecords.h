#pragma once
// Formula cells of a BIFF8 sheet as they load: the result the file stored
// with each formula (all that displaying a cell needs) and the formula's
// token bytes, kept as read for the conversion to token lists. ARRAY and
// TABLE records attach to the formula they follow; SHRFMLA records hold the
// tokens that a block of formulas shares.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "biff/RecordIds.h"
#include "core/ByteArray.h"
#include "model/RowColRecords.h"

namespace zv {

// The result stored with a formula.
enum class TFormulaResultKind : uint8_t {
    Number,
    String,  // the text comes from the STRING record that follows
    Boolean,
    Error,
    EmptyString,
};

// ARRAY (0x0221): the range of an array formula, its option word and its
// tokens (16-bit length at offset 12, then the bytes).
class TArrayRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = biff::IdArray2;
    // A body too short for the range, options and token length, or tokens
    // announced past it: XlsErr 14.
    TArrayRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain);
    TRecordPtr<TBaseRecord> Clone() const override;

    int32_t FirstRow() const { return GetWord(0); }
    int32_t LastRow() const { return GetWord(2); }
    int32_t FirstCol() const { return GetByte(4); }
    int32_t LastCol() const { return GetByte(5); }
    int32_t Options() const { return GetWord(6); }
    // Token length, then the token and extra bytes.
    std::span<const uint8_t> TokenData() const { return std::span<const uint8_t>(Data).subspan(12); }

private:
    TArrayRecord(const TArrayRecord&) = default;
    ~TArrayRecord() override = default;
};

// FORMULA (0x0006; 0x0406 in some writers).
class TFormulaRecord final : public TCellRecord {
public:
    static constexpr int32_t RecordId = biff::IdFormula;

    // Body: row, column, XF, result (8 bytes), options (2), reserved (4),
    // token length (2), tokens, extra data. Shorter than its fixed part or
    // tokens announced past the body: XlsErr 14.
    static TRecordPtr<TFormulaRecord> Create(TByteSpan body);

    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSizeNoHeaders() const override { return 20 + static_cast<int64_t>(TokenData.size()); }
    bool NeedsArrangeOnCopy() const override { return true; }
    int32_t RecordKind() const override { return RecordKindFormula; }
    TNumericValue GetNumericValue() const override;

    // A formula whose tokens are one reference to the anchor of a shared
    // formula (or of an array or table): answers that cell.
    bool IsSharedReference(int32_t& anchorRow, int32_t& anchorCol) const;
    int32_t TokenLength() const;
    // Token bytes alone (without their length word and the extra data).
    std::span<const uint8_t> Tokens() const;

    TFormulaResultKind ResultKind = TFormulaResultKind::Number;
    double Number = 0;
    // Boolean (0 or 1) or error code.
    uint8_t ResultCode = 0;
    std::u16string Text;
    uint16_t Options = 0;
    // First word of the body: the formula's own row.
    uint16_t Row = 0;
    // From offset 20 of the body: token length, tokens, extra data.
    std::vector<uint8_t> TokenData;
    // A shared formula's token data (length, tokens, extra) when this
    // formula refers to one; relative references still to be moved to this
    // formula's cell.
    std::vector<uint8_t> SharedTokenData;
    TRecordPtr<TArrayRecord> Array;
    // TABLE (0x0236), kept as read.
    TRecordPtr<TxBaseRecord> Table;

private:
    TFormulaRecord() = default;
    TFormulaRecord(const TFormulaRecord& other);
    ~TFormulaRecord() override = default;
};

// The SHRFMLA records of one sheet section, by the anchor cell the formulas
// of their block refer to.
class TSharedFormulaList {
public:
    // The token data of a SHRFMLA body (length at offset 8, tokens from 10,
    // extra data); tokens announced past the body: XlsErr 14. A second
    // SHRFMLA for the same anchor replaces the first.
    void Add(int32_t anchorRow, int32_t anchorCol, TByteSpan body);
    // nil when there is none.
    const std::vector<uint8_t>* Find(int32_t anchorRow, int32_t anchorCol) const;
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }

private:
    std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>> items_;
};

} // namespace zv
