// A sheet part: its root element, rows and the values and formulas of its
// cells.
#include <charconv>
#include <cmath>
#include <optional>

#include "core/CellAddress.h"
#include "core/DateSerial.h"
#include "core/DateTimeParser.h"
#include "core/NumberConversions.h"
#include "core/QuotedText.h"
#include "core/SheetLimits.h"
#include "core/StrUtils.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/FormulaRecord.h"
#include "model/CellList.h"
#include "model/RecordLoader.h"
#include "model/RkNumber.h"
#include "model/SST.h"
#include "model/Sheet.h"
#include "model/WorkbookGlobals.h"
#include "openxml/FutureStorage.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxCellFormulas.h"
#include "openxml/XlsxCharts.h"
#include "openxml/XlsxConditionalFormats.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxDataValidations.h"
#include "openxml/XlsxPlainCells.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XlsxRichText.h"
#include "openxml/XlsxSheetExtensions.h"
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XlsxTables.h"
#include "openxml/XmlChildren.h"
#include "openxml/XmlNames.h"
#include "platform/Exception.h"

namespace zv {

namespace {

[[noreturn]] void RaiseInvalidSheet() { RaiseXlsAdapterError(XlsErr::InvalidFile); }

// "C2" for row 1, column 2.
std::u16string CellName(int32_t row, int32_t col)
{
    return TCellAddress::EncodeColumn(col + 1) + IntToStr(int64_t{row} + 1);
}

// The virtual reader's handler asked to stop, or to leave the sheet: the
// sheet part is left at once, where the reader stands.
bool StopAsked(const IVirtualReader* reader) { return reader && reader->StopRequested(); }

std::u16string_view Trim(std::u16string_view text)
{
    while (!text.empty() && CharIsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && CharIsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Plain number texts (digits, point, exponent, minus) convert without the
// general parser; anything else, and any text that does not convert whole,
// goes through it. False when the text is no number in the invariant form.
bool TryParseNumber(std::u16string_view text, double& value)
{
    if (TryParseShortDecimal(text, value))
        return true;
    const auto general = [&text, &value] {
        const std::optional<double> v = TryParseDouble(text, SettingsOfKind(SettingsKindInvariant));
        if (v)
            value = *v;
        return v.has_value();
    };
    char buffer[64];
    if (text.empty() || text.size() >= sizeof buffer)
        return general();
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'e' || c == u'E' || (c == u'+' && i > 0)))
            return general();
        buffer[i] = static_cast<char>(c);
    }
    const auto [end, error] = std::from_chars(buffer, buffer + text.size(), value);
    if (error != std::errc() || end != buffer + text.size())
        return general();
    return true;
}

TRecordPtr<TBaseRowColRecord> NumberRecord(double value)
{
    uint32_t rk;
    if (EncodeRk(value, rk))
        return TRecordPtr<TBaseRowColRecord>(TRKRecord::CreateFromNumber(value).release());
    return TRecordPtr<TBaseRowColRecord>(MakeRecord<TNumberRecord>(value).release());
}

// A number that has an RK form goes into the entry itself, without a record.
TCell NumberCell(int32_t col, int32_t xf, double value)
{
    uint32_t rk;
    if (EncodeRk(value, rk))
        return TCell::CreateCompact(col, xf, rk);
    return TCell::Create(col, xf, TRecordPtr<TBaseRowColRecord>(MakeRecord<TNumberRecord>(value).release()));
}

double IsoTextToSerial(std::u16string_view text, bool dates1904)
{
    if (text.empty())
        return 0;
    const TDateTime value = ParseDateTimeByKind(text, SettingsKindInvariant);
    const double serial = DateTimeToExcelSerial(dates1904, value);
    if (text.find(u'-') != std::u16string_view::npos)
        return serial;
    return serial - std::floor(serial);
}

// A t="d" value: an ISO 8601 date and time, or a duration (strict files
// write "PT24H0M0.000S") as its days.
bool TryXlsxDateValue(std::u16string_view text, bool dates1904, double& serial)
{
    if (TryParseIsoDuration(text, serial))
        return true;
    try {
        serial = IsoTextToSerial(text, dates1904);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace

struct TXlsxRecordLoader::TSheetState {
    TWorkbook& Workbook;
    TSheet& Sheet;
    TCellList& Cells;
    int32_t LastRow = -1;
    int32_t XFCount = 0;
    bool Dates1904 = false;
    // The value text of the cell being read; its room is kept from cell to cell.
    std::u16string Value;
    // The formulas of the sheetData, made at its first f element.
    std::unique_ptr<TXlsxSheetFormulas> Formulas;
    // The cells of the row being read; flushed before the list is asked.
    TRowCellsInOrder Row{Cells};
};

void TXlsxRecordLoader::ReadSheet(TWorkbook& workbook, int32_t index, const std::u16string& relId)
{
    TWorkbookGlobals* globals = workbook.Globals.get();
    if (Trim(relId).empty()) {
        ReportInvalidValue(u"The sheet \"" + globals->GetSheetName(index) + u"\" names no part; it is read empty.");
        auto sheet = std::make_unique<TWorkSheet>(globals, false, false, NewSheetGuid());
        workbook.Sheets->Add(std::move(sheet));
        return;
    }
    reader_.OpenMainRelatedPartById(std::u16string(Trim(relId)), {}, true);
    const std::u16string partName = reader_.CurrentPartName();
    TSheet* loaded = nullptr;
    bool added = false;
    TSheet* withObjects = nullptr;
    while (reader_.NextTag()) {
        while (!reader_.Eof() && !reader_.IsEndTag()) {
            if (added) {
                reader_.SkipElement();
                continue;
            }
            std::unique_ptr<TSheet> sheet;
            bool keepWhole = false;
            switch (reader_.TagToken()) {
            case xn::worksheet:
                sheet = std::make_unique<TWorkSheet>(globals, false, false, NewSheetGuid());
                break;
            case xn::chartsheet:
                sheet = std::make_unique<TZvChart>(globals, false, false, NewSheetGuid());
                sheet->EnsureRequiredRecords();
                break;
            case xn::dialogsheet:
                sheet = std::make_unique<TWorkSheet>(globals, false, false, NewSheetGuid());
                sheet->SheetGlobals->WsBool.Dialog = true;
                // No worksheet for its columns: a new default width leaves
                // the column ranges as they are.
                sheet->ColInfo->IsWorksheet = false;
                sheet->ColInfo->IsDialog = true;
                break;
            default:
                if (reader_.GetLocalName() == u"macrosheet" ||
                    StrEndsWith(reader_.GetNamespaceURI(), u"/office/excel/2006/main")) {
                    sheet = std::make_unique<TMacroSheet>(globals, false, false, NewSheetGuid());
                } else {
                    sheet = std::make_unique<TZvUnsupportedSheet>(globals, false, false, NewSheetGuid());
                    keepWhole = true;
                }
                break;
            }
            TSheet* s = sheet.get();
            workbook.Sheets->Add(std::move(sheet));
            added = true;
            loaded = s;
            // The pivot tables first: the reader is back on the root after them.
            ReadXlsxSheetPivotTables(reader_, *s, globals->PivotCaches);
            ReadXlsxSheetQueryTables(reader_, *s);
            if (keepWhole) {
                KeepSheetElement(*s);
            } else {
                ReadWorksheetElement(workbook, *s);
                withObjects = s;
            }
            if (StopAsked(virtualReader_))
                break;
        }
        if (reader_.Eof() || StopAsked(virtualReader_))
            break;
    }
    // Left at a stop: nothing more of the part is read.
    if (StopAsked(virtualReader_))
        withObjects = nullptr;
    // A missing part (reported) leaves the sheet empty, as a sheet without
    // relationship id is.
    if (!added)
        workbook.Sheets->Add(std::make_unique<TWorkSheet>(globals, false, false, NewSheetGuid()));
    // Once the sheet part is read whole: its drawings, VML and comments.
    if (withObjects)
        ReadSheetObjects(workbook, *withObjects);
    reader_.ClosePart();
    // A chart sheet's charts may have come with its drawing already.
    if (loaded && !partName.empty() && !StopAsked(virtualReader_) &&
        !(loaded->IsChart() && loaded->ChartDef && loaded->ChartDef->Count() > 0))
        ReadSheetCharts(workbook, *loaded);
}

void TXlsxRecordLoader::ReadSheetCharts(TWorkbook& workbook, TSheet& sheet)
{
    if (reader_.Package())
        ReadXlsxSheetCharts(*reader_.Package(), workbook, sheet, workbook.Sheets->Count(), reader_.FileName(),
                            (options_.ErrorActions & ErrorActionInvalidChartFormula) != 0 && !options_.RecoveryMode,
                            &chartPictureParts_);
}

void TXlsxRecordLoader::ReadWorksheetElement(TWorkbook& workbook, TSheet& sheet)
{
    const std::u16string raw(reader_.GetRawTagName());
    // What a sheet without pageSetup prints with; a chart sheet keeps the
    // landscape page it prints on by default.
    TSetupRecord& setup = *sheet.PageSetup->Setup;
    setup.SetPaperSize(1);
    setup.SetPrintXResolution(600);
    setup.SetPrintYResolution(600);
    if (sheet.IsChart())
        setup.SetLandscape(true);
    reader_.PushFileFormat(TExcelFileFormat::v2013);
    if (reader_.IsEmptyElement()) {
        reader_.PopFileFormat();
        reader_.NextTag();
        return;
    }
    if (!reader_.NextTag()) {
        reader_.PopFileFormat();
        RaiseInvalidSheet();
    }
    sheetDrawings_ = std::make_unique<TXlsxLegacyInfo>();
    TSheetState state{workbook, sheet, *sheet.Cells, -1, 0, false, {}, {}};
    state.XFCount = workbook.Globals->CellXFs.Count();
    state.Dates1904 = workbook.Globals->Date1904;
    // Every validation element of the sheet cuts the rules read before it.
    TXlsxSheetValidations validations;
    while (!reader_.AtEndTagPopFormat(raw)) {
        switch (reader_.TagToken()) {
        case xn::sheetData: {
            // In virtual mode the cells go to the reader.
            TVirtualCellsScope toReader(&state.Cells, virtualReader_);
            ReadSheetData(state);
            if (StopAsked(virtualReader_)) {
                reader_.PopFileFormat();
                return;
            }
            break;
        }
        case xn::sheetPr: ReadSheetPr(sheet); break;
        case xn::picture: ReadBackgroundPicture(sheet); break;
        case xn::sheetFormatPr: ReadSheetFormatPr(*workbook.Globals, sheet); break;
        case xn::sheetViews: ReadSheetViews(sheet); break;
        case xn::cols: ReadCols(sheet); break;
        case xn::mergeCells: ReadMergeCells(sheet); break;
        case xn::autoFilter: ReadSheetAutoFilter(workbook, sheet); break;
        case xn::hyperlinks: ReadHyperlinks(sheet); break;
        case xn::conditionalFormatting:
            TXlsxConditionalFormatReader(reader_, workbook, [this] { return ReadDxf(); })
                .ReadConditionalFormatting(sheet, false);
            break;
        case xn::extLst:
            // An empty list is kept whole, as it stood.
            if (reader_.IsEmptyElement()) {
                sheet.OtherRecords->Add(TFutureStorageRecord::Create(reader_.ReadOuterXml()));
                break;
            }
            TXlsxConditionalFormatReader(reader_, workbook, [this] { return ReadDxf(); })
                .ReadSheetExtLst(sheet, [this, &workbook, &sheet, &validations] {
                    if (reader_.GetLocalName() == u"ext" &&
                        StrEquals(reader_.GetAttribute(u"uri"), DvExtensionUri, scOrdinalIgnoreCase)) {
                        FormulaBook(workbook);
                        ReadXlsxDvExtension(reader_, sheet, DvParseContextFor(formulaBook_, workbook, sheet),
                                            validations);
                    } else {
                        ReadOtherSheetExtension(reader_, sheet);
                    }
                });
            break;
        case xn::dataValidations:
            // The workbook's own book: the rules' names and sheets are
            // the workbook's, and follow its later edits.
            FormulaBook(workbook);
            validations.Read(reader_, sheet, DvParseContextFor(formulaBook_, workbook, sheet), false);
            break;
        case xn::tableParts:
            TXlsxTableReader(reader_, workbook, FormulaBook(workbook), TableReferences())
                .ReadTableParts(sheet, workbook.Sheets->Count());
            break;
        case xn::controls:
        case xn::oleObjects:
            if (sheetDrawings_)
                ReadXlsxControlList(reader_, sheetDrawings_->Controls);
            else
                reader_.SkipElement();
            break;
        case xn::rowBreaks: ReadBreaks(sheet, true); break;
        case xn::colBreaks: ReadBreaks(sheet, false); break;
        case xn::printOptions: ReadPrintOptions(sheet); break;
        case xn::pageMargins: ReadPageMargins(*sheet.PageSetup, u"left", u"right", u"top", u"bottom"); break;
        case xn::pageSetup: ReadPageSetup(*sheet.PageSetup); break;
        case xn::headerFooter: ReadHeaderFooter(*sheet.PageSetup); break;
        case xn::sheetProtection: ReadSheetProtection(sheet); break;
        case xn::protectedRanges: ReadProtectedRanges(sheet); break;
        case xn::drawing:
        case xn::legacyDrawing:
        case xn::legacyDrawingHF:
            NoteSheetDrawing();
            KeepSheetElement(sheet);
            break;
        case xn::cellWatches:
        case xn::customProperties:
        case xn::customSheetViews:
        case xn::dataConsolidate:
        case xn::dimension:
        case xn::ignoredErrors:
        case xn::phoneticPr:
        case xn::scenarios:
        case xn::sheetCalcPr:
        case xn::smartTags:
        case xn::sortState:
        case xn::webPublishItems:
            reader_.SkipElement();
            break;
        default:
            KeepSheetElement(sheet);
            break;
        }
    }
    validations.Finish();
}

void TXlsxRecordLoader::ReadSheetData(TSheetState& state)
{
    state.LastRow = -1;
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    while (!reader_.AtEndTag(raw)) {
        if (reader_.Eof())
            RaiseInvalidSheet();
        if (reader_.GetLocalName() == u"row")
            ReadRow(state);
        else
            reader_.SkipElement();
        if (StopAsked(virtualReader_))
            break;
    }
    state.Row.Flush();
}

void TXlsxRecordLoader::ReadRow(TSheetState& state)
{
    const std::u16string_view rText = reader_.GetAttribute(u"r");
    int64_t r = int64_t{state.LastRow} + 2;
    // A row number that does not read, or lies outside the sheet, takes the
    // place after the previous row; past the last row there is none left.
    if (int64_t given = 0; !rText.empty() && !(TryParseInt64(rText, given) && given >= 1 && given - 1 <= MaxRow())) {
        const std::u16string where = r - 1 > MaxRow() ? u"the row is left out" : u"it is read as row " + IntToStr(r);
        ReportInvalidValue(u"The row number \"" + ClipQuotedText(rText) + u"\" does not read: " + where + u".",
                           options_.FileName);
    } else if (!rText.empty()) {
        r = given;
    } else if (r - 1 > MaxRow()) {
        ReportInvalidValue(u"A row past the last row of the sheet is left out.", options_.FileName);
    }
    if (r - 1 > MaxRow()) {
        reader_.SkipElement();
        return;
    }
    const int32_t row = static_cast<int32_t>(r - 1);
    state.LastRow = row;

    const bool customFormat = reader_.GetAttributeAsBool(u"customFormat", false);
    const int32_t s = reader_.GetAttributeAsInt(u"s", 0);
    const double ht = reader_.GetAttributeAsDouble(u"ht", state.Sheet.GetDefRowHeight() / 20.0);
    double twips = std::nearbyint(ht * 20);
    if (!(twips >= 0))
        twips = 0;
    const int32_t height = static_cast<int32_t>(std::min<double>(twips, GetMaxRowHeight()));
    const bool formatted = customFormat && s >= 0 && s <= GetMaxRowXF() && s < state.XFCount;
    TRecordPtr<TRowRecord> record = TRowRecord::CreateFromValues(
        formatted ? s : 0, formatted, height, reader_.GetAttributeAsBool(u"customHeight", false),
        reader_.GetAttributeAsBool(u"collapsed", false), reader_.GetAttributeAsBool(u"hidden", false),
        std::clamp(reader_.GetAttributeAsInt(u"outlineLevel", 0), 0, 7), reader_.GetAttributeAsBool(u"ph", false),
        reader_.GetAttributeAsBool(u"thickTop", false), reader_.GetAttributeAsBool(u"thickBot", false));
    // A row given twice keeps its first record; the cells of both go to it.
    state.Row.Flush();
    state.Cells.AddRow(row, std::move(record));

    const std::u16string rawRow(reader_.GetRawTagName());
    if (reader_.IsEmptyElement()) {
        reader_.NextTag();
        return;
    }
    int32_t lastCol = -1;
    // Cells read the long way leave the reader on their end tag, so the
    // plain ones after them are taken straight from the characters again.
    bool onNextTag = false;
    for (;;) {
        if (!onNextTag) {
            ReadPlainCells(state, row, lastCol);
            if (StopAsked(virtualReader_) || !reader_.NextTag())
                return;
        }
        onNextTag = false;
        if (reader_.AtEndTag(rawRow))
            return;
        if (reader_.GetSingleLetterName() != u'c') {
            // Not attached to the ROW record, which a repeated row may
            // have replaced: kept with the sheet.
            KeepSheetElement(state.Sheet);
            onNextTag = true;
            continue;
        }
        const std::u16string_view ref = Trim(reader_.GetAttribute(u"r"));
        int32_t col = ref.empty() ? lastCol + 1 : ColumnOfCellReference(ref);
        // A reference that does not read takes the place after the previous
        // cell; past the last column there is none left.
        if (col < 0 || col > MaxColumn()) {
            col = lastCol + 1;
            const std::u16string cell = col > MaxColumn() ? u"" : CellName(row, col);
            const std::u16string what =
                ref.empty() ? u"A cell past the last column of row " + IntToStr(int64_t{row} + 1)
                            : u"The cell reference \"" + ClipQuotedText(ref) + u"\" does not read";
            ReportInvalidValue(what + (cell.empty() ? u": the cell is left out." : u": it is read as " + cell + u"."),
                               options_.FileName);
            if (cell.empty()) {
                reader_.SkipElement();
                onNextTag = true;
                continue;
            }
        }
        lastCol = col;
        ReadCell(state, row, col);
        if (StopAsked(virtualReader_))
            return;
    }
}

void TXlsxRecordLoader::ReadPlainCells(TSheetState& state, int32_t row, int32_t& lastCol)
{
    TXmlReader* xml = reader_.Xml();
    if (!xml || reader_.Eof())
        return;
    TPlainCell cell;
    for (;;) {
        const std::u16string_view ahead = xml->BufferedAhead();
        if (!ScanPlainCell(ahead, cell))
            return;
        const int32_t type = CellTypeOf(cell.Type);
        if (type == 'i')
            return;
        const std::u16string_view ref = Trim(cell.Ref);
        const int32_t col = ref.empty() ? lastCol + 1 : ColumnOfCellReference(ref);
        // Out of the sheet: the long way reports it.
        if (col < 0 || col > MaxColumn())
            return;
        lastCol = col;
        // The value's text stays in the reader's buffer while it is stored.
        StoreCellValue(state, row, col, CellXF(state, cell.Style), type, cell.HasValue, cell.Value, nullptr);
        xml->SkipBuffered(cell.Length);
        if (StopAsked(virtualReader_))
            return;
    }
}

int32_t TXlsxRecordLoader::CellXF(const TSheetState& state, int32_t xf)
{
    // An index past the list, or past what a cell entry holds, would be cut
    // to 16 bits and name another format.
    return xf < 0 || xf >= state.XFCount || xf > 0xFFFF ? 0 : xf;
}

void TXlsxRecordLoader::ReadCell(TSheetState& state, int32_t row, int32_t col)
{
    const int32_t xf = CellXF(state, reader_.GetAttributeAsInt(u"s", 0));
    int32_t type = CellTypeOf(reader_.GetAttribute(u"t"));
    // The reader stays on the cell's end tag (or on an empty cell).
    if (reader_.IsEmptyElement()) {
        state.Row.Add(TCell::CreateBlank(col, xf), row);
        return;
    }
    const std::u16string raw(reader_.GetRawTagName());
    if (!reader_.NextTag())
        RaiseInvalidSheet();
    std::u16string& value = state.Value;
    value.clear();
    bool hasValue = false;
    TRecordPtr<TFormulaRecord> formula;
    TxSSTRecord inlineText;
    bool hasInline = false;
    while (!reader_.OnEndTag(raw)) {
        if (reader_.Eof())
            RaiseInvalidSheet();
        const std::u16string_view local = reader_.GetLocalName();
        if (local == u"v") {
            value.assign(reader_.ReadValueView());
            hasValue = true;
        } else if (local == u"f") {
            formula = SheetFormulas(state).ReadFormula(reader_, row, col);
        } else if (local == u"is") {
            inlineText = ReadXlsxRichText(reader_);
            hasInline = true;
        } else {
            reader_.SkipElement();
        }
    }
    if (formula) {
        if (hasInline && (!hasValue || type == 'i')) {  // a text result written inline
            value = inlineText.Text;
            hasValue = true;
            type = 'S';
        } else if (type == 'i') {
            type = 'S';
        } else if (type == 's' && hasValue) {
            // Some writers keep a text result in the shared strings.
            hasValue = SharedStringText(state, value);
            type = 'S';
        }
        PlaceFormulaCell(state, row, col, xf, std::move(formula), hasValue, type);
        return;
    }
    StoreCellValue(state, row, col, xf, type, hasValue, value, &inlineText);
}

bool TXlsxRecordLoader::SharedStringText(TSheetState& state, std::u16string& value)
{
    int64_t index = -1;
    const TSST& sst = state.Workbook.Globals->SST;
    if (!TryParseInt64(value, index) || index < 0 || index >= sst.IndexCount()) {
        ReportInvalidValue(u"The formula result names the shared string \"" + ClipQuotedText(value) +
                               u"\", which the workbook lacks: the result is left empty.",
                           options_.FileName);
        value.clear();
        return false;
    }
    value = state.Workbook.Globals->SST.GetAndAddRef(index)->Text();
    return true;
}

int32_t TXlsxRecordLoader::CellTypeOf(std::u16string_view t)
{
    // "n" and "s" are the types of nearly every cell: told apart without
    // hashing the name.
    if (t == u"s")
        return 's';
    if (t.empty() || t == u"n")
        return 0;  // a number
    switch (XmlNameToken(t)) {
    case xn::b: return 'b';
    case xn::d: return 'd';
    case xn::e: return 'e';
    case xn::s: return 's';
    case xn::str: return 'S';
    case xn::inlineStr: return 'i';
    default: return 0;
    }
}

void TXlsxRecordLoader::StoreCellValue(TSheetState& state, int32_t row, int32_t col, int32_t xf, int32_t type,
                                       bool hasValue, std::u16string_view value, const TxSSTRecord* inlineText)
{
    if (hasValue && state.Formulas) {
        if (state.Formulas->MayHoldFollowers())
            state.Row.Flush();
        if (state.Formulas->TakeValueOverFollower(state.Cells, row, col, xf, value, type, state.Dates1904))
            return;
    }
    TRecordPtr<TBaseRowColRecord> record;
    if ((!hasValue || value.empty()) && type != 'i') {
        state.Row.Add(TCell::CreateBlank(col, xf), row);
        return;
    }
    // A value that is no value of its kind costs only its cell: the cell
    // keeps the text.
    switch (type) {
    case 'b': {
        bool truth = false;
        if (!TryParseXmlBoolean(value, truth)) {
            record = KeptAsText(type, value, row, col);
            break;
        }
        record = TRecordPtr<TBaseRowColRecord>(TBoolErrRecord::CreateFromBoolean(truth).release());
        break;
    }
    case 'd': {
        // A date, or a duration.
        double serial;
        if (!TryXlsxDateValue(value, state.Dates1904, serial)) {
            record = KeptAsText(type, value, row, col);
            break;
        }
        record = NumberRecord(serial);
        break;
    }
    case 'e': {
        TZvFormulaErrorValue code{};
        if (!TryXlsxErrorValue(value, code)) {
            record = KeptAsText(type, value, row, col);
            break;
        }
        record = TRecordPtr<TBaseRowColRecord>(TBoolErrRecord::CreateFromError(static_cast<int32_t>(code)).release());
        break;
    }
    case 's': {
        // A string the workbook lacks costs only the cell: it stays empty,
        // with its format, as a formula's result does.
        int64_t index = -1;
        TSST& sst = state.Workbook.Globals->SST;
        if (!TryParseInt64(value, index) || index < 0 || index >= sst.IndexCount()) {
            ReportInvalidValue(u"The cell " + CellName(row, col) + u" names the shared string \"" +
                                   ClipQuotedText(value) + u"\", which the workbook lacks: the cell is left empty.",
                               options_.FileName);
            state.Row.Add(TCell::CreateBlank(col, xf), row);
            return;
        }
        state.Row.Add(TCell::Create(col, xf, sst.GetAndAddRef(index)), row);
        return;
    }
    case 'i': {
        std::vector<uint8_t> runBytes;
        TWorkbookGlobals& globals = *state.Workbook.Globals;
        const TxSSTRecord empty;
        const TxSSTRecord& text = inlineText ? *inlineText : empty;
        SharedStringRuns(globals, text, runBytes);
        state.Row.Add(TCell::Create(col, xf, globals.SST.AddString(text.Text, runBytes)), row);
        return;
    }
    case 'S':
        record = MakeRecord<TxLabelRecord>(std::u16string(value));
        break;
    default: {
        double number = 0;
        if (!TryParseNumber(value, number)) {
            record = KeptAsText(type, value, row, col);
            break;
        }
        state.Row.Add(NumberCell(col, xf, number), row);
        return;
    }
    }
    state.Row.Add(TCell::Create(col, xf, std::move(record)), row);
}

TRecordPtr<TBaseRowColRecord> TXlsxRecordLoader::KeptAsText(int32_t type, std::u16string_view value, int32_t row,
                                                            int32_t col) const
{
    ReportXlsxValueKeptAsText(type, value, row, col, false, options_.FileName);
    return MakeRecord<TxLabelRecord>(std::u16string(value));
}

TXlsxSheetFormulas& TXlsxRecordLoader::SheetFormulas(TSheetState& state)
{
    if (!state.Formulas) {
        state.Formulas = std::make_unique<TXlsxSheetFormulas>(FormulaBook(state.Workbook), state.Workbook.Sheets->Count(),
                                                              dynamic_cast<TMacroSheet*>(&state.Sheet) != nullptr,
                                                              expandedFormulaCells_);
        state.Formulas->SetFileName(options_.FileName);
        state.Formulas->SetTableReferences(&TableReferences());
    }
    return *state.Formulas;
}

void TXlsxRecordLoader::PlaceFormulaCell(TSheetState& state, int32_t row, int32_t col, int32_t xf,
                                         TRecordPtr<TFormulaRecord> formula, bool hasValue, int32_t type)
{
    state.Formulas->SetResult(*formula, state.Value, hasValue, type, state.Dates1904, row, col);
    state.Row.Add(TCell::Create(col, xf, TRecordPtr<TBaseRowColRecord>(formula.release())), row);
    // Spreading the formula asks the list for its cell.
    if (state.Formulas->SpansLast()) {
        state.Row.Flush();
        state.Formulas->ExpandLast(state.Cells, row, col, xf);
    }
}

} // namespace zv
