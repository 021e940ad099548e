#pragma once
// The loader of BIFF5/7 workbooks (the "Book" stream of Excel 5 and 95).
// Each record is either handed to the record dispatcher as it is, where its
// body already has the BIFF8 layout, or rewritten into the BIFF8 body the
// record classes expect: text is 8-bit in the workbook's code page (or in
// the code page of a cell's font character set), formulas carry BIFF5 ptgs
// that are converted to BIFF8 ones, and cell notes are plain-text NOTE
// records.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "biff/BiffLoaderBase.h"
#include "core/CodePages.h"
#include "formulas/Biff5FormulaConverter.h"
#include "model/CellNote.h"

namespace zv {

class IBiffByteSource;
class TWorkbookGlobals;

// A cell note of a BIFF2-7 file: 1-based row and column, plain text.
class TBiff5NoteRecord final : public TCellNote {
public:
    static constexpr int32_t RecordId = 0x001C;
    TBiff5NoteRecord(int32_t row, int32_t col, std::u16string text) : TCellNote(row, col), Text(std::move(text)) {}

    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }

    std::u16string Text;

private:
    TBiff5NoteRecord(const TBiff5NoteRecord&) = default;
    ~TBiff5NoteRecord() override = default;
};

// The code page of a font character set; 0 for a set that names none (the
// workbook's code page holds).
int32_t CharsetToCodePage(int32_t charset);

// The character set of each XF's font, worked out once per XF, and the
// decoder of the set asked last, so that runs of cells in one font do not
// build decoders.
class TFontCodepageCache {
public:
    // The charset of the font of a file XF; 0 for an XF the file lacks.
    int32_t GetCharset(const TWorkbookGlobals& globals, int32_t fileXF);
    const TCodePageDecoder* TryGetLast(int32_t charset) const;
    const TCodePageDecoder& SetLast(int32_t charset, int32_t codePage);

private:
    int32_t lastCharset_ = -1;
    std::unique_ptr<TCodePageDecoder> last_;
    // Charset + 1 per file XF; 0: not yet known.
    std::vector<int32_t> charsetByXF_;
};

class TXls95RecordLoader : public TBiffLoaderBase {
public:
    // The source's position is the stream's first header; the globals must
    // outlive the loader. codePage 0 reads text in the code page the file's
    // CODEPAGE record names (1252 until then); any other value is used for
    // the whole file and CODEPAGE records are ignored.
    TXls95RecordLoader(IBiffByteSource& source, TWorkbookGlobals& globals, int32_t codePage = 0);
    ~TXls95RecordLoader() override;

    int32_t IsBiff8() const override { return 0; }
    void LoadRecord(TRCX* rcx, bool isGlobals) override;
    // A BOF adds one to depth and an EOF subtracts one; other records are
    // read and dropped.
    void LoadRawRecord(TMiscRecordList& list, int32_t& depth) override;
    // BIFF5 BOFs become BIFF8 ones; a BIFF8 globals BOF switches the text
    // reading to BIFF8 strings.
    TRecordPtr<TBOFRecord> LoadBofRecord() override;
    // A record of a chart substream in its chart class, its formula or text
    // in BIFF8 form: an embedded chart's substream is read with it, a chart
    // sheet's records go the same way through the record switch.
    TRecordPtr<TBaseRecord> LoadChartRecord(TRCX* rcx) override;
    // Registers the extern sheets the formulas refer to.
    void AfterLoad(TWorkbookGlobals& globals) override;

    // The decoder of a cell's text: its font's character set when that names
    // a code page, else the file's. nil once the file reads BIFF8 strings.
    const TCodePageDecoder* GetCellEncoding(TByteSpan body, size_t offset);
    const TCodePageDecoder* Encoding() const { return encoding_.get(); }
    const TExternSheetList& ExternSheets() const { return externSheets_; }

protected:
    TRecordPtr<TxBaseRecord> CreateRecord(int32_t id, std::vector<uint8_t> body) const;
    void KeepRecord(int32_t id, std::vector<uint8_t> body, bool inSheet);
    // Places the record just read; the BIFF2-4 loader handles its own
    // records first and leaves the shared ones to this switch.
    virtual void Dispatch(int32_t id, TRCX& rcx, bool isGlobals);
    TRecordPtr<TXFRecord> PlaceholderXF() override;
    std::u16string KeepPlaceOf(int32_t id) override;
    // The name text a NAME body that does not read still holds from at: as
    // many of its characters as the body has.
    std::u16string SalvagedName(TByteSpan body, size_t at) const;
    bool DispatchCell(int32_t id, TRCX& rcx);
    void DispatchSettings(int32_t id, TByteSpan body, bool isGlobals, bool inSheet);
    // A BOF inside a section that no chart OBJ announced: read and dropped.
    void SkipSubstream();
    // The chart OBJ, then the substream whose BOF was just read (or, when
    // bofLost, whose first record was), kept among the sheet's other
    // records.
    void LoadEmbeddedChart(std::vector<uint8_t> obj, bool bofLost);
    // The record just read as a record of a chart substream: AI formulas
    // and SERIESTEXT texts in BIFF8 form, the rest as read.
    TRecordPtr<TxBaseRecord> CreateChartRecord(int32_t id);

    // The formula whose length word is at lengthPos, in BIFF8 form.
    TBytes ConvertFormula(TByteSpan body, size_t lengthPos, const TCodePageDecoder* encoding);
    void LoadName(TByteSpan body);
    void LoadPicture(std::vector<uint8_t> obj);
    void LoadNote(TByteSpan body);
    void LoadColumnWidths(TByteSpan body);
    void ConvertCodePage(TByteSpan body);
    std::u16string ByteString(TByteSpan body, size_t offset, bool wideCount) const;
    // The extern sheets as BIFF8 reference records of the globals.
    void RegisterExternSheets(TWorkbookGlobals& globals);

    std::unique_ptr<TCodePageDecoder> encoding_;
    bool fixedEncoding_ = false;
    TFontCodepageCache fontCodePages_;
    TExternSheetList externSheets_;
    // A BIFF5/7 file's EXTERNSHEET and EXTERNNAME records.
    TBiff5ExternSheets biff5Sheets_;
    // The formula version and, for BIFF2-4, the EXTERNSHEET texts.
    int32_t formulaVersion_ = 5;
    const TExternSheetInFileList* inFileSheets_ = nullptr;
    // The body of a picture OBJ just read: kept only when IMDATA follows it.
    std::vector<uint8_t> pendingPictureObj_;
    // The body of a chart OBJ just read: its substream follows it.
    std::vector<uint8_t> pendingChartObj_;
    // Any other OBJ, while the next record may be the BOF of a chart whose
    // OBJ does not read as a chart's.
    std::vector<uint8_t> pendingOtherObj_;

private:
    void LoadFormula(TRCX& rcx);
};

} // namespace zv
