#pragma once
// Failures of the XML reader. They belong to the engine's exception family and
// carry a code of their own, since their texts are not in the engine's two
// message tables.
#include "core/ZuraVezException.h"

#include <cstdint>

namespace zv {

enum class XmlErr : int32_t {
    InvalidXmlFile = 0,   // "Invalid XML file."
    EndOfXmlFile = 1,     // "Reached the end of the xml file."
    NamespaceNotFound = 2,// "Namespace not found."
    UnexpectedError = 3,  // "Unexpected error."
};

class EZuraVezXmlException : public EZuraVezException {
public:
    EZuraVezXmlException(std::u16string message, XmlErr code)
        : EZuraVezException(std::move(message)), code_(code) {}
    XmlErr ErrorCode() const noexcept { return code_; }

private:
    XmlErr code_;
};

const char16_t* XmlErrText(XmlErr code);
[[noreturn]] void RaiseXmlError(XmlErr code);

} // namespace zv
