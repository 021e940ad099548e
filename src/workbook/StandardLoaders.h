#pragma once
// The engine's own loaders as the loader registry creates them.
#include <memory>

#include "workbook/LoaderRegistry.h"

namespace zv {

// BIFF8 from the selected "Workbook" or "Book" stream of the compound file.
std::unique_ptr<TBinLoad> CreateBiff8Load(const TBinLoaderArgs& args);
// BIFF5/7 from the selected "Book" stream of the compound file.
std::unique_ptr<TBinLoad> CreateBiff5Load(const TBinLoaderArgs& args);
// A BIFF2-4 worksheet from the stream; nullptr when its first record is no
// worksheet BOF of those versions.
std::unique_ptr<TBinLoad> CreateBiff2_4Load(const TBinLoaderArgs& args);
// A Pocket Excel workbook from the stream; nullptr when it does not start
// with a Pocket Excel globals BOF.
std::unique_ptr<TBinLoad> CreatePxlLoad(const TBinLoaderArgs& args);

// The decrypted package of an encrypted Open XML file, opened with the
// workbook object's password and handler; reads the compound file, which
// must outlive it.
std::unique_ptr<TStream> DecryptPackage(TXlsFile& file, TOle2File& container);
// Open XML workbooks (transitional and strict) from a zip package.
std::unique_ptr<TOpenXmlLoad> CreateXlsxLoad(const TOpenXmlArgs& args);

} // namespace zv
