#pragma once
// Sections of a binary workbook stream (the globals, then one per sheet),
// each opened by a BOF record and closed by an EOF record.
#include <cstdint>
#include <span>
#include <vector>

#include "core/ZuraVezObject.h"
#include "model/BaseRecord.h"

namespace zv {

class TBaseRecordLoader;

// BOF (0x0809), 16 bytes in BIFF8: version, section type, build, year,
// history flags, lowest BIFF version, version that saved the file last.
class TBOFRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x0809;
    static constexpr int32_t TypeGlobals = 0x0005;
    static constexpr int32_t TypeWorksheet = 0x0010;
    static constexpr int32_t TypeChart = 0x0020;
    static constexpr int32_t TypeMacroSheet = 0x0040;
    // Body of BOF records the model makes itself: version 0x0600, globals,
    // build 8106, year 1997, history 0x000100C9, lowest BIFF 6, saved by 4.
    static const uint8_t Template[16];

    // A BOF read from a BIFF8 stream. A version other than 0x0600: XlsErr 16
    // "File is saved on an old and unsupported Excel version."; a body too
    // short for its fields: XlsErr 4.
    static TRecordPtr<TBOFRecord> Create(int32_t id, std::vector<uint8_t> data);
    // The globals BOF for the version a workbook was last edited with
    // (4 and -1 when unknown).
    static TRecordPtr<TBOFRecord> CreateGlobalsBof(int32_t lastEdited, int32_t build);
    // Type for a sheet kind: 0x0010 for kinds 0 and 2, 0x0020 for 1, 0x0040
    // for 3; other kinds keep the template's type.
    static TRecordPtr<TBOFRecord> CreateSheetBof(int32_t kind);
    static TRecordPtr<TBOFRecord> CreateWorksheetBof();
    // The BIFF8 BOF standing for a BOF of an older format (its type word at
    // offset 2); a globals BOF becomes CreateGlobalsBof(4, -1).
    static TRecordPtr<TBOFRecord> CreateBofLike(const TxBaseRecord& record);

    TRecordPtr<TBaseRecord> Clone() const override;

    int32_t BofType() const { return GetWord(2); }
    // 0 to 5 from the byte at offset 13 (and the build for version 8).
    int32_t LastSavedVersion() const;

private:
    TBOFRecord(int32_t id, std::vector<uint8_t> data) : TxBaseRecord(id, std::move(data)) {}
    TBOFRecord(const TBOFRecord&) = default;
    ~TBOFRecord() override = default;
    static TRecordPtr<TBOFRecord> FromTemplate(int32_t type);
};

// EOF (0x000A): closes a section.
class TEOFRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x000A;
    TEOFRecord() : TxBaseRecord(RecordId, {}) {}
    explicit TEOFRecord(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TRecordPtr<TBaseRecord> Clone() const override;

private:
    TEOFRecord(const TEOFRecord&) = default;
    ~TEOFRecord() override = default;
};

// Common base of the workbook globals and every sheet: owns the section's
// BOF and EOF.
class TBaseSection : public TZuraVezObject {
public:
    TBaseSection() = default;
    ~TBaseSection() override = default;
    TBaseSection(const TBaseSection&) = delete;
    TBaseSection& operator=(const TBaseSection&) = delete;

    // Size of BOF plus EOF; a section missing either: XlsErr 29.
    virtual int64_t TotalSize() const;
    // Reads the section's records after its BOF, which the section keeps.
    virtual void LoadFromStream(TBaseRecordLoader& loader, TRecordPtr<TBOFRecord> bof) = 0;

    TBOFRecord* GetBOF() const { return bof_.get(); }
    TEOFRecord* GetEOF() const { return eof_.get(); }
    // Replace (and free) the record held; nil is allowed.
    void SetBOF(TRecordPtr<TBOFRecord> record) { bof_ = std::move(record); }
    void SetEOF(TRecordPtr<TEOFRecord> record) { eof_ = std::move(record); }

private:
    TRecordPtr<TBOFRecord> bof_;
    TRecordPtr<TEOFRecord> eof_;
};

} // namespace zv
