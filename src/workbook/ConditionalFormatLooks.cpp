/*
 * Works out how a cell looks once the conditional formats over it are applied. Apply gathers the
 * rules of the formats that hold the cell, orders them by priority and tests each against the
 * cell's stored value: Holds answers for standard rules, LayValuesRule for colour scales, data
 * bars and icon sets. What holds is then laid over the caller's format, with bars and icons going
 * to the drawing. Rules that weigh a cell against its range share the numbers and counts ValuesOf
 * gathers on first use, and FormatAt likewise keeps converted formats, so cells asked for later
 * reuse what was read for earlier ones.
 */
#include "workbook/ConditionalFormatLooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/DateSerial.h"
#include "core/NumberConversions.h"
#include "core/StrUtils.h"
#include "model/ConditionalFormatDXF.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "model/FormatChanges.h"
#include "workbook/XlsFile.h"

namespace zv {

// What the range rules need of a format's cells, filled by ValuesOf. Min, Max and Average need at
// least one number, so callers test Numbers for empty first; Min and Max also rely on the
// ascending order.
struct TConditionalFormatEvaluator::TRangeValues {
    std::vector<double> Numbers;  // ascending
    // Over the same entries as Numbers, so that Average divides by the right count.
    double Sum = 0;
    std::unordered_map<std::u16string, int32_t> Counts;  // by ValueKey

