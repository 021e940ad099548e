// Cells and whole sheets copied from another workbook object. Formats and
// formulas are numbered per workbook, so each is carried over by what it
// means: a format by its record, a formula by the sheets and names its
// references reach (by its text when it holds what only text carries).
#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/NumberConversions.h"
#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormat.h"
#include "formulas/DvFormulas.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaRecord.h"
#include "formulas/NamedRangeTokens.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/ParsedTokens.h"
#include "formulas/StructRefToken.h"
#include "model/BoundSheet.h"
#include "model/ConditionalFormatDXF.h"
#include "model/ExcelRange.h"
#include "model/MergedCellList.h"
#include "model/SheetList.h"
#include "model/CustomViews.h"
#include "model/Sheet.h"
#include "model/SheetLimits.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/XlsxTables.h"
#include "workbook/ConditionalFormulaTexts.h"
#include "workbook/NameUsage.h"
#include "workbook/SheetCopyFormulas.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// Source XFs as equal XFs of the destination, each added once.
class TFormatMap {
public:
    TFormatMap(const TXlsFile& source, TXlsFile& destination) : source_(source), destination_(destination) {}

    int32_t Map(int32_t xf)
    {
        const auto found = map_.find(xf);
        if (found != map_.end())
            return found->second;
        TZvFormat format;
        source_.GetFormatRecord(xf, format);
        // A palette colour shows what the source's palette holds, and so
        // does a theme colour when the two themes differ.
        format.AdaptToPalette(&source_, &destination_);
        for (TExcelColor* c : {&format.Font.Color, &format.Fill.FgColor, &format.Fill.BgColor, &format.Borders.Left.Color,
                               &format.Borders.Right.Color, &format.Borders.Top.Color, &format.Borders.Bottom.Color,
                               &format.Borders.Diagonal.Color})
            *c = AdaptToTheme(*c);
        const int32_t mapped = destination_.AddFormat(format);
        map_.emplace(xf, mapped);
        return mapped;
    }

private:
    TExcelColor AdaptToTheme(const TExcelColor& color) const
    {
        if (color.GetColorType() != TColorType::Theme)
            return color;
        const TExcelColor plain = TExcelColor::FromTheme(color.GetTheme());
        const TUIColor shown = plain.ToColor(&source_);
        if (shown == plain.ToColor(&destination_))
            return color;
        return TExcelColor::FromArgbTint(shown.ToArgbUnsigned(), color.GetTint());
    }

    const TXlsFile& source_;
    TXlsFile& destination_;
    std::map<int32_t, int32_t> map_;
};

} // namespace

// The tokens of a formula copied from another workbook, their sheet and
// name references carried over: the copied sheet becomes the destination
// sheet, a run of other source sheets the destination's sheets of the same
// names in the same order (#REF! without them), a name the destination's
// name of that text (the source's name brought along when there is none: a
// workbook name as one, a name of the copied sheet as a name of the
// destination sheet), a linked book's sheets and names the same book here
// (added when this workbook has no equal one). Formulas reaching add-ins,
// names through a sheet of this workbook, tables or shared and array bodies
// are left to their text (nil).
class TFormulaCarrier {
public:
    TFormulaCarrier(const TXlsFile& source, int32_t sourceSheet, TXlsFile& dest, int32_t destSheet,
                    TFormulaBook& book)
        : source_(source), sourceNames_(source.GetNamesInterface()), sourceSheet_(sourceSheet - 1), dest_(dest),
          destSheet_(destSheet), book_(book)
    {
    }

    // The cells copied (0-based): an array formula or data table comes as
    // one only when it lies wholly inside.
    TXlsCellRange Area = TXlsCellRange::Create(0, 0, -1, -1);

    // The tokens, cloned into the destination's function cache, changed in
    // place.
    std::unique_ptr<TParsedTokenList> Carry(std::unique_ptr<TParsedTokenList> tokens)
    {
        for (int32_t i = 0; i < tokens->Count(); ++i)
            if (!CarryToken(*tokens->GetToken(i)))
                return nullptr;
        return tokens;
    }

    // Whether the array or data table whose master cell (0-based) is in
    // the source cells comes as one: it lies inside the area and its body
    // carries. Asked once per master.
    bool SpanCarries(const TCellList& cells, int32_t row, int32_t col)
    {
        const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
        const auto known = spans_.find(key);
        if (known != spans_.end())
            return known->second;
        bool carries = false;
        if (const auto* master = dynamic_cast<const TFormulaRecord*>(cells.GetCell(row, col).GetRecord())) {
            if (master->Array && master->Array->Tokens)
                carries = InsideArea(master->Array->FirstRow, master->Array->FirstCol, master->Array->LastRow,
                                     master->Array->LastCol) &&
                          Carry(master->Array->Tokens->Clone(true, &book_.GetFunctionCache())) != nullptr;
            else if (master->Table)
                carries = InsideArea(master->Table->FirstRow, master->Table->FirstCol, master->Table->LastRow,
                                     master->Table->LastCol);
        }
        spans_.emplace(key, carries);
        return carries;
    }

