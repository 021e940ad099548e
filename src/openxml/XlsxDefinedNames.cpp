// The parts of the Open XML loader that make what formulas refer to: the
// external-link parts and the defined names with their formulas. The names
// are read with the workbook part; their formulas wait until every external
// link is known, since they may name a linked book by its number.
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

#include "containers/PackageException.h"
#include "core/CellAddress.h"
#include "core/QuotedText.h"
#include "core/DateSerial.h"
#include "core/DateTimeParser.h"
#include "core/NumberConversions.h"
#include "core/PercentDecode.h"
#include "core/SheetLimits.h"
#include "core/StrFormat.h"
#include "core/StrUtils.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaWorkbookReferences.h"
#include "formulas/FormulaParser.h"
#include "formulas/ParsedTokens.h"
#include "formulas/StructRefToken.h"
#include "model/CustomViews.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxPlainCells.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XlsxTables.h"
#include "openxml/XmlNames.h"
#include "platform/Exception.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

constexpr int32_t ReferenceClass = 1;
constexpr uint8_t RaiseOnLongString = 0x02;
constexpr uint8_t RaiseOnInvalidName = 0x08;

std::shared_ptr<TParsedTokenList> RefError()
{
    return std::make_shared<TParsedTokenList>(
        MakeToken<TErrDataToken>(static_cast<int32_t>(TZvFormulaErrorValue::ErrRef)));
}

// "file:///" dropped and %xx escapes decoded (UTF-8, as the path was written).
std::u16string ExternalTarget(std::u16string_view target)
{
    if (target.starts_with(u"file:///"))
        target.remove_prefix(8);
    return PercentDecodeValidEscapes(target);
}

// A cached number in the invariant form; nothing when the text is none
// (also "nan", "inf" and numbers too large for a double).
std::optional<double> CachedNumber(std::u16string_view text)
{
    const std::optional<double> value = TryParseDouble(text, SettingsOfKind(SettingsKindInvariant));
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

// A cached date and time ("2020-01-01", "2020-01-01T10:20:30Z") as a serial
// number of the workbook's date system; nothing when the text is no date.
std::optional<double> CachedDate(std::u16string_view text, bool dates1904)
{
    double serial = 0;
    try {
        if (TryDateTimeToExcelSerial(dates1904, ParseIso8601DateTime(text), serial))
            return serial;
    } catch (const Exception&) {
    }
    return std::nullopt;
}

// The value a cached cell keeps: an empty text is a blank, no type a
// number; "str", "b", "d" (a serial number), "e" and "n" as written. A
// shared string ("s"), an inline one and any other type keep nothing. A
// value that is no number, date or truth value where one is meant keeps
// nothing, and an unknown error is kept as #N/A: both set repaired.
std::optional<TCellValue> CachedValue(std::u16string_view value, std::u16string_view type, bool dates1904,
                                      bool& repaired)
{
    repaired = false;
    if (value.empty() && type != u"inlineStr")
        return TCellValue();
    if (type == u"str")
        return TCellValue::FromString(std::u16string(value));
    if (type == u"b") {
        if (value != u"0" && value != u"1" && value != u"true" && value != u"false" && value != u"on" &&
            value != u"off") {
            repaired = true;
            return std::nullopt;
        }
        return TCellValue::FromBoolean(ParseXmlBoolean(value));
    }
    if (type == u"e") {
        const TZvFormulaErrorValue code = StringToErrorCode(value, false);
        repaired = code == TZvFormulaErrorValue::ErrNA && value != ErrorCodeToString(code);
        return TCellValue::FromError(code);
    }
    std::optional<double> number;
    if (type == u"d")
        number = CachedDate(value, dates1904);
    else if (type.empty() || type == u"n")
        number = CachedNumber(value);
    else {
        // A shared string or inline text keeps nothing; a type of no kind
        // known cannot be read as anything.
        repaired = type != u"s" && type != u"inlineStr";
        return std::nullopt;
    }
    if (!number) {
        repaired = true;
        return std::nullopt;
    }
    return TCellValue::FromNumber(*number);
}

// A name scoped to a sheet the workbook lacks is repaired at workbook level.
// There it must not stand in the way of a workbook name of the same text (or
// of an earlier name so repaired): such a name is left out, with a report.
void LeaveOutHidingRepairs(std::vector<TXlsxDefinedName>& names, int32_t sheetCount, const std::u16string& fileName)
{
    const auto stray = [sheetCount](const TXlsxDefinedName& n) {
        return n.LocalSheetId != -1 && (n.LocalSheetId < 0 || n.LocalSheetId >= sheetCount);
    };
    if (std::none_of(names.begin(), names.end(), stray))
        return;
    std::unordered_set<std::u16string> workbookLevel;
    for (const TXlsxDefinedName& n : names)
        if (n.LocalSheetId == -1)
            workbookLevel.insert(StrToUpperInvariant(n.Name));
    std::vector<TXlsxDefinedName> kept;
    kept.reserve(names.size());
    for (TXlsxDefinedName& n : names) {
        if (stray(n) && !workbookLevel.insert(StrToUpperInvariant(n.Name)).second) {
            if (IsZuraVezTraceActive())
                TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TXlsxInvalidNameError>(
                    u"The name \"" + n.Name + u"\" of a sheet the workbook lacks is left out: the workbook has a "
                                              u"name of that text.",
                    fileName, n.Name, n.Formula));
            continue;
        }
        kept.push_back(std::move(n));
    }
    names = std::move(kept);
}

} // namespace

