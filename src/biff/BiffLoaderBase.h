#pragma once
// What the binary loaders share: the record reader over their byte source,
// the globals and the record dispatcher, and the reading of a record's
// header, body and cell address.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "biff/BiffRecordReader.h"
#include "biff/RecordDispatcher.h"
#include "model/RecordLoader.h"

namespace zv {

class EZuraVezXlsAdapterException;
class IBiffByteSource;
class TFontRecord;
class TSheet;
class TWorkbookGlobals;
class TXFRecord;

class TBiffLoaderBase : public TBinRecordLoader {
public:
    ~TBiffLoaderBase() override;

    void SkipRecord() override;
    void ReadHeader() override;
    bool Eof() const override { return reader_.Eof(); }
    void SetWorkbookLoader(TWorkbookLoader* workbookLoader) override;
    void BeginSection(TSheet& sheet) override
    {
        dispatcher_.BeginSection(sheet);
        tallRowReported_ = false;
    }
    void EndSection() override { dispatcher_.EndSection(); }
    void FinishSheet() override { dispatcher_.FinishSheet(); }
    void SetLoadOptions(const TBinLoadOptions& options) override { dispatcher_.SetLoadOptions(options); }
    // Moves forward to the BOF of the sheet at the index, as its BOUNDSHEET
    // gives it; a BOF behind the position: XlsErr 4.
    void SeekToSheet(int32_t sheetIndex, TWorkbookGlobals& globals) override;
    int64_t RecordOffset() const override { return reader_.NextOffset(); }
    int64_t StreamSize() const override { return reader_.Size(); }
    bool RaisedAt(const std::exception& error, int64_t offset) const override;
    std::u16string ReportFileName() const override { return dispatcher_.FileName(); }

protected:
    // The source's position is the stream's first header. The globals must
    // outlive the loader; their XF map (when one is set) translates the XF
    // indexes of cells and rows.
    TBiffLoaderBase(IBiffByteSource& source, TWorkbookGlobals& globals);
    // A source the loader owns.
    TBiffLoaderBase(std::unique_ptr<IBiffByteSource> source, TWorkbookGlobals& globals);

    // Reads the record in the header (body, chain when asked, next header);
    // rcx (when given) gets the row of a body of 3 bytes or more.
    void ReadRecordData(TRCX* rcx, bool chain = true, bool plainContinue = true);
    void SyncHeader();
    // Row, column and mapped XF of a cell body; a column beyond IV: XlsErr 14.
    void ReadCellAddress(TRCX& rcx) const;
    int32_t MapXF(int32_t fileXF) const;
    // The cell records BIFF5/7 and BIFF8 store alike (blank, number, RK,
    // boolean or error, LABELSST, TABLE, ROW) go to the dispatcher; false for
    // any other id.
    bool DispatchCommonCell(int32_t id, TRCX& rcx);

    // A record whose body does not hold its fields, or breaks its own size
    // rule, costs only itself: it is dropped with a report and the load goes
    // on; one that others name by its position (fonts, cell formats,
    // number formats, names, external sheets and books) keeps its place
    // with a placeholder. False (the caller raises again) for the records
    // the workbook cannot do without: those the stream's structure rests
    // on, and the orders the format names its own
    // error for (a formula's STRING without its formula, a hyperlink's
    // screen tip after another record...). An error of a record read inside another
    // (a drawing's objects, an embedded chart) fails the load too.
    bool DropsDamagedRecord(int32_t id, int64_t offset, const EZuraVezXlsAdapterException& e);
    // The records that belong to a dropped one right after it (a formula's
    // STRING, ARRAY and shared body, a hyperlink's screen tip, a conditional
    // format's rules) go with it; true for such a record, which the caller
    // skips.
    bool BelongsToDroppedRecord(int32_t id);
    // The pending record is the BOF of a sheet the BOUNDSHEET records name:
    // the section being read lost its EOF. It ends there, reported, so that
    // the sheet after it loads as a sheet, not as a substream inside it.
    bool SectionEndsWithoutEof();
    // The file ends inside the pending record, or inside a CONTINUE of the
    // record at the offset just read (its chain stops there): the section
    // ends, reported, keeping what came before. The record itself is lost.
    bool FileEndsInsideRecord(int32_t id, int64_t offset, bool isGlobals);
    // The section's records stop where zeros run to the stream's end (the
    // padding of a stream cut short): it ends there, reported.
    bool FileEndsInZeros(bool isGlobals);
    bool NextStartsPadding() { return reader_.NextStartsZerosToEnd(4096); }
    // The record after a chart's OBJ opens the chart's substream whose BOF
    // is lost: a record a chart substream starts with (its page settings,
    // font bases, units or chart), which a sheet holds nowhere after an OBJ.
    static bool StartsChartWithoutBof(int32_t id);
    // The chart record just read is shorter than what its class reads: it
    // keeps its place, what lies past the cut reading as 0, and the load
    // reports it with its id and offset. biff5: the older layout's sizes.
    void CheckChartRecordSize(bool biff5);
    // A settings record of a fixed size (calculation options, margins,
    // column widths, print and protection flags) cut short reads its value
    // as 0: the load reports it with its id and offset.
    void CheckSettingsRecordSize(int32_t id, TByteSpan body);
    // Reports the chart substream at the offset that lost its BOF.
    void ReportChartWithoutBof(int64_t offset);

