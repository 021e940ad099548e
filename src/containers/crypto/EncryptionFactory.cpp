/*
 * Wraps OpenSSL digests and ciphers behind the abstract hash and transform classes and hands them
 * out through a factory kept in one mutex-guarded slot. A caller sets algorithm, key size and mode
 * on an engine, and CreateDecryptor turns them into a transform that decrypts in place. A
 * transform carries its chaining state from call to call, so ciphertext must be fed in order.
 * TCryptoStream pulls ciphertext from an inner stream and passes it on in whole blocks, marking
 * the last call as final so that a partial block or a swapped block pair can be resolved there.
 */
#include "containers/crypto/EncryptionFactory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

// The digests go through OpenSSL's one-shot context structures: key
// derivation hashes 100,000 times per open, and each EVP digest start
// allocates a provider context in OpenSSL 3.0.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/params.h>
#include <openssl/sha.h>

#include "core/Base64.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"

namespace zv {

namespace {

// Reports the oldest entry of OpenSSL's error queue, then empties the queue so that a later
// failure doesn't show a stale code.
[[noreturn]] void RaiseCryptoError()
{
    char hex[16];
    // The mask keeps the code to 32 bits, so eight digits and the terminating null fit even where
    // unsigned long has 64 bits.
    std::snprintf(hex, sizeof hex, "%08lX", static_cast<unsigned long>(ERR_get_error() & 0xFFFFFFFFul));
    ERR_clear_error();
    throw Exception((std::string("Error in CryptoAPI: ") + hex).c_str());
}

// The OpenSSL calls passed through here answer 1 for success; 0 and negative results both count as
// failure.
void Check(int ok)
{
    if (ok != 1)
        RaiseCryptoError();
}

// A digest on a context held in place: no allocation per digest.
class TOpenSslHash final : public THashAlgorithm {
public:
    // Restart is virtual, but the class is final, so the call from the constructor reaches the
    // version below. It switches on kind_, which is set by then.
    explicit TOpenSslHash(THashKind kind) : kind_(kind), size_(HashByteSize(kind)) { Restart(); }

