// The format a viewer shows for a cell: what a table's style lays under the
// cell's own format, and the conditional formats whose rules need no
// calculation laid over it.
#include <algorithm>
#include <optional>
#include <vector>

#include "core/NumberConversions.h"
#include "core/StrUtils.h"
#include "core/ZvFormat.h"
#include "model/ConditionalFormat.h"
#include "model/FormatChanges.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

uint16_t StyleBit(TFontStyle style) { return static_cast<uint16_t>(1u << static_cast<unsigned>(style)); }

// The members a rule's format flags, laid over format.
void ApplyDefinition(const TConditionalFormatDefStandard& def, TZvFormat& format)
{
    if (def.HasNumberFormat)
        format.Format = def.NumberFormat;
    TDxfFontOptions font{.Present = true, .Size = def.FontSize, .Color = def.FontColor};
    if (def.FontStyle)
        font.StyleMask |= StyleBit(TFontStyle::Bold) | StyleBit(TFontStyle::Italic);
    if (def.FontStrikeOut)
        font.StyleMask |= StyleBit(TFontStyle::StrikeOut);
    if (def.FontScript)
        font.StyleMask |= StyleBit(TFontStyle::Superscript) | StyleBit(TFontStyle::Subscript);
    font.Underline = def.FontUnderline;
    TZvFont given = format.Font;
    given.Size = def.Size20;
    given.Color = def.Color;
    given.Style = def.Style;
    given.Underline = def.Underline;
    ApplyFont(font, format.Font, given);
    ApplyFill({.Pattern = def.FillPattern, .Foreground = def.FillForeground, .Background = def.FillBackground},
              format.Fill, def.Fill);
    TZvBorders borders = format.Borders;
    borders.Left = def.Left;
    borders.Top = def.Top;
    borders.Right = def.Right;
    borders.Bottom = def.Bottom;
    ApplyBorders({.Present = true, .Left = def.BorderLeft, .Right = def.BorderRight, .Top = def.BorderTop,
                  .Bottom = def.BorderBottom},
                 format.Borders, borders);
}

// A rule operand that is a constant: a number or a quoted text.
std::optional<TCellValue> Constant(std::u16string_view text)
{
    if (text.starts_with(u'='))
        text.remove_prefix(1);
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') {
        std::u16string inner(text.substr(1, text.size() - 2));
        for (size_t p = inner.find(u"\"\""); p != std::u16string::npos; p = inner.find(u"\"\"", p + 1))
            inner.erase(p, 1);
        return TCellValue::FromString(std::move(inner));
    }
    if (const std::optional<double> number = TryParseDouble(text, SettingsOfKind(SettingsKindInvariant)))
        return TCellValue::FromNumber(*number);
    return std::nullopt;
}

