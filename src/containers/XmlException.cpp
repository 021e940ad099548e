/*
 * Turns an XmlErr code into its message and throws the two together as one exception.
 */
#include "containers/XmlException.h"

namespace zv {

namespace {

// The code's number is the index, so entries keep the enum's order.
const char16_t* const kXmlErr[] = {
    u"Invalid XML file.",
    u"Reached the end of the xml file.",
    u"Namespace not found.",
    u"Unexpected error.",
};

} // namespace

const char16_t* XmlErrText(XmlErr code)
{
    const auto i = static_cast<int32_t>(code);
    constexpr int32_t n = sizeof(kXmlErr) / sizeof(kXmlErr[0]);
    return i >= 0 && i < n ? kXmlErr[i] : kXmlErr[static_cast<int32_t>(XmlErr::UnexpectedError)];
}

void RaiseXmlError(XmlErr code)
{
    throw EZuraVezXmlException(XmlErrText(code), code);
}

} // namespace zv
