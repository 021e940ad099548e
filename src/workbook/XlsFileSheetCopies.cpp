// Sheets copied with what they carry: within one workbook, the copy's
// formulas, names and objects that named the source sheet name the copy and
// its drawing takes ids of its own; from another workbook object, the
// sheet's settings, validations, conditional formats, drawing and comments
// come along too.
#include <algorithm>
#include <functional>
#include <utility>
#include <map>
#include <memory>
#include <vector>

#include "model/FormulaHolderChanges.h"
#include "biff/RecordIds.h"
#include "core/CellAddress.h"
#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "drawing/sheetdrawing/ControlLinks.h"
#include "drawing/sheetdrawing/HeaderFooterPictures.h"
#include "formulas/DvFormulas.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaRecord.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/TokenArranger.h"
#include "model/CellFormulaChanges.h"
#include "model/ExcelRange.h"
#include "model/CustomViews.h"
#include "model/Sheet.h"
#include "model/SheetDataHolders.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxShapeFillRecord.h"
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XlsxTables.h"
#include "workbook/ConditionalFormulaTexts.h"
#include "workbook/SheetCopyFormulas.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsSheetCopy.h"

namespace zv {

namespace {

// Extern sheets of this workbook that name exactly the source sheet name
// the copy instead; every other entry stays. Each entry is looked at once.
class TCopySheetMap {
public:
    TCopySheetMap(TFormulaBook& book, int32_t sourceSheet, int32_t destSheet)
        : book_(book), source_(sourceSheet), dest_(destSheet)
    {
    }

    int32_t operator()(int32_t externSheet)
    {
        const auto found = mapped_.find(externSheet);
        if (found != mapped_.end())
            return found->second;
        int32_t result = externSheet;
        if (externSheet < book_.ExternSheetCount()) {
            const TExternSheetView view = book_.ExternSheetAt(externSheet);
            if (OneLocalSheet(view) == source_)
                result = book_.LocalExternSheet(dest_, dest_);
        }
        mapped_.emplace(externSheet, result);
        return result;
    }

