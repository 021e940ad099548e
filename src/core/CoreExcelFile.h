#pragma once
// Root of the workbook classes; the workbook object derives from it.
#include "core/ZuraVezObject.h"

namespace zv {

class TCoreExcelFile : public TZuraVezObject {
public:
    // The first option flag of the workbook object: an empty text set in a
    // cell stays an empty string instead of emptying the cell.
    virtual bool GetOptionFlag1() const { return false; }
};

} // namespace zv
