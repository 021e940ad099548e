/*
 * Reads and writes array formulas and data tables in a cell list. Such a formula is stored as a
 * span of formula records, each holding one token that points at the top-left cell; that master
 * record alone is given the array or table data. SetFormula chooses between plain, table and array
 * by the text, while SetDataTable takes the input cells as numbers. For a span, both check the
 * limits, fill the cells and then attach the data to the master, where the getters look for it.
 * Rows and columns count from 0 here, but from 1 in TDataTableInfo.
 */
#include "formulas/FormulaCells.h"

#include "core/CellAddress.h"
#include "core/FormulaSyntax.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "formulas/ParsedTokens.h"
#include "model/CellList.h"
#include "core/CharClass.h"

namespace zv {

namespace {

// The bounds are tested before GetCell is called, so bad coordinates raise an error that carries
// the offending value. A cell without a formula record makes the cast yield null, which raises
// SharedFormulaNotFound.
const TFormulaRecord& FormulaAt(const TCellList& cells, int32_t row, int32_t col)
{
    if (row < 0 || row >= cells.Count())
        RaiseXlsAdapterError(XlsErr::InvalidRow, {row});
    if (col < 0 || col > MaxColumn())
        RaiseXlsAdapterError(XlsErr::InvalidColumn, {col});
    const auto* formula = dynamic_cast<const TFormulaRecord*>(cells.GetCell(row, col).GetRecord());
    if (!formula)
        RaiseXlsAdapterError(XlsErr::SharedFormulaNotFound);
    return *formula;
}

} // namespace

// Answers null instead of raising when the cell holds no formula. The pointer leads into the
// cell's record, so don't keep it across a call that overwrites the cell.
const TParsedTokenList* GetFormulaTokens(const TCellList& cells, int32_t row, int32_t col)
{
    const auto* formula = dynamic_cast<const TFormulaRecord*>(cells.GetCell(row, col).GetRecord());
    return formula ? &formula->GetTokens() : nullptr;
}

const TParsedTokenList& GetArrayFormula(const TCellList& cells, int32_t row, int32_t col)
{
    const TFormulaRecord& formula = FormulaAt(cells, row, col);
    // The other cells of an array hold only the pointing token, so they end up here too: with an
    // array written over rows 4 to 6, only its top-left cell in row 4 answers.
    if (!formula.Array || !formula.Array->Tokens)
        RaiseXlsAdapterError(XlsErr::UnsupportedFormulaAt, {row, col, 1});
    return *formula.Array->Tokens;
}

const TTableRecord& GetTableRecord(const TCellList& cells, int32_t row, int32_t col)
{
    const TFormulaRecord& formula = FormulaAt(cells, row, col);
    if (!formula.Table)
        RaiseXlsAdapterError(XlsErr::UnsupportedFormulaAt, {row, col, 1});
    return *formula.Table;
}

TDataTableInfo GetDataTableInfo(const TCellList& cells, int32_t row, int32_t col)
{
    TDataTableInfo info;
    const auto* formula = dynamic_cast<const TFormulaRecord*>(cells.GetCell(row, col).GetRecord());
    // A cell without a table gives the default info, where GetTableRecord would raise.
    if (!formula || !formula->Table)
        return info;
    const TTableRecord& table = *formula->Table;
    // Shifts to counting from 1: stored rows 4 to 8 are reported as 5 to 9.
    info.Range = TXlsCellRange::Create(table.FirstRow + 1, table.FirstCol + 1, table.LastRow + 1, table.LastCol + 1);
    const auto input = [](int32_t r, int32_t c) {
        // A negative row or column means there is no input cell, which becomes an empty address.
        return c < 0 || r < 0 ? TCellAddress() : TCellAddress::Create(r + 1, c + 1);
    };
    // One input: the first cell is the row input when the flag says so,
    // else the column input. Two inputs: row input, then column input.
    if (table.IsTwoInput()) {
        info.RowInput = input(table.Input1Row, table.Input1Col);
        info.ColInput = input(table.Input2Row, table.Input2Col);
    } else if (table.IsRowInput()) {
        // The second pair is not read for a one-input table, because TableFor stores it as 0, 0
        // and it would show up as a real cell in row 1, column 1.
        info.RowInput = input(table.Input1Row, table.Input1Col);
    } else {
        info.ColInput = input(table.Input1Row, table.Input1Col);
    }
    return info;
}

namespace {

constexpr int32_t SynArrayOpen = 9, SynArrayClose = 10, SynEquals = 3, SynTable = 21, SynOpen = 11, SynClose = 12,
                  SynListSeparator = 7;

// Matches one syntax word at the position, ignoring leading spaces and ASCII case, and moves past
// it. On a mismatch the spaces stay skipped, which does no harm as ParseTableFormula gives up at
// the first failure.
bool SkipWord(std::u16string_view text, size_t& at, int syntaxIndex)
{
    const std::u16string& word = FormulaSyntaxString(syntaxIndex);
    while (at < text.size() && text[at] == u' ')
        ++at;
    // The position never exceeds the text size, so this unsigned subtraction cannot wrap.
    if (text.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (AsciiUpper(text[at + i]) != AsciiUpper(word[i]))
            return false;
    at += word.size();
    return true;
}

std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    return text;
}

// An input cell of a data table: empty for none; false for a text that is
// no cell.
bool ReadInputCell(std::u16string_view text, int32_t& row, int32_t& col)
{
    text = Trimmed(text);
    // Absence is marked by -1, since 0 is a valid row and column.
    row = col = -1;
    if (text.empty())
        return true;
    TCellAddress cell;
    // An address naming a sheet is refused, as the table record gets only a row and a column.
    if (!TCellAddress::TryParse(text, cell) || !cell.Sheet().empty())
        return false;
    row = cell.Row() - 1;
    col = cell.Col() - 1;
    return true;
}

// "{=TABLE(a,b)}": the two input cells, row input first.
bool ParseTableFormula(std::u16string_view text, int32_t inputs[4])
{
    size_t at = 0;
    if (!SkipWord(text, at, SynArrayOpen) || !SkipWord(text, at, SynEquals) || !SkipWord(text, at, SynTable) ||
        !SkipWord(text, at, SynOpen))
        return false;
    // The head was matched from the left; the closing words are now stripped from the right,
    // leaving just the two arguments.
    std::u16string_view rest = Trimmed(text.substr(at));
    const std::u16string& close = FormulaSyntaxString(SynClose);
    const std::u16string& closeArray = FormulaSyntaxString(SynArrayClose);
    if (!rest.ends_with(closeArray))
        return false;
    rest = Trimmed(rest.substr(0, rest.size() - closeArray.size()));
    if (!rest.ends_with(close))
        return false;
    rest = rest.substr(0, rest.size() - close.size());
    const std::u16string& separator = FormulaSyntaxString(SynListSeparator);
    const size_t split = rest.find(separator);
    // Exactly one separator is accepted, though either side of it may be blank.
    if (split == std::u16string_view::npos || rest.find(separator, split + separator.size()) != std::u16string_view::npos)
        return false;
    // With a comma as separator, "B3," gives {2, 1, -1, -1}. Two blank sides fail, because a table
    // needs at least one input.
    return ReadInputCell(rest.substr(0, split), inputs[0], inputs[1]) &&
           ReadInputCell(rest.substr(split + separator.size()), inputs[2], inputs[3]) &&
           (inputs[1] >= 0 || inputs[3] >= 0);
}

// Packs the inputs into the record's two pairs and sets the matching flag. A missing input is
// recognised by its negative column, and callers guarantee that at least one is present.
TTableRecord TableFor(const TXlsCellRange& span, const int32_t inputs[4])
{
    int32_t flags = 0;
    int32_t in1Row = inputs[0], in1Col = inputs[1], in2Row = inputs[2], in2Col = inputs[3];
    if (in1Col >= 0 && in2Col >= 0) {
        flags = TTableRecord::FlagTwoInput;
    } else if (in1Col >= 0) {
        flags = TTableRecord::FlagRowInput;
        in2Row = in2Col = 0;
    } else {
        // A lone column input moves into the first pair with no flag set: {-1, -1, 4, 0} is stored
        // as 4, 0 and 0, 0.
        in1Row = in2Row;
        in1Col = in2Col;
        in2Row = in2Col = 0;
    }
    return TTableRecord::CreateFromValues(TTableRecord::RecordId, flags, span.Top, span.Left, span.Bottom,
                                          span.Right, in1Row, in1Col, in2Row, in2Col);
}

void CheckSpan(const TXlsCellRange& span)
{
    if (span.Bottom > MaxRow())
        RaiseXlsAdapterError(XlsErr::InvalidRow, {span.Bottom});
    if (span.Right > MaxColumn())
        RaiseXlsAdapterError(XlsErr::InvalidColumn, {span.Right});
}

template <class TMasterToken>
std::unique_ptr<TParsedTokenList> OneToken(int32_t row, int32_t col)
{
    TParsedTokenListBuilder builder;
    builder.Add(MakeToken<TMasterToken>(row, col));
    return builder.ToTokenList();
}

// Every cell of the span a formula of one master token; the top-left one
// keeps the stored result and is answered.
template <class TMasterToken>
TFormulaRecord& FillSpan(TCellList& cells, const TXlsCellRange& span, int32_t xf, const TFormula& formula,
                         const TFormulaSetContext& context)
{
    for (int32_t r = span.Top; r <= span.Bottom; ++r)
        for (int32_t c = span.Left; c <= span.Right; ++c) {
            const bool topLeft = r == span.Top && c == span.Left;
            cells.SetCellRecord(r, c, xf,
                                TFormulaRecord::CreateFromTokens(
                                    r, c, OneToken<TMasterToken>(span.Top, span.Left),
                                    topLeft ? formula.Result() : TSingleFormulaValue::CreateEmpty(), 0,
                                    context.Cache));
        }
    // The master is fetched from the list after filling, so the caller attaches the table or array
    // to the stored record.
    auto* master = dynamic_cast<TFormulaRecord*>(cells.GetCell(span.Top, span.Left).GetRecord());
    if (!master)
        RaiseZuraVezError(ZvErr::InternalError);  // the cell with the formula was just added
    return *master;
}

} // namespace

void SetFormula(TCellList& cells, int32_t row, int32_t col, int32_t xf, const TFormula& formula,
                const TFormulaSetContext& context)
{
    const std::u16string& text = formula.Text();
    const TFormulaSpan& span = formula.Span();
    const TXlsCellRange range = TXlsCellRange::Create(row, col, row + span.RowCount() - 1, col + span.ColCount() - 1);
    int32_t inputs[4];
    // Tables are tried first because their text also begins with the array brace. The inputs are
    // filled only when this succeeds; braced text that fails here is handled as an array.
    const bool isTable = ParseTableFormula(text, inputs);
    const bool isArray = !isTable && text.size() > 1 && text.starts_with(FormulaSyntaxString(SynArrayOpen));
    if (!isTable && !isArray) {
        cells.SetCellRecord(row, col, xf,
                            TFormulaRecord::CreateFromTokens(row, col, context.Parse(text, row, col), formula.Result(),
                                                             0, context.Cache));
        return;
    }
    // Cells other than the top-left get just their format, since the master's call writes the
    // whole span. That call also sets its own format everywhere, so it has to come first for
    // theirs to last.
    if (!span.TopLeft()) {
        cells.SetCellXF(row, col, xf);
        return;
    }
    CheckSpan(range);
    if (isTable) {
        TFormulaRecord& master = FillSpan<TTableToken>(cells, range, xf, formula, context);
        master.Table = std::make_unique<TTableRecord>(TableFor(range, inputs));
        return;
    }
    // The braces are the array's, not the formula's.
    std::u16string_view inner(text);
    inner.remove_prefix(FormulaSyntaxString(SynArrayOpen).size());
    if (inner.ends_with(FormulaSyntaxString(SynArrayClose)))
        inner.remove_suffix(FormulaSyntaxString(SynArrayClose).size());
    // Parsing comes before filling, so a parse that throws leaves the cells untouched.
    std::unique_ptr<TParsedTokenList> tokens = context.Parse(inner, row, col);
    TFormulaRecord& master = FillSpan<TExp_Token>(cells, range, xf, formula, context);
    master.Array = TArrayRecord::CreateFromRange(TArrayRecord::RecordId, 0, context.Cache, std::move(tokens), range);
}

void SetDataTable(TCellList& cells, const TXlsCellRange& range, int32_t rowInputRow, int32_t rowInputCol,
                  int32_t colInputRow, int32_t colInputCol, const std::shared_ptr<TFunctionCache>& cache)
{
    // A negative column marks an absent input; with both absent there is nothing to tabulate.
    if (rowInputCol < 0 && colInputCol < 0)
        RaiseZuraVezError(ZvErr::ParameterEmptyList, {u"Input cells", 0});
    CheckSpan(range);
    const int32_t inputs[4] = {rowInputRow, rowInputCol, colInputRow, colInputCol};
    // Unlike FillSpan, this keeps each cell's present format and stores empty results, the
    // top-left cell included.
    for (int32_t r = range.Top; r <= range.Bottom; ++r)
        for (int32_t c = range.Left; c <= range.Right; ++c)
            cells.SetCellRecord(r, c, cells.GetXF(r, c),
                                TFormulaRecord::CreateFromTokens(r, c, OneToken<TTableToken>(range.Top, range.Left),
                                                                 TSingleFormulaValue::CreateEmpty(), 0, cache));
    auto* master = dynamic_cast<TFormulaRecord*>(cells.GetCell(range.Top, range.Left).GetRecord());
    if (!master)
        RaiseZuraVezError(ZvErr::InternalError);  // the cell with the formula was just added
    master->Table = std::make_unique<TTableRecord>(TableFor(range, inputs));
}

} // namespace zv
