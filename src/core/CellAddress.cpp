/*
 * Converts cell references between text and row and column numbers that count from 1, in A1 and
 * R1C1 notation. Parsing upper-cases the text, splits off the sheet, reads the cell in the chosen
 * notation and builds the address through CreateWithSheet, whose setters test the range. Encoding
 * goes the other way and quotes sheet names that could be misread. Punctuation and sheet sizes are
 * asked from the syntax and limit functions at each use. Parsers assign their result only once the
 * whole text has been accepted.
 */
#include "core/CellAddress.h"

#include "core/CharClass.h"
#include "core/FormulaSyntax.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"

#include <charconv>
#include <functional>

namespace zv {

namespace {

// Formula syntax characters: "$" 15, ":" 16, "'" 17, "!" 18, "[" 19, "]" 20, "-" 23,
// "R" 35, "C" 36, "[" 37, "]" 38.
char16_t Syntax(int index) { return FormulaSyntaxChar(index); }

void AppendInt(std::u16string& out, int64_t value)
{
    char buf[24];
    // 24 characters hold every 64-bit integer with its sign, so the conversion cannot run out of
    // room and ec needs no test.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    for (char* p = buf; p != end; ++p)
        out.push_back(static_cast<char16_t>(*p));
}

// Column letters from pos; at most MaxColumnLetters + 1 letters, the column within the sheet.
bool ReadColumn(std::u16string_view text, size_t& pos, int32_t& col)
{
    const int32_t maxLetters = MaxColumnLetters() + 1;
    int32_t value = 0;
    int32_t letters = 0;
    while (pos < text.size() && IsAsciiLetter(text[pos])) {
        // Capping the letters also bounds value, which a long word would otherwise drive past 32
        // bits.
        if (++letters > maxLetters)
            return false;
        // Base 26 without a zero digit: A is 1 and Z is 26, so "AA" is 1 * 26 + 1 = 27.
        value = value * 26 + (AsciiUpper(text[pos]) - u'A' + 1);
        ++pos;
    }
    // A value of 0 means that no letter was found.
    if (value < 1 || value > MaxColumn() + 1)
        return false;
    col = value;
    return true;
}

// Row digits running to the end of the text.
bool ReadRowToEnd(std::u16string_view text, size_t pos, int32_t& row)
{
    const int64_t limit = static_cast<int64_t>(MaxRow()) + 1;
    int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        if (!IsDigit(text[pos]))
            return false;
        value = value * 10 + (text[pos] - u'0');
        // Tested after each digit, so value stays small however many digits follow.
        if (value > limit)
            return false;
    }
    // Catches both a missing row number and "0".
    if (value < 1)
        return false;
    row = static_cast<int32_t>(value);
    return true;
}

// A parsed cell before it becomes a TCellAddress. Both notations are brought to this form; row and
// column count from 1, and 0 means not read.
struct TA1Cell {
    int32_t Row = 0;
    int32_t Col = 0;
    bool RowAbsolute = false;
    bool ColAbsolute = false;
};

// "$B$2" and nothing else; letters in either case.
bool ReadA1Cell(std::u16string_view text, TA1Cell& cell)
{
    const char16_t dollar = Syntax(15);
    size_t pos = 0;
    TA1Cell result;
    // A dollar before the letters fixes the column and one after them fixes the row, so "$B2" has
    // an absolute column and a relative row.
    if (pos < text.size() && text[pos] == dollar) {
        result.ColAbsolute = true;
        ++pos;
    }
    if (!ReadColumn(text, pos, result.Col))
        return false;
    if (pos < text.size() && text[pos] == dollar) {
        result.RowAbsolute = true;
        ++pos;
    }
    if (!ReadRowToEnd(text, pos, result.Row))
        return false;
    cell = result;
    return true;
}

// The name inside a quoted sheet part: doubled quotes give one, the text ends at
// the first single quote; an unterminated name runs to the end.
std::u16string ReadQuotedName(std::u16string_view part)
{
    const char16_t quote = Syntax(17);
    if (part.empty() || part[0] != quote)
        return std::u16string(part);
    std::u16string name;
    for (size_t i = 1; i < part.size(); ++i) {
        if (part[i] == quote) {
            // 'It''s' yields It's: the pair adds one quote and the extra step skips its second
            // half. A quote without a partner closes the name.
            if (i + 1 < part.size() && part[i + 1] == quote) {
                name.push_back(quote);
                ++i;
                continue;
            }
            break;
        }
        name.push_back(part[i]);
    }
    return name;
}

// Position of the "!" that ends the sheet part; a quoted name may hold "!" itself.
size_t FindSheetSeparator(std::u16string_view text)
{
    const char16_t quote = Syntax(17);
    const char16_t bang = Syntax(18);
    size_t from = 0;
    // The search must start after the closing quote. In 'A!B'!C1 that quote is at index 4, so the
    // search begins at 5 and passes over the inner separator. If no quote closes the name, from
    // stays 0 and the first separator counts.
    if (!text.empty() && text[0] == quote) {
        for (size_t i = 1; i < text.size(); ++i) {
            if (text[i] != quote)
                continue;
            if (i + 1 < text.size() && text[i + 1] == quote) {
                ++i;
                continue;
            }
            from = i + 1;
            break;
        }
    }
    return text.find(bang, from);
}

struct TSplitCell {
    bool HasSheet = false;
    std::u16string Sheet;
    std::u16string Cell;
};

// Sheet and cell of an upper-cased copy of the text, so a sheet comes back in upper case.
TSplitCell SplitSheetAndCell(std::u16string_view text)
{
    std::u16string upper(text);
    for (char16_t& c : upper)
        c = AsciiUpper(c);
    TSplitCell result;
    const size_t bang = FindSheetSeparator(upper);
    if (bang == std::u16string::npos) {
        result.Cell = std::move(upper);
        return result;
    }
    // This view points into upper, so upper must stay unchanged until both parts have been copied
    // out.
    std::u16string_view sheet = std::u16string_view(upper).substr(0, bang);
    result.HasSheet = true;
    // A quoted name needs at least three characters, so a shorter sheet part is kept as it stands,
    // quotes included.
    result.Sheet = sheet.size() > 2 ? ReadQuotedName(sheet) : std::u16string(sheet);
    result.Cell = upper.substr(bang + 1);
    return result;
}

// The row or column half of an R1C1 reference. Value is meaningful only when Present is true, and
// Absolute is set only for a number without brackets.
struct TComponent {
    bool Present = false;
    bool Absolute = false;
    int64_t Value = -1;
};

// Raises instead of answering false, so an overlong text in R1C1 notation gets past TryParseRef as
// an exception. It is called after every step of the cursor.
void CountConsumed(std::u16string_view text, size_t pos)
{
    if (pos >= static_cast<size_t>(MaxFormulaLength()))
        RaiseZuraVezError(ZvErr::FormulaTooLong, {text});
}

// One component of an R1C1 reference at pos; on failure pos stays at its letter.
TComponent ReadComponent(std::u16string_view text, size_t& pos, char16_t letter, int32_t base,
                         int32_t count)
{
    TComponent result;
    const size_t start = pos;
    // Nothing is consumed on a mismatch, so the caller can try the column letter at the same
    // place: "C5" has no row part.
    if (pos >= text.size() || AsciiUpper(text[pos]) != AsciiUpper(letter))
        return result;
    CountConsumed(text, ++pos);
    bool relative = false;
    bool negative = false;
    if (pos < text.size() && text[pos] == Syntax(37)) {
        relative = true;
        CountConsumed(text, ++pos);
        if (pos < text.size() && text[pos] == Syntax(23)) {
            negative = true;
            CountConsumed(text, ++pos);
        }
    }
    const int64_t limit = MaxRowCount();
    int64_t value = 0;
    int digits = 0;
    // Stops once value has passed the limit, which keeps it from overflowing. Digits after that
    // stay unread and count as trailing text, or as a missing closing bracket.
    while (pos < text.size() && IsDigit(text[pos]) && value <= limit) {
        value = value * 10 + (text[pos] - u'0');
        ++digits;
        CountConsumed(text, ++pos);
    }
    if (relative) {
        if (pos >= text.size() || text[pos] != Syntax(38)) {
            // Without its closing bracket the component does not count, and the cursor goes back
            // to the letter.
            pos = start;
            return result;
        }
        CountConsumed(text, ++pos);
    }
    result.Present = true;
    // A bare letter or empty brackets mean the row or column of the base itself.
    if (digits == 0) {
        result.Value = base;
    } else if (relative) {
        // A reference above the first row wraps to the bottom of the sheet.
        const int64_t v = static_cast<int64_t>(base) + (negative ? -value : value) - 1;
        // The remainder keeps the sign of v in C++, so count is added before the second one. Base
        // 2 with offset -3 and count 100 gives v = -2, then 98, and so 99.
        result.Value = ((v % count) + count) % count + 1;
    } else {
        // An absolute number is passed on without a range test, 0 included; callers must test it.
        result.Absolute = true;
        result.Value = value;
    }
    return result;
}

// Saturates, so that a number too large stays out of range; a plain cast could wrap it into a
// valid row or column.
int32_t ClampToInt32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool OnlyBlanksFrom(std::u16string_view text, size_t pos)
{
    for (; pos < text.size(); ++pos)
        if (text[pos] != u' ')
            return false;
    return true;
}

} // namespace