    // The destination's name (its position) for a defined name (0-based)
    // of the source, brought along when there is none; -1 when it cannot
    // come (a name of another sheet, one whose formula only its text holds
    // and that text does not read here).
    int32_t DestName(int32_t defined)
    {
        const TDefinedNameView view = sourceNames_.DefinedNameAt(defined);
        int32_t scope = 0;
        if (view.SheetIndex >= 0) {
            if (view.SheetIndex != sourceSheet_)
                return -1;
            scope = destSheet_;
        }
        const int32_t found = book_.FindName(view.Name, scope > 0 ? scope : destSheet_);
        // A word the parser took for a name is no definition: the source's takes its slot.
        if (found >= 0 && !book_.Names()[static_cast<size_t>(found)].Implicit &&
            (scope == 0 || book_.Names()[static_cast<size_t>(found)].Sheet == scope))
            return found;
        // A long chain of names, each naming the next, is a damaged file's.
        constexpr int32_t MaxDepth = 64;
        if (depth_ >= MaxDepth)
            return -1;
        const int32_t slot = ReserveName(defined, scope);
        return FillName(defined, slot) ? slot : -1;
    }

    // A slot for the source's defined name (0-based) in the scope (1-based
    // sheet, 0 the workbook), before its formula: a name naming itself, or
    // names naming each other, find it.
    int32_t ReserveName(int32_t defined, int32_t scope)
    {
        const TDefinedNameView view = sourceNames_.DefinedNameAt(defined);
        TFormulaBook::TName name;
        name.Text = view.Name;
        name.Sheet = scope;
        name.Options = view.Options;
        name.Comment = view.Comment;
        name.Texts = view.Texts;
        return book_.DefineName(std::move(name));
    }

    // The reserved slot takes the source name's formula, its references
    // carried; else (only its text holds it) its text read here. A text
    // that does not read leaves the slot deleted: false.
    bool FillName(int32_t defined, int32_t slot)
    {
        const TDefinedNameView view = sourceNames_.DefinedNameAt(defined);
        ++depth_;
        std::unique_ptr<TParsedTokenList> tokens = Carry(view.Formula->Clone(true, &book_.GetFunctionCache()));
        --depth_;
        if (tokens) {
            book_.NameAt(slot).Formula = std::shared_ptr<TParsedTokenList>(tokens.release());
            return true;
        }
        TXlsFile::TNamedRangeText text = source_.GetNamedRange(defined + 1);
        text.SheetIndex = book_.Names()[static_cast<size_t>(slot)].Sheet;
        try {
            dest_.AddNamedRange(text);
            return true;
        } catch (const EZuraVezException&) {
            book_.DeleteName(slot, {});
            return false;
        }
    }

private:
    bool InsideArea(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol) const
    {
        return firstRow >= Area.Top && lastRow <= Area.Bottom && firstCol >= Area.Left && lastCol <= Area.Right;
    }

    static bool OnlyTextCarries(TBaseParsedToken& token)
    {
        return dynamic_cast<TExp_Token*>(&token) || dynamic_cast<TTableToken*>(&token) ||
               dynamic_cast<TUnsupportedToken*>(&token);
    }

    bool CarryToken(TBaseParsedToken& token)
    {
        if (OnlyTextCarries(token))
            return false;
        if (auto* table = dynamic_cast<TStructRefToken*>(&token))
            return CarryTable(*table);
        if (auto* nameX = dynamic_cast<TNameXToken*>(&token))
            return CarryExternName(*nameX);
        if (auto* name = dynamic_cast<TNameToken*>(&token))
            return CarryName(*name);
        const int32_t entry = token.GetExternSheet();
        if (entry < 0)
            return true;
        const int32_t carried = CarryEntry(entry);
        if (carried < 0)
            return false;
        token.SetExternSheet(carried);
        return true;
    }

    bool CarryName(TNameToken& token)
    {
        // Tokens number names from 1.
        const int32_t defined = sourceNames_.DefinedNameOfStored(token.NameIndex - 1);
        if (defined < 0)
            return false;
        const int32_t found = DestName(defined);
        if (found < 0)
            return false;
        token.NameIndex = found + 1;
        return true;
    }

    // A table of the copied sheet is the copy's table of the same range
    // (numbered on when its name was taken here); another table is the
    // destination's of its name. A linked book's table goes by its text.
    bool CarryTable(TStructRefToken& token)
    {
        if (token.ExternSheet >= 0) {
            if (token.ExternSheet >= sourceNames_.ExternSheetCount() ||
                sourceNames_.ExternSheetAt(token.ExternSheet).External ||
                sourceNames_.ExternSheetAt(token.ExternSheet).AddIn)
                return false;
            const int32_t carried = CarryEntry(token.ExternSheet);
            if (carried < 0)
                return false;
            token.ExternSheet = carried;
        }
        std::u16string name = token.TableName;
        if (source_.HasTable(name) && source_.GetTableSheet(name) == sourceSheet_ + 1) {
            const std::optional<TTableDefinition> table = source_.GetTable(name);
            const std::optional<TTableDefinition> copied =
                table ? dest_.GetTableAt(destSheet_, table->Range.Top, table->Range.Left) : std::nullopt;
            if (!copied || !(copied->Range == table->Range))
                return false;
            name = copied->Name;
        } else if (!dest_.HasTable(name)) {
            return false;
        }
        if (name != token.TableName)
            token.RenameTable(token.TableName, name);
        return true;
    }

