/*
 * Reads the short strings of record bodies and converts between 8-bit and 16-bit text. ReadLayout
 * measures and checks a BIFF8 string, and both GetUnicodeStringSize and ReadUnicodeString work
 * from its answer. The encoded readers take that path when there is no decoder and otherwise hand
 * the raw bytes to the decoder. ConvertStringToBiff8 joins such a read with TExcelString to
 * rewrite an older body.
 */
#include "model/BiffStrings.h"

#include <algorithm>

#include "core/ByteReader.h"
#include "core/CodePages.h"
#include "core/ZuraVezException.h"
#include "model/ExcelString.h"

namespace zv {

namespace {

constexpr uint8_t kOpt16Bit = 0x01;
constexpr uint8_t kOptExtension = 0x04;
constexpr uint8_t kOptRichText = 0x08;

struct TStringLayout {
    size_t Count = 0;
    uint8_t Options = 0;
    size_t CharsAt = 0;      // offset of the first character
    int64_t Size = 0;        // bytes the whole string occupies
    bool HasChars = false;   // false when the bytes ended after the count
};

// Reads the fields in front of the characters and checks that the whole
// string lies inside the bytes.
TStringLayout ReadLayout(bool wideCount, TByteSpan bytes, size_t index, int32_t givenCount, bool useGiven)
{
    TByteReader r(bytes);
    r.Seek(index);
    TStringLayout l;
    if (useGiven) {
        if (givenCount < 0)
            RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
        l.Count = static_cast<size_t>(givenCount);
    } else {
        l.Count = wideCount ? r.ReadU16() : r.ReadU8();
    }
    // A string may end after its count. Count can then be above 0 with no characters behind it, so
    // callers test HasChars before they use it. A last byte 05 read as a 1-byte count gives size
    // 1.
    if (r.AtEnd()) {
        l.CharsAt = r.Position();
        l.Size = static_cast<int64_t>(r.Position() - index);
        return l;
    }
    l.HasChars = true;
    l.Options = r.ReadU8();
    int64_t runs = 0;
    int64_t ext = 0;
    // The run count comes before the extension size. A field announced without enough bytes left
    // for it counts as 0 and is not read.
    if ((l.Options & kOptRichText) && r.Remaining() >= 2)
        runs = r.ReadU16();
    if ((l.Options & kOptExtension) && r.Remaining() >= 4)
        ext = r.ReadU32();
    l.CharsAt = r.Position();
    // 64-bit sums keep a 4-byte extension size from wrapping and passing the check below.
    int64_t chars = static_cast<int64_t>(l.Count) * ((l.Options & kOpt16Bit) ? 2 : 1);
    int64_t tail = chars + 4 * runs + ext;
    // Characters, runs and extension must all be inside the bytes.
    if (tail > static_cast<int64_t>(r.Remaining()))
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    // A 1-byte count of 3 with options 0x09 and one run takes 4 bytes in front and 6 + 4 behind,
    // 14 in all.
    l.Size = static_cast<int64_t>(r.Position() - index) + tail;
    return l;
}

} // namespace

int64_t GetUnicodeStringSize(bool wideCount, TByteSpan bytes, size_t index, int32_t givenCount, bool useGiven)
{
    return ReadLayout(wideCount, bytes, index, givenCount, useGiven).Size;
}

void ReadUnicodeString(bool wideCount, TByteSpan bytes, size_t index, int64_t& bytesUsed, std::u16string& text,
                       int32_t givenCount, bool useGiven)
{
    // Raises before bytesUsed or text is changed, and its check lets the loops below read without
    // tests of their own.
    TStringLayout l = ReadLayout(wideCount, bytes, index, givenCount, useGiven);
    bytesUsed = l.Size;
    text.clear();
    if (!l.HasChars)
        return;
    const uint8_t* p = bytes.data() + l.CharsAt;
    text.resize(l.Count);
    if (l.Options & kOpt16Bit) {
        for (size_t i = 0; i < l.Count; ++i)
            text[i] = static_cast<char16_t>(TByteReader::Load16(p + 2 * i));
    } else {
        // 8-bit characters are the low halves of UTF-16 units, not code page text: byte E9 becomes
        // U+00E9.
        for (size_t i = 0; i < l.Count; ++i)
            text[i] = static_cast<char16_t>(p[i]);
    }
}

void ReadEncodedString(bool wideCount, TByteSpan bytes, size_t index, std::u16string& text,
                       const TCodePageDecoder* encoding)
{
    if (!encoding) {
        int64_t used;
        ReadUnicodeString(wideCount, bytes, index, used, text);
        return;
    }
    TByteReader r(bytes);
    r.Seek(index);
    size_t count = wideCount ? r.ReadU16() : r.ReadU8();
    text = encoding->Decode(r.ReadBytes(count));
}

void ReadEncodedBytes(bool wideCount, TByteSpan bytes, size_t index, std::u16string& text,
                      const TCodePageDecoder* encoding, int32_t byteCount)
{
    if (!encoding) {
        int64_t used;
        ReadUnicodeString(wideCount, bytes, index, used, text, byteCount, true);
        return;
    }
    // Cast to size_t, a negative count would become a huge one. The branch above leaves this test
    // to ReadLayout.
    if (byteCount < 0)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    TByteReader r(bytes);
    r.Seek(index);
    text = encoding->Decode(r.ReadBytes(static_cast<size_t>(byteCount)));
}

TBytes ConvertStringToBiff8(bool wideCount, TByteSpan bytes, size_t prefixLength, const TCodePageDecoder* encoding,
                            size_t stringPos)
{
    if (bytes.empty())
        return TBytes();
    if (prefixLength > bytes.size())
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    std::u16string text;
    ReadEncodedString(wideCount, bytes, stringPos, text, encoding);
    if (text.size() > 0xFFFF)
        RaiseXlsAdapterError(XlsErr::InvalidString);
    TExcelString s = TExcelString::CreateFromText(2, std::move(text), false, {});
    TBytes out(prefixLength + static_cast<size_t>(s.TotalSize()));
    // Only the prefix is copied as it stands: with prefixLength 2 and stringPos 4, bytes 2 and 3
    // are left out.
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(prefixLength), out.begin());
    s.CopyToBuffer(out, prefixLength, true);
    return out;
}

