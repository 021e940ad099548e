/*
 * Supplies the locale-dependent names, separators and pictures used for formatting, and decides
 * which set applies to the calling thread. Settings come from fixed tables for the invariant and
 * en-US cases and from ICU otherwise, with ICU's patterns rewritten in Windows letters.
 * GetFormatSettings returns the thread's override if a TScopedFormatSettings is active, else the
 * process default, which starts as en-US and is replaced by SetDefaultFormatSettings. The default
 * is shared between threads under a lock; the override is thread-local and needs none. Further
 * functions map culture names to Windows identifiers and read the process locale from the
 * environment.
 */
#include "platform/FormatSettings.h"

#include <unicode/datefmt.h>
#include <unicode/decimfmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ucurr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace zv {

namespace {

// Day names start with Sunday, because the date formatter indexes them with a weekday of 1 for
// Sunday, minus one.
void FillEnglishNames(TFormatSettings& s)
{
    s.ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                         u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    s.LongMonthNames = {u"January", u"February", u"March", u"April", u"May", u"June",
                        u"July", u"August", u"September", u"October", u"November", u"December"};
    s.ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    s.LongDayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
}

// Not owned: points into the innermost live TScopedFormatSettings of this thread, or is null when
// there is none.
thread_local const TZuraVezFormatSettings* tThreadOverride = nullptr;

// Rows are searched from the top and the first match wins. That matters for es-ES, which stands at
// both 1034 and 3082: each identifier finds the name, but the name gives 1034.
struct TLcidName {
    uint16_t Lcid;
    const char* Name;
};

// Windows locale identifiers as the language code identifier reference assigns them.
const TLcidName kLcidNames[] = {
{1025, "ar-SA"}, {1026, "bg-BG"}, {1027, "ca-ES"}, {1028, "zh-TW"}, {1029, "cs-CZ"}, {1030, "da-DK"}, 
{1031, "de-DE"}, {1032, "el-GR"}, {1033, "en-US"}, {1034, "es-ES"}, {1035, "fi-FI"}, {1036, "fr-FR"}, 
{1037, "he-IL"}, {1038, "hu-HU"}, {1039, "is-IS"}, {1040, "it-IT"}, {1041, "ja-JP"}, {1042, "ko-KR"}, 
{1043, "nl-NL"}, {1044, "nb-NO"}, {1045, "pl-PL"}, {1046, "pt-BR"}, {1047, "rm-CH"}, {1048, "ro-RO"}, 
{1049, "ru-RU"}, {1050, "hr-HR"}, {1051, "sk-SK"}, {1052, "sq-AL"}, {1053, "sv-SE"}, {1054, "th-TH"}, 
{1055, "tr-TR"}, {1056, "ur-PK"}, {1057, "id-ID"}, {1058, "uk-UA"}, {1059, "be-BY"}, {1060, "sl-SI"}, 
{1061, "et-EE"}, {1062, "lv-LV"}, {1063, "lt-LT"}, {1064, "tg-Cyrl-TJ"}, {1065, "fa-IR"}, {1066, "vi-VN"}, 
{1067, "hy-AM"}, {1068, "az-Latn-AZ"}, {1069, "eu-ES"}, {1070, "hsb-DE"}, {1071, "mk-MK"}, {1074, "tn-ZA"}, 
{1076, "xh-ZA"}, {1077, "zu-ZA"}, {1078, "af-ZA"}, {1079, "ka-GE"}, {1080, "fo-FO"}, {1081, "hi-IN"}, 
{1082, "mt-MT"}, {1083, "se-NO"}, {1086, "ms-MY"}, {1087, "kk-KZ"}, {1088, "ky-KG"}, {1089, "sw-KE"}, 
{1090, "tk-TM"}, {1091, "uz-Latn-UZ"}, {1092, "tt-RU"}, {1093, "bn-IN"}, {1094, "pa-IN"}, {1095, "gu-IN"}, 
{1096, "or-IN"}, {1097, "ta-IN"}, {1098, "te-IN"}, {1099, "kn-IN"}, {1100, "ml-IN"}, {1101, "as-IN"}, 
{1102, "mr-IN"}, {1103, "sa-IN"}, {1104, "mn-MN"}, {1105, "bo-CN"}, {1106, "cy-GB"}, {1107, "km-KH"}, 
{1108, "lo-LA"}, {1110, "gl-ES"}, {1111, "kok-IN"}, {1114, "syr-SY"}, {1115, "si-LK"}, {1117, "iu-Cans-CA"}, 
{1118, "am-ET"}, {1121, "ne-NP"}, {1122, "fy-NL"}, {1123, "ps-AF"}, {1124, "fil-PH"}, {1125, "dv-MV"}, 
{1128, "ha-Latn-NG"}, {1130, "yo-NG"}, {1131, "quz-BO"}, {1132, "nso-ZA"}, {1133, "ba-RU"}, {1134, "lb-LU"}, 
{1135, "kl-GL"}, {1136, "ig-NG"}, {1144, "ii-CN"}, {1146, "arn-CL"}, {1148, "moh-CA"}, {1150, "br-FR"}, 
{1152, "ug-CN"}, {1153, "mi-NZ"}, {1154, "oc-FR"}, {1155, "co-FR"}, {1156, "gsw-FR"}, {1157, "sah-RU"}, 
{1158, "quc-Latn-GT"}, {1159, "rw-RW"}, {1160, "wo-SN"}, {1164, "prs-AF"}, {2049, "ar-IQ"}, {2052, "zh-CN"}, 
{2055, "de-CH"}, {2057, "en-GB"}, {2058, "es-MX"}, {2060, "fr-BE"}, {2064, "it-CH"}, {2067, "nl-BE"}, 
{2068, "nn-NO"}, {2070, "pt-PT"}, {2074, "sr-Latn-CS"}, {2077, "sv-FI"}, {2092, "az-Cyrl-AZ"}, {2108, "ga-IE"}, 
{2110, "ms-BN"}, {2115, "uz-Cyrl-UZ"}, {2117, "bn-BD"}, {2128, "mn-Mong-CN"}, {2143, "tzm-Latn-DZ"}, {2155, "quz-EC"}, 
{3073, "ar-EG"}, {3076, "zh-HK"}, {3079, "de-AT"}, {3081, "en-AU"}, {3082, "es-ES"}, {3084, "fr-CA"}, 
{3098, "sr-Cyrl-CS"}, {3179, "quz-PE"}, {4097, "ar-LY"}, {4100, "zh-SG"}, {4103, "de-LU"}, {4105, "en-CA"}, 
{4106, "es-GT"}, {4108, "fr-CH"}, {4122, "hr-BA"}, {5121, "ar-DZ"}, {5124, "zh-MO"}, {5127, "de-LI"}, 
{5129, "en-NZ"}, {5130, "es-CR"}, {5132, "fr-LU"}, {5146, "bs-Latn-BA"}, {6145, "ar-MA"}, {6153, "en-IE"}, 
{6154, "es-PA"}, {6156, "fr-MC"}, {7169, "ar-TN"}, {7177, "en-ZA"}, {7178, "es-DO"}, {8193, "ar-OM"}, 
{8201, "en-JM"}, {8202, "es-VE"}, {9217, "ar-YE"}, {9225, "en-029"}, {9226, "es-CO"}, {10241, "ar-SY"}, 
{10249, "en-BZ"}, {10250, "es-PE"}, {11265, "ar-JO"}, {11273, "en-TT"}, {11274, "es-AR"}, {12289, "ar-LB"}, 
{12297, "en-ZW"}, {12298, "es-EC"}, {13313, "ar-KW"}, {13321, "en-PH"}, {13322, "es-CL"}, {14337, "ar-AE"}, 
{14346, "es-UY"}, {15361, "ar-BH"}, {15370, "es-PY"}, {16385, "ar-QA"}, {16393, "en-IN"}, {16394, "es-BO"}, 
{17417, "en-MY"}, {17418, "es-SV"}, {18441, "en-SG"}, {18442, "es-HN"}, {19466, "es-NI"}, {20490, "es-PR"}, 
{21514, "es-US"}
};

std::u16string ToU16(const icu::UnicodeString& s)
{
    return std::u16string(s.getBuffer(), size_t(s.length()));
}

// Invisible direction marks that may stand between a field and its separator in right-to-left
// patterns; SeparatorAfter steps over them.
bool IsBidiMark(char16_t c) { return c == u'\u200E' || c == u'\u200F' || c == u'\u061C'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// An ICU date pattern in the letters of Windows patterns ("EEEE, d. MMMM y" ->
// "dddd, d. MMMM yyyy"); time zones, eras and fractions of a second are dropped,
// quoted text is escaped character by character.
std::u16string ConvertIcuPattern(std::u16string_view p, bool fourDigitYear)
{
    std::u16string out;
    size_t i = 0;
    // Writes one character of quoted ICU text so that it does not read as a picture letter: the
    // word de comes out as \d\e.
    auto literal = [&](char16_t c) {
        if (c == u'"')
            return;  // an escaped quote would write nothing; drop it
        if (IsAsciiLetter(c) || c == u'\\' || c == u'[' || c == u'\'' || c == u'/' || c == u':' || c == u'.')
            out += u'\\';
        out += c;
    };
    while (i < p.size()) {
        char16_t c = p[i];
        if (c == u'\'') {
            // Two apostrophes in a row stand for one literal apostrophe, both outside quoted text
            // and, as handled below, inside it.
            if (i + 1 < p.size() && p[i + 1] == u'\'') {
                literal(u'\'');
                i += 2;
                continue;
            }
            ++i;
            while (i < p.size()) {
                if (p[i] == u'\'') {
                    if (i + 1 < p.size() && p[i + 1] == u'\'') {
                        literal(u'\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal(p[i++]);
            }
            continue;
        }
        // Unquoted punctuation passes through, so separators stay plain. A backslash is doubled to
        // remain literal, while a double quote or an opening bracket is dropped.
        if (!IsAsciiLetter(c)) {
            if (c == u'\\')
                out += u"\\\\";
            else if (c != u'"' && c != u'[')
                out += c;
            ++i;
            continue;
        }
        // ICU gives meaning to the length of a run of one letter, so the whole run is taken at
        // once and i moves past it before the letter is translated.
        size_t r = 1;
        while (i + r < p.size() && p[i + r] == c)
            ++r;
        i += r;
        auto put = [&](char16_t letter, size_t count) { out.append(count, letter); };
        switch (c) {
        case u'y': case u'Y': case u'u':
            // A single y in ICU is the full year and becomes yyyy. Two stay two unless four digits
            // are asked for: dd.MM.yy then becomes dd.MM.yyyy.
            put(u'y', (r == 2 && !fourDigitYear) ? 2 : 4);
            break;
        case u'M': case u'L':
            // Longer runs, such as ICU's five-letter narrow form, are cut to four and so give the
            // full month name.
            put(u'M', std::min<size_t>(r, 4));
            break;
        case u'd':
            put(u'd', std::min<size_t>(r, 2));
            break;
        case u'E': case u'c': case u'e':
            // Weekdays share the letter d with days of the month, so they need at least three: E
            // to EEE give ddd, longer runs dddd.
            put(u'd', r >= 4 ? 4 : 3);
            break;
        case u'h': case u'K':
            put(u'h', std::min<size_t>(r, 2));
            break;
        case u'H': case u'k':
            put(u'H', std::min<size_t>(r, 2));
            break;
        case u'm':
            put(u'm', std::min<size_t>(r, 2));
            break;
        case u's':
            put(u's', std::min<size_t>(r, 2));
            break;
        case u'a': case u'b': case u'B':
            // One marker stands for the run, whatever its length.
            out += u"AMPM";
            break;
        // Fields without a counterpart write nothing; the trimming below removes the spaces they
        // leave at the end.
        default:
            break;
        }
    }
    // Dropped fields leave separators behind ("HH:mm:ss z" -> "HH:mm:ss ").
    while (!out.empty() && (out.back() == u' ' || out.back() == u'\u00A0' || out.back() == u'\u202F'))
        out.pop_back();
    return out;
}

// A formatter that is not a SimpleDateFormat, a null one included, gives an empty text.
std::u16string IcuPattern(icu::DateFormat* df)
{
    icu::UnicodeString pattern;
    if (auto* sdf = dynamic_cast<icu::SimpleDateFormat*>(df))
        sdf->toPattern(pattern);
    return ToU16(pattern);
}

// The first character after the first run of the given letters, when it is no letter.
char16_t SeparatorAfter(std::u16string_view pattern, std::u16string_view letters, char16_t fallback)
{
    size_t i = pattern.find_first_of(letters);
    if (i == std::u16string_view::npos)
        return fallback;
    // The set holds all letters of the date or hour group, so the run ends at the first character
    // outside it: d.MM.yyyy with the letters dMy stops at the first dot.
    while (i < pattern.size() && letters.find(pattern[i]) != std::u16string_view::npos)
        ++i;
    // An escape or direction mark is not the separator itself; the character behind it is.
    while (i < pattern.size() && (pattern[i] == u'\\' || IsBidiMark(pattern[i])))
        ++i;
    // A letter, a space or the end of the pattern is no usable separator, so a long form such as d
    // MMMM yyyy gives the fallback.
    if (i >= pattern.size() || IsAsciiLetter(pattern[i]) || pattern[i] == u' ')
        return fallback;
    return pattern[i];
}

// Accepts both de_DE and de-DE. A tag ICU cannot parse gives the root locale, whose language is
// empty, and TryFromLocale refuses that.
icu::Locale IcuLocale(const std::string& name)
{
    UErrorCode status = U_ZERO_ERROR;
    std::string tag = name;
    std::replace(tag.begin(), tag.end(), '_', '-');
    icu::Locale loc = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status))
        return icu::Locale::getRoot();
    return loc;
}

// Compares the language alone, so an unknown region of a known language still passes.
bool IcuHasLanguage(const char* language)
{
    int32_t count = 0;
    const icu::Locale* available = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(available[i].getLanguage(), language) == 0)
            return true;
    return false;
}

bool IsEnUS(const std::string& name)
{
    std::string n = name;
    std::replace(n.begin(), n.end(), '_', '-');
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return n == "en-us";
}

// Guards gInstalled and gDefault together; both are touched only while it is held.
std::mutex gDefaultLock;
// Every default installed stays alive for the process: a caller may hold the
// reference GetFormatSettings gave while another install replaces it.
// Installs are rare (start-up, tests), so the list stays short.
std::vector<std::unique_ptr<TZuraVezFormatSettings>> gInstalled;
// Points at an object owned by gInstalled. The objects are held by pointer, so growth of the
// vector does not move them. Null until the first use or install.
const TZuraVezFormatSettings* gDefault = nullptr;

} // namespace

// Fields not set here keep the defaults of the structure itself. The currency sign is the generic
// one, not that of a country.
TFormatSettings TFormatSettings::Invariant()
{
    TFormatSettings s;
    s.CurrencyString = u"\u00A4";
    s.ShortDateFormat = u"MM/dd/yyyy";
    s.LongDateFormat = u"dddd, dd MMMMM yyyy HH:mm:ss";
    s.TimeAMString = u"AM";
    s.TimePMString = u"PM";
    s.ShortTimeFormat = u"HH:mm";
    s.LongTimeFormat = u"HH:mm:ss";
    FillEnglishNames(s);
    return s;
}

// Written out in full without asking ICU, so this set is there as a fallback even when no locale
// data can be loaded.
TFormatSettings TFormatSettings::EnUS()
{
    TFormatSettings s;
    s.CurrencyString = u"$";
    s.ShortDateFormat = u"M/d/yyyy";
    s.LongDateFormat = u"dddd, MMMM d, yyyy";
    s.TimeAMString = u"AM";
    s.TimePMString = u"PM";
    s.ShortTimeFormat = u"h:mm AM/PM";
    s.LongTimeFormat = u"h:mm:ss AM/PM";
    s.ListSeparator = u',';
    FillEnglishNames(s);
    return s;
}

TFormatSettings TFormatSettings::FromLocale(const std::string& localeName)
{
    TFormatSettings s;
    if (TryFromLocale(localeName, s))
        return s;
    return EnUS();
}

// Builds the settings in a local copy and moves them to out at the very end, so a false return
// leaves out unchanged. It fails for a name that cannot be parsed, a language ICU has no data for,
// or symbols that cannot be loaded; smaller gaps are filled with fallbacks.
bool TFormatSettings::TryFromLocale(const std::string& localeName, TFormatSettings& out)
{
    // en-US takes the fixed set rather than ICU's data, so asking for it by name and falling back
    // to it give the same result.
    if (IsEnUS(localeName)) {
        out = EnUS();
        return true;
    }
    icu::Locale loc = IcuLocale(localeName);
    if (loc.isBogus() || loc.getLanguage()[0] == 0)
        return false;
    // ICU falls back to the default locale for languages it has no data for.
    if (!IcuHasLanguage(loc.getLanguage()))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(loc, status);
    if (U_FAILURE(status))
        return false;
    icu::DateFormatSymbols dateSymbols(loc, status);
    if (U_FAILURE(status))
        return false;

    TFormatSettings s;
    auto first = [](const icu::UnicodeString& u, char16_t fallback) {
        return u.length() > 0 ? char16_t(u.charAt(0)) : fallback;
    };
    s.DecimalSeparator = first(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol), u'.');
    // A locale without a grouping character gets 0.
    s.ThousandSeparator = first(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol), 0);
    s.CurrencyString = ToU16(symbols.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
    // Where the comma is the decimal separator, a list needs another character, or 1,5 could be
    // read as two items.
    s.ListSeparator = s.DecimalSeparator == u',' ? u';' : u',';

    icu::UnicodeString isoCode = symbols.getSymbol(icu::DecimalFormatSymbols::kIntlCurrencySymbol);
    if (isoCode.length() == 3) {
        // A separate status keeps a failure here from failing the whole load; the decimals then
        // stay at their default.
        UErrorCode st = U_ZERO_ERROR;
        int32_t digits = ucurr_getDefaultFractionDigits(isoCode.getTerminatedBuffer(), &st);
        if (U_SUCCESS(st) && digits >= 0 && digits < 10)
            s.CurrencyDecimals = uint8_t(digits);
    }
    {
        UErrorCode st = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createCurrencyInstance(loc, st));
        if (U_SUCCESS(st) && nf) {
            icu::UnicodeString pat;
            if (auto* df = dynamic_cast<icu::DecimalFormat*>(nf.get()))
                df->toPattern(pat);
            std::u16string p = ToU16(pat);
            // The position of the currency sign against the first digit place tells prefix from
            // suffix, and a neighbour that is no number character counts as spacing.
            size_t cur = p.find(u'\u00A4');
            size_t digit = p.find_first_of(u"#0");
            if (cur != std::u16string::npos && digit != std::u16string::npos) {
                auto isNumber = [](char16_t c) { return std::u16string_view(u"#0,.").find(c) != std::u16string_view::npos; };
                bool prefix = cur < digit;
                bool spaced = prefix ? (cur + 1 < p.size() && !isNumber(p[cur + 1]))
                                     : (cur > 0 && !isNumber(p[cur - 1]));
                // 0 is prefix, 1 suffix, 2 prefix with space, 3 suffix with space. In a pattern
                // like #,##0.00 ¤ the sign comes after the digits with a space before it, giving
                // 3, and the table below then gives 8 for negative amounts.
                s.CurrencyFormat = uint8_t(prefix ? (spaced ? 2 : 0) : (spaced ? 3 : 1));
                static const uint8_t negative[4] = {1, 5, 9, 8};
                s.NegCurrFormat = negative[s.CurrencyFormat];
            }
        }
    }

    int32_t count = 0;
    const icu::UnicodeString* names =
        dateSymbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    // Some calendars have a thirteenth month, but the arrays hold twelve; the check against count
    // guards the other side.
    for (int i = 0; i < 12 && i < count; ++i)
        s.ShortMonthNames[size_t(i)] = ToU16(names[i]);
    names = dateSymbols.getMonths(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    for (int i = 0; i < 12 && i < count; ++i)
        s.LongMonthNames[size_t(i)] = ToU16(names[i]);
    // Weekday arrays are 1-based, Sunday first.
    names = dateSymbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED);
    // Slot 0 of the ICU array is skipped, so Sunday moves from index 1 to index 0.
    for (int i = 1; i <= 7 && i < count; ++i)
        s.ShortDayNames[size_t(i - 1)] = ToU16(names[i]);
    names = dateSymbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::WIDE);
    for (int i = 1; i <= 7 && i < count; ++i)
        s.LongDayNames[size_t(i - 1)] = ToU16(names[i]);
    names = dateSymbols.getAmPmStrings(count);
    // Both markers are taken or neither, so a pair is never mixed from two sources.
    if (count >= 2) {
        s.TimeAMString = ToU16(names[0]);
        s.TimePMString = ToU16(names[1]);
    }

    // Takes ownership of the formatter, which ICU's factories hand over to the caller. A null one
    // gives an empty picture, which the checks below replace for the short date and the long time.
    auto pattern = [&](icu::DateFormat* df, bool fourDigitYear) {
        std::unique_ptr<icu::DateFormat> owned(df);
        return owned ? ConvertIcuPattern(IcuPattern(owned.get()), fourDigitYear) : std::u16string();
    };
    // Windows short dates carry four-digit years where ICU's short ones have two.
    s.ShortDateFormat = pattern(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc), true);
    s.LongDateFormat = pattern(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, loc), false);
    s.ShortTimeFormat = pattern(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, loc), false);
    s.LongTimeFormat = pattern(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, loc), false);
    if (s.ShortDateFormat.empty())
        s.ShortDateFormat = u"M/d/yyyy";
    if (s.LongTimeFormat.empty())
        s.LongTimeFormat = u"HH:mm:ss";
    // Read from the finished pictures, after the fallbacks are in place, so separator and picture
    // agree: dd.MM.yyyy gives a dot, HH:mm:ss a colon.
    s.DateSeparator = SeparatorAfter(s.ShortDateFormat, u"dMy", u'/');
    s.TimeSeparator = SeparatorAfter(s.LongTimeFormat, u"hH", u':');
    out = std::move(s);
    return true;
}