    // A name of a linked book keeps its index: the book comes whole, names
    // in their order. Names of this workbook or of add-ins go by their text.
    bool CarryExternName(TNameXToken& token)
    {
        if (token.ExternSheet < 0 || token.ExternSheet >= sourceNames_.ExternSheetCount())
            return false;
        const TExternSheetView view = sourceNames_.ExternSheetAt(token.ExternSheet);
        if (!view.External || view.AddIn)
            return false;
        const int32_t carried = CarryEntry(token.ExternSheet);
        if (carried < 0)
            return false;
        token.ExternSheet = carried;
        return true;
    }

    // -1 for an entry only text carries.
    int32_t CarryEntry(int32_t entry)
    {
        const auto known = entries_.find(entry);
        if (known != entries_.end())
            return known->second;
        if (entry >= sourceNames_.ExternSheetCount())
            return -1;
        const TExternSheetView view = sourceNames_.ExternSheetAt(entry);
        int32_t carried = -1;
        if (!view.External && !view.AddIn)
            carried = LocalEntry(view);
        else if (!view.AddIn)
            carried = ExternalEntry(entry, view);
        entries_.emplace(entry, carried);
        return carried;
    }

    // The entry of the same sheets of the same linked book here: a book
    // equal in everything it holds is taken, else a copy of it is added.
    // By link number a formula's text would reach whatever link this
    // workbook numbers so.
    int32_t ExternalEntry(int32_t entry, const TExternSheetView& view)
    {
        const std::optional<TFormulaBook::TBook> linked = SourceBook(entry, view);
        // Links of one file name but other sheets: the text decides.
        const auto known = [&](int32_t sheet) {
            return sheet >= TExternSheetView::BookItself || sheet < static_cast<int32_t>(linked->SheetNames.size());
        };
        if (!linked || !known(view.FirstSheet) || !known(view.LastSheet))
            return -1;
        const auto& books = book_.Books();
        const auto same = std::find_if(books.begin(), books.end(), [&](const TFormulaBook::TBook& b) {
            return !b.AddIn && b.Kind == linked->Kind && b.FileName == linked->FileName &&
                   b.SheetNames == linked->SheetNames && b.Names == linked->Names &&
                   b.NameSheets == linked->NameSheets;
        });
        const int32_t index = same != books.end() ? static_cast<int32_t>(same - books.begin())
                                                  : book_.AddLink(*linked) - 1;
        const int32_t first = DestSheet(view.FirstSheet), last = DestSheet(view.LastSheet);
        const int32_t found = book_.FindExternSheet(index, first, last);
        return found >= 0 ? found : book_.AppendExternSheet(index, first, last);
    }

    // The source's link a book entry reaches, as this workbook keeps links.
    std::optional<TFormulaBook::TBook> SourceBook(int32_t entry, const TExternSheetView& view) const
    {
        for (int32_t i = 0; i < sourceNames_.ExternalLinkCount(); ++i) {
            TExternalLinkView link = sourceNames_.ExternalLinkAt(i);
            if (link.Kind != TExternalLinkView::Workbook || link.Target != view.BookName)
                continue;
            TFormulaBook::TBook book;
            book.FileName = std::move(link.Target);
            book.SheetNames = std::move(link.SheetNames);
            book.Kind = link.Kind;
            book.Cells = std::move(link.Cells);
            for (int32_t n = 0; n < static_cast<int32_t>(link.Names.size()); ++n) {
                std::u16string name;
                int32_t sheet = 0;
                sourceNames_.ExternNameAt(entry, n, name, sheet);
                book.NameSheets.push_back(sheet);
            }
            book.Names = std::move(link.Names);
            return book;
        }
        return std::nullopt;
    }

    static int32_t DestSheet(int32_t stored)
    {
        if (stored == TExternSheetView::BookItself)
            return TFormulaBook::BookItself;
        return stored == TExternSheetView::DeletedSheet ? TFormulaBook::NoSheet : stored;
    }

    int32_t LocalEntry(const TExternSheetView& view)
    {
        const int32_t first = view.FirstSheet, last = view.LastSheet;
        if (first >= TExternSheetView::BookItself || last >= TExternSheetView::BookItself || first < 0 || last < first)
            return -1;
        if (first == sourceSheet_ && last == sourceSheet_)
            return book_.LocalExternSheet(destSheet_ - 1, destSheet_ - 1);
        const int32_t start = dest_.FindSheetIndex(source_.GetSheetName(first + 1), false);
        if (start <= 0 || start + (last - first) > dest_.GetSheetCount())
            return RefError();
        const TZvIStringComparer& sameName = GetOrdinalIgnoreCaseComparer();
        for (int32_t k = 1; k <= last - first; ++k)
            if (!sameName.Equals(source_.GetSheetName(first + k + 1), dest_.GetSheetName(start + k)))
                return RefError();
        return book_.LocalExternSheet(start - 1, start - 1 + (last - first));
    }

