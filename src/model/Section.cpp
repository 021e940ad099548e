/*
 * Builds, copies and reads the BOF and EOF records that bracket a section of the workbook stream.
 * Create checks and pads a body read from a file, while the other factories start from Template
 * through FromTemplate and change only the fields that differ. TBaseSection needs both records set
 * before its size can be asked for.
 */
#include "model/Section.h"

#include "core/ByteArray.h"
#include "core/ZuraVezException.h"

namespace zv {

const uint8_t TBOFRecord::Template[16] = {0x00, 0x06, 0x05, 0x00, 0xAA, 0x1F, 0xCD, 0x07,
                                          0xC9, 0x00, 0x01, 0x00, 0x06, 0x04, 0x00, 0x00};

TRecordPtr<TBOFRecord> TBOFRecord::Create(int32_t id, std::vector<uint8_t> data)
{
    // A body too short to hold the version word is reported as an old version, not as an invalid
    // file.
    if (data.size() < 2 || GetUInt16At(data, 0) != 0x0600)
        RaiseXlsAdapterError(XlsErr::UnsupportedOldVersion);
    // Database exports write the 8 bytes of version, type, build and year
    // alone: the file-history fields they leave out read as zeros. The
    // accessors rely on all 16 bytes.
    if (data.size() < 8)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    if (data.size() < 16)
        data.resize(16, 0);
    return TRecordPtr<TBOFRecord>(new TBOFRecord(id, std::move(data)));
}

TRecordPtr<TBOFRecord> TBOFRecord::FromTemplate(int32_t type)
{
    std::vector<uint8_t> data(Template, Template + 16);
    SetUInt16At(data, 2, static_cast<uint16_t>(type));
    return TRecordPtr<TBOFRecord>(new TBOFRecord(RecordId, std::move(data)));
}

TRecordPtr<TBOFRecord> TBOFRecord::CreateGlobalsBof(int32_t lastEdited, int32_t build)
{
    TRecordPtr<TBOFRecord> r = FromTemplate(TypeGlobals);
    std::vector<uint8_t>& d = r->Data;
    if (build > 0)
        SetUInt16At(d, 4, static_cast<uint16_t>(build));
    // Values below 5 keep the template's bytes, apart from a given build.
    if (lastEdited == 5) {
        d[13] = 6;
    } else if (lastEdited > 5) {
        // An unknown build of -1 also lands here, so CreateGlobalsBof(6, -1) writes 7 at offset
        // 13.
        if (build < 14420) {
            d[13] = 7;
            d[10] = 1;
            d[9] |= 0xC0;  // highest version that edited the file: 7
        } else {
            d[13] = 8;
            d[10] = 2;
            d[9] &= 0x3F;  // highest version: 8
        }
    }
    return r;
}

TRecordPtr<TBOFRecord> TBOFRecord::CreateSheetBof(int32_t kind)
{
    switch (kind) {
    case 0:
    case 2:
        return FromTemplate(TypeWorksheet);
    case 1:
        return FromTemplate(TypeChart);
    case 3:
        return FromTemplate(TypeMacroSheet);
    default:
        return FromTemplate(GetUInt16At(Template, 2));
    }
}

TRecordPtr<TBOFRecord> TBOFRecord::CreateWorksheetBof() { return FromTemplate(TypeWorksheet); }

TRecordPtr<TBOFRecord> TBOFRecord::CreateBofLike(const TxBaseRecord& record)
{
    // Only the type word is taken over; the rest comes from the template.
    int32_t type = record.GetWord(2);
    if (type == TypeGlobals)
        return CreateGlobalsBof(4, -1);
    return FromTemplate(type);
}

TRecordPtr<TBaseRecord> TBOFRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TBOFRecord(*this)); }

int32_t TBOFRecord::LastSavedVersion() const
{
    switch (GetByte(13)) {
    case 0:
    case 1:
    case 2:
    case 3:
        return 0;
    case 4:
        return 1;
    case 6:
        return 2;
    case 7:
        return 3;
    case 8:
        // The saved byte is the same for both, so the build decides: 16729 gives 4 and 16730 gives
        // 5.
        return GetWord(4) <= 16729 ? 4 : 5;
    default:
        return 5;
    }
}

TRecordPtr<TBaseRecord> TEOFRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TEOFRecord(*this)); }

int64_t TBaseSection::TotalSize() const
{
    // Tested first because both pointers are followed below.
    if (!bof_ || !eof_)
        RaiseXlsAdapterError(XlsErr::SectionNotLoaded);
    return bof_->TotalSize() + eof_->TotalSize();
}

} // namespace zv
