#include "containers/PackageException.h"

namespace zv {

namespace {

const char16_t* const kPackageErr[] = {
    u"Invalid file.",
    u"Key not found in uDictionary",
    u"Duplicated key in uDictionary",
};

} // namespace

const char16_t* PackageErrText(PackageErr code)
{
    const auto i = static_cast<int32_t>(code);
    constexpr int32_t n = sizeof(kPackageErr) / sizeof(kPackageErr[0]);
    return i >= 0 && i < n ? kPackageErr[i] : kPackageErr[0];
}

void RaisePackageError(PackageErr code)
{
    throw EZuraVezPackageException(PackageErrText(code), code);
}

} // namespace zv
