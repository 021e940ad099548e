#pragma once
// Cell records of the binary format (BLANK, NUMBER, RK, BOOLERR), the ROW
// record, and the MULBLANK/MULRK records that the loader splits into cells.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "model/RowColRecords.h"

namespace zv {

// Maps an XF index of the file to the model's cell XF.
using TXFMapFunc = std::function<int32_t(int32_t)>;

// BLANK (0x0201). Cell entries name one shared instance for every blank cell
// of the process and own none: a blank record made on its own (a copy, one
// on its way into a cell) is freed when an entry takes it.
class TBlankRecord final : public TCellRecord {
public:
    static constexpr int32_t RecordId = 0x0201;
    // The instance blank cell entries name; it lives for the whole process.
    static const TBlankRecord& Shared();

    TBlankRecord() = default;
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int32_t RecordKind() const override { return RecordKindBlank; }
    int32_t StorageKind() const override { return StorageKindShared; }
    TNumericValue GetNumericValue() const override { return {0, 255, 0}; }

private:
    TBlankRecord(const TBlankRecord&) = default;
    ~TBlankRecord() override = default;
};

// NUMBER (0x0203): a double without an RK form. Kept in the record pool:
// a sheet may hold a million of them.
class TNumberRecord final : public TCellRecord {
public:
    static constexpr int32_t RecordId = 0x0203;

    explicit TNumberRecord(double value) : TCellRecord(TPooledPlace{}), Value(value) {}
    static void* operator new(size_t bytes) { return detail::AllocatePooled(bytes); }
    static void operator delete(void* slot) noexcept { detail::FreePooled(slot); }
    // Body: row, column, XF, then the double at offset 6 (14 bytes).
    static TRecordPtr<TNumberRecord> CreateFromBody(std::span<const uint8_t> body);

    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    bool HasInvalidValue() const override;
    int64_t TotalSizeNoHeaders() const override { return 14; }
    int32_t RecordKind() const override { return RecordKindNumber; }
    TNumericValue GetNumericValue() const override { return {1, 255, Value}; }

    double Value;

private:
    TNumberRecord(const TNumberRecord& other) : TCellRecord(TPooledPlace{}), Value(other.Value) {}
    ~TNumberRecord() override = default;
};

// RK (0x027E): a number in RK form. A cell entry keeps the value inline and
// frees the record.
class TRKRecord final : public TCellRecord {
public:
    static constexpr int32_t RecordId = 0x027E;

    explicit TRKRecord(uint32_t rk) : RK(rk) {}
    // Body: row, column, XF, then the RK value at offset 6 (10 bytes).
    static TRecordPtr<TRKRecord> CreateFromBody(std::span<const uint8_t> body);
    // A number without an RK form: ZvErr 1 "Invalid cell value".
    static TRecordPtr<TRKRecord> CreateFromNumber(double value);

    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSizeNoHeaders() const override { return 10; }
    int32_t RecordKind() const override { return RecordKindNumber; }
    int32_t StorageKind() const override { return StorageKindRK; }
    TNumericValue GetNumericValue() const override;
    int64_t MultiFirstSize() const override { return 14; }
    int64_t MultiMiddleSize() const override { return 6; }
    int64_t MultiLastSize() const override { return 8; }

    uint32_t RK;

private:
    TRKRecord(const TRKRecord&) = default;
    ~TRKRecord() override = default;
};

// BOOLERR (0x0205): a boolean or an error code.
class TBoolErrRecord final : public TCellRecord {
public:
    static constexpr int32_t RecordId = 0x0205;

    static TRecordPtr<TBoolErrRecord> CreateFromBoolean(bool value);
    static TRecordPtr<TBoolErrRecord> CreateFromError(int32_t code);
    // Body: row, column, XF, value byte at 6, error flag at 7 (8 bytes).
    static TRecordPtr<TBoolErrRecord> CreateFromBody(std::span<const uint8_t> body);

    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSizeNoHeaders() const override { return 8; }
    int32_t RecordKind() const override { return RecordKindBoolErr; }
    TNumericValue GetNumericValue() const override;

    bool IsError() const { return isError_; }
    bool AsBoolean() const { return value_ != 0; }
    int32_t ErrorCode() const { return value_; }

private:
    TBoolErrRecord(uint8_t value, bool isError) : value_(value), isError_(isError) {}
    TBoolErrRecord(const TBoolErrRecord&) = default;
    ~TBoolErrRecord() override = default;

    uint8_t value_;
    bool isError_;
};

// The autofit settings of a row, kept for the autofit operations; the
// adjustment values are the measuring code's and are stored unchanged.
struct TRowAutofit {
    // Bit 0: the row is to be fitted. The level goes here when it replaces
    // the row's settings, else into MergeFlags beside it.
    uint8_t Flags = 0;
    uint8_t MergeFlags = 0;
    double Scale = 1;
    int32_t Offset = 0;
    int32_t MinHeight = 0;
    int32_t MaxHeight = 0;

    friend bool operator==(const TRowAutofit&, const TRowAutofit&) = default;
};

// ROW (0x0208): height, format and outline state of a row.
class TRowRecord final : public TBaseRowColRecord {
public:
    static constexpr int32_t RecordId = 0x0208;
    enum : uint8_t {
        OptCollapsed = 0x10,
        OptHidden = 0x20,
        OptManualHeight = 0x40,
        OptFormatted = 0x80,
    };
    enum : uint32_t {
        ExtraThickTop = 0x02,
        ExtraThickBottom = 0x04,
        ExtraPhonetic = 0x10,
    };