bool ReadR1C1Reference(std::u16string_view text, size_t pos, int32_t baseRow, int32_t baseCol,
                       bool allowTrailing, TR1C1Reference& result)
{
    // Both calls advance the same pos, so the row must be read before the column. Either may be
    // missing: "R3" gives a row and leaves Col at -1.
    const TComponent row = ReadComponent(text, pos, Syntax(35), baseRow, MaxRow() + 1);
    const TComponent col = ReadComponent(text, pos, Syntax(36), baseCol, MaxColumn() + 1);
    if (!row.Present && !col.Present)
        return false;
    // Trailing blanks are accepted, leading ones are not. End still marks the place right after
    // the reference, before those blanks.
    if (!allowTrailing && !OnlyBlanksFrom(text, pos))
        return false;
    result.HasRow = row.Present;
    result.HasCol = col.Present;
    result.Row = row.Present ? ClampToInt32(row.Value) : -1;
    result.Col = col.Present ? ClampToInt32(col.Value) : -1;
    result.RowAbsolute = row.Absolute;
    result.ColAbsolute = col.Absolute;
    result.End = pos;
    return true;
}

TCellAddress TCellAddress::Create(int32_t row, int32_t col) { return CreateAbsolute(row, col, false, false); }

TCellAddress TCellAddress::CreateAbsolute(int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute)
{
    return CreateWithSheet({}, row, col, rowAbsolute, colAbsolute);
}

