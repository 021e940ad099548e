#pragma once
// Failures of the package reader and of its name lookups caused by the file.
// They belong to the engine's exception family with a code of their own,
// since their texts are not in the engine's two message tables.
#include "core/ZuraVezException.h"

#include <cstdint>

namespace zv {

enum class PackageErr : int32_t {
    InvalidFile = 0,    // "Invalid file."
    KeyNotFound = 1,    // "Key not found in uDictionary"
    DuplicatedKey = 2,  // "Duplicated key in uDictionary"
};

class EZuraVezPackageException : public EZuraVezException {
public:
    EZuraVezPackageException(std::u16string message, PackageErr code)
        : EZuraVezException(std::move(message)), code_(code) {}
    PackageErr ErrorCode() const noexcept { return code_; }

private:
    PackageErr code_;
};

std::u16string PackageErrText(PackageErr code);
[[noreturn]] void RaisePackageError(PackageErr code);

} // namespace zv
