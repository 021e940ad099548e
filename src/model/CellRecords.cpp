/*
 * Builds cell and row records from binary-format bodies or from plain values, copies them and
 * hands out their numeric values. A single cell's body opens with three words (row, column, XF),
 * so its value starts at byte 6. Row heights, row XF indexes and error codes are brought into
 * range as they are stored. MULBLANK and MULRK records act as cursors: the caller asks Eof, then
 * NextCell, and both work out their place in the body from next_, which moves on by one per cell.
 */
#include "model/CellRecords.h"

#include <cmath>
#include <new>

#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "model/RkNumber.h"

namespace zv {

// ---------------------------------------------------------------------------

const TBlankRecord& TBlankRecord::Shared()
{
    // Never freed: every blank cell of every workbook names it.
    static const TBlankRecord* instance = [] {
        auto* r = new TBlankRecord();
        // Called inside the static's initialisation, which the language runs once even when
        // several threads ask, so the call is over before the instance is handed out.
        r->CellHandle();
        return r;
    }();
    return *instance;
}

// A new record, not Shared(): the caller owns the copy and may free it, while the shared instance
// has to stay.
TRecordPtr<TBaseRecord> TBlankRecord::Clone() const { return MakeRecord<TBlankRecord>(); }

// ---------------------------------------------------------------------------

TRecordPtr<TNumberRecord> TNumberRecord::CreateFromBody(std::span<const uint8_t> body)
{
    TByteReader reader(body);
    reader.Seek(6);
    return MakeRecord<TNumberRecord>(reader.ReadDouble());
}

// The copy constructor is private, so the copy is made with new inside the class; the class's
// operator new puts it in the pool too.
TRecordPtr<TBaseRecord> TNumberRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TNumberRecord(*this)); }

// True for NaN and the infinities, bit patterns that the eight bytes of a body can hold.
bool TNumberRecord::HasInvalidValue() const { return !std::isfinite(Value); }

// A field added to the record that outgrows the slot stops the build here.
static_assert(sizeof(TNumberRecord) <= detail::kPoolSlotBytes, "a number record fits a pool slot");

namespace detail {

// Only number records live in the pool.
TBaseRowColRecord* PooledRecordOfHandle(uint32_t handle)
{
    // The cast relies on this: a second pooled class would need a way to be told apart. The slot
    // may have held an earlier record, hence launder.
    return std::launder(reinterpret_cast<TNumberRecord*>(PooledSlotOfHandle(handle)));
}

} // namespace detail

// ---------------------------------------------------------------------------

TRecordPtr<TRKRecord> TRKRecord::CreateFromBody(std::span<const uint8_t> body)
{
    return MakeRecord<TRKRecord>(TByteReader(body).U32At(6));
}

TRecordPtr<TRKRecord> TRKRecord::CreateFromNumber(double value)
{
    uint32_t rk;
    // rk is used only once EncodeRk has accepted the value; a refused one raises before a record
    // is made.
    if (!EncodeRk(value, rk))
        RaiseZuraVezError(ZvErr::InvalidCellValue, {value});
    return MakeRecord<TRKRecord>(rk);
}

TRecordPtr<TBaseRecord> TRKRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TRKRecord(*this)); }

// The same leading 1 and 255 as a NUMBER record gives, so a reader handles both forms alike.
TNumericValue TRKRecord::GetNumericValue() const { return {1, 255, DecodeRk(RK)}; }

// ---------------------------------------------------------------------------

namespace {

// A boolean is 0 or 1, an error one of the error codes (#N/A for any other
// byte a damaged file gives), so every reader sees the same value.
uint8_t ErrorByte(int32_t code)
{
    return static_cast<uint8_t>(IsErrorCode(code) ? code : static_cast<int32_t>(TZvFormulaErrorValue::ErrNA));
}

} // namespace

TRecordPtr<TBoolErrRecord> TBoolErrRecord::CreateFromBoolean(bool value)
{
    return TRecordPtr<TBoolErrRecord>(new TBoolErrRecord(value ? 1 : 0, false));
}

