/*
 * Reads the conditional formats of a sheet, from the main elements and from the extension list,
 * into the sheet's ConditionalFormats. ReadConditionalFormatting gathers the ranges and rules of
 * one block, ReadCfRule fills one rule and hands the kinds with nested content to their own
 * readers, and three of those share ReadCfvoList. The start cell and the unknown-value flag are
 * members reset for each rule, so the helpers can use them without passing them on. The readers
 * leave the cursor past the element they were called on, which the loops depend on to move
 * forward. Main blocks have to come before the extension list, whose rules are merged with the
 * rules already registered by id.
 */
#include "openxml/XlsxConditionalFormats.h"

#include <algorithm>

#include "core/QuotedText.h"
#include "core/StrUtils.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "formulas/Biff8FormulaReader.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxRichText.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

// The position in the table plus one is the number a rule stores, so the order is fixed: "between"
// is 1, "lessThanOrEqual" is 8, and 0 is left for an unknown name.
constexpr std::u16string_view Operators[] = {u"between",     u"notBetween", u"equal",
                                             u"notEqual",    u"greaterThan", u"lessThan",
                                             u"greaterThanOrEqual", u"lessThanOrEqual"};
// Stored by plain position: "today" is 0, "nextWeek" is 9, and -1 means no known period. Moving an
// entry changes the meaning of every stored period.
constexpr std::u16string_view Periods[] = {u"today",     u"yesterday", u"tomorrow", u"last7Days", u"thisMonth",
                                           u"lastMonth", u"nextMonth", u"thisWeek", u"lastWeek",  u"nextWeek"};
// Stored by plain position from 0, unlike the operators, so an unknown type shows as a negative
// number and not as 0.
constexpr std::u16string_view CfvoTypes[] = {u"num",     u"percent",    u"max",     u"min",
                                             u"formula", u"percentile", u"autoMin", u"autoMax"};
// Numbered from 1 like the operators, so a new name can only go at the end without shifting the
// numbers of the others.
constexpr std::u16string_view IconSets[] = {
    u"3Arrows",     u"3ArrowsGray",  u"3Flags",  u"3TrafficLights1", u"3TrafficLights2", u"3Signs",    u"3Symbols",
    u"3Symbols2",   u"4Arrows",      u"4ArrowsGray", u"4RedToBlack", u"4Rating",         u"4TrafficLights",
    u"5Arrows",     u"5ArrowsGray",  u"5Rating", u"5Quarters",       u"3Triangles",      u"3Stars",    u"5Boxes"};
// ReadDataBarExtLst takes an id only from an ext element carrying this uri.
constexpr std::u16string_view DataBarExtensionUri = u"{B025F937-C7B1-47D3-B67F-A62EFF666E3E}";

// A linear search, exact in case. The size comes from the array type, so a table can grow without
// a change here.
template <size_t N>
int32_t IndexOf(const std::u16string_view (&names)[N], std::u16string_view name)
{
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return static_cast<int32_t>(i);
    // Callers that number from 1 add one to the result, which turns this -1 into their 0 for
    // "unknown".
    return -1;
}

template <size_t N>
std::u16string_view NameAt(const std::u16string_view (&names)[N], int32_t index)
{
    // An index outside the table gives an empty name, so the 0 of an unknown operator, passed in
    // as -1, is harmless here.
    return index >= 0 && static_cast<size_t>(index) < N ? names[index] : std::u16string_view();
}

// The children loop of an element: false when it is empty (and passed).
// The smallest first row and first column over the ranges (0-based).
void StartCell(const std::vector<TXlsCellRange>& ranges, int32_t& row, int32_t& col)
{
    // With no ranges the start cell stays at the first cell of the sheet.
    row = 0;
    col = 0;
    if (ranges.empty())
        return;
    // Seeded from the first range and not from 0, or the minimum could never rise above 0.
    row = ranges.front().Top;
    col = ranges.front().Left;
    for (const TXlsCellRange& r : ranges) {
        // Row and column are minimised apart, so the result may lie in none of the ranges: C1 and
        // A5 give row 0, column 0, which is A1.
        row = std::min(row, r.Top);
        col = std::min(col, r.Left);
    }
}

