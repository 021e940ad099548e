#pragma once
// The objects a copied sheet takes along: its drawing (pictures, shapes,
// controls, charts and comment boxes) and its comments, with ids of the
// workbook they go to.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zv {

class TBaseRecord;
class TEscherRecord;
class TSheet;
class TXlsFile;

// The extern sheet that a 3D reference of the source takes in the copy;
// an entry that stays gives itself back.
using TExternSheetMap = std::function<int32_t(int32_t)>;

// The drawing of `from` as `source` holds it (changes in memory included)
// becomes the drawing of `to` in `dest`: a new drawing id, shape ids from
// dest's clusters and object ids of its own; pictures stored in dest's blip
// store (in the same workbook, one more use of each); the notes of `to` name
// their boxes' new object ids; the 3D references of object formulas go
// through the map. The comments of `to` are those `source` shows for
// `from`. A damaged source drawing raises its error before `to` changes.
void CopySheetDrawing(const TXlsFile& source, const TSheet& from, TXlsFile& dest, TSheet& to,
                      const TExternSheetMap& externSheets);

// The object id of a record kept beside an Open XML shape by it (its fill,
// its text link), or nil for another record.
int32_t* KeptObjId(TBaseRecord& record);

// Objects of `sheet` copied within its drawing by the offsets (copies: each
// record copied with its copy): the Open XML control properties kept beside
// a copied control are kept for its copy too, with the relative parts of
// their links moved by the offsets.
void FollowObjectsCopiedInSheet(TSheet& sheet,
                                const std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>& copies,
                                int32_t rowOffset, int32_t colOffset);

} // namespace zv