    double Min() const { return Numbers.front(); }
    double Max() const { return Numbers.back(); }
    double Average() const { return Sum / static_cast<double>(Numbers.size()); }
};

namespace {

// The enumerator's value is a bit position, which lets several styles share one StyleMask.
uint16_t StyleBit(TFontStyle style) { return static_cast<uint16_t>(1u << static_cast<unsigned>(style)); }

// Differential formats keep the colour of a solid fill (the pattern they
// give when they name none) as the background colour: shown, it is the
// solid fill's colour.
void ApplyDefinitionFill(const TConditionalFormatDefStandard& def, TZvFillPattern& fill)
{
    // FillPattern is the flag that the rule names a pattern; without it the rule is read as giving
    // a solid fill.
    const int32_t pattern = def.FillPattern ? def.Fill.Pattern : TZvFillPattern::PatternSolid;
    if (pattern != TZvFillPattern::PatternSolid) {
        // For other patterns the colours keep their usual roles, so the flagged members go over
        // one to one.
        ApplyFill({.Pattern = def.FillPattern, .Foreground = def.FillForeground, .Background = def.FillBackground},
                  fill, def.Fill);
        return;
    }
    // A rule that flags nothing of the fill must leave here, or the cell would turn solid below.
    if (!def.FillPattern && !def.FillForeground && !def.FillBackground)
        return;
    // The background colour goes first and the foreground stands in for it. When the rule flags
    // just the pattern, the cell keeps its own FgColor.
    fill.Pattern = TZvFillPattern::PatternSolid;
    if (def.FillBackground)
        fill.FgColor = def.Fill.BgColor;
    else if (def.FillForeground)
        fill.FgColor = def.Fill.FgColor;
}

// The members a rule's format flags, laid over format.
void ApplyDefinition(const TConditionalFormatDefStandard& def, TZvFormat& format)
{
    if (def.HasNumberFormat)
        format.Format = def.NumberFormat;
    TDxfFontOptions font{.Present = true, .Size = def.FontSize, .Color = def.FontColor};
    // One flag covers bold and italic together, so both bits enter the mask whichever of them
    // Style sets; strike-out and the two script styles have flags of their own.
    if (def.FontStyle)
        font.StyleMask |= StyleBit(TFontStyle::Bold) | StyleBit(TFontStyle::Italic);
    if (def.FontStrikeOut)
        font.StyleMask |= StyleBit(TFontStyle::StrikeOut);
    if (def.FontScript)
        font.StyleMask |= StyleBit(TFontStyle::Superscript) | StyleBit(TFontStyle::Subscript);
    font.Underline = def.FontUnderline;
    // Starts from the cell's font, so what the definition does not carry keeps the cell's values;
    // the mask and flags in font tell ApplyFont which members the rule gives.
    TZvFont given = format.Font;
    given.Size = def.Size20;
    given.Color = def.Color;
    given.Style = def.Style;
    given.Underline = def.Underline;
    ApplyFont(font, format.Font, given);
    ApplyDefinitionFill(def, format.Fill);
    // Copied from the cell for the same reason: just the four sides are replaced, and the flags
    // passed below say which of them count.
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
    // An operand may be written as a formula: =5 and 5 read the same.
    if (text.starts_with(u'='))
        text.remove_prefix(1);
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') {
        std::u16string inner(text.substr(1, text.size() - 2));
        // Doubled quotes inside the text stand for one. After an erase the search goes on past the
        // quote that was kept, so a""b becomes a"b and four quotes in a row become two.
        for (size_t p = inner.find(u"\"\""); p != std::u16string::npos; p = inner.find(u"\"\"", p + 1))
            inner.erase(p, 1);
        return TCellValue::FromString(std::move(inner));
    }
    // Invariant settings, so that a stored operand reads the same whatever the user's regional
    // settings are.
    if (const std::optional<double> number = TryParseDouble(text, SettingsOfKind(SettingsKindInvariant)))
        return TCellValue::FromNumber(*number);
    // A cell reference such as A1 ends here: operands are not calculated, and callers pass the
    // missing value on as a rule that cannot be decided.
    return std::nullopt;
}

// -1, 0 or 1; numbers sort before texts, texts ignore case; nothing when
// either is of another kind.
std::optional<int32_t> Compare(const TCellValue& a, const TCellValue& b)
{
    // An empty value ranks with the numbers and is compared as 0 below, so an empty cell equals 0
    // and is less than 5. Kinds other than numbers and strings rank 2 and cannot be compared.
    const auto rank = [](const TCellValue& v) -> int32_t {
        if (v.IsEmpty() || v.Kind() == TCellValueKind::Number)
            return 0;
        return v.Kind() == TCellValueKind::StringValue ? 1 : 2;
    };
    const int32_t ra = rank(a), rb = rank(b);
    if (ra == 2 || rb == 2)
        return std::nullopt;
    // Different ranks decide by themselves: any number is less than any text.
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0) {
        const double x = a.IsEmpty() ? 0 : a.AsNumber(), y = b.IsEmpty() ? 0 : b.AsNumber();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const std::u16string x = StrToUpperInvariant(a.ToStringValue()), y = StrToUpperInvariant(b.ToStringValue());
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Tests a value against one or two constant operands. Nothing means the rule could not be decided,
// because an operand is no constant or the operator is unknown; Apply treats that as a rule that
// does not hold.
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
        // The bounds may come in either order: for 5 between 10 and 1, c1 is -1 and c2 is 1, which
        // the second half accepts. Both bounds are inclusive.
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

// Blank means empty or made of U+0020 spaces alone; a tab or a no-break space counts as text.
bool TrimmedBlank(std::u16string_view text) { return text.find_first_not_of(u' ') == std::u16string_view::npos; }

std::u16string ValueText(const TCellValue& value)
{
    if (value.IsEmpty())
        return {};
    return value.ToStringInvariant().Value();
}

// The text a text rule looks for: files give it as a quoted constant
// ("Grain"), rules made in memory as it stands.
std::u16string RuleText(const std::u16string& text)
{
    // The quotes tested here guarantee that Constant returns a text, which is why its result is
    // used without a check. A lone quote is too short and stays as it is.
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        return Constant(text)->ToStringValue();
    return text;
}

// Rules that read only the cell's own value.
std::optional<bool> HoldsForCell(const TConditionalFormatRule& rule, const TCellValue& value)
{
    // Upper-cases both sides before the test, so the text rules ignore case. The cast holds only
    // for the four text rule types, so the lambda must not be called for other types.
    const auto textRule = [&](auto test) -> bool {
        return test(StrToUpperInvariant(ValueText(value)),
                    StrToUpperInvariant(RuleText(static_cast<const TConditionalBaseTextRule&>(rule).Text)));
    };
    const bool error = value.Kind() == TCellValueKind::Error;
    // An error is never blank, so an error cell satisfies the not-blank rule; a cell with nothing
    // but spaces counts as blank.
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
    // Other rule types cannot be decided from the cell alone; Holds deals with those that need the
    // range or the date before it comes here.
    default: return std::nullopt;
    }
}

// What duplicate and unique rules compare: numbers by value, texts ignoring
// case; blank cells take no part.
std::optional<std::u16string> ValueKey(const TCellValue& value)
{
    // The leading letter keeps the kinds apart, so the number 1, the text 1 and the boolean TRUE
    // never share a key.
    switch (value.Kind()) {
    case TCellValueKind::Number: {
        const double number = value.AsNumber() == 0 ? 0 : value.AsNumber();  // -0 is 0
        // Five units: the letter, then the eight bytes of the double in four 16-bit units.
        std::u16string key(1 + sizeof number / sizeof(char16_t), u'n');
        // Copies the bits rather than formatting the number, so two values that differ in the last
        // digit get different keys.
        std::memcpy(key.data() + 1, &number, sizeof number);
        return key;
    }
    case TCellValueKind::StringValue: {
        const std::u16string text = value.ToStringValue();
        // A formula that results in an empty text takes no part, just like an empty cell.
        if (text.empty())
            return std::nullopt;
        return u"s" + StrToUpperInvariant(text);
    }
    case TCellValueKind::Boolean: return value.AsBoolean() ? u"bT" : u"bF";
    case TCellValueKind::Error: return u"e" + value.ToStringValue();
    default: return std::nullopt;
    }
}

// Bounds are inclusive, so a range with Top equal to Bottom still holds one row.
bool Contains(const TXlsCellRange& r, int32_t row, int32_t col)
{
    return row >= r.Top && row <= r.Bottom && col >= r.Left && col <= r.Right;
}

bool Contains(const TConditionalFormat& format, int32_t row, int32_t col)
{
    return std::any_of(format.Ranges.begin(), format.Ranges.end(),
                       [&](const TXlsCellRange& r) { return Contains(r, row, col); });
}

// Rules look at what a formula resulted in, not at the formula. The tested cell and the cells of
// its range both go through here, so they are compared alike.
TCellValue StoredValue(const TCellValue& value)
{
    return value.IsFormula() ? TCellValue::FromSingleFormulaValue(value.AsFormula().Result()) : value;
}

// PERCENTILE.INC over ascending numbers, p in 0..1.
double Percentile(const std::vector<double>& sorted, double p)
{
    // Needs at least one number, as size() - 1 would wrap around on an empty list.
    p = std::clamp(p, 0.0, 1.0);
    // A fractional position between neighbours: for 1, 2, 3, 4 and p 0.25 it is 0.75, which gives
    // 1 + 0.75 * (2 - 1) = 1.75.
    const double at = p * static_cast<double>(sorted.size() - 1);
    const size_t low = static_cast<size_t>(std::floor(at));
    // At p = 1 low is already the last index, so high is held there rather than stepping past the
    // end.
    const size_t high = std::min(low + 1, sorted.size() - 1);
    return sorted[low] + (at - static_cast<double>(low)) * (sorted[high] - sorted[low]);
}

// The number a threshold stands for over the range's numbers; nothing for a
// formula that is no constant.
std::optional<double> Threshold(const TConditionalFormatValueObject& threshold,
                                const TConditionalFormatEvaluator::TRangeValues& values)
{
    std::optional<double> given;
    // Just these four types read Value. The minimum and maximum types ignore it, so an unreadable
    // text there does no harm.
    if (threshold.ValueType == CfvoNum || threshold.ValueType == CfvoPercent ||
        threshold.ValueType == CfvoPercentile || threshold.ValueType == CfvoFormula) {
        const std::optional<TCellValue> constant = Constant(threshold.Value);
        if (!constant || constant->Kind() != TCellValueKind::Number)
            return std::nullopt;
        given = constant->AsNumber();
        // An infinite threshold would spoil the fractions that scales and bars are worked out
        // from.
        if (!std::isfinite(*given))
            return std::nullopt;
    }
    switch (threshold.ValueType) {
    case CfvoNum:
    case CfvoFormula: return given;
    // A share of the span between lowest and highest: with numbers from 10 to 50, 25 percent is 10
    // + 40 * 25 / 100 = 20. The percentile below goes by the position in the sorted numbers
    // instead.
    case CfvoPercent: return values.Min() + (values.Max() - values.Min()) * *given / 100;
    case CfvoPercentile: return Percentile(values.Numbers, *given / 100);
    case CfvoMin: return values.Min();
    case CfvoMax: return values.Max();
    // Zero is pulled into the automatic span: numbers from 5 to 9 start at 0, numbers from -3 to 9
    // start at -3. The automatic maximum mirrors this.
    case CfvoAutoMin: return std::min(0.0, values.Min());
    case CfvoAutoMax: return std::max(0.0, values.Max());
    default: return std::nullopt;
    }
}

bool IsNumber(const TCellValue& value) { return value.Kind() == TCellValueKind::Number; }

// Compares the value with the last number that still makes the cut, so ties hold together: in 1,
// 5, 9, 9 a top rank of 1 holds for both nines. Needs at least one number, or the index below
// would be negative.
std::optional<bool> TopN(const TConditionalTopNRule& rule, double value,
                         const TConditionalFormatEvaluator::TRangeValues& values)
{
    const int64_t n = static_cast<int64_t>(values.Numbers.size());
    if (rule.Rank <= 0)
        return false;
    // The division drops the fraction but leaves at least one: 10 percent of 25 numbers is 2, of 5
    // numbers it is 1.
    int64_t count = rule.Percent ? std::max<int64_t>(1, n * std::min(rule.Rank, 100) / 100) : rule.Rank;
    // A rank beyond the count takes in the whole range and keeps both indexes below within bounds.
    count = std::min(count, n);
    if (rule.Bottom)
        return value <= values.Numbers[static_cast<size_t>(count - 1)];
    return value >= values.Numbers[static_cast<size_t>(n - count)];
}

// Divides by n - 1, as for a sample, hence the early 0 for fewer than two numbers. For 2, 4, 6 the
// squares add up to 8 and the result is the root of 8 / 2, which is 2.
double SampleStdDev(const TConditionalFormatEvaluator::TRangeValues& values)
{
    const size_t n = values.Numbers.size();
    if (n < 2)
        return 0;
    const double mean = values.Average();
    double squares = 0;
    for (const double v : values.Numbers)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / static_cast<double>(n - 1));
}