    // The entry of sheets this workbook does not have: its references read #REF!.
    int32_t RefError()
    {
        const int32_t found = book_.FindExternSheet(-1, TFormulaBook::DeletedSheet, TFormulaBook::DeletedSheet);
        return found >= 0 ? found : book_.AppendExternSheet(-1, TFormulaBook::DeletedSheet, TFormulaBook::DeletedSheet);
    }

    const TXlsFile& source_;
    const IWorkbookNames& sourceNames_;
    int32_t sourceSheet_;  // 0-based
    TXlsFile& dest_;
    int32_t destSheet_;  // 1-based
    TFormulaBook& book_;
    std::map<int32_t, int32_t> entries_;
    std::map<uint64_t, bool> spans_;
    int32_t depth_ = 0;
};

namespace {

// The columns (0-based) of a row's stored cells inside first..last.
std::vector<int32_t> StoredColumns(const TCellList& cells, int32_t row, int32_t first, int32_t last)
{
    std::vector<int32_t> cols;
    const TCellAndRowRecordList* list = cells.GetRowList(row);
    for (int32_t i = 0; list && i < list->Count(); ++i) {
        const int32_t col = list->GetCell(i).GetCol();
        if (col >= first && col <= last)
            cols.push_back(col);
    }
    return cols;
}

// Whether a name of another workbook comes with a copy of its sheet (1-based)
// to this one: the sheet's own names (localPass), or the workbook names that
// stand for cells of that sheet alone. Macro functions are the workbook's.
// A filter's hidden range comes as the sheet's own name when the sheet has
// the filter it holds the range of; otherwise it names nothing.
bool NameComesWithSheet(const TXlsFile::TNamedRangeText& name, int32_t sheet, bool localPass, bool filtered)
{
    constexpr uint32_t FunctionAndMacro = 0x0002 | 0x0008;
    if ((name.Options & FunctionAndMacro) == FunctionAndMacro ||
        ((!localPass || !filtered) && GetOrdinalIgnoreCaseComparer().Equals(name.Name, u"_FilterDatabase")))
        return false;
    return localPass ? name.SheetIndex == sheet : name.SheetIndex == 0 && name.RangeSheet == sheet;
}

// Whether the defined name (0-based) of the names may come with the sheet
// (1-based; the book has sheetCount sheets): the scope, and for a workbook
// name the sheet of its range, as GetNamedRange reports them.
bool NameMayComeWithSheet(const IWorkbookNames& names, int32_t index, int32_t sheet, int32_t sheetCount,
                          bool localPass)
{
    const TDefinedNameView view = names.DefinedNameAt(index);
    const int32_t scope = view.SheetIndex >= 0 && view.SheetIndex < sheetCount ? view.SheetIndex + 1 : 0;
    if (localPass)
        return scope == sheet;
    if (scope != 0)
        return false;
    const TReferencedRange rect = GetReferencedRange(*view.Formula, names);
    return rect.IsReference() && rect.Sheet + 1 == sheet;
}

std::atomic<int64_t> sourceNamesReadForCopies{0};

// The source's defined names that may come with each of its sheets (1-based),
// read once for a run of sheets copied from one source: copying every sheet
// of a book with names on each does not read every name once per sheet.
struct TNamesBySourceSheet {
    const IWorkbookNames* Names = nullptr;
    int32_t NameCount = 0, SheetCount = 0;
    std::vector<std::vector<int32_t>> Local, Global;  // 0-based names, ascending

    void Read(const IWorkbookNames& names, int32_t nameCount, int32_t sheetCount)
    {
        sourceNamesReadForCopies.fetch_add(nameCount);
        Names = &names;
        NameCount = nameCount;
        SheetCount = sheetCount;
        Local.assign(static_cast<size_t>(sheetCount) + 1, {});
        Global.assign(static_cast<size_t>(sheetCount) + 1, {});
        for (int32_t i = 0; i < nameCount; ++i) {
            const TDefinedNameView view = names.DefinedNameAt(i);
            const int32_t scope = view.SheetIndex >= 0 && view.SheetIndex < sheetCount ? view.SheetIndex + 1 : 0;
            if (scope != 0) {
                Local[static_cast<size_t>(scope)].push_back(i);
                continue;
            }
            const TReferencedRange rect = GetReferencedRange(*view.Formula, names);
            if (rect.IsReference() && rect.Sheet >= 0 && rect.Sheet < sheetCount)
                Global[static_cast<size_t>(rect.Sheet) + 1].push_back(i);
        }
    }
    bool Fits(const IWorkbookNames& names, int32_t nameCount, int32_t sheetCount) const
    {
        return Names == &names && NameCount == nameCount && SheetCount == sheetCount;
    }
};

// Set while CopySheetsFromFile copies its sheets; the source stands still.
thread_local TNamesBySourceSheet* namesBySourceSheet = nullptr;

// The reading of the last source whose names a formula book holds, kept
// across calls under the book's address and stamp: copying the sheets of
// such a source one call each reads its names once while they stand.
struct TKeptSourceNames {
    const TFormulaBook* Book = nullptr;
    uint64_t Stamp = 0;
    TNamesBySourceSheet Names;
};
thread_local TKeptSourceNames keptSourceNames;

TNamesBySourceSheet& KeptSourceNamesOf(const TFormulaBook& book)
{
    if (keptSourceNames.Book != &book || keptSourceNames.Stamp != book.Stamp()) {
        keptSourceNames.Book = &book;
        keptSourceNames.Stamp = book.Stamp();
        keptSourceNames.Names = {};
    }
    return keptSourceNames.Names;
}

} // namespace

