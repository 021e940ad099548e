#include "containers/PackageException.h"

#include "core/uDictionary.h"

namespace zv {

namespace {

// The lookup failures carry the engine dictionary's own texts.
std::u16string DictionaryText(void (*raise)())
{
    try {
        raise();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

} // namespace

std::u16string PackageErrText(PackageErr code)
{
    switch (code) {
    case PackageErr::KeyNotFound: return DictionaryText(RaiseKeyNotFound);
    case PackageErr::DuplicatedKey: return DictionaryText(RaiseDuplicatedKey);
    default: return u"Invalid file.";
    }
}

void RaisePackageError(PackageErr code)
{
    throw EZuraVezPackageException(PackageErrText(code), code);
}

} // namespace zv
