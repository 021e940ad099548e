#pragma once
// The run-time library's exception classes that the engine raises or relies on.
// Messages are UTF-16; what() gives them in UTF-8.
#include <exception>
#include <string>

namespace zv {

class Exception : public std::exception {
public:
    explicit Exception(std::u16string message);
    explicit Exception(const char* utf8Message);
    const char* what() const noexcept override { return utf8_.c_str(); }
    const std::u16string& Message() const noexcept { return message_; }

private:
    std::u16string message_;
    std::string utf8_;
};

// An argument the operation cannot take.
class EArgumentException : public Exception { using Exception::Exception; };
// Index outside a list: "Index out of bounds".
class EArgumentOutOfRangeException : public EArgumentException { using EArgumentException::EArgumentException; };
// A value or offset outside its range (the run-time range error).
class ERangeError : public Exception { using Exception::Exception; };
// Raises ERangeError with the run-time library's message, "Range check error".
[[noreturn]] void RaiseRangeCheck();
// Stream failures: "Stream read error", "Stream write Error".
class EReadError : public Exception { using Exception::Exception; };
class EWriteError : public Exception { using Exception::Exception; };
// Text that is no valid number or other conversion failure.
class EConvertError : public Exception { using Exception::Exception; };
// File cannot be opened or created.
class EFOpenError : public Exception { using Exception::Exception; };
// An operation this system does not provide (saving, calculation, rendering).
class ENotSupportedException : public Exception { using Exception::Exception; };
// An operation on an object in the wrong state (a Nullable without value).
class EInvalidOperation : public Exception { using Exception::Exception; };
// A named resource that the program does not carry.
class EResNotFound : public Exception { using Exception::Exception; };

[[noreturn]] void RaiseIndexOutOfBounds();
// The run-time library's stream failures, one text each.
[[noreturn]] void RaiseStreamReadError();
[[noreturn]] void RaiseStreamWriteError();

} // namespace zv