TRecordPtr<TBoolErrRecord> TBoolErrRecord::CreateFromError(int32_t code)
{
    return TRecordPtr<TBoolErrRecord>(new TBoolErrRecord(ErrorByte(code), true));
}

TRecordPtr<TBoolErrRecord> TBoolErrRecord::CreateFromBody(std::span<const uint8_t> body)
{
    TByteReader reader(body);
    const uint8_t value = reader.U8At(6);
    // The flag decides how byte 6 is read: with flag 0 a value of 5 becomes true and is stored as
    // 1, with flag 1 it goes through ErrorByte.
    if (reader.U8At(7) != 0)
        return CreateFromError(value);
    return CreateFromBoolean(value != 0);
}

TRecordPtr<TBaseRecord> TBoolErrRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TBoolErrRecord(*this)); }

TNumericValue TBoolErrRecord::GetNumericValue() const
{
    // An error puts its code in the second field and leaves the number 0; a boolean has 255 there
    // and 0 or 1 as its number.
    if (isError_)
        return {5, value_, 0};
    return {4, 255, value_ != 0 ? 1.0 : 0.0};
}

// ---------------------------------------------------------------------------

namespace {

// Limits the height before it is narrowed to 16 bits, where 70000 would otherwise wrap to 4464.
uint16_t ClampHeight(int32_t height)
{
    if (height < 0)
        return 0;
    return static_cast<uint16_t>(height > GetMaxRowHeight() ? GetMaxRowHeight() : height);
}

} // namespace

TRecordPtr<TRowRecord> TRowRecord::CreateWithHeight(int32_t height)
{
    TRecordPtr<TRowRecord> r(new TRowRecord());
    // The manual-height bit stays clear, so the new row reports IsAutoHeight.
    r->height_ = ClampHeight(height);
    return r;
}

TRecordPtr<TRowRecord> TRowRecord::CreateFromBiff8(std::span<const uint8_t> body, const TXFMapFunc& mapXF)
{
    TByteReader reader(body);
    uint16_t w = reader.U16At(14);  // the last field: a short body fails here first
    TRecordPtr<TRowRecord> r(new TRowRecord());
    // Only the low 14 bits are the height: 0x80FF gives 255. What remains can reach 16383, so it
    // is still clamped.
    r->height_ = ClampHeight(reader.U16At(6) & 0x3FFF);
    r->reserved10_ = reader.U16At(10);
    // The byte at 13 is not kept; GetOptionsWord adds 256 again.
    r->options_ = reader.U8At(12);
    if (w & 0x1000)
        r->extraFlags_ |= ExtraThickTop;
    if (w & 0x2000)
        r->extraFlags_ |= ExtraThickBottom;
    if (w & 0x4000)
        r->extraFlags_ |= ExtraPhonetic;
    // Needs options_ set above. The XF is the low 12 bits of w, under the flags: 0x100F is thick
    // top with XF 15. In an unformatted row those bits are ignored and xf_ stays 0.
    if (r->IsFormatted()) {
        int32_t xf = w & 0x0FFF;
        r->SetXF(mapXF ? mapXF(xf) : xf);
    }
    return r;
}

TRecordPtr<TRowRecord> TRowRecord::CreateFromValues(int32_t xf, bool formatted, int32_t height, bool manualHeight,
                                                   bool collapsed, bool hidden, int32_t outlineLevel, bool phonetic,
                                                   bool thickTop, bool thickBottom)
{
    TRecordPtr<TRowRecord> r(new TRowRecord());
    r->height_ = ClampHeight(height);
    // The level takes the low three bits, below the option flags, so 9 is stored as 1.
    uint8_t options = static_cast<uint8_t>(outlineLevel & 7);
    if (collapsed)
        options |= OptCollapsed;
    if (hidden)
        options |= OptHidden;
    if (manualHeight)
        options |= OptManualHeight;
    if (formatted)
        options |= OptFormatted;
    r->options_ = options;
    // An XF out of range becomes 0, but the row stays marked as formatted.
    r->xf_ = static_cast<uint16_t>(formatted && xf >= 0 && xf <= GetMaxRowXF() ? xf : 0);
    r->SetExtraFlag(ExtraPhonetic, phonetic);
    r->SetExtraFlag(ExtraThickTop, thickTop);
    r->SetExtraFlag(ExtraThickBottom, thickBottom);
    return r;
}

