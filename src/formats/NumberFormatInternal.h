#pragma once
// Internals of the number-format renderer: a format string is parsed once into
// sections, and each section is compiled into a short list of operations that
// the renderer replays for every value. Only the renderer's own files include this.
#include "formats/NumberFormat.h"
#include "platform/FormatSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "core/CharClass.h"

namespace zv::nf {

// Sections longer than this are not interpreted (their chunk scans are
// quadratic); they render the plain number. Real formats stay below 256.
constexpr size_t MaxInterpretedSection = 4096;

std::u16string AsciiUpperCopy(std::u16string_view s);
bool StartsWithAt(std::u16string_view s, size_t p, std::u16string_view what);  // exact
inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// ---- Decimal digits -------------------------------------------------------

// value = 0.d[0]d[1]...d[n-1] x 10^Exp10, digits as ASCII; n == 0 is zero.
struct TDecimal {
    char D[24];
    int N = 0;
    int Exp10 = 0;
};

// The first 18 significant digits of v (> 0, finite), correctly rounded;
// trailing zeros are dropped.
void DecimalDigits18(double v, TDecimal& out);
// The shortest digits that read back as v (> 0, finite).
void ShortestDigits(double v, TDecimal& out);
// The exponent (Exp10) of ShortestDigits(v), without making the digits.
int ShortestExp10(double v);
// Keeps `keep` significant digits, half away from zero (keep may be <= 0).
void RoundDecimal(TDecimal& dec, int keep);
// The digits of v (its 18-digit expansion) rounded half away from zero to
// the digits whose place is at least 10^placeExp, and to at most maxSig digits.
void DecimalRounded(double v, int placeExp, int maxSig, TDecimal& out);
constexpr int NoPlaceLimit = -100000;

// The general form: `precision` significant digits, fixed-point when the
// exponent e (value = 0.d x 10^e) lies in -3..precision, else scientific
// with as few exponent digits as needed. Writes "-" for negative values.
void AppendGeneral(std::u16string& out, double x, int precision, char16_t decimalSep, bool plusInExponent);

// ---- Settings in force while a section renders -----------------------------

// A locale prefix switches names and patterns to another culture but keeps the
// separators and currency texts of the settings in force.
struct TRenderSettings {
    const TFormatSettings* Base = nullptr;   // separators
    const TFormatSettings* Names = nullptr;  // names, patterns, designators
    char16_t Decimal() const { return Base->DecimalSeparator; }
    char16_t Thousand() const { return Base->ThousandSeparator; }
};

// Culture settings for a Windows locale identifier, built once per process;
// nullptr when the identifier has no culture or the platform does not know it.
const TFormatSettings* CultureSettingsForLcid(uint32_t lcid);

// ---- Numeric part -----------------------------------------------------------

enum class TNumItemKind : uint8_t { Lit, DecimalSep, Mantissa, Exponent, ExpLetter };

struct TNumItem {
    TNumItemKind Kind;
    char16_t Ch;      // literal character, placeholder character or exponent letter
    uint32_t Index;   // placeholder number within its collection
};

struct TNumericPart {
    bool HasPlaceholders = false;
    std::vector<TNumItem> Items;
    int MantCount = 0, MantInt = 0;
    int PointPos = 0;           // item index
    int FirstMant = 0, FirstExp = 0;  // item index of the first placeholder of each, or the item count
    int ExpCount = 0;
    int ExpLetterPos = -1;      // item index, -1 without exponent
    bool ExpMinus = false;
    bool Thousands = false;
    int Percent = 0;
    int TrailingCommas = 0;
    bool Denominator = false;   // unused "?" go to the end as spaces

