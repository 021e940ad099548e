#pragma once
// Bytes that several holders share, such as one picture part shown by many
// sheets or charts: read once and kept once, however many records show it.
// They never change in place; a holder that wants other bytes assigns new
// ones, which leaves the others' copy as it was.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/ByteArray.h"

namespace zv {

class TSharedBytes {
public:
    TSharedBytes() = default;
    // Takes the bytes over; empty bytes hold nothing.
    TSharedBytes(TBytes bytes) // NOLINT(google-explicit-constructor): stands for the bytes
        : bytes_(bytes.empty() ? nullptr : std::make_shared<const TBytes>(std::move(bytes)))
    {
    }

    const TBytes& Get() const { return bytes_ ? *bytes_ : Empty(); }
    operator TByteSpan() const { return Get(); } // NOLINT(google-explicit-constructor)
    size_t size() const { return Get().size(); }
    bool empty() const { return Get().empty(); }
    const uint8_t* data() const { return Get().data(); }
    TBytes::const_iterator begin() const { return Get().begin(); }
    TBytes::const_iterator end() const { return Get().end(); }
    const uint8_t& operator[](size_t i) const { return Get()[i]; }

    // True when both hold the same copy (not merely equal bytes).
    bool SharesWith(const TSharedBytes& other) const { return bytes_ && bytes_ == other.bytes_; }

    friend bool operator==(const TSharedBytes& a, const TSharedBytes& b)
    {
        return a.bytes_ == b.bytes_ || a.Get() == b.Get();
    }
    friend bool operator==(const TSharedBytes& a, const TBytes& b) { return a.Get() == b; }

private:
    static const TBytes& Empty()
    {
        static const TBytes none;
        return none;
    }

    std::shared_ptr<const TBytes> bytes_;
};

} // namespace zv
