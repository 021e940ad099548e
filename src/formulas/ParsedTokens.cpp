/*
 * Implements the behaviour of formula tokens: grid arithmetic, comparison, copying, sharing and
 * the adjustment of references. Relative N forms store offsets, wrapped around zero when built or
 * moved, and add the base cell when resolved; plain forms store the coordinates themselves.
 * Inserting or deleting cells shifts the stored coordinates, and a reference that is deleted or
 * pushed off the grid keeps its object but takes an error id. Comparison starts from the exact
 * class and then looks at state. Copies either make a new token or hand out a handle to a shared
 * one, which the deleter leaves alone.
 */
#include "formulas/ParsedTokens.h"

#include <algorithm>
#include <climits>
#include <typeinfo>

#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "formulas/FunctionCache.h"
#include "formulas/ParsedTokenList.h"

namespace zv {

// --- Grid wrap ---------------------------------------------------------------------

int32_t MaxRowOfFormat(int32_t gridKind)
{
    switch (gridKind) {
    case 0: return 16383;
    case 1: return 65535;
    default: return MaxRow();
    }
}

// Kinds 0 and 1 have the same 256 columns and differ in their rows alone.
int32_t MaxColOfFormat(int32_t gridKind) { return gridKind == 2 ? MaxColumn() : 255; }

namespace {

// Modular arithmetic rather than repeated steps: the value may come from a file.
int32_t WrapInto(int64_t value, int32_t last)
{
    // Counted in 64 bits so that adding 1 to the last index cannot overflow. The remainder takes
    // the sign of the value, hence the correction: with last 255, -1 gives -1 and then 255, and
    // 256 gives 0.
    const int64_t n = static_cast<int64_t>(last) + 1;
    int64_t r = value % n;
    if (r < 0)
        r += n;
    return static_cast<int32_t>(r);
}

// Compares the exact dynamic class, so a TRefToken never equals a TRefNToken even with the same id
// and coordinates. The static_casts in the SameToken methods rely on this test having passed
// first; a null b fails it.
bool SameClass(const TBaseParsedToken* a, const TBaseParsedToken* b)
{
    return b != nullptr && typeid(*a) == typeid(*b);
}

} // namespace

int32_t WrapOffset(int64_t value, int32_t last)
{
    // Shifts by half the grid, wraps into 0..n-1 and shifts back. With last 255 the result lies in
    // -128..127: 200 becomes 328, then 72, then -56, and 128 becomes -128. An offset and its
    // wrapped form reach the same cell once the base is added and wrapped on that grid.
    const int64_t n = static_cast<int64_t>(last) + 1;
    const int64_t h = n / 2;
    int64_t r = (value + h) % n;
    if (r < 0)
        r += n;
    return static_cast<int32_t>(r - h);
}

int32_t WrapRow(int64_t value, int32_t gridKind) { return WrapInto(value, MaxRowOfFormat(gridKind)); }
int32_t WrapCol(int64_t value, int32_t gridKind) { return WrapInto(value, MaxColOfFormat(gridKind)); }

int32_t WrapRowOffset(int64_t value, bool absolute, int32_t gridKind)
{
    // An absolute part is a real coordinate, not a distance, so folding it around zero would turn
    // high rows negative.
    return absolute ? static_cast<int32_t>(value) : WrapOffset(value, MaxRowOfFormat(gridKind));
}

int32_t WrapColOffset(int64_t value, bool absolute, int32_t gridKind)
{
    return absolute ? static_cast<int32_t>(value) : WrapOffset(value, MaxColOfFormat(gridKind));
}

// --- Base token ---------------------------------------------------------------------

bool TBaseParsedToken::SkipArguments(TParsedTokenList& list) const { return list.SkipOperands(ArgCount); }

// Enough for classes without state; a class with fields that matter has to override this.
bool TBaseParsedToken::SameToken(const TBaseParsedToken* other) const { return SameClass(this, other); }

// Runs for each TTokenPtr that ends, handles included. The shared flag is what keeps a list from
// freeing a singleton or a token of the cache, so it must be set before the first handle is made.
void TTokenDeleter::operator()(TBaseParsedToken* token) const noexcept
{
    if (token && !token->IsShared())
        delete token;
}

void RaiseTokenNotShared() { RaiseZuraVezError(ZvErr::InternalError); }

// The const_cast is needed because handles point to non-const tokens. SharedToken raises for a
// token that is not shared, so an ordinary token cannot get a second owner this way.
TTokenPtr TBaseParsedToken::SelfHandle() const { return SharedToken(const_cast<TBaseParsedToken*>(this)); }

TTokenPtr TBaseParsedToken::CloneForCopy() const { return IsShared() ? SelfHandle() : Clone(); }

// Expects the cursor on this token. For 1 2 + followed by a paren at index 3, the step back finds
// + at 2, whose two operands are then skipped, ending at 0. With no operand in front, PrevToken
// raises a range error.
bool TIgnoreInCalcToken::SkipArguments(TParsedTokenList& list) const
{
    // Transparent: the token and the operand before it are skipped as one.
    // A chain of such tokens is walked here, not by recursion.
    TBaseParsedToken* t = list.PrevToken();
    while (t->IsIgnoreInCalc())
        t = list.PrevToken();
    return list.SkipOperands(t->ArgCount);
}

// --- Attributes and other tokens -----------------------------------------------------

bool TAttrGotoToken::SameToken(const TBaseParsedToken* other) const
{
    // The exact class test also serves TAttrOptIfToken, which inherits this method: an if token
    // and a goto token with equal targets are not the same.
    return SameClass(this, other) && static_cast<const TAttrGotoToken*>(other)->Target == Target;
}

bool TAttrOptChooseToken::SameToken(const TBaseParsedToken* other) const
{
    return SameClass(this, other) && static_cast<const TAttrOptChooseToken*>(other)->Table == Table;
}

TTokenPtr TAttrSpaceToken::CloneShared(TFunctionCache& cache) const
{
    // Checked before the cache is asked, because its space tokens are kept for counts below 256.
    if (Count >= 256)
        throw ERangeError("Range check error");
    return SharedToken(cache.GetSpaceToken(Kind, Count, Volatile));
}

bool TAttrSpaceToken::SameToken(const TBaseParsedToken* other) const
{
    if (!SameClass(this, other))
        return false;
    const auto* o = static_cast<const TAttrSpaceToken*>(other);
    return o->Volatile == Volatile && o->Count == Count && o->Kind == Kind;
}

TAttrVolatileToken* TAttrVolatileToken::Instance()
{
    // Built on first use and marked shared by its constructor, so handles to it can be dropped
    // freely. It has no state, which lets one object serve all formulas.
    static TAttrVolatileToken instance;
    return &instance;
}

TParenToken* TParenToken::Instance()
{
    static TParenToken instance;
    return &instance;
}

bool TExp_Token::SameToken(const TBaseParsedToken* other) const
{
    if (!SameClass(this, other))
        return false;
    const auto* o = static_cast<const TExp_Token*>(other);
    return o->Row == Row && o->Col == Col;
}

bool TSimpleMemToken::SameToken(const TBaseParsedToken* other) const
{
    // The derived mem classes reach this too; the class test still compares their own dynamic
    // types, so two different mem classes with equal id and end differ.
    if (!SameClass(this, other))
        return false;
    const auto* o = static_cast<const TSimpleMemToken*>(other);
    return o->Id == Id && o->End == End;
}

bool TMemAreaToken::SameToken(const TBaseParsedToken* other) const
{
    return TSimpleMemToken::SameToken(other) &&
           static_cast<const TMemAreaToken*>(other)->Ranges.size() == Ranges.size();
}

bool TMemErrToken::SameToken(const TBaseParsedToken* other) const
{
    return TSimpleMemToken::SameToken(other) && static_cast<const TMemErrToken*>(other)->ErrorCode == ErrorCode;
}

// --- References -------------------------------------------------------------------

int32_t TBaseRefToken::ResolveRow(int32_t coordinate, bool absolute, int32_t, int32_t rowShift) const
{
    // A plain form ignores the base row and does not wrap; a relative part just takes the shift.
    // The sum is made in 64 bits to avoid signed overflow. GetRow passes a shift of 0 and so gets
    // the stored row back.
    return absolute ? coordinate : static_cast<int32_t>(static_cast<int64_t>(coordinate) + rowShift);
}

int32_t TBaseRefToken::ResolveCol(int32_t coordinate, bool absolute, int32_t, int32_t colShift) const
{
    return absolute ? coordinate : static_cast<int32_t>(static_cast<int64_t>(coordinate) + colShift);
}

// Reached by plain forms and also by the 3-D N forms, which do not override it.
TTokenPtrOf<TBaseRefToken> TBaseRefToken::CreateOffsetToken(int32_t, int32_t, int32_t) const { RaiseZuraVezError(ZvErr::InternalError); }

void TBaseRefToken::OffsetInPlace(int32_t, int32_t, int32_t) {}

bool TBaseRefToken::IsRefError() const
{
    // The base id folds the classes, so 0x4A and 0x6A count as errors just as 0x2A does.
    const int32_t b = GetBaseId();
    return b == ptg::RefErr || b == ptg::AreaErr || b == ptg::RefErr3d || b == ptg::AreaErr3d;
}

void TBaseRefToken::MakeRefError()
{
    // The delta may be added once only, or the id would move on to another ptg. It leaves the
    // class bits alone: a cell reference 0x44 plus 6 gives 0x4A, and an N form 0x4C minus 2 gives
    // 0x4A as well. Coordinates and the object's class stay.
    if (!IsRefError())
        Id += ErrorIdDelta();
}

void TBaseRefToken::OffsetCoordinate(int32_t& coordinate, int32_t boundary, int32_t offset, bool checkDeletion,
                                     int32_t limit)
{
    // The deleted band runs from boundary to boundary - offset - 1. With boundary 10 and offset
    // -3, coordinates 10 to 12 become errors and 13 moves to 10. A negative boundary turns the
    // test off.
    if (checkDeletion && offset < 0 && boundary >= 0 && coordinate >= boundary &&
        static_cast<int64_t>(coordinate) <= static_cast<int64_t>(boundary) - offset - 1) {
        MakeRefError();
        return;
    }
    const int64_t moved = static_cast<int64_t>(coordinate) + offset;
    // Off the grid, the token becomes an error and the coordinate keeps its old value, so callers
    // must look at the id and not at the coordinate.
    if (moved < 0 || moved > limit) {
        MakeRefError();
        return;
    }
    coordinate = static_cast<int32_t>(moved);
}

namespace {

int32_t ResolveNRow(int32_t coordinate, bool absolute, int32_t baseRow, int32_t rowShift)
{
    // The stored value is a distance from the base cell. The first cast makes the whole sum
    // 64-bit, and the result wraps at the current grid: offset -2 at base row 0 gives the last row
    // but one.
    return absolute ? coordinate : WrapRow(static_cast<int64_t>(coordinate) + baseRow + rowShift, 2);
}

int32_t ResolveNCol(int32_t coordinate, bool absolute, int32_t baseCol, int32_t colShift)
{
    return absolute ? coordinate : WrapCol(static_cast<int64_t>(coordinate) + baseCol + colShift, 2);
}

// tRefN and tAreaN become tRef and tArea; the class bits stay.
int32_t PlainIdOf(int32_t id)
{
    const int32_t b = BaseTokenId(id);
    // N ids lie 8 above the plain ones: 0x4C gives 0x44 and 0x2D gives 0x25. Other ids, such as
    // that of an N token already turned into an error, pass unchanged.
    return b == ptg::RefN || b == ptg::AreaN ? id - 8 : id;
}

} // namespace

bool TRefToken::SameToken(const TBaseParsedToken* other) const
{
    if (!SameClass(this, other))
        return false;
    const auto* o = static_cast<const TRefToken*>(other);
    return o->Id == Id && o->Row == Row && o->Col == Col && o->RowAbs == RowAbs && o->ColAbs == ColAbs;
}

TRefNToken::TRefNToken(int32_t id, int32_t row, int32_t col, bool rowAbs, bool colAbs, int32_t gridKind)
    : TRefToken(id, WrapRowOffset(row, rowAbs, gridKind), WrapColOffset(col, colAbs, gridKind), rowAbs, colAbs)
{
}

TTokenPtr TRefNToken::Clone() const
{
    // Built with zeros and filled afterwards, so the stored offsets are copied exactly, without
    // the constructor's wrapping. CloneForCopy does pass them through the constructor and so wraps
    // them for the current grid.
    auto t = MakeToken<TRefNToken>(Id, 0, 0, RowAbs, ColAbs, 2);
    t->Row = Row;
    t->Col = Col;
    return t;
}

int32_t TRefNToken::ResolveRow(int32_t c, bool a, int32_t b, int32_t s) const { return ResolveNRow(c, a, b, s); }
int32_t TRefNToken::ResolveCol(int32_t c, bool a, int32_t b, int32_t s) const { return ResolveNCol(c, a, b, s); }

TTokenPtrOf<TBaseRefToken> TRefNToken::CreateOffsetToken(int32_t baseRow, int32_t baseCol, int32_t gridKind) const
{
    // Relative parts turn into coordinates on the given grid: base row 1 with offset -3 on kind 1
    // gives -2, wrapped to 65534. The absolute flags are kept, so the result still tells which
    // parts were relative.
    const int32_t row = RowAbs ? Row : WrapRow(static_cast<int64_t>(baseRow) + Row, gridKind);
    const int32_t col = ColAbs ? Col : WrapCol(static_cast<int64_t>(baseCol) + Col, gridKind);
    return MakeToken<TRefToken>(PlainIdOf(Id), row, col, RowAbs, ColAbs);
}

void TRefNToken::OffsetInPlace(int32_t rowOffset, int32_t colOffset, int32_t gridKind)
{
    // Offsets wrap around zero here, not into 0..last: on kind 1, 32767 moved by 1 becomes -32768.
    // Absolute parts stay put.
    if (!RowAbs)
        Row = WrapRowOffset(static_cast<int64_t>(Row) + rowOffset, false, gridKind);
    if (!ColAbs)
        Col = WrapColOffset(static_cast<int64_t>(Col) + colOffset, false, gridKind);
}

bool TRef3dToken::SameToken(const TBaseParsedToken* other) const
{
    return TRefToken::SameToken(other) && static_cast<const TRef3dToken*>(other)->ExternSheet == ExternSheet;
}

TRef3dNToken::TRef3dNToken(int32_t id, int32_t externSheet, int32_t row, int32_t col, bool rowAbs, bool colAbs,
                           int32_t gridKind)
    : TRef3dToken(id, externSheet, WrapRowOffset(row, rowAbs, gridKind), WrapColOffset(col, colAbs, gridKind),
                  rowAbs, colAbs)
{
}

TTokenPtr TRef3dNToken::Clone() const
{
    // Zeros first, for the same reason as in TRefNToken: the offsets must not go through the
    // wrapping again.
    auto t = MakeToken<TRef3dNToken>(Id, ExternSheet, 0, 0, RowAbs, ColAbs, 2);
    t->Row = Row;
    t->Col = Col;
    return t;
}

int32_t TRef3dNToken::ResolveRow(int32_t c, bool a, int32_t b, int32_t s) const { return ResolveNRow(c, a, b, s); }
int32_t TRef3dNToken::ResolveCol(int32_t c, bool a, int32_t b, int32_t s) const { return ResolveNCol(c, a, b, s); }

void TRef3dNToken::OffsetInPlace(int32_t rowOffset, int32_t colOffset, int32_t gridKind)
{
    if (!RowAbs)
        Row = WrapRowOffset(static_cast<int64_t>(Row) + rowOffset, false, gridKind);
    if (!ColAbs)
        Col = WrapColOffset(static_cast<int64_t>(Col) + colOffset, false, gridKind);
}

bool TAreaToken::SameToken(const TBaseParsedToken* other) const
{
    if (!SameClass(this, other))
        return false;
    // Corners are compared as stored, so the same rectangle with its corners swapped, or with
    // other absolute flags, is a different token.
    const auto* o = static_cast<const TAreaToken*>(other);
    return o->Id == Id && o->Row1 == Row1 && o->Col1 == Col1 && o->Row2 == Row2 && o->Col2 == Col2 &&
           o->Row1Abs == Row1Abs && o->Col1Abs == Col1Abs && o->Row2Abs == Row2Abs && o->Col2Abs == Col2Abs;
}

namespace {

// One axis of an area: first and last coordinate as stored and as resolved.
void ArrangeInsert(TAreaToken& a, int32_t& first, int32_t& last, int32_t resolvedFirst, int32_t resolvedLast,
                   int32_t top, int64_t moved, int32_t limit)
{
    // The move is a 64-bit product; clamping it to half the int range lets it narrow without
    // changing sign.
    const int32_t d = static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN / 2, INT32_MAX / 2));
    // Choices rest on the resolved coordinates, while the shifts go to the stored ones. In this
    // branch the area starts at or below the line of change, so both ends move.
    if (resolvedFirst >= top) {
        if (static_cast<int64_t>(resolvedLast) < static_cast<int64_t>(top) - d) {
            a.MakeRefError();  // the whole area was deleted
            return;
        }
        a.OffsetCoordinate(first, top, std::max(top - resolvedFirst, d), false, limit);
        // A last line on the grid's edge stays there, so an area reaching to the end still does so
        // after the change.
        if (resolvedLast < limit)
            a.OffsetCoordinate(last, top, d, false, limit);
        return;
    }
    // The area begins before top. It is left alone when it ends before top as well, or when it
    // reaches the edge of the grid.
    if (resolvedLast >= limit || resolvedLast < top)
        return;
    a.OffsetCoordinate(last, top, std::max(top - resolvedLast - 1, d), false, limit);
}

} // namespace

