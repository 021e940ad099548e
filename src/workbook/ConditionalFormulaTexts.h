#pragma once
// Conditional formats keep their formulas as the file shows them, as text
// written for the first cell of their ranges. To follow what their
// references reach (a renamed or copied sheet, an inserted or deleted range)
// a text is read as tokens against the sheet names alone, changed, and
// written back.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class TConditionalFormatDXFList;
class TSheet;
class TFormulaBook;
class TWorkbook;
class TWorkbookGlobals;
struct TRangeEdit;

// A sheet (0-based) of another workbook (its globals given) copied as a
// sheet called newName, its formats in list: the texts that named the
// source sheet name the copy. The source's sheet names are read once for
// the copies made while they stand.
void ConditionalFormulasFollowCopyFromFile(TConditionalFormatDXFList& list, const TWorkbookGlobals& sourceGlobals,
                                           int32_t sourceSheet, const std::u16string& newName);
// A copy (0-based) of a sheet of the same workbook (source, 0-based): its
// formats' texts that named the source name the copy, read through the
// book of sheet names kept for renames (made once for the names as they
// stand), so copying a sheet many times does not spell every name each time.
void ConditionalFormulasFollowCopy(TWorkbook& workbook, int32_t source, int32_t copy);
// A sheet (0-based) of the workbook that was called oldName, the sheet
// list's names stamp before the rename given: the formats of every sheet
// follow.
void ConditionalFormulasFollowRename(TWorkbook& workbook, int32_t renamed, const std::u16string& oldName,
                                     uint64_t namesStampBefore);
// Sheets (from first, 0-based) deleted from the workbook, their names and
// the sheets freed (not read, compared alone) given: on the sheets left, a text naming a deleted
// sheet reads #REF! there and a range of sheets loses its deleted ends, as
// in a cell formula, so a sheet given the name later is not taken for it.
// What is kept for renames and for the next deletion (where rule texts name
// sheets) follows when kept was taken just before the deletion: only the
// texts spelling a deleted name are read. Answers the sheets (0-based, as
// they stand after) whose texts changed.
struct TConditionalFormulaKeptState;
std::vector<int32_t> ConditionalFormulasFollowDeletion(TWorkbook& workbook, const TConditionalFormulaKeptState& kept,
                                                       const std::vector<std::u16string>& deleted,
                                                       const std::vector<const TSheet*>& gone, int32_t first);
// What is kept for renames (where rule texts name sheets, the book of sheet
// names) as it stands before an edit of the sheet list.
struct TConditionalFormulaKeptState {
    uint64_t SheetsAt = 0, NamesAt = 0, TextsAt = 0;
};
TConditionalFormulaKeptState ConditionalFormulaKeptState(const TWorkbook& workbook);
// Empty sheets (count, at a 0-based position) inserted since the state was
// taken: what is kept for renames moves with the sheets after them instead
// of being read again.
void ConditionalFormulasFollowEmptyInsert(TWorkbook& workbook, const TConditionalFormulaKeptState& before, int32_t at,
                                          int32_t count);
// Sheets of any content (count, at a 0-based position) inserted since the
// state was taken: the kept book of sheet names takes them in place, so
// that the copies' rules are read against it without a book made anew per copy.
void ConditionalFormulaSheetsFollowInsert(TWorkbook& workbook, const TConditionalFormulaKeptState& before, int32_t at,
                                          int32_t count);
// Copies of sheets (count, at a 0-based position) inserted since the state
// was taken, each copy's texts already following it, no other text
// changed: their places join those kept, so that the next deletion or
// rename reads no text but those spelling its sheets.
void ConditionalFormulaPlacesFollowCopies(TWorkbook& workbook, const TConditionalFormulaKeptState& before,
                                          int32_t at, int32_t count);
// The rule texts that may spell one of the sheet names given, read through
// the places kept, each given to rewrite (true: it changed, and the places
// follow); changed takes the sheets (0-based, ascending) whose texts
// changed. False, with nothing done, when the places do not stand: the
// caller reads every text.
bool ConditionalFormulasSpellingSheets(TWorkbook& workbook, const std::vector<std::u16string>& sheetNames,
                                       const std::function<bool(std::u16string&)>& rewrite,
                                       std::vector<int32_t>& changed);
// How many rule texts have been listed by the sheet names they spell, over
// all workbooks (for tests that count work).
int64_t ConditionalFormulaPlacesListed();
// The formats' texts of a sheet (0-based) follow a range edit of the edited
// sheet as a cell formula at each format's first cell would; on another
// sheet only their references to the edited one move.
void ArrangeConditionalFormulas(TConditionalFormatDXFList& list, const std::vector<std::u16string>& names,
                                int32_t sheet, int32_t edited, const TRangeEdit& edit);
// The same read through a book of the sheet names kept by the caller
// (spellings kept), made once for many edits.
void ArrangeConditionalFormulas(TConditionalFormatDXFList& list, TFormulaBook& sheetNames, int32_t sheet,
                                int32_t edited, const TRangeEdit& edit);
// How many rule texts have been read as tokens, over all workbooks (for
// tests that count work).
int64_t ConditionalFormulaTextsRead();
// The folded sheet names the references of a text may spell (more than
// the reader finds, never less): a text not listing a sheet's name does
// not name that sheet.
std::vector<std::u16string> SheetNamesSpelledIn(std::u16string_view text);

} // namespace zv
