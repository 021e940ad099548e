#include "openxml/XlsxRecordLoader.h"
#include "openxml/XlsxSheetExtensions.h"
#include "openxml/XlsxTableStyles.h"
#include "openxml/XlsxTables.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/QuotedText.h"
#include "core/DateSerial.h"
#include "core/DateTimeParser.h"
#include "core/DefinedNameSyntax.h"
#include "core/ExcelGradient.h"
#include "core/NumberConversions.h"
#include "core/SheetLimits.h"
#include "core/StrUtils.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "core/FontMetrics.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaRecord.h"
#include "model/RecordText.h"
#include "model/CellList.h"
#include "model/DXFRecord.h"
#include "model/RkNumber.h"
#include "model/SST.h"
#include "model/Sheet.h"
#include "model/WorkbookGlobals.h"
#include "openxml/FutureStorage.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxConditionalFormats.h"
#include "openxml/XlsxCellFormulas.h"
#include "openxml/XlsxCharts.h"
#include "openxml/XlsxDataValidations.h"
#include "openxml/XlsxDocumentProperties.h"
#include "openxml/XlsxPackageParts.h"
#include "openxml/XlsxPlainCells.h"
#include "openxml/XlsxRichText.h"
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XlsxThemeReader.h"
#include "openxml/XmlNames.h"
#include "openxml/XmlChildren.h"
#include "platform/Exception.h"

namespace zv {

TRecordPtr<TBaseRecord> TxLabelRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TxLabelRecord(*this)); }


namespace {

[[noreturn]] void RaiseInvalid() { RaiseXlsAdapterError(XlsErr::InvalidFile); }

// The children loop of an element: false when the element is empty (it has
// been passed) or the part ended.
std::u16string_view Trim(std::u16string_view text)
{
    while (!text.empty() && CharIsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && CharIsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Plain number texts (digits, point, exponent, minus) convert without the
// general parser; anything else, and any text that does not convert
// whole, goes through it and its errors.
double ParseNumber(std::u16string_view text)
{
    double value = 0;
    if (TryParseShortDecimal(text, value))
        return value;
    char buffer[64];
    if (text.empty() || text.size() >= sizeof buffer)
        return StrToFloatInvariant(text);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'e' || c == u'E' || (c == u'+' && i > 0)))
            return StrToFloatInvariant(text);
        buffer[i] = static_cast<char>(c);
    }
    const auto [end, error] = std::from_chars(buffer, buffer + text.size(), value);
    if (error != std::errc() || end != buffer + text.size())
        return StrToFloatInvariant(text);
    return value;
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

// Leading column letters of a cell reference ("$" skipped); -1 without.
int32_t ColumnOfReference(std::u16string_view r)
{
    int64_t col = 0;
    int32_t letters = 0;
    for (char16_t c : r) {
        if (c == u'$')
            continue;
        char16_t u = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
        if (u < u'A' || u > u'Z')
            break;
        if (++letters > MaxColumnLetters())
            return -1;
        col = col * 26 + (u - u'A' + 1);
    }
    if (letters == 0 || col - 1 > MaxColumn())
        return -1;
    return static_cast<int32_t>(col - 1);
}

int32_t PatternFromName(std::u16string_view name)
{
    switch (XmlNameToken(name)) {
    case xn::solid: return 2;
    case xn::mediumGray: return 3;
    case xn::darkGray: return 4;
    case xn::lightGray: return 5;
    case xn::darkHorizontal: return 6;
    case xn::darkVertical: return 7;
    case xn::darkDown: return 8;
    case xn::darkUp: return 9;
    case xn::darkGrid: return 10;
    case xn::darkTrellis: return 11;
    case xn::lightHorizontal: return 12;
    case xn::lightVertical: return 13;
    case xn::lightDown: return 14;
    case xn::lightUp: return 15;
    case xn::lightGrid: return 16;
    case xn::lightTrellis: return 17;
    case xn::gray125: return 18;
    case xn::gray0625: return 19;
    default: return 1;
    }
}

int32_t BorderStyleFromName(std::u16string_view name)
{
    switch (XmlNameToken(name)) {
    case xn::thin: return 1;
    case xn::medium: return 2;
    case xn::dashed: return 3;
    case xn::dotted: return 4;
    case xn::thick: return 5;
    case xn::double_: return 6;
    case xn::hair: return 7;
    case xn::mediumDashed: return 8;
    case xn::dashDot: return 9;
    case xn::mediumDashDot: return 10;
    case xn::dashDotDot: return 11;
    case xn::mediumDashDotDot: return 12;
    case xn::slantDashDot: return 13;
    default: return 0;
    }
}

int32_t PaneFromXlsxName(std::u16string_view name)
{
    switch (XmlNameToken(name)) {
    case xn::bottomRight: return 0;
    case xn::topRight: return 1;
    case xn::bottomLeft: return 2;
    default: return 3;
    }
}

void PutWord(std::vector<uint8_t>& body, size_t at, int32_t value)
{
    body[at] = static_cast<uint8_t>(value);
    body[at + 1] = static_cast<uint8_t>(value >> 8);
}

int32_t ClampWord(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 0xFFFF)); }

// The codes of the horizontal and vertical alignments; -1 for an absent or
// unknown name, which leaves the default.
int HAlignmentCode(int32_t token)
{
    switch (token) {
    case xn::general: return 0;
    case xn::left: return 1;
    case xn::center: return 2;
    case xn::right: return 3;
    case xn::fill: return 4;
    case xn::justify: return 5;
    case xn::centerContinuous: return 6;
    case xn::distributed: return 7;
    default: return -1;
    }
}

int VAlignmentCode(int32_t token)
{
    switch (token) {
    case xn::top: return 0;
    case xn::center: return 1;
    case xn::bottom: return 2;
    case xn::justify: return 3;
    case xn::distributed: return 4;
    default: return -1;
    }
}

template <class T>
void SetAlignment(T& field, int code)
{
    if (code >= 0)
        field = static_cast<T>(code);
}

} // namespace

// --- Loader -----------------------------------------------------------------------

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
};

TXlsxRecordLoader::TXlsxRecordLoader(TOpenXmlReader& reader, TXlsxLoadOptions options)
    : reader_(reader), options_(std::move(options))
{
}

TXlsxRecordLoader::~TXlsxRecordLoader() = default;

void TXlsxRecordLoader::ReadTheme(TWorkbook& workbook)
{
    auto record = std::make_shared<TThemeRecord>();
    LoadXlsxTheme(reader_, *record);
    workbook.Globals->ThemeData = std::move(record);
}

void TXlsxRecordLoader::ReadDocumentProperties(TWorkbook& workbook)
{
    if (workbook.FileProps)
        LoadXlsxDocumentProperties(reader_, *workbook.FileProps);
}

void TXlsxRecordLoader::ReadCustomParts(TWorkbook& workbook)
{
    LoadXlsxCustomParts(reader_, *workbook.Globals, workbook.Globals->Package);
}

void TXlsxRecordLoader::ReadConnections(TWorkbook& workbook) { LoadXlsxConnections(reader_, *workbook.Globals); }
void TXlsxRecordLoader::ReadXmlMaps(TWorkbook& workbook) { LoadXlsxXmlMaps(reader_, workbook.Globals->Package); }

void TXlsxRecordLoader::ReadVbaProject(TWorkbook& workbook)
{
    LoadXlsxVbaProject(reader_, *workbook.Globals, workbook.Globals->Package);
}

void TXlsxRecordLoader::KeepGlobalsElement(TWorkbookGlobals& globals)
{
    globals.OtherRecords.Add(TFutureStorageRecord::Create(reader_.ReadOuterXml()));
}

void TXlsxRecordLoader::KeepSheetElement(TSheet& sheet)
{
    sheet.OtherRecords->Add(TFutureStorageRecord::Create(reader_.ReadOuterXml()));
}

// --- Workbook part -------------------------------------------------------------------