// A blank-separated list of A1 ranges, 0-based; pieces that are no range
// are left out.
// A range that does not read is left out, reported.
std::vector<TXlsCellRange> ParseRangeList(std::u16string_view text, const std::u16string& fileName)
{
    std::vector<TXlsCellRange> ranges;
    size_t at = 0;
    while (at < text.size()) {
        // Skips any run of blanks, so leading and doubled separators produce no empty pieces.
        while (at < text.size() && CharIsWhiteSpace(text[at]))
            ++at;
        size_t end = at;
        while (end < text.size() && !CharIsWhiteSpace(text[end]))
            ++end;
        // Blanks at the end of the text leave an empty piece, which is not an error and is passed
        // without a report.
        if (end > at) {
            try {
                ranges.push_back(TXlsCellRange::Parse(text.substr(at, end - at)).Dec());
            } catch (const EZuraVezException&) {
                ReportInvalidValue(u"The range \"" + ClipQuotedText(text.substr(at, end - at)) +
                                       u"\" of a conditional format does not read: it is left out.",
                                   fileName);
            }
        }
        // Runs after a failed piece too, otherwise the loop would read the same piece again for
        // ever.
        at = end;
    }
    return ranges;
}

// Turns plain text into a string literal of the formula language, where a quote inside is doubled:
// a"b becomes "a""b".
std::u16string QuotedText(std::u16string_view text)
{
    std::u16string quoted = u"\"";
    for (char16_t c : text) {
        quoted += c;
        if (c == u'"')
            quoted += c;
    }
    return quoted + u"\"";
}

} // namespace

// "equal" is found at 2 and gives 3; an unknown or empty name gives -1 + 1 = 0, which ReadCfRule
// tests to drop the rule.
int32_t CfOperatorFromName(std::u16string_view name) { return IndexOf(Operators, name) + 1; }
int32_t CfTimePeriodFromName(std::u16string_view name) { return IndexOf(Periods, name); }
int32_t CfvoTypeFromName(std::u16string_view name) { return IndexOf(CfvoTypes, name); }
// An element that names no set gets 4, the number of "3TrafficLights1"; a name not in the table
// gives 0, which ReadCfRule rejects. The two cases must stay apart.
int32_t IconSetFromName(std::u16string_view name) { return name.empty() ? 4 : IndexOf(IconSets, name) + 1; }
// Takes off the one that IconSetFromName adds, so 4 gives "3TrafficLights1" and 0 gives an empty
// name.
std::u16string_view IconSetName(int32_t iconSet) { return NameAt(IconSets, iconSet - 1); }
std::u16string_view CfOperatorName(int32_t op) { return NameAt(Operators, op - 1); }
std::u16string_view CfTimePeriodName(int32_t period) { return NameAt(Periods, period); }
std::u16string_view CfvoTypeName(int32_t type) { return NameAt(CfvoTypes, type); }

int32_t DataBarDirectionFromName(std::u16string_view name)
{
    // Any other name, and none at all, falls to 0.
    return name == u"leftToRight" ? 1 : name == u"rightToLeft" ? 2 : 0;
}

int32_t DataBarAxisFromName(std::u16string_view name) { return name == u"middle" ? 1 : name == u"none" ? 2 : 0; }

TXlsxConditionalFormatReader::TXlsxConditionalFormatReader(TOpenXmlReader& reader, TWorkbook& workbook,
                                                           std::function<TRecordPtr<TDXFRecord>()> readDxf)
    : reader_(reader), workbook_(workbook), readDxf_(std::move(readDxf))
{
}

TXlsxConditionalFormatReader::~TXlsxConditionalFormatReader() = default;

// Builds the book of sheet names on first use and keeps it for the life of the reader, so a
// workbook without formulas in its formats never pays for it. Sheets added to the globals after
// that first call are not in it.
TFormulaBook& TXlsxConditionalFormatReader::Book()
{
    if (!book_) {
        book_ = std::make_unique<TFormulaBook>();
        const TWorkbookGlobals& globals = *workbook_.Globals;
        for (int32_t i = 0; i < globals.SheetCount(); ++i)
            book_->AddSheet(globals.GetSheetName(i));
    }
    return *book_;
}

