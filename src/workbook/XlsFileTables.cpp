// Tables, table styles and pivot tables of the workbook object.
#include "workbook/XlsFile.h"

#include "core/ParameterNames.h"
#include "core/ZuraVezException.h"
#include "formulas/StructRefToken.h"
#include "model/CustomTableStyle.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "model/XlsxTableFormat.h"
#include "openxml/XlsxTableStyles.h"
#include "openxml/XlsxTables.h"

namespace zv {

namespace {

// SXVIEW: the first record of a binary pivot table.
constexpr int32_t PivotViewRecordId = 0x00B0;

constexpr ZvErr TableStyleNameEmpty{199};
constexpr ZvErr TableStyleMissing{200};
constexpr ZvErr TableStyleNameTaken{201};
// The limit counts UTF-16 units, not characters: 255 units pass and 256 raise.
constexpr size_t MaxTableStyleName = 255;

// SetTableStyle and RenameTableStyle call this before they touch the list, so a refused name
// leaves the styles unchanged.
void CheckTableStyleName(std::u16string_view name)
{
    if (name.empty())
        RaiseZuraVezError(TableStyleNameEmpty);
    if (name.size() > MaxTableStyleName)
        RaiseZuraVezError(ZvErr::NameTooLong, {static_cast<int64_t>(MaxTableStyleName)});
}

// Turns the cache's flag and out parameter into one pointer, null when there is no such table. The
// pointer is borrowed from the workbook and must not be deleted.
const TXlsxTable* FindTable(const TWorkbookGlobals& globals, std::u16string_view name)
{
    const TXlsxTable* table = nullptr;
    return globals.TableCache.TryGetTable(name, table) ? table : nullptr;
}

} // namespace

int32_t TXlsFile::GetTableStyleCount() const
{
    CheckOpen();
    return workbook_->Globals->XlsxTableStyleList.Count();
}

bool TXlsFile::HasTableStyle(std::u16string_view name) const
{
    CheckOpen();
    return workbook_->Globals->XlsxTableStyleList.Find(name) != nullptr;
}

// Looks only among the workbook's own styles, so a name that only a built-in style has gives null.
// GetCellTableFormat does fall back to the built-in ones.
std::shared_ptr<TCustomTableStyle> TXlsFile::GetTableStyle(std::u16string_view name) const
{
    CheckOpen();
    const TWorkbookGlobals& globals = *workbook_->Globals;
    const TXlsxTableStyleRecord* style = globals.XlsxTableStyleList.Find(name);
    return style ? TCustomTableStyle::FromRecord(*style, globals.DXFs) : nullptr;
}

// Unlike the lookup by name, a bad index raises instead of giving null. The index is 1-based, the
// list 0-based.
std::shared_ptr<TCustomTableStyle> TXlsFile::GetTableStyleByIndex(int32_t index) const
{
    CheckOpen();
    const TWorkbookGlobals& globals = *workbook_->Globals;
    CheckRange(index, 1, globals.XlsxTableStyleList.Count(), TParameterKind::Index);
    return TCustomTableStyle::FromRecord(globals.XlsxTableStyleList.GetItem(index - 1), globals.DXFs);
}

void TXlsFile::SetTableStyle(const TCustomTableStyle& style)
{
    CheckOpen();
    CheckTableStyleName(style.GetName());
    TWorkbookGlobals& globals = *workbook_->Globals;
    // The record is built against the workbook's list of differential formats, the same list
    // GetTableStyle reads it back with.
    std::unique_ptr<TXlsxTableStyleRecord> record = style.ToRecord(globals.DXFs);
    const int32_t index = globals.XlsxTableStyleList.IndexOf(style.GetName());
    // A style of the same name is replaced at its place, so its index stays the same; a new name
    // goes through Add.
    if (index >= 0)
        globals.XlsxTableStyleList.Replace(index, std::move(record));
    else
        globals.XlsxTableStyleList.Add(std::move(record));
}

void TXlsFile::RenameTableStyle(std::u16string_view oldName, std::u16string_view newName)
{
    CheckTableStyleName(newName);
    TXlsxTableStyleRecordList& styles = workbook_->Globals->XlsxTableStyleList;
    const int32_t index = styles.IndexOf(oldName);
    if (index < 0)
        RaiseZuraVezError(TableStyleMissing, {std::u16string(oldName)});
    const int32_t taken = styles.IndexOf(newName);
    // A new name that finds the style itself is no conflict, so renaming a style to its present
    // name passes. A name that finds another style raises.
    if (taken >= 0 && taken != index)
        RaiseZuraVezError(TableStyleNameTaken, {std::u16string(newName)});
    styles.Rename(index, std::u16string(newName));
}

// Raises for an index outside 1 to the count. With an empty list that is any index.
void TXlsFile::DeleteTableStyleByIndex(int32_t index)
{
    CheckOpen();
    TXlsxTableStyleRecordList& styles = workbook_->Globals->XlsxTableStyleList;
    CheckRange(index, 1, styles.Count(), TParameterKind::Index);
    styles.Delete(index - 1);
}

void TXlsFile::DeleteTableStyle(std::u16string_view name)
{
    CheckOpen();
    TXlsxTableStyleRecordList& styles = workbook_->Globals->XlsxTableStyleList;
    const int32_t index = styles.IndexOf(name);
    // A missing name raises here, whereas HasTableStyle and GetTableStyle answer false or null for
    // it.
    if (index < 0)
        RaiseZuraVezError(TableStyleMissing, {std::u16string(name)});
    styles.Delete(index);
}

void TXlsFile::ClearTableStyles()
{
    CheckOpen();
    workbook_->Globals->XlsxTableStyleList.Clear();
}

// Tables are looked up in the workbook's name cache, which an object with
// no file holds empty: these answer "none" instead of refusing.
std::optional<TTableDefinition> TXlsFile::GetTable(std::u16string_view name) const
{
    const TXlsxTable* table = FindTable(*workbook_->Globals, name);
    if (!table)
        return std::nullopt;
    return ToTableDefinition(*table);
}

bool TXlsFile::HasTable(std::u16string_view name) const
{
    CheckOpen();
    return FindTable(*workbook_->Globals, name) != nullptr;
}

// As the table edits do, a name that is no table's raises: an index of 0
// would pass for a sheet to a caller that does not check it.
int32_t TXlsFile::GetTableSheet(std::u16string_view name) const
{
    // The cache knows the sheet by GUID. The loop turns that into a 1-based position, so a match
    // on the first sheet returns 1.
    const TGuid guid = workbook_->Globals->TableCache.GetTableSheetGuid(name);
    for (int32_t i = 0; i < GetSheetCount(); ++i)
        if (GuidEquals(workbook_->Sheets->GetSheet(i)->Guid, guid))
            return i + 1;
    return 0;
}

// A workbook object without globals counts as having no tables.
int32_t TXlsFile::GetTableCount() const { return workbook_->Globals ? workbook_->Globals->TableCache.Count() : 0; }

int32_t TXlsFile::GetSheetTableCount() const { return ActiveSheet().XlsxTableList.Count(); }

TTableDefinition TXlsFile::GetSheetTable(int32_t index) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRange(index, 1, sheet.XlsxTableList.Count(), TParameterKind::Index);
    return ToTableDefinition(sheet.XlsxTableList.GetItem(index - 1));
}

