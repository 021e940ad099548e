#include "biff/Xls95RecordLoader.h"
#include "biff/BiffLimits.h"

#include "biff/BiffByteSource.h"
#include "biff/BiffRecordError.h"
#include "model/BiffStrings.h"
#include "biff/KeptRecords.h"
#include "biff/LabelRecords.h"
#include "biff/MiscRecords.h"
#include "biff/RecordIds.h"
#include "biff/SettingsRecords.h"
#include "drawing/sheetdrawing/Biff5Pictures.h"
#include "core/ByteReader.h"
#include "core/NumberConversions.h"
#include "core/SheetLimits.h"
#include "core/StringComparer.h"
#include "core/ZuraVezErrorInfo.h"
#include "model/Biff8XFMap.h"
#include "model/BoundSheet.h"
#include "model/ExternalLinkRecords.h"
#include "model/CellList.h"
#include "model/ColInfoList.h"
#include "model/ExcelString.h"
#include "model/Sheet.h"
#include "model/WorkbookGlobals.h"
#include "formulas/FormulaSideRecords.h"
#include "platform/Utf.h"
#include "core/ByteArray.h"

#include <algorithm>
#include <unordered_map>

namespace zv {

namespace {

// Writers under a double-byte code page count characters where the count is
// of bytes, also when the workbook's code page is a single-byte one: a text
// longer than its count (up to two bytes a character) is whole when the
// record's own length says so. Under a double-byte page the bytes must
// decode to count characters; zeros after the counted text are padding.
bool CountsCharacters(TByteSpan text, size_t count, const TCodePageDecoder* encoding)
{
    if (text.size() <= count || text.size() > 2 * count)
        return false;
    if (encoding && !encoding->IsSingleByte())
        return encoding->Decode(text).size() == count;
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(count), text.end(), [](uint8_t b) { return b != 0; });
}

// The bytes of an RSTRING's text: the length after which the run count byte
// and two bytes per run end the record.
size_t RStringTextBytes(TByteSpan body, size_t count, const TCodePageDecoder* encoding)
{
    auto fits = [&](size_t bytes) {
        const size_t runsAt = 8 + bytes;
        return runsAt < body.size() && runsAt + 1 + 2 * size_t{body[runsAt]} == body.size();
    };
    if (fits(count))
        return count;
    for (size_t bytes = count + 1; bytes <= 2 * count && 8 + bytes < body.size(); ++bytes)
        if (fits(bytes) && CountsCharacters(body.subspan(8, bytes), count, encoding))
            return bytes;
    return count;
}

// The bytes of a LABEL's text: all the record holds after the count when
// that count is of characters.
size_t LabelTextBytes(TByteSpan body, size_t count, const TCodePageDecoder* encoding)
{
    return body.size() > 8 && CountsCharacters(body.subspan(8), count, encoding) ? body.size() - 8 : count;
}

void ReportCharacterCount(std::u16string_view record, const TRCX& rcx, const std::u16string& fileName)
{
    ReportInvalidValue(u"The " + std::u16string(record) + u" record at row " + Utf8ToUtf16(std::to_string(rcx.Row + 1)) +
                           u", column " + Utf8ToUtf16(std::to_string(rcx.Col + 1)) +
                           u" counts characters, not bytes: its text reads to the record's end.",
                       fileName);
}

using namespace biff;

// Records whose BIFF5 body has the BIFF8 layout: they take the road of the
// BIFF8 loader. Cells and the records with a handler of their own are not
// listed here.
// OBJ kinds that bring more than the OBJ: a picture's IMDATA, a chart's
// substream.
constexpr uint16_t Biff5ObjTypeChart = 5;
constexpr uint16_t ObjTypePicture = 8;
constexpr int32_t IdChartSeriesText = 0x100D;
constexpr int32_t IdChartAI = 0x1051;

// The chart records' ids: the BIFF5 ones and the future records BIFF8 adds.
bool IsChartSubstreamId(int32_t id) { return (id >= 0x1000 && id < 0x1100) || (id >= 0x0850 && id < 0x0900); }

bool IsUnchangedId(int32_t id)
{
    switch (id) {
    case 0x000C: case 0x000D: case 0x000E: case 0x000F: case 0x0010: case 0x0011: case 0x0012: case 0x0013:
    case 0x0019: case 0x001D: case 0x0026: case 0x0027: case 0x0028: case 0x0029: case 0x002A: case 0x002B:
    case 0x0040: case 0x0041: case 0x0055: case 0x005F: case 0x0060: case 0x0063: case 0x0080: case 0x0082:
    case 0x0083: case 0x0084: case 0x0086: case 0x008C: case 0x008D: case 0x0092: case 0x0099: case 0x00A0:
    case 0x00A1: case 0x00DA: case 0x00DD: case 0x00E5: case 0x01AF: case 0x01B7: case 0x01BC: case 0x0225:
    case 0x087C: case 0x087D: case 0x0892: case 0x1001:
        return true;
    default:
        return false;
    }
}

// A text as the characters of a BIFF8 string: option byte, then one byte per
// character when all fit, else two.
void PutChars(std::vector<uint8_t>& out, const std::u16string& text)
{
    const bool wide = IsWideString(text);
    out.push_back(wide ? 1 : 0);
    for (char16_t c : text) {
        if (wide)
            AppendUInt16(out, c);
        else
            out.push_back(static_cast<uint8_t>(c));
    }
}

// A BIFF8 string with a 16-bit count.
void PutString16(std::vector<uint8_t>& out, const std::u16string& text)
{
    AppendUInt16(out, static_cast<uint32_t>(text.size()));
    PutChars(out, text);
}

} // namespace

// --- Notes and code pages ----------------------------------------------------------

TRecordPtr<TBaseRecord> TBiff5NoteRecord::Clone() const
{
    return TRecordPtr<TBaseRecord>(new TBiff5NoteRecord(*this));
}

