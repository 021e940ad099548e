/*
 * Finds out which stored names of a workbook are referred to by its formulas, and rewrites formula
 * texts when names move. Parsed formulas give a name's position directly, while formulas kept as
 * text are cut into words and looked up by sheet, then workbook; both paths end in Mark. The
 * positions found can also be recorded per sheet and per name formula and kept in the formula
 * book, stamped with change counters. Deleting or copying sheets then adjusts these counts instead
 * of reading the whole workbook. Kept sets hold only while their counters stand, so counters for
 * holders are taken before a reading. The last part remembers which sheets hold rewritable texts
 * and edits them in place.
 */
#include "workbook/NameUsage.h"

#include <algorithm>
#include <atomic>

#include "core/DefinedNameSyntax.h"
#include "core/StringComparer.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawingmodel/chart/ChartRecords.h"
#include "drawingmodel/chart/ChartTree.h"
#include "formulas/Biff8FormulaReader.h"
#include "formulas/DvFormulas.h"
#include "formulas/FoldedTextIndex.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaRecord.h"
#include "formulas/FunctionCache.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/ParsedTokens.h"
#include "formulas/WorkbookNames.h"
#include "model/CellFormulaChanges.h"
#include "model/CellList.h"
#include "model/FormulaHolderChanges.h"
#include "model/ConditionalFormatDXF.h"
#include "model/DataValidation.h"
#include "model/RecordList.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/XlsxChartSpace.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxSheetObjects.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// Characters from 0x80 up all count, so letters outside ASCII and both halves of a surrogate pair
// stay inside one word. Signs such as '$', ':' and '!' end a word: "A1:B2" gives two.
bool IsWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'.' || c == u'\\' || c == u'?' || c >= 0x80;
}

// Past a run delimited by quote (a doubled quote stands for itself); its
// text in inner when given.
size_t SkipQuoted(std::u16string_view text, size_t i, char16_t quote, std::u16string* inner)
{
    // The index comes in on the opening quote, hence the first increment. For 'It''s'!X the inner
    // text becomes It's and the result is 7, the index of the '!'.
    for (++i; i < text.size(); ++i) {
        if (text[i] != quote) {
            if (inner)
                inner->push_back(text[i]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == quote) {
            if (inner)
                inner->push_back(quote);
            ++i;
            continue;
        }
        return i + 1;
    }
    // A quote without its end takes the rest of the text, so the caller's loop stops instead of
    // reading half a string as words.
    return text.size();
}

// Brackets nest in structured references: in Table1[[#All],[Net]] the depth goes 1, 2, 1, 2, 1, 0
// and the whole run is passed at once. The index comes in on the opening bracket; an unclosed run
// reaches to the end of the text.
size_t SkipBrackets(std::u16string_view text, size_t i)
{
    int32_t depth = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == u'[')
            ++depth;
        else if (text[i] == u']' && --depth == 0)
            return i + 1;
    }
    return text.size();
}

// Each word of formula text that can name a defined name, with the sheet
// prefix written before it and where both stand ([start, end)): strings,
// function calls, structured references and names of other books are no
// such words. One pass.
template <class F>
void ForEachNameWord(std::u16string_view text, F&& visit)
{
    // The prefix and the external flag are carried from one turn of the loop to the next by the
    // branches that continue, and cleared at the bottom by the others. In 'My Sheet'!Rate*2 the
    // quoted run sets the prefix with start 0, then Rate is visited with the range [0, 15), and
    // '*' clears the prefix. The 2 is visited as well: numbers and cell addresses are words here,
    // and the visitor has to find no name for them.
    std::u16string prefix;
    bool hasPrefix = false, external = false;
    size_t prefixStart = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (c == u'\'') {
            const size_t start = i;
            std::u16string quoted;
            i = SkipQuoted(text, i, u'\'', &quoted);
            if (i < text.size() && text[i] == u'!') {
                // A bracket inside the quotes, as in '[Book.xlsx]Data'!Rate, puts the sheet in
                // another book, so the word that follows is not visited.
                external = quoted.find(u'[') != std::u16string::npos;
                prefix = std::move(quoted);
                hasPrefix = true;
                prefixStart = start;
                ++i;
            }
            continue;
        }
        if (c == u'[') {
            // "[1]Sheet1!Name", "Table1[Column]": neither names a name here.
            i = SkipBrackets(text, i);
            // The flag lasts through a sheet prefix: in [1]Sheet1!Name both the bracket and
            // Sheet1! continue the loop, so Name is still external. In Table1[Net]+Rate the '+'
            // clears it and Rate is visited.
            external = true;
            continue;
        }
        if (c == u'"') {
            i = SkipQuoted(text, i, u'"', nullptr);
        } else if (IsWordChar(c)) {
            const size_t start = i;
            while (i < text.size() && IsWordChar(text[i]))
                ++i;
            const std::u16string_view word = text.substr(start, i - start);
            if (i < text.size() && text[i] == u'!') {
                prefix = word;
                hasPrefix = true;
                prefixStart = start;
                ++i;
                continue;
            }
            // A word before '(' is a function and one before '[' a table. The range handed over
            // starts at the sheet prefix when there is one, so a rewrite replaces prefix and name
            // together.
            if (!external && (i >= text.size() || (text[i] != u'(' && text[i] != u'[')))
                visit(hasPrefix ? std::u16string_view(prefix) : std::u16string_view(), word,
                      hasPrefix ? prefixStart : start, i);
        } else {
            ++i;
        }
        // A prefix belongs only to the word directly after its '!'. In Sheet1!$A$1 the '$' already
        // drops it, so A is visited without a sheet.
        prefix.clear();
        hasPrefix = external = false;
    }
}

