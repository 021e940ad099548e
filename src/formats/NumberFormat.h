#pragma once
// Number-format rendering: a cell value and a number-format text give the text a
// spreadsheet displays, the colour of a colour section and whether date or time
// parts were rendered. Format strings are parsed once per thread and cached; a
// rendering allocates nothing beyond its result text.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

class TCellValue;
class TRichString;
class TUIColor;

// Stands wherever a value cannot be shown through its format.
inline constexpr std::u16string_view FormatOverflowText = u"###################";

// The colour that a colour bracket ("[Red]", "[COLOR10]") of the chosen section names.
struct TFormatColor {
    enum class TKind : uint8_t { None, Argb, Palette };
    TKind Kind = TKind::None;
    uint32_t Argb = 0;         // opaque ARGB for a named colour
    int32_t PaletteIndex = 0;  // 1..56 for "COLORn"; the workbook's palette resolves it

    bool operator==(const TFormatColor&) const = default;
};

// Result of one rendering. Reuse one object across cells: its text keeps its capacity.
struct TNumberFormatResult {
    std::u16string Text;
    TFormatColor Color;
    bool HasDate = false;
    bool HasTime = false;

    void Clear()
    {
        Text.clear();
        Color = TFormatColor{};
        HasDate = HasTime = false;
    }
};

// A number through a format (empty format: General). Zero hiding is the caller's.
void RenderNumber(double x, std::u16string_view format, bool dates1904, TNumberFormatResult& out);
// A date-time value (days since 30 December 1899) through a format.
void RenderDateTime(double dateTime, std::u16string_view format, bool dates1904, TNumberFormatResult& out);
// A text through the text section of a format.
void RenderString(std::u16string_view text, std::u16string_view format, TNumberFormatResult& out);
// True when a string with formatting runs keeps its runs under this format:
// the format has no text section other than one that is exactly "@".
bool FormatKeepsStringRuns(std::u16string_view format);

// General rendering of a number for an empty format: 10 significant digits below
// 1E10, 11 below 1E11, 6 from there on; "1E+11", "1.234E-5".
void AppendGeneralNumber(std::u16string& out, double x);
std::u16string FormatGeneralNumber(double x);
// General rendering of a cell value: numbers as above, "TRUE"/"FALSE", error
// texts, anything else as the value's own text.
std::u16string FormatGeneralNumber(const TCellValue& value);

// What rendering asks of a workbook; the workbook object implements it.
class INumberFormatWorkbook {
public:
    virtual ~INumberFormatWorkbook() = default;
    // The active sheet hides zero values (WINDOW2 without "show zeros").
    virtual bool GetHideZeros() const = 0;
    virtual bool GetDates1904() const = 0;
    // Palette entry 1..56.
    virtual TUIColor GetPaletteColor(int32_t index) const = 0;
};

// A cell value through its number format. A formula renders its stored result;
// a 0 is empty when the workbook hides zeros; a string with formatting runs
// keeps them unless a text section rewrites it. `color` changes only when the
// chosen section starts with a colour (a palette colour needs the workbook);
// the flags tell whether date or time parts were rendered. Never raises.
void FormatCellValue(const TCellValue& value, std::u16string_view format, TUIColor& color, TRichString& result,
                     bool& hasDate, bool& hasTime, const INumberFormatWorkbook* workbook);
// The plain text of the same rendering into out, whose text keeps its
// capacity from cell to cell; the chosen section's colour is left in
// out.Color, unresolved. A string keeps its text whether or not its runs
// would be kept.
void RenderCellValue(const TCellValue& value, std::u16string_view format, const INumberFormatWorkbook* workbook,
                     TNumberFormatResult& out);
TRichString FormatCellValueToRichString(const TCellValue& value, std::u16string_view format, TUIColor& color,
                                        const INumberFormatWorkbook* workbook);
// Plain text of the rendering; the colour is dropped.
std::u16string FormatCellValueToText(const TCellValue& value, std::u16string_view format,
                                     const INumberFormatWorkbook* workbook);

// Texts of the locale-dependent built-in formats 14 (short date) and 22 (short
// date and time), from the settings in force.
std::u16string GetBuiltInShortDateFormat();
std::u16string GetBuiltInDateTimeFormat();

} // namespace zv