TFormulaBook& TXlsxRecordLoader::FormulaBook(TWorkbook& workbook)
{
    if (formulaBook_)
        return *formulaBook_;
    TWorkbookGlobals& globals = *workbook.Globals;
    formulaBook_ = std::make_shared<TFormulaBook>(WorkbookFunctionCache(globals));
    formulaBook_->SetRaiseOnLongStrings((options_.ErrorActions & RaiseOnLongString) != 0 && !options_.RecoveryMode);
    for (int32_t i = 0; i < globals.SheetCount(); ++i)
        formulaBook_->AddSheet(globals.GetSheetName(i));
    for (TFormulaBook::TBook& link : externalLinks_)
        formulaBook_->AddLink(std::move(link));
    externalLinks_.clear();
    LeaveOutHidingRepairs(names_, globals.SheetCount(), options_.FileName);
    // Every link part is read before the first formula.
    formulaBook_->SetFileLinksKnown((options_.ErrorActions & RaiseOnInvalidName) != 0 && !options_.RecoveryMode);
    for (const TXlsxDefinedName& name : names_) {
        // A scope past the sheets is repaired when the formula is read.
        const bool validScope = name.LocalSheetId >= 0 && name.LocalSheetId < globals.SheetCount();
        const int32_t index = formulaBook_->AddName(name.Name, validScope ? name.LocalSheetId + 1 : 0);
        formulaBook_->NameAt(index).Options = static_cast<uint32_t>(name.Options);
        formulaBook_->NameAt(index).Comment = name.Comment;
        formulaBook_->NameAt(index).Texts = name.Texts;
    }
    globals.TextFormulaGlobals = formulaBook_;
    return *formulaBook_;
}

void TXlsxRecordLoader::ReadDefinedNames(TWorkbook& workbook)
{
    TFormulaBook& book = FormulaBook(workbook);
    const TWorkbookGlobals& globals = *workbook.Globals;
    const bool raise = (options_.ErrorActions & RaiseOnInvalidName) != 0 && !options_.RecoveryMode;
    // A stored name on a sheet the workbook lacks is repaired like any name
    // that does not read; cell formulas keep such a sheet by its text.
    book.SetRejectUnknownSheets(true);
    struct TRestore {
        TFormulaBook& Book;
        ~TRestore() { Book.SetRejectUnknownSheets(false); }
    } restore{book};
    for (size_t i = 0; i < names_.size(); ++i) {
        const TXlsxDefinedName& name = names_[i];
        // Parsing may add names for words that name nothing, moving the list:
        // the formula is stored by index once it is made.
        std::shared_ptr<TParsedTokenList> formula;
        try {
            if (name.LocalSheetId < -1 || name.LocalSheetId >= globals.SheetCount())
                RaiseXlsAdapterError(XlsErr::InvalidFile);
            const int32_t sheet = name.LocalSheetId >= 0 ? name.LocalSheetId : 0;
            const std::u16string sheetName = globals.SheetCount() > 0 ? globals.GetSheetName(sheet) : u"";
            auto parser = TFormulaConvertTextToInternal::CreateForSheetName(
                &book, -1, u"=" + name.Formula, raise, true, true, sheetName, ReferenceClass, false);
            TPendingStructRefList pending;
            parser->SetFileLoadMode(&pending);
            parser->Parse();
            ResolvePendingStructRefs(pending, &book);
            if (parser->HasUnsupportedTokens) {
                formula = RefError();
            } else {
                formula = std::shared_ptr<TParsedTokenList>(parser->ExtractTokens());
                // No table is read yet: the references are bound once the
                // sheets are.
                if (!pending.empty())
                    TableReferences().AddFormula(formula, pending.front().SheetIndex, pending.front().Row,
                                                 pending.front().Col, PendingBracketTexts(pending));
            }
        } catch (const EZuraVezException&) {
            if (IsZuraVezTraceActive())
            {
                const TFormatArg args[] = {book.GetNameText(static_cast<int32_t>(i), true), 0};
                TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TXlsxInvalidNameError>(
                    GetXlsAdapterErrorText(XlsErr::ErrorInName, args), options_.FileName, name.Name, name.Formula));
            }
            if (raise)
                throw;
            formula = RefError();
        }
        book.NameAt(static_cast<int32_t>(i)).Formula = std::move(formula);
    }
}