// The text with each qualified word of a moved name replaced by the name's
// new text; unchanged when it names none.
bool RewriteMovedNames(std::u16string& text, const std::vector<TMovedName>& moved)
{
    // The result is built beside the text, because the walk still reads views of the text. With
    // the name Rate of sheet Tax becoming Tax_Rate, 2*Tax!Rate+1 matches at [2, 10): "2*" is
    // copied, the new text added, and the tail "+1" follows after the walk, giving 2*Tax_Rate+1.
    std::u16string result;
    size_t copied = 0;
    ForEachNameWord(text, [&](std::u16string_view prefix, std::u16string_view word, size_t start, size_t end) {
        // An unqualified word is left alone; only a word that spells the sheet of the moved name
        // is rewritten.
        if (prefix.empty())
            return;
        for (const TMovedName& name : moved)
            if (GetOrdinalIgnoreCaseComparer().Equals(prefix, name.Sheet) &&
                GetOrdinalIgnoreCaseComparer().Equals(word, name.OldText)) {
                result.append(text, copied, start - copied);
                result += name.NewText;
                copied = end;
                return;
            }
    });
    // A replaced range ends at least one character into the text, so 0 can only mean that nothing
    // matched, and the text stays untouched.
    if (copied == 0)
        return false;
    result.append(text, copied, std::u16string::npos);
    text = std::move(result);
    return true;
}

} // namespace

// book_ is null when the names come from something other than a formula book. Text lookups then
// need the index EnsureTextIndex builds, and Mark follows no joined slots.
TNameUsage::TNameUsage(const TXlsFile& file, const IWorkbookNames& names)
    : file_(file), names_(names), book_(dynamic_cast<const TFormulaBook*>(&names))
{
}
TNameUsage::~TNameUsage() = default;

// Takes a stored position, not an index among the listed names. The answer joins this object's own
// marks with the two kept sets ScanHoldersOutsideNames may have attached.
bool TNameUsage::IsUsed(int32_t position) const
{
    if (position < 0)
        return false;
    const auto at = static_cast<size_t>(position);
    // The sets grow only as far as the highest position marked, so a position past the end counts
    // as unused.
    const auto flags = [at](const std::vector<bool>* uses) { return uses && at < uses->size() && (*uses)[at]; };
    return flags(&used_) || flags(keptCells_) || flags(keptHolders_);
}

// Leaves out the sheets from skipFirst to skipFirst + skipCount - 1 together with the names local
// to them. exceptNames holds stored positions and must be sorted ascending, since ScanNames
// searches it by halving.
void TNameUsage::ScanWorkbook(int32_t skipFirst, int32_t skipCount, const std::vector<int32_t>& exceptNames)
{
    const TSheetList& sheets = *file_.Workbook().Sheets;
    for (int32_t s = 0; s < sheets.Count(); ++s)
        if (s < skipFirst || s >= skipFirst + skipCount)
            ScanSheet(s);
    ScanPivotCaches();
    ScanNames(skipFirst, skipCount, exceptNames);
}

// Reads what refers to names apart from the formulas of names themselves. With kept references,
// cells and the other holders are two sets with a counter each, so an edit to cell formulas does
// not cause drawings and charts to be read again. This object then points into kept, which must
// outlive its IsUsed calls.
void TNameUsage::ScanHoldersOutsideNames(TFormulaBook::TNameReferences* kept)
{
    const TSheetList& sheets = *file_.Workbook().Sheets;
    if (!kept) {
        for (int32_t s = 0; s < sheets.Count(); ++s)
            ScanSheet(s);
        ScanPivotCaches();
        return;
    }
    if (!kept->HasHolderUses || kept->HoldersAt != FormulaHolderChanges()) {
        // Counted before the reading: a holder the reading itself makes
        // (a drawing read at the first question) costs one more reading.
        const uint64_t at = FormulaHolderChanges();
        // A separate object does the reading, so the kept set holds the uses by these holders
        // alone and none of the marks already made here.
        TNameUsage holders(file_, names_);
        for (int32_t s = 0; s < sheets.Count(); ++s)
            holders.ScanSheet(s, false);
        holders.ScanPivotCaches();
        kept->HolderUses = std::move(holders.used_);
        kept->HoldersAt = at;
        kept->HasHolderUses = true;
    }
    keptHolders_ = &kept->HolderUses;
    if (!kept->HasCellUses || kept->CellsAt != CellFormulaChanges()) {
        TNameUsage cells(file_, names_);
        for (int32_t s = 0; s < sheets.Count(); ++s)
            cells.ScanCells(*sheets.GetSheet(s));
        kept->CellUses = std::move(cells.used_);
        kept->CellsAt = CellFormulaChanges();
        kept->HasCellUses = true;
    }
    // Asked through IsUsed, not copied: a deletion asks for one name.
    keptCells_ = &kept->CellUses;
}

// Builds, once per state of the book's names, the list of positions each name formula uses and how
// often each position is used. Repeats are kept: if the formula at position 0 uses position 1
// twice, Of[0] is {1, 1} and Count[1] is 2. The result belongs to the book.
const TFormulaBook::TNameReferences& TNameUsage::NameReferences(const TXlsFile& file, TFormulaBook& book)
{
    if (const TFormulaBook::TNameReferences* kept = book.KeptNameReferences())
        return *kept;
    TFormulaBook::TNameReferences references;
    // Both lists go by stored position while the loop goes by listed index, so slots that are not
    // listed keep an empty list. The size is settled before recording_ points into it; a later
    // resize would move the lists away from under that pointer.
    references.Of.resize(book.Names().size());
    TNameUsage usage(file, book);
    for (int32_t i = 0; i < book.DefinedNameCount(); ++i) {
        const int32_t position = book.DefinedNamePosition(i);
        usage.recording_ = &references.Of[static_cast<size_t>(position)];
        if (const TParsedTokenList* formula = book.Names()[static_cast<size_t>(position)].Formula.get())
            usage.ScanTokens(*formula);
    }
    // Tokens may name positions beyond the book's names, which Mark accepts up to its limit, so
    // the counts are widened before they are added up.
    references.Count.resize(book.Names().size(), 0);
    for (const std::vector<int32_t>& uses : references.Of)
        for (const int32_t named : uses)
            if (static_cast<size_t>(named) >= references.Count.size())
                references.Count.resize(static_cast<size_t>(named) + 1, 0);
    for (const std::vector<int32_t>& uses : references.Of)
        for (const int32_t named : uses)
            ++references.Count[static_cast<size_t>(named)];
    book.KeepNameReferences(std::move(references));
    return *book.KeptNameReferences();
}

