/*
 * Loads tables, pivot tables, pivot caches and query tables from a workbook package into the
 * model. The reader walks one part at a time: a related part is opened on top of the current one,
 * read, and popped again so that the outer walk goes on where it stood. Much of what has no field
 * in the model is kept as XML text, and many faults cost one item and a report instead of the
 * whole load. Structured references that cannot be bound yet wait in TXlsxTableReferences until
 * AfterSheets resolves them against the formula book.
 */
#include "openxml/XlsxTables.h"

#include <algorithm>
#include <unordered_set>

#include "containers/PackageException.h"
#include "containers/PackageReader.h"
#include "containers/XmlException.h"
#include "core/NumberConversions.h"
#include "core/QuotedText.h"
#include "core/StrUtils.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaRecord.h"
#include "formulas/ParsedTokenList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XmlNames.h"
#include "openxml/XmlChildren.h"
#include "model/RecordList.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/Utf.h"

namespace zv {

namespace {

// Runs root on every top-level element of the open part.
template <class TRoot>
void ForEachRoot(TOpenXmlReader& reader, TRoot root)
{
    // The callback has to consume the element it is called on, by reading or skipping it.
    // Otherwise the inner loop would call it again on the same start tag without end.
    while (reader.NextTag()) {
        while (!reader.Eof() && !reader.IsEndTag())
            root();
        if (reader.Eof())
            break;
    }
}

std::u16string Attr(TOpenXmlReader& reader, std::u16string_view name)
{
    return std::u16string(reader.GetAttribute(name));
}

// A 0-based range; an absent attribute gives all bounds -1.
TXlsCellRange RangeAttribute(TOpenXmlReader& reader, std::u16string_view name)
{
    TXlsCellRange r = reader.GetAttributeAsRange(name, false);
    if (r.IsNull()) {
        r.Left = r.Top = r.Right = r.Bottom = -1;
        return r;
    }
    // ReadTable and ToTableDefinition test Set, not the bounds, to tell a real range from an
    // absent one.
    r.Set = true;
    return r;
}

// RangeAttribute, false when the range does not read (reported).
bool TryRangeAttribute(TOpenXmlReader& reader, std::u16string_view name, const std::u16string& owner,
                       TXlsCellRange& range)
{
    // An absent attribute is no failure here: the result is true with an unset range, so a caller
    // that needs cells has to check Set as well.
    try {
        range = RangeAttribute(reader, name);
        return true;
    } catch (const EZuraVezException&) {
        ReportInvalidValue(u"The range \"" + ClipQuotedText(reader.GetAttribute(name)) + u"\" of the " + owner +
                               u" does not read: it is left out.",
                           reader.FileName());
        return false;
    }
}

// Pairs bracket texts with structured reference tokens by order: the k-th such token takes the
// k-th text, and other tokens are passed over. With the tokens number, reference, operator,
// reference and two texts, the first text goes to token 1 and the second to token 3. The texts
// must therefore arrive in token order; once they run out, the remaining references are left as
// they are.
void ResolveTokens(const TParsedTokenList& tokens, const std::vector<std::u16string>& brackets,
                   const ITableLookup& tables, int32_t sheet, int32_t row, int32_t col)
{
    size_t k = 0;
    for (int32_t i = 0; i < tokens.Count() && k < brackets.size(); ++i) {
        auto* token = dynamic_cast<TStructRefToken*>(tokens.GetToken(i));
        if (!token)
            continue;
        const std::u16string& bracket = brackets[k++];
        // The try stands inside the loop, so a reference that fails does not keep the ones after
        // it from being resolved.
        try {
            token->ResolvePending(&tables, bracket, sheet, row, col);
            // A table of this workbook that no part holds: the reference
            // keeps its text, and the load says so.
            const bool ownBook = token->ExternSheet < 0 || tables.IsOwnBookExternSheet(token->ExternSheet);
            // A reference into another workbook is not reported, since its table is not expected
            // here. Rows and columns are held from 0 and shown from 1, so row 4 prints as 5, while
            // the sheet number already counts from 1. The widening to int64_t keeps the addition
            // from overflowing.
            if (ownBook && !tables.GetTable(token->TableName))
                ReportInvalidValue(u"The structured reference \"" + token->TableName + u"[" + bracket +
                                   u"]\" of the formula at row " + IntToStr(int64_t{row} + 1) + u", column " +
                                   IntToStr(int64_t{col} + 1) + u" of sheet " + IntToStr(sheet) +
                                   u" names a table the workbook lacks; it keeps its text.");
        } catch (const EZuraVezException& e) {
            // A column the table lacks: the reference keeps the names it
            // was written with, and the load says so.
            token->ParseArguments(bracket, nullptr);
            ReportInvalidValue(u"The structured reference \"" + bracket + u"\" of the formula at row " +
                               IntToStr(int64_t{row} + 1) + u", column " + IntToStr(int64_t{col} + 1) + u" of sheet " +
                               IntToStr(sheet) + u" does not read and keeps its text: " + e.Message());
        }
    }
}

// ReadColumn casts these numbers straight to TTotalsRowFunction, so they have to agree with that
// enumeration.
constexpr std::pair<const char16_t*, int32_t> TotalsRowFunctions[] = {
    {u"none", 0},  {u"sum", 1},       {u"min", 2},    {u"max", 3}, {u"average", 4},
    {u"count", 5}, {u"countNums", 6}, {u"stdDev", 7}, {u"var", 8}, {u"custom", 9}};

} // namespace

// The comparison minds case, and an empty or unknown name gives 0, the same as "none": "sum" gives
// 1, but "Sum" gives 0.
int32_t TotalsRowFunctionFromName(std::u16string_view name)
{
    for (const auto& [text, value] : TotalsRowFunctions)
        if (name == text)
            return value;
    return 0;
}

// Any other text, the empty one included, gives 0. ReadTable casts the result to TTableType, so
// the numbers have to agree with that enumeration.
int32_t TableTypeFromName(std::u16string_view name)
{
    if (name == u"xml")
        return 1;
    if (name == u"queryTable")
        return 2;
    return 0;
}

// --- Waiting references ----------------------------------------------------------------

std::vector<std::u16string> PendingBracketTexts(const TPendingStructRefList& pending)
{
    // The order of the pending list is kept, because ResolveTokens matches texts to tokens by
    // position alone.
    std::vector<std::u16string> texts;
    texts.reserve(pending.size());
    for (const TPendingStructRef& p : pending)
        texts.push_back(p.BracketText);
    return texts;
}

// Keeps the address and not the tokens, so that Resolve binds whatever formula the cell holds by
// then. The sheet counts from 1, row and column from 0.
void TXlsxTableReferences::AddCell(int32_t sheet, int32_t row, int32_t col, std::vector<std::u16string> brackets)
{
    cells_.push_back({sheet, row, col, std::move(brackets)});
}

// Takes the tokens themselves, since no cell leads to them. They are shared with the table's
// formula, so what Resolve does to them here shows in the table as well.
void TXlsxTableReferences::AddFormula(std::shared_ptr<TParsedTokenList> tokens, int32_t sheet, int32_t row,
                                      int32_t col, std::vector<std::u16string> brackets)
{
    formulas_.push_back({std::move(tokens), {sheet, row, col, std::move(brackets)}});
}

// Binds the waiting cell formulas first and the table formulas after them. Both lists are emptied
// at the end, so a second call finds nothing to do unless more references were added in between.
void TXlsxTableReferences::Resolve(TWorkbook& workbook, const ITableLookup& tables)
{
    for (const TCell& c : cells_) {
        // The stored sheet number counts from 1 and GetSheet from 0, so sheet 1 is item 0. A
        // number outside the workbook is passed over silently.
        if (c.Sheet < 1 || c.Sheet > workbook.Sheets->Count())
            continue;
        // The cell may have been replaced since it was read: only a formula
        // found there is bound.
        const TSheet* sheet = workbook.Sheets->GetSheet(c.Sheet - 1);
        if (!sheet->Cells)
            continue;
        const auto* record = dynamic_cast<const TFormulaRecord*>(sheet->Cells->GetCell(c.Row, c.Col).GetRecord());
        // Where the record carries an array formula with tokens, the references to bind are in the
        // array's tokens and not in the record's own.
        if (record && record->Array && record->Array->Tokens)
            ResolveTokens(*record->Array->Tokens, c.Brackets, tables, c.Sheet, c.Row, c.Col);
        else if (record)
            ResolveTokens(record->GetTokens(), c.Brackets, tables, c.Sheet, c.Row, c.Col);
    }
    for (const TFormula& f : formulas_)
        ResolveTokens(*f.Tokens, f.At.Brackets, tables, f.At.Sheet, f.At.Row, f.At.Col);
    cells_.clear();
    formulas_.clear();
}

// Builds the description of a table that the formula book works with, under its display name, by
// which formulas refer to it.
TTableDefinition ToTableDefinition(const TXlsxTable& table)
{
    TTableDefinition d;
    d.Name = table.DisplayName;
    // The table counts rows and columns from 0, the definition from 1. A table over A1:C5 has rows
    // 0 to 4 and columns 0 to 2, and becomes the range 1, 1, 5, 3.
    d.Range = TXlsCellRange::Create(table.FirstRow + 1, table.FirstCol + 1, table.LastRow + 1, table.LastCol + 1);
    d.Comment = table.Comment;
    if (table.StyleInfo) {
        d.Style.Name = table.StyleInfo->Name;
        d.Style.ShowFirstColumn = table.StyleInfo->ShowFirstColumn;
        d.Style.ShowLastColumn = table.StyleInfo->ShowLastColumn;
        d.Style.ShowRowStripes = table.StyleInfo->ShowRowStripes;
        d.Style.ShowColumnStripes = table.StyleInfo->ShowColumnStripes;
    }
    // Only whether there is such a row is passed on, not how many: a count of 2 gives the same
    // result as 1.
    d.HasHeaderRow = table.HeaderRowCount > 0;
    d.HasTotalsRow = table.TotalsRowCount > 0;
    d.HasAutoFilter = table.AutoFilter && table.AutoFilter->Range.Set;
    for (int32_t i = 0; i < table.ColumnCount(); ++i)
        d.AddColumn({table.Column(i).Name, table.Column(i).Id});
    return d;
}

// --- Tables ------------------------------------------------------------------------------

void TXlsxTableReader::ReadTableParts(TSheet& sheet, int32_t sheetIndex)
{
    // SkipElement acts on the part that is open, so each path that opened the table part pops it
    // first and then skips the tablePart element. In the other order the skip would act inside the
    // table part and the loop would stay on the same tablePart.
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::tablePart) {
            reader_.SkipElement();
            return;
        }
        const std::u16string id(reader_.GetRelAttribute(u"id"));
        // A table whose relationship the sheet part lacks costs only itself.
        if (!reader_.FindRelationship(id)) {
            reader_.ReportMissingPart(id);
            reader_.SkipElement();
            return;
        }
        const TRelationship& rel = *reader_.FindRelationship(id);
        // Worked out before the push, while CurrentPartName still names the sheet part that the
        // target is relative to. An external relationship names no part of the package, so its
        // target stays empty.
        const std::u16string target = rel.External ? std::u16string() : ResolvePartTarget(reader_.CurrentPartName(), rel.Target);
        try {
            reader_.PushRelatedPart(id, reader_.Namespaces().Get(TOpenXmlUri::SpreadsheetMain));
        } catch (const EZuraVezPackageException& e) {
            // A part the package lacks costs only its table; the state was
            // saved before the part was looked for.
            if (e.ErrorCode() != PackageErr::KeyNotFound)
                throw;
            reader_.PopPart();
            reader_.ReportMissingPart(target);
            reader_.SkipElement();
            return;
        }
        // Copied for the report below, because after the pop the reader names the sheet part
        // again.
        const std::u16string partName = reader_.CurrentPartName();
        try {
            LoadTablePart(sheet, sheetIndex);
        } catch (const EZuraVezXmlException& e) {
            // A table part that does not read costs only its table, which
            // is added once its element is read whole.
            reader_.PopPart();
            ReportInvalidValue(u"The table part \"" + partName + u"\" does not read (" + e.Message() +
                                   u"); its table is left out.",
                               reader_.FileName());
            reader_.SkipElement();
            return;
        } catch (...) {
            // Other failures are not absorbed: the sheet part is restored and the exception goes
            // on to the caller.
            reader_.PopPart();
            throw;
        }
        reader_.PopPart();
        reader_.SkipElement();
    });
}

