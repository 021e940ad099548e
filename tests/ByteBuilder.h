#pragma once
// The little-endian byte builder of the record fixtures, shared by every test
// program: two builders of one name in one program would break the rule of one
// definition.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace zv::test {

struct Bytes {
    std::vector<uint8_t> v;

    Bytes& u8(unsigned x)
    {
        v.push_back(static_cast<uint8_t>(x));
        return *this;
    }
    Bytes& u16(unsigned x) { return u8(x & 0xFF).u8((x >> 8) & 0xFF); }
    Bytes& u32(uint32_t x) { return u16(x & 0xFFFF).u16(x >> 16); }
    Bytes& f64(double x)
    {
        uint64_t bits;
        std::memcpy(&bits, &x, 8);
        return u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
    }
    // 8-bit characters, as given.
    Bytes& chars(const std::string& s)
    {
        v.insert(v.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& chars8(const std::string& s) { return chars(s); }
    Bytes& chars16(const std::u16string& s)
    {
        for (char16_t c : s)
            u16(c);
        return *this;
    }
    Bytes& raw(std::initializer_list<uint8_t> b)
    {
        v.insert(v.end(), b);
        return *this;
    }
    Bytes& zeros(size_t n)
    {
        v.resize(v.size() + n, 0);
        return *this;
    }
    Bytes& append(const std::vector<uint8_t>& other)
    {
        v.insert(v.end(), other.begin(), other.end());
        return *this;
    }
    size_t size() const { return v.size(); }
};

} // namespace zv::test
