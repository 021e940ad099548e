/*
 * Works out which rows and columns the references of a formula cover, and from that whether a
 * range edit can change the formula. AddReferenceBounds widens the bounds token by token and gives
 * up on limits where a token cannot be placed on the formula's own sheet; RangeEditMayReach then
 * compares the bounds with the edit. The counters at the end are shared by the whole process and
 * stand apart from both.
 */
#include "formulas/FormulaEditBounds.h"

#include <atomic>

#include "formulas/FormulaSideRecords.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/ParsedTokens.h"

namespace zv {

namespace {

// The extended ptgs hold references in a form this system keeps unread;
// an edit that meets one fails, so it must be met.
constexpr int32_t ExtendedPtg = 0x18;

std::atomic<int64_t> arrangedTokenLists{0};
std::atomic<int64_t> filledBounds{0};

bool Meets(const TFormulaBounds& bounds, int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    // Both ends belong to the rectangles, so a shared edge is a meeting: bounds of rows 2 to 5
    // meet an edit of rows 5 to 9.
    return top <= bounds.LastRow && bottom >= bounds.FirstRow && left <= bounds.LastCol && right >= bounds.FirstCol;
}

} // namespace

void AddReferenceBounds(const TParsedTokenList& tokens, TFormulaBounds& bounds)
{
    const auto addCell = [&bounds](int32_t row, int32_t col) {
        bounds.AddRow(row);
        bounds.AddColumn(col);
    };
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const TBaseParsedToken* token = tokens.GetToken(i);
        if (const auto* u = dynamic_cast<const TUnsupportedToken*>(token); u && BaseTokenId(u->Id) == ExtendedPtg) {
            bounds.SetUnbounded();
            bounds.Unreadable = true;
        } else if (const auto* ref = dynamic_cast<const TBaseRefToken*>(token)) {
            // An error reference has no cell left to move, and an N token holds offsets from the
            // formula's cell, which would be wrong as rows and columns here.
            if (ref->IsRefError() || ref->IsNToken())
                continue;
            if (ref->GetExternSheet() >= 0) {
                bounds.SetUnbounded();
            } else if (const auto* area = dynamic_cast<const TAreaToken*>(ref)) {
                addCell(area->Row1, area->Col1);
                addCell(area->Row2, area->Col2);
            } else if (const auto* cell = dynamic_cast<const TRefToken*>(ref)) {
                addCell(cell->Row, cell->Col);
            }
        } else if (const auto* exp = dynamic_cast<const TExp_Token*>(token)) {
            // The token names the master cell of its array, so an edit that moves that cell
            // concerns this formula too.
            addCell(exp->Row, exp->Col);
        } else if (const auto* table = dynamic_cast<const TTableToken*>(token)) {
            addCell(table->Row, table->Col);
        }
    }
}

bool HasUnreadableReference(const TParsedTokenList& tokens)
{
    for (int32_t i = 0; i < tokens.Count(); ++i)
        if (const auto* u = dynamic_cast<const TUnsupportedToken*>(tokens.GetToken(i)); u && BaseTokenId(u->Id) == ExtendedPtg)
            return true;
    return false;
}

bool RangeEditMayReach(const TFormulaBounds& bounds, const TRangeEdit& edit, bool onEditedSheet)
{
    // This test has to come first: unbounded formulas are reached from other sheets as well, which
    // the next test would rule out.
    if (bounds.FirstSheet == TFormulaBounds::Unbounded)
        return true;
    // The bounds hold no sheets: a formula elsewhere is reached only through
    // 3D references, which leave it unbounded.
    if (!onEditedSheet || bounds.FirstRow < 0)
        return false;
    const TXlsCellRange& r = edit.Range;
    // Both ends of a move count. Rows 2 to 4 moved to DestRow 10 cover rows 10 to 12 there, as 10
    // + 4 - 2 gives 12.
    if (edit.Kind == TRangeEdit::Move)
        return Meets(bounds, r.Top, r.Left, r.Bottom, r.Right) ||
               Meets(bounds, edit.DestRow, edit.DestCol, edit.DestRow + r.Bottom - r.Top,
                     edit.DestCol + r.Right - r.Left);
    // Rows and columns are tested apart, and a count of 0 passes its test at once; the formula is
    // left alone only if both pass.
    const bool rowsPass = edit.RowCount == 0 || bounds.CannotReach(r, 0, 0, false, true);
    const bool colsPass = edit.ColCount == 0 || bounds.CannotReach(r, 0, 0, true, false);
    return !(rowsPass && colsPass);
}

int64_t ArrangedFormulaTokenLists() { return arrangedTokenLists.load(); }

void CountArrangedFormulaTokenLists(int32_t count) { arrangedTokenLists.fetch_add(count); }

int64_t FilledFormulaBounds() { return filledBounds.load(); }

void CountFilledFormulaBounds(int32_t count) { filledBounds.fetch_add(count); }

} // namespace zv
