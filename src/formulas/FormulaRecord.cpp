/*
 * Loads formula, array and shared formula records from XLS bodies, keeps their parsed tokens and
 * cached result, and moves their references when ranges are inserted, deleted, moved or copied. A
 * formula holds either its own token list or a shared body with the position to resolve it from.
 * Display and bounds resolve that body into a temporary copy, while an edit that changes
 * references first makes the copy the formula's own. Reference bounds are kept between edits so
 * that formulas out of reach are passed by; code that changes tokens calls TokensChanged so the
 * bounds are worked out again.
 */
#include "formulas/FormulaRecord.h"

#include "formulas/TokenArranger.h"

#include <algorithm>
#include <cstring>

#include "core/ByteReader.h"
#include "core/FormulaSyntax.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/Biff8FormulaReader.h"
#include "formulas/FormulaEditBounds.h"
#include "formulas/FunctionCache.h"
#include "formulas/ParsedTokens.h"
#include "model/CellList.h"

namespace zv {

namespace {

// Bytes in front of the tokens in each record. The 2-byte token length is the last field of that
// part, so a body of at least this size also makes the length readable: at 20 for FORMULA, 12 for
// ARRAY and 8 for a shared formula.
constexpr size_t kFormulaFixed = 22;
constexpr size_t kArrayFixed = 14;
constexpr size_t kShrFmlaFixed = 10;

// The token length of a record: its tokens must lie inside the body.
size_t CheckedTokenLength(TByteSpan body, size_t lengthAt)
{
    const size_t cce = TByteReader(body).U16At(lengthAt);
    if (cce > body.size() - lengthAt - 2)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    return cce;
}

// The 8 result bytes of a FORMULA record.
TSingleFormulaValue DecodeResult(TByteSpan value)
{
    // Bytes 6 and 7 are the top 16 bits of a little-endian double. Both at 0xFF would make it a
    // NaN, so that pattern marks a result that is not a number, with its kind in byte 0 and its
    // payload in byte 2.
    if (value[6] != 0xFF || value[7] != 0xFF)
        return TSingleFormulaValue::FromNumber(TByteReader(value).ReadDouble());
    switch (value[0]) {
    case 0:  // the text follows in a STRING record
    case 3: return TSingleFormulaValue::FromString(u"");
    case 1: return TSingleFormulaValue::FromBoolean(value[2] == 1);
    case 2:
        // The code is checked before the cast, so a byte that names no error gives an empty result
        // instead of an enum value outside the known ones.
        if (IsErrorCode(value[2]))
            return TSingleFormulaValue::FromError(static_cast<TZvFormulaErrorValue>(value[2]));
        return TSingleFormulaValue::CreateEmpty();
    default: return TSingleFormulaValue::CreateEmpty();
    }
}

// Callers pass both flags uninitialised, so ScanFunctions has to assign each of them, even for an
// empty list.
void ScanFlags(const TParsedTokenList& tokens, bool& subtotal, bool& aggregate)
{
    TTokenManipulator::ScanFunctions(tokens, subtotal, aggregate);
}

} // namespace

// --- ARRAY -------------------------------------------------------------------------

std::unique_ptr<TArrayRecord> TArrayRecord::Load(int32_t id, TByteSpan body, const TFormulaReadContext& context)
{
    TByteReader r(body);
    if (body.size() < kArrayFixed)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    auto a = std::make_unique<TArrayRecord>();
    a->Id = id;
    a->FirstRow = r.U16At(0);
    a->LastRow = r.U16At(2);
    a->FirstCol = r.U8At(4);
    a->LastCol = r.U8At(5);
    a->Options = r.U16At(6);
    a->Cache = context.Cache;
    // An array formula is read without a cell of its own, hence -1 for row and column, where a
    // FORMULA record passes its position. The size check above must come first, because
    // CheckedTokenLength relies on it.
    a->Tokens = TTokenManipulator::CreateFromBiff8(context.Names, -1, -1, body, kArrayFixed, CheckedTokenLength(body, 12), false,
                                                   *context.Cache, context.RecoveryMode, context.FileName)
                    .Tokens;
    return a;
}

// Takes over the token list and shares the cache. The corners are copied from the range as given,
// without ordering them.
std::unique_ptr<TArrayRecord> TArrayRecord::CreateFromRange(int32_t id, int32_t options,
                                                            std::shared_ptr<TFunctionCache> cache,
                                                            std::unique_ptr<TParsedTokenList> tokens,
                                                            const TXlsCellRange& range)
{
    auto array = std::make_unique<TArrayRecord>();
    array->Id = id;
    array->Options = options;
    array->FirstRow = range.Top;
    array->LastRow = range.Bottom;
    array->FirstCol = range.Left;
    array->LastCol = range.Right;
    array->Cache = std::move(cache);
    array->Tokens = std::move(tokens);
    return array;
}

// The token list is cloned, so arranging the copy leaves the source's references alone; the
// function cache stays shared between both. An array without tokens copies as one without tokens.
std::unique_ptr<TArrayRecord> TArrayRecord::Copy() const
{
    auto a = std::make_unique<TArrayRecord>();
    a->Id = Id;
    a->FirstRow = FirstRow;
    a->LastRow = LastRow;
    a->FirstCol = FirstCol;
    a->LastCol = LastCol;
    a->Options = Options;
    a->Cache = Cache;
    a->Tokens = Tokens ? Tokens->Clone() : nullptr;
    return a;
}

// --- FORMULA -------------------------------------------------------------------------

TRecordPtr<TFormulaRecord> TFormulaRecord::Create(TByteSpan body, const TFormulaReadContext& context)
{
    if (body.size() < kFormulaFixed)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    TByteReader r(body);
    TRecordPtr<TFormulaRecord> f(new TFormulaRecord());
    f->Row = r.U16At(0);
    f->Col = r.U16At(2);
    // The result occupies bytes 6 to 13. For a text result this is only an empty string, since the
    // text itself is not in this record.
    f->result_ = DecodeResult(body.subspan(6, 8));
    f->Options = r.U16At(14);
    std::memcpy(f->reserved_, body.data() + 16, 4);
    f->cache_ = context.Cache;
    // The reader reports the SUBTOTAL and AGGREGATE flags along with the tokens, so no separate
    // scan is needed here as it is in CreateFromTokens.
    TBiff8ReadResult read = TTokenManipulator::CreateFromBiff8(context.Names, f->Row, f->Col, body, kFormulaFixed,
                                                               CheckedTokenLength(body, 20), false, *context.Cache,
                                                               context.RecoveryMode, context.FileName);
    f->tokens_ = std::move(read.Tokens);
    f->SetFlag(FlagHasSubtotal, read.HasSubtotal);
    f->SetFlag(FlagHasAggregate, read.HasAggregate);
    return f;
}

TRecordPtr<TFormulaRecord> TFormulaRecord::CreateFromTokens(int32_t row, int32_t col,
                                                            std::unique_ptr<TParsedTokenList> tokens,
                                                            const TSingleFormulaValue& result, int32_t options,
                                                            std::shared_ptr<TFunctionCache> cache)
{
    TRecordPtr<TFormulaRecord> f(new TFormulaRecord());
    f->Row = row;
    f->Col = col;
    f->Options = options;
    f->cache_ = std::move(cache);
    // A null list becomes an empty one: with no shared body either, a null tokens_ would leave
    // OwnTokens and ResolvedBody nothing to work from.
    f->tokens_ = tokens ? std::move(tokens) : std::make_unique<TParsedTokenList>();
    // The cached result must be a single value. Empty and missing become 0, the scalar kinds are
    // kept, and whatever else arrives is stored as #N/A.
    switch (result.Kind()) {
    case TFormulaValueType::Empty:
    case TFormulaValueType::MissingArg: f->result_ = TSingleFormulaValue::FromNumber(0); break;
    case TFormulaValueType::Number:
    case TFormulaValueType::DateTime:
    case TFormulaValueType::StringValue:
    case TFormulaValueType::Boolean:
    case TFormulaValueType::Error: f->result_ = result; break;
    default: f->result_ = TSingleFormulaValue::FromError(TZvFormulaErrorValue::ErrNA); break;
    }
    // This assigns the whole flag word, so it has to come before the SetFlag calls, whose bits it
    // would otherwise wipe.
    f->flags_ = 0x02;
    bool subtotal, aggregate;
    ScanFlags(*f->tokens_, subtotal, aggregate);
    f->SetFlag(FlagHasSubtotal, subtotal);
    f->SetFlag(FlagHasAggregate, aggregate);
    return f;
}

// Copies the array, the table and the formula's own tokens deeply, but shares an unresolved body,
// which is const and is cloned before it is converted. The kept bounds are not taken over: they
// remember the address of the source's array tokens, so the copy works out its own.
TFormulaRecord::TFormulaRecord(const TFormulaRecord& other)
    : TCellRecord(other), Row(other.Row), Col(other.Col), Options(other.Options),
      Array(other.Array ? other.Array->Copy() : nullptr),
      Table(other.Table ? std::make_unique<TTableRecord>(*other.Table) : nullptr), cache_(other.cache_),
      tokens_(other.tokens_ ? other.tokens_->Clone() : nullptr), sharedBody_(other.sharedBody_),
      sharedRow_(other.sharedRow_), sharedCol_(other.sharedCol_), sharedGrid_(other.sharedGrid_),
      flags_(other.flags_), assignToName_(other.assignToName_), result_(other.result_)
{
    NoteCellFormulaChange();
    std::memcpy(reserved_, other.reserved_, sizeof reserved_);
}

TRecordPtr<TBaseRecord> TFormulaRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TFormulaRecord(*this)); }

