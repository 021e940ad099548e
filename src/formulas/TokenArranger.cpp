/*
 * Moves the references of parsed formulas in step with range edits, formula copies and sheet
 * copies. ArrangeTokens checks the whole list first, then passes each reference the scope reaches
 * through OwnToken, which clones a shared token, and on to ArrangeReference, which picks a move or
 * insert helper by edit kind and token class. The master cells of tExp and tTbl tokens go through
 * the same helpers by way of a temporary reference. A coordinate step can leave a token in its
 * error form, so many later steps test for that before going on.
 */
#include "formulas/TokenArranger.h"

#include <memory>

#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/ParsedTokens.h"

namespace zv {

namespace {

// The extended ptgs hold references (natural-language ones among them) in
// a form this system keeps unread.
constexpr int32_t kExtendedPtgId = 0x18;

bool Within(int32_t v, int32_t first, int32_t last) { return v >= first && v <= last; }

// The destination has the size of the source, with both corners inclusive: rows 3 to 5 with
// DestRow 10 give rows 10 to 12.
TXlsCellRange DestinationOf(const TRangeEdit& e)
{
    const TXlsCellRange& r = e.Range;
    return TXlsCellRange::Create(e.DestRow, e.DestCol, e.DestRow + r.Bottom - r.Top, e.DestCol + r.Right - r.Left);
}

bool CellIn(const TXlsCellRange& r, int32_t row, int32_t col)
{
    return Within(row, r.Top, r.Bottom) && Within(col, r.Left, r.Right);
}

// Only cells in the range's columns, at or below its top row, shift with a row count; cells beside
// the range stay. With columns 2 to 4 and top row 5, a reference to row 9, column 3 shifts, and
// one to row 9, column 6 does not.
void InsertIntoRef(TRefToken& t, const TRangeEdit& e)
{
    const TXlsCellRange& r = e.Range;
    if (e.RowCount != 0 && Within(t.Col, r.Left, r.Right) && t.Row >= r.Top)
        t.OffsetCoordinate(t.Row, r.Top, e.RowCount, true, MaxRow());
    // The row step may already have made this a #REF!, so the column step asks again; it also sees
    // the row as the first step left it.
    if (!t.IsRefError() && e.ColCount != 0 && Within(t.Row, r.Top, r.Bottom) && t.Col >= r.Left)
        t.OffsetCoordinate(t.Col, r.Left, e.ColCount, true, MaxColumn());
}

// An area shifts with the rows only when its whole width lies inside the range's columns. With
// range columns 2 to 4, an area over columns 2 to 3 is arranged, while one over 2 to 5 stays,
// since only part of its cells would move. Columns follow the same rule with the area's height.
void InsertIntoArea(TAreaToken& t, const TRangeEdit& e)
{
    // One row (column) of the range copied count times: count rows (columns).
    const TXlsCellRange& r = e.Range;
    if (e.RowCount != 0 && t.Col1 >= r.Left && t.Col2 <= r.Right)
        t.ArrangeInsertRows(0, e.RowCount, TXlsCellRange::Create(r.Top, r.Left, r.Top, r.Right));
    if (!t.IsRefError() && e.ColCount != 0 && t.Row1 >= r.Top && t.Row2 <= r.Bottom)
        t.ArrangeInsertCols(0, e.ColCount, TXlsCellRange::Create(r.Top, r.Left, r.Bottom, r.Left));
}

// The source is tested before the destination, so a cell in the overlap of both follows the move
// instead of becoming an error. Moving rows 1 to 5 to DestRow 3 takes a reference to row 4 to row
// 6.
void MoveRef(TRefToken& t, const TRangeEdit& e)
{
    if (CellIn(e.Range, t.Row, t.Col)) {
        t.OffsetCoordinate(t.Row, 0, e.DestRow - e.Range.Top, false, MaxRow());
        t.OffsetCoordinate(t.Col, 0, e.DestCol - e.Range.Left, false, MaxColumn());
    } else if (CellIn(DestinationOf(e), t.Row, t.Col)) {
        t.MakeRefError();
    }
}

// Two corners inside a rectangle put the whole area inside it. An area only partly in the source,
// and not wholly in the destination, keeps its coordinates, even when some of its cells move or
// are overwritten.
void MoveArea(TAreaToken& t, const TRangeEdit& e)
{
    const bool inSource = CellIn(e.Range, t.Row1, t.Col1) && CellIn(e.Range, t.Row2, t.Col2);
    const TXlsCellRange dest = DestinationOf(e);
    if (inSource) {
        const int32_t dr = e.DestRow - e.Range.Top, dc = e.DestCol - e.Range.Left;
        t.OffsetCoordinate(t.Row1, 0, dr, false, MaxRow());
        t.OffsetCoordinate(t.Row2, 0, dr, false, MaxRow());
        t.OffsetCoordinate(t.Col1, 0, dc, false, MaxColumn());
        t.OffsetCoordinate(t.Col2, 0, dc, false, MaxColumn());
    } else if (CellIn(dest, t.Row1, t.Col1) && CellIn(dest, t.Row2, t.Col2)) {
        t.MakeRefError();
    }
}

bool Reaches(const TBaseRefToken& token, const TArrangeScope& scope)
{
    const int32_t externSheet = token.GetExternSheet();
    if (externSheet < 0)
        return scope.OnEditedSheet;
    // An empty callback means that no 3D reference is reached.
    return scope.IsEditedExternSheet && scope.IsEditedExternSheet(externSheet);
}

// The master cell of a tExp or tTbl follows its cell; a master cell that
// goes keeps its place (the cells that show it go with it).
template <class TMasterToken>
void ArrangeMasterCell(TMasterToken& token, const TRangeEdit& edit)
{
    // The temporary reference lets the master cell follow the rules of ordinary references; row
    // and column are written back together, or not at all when it ends as an error.
    TRefToken cell(0x24, token.Row, token.Col, true, true);
    ArrangeReference(cell, edit);
    if (!cell.IsRefError()) {
        token.Row = cell.Row;
        token.Col = cell.Col;
    }
}

// Reference tokens are the list's own, but a shared one is not changed
// for every list that holds it.
TBaseParsedToken* OwnToken(TParsedTokenList& tokens, int32_t index)
{
    TBaseParsedToken* token = tokens.GetToken(index);
    if (!token->IsShared())
        return token;
    TTokenPtr copy = token->Clone();
    // The pointer is taken before the move empties copy. Callers must go on with the returned
    // token, not with the one they read from the list earlier.
    TBaseParsedToken* own = copy.get();
    tokens.ReplaceToken(index, std::move(copy));
    return own;
}

// Takes the token along with its coordinate because a step off the sheet turns the whole token
// into an error; the remaining parts are then skipped.
void OffsetRelative(TBaseRefToken& t, int32_t& coordinate, bool absolute, int32_t offset, int32_t limit)
{
    if (!absolute && offset != 0 && !t.IsRefError())
        t.OffsetCoordinate(coordinate, 0, offset, false, limit);
}

} // namespace

void ArrangeReference(TBaseRefToken& token, const TRangeEdit& edit)
{
    if (token.IsRefError() || token.IsNToken())
        return;
    // Every kind other than Move takes the insert path. A token that is neither an area nor a cell
    // reference is left alone.
    if (auto* area = dynamic_cast<TAreaToken*>(&token))
        edit.Kind == TRangeEdit::Move ? MoveArea(*area, edit) : InsertIntoArea(*area, edit);
    else if (auto* ref = dynamic_cast<TRefToken*>(&token))
        edit.Kind == TRangeEdit::Move ? MoveRef(*ref, edit) : InsertIntoRef(*ref, edit);
}

void CheckArrangeable(const TParsedTokenList& tokens)
{
    for (int32_t i = 0; i < tokens.Count(); ++i)
        if (const auto* u = dynamic_cast<const TUnsupportedToken*>(tokens.GetToken(i));
            u && BaseTokenId(u->Id) == kExtendedPtgId)
            throw ETokenException(u"A reference this system does not read cannot follow the edit", u->Id);
}

bool ArrangeReaches(const TParsedTokenList& tokens, const TArrangeScope& scope)
{
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const TBaseParsedToken* token = tokens.GetToken(i);
        if (const auto* ref = dynamic_cast<const TBaseRefToken*>(token)) {
            if (Reaches(*ref, scope) && !ref->IsRefError() && !ref->IsNToken())
                return true;
        } else if (dynamic_cast<const TExp_Token*>(token) || dynamic_cast<const TTableToken*>(token)) {
            if (scope.OnEditedSheet)
                return true;
        } else if (const auto* u = dynamic_cast<const TUnsupportedToken*>(token);
                   u && BaseTokenId(u->Id) == kExtendedPtgId) {
            // True sends the holder on to ArrangeTokens, whose check then throws; false would let
            // the unread reference pass silently.
            return true;
        }
    }
    return false;
}