void TXlsxRecordLoader::ReadSheetAutoFilter(TWorkbook& workbook, TSheet& sheet)
{
    TXlsCellRange range = TXlsCellRange::CreateNull();
    try {
        range = reader_.GetAttributeAsRange(u"ref", true);
    } catch (const EZuraVezException&) {
        // A ref that is no range leaves the sheet without autofilter.
    }
    if (range.IsNull())
        ReportInvalidValue(u"The autofilter of the part \"" + reader_.CurrentPartName() + u"\" names no cells (\"" +
                               ClipQuotedText(reader_.GetAttribute(u"ref")) + u"\"); it is dropped.",
                           options_.FileName);
    const int32_t index = workbook.Sheets->Count() - 1;
    if (!range.IsNull() && sheet.AutoFilter && index >= 0) {
        sheet.AutoFilter->DropDownCount = range.ColCount();
        constexpr char16_t filterDatabase = 13;
        // (A name left out for a scope past the sheets never has this one's.)
        if (!filterDatabaseScopes_.contains(index)) {
            // Defined as the spreadsheet writes it: hidden, over the whole range.
            TFormulaBook& book = FormulaBook(workbook);
            const std::u16string sheetName = workbook.Globals->GetSheetName(index);
            const std::u16string text = u"=" + TCellAddress::QuoteSheetName(sheetName) + u"!" +
                                        TCellAddress::EncodeA1(range.Top, range.Left, true, true) + u":" +
                                        TCellAddress::EncodeA1(range.Bottom, range.Right, true, true);
            std::shared_ptr<TParsedTokenList> formula;
            try {
                auto parser = TFormulaConvertTextToInternal::CreateForSheetName(
                    &book, -1, text, true, true, true, sheetName, ReferenceClass, false);
                parser->Parse();
                formula = std::shared_ptr<TParsedTokenList>(parser->ExtractTokens());
            } catch (const EZuraVezException&) {
                // A range past the sheet's limits: no name, the range is kept in the XML.
            }
            if (formula) {
                const int32_t position = book.AddName(std::u16string(1, filterDatabase), index + 1);
                book.NameAt(position).Options = 0x0021;
                book.NameAt(position).Formula = std::move(formula);
            }
        }
    }
    if (sheet.AutoFilter)
        sheet.AutoFilter->KeptXml = reader_.ReadOuterXml();
    else
        reader_.SkipElement();
}

void TXlsxRecordLoader::ReadExternalLink(TWorkbook& workbook, int32_t index)
{
    if (index < 0 || index >= ExternalLinkCount())
        return;
    // The link keeps its number even when its part cannot be read.
    externalLinks_.emplace_back();
    try {
        reader_.OpenMainRelatedPartById(externalLinkIds_[static_cast<size_t>(index)], {});
    } catch (const EZuraVezException&) {
        throw;
    } catch (const std::exception&) {
        return;  // an id the workbook part does not relate
    }
    // A part that does not read to its end costs only what follows the
    // fault: the link keeps its book, sheets and values read before it.
    try {
        while (reader_.NextTag()) {
            if (reader_.IsEndTag())
                continue;
            if (reader_.TagToken() != xn::externalLink) {
                reader_.SkipElement();
                continue;
            }
            ForEachChild(reader_, [&] {
                const std::u16string_view local = reader_.GetLocalName();
                if (local == u"externalBook")
                    ReadExternalBook(externalLinks_.back(), workbook.Globals->Date1904);
                else if (local == u"ddeLink" || local == u"oleLink")
                    ReadDdeOrOleLink(externalLinks_.back(), local == u"ddeLink");
                else
                    reader_.SkipElement();
            });
        }
    } catch (const Exception& e) {
        const std::u16string part = reader_.CurrentPartName();
        reader_.ClosePart();
        ReportInvalidValue(u"The external link part \"" + part + u"\" does not read to its end (" + e.Message() +
                               u"); what it held before the fault is kept.",
                           reader_.FileName());
        return;
    }
    reader_.ClosePart();
}