std::u16string WidenBytesToString(TByteSpan bytes, size_t start, size_t count)
{
    // Tested first because the unsigned subtraction below would wrap. Of 10 bytes, start 8 and
    // count 5 give 2 characters.
    if (start >= bytes.size())
        return std::u16string();
    count = std::min(count, bytes.size() - start);
    std::u16string text(count, u'\0');
    for (size_t i = 0; i < count; ++i)
        text[i] = static_cast<char16_t>(bytes[start + i]);
    return text;
}

bool IsWideString(std::u16string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
}

bool TryCompressString(std::u16string_view text, TMutableByteSpan bytes, size_t index)
{
    if (index > bytes.size() || text.size() > bytes.size() - index)
        throw ERangeError(u"Range check error");
    for (size_t i = 0; i < text.size(); ++i) {
        // The characters before this one are already in bytes, so after false the buffer is partly
        // written.
        if (text[i] > 0xFF)
            return false;
        bytes[index + i] = static_cast<uint8_t>(text[i]);
    }
    return true;
}

bool CompressStringLossy(std::u16string_view text, TMutableByteSpan bytes, size_t index)
{
    if (index > bytes.size() || text.size() > bytes.size() - index)
        throw ERangeError(u"Range check error");
    bool exact = true;
    for (size_t i = 0; i < text.size(); ++i) {
        // Works on UTF-16 units, so a character stored as a surrogate pair becomes two question
        // marks.
        if (text[i] > 0xFF) {
            bytes[index + i] = '?';
            exact = false;
        } else {
            bytes[index + i] = static_cast<uint8_t>(text[i]);
        }
    }
    return exact;
}

} // namespace zv
