/*
 * Converts conditional formats between the stored rule records and the public rule objects, and
 * keeps a sheet's stored formats as a list by position. CreatePublicRule and FillStandard build
 * the public side, StoreRuleFields and DxfOf the stored side; both directions meet in the
 * differential format list through DxfIndex. The list answers which formats touch a cell, meet
 * some areas or hold texts that may name cells, from caches it fills when first asked. Those
 * caches and the rule id tables hold positions, so a method that changes formats has to note the
 * change and then refresh or drop them. Extension rules are merged into rules already listed, so
 * the main formats have to be there, with their ids registered, beforehand.
 */
#include "model/ConditionalFormatDXF.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/StrUtils.h"
#include "core/ZuraVezException.h"
#include "model/CellRectIndex.h"
#include "model/DXFRecord.h"
#include "platform/Exception.h"

namespace zv {

namespace {

// Indexed by rule kind, so the order has to follow the Cf kind constants: entry 1 is cellIs
// because CfCellIs is 1. CfRuleKindFromName and CfRuleKindName both read it, one in each
// direction.
constexpr std::u16string_view KindNames[CfRuleKindCount] = {
    u"expression",      u"cellIs",          u"colorScale",        u"dataBar",          u"iconSet",
    u"top10",           u"uniqueValues",    u"duplicateValues",   u"containsText",     u"notContainsText",
    u"beginsWith",      u"endsWith",        u"containsBlanks",    u"notContainsBlanks", u"containsErrors",
    u"notContainsErrors", u"timePeriod",    u"aboveAverage",
};

// Number formats a workbook defines itself are numbered from here.
constexpr int32_t FirstUserNumberFormat = 164;

// Ids are filed and looked up through this one function, so ids that differ only in case reach the
// same rule.
std::u16string IdKey(std::u16string_view id) { return StrToUpperByLocale(id, false); }

// The ranges as a key: four numbers a range.
std::u16string RangesKey(const std::vector<TXlsCellRange>& ranges)
{
    // Top, left, bottom and right each take two UTF-16 units, the high half first, which makes
    // eight units a range. A top of 70000 becomes 1 and 4464, as 1 * 65536 + 4464 = 70000. The
    // fixed width keeps different lists from giving the same key, but the order counts: the same
    // ranges listed in another order give another key.
    std::u16string key;
    key.reserve(ranges.size() * 8);
    for (const TXlsCellRange& r : ranges)
        for (const int32_t v : {r.Top, r.Left, r.Bottom, r.Right}) {
            key.push_back(static_cast<char16_t>(static_cast<uint32_t>(v) >> 16));
            key.push_back(static_cast<char16_t>(static_cast<uint32_t>(v) & 0xFFFF));
        }
    return key;
}

// The format goes in the high 32 bits and the rule in the low ones, so format 2, rule 3 gives 2 *
// 4294967296 + 3 = 8589934595. The cast to unsigned keeps a negative rule number from spreading
// its sign into the format's half.
int64_t RuleKey(int32_t format, int32_t rule) { return (int64_t{format} << 32) | static_cast<uint32_t>(rule); }

// Copies a differential format into a definition that starts without flags. Values are copied
// along with their flags, even where a flag is off; readers have to look at the flag before they
// use the value.
void FillStandard(TConditionalFormatDefStandard& def, const TDXFRecord& dxf)
{
    const TDxfFontOptions& f = dxf.FontOptions;
    if (f.Present && !f.IsEmpty()) {
        def.FontSize = f.Size;
        def.Size20 = dxf.Font.Size;
        def.FontColor = f.Color;
        def.Color = dxf.Font.Color;
        const uint16_t boldItalic = (1u << static_cast<unsigned>(TFontStyle::Bold)) |
                                    (1u << static_cast<unsigned>(TFontStyle::Italic));
        const uint16_t script = (1u << static_cast<unsigned>(TFontStyle::Superscript)) |
                                (1u << static_cast<unsigned>(TFontStyle::Subscript));
        // The mask is kept per bit in the record but per group in the definition. A mask with only
        // Bold sets FontStyle, and DxfOf then writes both Bold and Italic into the mask, so a trip
        // through the public form can widen it.
        def.FontStyle = (f.StyleMask & boldItalic) != 0;
        def.FontStrikeOut = (f.StyleMask & (1u << static_cast<unsigned>(TFontStyle::StrikeOut))) != 0;
        def.FontScript = (f.StyleMask & script) != 0;
        // The whole style set is copied, bits outside the mask included. DxfOf cuts it down to the
        // masked bits on the way back.
        def.Style = dxf.Font.Style;
        def.FontUnderline = f.Underline;
        def.Underline = dxf.Font.Underline;
    }
    if (dxf.NumberFormat) {
        def.HasNumberFormat = true;
        def.NumberFormat = dxf.NumberFormat->Text;
    }
    // The fill needs no test for presence: with all three flags off, the copied fill counts for
    // nothing.
    def.FillPattern = dxf.FillOptions.Pattern;
    def.FillForeground = dxf.FillOptions.Foreground;
    def.FillBackground = dxf.FillOptions.Background;
    def.Fill = dxf.Fill;
    const TDxfBorderOptions& b = dxf.BorderOptions;
    if (b.Present) {
        def.BorderLeft = b.Left;
        def.BorderTop = b.Top;
        def.BorderRight = b.Right;
        def.BorderBottom = b.Bottom;
        def.Left = dxf.Borders.Left;
        def.Top = dxf.Borders.Top;
        def.Right = dxf.Borders.Right;
        def.Bottom = dxf.Borders.Bottom;
    }
}

// Kind and formula text pass unchanged. The last field of the stored value has no place in the
// public object, and StoredValue writes it back as false.
std::unique_ptr<TConditionalFormatValueObject> PublicValue(const TConditionalFormatValueObjectDXF& v)
{
    return std::make_unique<TConditionalFormatValueObject>(v.GreaterOrEqual, v.Kind, v.Formula);
}

// Makes the public rule class for the stored kind and fills what that kind uses. Standard rules
// leave here with an unflagged definition, which ToConditionalFormat fills afterwards from the
// differential format. The colour scale, data bar and icon set parts are optional in the record;
// without one the rule keeps its default definition.
IConditionalFormatRule CreatePublicRule(const TConditionalFormatRuleDXF& r)
{
    const int32_t p = r.Priority;
    const bool s = r.StopIfTrue;
    switch (r.Kind) {
    case CfExpression: return std::make_shared<TConditionalExpressionRule>(r.Formula1, p, s);
    case CfCellIs: return std::make_shared<TConditionalCellIsRule>(r.Operator, r.Formula1, r.Formula2, p, s);
    case CfColorScale: {
        auto rule = std::make_shared<TConditionalColorScaleRule>(p, s);
        rule->Formula = r.Formula1;
        if (r.ColorScale) {
            for (int32_t i = 0; i < r.ColorScale->Values.Count(); ++i)
                rule->Def->List->Values->Add(PublicValue(r.ColorScale->Values.GetItem(i)));
            rule->Def->List->Colors->Assign(r.ColorScale->Colors);
        }
        return rule;
    }
    case CfDataBar: {
        auto rule = std::make_shared<TConditionalDataBarRule>(p, s);
        rule->Formula = r.Formula1;
        TConditionalFormatDefDataBar& d = *rule->Def;
        if (r.DataBar) {
            const TConditionalFormatDefDataBarDXF& b = *r.DataBar;
            // The first stored value is the lower end and the second the upper one; further values
            // are not read. An end that is not stored gets the automatic type below, so a rule
            // made here has both ends.
            if (b.Values.Count() > 0)
                d.Minimum = PublicValue(b.Values.GetItem(0));
            if (b.Values.Count() > 1)
                d.Maximum = PublicValue(b.Values.GetItem(1));
            *d.Colors = b.Colors;
            d.MaximumLength = b.MaxLength;
            d.MinimumLength = b.MinLength;
            d.ShowValue = b.ShowValue;
            d.Border = b.Border;
            d.Gradient = b.Gradient;
            d.Direction = b.Direction;
            d.NegativeBarColorSameAsPositive = b.NegativeBarColorSameAsPositive;
            d.NegativeBorderColorSameAsPositive = b.NegativeBorderColorSameAsPositive;
            d.AxisPosition = b.AxisPosition;
        }
        if (!d.Minimum)
            d.Minimum = std::make_shared<TConditionalFormatValueObject>(true, CfvoAutoMin, u"");
        if (!d.Maximum)
            d.Maximum = std::make_shared<TConditionalFormatValueObject>(true, CfvoAutoMax, u"");
        return rule;
    }
    case CfIconSet: {
        auto rule = std::make_shared<TConditionalIconSetRule>(p, s);
        rule->Formula = r.Formula1;
        if (r.IconSet) {
            TConditionalFormatDefIconSet& d = *rule->Def;
            // The lowest icon has no threshold of its own.
            for (int32_t i = 1; i < r.IconSet->Values.Count(); ++i)
                d.Thresholds->Add(PublicValue(r.IconSet->Values.GetItem(i)));
            d.IconSet = r.IconSet->IconSet;
            // The pointer stays null when there are no custom icons, so a reader tells "none" by
            // the pointer and not by an empty vector.
            if (!r.IconSet->CustomIcons.empty())
                d.CustomIcons =
                    std::make_shared<std::vector<TConditionalFormatCustomIconDef>>(r.IconSet->CustomIcons);
            d.Reverse = r.IconSet->Reverse;
            d.ShowValue = r.IconSet->ShowValue;
        }
        return rule;
    }
    case CfTop10: return std::make_shared<TConditionalTopNRule>(r.Bottom, r.Percent, r.Rank, p, s);
    case CfUniqueValues: return std::make_shared<TConditionalUniqueValuesRule>(p, s);
    case CfDuplicateValues: return std::make_shared<TConditionalDuplicateValuesRule>(p, s);
    // For the four text kinds Formula1 holds the text the rule looks for; StoreRuleFields puts it
    // back into the same field.
    case CfContainsText: return std::make_shared<TConditionalContainsTextRule>(r.Formula1, p, s);
    case CfNotContainsText: return std::make_shared<TConditionalNotContainsTextRule>(r.Formula1, p, s);
    case CfBeginsWith: return std::make_shared<TConditionalBeginsWithTextRule>(r.Formula1, p, s);
    case CfEndsWith: return std::make_shared<TConditionalEndsWithTextRule>(r.Formula1, p, s);
    case CfContainsBlanks: return std::make_shared<TConditionalContainsBlanksRule>(p, s);
    case CfNotContainsBlanks: return std::make_shared<TConditionalNotContainsBlanksRule>(p, s);
    case CfContainsErrors: return std::make_shared<TConditionalContainsErrorsRule>(p, s);
    case CfNotContainsErrors: return std::make_shared<TConditionalNotContainsErrorsRule>(p, s);
    case CfTimePeriod: return std::make_shared<TConditionalTimePeriodRule>(r.TimePeriod, p, s);
    case CfAboveAverage:
        return std::make_shared<TConditionalAboveAverageRule>(r.BelowAverage, r.EqualAverage, r.StdDev, p, s);
    // A kind outside the constants, such as the -1 that CfRuleKindFromName gives for an unknown
    // name, ends here.
    default: RaiseXlsAdapterError(XlsErr::InvalidConditionalFormat);
    }
}

// The reverse of FillStandard: a differential format that gives what the
// definition flags.
TRecordPtr<TDXFRecord> DxfOf(const TConditionalFormatDefStandard& def)
{
    TRecordPtr<TDXFRecord> dxf = TDXFRecord::Create();
    const bool anyFont =
        def.FontSize || def.FontColor || def.FontStyle || def.FontStrikeOut || def.FontScript || def.FontUnderline;
    // The font part is touched only when some font flag is set, so a definition that changes just
    // the fill gives a record whose font part is left as created.
    if (anyFont) {
        dxf->EnsureFont();
        TDxfFontOptions& o = dxf->FontOptions;
        auto bit = [](TFontStyle style) { return static_cast<uint16_t>(1u << static_cast<unsigned>(style)); };
        o.Size = def.FontSize;
        if (def.FontSize)
            dxf->Font.Size = def.Size20;
        o.Color = def.FontColor;
        if (def.FontColor)
            dxf->Font.Color = def.Color;
        // The mask has to be complete before the style is cut down to it below. With FontStyle
        // alone and a style of Bold and StrikeOut, the mask holds Bold and Italic and only Bold is
        // kept; Italic is then given as off, while StrikeOut is not given at all.
        if (def.FontStyle)
            o.StyleMask |= bit(TFontStyle::Bold) | bit(TFontStyle::Italic);
        if (def.FontStrikeOut)
            o.StyleMask |= bit(TFontStyle::StrikeOut);
        if (def.FontScript)
            o.StyleMask |= bit(TFontStyle::Superscript) | bit(TFontStyle::Subscript);
        dxf->Font.Style = TFontStyleSet::FromBits(def.Style.Bits() & o.StyleMask);
        o.Underline = def.FontUnderline;
        if (def.FontUnderline)
            dxf->Font.Underline = def.Underline;
    }
    if (def.HasNumberFormat)
        dxf->SetNumberFormat(TFormatRecord::Create(def.NumberFormat, u"", false, FirstUserNumberFormat));
    dxf->FillOptions = {def.FillPattern, def.FillForeground, def.FillBackground};
    // The fill itself is copied only when some fill flag is set; otherwise the record keeps the
    // fill it was created with.
    if (!dxf->FillOptions.IsEmpty())
        dxf->Fill = def.Fill;
    // The four sides are copied together once one is flagged. The flags in the options tell which
    // of them count.
    if (def.HasBorderChanges()) {
        dxf->EnsureBorders();
        TDxfBorderOptions& b = dxf->BorderOptions;
        b.Left = def.BorderLeft;
        b.Top = def.BorderTop;
        b.Right = def.BorderRight;
        b.Bottom = def.BorderBottom;
        dxf->Borders.Left = def.Left;
        dxf->Borders.Top = def.Top;
        dxf->Borders.Right = def.Right;
        dxf->Borders.Bottom = def.Bottom;
    }
    return dxf;
}

TConditionalFormatValueObjectDXF StoredValue(const TConditionalFormatValueObject& v)
{
    return {v.GreaterOrEqual, v.ValueType, v.Value, false};
}

// Appends the values from position first onward to what the target already holds. The icon set
// relies on this appending: its own lowest threshold goes in before the call.
void StoreValues(const TConditionalFormatValueList& from, int32_t first, TConditionalFormatValueListDXF& to)
{
    for (int32_t i = first; i < from.Count(); ++i)
        to.Add(StoredValue(from.Get(i)));
}

// The fields of the rule's own kind; false for a class this file does not know.
bool StoreRuleFields(const TConditionalFormatRule& rule, TConditionalFormatRuleDXF& r)
{
    // The class decides here, not the kind number. The rule classes tested are not derived from
    // one another, so at most one branch matches; the four text classes share the branch of their
    // common base.
    if (const auto* e = dynamic_cast<const TConditionalExpressionRule*>(&rule)) {
        r.Formula1 = e->Formula;
    } else if (const auto* c = dynamic_cast<const TConditionalCellIsRule*>(&rule)) {
        r.Operator = c->Operator;
        r.Formula1 = c->Formula1;
        r.Formula2 = c->Formula2;
    } else if (const auto* t = dynamic_cast<const TConditionalTopNRule*>(&rule)) {
        r.Bottom = t->Bottom;
        r.Percent = t->Percent;
        r.Rank = t->Rank;
    } else if (const auto* text = dynamic_cast<const TConditionalBaseTextRule*>(&rule)) {
        r.Formula1 = text->Text;
    } else if (const auto* p = dynamic_cast<const TConditionalTimePeriodRule*>(&rule)) {
        r.TimePeriod = p->Period;
    } else if (const auto* a = dynamic_cast<const TConditionalAboveAverageRule*>(&rule)) {
        r.BelowAverage = a->Below;
        r.EqualAverage = a->IncludeEqual;
        r.StdDev = a->StdDev;
    } else if (const auto* scale = dynamic_cast<const TConditionalColorScaleRule*>(&rule)) {
        r.Formula1 = scale->Formula;
        TConditionalFormatDefColorScaleDXF& d = r.ColorScale.emplace();
        StoreValues(*scale->Def->List->Values, 0, d.Values);
        d.Colors.Assign(*scale->Def->List->Colors);
    } else if (const auto* bar = dynamic_cast<const TConditionalDataBarRule*>(&rule)) {
        r.Formula1 = bar->Formula;
        const TConditionalFormatDefDataBar& b = *bar->Def;
        TConditionalFormatDefDataBarDXF& d = r.DataBar.emplace();
        // Both ends are written even if the public object lacks one, so that position 0 stays the
        // minimum and position 1 the maximum when CreatePublicRule reads them back.
        d.Values.Add(b.Minimum ? StoredValue(*b.Minimum) : TConditionalFormatValueObjectDXF{true, CfvoAutoMin, u"", false});
        d.Values.Add(b.Maximum ? StoredValue(*b.Maximum) : TConditionalFormatValueObjectDXF{true, CfvoAutoMax, u"", false});
        if (b.Colors)
            d.Colors = *b.Colors;
        d.MaxLength = b.MaximumLength;
        d.MinLength = b.MinimumLength;
        d.ShowValue = b.ShowValue;
        d.Border = b.Border;
        d.Gradient = b.Gradient;
        d.Direction = b.Direction;
        d.NegativeBarColorSameAsPositive = b.NegativeBarColorSameAsPositive;
        d.NegativeBorderColorSameAsPositive = b.NegativeBorderColorSameAsPositive;
        d.AxisPosition = b.AxisPosition;
    } else if (const auto* icons = dynamic_cast<const TConditionalIconSetRule*>(&rule)) {
        r.Formula1 = icons->Formula;
        const TConditionalFormatDefIconSet& i = *icons->Def;
        TConditionalFormatDefIconSetDXF& d = r.IconSet.emplace();
        // The stored form gives the lowest icon a threshold too: from 0 percent.
        d.Values.Add({true, CfvoPercent, u"0", false});
        // Two public thresholds of 33 and 67 become the stored values 0, 33 and 67.
        // CreatePublicRule skips the first again, so the public list comes back unchanged.
        StoreValues(*i.Thresholds, 0, d.Values);
        d.IconSet = i.IconSet;
        if (i.CustomIcons)
            d.CustomIcons = *i.CustomIcons;
        d.Reverse = i.Reverse;
        d.ShowValue = i.ShowValue;
    } else {
        // What is left may be a standard rule without fields of its own, such as the unique values
        // or blanks kinds, and needs nothing more stored. Expression and cell-is rules have been
        // handled above by their classes, so one of those kinds under another class is refused
        // rather than stored without its formulas.
        return dynamic_cast<const TConditionalFormatStandardDefRule*>(&rule) != nullptr &&
               rule.GetRuleType() != CfExpression && rule.GetRuleType() != CfCellIs;
    }
    return true;
}

} // namespace

// The comparison is exact and case-sensitive: "cellIs" gives 1, "CellIs" gives -1. Callers have to
// deal with -1, since it is not a valid kind.
int32_t CfRuleKindFromName(std::u16string_view name)
{
    for (int32_t k = 0; k < CfRuleKindCount; ++k)
        if (KindNames[k] == name)
            return k;
    return -1;
}

// Gives "?" for a number outside the kinds, so it can be used on unchecked values. The view points
// at constant text and needs no owner.
std::u16string_view CfRuleKindName(int32_t kind)
{
    return kind >= 0 && kind < CfRuleKindCount ? KindNames[kind] : std::u16string_view(u"?");
}

// --- Values -------------------------------------------------------------------------

const TConditionalFormatValueObjectDXF& TConditionalFormatValueListDXF::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return items_[static_cast<size_t>(index)];
}