TCellAddress TCellAddress::CreateWithSheet(std::u16string sheet, int32_t row, int32_t col,
                                           bool rowAbsolute, bool colAbsolute)
{
    TCellAddress result;
    // The setters raise on a number outside the sheet, so no address with such a row or column is
    // returned.
    result.SetRow(row);
    result.SetCol(col);
    result.rowAbsolute_ = rowAbsolute;
    result.colAbsolute_ = colAbsolute;
    result.sheet_ = std::move(sheet);
    result.set_ = true;
    return result;
}

TCellAddress TCellAddress::CreateFromText(std::u16string_view text) { return ParseOrRaise(text); }

void TCellAddress::SetRow(int32_t row)
{
    // MaxRow() counts from 0 and row from 1, hence the + 1. Row 0 is accepted here, although the
    // text parsers refuse it.
    if (row < 0 || row > MaxRow() + 1)
        RaiseZuraVezError(ZvErr::InvalidRow, {row});
    row_ = row;
}

void TCellAddress::SetCol(int32_t col)
{
    if (col < 0 || col > MaxColumn() + 1)
        RaiseZuraVezError(ZvErr::InvalidColumn, {col});
    col_ = col;
}

std::u16string TCellAddress::GetSheetPrefix() const
{
    if (sheet_.empty())
        return {};
    std::u16string result = QuoteSheetName(sheet_);
    result.push_back(Syntax(18));
    return result;
}

std::u16string TCellAddress::GetCellRef() const
{
    return GetSheetPrefix() + EncodeA1(row_, col_, rowAbsolute_, colAbsolute_);
}

