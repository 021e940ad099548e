#pragma once
// Turns the bytes of an XML part into UTF-16 characters, chunk by chunk, so a
// part of any size is read with bounded memory. The encoding comes from the
// first bytes only (a byte-order signature or the shape of "<" in UTF-16);
// the XML declaration is never consulted.
#include "platform/Stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zv {

class TXmlStreamReader {
public:
    enum class TEncodingKind : uint8_t { Utf8 = 1, Utf16LE = 2, Utf16BE = 3 };

    static constexpr size_t ByteBufferSize = 0x8300;
    // Room in front of the decoded characters for characters stepped back over
    // (one is always available; the rest serve the reader's raw look-ahead).
    static constexpr size_t PushBackRoom = 256;

    // chunkSize (4 .. ByteBufferSize) is the most bytes decoded at once; only
    // tests ask for less, to put chunk ends at every place of a small part.
    explicit TXmlStreamReader(TStream& source, size_t chunkSize = ByteBufferSize);
    TXmlStreamReader(const TXmlStreamReader&) = delete;
    TXmlStreamReader& operator=(const TXmlStreamReader&) = delete;

    TEncodingKind Encoding() const { return kind_; }

    // True when nothing is left (refilling first when the buffer is used up).
    bool Eof() { return pos_ >= end_ && !Fill(); }
    // Both raise "Reached the end of the xml file." at the end.
    char16_t Peek() { return pos_ < end_ || Fill() ? chars_[pos_] : RaiseAtEnd(); }
    char16_t Read() { return pos_ < end_ || Fill() ? chars_[pos_++] : RaiseAtEnd(); }
    // Only after a successful Eof() test.
    char16_t ReadUnchecked() { return chars_[pos_++]; }
    void Skip() { Read(); }
    // Steps back one character; ch is what will be read next.
    void Unread(char16_t ch);
    // Puts a run of characters back in front of the unread ones; raises
    // "Unexpected error." when they do not fit.
    void PushBack(const char16_t* text, size_t count);
    std::u16string ReadChars(size_t count);
    // Decoded characters left, refilling once when none is left (0: the end).
    size_t Available();

    // Direct access for the reader's tight loops: characters in [Position(), End())
    // of Buffer() are decoded and unread.
    const char16_t* Buffer() const { return chars_.get(); }
    size_t Position() const { return pos_; }
    size_t End() const { return end_; }
    void SetPosition(size_t pos) { pos_ = pos; }
    // Decodes the next chunk when the current one is used up; false at the end.
    bool Fill();

private:
    [[noreturn]] char16_t RaiseAtEnd();
    size_t ReadSource(size_t offset, size_t count);
    size_t DecodeUtf8(size_t usable, char16_t* out) const;
    size_t DecodeUtf16(size_t usable, char16_t* out) const;
    size_t Utf8Usable() const;
    size_t Utf16Usable() const;

    TStream& source_;
    TEncodingKind kind_ = TEncodingKind::Utf8;
    size_t chunk_;
    std::unique_ptr<uint8_t[]> bytes_;
    size_t held_ = 0;  // undecoded bytes at the front of bytes_
    std::unique_ptr<char16_t[]> chars_;
    size_t pos_ = PushBackRoom;
    size_t end_ = PushBackRoom;
    bool sourceEnd_ = false;
};

} // namespace zv
