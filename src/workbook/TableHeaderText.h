#pragma once
// The cells of a workbook object as the headers of its tables show them:
// structured references name a column by the text of its header cell.
#include <memory>

#include "formulas/StructRefToken.h"

namespace zv {

class TXlsFile;

// Each cell rendered through its number format, as the workbook object
// shows it. While one header cell renders, no other is asked: a header that
// holds a formula naming its own table would otherwise ask for itself.
std::unique_ptr<ITableCellText> CreateTableHeaderText(const TXlsFile& xls);

} // namespace zv
