#pragma once
// The dump sections of a sheet's shapes that carry text and of its header
// and footer pictures.
#include <cstdint>
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// shapetext<TAB>sheet<TAB>object id<TAB>name<TAB>text<TAB>text link<TAB>why the
// link does not read: every drawing object but a comment box that has a text,
// in drawing order (binary and Open XML workbooks; the link of Open XML
// shapes only).
void DumpShapeTexts(zv::TExcelFile& wb, int32_t sheet, std::string& out);
// hfpicture<TAB>sheet<TAB>section (header or footer, then left, center or
// right: headerleft ... footerright)<TAB>page (all, first, even)<TAB>kind
// <TAB>size in pixels as the file gives it (empty when it does not)<TAB>bytes,
// in section, then page order (binary and Open XML workbooks).
void DumpHeaderFooterPictures(zv::TExcelFile& wb, int32_t sheet, std::string& out);
// shapetree<TAB>sheet<TAB>object path<TAB>shape id<TAB>shape type<TAB>name<TAB>
// anchor cells (empty when the shape has no cell anchor of its own)<TAB>flags
// (fliph, flipv, connector, hidden)<TAB>children: every object of the sheet
// drawing, then its members depth first; a group's first child is its own
// shape (binary and Open XML workbooks).
void DumpShapeTree(zv::TExcelFile& wb, int32_t sheet, std::string& out);
// picturecells<TAB>sheet<TAB>object id<TAB>name<TAB>cells: every picture of
// cells with the range it shows ("Sheet2!$A$1:$B$3"; empty for a defined
// name or a range that does not read).
void DumpPictureCells(zv::TExcelFile& wb, int32_t sheet, std::string& out);

} // namespace vf
