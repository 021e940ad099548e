// The workbook part: its sheets, windows, workbook and calculation
// properties, defined names and external links.
#include <algorithm>
#include <cstring>

#include "core/QuotedText.h"
#include "core/DefinedNameSyntax.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/theme/ThemeRecord.h"
#include "model/WorkbookGlobals.h"
#include "openxml/FutureStorage.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XlsxTables.h"
#include "openxml/XmlChildren.h"
#include "openxml/XmlNames.h"

namespace zv {

namespace {

// Limits a value to what 16 bits can hold: -5 becomes 0 and 70000 becomes 65535. Without it,
// storing just the low two bytes would turn 65636 into 100.
int32_t ClampToWord(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 0xFFFF)); }

} // namespace

// Opens the main part, reads each workbook element in it through ReadWorkbook and closes the part
// again. Opening also tells whether the file has macros, which goes back to the caller, and
// whether it is a template, which is stored in the globals.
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
        // Reading or skipping the element may have reached the end of the part, and then there is
        // no current tag left to test.
        if (reader_.Eof())
            break;
        // The step above has already moved the reader on. If it now stands on a workbook start
        // tag, that element must be read here, because NextTag at the top of the loop would go
        // past it.
        if (!reader_.IsEndTag() && reader_.TagToken() == xn::workbook)
            ReadWorkbook(globals);
    }
    reader_.ClosePart();
}

// Sends each child of the workbook element to its own reader, in file order. Every case has to
// consume its element, whether by a Read method, ReadOuterXml or SkipElement, because the next
// child is looked for from where the reader then stands. Both defaults are set before the loop so
// that ReadWorkbookPr can replace them.
void TXlsxRecordLoader::ReadWorkbook(TWorkbookGlobals& globals)
{
    // A workbook without workbookPr has its attributes' defaults, which are
    // not those of a binary file without the records.
    globals.SetCompressPictures(true);
    globals.SetCheckCompatibility(false);
    ForEachChild(reader_, [&] {
        switch (reader_.TagToken()) {
        case xn::sheets: ReadSheets(globals); break;
        case xn::bookViews: ReadBookViews(globals); break;
        case xn::workbookPr: ReadWorkbookPr(globals); break;
        case xn::calcPr: ReadCalcPr(globals); break;
        case xn::definedNames: ReadDefinedNamesElement(globals); break;
        case xn::externalReferences:
            ForEachChild(reader_, [&] {
                // Only the relationship ids are collected here, in file order; the links
                // themselves are not opened. The id is copied before SkipElement leaves the tag.
                if (reader_.TagToken() == xn::externalReference)
                    externalLinkIds_.emplace_back(reader_.GetRelAttribute(u"id"));
                reader_.SkipElement();
            });
            break;
        case xn::pivotCaches: ReadXlsxPivotCaches(reader_, globals.PivotCaches, false); break;
        case xn::fileVersion:
            // The version that saved the file, as a binary file's BOF says it.
            globals.SetBOF(TBOFRecord::CreateGlobalsBof(reader_.GetAttributeAsInt(u"lastEdited", 4),
                                                        reader_.GetAttributeAsInt(u"rupBuild", -1)));
            globals.XlsxCodeName = std::u16string(reader_.GetAttribute(u"codeName"));
            reader_.SkipElement();
            break;
        case xn::extLst: {
            // Kept whole; the pivot caches of its extensions are read from the kept text.
            std::u16string xml = reader_.ReadOuterXml();
            // The pivot caches must be read before the next statement, which moves the text into
            // the record and leaves nothing to read from.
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
    });
}

// Adds one bound sheet record per sheet element, in file order, with its visibility, name, id and
// relationship id. Bad ids and empty names are reported but never drop the sheet, since that would
// shift the position of every later one.
void TXlsxRecordLoader::ReadSheets(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::sheet) {
            reader_.SkipElement();
            return;
        }
        // 0 is visible, 1 hidden and 2 very hidden. A missing or unknown state counts as visible.
        int32_t visibility = 0;
        switch (XmlNameToken(reader_.GetAttribute(u"state"))) {
        case xn::hidden: visibility = 1; break;
        case xn::veryHidden: visibility = 2; break;
        default: break;
        }
        // An id that does not read costs only itself: the sheet takes the
        // one after the highest so far.
        const std::u16string_view idText = reader_.GetAttribute(u"sheetId");
        // Parsed in 64 bits so that negative ids and ids above 32 bits can be told apart from good
        // ones. If the highest id so far is 7, a sheet with the id "abc" gets 8.
        int64_t sheetId = -1;
        if (!TryParseInt64(idText, sheetId) || sheetId < 0 || sheetId > UINT32_MAX) {
            sheetId = int64_t{globals.BoundSheets.HighestSheetId()} + 1;
            // This sheet is not yet added, so the count plus one is its position counted from 1.
            ReportInvalidValue(u"The sheet " + IntToStr(globals.SheetCount() + 1) + u" of the workbook part has no usable id (\"" +
                                   ClipQuotedText(idText) + u"\"); it takes the id " + IntToStr(sheetId) + u".",
                               reader_.FileName());
        }
        const std::u16string_view name = reader_.GetAttribute(u"name");
        // Kept as it is, so that the sheets after it keep their places.
        if (name.empty())
            ReportInvalidValue(u"The sheet " + IntToStr(globals.SheetCount() + 1) + u" of the workbook part has no name.",
                               reader_.FileName());
        TRecordPtr<TBoundSheetRecord> record = TBoundSheetRecord::CreateFromName(visibility, name, 0);
        // The sheet is tied to its part by this id and not by sheetId, which is only a number
        // within the workbook.
        record->RelId = std::u16string(reader_.GetRelAttribute(u"id"));
        globals.AddBoundSheet(static_cast<uint32_t>(sheetId), std::move(record));
        reader_.SkipElement();
    });
}

