#pragma once
// Which defined names the formulas of a workbook use, by stored position:
// one walk over every holder of formulas (cells and arrays, names, data
// validations, conditional formats, tables, objects and chart links), so
// that listing, deleting names and deleting sheets agree on what is used.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formulas/FormulaBook.h"

namespace zv {

class IWorkbookNames;
class TFoldedTextIndex;
class TParsedTokenList;
class TSheet;
class TXlsFile;

// A local name of a deleted sheet that became a workbook name.
struct TMovedName {
    std::u16string Sheet;  // the deleted sheet's name
    std::u16string OldText, NewText;
};

// Formula text kept as written on the sheet (conditional formats, table
// formulas, Open XML control and text links) that named a moved name with
// its sheet's prefix names the workbook name instead.
// Answers whether a text changed. Without formats, the conditional
// formats' texts are left to the caller.
bool RenameMovedNames(TSheet& sheet, const std::vector<TMovedName>& moved, bool formats = true);
// One such text; whether it changed.
bool RewriteMovedNameText(std::u16string& text, const std::vector<TMovedName>& moved);
class TWorkbook;
// The sheets (in the list's order) that hold texts RenameMovedNames
// rewrites besides the rules. Those kept on the workbook serve, less the
// freed sheets, while the count of formula holder changes stands at
// holdersAt (as such texts are made, copied and freed only with a change of
// the count); else every sheet is read.
std::vector<TSheet*> SheetsHoldingNameTexts(TWorkbook& workbook, uint64_t holdersAt,
                                            const std::vector<const TSheet*>& freed);
// Sheets (process-wide, since start) read to find those: tests read it to
// show that deleting sheets one by one beside many reads each sheet once.
int64_t SheetsReadForNameTexts();
// Defined names of source books (process-wide, since start) read to find
// those that come with sheets copied from them: tests read it to show that
// copying sheets one call each reads the source's names once while they
// stand.
int64_t SourceNamesReadForCopies();
// After an edit that read them and changed no such holder but its own texts:
// they stand at the count as it is now.
void SheetsHoldingNameTextsStand(TWorkbook& workbook);

class TNameUsage {
public:
    TNameUsage(const TXlsFile& file, const IWorkbookNames& names);
    ~TNameUsage();

    // Every holder outside sheets skipFirst..skipFirst+skipCount-1 (0-based),
    // and the formulas of the names that are not local to those sheets; the
    // formulas of the names at the stored positions exceptNames (ascending:
    // names being deleted, and a name that uses itself is no use of it)
    // are left out too.
    void ScanWorkbook(int32_t skipFirst = 0, int32_t skipCount = 0, const std::vector<int32_t>& exceptNames = {});
    // Every holder but the formulas of the names: these the formula book's
    // kept references answer (see NameReferences). Given those references,
    // what the formulas of cells use is read from them while no cell
    // formula changed since it was kept there, and kept there otherwise;
    // what the other holders use likewise while no holder changed.
    void ScanHoldersOutsideNames(TFormulaBook::TNameReferences* kept = nullptr);
    // What the formula of each listed name names, read once and kept by the
    // book until its names change otherwise than by deletion.
    static const TFormulaBook::TNameReferences& NameReferences(const TXlsFile& file, TFormulaBook& book);

    // Which names local to the sheets first..first+count-1 (0-based) the
    // rest of the workbook uses (by stored position): the holders of the
    // other sheets, pivot sources and the formulas of the names not local to
    // those sheets, as ScanWorkbook(first, count) finds them. Read through
    // the uses by sheet the formula book keeps; kept tells whether those
    // stood before the question (see SheetsDeleted).
    static std::vector<bool> UsedOutsideSheets(const TXlsFile& file, TFormulaBook& book, int32_t first,
                                               int32_t count, bool& kept);
    // Sheets were deleted after UsedOutsideSheets: the freed ones' uses go
    // from the kept uses by sheet, and those of the sheets (0-based, as they
    // stand now) whose holders the deletion rewrote are read again; the rest
    // stays. Not kept before: nothing is kept. Rule texts rewritten to name
    // #REF! are read again only when a sheet has that name; the sheets of
    // renamed (texts that named a name made global) always are.
    static void SheetsDeleted(const TXlsFile& file, TFormulaBook& book, const std::vector<const TSheet*>& freed,
                              const std::vector<int32_t>& rewritten, bool kept,
                              const std::vector<int32_t>& renamed = {});

