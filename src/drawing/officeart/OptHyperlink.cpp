#include "drawing/officeart/OptHyperlink.h"

#include <string>

#include "model/HyperLinks.h"

namespace zv {

TBytes EncodeShapeHyperlink(const TDrawingHyperlink& link)
{
    THyperLink value = ToHyperLink(link);
    // File paths are given as file:/// addresses.
    if (value.LinkType == THyperLinkType::LocalFile || value.LinkType == THyperLinkType::UNC)
        value.Text.erase(0, 8);
    value.TargetFrame = link.TargetFrame;
    return EncodeHyperLinkObject(value);
}

} // namespace zv