int32_t CharsetToCodePage(int32_t charset)
{
    switch (charset) {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 238: return 1250;
    default: return 0;
    }
}

int32_t TFontCodepageCache::GetCharset(const TWorkbookGlobals& globals, int32_t fileXF)
{
    if (!globals.XFMap || fileXF < 0)
        return 0;
    const int32_t count = globals.XFMap->TotalXFCount();
    if (fileXF >= count)
        return 0;
    if (charsetByXF_.size() < static_cast<size_t>(count))
        charsetByXF_.resize(static_cast<size_t>(count), 0);
    int32_t& known = charsetByXF_[static_cast<size_t>(fileXF)];
    if (known == 0) {
        bool isStyle = false;
        const int32_t index = globals.XFMap->GetXFWithKind(fileXF, isStyle);
        const TXFRecordList& list = isStyle ? globals.StyleXFs : globals.CellXFs;
        const TXFRecord* xf = index >= 0 && index < list.Count() ? list.GetXF(index) : nullptr;
        known = (xf ? globals.Fonts.GetFont(xf->FontIndex).CharSet : 0) + 1;
    }
    return known - 1;
}

const TCodePageDecoder* TFontCodepageCache::TryGetLast(int32_t charset) const
{
    return charset == lastCharset_ ? last_.get() : nullptr;
}

const TCodePageDecoder& TFontCodepageCache::SetLast(int32_t charset, int32_t codePage)
{
    last_ = std::make_unique<TCodePageDecoder>(codePage);
    lastCharset_ = charset;
    return *last_;
}

// --- The loader ----------------------------------------------------------------------

TXls95RecordLoader::TXls95RecordLoader(IBiffByteSource& source, TWorkbookGlobals& globals, int32_t codePage)
    : TBiffLoaderBase(source, globals)
{
    fixedEncoding_ = codePage != 0;
    // Shared formulas of the older sheets wrap in their 16384 rows.
    dispatcher_.SetSharedFormulaGridKind(0);
    encoding_ = std::make_unique<TCodePageDecoder>(fixedEncoding_ ? BiffCodePageToCodePage(codePage)
                                                                  : DefaultAnsiCodePage);
}

TXls95RecordLoader::~TXls95RecordLoader() = default;

TRecordPtr<TxBaseRecord> TXls95RecordLoader::CreateRecord(int32_t id, std::vector<uint8_t> body) const
{
    // The classes the BIFF8 loader makes for the same ids (protection,
    // options and the other kept records).
    TRecordPtr<TContinueRecord> none;
    return CreateMiscRecord(id, std::move(body), none);
}

void TXls95RecordLoader::KeepRecord(int32_t id, std::vector<uint8_t> body, bool inSheet)
{
    if (inSheet)
        dispatcher_.AddSheetRecord(CreateRecord(id, std::move(body)));
    else
        dispatcher_.AddGlobalsRecord(CreateRecord(id, std::move(body)));
}

std::u16string TXls95RecordLoader::ByteString(TByteSpan body, size_t offset, bool wideCount) const
{
    std::u16string text;
    ReadEncodedString(wideCount, body, offset, text, encoding_.get());
    return text;
}

const TCodePageDecoder* TXls95RecordLoader::GetCellEncoding(TByteSpan body, size_t offset)
{
    if (!encoding_ || body.size() < offset + 2)
        return encoding_.get();
    const int32_t charset = fontCodePages_.GetCharset(globals_, TByteReader::Load16(body.data() + offset));
    if (const TCodePageDecoder* last = fontCodePages_.TryGetLast(charset))
        return last;
    const int32_t codePage = CharsetToCodePage(charset);
    return &fontCodePages_.SetLast(charset, codePage != 0 ? codePage : encoding_->CodePage());
}

void TXls95RecordLoader::ConvertCodePage(TByteSpan body)
{
    if (fixedEncoding_ || !encoding_)
        return;
    const std::u16string record = u"The CODEPAGE record at offset " + IntToStr(reader_.Offset());
    if (body.size() < 2) {
        ReportInvalidValue(record + u" holds " + IntToStr(static_cast<int64_t>(body.size())) +
                               u" of its 2 bytes; text reads in code page " + IntToStr(encoding_->CodePage()) + u".",
                           dispatcher_.FileName());
        return;
    }
    const int32_t stored = TByteReader::Load16(body.data());
    encoding_ = std::make_unique<TCodePageDecoder>(BiffCodePageToCodePage(stored));
    if (encoding_->CodePage() != BiffCodePageToCodePage(stored))
        ReportInvalidValue(record + u" gives code page " + IntToStr(stored) +
                               u", which is not known; text reads in code page " + IntToStr(encoding_->CodePage()) +
                               u".",
                           dispatcher_.FileName());
    // Cells in fonts of no listed charset follow the file's code page.
    fontCodePages_ = TFontCodepageCache();
}

// --- The loader interface ---------------------------------------------------------------

TRecordPtr<TBOFRecord> TXls95RecordLoader::LoadBofRecord()
{
    return InRecordContext(reader_.NextId(), reader_.NextOffset(), [&](int32_t id) -> TRecordPtr<TBOFRecord> {
        ReadRecordData(nullptr);
        dispatcher_.SetLastRecordId(id);
        if (id != IdBof)
            return nullptr;
        TByteReader r(reader_.Body(), TByteReader::FileError);
        const int32_t version = r.U16At(0);
        const int32_t type = r.U16At(2);
        if (version == 0x0600 && type == TBOFRecord::TypeGlobals && !fixedEncoding_)
            encoding_.reset();
        return TBOFRecord::CreateBofLike(*CreateRecord(id, reader_.CopyBody()));
    });
}