namespace {

// The uses by sheet hold only while neither counter has moved since they were stamped. A null
// argument, for a book that keeps nothing, answers false.
bool SheetUsesStand(const TFormulaBook::TNameReferences* refs)
{
    return refs && refs->HasSheetUses && refs->SheetUsesCellsAt == CellFormulaChanges() &&
           refs->SheetUsesHoldersAt == FormulaHolderChanges();
}

// Each entry counts, repeats included: {3, 3, 5} with step 1 adds 2 at position 3 and 1 at
// position 5. Taking a list out with -1 therefore undoes exactly what adding it did, provided it
// is the same list.
void CountSheetUses(std::vector<int32_t>& counts, const std::vector<int32_t>& uses, int32_t step)
{
    for (const int32_t position : uses) {
        if (static_cast<size_t>(position) >= counts.size())
            counts.resize(static_cast<size_t>(position) + 1, 0);
        counts[static_cast<size_t>(position)] += step;
    }
}

} // namespace

// Tells which names local to the sheets about to go are still used from elsewhere. It takes the
// uses by all sheets and all name formulas and subtracts those that go with the sheets: a name
// counted 3 times in sheets and once in name formulas, with all 3 on the deleted sheet, keeps 1
// and is used. The result goes by stored position; kept reports whether the uses by sheet stand,
// for SheetsDeleted later.
std::vector<bool> TNameUsage::UsedOutsideSheets(const TXlsFile& file, TFormulaBook& book, int32_t first,
                                                int32_t count, bool& kept)
{
    kept = SheetUsesStand(book.KeptNameReferences());
    // Only the deleted sheets' own names are asked about (1-based scopes),
    // found through the book's names by scope, not a walk over every name.
    std::vector<int32_t> ofScopes;
    // Scopes are one above sheet indexes: deleting two sheets from index 2 asks for scopes 3 and
    // 4. Scope 0, the workbook's, is left out.
    for (int32_t scope = first + 1; scope <= first + count; ++scope) {
        const std::vector<int32_t> names = book.NamesOfScope(scope);
        ofScopes.insert(ofScopes.end(), names.begin(), names.end());
    }
    std::sort(ofScopes.begin(), ofScopes.end());
    ofScopes.erase(std::unique(ofScopes.begin(), ofScopes.end()), ofScopes.end());
    // From a stored position to its place among the candidates, so uses of names nobody asked
    // about are passed over after one lookup.
    std::unordered_map<int32_t, int32_t> asked;
    std::vector<int32_t> candidates;
    for (const int32_t i : ofScopes) {
        const TFormulaBook::TName& name = book.Names()[static_cast<size_t>(i)];
        if (!name.Deleted && !name.Implicit && name.Sheet > first && name.Sheet <= first + count) {
            asked.emplace(i, static_cast<int32_t>(candidates.size()));
            candidates.push_back(i);
        }
    }
    // An empty result means no position is in use; with no names to ask about, nothing is read.
    if (candidates.empty())
        return {};
    const TSheetList& sheets = *file.Workbook().Sheets;
    // Called for its effect: the book must hold its name references before the uses by sheet can
    // be stored in them below.
    NameReferences(file, book);
    if (!kept) {
        // Counted before the reading, as in ScanHoldersOutsideNames.
        const uint64_t holdersAt = FormulaHolderChanges();
        // Keyed by the address of the sheet and not its index, since indexes shift when sheets are
        // inserted or deleted.
        std::unordered_map<const void*, std::vector<int32_t>> bySheet;
        std::vector<int32_t> counts;
        TFormulaBook::TNameReferences::TSheetsSpelling spelling;
        // One reader for all: the names by text are indexed once.
        TNameUsage usage(file, book);
        for (int32_t s = 0; s < sheets.Count(); ++s) {
            std::vector<int32_t> uses = usage.ReadSheetUses(s, spelling);
            CountSheetUses(counts, uses, 1);
            bySheet[sheets.GetSheet(s)] = std::move(uses);
        }
        // A reading that changed the names leaves nothing to keep them in.
        TFormulaBook::TNameReferences* refs = book.KeptNameReferences();
        // Without a place to keep the counts, one plain scan that skips the sheets answers this
        // call, and kept stays false.
        if (!refs) {
            TNameUsage whole(file, book);
            whole.ScanWorkbook(first, count);
            return whole.Used();
        }
        refs->SheetUses = std::move(bySheet);
        refs->SheetUseCount = std::move(counts);
        refs->SheetsSpellingUnknown = std::move(spelling);
        refs->SheetUsesCellsAt = CellFormulaChanges();
        refs->SheetUsesHoldersAt = holdersAt;
        refs->HasSheetUses = true;
        // This may still come out false: a holder made during the reading moves the counter past
        // holdersAt. The counts serve this call all the same, and the next one reads again.
        kept = SheetUsesStand(refs);
    }
    const TFormulaBook::TNameReferences& refs = *book.KeptNameReferences();
    std::vector<int64_t> uses(candidates.size(), 0);
    const auto count_ = [&](const std::vector<int32_t>& list, int64_t step) {
        for (const int32_t position : list)
            if (const auto found = asked.find(position); found != asked.end())
                uses[static_cast<size_t>(found->second)] += step;
    };
    // Every sheet's, less the deleted ones'.
    for (size_t c = 0; c < candidates.size(); ++c) {
        const auto at = static_cast<size_t>(candidates[c]);
        if (at < refs.SheetUseCount.size())
            uses[c] += refs.SheetUseCount[at];
        if (at < refs.Count.size())
            uses[c] += refs.Count[at];
    }
    // The lists recorded for these sheets are the very ones that were added to the totals, so what
    // remains are uses by other sheets.
    for (int32_t s = first; s < first + count && s < sheets.Count(); ++s)
        if (const auto found = refs.SheetUses.find(sheets.GetSheet(s)); found != refs.SheetUses.end())
            count_(found->second, -1);
    // Every name formula's, less those of the deleted sheets' names.
    for (const int32_t i : ofScopes) {
        // Goes over all names of the scopes, also those that were no candidates, because the
        // formula of a name leaves with its sheet whether or not the name was asked about.
        const int32_t scope = book.Names()[static_cast<size_t>(i)].Sheet;
        if (static_cast<size_t>(i) < refs.Of.size() && scope > first && scope <= first + count)
            count_(refs.Of[static_cast<size_t>(i)], -1);
    }
    // Pivot sources belong to the workbook and are in none of the counts, so they are read on each
    // call and one use there is enough.
    TNameUsage pivots(file, book);
    pivots.ScanPivotCaches();
    std::vector<bool> used(book.Names().size(), false);
    for (size_t c = 0; c < candidates.size(); ++c)
        used[static_cast<size_t>(candidates[c])] = uses[c] > 0 || pivots.IsUsed(candidates[c]);
    return used;
}

