/*
 * Joins a GELFRAME record and its continuations into one property table and decodes it, raising
 * the same error for a bad header as for a missing continuation.
 */
#include "drawing/chart/ChartGelFrame.h"

#include "core/ByteReader.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {

constexpr size_t OfficeArtHeaderSize = 8;
constexpr uint16_t OptRecordType = 0xF00B;

} // namespace

TShapeOptions ReadChartGelFrame(const std::vector<TChartRecordPtr>& list, size_t index, size_t* next)
{
    if (index >= list.size() || list[index]->Id != chartid::GelFrame)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    const TChartRecord& first = *list[index];
    if (!first.Has(0, OfficeArtHeaderSize) || first.U16(2) != OptRecordType)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    // The upper 12 bits hold the number of properties: 0x0053 gives 5.
    const int32_t count = first.U16(0) >> 4;
    const size_t length = first.U32(4);
    // The smaller of the stated length and the data present is copied, so the range cannot pass
    // the record's end.
    TBytes body(first.Data.begin() + OfficeArtHeaderSize,
                first.Data.begin() + OfficeArtHeaderSize + std::min(length, first.Data.size() - OfficeArtHeaderSize));
    size_t i = index + 1;
    // The body grows only by records that exist: a length beyond them fails.
    while (body.size() < length) {
        if (i >= list.size() || list[i]->Id != chartid::GelFrame)
            RaiseXlsAdapterError(XlsErr::EscherLoadError);
        const TBytes& more = list[i]->Data;
        // Bytes beyond the stated length are left out.
        body.insert(body.end(), more.begin(), more.begin() + std::min(more.size(), length - body.size()));
        ++i;
    }
    if (next)
        *next = i;
    return TShapeOptions::Decode(TByteSpan(body.data(), body.size()), count);
}

} // namespace zv
