// Tables added, changed, renamed and deleted through the workbook object.
// A table lives in its sheet's list, in the workbook's index by name and,
// for formulas, in the formula book; each edit keeps the three in step.
#include <algorithm>
#include <memory>
#include <string>

#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaRecord.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/StructRefToken.h"
#include "model/CellFormulaChanges.h"
#include "model/CellList.h"
#include "model/FormulaHolderChanges.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "model/XlsxTables.h"
#include "openxml/XlsxTables.h"
#include "platform/Utf.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// Raised when a name finds no table, both by ExistingTable and by the first lookup in RenameTable.
constexpr ZvErr TableMissing{16};

// The table to change; the count of formula holder changes moves.
TXlsxTable& ExistingTable(TWorkbookGlobals& globals, std::u16string_view name)
{
    TXlsxTable* table = globals.TableCache.EditTable(name);
    if (!table)
        RaiseZuraVezError(TableMissing, {std::u16string(name)});
    return *table;
}

// A defined name of any scope holds the text: a table of that name would be
// ambiguous in the formulas of that name's sheet.
bool WorkbookNameTaken(void* context, std::u16string_view name)
{
    // The context is the workbook object that AddTable and RenameTable hand over beside this
    // function. A range that comes back with an empty name means that no defined name holds the
    // text.
    return !static_cast<const TXlsFile*>(context)->GetNamedRange(name, 0).Name.empty();
}

// A table knows its sheet by GUID, not by position, so the sheets are searched for it. Returns
// null when no sheet has that GUID.
TSheet* SheetOfTable(const TWorkbook& workbook, const TXlsxTable& table)
{
    for (int32_t i = 0; i < workbook.Sheets->Count(); ++i)
        if (GuidEquals(workbook.Sheets->GetSheet(i)->Guid, table.SheetGuid))
            return workbook.Sheets->GetSheet(i);
    return nullptr;
}

// The corners may come in either order, so the smaller and the larger of each pair are checked.
// ApplyDefinition relies on this check having run and puts the corners in order itself.
void CheckTableRange(const TTableDefinition& d)
{
    if (d.Range.IsNull())
        RaiseZuraVezError(ZvErr::NullParameter, {std::u16string_view(u"range")});
    TXlsFile::CheckRow(std::min(d.Range.Top, d.Range.Bottom));
    TXlsFile::CheckRow(std::max(d.Range.Top, d.Range.Bottom));
    TXlsFile::CheckCol(std::min(d.Range.Left, d.Range.Right));
    TXlsFile::CheckCol(std::max(d.Range.Left, d.Range.Right));
}