    // Whether the tokens name the source sheet, all of their 3D references.
    bool NamesOnlySource(const TParsedTokenList& tokens)
    {
        bool any = false;
        for (int32_t i = 0; i < tokens.Count(); ++i) {
            const int32_t externSheet = tokens.GetToken(i)->GetExternSheet();
            if (externSheet < 0)
                continue;
            if ((*this)(externSheet) == externSheet)
                return false;
            any = true;
        }
        return any;
    }

private:
    TFormulaBook& book_;
    int32_t source_;
    int32_t dest_;
    std::map<int32_t, int32_t> mapped_;
};

void ArrangeCellFormulas(const TCellList& cells, const TExternSheetMap& map)
{
    for (int32_t row = 0; row < cells.Count(); ++row) {
        const TCellAndRowRecordList* list = cells.GetRowList(row);
        for (int32_t i = 0; list && i < list->Count(); ++i) {
            const auto* formula = dynamic_cast<const TFormulaRecord*>(list->GetCell(i).GetRecord());
            if (!formula)
                continue;
            ArrangeCopySheet(formula->GetTokens(), map);
            if (formula->Array && formula->Array->Tokens)
                ArrangeCopySheet(*formula->Array->Tokens, map);
        }
    }
}

// A workbook name holds the text: a table of that name would be ambiguous.
bool WorkbookNameHolds(void* context, std::u16string_view name)
{
    return static_cast<const TXlsFile*>(context)->FindNamedRange(name, 0) > 0;
}

// The copy's tables join the workbook's table index and the formula book
// under ids and names no table (nor workbook name) holds yet, and the
// copy's formulas that named a table of the source name the copy's instead,
// with token lists of their own (the table copies shared the source's).
// destSheet is 1-based, as the book numbers the sheets of its tables.
// Answers the renames made.
std::vector<std::pair<std::u16string, std::u16string>> FileTableCopies(TXlsFile& file, TWorkbookGlobals& globals,
                                                                       const TSheet& source, TSheet& copy,
                                                                       TFormulaBook& book, int32_t destSheet)
{
    std::vector<std::pair<std::u16string, std::u16string>> renames;
    for (int32_t t = 0; t < copy.XlsxTableList.Count(); ++t) {
        TXlsxTable& table = copy.XlsxTableList.EditItem(t);
        table.Id = globals.TableCache.NextTableId();
        globals.TableCache.Add(table, WorkbookNameHolds, &file);
        if (t < source.XlsxTableList.Count() && source.XlsxTableList.GetItem(t).DisplayName != table.DisplayName)
            renames.emplace_back(source.XlsxTableList.GetItem(t).DisplayName, table.DisplayName);
    }
    const auto rename = [&renames](const TParsedTokenList* tokens) {
        for (int32_t i = 0; tokens && i < tokens->Count(); ++i)
            for (const auto& [before, after] : renames)
                tokens->GetToken(i)->RenameTable(before, after);
    };
    for (int32_t t = 0; t < copy.XlsxTableList.Count(); ++t) {
        TXlsxTable& table = copy.XlsxTableList.EditItem(t);
        for (std::unique_ptr<TXlsxTableColumn>& column : table.TakeColumns()) {
            for (TXlsxTableFormula* f : {column->CalculatedColumnFormula.get(), column->TotalsRowFormula.get()})
                if (f && f->Tokens) {
                    f->Tokens = std::shared_ptr<TParsedTokenList>(f->Tokens->Clone());
                    rename(f->Tokens.get());
                }
            table.AddColumn(std::move(column));
        }
        book.AddTable(ToTableDefinition(table), destSheet);
    }
    if (!renames.empty() && copy.Cells)
        copy.Cells->FormulaCache().ForEach([&](int32_t, int32_t, TBaseRowColRecord& record) {
            if (auto* formula = dynamic_cast<TFormulaRecord*>(&record)) {
                rename(&formula->GetTokens());
                if (formula->Array && formula->Array->Tokens)
                    rename(formula->Array->Tokens.get());
            }
        });
    return renames;
}

// A control's link text that names the source sheet names the copy.
std::u16string RenameLinkSheet(const std::u16string& text, std::u16string_view source, std::u16string_view copy)
{
    TLinkTarget target;
    const size_t bang = text.rfind(u'!');
    if (!ReadLinkTarget(text, target) || target.Sheet.empty() || bang == std::u16string::npos ||
        !GetOrdinalIgnoreCaseComparer().Equals(target.Sheet, source))
        return text;
    return TCellAddress::QuoteSheetName(copy) + text.substr(bang);
}

// A link text copied into another workbook: the source sheet becomes the
// copy, a sheet the workbook lacks #REF!; a link on the own sheet stays.
std::u16string CopiedLinkText(const std::u16string& text, std::u16string_view source, std::u16string_view copy,
                              const std::function<bool(std::u16string_view)>& hasSheet)
{
    TLinkTarget target;
    const size_t bang = text.rfind(u'!');
    if (!ReadLinkTarget(text, target) || target.Sheet.empty() || bang == std::u16string::npos)
        return text;
    if (GetOrdinalIgnoreCaseComparer().Equals(target.Sheet, source))
        return TCellAddress::QuoteSheetName(copy) + text.substr(bang);
    if (hasSheet(target.Sheet))
        return text;
    return (text.starts_with(u'=') ? u"=#REF" : u"#REF") + text.substr(bang);
}

// The copy's formulas, and those of the names it took over, name the copy's
// names where they named the source's (the copy's formulas see its own).
void RenameCopiedNames(TSheet& copy, TFormulaBook& book, const std::map<int32_t, int32_t>& takenOver)
{
    if (takenOver.empty())
        return;
    const auto rename = [&takenOver](const TParsedTokenList* tokens) {
        for (int32_t i = 0; tokens && i < tokens->Count(); ++i)
            if (auto* name = dynamic_cast<TNameToken*>(tokens->GetToken(i)); name && name->GetBaseId() == ptg::Name)
                if (const auto found = takenOver.find(name->NameIndex - 1); found != takenOver.end())
                    name->NameIndex = found->second + 1;
    };
    for (const auto& entry : takenOver)
        rename(book.NameAt(entry.second).Formula.get());
    for (int32_t row = 0; copy.Cells && row < copy.Cells->Count(); ++row) {
        const TCellAndRowRecordList* list = copy.Cells->GetRowList(row);
        for (int32_t i = 0; list && i < list->Count(); ++i)
            if (const auto* formula = dynamic_cast<const TFormulaRecord*>(list->GetCell(i).GetRecord())) {
                rename(&formula->GetTokens());
                rename(formula->Array ? formula->Array->Tokens.get() : nullptr);
            }
    }
    // Renamed in place, through the cells' read access.
    NoteCellFormulaChange();
    // So do the copy's validation rules that name them.
    if (copy.DataValidations)
        ForEachDvFormula(*copy.DataValidations,
                         [&](const TDvTokenFormula& f) -> std::shared_ptr<const TDvTokenFormula> {
                             if (f.Book() && f.Book() != &book)
                                 return nullptr;
                             return f.WithNames([&takenOver](int32_t index) {
                                 const auto found = takenOver.find(index - 1);
                                 return found == takenOver.end() ? index : found->second + 1;
                             });
                         });
}

// What the copy takes of its source's kind and protection that no other
// step carries: a dialog sheet's fixed columns, the default column width,
// and the feature records, among them the header holding the operations a
// protected sheet allows.
void CopySheetKindAndFeatures(const TSheet& from, TSheet& to)
{
    if (from.ColInfo && to.ColInfo) {
        to.ColInfo->IsWorksheet = from.ColInfo->IsWorksheet;
        to.ColInfo->IsDialog = from.ColInfo->IsDialog;
        to.ColInfo->DefColChars = from.ColInfo->DefColChars;
        to.ColInfo->StandardWidth = from.ColInfo->StandardWidth;
    }
    if (from.FeatureRecords) {
        to.FeatureRecords = std::make_unique<TMiscRecordList>();
        to.FeatureRecords->CopyFrom(from.FeatureRecords.get(), nullptr);
    } else {
        to.FeatureRecords.reset();
    }
}

// A copy's pivot tables whose cache reads the source sheet draw on a cache
// of their own that reads the copy (tables sharing a cache share its copy).
// Into another workbook every cache comes along, filed with this
// workbook's caches under an id of its own.
void GivePivotCachesToCopy(TWorkbookGlobals& globals, TSheet& copy, std::u16string_view sourceName,
                           std::u16string_view copyName, bool otherBook)
{
    std::map<const TXlsxPivotCache*, TXlsxPivotCache*> made;
    for (int32_t i = 0; i < copy.XlsxPivotTableList.Count(); ++i) {
        TXlsxPivotTable& table = copy.XlsxPivotTableList.GetItem(i);
        if (!table.Cache)
            continue;
        if (const auto found = made.find(table.Cache); found != made.end()) {
            table.Cache = found->second;
            continue;
        }
        std::unique_ptr<TXlsxPivotCache> cache = ClonePivotCache(*table.Cache);
        if (!cache->RenameSourceSheet(sourceName, copyName) && !otherBook)
            continue;
        cache->CacheId = globals.PivotCaches.NextCacheId();
        cache->Listed = true;
        cache->Timeline = false;
        TXlsxPivotCache* kept = cache.get();
        globals.PivotCaches.Add(std::move(cache));
        made.emplace(table.Cache, kept);
        table.Cache = kept;
    }
}

} // namespace

void TXlsFile::InsertAndCopySheets(int32_t copyFrom, int32_t insertBefore, int32_t count, const TExcelFile* source)
{
    const auto* from = dynamic_cast<const TXlsFile*>(source);
    if (!source || from == this) {
        InsertAndCopySheets(copyFrom, insertBefore, count);
        return;
    }
    CheckOpen();
    if (!from)
        RaiseZuraVezError(ZvErr::WorkbookParameterNull);
    from->CheckOpen();
    const int32_t sheets = GetSheetCount();
    CheckRange(copyFrom, 0, from->GetSheetCount(), TParameterKind::SheetFrom);
    CheckRange(insertBefore, 1, sheets + 1, TParameterKind::SheetDest);
    CheckRange(count, 1, MaxSheetCount - sheets, TParameterKind::SheetCount);
    // A damaged drawing of the source fails the copy before anything changes.
    if (copyFrom > 0)
        from->Drawings().Tree(from->Workbook(), from->SheetAt(copyFrom));
    Touch();
    const int32_t active = activeSheetIndex_;
    for (int32_t i = 0; i < count; ++i) {
        InsertAndCopySheets(0, insertBefore + i, 1);
        if (copyFrom > 0)
            CopySheetContent(*from, copyFrom, insertBefore + i);
    }
    SetActiveSheetIndex(active);
}

void TXlsFile::InsertSheetsInFormulaBook(int32_t position, int32_t count)
{
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < count; ++i)
        names.push_back(workbook_->Globals->GetSheetName(position + i));
    formulaText_.Editable(*workbook_->Globals).InsertSheets(position, names);
}