void TXlsxRecordLoader::ReadWorkbookPart(TWorkbook& workbook, bool& macroEnabled)
{
    bool isTemplate = false;
    reader_.OpenMainPart(macroEnabled, isTemplate);
    TWorkbookGlobals& globals = *workbook.Globals;
    globals.IsTemplate = isTemplate;
    while (reader_.NextTag()) {
        if (reader_.IsEndTag())
            continue;
        if (reader_.TagToken() == xn::workbook)
            ReadWorkbook(globals);
        else
            reader_.SkipElement();
        if (reader_.Eof())
            break;
        if (!reader_.IsEndTag() && reader_.TagToken() == xn::workbook)
            ReadWorkbook(globals);
    }
    reader_.ClosePart();
}

void TXlsxRecordLoader::ReadWorkbook(TWorkbookGlobals& globals)
{
    // A workbook without workbookPr has its attributes' defaults, which are
    // not those of a binary file without the records.
    globals.SetCompressPictures(true);
    globals.SetCheckCompatibility(false);
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    while (!reader_.AtEndTag(raw)) {
        switch (reader_.TagToken()) {
        case xn::sheets: ReadSheets(globals); break;
        case xn::bookViews: ReadBookViews(globals); break;
        case xn::workbookPr: ReadWorkbookPr(globals); break;
        case xn::calcPr: ReadCalcPr(globals); break;
        case xn::definedNames: ReadDefinedNamesElement(globals); break;
        case xn::externalReferences: {
            const std::u16string refs(reader_.GetRawTagName());
            if (!EnterChildren(reader_))
                break;
            while (!reader_.AtEndTag(refs)) {
                if (reader_.TagToken() == xn::externalReference)
                    externalLinkIds_.emplace_back(reader_.GetRelAttribute(u"id"));
                reader_.SkipElement();
            }
            break;
        }
        case xn::pivotCaches: ReadXlsxPivotCaches(reader_, globals.PivotCaches, false); break;
        case xn::fileVersion:
            // The version that saved the file, as a binary file's BOF says it.
            globals.SetBOF(TBOFRecord::CreateGlobalsBof(reader_.GetAttributeAsInt(u"lastEdited", 4),
                                                        reader_.GetAttributeAsInt(u"rupBuild", -1)));
            reader_.SkipElement();
            break;
        case xn::extLst: {
            // Kept whole; the pivot caches of its extensions are read from the kept text.
            std::u16string xml = reader_.ReadOuterXml();
            ReadXlsxExtensionPivotCaches(reader_, xml, globals);
            globals.OtherRecords.Add(TFutureStorageRecord::Create(std::move(xml)));
            break;
        }
        case xn::fileSharing:
            ReadFileSharing(globals);
            break;
        case xn::workbookProtection:
            ReadWorkbookProtection(globals);
            break;
        default:
            reader_.SkipElement();
            break;
        }
    }
}

void TXlsxRecordLoader::ReadSheets(TWorkbookGlobals& globals)
{
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    while (!reader_.AtEndTag(raw)) {
        if (reader_.TagToken() != xn::sheet) {
            reader_.SkipElement();
            continue;
        }
        int32_t visibility = 0;
        switch (XmlNameToken(reader_.GetAttribute(u"state"))) {
        case xn::hidden: visibility = 1; break;
        case xn::veryHidden: visibility = 2; break;
        default: break;
        }
        const int64_t sheetId = ParseInt64WithCulture(reader_.GetAttribute(u"sheetId"));
        if (sheetId < 0 || sheetId > UINT32_MAX)
            RaiseInvalid();
        TRecordPtr<TBoundSheetRecord> record =
            TBoundSheetRecord::CreateFromName(visibility, reader_.GetAttribute(u"name"), 0);
        record->RelId = std::u16string(reader_.GetRelAttribute(u"id"));
        globals.AddBoundSheet(static_cast<uint32_t>(sheetId), std::move(record));
        reader_.SkipElement();
    }
}

void TXlsxRecordLoader::ReadBookViews(TWorkbookGlobals& globals)
{
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    while (!reader_.AtEndTag(raw)) {
        if (reader_.TagToken() != xn::workbookView) {
            reader_.SkipElement();
            continue;
        }
        TRecordPtr<TWindow1Record> w = TWindow1Record::CreateDefault();
        w->SetActiveSheet(reader_.GetAttributeAsInt(u"activeTab", 0));
        w->SetFirstTab(reader_.GetAttributeAsInt(u"firstSheet", 0));
        w->SetWord(0, static_cast<uint16_t>(reader_.GetAttributeAsInt(u"xWindow", 0)));
        w->SetWord(2, static_cast<uint16_t>(reader_.GetAttributeAsInt(u"yWindow", 0)));
        w->SetWord(4, static_cast<uint16_t>(reader_.GetAttributeAsInt(u"windowWidth", 0)));
        w->SetWord(6, static_cast<uint16_t>(reader_.GetAttributeAsInt(u"windowHeight", 0)));
        w->SetWord(16, static_cast<uint16_t>(reader_.GetAttributeAsInt(u"tabRatio", 600)));
        int32_t options = 0;
        if (reader_.GetAttributeAsBool(u"minimized", false))
            options |= 0x02;
        if (reader_.GetAttributeAsBool(u"showHorizontalScroll", true))
            options |= 0x08;
        if (reader_.GetAttributeAsBool(u"showVerticalScroll", true))
            options |= 0x10;
        if (reader_.GetAttributeAsBool(u"showSheetTabs", true))
            options |= 0x20;
        if (!reader_.GetAttributeAsBool(u"autoFilterDateGrouping", true))
            options |= 0x40;
        switch (XmlNameToken(reader_.GetAttribute(u"visibility"))) {
        case xn::hidden: options |= 0x01; break;
        case xn::veryHidden: options |= 0x04; break;
        default: break;
        }
        w->SetOptions(options);
        globals.AddWindow1(std::move(w));
        reader_.SkipElement();
    }
}

void TXlsxRecordLoader::ReadWorkbookPr(TWorkbookGlobals& globals)
{
    globals.Date1904 = reader_.GetAttributeAsBool(u"date1904", false);
    globals.Backup = reader_.GetAttributeAsBool(u"backupFile", false);
    globals.RefreshAll = reader_.GetAttributeAsBool(u"refreshAllConnections", false);
    globals.SetSaveExternalLinkValues(reader_.GetAttributeAsBool(u"saveExternalLinkValues", true));
    globals.SetCompressPictures(reader_.GetAttributeAsBool(u"autoCompressPictures", true));
    globals.SetCheckCompatibility(reader_.GetAttributeAsBool(u"checkCompatibility", false));
    globals.SetHideBordersOfUnselectedTables(!reader_.GetAttributeAsBool(u"showBorderUnselectedTables", true));
    switch (XmlNameToken(reader_.GetAttribute(u"showObjects"))) {
    case xn::none: globals.HideObj = 2; break;
    case xn::placeholders: globals.HideObj = 1; break;
    default: globals.HideObj = 0; break;
    }
    switch (XmlNameToken(reader_.GetAttribute(u"updateLinks"))) {
    case xn::always: globals.SetUpdateLinks(2); break;
    case xn::never: globals.SetUpdateLinks(1); break;
    default: globals.SetUpdateLinks(0); break;
    }
    const std::u16string_view codeName = reader_.GetAttribute(u"codeName");
    globals.XlsxCodeName = std::u16string(codeName);
    globals.SetCodeName(codeName);
    ReadBookExt(globals);
    reader_.SkipElement();
}