// -1, 0 or 1; numbers sort before texts, texts ignore case; nothing when
// either is of another kind.
std::optional<int32_t> Compare(const TCellValue& a, const TCellValue& b)
{
    const auto rank = [](const TCellValue& v) -> int32_t {
        if (v.IsEmpty() || v.Kind() == TCellValueKind::Number)
            return 0;
        return v.Kind() == TCellValueKind::StringValue ? 1 : 2;
    };
    const int32_t ra = rank(a), rb = rank(b);
    if (ra == 2 || rb == 2)
        return std::nullopt;
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0) {
        const double x = a.IsEmpty() ? 0 : a.AsNumber(), y = b.IsEmpty() ? 0 : b.AsNumber();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const std::u16string x = StrToUpperInvariant(a.ToStringValue()), y = StrToUpperInvariant(b.ToStringValue());
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::optional<bool> CellIs(const TConditionalCellIsRule& rule, const TCellValue& value)
{
    const std::optional<TCellValue> first = Constant(rule.Formula1);
    if (!first)
        return std::nullopt;
    const std::optional<int32_t> c1 = Compare(value, *first);
    if (!c1)
        return false;
    if (rule.Operator == 1 || rule.Operator == 2) {  // between, not between
        const std::optional<TCellValue> second = Constant(rule.Formula2);
        if (!second)
            return std::nullopt;
        const std::optional<int32_t> c2 = Compare(value, *second);
        const bool inside = c2 && ((*c1 >= 0 && *c2 <= 0) || (*c1 <= 0 && *c2 >= 0));
        return rule.Operator == 1 ? inside : !inside;
    }
    switch (rule.Operator) {
    case 3: return *c1 == 0;
    case 4: return *c1 != 0;
    case 5: return *c1 > 0;
    case 6: return *c1 < 0;
    case 7: return *c1 >= 0;
    case 8: return *c1 <= 0;
    default: return std::nullopt;
    }
}

bool TrimmedBlank(std::u16string_view text) { return text.find_first_not_of(u' ') == std::u16string_view::npos; }

std::u16string ValueText(const TCellValue& value)
{
    if (value.IsEmpty())
        return {};
    return value.ToStringInvariant().Value();
}

// Whether the rule holds for the value; nothing for a rule that needs the
// calculator (expressions, ranks, averages, dates) or another cell.
std::optional<bool> Holds(const TConditionalFormatRule& rule, const TCellValue& value)
{
    const auto textRule = [&](auto test) -> bool {
        const auto& r = static_cast<const TConditionalBaseTextRule&>(rule);
        return test(StrToUpperInvariant(ValueText(value)), StrToUpperInvariant(r.Text));
    };
    const bool error = value.Kind() == TCellValueKind::Error;
    const bool blank = !error && TrimmedBlank(ValueText(value));
    switch (rule.GetRuleType()) {
    case CfCellIs: return CellIs(static_cast<const TConditionalCellIsRule&>(rule), value);
    case CfContainsText:
        return textRule([](const std::u16string& v, const std::u16string& t) { return v.find(t) != v.npos; });
    case CfNotContainsText:
        return textRule([](const std::u16string& v, const std::u16string& t) { return v.find(t) == v.npos; });
    case CfBeginsWith: return textRule([](const std::u16string& v, const std::u16string& t) { return v.starts_with(t); });
    case CfEndsWith: return textRule([](const std::u16string& v, const std::u16string& t) { return v.ends_with(t); });
    case CfContainsBlanks: return blank;
    case CfNotContainsBlanks: return !blank;
    case CfContainsErrors: return error;
    case CfNotContainsErrors: return !error;
    default: return std::nullopt;
    }
}

bool Contains(const TConditionalFormat& format, int32_t row, int32_t col)
{
    return std::any_of(format.Ranges.begin(), format.Ranges.end(), [&](const TXlsCellRange& r) {
        return row >= r.Top && row <= r.Bottom && col >= r.Left && col <= r.Right;
    });
}

} // namespace

TZvFormat TXlsFile::GetCellVisibleFormat(const TZvFormat& base, int32_t row, int32_t col, bool applyTables) const
{
    CheckOpen();
    CheckRow(row);
    CheckCol(col);
    TZvFormat format = base;
    if (applyTables) {
        const TZvFormat table = GetCellTableFormat(activeSheetIndex_, row, col, base);
        if (table.IsSet())
            format = table;
    }
    std::vector<IConditionalFormatRule> rules;
    for (int32_t i = 1; i <= GetConditionalFormatCount(); ++i) {
        const TConditionalFormat conditional = GetConditionalFormat(i);
        if (Contains(conditional, row, col))
            rules.insert(rules.end(), conditional.Rules.begin(), conditional.Rules.end());
    }
    if (rules.empty())
        return format;
    std::stable_sort(rules.begin(), rules.end(),
                     [](const IConditionalFormatRule& a, const IConditionalFormatRule& b) {
                         return a->GetPriority() < b->GetPriority();
                     });
    int32_t xf = -1;
    TCellValue value = GetCellValueWithXF(row, col, xf);
    if (value.IsFormula())
        value = TCellValue::FromSingleFormulaValue(value.AsFormula().Result());
    // The rule of the first priority wins where rules disagree: laid last.
    std::vector<const TConditionalFormatDefStandard*> applied;
    for (const IConditionalFormatRule& rule : rules) {
        const auto* standard = dynamic_cast<const TConditionalFormatStandardDefRule*>(rule.get());
        if (!standard || Holds(*rule, value) != true)
            continue;
        applied.push_back(standard->GetDefinition());
        if (rule->GetStopIfTrue())
            break;
    }
    for (auto it = applied.rbegin(); it != applied.rend(); ++it)
        ApplyDefinition(**it, format);
    return format;
}

} // namespace zv
