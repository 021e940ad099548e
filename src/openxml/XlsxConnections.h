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

} // namespace zv
