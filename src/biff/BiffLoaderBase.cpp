#include "biff/BiffLoaderBase.h"

#include <algorithm>
#include <utility>

#include "biff/BiffByteSource.h"
#include "biff/BiffLimits.h"
#include "biff/BiffRecordError.h"
#include "biff/RecordIds.h"
#include "core/ByteReader.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/chart/ChartRecords.h"
#include "model/Biff8XFMap.h"
#include "model/BoundSheet.h"
#include "model/FontRecord.h"
#include "model/XFRecord.h"
#include "model/WorkbookGlobals.h"

namespace zv {

TBiffLoaderBase::TBiffLoaderBase(IBiffByteSource& source, TWorkbookGlobals& globals)
    : reader_(source), globals_(globals), dispatcher_(*this, globals)
{
}

TBiffLoaderBase::TBiffLoaderBase(std::unique_ptr<IBiffByteSource> source, TWorkbookGlobals& globals)
    : ownedSource_(std::move(source)), reader_(*ownedSource_), globals_(globals), dispatcher_(*this, globals)
{
}

TBiffLoaderBase::~TBiffLoaderBase() = default;

void TBiffLoaderBase::SetWorkbookLoader(TWorkbookLoader* workbookLoader)
{
    dispatcher_.SetWorkbookLoader(workbookLoader);
}

void TBiffLoaderBase::SyncHeader()
{
    Header.Id = static_cast<uint16_t>(reader_.NextId());
    Header.Size = static_cast<uint16_t>(reader_.NextSize());
}

void TBiffLoaderBase::ReadHeader()
{
    reader_.ReadHeader();
    SyncHeader();
}

void TBiffLoaderBase::SkipRecord() { reader_.SkipRecord(); }

bool TBiffLoaderBase::RaisedAt(const std::exception& error, int64_t offset) const
{
    const auto* record = dynamic_cast<const EBiffRecordError*>(&error);
    return !record || record->Offset() == offset;
}

void TBiffLoaderBase::SeekToSheet(int32_t sheetIndex, TWorkbookGlobals& globals)
{
    reader_.SeekForward(globals.BoundSheets.GetItem(sheetIndex)->GetStreamPosition());
}

void TBiffLoaderBase::ReadRecordData(TRCX* rcx, bool chain, bool plainContinue)
{
    reader_.ReadRecord(chain, false, plainContinue);
    SyncHeader();
    if (rcx) {
        TByteSpan body = reader_.Body();
        rcx->Row = body.size() >= 3 ? TByteReader::Load16(body.data()) : 0;
        rcx->Col = 0;
        rcx->XF = 0;
    }
}

int32_t TBiffLoaderBase::MapXF(int32_t fileXF) const
{
    return globals_.XFMap ? globals_.XFMap->GetCellXF(fileXF) : fileXF;
}

bool TBiffLoaderBase::DispatchCommonCell(int32_t id, TRCX& rcx)
{
    using namespace biff;
    const TByteSpan body = reader_.Body();
    const TByteReader r(body);
    switch (id) {
    case IdBlank:
        ReadCellAddress(rcx);
        dispatcher_.AddBlank(rcx);
        return true;
    case IdNumber:
        ReadCellAddress(rcx);
        dispatcher_.AddNumber(rcx, TNumberRecord::CreateFromBody(body));
        return true;
    case IdRk:
        ReadCellAddress(rcx);
        dispatcher_.AddCompactNumber(rcx, r.U32At(6));
        return true;
    case IdBoolErr:
        ReadCellAddress(rcx);
        dispatcher_.AddCell(rcx, TBoolErrRecord::CreateFromBody(body));
        return true;
    case IdLabelSst: {
        // In BIFF5/7 only a file that turned to BIFF8 strings has a string table.
        ReadCellAddress(rcx);
        const int64_t index = r.U32At(6);
        if (index < globals_.SST.IndexCount()) {
            dispatcher_.AddSharedString(rcx, index);
            return true;
        }
        // Its string is lost with the table (cut, or missing): the cell
        // keeps its place and format. A file may hold many such cells: the
        // first is reported.
        dispatcher_.AddBlank(rcx);
        if (!lostStringReported_) {
            lostStringReported_ = true;
            ReportInvalidValue(u"The LABELSST cell at offset " + IntToStr(reader_.Offset()) + u" names string " +
                                   IntToStr(index) + u" of a shared-string table of " +
                                   IntToStr(globals_.SST.IndexCount()) +
                                   u"; it loads empty with its format, as do any later such cells.",
                               dispatcher_.FileName());
        }
        return true;
    }
    case IdTable:
        dispatcher_.AddTable(id, body);
        return true;
    case IdRow:
        CheckRowHeight(body);
        dispatcher_.AddRow(rcx, TRowRecord::CreateFromBiff8(body, [this](int32_t xf) { return MapXF(xf); }));
        return true;
    default:
        return false;
    }
}

void TBiffLoaderBase::CheckRowHeight(TByteSpan row)
{
    if (tallRowReported_ || row.size() < 8)
        return;
    // The height's two top bits are flags, as TRowRecord reads it.
    const int32_t height = TByteReader::Load16(row.data() + 6) & 0x3FFF;
    if (height <= GetMaxRowHeight())
        return;
    // A damaged file gives many rows such a height: the first one is said.
    tallRowReported_ = true;
    ReportInvalidValue(u"The ROW record at offset " + IntToStr(reader_.Offset()) + u" gives row " +
                           IntToStr(TByteReader::Load16(row.data()) + 1) + u" a height of " + IntToStr(height) +
                           u" twips, past the largest, " + IntToStr(GetMaxRowHeight()) + u"; it reads " +
                           IntToStr(GetMaxRowHeight()) + u", as do any later such rows of the sheet.",
                       dispatcher_.FileName());
}

namespace {

// Ids of all BIFF versions (BIFF2, BIFF3-4, BIFF5-8 where they differ).
bool WorkbookNeeds(int32_t id)
{
    switch (id) {
    case 0x0009: case 0x0209: case 0x0409: case 0x0809:  // BOF: a substream's records
    case 0x000A:                                         // EOF
    case 0x008F:                                         // BUNDLESHEET
    case 0x002F:                                         // FILEPASS
    case 0x003C:                                         // CONTINUE
    case 0x00FC:                                         // SST
    case 0x1002:                                         // CHART of a chart sheet
    case 0x088D:                                         // DXF: its loader keeps its place
        return true;
    default:
        return false;
    }
}

// Records that others name by their position: one that does not read keeps
// its place with a placeholder the loader makes.
bool NamedByPosition(int32_t id)
{
    switch (id) {
    case 0x001E: case 0x041E:                            // FORMAT
    case 0x0018: case 0x0218:                            // NAME
    case 0x0017: case 0x01AE:                            // EXTERNSHEET, SUPBOOK
    case 0x0023: case 0x0223:                            // EXTERNNAME
        return true;
    default:
        return false;
    }
}

// Records whose XlsErr 4 is the order the format requires, not a damaged
// body: they keep it.
bool OrderRecord(int32_t id)
{
    switch (id) {
    case 0x005D: case 0x01B6:                            // OBJ, TXO without a drawing
    case 0x0007: case 0x0207:                            // STRING
    case 0x0021: case 0x0221:                            // ARRAY
    case 0x0036: case 0x0236:                            // TABLE
    case 0x00BC: case 0x04BC:                            // SHRFMLA
    case 0x0800:                                         // HLINKTOOLTIP
        return true;
    default:
        return false;
    }
}

bool IsFont(int32_t id) { return id == 0x0031 || id == 0x0231; }
bool IsXF(int32_t id) { return id == 0x0043 || id == 0x0243 || id == 0x0443 || id == 0x00E0; }

bool IsPartOf(int32_t owner, int32_t id)
{
    switch (owner) {
    case 0x0006: case 0x0206: case 0x0406:               // FORMULA
        return id == 0x0007 || id == 0x0207 || id == 0x0021 || id == 0x0221 || id == 0x0036 || id == 0x0236 ||
               id == 0x00BC || id == 0x04BC;
    case 0x01B8:                                         // HLINK
        return id == 0x0800;
    case 0x01B0:                                         // CONDFMT
        return id == 0x01B1;
    case 0x0879:                                         // CONDFMT12
        return id == 0x087A;
    case 0x00EC:                                         // MSODRAWING
        return id == 0x005D || id == 0x01B6;
    default:
        return false;
    }
}

} // namespace

void TBiffLoaderBase::AddFont(TRecordPtr<TFontRecord> font)
{
    constexpr int32_t minTwips = 20, maxTwips = 409 * 20;
    int32_t& twips = font->Font.Size;
    if (twips < minTwips || twips > maxTwips) {
        const int32_t stored = twips;
        twips = std::clamp(twips, minTwips, maxTwips);
        ReportInvalidValue(u"The FONT record at offset " + IntToStr(reader_.Offset()) + u" gives a height of " +
                               IntToStr(stored) + u" twips, outside 1 to 409 points: it is taken as " +
                               IntToStr(twips / 20) + u" points.",
                           dispatcher_.FileName());
    }
    globals_.Fonts.Add(std::move(font));
}

bool TBiffLoaderBase::DropsDamagedRecord(int32_t id, int64_t offset, const EZuraVezXlsAdapterException& e)
{
    XlsErr code = e.ErrorCode();
    // A cell format whose fill pattern number says gradient has no gradient
    // to give: it does not read.
    const bool xfWithoutGradient = IsXF(id) && code == XlsErr::GradientMissing;
    // The older loaders convert the tokens of names and shared formulas as
    // they read them: tokens that do not convert are a damaged body.
    if (code == XlsErr::UnsupportedFormulaToken && !IsBiff8() && (NamedByPosition(id) || IsPartOf(0x0006, id)))
        code = XlsErr::ErrorReadingRecord;
    // So are a BIFF8 shared formula's: the formulas of its block keep their
    // results.
    if (code == XlsErr::UnsupportedFormulaAt && IsBiff8() && (id == 0x00BC || id == 0x04BC))
        code = XlsErr::ErrorReadingRecord;
    if (code != XlsErr::ErrorReadingRecord && code != XlsErr::InvalidFile && !xfWithoutGradient)
        return false;
    // A text result, array, table or shared formula whose formula was lost
    // goes alone, with those after it of the same formula.
    if (code == XlsErr::InvalidFile && IsPartOf(0x0006, id) && !dynamic_cast<const EBiffRecordError*>(&e)) {
        droppedId_ = 0x0006;
        ReportInvalidValue(u"The record " + HexId(id) + u" at offset " + IntToStr(offset) +
                               u" follows no formula it can belong to; it was dropped.",
                           dispatcher_.FileName());
        return true;
    }
    // An OBJ or TXO in a sheet after no drawing record: its drawing is
    // lost (and was reported) or missing. It goes, with the OBJ and TXO
    // records after it, and the rest of the sheet loads.
    const bool strayObject = (id == 0x005D || id == 0x01B6) && code == XlsErr::InvalidFile &&
                             dispatcher_.CurrentSheet() && droppedId_ != 0x00EC;
    if (WorkbookNeeds(id) || (code == XlsErr::InvalidFile && OrderRecord(id) && !strayObject))
        return false;
    if (dynamic_cast<const EBiffRecordError*>(&e))
        return false;
    // Out of its order it has no place to keep: an EXTERNNAME before any
    // SUPBOOK (that one lost) belongs to no book, and goes.
    const bool orphanName = (id == 0x0023 || id == 0x0223) && code == XlsErr::InvalidFile;
    if (NamedByPosition(id) && code != XlsErr::ErrorReadingRecord && !orphanName)
        return false;
    droppedId_ = strayObject ? 0x00EC : id;
    const std::u16string hex = HexId(id);
    if (strayObject) {
        ReportInvalidValue(u"The record " + hex + u" at offset " + IntToStr(offset) +
                               u" follows no drawing record; it was dropped, with the OBJ and TXO records after it.",
                           dispatcher_.FileName());
        return true;
    }
    // Fonts and cell formats are named by their position: a default one
    // keeps the place of one that does not read, so that the others keep
    // theirs.
    std::u16string kept;
    if (IsFont(id) || IsXF(id))
        kept = u"a default one takes its place";
    // The sheet it named is found by its BOF when the sheets load.
    if (id == 0x0085 && !dispatcher_.CurrentSheet()) {
        ++LostSheetRecords;
        kept = u"it was dropped, and its sheet is looked for by its BOF";
    }
    if (IsFont(id))
        globals_.Fonts.Add(TFontRecord::CreateFromFontFlag(TZvFont::CreateDefault(), false));
    else if (IsXF(id))
        dispatcher_.AddXF(PlaceholderXF());
    else if (NamedByPosition(id) && !orphanName)
        kept = KeepPlaceOf(id);
    ReportInvalidValue(u"The record " + hex + u" at offset " + IntToStr(offset) + u" does not read (" +
                           e.Message() + u"); " + (kept.empty() ? u"it was dropped" : kept) + u".",
                       dispatcher_.FileName());
    return true;
}

bool TBiffLoaderBase::SectionEndsWithoutEof()
{
    const int32_t id = reader_.NextId();
    if (id != 0x0809 && id != 0x0409 && id != 0x0209 && id != 0x0009)
        return false;
    const int64_t at = reader_.NextOffset();
    // Once for a BOF: a loop that did not end at the EOF put in reads it as
    // before, so that it always moves on.
    if (at == closedAt_)
        return false;
    const int32_t sheet = SheetStartingAt(at);
    if (sheet < 0)
        return false;
    closedAt_ = at;
    ReportInvalidValue(u"The section before the sheet \"" + globals_.BoundSheets.GetSheetName(sheet) +
                           u"\" (its BOF at offset " + IntToStr(at) + u") ends without its EOF; it was closed there.",
                       dispatcher_.FileName());
    return true;
}

bool TBiffLoaderBase::FileEndsInsideRecord(int32_t id, int64_t offset, bool isGlobals)
{
    if (!reader_.NextRunsPastEnd())
        return false;
    ReportInvalidValue(u"The file ends inside the record " + HexId(id) + u" at offset " + IntToStr(offset) +
                           u"; it and the records after it are missing.",
                       dispatcher_.FileName());
    reader_.SkipToEnd();
    dispatcher_.AddEof(MakeRecord<TEOFRecord>(), isGlobals);
    return true;
}

// No record has id 0 and no body; zeros of more than the largest sector are
// no padding.
bool TBiffLoaderBase::FileEndsInZeros(bool isGlobals)
{
    if (!NextStartsPadding())
        return false;
    ReportInvalidValue(u"The file holds only zeros from offset " + IntToStr(reader_.NextOffset()) +
                           u" on, inside a section: it was cut there, and the records after it are missing.",
                       dispatcher_.FileName());
    reader_.SkipToEnd();
    SyncHeader();
    dispatcher_.AddEof(MakeRecord<TEOFRecord>(), isGlobals);
    return true;
}

int32_t TBiffLoaderBase::SheetStartingAt(int64_t at)
{
    const TBoundSheetList& sheets = globals_.BoundSheets;
    if (sheetAtCount_ != sheets.Count()) {
        sheetAt_.clear();
        for (int32_t i = 0; i < sheets.Count(); ++i)
            sheetAt_.try_emplace(static_cast<int64_t>(sheets.GetItem(i)->GetStreamPosition()), i);
        sheetAtCount_ = sheets.Count();
    }
    const auto sheet = sheetAt_.find(at);
    return sheet == sheetAt_.end() ? -1 : sheet->second;
}

void TBiffLoaderBase::NoteChartRecord(TChartSubstream& chart, int32_t id, int64_t chartAt)
{
    if (id == 0x1002)
        chart.ChartSeen = true;
    else if (id == 0x1065)  // SIINDEX
        chart.SeriesData = chart.IndexSeen = true;
    else if (id == 0x0200 && chart.ChartSeen)  // DIMENSIONS
        chart.SeriesData = true;
    else if (chart.SeriesData && !chart.IndexSeen && !chart.StrayCellsReported && biff::IsSeriesCellId(id)) {
        chart.StrayCellsReported = true;
        ReportInvalidValue(u"The chart substream at offset " + IntToStr(chartAt) +
                               u" holds series cells before any SIINDEX record; they are kept as read.",
                           dispatcher_.FileName());
    }
}

bool TBiffLoaderBase::EndsChartWithoutEof(const TChartSubstream& chart)
{
    const int32_t id = reader_.NextId();
    if (id == 0x0809)
        return SheetStartingAt(reader_.NextOffset()) >= 0;
    // The EOF comes after the CHART record: before it the substream is
    // taken as it comes.
    if (!chart.ChartSeen)
        return false;
    switch (id) {
    case 0x0201: case 0x0203: case 0x0204: case 0x0205:  // BLANK, NUMBER, LABEL, BOOLERR
        // A chart's series cells follow its SIINDEX records.
        return !chart.SeriesData;
    case 0x0006: case 0x0406: case 0x027E: case 0x00BD:  // FORMULA, RK, MULRK
    case 0x00BE: case 0x00FD: case 0x00D6: case 0x0207:  // MULBLANK, LABELSST, RSTRING, STRING
    case 0x0221: case 0x04BC: case 0x0236:               // ARRAY, SHRFMLA, TABLE
    case 0x0208: case 0x00D7: case 0x020B:               // ROW, DBCELL, INDEX
    case 0x007D: case 0x0055: case 0x0099: case 0x00AB:  // COLINFO, DEFCOLWIDTH, STANDARDWIDTH, GCW
    case 0x0225: case 0x0081: case 0x0080: case 0x0082:  // DEFAULTROWHEIGHT, WSBOOL, GUTS, GRIDSET
    case 0x000C: case 0x000D: case 0x000F: case 0x0010:  // CALCCOUNT, CALCMODE, REFMODE, DELTA
    case 0x0011: case 0x005F: case 0x002A: case 0x002B:  // ITERATION, SAVERECALC, PRINTHEADERS, PRINTGRIDLINES
    case 0x00E5: case 0x01B0: case 0x01B1: case 0x0879:  // MERGECELLS, CONDFMT, CF, CONDFMT12
    case 0x01B2: case 0x01BE: case 0x01B8: case 0x001C:  // DVAL, DV, HLINK, NOTE
    case 0x003D: case 0x023E: case 0x0041: case 0x001D:  // WINDOW1, WINDOW2, PANE, SELECTION
        return true;
    case 0x00EC: case 0x005D: case 0x01B6: case 0x007F:  // MSODRAWING, OBJ, TXO, IMDATA
    case 0x003C:                                         // CONTINUE of the sheet's drawing
        // A chart's own drawing comes before its CHART record; a CONTINUE
        // reaches here only after a record a chart ends with.
        return true;
    default:
        return false;
    }
}

bool TBiffLoaderBase::EofClosesSheet()
{
    const int32_t next = reader_.NextId();
    // Past the stream's end an EOF stands in; zeros pad a stream after its
    // last record.
    if (reader_.NextOffset() >= reader_.Size() || (next == 0 && reader_.NextSize() == 0))
        return true;
    return next == 0x0809 && SheetStartingAt(reader_.NextOffset()) >= 0;
}

void TBiffLoaderBase::ReportChartWithoutEof(int64_t chartAt, int64_t endAt, bool sheetEof)
{
    ReportInvalidValue(u"The chart substream at offset " + IntToStr(chartAt) + u" lacks its EOF; it was closed " +
                           (sheetEof ? u"at the sheet's EOF at offset " : u"before the sheet's record at offset ") +
                           IntToStr(endAt) + u".",
                       dispatcher_.FileName());
}

bool TBiffLoaderBase::StartsChartWithoutBof(int32_t id)
{
    switch (id) {
    case 0x0014: case 0x0015:                            // HEADER, FOOTER
    case 0x0083: case 0x0084:                            // HCENTER, VCENTER
    case 0x0026: case 0x0027: case 0x0028: case 0x0029:  // the margins
    case 0x004D: case 0x00A1: case 0x0033:               // PLS, SETUP, PRINTSIZE
    case 0x0012:                                         // PROTECT
    case 0x0850: case 0x0852: case 0x0853:               // CHARTFRTINFO, STARTBLOCK, ENDBLOCK
        return true;
    default:
        // The chart records: FBI, UNITS, CHART and the rest.
        return id >= 0x1000 && id < 0x1100;
    }
}

void TBiffLoaderBase::CheckChartRecordSize(bool biff5)
{
    const std::span<const TByteSpan> pieces = reader_.Pieces();
    if (pieces.empty())
        return;
    size_t size = 0;
    for (TByteSpan piece : pieces)
        size += piece.size();
    const size_t needed = ChartRecordSizeNeeded(reader_.Id(), pieces.front(), biff5);
    if (size >= needed)
        return;
    ReportInvalidValue(u"The chart record " + HexId(reader_.Id()) + u" at offset " + IntToStr(reader_.Offset()) +
                           u" is cut short (" + IntToStr(static_cast<int64_t>(size)) + u" of " +
                           IntToStr(static_cast<int64_t>(needed)) +
                           u" bytes); it keeps its place, and what lies past the cut reads as 0.",
                       dispatcher_.FileName());
}

void TBiffLoaderBase::CheckSettingsRecordSize(int32_t id, TByteSpan body)
{
    size_t size = 2;
    switch (id) {
    case 0x0010:                                         // DELTA
    case 0x0026: case 0x0027: case 0x0028: case 0x0029:  // the margins
        size = 8;
        break;
    case 0x00A1:                                         // SETUP (the older layout comes padded)
        size = 34;
        break;
    case 0x000C: case 0x000D: case 0x000E: case 0x000F:  // CALCCOUNT, CALCMODE, PRECISION, REFMODE
    case 0x0011: case 0x0022: case 0x005F:               // ITERATION, DATEMODE, SAVERECALC
    case 0x002A: case 0x002B: case 0x0082:               // PRINTHEADERS, PRINTGRIDLINES, GRIDSET
    case 0x0083: case 0x0084:                            // HCENTER, VCENTER
    case 0x0055: case 0x0099: case 0x0081:               // DEFCOLWIDTH, STANDARDWIDTH, WSBOOL
    case 0x0040: case 0x008D:                            // BACKUP, HIDEOBJ
    case 0x0012: case 0x0013: case 0x0019:               // PROTECT, PASSWORD, WINDOWPROTECT
    case 0x0063: case 0x00DD:                            // OBJPROTECT, SCENPROTECT
    case 0x00D5:                                         // SXIDSTM
        break;
    default:
        return;
    }
    if (body.size() >= size)
        return;
    ReportInvalidValue(u"The record " + HexId(id) + u" at offset " + IntToStr(reader_.Offset()) + u" is cut short (" +
                           IntToStr(static_cast<int64_t>(body.size())) + u" of " +
                           IntToStr(static_cast<int64_t>(size)) + u" bytes); " +
                           (id == 0x00D5   ? u"the pivot cache stream it names is lost, and the pivot tables drawing "
                                             u"on it are kept without their data."
                            : id == 0x00A1 ? u"the settings past the cut read as 0."
                                           : u"the setting it holds reads as 0."),
                       dispatcher_.FileName());
}

void TBiffLoaderBase::ReportChartWithoutBof(int64_t offset)
{
    ReportInvalidValue(u"The chart substream at offset " + IntToStr(offset) +
                           u" lacks its BOF; it was read as a chart from its first record.",
                       dispatcher_.FileName());
}

TRecordPtr<TXFRecord> TBiffLoaderBase::PlaceholderXF()
{
    return TXFRecord::CreateFromBiff8(PlaceholderXFBody(20), globals_.XFMap.get(), globals_.Patterns,
                                      globals_.Borders);
}

std::vector<uint8_t> TBiffLoaderBase::PlaceholderXFBody(size_t size) const
{
    // A style XF taken for a cell XF would move every cell XF after it.
    constexpr size_t TypeAt = 4;
    constexpr int32_t StyleXFs = 15;
    const TByteSpan body = reader_.Body();
    std::vector<uint8_t> out(size, 0);
    std::copy_n(body.begin(), std::min(body.size(), size), out.begin());
    if (body.size() < TypeAt + 2) {
        const int32_t position = globals_.XFMap ? globals_.XFMap->TotalXFCount() : 0;
        // Locked; a style has no parent, a cell format "Normal".
        const uint16_t word = position < StyleXFs ? 0xFFF5 : 0x0001;
        out[TypeAt] = static_cast<uint8_t>(word);
        out[TypeAt + 1] = static_cast<uint8_t>(word >> 8);
    }
    // No fill: its pattern may be what did not read (BIFF8: the top six
    // bits of byte 17; BIFF5: the low six of byte 10).
    if (size == 20)
        out[17] &= 0x03;
    else if (size == 16)
        out[10] &= 0xC0;
    return out;
}

std::u16string TBiffLoaderBase::KeepPlaceOf(int32_t) { return {}; }

bool TBiffLoaderBase::BelongsToDroppedRecord(int32_t id)
{
    if (droppedId_ >= 0 && IsPartOf(droppedId_, id))
        return true;
    droppedId_ = -1;
    return false;
}

void TBiffLoaderBase::ReadCellAddress(TRCX& rcx) const
{
    TByteReader r(reader_.Body());
    rcx.Row = r.U16At(0);
    rcx.Col = r.U16At(2);
    rcx.XF = MapXF(r.U16At(4));
    // The formats address columns A..IV: a cell beyond is a damaged record,
    // and taking it would make the sheet as wide as the largest one.
    if (rcx.Col > Biff8MaxColumn)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
}

} // namespace zv
