#pragma once
// Password-protected Open XML packages: a compound file whose
// "EncryptionInfo" stream describes the method (standard encryption: AES in
// ECB mode with SHA-1 keys; agile encryption: an XML description, AES or
// triple DES in CBC or CFB mode, SHA-1 to SHA-512) and whose
// "EncryptedPackage" stream holds the encrypted zip package in 4096-byte
// segments. The keys come from the password as the Office encryption
// standard prescribes; the package is handed out decrypted as a seekable
// stream.
#include <cstdint>
#include <memory>
#include <string>

#include "containers/crypto/EncryptionFactory.h"
#include "core/ByteArray.h"
#include "platform/Stream.h"

namespace zv {

class TEncryptionData;
class TOle2File;

// Spin counts above this are refused (the standard's maximum).
constexpr int64_t MaxSpinCount = 10000000;
constexpr int64_t PackageSegmentSize = 4096;

// Cipher and hash of one key.
struct TCipherSettings {
    TCipherAlgorithm Algorithm = TCipherAlgorithm::Aes;
    int32_t KeyBits = 128;
    int32_t BlockSize = 16;
    TCipherMode Mode = TCipherMode::ECB;
    THashKind Hash = THashKind::Sha1;
};

// A key derived from a password: the iterated password hash, then a key and
// an initialisation vector for a block key.
class TEncryptionKey {
public:
    TEncryptionKey(const TCipherSettings& settings, TBytes salt, int64_t spinCount);
    virtual ~TEncryptionKey() = default;

    const TCipherSettings& Settings() const { return settings_; }
    const TBytes& Salt() const { return salt_; }
    // Empty: XlsErr 52; more than 255 characters: XlsErr 53.
    void SetPassword(const std::u16string& password);
    // The key of a block key, from the password hash.
    virtual TBytes DeriveKey(TByteSpan blockKey) = 0;
    // A decryptor of this key's settings.
    std::shared_ptr<ICryptoTransform> CreateDecryptor(TByteSpan key, TByteSpan iv) const;

protected:
    // Cut to size, or padded with 0x36 bytes.
    static TBytes Fit(TBytes bytes, size_t size);

    TCipherSettings settings_;
    TBytes salt_;
    int64_t spinCount_;
    TBytes passwordHash_;
    std::unique_ptr<THashAlgorithm> hash_;
};

// Standard encryption: SHA-1, 50,000 iterations, the key made of two
// digests of the final hash XORed into 0x36 and 0x5C bytes.
class TStandardEncryptionKey : public TEncryptionKey {
public:
    TStandardEncryptionKey(const TCipherSettings& settings, TBytes salt);
    TBytes DeriveKey(TByteSpan blockKey) override;
};

// Agile encryption: the final hash cut (or padded) to the key size; the
// initialisation vector of a block key is the hash of salt and block key.
class TAgileEncryptionKey : public TEncryptionKey {
public:
    using TEncryptionKey::TEncryptionKey;
    TBytes DeriveKey(TByteSpan blockKey) override;
    // The salt itself without a block key.
    TBytes IVFromHash(TByteSpan blockKey);
};

// The method an "EncryptionInfo" stream describes.
class TPackageEncryption {
public:
    virtual ~TPackageEncryption() = default;
    // True when the password opens the package; the data key then stays
    // that password's. Empty: XlsErr 52; more than 255 characters: XlsErr 53.
    virtual bool CheckPassword(const std::u16string& password) = 0;
    // The decryptor of one 4096-byte segment of the package.
    virtual std::shared_ptr<ICryptoTransform> SegmentDecryptor(uint64_t segment) = 0;
};

// Reads an "EncryptionInfo" stream. A method or parameter not implemented:
// XlsErr 54; a standard header naming no AES algorithm: XlsErr 65; damage:
// XlsErr 4 (or the XML reader's "Invalid XML file.").
std::unique_ptr<TPackageEncryption> ReadEncryptionInfo(TByteSpan info);

// The decrypted package of a compound file holding "EncryptionInfo" and
// "EncryptedPackage", after the password order of the encryption data (none
// opens it: XlsErr 52). The stream reads the compound file, which must
// outlive it; it decrypts the segment under the read position on demand.
// A stored size beyond the encrypted data: XlsErr 4.
std::unique_ptr<TStream> OpenEncryptedPackage(TOle2File& file, TEncryptionData& data);

// The decrypted view of an "EncryptedPackage" stream (selected in file).
class TXlsxCryptoStreamReader : public TStream {
public:
    TXlsxCryptoStreamReader(TOle2File& file, std::unique_ptr<TPackageEncryption> encryption);

    int64_t Read(void* buffer, int64_t count) override;
    // Raises XlsErr 0: the package is never written.
    int64_t Write(const void* buffer, int64_t count) override;
    // Outside 0 .. Size(): the base exception with the texts of XlsErr 4
    // (before the start) or 13 (past the end).
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() const override { return size_; }

private:
    void LoadSegment(int64_t segment);

    TOle2File& file_;
    std::unique_ptr<TPackageEncryption> encryption_;
    int64_t size_ = 0;
    int64_t cipherSize_ = 0;
    int64_t position_ = 0;
    int64_t current_ = -1;
    TBytes segment_;
};

} // namespace zv