// Parses a formula only to learn whether it refers outside its own sheet; the tokens are thrown
// away and the rule keeps its text. The flag is only ever raised, never cleared, so several
// formulas can share one.
void TXlsxConditionalFormatReader::CheckFormula(const std::u16string& text, bool& otherSheets)
{
    // Rules and values without a formula come through here as well and leave the flag as it was.
    if (text.empty())
        return;
    try {
        TFormulaBook& book = Book();
        // The index starts at 1, so a workbook with no sheets counted yet still gives the parser a
        // valid number.
        const int32_t sheetIndex = std::max(1, workbook_.Sheets->Count());
        // The texts are stored without the leading equals sign, which is put in front for the
        // parser only.
        TFormulaConvertTextToInternal parser(&book, sheetIndex, u"=" + text, true, true);
        // Relative references are read from the start cell that ReadCfRule stored, so that must be
        // set before any formula is checked. The settings here all come before Parse.
        parser.SetStartCell(startRow_, startCol_);
        parser.SetFileLoadMode(nullptr);
        parser.SetExternalBooksByName();
        parser.Parse();
        std::unique_ptr<TParsedTokenList> tokens = parser.ExtractTokens();
        if (tokens && TTokenManipulator::HasExternRefs(*tokens, false))
            otherSheets = true;
    } catch (const EZuraVezException& e) {
        // The rule keeps the text as written; one formula the parser does
        // not take must not cost the workbook.
        if (IsZuraVezTraceActive())
            TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidFormulaTokens>(
                GetXlsMessage(XlsErr::InvalidFormula), reader_.FileName()));
    }
}

void TXlsxConditionalFormatReader::ReadConditionalFormatting(TSheet& sheet, bool isExtension)
{
    if (!sheet.ConditionalFormats)
        sheet.ConditionalFormats = std::make_unique<TConditionalFormatDXFList>();
    // The tag name is copied because the end tag is compared with it after the reader has moved
    // on.
    const std::u16string raw(reader_.GetRawTagName());
    const bool pivot = reader_.GetAttributeAsBool(u"pivot", false);
    std::vector<TXlsCellRange> ranges;
    bool namesNoCells = false;
    if (!isExtension) {
        const std::u16string_view sqref = reader_.GetAttribute(u"sqref");
        namesNoCells = sqref.find_first_not_of(u" \t\r\n") == std::u16string_view::npos;
        ranges = ParseRangeList(sqref, reader_.FileName());
    }
    // Extension rules are read with the start cell 0, 0, since their ranges come from a child
    // element that may follow the rules.
    int32_t startRow = 0, startCol = 0;
    if (!isExtension)
        StartCell(ranges, startRow, startCol);
    // Rules are collected first and handed over after the loop, when the ranges are known in both
    // forms.
    std::vector<TConditionalFormatRuleDXF> rules;
    if (EnterChildren(reader_)) {
        while (!reader_.AtEndTag(raw)) {
            const std::u16string_view local = reader_.GetLocalName();
            if (local == u"cfRule") {
                // A null rule was dropped and reported by ReadCfRule, which has also passed its
                // element, so the loop simply goes on.
                if (auto rule = ReadCfRule(isExtension, startRow, startCol))
                    rules.push_back(std::move(*rule));
            } else if (local == u"sqref" && isExtension) {
                ranges = ParseRangeList(reader_.ReadValueView(), reader_.FileName());
            } else {
                reader_.SkipElement();
            }
        }
    }
    if (rules.empty())
        return;
    // Rules over no cells format nothing: they go (a range that did not
    // read was reported already).
    if (!isExtension && ranges.empty()) {
        if (namesNoCells)
            ReportInvalidValue(u"A conditional format names no cells: its rules were dropped.", reader_.FileName());
        return;
    }
    // Extension rules hold formulas written for the first cell of their
    // ranges too; the texts need no moving.
    if (!isExtension) {
        // The ids are registered straight after the rules are added, since the call works on the
        // last ones. The extension rules read later are matched against these ids.
        sheet.ConditionalFormats->AddFromRules(pivot, std::move(rules), std::move(ranges));
        sheet.ConditionalFormats->RegisterLastRuleIds();
    } else {
        // The merge returns the ids that matched no rule, and each gets its own report; the rules
        // themselves were still merged.
        for (const std::u16string& id : sheet.ConditionalFormats->MergeExtensionRules(pivot, std::move(rules), std::move(ranges)))
            ReportInvalidValue(u"The extension of a data bar names no rule of the sheet (\"" + ClipQuotedText(id) +
                                   u"\"); it was merged into the data bar of its cells.",
                               reader_.FileName());
    }
}

