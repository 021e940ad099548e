#pragma once
// Range edits of one sheet as the formulas of the whole workbook see them:
// the edited sheet's cell list moves its own formulas; the 3D references
// of every sheet that name the edited sheet follow too.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/RangeEdit.h"

namespace zv {

class TFormulaBook;
class TXlsFile;
struct TSheetNameReach;

// True for the extern sheets that name the sheet (1-based) alone: the 3D
// references that name it. Each entry is read once, when first asked
// about; the test must not outlive the workbook object.
std::function<bool(int32_t)> ExternSheetTest(const TXlsFile& xls, int32_t sheet);

// Whether any extern sheet names the sheet (1-based) alone: without one no
// formula of another sheet reaches it, and a range edit of it need not walk
// them.
bool ExternSheetNamesSheet(const TXlsFile& xls, int32_t sheet);

// The holders of formulas that a range edit of one sheet can reach from
// elsewhere: by each sheet of the book (0-based), the other sheets whose
// cell formulas or data validations hold a 3D reference through an extern
// sheet naming it alone, and the names whose formulas do. Lists may hold
// more than reach the sheet (references gone since), never less. Read from
// every holder once, and kept while no formula of cells, names or other
// holders, no extern sheet and no sheet of the list changed.
struct TSheetReferenceHolders {
    // Some extern sheet names the sheet alone.
    std::vector<bool> Named;
    std::vector<std::vector<int32_t>> CellSheets;
    std::vector<std::vector<int32_t>> ValidationSheets;
    // The other sheets whose conditional format texts may spell its name.
    std::vector<std::vector<int32_t>> RuleSheets;
    // The sheet names as rule texts are read against, made when first
    // needed (spellings kept).
    std::shared_ptr<TFormulaBook> RuleSheetNames;
    // Stored positions in the formula book the names were read from.
    std::vector<std::vector<int32_t>> Names;
    // By sheet: what the references of its names reach on it, made by the
    // first range edit of the sheet that walks them, and kept with the lists.
    std::vector<std::shared_ptr<TSheetNameReach>> NameReaches;
    // Sheets holding a cell formula whose references this system cannot
    // read: every edit of a sheet some extern sheet names looks at them.
    std::vector<int32_t> UnreadableCellSheets;
    // Every list names every sheet and name: the walk over the whole book
    // that the lists spare, kept for comparison.
    bool EveryHolder = false;
    // Sheets holding a drawing or kept records (objects and their link
    // texts), and sheets holding charts, whatever they name.
    std::vector<int32_t> ObjectSheets, ChartSheets;
    // By sheet: the other sheets whose object links (3D link formulas, kept
    // link texts by the sheet name they spell) or chart series may name it.
    // A drawing that does not read counts as naming every sheet.
    std::vector<std::vector<int32_t>> ObjectLinkSheets, ChartLinkSheets;
    // Sheets holding charts an edit of the sheet itself may reach without
    // naming it (a reference without a sheet, a master cell, a token this
    // system cannot read); an edit of a sheet holding only charts that name
    // other sheets looks at none of them.
    std::vector<int32_t> OwnChartSheets;

    // What the lists were read against.
    const void* Sheets = nullptr;
    const TFormulaBook* NameBook = nullptr;
    uint64_t SheetsAt = 0, CellsAt = 0, HoldersAt = 0, NamesAt = 0, SheetNamesAt = 0;
    size_t NameCount = 0;
    int32_t SheetCount = 0, ExternCount = 0;
    bool Stands(const TXlsFile& xls, const TFormulaBook* names) const;
    // The changes a range edit of one sheet made leave the lists good: it
    // moves, copies and removes formulas within one sheet and rewrites
    // references without changing the sheets they name.
    void KeepAfterRangeEdit(const TXlsFile& xls, const TFormulaBook* names);
    // An edit of one sheet's objects (0-based) changed no other holder: its
    // entries are read again, and the lists stand for the holders now.
    void FollowObjectEdit(TXlsFile& xls, int32_t sheet);
    // Edits of objects running inside one another: the outermost follows.
    int32_t ObjectEditDepth = 0;
};

// The holders by sheet, read again unless they stand; names: the book whose
// names a range edit follows (nil: no names).
const TSheetReferenceHolders& SheetReferenceHolders(TXlsFile& xls, const TFormulaBook* names);
// Makes the next question read every holder again; with everyHolder, the
// lists name every sheet and name from then on.
void ForgetSheetReferenceHolders(TXlsFile& xls, bool everyHolder = false);
// How many times the holders were read from the whole book.
uint64_t SheetReferenceHolderReadings();

// An edit of the active sheet's objects alone (objects added, linked or
// deleted, their formulas set): holders that stood before it stand after
// it, the sheet's own object entries read again, so that a range edit of
// another sheet after each such edit reads no other holder. An edit ended
// by an error, or one that changed other holders too, leaves them to be
// read again.
class TObjectHoldersFollow {
public:
    explicit TObjectHoldersFollow(TXlsFile& xls);
    ~TObjectHoldersFollow();
    TObjectHoldersFollow(const TObjectHoldersFollow&) = delete;
    TObjectHoldersFollow& operator=(const TObjectHoldersFollow&) = delete;

private:
    TXlsFile& xls_;
    std::shared_ptr<TSheetReferenceHolders> holders_;
    const void* sheet_ = nullptr;
    int32_t sheetIndex_ = 0;
    int32_t externsBefore_ = 0;
    uint64_t holdersBefore_ = 0;
    int errors_ = 0;
};

// After a range edit of one sheet (1-based) whose cell list has moved its
// own formulas: the formulas of the other sheets (0-based, as the holders
// list them) follow the edit through their 3D references to it.
void ArrangeOtherSheetsFormulas(TXlsFile& xls, int32_t sheet, const std::vector<int32_t>& otherSheets,
                                const TRangeEdit& edit);
// The same over every other sheet of the book.
void ArrangeOtherSheetsFormulas(TXlsFile& xls, int32_t sheet, const TRangeEdit& edit);

} // namespace zv
