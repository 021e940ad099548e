#pragma once
// The engine's own loaders as the loader registry creates them.
#include <memory>

#include "workbook/LoaderRegistry.h"

namespace zv {

// BIFF8 from the selected "Workbook" or "Book" stream of the compound file.
std::unique_ptr<TBinLoad> CreateBiff8Load(const TBinLoaderArgs& args);

// The decrypted package of an encrypted Open XML file, opened with the
// workbook object's password and handler; reads the compound file, which
// must outlive it.
std::unique_ptr<TStream> DecryptPackage(TXlsFile& file, TOle2File& container);

} // namespace zv