// The first member tells the kind, and the second is the error code, or 255 when there is no
// error. Text is not parsed as a number: "12" gives 1.0 just as "abc" does, and only an empty
// string gives 0.0.
TNumericValue TFormulaRecord::GetNumericValue() const
{
    switch (result_.Kind()) {
    case TFormulaValueType::Number:
    case TFormulaValueType::DateTime: return {1, 255, result_.AsNumber()};
    case TFormulaValueType::StringValue: return {3, 255, result_.AsString().empty() ? 0.0 : 1.0};
    case TFormulaValueType::Boolean: return {4, 255, result_.AsBoolean() ? 1.0 : 0.0};
    case TFormulaValueType::Error: return {5, static_cast<int32_t>(result_.AsError()), 0};
    default: return {0, 255, 0};
    }
}

std::u16string TFormulaRecord::GetFormulaText(const IFormulaCellList* cells, const IFormulaGlobals* globals,
                                              const TFormulaDisplaySettings& settings) const
{
    if (settings.NoFormulaText)
        return {};
    try {
        // A cell still holding the shared body resolves it for the text only:
        // showing every cell's formula must not give each cell a copy to keep.
        if (!tokens_)
            return TFormulaConvertInternalToText::AsString(*ResolvedBody(), Row, Col, cells, globals, settings);
        return TFormulaConvertInternalToText::AsString(*tokens_, Row, Col, cells, globals, settings);
    } catch (const std::exception&) {
        // Any token list that cannot be written, whatever failed, shows #N/A
        // rather than failing the value query of the whole import.
        return FormulaSyntaxString(3) + ErrorCodeToString(TZvFormulaErrorValue::ErrNA);
    }
}

