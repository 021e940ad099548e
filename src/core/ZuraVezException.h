#pragma once
// The engine's exception family and the two raising routines.
#include "core/ErrorCodes.h"
#include "core/StrFormat.h"
#include "platform/Exception.h"

namespace zv {

class EZuraVezException : public Exception {
public:
    using Exception::Exception;
};

class EZuraVezCoreException : public EZuraVezException {
public:
    explicit EZuraVezCoreException(std::u16string message, ZvErr code = ZvErr::InternalError)
        : EZuraVezException(std::move(message)), code_(code) {}
    ZvErr ErrorCode() const noexcept { return code_; }

private:
    ZvErr code_;
};

class EZuraVezXlsAdapterException : public EZuraVezException {
public:
    EZuraVezXlsAdapterException(std::u16string message, XlsErr code)
        : EZuraVezException(std::move(message)), code_(code) {}
    XlsErr ErrorCode() const noexcept { return code_; }

private:
    XlsErr code_;
};

// A formula token that cannot be adjusted.
class ETokenException : public EZuraVezException {
public:
    explicit ETokenException(std::u16string message, int32_t token = 0)
        : EZuraVezException(std::move(message)), token_(token) {}
    int32_t Token() const noexcept { return token_; }

private:
    int32_t token_;
};

// Message texts of the tables, without raising. A code outside its table
// gives, and raises as, the table's code 0 ("ZuraVez: Internal Error."). With no arguments the text
// stands as stored; otherwise its placeholders are filled.
std::u16string GetZuraVezMessage(ZvErr code);
std::u16string GetZuraVezMessage(ZvErr code, TFormatArgs args);
std::u16string GetXlsMessage(XlsErr code);
std::u16string GetXlsAdapterErrorText(XlsErr code, TFormatArgs args);
std::u16string GetConditionalFormatErrorText(CondFmtError code);
std::u16string GetMiscResourceText(ZvMessage code);

[[noreturn]] void RaiseZuraVezError(ZvErr code);
[[noreturn]] void RaiseZuraVezError(ZvErr code, TFormatArgs args);
[[noreturn]] void RaiseZuraVezError(ZvErr code, std::initializer_list<TFormatArg> args);
[[noreturn]] void RaiseXlsAdapterError(XlsErr code);
[[noreturn]] void RaiseXlsAdapterError(XlsErr code, TFormatArgs args);
[[noreturn]] void RaiseXlsAdapterError(XlsErr code, std::initializer_list<TFormatArg> args);
// A malformed record of a binary file: XlsErr 4.
[[noreturn]] void RaiseInvalidFileError();
[[noreturn]] void RaiseConditionalFormatError(CondFmtError code);

} // namespace zv
