/*
 * Decodes a byte stream into UTF-16 one chunk at a time. The constructor settles the encoding from
 * the first three bytes; after that Fill, called when the decoded characters run out, tops up
 * bytes_, decodes the part that ends on a whole character and carries the few bytes left to the
 * front for the next round. Decoded characters start at PushBackRoom in chars_, so Unread and
 * PushBack can step back into the gap before them. Malformed input becomes U+FFFD, while reading
 * past the end raises an error.
 */
#include "containers/XmlStreamReader.h"

#include "containers/XmlException.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

// chunk_ is at least 4 because up to 3 bytes can be carried over from the previous chunk; a
// smaller limit could leave Fill no room for a new byte, and so no progress.
TXmlStreamReader::TXmlStreamReader(TStream& source, size_t chunkSize)
    : source_(source),
      chunk_(std::clamp<size_t>(chunkSize, 4, ByteBufferSize)),
      bytes_(new uint8_t[ByteBufferSize]),
      // A byte never decodes to more than one UTF-16 unit (four bytes give two).
      chars_(new char16_t[PushBackRoom + ByteBufferSize + 1])
{
    const size_t got = ReadSource(0, 3);
    if (got == 0)
        return;  // an empty part reads as empty UTF-8
    if (got < 3)
        RaiseXmlError(XmlErr::EndOfXmlFile);  // a part cut short
    size_t drop = 0;
    const uint8_t b0 = bytes_[0], b1 = bytes_[1];
    if (b0 == 0x00) {
        kind_ = TEncodingKind::Utf16BE;
    } else if (b0 == 0x3C && b1 == 0x00) {
        kind_ = TEncodingKind::Utf16LE;
    } else if (b0 == 0xEF) {
        drop = 3;  // UTF-8 signature
    } else if (b0 == 0xFE) {
        kind_ = TEncodingKind::Utf16BE;
        drop = 2;
    } else if (b0 == 0xFF) {
        kind_ = TEncodingKind::Utf16LE;
        drop = 2;
    }
    held_ = got - drop;
    std::memmove(bytes_.get(), bytes_.get() + drop, held_);
}

// Never returns; the char16_t result type lets Peek and Read use the call as a branch of their
// conditional expressions.
char16_t TXmlStreamReader::RaiseAtEnd()
{
    RaiseXmlError(XmlErr::EndOfXmlFile);
}

size_t TXmlStreamReader::ReadSource(size_t offset, size_t count)
{
    // The stream underneath may hand out fewer bytes than asked at any point;
    // only a read that gives nothing means the end.
    size_t total = 0;
    while (total < count) {
        const int64_t n = source_.Read(bytes_.get() + offset + total, static_cast<int64_t>(count - total));
        if (n <= 0) {
            sourceEnd_ = true;
            break;
        }
        // A larger count would make total, and through it held_, claim bytes beyond the range
        // asked for.
        if (static_cast<uint64_t>(n) > count - total)
            RaiseXmlError(XmlErr::UnexpectedError);
        total += static_cast<size_t>(n);
    }
    return total;
}

// ch is stored in the slot stepped back over, so it may differ from the character that was read
// there.
void TXmlStreamReader::Unread(char16_t ch)
{
    if (pos_ == 0)
        RaiseXmlError(XmlErr::UnexpectedError);
    chars_[--pos_] = ch;
}

void TXmlStreamReader::PushBack(const char16_t* text, size_t count)
{
    // pos_ is also the number of places in front of the unread text, so it is the limit for count.
    if (count > pos_)
        RaiseXmlError(XmlErr::UnexpectedError);
    pos_ -= count;
    std::memcpy(chars_.get() + pos_, text, count * sizeof(char16_t));
}

std::u16string TXmlStreamReader::ReadChars(size_t count)
{
    std::u16string out;
    while (out.size() < count) {
        if (pos_ >= end_ && !Fill())
            RaiseAtEnd();
        const size_t n = std::min(count - out.size(), end_ - pos_);
        out.append(chars_.get() + pos_, n);
        pos_ += n;
    }
    return out;
}

size_t TXmlStreamReader::Available()
{
    if (pos_ >= end_)
        Fill();
    return end_ - pos_;
}

bool TXmlStreamReader::Fill()
{
    if (pos_ < end_)
        return true;
    if (sourceEnd_ && held_ == 0)
        return false;
    // ReadSource keeps asking until the chunk is full or the source has ended, so a chunk that
    // stays short goes with sourceEnd_ set, and nothing is then held back for a continuation that
    // cannot come.
    if (!sourceEnd_)
        held_ += ReadSource(held_, chunk_ - held_);
    const size_t usable = kind_ == TEncodingKind::Utf8 ? Utf8Usable() : Utf16Usable();
    char16_t* out = chars_.get() + PushBackRoom;
    size_t n = kind_ == TEncodingKind::Utf8 ? DecodeUtf8(usable, out) : DecodeUtf16(usable, out);
    size_t rest = held_ - usable;
    if (sourceEnd_ && rest > 0) {
        // Only a stray odd byte of UTF-16 is left over at the very end.
        out[n++] = kReplacement;
        // Leaves held_ at 0, so the next Fill reports the end instead of decoding the odd byte
        // again.
        rest = 0;
    }
    std::memmove(bytes_.get(), bytes_.get() + usable, rest);
    held_ = rest;
    // Restores the full push-back room; positions taken before this call now refer to other text.
    pos_ = PushBackRoom;
    end_ = PushBackRoom + n;
    return n > 0;
}