void TXls95RecordLoader::LoadRawRecord(TMiscRecordList& list, int32_t& depth)
{
    InRecordContext(reader_.NextId(), reader_.NextOffset(), [&](int32_t id) {
        ReadRecordData(nullptr);
        dispatcher_.SetLastRecordId(id);
        if (id == IdEof) {
            list.Add(MakeRecord<TEOFRecord>(reader_.CopyBody()));
            --depth;
        } else if (id == IdBof) {
            TRecordPtr<TxBaseRecord> old = CreateRecord(id, reader_.CopyBody());
            if (old->GetDataSize() < 4)
                RaiseInvalidFileError();
            list.Add(TBOFRecord::CreateBofLike(*old));
            ++depth;
        }
    });
}

TRecordPtr<TBaseRecord> TXls95RecordLoader::LoadChartRecord(TRCX* rcx)
{
    return InRecordContext(reader_.NextId(), reader_.NextOffset(), [&](int32_t id) -> TRecordPtr<TBaseRecord> {
        ReadRecordData(rcx);
        dispatcher_.ChartRecordRead(id, reader_.Body());
        return CreateChartRecord(id);
    });
}

void TXls95RecordLoader::LoadRecord(TRCX* rcx, bool isGlobals)
{
    InRecordContext(reader_.NextId(), reader_.NextOffset(), [&](int32_t id) {
        TRCX local;
        TRCX& r = rcx ? *rcx : local;
        const int64_t offset = reader_.NextOffset();
        if (SectionEndsWithoutEof()) {
            dispatcher_.AddEof(MakeRecord<TEOFRecord>(), isGlobals);
            return;
        }
        if (FileEndsInsideRecord(id, offset, isGlobals) || FileEndsInZeros(isGlobals))
            return;
        ReadRecordData(&r);
        if (biff::IsContinueId(reader_.NextId()) && FileEndsInsideRecord(id, offset, isGlobals))
            return;
        if (BelongsToDroppedRecord(id))
            return;
        try {
            Dispatch(id, r, isGlobals);
        } catch (const EZuraVezXlsAdapterException& e) {
            if (!DropsDamagedRecord(id, offset, e))
                throw;
            // What follows must not take the dropped record for its own.
            dispatcher_.SetLastRecordId(0);
            return;
        }
        dispatcher_.SetLastRecordId(id);
    });
}

void TXls95RecordLoader::AfterLoad(TWorkbookGlobals& globals) { RegisterExternSheets(globals); }

void TXls95RecordLoader::RegisterExternSheets(TWorkbookGlobals& globals)
{
    if (externSheets_.Count() == 0)
        return;
    // BIFF8 names sheets through SUPBOOK records: the first for this
    // workbook, one more per other workbook with the sheet names used; each
    // EXTERNSHEET entry gives a SUPBOOK and a range of its sheets. Entries
    // keep the converter's order, so the converted formulas' indexes hold.
    // Books and their sheets are found by name, ignoring case.
    using TNameIndex = std::unordered_map<std::u16string, uint32_t, TIgnoreCaseHash, TIgnoreCaseEqual>;
    struct TBook {
        std::u16string Name;
        std::vector<std::u16string> Sheets;
        TNameIndex SheetIndex;
    };
    std::vector<TBook> books;
    TNameIndex bookIndex;
    struct TEntry {
        uint32_t Book, First, Last;
    };
    std::vector<TEntry> entries;
    auto sheetOf = [](TBook& book, const std::u16string& name) {
        if (name.empty())
            return uint32_t{0xFFFE};  // the book itself, as its names use
        const auto [found, added] = book.SheetIndex.try_emplace(name, static_cast<uint32_t>(book.Sheets.size()));
        if (added)
            book.Sheets.push_back(name);
        return found->second;
    };
    for (int32_t i = 0; i < externSheets_.Count(); ++i) {
        const TExternSheetEntry& e = externSheets_.GetEntry(i);
        if (e.IsLocal) {
            entries.push_back({0, static_cast<uint32_t>(e.FirstSheet), static_cast<uint32_t>(e.LastSheet)});
            continue;
        }
        const auto [known, added] = bookIndex.try_emplace(e.BookName, static_cast<uint32_t>(books.size()));
        const size_t b = known->second;
        if (added)
            books.push_back({e.BookName, {}, {}});
        const uint32_t first = sheetOf(books[b], e.FirstSheetName);
        const uint32_t last = sheetOf(books[b], e.LastSheetName);
        entries.push_back({static_cast<uint32_t>(b + 1), first, last});
    }
    std::vector<uint8_t> self;
    AppendUInt16(self, static_cast<uint32_t>(globals.SheetCount()));
    AppendUInt16(self, 0x0401);
    globals.References.Add(CreateRecord(0x01AE, std::move(self)));
    for (const TBook& book : books) {
        std::vector<uint8_t> external;
        AppendUInt16(external, static_cast<uint32_t>(book.Sheets.size()));
        PutString16(external, u"\x01" + book.Name);
        for (const std::u16string& sheet : book.Sheets)
            PutString16(external, sheet);
        globals.References.Add(CreateRecord(0x01AE, std::move(external)));
        // Its names as BIFF8 EXTERNNAME records: no options, the book's own,
        // and a #REF! formula.
        for (const std::u16string& name : externSheets_.ExternalNames(book.Name))
            globals.References.Add(TExternNameRecord::CreateWithRefError(name));
    }
    std::vector<uint8_t> externSheet;
    AppendUInt16(externSheet, static_cast<uint32_t>(entries.size()));
    for (const TEntry& e : entries) {
        AppendUInt16(externSheet, e.Book);
        AppendUInt16(externSheet, e.First);
        AppendUInt16(externSheet, e.Last);
    }
    globals.References.Add(CreateRecord(IdExternSheet, std::move(externSheet)));
}