TConditionalFormatValueObjectDXF& TConditionalFormatValueListDXF::GetItem(int32_t index)
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return items_[static_cast<size_t>(index)];
}

// Takes over the other list's values, and what this list held is gone. The explicit clear is
// needed because a moved-from vector is only promised to be valid, not empty.
void TConditionalFormatValueListDXF::MoveFrom(TConditionalFormatValueListDXF& other)
{
    items_ = std::move(other.items_);
    other.items_.clear();
}

// --- One conditional format -----------------------------------------------------------

TConditionalFormatDXF::TConditionalFormatDXF(bool pivot, std::vector<TXlsCellRange> ranges,
                                             std::vector<TConditionalFormatRuleDXF> rules)
    : Pivot(pivot), Rules(std::move(rules)), ranges_(std::move(ranges))
{
    UpdateBounds();
}

// The smallest rectangle around all ranges: rows 2 to 5 in columns 3 to 4 and rows 1 to 3 in
// columns 4 to 8 give rows 1 to 5 in columns 3 to 8. It may cover cells that no range holds.
// Without ranges the bounds are the null range.
void TConditionalFormatDXF::UpdateBounds()
{
    if (ranges_.empty()) {
        bounds_ = TXlsCellRange::CreateNull();
        return;
    }
    bounds_ = ranges_.front();
    for (const TXlsCellRange& r : ranges_) {
        bounds_.Top = std::min(bounds_.Top, r.Top);
        bounds_.Left = std::min(bounds_.Left, r.Left);
        bounds_.Bottom = std::max(bounds_.Bottom, r.Bottom);
        bounds_.Right = std::max(bounds_.Right, r.Right);
    }
}