// The definition's settings on the table (range 0-based); columns with an
// id the table had keep their formulas and formats.
void ApplyDefinition(TXlsxTable& t, const TTableDefinition& d)
{
    // Orders the corners, still 1-based. Rows 10 to 2 and columns 3 to 1 become rows 2 to 10 and
    // columns 1 to 3, which the next step stores as rows 1 to 9 and columns 0 to 2.
    const TXlsCellRange range =
        TXlsCellRange::Create(std::min(d.Range.Top, d.Range.Bottom), std::min(d.Range.Left, d.Range.Right),
                              std::max(d.Range.Top, d.Range.Bottom), std::max(d.Range.Left, d.Range.Right));
    t.SetRange(range.Dec());
    t.Comment = d.Comment;
    t.HeaderRowCount = d.HasHeaderRow ? 1 : 0;
    t.TotalsRowCount = d.HasTotalsRow ? 1 : 0;
    t.TotalsRowShown = true;
    // An empty style name means no table style: the style info is dropped, and GetCellTableFormat
    // then gives a reset format for the table's cells.
    if (d.Style.Name.empty()) {
        t.StyleInfo.reset();
    } else {
        if (!t.StyleInfo)
            t.StyleInfo = std::make_unique<TTableStyleInfo>();
        t.StyleInfo->Name = d.Style.Name;
        t.StyleInfo->ShowFirstColumn = d.Style.ShowFirstColumn;
        t.StyleInfo->ShowLastColumn = d.Style.ShowLastColumn;
        t.StyleInfo->ShowRowStripes = d.Style.ShowRowStripes;
        t.StyleInfo->ShowColumnStripes = d.Style.ShowColumnStripes;
    }
    // A filter needs a header row, so asking for one without it removes the filter. An existing
    // filter object is kept and only its range is set again. With stored rows 1 to 9 and a totals
    // row, the filter covers rows 1 to 8.
    if (d.HasAutoFilter && d.HasHeaderRow) {
        if (!t.AutoFilter)
            t.AutoFilter = std::make_unique<TXlsxAutoFilter>();
        // The filter covers the header and data rows, not the totals.
        t.AutoFilter->Range = TXlsCellRange::Create(t.FirstRow, t.FirstCol, t.LastRow - t.TotalsRowCount, t.LastCol);
    } else {
        t.AutoFilter.reset();
    }
    // Columns: as the definition names them, else one per column of the range.
    std::vector<std::unique_ptr<TXlsxTableColumn>> old = t.TakeColumns();
    // Both column bounds are inclusive, hence the added one: stored columns 0 to 2 make a width of
    // 3. The width counts only when the definition names no columns.
    const int32_t width = t.LastCol - t.FirstCol + 1;
    const int32_t count = d.GetColumnCount() > 0 ? d.GetColumnCount() : width;
    for (int32_t i = 0; i < count; ++i) {
        // Generated columns are numbered from 1 in both name and id: Column1 has id 1, Column2 has
        // id 2.
        const TTableColumnDefinition c =
            d.GetColumnCount() > 0 ? d.GetColumn(i) : TTableColumnDefinition{u"Column" + Utf8ToUtf16(std::to_string(i + 1)), i + 1};
        // A column already moved out leaves a null pointer behind, which the test skips. A second
        // definition column with the same id therefore gets a new column. Old columns that nothing
        // claims are destroyed with the vector at the end.
        auto kept = std::find_if(old.begin(), old.end(), [&c](const auto& o) { return o && o->Id == c.Id; });
        std::unique_ptr<TXlsxTableColumn> column = kept != old.end() ? std::move(*kept) : std::make_unique<TXlsxTableColumn>();
        column->Id = c.Id;
        column->Name = c.Name;
        t.AddColumn(std::move(column));
    }
}

// Changes the tokens in place although the list is const, and moves no change count itself;
// RenameTable notes the change for the formulas afterwards. A null list is accepted and does
// nothing.
void RenameInTokens(const TParsedTokenList* tokens, std::u16string_view oldName, std::u16string_view newName)
{
    for (int32_t i = 0; tokens && i < tokens->Count(); ++i)
        tokens->GetToken(i)->RenameTable(oldName, newName);
}

// The formulas of names, cells, tables' columns and charts that name each
// table, read once while no such formula changes: a rename rewrites only
// those of its table, and renaming many tables costs no walk over all
// formulas and tables per rename.
TFormulaBook::TTablesNamed& TablesNamedByFormulas(const TXlsFile& file, TFormulaBook& book)
{
    const TWorkbook& workbook = file.Workbook();
    // The kept result is valid only while both change counts equal those stored with it. If either
    // has moved, everything is read again.
    if (TFormulaBook::TTablesNamed* kept = book.KeptTablesNamed();
        kept && kept->CellsAt == CellFormulaChanges() && kept->HoldersAt == FormulaHolderChanges())
        return *kept;
    TFormulaBook::TTablesNamed named;
    named.CellsAt = CellFormulaChanges();
    named.HoldersAt = FormulaHolderChanges();
    named.NameCount = book.Names().size();
    // A holder is filed once under each table it names.
    const auto note = [&named](const TParsedTokenList* tokens, const auto& add) {
        // Only structured references name a table. The key is the folded table name, so lookups
        // have to fold the name in the same way, as RenameTable does.
        for (int32_t i = 0; tokens && i < tokens->Count(); ++i)
            if (const auto* reference = dynamic_cast<const TStructRefToken*>(tokens->GetToken(i)))
                add(named.Tables[TTableNameFamilies::Folded(reference->TableName)]);
    };
    // Comparing with the last entry is enough to avoid duplicates, because the tokens of one
    // formula are visited in a row. A formula that names table A, then B, then A again is filed
    // once under each.
    const auto formula = [&note](const TParsedTokenList* tokens) {
        note(tokens, [tokens](TFormulaBook::TTablesNamed::THolders& holders) {
            if (holders.Formulas.empty() || holders.Formulas.back() != tokens)
                holders.Formulas.push_back(tokens);
        });
    };
    // Names are filed by their position in the formula book, and RenameTable uses that position to
    // reach the formula again.
    for (size_t i = 0; i < book.Names().size(); ++i)
        note(book.Names()[i].Formula.get(), [i](TFormulaBook::TTablesNamed::THolders& holders) {
            if (holders.Names.empty() || holders.Names.back() != static_cast<int32_t>(i))
                holders.Names.push_back(static_cast<int32_t>(i));
        });
    for (int32_t s = 0; s < workbook.Sheets->Count(); ++s) {
        const TSheet& sheet = *workbook.Sheets->GetSheet(s);
        if (sheet.Cells)
            sheet.Cells->FormulaCache().ForEachToRead([&](int32_t, int32_t, const TBaseRowColRecord& record) {
                if (const auto* cell = dynamic_cast<const TFormulaRecord*>(&record))
                    formula(&cell->GetTokens());
            });
        // The formulas of table columns, calculated or in the totals row, can name other tables
        // too, so they are filed like those of cells.
        for (int32_t t = 0; t < sheet.XlsxTableList.Count(); ++t) {
            const TXlsxTable& table = sheet.XlsxTableList.GetItem(t);
            for (int32_t c = 0; c < table.ColumnCount(); ++c) {
                const TXlsxTableColumn& column = table.Column(c);
                if (column.CalculatedColumnFormula)
                    formula(column.CalculatedColumnFormula->Tokens.get());
                if (column.TotalsRowFormula)
                    formula(column.TotalsRowFormula->Tokens.get());
            }
        }
    }
    // Charts are filed by place instead of by token list, since RenameChartTablesAt takes the
    // places to rewrite.
    ReadChartLinkFormulas(file, [&note](const TParsedTokenList& tokens, const TChartLinkPlace& place) {
        note(&tokens, [&place](TFormulaBook::TTablesNamed::THolders& holders) {
            if (holders.Charts.empty() || holders.Charts.back().Formula != place.Formula)
                holders.Charts.push_back(place);
        });
    });
    book.KeepTablesNamed(std::move(named));
    return *book.KeptTablesNamed();
}

} // namespace

