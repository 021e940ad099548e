#pragma once
// The one place where formula references follow a range edit of a sheet:
// cell formulas, array formulas and the links of controls all move their
// references here. A reference into deleted or overwritten cells becomes
// its #REF! form; one that the edit does not touch stays as it is.
#include <cstdint>
#include <functional>

#include "model/RangeEdit.h"

namespace zv {

class TBaseRefToken;
class TParsedTokenList;

// A reference (plain or 3D, cell or area) of the edited sheet moved with
// the edit. Tokens in their error form, and N forms (offsets from the cell
// that holds them), stay as they are.
void ArrangeReference(TBaseRefToken& token, const TRangeEdit& edit);

// Every reference of a token list, and the master cells its tExp and tTbl
// tokens name, moved with the edit. A token whose references this system
// cannot read (an extended ptg): ETokenException with the token's id, the
// list unchanged.
void ArrangeTokens(TParsedTokenList& tokens, const TRangeEdit& edit, const TArrangeScope& scope);
// The check ArrangeTokens makes first: ETokenException for a token whose
// references this system cannot read.
void CheckArrangeable(const TParsedTokenList& tokens);
// Whether ArrangeTokens would look at any token of the list under the scope
// (a reference of an edited sheet, a master cell on the edited sheet, or a
// token it cannot read): false means the list stays as it is, so a holder
// naming only other sheets need not copy its tokens.
bool ArrangeReaches(const TParsedTokenList& tokens, const TArrangeScope& scope);

// The relative parts of every plain reference moved by the offsets, as a
// formula copied that far; moved off the sheet they become #REF!.
void OffsetRelativeReferences(TParsedTokenList& tokens, int32_t rowOffset, int32_t colOffset);

// A name keeps its 3D references in N form, where only the relative parts
// are offsets: those with every part absolute become their plain form (the
// same reference), so that ArrangeTokens moves them with an edit.
void MakeAbsolute3dReferencesPlain(TParsedTokenList& tokens);
// A formula of a copied sheet: every token that names an extern sheet (3D
// references, external names) takes the entry that map gives for its own,
// so what named the source sheet names the copy. The list's tokens change
// in place (the list itself stays as it is).
void ArrangeCopySheet(const TParsedTokenList& tokens, const std::function<int32_t(int32_t)>& map);

} // namespace zv