// Builds new public objects, so later changes to them do not reach this format. The differential
// formats may be missing altogether.
TConditionalFormat TConditionalFormatDXF::ToConditionalFormat(const TDXFRecordList* dxfs) const
{
    TConditionalFormat result;
    result.Pivot = Pivot;
    // Stored ranges count from 0 and public ones from 1; FromConditionalFormat steps back with
    // Dec.
    for (const TXlsCellRange& r : ranges_)
        result.Ranges.push_back(r.Inc());
    for (const TConditionalFormatRuleDXF& r : Rules) {
        IConditionalFormatRule rule = CreatePublicRule(r);
        auto* standard = dynamic_cast<TConditionalFormatStandardDefRule*>(rule.get());
        // An index that is negative or past the list is not an error: the rule keeps a definition
        // with no flags. Colour scales, data bars and icon sets are not standard rules and take
        // nothing from the differential formats.
        if (standard && dxfs && r.DxfIndex >= 0 && r.DxfIndex < dxfs->Count())
            FillStandard(*standard->Def, *dxfs->GetDXF(r.DxfIndex));
        result.Rules.push_back(std::move(rule));
    }
    return result;
}

// The way back to the stored form. It raises for a null rule, an unknown kind or a class
// StoreRuleFields refuses, but it does not call Validate: a format with no ranges or no rules
// passes.
std::unique_ptr<TConditionalFormatDXF> TConditionalFormatDXF::FromConditionalFormat(const TConditionalFormat& format,
                                                                                  TDXFRecordList& dxfs)
{
    std::vector<TConditionalFormatRuleDXF> rules;
    for (const IConditionalFormatRule& rule : format.Rules) {
        if (!rule || rule->GetRuleType() < 0 || rule->GetRuleType() >= CfRuleKindCount)
            RaiseXlsAdapterError(XlsErr::InvalidConditionalFormat);
        TConditionalFormatRuleDXF& r = rules.emplace_back();
        r.Kind = rule->GetRuleType();
        r.Priority = rule->Priority;
        r.StopIfTrue = rule->StopIfTrue;
        if (!StoreRuleFields(*rule, r))
            RaiseXlsAdapterError(XlsErr::InvalidConditionalFormat);
        if (const auto* standard = dynamic_cast<const TConditionalFormatStandardDefRule*>(rule.get());
            standard && standard->Def) {
            bool found = false;
            // Only the index is kept in the rule, so it is meaningful only together with this same
            // list. A definition with no flags is filed too; a rule without a definition keeps the
            // record's initial index.
            r.DxfIndex = dxfs.AddOrFind(DxfOf(*standard->Def), found);
        }
    }
    std::vector<TXlsCellRange> ranges;
    for (const TXlsCellRange& range : format.Ranges)
        ranges.push_back(range.Dec());
    return std::make_unique<TConditionalFormatDXF>(format.Pivot, std::move(ranges), std::move(rules));
}