void TAreaToken::ArrangeInsertRows(int32_t baseRow, int32_t count, const TXlsCellRange& range)
{
    // A relative row of an N form is a distance from the base cell, not a row that insertion could
    // shift, so such an area is passed over unless both rows are absolute.
    if (IsNToken() && (!Row1Abs || !Row2Abs))
        return;
    // The lines moved are count times the height of the range: rows 4 to 6 with count 2 insert 6
    // rows, and with count -1 delete 3. The product is 64-bit because both factors may be large.
    const int64_t d = static_cast<int64_t>(count) * (static_cast<int64_t>(range.Bottom) - range.Top + 1);
    ArrangeInsert(*this, Row1, Row2, GetRow1(baseRow), GetRow2(baseRow), range.Top, d, MaxRow());
}

void TAreaToken::ArrangeInsertCols(int32_t baseCol, int32_t count, const TXlsCellRange& range)
{
    const int64_t d = static_cast<int64_t>(count) * (static_cast<int64_t>(range.Right) - range.Left + 1);
    ArrangeInsert(*this, Col1, Col2, GetCol1(baseCol), GetCol2(baseCol), range.Left, d, MaxColumn());
}

TAreaNToken::TAreaNToken(int32_t id, int32_t row1, int32_t col1, bool row1Abs, bool col1Abs, int32_t row2,
                         int32_t col2, bool row2Abs, bool col2Abs, int32_t gridKind)
    : TAreaToken(id, WrapRowOffset(row1, row1Abs, gridKind), WrapColOffset(col1, col1Abs, gridKind), row1Abs,
                 col1Abs, WrapRowOffset(row2, row2Abs, gridKind), WrapColOffset(col2, col2Abs, gridKind), row2Abs,
                 col2Abs)
{
}