TCellValue TFormulaRecord::GetValue(const IFormulaCellList* cells, const IFormulaGlobals* globals,
                                    const TFormulaDisplaySettings& settings) const
{
    std::u16string text = GetFormulaText(cells, globals, settings);
    TFormulaSpan span;
    const TParsedTokenList& stored = TokensAsStored();
    // Only a formula made of a single array or table token belongs to a block. The token names the
    // block's master cell, and the size is looked up there; without a cell list, or when no block
    // is found, the span keeps its default.
    if (stored.Count() == 1 && cells) {
        const TBaseParsedToken* t = stored.GetToken(0);
        int32_t rows = 1, cols = 1;
        bool found = false;
        if (const auto* exp = dynamic_cast<const TExp_Token*>(t)) {
            if (const TArrayRecord* a = cells->FindArrayRecord(exp->Row, exp->Col)) {
                rows = a->RowCount();
                cols = a->ColCount();
                found = true;
            }
        } else if (const auto* tbl = dynamic_cast<const TTableToken*>(t)) {
            if (const TTableRecord* table = cells->GetTableRecord(tbl->Row, tbl->Col)) {
                rows = table->RowCount();
                cols = table->ColCount();
                found = true;
            }
        }
        if (found) {
            // Corners stored the wrong way round count as one cell.
            span = TFormulaSpan::Create(std::max(rows, 1), std::max(cols, 1), Array != nullptr || Table != nullptr);
        }
    }
    return TCellValue::FromFormula(TFormula::CreateWithSpan(std::move(text), result_, span));
}