// --- The record switch ---------------------------------------------------------------------

void TXls95RecordLoader::SkipSubstream()
{
    int32_t depth = 1;
    while (depth > 0 && !reader_.Eof()) {
        const int32_t id = reader_.NextId();
        ReadRecordData(nullptr);
        if (id == IdBof)
            ++depth;
        else if (id == IdEof)
            --depth;
    }
}

void TXls95RecordLoader::LoadEmbeddedChart(std::vector<uint8_t> obj, bool bofLost)
{
    dispatcher_.AddSheetRecord(CreateRecord(IdObj, std::move(obj)));
    if (bofLost) {
        // A chart BOF stands in; the record just read is the chart's first.
        ReportChartWithoutBof(reader_.Offset());
        dispatcher_.AddSheetRecord(CreateRecord(IdBof, {0x00, 0x05, TBOFRecord::TypeChart, 0x00, 0, 0, 0, 0}));
        dispatcher_.ChartRecordRead(reader_.Id(), reader_.Body());
        dispatcher_.AddSheetRecord(CreateChartRecord(reader_.Id()));
    } else {
        dispatcher_.AddSheetRecord(CreateRecord(IdBof, reader_.CopyBody()));
    }
    // A missing EOF ends before the first record that is the sheet's (an
    // EOF stands in), or at the sheet's EOF, which then ends both.
    const int64_t chartAt = reader_.Offset();
    TChartSubstream chart;
    int32_t depth = 1;
    while (depth > 0 && !reader_.Eof()) {
        const int32_t id = reader_.NextId();
        if (depth == 1 && EndsChartWithoutEof(chart)) {
            ReportChartWithoutEof(chartAt, reader_.NextOffset(), false);
            dispatcher_.AddSheetRecord(CreateRecord(IdEof, {}));
            return;
        }
        const int64_t at = reader_.NextOffset();
        depth += id == IdBof ? 1 : id == IdEof ? -1 : 0;
        dispatcher_.AddSheetRecord(LoadChartRecord(nullptr));
        if (depth == 1)
            NoteChartRecord(chart, id, chartAt);
        if (depth == 0 && id == IdEof && EofClosesSheet()) {
            ReportChartWithoutEof(chartAt, at, true);
            dispatcher_.AddEof(MakeRecord<TEOFRecord>(), false);
        }
    }
}

TRecordPtr<TxBaseRecord> TXls95RecordLoader::CreateChartRecord(int32_t id)
{
    TByteSpan body = reader_.Body();
    // A text cut short is reported as it converts.
    if (id != IdChartSeriesText)
        CheckChartRecordSize(true);
    TRecordPtr<TxBaseRecord> record;
    // A link formula or a text that does not convert (cut short, a length
    // past the body) costs only itself: the link is kept without its
    // formula, the text empty, and the chart keeps its other records.
    const auto unconverted = [&](const EZuraVezXlsAdapterException& e, std::vector<uint8_t> kept) {
        ReportInvalidValue(u"The chart record " + std::u16string(RecordName(id)) + u" at offset " +
                               Utf8ToUtf16(std::to_string(reader_.Offset())) + u" does not read (" + e.Message() +
                               u"); it is kept empty.",
                           dispatcher_.FileName());
        return CreateRecord(id, std::move(kept));
    };
    if (id == IdChartAI && encoding_ && body.size() >= 8) {
        try {
            record = CreateRecord(id, ConvertFormula(body, 6, encoding_.get()));
        } catch (const EZuraVezXlsAdapterException& e) {
            std::vector<uint8_t> kept(body.begin(), body.begin() + 6);
            AppendUInt16(kept, 0);
            record = unconverted(e, std::move(kept));
        }
    } else if (id == IdChartSeriesText && encoding_ && body.size() >= 3) {
        // Two bytes, then an 8-bit count and the characters in the code
        // page; BIFF8 adds the string's flags and stores them as UTF-16.
        try {
            const std::u16string text = ByteString(body, 2, false).substr(0, 255);
            std::vector<uint8_t> converted{body[0], body[1], static_cast<uint8_t>(text.size()), 1};
            for (char16_t c : text)
                AppendUInt16(converted, c);
            record = CreateRecord(id, std::move(converted));
        } catch (const EZuraVezXlsAdapterException& e) {
            record = unconverted(e, {body[0], body[1], 0, 1});
        }
    } else {
        record = CreateRecord(id, reader_.CopyBody());
    }
    if (TRecordPtr<TContinueRecord> chain = reader_.CopyChain())
        record->AddContinue(std::move(chain));
    return record;
}

