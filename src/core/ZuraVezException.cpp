#include "core/ZuraVezException.h"

#include "core/MessageTables.h"

namespace zv {

namespace {

std::u16string Compose(const char16_t* text, TFormatArgs args)
{
    if (args.empty())
        return text;
    return StrFormat(text, args);
}

} // namespace

std::u16string GetZuraVezMessage(ZvErr code) { return ZvErrText(code); }
std::u16string GetZuraVezMessage(ZvErr code, TFormatArgs args) { return Compose(ZvErrText(code), args); }
std::u16string GetXlsMessage(XlsErr code) { return XlsErrText(code); }
std::u16string GetXlsAdapterErrorText(XlsErr code, TFormatArgs args) { return Compose(XlsErrText(code), args); }
std::u16string GetConditionalFormatErrorText(CondFmtError code) { return CondFmtErrorText(code); }
std::u16string GetMiscResourceText(ZvMessage code) { return ZvMessageText(code); }

void RaiseZuraVezError(ZvErr code) { throw EZuraVezCoreException(GetZuraVezMessage(code), code); }
void RaiseZuraVezError(ZvErr code, TFormatArgs args)
{
    throw EZuraVezCoreException(GetZuraVezMessage(code, args), code);
}
void RaiseZuraVezError(ZvErr code, std::initializer_list<TFormatArg> args)
{
    RaiseZuraVezError(code, TFormatArgs(args.begin(), args.size()));
}
void RaiseXlsAdapterError(XlsErr code) { throw EZuraVezXlsAdapterException(GetXlsMessage(code), code); }
void RaiseXlsAdapterError(XlsErr code, TFormatArgs args)
{
    throw EZuraVezXlsAdapterException(GetXlsAdapterErrorText(code, args), code);
}
void RaiseXlsAdapterError(XlsErr code, std::initializer_list<TFormatArg> args)
{
    RaiseXlsAdapterError(code, TFormatArgs(args.begin(), args.size()));
}
void RaiseConditionalFormatError(CondFmtError code)
{
    throw EZuraVezException(GetConditionalFormatErrorText(code));
}

} // namespace zv