TTokenPtr TAreaNToken::Clone() const
{
    auto t = MakeToken<TAreaNToken>(Id, 0, 0, Row1Abs, Col1Abs, 0, 0, Row2Abs, Col2Abs, 2);
    t->Row1 = Row1;
    t->Col1 = Col1;
    t->Row2 = Row2;
    t->Col2 = Col2;
    return t;
}

int32_t TAreaNToken::ResolveRow(int32_t c, bool a, int32_t b, int32_t s) const { return ResolveNRow(c, a, b, s); }
int32_t TAreaNToken::ResolveCol(int32_t c, bool a, int32_t b, int32_t s) const { return ResolveNCol(c, a, b, s); }

TTokenPtrOf<TBaseRefToken> TAreaNToken::CreateOffsetToken(int32_t baseRow, int32_t baseCol, int32_t gridKind) const
{
    // Each corner wraps on its own and the corners are not put in order again: at base row 65535
    // on kind 1, relative rows 0 and 1 become 65535 and 0.
    auto row = [&](int32_t v, bool abs) { return abs ? v : WrapRow(static_cast<int64_t>(baseRow) + v, gridKind); };
    auto col = [&](int32_t v, bool abs) { return abs ? v : WrapCol(static_cast<int64_t>(baseCol) + v, gridKind); };
    return MakeToken<TAreaToken>(PlainIdOf(Id), row(Row1, Row1Abs), col(Col1, Col1Abs), Row1Abs, Col1Abs, row(Row2, Row2Abs),
                          col(Col2, Col2Abs), Row2Abs, Col2Abs);
}