void TXls95RecordLoader::Dispatch(int32_t id, TRCX& rcx, bool isGlobals)
{
    const bool inSheet = !isGlobals && dispatcher_.CurrentSheet();
    const bool inCells = inSheet && dispatcher_.CurrentCells();
    TByteSpan body = reader_.Body();
    TByteReader r(body);
    // A picture OBJ waits for the IMDATA right after it, no other record.
    std::vector<uint8_t> pictureObj = std::move(pendingPictureObj_);
    pendingPictureObj_.clear();
    std::vector<uint8_t> chartObj = std::move(pendingChartObj_);
    pendingChartObj_.clear();
    std::vector<uint8_t> otherObj = std::move(pendingOtherObj_);
    pendingOtherObj_.clear();
    // A chart's OBJ is followed by the chart's substream. One that lost
    // its BOF is read from its first record; one that is not there at all
    // costs the chart, and this record is read as it comes.
    if (!chartObj.empty() && id != IdBof) {
        if (inSheet && StartsChartWithoutBof(id)) {
            LoadEmbeddedChart(std::move(chartObj), true);
            return;
        }
        ReportInvalidValue(u"The chart OBJ before offset " + IntToStr(reader_.Offset()) +
                               u" is followed by no chart substream; the chart was dropped.",
                           dispatcher_.FileName());
    }
    if (inSheet && dispatcher_.CurrentSheet()->IsChart() && IsChartSubstreamId(id)) {
        dispatcher_.AddSheetRecord(CreateChartRecord(id));
        return;
    }
    if (inCells && DispatchCell(id, rcx))
        return;
    if (IsUnchangedId(id)) {
        DispatchSettings(id, body, isGlobals, inSheet);
        return;
    }
    switch (id) {
    case IdContinue:
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    case IdFilePass:
        RaiseXlsAdapterError(XlsErr::UnsupportedEncryption);
    case IdEof:
        dispatcher_.AddEof(MakeRecord<TEOFRecord>(reader_.CopyBody()), isGlobals);
        return;
    case IdBof:
        // Only a chart has a substream in a sheet: after an OBJ of another
        // kind it is kept with that OBJ, which the chart list reports.
        if (inSheet && !chartObj.empty()) {
            LoadEmbeddedChart(std::move(chartObj), false);
        } else if (inSheet && !otherObj.empty()) {
            LoadEmbeddedChart(std::move(otherObj), false);
        } else {
            if (inSheet && IsZuraVezTraceActive())
                TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidDrawing>(
                    u"A chart substream at offset " + IntToStr(reader_.Offset()) +
                        u" follows no OBJ record; it was skipped.",
                    dispatcher_.FileName()));
            SkipSubstream();
        }
        return;
    case IdCodePage:
        ConvertCodePage(body);
        return;
    case IdFont:
        if (isGlobals)
            AddFont(TFontRecord::Create(id, encoding_.get(), body));
        return;
    case IdXF:
        if (!globals_.XFMap)
            globals_.CreateXFMap();
        UpdateXFCrc(body, XFChecksum);
        ++XFCount;
        dispatcher_.NoteXFBody(body);
        dispatcher_.AddXF(encoding_ ? TXFRecord::CreateFromBiff5(body, globals_.XFMap.get(), globals_.Patterns,
                                                                 globals_.Borders)
                                    : TXFRecord::CreateFromBiff8(body, globals_.XFMap.get(), globals_.Patterns,
                                                                 globals_.Borders));
        return;
    case IdStyle:
        if (isGlobals)
            globals_.Styles.Add(TStyleRecord::Create(id, encoding_.get(), globals_.XFMap.get(), body));
        return;
    case IdFormat:
        if (!isGlobals)
            return;
        if (encoding_)
            globals_.Formats.SetFormat(TFormatRecord::Create(ByteString(body, 2, false), u"", false, r.U16At(0)));
        else
            globals_.Formats.SetFormat(TFormatRecord::CreateFromBiff8(body));
        return;
    case IdBoundSheet:
        if (!isGlobals)
            return;
        if (encoding_)
            dispatcher_.AddBoundSheet(
                TBoundSheetRecord::CreateFromName(r.U16At(4), ByteString(body, 6, false), r.U32At(0)));
        else
            dispatcher_.AddBoundSheet(TBoundSheetRecord::Create(id, reader_.CopyBody()));
        return;
    case IdWindow1:
        dispatcher_.AddWindow1(TWindow1Record::Create(id, reader_.CopyBody()), isGlobals);
        return;
    case IdDateMode:
        if (isGlobals)
            dispatcher_.SetDate1904(body.size() >= 2 && r.U16At(0) == 1);
        return;
    case IdWsBool:
        if (inSheet)
            dispatcher_.SetWsBool(GetRecordWordOrZero(body));
        return;
    case IdIntl:
        if (inSheet)
            dispatcher_.SetIntl();
        return;
    case IdWindow2: {
        if (!inSheet)
            return;
        // Options, top row and left column; the BIFF5 grid colour is an RGB
        // value BIFF8 does not hold there, so it takes the default.
        std::vector<uint8_t> window;
        AppendUInt16(window, r.U16At(0));
        AppendUInt16(window, r.U16At(2));
        AppendUInt16(window, r.U16At(4));
        AppendUInt16(window, 64);
        window.resize(18, 0);
        DispatchSettings(id, window, isGlobals, inSheet);
        return;
    }
    case IdColInfo: {
        // A BIFF5 width counts as set by the user; GCW says which are not.
        std::vector<uint8_t> colInfo = reader_.CopyBody();
        if (colInfo.size() >= 10)
            colInfo[8] |= 0x02;
        DispatchSettings(id, colInfo, isGlobals, inSheet);
        return;
    }
    case IdGcw:
        if (inSheet)
            LoadColumnWidths(body);
        return;
    case IdHeader:
    case IdFooter:
    case IdFileSharing: {
        if (!encoding_)
            break;
        const size_t prefix = id == IdFileSharing ? 4 : 0;
        DispatchSettings(id, ConvertStringToBiff8At(false, body, prefix, encoding_.get()), isGlobals, inSheet);
        return;
    }
    case IdWriteAccess: {
        if (!encoding_ || !isGlobals)
            break;
        // The BIFF8 body: 112 bytes, the name in front, blanks after it.
        TRecordPtr<TWriteAccessRecord> access = TWriteAccessRecord::CreateEmpty();
        access->SetUserName(ByteString(body, 0, false));
        DispatchSettings(id, access->Data, true, false);
        return;
    }
    case IdVPageBreaks:
    case IdHPageBreaks: {
        if (!inSheet)
            return;
        // Positions only: each break spans the whole other direction.
        const size_t count = body.size() >= 2 ? (body.size() - 2) / 2 : 0;
        std::vector<uint8_t> breaks;
        AppendUInt16(breaks, static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) {
            AppendUInt16(breaks, r.U16At(2 + 2 * i));
            AppendUInt16(breaks, 0);
            AppendUInt16(breaks, id == IdVPageBreaks ? 0xFFFF : 0xFF);
        }
        DispatchSettings(id, breaks, false, true);
        return;
    }
    case IdName:
        if (isGlobals)
            LoadName(body);
        return;
    case IdNote:
        if (inSheet)
            LoadNote(body);
        return;
    case IdBitmap:
        // A sheet's background picture, its bytes going on in CONTINUE
        // records.
        if (inSheet) {
            auto record = MakeRecord<TxBaseRecord>(id, reader_.CopyBody());
            if (TRecordPtr<TContinueRecord> chain = reader_.CopyChain())
                record->AddContinue(std::move(chain));
            dispatcher_.AddSheetRecord(std::move(record));
        }
        return;
    case IdObj:
        // Only a picture's OBJ is kept, and only with its IMDATA.
        if (inSheet && body.size() >= TBiff5Picture::ObjCommonSize && r.U16At(4) == ObjTypePicture)
            pendingPictureObj_.assign(body.begin(), body.end());
        else if (inSheet && body.size() >= TBiff5Picture::ObjCommonSize && r.U16At(4) == Biff5ObjTypeChart)
            pendingChartObj_.assign(body.begin(), body.end());
        else if (inSheet)
            pendingOtherObj_.assign(body.begin(), body.end());
        return;
    case IdImData:
        if (inSheet && !pictureObj.empty())
            LoadPicture(std::move(pictureObj));
        return;
    case IdExternSheet:
        // Kept for the 3-D references and external names that formulas make
        // through it; the converted formulas build their own table.
        if (isGlobals && encoding_ && formulaVersion_ == 5)
            biff5Sheets_.AddSheet(encoding_->Decode(r.ReadBytes(r.ReadU8())));
        return;
    case IdExternName:
        // Options, four unused bytes, then the name: it belongs to the
        // EXTERNSHEET before it.
        if (isGlobals && encoding_ && formulaVersion_ == 5) {
            r.Seek(6);
            biff5Sheets_.AddName(encoding_->Decode(r.ReadBytes(r.ReadU8())));
        }
        return;
    default:
        return;
    }
    KeepRecord(id, reader_.CopyBody(), inSheet);
}