// Each workbookView becomes a window record of its own, so a workbook with several views gets
// several records in file order. The values go into the layout of the binary record: words at
// fixed offsets and one set of option bits.
void TXlsxRecordLoader::ReadBookViews(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::workbookView) {
            reader_.SkipElement();
            return;
        }
        TRecordPtr<TWindow1Record> w = TWindow1Record::CreateDefault();
        // A sheet index no sheet could have is reported and read as the first.
        const auto sheetIndex = [&](std::u16string_view name) {
            // The test is against the 16-bit limit and not against the number of sheets read, so
            // an index past the last sheet still gets through here.
            const int64_t value = reader_.GetAttributeAsInt64(name, 0);
            if (value >= 0 && value <= 0xFFFF)
                return static_cast<int32_t>(value);
            reader_.ReportInvalidAttribute(name, reader_.GetAttribute(name), u"a sheet index");
            return 0;
        };
        w->SetActiveSheet(sheetIndex(u"activeTab"));
        w->SetFirstTab(sheetIndex(u"firstSheet"));
        // The casts keep the low 16 bits, so a window placed at -120 is stored as 65416, the same
        // bits as a signed word of -120.
        w->SetWord(0, static_cast<uint16_t>(reader_.GetAttributeAsInt(u"xWindow", 0)));
        w->SetWord(2, static_cast<uint16_t>(reader_.GetAttributeAsInt(u"yWindow", 0)));
        w->SetWord(4, static_cast<uint16_t>(reader_.GetAttributeAsInt(u"windowWidth", 0)));
        w->SetWord(6, static_cast<uint16_t>(reader_.GetAttributeAsInt(u"windowHeight", 0)));
        w->SetWord(16, static_cast<uint16_t>(reader_.GetAttributeAsInt(u"tabRatio", 600)));
        // A view without any of these attributes gets 0x08, 0x10 and 0x20, together 0x38, because
        // both scroll bars and the sheet tabs are shown by default.
        int32_t options = 0;
        if (reader_.GetAttributeAsBool(u"minimized", false))
            options |= 0x02;
        if (reader_.GetAttributeAsBool(u"showHorizontalScroll", true))
            options |= 0x08;
        if (reader_.GetAttributeAsBool(u"showVerticalScroll", true))
            options |= 0x10;
        if (reader_.GetAttributeAsBool(u"showSheetTabs", true))
            options |= 0x20;
        // This bit has the opposite sense of the attribute: it is set when date grouping is turned
        // off, so the default leaves it clear.
        if (!reader_.GetAttributeAsBool(u"autoFilterDateGrouping", true))
            options |= 0x40;
        // Hidden and very hidden have separate bits, and at most one of them is set.
        switch (XmlNameToken(reader_.GetAttribute(u"visibility"))) {
        case xn::hidden: options |= 0x01; break;
        case xn::veryHidden: options |= 0x04; break;
        default: break;
        }
        w->SetOptions(options);
        globals.AddWindow1(std::move(w));
        reader_.SkipElement();
    });
}

