#pragma once
// Texts that look like dates or times to date-time numbers: a matcher over
// the .NET-style custom date and time pattern language, an exact front end
// (a list of patterns) and a lenient one that tries fixed pattern lists
// chosen by the day, month and year order of the regional settings.
#include "platform/DateTime.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace zv {

struct TFormatSettings;

// Names and separators the matcher reads, taken from a settings record.
struct TDateTimeFormatInfo {
    std::u16string ShortDatePattern;
    std::u16string ShortDatePattern2;
    std::u16string AMDesignator;
    std::u16string PMDesignator;
    char16_t TimeSeparator = u':';
    char16_t DateSeparator = u'/';
    std::array<std::u16string, 12> LongMonthNames;
    std::array<std::u16string, 12> ShortMonthNames;
    std::array<std::u16string, 7> LongDayNames;  // Sunday first
    std::array<std::u16string, 7> ShortDayNames;

    static TDateTimeFormatInfo FromSettings(const TFormatSettings& settings);
    // Built once from the invariant settings: the fall-back names.
    static const TDateTimeFormatInfo& Invariant();
};

// Style flags.
constexpr int dtsAllowLeadingWhite = 1;
constexpr int dtsAllowTrailingWhite = 2;
constexpr int dtsAllowInnerWhite = 4;  // also lets fixed-width numbers be shorter
constexpr int dtsNoCurrentDateDefault = 8;  // a time alone lands on 30 December 1899

// Lenient parse; ParseDateTime raises EConvertError "String was not
// recognized as a valid DateTime.".
bool TryParseDateTime(std::u16string_view text, const TFormatSettings& settings, int style, TDateTime& result);
TDateTime ParseDateTime(std::u16string_view text, const TFormatSettings& settings, int style);
// Settings kind 1: the settings in force, else invariant; style 8.
TDateTime ParseDateTimeByKind(std::u16string_view text, int settingsKind);
bool TryParseDateTimeCurrent(std::u16string_view text, TDateTime& result);

// Each non-blank pattern tried as an exact pattern; the first match wins.
// No match gives false and 0.
bool TryParseDateTimeExact(std::u16string_view text, std::span<const std::u16string> patterns,
                           const TFormatSettings& settings, TDateTime& result, int style);
bool TryParseDateTimeExactCurrent(std::u16string_view text, std::span<const std::u16string> patterns,
                                  TDateTime& result);

// The ISO 8601 forms of document files ("2019-12-30T10:20:30.5Z",
// "2019-12-30"); raises EZuraVezException naming the text otherwise.
TDateTime ParseIso8601DateTime(std::u16string_view text);

// An ISO 8601 duration of days and clock time ("PT24H0M0.000S", "P1DT12H",
// "-PT30M", "P2W") in days; false for any other text, and for years and
// months, whose length in days is not fixed.
bool TryParseIsoDuration(std::u16string_view text, double& days);

// Outcome of matching a text against a date pattern and a time pattern.
enum class TPatternMatch { Fail, Success, TextRemains };

// Matches text against firstPattern, then secondPattern from where the first
// ended (a date then a time, or a time then a date; either may be empty).
// Lenient mode skips white space, day names and designators and reports text
// left after the patterns at a word boundary as TextRemains.
TPatternMatch MatchDateTimePattern(std::u16string_view text, std::u16string_view firstPattern,
                                   std::u16string_view secondPattern, const TDateTimeFormatInfo& info,
                                   bool lenient, int style, TDateTime& result);

} // namespace zv
