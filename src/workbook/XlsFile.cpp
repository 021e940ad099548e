#include "workbook/XlsFile.h"
#include "workbook/NameUsage.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaCells.h"
#include "formulas/FormulaParser.h"
#include "formulas/FunctionCache.h"
#include "formulas/UserDefinedFunctions.h"

#include "drawingmodel/theme/ThemeRecord.h"

#include "containers/Ole2File.h"
#include "containers/PackageReader.h"
#include "core/DateSerial.h"
#include "core/NumberConversions.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "core/ExcelMetrics.h"
#include "model/BoundSheet.h"
#include "model/CellList.h"
#include "model/FileProps.h"
#include "model/FormulaHolderChanges.h"
#include "model/RecordLoader.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Window.h"
#include "model/Workbook.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/CellEntryValue.h"
#include "workbook/ConditionalFormulaTexts.h"
#include "workbook/DocumentPropertySets.h"
#include "workbook/EmptyFiles.h"
#include "workbook/FormatDetection.h"
#include "workbook/TableHeaderText.h"
#include "workbook/VirtualReader.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsEmbeddedObjects.h"
#include "workbook/XlsFormControls.h"
#include "workbook/XlsRowColSize.h"

namespace zv {

namespace {

// A name local to a sheet that is about to go, by stored position, with
// its sheet's name.
struct TLocalName {
    int32_t Position;
    std::u16string Sheet, Text;
};

std::vector<TLocalName> LocalNamesOf(const TXlsFile& file, const TFormulaBook& book, int32_t first, int32_t count)
{
    // Through the book's names by scope: no walk over every name.
    std::vector<int32_t> positions;
    for (int32_t scope = first + 1; scope <= first + count; ++scope) {
        const std::vector<int32_t> ofScope = book.NamesOfScope(scope);
        positions.insert(positions.end(), ofScope.begin(), ofScope.end());
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    std::vector<TLocalName> result;
    const std::vector<TFormulaBook::TName>& names = book.Names();
    for (const int32_t i : positions) {
        const TFormulaBook::TName& name = names[static_cast<size_t>(i)];
        if (!name.Deleted && !name.Implicit && name.Sheet > first && name.Sheet <= first + count)
            result.push_back({i, file.GetSheetName(name.Sheet), name.Text});
    }
    return result;
}

// Text formulas that wrote a deleted sheet's name with its prefix follow
// the name to the workbook, under its new text when it had to change.
// Answers whether texts kept on the sheets other than the rules may have
// changed; renamed takes the sheets (0-based) whose texts changed. The
// sheets holding such texts besides the rules are those kept at holdersAt
// less the freed ones (textsRead tells whether they were asked).
bool RenameNamesMadeGlobal(TWorkbook& workbook, const TFormulaBook& book, const std::vector<TLocalName>& localNames,
                           std::vector<int32_t>& renamed, uint64_t holdersAt, const std::vector<const TSheet*>& freed,
                           bool& textsRead)
{
    std::vector<TMovedName> moved;
    std::vector<std::u16string> sheetNames;
    for (const TLocalName& local : localNames) {
        const TFormulaBook::TName& name = book.Names()[static_cast<size_t>(local.Position)];
        if (!name.Deleted && name.Sheet == 0) {
            moved.push_back({local.Sheet, local.Text, name.Text});
            sheetNames.push_back(local.Sheet);
        }
    }
    if (moved.empty())
        return false;
    // The rules that spell a deleted sheet are found through the places
    // kept of their texts; only when those do not stand is every rule read.
    const bool rulesFound = ConditionalFormulasSpellingSheets(
        workbook, sheetNames, [&moved](std::u16string& text) { return RewriteMovedNameText(text, moved); }, renamed);
    bool others = !rulesFound;
    if (!rulesFound) {
        for (int32_t i = 0; i < workbook.Sheets->Count(); ++i)
            if (RenameMovedNames(*workbook.Sheets->GetSheet(i), moved, true))
                renamed.push_back(i);
    } else {
        textsRead = true;
        for (TSheet* sheet : SheetsHoldingNameTexts(workbook, holdersAt, freed))
            if (RenameMovedNames(*sheet, moved, false)) {
                renamed.push_back(workbook.Sheets->IndexOf(sheet));
                others = true;
            }
    }
    std::sort(renamed.begin(), renamed.end());
    renamed.erase(std::unique(renamed.begin(), renamed.end()), renamed.end());
    return others;
}

} // namespace

TXlsFile::TXlsFile()
    : fileProps_(std::make_shared<zv::TFileProps>()), userFunctions_(std::make_shared<TCustomFormulaList>()),
      workbook_(std::make_shared<TWorkbook>(this, fileProps_.get())), drawings_(std::make_shared<TXlsDrawings>()),
      charts_(std::make_shared<TXlsChartStore>())
{
    formulaText_.UserFunctions = userFunctions_.get();
    formulaText_.SetTableCells(CreateTableHeaderText(*this));
}

TXlsFile::~TXlsFile()
{
    // Chart links hold tokens of the workbook's formula book; a view that
    // shares the charts shares the model too.
    if (charts_.use_count() == 1)
        charts_->Clear();
    activeSheet_ = nullptr;
    LeaveModel();
    workbook_.reset();
}

// --- Checks ------------------------------------------------------------------

TSheet& TXlsFile::ActiveSheet() const
{
    // Found by index on every call: another object over the same model may
    // have replaced or removed the sheet since.
    if (!HasActiveSheet())
        RaiseZuraVezError(ZvErr::NoOpenFile);
    return *workbook_->Sheets->GetSheet(activeSheetIndex_ - 1);
}

void TXlsFile::CheckLoaded() const
{
    if (!workbook_ || !workbook_->Loaded)
        RaiseZuraVezError(ZvErr::NoOpenFile);
}

void TXlsFile::CheckSheetIndex(int32_t sheet) const
{
    const int32_t count = GetSheetCount();
    // The directory and the sheet list agree after every load; a sheet the
    // list lacks is refused like one the directory lacks.
    if (sheet < 1 || sheet > count || sheet > workbook_->Sheets->Count())
        RaiseXlsAdapterError(XlsErr::InvalidSheetNumber, {sheet, 1, count});
}

TSheet& TXlsFile::SheetAt(int32_t sheet) const
{
    CheckOpen();
    return SheetByIndex(sheet);
}

TSheet& TXlsFile::SheetByIndex(int32_t sheet) const
{
    CheckSheetIndex(sheet);
    return *workbook_->Sheets->GetSheet(sheet - 1);
}

void TXlsFile::CheckRow(int32_t row)
{
    if (row < 1 || row > MaxRow() + 1)
        RaiseZuraVezError(ZvErr::InvalidRow, {row});
}

void TXlsFile::CheckCol(int32_t col)
{
    if (col < 1 || col > MaxColumn() + 1)
        RaiseZuraVezError(ZvErr::InvalidColumn, {col});
}

// --- Active sheet --------------------------------------------------------------

void TXlsFile::CacheActiveSheet(int32_t index)
{
    activeSheetIndex_ = index;
    activeSheet_ = index >= 1 && index <= workbook_->Sheets->Count() ? workbook_->Sheets->GetSheet(index - 1) : nullptr;
}

void TXlsFile::SetActiveSheetIndex(int32_t index)
{
    // Also when another object over the model removed the active sheet.
    if (activeSheetIndex_ < 1 || !workbook_->Loaded)
        RaiseZuraVezError(ZvErr::NoOpenFile);
    CheckRange(index, 1, GetSheetCount(), TParameterKind::ActiveSheet);
    // A view moves its own active sheet only; the workbook's stored active
    // and selected sheets stay those of its owner.
    if (!sharesModel_)
        workbook_->SetActiveSheet(index - 1);
    CacheActiveSheet(index);
}

void TXlsFile::SetActiveSheetByName(std::u16string_view name)
{
    SetActiveSheetIndex(FindSheetIndex(name, true));
}

int32_t TXlsFile::GetSheetCount() const { return workbook_->Globals->SheetCount(); }

std::u16string TXlsFile::GetActiveSheetName() const
{
    CheckLoaded();
    ActiveSheet();
    return workbook_->Globals->GetSheetName(activeSheetIndex_ - 1);
}

void TXlsFile::SetActiveSheetName(std::u16string_view name)
{
    CheckLoaded();
    ActiveSheet();
    TWorkbookGlobals& globals = *workbook_->Globals;
    const std::u16string oldName = globals.GetSheetName(activeSheetIndex_ - 1);
    const uint64_t namesStamp = globals.BoundSheets.NamesStamp();
    const uint64_t holdersBefore = FormulaHolderChanges();
    globals.SetSheetName(activeSheetIndex_ - 1, name);
    TFormulaTextSource::SheetRenamed(globals, activeSheetIndex_ - 1);
    ConditionalFormulasFollowRename(*workbook_, activeSheetIndex_ - 1, oldName, namesStamp);
    // Pivot caches name their source sheet by its text.
    for (TXlsxPivotCacheList* caches : {&globals.PivotCaches, globals.PivotCachesX14.get(), globals.PivotCachesX15.get()})
        if (caches)
            caches->RenameSourceSheet(oldName, globals.GetSheetName(activeSheetIndex_ - 1));
    // Last: the other holders' changes above leave the kept link texts as they were.
    KeptLinksFollowSheetRename(*workbook_, oldName, globals.GetSheetName(activeSheetIndex_ - 1), holdersBefore);
}

int32_t TXlsFile::GetActiveSheetVisibility() const
{
    ActiveSheet();
    return workbook_->Globals->GetSheetVisible(activeSheetIndex_ - 1);
}

void TXlsFile::SetActiveSheetVisibility(int32_t visibility)
{
    ActiveSheet();
    workbook_->Globals->SetSheetVisible(activeSheetIndex_ - 1, visibility);
}

int32_t TXlsFile::GetVisibleSheetCount() const
{
    int32_t visible = 0;
    for (int32_t i = 1; i <= GetSheetCount(); ++i)
        if (GetSheetVisibility(i) == SheetVisible)
            ++visible;
    return visible;
}

int32_t TXlsFile::GetFirstSheetVisible() const
{
    CheckLoaded();
    return workbook_->Globals->FirstTab() + 1;
}

void TXlsFile::SetFirstSheetVisible(int32_t index)
{
    CheckLoaded();
    CheckRange(index, 1, GetSheetCount(), TParameterKind::FirstSheetVisible);
    workbook_->Globals->SetFirstTab(index - 1);
}

// --- Sizes and view ----------------------------------------------------------------

int32_t TXlsFile::GetSheetZoom() const
{
    const TSheet& sheet = ActiveSheet();
    return sheet.Window && sheet.Window->Scl ? sheet.Window->Scl->GetZoom() : 100;
}

int32_t TXlsFile::GetUsedRowCount() const { return ActiveSheet().Cells->Count(); }

int32_t TXlsFile::GetUsedColCountOfCells() const { return ActiveSheet().Cells->ColCount(); }

int32_t TXlsFile::GetDefaultRowHeight() const { return ActiveSheet().GetDefRowHeight(); }

int32_t TXlsFile::GetDefaultColWidth() const
{
    const TSheet& sheet = ActiveSheet();
    return sheet.ColInfo ? sheet.ColInfo->GetDefColWidth() : ExcelMetrics::ColWidthFromChars(8);
}

bool TXlsFile::GetDates1904() const { return workbook_->Globals->Date1904; }

bool TXlsFile::GetHideZeros() const
{
    if (!HasActiveSheet())
        return false;
    const TSheet& sheet = ActiveSheet();
    return sheet.Window && sheet.Window->HidesZeros();
}

TUIColor TXlsFile::GetPaletteColor(int32_t index) const { return workbook_->Globals->GetColorPalette(index - 1); }

// --- Theme and colours ----------------------------------------------------------------

ITheme TXlsFile::GetTheme() const
{
    if (workbook_ && workbook_->Globals)
        if (auto record = std::dynamic_pointer_cast<TThemeRecord>(workbook_->Globals->ThemeData))
            if (record->Theme)
                return record->Theme;
    static const ITheme builtIn = NewTheme();
    return builtIn;
}

const TThemeFont* TXlsFile::GetThemeFont(int32_t scheme) const
{
    if (scheme != 1 && scheme != 2)
        return nullptr;
    const TThemeFontScheme& fonts = *GetTheme()->GetElements()->GetFontScheme();
    return scheme == 2 ? &fonts.GetMajorFont() : &fonts.GetMinorFont();
}

TDrawingColor TXlsFile::GetThemeColor(int32_t themeIndex) const
{
    return GetTheme()->GetElements()->GetColorScheme()->GetColor(themeIndex);
}

TDrawingColor TXlsFile::ResolveThemeColor(int32_t themeIndex) const
{
    const TThemeColorScheme& scheme = *GetTheme()->GetElements()->GetColorScheme();
    if (themeIndex < 0 || themeIndex >= static_cast<int32_t>(scheme.GetColors().size()))
        return DefaultThemeColor(-1);
    return scheme.GetColor(themeIndex);
}

TDrawingTextContext TXlsFile::GetDrawingTextContext() const
{
    TDrawingTextContext context;
    context.Colors = this;
    context.DefaultFont = workbook_->Globals->GetDefaultFont();
    context.Fonts = GetTheme()->GetElements()->GetFontScheme().get();
    return context;
}

int32_t TXlsFile::GetPaletteVersion() const
{
    // A digest of the palette in force: it changes whenever an entry does.
    uint32_t h = 2166136261u;
    for (int32_t i = 1; i <= PaletteColorCount(); ++i)
        h = (h ^ static_cast<uint32_t>(GetPaletteColor(i).ToArgb())) * 16777619u;
    return static_cast<int32_t>(h & 0x7FFFFFFF);
}

// --- Calculation state ---------------------------------------------------------------

bool TXlsFile::GetStoredRecalcFlag() const
{
    ActiveSheet();
    return workbook_->Globals->FullCalcOnLoad;
}

void TXlsFile::SetRecalcMode(int32_t mode)
{
    if (workbook_->Sheets->Count() > 0)
        RaiseZuraVezError(ZvErr::RecalcModeAfterOpen);
    recalcMode_ = mode;
}

void TXlsFile::FinishLoading(bool pending)
{
    // Nothing is ever calculated here: stored formula results stand.
    recalcPending_ = pending;
}

void TXlsFile::SetScreenScaling(int32_t percent)
{
    CheckRange(percent, 100, 500, TParameterKind::ScreenScaling);
    screenScaling_ = percent;
}

TExcelFileFormat TXlsFile::GetLastSavedVersion() const
{
    CheckLoaded();
    const TBOFRecord* bof = workbook_->Globals->GetBOF();
    // Every loaded workbook has its globals BOF; the newest version stands
    // for one that has not.
    return static_cast<TExcelFileFormat>(bof ? bof->LastSavedVersion() : 5);
}

// --- Sheets ------------------------------------------------------------------------

int32_t TXlsFile::FindSheetIndex(std::u16string_view name, bool raiseWhenMissing) const
{
    CheckLoaded();
    int32_t index = -1;
    if (workbook_->FindSheet(name, index))
        return index + 1;
    if (raiseWhenMissing)
        RaiseZuraVezError(ZvErr::SheetDoesNotExist, {std::u16string(name)});
    return -1;
}

std::u16string TXlsFile::GetSheetName(int32_t sheet) const
{
    CheckRange(sheet, 1, GetSheetCount(), TParameterKind::Index);
    return workbook_->Globals->GetSheetName(sheet - 1);
}

int32_t TXlsFile::GetSheetVisibility(int32_t sheet) const
{
    SheetAt(sheet);
    return workbook_->Globals->GetSheetVisible(sheet - 1);
}

int32_t TXlsFile::GetSheetKind(int32_t sheet) const { return SheetAt(sheet).SheetKind(); }

bool TXlsFile::GetSheetSelected(int32_t sheet) const { return SheetByIndex(sheet).IsSelected(); }

void TXlsFile::SetSheetSelected(int32_t sheet, bool selected)
{
    TSheet& target = SheetByIndex(sheet);
    const uint64_t stamp = TWindow2Record::SelectionStamp();
    target.SetSelected(selected);
    Workbook().Sheets->NoteSheetSelection(&target, selected, stamp);
}

void TXlsFile::InsertAndCopySheets(int32_t copyFrom, int32_t insertBefore, int32_t count)
{
    CheckOpen();
    const int32_t sheets = GetSheetCount();
    CheckRange(copyFrom, 0, sheets, TParameterKind::SheetFrom);
    CheckRange(insertBefore, 1, sheets + 1, TParameterKind::SheetDest);
    CheckRange(count, 1, MaxSheetCount - sheets, TParameterKind::SheetCount);
    // A damaged drawing of the source fails the copy before anything changes.
    if (copyFrom > 0)
        drawings_->CheckReadable(Workbook(), SheetAt(copyFrom));
    Touch();
    // The book takes the extern sheets as they are before the sheets go in.
    TFormulaBook& book = EditableFormulaBook();
    const TConditionalFormulaKeptState kept = ConditionalFormulaKeptState(*workbook_);
    // What each sheet's holders use follows the copies instead of being read
    // again at the next deletion.
    const size_t namesBefore = book.Names().size();
    std::unique_ptr<TFormulaBook::TNameReferences> uses =
        copyFrom > 0 ? TNameUsage::BeforeSheetCopies(book) : nullptr;
    const uint64_t holdersBefore = FormulaHolderChanges();
    workbook_->InsertAndCopySheets(false, copyFrom - 1, nullptr, count, insertBefore - 1);
    InsertSheetsInFormulaBook(insertBefore - 1, count);
    if (copyFrom == 0) {
        ConditionalFormulasFollowEmptyInsert(*workbook_, kept, insertBefore - 1, count);
        KeptLinksFollowEmptyInsert(*workbook_, holdersBefore);
    } else {
        ConditionalFormulaSheetsFollowInsert(*workbook_, kept, insertBefore - 1, count);
    }
    const int32_t source = copyFrom >= insertBefore ? copyFrom + count : copyFrom;
    for (int32_t i = 0; copyFrom > 0 && i < count; ++i)
        ArrangeSheetCopy(source, insertBefore + i);
    if (copyFrom > 0) {
        ConditionalFormulaPlacesFollowCopies(*workbook_, kept, insertBefore - 1, count);
        KeptLinksFollowCopies(*workbook_, holdersBefore, insertBefore - 1, count);
        if (&EditableFormulaBook() == &book)
            TNameUsage::SheetsCopied(*this, book, std::move(uses), namesBefore, insertBefore - 1, count);
    }
    SetActiveSheetIndex(activeSheetIndex_);
}

void TXlsFile::ClearSheet()
{
    TSheet& sheet = ActiveSheet();
    Touch();
    // The sheet's tables go with it: formulas that name them find none.
    if (sheet.XlsxTableList.Count() > 0) {
        TFormulaBook& book = EditableFormulaBook();
        for (int32_t i = 0; i < sheet.XlsxTableList.Count(); ++i)
            book.RemoveTable(sheet.XlsxTableList.GetItem(i).DisplayName);
    }
    // Only the replaced sheet is freed: the stores forget it alone, not by
    // a look over every sheet.
    const std::vector<const TSheet*> freed{&sheet};
    workbook_->Sheets->SetSheet(activeSheetIndex_ - 1, sheet.ClearSheet());
    ForgetFreedSheets(*this, freed);
    CacheActiveSheet(activeSheetIndex_);
}

void TXlsFile::DeleteSheets(int32_t count)
{
    ActiveSheet();
    if (count >= GetSheetCount())
        RaiseXlsAdapterError(XlsErr::NoVisibleSheets);
    if (count < 1)
        return;
    Touch();
    const uint64_t holdersBefore = FormulaHolderChanges();
    // The book takes the extern sheets as they are before the sheets go;
    // the deleted sheets' own names that no formula left uses go with them.
    TFormulaBook& book = EditableFormulaBook();
    bool usesKept = false;
    const std::vector<bool> used = TNameUsage::UsedOutsideSheets(*this, book, activeSheetIndex_ - 1, count, usesKept);
    const std::vector<TLocalName> localNames = LocalNamesOf(*this, book, activeSheetIndex_ - 1, count);
    std::vector<std::u16string> deletedNames;
    for (int32_t i = 0; i < count; ++i)
        deletedNames.push_back(workbook_->Globals->GetSheetName(activeSheetIndex_ - 1 + i));
    // The active sheet is freed with the others; nothing may point at it,
    // also when the model refuses (a workbook with macros).
    activeSheet_ = nullptr;
    std::vector<const TSheet*> freed;
    for (int32_t i = 0; i < count && activeSheetIndex_ - 1 + i < workbook_->Sheets->Count(); ++i)
        freed.push_back(workbook_->Sheets->GetSheet(activeSheetIndex_ - 1 + i));
    // Rule texts name sheets by name: they are read against the names before.
    const TConditionalFormulaKeptState keptTexts = ConditionalFormulaKeptState(*workbook_);
    try {
        workbook_->DeleteSheets(activeSheetIndex_ - 1, count);
    } catch (...) {
        ForgetFreedSheets(*this);
        CacheActiveSheet(activeSheetIndex_);
        throw;
    }
    const std::vector<int32_t> rewritten =
        ConditionalFormulasFollowDeletion(*workbook_, keptTexts, deletedNames, freed, activeSheetIndex_ - 1);
    ForgetFreedSheets(*this, freed);
    book.DeleteSheets(activeSheetIndex_ - 1, count, &used);
    std::vector<int32_t> renamed;
    bool textsRead = false;
    const bool othersRenamed =
        RenameNamesMadeGlobal(*workbook_, book, localNames, renamed, holdersBefore, freed, textsRead);
    KeptLinksLoseSheets(*workbook_, deletedNames, freed, othersRenamed ? 0 : holdersBefore);
    const int32_t active = std::min(activeSheetIndex_, workbook_->Sheets->Count());
    CacheActiveSheet(active);
    SetActiveSheetIndex(active);
    TNameUsage::SheetsDeleted(*this, book, freed, rewritten, usesKept, renamed);
    // No table, control or shape text came or went but with the freed sheets.
    if (textsRead)
        SheetsHoldingNameTextsStand(*workbook_);
}

// --- Cells ---------------------------------------------------------------------------

TCellValue TXlsFile::ReadCell(const TSheet& sheet, int32_t row, int32_t col, int32_t index, int32_t& xf) const
{
    xf = -1;
    TCell entry;
    if (!sheet.Cells->TryGetEntry(row - 1, col - 1, index, entry) || entry.IsNil())
        return {};
    xf = entry.GetXF();
    formulaText_.Settings.ReferenceStyle = referenceStyle_;
    formulaText_.Settings.NoFormulaText = skipFormulaText_;
    return CellEntryValue(entry, *workbook_->Globals, sheet.Cells.get(), &formulaText_);
}

TCellValue TXlsFile::GetCellValueWithXF(int32_t row, int32_t col, int32_t& xf) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRow(row);
    CheckCol(col);
    return ReadCell(sheet, row, col, -1, xf);
}

TCellValue TXlsFile::GetSheetCellValueWithXF(int32_t sheet, int32_t row, int32_t col, int32_t& xf) const
{
    CheckOpen();
    CheckRow(row);
    CheckCol(col);
    return ReadCell(SheetAt(sheet), row, col, -1, xf);
}

TCellValue TXlsFile::GetCellValueIndexed(int32_t sheet, int32_t row, int32_t position, int32_t& xf) const
{
    CheckOpen();
    CheckRow(row);
    const TSheet& s = SheetAt(sheet);
    // A position outside the row's cells: XlsErr 38 naming the position.
    if (position < 1)
        RaiseXlsAdapterError(XlsErr::InvalidColumn, {position});
    return ReadCell(s, row, position, position - 1, xf);
}

TCellList& TXlsFile::CheckedCells(int32_t sheet, int32_t row, int32_t col)
{
    CheckOpen();
    CheckRow(row);
    CheckCol(col);
    return *SheetAt(sheet).Cells;
}

void TXlsFile::SetSheetCellValue(int32_t sheet, int32_t row, int32_t col, const TCellValue& value, int32_t xf)
{
    TCellList& cells = CheckedCells(sheet, row, col);
    if (value.IsFormula()) {
        // The value's stored result goes with it; an array or a data table
        // with its span fills the span.
        TFormulaBook& book = EditableFormulaBook();
        TFormulaSetContext context;
        context.Cache = book.SharedCache();
        context.Parse = [&](std::u16string_view text, int32_t r, int32_t c) {
            if (text.starts_with(u'='))
                text.remove_prefix(1);
            TFormulaConvertTextToInternal parser(&book, sheet, u"=" + std::u16string(text), true);
            parser.SetTableCells(formulaText_.Settings.TableCells);
            parser.SetStartCell(r, c);
            parser.Parse();
            return parser.ExtractTokens();
        };
        SetFormula(cells, row - 1, col - 1, xf < 0 ? GetCellResolvedXF(sheet, row, col) : xf, value.AsFormula(),
                   context);
        Touch();
        return;
    }
    // An empty text is no string, runs or not (the first option flag keeps it).
    if (value.Kind() == TCellValueKind::StringValue && value.AsRichString().RunCount() > 0 &&
        !value.AsRichString().Value().empty()) {
        StoreRichText(sheet, row, col, xf, value.AsRichString());
        return;
    }
    Touch();
    switch (value.Kind()) {
    case TCellValueKind::Number:
        cells.SetNumberValue(row - 1, col - 1, xf, value.AsNumber());
        return;
    case TCellValueKind::DateTime: {
        double serial = 0;
        if (!TryDateTimeToExcelSerial(GetDates1904(), value.AsDateTimeValue(), serial))
            serial = 0;
        cells.SetNumberValue(row - 1, col - 1, xf, serial);
        return;
    }
    case TCellValueKind::StringValue:
        cells.SetText(row - 1, col - 1, xf, value.ToStringValue());
        return;
    case TCellValueKind::Boolean:
        cells.SetBooleanValue(row - 1, col - 1, xf, value.AsBoolean());
        return;
    case TCellValueKind::Error:
        cells.SetErrorValue(row - 1, col - 1, xf, static_cast<int32_t>(value.AsError()));
        return;
    default:
        cells.SetEmptyValue(row - 1, col - 1, xf);
        return;
    }
}

void TXlsFile::SetCellValue(int32_t row, int32_t col, const TCellValue& value, int32_t xf)
{
    SetSheetCellValue(activeSheetIndex_, row, col, value, xf);
}

void TXlsFile::SetCellValueNumber(int32_t row, int32_t col, double value, int32_t xf)
{
    SetCellValue(row, col, TCellValue::FromNumber(value), xf);
}

void TXlsFile::SetCellValueInteger(int32_t row, int32_t col, int64_t value, int32_t xf)
{
    SetCellValue(row, col, TCellValue::FromInteger(value), xf);
}

void TXlsFile::SetCellValueText(int32_t row, int32_t col, std::u16string_view text, int32_t xf)
{
    SetCellValue(row, col, TCellValue::FromString(std::u16string(text)), xf);
}

void TXlsFile::SetCellValueDateTime(int32_t row, int32_t col, double dateTime, int32_t xf)
{
    SetCellValue(row, col, TCellValue::FromDateTime(dateTime), xf);
}

int32_t TXlsFile::GetCellXF(int32_t sheet, int32_t row, int32_t col) const
{
    CheckOpen();
    CheckRow(row);
    CheckCol(col);
    return SheetAt(sheet).Cells->GetXF(row - 1, col - 1);
}

int32_t TXlsFile::GetRowXF(int32_t sheet, int32_t row) const
{
    CheckOpen();
    CheckRow(row);
    const TCellAndRowRecordList* rowList = SheetAt(sheet).Cells->GetRowList(row - 1);
    const TRowRecord* record = rowList ? rowList->GetRowRecord() : nullptr;
    return record && record->IsFormatted() ? record->GetXF() : -1;
}

int32_t TXlsFile::GetColXF(int32_t sheet, int32_t col) const
{
    CheckOpen();
    CheckCol(col);
    return SheetAt(sheet).GetColFormat(col - 1);
}

} // namespace zv