// --- The sheet's list ---------------------------------------------------------------------

const TConditionalFormatDXF& TConditionalFormatDXFList::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return *items_[static_cast<size_t>(index)];
}

// Handing out a changeable format counts as a change, whether or not the caller makes one, because
// later writes through the reference cannot be seen here. Read through the const overload to avoid
// dropping caches for nothing.
TConditionalFormatDXF& TConditionalFormatDXFList::GetItem(int32_t index)
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    NoteFormulaHolderChange();
    NoteConditionalFormulaTextChange();
    textReach_.reset();
    // Its texts may change; its ranges cannot.
    if (cellTextsKnown_)
        if (const auto at = std::lower_bound(cellTexts_.begin(), cellTexts_.end(), index);
            at == cellTexts_.end() || *at != index)
            cellTexts_.insert(at, index);
    return *items_[static_cast<size_t>(index)];
}

// A quick test that leans to yes. "A1" passes by its digit, "A:A" by the colon, "R[-1]C" by the
// bracket, but so does the plain number "5". "TODAY()" and an empty text give false. A name
// without these characters gives false as well, even if it stands for cells.
bool RuleTextMayNameCells(std::u16string_view text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char16_t c) { return (c >= u'0' && c <= u'9') || c == u':' || c == u'[' || c == u'\''; });
}

