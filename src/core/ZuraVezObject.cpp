/*
 * Compares two possibly null objects: by pointer when either is null, otherwise through the first
 * one's virtual Equals.
 */
#include "core/ZuraVezObject.h"

namespace zv {

bool ObjectEquals(const TZuraVezObject* a, const TZuraVezObject* b)
{
    if (!a || !b)
        return a == b;
    return a->Equals(*b);
}

bool InterfaceEquals(const TRefCountObject* a, const TRefCountObject* b)
{
    if (!a || !b)
        return a == b;
    return a->Equals(*b);
}

} // namespace zv