int64_t SourceNamesReadForCopies() { return sourceNamesReadForCopies.load(); }

void TXlsFile::CopyCellsFromFile(const TExcelFile& source, int32_t sourceSheet, int32_t destSheet, int32_t firstRow,
                                 int32_t firstCol, int32_t lastRow, int32_t lastCol, int32_t mode)
{
    CheckOpen();
    CheckRow(firstRow);
    CheckCol(firstCol);
    CheckRow(lastRow);
    CheckCol(lastCol);
    const auto* from = dynamic_cast<const TXlsFile*>(&source);
    if (!from)
        return;
    const TSheet& fromSheet = from->SheetAt(sourceSheet);
    TSheet& toSheet = SheetAt(destSheet);
    if (lastRow < firstRow || lastCol < firstCol)
        return;
    Touch();
    // The operations below work on the active sheet: the destination is
    // made active for them, and the active sheet comes back afterwards.
    const int32_t active = activeSheetIndex_;
    CacheActiveSheet(destSheet);
    try {
        TFormatMap formats(*from, *this);
        // Made at the first formula: it needs the editable formula book.
        std::optional<TFormulaCarrier> carrier;
        const int32_t lastStoredRow = std::min(lastRow, fromSheet.Cells->Count());
        if (mode & CopyMergedCells)
            UnmergeAllInRange(firstRow, firstCol, lastRow, lastCol, false);
        if (mode & CopyValues)
            for (int32_t row = firstRow - 1; row < std::min(lastRow, toSheet.Cells->Count()); ++row)
                for (const int32_t col : StoredColumns(*toSheet.Cells, row, firstCol - 1, lastCol - 1))
                    toSheet.Cells->DeleteCell(row, col);
        for (int32_t row = firstRow; row <= lastStoredRow; ++row) {
            if ((mode & CopyRowColSizes) && fromSheet.Cells->HasRowRecord(row - 1)) {
                SetRowHeight(row, from->GetSheetRowHeight(sourceSheet, row, false));
                SetRowOptions(row, fromSheet.Cells->GetRowOptions(row - 1));
                const int32_t rowXF = from->GetRowXF(sourceSheet, row);
                if (rowXF >= 0)
                    SetRowXF(row, formats.Map(rowXF), false);
            }
            for (const int32_t col : StoredColumns(*fromSheet.Cells, row - 1, firstCol - 1, lastCol - 1)) {
                int32_t sourceXF = -1;
                const TCellValue value = from->GetSheetCellValueWithXF(sourceSheet, row, col + 1, sourceXF);
                const int32_t xf = (mode & CopyFormats) && sourceXF >= 0 ? formats.Map(sourceXF) : -1;
                // A formatted blank stays a cell: storing an empty value
                // would clear it.
                if (!(mode & CopyValues) || (value.IsEmpty() && xf >= 0)) {
                    if (xf >= 0)
                        SetCellXF(row, col + 1, xf);
                    continue;
                }
                if (!value.IsFormula()) {
                    SetCellValue(row, col + 1, value, xf);
                    continue;
                }
                try {
                    if (!carrier) {
                        carrier.emplace(*from, sourceSheet, *this, destSheet, EditableFormulaBook());
                        carrier->Area = TXlsCellRange::Create(firstRow - 1, firstCol - 1, lastRow - 1, lastCol - 1);
                    }
                    if (!CopyFormulaTokens(*carrier, *fromSheet.Cells, value, row, col + 1, xf)) {
                        SetCellFormula(row, col + 1, value.AsFormula().Text(), xf);
                        // Read again from its text, it still shows what the source showed.
                        if (TBaseRowColRecord* entered = toSheet.Cells->GetCell(row - 1, col).GetRecord())
                            entered->TakeStoredResult(value.AsFormula().Result());
                    }
                } catch (const EZuraVezException&) {
                    // Refers to what only the source has: its result stands.
                    SetCellValue(row, col + 1, TCellValue::FromSingleFormulaValue(value.AsFormula().Result()), xf);
                }
            }
        }
        if (mode & CopyRowColSizes)
            CopyColInfoFrom(*from, sourceSheet, firstCol, lastCol);
        if ((mode & CopyMergedCells) && fromSheet.MergedCells)
            for (const TXlsCellRange& merged : fromSheet.MergedCells->RangesInside(
                     TCellRect{firstRow - 1, firstCol - 1, lastRow - 1, lastCol - 1})) {
                // The source's ranges do not overlap, and the rectangle was
                // unmerged: no overlap test (and index rebuild) per range.
                if (toSheet.MergedCells)
                    toSheet.MergedCells->AddRange(merged.Top - 1, merged.Left - 1, merged.Bottom - 1, merged.Right - 1);
                else
                    MergeCells(merged.Top, merged.Left, merged.Bottom, merged.Right);
            }
    } catch (...) {
        CacheActiveSheet(active);
        throw;
    }
    CacheActiveSheet(active);
}

