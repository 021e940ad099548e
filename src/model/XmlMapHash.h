#pragma once
// Hash codes of the XML maps of a package, of the fields their equality
// compares: equal maps hash alike.
#include <cstddef>

#include "model/PackageParts.h"

namespace zv {

size_t GetHashCode(const TXmlMapSchema& schema);
size_t GetHashCode(const TXmlMapDataBinding& binding);
size_t GetHashCode(const TXmlMapMap& map);
// The selection namespaces first, then each schema and map with its
// position.
size_t GetHashCode(const TXmlMap& map);

} // namespace zv