bool AboveAverage(const TConditionalAboveAverageRule& rule, double value,
                  const TConditionalFormatEvaluator::TRangeValues& values)
{
    // With no deviations asked for, the limit is the plain average. For 2, 4, 6 and StdDev 1 the
    // limits are 6 above and 2 below.
    const double shift = rule.StdDev > 0 ? rule.StdDev * SampleStdDev(values) : 0;
    if (rule.Below) {
        const double limit = values.Average() - shift;
        return rule.IncludeEqual ? value <= limit : value < limit;
    }
    const double limit = values.Average() + shift;
    return rule.IncludeEqual ? value >= limit : value > limit;
}

// Year * 12 + month of a day number; nothing outside the calendar.
std::optional<int64_t> MonthIndex(TDateTime day)
{
    TDateParts parts;
    if (!TryDecodeDateTime(day, parts))
        return std::nullopt;
    // Counting from month 0 makes neighbouring months differ by one across a year's end: December
    // 2023 is 24287 and January 2024 is 24288.
    return static_cast<int64_t>(parts.Year) * 12 + parts.Month - 1;
}

// Tells whether day falls in a period relative to today, given by its code. Both dates lose their
// time of day first, so the comparisons below work on whole days.
std::optional<bool> InPeriod(int32_t period, TDateTime day, TDateTime today)
{
    // Written as a negated test so that a today that is not a number also gives nothing.
    if (!(today > MinDateTimeValue && today < MaxDateTimeValue))
        return std::nullopt;
    day = std::floor(day);
    today = std::floor(today);
    // Weeks start on Sunday.
    const double weekStart = today - (DayOfWeek(today) - 1);
    // Signed distance in months from today; worked out just for the month periods, since it needs
    // both dates decoded.
    const auto monthOffset = [&]() -> std::optional<int64_t> {
        const std::optional<int64_t> a = MonthIndex(day), b = MonthIndex(today);
        if (!a || !b)
            return std::nullopt;
        return *a - *b;
    };
    switch (period) {
    case 0: return day == today;
    case 1: return day == today - 1;
    case 2: return day == today + 1;
    // Seven days with today as the last of them.
    case 3: return day >= today - 6 && day <= today;
    case 4:
    case 5:
    case 6: {
        const std::optional<int64_t> offset = monthOffset();
        // The wanted distance is 0 for code 4, -1 for code 5 and 1 for code 6; a date that cannot
        // be decoded does not hold.
        return offset && *offset == (period == 4 ? 0 : (period == 5 ? -1 : 1));
    }
    // Weeks are half-open, from a Sunday up to but not including the next. On a Wednesday
    // DayOfWeek is 4, so weekStart lies three days back.
    case 7: return day >= weekStart && day < weekStart + 7;
    case 8: return day >= weekStart - 7 && day < weekStart;
    case 9: return day >= weekStart + 7 && day < weekStart + 14;
    default: return std::nullopt;
    }
}