void TXls95RecordLoader::DispatchSettings(int32_t id, TByteSpan body, bool isGlobals, bool inSheet)
{
    CheckSettingsRecordSize(id, body);
    std::vector<uint8_t> copy(body.begin(), body.end());
    // WRITEPROT belongs to the workbook wherever it stands.
    if (id == 0x0086) {
        isGlobals = true;
        inSheet = false;
    }
    if (id == IdXFCrc) {
        dispatcher_.SetXFCrc(TXFCRCRecord::Create(body));
        return;
    }
    if (id == IdXFExt) {
        dispatcher_.AddXFExt(MakeRecord<TXFExtRecord>(std::move(copy)));
        return;
    }
    if (id == IdStyleExt) {
        if (isGlobals)
            globals_.Styles.ApplyStyleEx(*MakeRecord<TStyleExRecord>(std::move(copy)));
        return;
    }
    if (PlaceSettingsRecord(TSettingsRecord{id, body, isGlobals, inSheet ? dispatcher_.CurrentSheet() : nullptr,
                                            &globals_, HasGlobalsSection(),
                                            [this, id, &copy] { return CreateRecord(id, copy); }, false, nullptr}))
        return;
    KeepRecord(id, std::move(copy), inSheet);
}

bool TXls95RecordLoader::DispatchCell(int32_t id, TRCX& rcx)
{
    if (DispatchCommonCell(id, rcx))
        return true;
    TByteSpan body = reader_.Body();
    TByteReader r(body);
    TRecordPtr<TContinueRecord> chain;
    auto mapXF = [this](int32_t xf) { return MapXF(xf); };
    switch (id) {
    case IdLabel: {
        ReadCellAddress(rcx);
        std::u16string text;
        const TCodePageDecoder* encoding = GetCellEncoding(body, 4);
        if (!encoding) {
            ReadEncodedString(true, body, 6, text, encoding);
        } else {
            const size_t count = r.U16At(6);
            const size_t length = LabelTextBytes(body, count, encoding);
            if (length != count)
                ReportCharacterCount(u"LABEL", rcx, dispatcher_.FileName());
            ReadEncodedBytes(true, body, 8, text, encoding, static_cast<int32_t>(length));
        }
        dispatcher_.AddLabel(rcx, text);
        return true;
    }
    case IdRString: {
        ReadCellAddress(rcx);
        if (!encoding_) {
            dispatcher_.AddRichString(rcx, *TRStringRecord::Create(reader_.Pieces()));
            return true;
        }
        // Row, column and XF; the text with a 16-bit count; a byte of run
        // count and two bytes per run, widened to words.
        const TCodePageDecoder* encoding = GetCellEncoding(body, 4);
        const size_t length = RStringTextBytes(body, r.U16At(6), encoding);
        if (length != r.U16At(6))
            ReportCharacterCount(u"RSTRING", rcx, dispatcher_.FileName());
        std::u16string text;
        ReadEncodedBytes(true, body, 8, text, encoding, static_cast<int32_t>(length));
        const size_t runsAt = 8 + length;
        const size_t runs = r.U8At(runsAt);
        r.Seek(runsAt + 1);
        r.CheckCount(runs, 2);
        std::vector<uint8_t> rich(body.begin(), body.begin() + 6);
        PutString16(rich, text);
        AppendUInt16(rich, static_cast<uint32_t>(runs));
        for (size_t i = 0; i < runs; ++i) {
            AppendUInt16(rich, r.ReadU8());
            AppendUInt16(rich, r.ReadU8());
        }
        TByteSpan piece(rich.data(), rich.size());
        dispatcher_.AddRichString(rcx, *TRStringRecord::Create(std::span<const TByteSpan>(&piece, 1)));
        return true;
    }
    case IdMulRk:
        chain = reader_.CopyChain();
        dispatcher_.AddMultipleCells(MakeRecord<TMulRKRecord>(reader_.CopyBody(), chain, mapXF));
        return true;
    case IdMulBlank:
        chain = reader_.CopyChain();
        dispatcher_.AddMultipleCells(MakeRecord<TMulBlankRecord>(reader_.CopyBody(), chain, mapXF));
        return true;
    case IdFormula:
    case IdFormula2:
        LoadFormula(rcx);
        return true;
    case IdArray:
    case IdArray2: {
        const TBytes array = ConvertFormula(body, 12, encoding_.get());
        dispatcher_.AddArray(id, TByteSpan(array.data(), array.size()));
        return true;
    }
    case IdString: {
        std::u16string text;
        if (encoding_) {
            ReadEncodedString(true, body, 0, text, encoding_.get());
        } else {
            TContinuedReader continued(reader_.Pieces());
            text = TExcelString::CreateFromRecord(2, continued, false).Text;
        }
        dispatcher_.AddStringResult(std::move(text));
        return true;
    }
    case IdShrFmla: {
        // Text constants in the file's code page: the record names no cell,
        // and the word where a cell keeps its XF holds columns here.
        TBytes shared = ConvertFormula(body, 8, encoding_.get());
        dispatcher_.AddSharedFormula(TByteSpan(shared.data(), shared.size()));
        return true;
    }
    default:
        return false;
    }
}