void TXlsxRecordLoader::ReadCalcPr(TWorkbookGlobals& globals)
{
    // The calculation settings as the binary records hold them.
    auto record = [](int32_t id, std::vector<uint8_t> body) { return MakeRecord<TxBaseRecord>(id, std::move(body)); };
    auto word = [](int32_t v) { return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; };
    const int64_t calcId = reader_.GetAttributeAsInt64(u"calcId", 0);
    if (calcId != 0)
        globals.RecalcId = TRecalcIdRecord::CreateWithId(static_cast<uint32_t>(calcId));
    switch (XmlNameToken(reader_.GetAttribute(u"calcMode"))) {
    case xn::autoNoTable: globals.CalcOptions.CalcMode = record(0x000D, word(0xFFFF)); break;
    case xn::manual: globals.CalcOptions.CalcMode = record(0x000D, word(0)); break;
    default: break;
    }
    globals.CalcOptions.Iteration = record(0x0011, word(reader_.GetAttributeAsBool(u"iterate", false) ? 1 : 0));
    globals.CalcOptions.CalcCount = record(0x000C, word(ClampWord(reader_.GetAttributeAsInt(u"iterateCount", 100))));
    {
        const double delta = reader_.GetAttributeAsDouble(u"iterateDelta", 0.001);
        std::vector<uint8_t> body(8);
        std::memcpy(body.data(), &delta, 8);
        globals.CalcOptions.Delta = record(0x0010, std::move(body));
    }
    globals.CalcOptions.SaveRecalc = record(0x005F, word(reader_.GetAttributeAsBool(u"calcOnSave", true) ? 1 : 0));
    globals.FullCalcOnLoad = reader_.GetAttributeAsBool(u"fullCalcOnLoad", false);
    globals.CalcOptions.SetRefMode(reader_.GetAttribute(u"refMode") == u"R1C1" ? 0 : 1);
    globals.PrecisionAsDisplayed = !reader_.GetAttributeAsBool(u"fullPrecision", true);
    if (reader_.GetAttributeAsBool(u"concurrentCalc", true))
        globals.SetCalcThreadCount(reader_.GetAttributeAsInt(u"concurrentManualCount", -1));
    else
        globals.SetCalcThreadCount(0);
    globals.SetForceFullCalculation(reader_.GetAttributeAsBool(u"forceFullCalc", false));
    switch (XmlNameToken(reader_.GetAttribute(u"calcMode"))) {
    case xn::manual: globals.CalcOptions.SetCalcMode(0); break;
    case xn::autoNoTable: globals.CalcOptions.SetCalcMode(2); break;
    default: globals.CalcOptions.SetCalcMode(1); break;
    }
    globals.CalcOptions.SetIterate(reader_.GetAttributeAsBool(u"iterate", false));
    globals.CalcOptions.SetIterationCount(reader_.GetAttributeAsInt(u"iterateCount", 100));
    globals.CalcOptions.SetMaxChange(reader_.GetAttributeAsDouble(u"iterateDelta", 0.001));
    reader_.SkipElement();
}

void TXlsxRecordLoader::ReadDefinedNamesElement(TWorkbookGlobals&)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::definedName) {
            reader_.SkipElement();
            return;
        }
        TXlsxDefinedName name;
        bool builtIn = false;
        name.Name = BuiltInNameToInternal(reader_.GetAttribute(u"name"), builtIn);
        int32_t options = 0;
        if (reader_.GetAttributeAsBool(u"hidden", false))
            options |= 0x0001;
        if (reader_.GetAttributeAsBool(u"function", false))
            options |= 0x0002;
        if (reader_.GetAttributeAsBool(u"vbProcedure", false))
            options |= 0x0004;
        if (reader_.GetAttributeAsBool(u"xlm", false))
            options |= 0x0008;
        if (builtIn)
            options |= 0x0020;
        options |= (reader_.GetAttributeAsInt(u"functionGroupId", 0) & 0x3F) << 6;
        if (reader_.GetAttributeAsBool(u"publishToServer", false))
            options |= 0x2000;
        if (reader_.GetAttributeAsBool(u"workbookParameter", false))
            options |= 0x4000;
        name.Options = options;
        name.LocalSheetId = reader_.GetAttributeAsInt(u"localSheetId", -1);
        name.Comment = std::u16string(reader_.GetAttribute(u"comment"));
        name.Formula = reader_.ReadValue();
        names_.push_back(std::move(name));
    });
}

// --- Styles ------------------------------------------------------------------------------

void TXlsxRecordLoader::ReadStyles(TWorkbook& workbook)
{
    reader_.OpenStylesPart();
    while (reader_.NextTag()) {
        while (!reader_.Eof() && !reader_.IsEndTag()) {
            if (reader_.TagToken() == xn::styleSheet)
                ReadStyleSheet(*workbook.Globals);
            else
                reader_.SkipElement();
        }
        if (reader_.Eof())
            break;
    }
    reader_.ClosePart();
}

void TXlsxRecordLoader::ReadStyleSheet(TWorkbookGlobals& globals)
{
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    while (!reader_.AtEndTag(raw)) {
        switch (reader_.TagToken()) {
        case xn::numFmts: ReadNumFmts(globals); break;
        case xn::fonts: ReadFonts(globals); break;
        case xn::fills: ReadFills(globals); break;
        case xn::borders: ReadBorders(globals); break;
        case xn::cellStyleXfs: ReadXfList(globals, true); break;
        case xn::cellXfs: ReadXfList(globals, false); break;
        case xn::cellStyles: ReadCellStyles(globals); break;
        case xn::colors: ReadColors(globals); break;
        case xn::dxfs: LoadDxfs(globals.DXFs); break;
        case xn::tableStyles: ReadXlsxTableStyles(reader_, globals.XlsxTableStyleList, 0); break;
        default: KeepGlobalsElement(globals); break;
        }
    }
}

void TXlsxRecordLoader::ReadNumFmts(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() == xn::numFmt) {
            const int32_t id = reader_.GetAttributeAsInt(u"numFmtId", -1);
            std::u16string code(reader_.GetAttribute(u"formatCode"));
            // Stored by id, sparsely: any id a file gives costs one entry.
            globals.Formats.SetFormat(TFormatRecord::Create(std::move(code), options_.FileName,
                                                            options_.RecoveryMode, id));
        }
        reader_.SkipElement();
    });
}

void TXlsxRecordLoader::ReadFonts(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::font) {
            reader_.SkipElement();
            return;
        }
        TZvFont font = TZvFont::CreateDefault();
        ReadXlsxFontProperties(reader_, font, nullptr);
        // Each font keeps its position (appended, not folded with an equal
        // one) and may be found by later additions, as a binary file's are.
        globals.Fonts.AddFontRecord(TFontRecord::CreateFromFont(font));
    });
}

