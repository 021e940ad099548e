/*
 * Folds the fields of an XML map and its parts into one hash, each level mixing in the hashes of
 * the level below. A field hashed here must also count in the equality of its type, or equal maps
 * could hash apart.
 */
#include "model/XmlMapHash.h"

#include <initializer_list>

#include "core/ValueCompare.h"

namespace zv {

namespace {

using valuecmp::HashCombine;
using valuecmp::HashOf;

// Takes pointers because an initializer_list of strings would copy each text; none may be null.
size_t HashOfTexts(size_t seed, std::initializer_list<const std::u16string*> texts)
{
    for (const std::u16string* text : texts)
        seed = HashCombine(seed, HashOf(*text));
    return seed;
}

} // namespace

size_t GetHashCode(const TXmlMapSchema& schema)
{
    return HashOfTexts(0, {&schema.Id, &schema.SchemaRef, &schema.Namespace, &schema.SchemaLanguage, &schema.Xml});
}

size_t GetHashCode(const TXmlMapDataBinding& binding)
{
    size_t h = HashOfTexts(0, {&binding.BindingName, &binding.FileBindingName, &binding.Xml});
    h = HashCombine(h, HashOf(binding.FileBinding));
    h = HashCombine(h, HashOf(binding.ConnectionId));
    return HashCombine(h, HashOf(binding.LoadMode));
}

size_t GetHashCode(const TXmlMapMap& map)
{
    size_t h = HashOfTexts(HashOf(map.Id), {&map.Name, &map.RootElement, &map.SchemaId});
    for (bool flag :
         {map.ShowImportExportValidationErrors, map.AutoFit, map.Append, map.PreserveSortAFLayout, map.PreserveFormat})
        h = HashCombine(h, HashOf(flag));
    return HashCombine(h, GetHashCode(map.DataBinding));
}

size_t GetHashCode(const TXmlMap& map)
{
    size_t h = HashOf(map.SelectionNamespaces);
    // The position is mixed with each element's hash before it joins the total, which ties a
    // schema to its place in the list.
    for (size_t i = 0; i < map.Schemas.size(); ++i)
        h = HashCombine(h, HashCombine(HashOf(i), GetHashCode(map.Schemas[i])));
    for (size_t i = 0; i < map.Maps.size(); ++i)
        h = HashCombine(h, HashCombine(HashOf(i), GetHashCode(map.Maps[i])));
    return h;
}

} // namespace zv