// Brings the caches up to date for one format that was just added or put in place of another; the
// format has to be in items_ already. It only adds: entries of a replaced format stay behind, so
// the caches may name a position too many but do not miss one.
void TConditionalFormatDXFList::File(int32_t position) const
{
    const TConditionalFormatDXF& format = *items_[static_cast<size_t>(position)];
    if (cellTextsKnown_) {
        bool names = false;
        for (const TConditionalFormatRuleDXF& rule : format.Rules)
            rule.ForEachFormula([&names](const std::u16string& text) { names = names || RuleTextMayNameCells(text); });
        if (names)
            if (const auto at = std::lower_bound(cellTexts_.begin(), cellTexts_.end(), position);
                at == cellTexts_.end() || *at != position)
                cellTexts_.insert(at, position);
    }
    if (!rangeIndex_)
        return;
    for (const TXlsCellRange& r : format.Ranges()) {
        reversedRange_ = reversedRange_ || r.Top > r.Bottom || r.Left > r.Right;
        rangeIndex_->Insert({r.Top, r.Left, r.Bottom, r.Right, position});
        ++rangesFiled_;
    }
    // Too many ranges of formats since replaced: made again when next asked.
    if (rangesFiled_ > 2 * rangesBuilt_ + 64)
        rangeIndex_.reset();
}

