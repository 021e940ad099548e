#pragma once
// Limits of a sheet and of formula text. One process-wide switch selects the
// smaller limits of the 1997 file format; every limit reads it at each call.
#include <cstdint>

namespace zv {

// Non-zero selects the 1997 limits. 0 at start; nothing on the reading road sets it.
int32_t GetExcel97Limits();
void SetExcel97Limits(int32_t value);

int32_t MaxRow();            // last row, 0-based
int32_t MaxRowCount();
int32_t MaxColumn();         // last column, 0-based
int32_t MaxColumnCount();
int32_t MaxColumnLetters();
int32_t MaxFormulaLength();  // characters of formula text

// Limits that do not depend on the switch.
constexpr int32_t MaxFormulaStringLength() { return 255; }
constexpr int32_t MaxRowHeight = 8192;  // twips
constexpr int32_t MaxDataValidationInputTitleLength = 32;
constexpr int32_t MaxDataValidationErrorTitleLength = 32;
constexpr int32_t MaxDataValidationInputMessageLength = 255;
constexpr int32_t MaxDataValidationErrorMessageLength = 225;
constexpr int32_t MaxNoteAuthorLength = 54;

// Screen measures the renderer and the size conversions share.
constexpr double TwipsPerPixel = 15.0;
constexpr double ScreenPixelsPerInch = 96.0;

} // namespace zv
