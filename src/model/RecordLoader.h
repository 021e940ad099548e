#pragma once
// What the workbook model asks of a record loader. Every binary format
// (BIFF8, BIFF5/7, BIFF2-4, Pocket Excel) is read by a loader that walks its
// record stream; the workbook's section loop and the sections drive any of
// them through these operations, in file order, without knowing the format.
//
// The loader keeps the header of the record that comes next on the stream:
// GetRecordId() answers what the next LoadRecord / LoadBofRecord will read.
#include <cstdint>
#include <exception>
#include <string>

#include "model/Biff8XFMap.h"
#include "model/BaseRecord.h"
#include "model/RowColRecords.h"
#include "model/RecordList.h"
#include "model/Section.h"

namespace zv {

class TSheet;
class TWorkbookGlobals;

// Row, column and XF of the cell record being loaded; the loader fills it
// for every cell record of a sheet section.
struct TRCX {
    int32_t Row = 0;
    int32_t Col = 0;
    int32_t XF = 0;
};

// State of one load of the globals section: the checksum of the XF records
// read, what the XF checksum record (XFCRC) promised and the XF extension
// records (XFEXT) collected on the way. The globals create it and hand it to
// the loader for their section; the loader runs every XF body through
// XFChecksum and keeps XFCRC and XFEXT records here. The extensions are
// applied when the section ends, if the checksum proves the XF records
// unchanged since they were written.
class TWorkbookLoader {
public:
    TXFChecksum XFChecksum;
    TRecordPtr<TXFCRCRecord> XFCRC;
    TXFExtRecordList XFExtRecords;
    // The workbook object's option handed to the loader; 1 leaves the
    // extensions unapplied.
    int32_t LoaderOption = 0;
};

// What the section loop needs of virtual-mode reading: the caller chooses
// which sheets are read and is handed the cells instead of the model.
class IVirtualReader {
public:
    // Stop reading altogether.
    virtual bool StopAll() const = 0;
    // Name of the sheet to read next; empty means stop.
    virtual std::u16string NextSheetName() const = 0;
    // Stop-all or skip-the-rest-of-this-sheet.
    virtual bool StopRequested() const = 0;
    virtual void ClearStopRequest() = 0;
    // Drops what was kept for the previous sheet.
    virtual void ResetSheet() = 0;
    // Raised once the globals are loaded; the handler may choose the first sheet.
    virtual void StartReading() = 0;
    // The sheet at the index has been reached; works out the next sheet name.
    virtual void SheetReached(int32_t sheetIndex) = 0;
    // A cell read at a row (0-based) of the sheet being loaded; true when the
    // reader took the entry over instead of the sheet's cells.
    virtual bool TakeCell(int32_t /*row*/, const TCell& /*entry*/) { return false; }
    // The cell taken last when it stands at the row and column (0-based) and
    // has not been handed over yet; a nil entry otherwise. Records that
    // complete the cell before them (a formula's string result) find it here.
    virtual TCell PendingCell(int32_t /*row*/, int32_t /*col*/) const { return TCell(); }

protected:
    ~IVirtualReader() = default;
};

class TBaseRecordLoader {
public:
    TBaseRecordLoader() = default;
    virtual ~TBaseRecordLoader() = default;
    TBaseRecordLoader(const TBaseRecordLoader&) = delete;
    TBaseRecordLoader& operator=(const TBaseRecordLoader&) = delete;

    // 1 for the BIFF8 loader, 0 for the others.
    virtual int32_t IsBiff8() const = 0;
    // Reads the current record and places it into the current section (the
    // globals when isGlobals); the EOF record becomes the section's EOF.
    virtual void LoadRecord(TRCX* rcx, bool isGlobals) = 0;
    // Reads the current record unchanged into the list; a BOF adds one to
    // depth, an EOF subtracts one.
    virtual void LoadRawRecord(TMiscRecordList& list, int32_t& depth) = 0;
    virtual void SkipRecord() = 0;
    // Reads the header of the next record.
    virtual void ReadHeader() = 0;
    // False for formats whose stream holds a lone worksheet.
    virtual bool HasGlobalsSection() const { return true; }
    // No further record header fits in the stream. The sections' loops
    // that wait for an EOF record check it so that a stream ending early
    // stops them.
    virtual bool Eof() const = 0;
    // Reads the current record: a BOF comes back, anything else is consumed
    // and gives nil.
    virtual TRecordPtr<TBOFRecord> LoadBofRecord() = 0;
    virtual void SetWorkbookLoader(TWorkbookLoader* /*workbookLoader*/) {}
    // The sheet becomes the section the records go to, until EndSection.
    virtual void BeginSection(TSheet& /*sheet*/) {}
    virtual void EndSection() {}
    // Turns what was collected for the current sheet (conditional formats)
    // into its members.
    virtual void FinishSheet() {}

