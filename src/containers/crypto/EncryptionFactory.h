#pragma once
// The cryptographic primitives decryption is built on: digests, block
// ciphers in the chaining modes the Office formats use (never with automatic
// padding), a stream that decrypts another stream, and Base64. Decryption
// code asks the process-wide factory for them and never calls a library
// directly; the default factory runs on OpenSSL.
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/ByteArray.h"
#include "platform/Stream.h"

namespace zv {

enum class THashKind : int32_t { Md5, Sha1, Sha256, Sha384, Sha512 };

// Digest size in bytes.
int32_t HashByteSize(THashKind kind);

class THashAlgorithm {
public:
    virtual ~THashAlgorithm() = default;
    // Digest size in bits.
    virtual int32_t HashSize() const = 0;
    // Incremental use: Update as often as needed, then Finish, which writes
    // HashSize() / 8 bytes and starts a new digest.
    virtual void Update(const uint8_t* data, size_t count) = 0;
    virtual void Finish(uint8_t* digest) = 0;

    void Update(TByteSpan data) { Update(data.data(), data.size()); }
    TBytes Finish();
    // The digest of data alone (anything updated before is dropped).
    TBytes ComputeHash(TByteSpan data);

protected:
    virtual void Restart() = 0;
};

// Chaining modes, numbered as the platform's key modes. CFB is the 8-bit
// feedback mode the Office formats mean.
enum class TCipherMode : int32_t { CBC = 1, ECB = 2, OFB = 3, CFB = 4, CTS = 5 };
enum class TCipherAlgorithm : int32_t { Aes, TripleDes };
// Zero padding: a final partial block is decrypted as if completed with
// zeros; the caller knows the plaintext's length. No other padding exists.
constexpr int32_t CipherPaddingZeros = 3;

// A configured decryptor: one key and initialisation vector, its chaining
// state carried from call to call.
class ICryptoTransform {
public:
    virtual ~ICryptoTransform() = default;
    virtual int32_t BlockSize() const = 0;
    // Decrypts count bytes in place. Without final, count must be a multiple
    // of the block size (XlsErr 4 otherwise). With final, a last partial
    // block is decrypted in a buffer of the transform's own and only count
    // bytes are written back. Answers the number of bytes decrypted, count.
    virtual size_t Decrypt(uint8_t* buffer, size_t count, bool final) = 0;
};

class TAESEngine {
public:
    virtual ~TAESEngine() = default;
    // 128, 192 or 256 for AES; 192 (three 64-bit keys) for triple DES.
    void SetKeySize(int32_t bits) { keySize_ = bits; }
    int32_t KeySize() const { return keySize_; }
    void SetMode(TCipherMode mode) { mode_ = mode; }
    TCipherMode Mode() const { return mode_; }
    void SetPadding(int32_t padding) { padding_ = padding; }
    int32_t Padding() const { return padding_; }
    void SetAlgorithm(TCipherAlgorithm algorithm) { algorithm_ = algorithm; }
    TCipherAlgorithm Algorithm() const { return algorithm_; }

    // The key must have KeySize() / 8 bytes and, except in ECB, the vector
    // one block; an unsupported setting or a wrong length raises ZvErr 0.
    virtual std::shared_ptr<ICryptoTransform> CreateDecryptor(TByteSpan key, TByteSpan iv) = 0;

private:
    int32_t keySize_ = 128;
    TCipherMode mode_ = TCipherMode::CBC;
    int32_t padding_ = CipherPaddingZeros;
    TCipherAlgorithm algorithm_ = TCipherAlgorithm::Aes;
};

// Reads another stream and hands out its bytes decrypted. The inner stream
// is not owned; its size is taken at creation and the bytes from its
// position on up to that size are the ciphertext. Only reading and asking
// for the position are supported; seeking raises "Unsupported operation.".
class TCryptoStream : public TStream {
public:
    TCryptoStream(TStream& inner, std::shared_ptr<ICryptoTransform> transform);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return size_; }

private:
    void Refill();

    TStream& inner_;
    std::shared_ptr<ICryptoTransform> transform_;
    int64_t size_;
    int64_t position_ = 0;
    // Ciphertext read but not yet decrypted (less than a block), then the
    // plaintext not yet handed out.
    TBytes pending_;
    TBytes plain_;
    size_t plainPos_ = 0;
    bool finished_ = false;
};

class TEncryptionFactory {
public:
    virtual ~TEncryptionFactory() = default;
    // Mode 0 (reading) is the only one.
    virtual std::unique_ptr<TCryptoStream> CreateCryptoStream(TStream& inner, std::shared_ptr<ICryptoTransform> transform,
                                                             int32_t mode = 0);
    virtual std::unique_ptr<TAESEngine> CreateAESEngine() = 0;
    virtual std::unique_ptr<THashAlgorithm> CreateHash(THashKind kind) = 0;
    // By digest size in bits: 160, 256, 384 or 512 (the SHA family); another
    // size raises ZvErr 0.
    std::unique_ptr<THashAlgorithm> CreateHash(int32_t bits);
    // Blanks and line ends are skipped; text that is no Base64: XlsErr 4.
    virtual TBytes Base64Decode(std::u16string_view text);
};

// The factory on OpenSSL 3.
class TOpenSslEncryptionFactory : public TEncryptionFactory {
public:
    std::unique_ptr<TAESEngine> CreateAESEngine() override;
    std::unique_ptr<THashAlgorithm> CreateHash(THashKind kind) override;
    using TEncryptionFactory::CreateHash;
};

// The installed factory (the OpenSSL one unless another was installed);
// with none installed raises "No encryption factory is assigned. Without it,
// ZuraVez can't read encrypted files.".
TEncryptionFactory& GetEncryptionFactory();
// Installs a factory, freeing the one installed before; nullptr leaves none.
void SetEncryptionFactory(std::unique_ptr<TEncryptionFactory> factory);

} // namespace zv
