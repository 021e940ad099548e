/*
 * Splits the XF records of a loading workbook into a style list and a cell list, and turns file
 * indexes into positions in them. AddXF notes where each record went, so the lookups and
 * ApplyExtensions depend on its earlier calls. UpdateXFCrc builds a running checksum over the XF
 * bodies, and XFExtensionsApply compares it and the count with what the XFCRC record states.
 * Extensions change formats that are already in the lists.
 */
#include "model/Biff8XFMap.h"

#include <array>

#include "core/ByteReader.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "model/XFRecord.h"

namespace zv {

namespace {

constexpr size_t kPropertyHeaderSize = 4;

// Takes each byte value through eight shifts from the top of a 32-bit word, feeding 0xAF back for
// each set bit shifted out. Entry 1 is 0xAF and entry 2 is 0x15E. The feedback climbs no higher
// than bit 14, so the 16-bit mask drops nothing.
std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            const bool carry = (v & 0x80000000u) != 0;
            v <<= 1;
            if (carry)
                v ^= 0xAF;
        }
        table[i] = v & 0xFFFF;
    }
    return table;
}

const std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

} // namespace

// --- XFEXT -----------------------------------------------------------------------

TRecordPtr<TBaseRecord> TXFExtRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TXFExtRecord(*this)); }

TXFExtRecord::TProperty TXFExtRecord::ReadProperty(size_t& offset) const
{
    TByteReader reader(GetData());
    reader.Seek(offset);
    TProperty p;
    p.Type = reader.ReadU16();
    const uint16_t size = reader.ReadU16();
    // The size counts the property's own 4 header bytes; a smaller one would
    // make the next property start inside this one.
    if (size < kPropertyHeaderSize)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    // A size of 4 gives empty data and still moves offset by 4. With offset 20 and size 8, the
    // data is the 4 bytes at 24 and offset becomes 28. offset is written last, so a failed read
    // leaves it alone.
    p.Data = reader.ReadBytes(size - kPropertyHeaderSize);
    offset = reader.Position();
    return p;
}

// --- XFCRC -----------------------------------------------------------------------

TRecordPtr<TXFCRCRecord> TXFCRCRecord::Create(TByteSpan body)
{
    TByteReader reader(body);
    TRecordPtr<TXFCRCRecord> r(new TXFCRCRecord());
    r->XFCount = reader.U16At(14);
    r->Checksum = reader.U32At(16);
    return r;
}

TRecordPtr<TBaseRecord> TXFCRCRecord::DoCopyTo(TSheetInfo*) const { RaiseZuraVezError(ZvErr::InternalError); }
TRecordPtr<TBaseRecord> TXFCRCRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TXFCRCRecord(*this)); }
int64_t TXFCRCRecord::TotalSize() const { RaiseZuraVezError(ZvErr::InternalError); }
int64_t TXFCRCRecord::TotalSizeNoHeaders() const { RaiseZuraVezError(ZvErr::InternalError); }

void UpdateXFCrc(TByteSpan data, uint32_t& checksum)
{
    uint32_t crc = checksum;
    // Continues from the checksum passed in, so the bodies must come in file order. From 0, byte
    // 01 gives 0xAF and a following 00 gives 0xAF00.
    for (uint8_t b : data)
        crc = kCrcTable[((crc >> 24) ^ b) & 0xFF] ^ (crc << 8);
    checksum = crc;
}

bool XFExtensionsApply(const TXFCRCRecord* crc, const TXFChecksum& read, int32_t extensionCount, int32_t loaderOption)
{
    return crc && crc->XFCount == read.Count && crc->Checksum == read.Checksum && extensionCount > 0 &&
           loaderOption != 1;
}

// --- TBiff8XFMap -------------------------------------------------------------------

void TBiff8XFMap::AddXF(TRecordPtr<TXFRecord> xf)
{
    TXFRecordList& list = xf->IsStyle ? styleXFs_ : cellXFs_;
    // Count is taken before the record is added, so it is the position the record will get: style,
    // cell, style in the file gives 0, 0, 1.
    positions_.push_back(TPos{list.Count(), xf->IsStyle});
    list.Add(std::move(xf));
}

int32_t TBiff8XFMap::GetCellXF(int32_t fileIndex) const
{
    if (fileIndex <= 0 || fileIndex >= TotalXFCount() || positions_[fileIndex].IsStyle)
        return 0;
    return positions_[fileIndex].Position;
}

int32_t TBiff8XFMap::GetStyleXF(int32_t fileIndex) const
{
    if (fileIndex < 0 || fileIndex >= TotalXFCount() || !positions_[fileIndex].IsStyle)
        return 0;
    return positions_[fileIndex].Position;
}

int32_t TBiff8XFMap::GetXFWithKind(int32_t fileIndex, bool& isStyle) const
{
    if (fileIndex < 0 || fileIndex >= TotalXFCount()) {
        isStyle = false;
        return 0;
    }
    isStyle = positions_[fileIndex].IsStyle;
    return positions_[fileIndex].Position;
}

// Must run after the last AddXF, since an extension that names an index not yet mapped is skipped.
void TBiff8XFMap::ApplyExtensions(const TXFExtRecordList& extensions, TCellFormatTables& tables,
                                  const IWorkbookColors* colors)
{
    for (const auto& extension : extensions) {
        if (!extension)
            continue;
        const int32_t n = extension->GetXFIndex();
        if (n < 0 || n >= TotalXFCount())
            continue;
        const TPos& pos = positions_[n];
        TXFRecordList& list = pos.IsStyle ? styleXFs_ : cellXFs_;
        if (pos.Position >= list.Count())
            continue;
        // The try block sits inside the loop so that one bad extension does not stop the next.
        // Only adapter errors are caught; another exception ends the loop with the later
        // extensions unapplied.
        try {
            list.ReplaceXF(pos.Position,
                           [&](TXFRecord& xf) { xf.ApplyExtension(*extension, tables, colors); });
        } catch (const EZuraVezXlsAdapterException& e) {
            // A property that does not read (a colour cut short) costs only
            // the rest of its extension: the format keeps what the XF gives.
            ReportInvalidValue(u"The extension of cell format " + IntToStr(n) + u" does not read (" + e.Message() +
                               u"); it was dropped.");
        }
    }
}

} // namespace zv