// Registers a table in three places, the sheet's list, the table cache and the formula book, and
// does so only after ReadTable has returned it whole. A table part that breaks off in the middle
// thus leaves no half-read table in any of them.
void TXlsxTableReader::LoadTablePart(TSheet& sheet, int32_t sheetIndex)
{
    ForEachRoot(reader_, [&] {
        if (reader_.TagToken() != xn::table) {
            reader_.SkipElement();
            return;
        }
        std::unique_ptr<TXlsxTable> owned = ReadTable(sheet, sheetIndex);
        // ReadTable returns null only before it has touched the children, so the table element is
        // still unread and has to be skipped here. A table that was read has consumed its element
        // already.
        if (!owned) {
            reader_.SkipElement();
            return;
        }
        // The reference is taken before ownership moves to the sheet's list; the object does not
        // move, so the calls below can still use it.
        TXlsxTable& table = *owned;
        sheet.XlsxTableList.Add(std::move(owned));
        workbook_.Globals->TableCache.Add(table);
        book_.AddTable(ToTableDefinition(table), sheetIndex);
    });
}

// Reads the attributes while the reader still stands on the start tag, then the children, then the
// related query table. The result is null, with a report, when the table has neither a usable name
// nor a range that reads and names cells.
std::unique_ptr<TXlsxTable> TXlsxTableReader::ReadTable(const TSheet& sheet, int32_t sheetIndex)
{
    auto table = std::make_unique<TXlsxTable>();
    TXlsxTable& t = *table;
    t.SheetGuid = sheet.Guid;
    t.Id = reader_.GetAttributeAsInt(u"id", -1);
    t.Name = Attr(reader_, u"name");
    t.DisplayName = Attr(reader_, u"displayName");
    t.Comment = Attr(reader_, u"comment");
    // A name made of nothing but spaces, tabs and line breaks counts as missing, just like an
    // empty one.
    const auto blank = [](const std::u16string& text) { return text.find_first_not_of(u" \t\r\n") == std::u16string::npos; };
    // Formulas name a table by its display name: without one, its other
    // name stands in; a table without either cannot be named at all.
    if (blank(t.DisplayName)) {
        const bool named = !blank(t.Name);
        ReportInvalidValue(u"A table of the part \"" + reader_.CurrentPartName() + u"\" has no display name; " +
                               (named ? u"its name \"" + t.Name + u"\" is used." : std::u16string(u"it is left out.")),
                           reader_.FileName());
        if (!named)
            return nullptr;
        t.DisplayName = t.Name;
    }
    // A table without its cells is none; a filter without them goes.
    TXlsCellRange range;
    if (!TryRangeAttribute(reader_, u"ref", u"table \"" + t.DisplayName + u"\"", range))
        return nullptr;
    if (!range.Set) {
        ReportInvalidValue(u"The table \"" + t.DisplayName + u"\" names no cells; it is left out.", reader_.FileName());
        return nullptr;
    }
    // Has to come before the children: the column formulas take the table's first row and column
    // as their start cell.
    t.SetRange(range);
    t.TableType = static_cast<TTableType>(TableTypeFromName(reader_.GetAttribute(u"tableType")));
    // A row count below 0 counts nothing: the count a table has without one.
    const auto rowCount = [&](std::u16string_view name, int32_t absent) {
        // A headerRowCount of -2 is reported and reads 1, a totalsRowCount of -2 reads 0. A count
        // of 0 is valid and stays, which is how a table goes without a header row.
        const int32_t count = reader_.GetAttributeAsInt(name, absent);
        if (count >= 0)
            return count;
        ReportInvalidValue(u"The table \"" + t.DisplayName + u"\" gives " + std::u16string(name) + u" " +
                               IntToStr(count) + u"; it reads " + IntToStr(absent) + u".",
                           reader_.FileName());
        return absent;
    };
    t.HeaderRowCount = rowCount(u"headerRowCount", 1);
    t.InsertRow = reader_.GetAttributeAsBool(u"insertRow", false);
    t.InsertRowShift = reader_.GetAttributeAsBool(u"insertRowShift", false);
    t.TotalsRowCount = rowCount(u"totalsRowCount", 0);
    t.TotalsRowShown = reader_.GetAttributeAsBool(u"totalsRowShown", true);
    t.Published = reader_.GetAttributeAsBool(u"published", false);
    // Format ids count from 0, so -1 marks an absent one here and in the columns.
    t.HeaderRowDxfId = reader_.GetAttributeAsInt(u"headerRowDxfId", -1);
    t.DataDxfId = reader_.GetAttributeAsInt(u"dataDxfId", -1);
    t.TotalsRowDxfId = reader_.GetAttributeAsInt(u"totalsRowDxfId", -1);
    t.HeaderRowBorderDxfId = reader_.GetAttributeAsInt(u"headerRowBorderDxfId", -1);
    t.TableBorderDxfId = reader_.GetAttributeAsInt(u"tableBorderDxfId", -1);
    t.TotalsRowBorderDxfId = reader_.GetAttributeAsInt(u"totalsRowBorderDxfId", -1);
    t.HeaderRowCellStyle = Attr(reader_, u"headerRowCellStyle");
    t.DataCellStyle = Attr(reader_, u"dataCellStyle");
    t.TotalsRowCellStyle = Attr(reader_, u"totalsRowCellStyle");
    t.ConnectionId = reader_.GetAttributeAsInt(u"connectionId", -1);
    // Whatever the case, the element has to be consumed, or the loop would not get on. An element
    // without a case of its own is kept as XML text, while sortState is skipped.
    ForEachChild(reader_, [&] {
        switch (reader_.TagToken()) {
        case xn::autoFilter: ReadAutoFilter(t); break;
        case xn::sortState: reader_.SkipElement(); break;
        case xn::tableColumns: ReadColumns(t, sheetIndex); break;
        case xn::tableStyleInfo: ReadStyleInfo(t); break;
        default: t.KeptXml.push_back(reader_.ReadOuterXml()); break;
        }
    });
    LoadQueryTable(t);
    return table;
}