void TXlsxRecordLoader::ReadExternalBook(TFormulaBook::TBook& link, bool dates1904)
{
    link.Kind = TExternalLinkView::Workbook;
    const std::u16string id(reader_.GetRelAttribute(u"id"));
    // No id, or an id with no relationship: the book has no name.
    const auto noName = [&] {
        ReportInvalidValue(u"The external book of the part \"" + reader_.CurrentPartName() +
                               u"\" names no relationship its part has (\"" + ClipQuotedText(id) +
                               u"\"); the book has no name.",
                           reader_.FileName());
    };
    if (id.empty()) {
        noName();
    } else {
        try {
            link.FileName = ExternalTarget(reader_.GetRelationshipTarget(id));
        } catch (const EZuraVezPackageException& e) {
            if (e.ErrorCode() != PackageErr::KeyNotFound)
                throw;
            noName();
        } catch (const EZuraVezException&) {
            throw;
        } catch (const std::exception&) {
            noName();
        }
    }
    ForEachNamedChild(reader_, [&](std::u16string_view local) {
        if (local == u"sheetDataSet") {
            ReadExternalCells(link, dates1904);
            return;
        }
        if (local != u"sheetNames" && local != u"definedNames") {
            reader_.SkipElement();
            return;
        }
        const bool sheets = local == u"sheetNames";
        ForEachNamedChild(reader_, [&](std::u16string_view item) {
            if (sheets && item == u"sheetName") {
                // Kept in its place, which the cached sheets count by.
                if (TrimXlsxText(reader_.GetAttribute(u"val")).empty())
                    ReportInvalidValue(u"The sheet " + IntToStr(static_cast<int64_t>(link.SheetNames.size()) + 1) +
                                           u" of an external book in \"" + reader_.CurrentPartName() + u"\" has no name.",
                                       reader_.FileName());
                link.SheetNames.emplace_back(reader_.GetAttribute(u"val"));
            } else if (!sheets && item == u"definedName") {
                // Kept in its place, which formulas name it by.
                if (TrimXlsxText(reader_.GetAttribute(u"name")).empty())
                    ReportInvalidValue(u"The defined name " + IntToStr(static_cast<int64_t>(link.Names.size()) + 1) +
                                           u" of an external book in \"" + reader_.CurrentPartName() +
                                           u"\" has no name.",
                                       reader_.FileName());
                link.Names.emplace_back(reader_.GetAttribute(u"name"));
                const int32_t sheet = reader_.GetAttributeAsInt(u"sheetId", -1);
                link.NameSheets.push_back(sheet >= 0 && sheet < 0xFFFF ? sheet + 1 : 0);
            }
            reader_.SkipElement();
        });
    });
}