void TXlsFile::ArrangeSheetCopy(int32_t sourceSheet, int32_t destSheet)
{
    TFormulaBook& book = EditableFormulaBook();
    TCopySheetMap copyMap(book, sourceSheet - 1, destSheet - 1);
    const TExternSheetMap map = [&copyMap](int32_t externSheet) { return copyMap(externSheet); };
    TSheet& copy = SheetAt(destSheet);
    if (copy.Cells)
        ArrangeCellFormulas(*copy.Cells, map);
    if (copy.DataValidations)
        ForEachDvFormula(*copy.DataValidations, [&map](const TDvTokenFormula& f) { return f.WithExternSheets(map); });
    const std::vector<std::pair<std::u16string, std::u16string>> tableRenames =
        FileTableCopies(*this, *workbook_->Globals, SheetAt(sourceSheet), copy, book, destSheet);
    // The source's own names, and the workbook's names of the source sheet
    // alone, become names of the copy, in their order: only the names of
    // those two scopes are looked at (and copied, as adding names moves the
    // list).
    std::vector<int32_t> candidates = book.NamesOfScope(sourceSheet);
    const std::vector<int32_t> workbookNames = book.NamesOfScope(0);
    const auto ownCount = static_cast<std::ptrdiff_t>(candidates.size());
    candidates.insert(candidates.end(), workbookNames.begin(), workbookNames.end());
    std::inplace_merge(candidates.begin(), candidates.begin() + ownCount, candidates.end());
    std::map<int32_t, int32_t> takenOver;  // a name's position, its copy's
    for (const int32_t position : candidates) {
        // Looked at in place: the workbook's scope holds every deleted name
        // too, and only the names taken over are copied.
        const TFormulaBook::TName& name = book.Names()[static_cast<size_t>(position)];
        if (name.Implicit || name.Deleted)
            continue;
        const bool own = name.Sheet == sourceSheet;
        const int32_t there = name.Sheet == 0 ? book.FindName(name.Text, destSheet) : -1;
        const bool localThere = there >= 0 && book.Names()[static_cast<size_t>(there)].Sheet == destSheet;
        const bool ofSource =
            name.Sheet == 0 && name.Formula && !localThere && copyMap.NamesOnlySource(*name.Formula);
        if (!own && !ofSource)
            continue;
        // Copied before AddName moves the list.
        TFormulaBook::TName local = name;
        local.Sheet = destSheet;
        if (local.Formula) {
            local.Formula = std::shared_ptr<TParsedTokenList>(local.Formula->Clone());
            ArrangeCopySheet(*local.Formula, map);
            for (int32_t i = 0; i < local.Formula->Count(); ++i)
                for (const auto& [before, after] : tableRenames)
                    local.Formula->GetToken(i)->RenameTable(before, after);
        }
        const int32_t added = book.AddName(local.Text, destSheet);
        book.ReplaceName(added, std::move(local));
        takenOver.emplace(position, added);
    }
    RenameCopiedNames(copy, book, takenOver);
    CopySheetDrawing(*this, SheetAt(sourceSheet), *this, copy, map);
    ArrangeChartSheetCopy(*this, sourceSheet, destSheet, map, &book);
    // The copy's formats keep their formulas as text: what named the source
    // sheet names the copy.
    ConditionalFormulasFollowCopy(*workbook_, sourceSheet - 1, destSheet - 1);
    const std::u16string sourceName = GetSheetName(sourceSheet), copyName = GetSheetName(destSheet);
    GivePivotCachesToCopy(*workbook_->Globals, copy, sourceName, copyName, false);
    NoteFormulaHolderChange();
    for (int32_t i = 0; copy.OtherRecords && i < copy.OtherRecords->Count(); ++i)
        if (auto* control = dynamic_cast<TXlsxControlRecord*>((*copy.OtherRecords)[i]);
            control && !control->LinkUnreadable) {
            control->LinkedCell = RenameLinkSheet(control->LinkedCell, sourceName, copyName);
            control->InputRange = RenameLinkSheet(control->InputRange, sourceName, copyName);
        } else if (auto* link = dynamic_cast<TXlsxTextLinkRecord*>((*copy.OtherRecords)[i]);
                   link && link->Error.empty()) {
            link->Formula = RenameLinkSheet(link->Formula, sourceName, copyName);
        }
}

