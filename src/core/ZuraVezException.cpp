/*
 * Looks up message texts by code, fills in their arguments and throws them as the engine's
 * exceptions. The table-checked raising overloads funnel into the one taking TFormatArgs, which
 * first replaces a code outside its table, then composes the text and throws. Arguments pass
 * through Compose, which clips long texts before formatting. Conditional-format errors take a
 * shorter path, with no arguments and no code kept in the exception.
 */
#include "core/ZuraVezException.h"

#include "core/QuotedText.h"

#include "core/MessageTables.h"

#include <vector>

namespace zv {

namespace {

// Texts quoted from a file are clipped: the message stays readable and
// small whatever the input holds.
std::u16string Compose(const std::u16string& text, TFormatArgs args)
{
    if (args.empty())
        return text;
    // A first pass only looks for an over-long text, so a call without one formats the caller's
    // arguments without copying them. A text of exactly QuotedTextMaxLength still passes whole.
    bool clip = false;
    for (const TFormatArg& a : args)
        clip = clip || (a.GetKind() == TFormatArg::Kind::Text && a.AsText().size() > QuotedTextMaxLength);
    if (!clip)
        return StrFormat(text, args);
    std::vector<TFormatArg> clipped(args.begin(), args.end());
    for (TFormatArg& a : clipped)
        if (a.GetKind() == TFormatArg::Kind::Text && a.AsText().size() > QuotedTextMaxLength)
            a = TFormatArg(ClipQuotedText(a.AsText()));
    return StrFormat(text, clipped);
}

// A code outside its table is a programming error: it is raised as code 0.
ZvErr Checked(ZvErr code)
{
    const auto i = static_cast<int32_t>(code);
    return i >= 0 && i < ZvErrCount ? code : ZvErr::InternalError;
}

XlsErr Checked(XlsErr code)
{
    const auto i = static_cast<int32_t>(code);
    return i >= 0 && i < XlsErrCount ? code : XlsErr::InternalError;
}

} // namespace

std::u16string GetZuraVezMessage(ZvErr code) { return ZvErrText(code); }
std::u16string GetZuraVezMessage(ZvErr code, TFormatArgs args) { return Compose(ZvErrText(code), args); }
std::u16string GetXlsMessage(XlsErr code) { return XlsErrText(code); }
std::u16string GetXlsAdapterErrorText(XlsErr code, TFormatArgs args) { return Compose(XlsErrText(code), args); }
std::u16string GetConditionalFormatErrorText(CondFmtError code) { return CondFmtErrorText(code); }
std::u16string GetMiscResourceText(ZvMessage code) { return ZvMessageText(code); }

void RaiseZuraVezError(ZvErr code) { RaiseZuraVezError(code, TFormatArgs()); }
void RaiseZuraVezError(ZvErr code, TFormatArgs args)
{
    // The code is replaced before the text is fetched, so the message and the exception's
    // ErrorCode agree.
    code = Checked(code);
    throw EZuraVezCoreException(GetZuraVezMessage(code, args), code);
}
void RaiseZuraVezError(ZvErr code, std::initializer_list<TFormatArg> args)
{
    // The list's elements outlive this call, and the text is composed before the throw, so the
    // message does not depend on them afterwards.
    RaiseZuraVezError(code, TFormatArgs(args.begin(), args.size()));
}
void RaiseXlsAdapterError(XlsErr code) { RaiseXlsAdapterError(code, TFormatArgs()); }
void RaiseXlsAdapterError(XlsErr code, TFormatArgs args)
{
    code = Checked(code);
    throw EZuraVezXlsAdapterException(GetXlsAdapterErrorText(code, args), code);
}
void RaiseXlsAdapterError(XlsErr code, std::initializer_list<TFormatArg> args)
{
    RaiseXlsAdapterError(code, TFormatArgs(args.begin(), args.size()));
}
void RaiseInvalidFileError() { RaiseXlsAdapterError(XlsErr::InvalidFile); }
void RaiseConditionalFormatError(CondFmtError code)
{
    throw EZuraVezException(GetConditionalFormatErrorText(code));
}

} // namespace zv