    int32_t HashSize() const override { return size_ * 8; }
    void Update(const uint8_t* data, size_t count) override
    {
        // An empty span may carry a null pointer; hashing no bytes changes nothing, so OpenSSL
        // isn't called.
        if (count == 0)
            return;
        // A kind that matches no case leaves ok at 0, which Check turns into an exception.
        int ok = 0;
        switch (kind_) {
        case THashKind::Md5: ok = MD5_Update(&ctx_.Md5, data, count); break;
        case THashKind::Sha1: ok = SHA1_Update(&ctx_.Sha1, data, count); break;
        case THashKind::Sha256: ok = SHA256_Update(&ctx_.Sha256, data, count); break;
        case THashKind::Sha384: ok = SHA384_Update(&ctx_.Sha512, data, count); break;
        case THashKind::Sha512: ok = SHA512_Update(&ctx_.Sha512, data, count); break;
        }
        Check(ok);
    }
    void Finish(uint8_t* digest) override
    {
        int ok = 0;
        switch (kind_) {
        case THashKind::Md5: ok = MD5_Final(digest, &ctx_.Md5); break;
        case THashKind::Sha1: ok = SHA1_Final(digest, &ctx_.Sha1); break;
        case THashKind::Sha256: ok = SHA256_Final(digest, &ctx_.Sha256); break;
        case THashKind::Sha384: ok = SHA384_Final(digest, &ctx_.Sha512); break;
        case THashKind::Sha512: ok = SHA512_Final(digest, &ctx_.Sha512); break;
        }
        Check(ok);
        // The Final call uses up the context. Starting again at once lets a caller go straight on
        // with Update, as the spin loop of the key derivation does.
        Restart();
    }

protected:
    void Restart() override
    {
        int ok = 0;
        switch (kind_) {
        case THashKind::Md5: ok = MD5_Init(&ctx_.Md5); break;
        case THashKind::Sha1: ok = SHA1_Init(&ctx_.Sha1); break;
        case THashKind::Sha256: ok = SHA256_Init(&ctx_.Sha256); break;
        case THashKind::Sha384: ok = SHA384_Init(&ctx_.Sha512); break;
        case THashKind::Sha512: ok = SHA512_Init(&ctx_.Sha512); break;
        }
        Check(ok);
    }

private:
    THashKind kind_;
    int32_t size_;
    // Only the member that kind_ selects is in use. SHA-384 shares the SHA-512 context, because it
    // is the same algorithm with other starting values and a shorter result.
    union {
        MD5_CTX Md5;
        SHA_CTX Sha1;
        SHA256_CTX Sha256;
        SHA512_CTX Sha512;
    } ctx_{};
};

// Builds the name OpenSSL fetches a cipher by: Aes, 256 and CBC give "AES-256-CBC", TripleDes, 192
// and CFB give "DES-EDE3-CFB8". CTS has no suffix here and raises; its decryptor makes its own
// name.
std::string CipherName(TCipherAlgorithm algorithm, int32_t bits, TCipherMode mode)
{
    const char* suffix = nullptr;
    switch (mode) {
    case TCipherMode::CBC: suffix = "CBC"; break;
    case TCipherMode::ECB: suffix = "ECB"; break;
    case TCipherMode::OFB: suffix = "OFB"; break;
    case TCipherMode::CFB: suffix = "CFB8"; break;
    default: RaiseZuraVezError(ZvErr::InternalError);
    }
    if (algorithm == TCipherAlgorithm::TripleDes) {
        if (bits != 192)
            RaiseZuraVezError(ZvErr::InternalError);
        return std::string("DES-EDE3-") + suffix;
    }
    if (bits != 128 && bits != 192 && bits != 256)
        RaiseZuraVezError(ZvErr::InternalError);
    return "AES-" + std::to_string(bits) + "-" + suffix;
}

class TOpenSslDecryptor final : public ICryptoTransform {
public:
    // The destructor doesn't run when a constructor throws, so each failing path frees both
    // handles before it raises.
    TOpenSslDecryptor(const std::string& name, TByteSpan key, TByteSpan iv, bool blockMode)
        : blockMode_(blockMode)
    {
        cipher_ = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
        ctx_ = EVP_CIPHER_CTX_new();
        if (!cipher_ || !ctx_) {
            Free();
            RaiseCryptoError();
        }
        // Only the start of the name is tested. OpenSSL itself reports a block size of 1 for the
        // OFB and CFB ciphers, so the real one is set here.
        blockSize_ = name.rfind("DES", 0) == 0 ? 8 : 16;
        // The initialisation below takes bare pointers and reads as many bytes as the cipher
        // wants, so the lengths must be compared first. ECB has a vector length of 0 and skips the
        // second test.
        if (key.size() != static_cast<size_t>(EVP_CIPHER_get_key_length(cipher_)) ||
            (EVP_CIPHER_get_iv_length(cipher_) > 0 && iv.size() != static_cast<size_t>(EVP_CIPHER_get_iv_length(cipher_)))) {
            Free();
            RaiseZuraVezError(ZvErr::InternalError);
        }
        // With padding on, OpenSSL would hold back the last block and look for padding bytes in
        // it. With padding off, each whole block comes out in the call that takes it in.
        if (EVP_DecryptInit_ex2(ctx_, cipher_, key.data(), iv.empty() ? nullptr : iv.data(), nullptr) != 1 ||
            EVP_CIPHER_CTX_set_padding(ctx_, 0) != 1) {
            Free();
            RaiseCryptoError();
        }
    }
    ~TOpenSslDecryptor() override { Free(); }
    TOpenSslDecryptor(const TOpenSslDecryptor&) = delete;
    TOpenSslDecryptor& operator=(const TOpenSslDecryptor&) = delete;

    int32_t BlockSize() const override { return blockSize_; }