// Blends each channel on its own: fraction 0 gives a, 1 gives b, and from 200 to 100 a fraction of
// 0.25 gives 175.
TUIColor Mix(TUIColor a, TUIColor b, double fraction)
{
    const auto channel = [fraction](uint8_t x, uint8_t y) {
        return static_cast<int>(std::lround(x + (static_cast<double>(y) - x) * fraction));
    };
    return TUIColor::FromRgb(channel(a.GetR(), b.GetR()), channel(a.GetG(), b.GetG()), channel(a.GetB(), b.GetB()));
}

// The colour of a value on a colour scale; nothing when a threshold cannot be had.
std::optional<TUIColor> ScaleColor(const TConditionalFormatDefColorScale& def, double value,
                                   const TConditionalFormatEvaluator::TRangeValues& values,
                                   const IWorkbookColors* colors)
{
    const TConditionalFormatValueList& thresholds = *def.List->Values;
    const TConditionalFormatColorList& list = *def.List->Colors;
    // Thresholds and colours are paired by position, so just the part both lists have is used; a
    // scale needs two points.
    const int32_t count = std::min(thresholds.Count(), list.Count());
    if (count < 2)
        return std::nullopt;
    std::vector<double> points;
    for (int32_t i = 0; i < count; ++i) {
        // One threshold that cannot be had drops the whole scale, as the segments next to it would
        // have no end.
        const std::optional<double> point = Threshold(thresholds.Get(i), values);
        if (!point)
            return std::nullopt;
        points.push_back(*point);
    }
    // At or below the first point the colour is flat, so the loop can start from the second.
    if (value <= points.front())
        return list.Get(0).ToColor(colors);
    for (int32_t i = 1; i < count; ++i) {
        // Stops at the first point not below the value. With points 0, 50 and 100, the value 75
        // passes 50 and lies halfway along the last segment, which gives fraction 0.5.
        if (value > points[static_cast<size_t>(i)])
            continue;
        const double low = points[static_cast<size_t>(i - 1)], high = points[static_cast<size_t>(i)];
        const double fraction = high > low ? (value - low) / (high - low) : 1;
        return Mix(list.Get(i - 1).ToColor(colors), list.Get(i).ToColor(colors), fraction);
    }
    // Beyond the last point the colour stays that of the last point.
    return list.Get(count - 1).ToColor(colors);
}

