#pragma once
// The dump section of a sheet's shapes that carry text.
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

} // namespace vf
