#pragma once
// The loader of BIFF8 workbooks: reads the "Workbook" stream (or a BIFF8
// "Book" stream) record by record, builds the record object of each record
// and hands it to the record dispatcher, which places it into the workbook
// globals, the current sheet or its cells. The workbook's section loop
// drives it through the loader interface of the model.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "biff/BiffRecordReader.h"
#include "biff/RecordDispatcher.h"
#include "drawingmodel/theme/ThemeRecord.h"
#include "model/RecordLoader.h"

namespace zv {

class IBiffByteSource;
class TCellRecord;
class TDrawingGroup;
class TOle2File;
class TSheet;
class TWorkbookGlobals;

// Makes the decryption engine of a FILEPASS record for a password; nil when
// the password does not open the file. The maker may raise its own error
// and may replace the password with the one that opened the file.
using TBiffDecoderFactory =
    std::function<std::unique_ptr<IBiffDecoder>(const TxBaseRecord& filePass, std::u16string& password)>;

class TXlsRecordLoader : public TBinRecordLoader {
public:
    // The source's position is the stream's first header. The globals must
    // outlive the loader; their XF map (when one is set) translates the XF
    // indexes of cells and rows.
    TXlsRecordLoader(IBiffByteSource& source, TWorkbookGlobals& globals);
    // Over the selected stream of a compound file, which must outlive the
    // loader.
    TXlsRecordLoader(TOle2File& file, TWorkbookGlobals& globals);
    ~TXlsRecordLoader() override;

    // --- The loader interface ----------------------------------------------

    int32_t IsBiff8() const override { return 1; }
    // Reads the record in the header and places it; rcx (when given) gets
    // the row (the first word of a body of 3 bytes or more) and, for cell
    // records, the column and the mapped XF. A CONTINUE, OBJ or TXO record
    // met here: XlsErr 4.
    void LoadRecord(TRCX* rcx, bool isGlobals) override;
    // Appends the record unchanged (no CONTINUE chain): a BOF adds one to
    // depth and an EOF subtracts one.
    void LoadRawRecord(TMiscRecordList& list, int32_t& depth) override;
    void SkipRecord() override;
    void ReadHeader() override;
    bool Eof() const override { return reader_.Eof(); }
    TRecordPtr<TBOFRecord> LoadBofRecord() override;
    void SetWorkbookLoader(TWorkbookLoader* workbookLoader) override;
    void BeginSection(TSheet& sheet) override { dispatcher_.BeginSection(sheet); }
    void EndSection() override { dispatcher_.EndSection(); }
    // Also reads the sheet's header/footer pictures from its HFPicture
    // records; a drawing that does not read is reported and left out.
    void FinishSheet() override;
    // Moves forward to the BOF of the sheet at the index, as its BOUNDSHEET
    // gives it; a BOF behind the position: XlsErr 4.
    void SeekToSheet(int32_t sheetIndex, TWorkbookGlobals& globals) override;
    const std::u16string* OpeningPassword() const override;

    // --- BIFF8 only ----------------------------------------------------------

    TRecordPtr<TCellRecord> LoadCellRecord(TRCX& rcx) override;
    TRecordPtr<TxBaseRecord> LoadRawRecordWithContinue() override;
    // OBJ and TXO are kept as read, with their chains.
    TRecordPtr<TxBaseRecord> LoadClientRecord() override;
    TRecordPtr<TBaseRecord> LoadChartRecord(TRCX* rcx) override;

    // The password tried on a FILEPASS record and the engine maker; without
    // a maker an encrypted file raises XlsErr 54.
    void SetDecryption(std::u16string password, TBiffDecoderFactory factory);

    // Reads the zipped theme of a THEME record; without one the default
    // theme stays.
    void SetThemePackageReader(TThemePackageReader reader) { themePackageReader_ = std::move(reader); }

    RecordDispatcher& Dispatcher() { return dispatcher_; }

private:
    // Reads the record in the header (body, chain, next header) and fills rcx.
    void ReadRecordData(TRCX* rcx, bool chain = true);
    void SyncHeader();
    // Row, column and mapped XF of a cell body.
    void ReadCellAddress(TRCX& rcx) const;
    int32_t MapXF(int32_t fileXF) const;
    // The record just read as a T made of its body and its CONTINUE chain,
    // T(id, body, chain, extra...) when T takes the id, else
    // T(body, chain, extra...).
    template <class T, class... Extra>
    TRecordPtr<T> CreateChained(Extra&&... extra) const;
    // The record just read as a kept record of its id.
    TRecordPtr<TxBaseRecord> CreateUnknownRecord() const;
    void Dispatch(int32_t id, TRCX* rcx, bool isGlobals);
    void DispatchCell(int32_t id, TRCX& rcx);
    void LoadFilePass();
    void LoadDrawing(TRecordPtr<TxBaseRecord> first);
    // DXF records join the workbook's differential formats in file order.
    void AddDxf();
    void AddFormat(TByteSpan body);
    // FEAT11, FEAT12 and LIST12 records: kept, and read into the sheet's tables.
    void AddTableRecord(int32_t id, TSheet& sheet);
    // The sheet's tables join the workbook's table cache at its end.
    void RegisterSheetTables(TSheet& sheet);
    // Raw records until the substream's EOF; depth counts the BOFs already read.
    void LoadSubstream(TMiscRecordList& list, int32_t depth);
    void AddHeaderFooterPictures(TSheet& sheet);

    // Declared before the reader, which reads from it.
    std::unique_ptr<IBiffByteSource> ownedSource_;
    TBiffRecordReader reader_;
    TWorkbookGlobals& globals_;
    RecordDispatcher dispatcher_;

    std::u16string password_;
    TBiffDecoderFactory decoderFactory_;
    TThemePackageReader themePackageReader_;
    std::unique_ptr<IBiffDecoder> decoder_;
    // The header/footer pictures' drawing group, read at the first sheet
    // that has pictures.
    std::unique_ptr<TDrawingGroup> headerFooterGroup_;
    bool opened_ = false;
};

} // namespace zv