// Copies the workbook properties into the globals, giving each missing attribute its default. All
// attributes must be read before SkipElement at the end, which leaves the tag.
void TXlsxRecordLoader::ReadWorkbookPr(TWorkbookGlobals& globals)
{
    globals.Date1904 = reader_.GetAttributeAsBool(u"date1904", false);
    // The theme part is read before the workbook part; without one the
    // workbook gets a theme of its own to carry the version.
    auto theme = std::dynamic_pointer_cast<TThemeRecord>(globals.ThemeData);
    // The cast gives null both when there is no theme data and when it is of another type; in
    // either case a new record takes its place.
    if (!theme) {
        theme = std::make_shared<TThemeRecord>();
        globals.ThemeData = theme;
    }
    theme->Theme->SetThemeVersion(reader_.GetAttributeAsInt(u"defaultThemeVersion", 0));
    globals.Backup = reader_.GetAttributeAsBool(u"backupFile", false);
    globals.RefreshAll = reader_.GetAttributeAsBool(u"refreshAllConnections", false);
    globals.SetSaveExternalLinkValues(reader_.GetAttributeAsBool(u"saveExternalLinkValues", true));
    globals.SetCompressPictures(reader_.GetAttributeAsBool(u"autoCompressPictures", true));
    globals.SetCheckCompatibility(reader_.GetAttributeAsBool(u"checkCompatibility", false));
    // The attribute says that borders are shown and the setting that they are hidden, hence the
    // negation. A missing attribute means they are shown.
    globals.SetHideBordersOfUnselectedTables(!reader_.GetAttributeAsBool(u"showBorderUnselectedTables", true));
    // 0 shows objects, 1 shows placeholders and 2 hides them; a missing or unknown value gives 0.
    switch (XmlNameToken(reader_.GetAttribute(u"showObjects"))) {
    case xn::none: globals.HideObj = 2; break;
    case xn::placeholders: globals.HideObj = 1; break;
    default: globals.HideObj = 0; break;
    }
    // 2 is always, 1 is never, and 0 covers every other value, including a missing attribute.
    switch (XmlNameToken(reader_.GetAttribute(u"updateLinks"))) {
    case xn::always: globals.SetUpdateLinks(2); break;
    case xn::never: globals.SetUpdateLinks(1); break;
    default: globals.SetUpdateLinks(0); break;
    }
    globals.SetCodeName(reader_.GetAttribute(u"codeName"));
    ReadBookExt(globals);
    reader_.SkipElement();
}