// Returns null for an identifier that is not in the table. The text is static, so the caller must
// not free it.
const char* CultureNameOfLcid(uint32_t lcid)
{
    for (const auto& e : kLcidNames)
        if (e.Lcid == lcid)
            return e.Name;
    return nullptr;
}

// Ignores case and takes an underscore in the given name as a hyphen, so DE_ch finds 2055. A name
// not in the table, for example a language without a region, gives 0.
int32_t LcidOfCultureName(std::string_view cultureName)
{
    auto same = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = char(std::tolower((unsigned char)a[i])), y = char(std::tolower((unsigned char)b[i]));
            // Only the caller's side needs this, since the table is written with hyphens.
            if (x == '_')
                x = '-';
            if (x != y)
                return false;
        }
        return true;
    };
    for (const auto& e : kLcidNames)
        if (same(cultureName, e.Name))
            return e.Lcid;
    return 0;
}

// Follows the POSIX order: LC_ALL overrides the category variable, which overrides LANG. The first
// one that is set and not empty decides, even if its value turns out to be C. categoryVariable
// must not be null.
std::string ProcessLocaleName(const char* categoryVariable)
{
    const char* vars[] = {"LC_ALL", categoryVariable, "LANG"};
    for (const char* v : vars) {
        const char* value = std::getenv(v);
        if (!value || !*value)
            continue;
        std::string name = value;
        // Cuts off the character set and the modifier: de_DE.UTF-8 becomes de_DE and later de-DE,
        // while C.UTF-8 becomes C and so en-US.
        size_t cut = name.find_first_of(".@");
        if (cut != std::string::npos)
            name.resize(cut);
        if (name.empty() || name == "C" || name == "POSIX")
            return "en-US";
        std::replace(name.begin(), name.end(), '_', '-');
        return name;
    }
    return "en-US";
}