std::u16string TCellAddress::GetR1C1Ref(int32_t baseRow, int32_t baseCol) const
{
    return GetSheetPrefix() + EncodeR1C1(row_, col_, baseRow, baseCol, rowAbsolute_, colAbsolute_);
}

bool TCellAddress::TryParse(std::u16string_view text, TCellAddress& result)
{
    return TryParseRef(text, TReferenceNotation::A1, 0, 0, result);
}

bool TCellAddress::TryParseRef(std::u16string_view text, TReferenceNotation notation, int32_t baseRow,
                               int32_t baseCol, TCellAddress& result)
{
    const TSplitCell split = SplitSheetAndCell(text);
    TA1Cell cell;
    if (notation == TReferenceNotation::R1C1) {
        TR1C1Reference ref;
        // A cell needs both halves, so a whole row such as "R3" or a whole column is refused here.
        if (!ReadR1C1Reference(split.Cell, 0, baseRow, baseCol, false, ref) || !ref.HasRow || !ref.HasCol)
            return false;
        // The R1C1 reader does not bound absolute numbers. Without this test "R0C0" would be
        // accepted and a row too large would raise in CreateWithSheet instead of giving false.
        if (ref.Row < 1 || ref.Row > MaxRow() + 1 || ref.Col < 1 || ref.Col > MaxColumn() + 1)
            return false;
        cell = TA1Cell{ref.Row, ref.Col, ref.RowAbsolute, ref.ColAbsolute};
    } else if (!ReadA1Cell(split.Cell, cell)) {
        return false;
    }
    result = CreateWithSheet(split.Sheet, cell.Row, cell.Col, cell.RowAbsolute, cell.ColAbsolute);
    return true;
}

TCellAddress TCellAddress::ParseOrRaise(std::u16string_view text)
{
    TCellAddress result;
    // Reads A1 notation only. The error carries the text as it was passed in, not the upper-cased
    // copy.
    if (!TryParse(text, result))
        RaiseZuraVezError(ZvErr::InvalidCell, {text});
    return result;
}

std::u16string TCellAddress::EncodeColumn(int32_t col)
{
    std::u16string letters;
    // Undoes the sum in ReadColumn, last letter first; n - 1 moves 1..26 to 0..25. Column 28 gives
    // B, n becomes 1 and gives A, hence "AB". A column below 1 gives no letters.
    for (int64_t n = col; n >= 1; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char16_t>(u'A' + (n - 1) % 26));
    return letters;
}

std::u16string TCellAddress::EncodeA1(int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute)
{
    std::u16string result;
    if (colAbsolute)
        result.push_back(Syntax(15));
    result += EncodeColumn(col);
    if (rowAbsolute)
        result.push_back(Syntax(15));
    AppendInt(result, row);
    return result;
}

std::u16string TCellAddress::EncodeR1C1Part(int32_t value, int32_t cell, bool absolute)
{
    std::u16string result;
    if (absolute) {
        AppendInt(result, value);
        return result;
    }
    // value counts from 1 but cell from 0, whereas ReadR1C1Reference takes a base that counts from
    // 1. Value 5 and cell 2 give "[2]"; value 5 and cell 4 give an offset of 0, written as the
    // bare letter. The subtraction is done in 64 bits so that it cannot overflow.
    const int64_t offset = static_cast<int64_t>(value) - 1 - cell;
    if (offset == 0)
        return result;
    result.push_back(Syntax(37));
    AppendInt(result, offset);
    result.push_back(Syntax(38));
    return result;
}

std::u16string TCellAddress::EncodeR1C1(int32_t row, int32_t col, int32_t cellRow, int32_t cellCol,
                                        bool rowAbsolute, bool colAbsolute)
{
    std::u16string result(1, Syntax(35));
    result += EncodeR1C1Part(row, cellRow, rowAbsolute);
    result.push_back(Syntax(36));
    result += EncodeR1C1Part(col, cellCol, colAbsolute);
    return result;
}

