/*
 * Turns reference text into a TRangeReference in two stages. TryParseRangeRefEx first cuts off the
 * sheet part, if there is one, and resolves it to a workbook and one or two sheet indexes. What
 * remains is split into one or two parts and read as A1 or R1C1 cells; the other two parse
 * functions go through the same path. The fields are collected in a local value, so a failed parse
 * leaves the caller's result untouched.
 */
#include "core/RangeReference.h"

#include "core/CharClass.h"
#include "core/FormulaSyntax.h"
#include "core/ReferenceWorkbook.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"

#include <algorithm>
#include <vector>

namespace zv {

namespace {

// Gives one part more than there are separators, empty parts included, so even an empty text
// yields one part and the callers can read front() without a test. The parts are views into text
// and must not outlive it.
std::vector<std::u16string_view> SplitAt(std::u16string_view text, char16_t separator)
{
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::u16string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// Where the sheet part ends: after a quoted name the first "!" behind its closing
// quote, for an unquoted name the last "!".
size_t FindRangeSheetSeparator(std::u16string_view text)
{
    const char16_t quote = FormulaSyntaxChar(17);
    const char16_t bang = FormulaSyntaxChar(18);
    // An unquoted text without a "!" gives npos here, which the caller takes as "no sheet part".
    if (text.empty() || text[0] != quote)
        return text.rfind(bang);
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != quote)
            continue;
        // A doubled quote stands for a quote inside the name, so both are skipped: in "'It''s'!A1"
        // the name closes at the quote before the "!".
        if (i + 1 < text.size() && text[i + 1] == quote) {
            ++i;
            continue;
        }
        return text.find(bang, i + 1);
    }
    // The quote never closes, so no "!" counts as a separator and the whole text goes on to be
    // read as cells.
    return std::u16string_view::npos;
}

// "$AB" with letters only.
bool ReadColumnOnly(std::u16string_view part, int32_t& col)
{
    if (!part.empty() && part[0] == FormulaSyntaxChar(15))
        part.remove_prefix(1);
    // The letter test keeps out parts with digits, such as "A1", which are left to the cell
    // parser.
    if (part.empty() || !std::all_of(part.begin(), part.end(), IsAsciiLetter))
        return false;
    return TCellAddress::TryReadColumnLetters(part, col);
}

// "$12" with digits only.
bool ReadRowOnly(std::u16string_view part, int32_t& row)
{
    if (!part.empty() && part[0] == FormulaSyntaxChar(15))
        part.remove_prefix(1);
    if (part.empty())
        return false;
    // MaxRow() is the last row counted from 0, while references count from 1.
    const int64_t limit = static_cast<int64_t>(MaxRow()) + 1;
    int64_t value = 0;
    for (char16_t c : part) {
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c - u'0');
        // Tested after each digit, so a very long run of digits stops here before value can
        // overflow.
        if (value > limit)
            return false;
    }
    if (value < 1)
        return false;
    row = static_cast<int32_t>(value);
    return true;
}

// Expects one or two parts, as cells below holds two. Whole columns and whole rows exist only as
// pairs, so they are tried first and only for two parts; anything else must parse as cells.
bool ReadA1Cells(std::span<const std::u16string_view> parts, TRangeReference& r)
{
    if (parts.size() == 2) {
        int32_t a = 0, b = 0;
        if (ReadColumnOnly(parts[0], a) && ReadColumnOnly(parts[1], b)) {
            r.FirstRow = 1;
            r.LastRow = MaxRow() + 1;
            // The pair may be written in either order: "C:A" gives columns 1 to 3 over all rows.
            r.FirstCol = std::min(a, b);
            r.LastCol = std::max(a, b);
            return true;
        }
        if (ReadRowOnly(parts[0], a) && ReadRowOnly(parts[1], b)) {
            r.FirstCol = 1;
            r.LastCol = MaxColumn() + 1;
            r.FirstRow = std::min(a, b);
            r.LastRow = std::max(a, b);
            return true;
        }
    }
    TCellAddress cells[2];
    for (size_t i = 0; i < parts.size(); ++i)
        if (!TCellAddress::TryParse(parts[i], cells[i]))
            return false;
    // With a single part this is cells[0] again, so "B2" gives a range of one cell. Two corners
    // are stored in the order written, not sorted as whole rows and columns are.
    const TCellAddress& last = cells[parts.size() - 1];
    r.FirstRow = cells[0].Row();
    r.FirstCol = cells[0].Col();
    r.LastRow = last.Row();
    r.LastCol = last.Col();
    return true;
}

