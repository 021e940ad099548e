/*
 * Reads cells that carry their own text and computes the size they take when stored. Both Create
 * methods skip the first six bytes and let a TContinuedReader run over the record and its CONTINUE
 * bodies, so a string may cross from one piece to the next. RSTRING keeps its runs as raw bytes,
 * which are resolved against the fonts only in GetValue.
 */
#include "biff/LabelRecords.h"

#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "model/ExcelString.h"

namespace zv {

namespace {

// Row, column and XF come first.
constexpr size_t kStringOffset = 6;

// Three bytes for the count and the flag, then one or two per character. A single character above
// 0xFF widens them all: "abc" takes 6 bytes, three Cyrillic letters take 9.
int64_t StoredStringSize(const std::u16string& text)
{
    bool wide = false;
    for (char16_t c : text)
        wide = wide || c > 0xFF;
    return 3 + static_cast<int64_t>(text.size()) * (wide ? 2 : 1);
}

} // namespace

TRecordPtr<TLabelRecord> TLabelRecord::Create(std::span<const TByteSpan> pieces)
{
    if (pieces.empty() || pieces[0].size() < kStringOffset)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    TContinuedReader reader(pieces, kStringOffset);
    return MakeRecord<TLabelRecord>(TExcelString::CreateFromRecord(2, reader, false).Text);
}

TRecordPtr<TBaseRecord> TLabelRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TLabelRecord(*this)); }

int64_t TLabelRecord::TotalSizeNoHeaders() const { return 6 + StoredStringSize(Text); }

TRecordPtr<TRStringRecord> TRStringRecord::Create(std::span<const TByteSpan> pieces)
{
    if (pieces.empty() || pieces[0].size() < kStringOffset)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    TContinuedReader reader(pieces, kStringOffset);
    TRecordPtr<TRStringRecord> r(new TRStringRecord());
    r->Text = TExcelString::CreateFromRecord(2, reader, false).Text;
    int64_t runs = reader.ReadU16();
    // Checked before the buffer is sized, so a false count raises instead of reading past the
    // pieces.
    if (4 * runs > reader.BytesLeft())
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    r->RunBytes.resize(static_cast<size_t>(4 * runs));
    reader.ReadBytes(r->RunBytes.data(), r->RunBytes.size());
    return r;
}

TRecordPtr<TBaseRecord> TRStringRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TRStringRecord(*this)); }

int64_t TRStringRecord::TotalSizeNoHeaders() const
{
    // With the text "abc" and two runs: 6 + 6 + 2 + 8 = 22.
    return 6 + StoredStringSize(Text) + 2 + static_cast<int64_t>(RunBytes.size());
}

TCellValue TRStringRecord::GetValue(const IRunFontSource& fonts) const
{
    return TCellValue::FromRichString(TRichString::CreateFromFileRuns(Text, RunBytes, fonts));
}

// The index must lie in 0..RunCount()-1; run 2 starts at byte 8, with its font at byte 10.
int32_t TRStringRecord::RunFirstChar(int32_t i) const
{
    return TByteReader(RunBytes).U16At(static_cast<size_t>(i) * 4);
}

int32_t TRStringRecord::RunFont(int32_t i) const
{
    return TByteReader(RunBytes).U16At(static_cast<size_t>(i) * 4 + 2);
}

int32_t FontPositionOfIndex(int32_t fontIndex, int32_t fontCount)
{
    // With five fonts, index 3 gives 3, index 4 gives 0 and index 5 gives 4; index 6 would give 5,
    // which is out of range and becomes 0.
    int32_t p = fontIndex == 4 ? 0 : (fontIndex > 4 ? fontIndex - 1 : fontIndex);
    return p < 0 || p >= fontCount ? 0 : p;
}

} // namespace zv
