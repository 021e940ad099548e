#pragma once
// The RC4 stream cipher of the binary workbook encryption. OpenSSL 3 keeps
// RC4 in its legacy provider only, so the engine carries its own.
#include <cstddef>
#include <cstdint>

namespace zv {

class TZuraVezRC4 {
public:
    // Key scheduling with the key bytes cycled over keyLength (1..256).
    void Init(const uint8_t* key, size_t keyLength);
    // XORs count keystream bytes into buffer; a nil buffer discards them.
    void Crypt(uint8_t* buffer, size_t count);

private:
    uint8_t s_[256] = {};
    uint32_t i_ = 0;
    uint32_t j_ = 0;
};

} // namespace zv