// Written out because autofit_ cannot be copied by default; the copy gets settings of its own. A
// field added to the class must be added here, or clones lose it.
TRowRecord::TRowRecord(const TRowRecord& other)
    : TBaseRowColRecord(other), xf_(other.xf_), height_(other.height_), reserved10_(other.reserved10_),
      options_(other.options_), extraFlags_(other.extraFlags_), keepTogether_(other.keepTogether_),
      autofit_(other.autofit_ ? std::make_unique<TRowAutofit>(*other.autofit_) : nullptr)
{
}

TRecordPtr<TBaseRecord> TRowRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TRowRecord(*this)); }

void TRowRecord::SetXF(int32_t xf)
{
    options_ |= OptFormatted;
    xf_ = static_cast<uint16_t>(xf >= 0 && xf <= GetMaxRowXF() ? xf : 0);
}

void TRowRecord::SetHeight(int32_t height) { height_ = ClampHeight(height); }

void TRowRecord::SetOutlineLevel(int32_t level)
{
    // Clears the old level and keeps the flags: options 0x62 with level 3 become 0x63.
    options_ = static_cast<uint8_t>((options_ & ~7) | (level & 7));
}

// ---------------------------------------------------------------------------

TMultipleValueRecord::TMultipleValueRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain,
                                           TXFMapFunc mapXF)
    : TxBaseRecord(id, std::move(data), chain), mapXF_(std::move(mapXF))
{
}

// A run starting at column 254 gives columns 254 and 255; its third cell raises.
int32_t TMultipleValueRecord::NextColumn() const
{
    int32_t col = GetWord(2) + next_;
    // These records exist only in the binary formats, which address columns
    // A..IV; a run beyond is damaged.
    if (col > 0xFF)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    return col;
}

TMulBlankRecord::TMulBlankRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain, TXFMapFunc mapXF)
    : TMultipleValueRecord(RecordId, std::move(data), chain, std::move(mapXF))
{
}

// The copy takes next_ along and goes on from the cell this record had reached.
TRecordPtr<TBaseRecord> TMulBlankRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TMulBlankRecord(*this)); }

// Counts the part about to be read and leaves the closing last-column word out. Three cells make
// 12 bytes: at next_ 2, 10 is below 12 and a cell remains; at 3, 12 ends the run. A body of 6
// bytes or fewer gives no cells.
bool TMulBlankRecord::Eof() const { return 2 * (static_cast<int64_t>(next_) + 1) + 4 >= GetDataSize(); }

TCell TMulBlankRecord::NextCell()
{
    if (Eof())
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    int32_t xf = MapXF(GetWord(4 + 2 * next_));
    TCell cell = TCell::CreateBlank(NextColumn(), xf);
    // Moved last, since the XF offset and the column are both taken from next_; a cell that raises
    // leaves it unchanged.
    ++next_;
    return cell;
}

TMulRKRecord::TMulRKRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain, TXFMapFunc mapXF)
    : TMultipleValueRecord(RecordId, std::move(data), chain, std::move(mapXF))
{
}

TRecordPtr<TBaseRecord> TMulRKRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TMulRKRecord(*this)); }

// Two cells make 18 bytes: at next_ 1, 16 is below 18; at 2, 22 ends the run.
bool TMulRKRecord::Eof() const { return 6 * (static_cast<int64_t>(next_) + 1) + 4 >= GetDataSize(); }

TCell TMulRKRecord::NextCell()
{
    if (Eof())
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    // The second cell (next_ 1) has its XF at byte 10 and its RK value at 12.
    int32_t at = 4 + 6 * next_;
    int32_t xf = MapXF(GetWord(at));
    uint32_t rk = static_cast<uint32_t>(GetCardinal(at + 2));
    // The RK value goes straight into the entry: no temporary record.
    TCell cell = TCell::CreateCompact(NextColumn(), xf, rk);
    ++next_;
    return cell;
}

} // namespace zv