// The bar of a value: its box as fractions of the cell, colours and flags.
std::optional<TDataBarDrawInfo> DataBar(const TConditionalFormatDefDataBar& def, double value,
                                        const TConditionalFormatEvaluator::TRangeValues& values,
                                        const IWorkbookColors* colors)
{
    // Stand in for thresholds the rule leaves out, so such a bar is measured from a span that
    // includes zero.
    const TConditionalFormatValueObject autoMin(true, CfvoAutoMin, u""), autoMax(true, CfvoAutoMax, u"");
    const std::optional<double> low = Threshold(def.Minimum ? *def.Minimum : autoMin, values);
    const std::optional<double> high = Threshold(def.Maximum ? *def.Maximum : autoMax, values);
    if (!low || !high)
        return std::nullopt;
    const double minLength = std::clamp(def.MinimumLength, 0, 100) / 100.0;
    // The longest length is raised to the shortest if it is less, so a greater value never gets a
    // shorter bar.
    const double maxLength = std::clamp(std::max(def.MaximumLength, def.MinimumLength), 0, 100) / 100.0;
    const bool negative = value < 0;
    // An axis is drawn only when the span reaches below zero and the rule does not turn it off
    // with position 2. On this path low is negative, so the divisions by it are defined.
    const bool axis = *low < 0 && def.AxisPosition != 2;
    double from = 0, to = 0;
    if (axis) {
        // Negative bars grow left of the axis, positive ones right of it.
        const double at = def.AxisPosition == 1 || *high <= 0 ? 0.5 : -*low / (*high - *low);
        if (negative) {
            // With the axis at 0.2 and low -20, the value -10 takes half the left part, from 0.1
            // to 0.2. The min stops a value beyond the threshold at the cell's edge.
            from = at - at * std::min(1.0, value / *low);
            to = at;
        } else {
            from = at;
            to = at + (1 - at) * (*high > 0 ? std::min(1.0, value / *high) : 0);
        }
    } else {
        // The bounds are sorted because clamp needs them in order, while thresholds may come
        // reversed.
        const double clamped = std::clamp(value, std::min(*low, *high), std::max(*low, *high));
        double fraction = *high > *low ? (clamped - *low) / (*high - *low) : 1;
        if (!std::isfinite(fraction))  // thresholds too far apart for a double
            fraction = 1;
        // With thresholds 0 and 100 and lengths 10 and 90 percent, the value 25 gives 0.1 + 0.25 *
        // 0.8 = 0.3. The length limits play no part when there is an axis.
        to = minLength + fraction * (maxLength - minLength);
    }
    const bool rightToLeft = def.Direction == 2;
    if (rightToLeft) {
        // Mirrors the box and swaps its ends, so that from stays the left one: 0 to 0.3 becomes
        // 0.7 to 1.
        const double mirroredFrom = 1 - to;
        to = 1 - from;
        from = mirroredFrom;
    }
    const TDataBarColors& c = *def.Colors;
    const bool negativeFill = negative && !def.NegativeBarColorSameAsPositive;
    const bool negativeBorder = negative && !def.NegativeBorderColorSameAsPositive;
    // An empty colour marks a border or an axis that is not to be drawn.
    return TDataBarDrawInfo::Create(
        true, !def.ShowValue, {from, 0, to, 1}, (negativeFill ? c.NegativeFillColor : c.FillColor).ToColor(colors),
        def.Border ? (negativeBorder ? c.NegativeBorderColor : c.BorderColor).ToColor(colors) : TUIColor::CreateEmpty(),
        axis ? c.AxisColor.ToColor(colors) : TUIColor::CreateEmpty(), def.Gradient, rightToLeft);
}

