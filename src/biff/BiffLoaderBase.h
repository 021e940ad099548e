#pragma once
// What the binary loaders share: the record reader over their byte source,
// the globals and the record dispatcher, and the reading of a record's
// header, body and cell address.
#include <cstdint>
#include <memory>

#include "biff/BiffRecordReader.h"
#include "biff/RecordDispatcher.h"
#include "model/RecordLoader.h"

namespace zv {

class IBiffByteSource;
class TSheet;
class TWorkbookGlobals;

class TBiffLoaderBase : public TBinRecordLoader {
public:
    ~TBiffLoaderBase() override;

    void SkipRecord() override;
    void ReadHeader() override;
    bool Eof() const override { return reader_.Eof(); }
    void SetWorkbookLoader(TWorkbookLoader* workbookLoader) override;
    void BeginSection(TSheet& sheet) override { dispatcher_.BeginSection(sheet); }
    void EndSection() override { dispatcher_.EndSection(); }
    void FinishSheet() override { dispatcher_.FinishSheet(); }
    void SetLoadOptions(const TBinLoadOptions& options) override { dispatcher_.SetLoadOptions(options); }
    // Moves forward to the BOF of the sheet at the index, as its BOUNDSHEET
    // gives it; a BOF behind the position: XlsErr 4.
    void SeekToSheet(int32_t sheetIndex, TWorkbookGlobals& globals) override;

protected:
    // The source's position is the stream's first header. The globals must
    // outlive the loader; their XF map (when one is set) translates the XF
    // indexes of cells and rows.
    TBiffLoaderBase(IBiffByteSource& source, TWorkbookGlobals& globals);
    // A source the loader owns.
    TBiffLoaderBase(std::unique_ptr<IBiffByteSource> source, TWorkbookGlobals& globals);

    // Reads the record in the header (body, chain when asked, next header);
    // rcx (when given) gets the row of a body of 3 bytes or more.
    void ReadRecordData(TRCX* rcx, bool chain = true);
    void SyncHeader();
    // Row, column and mapped XF of a cell body; a column beyond IV: XlsErr 14.
    void ReadCellAddress(TRCX& rcx) const;
    int32_t MapXF(int32_t fileXF) const;
    // The cell records BIFF5/7 and BIFF8 store alike (blank, number, RK,
    // boolean or error, LABELSST, TABLE, ROW) go to the dispatcher; false for
    // any other id.
    bool DispatchCommonCell(int32_t id, TRCX& rcx);

    // Declared before the reader, which reads from it.
    std::unique_ptr<IBiffByteSource> ownedSource_;
    TBiffRecordReader reader_;
    TWorkbookGlobals& globals_;
    RecordDispatcher dispatcher_;
};

} // namespace zv
