#pragma once
// Code pages: the names under which encodings are declared, the code-page
// numbers of the BIFF CODEPAGE record, and decoding of 8-bit and East-Asian
// multi-byte text to UTF-16.
#include "core/ByteArray.h"

#include <memory>
#include <string>

namespace zv {

// Name of a Windows code page as written in XML and HTML; "" when unknown.
std::u16string EncodingWebName(int codePage);

// The code page meant by a BIFF CODEPAGE record value: 367 is ASCII (20127),
// 32768 is Mac Roman (10000), 32769 is 1252, any other value stands for itself.
int BiffCodePageToCodePage(int recordValue);

constexpr int DefaultAnsiCodePage = 1252;

// Decodes text of one code page. Single-byte pages decode through a 256-entry
// table built once per process; multi-byte pages (932, 936, 949, 950 ...)
// through an ICU converter owned by the decoder, so one decoder serves one
// thread. A page that no converter knows falls back to 1252. Bytes with no
// mapping give U+FFFD; 1200/1201 are UTF-16 little/big-endian (an odd last
// byte is dropped), 65001 is UTF-8.
class TCodePageDecoder {
public:
    explicit TCodePageDecoder(int codePage = DefaultAnsiCodePage);
    ~TCodePageDecoder();
    TCodePageDecoder(TCodePageDecoder&&) noexcept;
    TCodePageDecoder& operator=(TCodePageDecoder&&) noexcept;

    // The page actually used (after the 1252 fallback).
    int CodePage() const;
    bool IsSingleByte() const;
    std::u16string Decode(TByteSpan bytes) const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

std::u16string DecodeCodePage(int codePage, TByteSpan bytes);

} // namespace zv