void TXlsxRecordLoader::ReadFill(TOpenXmlReader& reader, TZvFillPattern& fill, TDxfFillOptions* given)
{
    fill = TZvFillPattern::CreateDefault();
    if (given)
        *given = TDxfFillOptions{};
    const std::u16string raw(reader.GetRawTagName());
    if (!EnterChildren(reader))
        return;
    while (!reader.AtEndTag(raw)) {
        const int32_t token = reader.TagToken();
        if (token == xn::patternFill) {
            if (given) {
                // A differential format's pattern is solid unless it says
                // otherwise; a later patternFill replaces what an earlier gave.
                fill.Pattern = TZvFillPattern::PatternSolid;
                *given = TDxfFillOptions{};
            }
            const std::u16string_view type = reader.GetAttribute(u"patternType");
            if (!type.empty()) {
                fill.Pattern = PatternFromName(type);
                if (given)
                    given->Pattern = true;
            }
            const std::u16string pf(reader.GetRawTagName());
            if (!EnterChildren(reader))
                continue;
            while (!reader.AtEndTag(pf)) {
                const int32_t c = reader.TagToken();
                if (c == xn::fgColor) {
                    fill.FgColor = ReadXlsxColor(reader, GetFillForegroundAutoKind(fill.Pattern));
                    if (given)
                        given->Foreground = true;
                } else if (c == xn::bgColor) {
                    fill.BgColor = ReadXlsxColor(reader, GetFillBackgroundAutoKind(fill.Pattern));
                    if (given)
                        given->Background = true;
                }
                reader.SkipElement();
            }
        } else if (token == xn::gradientFill) {
            std::shared_ptr<IExcelGradient> gradient;
            if (reader.GetAttribute(u"type") == u"path") {
                auto path = std::make_shared<TExcelRectangularGradient>();
                path->SetTop(reader.GetAttributeAsDouble(u"top", 0));
                path->SetLeft(reader.GetAttributeAsDouble(u"left", 0));
                path->SetBottom(reader.GetAttributeAsDouble(u"bottom", 0));
                path->SetRight(reader.GetAttributeAsDouble(u"right", 0));
                gradient = path;
            } else {
                auto linear = std::make_shared<TExcelLinearGradient>();
                linear->SetRotationAngle(reader.GetAttributeAsDouble(u"degree", 0));
                gradient = linear;
            }
            // The fill is given even when the gradient holds no stops: an
            // empty one attaches no gradient and leaves the pattern as it was.
            if (given)
                given->Pattern = true;
            const std::u16string gf(reader.GetRawTagName());
            if (!EnterChildren(reader))
                continue;
            TGradientStops stops;
            while (!reader.AtEndTag(gf)) {
                if (reader.TagToken() != xn::stop) {
                    reader.SkipElement();
                    continue;
                }
                if (stops.size() >= static_cast<size_t>(IExcelGradient::MaxStopCount))
                    RaiseInvalid();
                TExcelColor color = TExcelColor::FromUIColor(TUIColor());
                const double position = reader.GetAttributeAsDouble(u"position", 0);
                const std::u16string st(reader.GetRawTagName());
                if (EnterChildren(reader)) {
                    while (!reader.AtEndTag(st)) {
                        if (reader.TagToken() == xn::color)
                            color = ReadXlsxColor(reader, TExcelColor::AutoPlain);
                        reader.SkipElement();
                    }
                }
                // A stop outside the gradient is dropped with a report: one
                // bad fill must not cost the workbook (conditional formats
                // name their fills through the dxfs).
                try {
                    stops.push_back(TGradientStop::Create(color, position));
                } catch (const EZuraVezException& e) {
                    if (IsZuraVezTraceActive())
                        TZuraVezErrorInfo::NotifyAndFree(
                            std::make_unique<TZuraVezErrorInfo>(ZuraVezError::RecoveryInvalidFormat, e.Message()));
                }
            }
            if (stops.empty())
                continue;
            gradient->SetStops(std::move(stops));
            fill.SetGradient(gradient.get());
        } else {
            reader.SkipElement();
        }
    }
}

void TXlsxRecordLoader::ReadBorder(TOpenXmlReader& reader, TZvBorders& borders, TDxfBorderOptions* given,
                                   TZvOutsideBorders* outside)
{
    borders = TZvBorders::CreateDefault();
    const bool up = reader.GetAttributeAsBool(u"diagonalUp", false);
    const bool down = reader.GetAttributeAsBool(u"diagonalDown", false);
    borders.DiagonalStyle = up ? (down ? TDiagonalStyle::Both : TDiagonalStyle::Up)
                               : (down ? TDiagonalStyle::Down : TDiagonalStyle::None);
    if (given && given->Present && (reader.HasAttribute(u"diagonalUp") || reader.HasAttribute(u"diagonalDown")))
        given->DiagonalStyle = true;
    const std::u16string raw(reader.GetRawTagName());
    if (!EnterChildren(reader))
        return;
    while (!reader.AtEndTag(raw)) {
        TZvOneBorder* side = nullptr;
        bool* flag = nullptr;
        const bool flags = given && given->Present;
        switch (reader.TagToken()) {
        case xn::left: side = &borders.Left; flag = flags ? &given->Left : nullptr; break;
        case xn::right: side = &borders.Right; flag = flags ? &given->Right : nullptr; break;
        case xn::top: side = &borders.Top; flag = flags ? &given->Top : nullptr; break;
        case xn::bottom: side = &borders.Bottom; flag = flags ? &given->Bottom : nullptr; break;
        case xn::diagonal: side = &borders.Diagonal; flag = flags ? &given->Diagonal : nullptr; break;
        case xn::horizontal:
            if (outside) {
                side = &outside->Horizontal;
                flag = &outside->HorizontalGiven;
            }
            break;
        case xn::vertical:
            if (outside) {
                side = &outside->Vertical;
                flag = &outside->VerticalGiven;
            }
            break;
        default: break;
        }
        if (flag)
            *flag = true;
        if (!side) {
            reader.SkipElement();
            continue;
        }
        const std::u16string_view style = reader.GetAttribute(u"style");
        if (!style.empty())
            side->Style = BorderStyleFromName(style);
        const std::u16string s(reader.GetRawTagName());
        if (!EnterChildren(reader))
            continue;
        while (!reader.AtEndTag(s)) {
            if (reader.TagToken() == xn::color)
                side->Color = ReadXlsxColor(reader, TExcelColor::AutoDefaultForeground);
            reader.SkipElement();
        }
    }
}

void TXlsxRecordLoader::LoadDxfs(TDXFRecordList& list)
{
    ForEachChild(reader_, [&] {
        if (reader_.GetLocalName() == u"dxf")
            list.Add(ReadDxf());
        else
            reader_.SkipElement();
    });
}

TRecordPtr<TDXFRecord> TXlsxRecordLoader::ReadDxf()
{
    TRecordPtr<TDXFRecord> dxf = TDXFRecord::Create();
    const std::u16string raw(reader_.GetRawTagName());
    // The children are read in the dxf's own namespace, so that the same
    // reader serves dxfs of extension rules.
    struct TNamespaceScope {
        TOpenXmlReader& Reader;
        std::u16string Saved;
        ~TNamespaceScope() { Reader.SetDefaultNamespace(std::move(Saved)); }
    } scope{reader_, reader_.DefaultNamespace()};
    reader_.SetDefaultNamespace(std::u16string(reader_.GetNamespaceURI()));
    if (!EnterChildren(reader_))
        return dxf;
    while (!reader_.AtEndTag(raw)) {
        const std::u16string_view local = reader_.GetLocalName();
        if (local == u"font") {
            dxf->Font = TZvFont::CreateDefault();
            dxf->FontOptions = TDxfFontOptions{};
            dxf->FontOptions.Present = true;
            TXlsxFontGiven given;
            ReadXlsxFontProperties(reader_, dxf->Font, &given);
            TDxfFontOptions& o = dxf->FontOptions;
            o.Name = given.Name;
            o.Size = given.Size;
            o.Color = given.Color;
            o.StyleMask = given.StyleBits;
            o.Underline = given.Underline;
            o.Family = given.Family;
            o.CharSet = given.CharSet;
            o.Scheme = given.Scheme;
        } else if (local == u"numFmt") {
            const int32_t id = reader_.GetAttributeAsInt(u"numFmtId", -1);
            dxf->SetNumberFormat(TFormatRecord::Create(std::u16string(reader_.GetAttribute(u"formatCode")),
                                                       options_.FileName, options_.RecoveryMode, id));
            reader_.SkipElement();
        } else if (local == u"fill") {
            ReadFill(reader_, dxf->Fill, &dxf->FillOptions);
        } else if (local == u"alignment") {
            TDxfAlignment& a = dxf->Alignment;
            TDxfAlignmentGiven& g = dxf->AlignmentGiven;
            SetAlignment(a.HAlignment, HAlignmentCode(XmlNameToken(reader_.GetAttribute(u"horizontal"))));
            SetAlignment(a.VAlignment, VAlignmentCode(XmlNameToken(reader_.GetAttribute(u"vertical"))));
            g.HAlignment = reader_.HasAttribute(u"horizontal");
            g.VAlignment = reader_.HasAttribute(u"vertical");
            g.Rotation = reader_.HasAttribute(u"textRotation");
            g.WrapText = reader_.HasAttribute(u"wrapText");
            g.Indent = reader_.HasAttribute(u"indent");
            g.JustifyLast = reader_.HasAttribute(u"justifyLastLine");
            g.ShrinkToFit = reader_.HasAttribute(u"shrinkToFit");
            g.ReadingOrder = reader_.HasAttribute(u"readingOrder");
            g.RelativeIndent = reader_.HasAttribute(u"relativeIndent");
            a.Rotation = static_cast<uint8_t>(reader_.GetAttributeAsInt(u"textRotation", 0));
            a.WrapText = reader_.GetAttributeAsBool(u"wrapText", false);
            a.Indent = static_cast<uint8_t>(std::clamp(reader_.GetAttributeAsInt(u"indent", 0), 0, 255));
            a.JustifyLast = reader_.GetAttributeAsBool(u"justifyLastLine", false);
            a.ShrinkToFit = reader_.GetAttributeAsBool(u"shrinkToFit", false);
            a.ReadingOrder = static_cast<uint8_t>(reader_.GetAttributeAsInt(u"readingOrder", 0));
            a.RelativeIndent = reader_.GetAttributeAsInt(u"relativeIndent", 0);
            reader_.SkipElement();
        } else if (local == u"border") {
            dxf->EnsureBorderOptions();
            ReadBorder(reader_, dxf->Borders, &dxf->BorderOptions, dxf->OutsideBorders.get());
        } else if (local == u"protection") {
            dxf->LockedGiven = reader_.HasAttribute(u"locked");
            dxf->HiddenGiven = reader_.HasAttribute(u"hidden");
            dxf->Locked = reader_.GetAttributeAsBool(u"locked", true);
            dxf->Hidden = reader_.GetAttributeAsBool(u"hidden", false);
            reader_.SkipElement();
        } else {
            dxf->KeptXml.push_back(reader_.ReadOuterXml());
        }
    }
    return dxf;
}

