#pragma once
// Reads the workbook's theme part (a:theme) into a theme record.
#include "drawingmodel/theme/ThemeRecord.h"

namespace zv {

class TOpenXmlReader;

// Opens the main part's theme relationship and reads it; nothing happens
// when there is none. The reader's open part is replaced.
void LoadXlsxTheme(TOpenXmlReader& reader, TThemeRecord& record);
// Reads the part that is open (a theme part, or a bare theme XML stream).
void ReadXlsxThemePart(TOpenXmlReader& reader, TThemeRecord& record);
// Reads the zipped theme package of a binary workbook's THEME record (its
// main part is the theme manager, whose theme relationship names the theme).
void ReadXlsxThemePackage(std::span<const uint8_t> package, TThemeRecord& record);

} // namespace zv