// Gives the table its filter only after the filter has been read to the end. A filter range that
// is missing or does not read costs the filter alone, and the table is read on.
void TXlsxTableReader::ReadAutoFilter(TXlsxTable& table)
{
    // Tested on its own because TryRangeAttribute accepts an absent ref and returns true with an
    // unset range.
    if (reader_.GetAttribute(u"ref").empty()) {
        ReportInvalidValue(u"The autofilter of the table \"" + table.DisplayName + u"\" names no cells; it is left out.",
                           reader_.FileName());
        reader_.SkipElement();
        return;
    }
    auto filter = std::make_unique<TXlsxAutoFilter>();
    if (!TryRangeAttribute(reader_, u"ref", u"autofilter of the table \"" + table.DisplayName + u"\"", filter->Range)) {
        reader_.SkipElement();
        return;
    }
    ForEachChild(reader_, [&] {
        const int32_t token = reader_.TagToken();
        if (token == xn::filterColumn || token == xn::sortState)
            reader_.SkipElement();
        else
            filter->KeptXml.push_back(reader_.ReadOuterXml());
    });
    table.AutoFilter = std::move(filter);
}

// Reads the columns in document order and sees to it that each one added has a name and an id of
// its own, repairing and reporting where the file falls short.
void TXlsxTableReader::ReadColumns(TXlsxTable& table, int32_t sheetIndex)
{
    // The ids of the columns read so far, and the highest.
    std::unordered_set<int32_t> ids;
    // Starting from 0 makes 1 the first id handed out when no column before has a valid one.
    int32_t highest = 0;
    int32_t freeFromOne = 1;
    // The table may already hold columns, as when a second tableColumns element follows; their ids
    // count as taken.
    for (int32_t i = 0; i < table.ColumnCount(); ++i) {
        ids.insert(table.Column(i).Id);
        highest = std::max(highest, table.Column(i).Id);
    }
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() == xn::tableColumn) {
            std::unique_ptr<TXlsxTableColumn> column = ReadColumn(table, sheetIndex);
            // A column is named by its header; one without a name gets the
            // name a new column gets.
            if (column->Name.empty()) {
                // Counts the columns added so far, so a third column without a name is called
                // Column3.
                column->Name = u"Column" + IntToStr(static_cast<int64_t>(table.ColumnCount()) + 1);
                ReportInvalidValue(u"A column of the table \"" + table.DisplayName + u"\" has no name; it is called \"" +
                                       column->Name + u"\".",
                                   reader_.FileName());
            }
            // Columns are told apart by their ids, from 1: one without a
            // valid id, or with the id of one before it, takes the next free.
            if (column->Id < 1 || ids.contains(column->Id)) {
                // (Past the largest id, the first free one from 1: ids only
                // grow, so the search goes on from where it stopped.)
                while (ids.contains(freeFromOne))
                    ++freeFromOne;
                // With the ids 1, 2, 2 the last column gets 3. With INT32_MAX followed by 0, one
                // past the highest would overflow, so the second column gets 1, the first free id.
                // An id handed out may be one that a later column brings: in 1, 0, 2 the second
                // column gets 2, and the third, now a duplicate, gets 3.
                const int32_t id = highest < INT32_MAX ? highest + 1 : freeFromOne;
                ReportInvalidValue(u"The column \"" + column->Name + u"\" of the table \"" + table.DisplayName +
                                       u"\" has no valid id, or that of a column before it; it is given " +
                                       IntToStr(id) + u".",
                                   reader_.FileName());
                column->Id = id;
            }
            ids.insert(column->Id);
            highest = std::max(highest, column->Id);
            table.AddColumn(std::move(column));
        } else
            reader_.SkipElement();
    });
}