    // A row with only a height (clamped to 8192 twips), no flags and XF 0.
    static TRecordPtr<TRowRecord> CreateWithHeight(int32_t height);
    // From a BIFF8 ROW body (16 bytes); a formatted row's XF goes through
    // mapXF when given. A shorter body: XlsErr 14.
    static TRecordPtr<TRowRecord> CreateFromBiff8(std::span<const uint8_t> body, const TXFMapFunc& mapXF = {});
    static TRecordPtr<TRowRecord> CreateFromValues(int32_t xf, bool formatted, int32_t height, bool manualHeight,
                                                   bool collapsed, bool hidden, int32_t outlineLevel, bool phonetic,
                                                   bool thickTop, bool thickBottom);

    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSizeNoHeaders() const override { return 16; }
    int32_t RecordKind() const override { return RecordKindRow; }

    bool IsFormatted() const { return (options_ & OptFormatted) != 0; }
    // The row format when formatted, else 0.
    int32_t GetXF() const { return IsFormatted() ? xf_ : 0; }
    // Marks the row formatted; an XF outside 0..GetMaxRowXF is stored as 0.
    void SetXF(int32_t xf);
    int32_t GetHeight() const { return height_; }
    void SetHeight(int32_t height);
    bool IsHidden() const { return (options_ & OptHidden) != 0; }
    void SetHidden(bool value) { SetOption(OptHidden, value); }
    bool IsCollapsed() const { return (options_ & OptCollapsed) != 0; }
    void SetCollapsed(bool value) { SetOption(OptCollapsed, value); }
    bool IsAutoHeight() const { return (options_ & OptManualHeight) == 0; }
    void SetAutoHeight(bool value) { SetOption(OptManualHeight, !value); }
    void ClearManualHeight() { SetOption(OptManualHeight, false); }
    int32_t GetOutlineLevel() const { return options_ & 7; }
    void SetOutlineLevel(int32_t level);
    int32_t GetOptions() const { return options_; }
    void SetOptions(int32_t options) { options_ = static_cast<uint8_t>(options); }
    // Stored form of the options, with the always-set bit 8.
    int32_t GetOptionsWord() const { return options_ + 256; }
    uint32_t GetExtraFlags() const { return extraFlags_; }
    void SetExtraFlag(uint32_t flag, bool value)
    {
        extraFlags_ = static_cast<uint8_t>(value ? (extraFlags_ | flag) : (extraFlags_ & ~flag));
    }
    uint16_t GetReserved10() const { return reserved10_; }
    // Rows kept together when printing (0: none).
    int32_t GetKeepTogether() const { return keepTogether_; }
    void SetKeepTogether(int32_t level) { keepTogether_ = static_cast<int16_t>(level); }
    // Nil for a row without autofit settings (nearly every row).
    const TRowAutofit* GetAutofit() const { return autofit_.get(); }
    void SetAutofit(const TRowAutofit& autofit) { autofit_ = std::make_unique<TRowAutofit>(autofit); }
    bool IsAutofit() const { return autofit_ && (autofit_->Flags & 1) != 0; }

private:
    TRowRecord() = default;
    TRowRecord(const TRowRecord& other);
    ~TRowRecord() override = default;
    void SetOption(uint8_t bit, bool value) { options_ = value ? (options_ | bit) : (options_ & ~bit); }

    // Narrow fields: a sheet can hold a million rows.
    uint16_t xf_ = 0;
    uint16_t height_ = 0;
    uint16_t reserved10_ = 0;
    uint8_t options_ = 0;
    uint8_t extraFlags_ = 0;
    int16_t keepTogether_ = 0;
    std::unique_ptr<TRowAutofit> autofit_;
};

// A MULBLANK or MULRK record being split into cells: row, first column, one
// part per cell, last column. The number of cells follows from the body
// length; the last-column word is not read.
class TMultipleValueRecord : public TxBaseRecord {
public:
    // Row of the cells; a body shorter than 4 bytes: XlsErr 14.
    int32_t GetRow() const { return GetWord(0); }
    virtual bool Eof() const = 0;
    // The next cell, its column the first column + its index. A column past
    // the storage's last column: XlsErr 14.
    virtual TCell NextCell() = 0;

protected:
    TMultipleValueRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain, TXFMapFunc mapXF);
    TMultipleValueRecord(const TMultipleValueRecord&) = default;
    ~TMultipleValueRecord() override = default;
    int32_t MapXF(int32_t xf) const { return mapXF_ ? mapXF_(xf) : xf; }
    int32_t NextColumn() const;

    TXFMapFunc mapXF_;
    int32_t next_ = 0;
};

// MULBLANK (0x00BE): one XF word per cell.
class TMulBlankRecord final : public TMultipleValueRecord {
public:
    static constexpr int32_t RecordId = 0x00BE;
    TMulBlankRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain, TXFMapFunc mapXF = {});
    TRecordPtr<TBaseRecord> Clone() const override;
    bool Eof() const override;
    TCell NextCell() override;

private:
    TMulBlankRecord(const TMulBlankRecord&) = default;
    ~TMulBlankRecord() override = default;
};

// MULRK (0x00BD): per cell an XF word and an RK value.
class TMulRKRecord final : public TMultipleValueRecord {
public:
    static constexpr int32_t RecordId = 0x00BD;
    TMulRKRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain, TXFMapFunc mapXF = {});
    TRecordPtr<TBaseRecord> Clone() const override;
    bool Eof() const override;
    TCell NextCell() override;

private:
    TMulRKRecord(const TMulRKRecord&) = default;
    ~TMulRKRecord() override = default;
};

} // namespace zv
