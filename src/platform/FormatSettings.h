#pragma once
// Regional settings: the run-time library's format settings record and the
// process-wide settings objects built from it. One invariant set, one default
// set for the user's locale; tests pin the one they use.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

struct TFormatSettings {
    std::u16string CurrencyString;
    uint8_t CurrencyFormat = 0;
    uint8_t CurrencyDecimals = 2;
    char16_t DateSeparator = u'/';
    char16_t TimeSeparator = u':';
    char16_t ListSeparator = u',';
    std::u16string ShortDateFormat;
    std::u16string LongDateFormat;
    std::u16string TimeAMString;
    std::u16string TimePMString;
    std::u16string ShortTimeFormat;
    std::u16string LongTimeFormat;
    std::array<std::u16string, 12> ShortMonthNames;
    std::array<std::u16string, 12> LongMonthNames;
    std::array<std::u16string, 7> ShortDayNames;  // Sunday first
    std::array<std::u16string, 7> LongDayNames;
    char16_t ThousandSeparator = u',';
    char16_t DecimalSeparator = u'.';
    uint16_t TwoDigitYearCenturyWindow = 50;
    uint8_t NegCurrFormat = 0;

    // The run-time library's invariant settings.
    static TFormatSettings Invariant();
    // A Windows-style en-US user locale (short date "M/d/yyyy").
    static TFormatSettings EnUS();
    // The settings of an ICU locale name ("de-DE"); en-US when ICU does not know it.
    // "en-US" itself gives the Windows-style table of EnUS().
    static TFormatSettings FromLocale(const std::string& localeName);
    // As FromLocale, but false (and out untouched) for a locale ICU has no data for.
    static bool TryFromLocale(const std::string& localeName, TFormatSettings& out);
};

// Windows locale identifiers and their culture names ("de-DE" is 1031).
// CultureNameOfLcid answers nullptr and LcidOfCultureName 0 when there is none.
const char* CultureNameOfLcid(uint32_t lcid);
int32_t LcidOfCultureName(std::string_view cultureName);

// The culture of a locale category as the environment names it (LC_ALL,
// then the category's variable, then LANG; empty values do not count), as
// "de-DE"; "en-US" for the C and POSIX locales and when none is set.
std::string ProcessLocaleName(const char* categoryVariable = "LC_TIME");

class TZuraVezFormatSettings {
public:
    TZuraVezFormatSettings(std::u16string localeName, TFormatSettings settings, int32_t localeId);

    const std::u16string& LocaleName() const { return localeName_; }
    int32_t GetLocaleId() const { return localeId_; }
    const TFormatSettings& Settings() const { return settings_; }

private:
    std::u16string localeName_;
    int32_t localeId_;
    TFormatSettings settings_;
};

// The invariant settings object (locale id 127, empty name).
const TZuraVezFormatSettings& InvariantFormatSettings();
// The settings in force: the per-thread override when set, else the process-wide
// default. The default is en-US unless SetDefaultFormatSettings replaced it
// (the front end may fill it from the process locale at start-up).
const TZuraVezFormatSettings& GetFormatSettings();
void SetDefaultFormatSettings(const TZuraVezFormatSettings& settings);
// A settings object for a culture name, filled through ICU (FromLocale).
TZuraVezFormatSettings MakeFormatSettings(const std::string& cultureName);

// Pins the settings in force for the calling thread while it lives (tests).
class TScopedFormatSettings {
public:
    explicit TScopedFormatSettings(const TFormatSettings& settings, std::u16string localeName = u"");
    ~TScopedFormatSettings();
    TScopedFormatSettings(const TScopedFormatSettings&) = delete;
    TScopedFormatSettings& operator=(const TScopedFormatSettings&) = delete;

private:
    TZuraVezFormatSettings settings_;
    const TZuraVezFormatSettings* previous_;
};

// A copy of a settings record, as handed out below.
using TRegionalSettings = TFormatSettings;
TFormatSettings GetCurrentFormatSettingsRecord();
TFormatSettings GetInvariantFormatSettingsRecord();

} // namespace zv
