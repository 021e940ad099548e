#include "platform/ProcessLocale.h"

#include <langinfo.h>
#include <locale.h>

#include "platform/Utf.h"

namespace zv {

namespace {

// One UTF-16 unit from the locale's text (the locale's code set is taken as
// UTF-8, which covers ASCII separators of every other code set too).
bool SingleChar(const char* text, char16_t& c)
{
    if (!text || !*text)
        return false;
    std::u16string u = Utf8ToUtf16(text);
    if (u.size() != 1 || u[0] == 0xFFFD)
        return false;
    c = u[0];
    return true;
}

} // namespace

TFormatSettings FormatSettingsFromProcessLocale()
{
    TFormatSettings settings = TFormatSettings::EnUS();
    // A locale object of its own: the process's C locale stays untouched.
    locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0))
        return settings;
    char16_t decimal = 0;
    char16_t thousands = 0;
    if (SingleChar(::nl_langinfo_l(RADIXCHAR, loc), decimal))
        settings.DecimalSeparator = decimal;
    if (SingleChar(::nl_langinfo_l(THOUSEP, loc), thousands))
        settings.ThousandSeparator = thousands;
    ::freelocale(loc);
    return settings;
}

void InstallProcessFormatSettings()
{
    SetDefaultFormatSettings(TZuraVezFormatSettings(u"", FormatSettingsFromProcessLocale(), 0));
}

} // namespace zv