namespace {

// A null list uses no sheet. An empty test accepts every sheet, so the question becomes whether
// the list has a 3D reference or external name at all.
bool TokensUseExternSheet(const TParsedTokenList* tokens, const TExternSheetTest& test)
{
    for (int32_t i = 0; tokens && i < tokens->Count(); ++i) {
        const TBaseParsedToken* token = tokens->GetToken(i);
        const int32_t base = token->GetBaseId();
        if ((base == ptg::NameX || base == ptg::Ref3d || base == ptg::Area3d) && (!test || test(token->GetExternSheet())))
            return true;
    }
    return false;
}

} // namespace

bool TFormulaRecord::UsesExternSheet(const TExternSheetTest& test) const
{
    return TokensUseExternSheet(&TokensAsStored(), test) || (Array && TokensUseExternSheet(Array->Tokens.get(), test));
}

bool TFormulaRecord::HasUnreadableReference() const
{
    return zv::HasUnreadableReference(TokensAsStored()) || (Array && Array->Tokens && zv::HasUnreadableReference(*Array->Tokens));
}

// Gives the master cell that a lone TExp_Token points to. When it returns false, row and col are
// left untouched. The static_cast depends on IsExpFormula having established the type of token 0.
bool TFormulaRecord::GetSharedKey(int32_t& row, int32_t& col) const
{
    const TParsedTokenList& stored = TokensAsStored();
    if (!stored.IsExpFormula())
        return false;
    const auto* exp = static_cast<const TExp_Token*>(stored.GetToken(0));
    row = exp->Row;
    col = exp->Col;
    return true;
}

// Gives the formula its own converted copy of a shared formula at once, where SetSharedBody puts
// the conversion off. Passing the record's own list is allowed and converts it in place.
void TFormulaRecord::SetSharedTokens(const TParsedTokenList& tokens, int32_t baseRow, int32_t gridKind)
{
    // The clone is made before sharedBody_ is released, because the list passed in may be that
    // very body.
    if (&tokens != tokens_.get())
        tokens_ = tokens.Clone();
    sharedBody_.reset();
    TokensChanged();
    Options &= ~OptionShared;
    try {
        TTokenManipulator::ConvertRelativeRefs(*tokens_, baseRow, Col, gridKind);
    } catch (const ETokenException&) {
        RaiseXlsAdapterError(XlsErr::UnsupportedFormulaAt, {Row + 1, Col + 1, 0});
    }
    bool subtotal, aggregate;
    ScanFlags(*tokens_, subtotal, aggregate);
    SetFlag(FlagHasSubtotal, subtotal);
    SetFlag(FlagHasAggregate, aggregate);
}

