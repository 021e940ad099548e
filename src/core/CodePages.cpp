/*
 * Turns the bytes of a numbered code page into UTF-16 and maps page numbers to their declared
 * names. A decoder asks GetPage for a read-only page description, which the first request builds
 * and a process-wide map behind a mutex then keeps for later ones. A single-byte page is reduced
 * to a table and needs ICU only while that is filled. For a multi-byte page just the ICU name is
 * shared, and each decoder opens its own converter from it, because a converter carries state.
 * UTF-16 and UTF-8 are picked by number before any ICU lookup.
 */
#include "core/CodePages.h"

#include "platform/Exception.h"
#include "platform/Utf.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <map>
#include <mutex>
#include <string>

namespace zv {

namespace {

struct TWebName {
    int codePage;
    const char16_t* name;
};

// Searched from the top by number. Names are not unique (50220 and 50222 share one), so the table
// cannot be read backwards from name to number.
constexpr TWebName kWebNames[] = {
    {37, u"IBM037"},
    {437, u"IBM437"},
    {500, u"IBM500"},
    {708, u"ASMO-708"},
    {720, u"DOS-720"},
    {737, u"ibm737"},
    {775, u"ibm775"},
    {850, u"ibm850"},
    {852, u"ibm852"},
    {855, u"IBM855"},
    {857, u"ibm857"},
    {858, u"IBM00858"},
    {860, u"IBM860"},
    {861, u"ibm861"},
    {862, u"DOS-862"},
    {863, u"IBM863"},
    {864, u"IBM864"},
    {865, u"IBM865"},
    {866, u"cp866"},
    {869, u"ibm869"},
    {870, u"IBM870"},
    {874, u"windows-874"},
    {875, u"cp875"},
    {932, u"shift_jis"},
    {936, u"gb2312"},
    {949, u"ks_c_5601-1987"},
    {950, u"big5"},
    {1026, u"IBM1026"},
    {1047, u"IBM01047"},
    {1140, u"IBM01140"},
    {1141, u"IBM01141"},
    {1142, u"IBM01142"},
    {1143, u"IBM01143"},
    {1144, u"IBM01144"},
    {1145, u"IBM01145"},
    {1146, u"IBM01146"},
    {1147, u"IBM01147"},
    {1148, u"IBM01148"},
    {1149, u"IBM01149"},
    {1200, u"utf-16"},
    {1201, u"utf-16BE"},
    {1250, u"windows-1250"},
    {1251, u"windows-1251"},
    {1252, u"Windows-1252"},
    {1253, u"windows-1253"},
    {1254, u"windows-1254"},
    {1255, u"windows-1255"},
    {1256, u"windows-1256"},
    {1257, u"windows-1257"},
    {1258, u"windows-1258"},
    {1361, u"Johab"},
    {10000, u"macintosh"},
    {10001, u"x-mac-japanese"},
    {10002, u"x-mac-chinesetrad"},
    {10003, u"x-mac-korean"},
    {10004, u"x-mac-arabic"},
    {10005, u"x-mac-hebrew"},
    {10006, u"x-mac-greek"},
    {10007, u"x-mac-cyrillic"},
    {10008, u"x-mac-chinesesimp"},
    {10010, u"x-mac-romanian"},
    {10017, u"x-mac-ukrainian"},
    {10021, u"x-mac-thai"},
    {10029, u"x-mac-ce"},
    {10079, u"x-mac-icelandic"},
    {10081, u"x-mac-turkish"},
    {10082, u"x-mac-croatian"},
    {12000, u"utf-32"},
    {12001, u"utf-32BE"},
    {20000, u"x-Chinese-CNS"},
    {20001, u"x-cp20001"},
    {20002, u"x-Chinese-Eten"},
    {20003, u"x-cp20003"},
    {20004, u"x-cp20004"},
    {20005, u"x-cp20005"},
    {20105, u"x-IA5"},
    {20106, u"x-IA5-German"},
    {20107, u"x-IA5-Swedish"},
    {20108, u"x-IA5-Norwegian"},
    {20127, u"us-ascii"},
    {20261, u"x-cp20261"},
    {20269, u"x-cp20269"},
    {20273, u"IBM273"},
    {20277, u"IBM277"},
    {20278, u"IBM278"},
    {20280, u"IBM280"},
    {20284, u"IBM284"},
    {20285, u"IBM285"},
    {20290, u"IBM290"},
    {20297, u"IBM297"},
    {20420, u"IBM420"},
    {20423, u"IBM423"},
    {20424, u"IBM424"},
    {20833, u"x-EBCDIC-KoreanExtended"},
    {20838, u"IBM-Thai"},
    {20866, u"koi8-r"},
    {20871, u"IBM871"},
    {20880, u"IBM880"},
    {20905, u"IBM905"},
    {20924, u"IBM00924"},
    {20932, u"EUC-JP"},
    {20936, u"x-cp20936"},
    {20949, u"x-cp20949"},
    {21025, u"cp1025"},
    {21866, u"koi8-u"},
    {28591, u"iso-8859-1"},
    {28592, u"iso-8859-2"},
    {28593, u"iso-8859-3"},
    {28594, u"iso-8859-4"},
    {28595, u"iso-8859-5"},
    {28596, u"iso-8859-6"},
    {28597, u"iso-8859-7"},
    {28598, u"iso-8859-8"},
    {28599, u"iso-8859-9"},
    {28603, u"iso-8859-13"},
    {28605, u"iso-8859-15"},
    {29001, u"x-Europa"},
    {38598, u"iso-8859-8-i"},
    {50220, u"iso-2022-jp"},
    {50221, u"csISO2022JP"},
    {50222, u"iso-2022-jp"},
    {50225, u"iso-2022-kr"},
    {50227, u"x-cp50227"},
    {51932, u"euc-jp"},
    {51936, u"EUC-CN"},
    {51949, u"euc-kr"},
    {52936, u"hz-gb-2312"},
    {54936, u"GB18030"},
    {57002, u"x-iscii-de"},
    {57003, u"x-iscii-be"},
    {57004, u"x-iscii-ta"},
    {57005, u"x-iscii-te"},
    {57006, u"x-iscii-as"},
    {57007, u"x-iscii-or"},
    {57008, u"x-iscii-ka"},
    {57009, u"x-iscii-ma"},
    {57010, u"x-iscii-gu"},
    {57011, u"x-iscii-pa"},
    {65000, u"utf-7"},
    {65001, u"utf-8"},
};

// What a code page decodes through, built once per page and then shared.
struct TPageInfo {
    enum class Kind { SingleByte, Utf16LE, Utf16BE, Utf8, MultiByte };
    Kind kind = Kind::SingleByte;
    // The page really decoded: after a fallback this is 1252, not the number that was asked for.
    int codePage = DefaultAnsiCodePage;
    // The spelling under which ICU opened the page, kept so that each decoder can open a converter
    // without repeating the search.
    std::string icuName;                  // for MultiByte
    std::array<char16_t, 256> table{};    // for SingleByte
};

// A converter belongs to ICU and has to be released with ucnv_close; the default delete would be
// wrong for it.
struct TConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using TConverterPtr = std::unique_ptr<UConverter, TConverterCloser>;

// Gives null instead of raising when ICU does not know the name, so that callers can simply try
// the next one.
TConverterPtr OpenConverter(const std::string& name)
{
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(name.c_str(), &err);
    // U_FAILURE is true for errors only. An ICU warning, such as one about an ambiguous alias,
    // still leaves a usable converter.
    if (U_FAILURE(err)) {
        if (c)
            ucnv_close(c);
        return nullptr;
    }
    return TConverterPtr(c);
}

// ICU knows most Windows pages as "windows-N", older IBM ones as "cpN" or
// "ibm-N", and the rest by their web names.
TConverterPtr FindConverter(int codePage, std::string& name)
{
    const std::string n = std::to_string(codePage);
    for (const char* prefix : {"windows-", "cp", "ibm-"}) {
        // Written before the attempt, so that on success the caller's name is the one that worked.
        // Page 20127 tries at most windows-20127, cp20127 and ibm-20127 before its web name
        // us-ascii.
        name = prefix + n;
        if (auto c = OpenConverter(name))
            return c;
    }
    name = Utf16ToUtf8(EncodingWebName(codePage));
    // An empty name means that the table does not list the page either; the null result leads
    // GetPage to the 1252 fallback.
    if (!name.empty())
        return OpenConverter(name);
    return nullptr;
}

// Undecodable bytes become U+FFFD on every page (ICU would give U+001A on some).
void ReplaceWithFffd(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                     UConverterCallbackReason reason, UErrorCode* err)
{
    // The reasons up to UCNV_IRREGULAR report bytes that could not be decoded. The later ones
    // announce a reset, close or clone of the converter, where no output may be written.
    if (reason > UCNV_IRREGULAR)
        return;
    // ICU enters the callback with err holding the conversion error. Clearing it makes the
    // conversion go on after the replacement instead of ending there.
    static const UChar kReplacement = 0xFFFD;
    *err = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

// Decodes each of the 256 byte values on its own, so it suits only pages where one byte is a whole
// character.
void FillTable(UConverter* conv, std::array<char16_t, 256>& table)
{
    UErrorCode err = U_ZERO_ERROR;
    // With the stop callback an unmapped byte comes back as an error instead of ICU's own
    // substitute, which could not be told from a real character.
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        UChar out[4];
        // ICU functions do nothing when err already holds a failure, so without this reset one
        // unmapped byte would spoil all entries after it.
        err = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(conv, out, 4, &byte, 1, &err);
        // An entry holds a single UTF-16 unit; a byte that gives none or several becomes U+FFFD.
        table[static_cast<size_t>(b)] = U_SUCCESS(err) && n == 1 ? static_cast<char16_t>(out[0]) : u'\uFFFD';
    }
}

// Returns null when no converter is found; the fallback is left to GetPage.
std::shared_ptr<const TPageInfo> BuildPage(int codePage)
{
    auto info = std::make_shared<TPageInfo>();
    info->codePage = codePage;
    switch (codePage) {
    case 1200: info->kind = TPageInfo::Kind::Utf16LE; return info;
    case 1201: info->kind = TPageInfo::Kind::Utf16BE; return info;
    case 65001: info->kind = TPageInfo::Kind::Utf8; return info;
    default: break;
    }
    std::string name;
    TConverterPtr conv = codePage > 0 ? FindConverter(codePage, name) : nullptr;
    if (!conv)
        return nullptr;
    // Both sizes must be 1. Page 932 mixes one-byte and two-byte characters, so its maximum is
    // above 1 and it takes the converter path.
    if (ucnv_getMaxCharSize(conv.get()) == 1 && ucnv_getMinCharSize(conv.get()) == 1) {
        info->kind = TPageInfo::Kind::SingleByte;
        FillTable(conv.get(), info->table);
    } else {
        info->kind = TPageInfo::Kind::MultiByte;
        // The converter used for this test closes when the function returns. Only its name is
        // kept, so the shared page holds no conversion state.
        info->icuName = name;
    }
    return info;
}

std::shared_ptr<const TPageInfo> GetPage(int codePage)
{
    static std::mutex lock;
    static std::map<int, std::shared_ptr<const TPageInfo>> pages;
    // Held during the build as well, so two threads asking for the same page cannot build it
    // twice. The result is const and can be read later without the lock.
    std::lock_guard<std::mutex> guard(lock);
    auto it = pages.find(codePage);
    if (it != pages.end())
        return it->second;
    auto info = BuildPage(codePage);
    if (!info && codePage != DefaultAnsiCodePage) {
        auto fallback = pages.find(DefaultAnsiCodePage);
        // The 1252 page is reused when it is already in the map and otherwise built here; the
        // emplace below does not replace an existing entry.
        info = fallback != pages.end() ? fallback->second : BuildPage(DefaultAnsiCodePage);
        pages.emplace(DefaultAnsiCodePage, info);
    }
    // Also stores a fallback under the requested number, so an unknown page is searched for only
    // once. Both keys then share one description, whose codePage is 1252.
    pages.emplace(codePage, info);
    return info;
}

} // namespace

std::u16string EncodingWebName(int codePage)
{
    for (const TWebName& w : kWebNames)
        if (w.codePage == codePage)
            return w.name;
    return std::u16string();
}

int BiffCodePageToCodePage(int recordValue)
{
    // The cases expect the 16-bit record value unsigned: 32768 read as a signed number would
    // arrive as -32768 and pass through unchanged.
    switch (recordValue) {
    case 367: return 20127;
    case 32768: return 10000;
    case 32769: return 1252;
    default: return recordValue;
    }
}

struct TCodePageDecoder::TImpl {
    std::shared_ptr<const TPageInfo> page;
    TConverterPtr converter;  // multi-byte pages only
};

TCodePageDecoder::TCodePageDecoder(int codePage) : impl_(std::make_unique<TImpl>())
{
    impl_->page = GetPage(codePage);
    if (impl_->page->kind == TPageInfo::Kind::MultiByte) {
        // Opened per decoder. If this fails the pointer stays null and Decode returns an empty
        // text.
        impl_->converter = OpenConverter(impl_->page->icuName);
        if (impl_->converter) {
            UErrorCode err = U_ZERO_ERROR;
            ucnv_setToUCallBack(impl_->converter.get(), ReplaceWithFffd, nullptr, nullptr, nullptr, &err);
        }
    }
}

// Defined here and not in the header because unique_ptr needs the complete TImpl to destroy it.
TCodePageDecoder::~TCodePageDecoder() = default;
// A moved-from decoder has no impl_, so it may only be destroyed or assigned to; the other methods
// would follow a null pointer.
TCodePageDecoder::TCodePageDecoder(TCodePageDecoder&&) noexcept = default;
TCodePageDecoder& TCodePageDecoder::operator=(TCodePageDecoder&&) noexcept = default;

int TCodePageDecoder::CodePage() const
{
    return impl_->page->codePage;
}

bool TCodePageDecoder::IsSingleByte() const
{
    return impl_->page->kind == TPageInfo::Kind::SingleByte;
}

std::u16string TCodePageDecoder::Decode(TByteSpan bytes) const
{
    const TPageInfo& page = *impl_->page;
    std::u16string out;
    switch (page.kind) {
    case TPageInfo::Kind::SingleByte:
        out.resize(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i)
            out[i] = page.table[bytes[i]];
        return out;
    case TPageInfo::Kind::Utf16LE:
    case TPageInfo::Kind::Utf16BE: {
        const bool le = page.kind == TPageInfo::Kind::Utf16LE;
        out.resize(bytes.size() / 2);
        for (size_t i = 0; i < out.size(); ++i) {
            const uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
            // The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
            out[i] = static_cast<char16_t>(le ? (a | b << 8) : (b | a << 8));
        }
        return out;
    }
    case TPageInfo::Kind::Utf8:
        return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    case TPageInfo::Kind::MultiByte:
        break;
    }
    if (bytes.empty() || !impl_->converter)
        return out;
    // ICU takes lengths as int32_t. At this limit of 268,435,456 bytes the output buffer below has
    // 536,870,914 units, which still fits.
    if (bytes.size() > (1u << 28))
        throw ERangeError(u"Range check error");
    // No East-Asian page turns one byte into more than two UTF-16 units.
    out.resize(bytes.size() * 2 + 2);
    UErrorCode err = U_ZERO_ERROR;
    // ucnv_toUChars resets the converter first, so every call starts in the initial shift state
    // and nothing carries over from the previous text.
    const int32_t n = ucnv_toUChars(impl_->converter.get(), reinterpret_cast<UChar*>(out.data()),
                                    static_cast<int32_t>(out.size()), reinterpret_cast<const char*>(bytes.data()),
                                    static_cast<int32_t>(bytes.size()), &err);
    // Cuts the oversized buffer to the units written; a failed conversion gives an empty text, not
    // a partial one.
    out.resize(U_SUCCESS(err) && n >= 0 ? static_cast<size_t>(n) : 0);
    return out;
}

std::u16string DecodeCodePage(int codePage, TByteSpan bytes)
{
    // Opens a new converter on each call for a multi-byte page, so code with many texts of one
    // page does better to keep a decoder.
    return TCodePageDecoder(codePage).Decode(bytes);
}

} // namespace zv
