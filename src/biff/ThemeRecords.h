#pragma once
// The THEME record of a BIFF8 workbook and its CONTINUEFRT12 pieces.
#include <memory>
#include <span>

#include "core/ByteArray.h"
#include "drawingmodel/theme/ThemeRecord.h"

namespace zv {

// The first piece is the THEME body, the others its continuations, each
// with its 12-byte future-record header (shorter: XlsErr 4). The zipped
// package after the 16-byte header goes to `readPackage`; without one the
// default theme stays and the data is kept.
std::shared_ptr<TThemeRecord> CreateThemeFromRecord(std::span<const TByteSpan> pieces,
                                                    const TThemePackageReader& readPackage);

} // namespace zv