void TFormulaRecord::SetSharedBody(std::shared_ptr<const TParsedTokenList> body, int32_t baseRow, int32_t gridKind)
{
    // A null body is refused before tokens_ is dropped, since the record would otherwise be left
    // with neither form of its formula.
    if (!body)
        RaiseZuraVezError(ZvErr::InternalError);
    sharedBody_ = std::move(body);
    sharedRow_ = baseRow;
    // The column is kept apart from Col because an edit out of reach of the references moves the
    // cell without resolving the body. Set at column 4 and later moved to 6, the formula must
    // still resolve from 4, or its references would shift with the cell.
    sharedCol_ = Col;
    sharedGrid_ = gridKind;
    tokens_.reset();
    TokensChanged();
    Options &= ~OptionShared;
    // Resolving changes references only: the functions are the body's.
    bool subtotal, aggregate;
    ScanFlags(*sharedBody_, subtotal, aggregate);
    SetFlag(FlagHasSubtotal, subtotal);
    SetFlag(FlagHasAggregate, aggregate);
}

// Builds a new list on every call and leaves the shared body as it is. References are converted
// from the position stored by SetSharedBody, while an error names the cell's present position,
// counted from 1.
std::unique_ptr<TParsedTokenList> TFormulaRecord::ResolvedBody() const
{
    std::unique_ptr<TParsedTokenList> tokens = sharedBody_->Clone();
    try {
        TTokenManipulator::ConvertRelativeRefs(*tokens, sharedRow_, sharedCol_, sharedGrid_);
    } catch (const ETokenException&) {
        RaiseXlsAdapterError(XlsErr::UnsupportedFormulaAt, {Row + 1, Col + 1, 0});
    }
    return tokens;
}

// Makes the formula's tokens its own, so they can be changed without touching other cells that
// share the body. It changes members although const, and may release the body, so a reference to
// the stored tokens taken earlier must not be used afterwards.
TParsedTokenList& TFormulaRecord::OwnTokens() const
{
    if (!tokens_) {
        // The body is released only after resolving succeeds, so a failed conversion leaves the
        // record as it was. The kept bounds stay valid, as they are worked out from the resolved
        // references too.
        tokens_ = ResolvedBody();
        sharedBody_.reset();
    }
    return *tokens_;
}

namespace {

// The token exception of an edit, as the formula at (row, col) reports it.
template <class TEditStep>
void ArrangeOrRaise(int32_t row, int32_t col, TEditStep step)
{
    try {
        step();
    } catch (const ETokenException& e) {
        RaiseXlsAdapterError(XlsErr::UnsupportedFormulaAt, {row + 1, col + 1, e.Token()});
    }
}

// A data table's range follows its formula cell; its input cells follow
// their cells, and become deleted with them.
void ArrangeTable(TTableRecord& table, int32_t row, int32_t col, const TRangeEdit& edit)
{
    const auto input = [&table, &edit](int32_t& inputRow, int32_t& inputCol, int32_t deletedFlag) {
        // A negative column marks an input that is not there, including one deleted by an earlier
        // edit.
        if (inputCol < 0)
            return;
        // A temporary reference token lets the input cell move by the same rules as a reference in
        // a formula.
        TRefToken cell(0x24, inputRow, inputCol, true, true);
        ArrangeReference(cell, edit);
        if (cell.IsRefError()) {
            inputRow = inputCol = -1;
            table.Flags |= deletedFlag;
            return;
        }
        inputRow = cell.Row;
        inputCol = cell.Col;
    };
    input(table.Input1Row, table.Input1Col, TTableRecord::FlagFirstDeleted);
    if (table.IsTwoInput())
        input(table.Input2Row, table.Input2Col, TTableRecord::FlagSecondDeleted);
    // The last corner is set while the first still holds its old value, because RowCount and
    // ColCount depend on both. A table over rows 5 to 7 moved to row 10 has 3 rows and ends at 12;
    // setting FirstRow first would spoil that count.
    table.LastRow = row + table.RowCount() - 1;
    table.LastCol = col + table.ColCount() - 1;
    table.FirstRow = row;
    table.FirstCol = col;
}

} // namespace