void TXlsxRecordLoader::ReadFills(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::fill) {
            reader_.SkipElement();
            return;
        }
        TZvFillPattern fill;
        ReadFill(reader_, fill);
        globals.Patterns.AppendPattern(fill);
    });
}

void TXlsxRecordLoader::ReadBorders(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::border) {
            reader_.SkipElement();
            return;
        }
        TZvBorders borders;
        ReadBorder(reader_, borders);
        globals.Borders.AppendBorder(borders);
    });
}

void TXlsxRecordLoader::ReadXfList(TWorkbookGlobals& globals, bool isStyle)
{
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    TXFRecordList& list = isStyle ? globals.StyleXFs : globals.CellXFs;
    while (!reader_.AtEndTag(raw)) {
        if (reader_.GetLocalName() != u"xf") {
            reader_.SkipElement();
            continue;
        }
        TXFValues v;
        // A style names the groups it sets; a cell format the groups it
        // takes from its style, which are the ones it does not apply.
        auto flag = [&](std::u16string_view name) {
            return isStyle ? reader_.GetAttributeAsBool(name, true) : !reader_.GetAttributeAsBool(name, false);
        };
        v.LinkedStyle.NumberFormat = flag(u"applyNumberFormat");
        v.LinkedStyle.Font = flag(u"applyFont");
        v.LinkedStyle.Fill = flag(u"applyFill");
        v.LinkedStyle.Border = flag(u"applyBorder");
        v.LinkedStyle.Alignment = flag(u"applyAlignment");
        v.LinkedStyle.Protection = flag(u"applyProtection");
        v.FormatIndex = reader_.GetAttributeAsInt(u"numFmtId", 0);
        v.FillIndex = reader_.GetAttributeAsInt(u"fillId", 0);
        v.BorderIndex = reader_.GetAttributeAsInt(u"borderId", 0);
        const int32_t parent = reader_.GetAttributeAsInt(u"xfId", 0);
        const bool quotePrefix = reader_.GetAttributeAsBool(u"quotePrefix", false);
        v.SxButton = reader_.GetAttributeAsBool(u"pivotButton", false);
        const int32_t fontId = reader_.GetAttributeAsInt(u"fontId", 0);
        // The model's font list has no font 4.
        v.FontIndex = fontId < 4 ? fontId : fontId + 1;
        v.IsStyle = isStyle;
        v.Parent = isStyle ? TXFRecord::NoParent : parent;
        v.Lotus123Prefix = !isStyle && quotePrefix;
        v.HAlignment = 0;
        v.VAlignment = 2;
        v.Locked = true;
        v.Hidden = false;
        const std::u16string xfRaw(reader_.GetRawTagName());
        if (EnterChildren(reader_)) {
            while (!reader_.AtEndTag(xfRaw)) {
                switch (reader_.TagToken()) {
                case xn::alignment: {
                    SetAlignment(v.HAlignment, HAlignmentCode(XmlNameToken(reader_.GetAttribute(u"horizontal"))));
                    SetAlignment(v.VAlignment, VAlignmentCode(XmlNameToken(reader_.GetAttribute(u"vertical"))));
                    v.Rotation = static_cast<uint8_t>(reader_.GetAttributeAsInt(u"textRotation", 0));
                    v.WrapText = reader_.GetAttributeAsBool(u"wrapText", false);
                    v.Indent = static_cast<uint8_t>(std::clamp(reader_.GetAttributeAsInt(u"indent", 0), 0, 255));
                    v.JustifyLast = reader_.GetAttributeAsBool(u"justifyLastLine", false);
                    v.ShrinkToFit = reader_.GetAttributeAsBool(u"shrinkToFit", false);
                    v.ReadingOrder = static_cast<uint8_t>(reader_.GetAttributeAsInt(u"readingOrder", 0));
                    reader_.SkipElement();
                    break;
                }
                case xn::protection:
                    v.Locked = reader_.GetAttributeAsBool(u"locked", true);
                    v.Hidden = reader_.GetAttributeAsBool(u"hidden", false);
                    reader_.SkipElement();
                    break;
                default:
                    reader_.SkipElement();
                    break;
                }
            }
        }
        list.Add(TXFRecord::CreateFromValues(v));
    }
}

void TXlsxRecordLoader::ReadCellStyles(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::cellStyle) {
            reader_.SkipElement();
            return;
        }
        const int32_t level = reader_.GetAttributeAsInt(u"iLevel", -1);
        const bool hidden = reader_.GetAttributeAsBool(u"hidden", false);
        const bool custom = reader_.GetAttributeAsBool(u"customBuiltin", false);
        const int32_t builtIn = reader_.GetAttributeAsInt(u"builtinId", -1);
        const int32_t xf = reader_.GetAttributeAsInt(u"xfId", 0);
        const std::u16string name(reader_.GetAttribute(u"name"));
        reader_.SkipElement();
        // A style without a name of its own cannot be kept.
        if (builtIn < 0 && (name.empty() || name.size() > TStyleRecord::MaxNameLength))
            return;
        globals.Styles.Add(TStyleRecord::CreateNamed(name, xf, builtIn, custom, hidden, level));
    });
}

void TXlsxRecordLoader::ReadColors(TWorkbookGlobals& globals)
{
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    while (!reader_.AtEndTag(raw)) {
        if (reader_.TagToken() != xn::indexedColors) {
            KeepGlobalsElement(globals);
            continue;
        }
        const std::u16string ic(reader_.GetRawTagName());
        if (!EnterChildren(reader_))
            continue;
        int32_t n = 0;
        while (!reader_.AtEndTag(ic)) {
            if (reader_.TagToken() == xn::rgbColor) {
                if (n >= 8 && n < 64) {
                    const uint32_t argb = static_cast<uint32_t>(reader_.GetAttributeAsHex(u"rgb", 0)) | 0xFF000000u;
                    globals.SetColorPalette(n - 8, TUIColor::FromArgbValue(static_cast<int32_t>(argb)));
                }
                ++n;
            }
            reader_.SkipElement();
        }
    }
}

// --- Shared strings --------------------------------------------------------------------------