// Returns null when the rule is dropped. Each way out leaves the reader past the cfRule element,
// either by skipping it or because a child reader has walked it to its end.
std::unique_ptr<TConditionalFormatRuleDXF> TXlsxConditionalFormatReader::ReadCfRule(bool isExtension,
                                                                                    int32_t startRow,
                                                                                    int32_t startCol)
{
    // Reset for every rule: CheckFormula reads the start cell, and ReadCfvoList raises the flag. A
    // flag left over from the rule before would drop a good rule.
    startRow_ = startRow;
    startCol_ = startCol;
    unknownCfvo_ = false;
    auto rule = std::make_unique<TConditionalFormatRuleDXF>();
    rule->Kind = CfRuleKindFromName(reader_.GetAttribute(u"type"));
    if (rule->Kind < 0) {
        ReportInvalidValue(u"A conditional format rule of no known type (\"" +
                               ClipQuotedText(reader_.GetAttribute(u"type")) + u"\") was dropped.",
                           reader_.FileName());
        reader_.SkipElement();
        return nullptr;
    }
    // All attributes are read before any child, because the reader leaves the start tag when it
    // enters or skips the element. An index of -1 means no differential format.
    rule->DxfIndex = reader_.GetAttributeAsInt(u"dxfId", -1);
    rule->Priority = reader_.GetAttributeAsInt(u"priority", 0);
    rule->StopIfTrue = reader_.GetAttributeAsBool(u"stopIfTrue", false);
    rule->Id = std::u16string(reader_.GetAttribute(u"id"));
    std::vector<std::u16string> formulas;
    switch (rule->Kind) {
    case CfExpression:
    case CfCellIs:
        if (rule->Kind == CfCellIs) {
            const std::u16string name(reader_.GetAttribute(u"operator"));
            rule->Operator = CfOperatorFromName(name);
            // A comparison whose operator is unknown, or not given, compares
            // nothing: the rule goes.
            if (rule->Operator == 0) {
                ReportInvalidValue(name.empty() ? std::u16string(u"A conditional format rule comparing cells gives no "
                                                                 u"operator; it was dropped.")
                                                : u"A conditional format rule of no known operator (\"" +
                                                      ClipQuotedText(name) + u"\") was dropped.",
                                   reader_.FileName());
                reader_.SkipElement();
                return nullptr;
            }
        }
        // The first formula is the left bound or only operand, the second is used by comparisons
        // such as "between", and further ones are ignored.
        ReadRuleChildren(*rule, isExtension, true, formulas);
        if (!formulas.empty())
            rule->Formula1 = formulas[0];
        if (formulas.size() > 1)
            rule->Formula2 = formulas[1];
        break;
    case CfColorScale: ReadColorScale(*rule, isExtension); break;
    case CfDataBar: ReadDataBar(*rule, isExtension); break;
    case CfIconSet: ReadIconSet(*rule, isExtension); break;
    case CfContainsText:
    case CfNotContainsText:
    case CfBeginsWith:
    case CfEndsWith:
        if (isExtension) {
            ReadRuleChildren(*rule, isExtension, true, formulas);
            // The extension form takes its second formula here; with fewer than two, Formula1
            // stays empty.
            if (formulas.size() > 1)
                rule->Formula1 = formulas[1];
        } else {
            // The main form carries the text as an attribute, so it is made into a literal to give
            // Formula1 the same shape as a formula. The children are skipped unread.
            rule->Formula1 = QuotedText(reader_.GetAttribute(u"text"));
            reader_.SkipElement();
        }
        break;
    // The remaining kinds are described by attributes alone. They are all read whatever the kind,
    // so those not given take their defaults, and TimePeriod becomes -1.
    default:
        rule->Bottom = reader_.GetAttributeAsBool(u"bottom", false);
        rule->Percent = reader_.GetAttributeAsBool(u"percent", false);
        rule->Rank = reader_.GetAttributeAsInt(u"rank", 0);
        rule->TimePeriod = CfTimePeriodFromName(reader_.GetAttribute(u"timePeriod"));
        // The attribute is stored the other way round: not given means above average, so
        // BelowAverage is false.
        rule->BelowAverage = !reader_.GetAttributeAsBool(u"aboveAverage", true);
        rule->EqualAverage = reader_.GetAttributeAsBool(u"equalAverage", false);
        rule->StdDev = reader_.GetAttributeAsInt(u"stdDev", 0);
        reader_.SkipElement();
        break;
    }
    // Tested only now because the flag is raised while the children are read. The element is
    // already passed, so skipping here would lose the next one.
    if (unknownCfvo_) {
        ReportInvalidValue(u"A conditional format rule with a value of no known type (cfvo) was dropped.",
                           reader_.FileName());
        return nullptr;
    }
    // An icon set of no known name draws no icons.
    if (rule->IconSet && rule->IconSet->IconSet <= 0) {
        ReportInvalidValue(u"A conditional format rule of no known icon set was dropped.", reader_.FileName());
        return nullptr;
    }
    // A differential format past the styles' list formats nothing.
    const int32_t dxfCount = workbook_.Globals->DXFs.Count();
    if (!isExtension && (rule->DxfIndex < -1 || rule->DxfIndex >= dxfCount)) {
        ReportInvalidValue(u"A conditional format rule names the differential format " + IntToStr(rule->DxfIndex) +
                               u", past the " + IntToStr(dxfCount) + u" the styles hold; it formats nothing.",
                           reader_.FileName());
        rule->DxfIndex = -1;
    }
    // Both formulas feed one flag, so either one is enough to mark the rule. Formulas inside value
    // objects were checked in ReadCfvoList against flags of their own.
    CheckFormula(rule->Formula1, rule->RefersToOtherSheets);
    CheckFormula(rule->Formula2, rule->RefersToOtherSheets);
    return rule;
}