// Carries the kept uses over a deletion that has been done. The freed pointers serve only as keys
// and are not read through. When kept is false, only the uses by sheet are given up; the rest of
// the references stay.
void TNameUsage::SheetsDeleted(const TXlsFile& file, TFormulaBook& book, const std::vector<const TSheet*>& freed,
                               const std::vector<int32_t>& rewritten, bool kept, const std::vector<int32_t>& renamed)
{
    TFormulaBook::TNameReferences* refs = book.KeptNameReferences();
    if (!refs)
        return;
    if (!kept || !refs->HasSheetUses) {
        refs->HasSheetUses = false;
        return;
    }
    // The counts go down before the entry is erased, as the entry is the only record of what to
    // subtract. An entry left behind could be taken for that of a new sheet at the same address.
    for (const TSheet* sheet : freed)
        if (const auto found = refs->SheetUses.find(sheet); found != refs->SheetUses.end()) {
            CountSheetUses(refs->SheetUseCount, found->second, -1);
            refs->SheetUses.erase(found);
        }
    // A rewritten rule text spells "#REF!" where it spelled a deleted sheet:
    // it finds no more the names it found through that sheet (names of the
    // deleted sheets, which no text left uses, and workbook names, which are
    // never asked about), and finds another sheet's names only when a sheet
    // is called REF. Only then are the rewritten sheets read again.
    const TSheetList& sheets = *file.Workbook().Sheets;
    const uint64_t holdersAt = FormulaHolderChanges();
    std::vector<std::pair<const TSheet*, std::vector<int32_t>>> reread;
    const bool readAgain = file.Workbook().Globals->BoundSheets.IndexOf(u"REF") >= 0;
    std::vector<int32_t> toRead = renamed;
    if (readAgain)
        toRead.insert(toRead.end(), rewritten.begin(), rewritten.end());
    // A sheet both renamed and rewritten is read once.
    std::sort(toRead.begin(), toRead.end());
    toRead.erase(std::unique(toRead.begin(), toRead.end()), toRead.end());
    TNameUsage usage(file, book);
    TFormulaBook::TNameReferences::TSheetsSpelling spelling;
    for (const int32_t s : toRead) {
        if (s < 0 || s >= sheets.Count())
            continue;
        // The new lists are set aside first and applied after the loop: a reading can make the
        // book drop its references, which is why refs is fetched again below.
        std::vector<int32_t> uses = usage.ReadSheetUses(s, spelling);
        reread.emplace_back(sheets.GetSheet(s), std::move(uses));
    }
    refs = book.KeptNameReferences();
    if (!refs || !refs->HasSheetUses)
        return;
    for (auto& [prefix, spellers] : spelling) {
        std::vector<const void*>& listed = refs->SheetsSpellingUnknown[prefix];
        listed.insert(listed.end(), spellers.begin(), spellers.end());
    }
    for (auto& [sheet, uses] : reread) {
        // A sheet without an entry gets an empty one here, so the subtraction does nothing and
        // only the new uses are added.
        std::vector<int32_t>& slot = refs->SheetUses[sheet];
        CountSheetUses(refs->SheetUseCount, slot, -1);
        slot = std::move(uses);
        CountSheetUses(refs->SheetUseCount, slot, 1);
    }
    // Stamped anew, so that changes counted during the deletion do not make the uses stale. The
    // holder stamp dates from before the rereading: holders made by it do.
    refs->SheetUsesCellsAt = CellFormulaChanges();
    refs->SheetUsesHoldersAt = holdersAt;
}

namespace {

// A running tally for the whole process. Relaxed order is enough because no other data depends on
// it.
std::atomic<int64_t> sheetsReadForUses{0};

} // namespace

int64_t TNameUsage::SheetsReadForUses() { return sheetsReadForUses.load(std::memory_order_relaxed); }

// Records the uses of one sheet by pointing recording_ at a local list while ScanSheet runs. Each
// use is one entry, as the counts need. The marks in used_ still pile up over all sheets read with
// the same object, so callers go by the returned list alone.
std::vector<int32_t> TNameUsage::ReadSheetUses(int32_t sheet,
                                               TFormulaBook::TNameReferences::TSheetsSpelling& spelling)
{
    sheetsReadForUses.fetch_add(1, std::memory_order_relaxed);
    std::vector<int32_t> uses;
    std::vector<std::u16string> unknown;
    recording_ = &uses;
    unknownPrefixes_ = &unknown;
    ScanSheet(sheet);
    // Both pointers refer to locals of this call and must be cleared before it returns, or a later
    // scan would write through them.
    recording_ = nullptr;
    unknownPrefixes_ = nullptr;
    // A sheet that spells the same missing sheet many times is listed once under that prefix.
    std::sort(unknown.begin(), unknown.end());
    unknown.erase(std::unique(unknown.begin(), unknown.end()), unknown.end());
    const void* key = file_.Workbook().Sheets->GetSheet(sheet);
    for (std::u16string& prefix : unknown)
        spelling[std::move(prefix)].push_back(key);
    return uses;
}

// Moves the references out of the book before sheets are copied, so that what copying does to the
// names cannot discard them. SheetsCopied puts them back. Null when the uses by sheet are already
// out of date: there is nothing worth saving then.
std::unique_ptr<TFormulaBook::TNameReferences> TNameUsage::BeforeSheetCopies(TFormulaBook& book)
{
    return SheetUsesStand(book.KeptNameReferences()) ? book.TakeNameReferences() : nullptr;
}