bool TXlsFile::CopyFormulaTokens(TFormulaCarrier& carrier, const TCellList& sourceCells, const TCellValue& value,
                                 int32_t row, int32_t col, int32_t xf)
{
    const auto* formula = dynamic_cast<const TFormulaRecord*>(sourceCells.GetCell(row - 1, col - 1).GetRecord());
    if (!formula)
        return false;
    TFormulaBook& book = EditableFormulaBook();
    std::unique_ptr<TParsedTokenList> tokens;
    std::unique_ptr<TArrayRecord> array;
    std::unique_ptr<TTableRecord> table;
    // A cell of an array formula or data table (one cell too): its one
    // token names the master cell, which holds the body. The span comes
    // whole or not at all (its cells then keep their results).
    const TParsedTokenList& stored = formula->GetTokens();
    const auto* exp = stored.Count() == 1 ? dynamic_cast<const TExp_Token*>(stored.GetToken(0)) : nullptr;
    const auto* tbl = stored.Count() == 1 && !dynamic_cast<const TTableObjToken*>(stored.GetToken(0))
                          ? dynamic_cast<const TTableToken*>(stored.GetToken(0))
                          : nullptr;
    if (value.AsFormula().Span() == TFormulaSpan() && !exp && !tbl) {
        tokens = carrier.Carry(formula->CloneTokens(book.GetFunctionCache()));
        if (!tokens)
            return false;
    } else {
        if (!exp && !tbl)
            return false;
        const int32_t masterRow = exp ? exp->Row : tbl->Row, masterCol = exp ? exp->Col : tbl->Col;
        if (!carrier.SpanCarries(sourceCells, masterRow, masterCol)) {
            SetCellValue(row, col, TCellValue::FromSingleFormulaValue(formula->GetResult()), xf);
            return true;
        }
        tokens = stored.Clone(true, &book.GetFunctionCache());
        if (masterRow == row - 1 && masterCol == col - 1) {
            if (formula->Array) {
                array = formula->Array->Copy();
                array->Cache = book.SharedCache();
                array->Tokens = carrier.Carry(formula->Array->Tokens->Clone(true, &book.GetFunctionCache()));
            } else if (formula->Table) {
                table = std::make_unique<TTableRecord>(*formula->Table);
            }
        }
    }
    TRecordPtr<TFormulaRecord> record =
        TFormulaRecord::CreateFromTokens(row - 1, col - 1, std::move(tokens), formula->GetResult(),
                                         formula->Options & ~TFormulaRecord::OptionShared, book.SharedCache());
    record->SetAssignToName(formula->GetAssignToName());
    record->Array = std::move(array);
    record->Table = std::move(table);
    if (xf < 0)
        xf = GetCellResolvedXF(activeSheetIndex_, row, col);
    TCellList& cells = *ActiveSheet().Cells;
    cells.EnsureRowRecord(row - 1);
    cells.AddCell(TCell::Create(col - 1, xf, TRecordPtr<TBaseRowColRecord>(record.release())), row - 1);
    return true;
}

void TXlsFile::CopySheetsFromFile(const std::vector<int32_t>& sourceSheets, int32_t insertBefore,
                                  const TExcelFile* source)
{
    CheckOpen();
    const auto* from = dynamic_cast<const TXlsFile*>(source);
    if (!from || from == this)
        RaiseZuraVezError(ZvErr::WorkbookParameterNull);
    from->CheckOpen();
    const int32_t sheets = GetSheetCount();
    std::vector<std::u16string> names;
    for (const int32_t index : sourceSheets) {
        CheckRange(index, 1, from->GetSheetCount(), TParameterKind::SourceSheet);
        names.push_back(from->GetSheetName(index));
    }
    CheckRange(insertBefore, 1, sheets + 1, TParameterKind::SheetDest);
    const auto count = static_cast<int32_t>(sourceSheets.size());
    if (count == 0)
        return;
    CheckRange(sheets + count, 1, MaxColumn() + 1, TParameterKind::SheetCount);
    // Every name is checked before the first sheet goes in.
    std::unordered_set<std::u16string_view, TIgnoreCaseHash, TIgnoreCaseEqual> seen;
    for (size_t i = 0; i < names.size(); ++i)
        if (FindSheetIndex(names[i], false) > 0 || !seen.insert(names[i]).second)
            RaiseXlsAdapterError(XlsErr::SheetNameExists, {names[i]});
    const int32_t active = activeSheetIndex_;
    InsertAndCopySheets(0, insertBefore, count);
    TWorkbookGlobals& globals = *workbook_->Globals;
    // Default names of the new sheets may equal the names they are to take.
    for (int32_t i = 0; i < count; ++i)
        globals.SetSheetName(insertBefore - 1 + i, u"#&#&__#$$$$$_" + IntToStr(i + 1));
    for (int32_t i = 0; i < count; ++i) {
        globals.SetSheetName(insertBefore - 1 + i, names[static_cast<size_t>(i)]);
        TFormulaTextSource::SheetRenamed(globals, insertBefore - 1 + i);
    }
    TNamesBySourceSheet bySheet;
    const auto* sourceBook = dynamic_cast<const TFormulaBook*>(&from->formulaText_.Names(*from->Workbook().Globals));
    struct TGuard {
        TGuard(TNamesBySourceSheet* names) : Before(namesBySourceSheet) { namesBySourceSheet = names; }
        ~TGuard() { namesBySourceSheet = Before; }
        TNamesBySourceSheet* Before;
    } guard(sourceBook ? &KeptSourceNamesOf(*sourceBook) : count > 1 ? &bySheet : nullptr);
    for (int32_t i = 0; i < count; ++i)
        CopySheetContent(*from, sourceSheets[static_cast<size_t>(i)], insertBefore + i);
    SetActiveSheetIndex(active >= insertBefore ? active + count : active);
}