// Puts the table on the active sheet, then files it by name, in the sheet's list and in the
// formula book.
std::u16string TXlsFile::AddTable(const TTableDefinition& definition)
{
    TSheet& sheet = ActiveSheet();
    CheckTableRange(definition);
    TWorkbookGlobals& globals = *workbook_->Globals;
    auto owned = std::make_unique<TXlsxTable>();
    TXlsxTable& table = *owned;
    table.SheetGuid = sheet.Guid;
    table.Id = globals.TableCache.NextTableId();
    // A definition without a name gets one from the new id: id 4 gives Table4.
    table.DisplayName = definition.Name.empty() ? u"Table" + Utf8ToUtf16(std::to_string(table.Id)) : definition.Name;
    ApplyDefinition(table, definition);
    TFormulaBook& book = EditableFormulaBook();
    // Filing by name can throw, so it comes first, while the table is still owned here. On failure
    // the sheet and the formula book have not received it.
    globals.TableCache.Add(table, WorkbookNameTaken, this);
    // Ownership passes to the sheet's list. The reference stays good because the object itself
    // does not move, only the pointer to it.
    sheet.XlsxTableList.Add(std::move(owned));
    book.AddTable(ToTableDefinition(table), GetActiveSheetIndex());
    Touch();
    return table.DisplayName;
}

// The definition's name selects the table and is not itself a change; RenameTable does that. The
// range is checked before the first setting is written, so a bad range leaves the table's settings
// as they were.
void TXlsFile::SetTable(const TTableDefinition& definition)
{
    TXlsxTable& table = ExistingTable(*workbook_->Globals, definition.Name);
    CheckTableRange(definition);
    ApplyDefinition(table, definition);
    EditableFormulaBook().ReplaceTable(table.DisplayName, ToTableDefinition(table));
    Touch();
}