// row and col are the place of the master cell after the edit. The tokens go first, so if they
// cannot be arranged the corners keep their old values; then the block moves with its size
// unchanged.
void TArrayRecord::ArrangeRangeEdit(int32_t row, int32_t col, const TRangeEdit& edit, const TArrangeScope& scope)
{
    NoteCellFormulaChange();
    if (Tokens)
        ArrangeOrRaise(row, col, [&] { ArrangeTokens(*Tokens, edit, scope); });
    LastRow = row + RowCount() - 1;
    LastCol = col + ColCount() - 1;
    FirstRow = row;
    FirstCol = col;
}

void TArrayRecord::ArrangeInsertRange(int32_t row, int32_t col, const TXlsCellRange& range, int32_t rowCount,
                                      int32_t colCount)
{
    ArrangeRangeEdit(row, col, TRangeEdit{TRangeEdit::Insert, range, rowCount, colCount, 0, 0}, TArrangeScope{});
}

void TArrayRecord::ArrangeDeleteRange(int32_t row, int32_t col, const TXlsCellRange& range, int32_t rowCount,
                                      int32_t colCount)
{
    // A deletion is an insertion of negative counts: deleting 2 rows passes -2.
    ArrangeInsertRange(row, col, range, -rowCount, -colCount);
}

void TArrayRecord::ArrangeMoveRange(int32_t row, int32_t col, const TXlsCellRange& range, int32_t destRow,
                                    int32_t destCol)
{
    ArrangeRangeEdit(row, col, TRangeEdit{TRangeEdit::Move, range, 0, 0, destRow, destCol}, TArrangeScope{});
}

// Shifts the formula for a copy placed at the given distance. Only relative references move,
// unlike in a range edit, and a shared body is resolved first because the tokens are rewritten.
void TFormulaRecord::ArrangeCopy(int32_t rowOffset, int32_t colOffset)
{
    TParsedTokenList& tokens = OwnTokens();
    OffsetRelativeReferences(tokens, rowOffset, colOffset);
    // A cell of an array or data table names its master cell, which the
    // copy of the block holds at the same distance.
    if (tokens.Count() == 1) {
        if (const auto* exp = dynamic_cast<const TExp_Token*>(tokens.GetToken(0)))
            tokens.ReplaceToken(0, MakeToken<TExp_Token>(exp->Row + rowOffset, exp->Col + colOffset));
        else if (const auto* tbl = dynamic_cast<const TTableToken*>(tokens.GetToken(0));
                 tbl && !dynamic_cast<const TTableObjToken*>(tbl))
            tokens.ReplaceToken(0, MakeToken<TTableToken>(tbl->Row + rowOffset, tbl->Col + colOffset));
    }
    if (Array) {
        if (Array->Tokens)
            OffsetRelativeReferences(*Array->Tokens, rowOffset, colOffset);
        Array->FirstRow += rowOffset;
        Array->LastRow += rowOffset;
        Array->FirstCol += colOffset;
        Array->LastCol += colOffset;
    }
    // Only the table's rectangle is shifted; its input cells keep their places.
    if (Table) {
        Table->FirstRow += rowOffset;
        Table->LastRow += rowOffset;
        Table->FirstCol += colOffset;
        Table->LastCol += colOffset;
    }
    TokensChanged();
    Row += rowOffset;
    Col += colOffset;
}