// The icon of a value: the lowest icon is 0, each threshold passed moves one up.
std::optional<TIconDrawInfo> Icon(const TConditionalFormatDefIconSet& def, double value,
                                  const TConditionalFormatEvaluator::TRangeValues& values)
{
    const int32_t icons = IconSetIconCount(def.IconSet);
    if (icons == 0)
        return std::nullopt;
    int32_t index = 0;
    // With n icons, at most n - 1 thresholds count, so index stays a valid icon even if the list
    // is longer.
    for (int32_t i = 0; i < def.Thresholds->Count() && i + 1 < icons; ++i) {
        const TConditionalFormatValueObject& threshold = def.Thresholds->Get(i);
        const std::optional<double> limit = Threshold(threshold, values);
        if (!limit)
            return std::nullopt;
        // Each limit passed overwrites index, so the last one passed decides. With limits 33 and
        // 67 the value 50 gets icon 1 of 0 to 2.
        if (threshold.GreaterOrEqual ? value >= *limit : value > *limit)
            index = i + 1;
    }
    // Reversing mirrors the position within the set: icon 0 of three becomes icon 2.
    const int32_t shown = def.Reverse ? icons - 1 - index : index;
    TConditionalFormatCustomIconDef icon = TConditionalFormatCustomIconDef::Create(def.IconSet, shown);
    // Custom icons are looked up by the position before reversal; positions beyond the custom list
    // keep the set's own icon.
    if (def.CustomIcons && static_cast<size_t>(index) < def.CustomIcons->size())
        icon = (*def.CustomIcons)[static_cast<size_t>(index)];
    // A custom "no icon" leaves the cell without one.
    return TIconDrawInfo::Create(icon.IconSet != 0, icon, !def.ShowValue);
}

} // namespace

// Keeps a reference to the file and a pointer to the list of the sheet active now, so the file and
// that list must outlive the evaluator. The pointer may be null, which Apply tests for.
TConditionalFormatEvaluator::TConditionalFormatEvaluator(const TXlsFile& file, TDateTime today)
    : file_(file), today_(today), list_(file.ActiveSheet().ConditionalFormats.get()),
      count_(file.GetConditionalFormatCount())
{
}

// Defined here because destroying the cached range values needs the full TRangeValues, which is
// declared complete only in this file.
TConditionalFormatEvaluator::~TConditionalFormatEvaluator() = default;

// The converted format at a 0-based position in the list, made on first use. Apply keeps pointers
// to rules inside these entries, so they must not be dropped while it runs.
const TConditionalFormat& TConditionalFormatEvaluator::FormatAt(size_t format)
{
    auto found = formats_.find(format);
    if (found == formats_.end())
        found = formats_.emplace(format, std::as_const(*list_).GetItem(static_cast<int32_t>(format))
                                             .ToConditionalFormat(&file_.Workbook().Globals->DXFs))
                    .first;
    return found->second;
}