TBytes TXls95RecordLoader::ConvertFormula(TByteSpan body, size_t lengthPos, const TCodePageDecoder* encoding)
{
    if (!encoding_)
        return TBytes(body.begin(), body.end());
    TBiff5ConvertOptions options;
    options.Version = formulaVersion_;
    options.Encoding = encoding;
    options.InFileSheets = inFileSheets_;
    options.ExternSheets = &externSheets_;
    options.Biff5Sheets = &biff5Sheets_;
    return ConvertFormulaInBody(body, lengthPos, options);
}

void TXls95RecordLoader::LoadFormula(TRCX& rcx)
{
    ReadCellAddress(rcx);
    TByteSpan body = reader_.Body();
    TBytes converted = ConvertFormula(body, 20, GetCellEncoding(body, 4));
    dispatcher_.AddFormula(rcx, TByteSpan(converted.data(), converted.size()));
}

void TXls95RecordLoader::LoadName(TByteSpan body)
{
    if (!encoding_) {
        KeepRecord(IdName, std::vector<uint8_t>(body.begin(), body.end()), false);
        return;
    }
    // Options, shortcut, name length, formula length, sheet (1-based) and the
    // lengths of four texts; from 14 the name, the formula and the texts.
    TByteReader r(body);
    const size_t nameLength = r.U8At(3);
    const size_t cce = r.U16At(4);
    size_t textLength[4];
    for (size_t i = 0; i < 4; ++i)
        textLength[i] = r.U8At(10 + i);
    r.Seek(14);
    const std::u16string name = encoding_->Decode(r.ReadBytes(nameLength));
    TBytes formula;
    size_t textsAt = 14 + nameLength;
    if (textsAt < body.size()) {
        if (cce > body.size() - textsAt)
            RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
        TBiff5ConvertOptions options;
        options.Encoding = encoding_.get();
        options.ExternSheets = &externSheets_;
        options.Biff5Sheets = &biff5Sheets_;
        TBiff5FormulaConverter converter;
        converter.Convert(body, textsAt, textsAt + cce, options);
        formula.resize(converter.GetResultLength());
        converter.CopyResult(formula, 0);
        textsAt = std::max(converter.SourceExtraEnd(), textsAt + cce);
        if (converter.Ptgs().size() > 0xFFFF)
            RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
        formula.insert(formula.begin(), {static_cast<uint8_t>(converter.Ptgs().size()),
                                         static_cast<uint8_t>(converter.Ptgs().size() >> 8)});
    } else {
        formula = {0, 0};
    }
    std::u16string texts[4];
    for (size_t i = 0; i < 4; ++i) {
        if (textLength[i] == 0 || textsAt >= body.size())
            continue;
        r.Seek(textsAt);
        texts[i] = encoding_->Decode(r.ReadBytes(textLength[i]));
        textsAt += textLength[i];
    }
    // The BIFF8 NAME: the same fixed part, each text as characters behind
    // an option byte.
    std::vector<uint8_t> out(body.begin(), body.begin() + 14);
    out[3] = static_cast<uint8_t>(name.size());
    out[4] = formula[0];
    out[5] = formula[1];
    for (size_t i = 0; i < 4; ++i)
        out[10 + i] = static_cast<uint8_t>(texts[i].size());
    PutChars(out, name);
    out.insert(out.end(), formula.begin() + 2, formula.end());
    for (const std::u16string& text : texts)
        if (!text.empty())
            PutChars(out, text);
    KeepRecord(IdName, std::move(out), false);
}

// The picture's OBJ (for its anchor), then its bytes with their CONTINUE
// records, side by side in the sheet's other records. A Mac picture, another
// clipboard format, a bitmap that does not decode or no bytes at all give no
// picture, and both records are dropped.
void TXls95RecordLoader::LoadPicture(std::vector<uint8_t> obj)
{
    auto record = MakeRecord<TxBaseRecord>(IdImData, reader_.CopyBody());
    if (TRecordPtr<TContinueRecord> chain = reader_.CopyChain())
        record->AddContinue(std::move(chain));
    TBiff5Picture picture;
    if (!TBiff5Picture::Read(TByteSpan(obj.data(), obj.size()), *record, picture) || !picture.HasPicture())
        return;
    dispatcher_.AddSheetRecord(MakeRecord<TxBaseRecord>(IdObj, std::move(obj)));
    dispatcher_.AddSheetRecord(std::move(record));
}

