/*
 * Reads and builds the records for a sheet's used range, VBA name and tab colour. The constructors
 * take the raw body with its continuation chain, and the name and colour are decoded into fields
 * at once; the setters change those fields and leave the bytes alone. The static factories go the
 * other way, composing a body and passing it through the same constructor.
 */
#include "model/SheetRecords.h"

#include "core/ZuraVezException.h"
#include "model/BiffStrings.h"
#include "model/ExcelString.h"

namespace zv {

// --- DIMENSIONS ------------------------------------------------------------

TDimensionsRecord::TDimensionsRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
    : TxBaseRecord(RecordId, std::move(data), chain)
{
    // The furthest getter, GetLastCol, reads the word at offset 10, so 12 bytes serve all four.
    if (GetDataSize() < 12)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
}

TRecordPtr<TBaseRecord> TDimensionsRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TDimensionsRecord(*this)); }

// --- CODENAME --------------------------------------------------------------

TCodeNameRecord::TCodeNameRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
    : TxBaseRecord(RecordId, std::move(data), chain)
{
    std::vector<std::span<const uint8_t>> pieces = GetPieces();
    // Reading over the pieces lets a name run on from the record into its continuation.
    TContinuedReader reader(pieces);
    name_ = TExcelString::CreateFromRecord(2, reader, false).Text;
}

TRecordPtr<TCodeNameRecord> TCodeNameRecord::CreateFromName(std::u16string_view name)
{
    TExcelString s = TExcelString::CreateFromText(2, std::u16string(name), false, {});
    std::vector<uint8_t> body(static_cast<size_t>(s.TotalSize()));
    s.CopyToBuffer(body, 0, true);
    TRecordPtr<TContinueRecord> none;
    // The constructor parses the body just written, which is how name_ gets filled.
    return MakeRecord<TCodeNameRecord>(std::move(body), none);
}

TRecordPtr<TBaseRecord> TCodeNameRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TCodeNameRecord(*this)); }

// --- SHEETEXT --------------------------------------------------------------

TSheetExtRecord::TSheetExtRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
    : TxBaseRecord(RecordId, std::move(data), chain)
{
    int32_t index = GetWord(16) & 0x7F;
    tabColor_ = TExcelColor::FromBiffIndex(index);
    // The full colour takes bytes 24 to 39. A shorter record keeps the palette colour and the
    // fields' defaults: formats calculated, sheet published.
    if (GetDataSize() < 40)
        return;
    // The low seven bits repeat the index and the flags sit above them: 0x8A means index 10 with
    // the calculation flag set.
    int32_t flags = GetWord(20);
    condFmtCalc_ = (flags & 0x80) != 0;
    notPublished_ = (flags & 0x100) != 0;
    // The full colour stands only when it repeats the palette index.
    if ((flags & 0x7F) == index)
        tabColor_ = TExcelColor::ReadFromBiffShort(std::span<const uint8_t>(Data).subspan(24, 16));
}

TRecordPtr<TSheetExtRecord> TSheetExtRecord::CreateFromTabColor(const TExcelColor& color)
{
    // Frame header with the id, the size, and the conditional-format flag;
    // the colour itself lives in the field.
    std::vector<uint8_t> body(40, 0);
    // The id goes in low byte first, as 0x62 then 0x08.
    body[0] = static_cast<uint8_t>(RecordId);
    body[1] = static_cast<uint8_t>(RecordId >> 8);
    body[12] = 40;
    // Left at zero, this would make the constructor switch condFmtCalc_ off.
    body[20] = 0x80;
    TRecordPtr<TContinueRecord> none;
    TRecordPtr<TSheetExtRecord> r = MakeRecord<TSheetExtRecord>(std::move(body), none);
    // Set after construction, because the constructor has just decoded a colour from the zero
    // bytes.
    r->tabColor_ = color;
    return r;
}

TRecordPtr<TBaseRecord> TSheetExtRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TSheetExtRecord(*this)); }

} // namespace zv
