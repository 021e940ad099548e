#pragma once
// Helpers shared by the XML and package tests: streams with awkward read
// patterns and encoders for building parts in memory.
#include "platform/Stream.h"
#include "platform/Utf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zvtest {

// A read-only stream over bytes that hands out at most maxRead bytes per
// read, as a pipe or a decrypting stream may.
class TTrickleStream : public zv::TStream {
public:
    TTrickleStream(std::vector<uint8_t> data, int64_t maxRead) : data_(std::move(data)), maxRead_(maxRead) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t n = std::min({count, maxRead_, static_cast<int64_t>(data_.size()) - pos_});
        if (n <= 0)
            return 0;
        std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, zv::TSeekOrigin origin) override
    {
        pos_ = (origin == zv::TSeekOrigin::Begin ? 0 : origin == zv::TSeekOrigin::Current ? pos_ : Size()) + offset;
        return pos_;
    }
    int64_t Size() const override { return static_cast<int64_t>(data_.size()); }

private:
    std::vector<uint8_t> data_;
    int64_t maxRead_;
    int64_t pos_ = 0;
};

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

enum class TEnc { Utf8, Utf8Bom, Utf16LE, Utf16LEBom, Utf16BE, Utf16BEBom };

inline std::vector<uint8_t> Encode(const std::string& utf8, TEnc enc)
{
    std::vector<uint8_t> out;
    if (enc == TEnc::Utf8 || enc == TEnc::Utf8Bom) {
        if (enc == TEnc::Utf8Bom)
            out = {0xEF, 0xBB, 0xBF};
        out.insert(out.end(), utf8.begin(), utf8.end());
        return out;
    }
    const bool le = enc == TEnc::Utf16LE || enc == TEnc::Utf16LEBom;
    if (enc == TEnc::Utf16LEBom)
        out = {0xFF, 0xFE};
    if (enc == TEnc::Utf16BEBom)
        out = {0xFE, 0xFF};
    for (char16_t c : zv::Utf8ToUtf16(utf8)) {
        const uint8_t lo = static_cast<uint8_t>(c & 0xFF), hi = static_cast<uint8_t>(c >> 8);
        out.push_back(le ? lo : hi);
        out.push_back(le ? hi : lo);
    }
    return out;
}

inline std::string U8(std::u16string_view s) { return zv::Utf16ToUtf8(s); }

} // namespace zvtest
