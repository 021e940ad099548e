#pragma once
// The loader of Pocket Excel (.pxl) workbooks. A Pocket Excel stream is made
// of records with a one-byte id and a body whose length the id and the file
// version fix; the strings and formula tokens of a record follow its body in
// the stream. Each record is turned into the BIFF8 record of the same
// meaning and handed to the record dispatcher.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "biff/RecordDispatcher.h"
#include "formulas/Biff5FormulaConverter.h"
#include "model/RecordLoader.h"

namespace zv {

class EZuraVezXlsAdapterException;
class TStream;
class TWorkbookGlobals;

// The BIFF8 id of a Pocket Excel id and the body length of that id in a
// file version (1 or 2); an id the format does not have: XlsErr 61.
int32_t PxlToBiff8RecordId(int32_t id);
int32_t PxlRecordLength(int32_t id, int32_t version);
// The length of the strings and tokens that follow the body of a record of
// the id in a file version; the body holds the record's fixed length.
size_t PxlTailLength(int32_t id, TByteSpan body, int32_t version);

class TPxlRecordLoader final : public TBinRecordLoader {
public:
    // At least 5 bytes from the position: id 0x09, a version word of 0x0009,
    // 0x010E or 0x010F, and the workbook-globals type. The position is kept.
    static bool CheckHeader(TStream& stream);
    // A loader over the stream's bytes from its position, or nullptr when
    // CheckHeader declines them. Columns widths of version 1 files are in
    // pixels: columnWidthFactor turns them into the model's units.
    static std::unique_ptr<TPxlRecordLoader> TryCreate(TStream& stream, TWorkbookGlobals& globals,
                                                       double columnWidthFactor);

    TPxlRecordLoader(std::vector<uint8_t> bytes, TWorkbookGlobals& globals, double columnWidthFactor);
    ~TPxlRecordLoader() override;

    int32_t IsBiff8() const override { return 0; }
    void LoadRecord(TRCX* rcx, bool isGlobals) override;
    // XlsErr 4: nothing of a Pocket Excel file is kept raw.
    void LoadRawRecord(TMiscRecordList& list, int32_t& depth) override;
    void SkipRecord() override;
    void ReadHeader() override;
    bool Eof() const override { return pos_ >= bytes_.size(); }
    TRecordPtr<TBOFRecord> LoadBofRecord() override;
    void SetWorkbookLoader(TWorkbookLoader* workbookLoader) override;
    void BeginSection(TSheet& sheet) override
    {
        tallRowReported_ = false;
        pastLastRowReported_ = false;
        dispatcher_.BeginSection(sheet);
    }
    void EndSection() override { dispatcher_.EndSection(); }
    void FinishSheet() override { dispatcher_.FinishSheet(); }
    void SetLoadOptions(const TBinLoadOptions& options) override { dispatcher_.SetLoadOptions(options); }
    // XlsErr 60: Pocket Excel has no charts.
    TRecordPtr<TBaseRecord> LoadChartRecord(TRCX* rcx) override;
    void SeekToSheet(int32_t sheetIndex, TWorkbookGlobals& globals) override;
    // Reports a sheet section past those the sheet list names.
    void AfterLoad(TWorkbookGlobals& globals) override;