// Extends the references taken by BeforeSheetCopies with the copies and hands them back. The
// copies stand at indexes at to at + count - 1, and the names added for them start at namesBefore.
// Each early return lets the references go, which costs a full reading at the next question but
// cannot give a wrong count.
void TNameUsage::SheetsCopied(const TXlsFile& file, TFormulaBook& book,
                              std::unique_ptr<TFormulaBook::TNameReferences> kept, size_t namesBefore, int32_t at,
                              int32_t count)
{
    // Readings made since are the book's own.
    if (!kept || book.KeptNameReferences())
        return;
    const std::vector<TFormulaBook::TName>& names = book.Names();
    const TSheetList& sheets = *file.Workbook().Sheets;
    if (names.size() < namesBefore || kept->Of.size() != namesBefore || count <= 0 || at < 0 ||
        at + count > sheets.Count())
        return;
    // Only names of the copies were added: the others' formulas stand, and
    // what a holder found by position or through another sheet stays.
    for (size_t p = namesBefore; p < names.size(); ++p)
        if (names[p].Sheet <= at || names[p].Sheet > at + count)
            return;
    // Counted before the reading, as in ScanHoldersOutsideNames.
    const uint64_t holdersAt = FormulaHolderChanges();
    TNameUsage usage(file, book);
    // Resized before recording_ points into it, since growing the vector later would move its
    // lists.
    kept->Of.resize(names.size());
    for (size_t p = namesBefore; p < names.size(); ++p) {
        usage.recording_ = &kept->Of[p];
        if (const TParsedTokenList* formula = names[p].Formula.get())
            usage.ScanTokens(*formula);
        usage.recording_ = nullptr;
        CountSheetUses(kept->Count, kept->Of[p], 1);
    }
    if (kept->Count.size() < names.size())
        kept->Count.resize(names.size(), 0);
    // The copies, and the sheets whose texts spelled a copy's name before
    // the copy had it (those the uses by sheet hold are alive).
    std::vector<int32_t> toRead;
    for (int32_t s = at; s < at + count; ++s) {
        toRead.push_back(s);
        // Say a text on sheet Main spelled Copy!Rate while no sheet was called Copy. MarkWord
        // noted the folded prefix then; now that a copy has that name, Main must be read again for
        // the use to count.
        const auto found = kept->SheetsSpellingUnknown.find(FoldText(file.Workbook().Globals->GetSheetName(s)));
        if (found == kept->SheetsSpellingUnknown.end())
            continue;
        for (const void* sheet : found->second)
            if (kept->SheetUses.contains(sheet))
                if (const int32_t index = sheets.IndexOf(static_cast<const TSheet*>(sheet)); index >= 0)
                    toRead.push_back(index);
    }
    std::sort(toRead.begin(), toRead.end());
    toRead.erase(std::unique(toRead.begin(), toRead.end()), toRead.end());
    TFormulaBook::TNameReferences::TSheetsSpelling spelling;
    for (const int32_t s : toRead) {
        std::vector<int32_t> uses = usage.ReadSheetUses(s, spelling);
        std::vector<int32_t>& slot = kept->SheetUses[sheets.GetSheet(s)];
        CountSheetUses(kept->SheetUseCount, slot, -1);
        slot = std::move(uses);
        CountSheetUses(kept->SheetUseCount, slot, 1);
    }
    // The reading may have changed the names (nothing is kept then).
    if (book.KeptNameReferences() || book.Names().size() != kept->Of.size())
        return;
    for (auto& [prefix, spellers] : spelling) {
        std::vector<const void*>& listed = kept->SheetsSpellingUnknown[prefix];
        listed.insert(listed.end(), spellers.begin(), spellers.end());
    }
    // The two sets for cells and other holders were made without the copies, so they are given up;
    // the uses by sheet now include them.
    kept->HasCellUses = kept->HasHolderUses = false;
    kept->SheetUsesCellsAt = CellFormulaChanges();
    kept->SheetUsesHoldersAt = holdersAt;
    book.PutNameReferences(std::move(kept));
}

// Pivot caches name their sources by text and belong to no sheet, so a source without a sheet is
// looked up among the workbook names only, by passing -1.
void TNameUsage::ScanPivotCaches()
{
    // A source named with its sheet reads that sheet's local name first; a
    // sheet no longer there, the workbook's name.
    const TWorkbookGlobals& globals = *file_.Workbook().Globals;
    const auto scan = [this, &globals](const TWorksheetSource& source) {
        if (source.Name.empty())
            return;
        // MarkWord uses the index without checking that it is there, so this has to come first.
        EnsureTextIndex();
        // MarkWord drops a word whose prefix is no sheet. An empty prefix is passed instead, so
        // that the workbook's name is still found.
        const bool sheetThere = !source.Sheet.empty() && globals.BoundSheets.IndexOf(source.Sheet) >= 0;
        MarkWord(sheetThere ? std::u16string_view(source.Sheet) : std::u16string_view(), source.Name, -1);
    };
    const TXlsxPivotCacheList* lists[] = {&globals.PivotCaches, globals.PivotCachesX14.get(),
                                          globals.PivotCachesX15.get()};
    for (const TXlsxPivotCacheList* caches : lists)
        for (int32_t i = 0; caches && i < caches->Count(); ++i)
            for (const TXlsxPivotRecord& r : caches->GetItem(i).Records) {
                if (!r.Source)
                    continue;
                if (r.Source->Worksheet)
                    scan(*r.Source->Worksheet);
                if (r.Source->Consolidation)
                    for (const TRangeSet& set : r.Source->Consolidation->RangeSets)
                        scan(set.Source);
            }
}

// With cells false the cell formulas are left out, for the set that is kept apart from them. The
// index is also the scope in which unqualified words of the sheet's texts are looked up first.
void TNameUsage::ScanSheet(int32_t index, bool cells)
{
    const TSheet& sheet = *file_.Workbook().Sheets->GetSheet(index);
    if (cells)
        ScanCells(sheet);
    ScanValidations(sheet);
    ScanConditionalFormats(sheet, index);
    ScanTables(sheet, index);
    ScanObjects(sheet, index);
    ScanCharts(sheet, index);
}

void TNameUsage::ScanCells(const TSheet& sheet)
{
    if (!sheet.Cells)
        return;
    // An array formula keeps its tokens in a record of its own, so both that and the tokens of the
    // cell are read.
    sheet.Cells->FormulaCache().ForEachToRead([this](int32_t, int32_t, const TBaseRowColRecord& record) {
        const auto* formula = dynamic_cast<const TFormulaRecord*>(&record);
        if (!formula)
            return;
        ScanTokens(formula->GetTokens());
        if (formula->Array && formula->Array->Tokens)
            ScanTokens(*formula->Array->Tokens);
    });
}