// Reads one column without checking it against the others; ReadColumns settles its name and id
// afterwards.
std::unique_ptr<TXlsxTableColumn> TXlsxTableReader::ReadColumn(const TXlsxTable& table, int32_t sheetIndex)
{
    auto column = std::make_unique<TXlsxTableColumn>();
    TXlsxTableColumn& c = *column;
    // An absent id reads 0, which is below the valid range and makes ReadColumns assign one.
    c.Id = reader_.GetAttributeAsInt(u"id", 0);
    c.UniqueName = Attr(reader_, u"uniqueName");
    c.Name = Attr(reader_, u"name");
    c.TotalsRowFunction = static_cast<TTotalsRowFunction>(TotalsRowFunctionFromName(reader_.GetAttribute(u"totalsRowFunction")));
    c.TotalsRowLabel = Attr(reader_, u"totalsRowLabel");
    c.QueryTableFieldId = reader_.GetAttributeAsInt(u"queryTableFieldId", -1);
    c.HeaderRowDxfId = reader_.GetAttributeAsInt(u"headerRowDxfId", -1);
    c.DataDxfId = reader_.GetAttributeAsInt(u"dataDxfId", -1);
    c.TotalsRowDxfId = reader_.GetAttributeAsInt(u"totalsRowDxfId", -1);
    c.HeaderRowCellStyle = Attr(reader_, u"headerRowCellStyle");
    c.DataCellStyle = Attr(reader_, u"dataCellStyle");
    c.TotalsRowCellStyle = Attr(reader_, u"totalsRowCellStyle");
    ForEachChild(reader_, [&] {
        switch (reader_.TagToken()) {
        case xn::calculatedColumnFormula:
            // The start cell is the table's top left cell, whichever column the formula belongs
            // to.
            c.CalculatedColumnFormula = ReadFormula(sheetIndex, table.FirstRow, table.FirstCol);
            break;
        case xn::totalsRowFormula:
            c.TotalsRowFormula = ReadFormula(sheetIndex, table.FirstRow, table.FirstCol);
            break;
        case xn::xmlColumnPr: c.XmlColumnPr = ReadXmlColumnPr(); break;
        default: c.KeptXml.push_back(reader_.ReadOuterXml()); break;
        }
    });
    return column;
}