namespace {

// Shared by the 2-D and 3-D N areas, which have TAreaToken as their common base but not each
// other. Corners move and wrap independently, so their order may change.
void OffsetArea(TAreaToken& a, int32_t rowOffset, int32_t colOffset, int32_t gridKind)
{
    if (!a.Row1Abs)
        a.Row1 = WrapRowOffset(static_cast<int64_t>(a.Row1) + rowOffset, false, gridKind);
    if (!a.Row2Abs)
        a.Row2 = WrapRowOffset(static_cast<int64_t>(a.Row2) + rowOffset, false, gridKind);
    if (!a.Col1Abs)
        a.Col1 = WrapColOffset(static_cast<int64_t>(a.Col1) + colOffset, false, gridKind);
    if (!a.Col2Abs)
        a.Col2 = WrapColOffset(static_cast<int64_t>(a.Col2) + colOffset, false, gridKind);
}

} // namespace

void TAreaNToken::OffsetInPlace(int32_t rowOffset, int32_t colOffset, int32_t gridKind)
{
    OffsetArea(*this, rowOffset, colOffset, gridKind);
}

bool TArea3dToken::SameToken(const TBaseParsedToken* other) const
{
    return TAreaToken::SameToken(other) && static_cast<const TArea3dToken*>(other)->ExternSheet == ExternSheet;
}

