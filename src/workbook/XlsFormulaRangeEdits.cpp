/*
 * Keeps, for each sheet of a workbook, lists of the sheets and names whose formulas, validations,
 * rules, object links and chart links refer to it, so that an edit of a range can visit those
 * instead of walking the whole book. SheetReferenceHolders hands out the kept lists and reads them
 * again once their stamps no longer match the workbook. KeepAfterRangeEdit renews the stamps
 * without a reading, and TObjectHoldersFollow wraps an object edit and refreshes the entries of
 * that one sheet. ArrangeOtherSheetsFormulas carries a range edit into the cell formulas of other
 * sheets, with ExternSheetTest telling which extern sheets mean the edited one.
 */
#include "workbook/XlsFormulaRangeEdits.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "biff/RecordIds.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/ControlLinks.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawingmodel/chart/ChartRecords.h"
#include "drawingmodel/chart/ChartTree.h"
#include "formulas/DvFormulas.h"
#include "formulas/FoldedTextIndex.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaRecord.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/TokenArranger.h"
#include "formulas/WorkbookNames.h"
#include "core/ZuraVezException.h"
#include "model/CellFormulaChanges.h"
#include "model/CellList.h"
#include "model/ConditionalFormatDXF.h"
#include "model/DataValidation.h"
#include "model/FormulaHolderChanges.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/XlsxChartSpace.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxSheetObjects.h"
#include "workbook/ConditionalFormulaTexts.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"

namespace zv {

// The sheet is counted from 1 here, while OneLocalSheet answers from 0, hence the sheet - 1. The
// returned function keeps a pointer to xls, so it must not outlive the file. Its copies share one
// table of answers through the shared_ptr.
std::function<bool(int32_t)> ExternSheetTest(const TXlsFile& xls, int32_t sheet)
{
    // Each entry is looked at when first asked about, in the table as the
    // formulas see it then: those the file stored and those added since (a
    // formula entered with a 3D reference). Reading the whole table here
    // cost every range edit the count of sheets, names and entries.
    auto answers = std::make_shared<std::vector<int8_t>>();
    const TXlsFile* file = &xls;
    return [file, sheet, answers](int32_t externSheet) {
        // The count is asked at each call, so an entry added after the function was made is still
        // found.
        if (externSheet < 0 || externSheet >= file->GetExternSheetCount())
            return false;
        const auto at = static_cast<size_t>(externSheet);
        // Slots skipped by the growth stay at -1, not yet known: a first question about entry 5
        // makes six slots and settles just the last.
        if (at >= answers->size())
            answers->resize(at + 1, -1);
        int8_t& known = (*answers)[at];
        // Once settled, an answer is kept for the life of the function, so an entry must not come
        // to name another sheet while the function is in use.
        if (known < 0)
            known = OneLocalSheet(file->GetExternSheet(externSheet)) == sheet - 1 ? 1 : 0;
        return known == 1;
    };
}

// Tells whether the extern sheet table has an entry that names this sheet alone; the sheet is
// counted from 1. It looks at the table, not at the formulas, so an entry that no formula uses
// counts as well.
bool ExternSheetNamesSheet(const TXlsFile& xls, int32_t sheet)
{
    // A book of formulas finds the entry in its index; a table read from
    // the records is walked.
    if (const auto* book = dynamic_cast<const TFormulaBook*>(xls.Workbook().Globals->TextFormulaGlobals.get()))
        return book->FindExternSheet(-1, sheet - 1, sheet - 1) >= 0;
    for (int32_t i = 0; i < xls.GetExternSheetCount(); ++i)
        if (OneLocalSheet(xls.GetExternSheet(i)) == sheet - 1)
            return true;
    return false;
}

namespace {

// The sheets of the book (0-based) that the extern sheets name alone, -1
// for the others, read once per entry.
class TExternSheetSheets {
public:
    // The table gets its size here, with -2 marking an entry not read yet. Entries added to the
    // file later fall outside it and give -1, so a new object is needed after the table has grown.
    explicit TExternSheetSheets(const TXlsFile& xls) : xls_(xls), sheets_(static_cast<size_t>(xls.GetExternSheetCount()), -2) {}