void TXlsxRecordLoader::ReadSharedStrings(TWorkbook& workbook)
{
    TWorkbookGlobals& globals = *workbook.Globals;
    reader_.OpenSharedStringsPart();
    std::vector<uint8_t> runBytes;
    while (reader_.NextTag()) {
        while (!reader_.Eof() && !reader_.IsEndTag()) {
            if (reader_.GetLocalName() != u"sst") {
                reader_.SkipElement();
                continue;
            }
            const std::u16string raw(reader_.GetRawTagName());
            if (!EnterChildren(reader_))
                continue;
            while (!reader_.AtEndTag(raw)) {
                if (reader_.GetLocalName() != u"si") {
                    reader_.ReadOuterXml();
                    continue;
                }
                TxSSTRecord entry = ReadXlsxRichText(reader_);
                runBytes.clear();
                for (const TRTFRun& run : entry.Runs) {
                    // Run positions are 16-bit in the shared string form.
                    if (run.FirstChar > 0xFFFF)
                        break;
                    int32_t font = globals.Fonts.AddFont(run.Font);
                    // Run entries hold 16-bit font indexes.
                    if (font > 0xFFFF)
                        font = 0;
                    runBytes.push_back(static_cast<uint8_t>(run.FirstChar));
                    runBytes.push_back(static_cast<uint8_t>(run.FirstChar >> 8));
                    runBytes.push_back(static_cast<uint8_t>(font));
                    runBytes.push_back(static_cast<uint8_t>(font >> 8));
                }
                globals.SST.LoadXlsxEntry(std::move(entry.Text), runBytes);
            }
        }
        if (reader_.Eof())
            break;
    }
    reader_.ClosePart();
}

// --- Sheets ----------------------------------------------------------------------------------

void TXlsxRecordLoader::ReadSheet(TWorkbook& workbook, int32_t, const std::u16string& relId)
{
    TWorkbookGlobals* globals = workbook.Globals.get();
    if (Trim(relId).empty()) {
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
                break;
            default:
                if (reader_.GetLocalName() == u"macrosheet" ||
                    StrEndsWith(reader_.GetNamespaceURI(), u"/office/excel/2006/main")) {
                    sheet = std::make_unique<TMacroSheet>(globals, false, false, NewSheetGuid());
                } else {
                    sheet = std::make_unique<TWorkSheet>(globals, false, false, NewSheetGuid());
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
        }
        if (reader_.Eof())
            break;
    }
    // A missing part (reported) leaves the sheet empty, as a sheet without
    // relationship id is.
    if (!added)
        workbook.Sheets->Add(std::make_unique<TWorkSheet>(globals, false, false, NewSheetGuid()));
    // Once the sheet part is read whole: its drawings, VML and comments.
    if (withObjects)
        ReadSheetObjects(workbook, *withObjects);
    reader_.ClosePart();
    if (loaded && reader_.Package() && !partName.empty())
        ReadXlsxSheetCharts(*reader_.Package(), workbook, *loaded, workbook.Sheets->Count(), reader_.FileName());
}

