#pragma once
// While a binary workbook loads: where each of the file's XF records went,
// the XF extension records (XFEXT) and the XF checksum (XFCRC).
//
// A BIFF file numbers style XFs and cell XFs in one sequence; the model keeps
// them in two lists, each numbered from 0. Every later reference by file XF
// index (cells, rows, columns, STYLE records, XF parents) goes through the
// map. XFEXT records give XFs colours beyond the palette, gradients, font
// schemes and larger indents; they are applied only when the XFCRC record
// proves that the XF records were not changed since the extensions were
// written.
#include <cstdint>
#include <vector>

#include "core/ByteArray.h"
#include "model/BaseRecord.h"
#include "model/RecordList.h"

namespace zv {

class IWorkbookColors;
class TXFRecord;
class TXFRecordList;
struct TCellFormatTables;

// XFEXT (0x087D), kept as read.
class TXFExtRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x087D;

    struct TProperty {
        int32_t Type = 0;
        TByteSpan Data;  // a view into the record's body
    };

    explicit TXFExtRecord(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TRecordPtr<TBaseRecord> Clone() const override;

    // Read from the body on each call; a body too short raises XlsErr 14.
    int32_t GetXFIndex() const { return GetWord(14); }
    int32_t GetPropertyCount() const { return GetWord(18); }
    // Offset of the first property.
    static constexpr size_t FirstPropertyOffset = 20;
    // The property at offset; offset moves past it. A size below the 4 bytes
    // of the property's own header is a damaged record (XlsErr 4); one that
    // runs past the body raises XlsErr 14.
    TProperty ReadProperty(size_t& offset) const;

private:
    TXFExtRecord(const TXFExtRecord&) = default;
    ~TXFExtRecord() override = default;
};

class TXFExtRecordList : public TBaseRecordList<TXFExtRecord> {};

// XFCRC (0x087C): the checksum of the file's XF records and their count. It
// only carries the two values to the loader; it is never copied or written.
class TXFCRCRecord final : public TBaseRecord {
public:
    static constexpr int32_t RecordId = 0x087C;

    // A body shorter than 20 bytes raises XlsErr 14.
    static TRecordPtr<TXFCRCRecord> Create(TByteSpan body);

    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo*) const override;  // ZvErr 0
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return -1; }
    int64_t TotalSize() const override;           // ZvErr 0
    int64_t TotalSizeNoHeaders() const override;  // ZvErr 0

    uint32_t Checksum = 0;
    int32_t XFCount = 0;

private:
    TXFCRCRecord() = default;
    TXFCRCRecord(const TXFCRCRecord&) = default;
    ~TXFCRCRecord() override = default;
};

// Runs the XF checksum over the body of one XF record.
void UpdateXFCrc(TByteSpan data, uint32_t& checksum);

// The checksum and count of the XF records read so far.
struct TXFChecksum {
    uint32_t Checksum = 0;
    int32_t Count = 0;
    void AddXF(TByteSpan body)
    {
        UpdateXFCrc(body, Checksum);
        ++Count;
    }
};

// Whether collected XF extensions apply: the XFCRC record's count and
// checksum equal what was read, there are extensions, and the loader's option
// is not 1 (extensions switched off).
bool XFExtensionsApply(const TXFCRCRecord* crc, const TXFChecksum& read, int32_t extensionCount, int32_t loaderOption);

class TBiff8XFMap {
public:
    TBiff8XFMap(TXFRecordList& styleXFs, TXFRecordList& cellXFs) : styleXFs_(styleXFs), cellXFs_(cellXFs) {}

    // Appends the XF to the list of its kind, in file order.
    void AddXF(TRecordPtr<TXFRecord> xf);
    // The cell XF of a file index; file XF 0, a style XF or an index out of
    // range gives 0.
    int32_t GetCellXF(int32_t fileIndex) const;
    // The style XF of a file index; a cell XF or an index out of range gives 0.
    int32_t GetStyleXF(int32_t fileIndex) const;
    // Position and kind; out of range: 0, not a style.
    int32_t GetXFWithKind(int32_t fileIndex, bool& isStyle) const;
    int32_t TotalXFCount() const { return static_cast<int32_t>(positions_.size()); }

    // Applies each extension, in file order, to the XF it names; extensions
    // for XFs the file lacks are skipped.
    void ApplyExtensions(const TXFExtRecordList& extensions, TCellFormatTables& tables,
                         const IWorkbookColors* colors);

private:
    struct TPos {
        int32_t Position;
        bool IsStyle;
    };
    TXFRecordList& styleXFs_;
    TXFRecordList& cellXFs_;
    std::vector<TPos> positions_;
};

} // namespace zv