void TXlsFile::CopySheetObjects(const TXlsFile& source, int32_t sourceSheet, int32_t destSheet)
{
    const TSheet& from = source.SheetAt(sourceSheet);
    TSheet& to = SheetAt(destSheet);
    // Print and view settings: nothing in them is numbered per workbook.
    if (from.SheetGlobals)
        to.SheetGlobals = from.SheetGlobals->CopyWithInfo(nullptr);
    if (from.PageSetup)
        to.PageSetup = from.PageSetup->Clone(nullptr);
    if (from.Window)
        to.Window = from.Window->CopyTo(nullptr);
    to.SheetExt = from.SheetExt ? StaticRecordCast<TSheetExtRecord>(TBaseRecord::CopyTo(from.SheetExt.get(), nullptr))
                                : nullptr;
    if (from.Protection) {
        to.Protection = std::make_unique<TMiscRecordList>();
        to.Protection->CopyFrom(from.Protection.get(), nullptr);
    }
    to.ProtectionHash = from.ProtectionHash;
    to.ProtectedRanges = from.ProtectedRanges;
    // The filter with its criteria and the last sort; its drop-downs come
    // with the drawing, under ids the copy gives them.
    if (from.AutoFilter) {
        to.AutoFilter = std::make_unique<TAutoFilter>();
        to.AutoFilter->CopyFrom(*from.AutoFilter, nullptr);
    }
    if (from.SortAndFilter) {
        to.SortAndFilter = from.SortAndFilter->CopyTo(nullptr);
        to.SortAndFilter->DropDownObjIds = nullptr;
    }
    CopySheetKindAndFeatures(from, to);
    for (int32_t i = 0; i < from.XlsxPivotTableList.Count(); ++i)
        to.XlsxPivotTableList.Add(ClonePivotTable(from.XlsxPivotTableList.GetItem(i)));
    GivePivotCachesToCopy(*workbook_->Globals, to, source.GetSheetName(sourceSheet), GetSheetName(destSheet), true);

    // Formats of conditional formats join this workbook's differential formats.
    if (from.ConditionalFormats) {
        if (!to.ConditionalFormats)
            to.ConditionalFormats = std::make_unique<TConditionalFormatDXFList>();
        for (int32_t i = 0; i < from.ConditionalFormats->Count(); ++i) {
            const TConditionalFormat format =
                std::as_const(*from.ConditionalFormats).GetItem(i).ToConditionalFormat(&source.Workbook().Globals->DXFs);
            to.ConditionalFormats->Add(TConditionalFormatDXF::FromConditionalFormat(format, workbook_->Globals->DXFs));
        }
    }
    EditableFormulaBook();
    CopyValidationsFromFile(source, sourceSheet, *this, destSheet,
                            &source.formulaText_.References(*source.Workbook().Globals));
    if (from.Notes) {
        to.Notes = std::make_unique<TNoteList>();
        to.Notes->CopyFrom(from.Notes.get(), nullptr);
    }
    // An Open XML sheet's controls keep their properties beside the drawing,
    // and its shapes their fills and text links; the background picture and
    // the pictures of the page headers and footers are kept there too.
    if (from.OtherRecords && !to.OtherRecords)
        to.OtherRecords = std::make_unique<TMiscRecordList>();
    for (int32_t i = 0; from.OtherRecords && i < from.OtherRecords->Count(); ++i)
        if (const TBaseRecord* record = (*from.OtherRecords)[i]; dynamic_cast<const TXlsxControlRecord*>(record) ||
                                                                 dynamic_cast<const TXlsxShapeFillRecord*>(record) ||
                                                                 dynamic_cast<const TXlsxTextLinkRecord*>(record) ||
                                                                 dynamic_cast<const THeaderFooterPictureRecord*>(record) ||
                                                                 record->GetId() == biff::IdBitmap) {
            TRecordPtr<TBaseRecord> copied = TBaseRecord::CopyTo(record, nullptr);
            // Their links read as a copied formula's references do: the
            // source sheet is the copy, a sheet this workbook lacks #REF!.
            const auto relink = [&](std::u16string& text) {
                text = CopiedLinkText(text, source.GetSheetName(sourceSheet), GetSheetName(destSheet),
                                      [this](std::u16string_view name) { return FindSheetIndex(name, false) > 0; });
            };
            if (auto* control = dynamic_cast<TXlsxControlRecord*>(copied.get()); control && !control->LinkUnreadable) {
                relink(control->LinkedCell);
                relink(control->InputRange);
            } else if (auto* link = dynamic_cast<TXlsxTextLinkRecord*>(copied.get()); link && link->Error.empty()) {
                relink(link->Formula);
            }
            to.OtherRecords->Add(std::move(copied));
        }
    // Names of other sheets mean nothing here: their references go to #REF!.
    TFormulaBook& book = EditableFormulaBook();
    const IWorkbookNames& sourceNames = source.formulaText_.Names(*source.Workbook().Globals);
    // The extern sheets of the names given (the source's, or the book an
    // Open XML chart was read through): the copied sheet's become the copy's,
    // another sheet's the one of its name here.
    const auto mapFor = [&](const IWorkbookNames& names) -> TExternSheetMap {
        auto mapped = std::make_shared<std::map<int32_t, int32_t>>();
        return [&names, mapped, &source, sourceSheet, destSheet, &book, this](int32_t externSheet) {
            const auto found = mapped->find(externSheet);
            if (found != mapped->end())
                return found->second;
            int32_t sheet = -1;
            if (const int32_t one = OneLocalSheet(names, externSheet); one >= 0 && one < source.GetSheetCount())
                sheet = one + 1 == sourceSheet ? destSheet : FindSheetIndex(source.GetSheetName(one + 1), false);
            // A sheet missing here: an entry of a deleted sheet, which reads
            // #REF! (a sheet-less entry would read as a reference on the
            // formula's own sheet).
            constexpr int32_t deleted = TFormulaBook::DeletedSheet;
            const int32_t result =
                sheet > 0 ? book.LocalExternSheet(sheet - 1, sheet - 1) : book.LocalExternSheet(deleted, deleted);
            mapped->emplace(externSheet, result);
            return result;
        };
    };
    const TExternSheetMap map = mapFor(sourceNames);
    CopySheetDrawing(source, from, *this, to, map);
    CopyChartsFromFile(source, sourceSheet, *this, destSheet, map);
    CopyXlsxChartsFromFile(from, to, destSheet, std::dynamic_pointer_cast<TFormulaBook>(workbook_->Globals->TextFormulaGlobals),
                           mapFor);
}

} // namespace zv
