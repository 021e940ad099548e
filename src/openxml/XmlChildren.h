#pragma once

#include "core/ZuraVezException.h"
#include "openxml/OpenXmlReader.h"

#include <string>

namespace zv {

// Steps into the element the reader stands on. False when it has no children:
// the reader is then already past it.
inline bool EnterChildren(TOpenXmlReader& reader)
{
    if (reader.IsEmptyElement()) {
        reader.NextTag();
        return false;
    }
    return reader.NextTag();
}

// Runs child() on each child element of the element the reader stands on; child
// must consume its element. The reader ends after the element; a part that ends
// inside it is damaged.
template <class TChild>
void ForEachChild(TOpenXmlReader& reader, TChild child)
{
    const std::u16string raw(reader.GetRawTagName());
    if (!EnterChildren(reader))
        return;
    while (!reader.AtEndTag(raw)) {
        if (reader.Eof())
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        child();
    }
}

// As ForEachChild, handing each child's local name.
template <class TChild>
void ForEachNamedChild(TOpenXmlReader& reader, TChild child)
{
    ForEachChild(reader, [&] { child(reader.GetLocalName()); });
}

} // namespace zv