TArea3dNToken::TArea3dNToken(int32_t id, int32_t externSheet, int32_t row1, int32_t col1, bool row1Abs,
                             bool col1Abs, int32_t row2, int32_t col2, bool row2Abs, bool col2Abs, int32_t gridKind)
    : TArea3dToken(id, externSheet, WrapRowOffset(row1, row1Abs, gridKind), WrapColOffset(col1, col1Abs, gridKind),
                   row1Abs, col1Abs, WrapRowOffset(row2, row2Abs, gridKind), WrapColOffset(col2, col2Abs, gridKind),
                   row2Abs, col2Abs)
{
}

TTokenPtr TArea3dNToken::Clone() const
{
    auto t = MakeToken<TArea3dNToken>(Id, ExternSheet, 0, 0, Row1Abs, Col1Abs, 0, 0, Row2Abs, Col2Abs, 2);
    t->Row1 = Row1;
    t->Col1 = Col1;
    t->Row2 = Row2;
    t->Col2 = Col2;
    return t;
}

int32_t TArea3dNToken::ResolveRow(int32_t c, bool a, int32_t b, int32_t s) const { return ResolveNRow(c, a, b, s); }
int32_t TArea3dNToken::ResolveCol(int32_t c, bool a, int32_t b, int32_t s) const { return ResolveNCol(c, a, b, s); }