// Gives candidates in ascending order without duplicates, not an exact answer: it may return every
// format, or one whose earlier ranges met the areas. A caller that needs certainty has to test the
// ranges itself.
std::vector<int32_t> TConditionalFormatDXFList::FormatsMeeting(const std::vector<TExcelRange>& areas) const
{
    constexpr size_t FewFormats = 16;
    std::vector<int32_t> found;
    // With fewer than 16 formats no index is made and all positions are returned. An index that
    // exists is kept current by File and dropped when positions move.
    if (!rangeIndex_ && items_.size() >= FewFormats) {
        std::vector<TMergedCellIndex::TItem> ranges;
        reversedRange_ = false;
        for (size_t i = 0; i < items_.size(); ++i)
            for (const TXlsCellRange& r : items_[i]->Ranges()) {
                reversedRange_ = reversedRange_ || r.Top > r.Bottom || r.Left > r.Right;
                ranges.push_back({r.Top, r.Left, r.Bottom, r.Right, static_cast<int32_t>(i)});
            }
        rangeIndex_ = std::make_unique<TMergedCellIndex>();
        rangeIndex_->Build(ranges);
        rangesFiled_ = rangesBuilt_ = ranges.size();
    }
    // A range whose top is below its bottom, or whose left is beyond its right, cannot be relied
    // on to meet an area in the index. One such range makes the method return all positions until
    // the index is built anew.
    if (!rangeIndex_ || reversedRange_) {
        for (int32_t i = 0; i < Count(); ++i)
            found.push_back(i);
        return found;
    }
    for (const TExcelRange& a : areas)
        rangeIndex_->VisitIntersecting(a.FirstRow, a.FirstCol, a.LastRow, a.LastCol,
                                       [&found](int32_t position) { found.push_back(position); });
    // A format with several ranges, or one met by several areas, is reported more than once;
    // sorting brings the repeats together so that unique can remove them.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::vector<int32_t> TConditionalFormatDXFList::FormatsWithCellTexts() const
{
    // The first call reads every formula; after that File and the changeable GetItem add positions
    // as formats change. Delete, Clear and MergeExtensionRules make the next call read everything
    // again.
    if (!cellTextsKnown_) {
        cellTexts_.clear();
        for (size_t i = 0; i < items_.size(); ++i) {
            bool names = false;
            for (const TConditionalFormatRuleDXF& rule : items_[i]->Rules)
                rule.ForEachFormula(
                    [&names](const std::u16string& text) { names = names || RuleTextMayNameCells(text); });
            if (names)
                cellTexts_.push_back(static_cast<int32_t>(i));
        }
        cellTextsKnown_ = true;
    }
    return cellTexts_;
}

// Takes ownership and returns the new position. The format must not be null, as the other methods
// use each entry without a test. Existing positions stay as they are, so the caches are extended
// by File instead of dropped.
int32_t TConditionalFormatDXFList::Add(std::unique_ptr<TConditionalFormatDXF> format)
{
    NoteFormulaHolderChange();
    NoteConditionalFormatListChange();
    textReach_.reset();
    items_.push_back(std::move(format));
    Changed = true;
    File(Count() - 1);
    return Count() - 1;
}

int32_t TConditionalFormatDXFList::AddFromRules(bool pivot, std::vector<TConditionalFormatRuleDXF> rules,
                                                std::vector<TXlsCellRange> ranges)
{
    return Add(std::make_unique<TConditionalFormatDXF>(pivot, std::move(ranges), std::move(rules)));
}

// The other formats keep their positions, so the range index survives and File adds the new
// ranges. The rule ids are dropped, since the new format may have its rules in another order or
// fewer of them.
void TConditionalFormatDXFList::Replace(int32_t index, std::unique_ptr<TConditionalFormatDXF> format)
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    NoteFormulaHolderChange();
    NoteConditionalFormulaTextChange();
    textReach_.reset();
    items_[static_cast<size_t>(index)] = std::move(format);
    FreeRuleIds();
    Changed = true;
    File(index);
}

