#pragma once
// Small BIFF8 records of the workbook globals and of sheets that the model
// keeps as read (id, body, CONTINUE chain) and reads through a few
// accessors, or reads into fields when they are created.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "biff/RecordIds.h"
#include "core/ExcelColor.h"
#include "model/BaseRecord.h"
#include "model/SheetRecords.h"

namespace zv {

class TBiff8XFMap;

// COLINFO (0x007D): one run of columns with width, format and options. The
// XF index is translated through the loader's map when there is one; the
// map outlives the record (the clone shares it).
class TColInfoRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = biff::IdColInfo;
    // A body shorter than its 10 read bytes: XlsErr::InvalidFile.
    TColInfoRecord(std::vector<uint8_t> data, const TBiff8XFMap* xfMap);
    TRecordPtr<TBaseRecord> Clone() const override;

    int32_t GetFirstCol() const { return GetWord(0); }
    int32_t GetLastCol() const { return GetWord(2); }
    // In 1/256 of the default font's digit width.
    int32_t GetWidth() const { return GetWord(4); }
    // The model's cell format; the file's index without a map.
    int32_t GetXF() const;
    // Bit 0 hidden, bit 1 width set, bits 8-10 outline level.
    int32_t GetOptions() const { return GetWord(8); }

private:
    TColInfoRecord(const TColInfoRecord&) = default;
    ~TColInfoRecord() override = default;
    const TBiff8XFMap* xfMap_ = nullptr;
};

// INTERFACEHDR (0x00E1): opens the interface block; its body is the code
// page of the user interface, 1200 when the record is empty.
class TInterfaceHdrRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = biff::IdInterfaceHdr;
    TInterfaceHdrRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain);
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetCodePage() const { return GetWord(0); }

private:
    TInterfaceHdrRecord(const TInterfaceHdrRecord&) = default;
    ~TInterfaceHdrRecord() override = default;
};

// INTERFACEEND (0x00E2): closes the interface block.
class TInterfaceEndRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = biff::IdInterfaceEnd;
    TInterfaceEndRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
        : TxBaseRecord(RecordId, std::move(data), chain)
    {
    }
    TRecordPtr<TBaseRecord> Clone() const override;

private:
    TInterfaceEndRecord(const TInterfaceEndRecord&) = default;
    ~TInterfaceEndRecord() override = default;
};

// TABLESTYLES, TABLESTYLE, TABLESTYLEELEMENT (0x088E..0x0890): kept for the
// custom table styles, which read them later.
class TTableStyleRecord final : public TxBaseRecord {
public:
    TTableStyleRecord(int32_t id, std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
        : TxBaseRecord(id, std::move(data), chain)
    {
    }
    TRecordPtr<TBaseRecord> Clone() const override;

private:
    TTableStyleRecord(const TTableStyleRecord&) = default;
    ~TTableStyleRecord() override = default;
};

// NAMECMT (0x0894): the comment of a defined name. It travels with the name
// and is never written on its own.
class TNameCmtRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = biff::IdNameCmt;
    // Name and comment are read at once; strings past the body: XlsErr 14.
    TNameCmtRecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain);
    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo*) const override { return nullptr; }
    TRecordPtr<TBaseRecord> Clone() const override;
    int64_t TotalSize() const override { return 0; }
    int64_t TotalSizeNoHeaders() const override { return 0; }

    const std::u16string& GetName() const { return name_; }
    const std::u16string& GetComment() const { return comment_; }

private:
    TNameCmtRecord(const TNameCmtRecord&) = default;
    ~TNameCmtRecord() override = default;
    std::u16string name_;
    std::u16string comment_;
};

// CRTLAYOUT12A (0x08A7): the layout of a chart's plot area.
class TCrtLayout12ARecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = biff::IdCrtLayout12A;
    TCrtLayout12ARecord(std::vector<uint8_t> data, TRecordPtr<TContinueRecord>& chain)
        : TxBaseRecord(RecordId, std::move(data), chain)
    {
    }
    TRecordPtr<TBaseRecord> Clone() const override;
    // Bit 0 of the byte at offset 16; a shorter body: XlsErr 14.
    bool IsInnerLayout() const { return (GetByte(16) & 1) != 0; }

private:
    TCrtLayout12ARecord(const TCrtLayout12ARecord&) = default;
    ~TCrtLayout12ARecord() override = default;
};

} // namespace zv
