#pragma once
// The text a shape shows where it stands for an object that a binary
// drawing cannot hold (slicers, table slicers, timelines), as the
// spreadsheet writes it into such a shape.
#include <cstdint>
#include <string_view>

namespace zv {

// By the kind of the Open XML object extension (2 slicer, 3 table slicer,
// 4 timeline); empty for any other kind.
inline std::u16string_view ExtensionPlaceholderText(int32_t extensionKind)
{
    switch (extensionKind) {
    case 2:
        return u"This shape represents a slicer. Slicers are supported in Excel 2010 or later. If the shape was "
               u"modified in an earlier version of Excel, or if the workbook was saved in Excel 2003 or earlier, "
               u"the slicer cannot be used.";
    case 3:
        return u"This shape represents a table slicer. Table slicers are supported in Excel 2013 or later. If the "
               u"shape was modified in an earlier version of Excel, or if the workbook was saved in Excel 2007 or "
               u"earlier, the slicer can't be used.";
    case 4: return u"Timeline: Works in Excel or higher. Do not move or resize.";
    default: return {};
    }
}

} // namespace zv