std::u16string TXls95RecordLoader::SalvagedName(TByteSpan body, size_t at) const
{
    if (body.size() < 4 || body.size() <= at)
        return {};
    const TByteSpan bytes = body.subspan(at, std::min<size_t>(body[3], body.size() - at));
    return encoding_ ? encoding_->Decode(bytes) : std::u16string(bytes.begin(), bytes.end());
}

// The formats keep their numbers (a General one for the id the body gives)
// and the names theirs (the options, text and sheet the body holds, with a
// #REF! formula); an EXTERNSHEET or EXTERNNAME keeps its place empty, so
// that what refers to it reads #REF!.
std::u16string TXls95RecordLoader::KeepPlaceOf(int32_t id)
{
    if (dispatcher_.CurrentSheet())
        return {};
    TByteSpan body = reader_.Body();
    TByteReader r(body);
    switch (id) {
    case IdFormat:
        if (body.size() < 2)
            return {};
        globals_.Formats.SetFormat(TFormatRecord::Create(u"General", u"", false, r.U16At(0)));
        return u"a General format takes its place";
    case IdName: {
        const std::u16string name = SalvagedName(body, 14);
        const uint32_t options = body.size() >= 2 ? r.U16At(0) : 0;
        const uint32_t sheet = body.size() >= 10 ? r.U16At(8) : 0;
        std::vector<uint8_t> out(14, 0);
        out[0] = static_cast<uint8_t>(options);
        out[1] = static_cast<uint8_t>(options >> 8);
        out[3] = static_cast<uint8_t>(name.size());
        out[4] = 2;  // tErr #REF!
        out[8] = static_cast<uint8_t>(sheet);
        out[9] = static_cast<uint8_t>(sheet >> 8);
        PutChars(out, name);
        out.push_back(0x1C);
        out.push_back(0x17);
        KeepRecord(IdName, std::move(out), false);
        return u"a name that reads #REF! takes its place";
    }
    case IdExternSheet:
    case IdExternName:
        if (!encoding_ || formulaVersion_ != 5)
            return {};
        if (id == IdExternSheet)
            biff5Sheets_.AddSheet(u"");
        else
            biff5Sheets_.AddName(u"");
        return u"it keeps its place, and what refers to it reads #REF!";
    default:
        return {};
    }
}

TRecordPtr<TXFRecord> TXls95RecordLoader::PlaceholderXF()
{
    // The XFs of BIFF3 and BIFF4 lay out their fields otherwise: zeros.
    if (reader_.Id() == IdXF && !encoding_)
        return TBiffLoaderBase::PlaceholderXF();
    const std::vector<uint8_t> body = reader_.Id() == IdXF ? PlaceholderXFBody(16) : std::vector<uint8_t>(16, 0);
    return TXFRecord::CreateFromBiff5(body, globals_.XFMap.get(), globals_.Patterns, globals_.Borders);
}

void TXls95RecordLoader::LoadNote(TByteSpan body)
{
    TByteReader r(body);
    const int32_t row = r.U16At(0);
    const int32_t col = r.U16At(2);
    // A note beyond column IV is a damaged record, as a cell there is.
    if (row != 0xFFFF && col > Biff8MaxColumn)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    std::u16string text;
    if (body.size() > 6)
        ReadEncodedBytes(false, body, 6, text, encoding_.get(), static_cast<int32_t>(body.size() - 6));
    // The length is the note's (a record holds 2048 characters at most, the
    // rest goes on in the next ones); a record of a long note's, its own.
    constexpr size_t charsPerRecord = 2048;
    const size_t held = body.size() >= 6 ? body.size() - 6 : 0;
    const size_t stated = body.size() >= 6 ? std::min<size_t>(r.U16At(4), charsPerRecord) : 0;
    if (body.size() < 6 || held < stated)
        ReportInvalidValue(u"The NOTE record at offset " + IntToStr(reader_.Offset()) +
                               (body.size() < 6 ? u" ends before its text's length; its text is empty."
                                                : u" holds " + IntToStr(static_cast<int64_t>(held)) + u" of the " +
                                                      IntToStr(static_cast<int64_t>(stated)) +
                                                      u" characters its length gives; the note keeps those."),
                           dispatcher_.FileName());
    TSheet& sheet = *dispatcher_.CurrentSheet();
    if (!sheet.Notes)
        sheet.Notes = std::make_unique<TNoteList>();
    // A long note goes on in NOTE records of row 0xFFFF.
    if (row == 0xFFFF) {
        if (auto* last = dynamic_cast<TBiff5NoteRecord*>(sheet.Notes->LastAdded()))
            last->Text += text;
        return;
    }
    sheet.Notes->AddOrReplace(TRecordPtr<TCellNote>(new TBiff5NoteRecord(row + 1, col + 1, std::move(text))));
}

void TXls95RecordLoader::LoadColumnWidths(TByteSpan body)
{
    TSheet& sheet = *dispatcher_.CurrentSheet();
    if (!sheet.ColInfo)
        return;
    // A count word, then one bit per column: set for a standard width.
    TByteReader r(body);
    const size_t bytes = std::min<size_t>(body.size() > 2 ? body.size() - 2 : 0, 32);
    for (size_t i = 0; i < bytes * 8; ++i) {
        if (!(r.U8At(2 + i / 8) & (1u << (i % 8))))
            continue;
        const int32_t col = static_cast<int32_t>(i);
        if (!sheet.ColInfo->HasColInfo(col))
            continue;
        const int32_t options = sheet.ColInfo->GetColOptions(col);
        if (options & TColInfo::OptCustomWidth)
            sheet.ColInfo->SetColOptions(col, options & ~TColInfo::OptCustomWidth);
    }
}

} // namespace zv
