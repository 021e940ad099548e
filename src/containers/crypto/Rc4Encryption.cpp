/*
 * Checks passwords against two RC4 schemes and decrypts stream bytes in place. CheckPassword
 * hashes the password into keyBase_, and InitBlockKey mixes that with a block number to key the
 * one cipher that both password check and decoding use. Decode turns a stream position into a
 * block and an offset, and changes the key at each block boundary. CheckPassword has to run before
 * Decode, because keyBase_ holds only zeros until then.
 */
#include "containers/crypto/Rc4Encryption.h"

#include <algorithm>
#include <cstring>

#include "containers/crypto/LittleEndian.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {

// The length must be exactly N: a shorter or longer field raises an internal error, so the stored
// arrays are never partly filled.
template <size_t N>
std::array<uint8_t, N> Copy(TByteSpan bytes)
{
    if (bytes.size() != N)
        RaiseZuraVezError(ZvErr::InternalError);
    std::array<uint8_t, N> a;
    std::copy(bytes.begin(), bytes.end(), a.begin());
    return a;
}

// Low byte first whatever the host's byte order, with no terminator: U+0041 gives 41 00.
TBytes Utf16LE(const std::u16string& text)
{
    TBytes out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    return out;
}

const std::u16string& OrDefault(const std::u16string& password)
{
    return password.empty() ? DefaultEncryptionPassword : password;
}

// Both RC4 schemes store a random verifier and its hash, encrypted with the block-0 key
// the password gives: the password is right when the decrypted hash is the verifier's.
template <size_t HashSize>
bool VerifierHashMatches(TZuraVezRC4& rc4, THashAlgorithm& hashing, const std::array<uint8_t, 16>& storedVerifier,
                         const std::array<uint8_t, HashSize>& storedHash)
{
    // Works on copies, so the stored values stay encrypted for another attempt. The hash is
    // decrypted with the keystream from byte 16 on, directly behind the verifier; swapping the two
    // calls would break the comparison.
    std::array<uint8_t, 16> verifier = storedVerifier;
    std::array<uint8_t, HashSize> hash = storedHash;
    rc4.Crypt(verifier.data(), verifier.size());
    rc4.Crypt(hash.data(), hash.size());
    std::array<uint8_t, HashSize> expected;
    hashing.Update(verifier.data(), verifier.size());
    hashing.Finish(expected.data());
    return expected == hash;
}

} // namespace

void TRC4EncryptionEngine::Decode(uint8_t* data, size_t count, int32_t, int64_t position)
{
    if (position < 0)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    int64_t p = position;
    const int64_t block = p / Rc4BlockSize;
    // RC4 cannot run backwards, so only a forward gap in the current block is skipped. After a
    // body ending at 100, position 130 discards 30 keystream bytes, while position 50 keys block 0
    // again and discards 50.
    if (block == currentBlock_ && p >= lastEnd_) {
        rc4_.Crypt(nullptr, static_cast<size_t>(p - lastEnd_));
    } else {
        // The block number enters the key as 32 bits; a larger one would wrap round to the key of
        // an earlier block.
        if (block > UINT32_MAX)
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        currentBlock_ = block;
        InitBlockKey(static_cast<uint32_t>(block));
        // Position 2600 lies in block 2, so 552 bytes are discarded.
        rc4_.Crypt(nullptr, static_cast<size_t>(p % Rc4BlockSize));
    }
    size_t left = count;
    while (left > 0) {
        // Stops at the block's end: 100 bytes from position 1000 are taken as 24 in block 0 and 76
        // in block 1.
        const size_t take = std::min(left, static_cast<size_t>(Rc4BlockSize - p % Rc4BlockSize));
        rc4_.Crypt(data, take);
        data += take;
        left -= take;
        p += static_cast<int64_t>(take);
        if (p % Rc4BlockSize == 0) {
            // A body that reaches a block's end keys the next block at once.
            ++currentBlock_;
            InitBlockKey(static_cast<uint32_t>(currentBlock_));
        }
    }
    // A body ending at 1024 leaves block 1 keyed and lastEnd_ at 1024, so a Decode that follows on
    // there skips nothing.
    lastEnd_ = p;
}