// Has three outcomes: null for an empty formula, text without tokens for one that does not parse,
// and text with tokens otherwise. Users of the result therefore have to test both the pointer and
// Tokens.
std::unique_ptr<TXlsxTableFormula> TXlsxTableReader::ReadFormula(int32_t sheetIndex, int32_t row, int32_t col)
{
    // Read before ReadValue, which moves the reader off the start tag and its attributes.
    const bool array = reader_.GetAttributeAsBool(u"array", false);
    std::u16string text = reader_.ReadValue();
    if (text.empty())
        return nullptr;
    auto formula = std::make_unique<TXlsxTableFormula>();
    formula->Array = array;
    formula->Text = text;
    // The text in the file carries no equals sign, so one is put in front for the parser;
    // formula->Text keeps the text as it was read.
    TFormulaConvertTextToInternal parser(&book_, sheetIndex, u"=" + text, true);
    TPendingStructRefList pending;
    parser.SetFileLoadMode(&pending);
    // The same clamped cell goes to AddFormula below, so that parsing and later resolving start
    // from one position.
    parser.SetStartCell(std::max(row, 0), std::max(col, 0));
    try {
        parser.Parse();
    } catch (const EZuraVezException&) {
        // A formula the parser does not know keeps its text; the table is
        // read on.
        return formula;
    }
    // Shared ownership lets the waiting list keep the same tokens alive until Resolve, whatever
    // happens to the table formula meanwhile.
    formula->Tokens = std::shared_ptr<TParsedTokenList>(parser.ExtractTokens().release());
    ResolvePendingStructRefs(pending, &book_);
    // Tables already in the book are tried at once. What is still pending, such as a reference to
    // a table read later, waits for Resolve. The table being read is itself not in the book yet,
    // since LoadTablePart adds it only after ReadTable returns.
    if (!pending.empty())
        references_.AddFormula(formula->Tokens, sheetIndex, std::max(row, 0), std::max(col, 0),
                               PendingBracketTexts(pending));
    return formula;
}

// Takes the four known attributes into fields and keeps any children as XML text.
std::unique_ptr<TTableColumnXmlProp> TXlsxTableReader::ReadXmlColumnPr()
{
    auto prop = std::make_unique<TTableColumnXmlProp>();
    prop->Denormalized = reader_.GetAttributeAsBool(u"denormalized", false);
    prop->MapId = reader_.GetAttributeAsInt(u"mapId", 0);
    prop->XmlDataType = Attr(reader_, u"xmlDataType");
    prop->XPath = Attr(reader_, u"xpath");
    ForEachChild(reader_, [&] { prop->KeptXml.push_back(reader_.ReadOuterXml()); });
    return prop;
}

// That StyleInfo exists at all also tells that the element was there: without it ToTableDefinition
// leaves the style of the definition at its defaults.
void TXlsxTableReader::ReadStyleInfo(TXlsxTable& table)
{
    auto info = std::make_unique<TTableStyleInfo>();
    info->Name = Attr(reader_, u"name");
    info->ShowColumnStripes = reader_.GetAttributeAsBool(u"showColumnStripes", false);
    info->ShowFirstColumn = reader_.GetAttributeAsBool(u"showFirstColumn", false);
    info->ShowLastColumn = reader_.GetAttributeAsBool(u"showLastColumn", false);
    info->ShowRowStripes = reader_.GetAttributeAsBool(u"showRowStripes", false);
    reader_.SkipElement();
    table.StyleInfo = std::move(info);
}

// Acts only when exactly one query table part is related; with none or several the table gets no
// query XML. The part's first element is kept as text and not taken apart.
void TXlsxTableReader::LoadQueryTable(TXlsxTable& table)
{
    const std::vector<std::u16string> parts =
        reader_.GetRelatedPartNames(reader_.Namespaces().Get(TOpenXmlUri::QueryTableRel));
    if (parts.size() != 1)
        return;
    // Stands outside the try, so that each PopPart below has a saved state to go back to, even
    // when opening the part fails.
    reader_.SavePartState();
    try {
        reader_.OpenPartByName(parts[0], reader_.Namespaces().Get(TOpenXmlUri::SpreadsheetMain),
                               reader_.Namespaces().Get(TOpenXmlUri::QueryTableRel));
        if (reader_.NextTag() && !reader_.IsEndTag())
            table.QueryTableXml = reader_.ReadOuterXml();
    } catch (...) {
        reader_.PopPart();
        throw;
    }
    reader_.PopPart();
}

// --- Pivot caches -------------------------------------------------------------------------