void TNameUsage::ScanValidations(const TSheet& sheet)
{
    if (!sheet.DataValidations)
        return;
    // Token positions mean something only in the book they were parsed against, so rules are
    // compared with the workbook's own book for texts.
    const TFormulaBook* own = dynamic_cast<const TFormulaBook*>(file_.Workbook().Globals->TextFormulaGlobals.get());
    const TDataValidationList& list = *sheet.DataValidations;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TDataValidation& entry = list.GetItem(i);
        for (const auto& formula : {entry.Formula1, entry.Formula2}) {
            const auto* tokens = dynamic_cast<const TDvTokenFormula*>(formula.get());
            // A rule parsed against a book of its own names other positions.
            if (tokens && (!tokens->Book() || tokens->Book() == own))
                ScanTokens(tokens->Tokens());
        }
    }
}

// These rules keep their formulas as text. The thresholds of colour scales, data bars and icon
// sets may hold formulas too and are read the same way as the two of the rule.
void TNameUsage::ScanConditionalFormats(const TSheet& sheet, int32_t index)
{
    if (!sheet.ConditionalFormats)
        return;
    const auto scanValues = [&](const TConditionalFormatValueListDXF& values) {
        for (int32_t v = 0; v < values.Count(); ++v)
            ScanText(values.GetItem(v).Formula, index);
    };
    const TConditionalFormatDXFList& formats = *sheet.ConditionalFormats;
    for (int32_t i = 0; i < formats.Count(); ++i)
        for (const TConditionalFormatRuleDXF& rule : formats.GetItem(i).Rules) {
            ScanText(rule.Formula1, index);
            ScanText(rule.Formula2, index);
            if (rule.ColorScale)
                scanValues(rule.ColorScale->Values);
            if (rule.DataBar)
                scanValues(rule.DataBar->Values);
            if (rule.IconSet)
                scanValues(rule.IconSet->Values);
        }
}

void TNameUsage::ScanTables(const TSheet& sheet, int32_t index)
{
    for (int32_t t = 0; t < sheet.XlsxTableList.Count(); ++t) {
        const TXlsxTable& table = sheet.XlsxTableList.GetItem(t);
        for (int32_t c = 0; c < table.ColumnCount(); ++c) {
            const TXlsxTableColumn& column = table.Column(c);
            // The text: the tokens of a table may point into the reader's book.
            for (const auto* formula : {column.CalculatedColumnFormula.get(), column.TotalsRowFormula.get()})
                if (formula)
                    ScanText(formula->Text, index);
        }
    }
}

void TNameUsage::ScanObjects(const TSheet& sheet, int32_t index)
{
    // Links, list ranges, macros and pictures of cells of the OBJ records.
    // A drawing that does not read holds no object that could name a name.
    const TEscherDrawingTree* tree = nullptr;
    try {
        // A sheet without a drawing is asked no more: nothing is read for it.
        if (file_.Drawings().MayHoldObjects(sheet))
            tree = &file_.Drawings().Tree(file_.Workbook(), sheet);
    } catch (const EZuraVezException&) {
    }
    // The tree stays null when the sheet holds no objects or its drawing fails to read; the
    // controls and links below are read in either case.
    if (tree && tree->Root())
        ForEachEscherRecord(*tree->Root(), [this](const TEscherRecord& record, int) {
            const auto* data = dynamic_cast<const TEscherClientDataRecord*>(&record);
            if (!data || data->ExpectedKind() != TClientType::Object)
                return;
            const auto* raw = dynamic_cast<const TRawClientData*>(data->ClientData.get());
            if (raw && raw->Obj())
                raw->Obj()->ForEachFormulaToRead([this](const TObjFormula& f) { ScanObjBytes(f.Tokens); });
        });
    // Open XML controls keep their links as written.
    for (int32_t i = 0; sheet.OtherRecords && i < sheet.OtherRecords->Count(); ++i) {
        const TBaseRecord* record = (*sheet.OtherRecords)[i];
        if (const auto* control = dynamic_cast<const TXlsxControlRecord*>(record)) {
            ScanText(control->LinkedCell, index);
            ScanText(control->InputRange, index);
        } else if (const auto* link = dynamic_cast<const TXlsxTextLinkRecord*>(record)) {
            ScanText(link->Formula, index);
        }
    }
}

void TNameUsage::ScanObjBytes(const std::vector<uint8_t>& tokens)
{
    if (tokens.empty())
        return;
    try {
        // The cache is handed to the settings by address, so it is declared here to last through
        // the conversion.
        TFunctionCache cache;
        TFormulaConvertBiff8ToInternal settings;
        settings.TableAsObject = true;
        settings.FunctionCache = &cache;
        const std::unique_ptr<TParsedTokenList> list =
            ConvertBiff8ToTokens(settings, nullptr, -1, -1, TByteSpan(tokens.data(), tokens.size()), 0, tokens.size());
        ScanTokens(*list);
    } catch (const Exception&) {
        // A formula that does not read names nothing.
    }
}

// Charts come from two places: those of the sheet's drawing, whose links are tokens, and Open XML
// chart records, whose formulas have a text and perhaps tokens. A failure in the first leaves the
// second to be read.
void TNameUsage::ScanCharts(const TSheet& sheet, int32_t index)
{
    std::vector<TWorkbookChartPtr> charts;
    try {
        charts = ListXlsCharts(file_, index);
    } catch (const EZuraVezException&) {
        // Charts of a drawing that does not read are none.
    }
    for (const TWorkbookChartPtr& chart : charts) {
        if (!chart->Def)
            continue;
        for (const TChartAIRecord* link : chart->Def->Cache().AIRecords)
            if (link->Tokens)
                ScanTokens(*link->Tokens);
    }
    const IFormulaGlobals* own = file_.Workbook().Globals->TextFormulaGlobals.get();
    for (int32_t i = 0; sheet.ChartDef && i < sheet.ChartDef->Count(); ++i) {
        const auto* record = dynamic_cast<const TXlsxChartRecord*>(sheet.ChartDef->GetItem(i));
        if (!record || !record->Space)
            continue;
        // Tokens parsed against another book would mark wrong positions, so the text is used
        // unless the chart shares the workbook's book.
        const bool ownBook = record->Space->Book && record->Space->Book.get() == own;
        for (const TXlsxChartFormula& formula : record->Space->Formulas) {
            if (ownBook && formula.Tokens)
                ScanTokens(*formula.Tokens);
            else
                ScanText(formula.Text, index);
        }
    }
}