void TConditionalFormatDXFList::SetRanges(int32_t index, std::vector<TXlsCellRange> ranges)
{
    // Formats do not let their ranges be changed in place, so a new one is built with the same
    // rules. The const overload avoids marking the texts as changed. The reference ends with the
    // Replace below, which destroys the old format after its rules have been copied.
    const TConditionalFormatDXF& format = std::as_const(*this).GetItem(index);
    // Replace forgets the reach of the texts, but here the rules stay the same and only the ranges
    // differ, so the known value is put back.
    const std::optional<TRuleTextReach> reach = textReach_;
    Replace(index, std::make_unique<TConditionalFormatDXF>(format.Pivot, std::move(ranges), format.Rules));
    textReach_ = reach;
}

// Later formats move down one place, so everything that holds positions is dropped rather than
// corrected: after deleting 3, the old 4 is found at 3.
void TConditionalFormatDXFList::Delete(int32_t index)
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    NoteFormulaHolderChange();
    NoteConditionalFormatListChange();
    items_.erase(items_.begin() + index);
    FreeRuleIds();
    Changed = true;
    // Positions after it move.
    DropRangeIndex();
    cellTextsKnown_ = false;
}

// Unlike FormatsMeeting this is exact: the positions, ascending and without duplicates, of the
// formats with a range that holds the cell, both edges included. A few formats are simply walked;
// more go through an index.
std::vector<int32_t> TConditionalFormatDXFList::FormatsAt(int32_t row, int32_t col) const
{
    constexpr size_t FewFormats = 8;
    std::vector<int32_t> found;
    const auto walk = [&] {
        for (size_t i = 0; i < items_.size(); ++i)
            for (const TXlsCellRange& r : items_[i]->Ranges())
                if (row >= r.Top && row <= r.Bottom && col >= r.Left && col <= r.Right) {
                    found.push_back(static_cast<int32_t>(i));
                    // One matching range is enough; going on could list the format twice.
                    break;
                }
        return found;
    };
    if (items_.size() <= FewFormats)
        return walk();
    if (!cellIndex_)
        cellIndex_ = std::make_shared<TLazyCellRectIndex>();
    const auto ranges = [this] {
        std::vector<TCellRectIndex::TRect> rects;
        for (size_t i = 0; i < items_.size(); ++i)
            for (const TXlsCellRange& r : items_[i]->Ranges())
                rects.push_back({r.Top, r.Bottom, r.Left, r.Right, static_cast<uint32_t>(i)});
        return rects;
    };
    // The change count and the number of formats go along with the question to tell one state of
    // the list from another. That is why each method here that can change a format calls
    // NoteFormulaHolderChange. The walk is handed over as a second way to the same answer.
    return cellIndex_->Answer(
        FormulaHolderChanges(), items_.size(), ranges,
        [&](const TCellRectIndex& index) {
            index.ForEachAt(row, col, [&found](uint32_t position) { found.push_back(static_cast<int32_t>(position)); });
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
            return found;
        },
        walk);
}

void TConditionalFormatDXFList::Clear()
{
    NoteFormulaHolderChange();
    NoteConditionalFormatListChange();
    items_.clear();
    FreeRuleIds();
    Changed = true;
    DropRangeIndex();
    cellTextsKnown_ = false;
    textReach_.reset();
}

// Has to be called straight after the format with these ids was added, since it looks at the last
// format only. Rules without an id are skipped, and an id met again replaces the earlier entry, so
// the last rule with it wins.
void TConditionalFormatDXFList::RegisterLastRuleIds()
{
    if (items_.empty())
        return;
    const int32_t format = Count() - 1;
    const auto& rules = items_.back()->Rules;
    for (size_t i = 0; i < rules.size(); ++i)
        if (!rules[i].Id.empty())
            ruleIds_[IdKey(rules[i].Id)] = TRuleRef{format, static_cast<int32_t>(i)};
}

// The three tables go together because all of them hold format and rule positions. Afterwards no
// extension rule can be matched by id until ids are registered again.
void TConditionalFormatDXFList::FreeRuleIds()
{
    ruleIds_.clear();
    mergedRules_.clear();
    dataBarsByRanges_.reset();
}