// --- RC4 with MD5 keys -----------------------------------------------------------

TStandardEncryption::TStandardEncryption(TByteSpan salt, TByteSpan verifier, TByteSpan verifierHash)
    : salt_(Copy<16>(salt)), verifier_(Copy<16>(verifier)), verifierHash_(Copy<16>(verifierHash)),
      md5_(GetEncryptionFactory().CreateHash(THashKind::Md5))
{
}

bool TStandardEncryption::CheckPassword(const std::u16string& given)
{
    const std::u16string& password = OrDefault(given);
    if (password.size() > 15)
        RaiseXlsAdapterError(XlsErr::PasswordTooLong);
    uint8_t h0[16];
    md5_->Update(Utf16LE(password));
    // The same hash object takes the next message straight away, so Finish must leave it ready for
    // a new one.
    md5_->Finish(h0);
    // The first 5 bytes of H0 and the salt, that group 16 times.
    for (int i = 0; i < 16; ++i) {
        md5_->Update(h0, 5);
        md5_->Update(salt_.data(), salt_.size());
    }
    uint8_t h1[16];
    md5_->Finish(h1);
    std::memcpy(keyBase_.data(), h1, keyBase_.size());
    // The check below uses up keystream of block 0; forgetting the position makes the next Decode
    // key its block anew.
    ResetPosition();

    InitBlockKey(0);
    return VerifierHashMatches(rc4_, *md5_, verifier_, verifierHash_);
}

void TStandardEncryption::InitBlockKey(uint32_t block)
{
    // MD5 over 9 bytes, the 5 base bytes and the block number in little-endian order; the whole
    // 16-byte digest becomes the key.
    uint8_t input[9];
    std::memcpy(input, keyBase_.data(), 5);
    StoreLE32(input + 5, block);
    uint8_t key[16];
    md5_->Update(input, sizeof input);
    md5_->Finish(key);
    rc4_.Init(key, sizeof key);
}

// --- RC4 CryptoAPI -----------------------------------------------------------------

TStrongEncryption::TStrongEncryption(int32_t keyBits, TByteSpan salt, TByteSpan verifier, TByteSpan verifierHash)
    : keyBytes_((keyBits < 40 || keyBits > 128 ? 40 : keyBits) / 8), salt_(Copy<16>(salt)),
      verifier_(Copy<16>(verifier)), verifierHash_(Copy<20>(verifierHash)),
      sha1_(GetEncryptionFactory().CreateHash(THashKind::Sha1))
{
}

bool TStrongEncryption::CheckPassword(const std::u16string& given)
{
    const std::u16string& password = OrDefault(given);
    if (password.size() > 255)
        RaiseXlsAdapterError(XlsErr::PasswordTooLong);
    // The salt goes in before the password; the order is part of the key derivation.
    sha1_->Update(salt_.data(), salt_.size());
    sha1_->Update(Utf16LE(password));
    sha1_->Finish(keyBase_.data());
    ResetPosition();

    InitBlockKey(0);
    return VerifierHashMatches(rc4_, *sha1_, verifier_, verifierHash_);
}

void TStrongEncryption::InitBlockKey(uint32_t block)
{
    uint8_t input[24];
    std::memcpy(input, keyBase_.data(), 20);
    StoreLE32(input + 20, block);
    uint8_t digest[20];
    sha1_->Update(input, sizeof input);
    sha1_->Finish(digest);
    // A 40-bit key is used as a 128-bit key whose last 11 bytes are zero:
    // the real 40-bit files open only that way, not with a 5-byte key.
    uint8_t key[16] = {};
    // keyBytes_ lies in 5..16, so the copy fits both arrays. Odd bits are dropped: 60 bits give 7
    // bytes.
    std::memcpy(key, digest, static_cast<size_t>(keyBytes_));
    rc4_.Init(key, keyBytes_ == 5 ? 16 : static_cast<size_t>(keyBytes_));
}

} // namespace zv