// Tells whether an edit may change the references of the formula or its array. It may answer true
// for a formula that ends up unchanged, and unreadable references count as reachable on another
// sheet. Not const, since it may fill the kept bounds.
bool TFormulaRecord::MayFollow(const TRangeEdit& edit, const TArrangeScope& scope)
{
    const TFormulaBounds& bounds = ReferenceBounds();
    if (!RangeEditMayReach(bounds, edit, scope.OnEditedSheet))
        return false;
    // On another sheet only a 3D reference through the edited sheet's entry
    // moves: a formula naming other sheets alone keeps its tokens uncopied.
    return scope.OnEditedSheet || bounds.Unreadable || UsesExternSheet(scope.IsEditedExternSheet);
}

// A dry run that changes no tokens: it raises the error for a formula that cannot be arranged. It
// asks MayFollow just as ArrangeRangeEdit does, so formulas the edit passes by raise nothing.
void TFormulaRecord::CheckRangeEdit(int32_t row, int32_t col, const TRangeEdit& edit, const TArrangeScope& scope)
{
    if (!MayFollow(edit, scope))
        return;
    ArrangeOrRaise(row, col, [&] {
        CheckArrangeable(TokensAsStored());
        if (Array && Array->Tokens)
            CheckArrangeable(*Array->Tokens);
    });
}

// row and col are the cell's place after the edit. For a formula on another sheet they serve only
// for error messages, and the cell, array corners and table stay where they are.
void TFormulaRecord::ArrangeRangeEdit(int32_t row, int32_t col, const TRangeEdit& edit, const TArrangeScope& scope)
{
    // An edit that cannot meet the references leaves the tokens as they are:
    // only the cell and its array move.
    if (MayFollow(edit, scope)) {
        // Both lists are checked before either changes.
        std::unique_ptr<TParsedTokenList> tokens = OwnTokens().Clone();
        ArrangeOrRaise(row, col, [&] { ArrangeTokens(*tokens, edit, scope); });
        if (Array && scope.OnEditedSheet)
            Array->ArrangeRangeEdit(row, col, edit, scope);
        else if (Array && Array->Tokens)
            ArrangeOrRaise(row, col, [&] { ArrangeTokens(*Array->Tokens, edit, scope); });
        tokens_ = std::move(tokens);
        TokensChanged();
        CountArrangedFormulaTokenLists(Array && Array->Tokens ? 2 : 1);
    } else if (Array && scope.OnEditedSheet) {
        // The size is taken before the corners change, since it is worked out from them.
        const int32_t rows = Array->RowCount(), cols = Array->ColCount();
        Array->FirstRow = row;
        Array->FirstCol = col;
        Array->LastRow = row + rows - 1;
        Array->LastCol = col + cols - 1;
    }
    if (scope.OnEditedSheet) {
        // This runs whether or not MayFollow held: the bounds cover the tokens of the formula and
        // its array, but not the table's input cells.
        if (Table)
            ArrangeTable(*Table, row, col, edit);
        Row = row;
        Col = col;
    }
}

// Gives the last row the formula occupies or refers to, or UnboundedRowReach when that is not
// known. A cell at row 5 that refers down to row 9 and holds an array ending at row 7 reaches row
// 9.
int32_t TFormulaRecord::LastRowReached(int32_t row, int32_t col)
{
    // A record whose own places disagree with its cell would be set right by
    // the next edit that walks it: it must not be passed by.
    if (Row != row || Col != col || (Array && (Array->FirstRow != row || Array->FirstCol != col)) ||
        (Table && (Table->FirstRow != row || Table->FirstCol != col)))
        return UnboundedRowReach;
    // Only bounds an edit already worked out: a walk that reads no bounds
    // must not cost their reading.
    const TParsedTokenList* arrayTokens = Array ? Array->Tokens.get() : nullptr;
    if (!bounds_ || bounds_->Stale || bounds_->ArrayTokens != arrayTokens)
        return UnboundedRowReach;
    const TFormulaBounds& bounds = bounds_->Bounds;
    if (bounds.FirstSheet == TFormulaBounds::Unbounded || bounds.Unreadable)
        return UnboundedRowReach;
    int32_t reach = std::max(row, bounds.LastRow);
    if (Array)
        reach = std::max(reach, Array->LastRow);
    if (Table)
        reach = std::max({reach, Table->LastRow, Table->Input1Row, Table->Input2Row});
    return reach;
}