// Works in two passes: rules whose id is registered are merged first, then data bars without such
// a match are paired by equal ranges. What remains becomes one new format with the given ranges.
// The result holds the ids of the bars paired by ranges only, so the caller can learn of pairs
// that the ids did not make.
std::vector<std::u16string> TConditionalFormatDXFList::MergeExtensionRules(bool pivot,
                                                                           std::vector<TConditionalFormatRuleDXF> rules,
                                                                           std::vector<TXlsCellRange> ranges)
{
    NoteFormulaHolderChange();
    NoteConditionalFormulaTextChange();
    textReach_.reset();
    // Rules of formats already listed change.
    cellTextsKnown_ = false;
    std::vector<TConditionalFormatRuleDXF> unmatched;
    for (TConditionalFormatRuleDXF& ext : rules) {
        auto found = ext.Id.empty() ? ruleIds_.end() : ruleIds_.find(IdKey(ext.Id));
        if (found == ruleIds_.end()) {
            unmatched.push_back(std::move(ext));
            continue;
        }
        const TRuleRef ref = found->second;
        MergeExtensionRule(items_[static_cast<size_t>(ref.Format)]->Rules[static_cast<size_t>(ref.Rule)], ext);
        // Marks the rule as taken, so the pairing by ranges below does not give it a second
        // extension rule.
        mergedRules_.insert(RuleKey(ref.Format, ref.Rule));
    }
    std::vector<std::u16string> paired;
    std::vector<TConditionalFormatRuleDXF> kept;
    for (TConditionalFormatRuleDXF& ext : unmatched) {
        if (ext.Kind != CfDataBar || !ext.DataBar) {
            kept.push_back(std::move(ext));
            continue;
        }
        // Built once from the formats listed at that moment and kept for later calls. Formats
        // added afterwards are not candidates until FreeRuleIds drops the map, and rules kept by
        // this call are added only after the pairing.
        if (!dataBarsByRanges_) {
            dataBarsByRanges_.emplace();
            for (int32_t f = 0; f < Count(); ++f) {
                const TConditionalFormatDXF& format = *items_[static_cast<size_t>(f)];
                for (size_t r = 0; r < format.Rules.size(); ++r)
                    if (format.Rules[r].Kind == CfDataBar && format.Rules[r].DataBar)
                        (*dataBarsByRanges_)[RangesKey(format.Ranges())].push_back(
                            TRuleRef{f, static_cast<int32_t>(r)});
            }
        }
        TConditionalFormatRuleDXF* partner = nullptr;
        if (auto candidates = dataBarsByRanges_->find(RangesKey(ranges)); candidates != dataBarsByRanges_->end())
            for (const TRuleRef& ref : candidates->second)
                if (mergedRules_.insert(RuleKey(ref.Format, ref.Rule)).second) {
                    partner = &items_[static_cast<size_t>(ref.Format)]->Rules[static_cast<size_t>(ref.Rule)];
                    break;
                }
        if (!partner) {
            kept.push_back(std::move(ext));
            continue;
        }
        MergeExtensionRule(*partner, ext);
        paired.push_back(std::move(ext.Id));
    }
    if (!kept.empty())
        AddFromRules(pivot, std::move(kept), std::move(ranges));
    return paired;
}

// Copies the formats only. The copy starts with no registered rule ids and no caches, and builds
// what it needs when asked.
std::unique_ptr<TConditionalFormatDXFList> TConditionalFormatDXFList::Clone() const
{
    auto copy = std::make_unique<TConditionalFormatDXFList>();
    for (const auto& item : items_)
        copy->items_.push_back(std::make_unique<TConditionalFormatDXF>(*item));
    NoteConditionalFormatListChange();
    return copy;
}

// Carries over what the extension adds to a rule of the same kind; with different kinds, or for
// kinds other than data bar and icon set, nothing happens. The extension rule may lose its values
// to the main one, so it should not be used as a full rule afterwards.
void MergeExtensionRule(TConditionalFormatRuleDXF& main, TConditionalFormatRuleDXF& ext)
{
    if (main.Kind != ext.Kind)
        return;
    if (main.Kind == CfDataBar && main.DataBar && ext.DataBar) {
        TConditionalFormatDefDataBarDXF& m = *main.DataBar;
        TConditionalFormatDefDataBarDXF& e = *ext.DataBar;
        m.Border = e.Border;
        m.Gradient = e.Gradient;
        m.Direction = e.Direction;
        m.NegativeBarColorSameAsPositive = e.NegativeBarColorSameAsPositive;
        m.NegativeBorderColorSameAsPositive = e.NegativeBorderColorSameAsPositive;
        m.AxisPosition = e.AxisPosition;
        // The fill colour stays the main part's.
        m.Colors.BorderColor = e.Colors.BorderColor;
        m.Colors.NegativeFillColor = e.Colors.NegativeFillColor;
        m.Colors.NegativeBorderColor = e.Colors.NegativeBorderColor;
        m.Colors.AxisColor = e.Colors.AxisColor;
        m.MinLength = e.MinLength;
        m.MaxLength = e.MaxLength;
        // An extension without values leaves the main rule's two ends in place; moving an empty
        // list would wipe them out.
        if (e.Values.Count() > 0)
            m.Values.MoveFrom(e.Values);
    } else if (main.Kind == CfIconSet && main.IconSet && ext.IconSet) {
        // Only the set and its custom icons are taken; thresholds, reverse order and the
        // show-value flag stay those of the main rule.
        main.IconSet->IconSet = ext.IconSet->IconSet;
        main.IconSet->CustomIcons = ext.IconSet->CustomIcons;
    }
}

} // namespace zv