// Callers count rows and columns from 1 and table ranges are stored from 0, so row 1, column 1 is
// looked up as 0, 0.
std::u16string TXlsFile::GetTableNameAt(int32_t sheet, int32_t row, int32_t col) const
{
    return SheetByIndex(sheet).XlsxTableList.GetTableNameAtCell(row - 1, col - 1);
}

// The definition returned is built from the table, not a reference to it; changes to it reach the
// workbook through SetTable.
std::optional<TTableDefinition> TXlsFile::GetTableAt(int32_t sheet, int32_t row, int32_t col) const
{
    const TXlsxTable* table = SheetByIndex(sheet).XlsxTableList.FindAtCell(row - 1, col - 1);
    if (!table)
        return std::nullopt;
    return ToTableDefinition(*table);
}

int32_t TXlsFile::GetPivotTableCount() const
{
    const TSheet& sheet = ActiveSheet();
    int32_t views = 0;
    // The binary list holds other records beside the first one of a pivot table, so only those
    // with the view's id are counted. Five records with two such ids and one Open XML pivot table
    // give 3.
    if (sheet.PivotViews)
        for (int32_t i = 0; i < sheet.PivotViews->Count(); ++i)
            if (sheet.PivotViews->GetItem(i)->GetId() == PivotViewRecordId)
                ++views;
    return views + sheet.XlsxPivotTableList.Count();
}

// Uses the cell's own format record as the base. A caller that already has the format can pass it
// to the other overload and save this lookup.
TZvFormat TXlsFile::GetCellTableFormat(int32_t sheet, int32_t row, int32_t col) const
{
    return GetCellTableFormat(sheet, row, col, GetCellFormatRecord(sheet, row, col));
}

TZvFormat TXlsFile::GetCellTableFormat(int32_t sheet, int32_t row, int32_t col, const TZvFormat& base) const
{
    // The reset format is the answer whenever no table style applies: no table at the cell, a
    // table without style info, or a style name found nowhere.
    TZvFormat none;
    none.Reset();
    const TXlsxTable* table = SheetAt(sheet).XlsxTableList.FindAtCell(row - 1, col - 1);
    if (!table || !table->StyleInfo)
        return none;
    const TWorkbookGlobals& globals = *workbook_->Globals;
    // The workbook's own styles are searched first, so one of them hides a built-in style of the
    // same name.
    const TXlsxTableStyleRecord* style = globals.XlsxTableStyleList.Find(table->StyleInfo->Name);
    const TDXFRecordList* dxfs = &globals.DXFs;
    if (!style) {
        const TBuiltinTableStyle* preset = FindBuiltinTableStyle(table->StyleInfo->Name);
        if (!preset)
            return none;
        style = &preset->Style();
        // Style and format list have to change together, because a built-in style refers to its
        // preset's formats and not to those of the workbook.
        dxfs = &preset->Dxfs;
    }
    // The qualifier is needed because inside the class the plain name finds the member functions
    // and hides the free function.
    return zv::GetCellTableFormat(*table, *style, *dxfs, row - 1, col - 1, base, GetDefaultFormatRecord().Font.Color);
}

} // namespace zv