    // Where an embedded chart's substream has got to, for telling its own
    // records from the sheet's when its EOF is lost.
    struct TChartSubstream {
        bool ChartSeen = false;   // its CHART record: its drawing objects are behind
        // Its DIMENSIONS or a SIINDEX: series cells may follow (a SIINDEX
        // lost leaves them after the DIMENSIONS).
        bool SeriesData = false;
        bool IndexSeen = false;
        bool StrayCellsReported = false;
    };
    // Follows the record of the chart substream at depth 1; series cells
    // before its first SIINDEX (lost) are kept as read, reported once.
    void NoteChartRecord(TChartSubstream& chart, int32_t id, int64_t chartAt);
    // The pending record (at depth 1 of an embedded chart's substream)
    // cannot be the chart's: the BOF of a sheet the BOUNDSHEET records
    // name, or after the chart's CHART record a cell or row of the sheet
    // (series cells only after a SIINDEX), a sheet setting, its window, a
    // drawing record or object. The chart lost its EOF and ends before it.
    bool EndsChartWithoutEof(const TChartSubstream& chart);
    // The EOF just read inside an embedded chart is the sheet's own: the
    // record after it is the BOF of a sheet the BOUNDSHEET records name,
    // or the stream ends there.
    bool EofClosesSheet();
    // Reports the chart at the offset whose EOF is lost; sheetEof: it ran
    // to the sheet's EOF.
    void ReportChartWithoutEof(int64_t chartAt, int64_t endAt, bool sheetEof);
    // A ROW body in the BIFF8 layout (the older ones are made into it)
    // whose height lies past the largest a row takes: the row reads that
    // height (TRowRecord clamps it), and the load says so for the first
    // such row of the sheet.
    void CheckRowHeight(TByteSpan row);
    // Appends a font of the globals. A height outside 1 to 409 points (0,
    // 0x7FFF twips) is taken to the nearest end, as the application allows
    // no other, and reported with the record's offset.
    void AddFont(TRecordPtr<TFontRecord> font);
    // The cell format that takes the place of the one in the reader that
    // does not read: in the file's XF layout, what its body holds.
    virtual TRecordPtr<TXFRecord> PlaceholderXF();
    // The damaged XF body padded with zeros to the size; cut before its
    // type and parent, the place tells: the first 15 XFs are styles.
    std::vector<uint8_t> PlaceholderXFBody(size_t size) const;
    // Puts a placeholder where the record in the reader (a FORMAT, NAME,
    // EXTERNSHEET, SUPBOOK or EXTERNNAME whose body does not read) stood, so
    // that the records after it keep their numbers; answers what took its
    // place for the report, or nothing when the record is dropped (the
    // format does not number it).
    virtual std::u16string KeepPlaceOf(int32_t id);

    // Declared before the reader, which reads from it.
    std::unique_ptr<IBiffByteSource> ownedSource_;
    TBiffRecordReader reader_;
    TWorkbookGlobals& globals_;
    RecordDispatcher dispatcher_;

    // The index of the sheet whose BOF the BOUNDSHEET records put at the
    // offset, -1 for none.
    int32_t SheetStartingAt(int64_t at);

private:

    bool lostStringReported_ = false;  // a LABELSST past the shared strings
    bool tallRowReported_ = false;     // a ROW past the largest height, in this sheet
    int32_t droppedId_ = -1;  // the last record dropped, while its parts may follow
    int64_t closedAt_ = -1;   // the BOF that last closed a section without EOF
    // The sheets by the offset of their BOF, made again when sheets were
    // added: every BOF of the stream (embedded charts too) is looked up.
    std::unordered_map<int64_t, int32_t> sheetAt_;
    int32_t sheetAtCount_ = -1;
};

} // namespace zv