void ArrangeTokens(TParsedTokenList& tokens, const TRangeEdit& edit, const TArrangeScope& scope)
{
    // Runs before the loop so that a throw cannot leave some references moved and others not.
    CheckArrangeable(tokens);
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        TBaseParsedToken* token = tokens.GetToken(i);
        if (auto* ref = dynamic_cast<TBaseRefToken*>(token)) {
            // The tests come before OwnToken so that a shared token the edit cannot reach is not
            // cloned for nothing.
            if (Reaches(*ref, scope) && !ref->IsRefError() && !ref->IsNToken())
                ArrangeReference(static_cast<TBaseRefToken&>(*OwnToken(tokens, i)), edit);
        } else if (auto* exp = dynamic_cast<TExp_Token*>(token); exp && scope.OnEditedSheet) {
            ArrangeMasterCell(*exp, edit);
        } else if (auto* table = dynamic_cast<TTableToken*>(token); table && scope.OnEditedSheet) {
            ArrangeMasterCell(*table, edit);
        }
    }
}

void OffsetRelativeReferences(TParsedTokenList& tokens, int32_t rowOffset, int32_t colOffset)
{
    if (rowOffset == 0 && colOffset == 0)
        return;
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        auto* found = dynamic_cast<TBaseRefToken*>(tokens.GetToken(i));
        if (!found || found->IsNToken() || found->IsRefError())
            continue;
        auto& t = static_cast<TBaseRefToken&>(*OwnToken(tokens, i));
        // Each corner part obeys its own flag: with an absolute Row1 of 1, a relative Row2 of 1
        // and a rowOffset of 3, the area grows to rows 1 to 4.
        if (auto* a = dynamic_cast<TAreaToken*>(&t)) {
            OffsetRelative(t, a->Row1, a->Row1Abs, rowOffset, MaxRow());
            OffsetRelative(t, a->Row2, a->Row2Abs, rowOffset, MaxRow());
            OffsetRelative(t, a->Col1, a->Col1Abs, colOffset, MaxColumn());
            OffsetRelative(t, a->Col2, a->Col2Abs, colOffset, MaxColumn());
        } else if (auto* r = dynamic_cast<TRefToken*>(&t)) {
            OffsetRelative(t, r->Row, r->RowAbs, rowOffset, MaxRow());
            OffsetRelative(t, r->Col, r->ColAbs, colOffset, MaxColumn());
        }
    }
}

