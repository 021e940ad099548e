#pragma once
// The DrawingML namespaces the tests write their drawing and chart parts in.
#include <string>

namespace zvtest {

inline const std::string XdrNs = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
inline const std::string ANs = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline const std::string CNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";

} // namespace zvtest
