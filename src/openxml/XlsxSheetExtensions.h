#pragma once
// The extensions of a worksheet's extLst that no other reader takes: the
// slicer lists of the sheet and of its tables and the timeline references
// (each named part's root element kept as XML text with the sheet), and any
// other extension kept whole with its uri.
#include <string_view>

namespace zv {

class TOpenXmlReader;
class TSheet;

inline constexpr std::u16string_view SlicerListUri = u"{A8765BA9-456A-4dab-B4F3-ACF838C121DE}";
inline constexpr std::u16string_view TableSlicerListUri = u"{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}";
inline constexpr std::u16string_view TimelineRefsUri = u"{7E03D99C-DC04-49d9-9315-930204A7B6E9}";

// The reader stands on a child of the extLst; leaves it past the child. A
// slicer or timeline id the sheet part does not relate raises the package's
// lookup error.
void ReadOtherSheetExtension(TOpenXmlReader& reader, TSheet& sheet);

} // namespace zv