namespace {

// The root's attributes but those that tie the part to others or ask for a
// refresh; a kept cache declares itself invalid, so that it is rebuilt.
std::vector<TXlsxAttribute> CaptureRootAttributes(TOpenXmlReader& reader, bool declareInvalid)
{
    std::vector<TXlsxAttribute> kept;
    // The source's own invalid attribute is filtered out below, so the one written here cannot
    // appear twice.
    if (declareInvalid)
        kept.push_back(TXlsxAttribute::Create(u"", u"invalid", u"true", u""));
    // Names are compared by local name alone, so an id with a namespace prefix, such as a
    // relationship id, is dropped too.
    for (TXlsxAttribute& a : reader.GetAttributes())
        if (a.LocalName != u"id" && a.LocalName != u"invalid" && a.LocalName != u"refreshOnLoad" &&
            a.LocalName != u"upgradeOnRefresh")
            kept.push_back(std::move(a));
    return kept;
}

// A pivot range that does not read is left unset, as an absent one is.
TXlsCellRange PivotRange(TOpenXmlReader& reader)
{
    // An absent ref passes without a report, because a worksheet source may do without one;
    // ReadPivotTableDefinition reports it for a location itself.
    try {
        return reader.GetAttributeAsRange(u"ref", false);
    } catch (const Exception&) {
        ReportInvalidValue(u"The pivot range \"" + ClipQuotedText(reader.GetAttribute(u"ref")) +
                               u"\" does not read; it is left unset.",
                           reader.FileName());
    }
    return TXlsCellRange::CreateNull();
}

// Reads attributes only and leaves the reader on the element, so the caller has to skip it
// afterwards.
TWorksheetSource ReadWorksheetSourceAttributes(TOpenXmlReader& reader)
{
    TWorksheetSource s;
    s.Range = PivotRange(reader);
    s.Name = Attr(reader, u"name");
    s.Sheet = Attr(reader, u"sheet");
    return s;
}

// Takes the range sets apart into fields but keeps the pages element as XML text.
std::unique_ptr<TConsolidation> ReadConsolidation(TOpenXmlReader& reader)
{
    auto c = std::make_unique<TConsolidation>();
    c->AutoPage = reader.GetAttributeAsBool(u"autoPage", false);
    ForEachChild(reader, [&] {
        if (reader.GetLocalName() == u"pages") {
            c->PagesXml = reader.ReadOuterXml();
        } else if (reader.GetLocalName() == u"rangeSets") {
            ForEachChild(reader, [&] {
                if (reader.GetLocalName() != u"rangeSet") {
                    reader.SkipElement();
                    return;
                }
                TRangeSet set;
                static constexpr const char16_t* names[] = {u"i1", u"i2", u"i3", u"i4"};
                // The items are indexes, so an absent one becomes -1 to stay distinct from 0.
                for (int32_t i = 0; i < 4; ++i)
                    set.Items[i] = reader.GetAttributeAsInt(names[i], -1);
                set.Source = ReadWorksheetSourceAttributes(reader);
                reader.SkipElement();
                c->RangeSets.push_back(std::move(set));
            });
        } else {
            reader.SkipElement();
        }
    });
    return c;
}

// Adds exactly one record for the cacheSource element. An external source is kept whole as XML
// text, any other type, an absent one included, is split into fields.
void ReadCacheSource(TOpenXmlReader& reader, TXlsxPivotCache& cache)
{
    const std::u16string type = Attr(reader, u"type");
    if (type == u"external") {
        cache.Records.push_back({reader.ReadOuterXml(), nullptr, nullptr});
        return;
    }
    auto source = std::make_unique<TCacheSource>();
    source->Type = type;
    source->ConnectionId = reader.GetAttributeAsInt64(u"connectionId", -1);
    // The record goes into the list first and is filled through s afterwards. That works because s
    // refers to the source object itself, which does not move when its pointer does.
    TCacheSource& s = *source;
    // An empty cacheSource is kept too, so that the definition keeps its one.
    cache.Records.push_back({u"", std::move(source), nullptr});
    ForEachChild(reader, [&] {
        const std::u16string_view local = reader.GetLocalName();
        if (local == u"consolidation") {
            s.Consolidation = ReadConsolidation(reader);
        } else if (local == u"worksheetSource") {
            s.Worksheet = std::make_unique<TWorksheetSource>(ReadWorksheetSourceAttributes(reader));
            reader.SkipElement();
        } else {
            s.KeptXml.push_back(reader.ReadOuterXml());
        }
    });
}

// Turns the children into records in document order, so that their sequence is preserved. A record
// carries either XML text or, for a cacheSource that is not external, the parsed source.
void ReadCacheDefinition(TOpenXmlReader& reader, TXlsxPivotCache& cache)
{
    // The root's attributes have to be taken before the loop moves the reader on to the children.
    cache.Attributes = CaptureRootAttributes(reader, true);
    ForEachChild(reader, [&] {
        if (reader.TagToken() == xn::cacheSource)
            ReadCacheSource(reader, cache);
        else
            cache.Records.push_back({reader.ReadOuterXml(), nullptr, nullptr});
    });
}

// Links the table to its cache by id and keeps the children in order as records, of which only
// location is taken apart. The caches have to be in the list before this runs, or the lookup finds
// nothing.
void ReadPivotTableDefinition(TOpenXmlReader& reader, TXlsxPivotTable& table, TXlsxPivotCacheList& caches)
{
    table.Attributes = CaptureRootAttributes(reader, false);
    const int64_t cacheId = reader.GetAttributeAsInt64(u"cacheId", -1);
    // (An id that is no number is reported as such.)
    int64_t given = 0;
    // Reports an id that is absent or a negative number. For "-5" the parse succeeds and the
    // report is made here; for "abc" it fails, and nothing is added to the report the attribute
    // read has already given.
    if (cacheId < 0 && (!reader.HasAttribute(u"cacheId") || TryParseInt64(reader.GetAttribute(u"cacheId"), given))) {
        ReportInvalidValue(u"The pivot table \"" + table.Attribute(u"name") + u"\" names no cache; it keeps none.",
                           reader.FileName());
    } else if (cacheId >= 0) {
        table.Cache = caches.FindById(cacheId);
        if (!table.Cache)
            ReportInvalidValue(u"The pivot table \"" + table.Attribute(u"name") + u"\" draws on the cache " +
                                   IntToStr(cacheId) + u", which the workbook lacks; it keeps no cache.",
                               reader.FileName());
    }
    ForEachChild(reader, [&] {
        if (reader.GetLocalName() != u"location") {
            table.Records.push_back({reader.ReadOuterXml(), nullptr, nullptr});
            return;
        }
        auto location = std::make_unique<TPivotLocation>();
        location->Range = PivotRange(reader);
        // PivotRange is silent about an absent ref, so it is reported here; the location is still
        // kept, with its range unset.
        if (!reader.HasAttribute(u"ref"))
            ReportInvalidValue(u"The location of the pivot table \"" + table.Attribute(u"name") +
                                   u"\" names no cells; it is left unset.",
                               reader.FileName());
        location->FirstHeaderRow = reader.GetAttributeAsInt(u"firstHeaderRow", 0);
        location->FirstDataRow = reader.GetAttributeAsInt(u"firstDataRow", 0);
        location->FirstDataCol = reader.GetAttributeAsInt(u"firstDataCol", 0);
        location->RowPageCount = reader.GetAttributeAsInt(u"rowPageCount", 0);
        location->ColPageCount = reader.GetAttributeAsInt(u"colPageCount", 0);
        reader.SkipElement();
        table.Records.push_back({u"", nullptr, std::move(location)});
    });
}

// Opens a part of the open one by relationship id or by name (named by a
// relationship of relType), runs read on its roots and comes back to the
// open part, also when read raises.
template <class TRead>
void InRelatedPart(TOpenXmlReader& reader, const std::u16string& id, const std::u16string& name,
                   std::u16string_view relType, TRead read)
{
    // A nonempty id decides, and name and relType are then not used; they serve only to open a
    // part by name.
    const std::u16string ns = reader.Namespaces().Get(TOpenXmlUri::SpreadsheetMain);
    if (!id.empty()) {
        reader.PushRelatedPart(id, ns);
    } else {
        // Saving the state apart from opening lets the opening happen inside the try, so a part
        // that cannot be opened by name still brings the reader back.
        reader.SavePartState();
    }
    try {
        if (id.empty())
            reader.OpenPartByName(name, ns, relType);
        ForEachRoot(reader, read);
    } catch (...) {
        reader.PopPart();
        throw;
    }
    reader.PopPart();
}

// The pivotCache children of the element list stands on; their definition
// parts are opened through part, which stands in the part that relates them.
void ReadPivotCacheElements(TOpenXmlReader& list, TOpenXmlReader& part, TXlsxPivotCacheList& caches, bool timeline)
{
    // list and part may be one reader, as in ReadXlsxPivotCaches, or two, when the list was cut
    // from an extension and has no relationships of its own. With a single reader the attributes
    // have to be read before the definition part is opened, and the loop relies on InRelatedPart
    // to bring the position in the list back.
    ForEachChild(list, [&] {
        if (list.GetLocalName() != u"pivotCache") {
            list.SkipElement();
            return;
        }
        auto cache = std::make_unique<TXlsxPivotCache>();
        // An absent id becomes -1, which no pivot table looks up, since ReadPivotTableDefinition
        // searches only for ids from 0.
        cache->CacheId = list.GetAttributeAsInt64(u"cacheId", -1);
        (timeline ? cache->Timeline : cache->Listed) = true;
        const std::u16string id(list.GetRelAttribute(u"id"));
        // A definition that is missing or does not read costs only its
        // cache, which keeps its id without a definition.
        const TRelationship* rel = id.empty() ? nullptr : part.FindRelationship(id);
        // The name is resolved against the part that holds the relationship, before that part is
        // left, and serves both the existence test and the reports.
        const std::u16string name =
            rel && !rel->External ? ResolvePartTarget(part.CurrentPartName(), rel->Target) : std::u16string();
        if (id.empty()) {
            ReportInvalidValue(u"The pivot cache " + IntToStr(cache->CacheId) + u" names no definition part.",
                               part.FileName());
        } else if (!rel) {
            part.ReportMissingPart(part.CurrentPartName() + u"#" + id);
        } else if (!name.empty() && !(part.Package() && part.Package()->PartExists(name))) {
            part.ReportMissingPart(name);
        } else {
            try {
                InRelatedPart(part, id, u"", {}, [&] {
                    if (part.TagToken() == xn::pivotCacheDefinition)
                        ReadCacheDefinition(part, *cache);
                    else
                        part.SkipElement();
                });
            } catch (const Exception& e) {
                ReportInvalidValue(u"The pivot cache definition \"" + name + u"\" does not read (" + e.Message() +
                                       u"); the cache keeps no definition.",
                                   part.FileName());
                // Reading may have stopped halfway, so what was gathered is dropped rather than
                // kept as half a definition.
                cache->Attributes.clear();
                cache->Records.clear();
            }
        }
        list.SkipElement();
        // The cache is added even when its definition was missing or did not read, so that a pivot
        // table with its id still finds it.
        caches.Add(std::move(cache));
    });
}

// Two kinds of extension use the local name pivotCaches; the namespace decides which list their
// caches go to.
constexpr std::u16string_view X14MainNs = u"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
constexpr std::u16string_view X15MainNs = u"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
// The workbook extensions listing slicer caches: of slicers on pivot tables
// and on tables.
constexpr std::u16string_view SlicerCachesUri = u"{BBE1A952-AA13-448e-AADC-164F8A28A991}";
constexpr std::u16string_view TableSlicerCachesUri = u"{46BE6895-7355-4a93-B00E-2C351335B9C9}";
constexpr std::u16string_view TimelineCacheRefsUri = u"{D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}";

} // namespace

