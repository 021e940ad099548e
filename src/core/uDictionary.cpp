#include "core/uDictionary.h"

namespace zv {

void RaiseDuplicatedKey() { throw Exception("Duplicated key in uDictionary"); }
void RaiseKeyNotFound() { throw Exception("Key not found in uDictionary"); }

} // namespace zv
