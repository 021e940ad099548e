#include "containers/PackageException.h"

#include "core/uDictionary.h"

namespace zv {

std::u16string PackageErrText(PackageErr code)
{
    switch (code) {
    // The lookup failures carry the engine dictionary's own texts.
    case PackageErr::KeyNotFound: return KeyNotFoundText();
    case PackageErr::DuplicatedKey: return DuplicatedKeyText();
    default: return u"Invalid file.";
    }
}

void RaisePackageError(PackageErr code)
{
    throw EZuraVezPackageException(PackageErrText(code), code);
}

} // namespace zv