void MakeAbsolute3dReferencesPlain(TParsedTokenList& tokens)
{
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const TBaseParsedToken* token = tokens.GetToken(i);
        // The plain form is another class, so the token is replaced rather than changed. One
        // relative part is enough to keep the N form, as that part is an offset and not a
        // position.
        if (const auto* a = dynamic_cast<const TArea3dNToken*>(token);
            a && a->Row1Abs && a->Col1Abs && a->Row2Abs && a->Col2Abs)
            tokens.ReplaceToken(i, MakeToken<TArea3dToken>(a->Id, a->ExternSheet, a->Row1, a->Col1, true, true, a->Row2,
                                                    a->Col2, true, true));
        else if (const auto* r = dynamic_cast<const TRef3dNToken*>(token); r && r->RowAbs && r->ColAbs)
            tokens.ReplaceToken(i, MakeToken<TRef3dToken>(r->Id, r->ExternSheet, r->Row, r->Col, true, true));
    }
}

void ArrangeCopySheet(const TParsedTokenList& tokens, const std::function<int32_t(int32_t)>& map)
{
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        TBaseParsedToken* token = tokens.GetToken(i);
        const int32_t externSheet = token->GetExternSheet();
        // A negative index names no extern sheet, so map is not asked about it.
        if (externSheet >= 0)
            token->SetExternSheet(map(externSheet));
    }
}

} // namespace zv