    // Splits the data into whole blocks and a rest: 40 bytes of AES in CBC give 32 and 8. In OFB
    // and CFB whole equals count, so there is no rest to complete.
    size_t Decrypt(uint8_t* buffer, size_t count, bool final) override
    {
        const size_t bs = static_cast<size_t>(blockSize_);
        size_t whole = blockMode_ ? count / bs * bs : count;
        if (whole < count && !final)
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        Run(buffer, whole);
        if (whole < count) {
            // The last partial block, completed with zeros in a block of our own.
            uint8_t block[16] = {};
            std::memcpy(block, buffer + whole, count - whole);
            Run(block, bs);
            std::memcpy(buffer + whole, block, count - whole);
        }
        return count;
    }

private:
    // Input and output are the same memory, which EVP allows when both pointers are equal. Each
    // call gives out as many bytes as it takes, so data moves on by n.
    void Run(uint8_t* data, size_t count)
    {
        // EVP lengths are int: large buffers go in slices of whole blocks.
        constexpr size_t kSlice = 1 << 30;
        while (count > 0) {
            // 2^30 is a multiple of 8 and of 16, so a cut falls between blocks, and the context
            // carries the chaining across it.
            size_t n = std::min(count, kSlice);
            int out = 0;
            Check(EVP_DecryptUpdate(ctx_, data, &out, data, static_cast<int>(n)));
            data += n;
            count -= n;
        }
    }

    // Both OpenSSL functions accept null, so this also serves a half-built object; clearing the
    // pointers makes a second call harmless.
    void Free()
    {
        EVP_CIPHER_CTX_free(ctx_);
        EVP_CIPHER_free(cipher_);
        ctx_ = nullptr;
        cipher_ = nullptr;
    }

    EVP_CIPHER* cipher_ = nullptr;
    EVP_CIPHER_CTX* ctx_ = nullptr;
    int32_t blockSize_ = 16;
    // True for CBC and ECB, which take whole blocks only; false for OFB and CFB, which take any
    // length.
    bool blockMode_;
};

// Ciphertext stealing with the last two blocks always changing places (the
// Kerberos variant). Parts before the final one chain as in CBC; the final
// part, which must hold the last two blocks (or be a message of one block),
// is decrypted whole.
class TOpenSslCtsDecryptor final : public ICryptoTransform {
public:
    // cbc_ is built first and refuses a key or vector of the wrong length. Decrypt relies on that
    // when it later passes key_ and chain_ as bare pointers.
    TOpenSslCtsDecryptor(int32_t bits, TByteSpan key, TByteSpan iv)
        : cbc_(CipherName(TCipherAlgorithm::Aes, bits, TCipherMode::CBC), key, iv, true), key_(key.begin(), key.end()),
          chain_(iv.begin(), iv.end()), name_("AES-" + std::to_string(bits) + "-CBC-CTS")
    {
    }

    int32_t BlockSize() const override { return 16; }

    size_t Decrypt(uint8_t* buffer, size_t count, bool final) override
    {
        if (!final) {
            if (count % 16 != 0)
                RaiseXlsAdapterError(XlsErr::InvalidFile);
            // In CBC the last ciphertext block is the vector for what follows. It must be saved
            // before the call below overwrites it with plaintext.
            if (count > 0)
                chain_.assign(buffer + count - 16, buffer + count);
            return cbc_.Decrypt(buffer, count, false);
        }
        // The final part can't be sliced, so its whole length has to fit the int that EVP takes.
        if (count < 16 || count > static_cast<size_t>(std::numeric_limits<int>::max()))
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> cipher(EVP_CIPHER_fetch(nullptr, name_.c_str(), nullptr),
                                                                        &EVP_CIPHER_free);
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
        if (!cipher || !ctx)
            RaiseCryptoError();
        // "CS3" is OpenSSL's name for the variant that swaps the last two blocks even when the
        // length is a multiple of 16. The length 0 passed below makes OpenSSL measure the string
        // itself.
        char variant[] = "CS3";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_CIPHER_PARAM_CTS_MODE, variant, 0),
                                     OSSL_PARAM_construct_end()};
        Check(EVP_DecryptInit_ex2(ctx.get(), cipher.get(), key_.data(), chain_.data(), params));
        // The whole message in one call: the last two blocks depend on each other.
        TBytes plain(count);
        int out = 0;
        Check(EVP_DecryptUpdate(ctx.get(), plain.data(), &out, buffer, static_cast<int>(count)));
        // The buffer is overwritten only after the decryption has succeeded.
        std::memcpy(buffer, plain.data(), count);
        return count;
    }

private:
    TOpenSslDecryptor cbc_;
    TBytes key_;
    // The initial vector at first, then the last ciphertext block of the latest part that wasn't
    // final.
    TBytes chain_;
    std::string name_;
};