// If the culture cannot be loaded, the result is en-US as a whole, with name and identifier to
// match, so the caller can see from the name that the request was not met. A culture that ICU
// knows but the table does not keeps its name and gets identifier 0.
TZuraVezFormatSettings MakeFormatSettings(const std::string& cultureName)
{
    TFormatSettings s;
    if (!TFormatSettings::TryFromLocale(cultureName, s))
        return TZuraVezFormatSettings(u"en-US", TFormatSettings::EnUS(), 1033);
    // Widening character by character is enough because locale tags are plain ASCII.
    std::u16string name(cultureName.begin(), cultureName.end());
    std::replace(name.begin(), name.end(), u'_', u'-');
    return TZuraVezFormatSettings(std::move(name), std::move(s), LcidOfCultureName(cultureName));
}

TZuraVezFormatSettings::TZuraVezFormatSettings(std::u16string localeName, TFormatSettings settings,
                                               int32_t localeId)
    : localeName_(std::move(localeName)), localeId_(localeId), settings_(std::move(settings))
{
}

// Built on the first call, which C++ makes thread-safe for a local static, and the same object is
// returned from then on.
const TZuraVezFormatSettings& InvariantFormatSettings()
{
    static const TZuraVezFormatSettings invariant(u"", TFormatSettings::Invariant(), 127);
    return invariant;
}

