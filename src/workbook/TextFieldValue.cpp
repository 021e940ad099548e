/*
 * Turns one text field into a typed cell value and the number format to show it with. Read trims
 * the field and tries boolean, error, number and date or time in that order; the first reading
 * that succeeds wins, and a field none of them accepts is returned as text, untrimmed. Each helper
 * reports "not mine" with an empty optional instead of throwing. The locale's settings are held by
 * reference, so they must outlive the reader, while the date patterns are prepared once in the
 * constructor.
 */
#include "workbook/TextFieldValue.h"

#include "core/DateSerial.h"
#include "core/DateTimeParser.h"
#include "core/NumberConversions.h"
#include "core/StrUtils.h"
#include "core/ZvFormulaErrorValue.h"
#include "model/FormatRecord.h"
#include "platform/FormatSettings.h"

#include <array>
#include <cmath>
#include <optional>

namespace zv {

namespace {

// Built-in number formats a typed value is shown with.
enum : int32_t {
    FormatGrouped = 3,
    FormatGroupedDecimals = 4,
    FormatPercent = 9,
    FormatPercentDecimals = 10,
    FormatScientific = 11,
    FormatShortDate = 14,
    FormatTime12 = 18,
    FormatTimeSeconds12 = 19,
    FormatTime = 20,
    FormatTimeSeconds = 21,
    FormatDateAndTime = 22,
};

// More digits than a double keeps exactly.
constexpr size_t MaxSignificantDigits = 15;

// Includes the no-break space, which some locales put around or inside numbers.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00A0'; }

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Counts digits from the first non-zero one on and ignores separators and signs: "0.0012" gives 2,
// "1,200" gives 4 because trailing zeros count, and "0" gives 0.
size_t SignificantDigits(std::u16string_view mantissa)
{
    size_t count = 0;
    bool leading = true;
    for (const char16_t c : mantissa) {
        if (c < u'0' || c > u'9')
            continue;
        if (c != u'0')
            leading = false;
        if (!leading)
            ++count;
    }
    return count;
}

std::optional<TTextFieldValue> Number(std::u16string_view text, const TFormatSettings& settings)
{
    bool negated = false;
    // Parentheses mean a negative amount: "(5)" becomes -5. The size test keeps "()" from being
    // stripped to nothing.
    if (text.size() > 2 && text.front() == u'(' && text.back() == u')') {
        negated = true;
        text = text.substr(1, text.size() - 2);
    }
    // Looked for after the parentheses are gone, so "(5%)" is read as -0.05.
    const bool percent = !text.empty() && text.back() == u'%';
    if (percent)
        text.remove_suffix(1);
    const size_t exponentAt = text.find_first_of(u"eE");
    const std::u16string_view mantissa = text.substr(0, exponentAt);
    // Only the mantissa is counted, so the digits of an exponent do not push a number over the
    // limit.
    if (SignificantDigits(mantissa) > MaxSignificantDigits)
        return std::nullopt;
    const bool decimals = mantissa.find(settings.DecimalSeparator) != std::u16string_view::npos;
    // -1 means no particular format and ends as an empty Format, which is General.
    int32_t formatId = exponentAt != std::u16string_view::npos ? FormatScientific : -1;
    std::optional<double> value = TryParseDouble(text, settings);
    // Grouping is tried only when the plain parse fails and there is no exponent. With a comma as
    // thousands separator and a point for decimals, "1,234.5" gives 1234.5 with format 4, and
    // "1,234" gets format 3.
    if (!value && exponentAt == std::u16string_view::npos &&
        text.find(settings.ThousandSeparator) != std::u16string_view::npos) {
        double grouped = 0;
        if (TryParseDoubleWithThousands(text, settings, grouped)) {
            value = grouped;
            formatId = decimals ? FormatGroupedDecimals : FormatGrouped;
        }
    }
    // A sign inside parentheses, as in "(-5)", would negate twice, so it is not taken as a number.
    if (!value || !std::isfinite(*value) || (negated && *value < 0))
        return std::nullopt;
    double number = negated ? -*value : *value;
    // Runs last and replaces any format chosen above: "12.5%" is stored as 0.125 with format 10,
    // "12%" as 0.12 with format 9.
    if (percent) {
        number /= 100;
        formatId = decimals ? FormatPercentDecimals : FormatPercent;
    }
    return TTextFieldValue{TCellValue::FromNumber(number), formatId < 0 ? u"" : GetBuiltInFormat(formatId)};
}

std::optional<TTextFieldValue> ErrorValue(std::u16string_view text)
{
    const std::u16string upper = StrToUpperInvariant(text);
    // An unknown text comes back as #N/A, whose own text it is not.
    const TZvFormulaErrorValue code = StringToErrorCode(upper, false);
    if (upper != ErrorCodeToString(code))
        return std::nullopt;
    return TTextFieldValue{TCellValue::FromError(code), {}};
}

struct TTimePattern {
    const char16_t* Pattern;
    int32_t FormatId;
};

constexpr std::array<TTimePattern, 4> kTimePatterns{{
    {u"H:mm", FormatTime},
    {u"H:mm:ss", FormatTimeSeconds},
    {u"h:mm tt", FormatTime12},
    {u"h:mm:ss tt", FormatTimeSeconds12},
}};

// The locale's short date, the same with a two-digit year, and ISO 8601.
std::vector<std::u16string> DatePatterns(const TFormatSettings& settings)
{
    std::vector<std::u16string> patterns;
    if (!settings.ShortDateFormat.empty()) {
        patterns.push_back(settings.ShortDateFormat);
        std::u16string shortYear = settings.ShortDateFormat;
        if (const size_t at = shortYear.find(u"yyyy"); at != std::u16string::npos) {
            // For a short date of "d/M/yyyy" this adds "d/M/yy". A format without "yyyy" gets no
            // second pattern.
            shortYear.replace(at, 4, u"yy");
            patterns.push_back(shortYear);
        }
    }
    // Last in the list, so the locale's own order is tried before the ISO one.
    patterns.push_back(u"yyyy-MM-dd");
    return patterns;
}

} // namespace

TTextFieldReader::TTextFieldReader(const TFormatSettings& settings, bool dates1904)
    : settings_(settings), dates1904_(dates1904), info_(TDateTimeFormatInfo::FromSettings(settings)),
      datePatterns_(DatePatterns(settings))
{
}

bool TTextFieldReader::Matches(std::u16string_view text, std::u16string_view pattern, TDateTime& result) const
{
    return MatchDateTimePattern(text, pattern, u"", info_, false, dtsNoCurrentDateDefault, result) ==
           TPatternMatch::Success;
}

std::optional<TTextFieldValue> TTextFieldReader::DateOrTime(std::u16string_view text) const
{
    // Every date and time the patterns read starts with a digit.
    if (text.empty() || text.front() < u'0' || text.front() > u'9')
        return std::nullopt;
    TDateTime result = 0;
    for (const TTimePattern& time : kTimePatterns)
        if (Matches(text, time.Pattern, result))
            return TTextFieldValue{TCellValue::FromNumber(result - std::floor(result)),
                                   GetBuiltInFormat(time.FormatId)};
    for (const std::u16string& date : datePatterns_) {
        int32_t formatId = -1;
        if (Matches(text, date, result)) {
            formatId = FormatShortDate;
        } else {
            // Lets an ISO style date be joined to its time by a literal T as well as by a space,
            // so "2024-03-05T14:30" and "2024-03-05 14:30" both match. For other patterns it is a
            // space again.
            const std::u16string separator = date.starts_with(u"yyyy-") ? u"'T'" : u" ";
            for (const TTimePattern& time : kTimePatterns)
                if (Matches(text, date + u" " + time.Pattern, result) ||
                    Matches(text, date + separator + time.Pattern, result)) {
                    formatId = FormatDateAndTime;
                    break;
                }
        }
        double serial = 0;
        // A date that matches but has no serial number in the workbook's date system is not an
        // error: the next pattern is tried, and in the end the field stays text.
        if (formatId >= 0 && TryDateTimeToExcelSerial(dates1904_, result, serial))
            return TTextFieldValue{TCellValue::FromNumber(serial), GetBuiltInFormat(formatId)};
    }
    return std::nullopt;
}

TTextFieldValue TTextFieldReader::Read(std::u16string_view field) const
{
    const std::u16string_view text = Trimmed(field);
    const std::u16string upper = StrToUpperInvariant(text);
    if (upper == u"TRUE" || upper == u"FALSE")
        return {TCellValue::FromBoolean(upper == u"TRUE"), {}};
    if (std::optional<TTextFieldValue> error = ErrorValue(text))
        return *error;
    // Comes before the dates, so a text that could be read both ways becomes a number.
    if (std::optional<TTextFieldValue> number = Number(text, settings_))
        return *number;
    if (std::optional<TTextFieldValue> date = DateOrTime(text))
        return *date;
    // Uses the field as passed in, not the trimmed text: " abc " keeps its blanks, while " 42 "
    // has already become the number 42.
    return {TCellValue::FromString(std::u16string(field)), {}};
}

} // namespace zv