// A name's formula counts as a use even if nothing uses that name. Workbook names have a negative
// sheet index, so skipping sheets from 0 up leaves them in; exceptNames is the way to leave them
// out.
void TNameUsage::ScanNames(int32_t skipFirst, int32_t skipCount, const std::vector<int32_t>& exceptNames)
{
    for (int32_t i = 0; i < names_.DefinedNameCount(); ++i) {
        const TDefinedNameView view = names_.DefinedNameAt(i);
        if ((view.SheetIndex >= skipFirst && view.SheetIndex < skipFirst + skipCount) ||
            std::binary_search(exceptNames.begin(), exceptNames.end(), names_.StoredNamePosition(i)))
            continue;
        ScanTokens(*view.Formula);
    }
}

void TNameUsage::ScanTokens(const TParsedTokenList& tokens)
{
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const TBaseParsedToken* token = tokens.GetToken(i);
        const auto* name = dynamic_cast<const TNameToken*>(token);
        if (!name)
            continue;
        // A NameX token may point to a name in another workbook or an add-in, whose index says
        // nothing about the names here.
        if (token->GetBaseId() == ptg::NameX && !IsOwnBook(token->GetExternSheet()))
            continue;
        // Name indexes in tokens start at 1: index 1 is position 0, and an index of 0 becomes -1,
        // which Mark ignores.
        Mark(name->NameIndex - 1);
    }
}

void TNameUsage::ScanText(std::u16string_view text, int32_t sheet)
{
    if (text.empty())
        return;
    EnsureTextIndex();
    ForEachNameWord(text, [&](std::u16string_view prefix, std::u16string_view word, size_t, size_t) {
        MarkWord(prefix, word, sheet);
    });
}

// Built at the first text that needs it and then left as it is, so names added later are not found
// through this object. texts_ and scopes_ run in step and go by listed index; MarkWord turns that
// into a stored position.
void TNameUsage::EnsureTextIndex()
{
    // A formula book finds names by text and scope itself.
    if (byText_ || book_)
        return;
    byText_ = std::make_unique<TFoldedTextIndex>();
    for (int32_t i = 0; i < names_.DefinedNameCount(); ++i) {
        const TDefinedNameView view = names_.DefinedNameAt(i);
        texts_.push_back(view.Name);
        scopes_.push_back(view.SheetIndex);
    }
    byText_->CatchUp(texts_.size(), [this](size_t i) -> std::u16string_view { return texts_[i]; });
}

// Looks a word up as a formula on the given sheet would: first the name local to that sheet, then
// the workbook's. A prefix replaces the sheet. On sheet index 1, Rate is tried in scope 2 and then
// in scope 0; with sheet -1 only scope 0 is tried. Words that are no names find nothing and mark
// nothing.
void TNameUsage::MarkWord(std::u16string_view prefix, std::u16string_view word, int32_t sheet)
{
    if (!prefix.empty()) {
        sheet = file_.Workbook().Globals->BoundSheets.IndexOf(prefix);
        if (sheet < 0) {
            // A sheet no sheet is now may be one a copy adds: its names
            // would then be used.
            if (unknownPrefixes_)
                unknownPrefixes_->push_back(FoldText(prefix));
            return;
        }
    }
    bool builtIn = false;
    // Built-in names are stored in an internal form, so the word as written in a formula is
    // converted before it is compared.
    const std::u16string stored = BuiltInNameToInternal(word, builtIn);
    if (book_) {
        // Through the book's index of names by text and scope, which stands
        // through the edits of the names: a reading costs its words alone.
        int32_t listed = book_->FirstDefinedNameOfScope(stored, sheet + 1);
        if (listed < 0 && sheet >= 0)
            listed = book_->FirstDefinedNameOfScope(stored, 0);
        if (listed >= 0)
            Mark(book_->DefinedNamePosition(listed));
        return;
    }
    const std::vector<int32_t>* found = byText_->Find(stored);
    if (!found)
        return;
    // The first name of the text local to each sheet, and the first
    // workbook name, read once per text: many sheets may each have one.
    auto [at, fresh] = scopesOfText_.try_emplace(found);
    // The list found in the index serves as the key, so repeated words of the same text share one
    // table of scopes instead of walking the list each time.
    TScopesOfText& scopes = at->second;
    if (fresh)
        for (const int32_t i : *found) {
            const int32_t scope = scopes_[static_cast<size_t>(i)];
            // An entry already there is kept, so among names with the same text and scope the
            // first listed one wins.
            scopes.FirstOfScope.try_emplace(scope, i);
            if (scope < 0 && scopes.FirstGlobal < 0)
                scopes.FirstGlobal = i;
        }
    const auto local = scopes.FirstOfScope.find(sheet);
    const int32_t listed = local != scopes.FirstOfScope.end() ? local->second : scopes.FirstGlobal;
    if (listed >= 0)
        Mark(names_.StoredNamePosition(listed));
}

// An index outside the table answers false, so a NameX token with a broken sheet reference marks
// nothing.
bool TNameUsage::IsOwnBook(int32_t externSheet) const
{
    if (externSheet < 0 || externSheet >= names_.ExternSheetCount())
        return false;
    const TExternSheetView entry = names_.ExternSheetAt(externSheet);
    return !entry.External && !entry.AddIn;
}

// Positions come from files: they are bounded by the 16-bit field that
// holds them.
void TNameUsage::Mark(int32_t position)
{
    constexpr int32_t MaxPosition = 0xFFFF;
    if (position < 0 || position > MaxPosition)
        return;
    if (static_cast<size_t>(position) >= used_.size())
        used_.resize(static_cast<size_t>(position) + 1, false);
    used_[static_cast<size_t>(position)] = true;
    // Unlike used_, which only says whether, the record gets one entry per use; CountSheetUses
    // relies on that.
    if (recording_)
        recording_->push_back(position);
    // An invented slot that a defined name joined is a use of that name.
    if (book_ && static_cast<size_t>(position) < book_->Names().size())
        if (const int32_t joined = book_->Names()[static_cast<size_t>(position)].SameAs; joined >= 0) {
            if (static_cast<size_t>(joined) >= used_.size())
                used_.resize(static_cast<size_t>(joined) + 1, false);
            used_[static_cast<size_t>(joined)] = true;
            if (recording_)
                recording_->push_back(joined);
        }
}

} // namespace zv

