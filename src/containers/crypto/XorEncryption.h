#pragma once
// XOR obfuscation (method 1), the oldest password-to-open protection of
// binary workbooks, and the 16-bit password verifier that the protection
// records share with it. Passwords become bytes in the ANSI code page
// (1252 here), at most 15 of them.
#include <array>
#include <cstdint>
#include <string>

#include "containers/crypto/EncryptionData.h"

namespace zv {

// The 16-bit verifier; more than 15 characters: XlsErr 53.
uint16_t CalcPasswordHash(const std::u16string& password);
// The 16-bit XOR key; more than 15 characters: XlsErr 53.
uint16_t CalcXorKey(const std::u16string& password);

class TXorEncryption : public TEncryptionEngine {
public:
    // The key and verifier words of the FILEPASS record.
    TXorEncryption(uint16_t key, uint16_t verifier) : key_(key), verifier_(verifier) {}

    // Both the key and the verifier of the password must match.
    bool CheckPassword(const std::u16string& password) override;
    void Decode(uint8_t* data, size_t count, int32_t dataLength, int64_t position) override;

    // The 16-byte obfuscation array of a key and a password (empty: the
    // default password).
    static std::array<uint8_t, 16> CreateXorArray(uint16_t key, const std::u16string& password);

private:
    uint16_t key_;
    uint16_t verifier_;
    std::array<uint8_t, 16> array_{};
};

} // namespace zv