void TXlsxConditionalFormatReader::ReadRuleChildren(TConditionalFormatRuleDXF& rule, bool isExtension,
                                                    bool readFormulas, std::vector<std::u16string>& formulas)
{
    // The callback must pass exactly one child in every branch, by reading its value or skipping
    // it, or the walk loses its place.
    ForEachNamedChild(reader_, [&](std::u16string_view local) {
        if (readFormulas && (local == u"f" || local == u"formula")) {
            formulas.push_back(reader_.ReadValue());
        } else if (local == u"dxf" && isExtension) {
            bool found = false;
            // The nested format is put in the workbook's list, or an equal one there is reused,
            // and the rule keeps just the index. Main rules skip such a child, since theirs comes
            // from dxfId.
            rule.DxfIndex = workbook_.Globals->DXFs.AddOrFind(readDxf_(), found);
        } else {
            reader_.SkipElement();
        }
    });
}

void TXlsxConditionalFormatReader::ReadColorScale(TConditionalFormatRuleDXF& rule, bool isExtension)
{
    ForEachNamedChild(reader_, [&](std::u16string_view local) {
        if (local == u"colorScale") {
            if (!rule.ColorScale)
                rule.ColorScale.emplace();
            // Values and colors go into two separate lists, each in file order, however the
            // elements are mixed.
            ReadCfvoList(rule.ColorScale->Values, &rule.ColorScale->Colors, isExtension, nullptr, nullptr);
        } else if (local == u"f" || local == u"formula") {
            rule.Formula1 = reader_.ReadValue();
        } else {
            reader_.SkipElement();
        }
    });
}

// Reads the bar and, for a main rule, the id that links it to its extension rule. The children may
// come in any order, so both branches create the bar if it is not there yet.
void TXlsxConditionalFormatReader::ReadDataBar(TConditionalFormatRuleDXF& rule, bool isExtension)
{
    const std::u16string raw(reader_.GetRawTagName());
    std::u16string extId;
    bool sawExtLst = false;
    if (EnterChildren(reader_)) {
        while (!reader_.AtEndTag(raw)) {
            const std::u16string_view local = reader_.GetLocalName();
            if (local == u"dataBar") {
                if (!rule.DataBar)
                    rule.DataBar.emplace();
                TConditionalFormatDefDataBarDXF& bar = *rule.DataBar;
                // The defaults matter because the main form often gives few attributes: a plain
                // bar gets lengths 10 to 90, a shown value and a gradient.
                bar.MinLength = reader_.GetAttributeAsInt(u"minLength", 10);
                bar.MaxLength = reader_.GetAttributeAsInt(u"maxLength", 90);
                bar.ShowValue = reader_.GetAttributeAsBool(u"showValue", true);
                bar.Border = reader_.GetAttributeAsBool(u"border", false);
                bar.Gradient = reader_.GetAttributeAsBool(u"gradient", true);
                bar.Direction = DataBarDirectionFromName(reader_.GetAttribute(u"direction"));
                bar.NegativeBarColorSameAsPositive = reader_.GetAttributeAsBool(u"negativeBarColorSameAsPositive", false);
                bar.NegativeBorderColorSameAsPositive =
                    reader_.GetAttributeAsBool(u"negativeBarBorderColorSameAsPositive", true);
                // The main form has no axis to read and is set to 2, the number of "none"; an
                // extension bar without the attribute gets 0.
                bar.AxisPosition = isExtension ? DataBarAxisFromName(reader_.GetAttribute(u"axisPosition")) : 2;
                ReadCfvoList(bar.Values, nullptr, isExtension, nullptr, &bar.Colors);
            } else if (local == u"extLst") {
                if (!rule.DataBar)
                    rule.DataBar.emplace();
                sawExtLst = true;
                ReadDataBarExtLst(extId);
            } else if (local == u"f" || local == u"formula") {
                rule.Formula1 = reader_.ReadValue();
            } else {
                reader_.SkipElement();
            }
        }
    }
    // The main rule meets its extension partner through the id there.
    if (!isExtension)
        rule.Id = sawExtLst ? extId : std::u16string();
}

