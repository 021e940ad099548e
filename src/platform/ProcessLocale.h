#pragma once
// The user's regional settings as the process environment names them, for the
// front end to install at start-up.
#include "platform/FormatSettings.h"

namespace zv {

// The settings of the user's locale through ICU: dates and times, month and
// day names, AM/PM and currency follow LC_ALL, LC_TIME or LANG; the decimal,
// thousands and list separators LC_ALL, LC_NUMERIC or LANG. The C and POSIX
// locales, and locales ICU has no data for, give en-US.
TZuraVezFormatSettings ProcessFormatSettings();
// Makes them the process-wide default of GetFormatSettings().
void InstallProcessFormatSettings();

} // namespace zv
