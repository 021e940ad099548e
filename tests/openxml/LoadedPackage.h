#pragma once
// A package built in memory and opened by a workbook object, with its first
// sheet's model.
#include "PackageFixture.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

namespace zv::test {

struct TLoadedPackage {
    explicit TLoadedPackage(const TPackageBuilder& builder) : Stream(builder.Build()) { File.OpenStream(Stream, 0); }
    TMemoryStream Stream;
    TXlsFile File;
    const TSheet& Sheet() const { return *File.Workbook().Sheets->GetSheet(0); }
};

} // namespace zv::test