// The one reader serves as list and as part here, because the element stands in the part that also
// holds the relationships.
void ReadXlsxPivotCaches(TOpenXmlReader& reader, TXlsxPivotCacheList& caches, bool timeline)
{
    ReadPivotCacheElements(reader, reader, caches, timeline);
}

void ReadXlsxExtensionPivotCaches(TOpenXmlReader& partReader, std::u16string_view extLstXml,
                                  TWorkbookGlobals& globals)
{
    // A plain text search spares extension lists without these elements the conversion and
    // parsing. The first word lacks its first letter on purpose: "ivotCaches" matches pivotCaches
    // as well as timelineCachePivotCaches.
    if (extLstXml.find(u"ivotCaches") == std::u16string_view::npos &&
        extLstXml.find(u"slicerCaches") == std::u16string_view::npos &&
        extLstXml.find(u"timelineCacheRefs") == std::u16string_view::npos)
        return;
    const std::string utf8 = Utf16ToUtf8(extLstXml);
    TMemoryStream stream(std::vector<uint8_t>(utf8.begin(), utf8.end()));
    // This second reader walks the extension text in memory, while partReader, still on the
    // workbook's part, looks up the relationship ids found in it.
    std::unique_ptr<TOpenXmlReader> list = TOpenXmlReader::CreateFromXmlStream(stream, partReader.Namespaces().IsStrict());
    // item r:id children of the list element: the root of each related part,
    // as text; an id naming no part of the package keeps nothing.
    auto keepParts = [&](std::u16string_view item, std::vector<std::u16string>& out) {
        ForEachChild(*list, [&] {
            const std::u16string id(list->GetRelAttribute(u"id"));
            if (list->GetLocalName() == item && !id.empty()) {
                std::u16string xml;
                InRelatedPart(partReader, id, u"", {}, [&] {
                    // Only the first root is kept; any further one is skipped, because ForEachRoot
                    // needs it consumed.
                    if (xml.empty())
                        xml = partReader.ReadOuterXml();
                    else
                        partReader.SkipElement();
                });
                if (!xml.empty())
                    out.push_back(std::move(xml));
            }
            list->SkipElement();
        });
    };
    ForEachRoot(*list, [&] {
        ForEachChild(*list, [&] {  // ext
            // Copied, since the inner loop moves the reader on to the children while the URI is
            // still needed.
            const std::u16string uri(list->GetAttribute(u"uri"));
            // The URIs hold hexadecimal digits, which may be written in either case.
            const bool slicerCaches = StrEquals(uri, SlicerCachesUri, scOrdinalIgnoreCase) ||
                                      StrEquals(uri, TableSlicerCachesUri, scOrdinalIgnoreCase);
            ForEachChild(*list, [&] {
                const std::u16string_view ns = list->GetNamespaceURI(), local = list->GetLocalName();
                if (slicerCaches && local == u"slicerCaches") {
                    // The URI tells that the list is one of slicer caches, the namespace of the
                    // element which of the two collections it belongs to.
                    keepParts(u"slicerCache", ns == X15MainNs ? globals.SlicerCachesX15 : globals.SlicerCaches);
                } else if (local == u"timelineCacheRefs" &&
                           (ns == X15MainNs || StrEquals(uri, TimelineCacheRefsUri, scOrdinalIgnoreCase))) {
                    keepParts(u"timelineCacheRef", globals.TimelineCaches);
                } else if (ns == X14MainNs && local == u"pivotCaches") {
                    // Created on first need, so a null pointer means that no such element was met;
                    // a second element adds to the same list.
                    if (!globals.PivotCachesX14)
                        globals.PivotCachesX14 = std::make_unique<TXlsxPivotCacheList>();
                    ReadPivotCacheElements(*list, partReader, *globals.PivotCachesX14, false);
                } else if (ns == X15MainNs && local == u"pivotCaches") {
                    if (!globals.PivotCachesX15)
                        globals.PivotCachesX15 = std::make_unique<TXlsxPivotCacheList>();
                    ReadPivotCacheElements(*list, partReader, *globals.PivotCachesX15, false);
                } else if (ns == X15MainNs && local == u"timelineCachePivotCaches") {
                    // Timeline caches go into the general list, where the Timeline flag tells them
                    // from the others.
                    ReadPivotCacheElements(*list, partReader, globals.PivotCaches, true);
                } else {
                    list->SkipElement();
                }
            });
        });
    });
}