void TArea3dNToken::OffsetInPlace(int32_t rowOffset, int32_t colOffset, int32_t gridKind)
{
    OffsetArea(*this, rowOffset, colOffset, gridKind);
}

// --- Constants ------------------------------------------------------------------

bool TIntDataToken::SameToken(const TBaseParsedToken* other) const
{
    // An integer token and a number token of equal value differ, because their classes do.
    return SameClass(this, other) && static_cast<const TIntDataToken*>(other)->Value == Value;
}

bool TNumDataToken::SameToken(const TBaseParsedToken* other) const
{
    // Plain double comparison: 0.0 and -0.0 count as the same, and a NaN does not equal even
    // itself.
    return SameClass(this, other) && static_cast<const TNumDataToken*>(other)->Value == Value;
}

TStrDataToken::TStrDataToken(std::u16string text, std::u16string_view formulaText, bool checkLength)
    : Text(std::move(text))
{
    // Reads the member, since the parameter has been moved from by now. The length counts UTF-16
    // units, so a surrogate pair takes two.
    if (checkLength && Text.size() > static_cast<size_t>(MaxFormulaStringLength()))
        RaiseZuraVezError(ZvErr::StringConstantTooLong, {Text, std::u16string(formulaText)});
}

bool TStrDataToken::SameToken(const TBaseParsedToken* other) const
{
    return SameClass(this, other) && static_cast<const TStrDataToken*>(other)->Text == Text;
}

