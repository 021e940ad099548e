#pragma once
// Whether a range edit can reach a formula's references at all, so that
// the edit passes by formulas it cannot change without copying their
// tokens.
#include <cstdint>

#include "model/RangeEdit.h"

namespace zv {

class TFormulaBounds;
class TParsedTokenList;

// The rows and columns the plain references and master cells of the list
// reach; a 3D reference (its sheets are not the list's to know) or a
// reference this system cannot read leaves the bounds unbounded.
void AddReferenceBounds(const TParsedTokenList& tokens, TFormulaBounds& bounds);

// Whether the list holds a reference this system cannot read: an edit of
// any sheet must look at it.
bool HasUnreadableReference(const TParsedTokenList& tokens);

// Whether an edit may change references within the bounds: false only when
// ArrangeTokens certainly leaves them as they are. onEditedSheet: the
// formula lies on the edited sheet.
bool RangeEditMayReach(const TFormulaBounds& bounds, const TRangeEdit& edit, bool onEditedSheet);

// Token lists of formula cells (and their arrays) that range edits have
// rewritten in this process: what edits cost, whatever the clock says.
int64_t ArrangedFormulaTokenLists();
void CountArrangedFormulaTokenLists(int32_t count);
// Bounds of formula cells worked out from their tokens in this process;
// a formula keeps its bounds until its tokens change.
int64_t FilledFormulaBounds();
void CountFilledFormulaBounds(int32_t count);

} // namespace zv
