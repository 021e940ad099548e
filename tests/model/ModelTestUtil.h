#pragma once
// Helpers of the model tests: error-code checks and little-endian byte
// builders for record fixtures.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZuraVezException.h"

namespace zv::test {

template <class F>
void ExpectXlsErr(F&& f, int code)
{
    try {
        f();
        ADD_FAILURE() << "expected XlsErr " << code;
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), code) << e.what();
    }
}

template <class F>
void ExpectZvErr(F&& f, int code)
{
    try {
        f();
        ADD_FAILURE() << "expected ZvErr " << code;
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), code) << e.what();
    }
}

template <class F>
void ExpectIndexOutOfBounds(F&& f)
{
    try {
        f();
        ADD_FAILURE() << "expected Index out of bounds";
    } catch (const EArgumentOutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "Index out of bounds");
    }
}

// Little-endian byte builder.
struct Bytes {
    std::vector<uint8_t> v;
    Bytes& u8(unsigned x) { v.push_back(static_cast<uint8_t>(x)); return *this; }
    Bytes& u16(unsigned x) { u8(x & 0xFF); return u8((x >> 8) & 0xFF); }
    Bytes& u32(uint32_t x) { u16(x & 0xFFFF); return u16(x >> 16); }
    Bytes& chars8(const std::string& s) { for (unsigned char c : s) u8(c); return *this; }
    Bytes& chars16(const std::u16string& s) { for (char16_t c : s) u16(c); return *this; }
    Bytes& raw(std::initializer_list<uint8_t> b) { v.insert(v.end(), b); return *this; }
    size_t size() const { return v.size(); }
};

} // namespace zv::test