// Stores the calculation settings in two forms: as records with the byte layout of a binary file,
// and through the setters of CalcOptions. A change to how an attribute is read usually has to be
// made in both places. Without a calcPr element this method does not run and the globals keep what
// they had.
void TXlsxRecordLoader::ReadCalcPr(TWorkbookGlobals& globals)
{
    // The calculation settings as the binary records hold them.
    auto record = [](int32_t id, std::vector<uint8_t> body) { return MakeRecord<TxBaseRecord>(id, std::move(body)); };
    // Writes the low byte first, so 100 becomes the bytes 0x64 0x00. Higher bits are lost, which
    // is why the iteration count is clamped before it gets here.
    auto word = [](int32_t v) { return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; };
    const int64_t calcId = reader_.GetAttributeAsInt64(u"calcId", 0);
    // A missing or zero calcId leaves RecalcId as it was.
    if (calcId != 0)
        globals.RecalcId = TRecalcIdRecord::CreateWithId(static_cast<uint32_t>(calcId));
    // The record encodes the mode differently from the setter further down: automatic without
    // tables is 0xFFFF here and 2 there, while manual is 0 in both. For plain automatic no record
    // is made, and the setter gets 1.
    switch (XmlNameToken(reader_.GetAttribute(u"calcMode"))) {
    case xn::autoNoTable: globals.CalcOptions.CalcMode = record(0x000D, word(0xFFFF)); break;
    case xn::manual: globals.CalcOptions.CalcMode = record(0x000D, word(0)); break;
    default: break;
    }
    globals.CalcOptions.Iteration = record(0x0011, word(reader_.GetAttributeAsBool(u"iterate", false) ? 1 : 0));
    globals.CalcOptions.CalcCount = record(0x000C, word(ClampToWord(reader_.GetAttributeAsInt(u"iterateCount", 100))));
    {
        const double delta = reader_.GetAttributeAsDouble(u"iterateDelta", 0.001);
        std::vector<uint8_t> body(8);
        // The record body is the eight bytes of the double as they lie in memory, copied with
        // memcpy because a byte vector cannot be assigned a double directly.
        std::memcpy(body.data(), &delta, 8);
        globals.CalcOptions.Delta = record(0x0010, std::move(body));
    }
    globals.CalcOptions.SaveRecalc = record(0x005F, word(reader_.GetAttributeAsBool(u"calcOnSave", true) ? 1 : 0));
    globals.FullCalcOnLoad = reader_.GetAttributeAsBool(u"fullCalcOnLoad", false);
    // 0 stands for R1C1 and 1 for A1. Only the exact text "R1C1" selects the former, so a missing
    // attribute gives A1.
    globals.CalcOptions.SetRefMode(reader_.GetAttribute(u"refMode") == u"R1C1" ? 0 : 1);
    // Full precision is the opposite of precision as displayed, so a missing attribute leaves the
    // latter off.
    globals.PrecisionAsDisplayed = !reader_.GetAttributeAsBool(u"fullPrecision", true);
    // Three outcomes share one number: 0 when concurrent calculation is off, the given count when
    // there is one, and -1 when it is on without a count.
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

// Collects the names in names_ and puts nothing into the globals, which is why the parameter has
// no name. Each entry holds the option bits, scope, texts and the formula still as text.
void TXlsxRecordLoader::ReadDefinedNamesElement(TWorkbookGlobals&)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::definedName) {
            reader_.SkipElement();
            return;
        }
        TXlsxDefinedName name;
        bool builtIn = false;
        // Tested on the attribute itself, before BuiltInNameToInternal converts it and before
        // ReadValue moves the reader away. A name of blanks alone counts as missing.
        const bool named = reader_.GetAttribute(u"name").find_first_not_of(u" \t\r\n") != std::u16string_view::npos;
        name.Name = BuiltInNameToInternal(reader_.GetAttribute(u"name"), builtIn);
        // The bits are those of a binary name record. A hidden built-in name, for example, gets
        // 0x0001 and 0x0020, together 0x0021.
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
        // The group number takes the six bits from 0x0040 to 0x0800, so group 14 adds 14 * 64 =
        // 0x0380. The mask keeps a larger number from spilling into the flags above.
        options |= (reader_.GetAttributeAsInt(u"functionGroupId", 0) & 0x3F) << 6;
        if (reader_.GetAttributeAsBool(u"publishToServer", false))
            options |= 0x2000;
        if (reader_.GetAttributeAsBool(u"workbookParameter", false))
            options |= 0x4000;
        name.Options = options;
        // -1 means that the name belongs to the whole workbook; other values are the position of a
        // sheet, counted from 0.
        name.LocalSheetId = reader_.GetAttributeAsInt(u"localSheetId", -1);
        name.Comment = std::u16string(reader_.GetAttribute(u"comment"));
        // The texts are told apart only by their position, so this order must stay as it is.
        name.Texts = {std::u16string(reader_.GetAttribute(u"shortcutKey")),
                      std::u16string(reader_.GetAttribute(u"customMenu")),
                      std::u16string(reader_.GetAttribute(u"description")),
                      std::u16string(reader_.GetAttribute(u"help")),
                      std::u16string(reader_.GetAttribute(u"statusBar"))};
        // Must come after all the attributes, because reading the text of the element moves the
        // reader past it.
        name.Formula = reader_.ReadValue();
        // A name without its text can be neither used nor kept.
        if (!named) {
            // ReadValue has already consumed the element, so returning here without SkipElement
            // still leaves the reader on what follows.
            ReportInvalidValue(u"A defined name without a name (formula \"" + ClipQuotedText(name.Formula) +
                                   u"\") is left out.",
                               options_.FileName);
            return;
        }
        // A name no formula can write is kept for what names it by place,
        // and said.
        bool oneChar = false;
        // Built-in names are exempt, since their internal form need not follow the rules for names
        // a user types.
        if (!builtIn && !IsValidRangeName(name.Name, oneChar))
            ReportInvalidValue(u"The defined name \"" + ClipQuotedText(name.Name) +
                                   u"\" is no valid name; it is kept, but no formula can name it.",
                               options_.FileName);
        // The scope is noted before the next statement moves the name away. The view compares
        // exactly one character, U+000D, and a name without a localSheetId is noted under -1.
        if (name.Name == std::u16string_view(u"\x0D", 1))
            filterDatabaseScopes_.insert(name.LocalSheetId);
        names_.push_back(std::move(name));
    });
}

} // namespace zv
