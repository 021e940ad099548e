#pragma once
// The engine's own loaders as the loader registry creates them.
#include <memory>

#include "workbook/LoaderRegistry.h"

namespace zv {

// BIFF8 from the selected "Workbook" or "Book" stream of the compound file.
std::unique_ptr<TBinLoad> CreateBiff8Load(const TBinLoaderArgs& args);
// Open XML workbooks (transitional and strict) from a zip package.
std::unique_ptr<TOpenXmlLoad> CreateXlsxLoad(const TOpenXmlArgs& args);

} // namespace zv