// Expects one or two parts, like ReadA1Cells. A part without a row stands for whole columns and
// one without a column for whole rows, so the absent side is filled with the full extent of the
// sheet.
bool ReadR1C1Cells(std::span<const std::u16string_view> parts, int32_t baseRow, int32_t baseCol,
                   TRangeReference& r)
{
    TR1C1Reference refs[2];
    for (size_t i = 0; i < parts.size(); ++i)
        if (!ReadR1C1Reference(parts[i], 0, baseRow, baseCol, false, refs[i]))
            return false;
    const TR1C1Reference& first = refs[0];
    const TR1C1Reference& last = refs[parts.size() - 1];
    // A whole row cannot pair with a cell or a whole column.
    if (first.HasRow != last.HasRow || first.HasCol != last.HasCol)
        return false;
    r.FirstRow = first.HasRow ? first.Row : 1;
    r.LastRow = first.HasRow ? last.Row : MaxRow() + 1;
    r.FirstCol = first.HasCol ? first.Col : 1;
    r.LastCol = first.HasCol ? last.Col : MaxColumn() + 1;
    // The limits are tested on the final numbers, after the bases have been passed to the reader,
    // so a reference that lands outside the sheet fails as a whole.
    auto rowOk = [](int32_t v) { return v >= 1 && v <= MaxRow() + 1; };
    auto colOk = [](int32_t v) { return v >= 1 && v <= MaxColumn() + 1; };
    return rowOk(r.FirstRow) && rowOk(r.LastRow) && colOk(r.FirstCol) && colOk(r.LastCol);
}

} // namespace

std::u16string UnquoteSheetName(std::u16string_view text)
{
    const char16_t quote = FormulaSyntaxChar(17);
    if (text.empty() || text[0] != quote)
        return std::u16string(text);
    std::u16string result;
    size_t i = 1;
    for (; i < text.size(); ++i) {
        // A doubled quote adds one quote and goes on; a single one ends the quoted part. "'It''s'"
        // gives "It's".
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                result.push_back(quote);
                ++i;
                continue;
            }
            ++i;
            break;
        }
        result.push_back(text[i]);
    }
    // After a closing quote i points at the text behind it, so "'a'b" gives "ab". If the quote
    // never closes, i is at the end and nothing is added.
    result.append(text.substr(std::min(i, text.size())));
    return result;
}

std::pair<std::u16string, std::u16string> SplitExternalReference(std::u16string_view text)
{
    std::u16string name = UnquoteSheetName(text);
    const size_t close = name.rfind(FormulaSyntaxChar(20));
    // There is a book only with text on both sides of the closing character; otherwise the whole
    // unquoted text is the sheet part.
    if (close == std::u16string::npos || close == 0 || close + 1 == name.size())
        return {std::u16string(), std::move(name)};
    std::u16string book = name.substr(0, close);
    // Text before the opening character, such as a folder path, is dropped with it, so only the
    // name inside the brackets is used to find the linked workbook.
    const size_t open = book.find(FormulaSyntaxChar(19));
    if (open != std::u16string::npos)
        book.erase(0, open + 1);
    return {std::move(book), name.substr(close + 1)};
}

bool TryParseRangeRefEx(const IReferenceWorkbook* workbook, std::u16string_view text, int32_t defaultSheet,
                        TReferenceNotation notation, int32_t baseRow, int32_t baseCol,
                        TRangeReference& result)
{
    TRangeReference r;
    r.Workbook = workbook;
    r.FirstSheet = r.LastSheet = defaultSheet;
    std::u16string_view cells = text;

    const size_t bang = FindRangeSheetSeparator(text);
    if (bang != std::u16string_view::npos) {
        cells = text.substr(bang + 1);
        // The names split off below are views into sheetPart, so it has to stay alive until both
        // lookups are done.
        const auto [book, sheetPart] = SplitExternalReference(text.substr(0, bang));
        const IReferenceWorkbook* target = workbook;
        if (!book.empty() && target)
            target = target->GetLinkedWorkbook(book);
        // Reached with null when no workbook was given or the named book is not linked; a sheet
        // name cannot be resolved then.
        if (!target)
            return false;
        const std::vector<std::u16string_view> names = SplitAt(sheetPart, FormulaSyntaxChar(16));
        if (names.size() > 2)
            return false;
        // Passing false makes a missing sheet come back as -1 instead of raising, which the test
        // below turns into a plain failure. A single name serves as both first and last sheet.
        const int32_t first = target->FindSheetIndex(names.front(), false);
        const int32_t last = names.size() == 2 ? target->FindSheetIndex(names.back(), false) : first;
        if (first < 1 || last < 1)
            return false;
        r.Workbook = target;
        r.FirstSheet = first;
        r.LastSheet = last;
    }

    const std::vector<std::u16string_view> parts = SplitAt(cells, FormulaSyntaxChar(16));
    if (parts.size() > 2)
        return false;
    // Rejects "A1:" and ":A1", and a second "!" left in the cells after a quoted sheet name.
    for (std::u16string_view part : parts)
        if (part.empty() || part.find(FormulaSyntaxChar(18)) != std::u16string_view::npos)
            return false;
    const bool ok = notation == TReferenceNotation::R1C1 ? ReadR1C1Cells(parts, baseRow, baseCol, r)
                                                          : ReadA1Cells(parts, r);
    if (!ok)
        return false;
    result = r;
    return true;
}

bool TryParseRangeRef(const IReferenceWorkbook* workbook, std::u16string_view text, int32_t defaultSheet,
                      TRangeReference& result)
{
    // The zero bases are placeholders: the A1 reader does not take them.
    return TryParseRangeRefEx(workbook, text, defaultSheet, TReferenceNotation::A1, 0, 0, result);
}

TRangeReference ParseRangeRefOrRaise(const IReferenceWorkbook* workbook, std::u16string_view text,
                                     int32_t defaultSheet)
{
    TRangeReference result;
    if (!TryParseRangeRef(workbook, text, defaultSheet, result))
        RaiseZuraVezError(ZvErr::InvalidCell, {text});
    return result;
}

} // namespace zv