void TXlsFile::CopySheetContent(const TXlsFile& source, int32_t sourceSheet, int32_t destSheet)
{
    const TSheet& from = source.SheetAt(sourceSheet);
    // A chart sheet stays one: the worksheet put in its place gives way to
    // a chart sheet holding the source's chart records (its chart is made
    // this workbook's by the objects' copy).
    if (from.IsChart() && !SheetAt(destSheet).IsChart()) {
        std::unique_ptr<TSheet> chart = from.CreateEmpty(workbook_->Globals.get(), false, false, NewSheetGuid());
        chart->EnsureRequiredRecords();
        from.CopyKindFieldsTo(*chart, nullptr, true);
        workbook_->Sheets->SetSheet(destSheet - 1, std::move(chart));
        ForgetFreedSheets(*this);
        TBoundSheetRecord& bound = *workbook_->Globals->BoundSheets.GetItem(destSheet - 1);
        bound.SetOptions((bound.GetOptions() & 0xFF) | (source.Workbook().Globals->GetSheetOptions(sourceSheet - 1) & 0xFF00));
    }
    TSheet& to = SheetAt(destSheet);
    to.SetDefRowHeight(from.GetDefRowHeight());
    to.SetDefRowHeightFlags(from.GetDefRowHeightFlags());
    // The sheet's tables first, so that its formulas find them: each as a
    // table of the copy, numbered on when another table or a workbook name
    // here holds its name.
    if (const TXlsxTableList& tables = from.XlsxTableList; tables.Count() > 0) {
        const int32_t active = activeSheetIndex_;
        CacheActiveSheet(destSheet);
        try {
            for (int32_t i = 0; i < tables.Count(); ++i) {
                try {
                    AddTable(ToTableDefinition(tables.GetItem(i)));
                } catch (const EZuraVezException&) {
                    // A table this workbook does not take stays behind;
                    // formulas naming it keep their results.
                }
            }
        } catch (...) {
            CacheActiveSheet(active);
            throw;
        }
        CacheActiveSheet(active);
    }
    // Then its names, so the cells' formulas find them: the sheet's own, and
    // a workbook name of the sheet's cells alone unless the sheet has its
    // own of that text, each as a name of the copy. Every slot is made
    // before any formula is carried, so the names find each other.
    {
        TFormulaCarrier carrier(source, sourceSheet, *this, destSheet, EditableFormulaBook());
        std::vector<std::pair<int32_t, int32_t>> slots;  // source name (0-based), slot here
        const bool filtered = from.AutoFilter && from.AutoFilter->IsSet();
        // A name of another scope, or a workbook name of another sheet's
        // cells, is passed over without writing its formula as text: copying
        // each sheet of a book that has a name on every sheet does not write
        // every name once per sheet.
        const IWorkbookNames& sourceNames = source.formulaText_.Names(*source.Workbook().Globals);
        const int32_t nameCount = source.GetNamedRangeCount();
        const int32_t sourceSheets = source.GetSheetCount();
        TNamesBySourceSheet* bySheet = namesBySourceSheet;
        if (bySheet && !bySheet->Fits(sourceNames, nameCount, sourceSheets))
            bySheet->Read(sourceNames, nameCount, sourceSheets);
        const auto candidates = [&](bool localPass) {
            std::vector<int32_t> listed;
            if (bySheet && sourceSheet >= 1 && sourceSheet <= sourceSheets) {
                for (const int32_t i : (localPass ? bySheet->Local : bySheet->Global)[static_cast<size_t>(sourceSheet)])
                    listed.push_back(i + 1);
                return listed;
            }
            sourceNamesReadForCopies.fetch_add(nameCount);
            for (int32_t i = 1; i <= nameCount; ++i)
                if (NameMayComeWithSheet(sourceNames, i - 1, sourceSheet, sourceSheets, localPass))
                    listed.push_back(i);
            return listed;
        };
        for (const bool localPass : {true, false})
            for (const int32_t i : candidates(localPass)) {
                const TNamedRangeText name = source.GetNamedRange(i);
                if (!NameComesWithSheet(name, sourceSheet, localPass, filtered))
                    continue;
                if (!localPass && FindNamedRange(name.Name, destSheet) > 0)
                    continue;
                slots.emplace_back(i - 1, carrier.ReserveName(i - 1, destSheet));
            }
        // A name that refers to what only the source has stays behind.
        for (const auto& [defined, slot] : slots)
            carrier.FillName(defined, slot);
    }
    CopyCellsFromFile(source, sourceSheet, destSheet, 1, 1, MaxRow() + 1, MaxColumn() + 1, CopyAll);
    workbook_->Globals->SetSheetVisible(destSheet - 1, source.Workbook().Globals->GetSheetVisible(sourceSheet - 1));
    CopySheetObjects(source, sourceSheet, destSheet);
    // Formats keep their formulas as text: what named the source sheet
    // names the copy by the name it has now.
    if (TConditionalFormatDXFList* list = SheetAt(destSheet).ConditionalFormats.get(); list && list->Count() > 0)
        ConditionalFormulasFollowCopyFromFile(*list, *source.Workbook().Globals, sourceSheet - 1, GetSheetName(destSheet));
    if (!from.HyperLinks)
        return;
    const int32_t active = activeSheetIndex_;
    CacheActiveSheet(destSheet);
    try {
        for (int32_t i = 0; i < from.HyperLinks->Count(); ++i)
            AddHyperlink(from.HyperLinks->GetItem(i).ToCellRange(), from.HyperLinks->GetItem(i).GetHyperLink());
    } catch (...) {
        CacheActiveSheet(active);
        throw;
    }
    CacheActiveSheet(active);
}

