// Cells and whole sheets copied from another workbook object. Formats and
// formulas are numbered per workbook, so each is carried over by what it
// means: a format by its record, a formula by the sheets and names its
// references reach (by its text when it holds what only text carries).
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "core/NumberConversions.h"
#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormat.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaRecord.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/ParsedTokens.h"
#include "formulas/StructRefToken.h"
#include "model/BoundSheet.h"
#include "model/MergedCellList.h"
#include "model/SheetList.h"
#include "model/Sheet.h"
#include "model/SheetLimits.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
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
// name of that text, a linked book's sheets and names the same book here
// (added when this workbook has no equal one). Formulas reaching add-ins,
// names through a sheet of this workbook, tables or shared and array bodies
// are left to their text (nil).
class TFormulaCarrier {
public:
    TFormulaCarrier(const TXlsFile& source, int32_t sourceSheet, const TXlsFile& dest, int32_t destSheet,
                    TFormulaBook& book)
        : source_(source), sourceNames_(source.GetNamesInterface()), sourceSheet_(sourceSheet - 1), dest_(dest),
          destSheet_(destSheet), book_(book)
    {
    }

    // The tokens, cloned into the destination's function cache, changed in
    // place.
    std::unique_ptr<TParsedTokenList> Carry(std::unique_ptr<TParsedTokenList> tokens)
    {
        for (int32_t i = 0; i < tokens->Count(); ++i)
            if (!CarryToken(*tokens->GetToken(i)))
                return nullptr;
        return tokens;
    }

private:
    static bool OnlyTextCarries(TBaseParsedToken& token)
    {
        return dynamic_cast<TStructRefToken*>(&token) || dynamic_cast<TExp_Token*>(&token) ||
               dynamic_cast<TTableToken*>(&token) || dynamic_cast<TUnsupportedToken*>(&token);
    }

    bool CarryToken(TBaseParsedToken& token)
    {
        if (OnlyTextCarries(token))
            return false;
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
        const int32_t found = book_.FindName(sourceNames_.DefinedNameAt(defined).Name, destSheet_);
        if (found < 0)
            return false;
        token.NameIndex = found + 1;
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
    const TXlsFile& dest_;
    int32_t destSheet_;  // 1-based
    TFormulaBook& book_;
    std::map<int32_t, int32_t> entries_;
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

bool Inside(const TXlsCellRange& inner, int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol)
{
    return inner.Top >= firstRow && inner.Bottom <= lastRow && inner.Left >= firstCol && inner.Right <= lastCol;
}

// Whether a name of another workbook comes with a copy of its sheet (1-based)
// to this one: the sheet's own names (localPass), or the workbook names that
// stand for cells of that sheet alone. Macro functions are the workbook's,
// and a filter's hidden range is made again by the filter.
bool NameComesWithSheet(const TXlsFile::TNamedRangeText& name, int32_t sheet, bool localPass)
{
    constexpr uint32_t FunctionAndMacro = 0x0002 | 0x0008;
    if ((name.Options & FunctionAndMacro) == FunctionAndMacro ||
        GetOrdinalIgnoreCaseComparer().Equals(name.Name, u"_FilterDatabase"))
        return false;
    return localPass ? name.SheetIndex == sheet : name.SheetIndex == 0 && name.RangeSheet == sheet;
}

} // namespace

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
                    if (!carrier)
                        carrier.emplace(*from, sourceSheet, *this, destSheet, EditableFormulaBook());
                    if (!CopyFormulaTokens(*carrier, *fromSheet.Cells, value, row, col + 1, xf))
                        SetCellFormula(row, col + 1, value.AsFormula().Text(), xf);
                } catch (const EZuraVezException&) {
                    // Refers to what only the source has: its result stands.
                    SetCellValue(row, col + 1, TCellValue::FromSingleFormulaValue(value.AsFormula().Result()), xf);
                }
            }
        }
        if (mode & CopyRowColSizes)
            CopyColInfoFrom(*from, sourceSheet, firstCol, lastCol);
        if ((mode & CopyMergedCells) && fromSheet.MergedCells)
            for (int32_t i = 0; i < fromSheet.MergedCells->Count(); ++i) {
                const TXlsCellRange merged = fromSheet.MergedCells->GetMergedRange(i);
                if (!Inside(merged, firstRow, firstCol, lastRow, lastCol))
                    continue;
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
    if (!formula || !(value.AsFormula().Span() == TFormulaSpan()))
        return false;
    TFormulaBook& book = EditableFormulaBook();
    std::unique_ptr<TParsedTokenList> tokens = carrier.Carry(formula->CloneTokens(book.GetFunctionCache()));
    if (!tokens)
        return false;
    TRecordPtr<TFormulaRecord> record = TFormulaRecord::CreateFromTokens(row - 1, col - 1, std::move(tokens),
                                                                         TSingleFormulaValue(), 0, book.SharedCache());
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
    const TZvIStringComparer& sameName = GetOrdinalIgnoreCaseComparer();
    for (size_t i = 0; i < names.size(); ++i) {
        bool taken = FindSheetIndex(names[i], false) > 0;
        for (size_t j = 0; j < i && !taken; ++j)
            taken = sameName.Equals(names[i], names[j]);
        if (taken)
            RaiseXlsAdapterError(XlsErr::SheetNameExists, {names[i]});
    }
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
    // The sheet's names first: the cells' formulas find them by their text.
    // A workbook name of the sheet's cells becomes a name of the copy,
    // unless the sheet has its own of that text.
    for (const bool localPass : {true, false})
        for (int32_t i = 1; i <= source.GetNamedRangeCount(); ++i) {
            TNamedRangeText name = source.GetNamedRange(i);
            if (!NameComesWithSheet(name, sourceSheet, localPass))
                continue;
            if (!localPass && FindNamedRange(name.Name, destSheet) > 0)
                continue;
            name.SheetIndex = destSheet;
            try {
                AddNamedRange(name);
            } catch (const EZuraVezException&) {
                // Refers to what only the source has: the name stays behind.
            }
        }
    CopyCellsFromFile(source, sourceSheet, destSheet, 1, 1, MaxRow() + 1, MaxColumn() + 1, CopyAll);
    workbook_->Globals->SetSheetVisible(destSheet - 1, source.Workbook().Globals->GetSheetVisible(sourceSheet - 1));
    CopySheetObjects(source, sourceSheet, destSheet);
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

} // namespace zv
