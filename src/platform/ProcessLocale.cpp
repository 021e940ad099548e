#include "platform/ProcessLocale.h"

namespace zv {

TZuraVezFormatSettings ProcessFormatSettings()
{
    const TZuraVezFormatSettings culture = MakeFormatSettings(ProcessLocaleName("LC_TIME"));
    TFormatSettings settings = culture.Settings();
    // Numbers may follow a locale of their own (LC_NUMERIC=C under a German LANG).
    TFormatSettings numbers = TFormatSettings::FromLocale(ProcessLocaleName("LC_NUMERIC"));
    settings.DecimalSeparator = numbers.DecimalSeparator;
    settings.ThousandSeparator = numbers.ThousandSeparator;
    settings.ListSeparator = numbers.ListSeparator;
    return TZuraVezFormatSettings(culture.LocaleName(), std::move(settings), culture.GetLocaleId());
}

void InstallProcessFormatSettings()
{
    SetDefaultFormatSettings(ProcessFormatSettings());
}

} // namespace zv
