#pragma once
// The links of a control (linked cell, input range) follow the cells they
// point to when rows or columns of the sheet are inserted, deleted or
// moved, as a cell formula's references would: a reference into deleted or
// overwritten cells becomes #REF!. Links are single references or areas,
// kept as BIFF8 tokens (binary OBJ records) or as text (Open XML).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/ByteArray.h"
#include "core/XlsCellRange.h"
#include "model/RangeEdit.h"

namespace zv {

// The edit as the formulas see it: links move with the one token arranger.
using TLinkEdit = TRangeEdit;

// The BIFF8 tokens of an object formula (a link, a macro, a picture's
// formula): each reference of the edited sheet (a plain one when the object
// lies on it, a 3D one when isEditedSheet says so of its extern sheet)
// changed in place; other tokens stay. The walk ends at a ptg it cannot
// size, leaving the rest as it is.
void ArrangeLinkTokens(TBytes& tokens, const TLinkEdit& edit, const std::function<bool(int32_t)>& isEditedSheet,
                       bool onEditedSheet = true);
// The largest row and column (0-based) the references ArrangeLinkTokens
// would look at name, whatever their sheet (both corners of an area); both
// -1 for a formula naming no cell.
void LinkReferenceExtent(const TBytes& tokens, int32_t& lastRow, int32_t& lastCol);

// Each 3D reference of an object formula (or its #REF! form) takes the
// extern sheet that map gives for its own, as a copied sheet's objects do;
// other tokens stay.
void MapLinkExternSheet(TBytes& tokens, const std::function<int32_t(int32_t)>& map);
// The extern sheet of each 3D reference of an object formula, in token
// order, the tokens left as they are.
void ForEachLinkExternSheet(const TBytes& tokens, const std::function<void(int32_t)>& visit);

// A link written as text ("$B$2", "A1:B3", "Sheet1!$A$1"): the text moved
// with the edit when it names a cell or area of the edited sheet (no sheet,
// or sheetName, compared without case); any other text comes back as it is.
std::u16string ArrangeLinkText(std::u16string_view text, const TLinkEdit& edit, std::u16string_view sheetName);

// A copy of an object moved by the offsets: the relative parts of each
// reference of its formula (tokens) or link text move as a copied cell
// formula's do; one that would leave the sheet becomes #REF!. Absolute
// parts and other tokens stay.
void OffsetLinkTokens(TBytes& tokens, int32_t rowOffset, int32_t colOffset);
std::u16string OffsetLinkText(std::u16string_view text, int32_t rowOffset, int32_t colOffset);

// A link text that names one cell or area ("A1", "$A$1:$B$3", "Sheet!A1",
// "'My sheet'!A1:B2").
bool IsLinkReferenceText(std::u16string_view text);

// What a link text names, to store it as tokens: its sheet as the text
// gives it (upper-cased; empty without one) and whether it is an area.
struct TLinkTarget {
    std::u16string Sheet;
    bool IsArea = false;
};
bool ReadLinkTarget(std::u16string_view text, TLinkTarget& target);
// The BIFF8 tokens of a link text (one tRef or tArea of the reference
// class; tRef3d or tArea3d of the extern sheet when externSheet >= 0);
// empty when the text is no reference.
TBytes LinkTokens(std::u16string_view text, int32_t externSheet);

} // namespace zv