// Tells whether a text could be taken for a reference; QuoteSheetName relies on it to quote names
// such as "A1".
bool TCellAddress::IsReferenceLike(std::u16string_view text)
{
    TA1Cell a1;
    if (ReadA1Cell(text, a1))
        return true;
    TR1C1Reference r1c1;
    // Trailing text is allowed, so a reference at the start is enough: "R1abc" counts. The base of
    // -1 makes a letter without a number fail the range test below, so "Rabc" does not count.
    if (ReadR1C1Reference(text, 0, -1, -1, true, r1c1)) {
        const int32_t value = r1c1.HasRow ? r1c1.Row : r1c1.Col;
        if (value >= 1 && value <= MaxRowCount())
            return true;
    }
    if (text == u"R" || text == u"r" || text == u"C" || text == u"c")
        return true;
    return EqualsIgnoreAsciiCase(text, FormulaSyntaxString(1)) || EqualsIgnoreAsciiCase(text, FormulaSyntaxString(2));
}

std::u16string TCellAddress::QuoteSheetName(std::u16string_view name)
{
    auto plain = [](char16_t c) { return IsAsciiLetter(c) || c == u'_' || c == u'\\'; };
    bool needsQuotes = false;
    bool bracketOpen = false;
    bool bracketClosed = false;
    for (size_t i = 0; i < name.size() && !needsQuotes; ++i) {
        const char16_t c = name[i];
        if (plain(c))
            continue;
        // A name may start with a letter, an underscore, a backslash or an opening bracket; "2024"
        // therefore gets quotes. Digits, "?" and "." are accepted from the second character on.
        if (i == 0) {
            if (c == u'[')
                bracketOpen = true;
            else
                needsQuotes = true;
            continue;
        }
        if (IsDigit(c) || c == u'?' || c == u'.')
            continue;
        // One bracketed part at the start is allowed. What follows it must begin like a plain
        // name, so "[1]Data" stays bare and "[1]2" gets quotes.
        if (c == u']' && bracketOpen && !bracketClosed) {
            bracketClosed = true;
            if (i + 1 < name.size() && !plain(name[i + 1]))
                needsQuotes = true;
            continue;
        }
        needsQuotes = true;
    }
    // A bracket that was opened must also have been closed.
    if (bracketOpen && !bracketClosed)
        needsQuotes = true;
    if (!needsQuotes && !IsReferenceLike(name))
        return std::u16string(name);

    const char16_t quote = Syntax(17);
    std::u16string result(1, quote);
    // Doubles each quote inside the name, the form that ReadQuotedName undoes: It's becomes
    // 'It''s'.
    for (char16_t c : name) {
        result.push_back(c);
        if (c == quote)
            result.push_back(quote);
    }
    result.push_back(quote);
    return result;
}

// Reads the column at the start of a text and ignores what follows its letters: "$AB$12" gives 28.
// Dollars are skipped wherever they stand before the first other character, and col is unchanged
// on false.
bool TCellAddress::TryReadColumnLetters(std::u16string_view text, int32_t& col)
{
    const char16_t dollar = Syntax(15);
    const int32_t maxLetters = MaxColumnLetters() + 1;
    int32_t value = 0;
    int32_t letters = 0;
    for (char16_t c : text) {
        if (c == dollar)
            continue;
        if (!IsAsciiLetter(c))
            break;
        if (++letters > maxLetters)
            return false;
        value = value * 26 + (AsciiUpper(c) - u'A' + 1);
    }
    if (value < 1 || value > MaxColumn() + 1)
        return false;
    col = value;
    return true;
}

// Mixes the same five fields that operator== compares, so equal addresses hash alike. A field
// added here must be compared there too; set_ takes part in neither.
size_t TCellAddress::GetHashCode() const
{
    size_t h = std::hash<std::u16string>{}(sheet_);
    for (size_t part : {static_cast<size_t>(row_), static_cast<size_t>(col_),
                        static_cast<size_t>(rowAbsolute_) | (static_cast<size_t>(colAbsolute_) << 1)})
        h = h * 31 + part;
    return h;
}

bool operator==(const TCellAddress& a, const TCellAddress& b)
{
    // Sheet names are compared with case. Parsed addresses hold theirs in upper case while
    // CreateWithSheet keeps the given spelling, so "Data" from one and "DATA" from the other
    // differ.
    return a.row_ == b.row_ && a.col_ == b.col_ && a.rowAbsolute_ == b.rowAbsolute_ &&
           a.colAbsolute_ == b.colAbsolute_ && a.sheet_ == b.sheet_;
}

} // namespace zv
