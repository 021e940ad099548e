// Cells entered as a user would: text turned into the value it stands for,
// HTML into a rich string, a formula through the formula parser.
#include <cmath>
#include <optional>

#include "core/DateSerial.h"
#include "core/CharClass.h"
#include "core/NumberConversions.h"
#include "core/RichString.h"
#include "core/RichStringHtml.h"
#include "core/StrUtils.h"
#include "core/ZvFormat.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaRecord.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "platform/DateTime.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// Run fonts of a rich string as the workbook's font list numbers them.
class TWorkbookRunFonts final : public IRunFontSource {
public:
    // Keeps a reference, so it must not outlive the file; StoreRichText creates one for a single
    // call.
    explicit TWorkbookRunFonts(TXlsFile& file) : file_(file) {}
    TZvFont GetFont(int32_t index) const override { return file_.GetFont(index); }
    int32_t AddFont(const TZvFont& font) override { return file_.AddFont(font); }

private:
    TXlsFile& file_;
};

// A value typed into a cell, and the number format that shows it as typed
// (empty: the cell's own format will do).
struct TTypedValue {
    TCellValue Value;
    std::u16string Format;
};

// Strips spaces only, not tabs. The result is a view into the same text and must not outlive it; a
// text of blanks alone gives an empty view.
std::u16string_view TrimBlanks(std::u16string_view text)
{
    const size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

// Unsigned decimal digits at pos, at most maxDigits; advances pos.
std::optional<int32_t> ReadNumber(std::u16string_view text, size_t& pos, size_t maxDigits)
{
    const size_t start = pos;
    int32_t value = 0;
    // Stops at maxDigits even if more digits follow: with a limit of 4, "20245" gives 2024 and
    // leaves pos on the 5. The callers' limits of 2 and 4 also keep the value far from
    // overflowing.
    while (pos < text.size() && IsDigit(text[pos]) && pos - start < maxDigits)
        value = value * 10 + (text[pos++] - u'0');
    if (pos == start)
        return std::nullopt;
    return value;
}

// Moves pos only on a match, so a caller can try one separator after another at the same place.
bool ReadChar(std::u16string_view text, size_t& pos, char16_t c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

// "2024-03-05" or "3/5/2024" ("3/5/24": years below 30 are 20xx) at pos.
std::optional<TDateTime> ReadDate(std::u16string_view text, size_t& pos, std::u16string& format)
{
    // Reading goes through a copy of pos, which is written back only for a valid date. DateOrTime
    // can then try a time from the same place.
    size_t p = pos;
    const std::optional<int32_t> first = ReadNumber(text, p, 4);
    if (!first)
        return std::nullopt;
    int32_t year = 0, month = 0, day = 0;
    // The number of digits read first picks the form: four need a dash, one or two need a slash.
    // "2024/3/5" therefore fits neither and is no date.
    if (p - pos == 4 && ReadChar(text, p, u'-')) {
        const std::optional<int32_t> m = ReadNumber(text, p, 2);
        if (!m || !ReadChar(text, p, u'-'))
            return std::nullopt;
        const std::optional<int32_t> d = ReadNumber(text, p, 2);
        if (!d)
            return std::nullopt;
        year = *first, month = *m, day = *d;
        format = u"yyyy-mm-dd";
    } else if (p - pos <= 2 && ReadChar(text, p, u'/')) {
        const std::optional<int32_t> d = ReadNumber(text, p, 2);
        if (!d || !ReadChar(text, p, u'/'))
            return std::nullopt;
        const size_t yearStart = p;
        const std::optional<int32_t> y = ReadNumber(text, p, 4);
        if (!y || (p - yearStart != 2 && p - yearStart != 4))
            return std::nullopt;
        // 29 gives 2029 and 30 gives 1930, while four digits are taken as written.
        year = p - yearStart == 4 ? *y : (*y < 30 ? 2000 + *y : 1900 + *y);
        month = *first, day = *d;
        format = u"m/d/yyyy";
    } else {
        return std::nullopt;
    }
    TDateTime date = 0;
    // A day the calendar lacks, such as 2/30/2024, is refused here, and the entry ends up as plain
    // text.
    if (!TryEncodeDate(year, month, day, date))
        return std::nullopt;
    pos = p;
    return date;
}

// "13:45", "13:45:10", "1:45 PM" at pos: the fraction of a day.
std::optional<TDateTime> ReadTime(std::u16string_view text, size_t& pos, std::u16string& format)
{
    size_t p = pos;
    const std::optional<int32_t> hour = ReadNumber(text, p, 2);
    if (!hour || !ReadChar(text, p, u':'))
        return std::nullopt;
    const size_t minuteStart = p;
    const std::optional<int32_t> minute = ReadNumber(text, p, 2);
    // Minutes need both digits, so "1:5" is not a time; seconds follow the same rule.
    if (!minute || p - minuteStart != 2)
        return std::nullopt;
    int32_t second = 0;
    format = u"h:mm";
    if (ReadChar(text, p, u':')) {
        const size_t secondStart = p;
        const std::optional<int32_t> s = ReadNumber(text, p, 2);
        if (!s || p - secondStart != 2)
            return std::nullopt;
        second = *s;
        format = u"h:mm:ss";
    }
    int32_t h = *hour;
    std::u16string_view rest = text.substr(p);
    const size_t blanks = rest.find_first_not_of(u' ');
    // The marker needs at least one blank before it. In "1:45PM" the letters stay unread, and
    // DateOrTime then refuses the whole text.
    if (blanks != std::u16string_view::npos && blanks > 0) {
        const std::u16string marker = StrToUpperInvariant(rest.substr(blanks, 2));
        if ((marker == u"AM" || marker == u"PM") && h >= 1 && h <= 12) {
            // Hour 12 counts as 0 before the half day is added: 12:30 AM becomes 0:30, 12:30 PM
            // stays 12:30 and 1:45 PM becomes 13:45.
            h = (h % 12) + (marker == u"PM" ? 12 : 0);
            p += blanks + 2;
            format += u" AM/PM";
        }
    }
    TDateTime time = 0;
    if (!TryEncodeTime(h, *minute, second, 0, time))
        return std::nullopt;
    pos = p;
    return time;
}

// A date, a time or both, as day numbers of the workbook's date system.
std::optional<TTypedValue> DateOrTime(std::u16string_view text, bool dates1904)
{
    size_t pos = 0;
    std::u16string dateFormat, timeFormat;
    const std::optional<TDateTime> date = ReadDate(text, pos, dateFormat);
    std::optional<TDateTime> time;
    if (!date)
        time = ReadTime(text, pos, timeFormat);
    else if (ReadChar(text, pos, u' ') || ReadChar(text, pos, u'T'))
        time = ReadTime(text, pos, timeFormat);
    // All of the text must be used up, so "3/5/2024 note" is not cut down to its date.
    if ((!date && !time) || pos != text.size())
        return std::nullopt;
    // A time alone is its own serial: 18:00 is 0.75. With a date, the conversion overwrites
    // serial, so the time is added again afterwards: 2024-03-05 18:00 gives 45356.75 in the 1900
    // system.
    double serial = time.value_or(0);
    if (date) {
        if (!TryDateTimeToExcelSerial(dates1904, *date, serial))
            return std::nullopt;
        serial += time.value_or(0);
    }
    std::u16string format = dateFormat;
    // Joins the two formats with one space, as in "yyyy-mm-dd h:mm"; a time alone gets no leading
    // space.
    if (time)
        format += (format.empty() ? u"" : u" ") + timeFormat;
    return TTypedValue{TCellValue::FromNumber(serial), format};
}

// "12.5", "-3e2", "1,234.5", "15%".
std::optional<TTypedValue> Number(std::u16string_view text)
{
    // Invariant settings make the point the decimal mark and the comma the group mark, whatever
    // the machine's locale.
    const TFormatSettings& invariant = SettingsOfKind(SettingsKindInvariant);
    const bool percent = !text.empty() && text.back() == u'%';
    if (percent)
        text.remove_suffix(1);
    const bool decimals = text.find(u'.') != std::u16string_view::npos;
    std::u16string format;
    std::optional<double> value = TryParseDouble(text, invariant);
    // Grouping is tried only after the plain reading fails, so a number without commas gets no
    // format: "1234" leaves it empty, "1,234" gives "#,##0".
    if (!value && text.find(u',') != std::u16string_view::npos) {
        double grouped = 0;
        if (TryParseDoubleWithThousands(text, invariant, grouped)) {
            value = grouped;
            format = decimals ? u"#,##0.00" : u"#,##0";
        }
    }
    // A value too large for a double, or one that is not a number, is not stored as a number.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    // The percent format wins over the grouped one: "1,200%" is stored as 12 with "0%", and
    // "12.5%" as 0.125 with "0.00%".
    if (percent)
        return TTypedValue{TCellValue::FromNumber(*value / 100), decimals ? u"0.00%" : u"0%"};
    return TTypedValue{TCellValue::FromNumber(*value), format};
}

std::optional<TTypedValue> TypedErrorValue(std::u16string_view text)
{
    // Comparing an upper-case copy lets an error name match in either case. Blanks are not
    // trimmed, so a name with a space before it does not match.
    const std::u16string upper = StrToUpperInvariant(text);
    for (const int32_t code : {0, 7, 15, 23, 29, 36, 42})
        if (upper == ErrorCodeToString(code))
            return TTypedValue{TCellValue::FromError(static_cast<TZvFormulaErrorValue>(code)), {}};
    return std::nullopt;
}

// The first test that fits decides, so the order matters: the apostrophe must come before all
// others, and a date is tried only when the text is no number.
TTypedValue TypedValue(std::u16string_view text, const TXlsFile::TTextConversion& conversion, bool dates1904)
{
    // The apostrophe is dropped and the rest kept as text, so "'12" stores the string "12" and
    // "'=A1" does not become a formula.
    if (text.starts_with(u'\''))
        return {TCellValue::FromString(std::u16string(text.substr(1))), {}};
    // A lone "=" is too short to be a formula and falls through to plain text.
    if (conversion.Formulas && text.size() > 1 && text.front() == u'=')
        return {TCellValue::FromFormula(TFormula::CreateFromText(std::u16string(text))), {}};
    const std::u16string upper = StrToUpperInvariant(text);
    if (upper == u"TRUE" || upper == u"FALSE")
        return {TCellValue::FromBoolean(upper == u"TRUE"), {}};
    if (std::optional<TTypedValue> error = TypedErrorValue(text))
        return *error;
    if (std::optional<TTypedValue> number = Number(text))
        return *number;
    // Only the date test sees the text without its outer blanks; if it fails, the string below
    // keeps them.
    if (conversion.Dates)
        if (std::optional<TTypedValue> date = DateOrTime(TrimBlanks(text), dates1904))
            return *date;
    return {TCellValue::FromString(std::u16string(text)), {}};
}

bool IsGeneral(const std::u16string& format) { return format.empty() || StrToUpperInvariant(format) == u"GENERAL"; }

} // namespace

void TXlsFile::SetCellFromTextInSheet(int32_t sheet, int32_t row, int32_t col, std::u16string_view text, int32_t xf,
                                      const TTextConversion& conversion)
{
    CheckedCells(sheet, row, col);
    // A negative xf asks for the cell's own format. The lookup may still give a negative number,
    // which is why the format below is then read through the resolved XF.
    if (xf < 0)
        xf = GetSheetCellXF(sheet, row, col);
    TTypedValue typed = TypedValue(text, conversion, GetDates1904());
    if (!typed.Format.empty()) {
        TZvFormat format;
        GetFormatRecord(xf < 0 ? GetCellResolvedXF(sheet, row, col) : xf, format);
        // Only a General format gives way to the typed one. "15%" entered in a cell formatted
        // "0.00" stores 0.15 and keeps "0.00".
        if (IsGeneral(format.Format)) {
            format.Format = typed.Format;
            xf = AddFormat(format);
        }
    }
    SetSheetCellValue(sheet, row, col, typed.Value, xf);
}

void TXlsFile::SetCellFromHtml(int32_t row, int32_t col, std::u16string_view html, int32_t xf)
{
    CheckOpen();
    CheckRow(row);
    CheckCol(col);
    // The stored format, not what rules paint over it: a rule's colour must
    // not become the text's own.
    TZvFormat base;
    // The base font is what the HTML is read against. The xf itself is passed on unchanged, even
    // when negative.
    if (xf >= 0)
        GetFormatRecord(xf, base);
    else
        base = GetCellFormatRecord(row, col);
    SetCellValueRich(row, col, RichStringFromHtml(html, base.Font, this), xf);
}

void TXlsFile::SetSheetCellFormula(int32_t sheet, int32_t row, int32_t col, std::u16string_view text, int32_t xf)
{
    TCellList& cells = CheckedCells(sheet, row, col);
    // One leading "=" is removed and put back for the parser, so "A1" and "=A1" give the same
    // formula.
    if (text.starts_with(u'='))
        text.remove_prefix(1);
    TFormulaBook& book = EditableFormulaBook();
    TFormulaConvertTextToInternal parser(&book, sheet, u"=" + std::u16string(text), true);
    parser.SetTableCells(formulaText_.Settings.TableCells);
    parser.SetStartCell(row - 1, col - 1);
    // Parsing comes before Touch and before the cell is replaced, so if it throws, the old cell is
    // still there.
    parser.Parse();
    // The record starts with an empty result, as nothing is calculated here.
    TRecordPtr<TFormulaRecord> record = TFormulaRecord::CreateFromTokens(
        row - 1, col - 1, parser.ExtractTokens(), TSingleFormulaValue(), 0, book.SharedCache());
    if (xf < 0)
        xf = GetCellResolvedXF(sheet, row, col);
    Touch();
    cells.EnsureRowRecord(row - 1);
    // The release hands the record to a pointer of its base type, which leaves the local pointer
    // empty, so it must not be used after this line.
    cells.AddCell(TCell::Create(col - 1, xf, TRecordPtr<TBaseRowColRecord>(record.release())), row - 1);
}

void TXlsFile::StoreRichText(int32_t sheet, int32_t row, int32_t col, int32_t xf, const TRichString& text)
{
    TCellList& cells = CheckedCells(sheet, row, col);
    // Runs past the text's end would point outside it in the stored string.
    std::vector<TRTFRun> runs;
    // The first character must lie inside the text: with five characters, runs starting at 0 to 4
    // stay and one at 5 is dropped. An empty text keeps no runs.
    for (const TRTFRun& run : text.Runs())
        if (run.FirstChar >= 0 && run.FirstChar < text.Length())
            runs.push_back(run);
    TWorkbookRunFonts fonts(*this);
    // The string is rebuilt with the kept runs only, and their fonts are numbered through the
    // adapter, which may add fonts to the workbook.
    const std::vector<uint8_t> runBytes = TRichString::CreateWithRuns(text.Value(), runs).ToFileRuns(fonts);
    if (xf < 0)
        xf = GetCellResolvedXF(sheet, row, col);
    Touch();
    cells.EnsureRowRecord(row - 1);
    // The text goes into the workbook's shared string table together with its run bytes, and the
    // cell holds what the table returns, not the text itself.
    cells.AddCell(TCell::Create(col - 1, xf, workbook_->Globals->SST.AddString(text.Value(), runBytes)), row - 1);
}

} // namespace zv
