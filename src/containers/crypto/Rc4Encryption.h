#pragma once
// The two RC4 methods of binary workbooks: RC4 with MD5 keys (FILEPASS
// version 1.1) and RC4 CryptoAPI with SHA-1 keys (versions 2.2 to 4.2). The
// stream is encrypted in 1024-byte blocks, each with a fresh key derived
// from its block number; the keystream runs over every byte of the stream,
// record headers and bytes left in clear included.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "containers/crypto/EncryptionData.h"
#include "containers/crypto/EncryptionFactory.h"
#include "containers/crypto/Rc4.h"

namespace zv {

constexpr int64_t Rc4BlockSize = 1024;

class TRC4EncryptionEngine : public TEncryptionEngine {
public:
    // dataLength is not used: the keystream depends on the position only.
    void Decode(uint8_t* data, size_t count, int32_t dataLength, int64_t position) override;

protected:
    // Keys the cipher for one block of the stream.
    virtual void InitBlockKey(uint32_t block) = 0;
    // The next Decode starts a block afresh (the keys changed).
    void ResetPosition() { currentBlock_ = -1; lastEnd_ = 0; }

    TZuraVezRC4 rc4_;

private:
    int64_t currentBlock_ = -1;
    int64_t lastEnd_ = 0;
};

// RC4 with MD5 keys; passwords of at most 15 characters.
class TStandardEncryption : public TRC4EncryptionEngine {
public:
    TStandardEncryption(TByteSpan salt, TByteSpan verifier, TByteSpan verifierHash);
    bool CheckPassword(const std::u16string& password) override;

protected:
    void InitBlockKey(uint32_t block) override;

private:
    std::array<uint8_t, 16> salt_;
    std::array<uint8_t, 16> verifier_;
    std::array<uint8_t, 16> verifierHash_;
    // The first 5 bytes of the password's intermediate digest.
    std::array<uint8_t, 5> keyBase_{};
    std::unique_ptr<THashAlgorithm> md5_;
};

// RC4 CryptoAPI with SHA-1 keys; passwords of at most 255 characters.
class TStrongEncryption : public TRC4EncryptionEngine {
public:
    // keyBits: from the header; below 40 or above 128 counts as 40.
    TStrongEncryption(int32_t keyBits, TByteSpan salt, TByteSpan verifier, TByteSpan verifierHash);
    bool CheckPassword(const std::u16string& password) override;
    int32_t KeyBytes() const { return keyBytes_; }

protected:
    void InitBlockKey(uint32_t block) override;

private:
    int32_t keyBytes_;
    std::array<uint8_t, 16> salt_;
    std::array<uint8_t, 16> verifier_;
    std::array<uint8_t, 20> verifierHash_;
    std::array<uint8_t, 20> keyBase_{};
    std::unique_ptr<THashAlgorithm> sha1_;
};

} // namespace zv
