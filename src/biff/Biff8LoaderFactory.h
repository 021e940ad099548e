#pragma once
// The BIFF8 loader that the workbook object asks for when it opens a
// compound file with a BIFF8 workbook stream.
#include <memory>

#include "workbook/LoaderRegistry.h"

namespace zv {

// A loader over the selected workbook stream of args.Ole2; nullptr without
// a compound file.
std::unique_ptr<TBinRecordLoader> CreateBiff8Loader(const TBinLoaderArgs& args);

} // namespace zv
