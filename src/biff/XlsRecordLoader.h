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

#include "biff/BiffLoaderBase.h"
#include "drawingmodel/theme/ThemeRecord.h"

namespace zv {

class IBiffByteSource;
class TCellRecord;
class TDrawingGroup;
class TEncryptionData;
class TOle2File;
class TProtection;
class TSheet;
class TWorkbookGlobals;

// Makes the decryption engine of a FILEPASS record for a password; nil when
// the password does not open the file. The maker may raise its own error
// and may replace the password with the one that opened the file.
using TBiffDecoderFactory =
    std::function<std::unique_ptr<IBiffDecoder>(const TxBaseRecord& filePass, std::u16string& password)>;

class TXlsRecordLoader : public TBiffLoaderBase {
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
    TRecordPtr<TBOFRecord> LoadBofRecord() override;
    // Also reads the sheet's header/footer pictures from its HFPicture
    // records; a drawing that does not read is reported and left out.
    void FinishSheet() override;
    void AfterLoad(TWorkbookGlobals& globals) override;
    const std::u16string* OpeningPassword() const override;

    // --- BIFF8 only ----------------------------------------------------------

    TRecordPtr<TCellRecord> LoadCellRecord(TRCX& rcx) override;
    TRecordPtr<TxBaseRecord> LoadRawRecordWithContinue() override;
    // OBJ and TXO are kept as read, with their chains.
    TRecordPtr<TxBaseRecord> LoadClientRecord() override;
    TRecordPtr<TBaseRecord> LoadChartRecord(TRCX* rcx) override;
    // A chart record; plainContinue: it takes the plain CONTINUE records
    // after it (LoadSubstream turns that off where they cannot be its own).
    TRecordPtr<TBaseRecord> ReadChartRecord(TRCX* rcx, bool plainContinue);

    // The password tried on a FILEPASS record and the engine maker; without
    // a maker an encrypted file raises XlsErr 54.
    void SetDecryption(std::u16string password, TBiffDecoderFactory factory);
    // The encryption engines' own decryption of a FILEPASS record, with the
    // open password and the password handler of the protection (which may
    // be null and must outlive the loader).
    void SetDecryption(TProtection* protection);

    // Reads the zipped theme of a THEME record; without one the default
    // theme stays.
    void SetThemePackageReader(TThemePackageReader reader) { themePackageReader_ = std::move(reader); }

    RecordDispatcher& Dispatcher() { return dispatcher_; }

private:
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
    // A pivot table (SXVIEW) whose cache index names none of the globals'
    // pivot caches is kept as read, reported.
    void CheckPivotCacheIndex(TByteSpan body);
    void LoadDrawing(TRecordPtr<TxBaseRecord> first);
    // The list's records join the drawing's, in their order.
    void AddDrawingRecords(TMiscRecordList& list);
    // DXF records join the workbook's differential formats in file order.
    void AddDxf();
    void AddFormat(TByteSpan body);
    std::u16string KeepPlaceOf(int32_t id) override;
    // FEAT11, FEAT12 and LIST12 records: kept, and read into the sheet's tables.
    void AddTableRecord(int32_t id, TSheet& sheet);
    // The record's body with its CONTINUE chain's, without the headers the
    // later-version continuing records repeat.
    std::vector<uint8_t> JoinedFrtBody() const;
    // The sheet's tables join the workbook's table cache at its end.
    void RegisterSheetTables(TSheet& sheet);
    // The BOF just read inside a section, or a chart BOF (reported) for one
    // that does not read.
    TRecordPtr<TBOFRecord> SubstreamBof() const;
    // Raw records until the substream's EOF; depth counts the BOFs already
    // read. An embedded chart that lost its EOF ends before the first record
    // that is the sheet's, an EOF standing in; true when that record is the
    // sheet's EOF, read here: the sheet ends with the substream (EndSheet).
    bool LoadSubstream(TMiscRecordList& list, int32_t depth);
    void EndSheet();
    void AddHeaderFooterPictures(TSheet& sheet);

    // The chart sheet being read met its CHART record.
    bool chartSheetHasChart_ = false;
    std::u16string password_;
    TBiffDecoderFactory decoderFactory_;
    TThemePackageReader themePackageReader_;
    std::unique_ptr<TEncryptionData> encryption_;
    std::unique_ptr<IBiffDecoder> decoder_;
    // The header/footer pictures' drawing group, read at the first sheet
    // that has pictures.
    std::unique_ptr<TDrawingGroup> headerFooterGroup_;
    bool opened_ = false;
    // SXIDSTM records among the globals' pivot-cache records, counted as far as
    // pivotRecordsCounted_: each pivot table counts only the records added since.
    int32_t pivotCaches_ = 0;
    int32_t pivotRecordsCounted_ = 0;
};

} // namespace zv