// Reads a format's ranges once and keeps the result for each later cell and rule of that format. A
// cell changed after that is not seen in the kept values.
const TConditionalFormatEvaluator::TRangeValues& TConditionalFormatEvaluator::ValuesOf(size_t format)
{
    if (const auto found = values_.find(format); found != values_.end())
        return *found->second;
    auto values = std::make_unique<TRangeValues>();
    const std::vector<TXlsCellRange>& ranges = FormatAt(format).Ranges;
    // Ranges often cover whole columns; ending at the last used row keeps the walk to rows that
    // can hold something.
    const int32_t lastRow = file_.GetUsedRowCount();
    std::unordered_set<uint64_t> seen;  // a cell in two ranges counts once
    for (const TXlsCellRange& range : ranges) {
        for (int32_t row = std::max(1, range.Top); row <= std::min(range.Bottom, lastRow); ++row) {
            // Walks the entries stored in the row rather than the columns of the range, so gaps
            // cost nothing.
            const int32_t count = file_.ColCountInRow(row);
            for (int32_t i = 1; i <= count; ++i) {
                const int32_t col = file_.ColFromIndex(row, i);
                // The column test comes first, so just cells inside the range are noted as seen.
                // The key holds the row in the upper 32 bits and the column in the lower; a single
                // range skips it.
                if (col < range.Left || col > range.Right ||
                    (ranges.size() > 1 &&
                     !seen.insert(static_cast<uint64_t>(row) << 32 | static_cast<uint32_t>(col)).second))
                    continue;
                int32_t xf = -1;
                const TCellValue value = StoredValue(file_.GetCellValueIndexed(row, i, xf));
                if (IsNumber(value)) {
                    values->Numbers.push_back(value.AsNumber());
                    values->Sum += value.AsNumber();
                }
                // Counts takes texts, booleans and errors as well as numbers, since duplicate
                // rules compare them all.
                if (const std::optional<std::u16string> key = ValueKey(value))
                    ++values->Counts[*key];
            }
        }
    }
    // Percentile, TopN, Min and Max all depend on this order.
    std::sort(values->Numbers.begin(), values->Numbers.end());
    // The map holds a pointer to the values, so the reference returned stays good when entries for
    // other formats are added.
    return *values_.emplace(format, std::move(values)).first->second;
}

// Decides a standard rule for a value. Nothing stands for a rule that cannot be decided, which the
// caller does not count as holding.
std::optional<bool> TConditionalFormatEvaluator::Holds(const TCandidate& candidate, const TCellValue& value)
{
    const TConditionalFormatRule& rule = *candidate.Rule;
    switch (rule.GetRuleType()) {
    case CfDuplicateValues:
    case CfUniqueValues: {
        const std::optional<std::u16string> key = ValueKey(value);
        if (!key)
            return false;
        const auto& counts = ValuesOf(candidate.Format).Counts;
        const auto it = counts.find(*key);
        // The tested cell is itself among those counted, so a single occurrence is unique and a
        // duplicate takes two.
        const bool duplicate = it != counts.end() && it->second > 1;
        return rule.GetRuleType() == CfDuplicateValues ? duplicate : !duplicate;
    }
    case CfTop10:
    case CfAboveAverage: {
        if (!IsNumber(value))
            return false;
        const TRangeValues& values = ValuesOf(candidate.Format);
        // The averages and indexes used below need at least one number.
        if (values.Numbers.empty())
            return false;
        if (rule.GetRuleType() == CfTop10)
            return TopN(static_cast<const TConditionalTopNRule&>(rule), value.AsNumber(), values);
        return AboveAverage(static_cast<const TConditionalAboveAverageRule&>(rule), value.AsNumber(), values);
    }
    case CfTimePeriod: {
        if (!IsNumber(value))
            return false;
        TDateTime day = 0;
        // The same serial number means a different day in the 1904 date system, so the workbook's
        // setting goes along; a serial outside the calendar does not hold.
        if (!TryExcelSerialToDateTime(file_.GetDates1904(), value.AsNumber(), day))
            return false;
        return InPeriod(static_cast<const TConditionalTimePeriodRule&>(rule).Period, day, today_);
    }
    default: return HoldsForCell(rule, value);
    }
}

// Works out a colour scale, data bar or icon for a numeric cell and returns whether it took
// effect. A scale writes its fill to format, the other two write to drawing and set their flag so
// that later rules of the kind pass.
bool TConditionalFormatEvaluator::LayValuesRule(const TCandidate& candidate, const TCellValue& value,
                                                TZvFormat& format, TDrawingConditionalFormat& drawing,
                                                bool& barDrawn, bool& iconDrawn)
{
    if (!IsNumber(value))
        return false;
    const TRangeValues& values = ValuesOf(candidate.Format);
    if (values.Numbers.empty())
        return false;
    const double number = value.AsNumber();
    const TConditionalFormatRule& rule = *candidate.Rule;
    switch (rule.GetRuleType()) {
    case CfColorScale: {
        const auto& def = *static_cast<const TConditionalColorScaleRule&>(rule).GetDefinition();
        const std::optional<TUIColor> color = ScaleColor(def, number, values, &file_);
        if (!color)
            return false;
        // A scale's colour is shown as a solid fill, so it goes into the foreground colour.
        format.Fill.Pattern = TZvFillPattern::PatternSolid;
        format.Fill.FgColor = TExcelColor::FromUIColor(*color);
        return true;
    }
    case CfDataBar: {
        // Rules come in order of priority, so the first bar laid is the one to keep; a later one
        // also cannot stop the rules after it.
        if (barDrawn)
            return false;
        const auto& def = *static_cast<const TConditionalDataBarRule&>(rule).GetDefinition();
        const std::optional<TDataBarDrawInfo> bar = DataBar(def, number, values, &file_);
        if (!bar)
            return false;
        drawing.DataBar = *bar;
        barDrawn = true;
        return true;
    }
    case CfIconSet: {
        if (iconDrawn)
            return false;
        const auto& def = *static_cast<const TConditionalIconSetRule&>(rule).GetDefinition();
        const std::optional<TIconDrawInfo> icon = Icon(def, number, values);
        if (!icon)
            return false;
        drawing.Icon = *icon;
        iconDrawn = true;
        return true;
    }
    default: return false;
    }
}

