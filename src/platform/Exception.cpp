/*
 * Fills both encodings of a message when an exception is built and gives the common errors one
 * fixed text each.
 */
#include "platform/Exception.h"
#include "platform/Utf.h"

namespace zv {

// message_ must be declared before utf8_, which is converted from it.
Exception::Exception(std::u16string message)
    : message_(std::move(message)), utf8_(Utf16ToUtf8(message_))
{
}

Exception::Exception(const char* utf8Message)
    : message_(Utf8ToUtf16(utf8Message)), utf8_(utf8Message)
{
}

void RaiseIndexOutOfBounds()
{
    throw EArgumentOutOfRangeException(u"Index out of bounds");
}

void RaiseStreamReadError() { throw EReadError(u"Stream read error"); }

void RaiseStreamWriteError() { throw EWriteError(u"Stream write Error"); }

void RaiseRangeCheck() { throw ERangeError(u"Range check error"); }

} // namespace zv