    // Fractions: sub-formats rendered through this same formatter.
    bool IsFraction = false;
    bool HasInteger = false;
    double FixedDen = -1;
    int DenPlaceholders = 0;
    std::unique_ptr<TNumericPart> IntPart, NumPart, DenPart, TailPart;
};

// Compiles the numeric part of section text s from position start; with
// allowFraction false, "/" is a plain literal.
std::unique_ptr<TNumericPart> CompileNumeric(std::u16string_view s, size_t start, bool allowFraction);
// For each position p of s (and its end): whether CompileNumeric(s, p, true)
// meets a digit placeholder. One pass, however many positions are asked.
std::vector<uint8_t> PlaceholderStarts(std::u16string_view s);
// Renders |x| through the part and appends it to out; zeroShown is cleared
// when a digit other than 0 was written. Infinite or undefined values replace
// out with "#NUM!".
void RenderNumeric(const TNumericPart& part, double absValue, const TRenderSettings& rs, std::u16string& out,
                   bool& zeroShown);

// ---- Date and time ---------------------------------------------------------

enum class TDateTokKind : uint8_t {
    Lit, DateSep, TimeSep,
    Year2, Year4, Era1, Era2, Era4,
    Month, Month2, MonthShort, MonthLong, MonthInitial,
    Minute, Minute2,
    Day, Day2, DayShort, DayLong, ShortDate, LongDate,
    Hour, Hour2, Hour12, Hour12x2,
    Second, Second2,
    AmPm,           // letters of an "AM/PM" or "A/P" token, cased by the designators
    AmPmDesignator, // the four letters AMPM: the settings' designator
    DateAndTime,    // "C": short date and, for a time of day, the long time
    DecimalSep, FracSeconds,
};

struct TDateTok {
    TDateTokKind Kind;
    uint8_t Arg = 0;        // fractional digits, or slash index inside an AM/PM token
    uint32_t LitStart = 0;  // literal text or token letters in the chunk's pool
    uint32_t LitLen = 0;
};

struct TDateChunk {
    std::vector<TDateTok> Toks;
    std::u16string Pool;
    int FracDigits = 0;
};

// Fields of one decomposed date-time.
struct TDateFields {
    int Year = 0, Month = 1, Day = 1, DayOfWeek = 0;  // DayOfWeek 0 = Sunday
    int Hour = 0, Minute = 0, Second = 0;
    int Frac = 0;                // fractional seconds in units of 10^-FracDigits
    int FracDigits = 0;
    bool HasTimeOfDay = false;   // time of day not zero
};

// Serial number (>= 0) to fields. roundDigits -1 rounds the time to the
// millisecond; 0 to 3 round it to that many decimals of a second, for sections
// that show seconds. Serial 60 of the 1900 system is the 29 February 1900 that
// the spreadsheet counts.
void SerialToFields(double serial, bool dates1904, int roundDigits, TDateFields& f);
// Platform date-time number (days since 30 Dec 1899) to fields, ms rounding.
bool DateTimeToFields(double dateTime, TDateFields& f);
bool SerialOutOfRange(bool dates1904, double serial);

// Scans one date chunk of section text S (U: its ASCII upper case) at p. True when
// the chunk holds a date or time token: then the flags, the end position and the
// cultures of locale prefixes inside the chunk are given back.
bool ScanDateChunk(std::u16string_view S, std::u16string_view U, size_t p, bool afterElapsed, bool& hasDate,
                   bool& hasTime, TDateChunk& chunk, std::vector<const TFormatSettings*>& cultures, size_t& end);
// For each position p of S (and its end): whether ScanDateChunk from p, not
// just after an elapsed hour, with the flags' "date or time" as given,
// finds a date or time token. One pass, however many positions are asked.
std::vector<uint8_t> DateChunkStarts(std::u16string_view S, std::u16string_view U, bool dateOrTime);
void RenderDateChunk(const TDateChunk& chunk, const TDateFields& f, const TRenderSettings& rs, std::u16string& out,
                     int depth);
// Renders a settings pattern ("dddd, MMMM d, yyyy") with the letters of date chunks.
void RenderPattern(std::u16string_view pattern, const TDateFields& f, const TRenderSettings& rs,
                   std::u16string& out, int depth);

// ---- Sections ---------------------------------------------------------------

enum class TOpKind : uint8_t {
    Literal,       // Arg: start in pool, Len
    SetLocale,     // Ptr: culture settings
    Elapsed,       // Arg: unit letter, Len: digit count
    DateChunk,     // Arg: chunk index
    Numeric,       // Arg: numeric part index
    ZeroShown,     // Arg: 0 or 1
    At,            // "@" in a number section: the number's plain text
    General,       // "General" inside a section
    Fallback,      // nothing recognisable: the plain number, rendering ends
};

struct TOp {
    TOpKind Kind;
    uint32_t Arg = 0;
    uint32_t Len = 0;
    const TFormatSettings* Ptr = nullptr;
};

enum class TCondOp : uint8_t { None, Less, LessEq, NotEq, Eq, GreaterEq, Greater };

struct TCompiledSection {
    std::vector<TOp> Ops;
    std::u16string Pool;
    std::vector<TDateChunk> Chunks;
    std::vector<std::unique_ptr<TNumericPart>> Numerics;
    bool HasDate = false, HasTime = false, AtSeen = false;
    bool SystemLongDate = false, SystemLongTime = false;  // "[$-F800]", "[$-F400]"
    // A section showing seconds renders the time rounded to the seconds' shown
    // precision (decimals of a second); -1: no seconds shown.
    int RoundDigits = -1;
};

struct TSectionInfo {
    std::u16string Text;
    TCondOp Cond = TCondOp::None;
    double CondValue = 0;
    TFormatColor Color;        // colour bracket at the very start
    size_t ColorEnd = 0;       // position after that bracket
    bool ColorOnlyOrGeneral = false;  // the colour bracket alone or followed by "General"
    std::unique_ptr<TCompiledSection> Compiled;  // for number rendering
};

// A format string split into sections (at most four) and compiled.
struct TFormatSections {
    std::u16string FormatText;
    TSectionInfo Sections[4];
    int Count = 0;
    bool Defined[4] = {false, false, false, false};

    bool HasTextSection() const { return Count == 4 && Sections[3].Text != u"@"; }
};

std::unique_ptr<TFormatSections> ParseFormatSections(std::u16string_view format);
// Parsed sections of a format, cached per thread by format text.
const TFormatSections& GetFormatSections(std::u16string_view format);

struct TSelection {
    bool Found = false;
    bool NoSign = false;
    bool Undefined = false;
    int Index = 0;
};
TSelection SelectSection(const TFormatSections& fs, double x);

// Compiles one section for number rendering (also used for settings patterns).
std::unique_ptr<TCompiledSection> CompileSection(std::u16string_view text, size_t start);

// Renders number x through a compiled section; appends to out.Text.
void RenderNumberSection(const TCompiledSection& cs, double x, bool noSign, bool dates1904,
                         const TFormatSettings& settings, std::u16string& out);

// Literal token of a section at p (as written); returns the characters used.
size_t LiteralToken(std::u16string_view s, size_t p, std::u16string& lit);

// "[$" text "-" hex "]" at p with at least four characters from p; on success
// returns the end position and gives the currency text and locale settings
// (settings nullptr when the identifier gives no known culture).
bool ParseLocalePrefix(std::u16string_view s, size_t p, size_t& end, std::u16string_view& currency,
                       const TFormatSettings*& culture);

bool ParseColorName(std::u16string_view word, TFormatColor& color);

} // namespace zv::nf