// Lays the conditional formats that hold for the cell (1-based row and column) over format, and
// returns whether anything changed its look. Format is changed in place, so the caller passes the
// cell's own format; drawing may be null when bars and icons are not wanted.
bool TConditionalFormatEvaluator::Apply(int32_t row, int32_t col, TZvFormat& format,
                                        TDrawingConditionalFormat* drawing)
{
    std::vector<TCandidate> candidates;
    // The list's positions of the formats whose ranges hold the cell, found
    // through its index of ranges rather than by a walk of every format.
    if (list_ && count_ > 0 && row >= 1 && col >= 1)
        for (const int32_t at : list_->FormatsAt(row - 1, col - 1)) {
            // Positions past the count taken at construction are left out.
            if (at >= count_)
                continue;
            const TConditionalFormat& format = FormatAt(static_cast<size_t>(at));
            // The exact ranges are tested again, so a position the index gives too generously adds
            // no rules.
            if (Contains(format, row, col))
                for (const IConditionalFormatRule& rule : format.Rules)
                    candidates.push_back({rule.get(), static_cast<size_t>(at)});
        }
    // Cleared before the early return, so a cell without rules does not keep the bar or icon of
    // the one before.
    if (drawing)
        *drawing = {};
    if (candidates.empty())
        return false;
    // Lower numbers come first. The stable sort leaves rules of equal priority in the order they
    // were gathered.
    std::stable_sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
        return a.Rule->GetPriority() < b.Rule->GetPriority();
    });
    int32_t xf = -1;
    // Read only once a rule is known to cover the cell, which spares the lookup for the rest.
    const TCellValue value = StoredValue(file_.GetCellValueWithXF(row, col, xf));
    // The rule of the first priority wins where rules disagree: laid last.
    std::vector<std::pair<const TCandidate*, bool>> applied;  // with whether it is a values rule
    TDrawingConditionalFormat drawn;
    bool barDrawn = false, iconDrawn = false;
    // One entry for each scale that took effect, in the order of the true entries in applied.
    std::vector<TZvFormat> scaleFills;
    for (const TCandidate& candidate : candidates) {
        // Splits the rules in two: those that carry a fixed definition to lay over the cell, and
        // those whose look is worked out from the value.
        const auto* standard = dynamic_cast<const TConditionalFormatStandardDefRule*>(candidate.Rule);
        bool holds = false;
        if (standard) {
            holds = Holds(candidate, value) == true;
            if (holds)
                applied.emplace_back(&candidate, false);
        } else {
            // A copy, because writing the scale's fill to format now would let it be overlaid by
            // rules of lower priority in the pass below.
            TZvFormat scaled = format;
            holds = LayValuesRule(candidate, value, scaled, drawn, barDrawn, iconDrawn);
            // Bars and icons are already in drawn and touch no format, so just scales wait for the
            // second pass.
            if (holds && candidate.Rule->GetRuleType() == CfColorScale) {
                scaleFills.push_back(scaled);
                applied.emplace_back(&candidate, true);
            }
        }
        // Ends the tests, not the laying: rules that held so far, this one included, still apply.
        if (holds && candidate.Rule->GetStopIfTrue())
            break;
    }
    size_t scale = scaleFills.size();
    // Goes from the last priority to the first. If rule 1 gives a red fill and rule 2 a green fill
    // and a border, green and border are laid first, then red replaces green and the border stays.
    for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
        // Counting down in step with the reversed walk pairs each scale with its own fill. Just
        // the fill is taken, so other members laid by earlier steps are kept.
        if (it->second)
            format.Fill = scaleFills[--scale].Fill;
        else
            ApplyDefinition(*static_cast<const TConditionalFormatStandardDefRule*>(it->first->Rule)->GetDefinition(),
                            format);
    }
    if (drawing)
        *drawing = drawn;
    // A bar or icon counts as a change even though format itself is untouched, and also when the
    // caller passed no drawing.
    return !applied.empty() || barDrawn || iconDrawn;
}

} // namespace zv
