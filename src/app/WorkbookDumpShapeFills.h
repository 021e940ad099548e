#pragma once
// The dump section of the fills and lines of a sheet's DrawingML objects.
#include <cstdint>
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// shapefill<TAB>sheet<TAB>object id<TAB>name<TAB>fill kind (none, solid,
// gradient, picture, pattern, group)<TAB>fill colour (ARGB hex: the solid
// colour, a gradient's first stop, a pattern's foreground; a picture fill's
// part)<TAB>line kind (none or a fill kind)<TAB>line colour<TAB>line width
// in EMU<TAB>picture (a picture's part, blip compression and transform
// count): every object of an Open XML sheet whose file gives it a fill, line
// or picture, theme references resolved against the workbook's theme, in
// object id order.
void DumpShapeFills(zv::TExcelFile& wb, int32_t sheet, std::string& out);

// objectlook<TAB>sheet<TAB>cells the object covers<TAB>object type<TAB>fill
// as the file gave it ("none" switched off, "default" without a colour,
// "sys21" a system colour, ARGB hex, else the fill's kind)<TAB>line,
// alike<TAB>text's horizontal<TAB>vertical alignment (as the text object
// record numbers them; empty without text)<TAB>text: every object with a
// kept fill record, in the order the records were kept.
void DumpObjectLooks(zv::TExcelFile& wb, int32_t sheet, std::string& out);

} // namespace vf
