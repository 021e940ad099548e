#pragma once
// The user's regional settings as the process locale gives them
// (LC_ALL / LC_NUMERIC / LANG), for the front end to install at start-up.
#include "platform/FormatSettings.h"

namespace zv {

// The en-US set with the locale's decimal and thousands separators; en-US
// as it is when the locale is unknown or its separators are not single
// characters.
TFormatSettings FormatSettingsFromProcessLocale();
// Makes them the process-wide default of GetFormatSettings().
void InstallProcessFormatSettings();

} // namespace zv