    // Readers the BIFF8 loader offers to the records that read on past
    // themselves; the other formats never reach them and raise XlsErr 0.
    // A record of a chart substream, kept as read.
    virtual TRecordPtr<TBaseRecord> LoadChartRecord(TRCX* rcx);
    // The record with its CONTINUE chain, whatever its id.
    virtual TRecordPtr<TxBaseRecord> LoadRawRecordWithContinue();
    // OBJ or TXO after a drawing record; any other record is read and
    // dropped (nil).
    virtual TRecordPtr<TxBaseRecord> LoadClientRecord();
    // BLANK, NUMBER, LABEL or BOOLERR with rcx filled (a chart's series
    // cells); any other record is read and dropped (nil).
    virtual TRecordPtr<TCellRecord> LoadCellRecord(TRCX& rcx);

    // The globals section's records until its EOF.
    void ReadRecord(bool isGlobals) { LoadRecord(nullptr, isGlobals); }

    // Id of the record whose header was read last.
    int32_t GetRecordId() const { return Header.Id; }
    // nil unless the workbook is read in virtual mode.
    IVirtualReader* GetVirtualReader() const { return VirtualReader; }
    // The password that opened the file; nil when the file was not encrypted.
    virtual const std::u16string* OpeningPassword() const { return nullptr; }

    TRecordHeader Header;
    IVirtualReader* VirtualReader = nullptr;
    // The workbook object's option for binary loads; each globals section
    // hands it to its TWorkbookLoader.
    int32_t LoaderOption = 0;
    // Running checksum over the bodies of the XF records read so far and
    // their count; the globals compare them with the XFCRC record.
    uint32_t XFChecksum = 0;
    int32_t XFCount = 0;
};

// What the workbook object's error actions and recovery mode ask of a
// binary load.
struct TBinLoadOptions {
    // An unreadable formula becomes an empty one after a report.
    bool RecoveryMode = false;
    // A defined name whose formula does not read ends the load instead of
    // being repaired to #REF!.
    bool RaiseOnInvalidName = false;
    // Named in the reports of the load.
    std::u16string FileName;
};

// Loaders that read a record stream.
class TBinRecordLoader : public TBaseRecordLoader {
public:
    virtual void SetLoadOptions(const TBinLoadOptions& /*options*/) {}
    // Positions the stream at the BOF of the sheet at the index, by the
    // offset kept in its BOUNDSHEET record.
    virtual void SeekToSheet(int32_t sheetIndex, TWorkbookGlobals& globals) = 0;
    // Fix-ups of the format after the records are read.
    virtual void AfterLoad(TWorkbookGlobals& /*globals*/) {}
    virtual void EndLoad() {}
    // Stream offset of the record whose header was read last; -1 when the
    // format does not tell.
    virtual int64_t RecordOffset() const { return -1; }
    // Size of the record stream; -1 when the format does not tell.
    virtual int64_t StreamSize() const { return -1; }
    // The error was raised by the record at the offset itself, not by one
    // read after it.
    virtual bool RaisedAt(const std::exception& /*error*/, int64_t /*offset*/) const { return true; }
    // The file named in the load's reports.
    virtual std::u16string ReportFileName() const { return {}; }

    // Index of the section being loaded: the number of sheets loaded before it.
    int32_t CurrentSheetIndex = -1;
    // BOUNDSHEET records of the globals that did not read and were dropped:
    // the section loop looks for the sheets they named by their BOF.
    int32_t LostSheetRecords = 0;
};

} // namespace zv