// Returns the kept bounds, filling them again when the tokens have changed or the array has
// another token list. The list's address is stored only to notice such a swap.
const TFormulaBounds& TFormulaRecord::ReferenceBounds()
{
    if (!bounds_)
        bounds_ = std::make_unique<TKeptBounds>();
    const TParsedTokenList* arrayTokens = Array ? Array->Tokens.get() : nullptr;
    if (bounds_->Stale || bounds_->ArrayTokens != arrayTokens) {
        bounds_->Bounds.Clear();
        // An edit that cannot reach the formula leaves a shared body shared.
        AddReferenceBounds(tokens_ ? *tokens_ : *ResolvedBody(), bounds_->Bounds);
        if (arrayTokens)
            AddReferenceBounds(*arrayTokens, bounds_->Bounds);
        // The bounds are marked current last: if resolving throws above, the next call fills them
        // again.
        bounds_->ArrayTokens = arrayTokens;
        bounds_->Stale = false;
        CountFilledFormulaBounds(1);
    }
    return bounds_->Bounds;
}

// --- Shared formulas -------------------------------------------------------------------

TSharedFormula::TSharedFormula(TByteSpan body, int32_t masterRow, int32_t masterCol,
                               const TFormulaReadContext& context)
    : MasterRow(masterRow), MasterCol(masterCol), FirstRow(0), Cache(context.Cache)
{
    if (body.size() < kShrFmlaFixed)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    TByteReader r(body);
    FirstRow = r.U16At(0);
    // The flag before the cache is true here and false for formula and array records, because
    // these tokens hold references relative to whichever cell uses them. SetSharedTokens or
    // SetSharedBody later supplies that cell.
    Tokens = TTokenManipulator::CreateFromBiff8(context.Names, -1, -1, body, kShrFmlaFixed, CheckedTokenLength(body, 8), true,
                                                *context.Cache, context.RecoveryMode, context.FileName)
                 .Tokens;
}

const TSharedFormula* TShrFmlaRecordList::Find(int32_t row, int32_t col) const
{
    auto it = items_.find(Key(row, col));
    return it == items_.end() ? nullptr : it->second.get();
}

// The first formula for a master cell wins: a second one with the same key is destroyed, and the
// stored one is returned. The list owns the formulas through pointers, so a returned address stays
// valid while other entries are added.
const TSharedFormula* TShrFmlaRecordList::Add(std::unique_ptr<TSharedFormula> formula)
{
    auto [it, added] = items_.try_emplace(Key(formula->MasterRow, formula->MasterCol), nullptr);
    if (added)
        it->second = std::move(formula);
    return it->second.get();
}

// --- Cell list view ----------------------------------------------------------------------

const TArrayRecord* TFormulaCellListView::FindArrayRecord(int32_t row, int32_t col) const
{
    // The cast gives null for an empty cell and for a record of another kind. An array is found
    // only through the cell that holds it; other cells of the block have just the token naming
    // that master, so they give null.
    const auto* f = dynamic_cast<const TFormulaRecord*>(cells_.GetCell(row, col).GetRecord());
    return f ? f->Array.get() : nullptr;
}

const TTableRecord* TFormulaCellListView::GetTableRecord(int32_t row, int32_t col) const
{
    const auto* f = dynamic_cast<const TFormulaRecord*>(cells_.GetCell(row, col).GetRecord());
    return f ? f->Table.get() : nullptr;
}

} // namespace zv