std::u16string TXlsFile::RenameTable(std::u16string_view oldName, std::u16string_view newName)
{
    TWorkbookGlobals& globals = *workbook_->Globals;
    const TXlsxTable* found = nullptr;
    if (!globals.TableCache.TryGetTable(oldName, found))
        RaiseZuraVezError(TableMissing, {std::u16string(oldName)});
    // This is an exact comparison, so a new name that differs only in case still goes through the
    // full rename.
    if (oldName == newName)
        return std::u16string(newName);
    // A copy is needed: the table's own name is overwritten below, while the old one still serves
    // for the rollback, the formula book and the formulas.
    const std::u16string previous = found->DisplayName;
    TFormulaBook& book = EditableFormulaBook();
    // Read before the table is taken to change, which moves the counts.
    TablesNamedByFormulas(*this, book);
    TXlsxTable& table = ExistingTable(globals, oldName);
    // The table leaves the index while it still carries its old name, and enters it again under
    // the new one.
    globals.TableCache.Remove(table);
    table.DisplayName = std::u16string(newName);
    try {
        globals.TableCache.Add(table, WorkbookNameTaken, this);
    } catch (...) {
        // When the new name is refused, the old one is restored and filed again without the name
        // check. No formula has been rewritten yet, so the error can simply go on to the caller.
        table.DisplayName = table.Name = previous;
        globals.TableCache.Add(table);
        throw;
    }
    const std::u16string taken = table.DisplayName;
    book.ReplaceTable(previous, ToTableDefinition(table));
    // Everything that names the table by its old name follows.
    TFormulaBook::TTablesNamed* kept = book.KeptTablesNamed();
    // If the book no longer keeps the list, it is read again here. That still finds the holders,
    // because the formulas name the old table until the loops below.
    if (!kept)
        kept = &TablesNamedByFormulas(*this, book);
    TFormulaBook::TTablesNamed::THolders holders;
    // The holders are moved out of the old name's entry and the entry is erased, as nothing will
    // name that table after the rewrite.
    if (const auto of = kept->Tables.find(TTableNameFamilies::Folded(previous)); of != kept->Tables.end()) {
        holders = std::move(of->second);
        kept->Tables.erase(of);
    }
    if (!holders.Charts.empty())
        RenameChartTablesAt(*this, holders.Charts, previous, taken);
    for (const int32_t position : holders.Names)
        RenameInTokens(book.Names()[static_cast<size_t>(position)].Formula.get(), previous, taken);
    for (const TParsedTokenList* tokens : holders.Formulas)
        RenameInTokens(tokens, previous, taken);
    // The tokens were changed in place, so the change has to be counted here. This moves the count
    // that the kept list is compared with, and the block below brings the list up to date.
    if (!holders.Formulas.empty())
        NoteCellFormulaChange();
    // What was read of the formulas holds, the table's under its new name.
    if ((kept = book.KeptTablesNamed()) != nullptr) {
        TFormulaBook::TTablesNamed::THolders& now = kept->Tables[TTableNameFamilies::Folded(taken)];
        now.Names.insert(now.Names.end(), holders.Names.begin(), holders.Names.end());
        now.Formulas.insert(now.Formulas.end(), holders.Formulas.begin(), holders.Formulas.end());
        now.Charts.insert(now.Charts.end(), holders.Charts.begin(), holders.Charts.end());
        // Storing the current counts makes the list valid again, so the next rename passes the
        // test in TablesNamedByFormulas. Renaming three tables in a row can then do with one walk
        // over the formulas.
        kept->CellsAt = CellFormulaChanges();
        kept->HoldersAt = FormulaHolderChanges();
    }
    Touch();
    return taken;
}

void TXlsFile::DeleteTable(std::u16string_view name)
{
    TWorkbookGlobals& globals = *workbook_->Globals;
    TXlsxTable& table = ExistingTable(globals, name);
    // Copied because the formula book is told to drop the table by its stored name, which belongs
    // to the table object.
    const std::u16string filed = table.DisplayName;
    TFormulaBook& book = EditableFormulaBook();
    globals.TableCache.Remove(table);
    book.RemoveTable(filed);
    // The sheet's list owns the table, so this removal comes last: the name index, the formula
    // book and the search for the sheet all need the object alive.
    if (TSheet* sheet = SheetOfTable(*workbook_, table))
        sheet->XlsxTableList.Remove(table);
    Touch();
}

void TXlsFile::CacheSheetTableNames()
{
    TSheet& sheet = ActiveSheet();
    TWorkbookGlobals& globals = *workbook_->Globals;
    for (int32_t i = 0; i < sheet.XlsxTableList.Count(); ++i) {
        TXlsxTable& table = sheet.XlsxTableList.EditItem(i);
        const TXlsxTable* filed = nullptr;
        // A table whose name is already filed is skipped, so with two tables of one name the first
        // one filed keeps it. Calling this again adds nothing for tables already filed.
        if (!globals.TableCache.TryGetTable(table.DisplayName, filed))
            globals.TableCache.Add(table);
    }
}

} // namespace zv