    // 0 before the first BOF, then 1 or 2.
    int32_t Version() const { return version_; }

private:
    // Reads the body of the record in the header; the position moves past it.
    TByteSpan ReadBody();
    // A string that follows a body: n bytes (version 1) or n UTF-16
    // characters (version 2).
    std::u16string ReadString(size_t n);
    TByteSpan ReadBytes(size_t n);
    // Where the record in the header ends, its strings and tokens included;
    // npos when the stream ends before.
    size_t RecordEnd() const;
    // Where the record whose id stands at the offset ends; npos for an id
    // the format lacks or a record the stream ends inside.
    size_t RecordEndAt(size_t at) const;
    // The bytes from the offset read as records up to the stream's end or
    // for a few records: a record whose strings end there kept its place.
    bool ReadsOnFrom(size_t at) const;
    // The offset of the first sheet BOF that lies whole from the offset on
    // (before the bound); npos for none.
    size_t NextSheetBof(size_t from, size_t to = std::string::npos) const;
    // A record whose strings run past the stream's end or into bytes that
    // read as no record: the stream lost its place there. It is dropped, the
    // section ends, and the load goes on at the next sheet BOF; the globals
    // name the sheets found after it that they lost. False when no sheet
    // follows (the file was cut).
    bool SkipToNextSheet(int32_t id, int64_t offset, bool pastEnd, bool isGlobals);
    // What the report says of a section ended before the sheet BOF at the
    // offset; the globals name the sheets they lost.
    std::u16string SectionEndsBefore(size_t resume, bool isGlobals);
    // The header stands for the BOF of the sheet whose first record it is.
    void StandInForBof();
    // Once the globals end: where each sheet section starts. Sections past
    // the sheet list take free names; with fewer sections than sheets, a
    // section holding the records of two sheets (the EOF and the BOF between
    // them lost) is split where its records tell a new sheet.
    void MapSections();
    // The section starts inside another: the first record of a sheet whose
    // EOF and BOF before it were lost.
    bool SplitsAt(size_t offset) const;
    // A record whose content does not read (its tokens, a cell address off
    // the sheet) costs only itself: reported and dropped, a font or cell
    // format keeping its place with a default one. False for the errors
    // that fail the load.
    bool DropsDamagedRecord(int32_t id, int64_t offset, TByteSpan body, const EZuraVezXlsAdapterException& e);
    // A cell or ROW record whose row word lies past the sheet's last row:
    // dropped, the first one of the sheet said.
    bool StandsPastLastRow(int32_t id, TByteSpan body) const;
    void DropPastLastRow(int32_t id, int64_t offset, TByteSpan body);
    void ReadCellAddress(TByteSpan body, TRCX& rcx) const;
    void Dispatch(int32_t id, TByteSpan body, TRCX& rcx, bool isGlobals);
    void KeepSettings(int32_t id, std::vector<uint8_t> body, bool isGlobals);
    void LoadFormula(TByteSpan body, TRCX& rcx);
    void LoadName(TByteSpan body);
    void LoadXF(TByteSpan body);
    void LoadFont(TByteSpan body);
    void LoadColInfo(TByteSpan body, bool isGlobals);
    // The tokens that follow a body, converted: new ptg length word, ptgs
    // and extra data.
    TBytes ConvertTokens(size_t count);

    std::vector<uint8_t> bytes_;
    size_t pos_ = 0;
    TWorkbookGlobals& globals_;
    RecordDispatcher dispatcher_;
    double columnWidthFactor_;
    int32_t version_ = 0;
    int32_t formatCounter_ = 233;
    int32_t xfOffset_ = 0;
    int32_t pxlId_ = 0;
    bool droppedFormula_ = false;  // the last record was a formula that was dropped
    bool readVirtually_ = false;   // a virtual read, which may stop before the end
    bool frozen_ = false;          // the sheet's window has frozen panes
    bool lostBof_ = false;         // the header stands in for a lost sheet BOF
    bool lostBofReported_ = false; // and its loss was reported with the globals' EOF
    bool tallRowReported_ = false; // a ROW past the largest height, in this sheet
    bool pastLastRowReported_ = false; // a record past the sheet's last row, in this sheet
    uint16_t bofVersion_ = 0;      // the version word of the globals' BOF
    // BOF records read (the globals' one first), and where the record after
    // the last one starts: the sheets follow each other from there.
    int32_t bofsRead_ = 0;
    size_t afterLastBof_ = 0;
    // Where the sheet sections start, in order, once the globals end; those
    // that start inside another section, sorted.
    std::vector<size_t> sections_;
    std::vector<size_t> splits_;
    bool sectionsMapped_ = false;
    // Sheets from this index on were named by the map, which said so.
    int32_t firstUnlisted_ = INT32_MAX;
    TExternSheetList externSheets_;
};

} // namespace zv