class TOpenSslAESEngine final : public TAESEngine {
public:
    std::shared_ptr<ICryptoTransform> CreateDecryptor(TByteSpan key, TByteSpan iv) override
    {
        if (Padding() != CipherPaddingZeros)
            RaiseZuraVezError(ZvErr::InternalError);
        // CTS is handled first because CipherName raises for it.
        if (Mode() == TCipherMode::CTS) {
            if (Algorithm() != TCipherAlgorithm::Aes)
                RaiseZuraVezError(ZvErr::InternalError);
            return std::make_shared<TOpenSslCtsDecryptor>(KeySize(), key, iv);
        }
        const std::string name = CipherName(Algorithm(), KeySize(), Mode());
        const bool blockMode = Mode() == TCipherMode::CBC || Mode() == TCipherMode::ECB;
        // ECB uses no vector, so one given by the caller is dropped; the other modes need exactly
        // one block.
        return std::make_shared<TOpenSslDecryptor>(name, key, Mode() == TCipherMode::ECB ? TByteSpan() : iv, blockMode);
    }
};

struct TFactorySlot {
    std::mutex Lock;
    std::unique_ptr<TEncryptionFactory> Factory = std::make_unique<TOpenSslEncryptionFactory>();
};

// A local static is built on the first call, and only once even with several threads, so code that
// runs during static initialisation finds the slot ready.
TFactorySlot& Slot()
{
    static TFactorySlot slot;
    return slot;
}

} // namespace

int32_t HashByteSize(THashKind kind)
{
    switch (kind) {
    case THashKind::Md5: return 16;
    case THashKind::Sha1: return 20;
    case THashKind::Sha256: return 32;
    case THashKind::Sha384: return 48;
    case THashKind::Sha512: return 64;
    }
    RaiseZuraVezError(ZvErr::InternalError);
}

TBytes THashAlgorithm::Finish()
{
    // HashSize counts bits: 256 gives 32 bytes.
    TBytes digest(static_cast<size_t>(HashSize() / 8));
    Finish(digest.data());
    return digest;
}

TBytes THashAlgorithm::ComputeHash(TByteSpan data)
{
    Restart();
    Update(data);
    return Finish();
}

// --- Crypto stream ---------------------------------------------------------------

TCryptoStream::TCryptoStream(TStream& inner, std::shared_ptr<ICryptoTransform> transform)
    : inner_(inner), transform_(std::move(transform)), size_(inner.Size())
{
}