    int32_t SheetOf(int32_t externSheet)
    {
        if (externSheet < 0 || static_cast<size_t>(externSheet) >= sheets_.size())
            return -1;
        // -1 is a valid answer (no single local sheet), which is why unread needs a value of its
        // own; otherwise such entries would be read at each question.
        int32_t& sheet = sheets_[static_cast<size_t>(externSheet)];
        if (sheet == -2)
            sheet = OneLocalSheet(xls_.GetExternSheet(externSheet));
        return sheet;
    }
    int32_t Count() const { return static_cast<int32_t>(sheets_.size()); }

private:
    const TXlsFile& xls_;
    std::vector<int32_t> sheets_;
};

// Adds holder to the list of each sheet the tokens name through an extern
// sheet; any token that names one counts, more than the edits move.
void AddTokenSheets(const TParsedTokenList* tokens, TExternSheetSheets& externs, int32_t sheetCount,
                    std::vector<std::vector<int32_t>>& bySheet, int32_t holder)
{
    // Null tokens are accepted and add nothing, so callers can pass formulas that may be absent.
    for (int32_t i = 0; tokens && i < tokens->Count(); ++i) {
        const int32_t sheet = externs.SheetOf(tokens->GetToken(i)->GetExternSheet());
        if (sheet >= 0 && sheet < sheetCount) {
            std::vector<int32_t>& holders = bySheet[static_cast<size_t>(sheet)];
            // Looking at the last element is enough to avoid duplicates because callers finish one
            // holder before they go on to the next. A formula that names sheet 2 three times adds
            // its holder to that list once.
            if (holders.empty() || holders.back() != holder)
                holders.push_back(holder);
        }
    }
}

// Adds holder to the list of each sheet an object of the sheet names:
// through the extern sheets of its OBJ formulas, and by the name the kept
// link texts spell (byName: folded sheet names).
void AddObjectLinkSheets(TXlsFile& xls, const TSheet& sheet, int32_t holder, TExternSheetSheets& externs,
                         const std::unordered_map<std::u16string, std::vector<int32_t>>& byName,
                         std::vector<std::vector<int32_t>>& bySheet)
{
    // Ignores -1 and positions beyond the lists, so the results of SheetOf and of the name lookup
    // can be passed on unchecked.
    const auto add = [&](int32_t named) {
        if (named < 0 || static_cast<size_t>(named) >= bySheet.size())
            return;
        std::vector<int32_t>& holders = bySheet[static_cast<size_t>(named)];
        if (holders.empty() || holders.back() != holder)
            holders.push_back(holder);
    };
    // The drawing's summary, read again only after its tree changed.
    const TObjectLinkSummary& links = xls.Drawings().ObjectLinks(xls.Workbook(), sheet);
    // Links that could not be read may name some sheet unseen. Both callers catch
    // EZuraVezException and then list this holder under all sheets, which costs extra visits but
    // misses no reference.
    if (links.Unread)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    for (const int32_t externSheet : links.ExternSheets)
        add(externs.SheetOf(externSheet));
    const TMiscRecordList* records = sheet.OtherRecords.get();
    const auto addText = [&](std::u16string_view text) {
        TLinkTarget target;
        // A text without an exclamation mark, or one whose target has no sheet part, names no
        // other sheet and adds nothing.
        if (text.find(u'!') == std::u16string_view::npos || !ReadLinkTarget(text, target) || target.Sheet.empty())
            return;
        // The map is keyed by folded names, so the spelling has to be folded too before the
        // lookup. More than one sheet may share a folded name, and then all of them are taken.
        if (const auto found = byName.find(FoldText(target.Sheet)); found != byName.end())
            for (const int32_t named : found->second)
                add(named);
    };
    if (!records)
        return;
    // Only the records that hold link texts, found once until the records
    // change: an edit of one object beside many kept records visits those.
    for (const size_t slot : xls.Drawings().KeptLinkHolders(xls.Workbook(), sheet).Slots) {
        // A text link kept with an error and a control whose link is unreadable are passed over,
        // as their texts are not to be relied on for a sheet name.
        const TBaseRecord* record = records->AtSlot(slot);
        if (const auto* link = dynamic_cast<const TXlsxTextLinkRecord*>(record); link && link->Error.empty())
            addText(link->Formula);
        else if (const auto* control = dynamic_cast<const TXlsxControlRecord*>(record);
                 control && !control->LinkUnreadable) {
            addText(control->LinkedCell);
            addText(control->InputRange);
        }
    }
}

// Whether an edit of the holder's own sheet reaches the tokens without
// their naming it, as ArrangeChartLinks looks at them.
bool ReachedOnTheirOwnSheet(const TParsedTokenList* tokens)
{
    // The scope says that plain references count, and its test refuses all extern sheets, so what
    // remains is references that name no sheet. Those mean the holder itself, and the lists by
    // named sheet would not show them.
    return tokens && tokens->Count() > 0 && ArrangeReaches(*tokens, TArrangeScope{true, [](int32_t) { return false; }});
}

// Adds holder to the list of each sheet a chart series of the sheet names;
// true when an edit of the holder itself may reach a link without naming it.
bool AddChartLinkSheets(const TXlsFile& xls, const TSheet& sheet, int32_t holder, TExternSheetSheets& externs,
                        std::vector<std::vector<int32_t>>& bySheet)
{
    // The result and the lists answer different questions: the lists record links that name a
    // sheet through an extern sheet, the result records links that name none.
    const auto count = static_cast<int32_t>(bySheet.size());
    bool own = false;
    // Charts kept as parts of an Open XML book are read below, not listed.
    if (MayHoldXlsCharts(xls, sheet))
        for (const TWorkbookChartPtr& chart : ListXlsChartTrees(xls, holder))
            if (chart->Def)
                for (const TChartAIRecord* link : chart->Def->MutableCache().AIRecords) {
                    // This call stands before the test of own, so the sheets are still collected
                    // from later links after own has become true.
                    AddTokenSheets(link->Tokens.get(), externs, count, bySheet, holder);
                    own = own || ReachedOnTheirOwnSheet(link->Tokens.get());
                }
    for (int32_t i = 0; sheet.ChartDef && i < sheet.ChartDef->Count(); ++i) {
        const auto* record = dynamic_cast<const TXlsxChartRecord*>(sheet.ChartDef->GetItem(i));
        if (!record || !record->Space)
            continue;
        // A chart space has a book of its own, and the extern sheet numbers in its formulas index
        // that book. They must not be looked up in externs, which was read from the file's table.
        // Without a book no sheets are added, but own is still worked out.
        const std::shared_ptr<TFormulaBook> book = record->Space->Book;
        for (const TXlsxChartFormula& formula : record->Space->Formulas) {
            own = own || ReachedOnTheirOwnSheet(formula.Tokens.get());
            for (int32_t t = 0; book && formula.Tokens && t < formula.Tokens->Count(); ++t) {
                const int32_t named = OneLocalSheet(*book, formula.Tokens->GetToken(t)->GetExternSheet());
                if (named >= 0 && named < count) {
                    std::vector<int32_t>& holders = bySheet[static_cast<size_t>(named)];
                    if (holders.empty() || holders.back() != holder)
                        holders.push_back(holder);
                }
            }
        }
    }
    return own;
}

// The sheet's kept records hold a substream (a BOF): an old OBJ's chart.
bool KeptRecordsMayHoldCharts(const TSheet& sheet)
{
    // One BOF record is enough to answer yes. The answer permits a closer look by
    // ListXlsChartTrees and does not by itself make the sheet a chart holder.
    const TMiscRecordList* records = sheet.OtherRecords.get();
    for (int32_t i = 0; records && i < records->Count(); ++i)
        if ((*records)[i]->GetId() == biff::IdBof)
            return true;
    return false;
}

// Counts full readings of the lists, over all workbooks. It is a plain tally that orders no other
// data, so relaxed access is enough.
std::atomic<uint64_t> sheetReferenceHolderReadings{0};

// A missing book of names gives 0 here and in NameCountOf, so Stands and KeepAfterRangeEdit can
// compare stamps without a case for null.
uint64_t NameChangesOf(const TFormulaBook* names) { return names ? names->NameChanges() : 0; }
size_t NameCountOf(const TFormulaBook* names) { return names ? names->Names().size() : 0; }

// Fills the lists from nothing in one pass over the sheets, then the rules, then the names. The
// lists are indexed by the sheet referred to and hold the positions of the referrers: if sheet 3
// has a formula naming sheet 0, CellSheets[0] gets 3.
void ReadSheetReferenceHolders(TXlsFile& xls, const TFormulaBook* names, TSheetReferenceHolders& holders)
{
    sheetReferenceHolderReadings.fetch_add(1, std::memory_order_relaxed);
    const TSheetList& sheets = *xls.Workbook().Sheets;
    const int32_t count = sheets.Count();
    TExternSheetSheets externs(xls);
    // The flag has to be saved first, because the assignment below clears it along with the old
    // lists and stamps.
    const bool every = holders.EveryHolder;
    holders = TSheetReferenceHolders();
    holders.EveryHolder = every;
    const auto size = static_cast<size_t>(count);
    holders.Named.assign(size, false);
    holders.CellSheets.assign(size, {});
    holders.ValidationSheets.assign(size, {});
    holders.Names.assign(size, {});
    holders.RuleSheets.assign(size, {});
    holders.ObjectLinkSheets.assign(size, {});
    holders.ChartLinkSheets.assign(size, {});
    const TWorkbookGlobals& globals = *xls.Workbook().Globals;
    std::unordered_map<std::u16string, std::vector<int32_t>> sheetsByName;
    // Marks sheets that the extern sheet table names, whether or not a formula uses the entry.
    for (int32_t e = 0; e < externs.Count(); ++e)
        if (const int32_t sheet = externs.SheetOf(e); sheet >= 0 && sheet < count)
            holders.Named[static_cast<size_t>(sheet)] = true;
    for (int32_t s = 0; s < count; ++s) {
        const TSheet& sheet = *sheets.GetSheet(s);
        if (const TCellList* cells = sheet.Cells.get()) {
            bool unreadable = false;
            cells->FormulaCache().ForEachToRead([&](int32_t, int32_t, const TBaseRowColRecord& record) {
                // Only asked, never answered: every extern sheet is listed.
                record.UsesExternSheet([&](int32_t externSheet) {
                    const int32_t named = externs.SheetOf(externSheet);
                    if (named >= 0 && named < count) {
                        std::vector<int32_t>& list = holders.CellSheets[static_cast<size_t>(named)];
                        // The sheets are visited in ascending order, so comparing with the last
                        // element keeps the list free of duplicates and sorted.
                        if (list.empty() || list.back() != s)
                            list.push_back(s);
                    }
                    return false;
                });
                // One unreadable reference is enough to list the sheet, so later formulas are not
                // asked once it is found.
                if (!unreadable)
                    if (const auto* formula = dynamic_cast<const TFormulaRecord*>(&record))
                        unreadable = formula->HasUnreadableReference();
            });
            if (unreadable)
                holders.UnreadableCellSheets.push_back(s);
        }
        bool objects = (sheet.Drawing && sheet.Drawing->Count() > 0) || (sheet.OtherRecords && sheet.OtherRecords->Count() > 0);
        bool charts = sheet.ChartDef && sheet.ChartDef->Count() > 0;
        try {
            // The drawing tree is asked for only when the cheaper tests above found nothing. The
            // result for objects is stored before charts are looked at, so a failure in the chart
            // listing does not lose it.
            objects = objects || xls.Drawings().Tree(xls.Workbook(), sheet).Root() != nullptr;
            // Only a drawing whose objects may hold charts, a chart sheet or
            // old OBJ records holding a chart's substream are listed.
            charts = charts || ((sheet.IsChart() || KeptRecordsMayHoldCharts(sheet) ||
                                 xls.Drawings().ObjectLinks(xls.Workbook(), sheet).MayHoldCharts) &&
                                !ListXlsChartTrees(xls, s).empty());
        } catch (const EZuraVezException&) {
            // A drawing that does not read holds nothing an edit follows.
        }
        if (objects || charts) {
            // Sheets the kept link texts may spell, by folded name.
            if (sheetsByName.empty())
                for (int32_t k = 0; k < globals.SheetCount() && k < count; ++k)
                    sheetsByName[FoldText(globals.GetSheetName(k))].push_back(k);
        }
        // The fallback for links that could not be read. The reading may have added s to some
        // lists before it failed, so the last element is checked: with s = 2, {0, 2} stays as it
        // is and {0} becomes {0, 2}.
        const auto everySheetHolds = [&](std::vector<std::vector<int32_t>>& bySheet) {
            for (std::vector<int32_t>& list : bySheet)
                if (list.empty() || list.back() != s)
                    list.push_back(s);
        };
        if (objects) {
            holders.ObjectSheets.push_back(s);
            try {
                AddObjectLinkSheets(xls, sheet, s, externs, sheetsByName, holders.ObjectLinkSheets);
            } catch (const EZuraVezException&) {
                everySheetHolds(holders.ObjectLinkSheets);
            }
        }
        if (charts) {
            holders.ChartSheets.push_back(s);
            try {
                if (AddChartLinkSheets(xls, sheet, s, externs, holders.ChartLinkSheets))
                    holders.OwnChartSheets.push_back(s);
            } catch (const EZuraVezException&) {
                // A failed reading leaves unknown both which sheets the links name and whether
                // plain references occur, so the sheet goes into both kinds of list. The push_back
                // in the try block was not reached, so s is not listed twice.
                everySheetHolds(holders.ChartLinkSheets);
                holders.OwnChartSheets.push_back(s);
            }
        }
        // MayNameExternSheets spares the walk over validations that cannot matter. Either formula
        // may be null, or of a kind without tokens; the cast then gives null and it is passed
        // over.
        if (const TDataValidationList* list = sheet.DataValidations.get(); list && list->MayNameExternSheets())
            for (int32_t i = 0; i < list->Count(); ++i)
                for (const TDvFormula* formula : {list->GetItem(i).Formula1.get(), list->GetItem(i).Formula2.get()})
                    if (const auto* tokens = dynamic_cast<const TDvTokenFormula*>(formula))
                        AddTokenSheets(&tokens->Tokens(), externs, count, holders.ValidationSheets, s);
    }
    // Rule texts name sheets by their spelling.
    for (const int32_t s : sheets.SheetsWithConditionalFormats()) {
        const TSheet& sheet = *sheets.GetSheet(s);
        if (!sheet.ConditionalFormats || sheet.ConditionalFormats->Count() == 0)
            continue;
        // Built here only if no sheet with objects or charts needed it in the loop above.
        if (sheetsByName.empty())
            for (int32_t k = 0; k < globals.SheetCount() && k < count; ++k)
                sheetsByName[FoldText(globals.GetSheetName(k))].push_back(k);
        const TConditionalFormatDXFList& list = *sheet.ConditionalFormats;
        for (int32_t f = 0; f < list.Count(); ++f)
            for (const TConditionalFormatRuleDXF& rule : list.GetItem(f).Rules)
                rule.ForEachFormula([&](const std::u16string& text) {
                    // A reference to another sheet needs the exclamation mark, so texts without it
                    // skip the costlier search for names.
                    if (text.find(u'!') == std::u16string::npos)
                        return;
                    for (const std::u16string& key : SheetNamesSpelledIn(text))
                        if (const auto found = sheetsByName.find(key); found != sheetsByName.end())
                            for (const int32_t named : found->second) {
                                std::vector<int32_t>& spelling = holders.RuleSheets[static_cast<size_t>(named)];
                                if (spelling.empty() || spelling.back() != s)
                                    spelling.push_back(s);
                            }
                });
    }
    // Here the holder is the position of the name in the book, not a sheet. The positions stay
    // meaningful as long as the names do, which Stands checks by NameChanges and the count.
    for (size_t i = 0; names && i < names->Names().size(); ++i)
        AddTokenSheets(names->Names()[i].Formula.get(), externs, count, holders.Names, static_cast<int32_t>(i));
    // Replaces the lists just read by full ones, so that nothing is left out: with three sheets,
    // each slot of CellSheets becomes {0, 1, 2}. Names is filled with the positions of names
    // instead. Named and UnreadableCellSheets keep what was read.
    if (every) {
        std::vector<int32_t> all(size), allNames(NameCountOf(names));
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<int32_t>(i);
        for (size_t i = 0; i < allNames.size(); ++i)
            allNames[i] = static_cast<int32_t>(i);
        holders.CellSheets.assign(size, all);
        holders.ValidationSheets.assign(size, all);
        holders.Names.assign(size, allNames);
        holders.ObjectSheets = holders.ChartSheets = holders.OwnChartSheets = all;
        holders.ObjectLinkSheets.assign(size, all);
        holders.ChartLinkSheets.assign(size, all);
        holders.RuleSheets.assign(size, all);
    }
    // The stamps are taken last, so they describe the workbook as it is once the reading is over.
    holders.KeepAfterRangeEdit(xls, names);
}

} // namespace

// The lists hold as long as each stamp still matches; one difference makes them stale.
// CellFormulaChanges and FormulaHolderChanges take no workbook, so they cannot tell which book a
// change was made in.
bool TSheetReferenceHolders::Stands(const TXlsFile& xls, const TFormulaBook* names) const
{
    const TSheetList& sheets = *xls.Workbook().Sheets;
    return Sheets == &sheets && SheetsAt == sheets.Changes() && SheetCount == sheets.Count() &&
           CellsAt == CellFormulaChanges() && HoldersAt == FormulaHolderChanges() && NameBook == names &&
           NamesAt == NameChangesOf(names) && NameCount == NameCountOf(names) &&
           ExternCount == xls.GetExternSheetCount() && SheetNamesAt == xls.Workbook().Globals->BoundSheets.NamesStamp();
}

// Called when an edit changed formulas but not which sheets they name, so the lists stay right and
// just the stamps are behind. With no stamps yet (Sheets is null) they are taken without a check.
void TSheetReferenceHolders::KeepAfterRangeEdit(const TXlsFile& xls, const TFormulaBook* names)
{
    const TSheetList& sheets = *xls.Workbook().Sheets;
    // An edit that added sheets, entries or names leaves the lists to be
    // read again.
    const uint64_t sheetNames = xls.Workbook().Globals->BoundSheets.NamesStamp();
    // Returning here leaves the old stamps, and Stands then fails on the same difference: a book
    // that went from 4 names to 5 is read again at the next request. NameChanges is not compared,
    // since moving references inside names is expected.
    if (Sheets && (Sheets != &sheets || SheetCount != sheets.Count() || SheetsAt != sheets.Changes() ||
                   ExternCount != xls.GetExternSheetCount() || NameBook != names || NameCount != NameCountOf(names) ||
                   SheetNamesAt != sheetNames))
        return;
    SheetNamesAt = sheetNames;
    Sheets = &sheets;
    SheetsAt = sheets.Changes();
    SheetCount = sheets.Count();
    ExternCount = xls.GetExternSheetCount();
    NameBook = names;
    NameCount = NameCountOf(names);
    NamesAt = NameChangesOf(names);
    CellsAt = CellFormulaChanges();
    HoldersAt = FormulaHolderChanges();
}

// Brings the lists up to date after the objects of one sheet, counted from 0, were edited, without
// reading the other sheets. The sheet is taken out of the object lists and put back where its
// links now call for it.
void TSheetReferenceHolders::FollowObjectEdit(TXlsFile& xls, int32_t sheet)
{
    const TSheetList& sheets = *xls.Workbook().Sheets;
    const int32_t count = sheets.Count();
    TExternSheetSheets externs(xls);
    // Entries added by the edit (a link to a sheet no formula named before).
    for (int32_t e = ExternCount; e < externs.Count(); ++e)
        if (const int32_t named = externs.SheetOf(e); named >= 0 && named < count && static_cast<size_t>(named) < Named.size())
            Named[static_cast<size_t>(named)] = true;
    ExternCount = externs.Count();
    HoldersAt = FormulaHolderChanges();
    // Every list names every sheet already.
    if (EveryHolder || sheet < 0 || sheet >= count || ObjectLinkSheets.size() != static_cast<size_t>(count))
        return;
    // take and put find the place by bisection, so the lists must be in ascending order. Putting 2
    // into {0, 3} gives {0, 2, 3}, and putting it in again changes nothing.
    const auto take = [sheet](std::vector<int32_t>& list) {
        if (const auto at = std::lower_bound(list.begin(), list.end(), sheet); at != list.end() && *at == sheet)
            list.erase(at);
    };
    const auto put = [sheet](std::vector<int32_t>& list) {
        if (const auto at = std::lower_bound(list.begin(), list.end(), sheet); at == list.end() || *at != sheet)
            list.insert(at, sheet);
    };
    // Removing the sheet first drops links that the edit deleted; adding the new ones alone would
    // leave the old entries behind.
    take(ObjectSheets);
    for (std::vector<int32_t>& list : ObjectLinkSheets)
        take(list);
    const TSheet& edited = *sheets.GetSheet(sheet);
    bool objects =
        (edited.Drawing && edited.Drawing->Count() > 0) || (edited.OtherRecords && edited.OtherRecords->Count() > 0);
    try {
        objects = objects || xls.Drawings().Tree(xls.Workbook(), edited).Root() != nullptr;
    } catch (const EZuraVezException&) {
        // A drawing that does not read holds nothing an edit follows.
    }
    // A sheet whose last object was deleted ends here, already out of the lists.
    if (!objects)
        return;
    put(ObjectSheets);
    std::unordered_map<std::u16string, std::vector<int32_t>> sheetsByName;
    const TWorkbookGlobals& globals = *xls.Workbook().Globals;
    for (int32_t k = 0; k < globals.SheetCount() && k < count; ++k)
        sheetsByName[FoldText(globals.GetSheetName(k))].push_back(k);
    // The links are gathered in lists of their own because AddObjectLinkSheets appends at the end.
    // Sheet 1 appended to the kept {0, 3} would give {0, 3, 1} and break the order that the
    // bisection needs.
    std::vector<std::vector<int32_t>> named(static_cast<size_t>(count));
    try {
        AddObjectLinkSheets(xls, edited, sheet, externs, sheetsByName, named);
    } catch (const EZuraVezException&) {
        for (std::vector<int32_t>& list : named)
            list.assign(1, sheet);
    }
    for (size_t k = 0; k < named.size(); ++k)
        if (!named[k].empty())
            put(ObjectLinkSheets[k]);
}

uint64_t SheetReferenceHolderReadings() { return sheetReferenceHolderReadings.load(std::memory_order_relaxed); }

// Notes the state before an object edit so that the destructor can tell what changed. Without kept
// lists there is nothing to follow, and the other members are left unset. The count of uncaught
// exceptions is noted too, since the object may be created while another exception is already
// under way.
TObjectHoldersFollow::TObjectHoldersFollow(TXlsFile& xls)
    : xls_(xls), holders_(xls.Workbook().Globals->SheetReferenceHolders), errors_(std::uncaught_exceptions())
{
    if (!holders_)
        return;
    sheet_ = &xls.ActiveSheet();
    sheetIndex_ = xls.GetActiveSheetIndex() - 1;
    externsBefore_ = xls.GetExternSheetCount();
    holdersBefore_ = FormulaHolderChanges();
    // Nested edits raise the depth, so the lists are refreshed once, when the outermost edit ends.
    ++holders_->ObjectEditDepth;
}

// Refreshes the lists only if they were current before the edit and the same sheet of the same
// book is still active. The edit must also have ended without an exception, which shows as a count
// above the one noted at the start.
TObjectHoldersFollow::~TObjectHoldersFollow()
{
    if (!holders_)
        return;
    // The depth goes down before any return, so that it stays balanced when the refresh is
    // skipped.
    const bool outermost = --holders_->ObjectEditDepth == 0;
    // Holders that did not stand before the edit are read again anyway;
    // those replaced meanwhile are no longer asked.
    if (!outermost || std::uncaught_exceptions() > errors_ || holders_ != xls_.Workbook().Globals->SheetReferenceHolders ||
        holders_->HoldersAt != holdersBefore_ || holders_->ExternCount != externsBefore_ ||
        holders_->Sheets != xls_.Workbook().Sheets.get() || holders_->SheetsAt != xls_.Workbook().Sheets->Changes() ||
        xls_.GetActiveSheetIndex() - 1 != sheetIndex_ || &xls_.ActiveSheet() != sheet_)
        return;
    // Nothing may escape from here, as an exception leaving a destructor ends the program.
    try {
        holders_->FollowObjectEdit(xls_, sheetIndex_);
    } catch (...) {
        // Left to be read again.
        holders_->HoldersAt = 0;
    }
}

// Gives lists that match the workbook at the moment of the call, reading them if needed. The
// reference points into the object kept by the globals, so it should not be held across
// ForgetSheetReferenceHolders, which replaces that object.
const TSheetReferenceHolders& SheetReferenceHolders(TXlsFile& xls, const TFormulaBook* names)
{
    std::shared_ptr<TSheetReferenceHolders>& kept = xls.Workbook().Globals->SheetReferenceHolders;
    if (!kept)
        kept = std::make_shared<TSheetReferenceHolders>();
    if (!kept->Stands(xls, names))
        ReadSheetReferenceHolders(xls, names, *kept);
    return *kept;
}

void ForgetSheetReferenceHolders(TXlsFile& xls, bool everyHolder)
{
    // A new object rather than a cleared one: a TObjectHoldersFollow still running holds the old
    // one, sees that the pointers differ and leaves the new one alone. With everyHolder set, the
    // next reading lists all sheets and names as holders.
    auto fresh = std::make_shared<TSheetReferenceHolders>();
    fresh->EveryHolder = everyHolder;
    xls.Workbook().Globals->SheetReferenceHolders = std::move(fresh);
}

// The edited sheet is counted from 1 and the entries of otherSheets from 0, so with sheet = 2 the
// entry 1 is skipped. Entries out of range and sheets without cells are skipped too, so a list may
// hold more than is needed.
void ArrangeOtherSheetsFormulas(TXlsFile& xls, int32_t sheet, const std::vector<int32_t>& otherSheets,
                                const TRangeEdit& edit)
{
    // The false says that references without a sheet stay as they are: on another sheet they mean
    // that sheet, not the edited one.
    const TArrangeScope scope{false, ExternSheetTest(xls, sheet)};
    const TSheetList& sheets = *xls.Workbook().Sheets;
    for (const int32_t i : otherSheets)
        if (i != sheet - 1 && i >= 0 && i < sheets.Count() && sheets.GetSheet(i)->Cells)
            sheets.GetSheet(i)->Cells->ArrangeFormulas(edit, scope);
}

void ArrangeOtherSheetsFormulas(TXlsFile& xls, int32_t sheet, const TRangeEdit& edit)
{
    // Lists all sheets, the edited one included; the overload above leaves that one out.
    std::vector<int32_t> every(static_cast<size_t>(xls.Workbook().Sheets->Count()));
    for (size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<int32_t>(i);
    ArrangeOtherSheetsFormulas(xls, sheet, every, edit);
}

} // namespace zv