// The sheet's validations, their formulas carried as the cells' are: the
// copied sheet is the copy whatever either is called. A rule whose formulas
// only their text holds is read again from it (the source's references
// write it), here from the same base cell.
void CopyValidationsFromFile(const TXlsFile& source, int32_t sourceSheet, TXlsFile& dest, int32_t destSheet,
                             const IFormulaGlobals* sourceRefs)
{
    const TSheet& from = source.SheetAt(sourceSheet);
    if (!from.DataValidations || from.DataValidations->Count() == 0)
        return;
    TSheet& to = dest.SheetAt(destSheet);
    const auto destBook = std::dynamic_pointer_cast<TFormulaBook>(dest.Workbook().Globals->TextFormulaGlobals);
    if (!destBook)
        RaiseZuraVezError(ZvErr::InternalError);  // the caller made the book editable
    TFormulaBook& book = *destBook;
    const IWorkbookNames& sourceNames = source.GetNamesInterface();
    TFormulaCarrier carrier(source, sourceSheet, dest, destSheet, book);
    TDvParseContext context;
    context.Book = destBook;
    context.SheetIndex = destSheet;
    context.HasBase = true;
    if (!to.DataValidations)
        to.DataValidations = std::make_unique<TDataValidationList>();
    for (int32_t i = 0; i < from.DataValidations->Count(); ++i) {
        const TDataValidation& entry = from.DataValidations->GetItem(i);
        std::unique_ptr<TDataValidation> copy = entry.Clone();
        bool carried = true;
        for (std::shared_ptr<const TDvFormula>* formula : {&copy->Formula1, &copy->Formula2}) {
            if (!*formula || !carried)
                continue;
            // Tokens number sheets and names as the source's book does,
            // unless parsed against a book of their own.
            const auto* tokens = dynamic_cast<const TDvTokenFormula*>(formula->get());
            std::unique_ptr<TParsedTokenList> moved;
            if (tokens && (!tokens->Book() || static_cast<const IWorkbookNames*>(tokens->Book()) == &sourceNames))
                moved = carrier.Carry(tokens->Tokens().Clone(true, &book.GetFunctionCache()));
            if (!moved)
                carried = false;
            else
                *formula = std::make_shared<TDvTokenFormula>(std::move(moved), book.SharedCache(),
                                                             std::vector<uint8_t>{}, destBook);
        }
        if (!carried) {
            TDataValidationInfo info = DataValidationInfo(entry, sourceRefs);
            for (std::u16string* text : {&info.FirstFormula, &info.SecondFormula})
                if (!text->empty())
                    text->insert(0, u"=");
            entry.Ranges.GetTopLeft(context.BaseRow, context.BaseCol);
            // Read as a file's are: a name missing here reads as one not
            // defined. One that still does not read stays behind, as a
            // name that refers to what only the source has.
            try {
                copy = BuildDataValidation(info, context, true, true);
            } catch (const EZuraVezException&) {
                continue;
            }
        }
        // Each range takes a copy of the rule alone: with the ranges, n
        // ranges would copy n each.
        copy->Ranges.Clear();
        for (const TXlsCellRange& range : entry.Ranges.ToCellRanges(true))
            to.DataValidations->AddValidation(TExcelRange::ExcelRangeFromCellRange(range), copy->Clone(), true);
    }
}

} // namespace zv
