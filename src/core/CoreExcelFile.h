#pragma once
// Root of the workbook classes; the workbook object derives from it.
#include "core/ZuraVezObject.h"

namespace zv {

class TCoreExcelFile : public TZuraVezObject {};

} // namespace zv