// sheetData (sheetId) > row (r) > cell (r, t) > v. A sheet id past the
// book's sheet names still gets its cached sheet; the set stops at 65530. A
// cell's row is its row element's, its column that of its r, or the one
// after the last without it. A sheet, row or cell whose place does not read
// is left out, reported: a cached value put in a guessed place would be
// read as another cell's.
void TXlsxRecordLoader::ReadExternalCells(TFormulaBook::TBook& link, bool dates1904)
{
    // The number an attribute gives inside [first, last]; -1 otherwise,
    // reported.
    const auto place = [this](std::u16string_view attribute, int64_t first, int64_t last, const char16_t* what) {
        const std::u16string_view text = TrimXlsxText(reader_.GetAttribute(attribute));
        int64_t value = -1;
        if (TryParseInt64(text, value) && value >= first && value <= last)
            return static_cast<int32_t>(value - first);
        ReportInvalidValue(u"The " + std::u16string(what) + u" \"" + ClipQuotedText(text) + u"\" of a cached " +
                               (attribute == u"r" ? u"row" : u"sheet") + u" of an external book in \"" +
                               reader_.CurrentPartName() + u"\" does not read: its cells are left out.",
                           reader_.FileName());
        return -1;
    };
    ForEachNamedChild(reader_, [&](std::u16string_view sheetData) {
        const int32_t sheet = sheetData == u"sheetData" ? place(u"sheetId", 0, TSheetDataSet::MaxSheet, u"sheet id") : -1;
        if (sheet < 0) {
            reader_.SkipElement();
            return;
        }
        ForEachNamedChild(reader_, [&](std::u16string_view rowName) {
            const int32_t row = rowName == u"row" ? place(u"r", 1, int64_t{MaxRow()} + 1, u"row number") : -1;
            if (row < 0) {
                reader_.SkipElement();
                return;
            }
            int32_t lastCol = -1;
            ForEachNamedChild(reader_, [&](std::u16string_view cell) {
                if (cell == u"cell")
                    ReadExternalCell(link, sheet, row, lastCol, dates1904);
                else
                    reader_.SkipElement();
            });
        });
    });
}

void TXlsxRecordLoader::ReadExternalCell(TFormulaBook::TBook& link, int32_t sheet, int32_t row, int32_t& lastCol,
                                         bool dates1904)
{
    const std::u16string_view ref = TrimXlsxText(reader_.GetAttribute(u"r"));
    const int32_t col = ref.empty() ? lastCol + 1 : ColumnOfReference(ref);
    if (col < 0 || col > MaxColumn()) {
        ReportInvalidValue(u"The cached cell \"" + ClipQuotedText(ref) + u"\" of an external book in \"" +
                               reader_.CurrentPartName() + u"\" names no cell: it is left out.",
                           reader_.FileName());
        reader_.SkipElement();
        return;
    }
    lastCol = col;
    // Kept before the children are read, for a report.
    const std::u16string cellRef(reader_.GetAttribute(u"r"));
    const std::u16string type(reader_.GetAttribute(u"t"));
    std::u16string value;
    bool hasValue = false;
    ForEachNamedChild(reader_, [&](std::u16string_view child) {
        if (child == u"v") {
            value.assign(reader_.ReadValueView());
            hasValue = true;
        } else {
            reader_.SkipElement();
        }
    });
    if (!hasValue)
        return;
    bool repaired = false;
    std::optional<TCellValue> cell = CachedValue(value, type, dates1904, repaired);
    if (repaired)
        ReportInvalidValue(u"The cached value \"" + value + u"\" of the external cell " + cellRef +
                               (cell ? u" is no known error and was kept as #N/A." : u" does not convert and was dropped."),
                           reader_.FileName());
    if (cell)
        link.Cells.SetValue(sheet, row, col, std::move(*cell));
}

void TXlsxRecordLoader::ReadDdeOrOleLink(TFormulaBook::TBook& link, bool dde)
{
    link.Kind = dde ? TExternalLinkView::Dde : TExternalLinkView::Ole;
    if (dde) {
        link.FileName = std::u16string(reader_.GetAttribute(u"ddeService")) + u'\x03' +
                        std::u16string(reader_.GetAttribute(u"ddeTopic"));
    } else {
        std::u16string target;
        const std::u16string id(reader_.GetRelAttribute(u"id"));
        try {
            if (!id.empty())
                target = ExternalTarget(reader_.GetRelationshipTarget(id));
        } catch (const EZuraVezException&) {
            throw;
        } catch (const std::exception&) {
        }
        link.FileName = std::u16string(reader_.GetAttribute(u"progId")) + u'\x03' + target;
    }
    const std::u16string_view items = dde ? u"ddeItems" : u"oleItems";
    const std::u16string_view itemName = dde ? u"ddeItem" : u"oleItem";
    ForEachNamedChild(reader_, [&](std::u16string_view list) {
        if (list != items) {
            reader_.SkipElement();
            return;
        }
        ForEachNamedChild(reader_, [&](std::u16string_view item) {
            if (item == itemName) {
                link.Names.emplace_back(reader_.GetAttribute(u"name"));
                link.NameSheets.push_back(0);
            }
            reader_.SkipElement();
        });
    });
}

} // namespace zv