namespace zv {

bool RewriteMovedNameText(std::u16string& text, const std::vector<TMovedName>& moved)
{
    return RewriteMovedNames(text, moved);
}

// Which sheets hold texts that RenameMovedNames may have to edit, valid for one sheet list and one
// value of the holder counter. It is stored in the workbook's globals.
struct TSheetsHoldingNameTexts {
    const TSheetList* Sheets = nullptr;
    uint64_t HoldersAt = 0;
    std::vector<const TSheet*> Holding;
};

namespace {

std::atomic<int64_t> sheetsReadForNameTexts{0};

// Looks for the same kinds of text RenameMovedNames edits, except conditional formats, which that
// function takes only on request. One table is enough, even if none of its columns has a formula.
bool HoldsMovedNameTexts(const TSheet& sheet)
{
    sheetsReadForNameTexts.fetch_add(1);
    if (sheet.XlsxTableList.Count() > 0)
        return true;
    for (int32_t i = 0; sheet.OtherRecords && i < sheet.OtherRecords->Count(); ++i)
        if (const TBaseRecord* record = (*sheet.OtherRecords)[i];
            dynamic_cast<const TXlsxControlRecord*>(record) || dynamic_cast<const TXlsxTextLinkRecord*>(record))
            return true;
    return false;
}

} // namespace

// Gives the sheets worth passing to RenameMovedNames, in sheet order. When the remembered list was
// stamped with the caller's holdersAt, only the freed sheets are taken out and no sheet is read;
// otherwise all sheets are looked through again.
std::vector<TSheet*> SheetsHoldingNameTexts(TWorkbook& workbook, uint64_t holdersAt,
                                            const std::vector<const TSheet*>& freed)
{
    std::shared_ptr<TSheetsHoldingNameTexts>& kept = workbook.Globals->SheetsHoldingNameTexts;
    const TSheetList& sheets = *workbook.Sheets;
    if (kept && kept->Sheets == &sheets && kept->HoldersAt == holdersAt) {
        // The freed pointers are compared by address only, and go before the list is used to find
        // sheets.
        std::erase_if(kept->Holding, [&freed](const TSheet* sheet) {
            return std::find(freed.begin(), freed.end(), sheet) != freed.end();
        });
    } else {
        kept = std::make_shared<TSheetsHoldingNameTexts>();
        kept->Sheets = &sheets;
        for (int32_t i = 0; i < sheets.Count(); ++i)
            if (HoldsMovedNameTexts(*sheets.GetSheet(i)))
                kept->Holding.push_back(sheets.GetSheet(i));
    }
    kept->HoldersAt = holdersAt;
    std::vector<std::pair<int32_t, TSheet*>> ordered;
    // The list holds const pointers, so each sheet is found again by index, which gives both the
    // editable sheet and its place for sorting. A sheet no longer in the workbook is passed over.
    for (const TSheet* sheet : kept->Holding)
        if (const int32_t at = sheets.IndexOf(sheet); at >= 0)
            ordered.emplace_back(at, sheets.GetSheet(at));
    std::sort(ordered.begin(), ordered.end());
    std::vector<TSheet*> result;
    for (const auto& [at, sheet] : ordered)
        result.push_back(sheet);
    return result;
}

int64_t SheetsReadForNameTexts() { return sheetsReadForNameTexts.load(); }

// Brings the stamp up to the present without reading. Call it only when the holder changes since
// then left the same sheets holding texts; a list made for another sheet list is not touched.
void SheetsHoldingNameTextsStand(TWorkbook& workbook)
{
    if (const std::shared_ptr<TSheetsHoldingNameTexts>& kept = workbook.Globals->SheetsHoldingNameTexts;
        kept && kept->Sheets == workbook.Sheets.get())
        kept->HoldersAt = FormulaHolderChanges();
}

// Edits the name texts of one sheet and returns whether any of them changed. Conditional formats
// are included only when formats is true. A new kind of text has to be added here, in
// HoldsMovedNameTexts and in the scans of TNameUsage, or it would be counted but not renamed, or
// the reverse.
bool RenameMovedNames(TSheet& sheet, const std::vector<TMovedName>& moved, bool formats)
{
    if (moved.empty())
        return false;
    bool changed = false;
    const auto rewrite = [&moved, &changed](std::u16string& text) { changed |= RewriteMovedNames(text, moved); };
    if (formats && sheet.ConditionalFormats)
        for (int32_t i = 0; i < sheet.ConditionalFormats->Count(); ++i)
            for (TConditionalFormatRuleDXF& rule : sheet.ConditionalFormats->GetItem(i).Rules)
                rule.ForEachFormula(rewrite);
    for (int32_t t = 0; t < sheet.XlsxTableList.Count(); ++t) {
        TXlsxTable& table = sheet.XlsxTableList.EditItem(t);
        // The columns are taken out of the table for editing and put back below in the same order,
        // changed or not. Leaving one out would lose it, and another order would shift the
        // columns.
        std::vector<std::unique_ptr<TXlsxTableColumn>> columns = table.TakeColumns();
        for (auto& column : columns)
            for (auto* formula : {column->CalculatedColumnFormula.get(), column->TotalsRowFormula.get()})
                if (formula)
                    rewrite(formula->Text);
        for (auto& column : columns)
            table.AddColumn(std::move(column));
    }
    for (int32_t i = 0; sheet.OtherRecords && i < sheet.OtherRecords->Count(); ++i) {
        TBaseRecord* record = (*sheet.OtherRecords)[i];
        if (auto* control = dynamic_cast<TXlsxControlRecord*>(record)) {
            rewrite(control->LinkedCell);
            rewrite(control->InputRange);
        } else if (auto* link = dynamic_cast<TXlsxTextLinkRecord*>(record)) {
            rewrite(link->Formula);
        }
    }
    return changed;
}

} // namespace zv