void TXlsxRecordLoader::ReadWorksheetElement(TWorkbook& workbook, TSheet& sheet)
{
    const std::u16string raw(reader_.GetRawTagName());
    reader_.PushFileFormat(TExcelFileFormat::v2013);
    if (reader_.IsEmptyElement()) {
        reader_.PopFileFormat();
        reader_.NextTag();
        return;
    }
    if (!reader_.NextTag()) {
        reader_.PopFileFormat();
        RaiseInvalid();
    }
    sheetDrawings_ = std::make_unique<TXlsxLegacyInfo>();
    TSheetState state{workbook, sheet, *sheet.Cells, -1, 0, false, {}, {}};
    state.XFCount = workbook.Globals->CellXFs.Count();
    state.Dates1904 = workbook.Globals->Date1904;
    while (!reader_.AtEndTagPopFormat(raw)) {
        switch (reader_.TagToken()) {
        case xn::sheetData: {
            // In virtual mode the cells go to the reader.
            TVirtualCellsScope toReader(&state.Cells, virtualReader_);
            ReadSheetData(state);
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
                .ReadSheetExtLst(sheet, [this, &workbook, &sheet] {
                    if (reader_.GetLocalName() == u"ext" &&
                        StrEquals(reader_.GetAttribute(u"uri"), DvExtensionUri, scOrdinalIgnoreCase)) {
                        FormulaBook(workbook);
                        ReadXlsxDvExtension(reader_, sheet, DvParseContextFor(formulaBook_, workbook, sheet));
                    } else {
                        ReadOtherSheetExtension(reader_, sheet);
                    }
                });
            break;
        case xn::dataValidations:
            // The workbook's own book: the rules' names and sheets are
            // the workbook's, and follow its later edits.
            FormulaBook(workbook);
            ReadXlsxDataValidations(reader_, sheet, DvParseContextFor(formulaBook_, workbook, sheet), false);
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
}

void TXlsxRecordLoader::ReadSheetData(TSheetState& state)
{
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    state.LastRow = -1;
    while (!reader_.AtEndTag(raw)) {
        if (reader_.GetLocalName() == u"row")
            ReadRow(state);
        else
            reader_.SkipElement();
    }
}

void TXlsxRecordLoader::ReadRow(TSheetState& state)
{
    const std::u16string_view rText = reader_.GetAttribute(u"r");
    const int64_t r = rText.empty() ? int64_t{state.LastRow} + 2 : ParseInt64WithCulture(rText);
    // A row outside the sheet would be stored at another row.
    if (r < 1 || r - 1 > MaxRow())
        RaiseInvalid();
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
            if (!reader_.NextTag())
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
        int32_t col;
        if (!ref.empty()) {
            col = ColumnOfReference(ref);
            if (col < 0)
                RaiseZuraVezError(ZvErr::InvalidCell, {std::u16string(reader_.GetAttribute(u"r"))});
        } else {
            col = lastCol + 1;
            if (col > MaxColumn())
                RaiseInvalid();
        }
        lastCol = col;
        ReadCell(state, row, col);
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
        const int32_t col = ref.empty() ? lastCol + 1 : ColumnOfReference(ref);
        // Out of the sheet: the long way raises the error.
        if (col < 0 || col > MaxColumn())
            return;
        lastCol = col;
        // The value's text stays in the reader's buffer while it is stored.
        StoreCellValue(state, row, col, CellXF(state, cell.Style), type, cell.HasValue, cell.Value, nullptr);
        xml->SkipBuffered(cell.Length);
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
        state.Cells.AddCell(TCell::CreateBlank(col, xf), row);
        return;
    }
    const std::u16string raw(reader_.GetRawTagName());
    if (!reader_.NextTag())
        RaiseInvalid();
    std::u16string& value = state.Value;
    value.clear();
    bool hasValue = false;
    TRecordPtr<TFormulaRecord> formula;
    TxSSTRecord inlineText;
    bool hasInline = false;
    while (!reader_.OnEndTag(raw)) {
        if (reader_.Eof())
            RaiseInvalid();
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
    if (hasValue && state.Formulas &&
        state.Formulas->TakeValueOverFollower(state.Cells, row, col, xf, value, type, state.Dates1904))
        return;
    TRecordPtr<TBaseRowColRecord> record;
    if ((!hasValue || value.empty()) && type != 'i') {
        state.Cells.AddCell(TCell::CreateBlank(col, xf), row);
        return;
    }
    switch (type) {
    case 'b':
        record = TRecordPtr<TBaseRowColRecord>(TBoolErrRecord::CreateFromBoolean(ParseXmlBoolean(value)).release());
        break;
    case 'd': {
        double serial;
        if (!TryXlsxDateValue(value, state.Dates1904, serial)) {
            // Neither a date nor a duration: kept as the text it is.
            ReportInvalidValue(u"The date \"" + ClipQuotedText(value) + u"\" does not read: it is kept as text.",
                               options_.FileName);
            record = MakeRecord<TxLabelRecord>(std::u16string(value));
            break;
        }
        record = NumberRecord(serial);
        break;
    }
    case 'e':
        record = TRecordPtr<TBaseRowColRecord>(
            TBoolErrRecord::CreateFromError(static_cast<int32_t>(StringToErrorCode(value, true))).release());
        break;
    case 's': {
        const int64_t index = ParseInt64WithCulture(value);
        if (index < 0)
            RaiseInvalid();
        state.Cells.AddCell(TCell::Create(col, xf, state.Workbook.Globals->SST.GetAndAddRef(index)), row);
        return;
    }
    case 'i': {
        std::vector<uint8_t> runBytes;
        TWorkbookGlobals& globals = *state.Workbook.Globals;
        const TxSSTRecord empty;
        const TxSSTRecord& text = inlineText ? *inlineText : empty;
        for (const TRTFRun& run : text.Runs) {
            if (run.FirstChar > 0xFFFF)
                break;
            int32_t font = globals.Fonts.AddFont(run.Font);
            if (font > 0xFFFF)
                font = 0;
            runBytes.push_back(static_cast<uint8_t>(run.FirstChar));
            runBytes.push_back(static_cast<uint8_t>(run.FirstChar >> 8));
            runBytes.push_back(static_cast<uint8_t>(font));
            runBytes.push_back(static_cast<uint8_t>(font >> 8));
        }
        state.Cells.AddCell(TCell::Create(col, xf, globals.SST.AddString(text.Text, runBytes)), row);
        return;
    }
    case 'S':
        record = MakeRecord<TxLabelRecord>(std::u16string(value));
        break;
    default:
        state.Cells.AddCell(NumberCell(col, xf, ParseNumber(value)), row);
        return;
    }
    state.Cells.AddCell(TCell::Create(col, xf, std::move(record)), row);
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
    TXlsxSheetFormulas::SetResult(*formula, state.Value, hasValue, type, state.Dates1904);
    state.Cells.AddCell(TCell::Create(col, xf, TRecordPtr<TBaseRowColRecord>(formula.release())), row);
    state.Formulas->ExpandLast(state.Cells, row, col, xf);
}

double TXlsxRecordLoader::DefaultColumnWidthFromBase(double b, double w)
{
    const double a = (std::trunc((w + 3) / 16) + 1) * 8;
    const int64_t bb = 4 - ((static_cast<int64_t>(std::nearbyint(w)) + 4) % 8);
    const double c = static_cast<double>((static_cast<int64_t>(std::nearbyint(b)) % 8) * bb);
    const double d = std::trunc((w - 1) / 4) * 2 + 10;
    double pad = a + c;
    while (pad < d - 7)
        pad += 8;
    while (pad > d)
        pad -= 8;
    return std::trunc((b * w + pad) / w * 256) / 256;
}

int32_t TXlsxRecordLoader::ClampSize(double value, std::u16string_view what, std::u16string_view fileName)
{
    if (value >= INT32_MIN && value <= INT32_MAX)
        return static_cast<int32_t>(value);
    // The callers clamp further, to what the record holds.
    ReportInvalidValue(u"The " + std::u16string(what) + u" is out of range: the nearest allowed value is used.",
                       std::u16string(fileName));
    return value > 0 ? INT32_MAX : value < 0 ? INT32_MIN : 0;
}

int32_t TXlsxRecordLoader::ColumnWidthToInternal(double width, std::u16string_view fileName)
{
    return ClampSize(std::nearbyint(width * 256), u"column width", fileName);
}

void TXlsxRecordLoader::ReadSheetFormatPr(TWorkbookGlobals& globals, TSheet& sheet)
{
    double base = reader_.GetAttributeAsDouble(u"baseColWidth", 8);
    if (!(base > 0))
        base = 8;
    const TZvFont font = globals.GetDefaultFont();
    double digit = MeasureDigitWidth(font, 96);
    if (!(digit > 0))
        digit = 7;
    const double width = reader_.GetAttributeAsDouble(u"defaultColWidth", DefaultColumnWidthFromBase(base, digit));
    const int32_t width256 = ClampSize(std::trunc(width * 256), u"default column width", options_.FileName);
    if (sheet.ColInfo)
        sheet.ColInfo->SetDefColWidth(std::clamp(width256, 0, 0xFFFF));
    int32_t options = 0;
    if (reader_.GetAttributeAsBool(u"customHeight", false))
        options |= 1;
    if (reader_.GetAttributeAsBool(u"zeroHeight", false))
        options |= 2;
    if (reader_.GetAttributeAsBool(u"thickTop", false))
        options |= 4;
    if (reader_.GetAttributeAsBool(u"thickBottom", false))
        options |= 8;
    if (sheet.SheetGlobals) {
        const std::u16string_view heightText = reader_.GetAttribute(u"defaultRowHeight");
        int32_t height = sheet.GetDefRowHeight();
        if (!heightText.empty())
            height = ClampSize(std::trunc(reader_.GetAttributeAsDouble(u"defaultRowHeight", height / 20.0) * 20),
                               u"default row height", options_.FileName);
        TRecordPtr<TDefaultRowHeightRecord> record = TDefaultRowHeightRecord::CreateDefault();
        record->SetOptions(options);
        record->SetHeight(ClampWord(height));
        sheet.SheetGlobals->DefaultRowHeight = std::move(record);
    }
    reader_.SkipElement();
}

void TXlsxRecordLoader::ReadSheetViews(TSheet& sheet)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() == xn::sheetView)
            ReadSheetView(sheet);
        else
            KeepSheetElement(sheet);
    });
}

