/*
 * Throws the dictionary's failures as Exception, each carrying the text that its own getter
 * returns.
 */
#include "core/uDictionary.h"

namespace zv {

const char16_t* DuplicatedKeyText() { return u"Duplicated key in uDictionary"; }
const char16_t* KeyNotFoundText() { return u"Key not found in uDictionary"; }
void RaiseDuplicatedKey() { throw Exception(DuplicatedKeyText()); }
void RaiseKeyNotFound() { throw Exception(KeyNotFoundText()); }

} // namespace zv