    // Sheets copied (count, at a 0-based position), the names from
    // namesBefore on added for them: the uses by sheet taken out before the
    // copies (see BeforeSheetCopies) gain the copies' and their names', and
    // those of the sheets whose texts spelled a copy's name before it
    // existed are read again; the rest stays. Nil: nothing is kept.
    static std::unique_ptr<TFormulaBook::TNameReferences> BeforeSheetCopies(TFormulaBook& book);
    static void SheetsCopied(const TXlsFile& file, TFormulaBook& book,
                             std::unique_ptr<TFormulaBook::TNameReferences> kept, size_t namesBefore, int32_t at,
                             int32_t count);
    // How many sheets have been read for the uses by sheet, over all
    // workbooks (for tests that count work).
    static int64_t SheetsReadForUses();

    // Without the kept uses of cells and other holders (see
    // ScanHoldersOutsideNames), which IsUsed answers too.
    const std::vector<bool>& Used() const { return used_; }
    bool IsUsed(int32_t position) const;

    // Single holders, for tests and the walk itself.
    void ScanTokens(const TParsedTokenList& tokens);
    // Formula text kept as written (conditional formats, Open XML control
    // links): the words that name a name, local names of sheet (0-based)
    // before workbook names.
    void ScanText(std::u16string_view text, int32_t sheet);

private:
    void ScanSheet(int32_t sheet, bool cells = true);
    void ScanCells(const TSheet& sheet);
    void ScanValidations(const TSheet& sheet);
    void ScanConditionalFormats(const TSheet& sheet, int32_t index);
    void ScanTables(const TSheet& sheet, int32_t index);
    void ScanObjects(const TSheet& sheet, int32_t index);
    void ScanCharts(const TSheet& sheet, int32_t index);
    void ScanPivotCaches();
    void ScanObjBytes(const std::vector<uint8_t>& tokens);
    void ScanNames(int32_t skipFirst, int32_t skipCount, const std::vector<int32_t>& exceptNames);
    void EnsureTextIndex();
    void MarkWord(std::u16string_view prefix, std::u16string_view word, int32_t sheet);
    bool IsOwnBook(int32_t externSheet) const;
    void Mark(int32_t position);

    const TXlsFile& file_;
    const IWorkbookNames& names_;
    const TFormulaBook* book_;  // names_ when it is a formula book
    std::vector<bool> used_;
    // The cells' uses kept by the formula book, when read from there.
    const std::vector<bool>* keptCells_ = nullptr;
    const std::vector<bool>* keptHolders_ = nullptr;
    // While set, each use marked is also listed here.
    std::vector<int32_t>* recording_ = nullptr;
    // While set, the prefixes (folded) of text words that name no sheet.
    std::vector<std::u16string>* unknownPrefixes_ = nullptr;
    // A sheet read for the uses by sheet: its uses; its unknown prefixes
    // join spelling.
    std::vector<int32_t> ReadSheetUses(int32_t sheet, TFormulaBook::TNameReferences::TSheetsSpelling& spelling);
    // Names by folded text, built on the first text formula.
    std::unique_ptr<TFoldedTextIndex> byText_;
    std::vector<std::u16string> texts_;
    std::vector<int32_t> scopes_;  // of each defined name, -1 the workbook's
    struct TScopesOfText {
        std::unordered_map<int32_t, int32_t> FirstOfScope;
        int32_t FirstGlobal = -1;
    };
    std::unordered_map<const std::vector<int32_t>*, TScopesOfText> scopesOfText_;
};

} // namespace zv