// Leaves extId as it was when the list is empty. The id is the text of an id element directly
// inside an ext.
void TXlsxConditionalFormatReader::ReadDataBarExtLst(std::u16string& extId)
{
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    while (!reader_.AtEndTag(raw)) {
        if (reader_.GetLocalName() != u"ext") {
            reader_.SkipElement();
            continue;
        }
        extId.clear();
        const bool ours = reader_.GetAttribute(u"uri") == DataBarExtensionUri;
        const std::u16string ext(reader_.GetRawTagName());
        // EnterChildren has already passed an empty element when it returns false, so going on
        // needs no skip.
        if (!EnterChildren(reader_))
            continue;
        // An ext with another uri is walked in the same way to reach its end, but nothing in it is
        // kept.
        while (!reader_.AtEndTag(ext)) {
            if (ours && reader_.GetLocalName() == u"id")
                extId = reader_.ReadValue();
            else
                reader_.SkipElement();
        }
    }
}

void TXlsxConditionalFormatReader::ReadIconSet(TConditionalFormatRuleDXF& rule, bool isExtension)
{
    ForEachNamedChild(reader_, [&](std::u16string_view local) {
        if (local == u"iconSet") {
            if (!rule.IconSet)
                rule.IconSet.emplace();
            TConditionalFormatDefIconSetDXF& icons = *rule.IconSet;
            // "3Flags" gives 3, no name gives 4, and an unknown name gives 0, which drops the rule
            // once ReadCfRule has the element behind it.
            icons.IconSet = IconSetFromName(reader_.GetAttribute(u"iconSet"));
            icons.ShowValue = reader_.GetAttributeAsBool(u"showValue", true);
            icons.Reverse = reader_.GetAttributeAsBool(u"reverse", false);
            std::vector<TConditionalFormatCustomIconDef> custom;
            ReadCfvoList(icons.Values, nullptr, isExtension, &custom, nullptr);
            // CustomIcons is set only when some were read, so an ordinary set stays apart from one
            // with icons of its own.
            if (!custom.empty())
                icons.CustomIcons = std::move(custom);
        } else if (local == u"f" || local == u"formula") {
            rule.Formula1 = reader_.ReadValue();
        } else {
            reader_.SkipElement();
        }
    });
}