bool TBoolDataToken::SameToken(const TBaseParsedToken* other) const
{
    return SameClass(this, other) && static_cast<const TBoolDataToken*>(other)->Value == Value;
}

bool TErrDataToken::SameToken(const TBaseParsedToken* other) const
{
    return SameClass(this, other) && static_cast<const TErrDataToken*>(other)->Code == Code;
}

TTokenPtr TArrayDataToken::CloneShared(TFunctionCache& cache) const
{
    // The cache receives a fresh copy and this token stays with its owner; the result is a handle
    // to the token the cache returns.
    return SharedToken(cache.AddArrayToken(MakeToken<TArrayDataToken>(Id, Values)));
}

TTokenPtr TArrayDataToken::SetId(int32_t id, TFunctionCache* cache)
{
    // The id is not changed in place, as this token may be shared by other lists. Null means
    // nothing needs replacing; otherwise the caller must put the returned token into its list.
    // Without a cache, the copy belongs to the caller.
    if (id == Id)
        return nullptr;
    auto copy = MakeToken<TArrayDataToken>(id, Values);
    if (cache)
        return SharedToken(cache->AddArrayToken(std::move(copy)));
    return copy;
}

bool TArrayDataToken::SameToken(const TBaseParsedToken* other) const
{
    if (!SameClass(this, other))
        return false;
    const TFormulaValueArray2& o = static_cast<const TArrayDataToken*>(other)->Values;
    // The shapes must agree before the elements are read, since the loop uses one array's bounds
    // for both.
    if (o.Rows() != Values.Rows() || o.Cols() != Values.Cols())
        return false;
    for (int32_t r = 0; r < o.Rows(); ++r)
        for (int32_t c = 0; c < o.Cols(); ++c)
            if (!(o.At(r, c) == Values.At(r, c)))
                return false;
    return true;
}

bool TNameToken::SameToken(const TBaseParsedToken* other) const
{
    if (!SameClass(this, other))
        return false;
    const auto* o = static_cast<const TNameToken*>(other);
    return o->NameIndex == NameIndex && o->Id == Id;
}

bool TNameXToken::SameToken(const TBaseParsedToken* other) const
{
    return TNameToken::SameToken(other) && static_cast<const TNameXToken*>(other)->ExternSheet == ExternSheet;
}

bool TUnsupportedToken::SameToken(const TBaseParsedToken* other) const
{
    if (!SameClass(this, other))
        return false;
    const auto* o = static_cast<const TUnsupportedToken*>(other);
    return o->ArgCount == ArgCount && o->Id == Id;
}

bool TTableToken::SameToken(const TBaseParsedToken* other) const
{
    if (!SameClass(this, other))
        return false;
    const auto* o = static_cast<const TTableToken*>(other);
    return o->Row == Row && o->Col == Col;
}

// --- Operator singletons ----------------------------------------------------------

TStaticToken* StaticOperatorToken(int32_t id)
{
    // One per id, alive for the whole process.
    static TStaticToken tokens[] = {
        {ptg::Add, 2},    {ptg::Sub, 2},   {ptg::Mul, 2},   {ptg::Div, 2},   {ptg::Power, 2},  {ptg::Concat, 2},
        {ptg::LT, 2},     {ptg::LE, 2},    {ptg::EQ, 2},    {ptg::GE, 2},    {ptg::GT, 2},     {ptg::NE, 2},
        {ptg::Isect, 2},  {ptg::Union, 2}, {ptg::Range, 2}, {ptg::UPlus, 1}, {ptg::UMinus, 1}, {ptg::Percent, 1},
    };
    // Kept apart because its id 0x16 does not follow the operators: 0x15 is the paren, which has
    // its own singleton. With no arguments, it counts as a complete operand when skipping.
    static TStaticToken missingArg{ptg::MissArg, 0};
    if (id == ptg::MissArg)
        return &missingArg;
    if (id >= ptg::Add && id <= ptg::Percent)
        return &tokens[id - ptg::Add];
    return nullptr;
}

} // namespace zv
