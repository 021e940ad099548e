#include "model/ConditionalFormatDXF.h"

#include <algorithm>

#include "core/StrUtils.h"
#include "core/ZuraVezException.h"
#include "model/DXFRecord.h"
#include "platform/Exception.h"

namespace zv {

namespace {

constexpr std::u16string_view KindNames[CfRuleKindCount] = {
    u"expression",      u"cellIs",          u"colorScale",        u"dataBar",          u"iconSet",
    u"top10",           u"uniqueValues",    u"duplicateValues",   u"containsText",     u"notContainsText",
    u"beginsWith",      u"endsWith",        u"containsBlanks",    u"notContainsBlanks", u"containsErrors",
    u"notContainsErrors", u"timePeriod",    u"aboveAverage",
};

std::u16string IdKey(std::u16string_view id) { return StrToUpperByLocale(id, false); }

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
        def.FontStyle = (f.StyleMask & boldItalic) != 0;
        def.FontStrikeOut = (f.StyleMask & (1u << static_cast<unsigned>(TFontStyle::StrikeOut))) != 0;
        def.FontScript = (f.StyleMask & script) != 0;
        def.Style = dxf.Font.Style;
        def.FontUnderline = f.Underline;
        def.Underline = dxf.Font.Underline;
    }
    if (dxf.NumberFormat) {
        def.HasNumberFormat = true;
        def.NumberFormat = dxf.NumberFormat->Text;
    }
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

std::unique_ptr<TConditionalFormatValueObject> PublicValue(const TConditionalFormatValueObjectDXF& v)
{
    return std::make_unique<TConditionalFormatValueObject>(v.GreaterOrEqual, v.Kind, v.Formula);
}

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
    default: RaiseXlsAdapterError(XlsErr::InvalidConditionalFormat);
    }
}

} // namespace

int32_t CfRuleKindFromName(std::u16string_view name)
{
    for (int32_t k = 0; k < CfRuleKindCount; ++k)
        if (KindNames[k] == name)
            return k;
    return -1;
}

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

TConditionalFormat TConditionalFormatDXF::ToConditionalFormat(const TDXFRecordList* dxfs) const
{
    TConditionalFormat result;
    result.Pivot = Pivot;
    for (const TXlsCellRange& r : ranges_)
        result.Ranges.push_back(r.Inc());
    for (const TConditionalFormatRuleDXF& r : Rules) {
        IConditionalFormatRule rule = CreatePublicRule(r);
        auto* standard = dynamic_cast<TConditionalFormatStandardDefRule*>(rule.get());
        if (standard && dxfs && r.DxfIndex >= 0 && r.DxfIndex < dxfs->Count())
            FillStandard(*standard->Def, *dxfs->GetDXF(r.DxfIndex));
        result.Rules.push_back(std::move(rule));
    }
    return result;
}

// --- The sheet's list ---------------------------------------------------------------------

TConditionalFormatDXF& TConditionalFormatDXFList::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return *items_[static_cast<size_t>(index)];
}

int32_t TConditionalFormatDXFList::Add(std::unique_ptr<TConditionalFormatDXF> format)
{
    items_.push_back(std::move(format));
    Changed = true;
    return Count() - 1;
}

int32_t TConditionalFormatDXFList::AddFromRules(bool pivot, std::vector<TConditionalFormatRuleDXF> rules,
                                                std::vector<TXlsCellRange> ranges)
{
    return Add(std::make_unique<TConditionalFormatDXF>(pivot, std::move(ranges), std::move(rules)));
}

void TConditionalFormatDXFList::Delete(int32_t index)
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    items_.erase(items_.begin() + index);
    ruleIds_.clear();
    Changed = true;
}

void TConditionalFormatDXFList::Clear()
{
    items_.clear();
    ruleIds_.clear();
    Changed = true;
}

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

void TConditionalFormatDXFList::MergeExtensionRules(bool pivot, std::vector<TConditionalFormatRuleDXF> rules,
                                                    std::vector<TXlsCellRange> ranges)
{
    std::vector<TConditionalFormatRuleDXF> kept;
    for (TConditionalFormatRuleDXF& ext : rules) {
        auto found = ext.Id.empty() ? ruleIds_.end() : ruleIds_.find(IdKey(ext.Id));
        if (found == ruleIds_.end()) {
            kept.push_back(std::move(ext));
            continue;
        }
        MergeExtensionRule(items_[static_cast<size_t>(found->second.Format)]->Rules[found->second.Rule], ext);
    }
    if (!kept.empty())
        AddFromRules(pivot, std::move(kept), std::move(ranges));
}

std::unique_ptr<TConditionalFormatDXFList> TConditionalFormatDXFList::Clone() const
{
    auto copy = std::make_unique<TConditionalFormatDXFList>();
    for (const auto& item : items_)
        copy->items_.push_back(std::make_unique<TConditionalFormatDXF>(*item));
    return copy;
}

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
        if (e.Values.Count() > 0)
            m.Values.MoveFrom(e.Values);
    } else if (main.Kind == CfIconSet && main.IconSet && ext.IconSet) {
        main.IconSet->IconSet = ext.IconSet->IconSet;
        main.IconSet->CustomIcons = ext.IconSet->CustomIcons;
    }
}

} // namespace zv