// A reference to the default stays valid for the life of the process, but one to an override ends
// with its TScopedFormatSettings and must not be kept beyond that.
const TZuraVezFormatSettings& GetFormatSettings()
{
    if (tThreadOverride)
        return *tThreadOverride;
    std::lock_guard lock(gDefaultLock);
    // No default has been installed yet, so en-US is created once and kept like any other install.
    if (!gDefault) {
        gInstalled.push_back(std::make_unique<TZuraVezFormatSettings>(u"en-US", TFormatSettings::EnUS(), 1033));
        gDefault = gInstalled.back().get();
    }
    return *gDefault;
}

// Stores a copy, so the argument may go away afterwards. References handed out before still show
// the old settings, and a thread with an active override sees the new default after that override
// ends.
void SetDefaultFormatSettings(const TZuraVezFormatSettings& settings)
{
    std::lock_guard lock(gDefaultLock);
    gInstalled.push_back(std::make_unique<TZuraVezFormatSettings>(settings));
    gDefault = gInstalled.back().get();
}

// previous_ remembers the override that was active before, so scopes can nest. The thread pointer
// refers to settings_ inside this object, which must therefore stay in place while it is active.
TScopedFormatSettings::TScopedFormatSettings(const TFormatSettings& settings, std::u16string localeName)
    : settings_(std::move(localeName), settings, 0), previous_(tThreadOverride)
{
    tThreadOverride = &settings_;
}

// Scopes must end in reverse order and on the thread that opened them; otherwise the pointer would
// be set back to the wrong settings or left on a destroyed object.
TScopedFormatSettings::~TScopedFormatSettings() { tThreadOverride = previous_; }

// Both return copies, which later installs or the end of a scope do not affect.
TFormatSettings GetCurrentFormatSettingsRecord() { return GetFormatSettings().Settings(); }
TFormatSettings GetInvariantFormatSettingsRecord() { return InvariantFormatSettings().Settings(); }

} // namespace zv