void TXlsxRecordLoader::ReadSheetView(TSheet& sheet)
{
    if (!sheet.Window)
        sheet.Window = std::make_unique<TWindow>();
    TWindow& window = *sheet.Window;
    window.IsChart = sheet.IsChart();
    int32_t options = 0;
    if (reader_.GetAttributeAsBool(u"showFormulas", false))
        options |= 0x0001;
    if (reader_.GetAttributeAsBool(u"showGridLines", true))
        options |= 0x0002;
    if (reader_.GetAttributeAsBool(u"showRowColHeaders", true))
        options |= 0x0004;
    if (reader_.GetAttributeAsBool(u"showZeros", true))
        options |= 0x0010;
    if (reader_.GetAttributeAsBool(u"defaultGridColor", true))
        options |= 0x0020;
    if (reader_.GetAttributeAsBool(u"rightToLeft", false))
        options |= 0x0040;
    if (reader_.GetAttributeAsBool(u"showOutlineSymbols", true))
        options |= 0x0080;
    if (reader_.GetAttributeAsBool(u"tabSelected", false))
        options |= 0x0200;
    if (reader_.GetAttribute(u"view") == u"pageBreakPreview")
        options |= 0x0800;
    const TCellAddress topLeft = reader_.GetAttributeAsCellAddress(u"topLeftCell");
    // WINDOW2: options, first row, first column, gridline colour, zoom of
    // the page-break preview and of the normal view.
    std::vector<uint8_t> body(18, 0);
    PutWord(body, 0, options);
    if (!topLeft.IsNull()) {
        PutWord(body, 2, ClampWord(topLeft.Row() - 1));
        PutWord(body, 4, ClampWord(topLeft.Col() - 1));
    }
    PutWord(body, 6, ClampWord(reader_.GetAttributeAsInt(u"colorId", 64)));
    PutWord(body, 10, ClampWord(reader_.GetAttributeAsInt(u"zoomScaleSheetLayoutView", 0)));
    PutWord(body, 12, ClampWord(reader_.GetAttributeAsInt(u"zoomScaleNormal", 0)));
    window.Window2 = TWindow2Record::Create(TWindow2Record::RecordId, std::move(body));
    window.Window2->SetChartSheet(window.IsChart);
    {
        // PLV: future record header, zoom, flags.
        std::vector<uint8_t> plv(16, 0);
        PutWord(plv, 0, 0x088B);
        PutWord(plv, 12, ClampWord(reader_.GetAttributeAsInt(u"zoomScalePageLayoutView", 0)));
        int32_t flags = 0;
        if (reader_.GetAttribute(u"view") == u"pageLayout")
            flags |= 1;
        if (reader_.GetAttributeAsBool(u"showRuler", true))
            flags |= 2;
        if (!reader_.GetAttributeAsBool(u"showWhiteSpace", true))
            flags |= 4;
        PutWord(plv, 14, flags);
        window.Plv = TPlvRecord::Create(TPlvRecord::RecordId, std::move(plv));
    }
    if (reader_.HasAttribute(u"zoomScale")) {
        std::vector<uint8_t> scl(4, 0);
        PutWord(scl, 0, ClampWord(reader_.GetAttributeAsInt(u"zoomScale", 100)));
        PutWord(scl, 2, 100);
        window.Scl = TSCLRecord::Create(TSCLRecord::RecordId, std::move(scl));
    }
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    while (!reader_.AtEndTag(raw)) {
        switch (reader_.TagToken()) {
        case xn::pane: {
            std::vector<uint8_t> pane(10, 0);
            PutWord(pane, 0, ClampWord(static_cast<int64_t>(std::trunc(reader_.GetAttributeAsDouble(u"xSplit", 0)))));
            PutWord(pane, 2, ClampWord(static_cast<int64_t>(std::trunc(reader_.GetAttributeAsDouble(u"ySplit", 0)))));
            const TCellAddress paneTopLeft = reader_.GetAttributeAsCellAddress(u"topLeftCell");
            if (!paneTopLeft.IsNull()) {
                PutWord(pane, 4, ClampWord(paneTopLeft.Row() - 1));
                PutWord(pane, 6, ClampWord(paneTopLeft.Col() - 1));
            }
            PutWord(pane, 8, PaneFromXlsxName(reader_.GetAttribute(u"activePane")));
            window.Pane = TPaneRecord::Create(TPaneRecord::RecordId, std::move(pane));
            int32_t add = 0;
            switch (XmlNameToken(reader_.GetAttribute(u"state"))) {
            case xn::frozen: add = 0x0108; break;
            case xn::frozenSplit: add = 0x0008; break;
            default: break;
            }
            window.Window2->SetOptions(window.Window2->GetWord(0) | add);
            reader_.SkipElement();
            break;
        }
        case xn::selection: {
            const TCellAddress active = reader_.GetAttributeAsCellAddress(u"activeCell");
            const int32_t activeRow = active.IsNull() ? 0 : active.Row() - 1;
            const int32_t activeCol = active.IsNull() ? 0 : active.Col() - 1;
            std::vector<TXlsCellRange> ranges = reader_.GetAttributeAsRangeList(u"sqref", true);
            std::erase_if(ranges, [](const TXlsCellRange& r) { return r.IsNull(); });
            // A selection without sqref is its active cell.
            if (ranges.empty())
                ranges.push_back(TXlsCellRange::Create(activeRow + 1, activeCol + 1, activeRow + 1, activeCol + 1));
            const int32_t pane = PaneFromXlsxName(reader_.GetAttribute(u"pane"));
            window.Selection.SetSelection(pane, ranges, activeRow, activeCol,
                                          reader_.GetAttributeAsInt(u"activeCellId", 0));
            reader_.SkipElement();
            break;
        }
        case xn::pivotSelection:
            reader_.SkipElement();
            break;
        default:
            KeepSheetElement(sheet);
            break;
        }
    }
}

void TXlsxRecordLoader::ReadCols(TSheet& sheet)
{
    ForEachChild(reader_, [&] {
        if (reader_.GetLocalName() != u"col" || !sheet.ColInfo) {
            reader_.SkipElement();
            return;
        }
        const int32_t first = reader_.GetAttributeAsInt(u"min", -1);
        const int32_t last = reader_.GetAttributeAsInt(u"max", -1);
        const bool hasWidth = reader_.HasAttribute(u"width");
        const double width = reader_.GetAttributeAsDouble(u"width", 8.43);
        int32_t xf = reader_.GetAttributeAsInt(u"style", 0);
        int32_t options = 0;
        if (reader_.GetAttributeAsBool(u"hidden", false))
            options |= 0x0001;
        if (hasWidth && reader_.GetAttributeAsBool(u"customWidth", false))
            options |= 0x0002;
        if (reader_.GetAttributeAsBool(u"bestFit", false))
            options |= 0x0004;
        if (reader_.GetAttributeAsBool(u"phonetic", false))
            options |= 0x0008;
        options |= (reader_.GetAttributeAsInt(u"outlineLevel", 0) & 7) << 8;
        if (reader_.GetAttributeAsBool(u"collapsed", false))
            options |= 0x1000;
        const int32_t internal = ColumnWidthToInternal(width, options_.FileName);
        reader_.SkipElement();
        if (first <= 0 || last <= 0 || first > last || first - 1 > MaxColumn())
            return;
        if (xf < 0 || xf >= sheet.Globals->CellXFs.Count())
            xf = 0;
        sheet.ColInfo->AddRun(TColInfo::Create(first - 1, std::min(last - 1, MaxColumn()),
                                               std::clamp(internal, 0, 0xFFFF), xf, options));
    });
}

void TXlsxRecordLoader::ReadMergeCells(TSheet& sheet)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() == xn::mergeCell && sheet.MergedCells) {
            const TXlsCellRange range = reader_.GetAttributeAsRange(u"ref", false);
            // AddRange keeps only ranges inside the sheet of more than one cell.
            if (!range.IsNull())
                sheet.MergedCells->AddRange(range.Top, range.Left, range.Bottom, range.Right);
        }
        reader_.SkipElement();
    });
}

void TXlsxRecordLoader::ReadHyperlinks(TSheet& sheet)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::hyperlink || !sheet.HyperLinks) {
            reader_.SkipElement();
            return;
        }
        const TXlsCellRange range = reader_.GetAttributeAsRange(u"ref", false);
        const std::u16string_view id = reader_.GetRelAttribute(u"id");
        std::u16string target;
        bool isUrl = true;
        if (id.empty()) {
            if ((options_.ErrorActions & 0x40) != 0)
                RaiseXlsAdapterError(XlsErr::InvalidHyperlink);
        } else {
            target = reader_.GetRelationshipTarget(id);
            const size_t sep = target.find(u"://");
            isUrl = (sep != std::u16string::npos && sep > 0) || StrStartsWith(target, u"mailto:");
        }
        auto link = std::make_unique<THLinkRecord>();
        link->Location = std::u16string(reader_.GetAttribute(u"location"));
        link->DisplayName = std::u16string(reader_.GetAttribute(u"display"));
        const std::u16string_view tip = reader_.GetAttribute(u"tooltip");
        if (!tip.empty())
            link->SetScreenTip(TScreenTipRecord::CreateFromText(std::u16string(tip)));
        if (target.empty())
            link->LinkType = THyperLinkType::CurrentWorkbook;
        else if (target.size() >= 8 && StrToLowerInvariant(target.substr(0, 8)) == u"file:///") {
            link->LinkType = THyperLinkType::UNC;
            target.erase(0, 8);
        } else
            link->LinkType = isUrl ? THyperLinkType::URL : THyperLinkType::LocalFile;
        link->Target = std::move(target);
        reader_.SkipElement();
        // A link without cells would be placed at row and column -1.
        if (range.IsNull() || range.Top < 0 || range.Left < 0 || range.Bottom < range.Top ||
            range.Right < range.Left || range.Bottom > MaxRow() || range.Right > MaxColumn())
            return;
        link->FirstRow = range.Top;
        link->LastRow = range.Bottom;
        link->FirstCol = range.Left;
        link->LastCol = range.Right;
        sheet.HyperLinks->Add(std::move(link));
    });
}

} // namespace zv
