/*
 * Builds, resets and orders custom document property records. The shorter factory passes through
 * the longer one, where all the fields are set.
 */
#include "core/DocumentProperties.h"

namespace zv {

TDocumentCustomProperty TDocumentCustomProperty::Create(std::u16string name, std::u16string fmtId, int32_t id,
                                                        std::u16string value, TCustomPropertyKind kind,
                                                        std::u16string linkTarget)
{
    return CreateWithTypeName(std::move(name), std::move(fmtId), id, std::move(value), kind, std::move(linkTarget),
                              {});
}

TDocumentCustomProperty TDocumentCustomProperty::CreateWithTypeName(std::u16string name, std::u16string fmtId,
                                                                    int32_t id, std::u16string value,
                                                                    TCustomPropertyKind kind, std::u16string linkTarget,
                                                                    std::u16string typeName)
{
    TDocumentCustomProperty p;
    p.Name = std::move(name);
    p.FmtId = std::move(fmtId);
    p.PropertyId = id;
    p.Value = std::move(value);
    p.Kind = kind;
    p.LinkTarget = std::move(linkTarget);
    p.TypeName = std::move(typeName);
    return p;
}

void TDocumentCustomProperty::Clear()
{
    *this = TDocumentCustomProperty();
    // The assignment above leaves the kind at Other, which marks a missing name, so Text has to be
    // set after it.
    Kind = TCustomPropertyKind::Text;
}

// Name, value and kind take no part: two records with the same id and format id compare as 0, and
// a sorted set using this order would keep one of them.
int TDocumentCustomPropertyComparer::Compare(const TDocumentCustomProperty& a, const TDocumentCustomProperty& b)
{
    if (a.PropertyId != b.PropertyId)
        return a.PropertyId < b.PropertyId ? -1 : 1;
    const int c = a.FmtId.compare(b.FmtId);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace zv