// Called by Read once plain_ is used up, so replacing its content loses nothing. With 16-byte
// blocks, a first read of 65,530 bytes that doesn't reach the end decrypts 65,520 and leaves 10 in
// pending_, which then stand in front of the next chunk.
void TCryptoStream::Refill()
{
    // Whole blocks are decrypted as they arrive; the bytes up to the size
    // noted at creation are the final part.
    constexpr size_t kChunk = 64 * 1024;
    plain_.assign(pending_.begin(), pending_.end());
    pending_.clear();
    plainPos_ = 0;
    const size_t had = plain_.size();
    plain_.resize(had + kChunk);
    int64_t got = inner_.Read(plain_.data() + had, static_cast<int64_t>(kChunk));
    plain_.resize(had + static_cast<size_t>(std::max<int64_t>(got, 0)));
    // The end is told by the position, so the last bytes themselves go in with final set; a later
    // empty call would come too late for a partial block. A read that gives nothing ends the
    // stream as well.
    const bool final = got <= 0 || inner_.Position() >= size_;
    const size_t bs = static_cast<size_t>(transform_->BlockSize());
    size_t ready = final ? plain_.size() : plain_.size() / bs * bs;
    pending_.assign(plain_.begin() + static_cast<std::ptrdiff_t>(ready), plain_.end());
    plain_.resize(ready);
    if (ready > 0)
        transform_->Decrypt(plain_.data(), ready, final);
    finished_ = final;
}

// Alternates between copying from plain_ and refilling it. A refill that brings less than one
// block leaves plain_ empty and the loop simply refills again, so fewer than count bytes come back
// only at the end.
int64_t TCryptoStream::Read(void* buffer, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        if (plainPos_ == plain_.size()) {
            if (finished_)
                break;
            Refill();
            continue;
        }
        size_t n = std::min(plain_.size() - plainPos_, static_cast<size_t>(count - done));
        std::memcpy(out + done, plain_.data() + plainPos_, n);
        plainPos_ += n;
        done += static_cast<int64_t>(n);
    }
    position_ += done;
    return done;
}

int64_t TCryptoStream::Write(const void*, int64_t) { throw Exception(u"Unsupported operation."); }

int64_t TCryptoStream::Seek(int64_t offset, TSeekOrigin origin)
{
    if (offset == 0 && origin == TSeekOrigin::Current)
        return position_;
    throw Exception(u"Unsupported operation.");
}

// --- Factory -------------------------------------------------------------------

std::unique_ptr<TCryptoStream> TEncryptionFactory::CreateCryptoStream(TStream& inner,
                                                                     std::shared_ptr<ICryptoTransform> transform,
                                                                     int32_t mode)
{
    if (mode != 0 || !transform)
        RaiseZuraVezError(ZvErr::InternalError);
    return std::make_unique<TCryptoStream>(inner, std::move(transform));
}

// THashKind is a scoped enumeration, so a plain number picks this overload and can't pass for a
// kind.
std::unique_ptr<THashAlgorithm> TEncryptionFactory::CreateHash(int32_t bits)
{
    switch (bits) {
    case 160: return CreateHash(THashKind::Sha1);
    case 256: return CreateHash(THashKind::Sha256);
    case 384: return CreateHash(THashKind::Sha384);
    case 512: return CreateHash(THashKind::Sha512);
    default: RaiseZuraVezError(ZvErr::InternalError);
    }
}

TBytes TEncryptionFactory::Base64Decode(std::u16string_view text)
{
    TBytes out;
    if (!Base64ToBytes(text, out))
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    return out;
}

std::unique_ptr<TAESEngine> TOpenSslEncryptionFactory::CreateAESEngine() { return std::make_unique<TOpenSslAESEngine>(); }

std::unique_ptr<THashAlgorithm> TOpenSslEncryptionFactory::CreateHash(THashKind kind)
{
    return std::make_unique<TOpenSslHash>(kind);
}

// The lock covers the lookup, not the use of the factory. Installing another one frees this
// object, so the reference must not be kept across SetEncryptionFactory.
TEncryptionFactory& GetEncryptionFactory()
{
    TFactorySlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.Lock);
    if (!slot.Factory)
        throw Exception(u"No encryption factory is assigned. Without it, ZuraVez can't read encrypted files.");
    return *slot.Factory;
}

void SetEncryptionFactory(std::unique_ptr<TEncryptionFactory> factory)
{
    TFactorySlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.Lock);
    // The old factory is destroyed here while the lock is held, so its destructor must not call
    // back into the slot: the mutex isn't recursive.
    slot.Factory = std::move(factory);
}

} // namespace zv