size_t TXmlStreamReader::Utf8Usable() const
{
    if (sourceEnd_)
        return held_;
    // Hold back a character cut by the end of the chunk; it is decoded whole
    // with the next one.
    const uint8_t* b = bytes_.get();
    // Walks back over at most three continuation bytes to find the lead byte. A chunk ending in E2
    // 82 gives trail 1 and need 3, so both bytes are held back. A tail without a lead byte is
    // malformed and goes to DecodeUtf8 as it is.
    size_t i = held_;
    size_t trail = 0;
    while (i > 0 && trail < 3 && (b[i - 1] & 0xC0) == 0x80) {
        --i;
        ++trail;
    }
    if (i > 0 && b[i - 1] >= 0xC0) {
        const uint8_t lead = b[i - 1];
        const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (trail + 1 < need)
            return i - 1;
    }
    return held_;
}

size_t TXmlStreamReader::Utf16Usable() const
{
    // Five held bytes give n = 4; if the unit in bytes 2 and 3 is a high surrogate, n drops to 2
    // and three bytes wait.
    size_t n = held_ & ~static_cast<size_t>(1);
    if (!sourceEnd_ && n >= 2) {
        const uint8_t* b = bytes_.get() + n - 2;
        const char16_t last = kind_ == TEncodingKind::Utf16LE ? static_cast<char16_t>(b[0] | (b[1] << 8))
                                                               : static_cast<char16_t>((b[0] << 8) | b[1]);
        if (IsHighSurrogate(last))
            n -= 2;  // its partner comes with the next chunk
    }
    return n;
}

size_t TXmlStreamReader::DecodeUtf8(size_t usable, char16_t* out) const
{
    const uint8_t* p = bytes_.get();
    const uint8_t* const e = p + usable;
    char16_t* o = out;
    while (p < e) {
#if defined(__SSE2__)
        // Markup is mostly ASCII: widen 16 bytes at a time while no high bit is set.
        const __m128i zero = _mm_setzero_si128();
        while (e - p >= 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(x) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(x, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(x, zero));
            p += 16;
            o += 16;
        }
        // The block loop may have used up the input, and *p would then read past it.
        if (p >= e)
            break;
#endif
        const uint8_t c = *p;
        if (c < 0x80) {
            *o++ = c;
            ++p;
            continue;
        }
        size_t len;
        char32_t cp;
        // Smallest value that needs this length: C0 80 decodes to 0, below 0x80, and is refused.
        char32_t least;
        if ((c & 0xE0) == 0xC0) {
            len = 2; cp = c & 0x1F; least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3; cp = c & 0x0F; least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4; cp = c & 0x07; least = 0x10000;
        } else {
            *o++ = kReplacement;
            ++p;
            continue;
        }
        bool ok = static_cast<size_t>(e - p) >= len;
        for (size_t k = 1; ok && k < len; ++k) {
            const uint8_t cc = p[k];
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (!ok || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            *o++ = kReplacement;
            // Only the lead byte is given up, so decoding resumes at the very next byte: E2 41
            // yields U+FFFD and then "A".
            ++p;
            continue;
        }
        // U+1F600 leaves 0xF600 here; its upper bits 0x3D give D83D and its lower bits 0x200 give
        // DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = static_cast<char16_t>(cp);
        }
        p += len;
    }
    return static_cast<size_t>(o - out);
}

size_t TXmlStreamReader::DecodeUtf16(size_t usable, char16_t* out) const
{
    const uint8_t* b = bytes_.get();
    const bool le = kind_ == TEncodingKind::Utf16LE;
    const size_t units = usable / 2;
    auto unit = [&](size_t i) {
        return le ? static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8))
                  : static_cast<char16_t>((b[2 * i] << 8) | b[2 * i + 1]);
    };
    size_t n = 0;
    for (size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (IsHighSurrogate(u)) {
            // A pair is taken in one step, ++i passing its low half; after a lone high surrogate
            // the next unit is judged by itself.
            if (i + 1 < units && IsLowSurrogate(unit(i + 1))) {
                out[n++] = u;
                out[n++] = unit(++i);
            } else {
                out[n++] = kReplacement;
            }
        } else if (IsLowSurrogate(u)) {
            out[n++] = kReplacement;
        } else {
            out[n++] = u;
        }
    }
    return n;
}

} // namespace zv