// Reads each related pivot table part and adds its table to the sheet only when the part was read
// without an exception. A part that fails is reported and the next one is taken up; caches must
// already hold the workbook's caches for the links to be made.
void ReadXlsxSheetPivotTables(TOpenXmlReader& reader, TSheet& sheet, TXlsxPivotCacheList& caches)
{
    const std::vector<std::u16string> parts =
        reader.GetRelatedPartNames(reader.Namespaces().Get(TOpenXmlUri::PivotTableRel));
    for (const std::u16string& part : parts) {
        auto table = std::make_unique<TXlsxPivotTable>();
        try {
            InRelatedPart(reader, u"", part, reader.Namespaces().Get(TOpenXmlUri::PivotTableRel), [&] {
                if (reader.TagToken() == xn::pivotTableDefinition)
                    ReadPivotTableDefinition(reader, *table, caches);
                else
                    reader.SkipElement();
            });
        } catch (const Exception& e) {
            // A pivot table is no part of the cells it shows: they stay.
            ReportInvalidValue(u"The pivot table \"" + part + u"\" does not read (" + e.Message() + u"); it is left out.",
                               reader.FileName());
            continue;
        }
        sheet.XlsxPivotTableList.Add(std::move(table));
    }
}

// Keeps the first element of each related query table part as XML text together with the part's
// name, without taking it apart.
void ReadXlsxSheetQueryTables(TOpenXmlReader& reader, TSheet& sheet)
{
    const std::vector<std::u16string> parts =
        reader.GetRelatedPartNames(reader.Namespaces().Get(TOpenXmlUri::QueryTableRel));
    for (const std::u16string& part : parts) {
        TRecordPtr<TXlsxQueryTableRecord> table = TXlsxQueryTableRecord::Create();
        table->PartName = part;
        try {
            InRelatedPart(reader, u"", part, reader.Namespaces().Get(TOpenXmlUri::QueryTableRel), [&] {
                if (table->Xml.empty())
                    table->Xml = reader.ReadOuterXml();
                else
                    reader.SkipElement();
            });
        } catch (const Exception& e) {
            // The query's definition is no part of the cells it filled.
            if (IsZuraVezTraceActive())
                ReportInvalidValue(u"The query table \"" + part + u"\" does not read (" + e.Message() +
                                       u"); it is left out.",
                                   reader.FileName());
            continue;
        }
        // A part without any element leaves Xml empty, and no record is added for it.
        if (!table->Xml.empty())
            sheet.XlsxQueryTables->Add(std::move(table));
    }
}

} // namespace zv

// --- The loader's part ------------------------------------------------------------------

#include "openxml/XlsxCharts.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XlsxSheetObjects.h"

namespace zv {

// Created on first use, so AfterSheets can tell from a null pointer that no reference ever had to
// wait.
TXlsxTableReferences& TXlsxRecordLoader::TableReferences()
{
    if (!tableReferences_)
        tableReferences_ = std::make_shared<TXlsxTableReferences>();
    return *tableReferences_;
}

// Finishes what needs the sheets in place, so it has to run after they are read: a formula on the
// first sheet may name a table that is on the last.
void TXlsxRecordLoader::AfterSheets(TWorkbook& workbook)
{
    if (sheetObjects_)
        sheetObjects_->SaveDrawingGroup();
    // Both are needed: the references are what waits, and the formula book is where their tables
    // are looked up.
    if (tableReferences_ && formulaBook_)
        tableReferences_->Resolve(workbook, *formulaBook_);
    ResolveXlsxChartTables(workbook);
}

} // namespace zv
