#pragma once
// The connections part of an Open XML workbook (kept by the loader as the
// XML text of its root element) read into the value tree of the model.
#include <string_view>

#include "model/DataConnections.h"

namespace zv {

// Attributes the part leaves out take their published defaults; elements
// the tree has no place for (extLst) are skipped. An empty text gives an
// empty collection; malformed XML raises the XML reader's error.
IDataConnections ReadDataConnections(std::u16string_view xml);
// The connections as the part's root element, attributes at their defaults
// left out, so that ReadDataConnections gives them back equal. No
// connections give an empty text (no part).
std::u16string WriteDataConnections(const TDataConnections& connections);

} // namespace zv