// Reads the children shared by color scales, data bars and icon sets. The pointers tell which of
// them the caller wants: an element whose target is null is skipped like an unknown one.
void TXlsxConditionalFormatReader::ReadCfvoList(TConditionalFormatValueListDXF& values,
                                                TConditionalFormatColorList* colors, bool isExtension,
                                                std::vector<TConditionalFormatCustomIconDef>* icons,
                                                TDataBarColors* bar)
{
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    // The color is taken from the current start tag, so the element may be skipped only
    // afterwards. The argument picks the automatic color: background for fills and scale colors,
    // foreground for borders and the axis.
    auto readColor = [&](int32_t automaticKind) {
        TExcelColor color = ReadXlsxColor(reader_, automaticKind);
        reader_.SkipElement();
        return color;
    };
    const int32_t background = TExcelColor::AutoDefaultBackground;
    const int32_t foreground = TExcelColor::AutoDefaultForeground;
    while (!reader_.AtEndTag(raw)) {
        const std::u16string_view local = reader_.GetLocalName();
        if (local == u"cfvo") {
            TConditionalFormatValueObjectDXF value;
            value.Kind = CfvoTypeFromName(reader_.GetAttribute(u"type"));
            if (value.Kind < 0) {
                // Reading goes on to the end of the list so the reader stays in step; the flag
                // then makes ReadCfRule drop the whole rule, because a value missing from the list
                // would shift the others.
                unknownCfvo_ = true;
                reader_.SkipElement();
                continue;
            }
            value.GreaterOrEqual = reader_.GetAttributeAsBool(u"gte", true);
            // The main form holds the value in the val attribute, the extension form in an f
            // child, and both end up in Formula.
            if (!isExtension) {
                value.Formula = std::u16string(reader_.GetAttribute(u"val"));
                reader_.SkipElement();
            } else {
                const std::u16string cfvo(reader_.GetRawTagName());
                if (EnterChildren(reader_)) {
                    while (!reader_.AtEndTag(cfvo)) {
                        if (reader_.GetLocalName() == u"f")
                            value.Formula = reader_.ReadValue();
                        else
                            reader_.SkipElement();
                    }
                }
            }
            // Must run before the value is moved into the list. A value without text, as for a
            // minimum, passes unchecked.
            CheckFormula(value.Formula, value.RefersToOtherSheets);
            values.Add(std::move(value));
        } else if (local == u"color" && colors) {
            // Tested ahead of the bar's colors, because "color" serves both scales and main data
            // bars; the extension names the bar's color "fillColor".
            colors->Add(readColor(background));
        } else if ((local == u"color" || local == u"fillColor") && bar) {
            bar->FillColor = readColor(background);
        } else if (local == u"negativeFillColor" && bar) {
            bar->NegativeFillColor = readColor(background);
        } else if (local == u"borderColor" && bar) {
            bar->BorderColor = readColor(foreground);
        } else if (local == u"negativeBorderColor" && bar) {
            bar->NegativeBorderColor = readColor(foreground);
        } else if (local == u"axisColor" && bar) {
            bar->AxisColor = readColor(foreground);
        } else if (local == u"cfIcon" && icons) {
            icons->push_back(TConditionalFormatCustomIconDef::Create(IconSetFromName(reader_.GetAttribute(u"iconSet")),
                                                                     reader_.GetAttributeAsInt(u"iconId", 0)));
            reader_.SkipElement();
        } else {
            reader_.SkipElement();
        }
    }
}

// Takes the conditional format extension out of the sheet's list and leaves each other child to
// the callback, which must itself pass the element. The uri is compared without regard to case.
void TXlsxConditionalFormatReader::ReadSheetExtLst(TSheet& sheet, const std::function<void()>& other)
{
    ForEachChild(reader_, [&] {
        if (reader_.GetLocalName() == u"ext" &&
            StrEquals(reader_.GetAttribute(u"uri"), CfExtensionUri, scOrdinalIgnoreCase))
            ReadCfExtension(sheet);
        else
            other();
    });
}

// Can only run after the main blocks of the sheet, as the merge looks up the ids they registered.
void TXlsxConditionalFormatReader::ReadCfExtension(TSheet& sheet)
{
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    while (!reader_.AtEndTag(raw)) {
        if (reader_.GetLocalName() != u"conditionalFormattings") {
            reader_.SkipElement();
            continue;
        }
        const std::u16string list(reader_.GetRawTagName());
        // Frees the registered ids at the end of the pass over a list, also when the list is empty
        // or reading throws. The pointer is tested because a sheet with no formats may never have
        // had its list created.
        struct TFreeIds {
            TSheet& Sheet;
            ~TFreeIds()
            {
                if (Sheet.ConditionalFormats)
                    Sheet.ConditionalFormats->FreeRuleIds();
            }
        } freeIds{sheet};
        if (!EnterChildren(reader_))
            continue;
        while (!reader_.AtEndTag(list)) {
            // The flag makes the ranges come from the sqref child and the rules merge with the
            // existing ones instead of being added as a block.
            if (reader_.GetLocalName() == u"conditionalFormatting")
                ReadConditionalFormatting(sheet, true);
            else
                reader_.SkipElement();
        }
    }
}

} // namespace zv
