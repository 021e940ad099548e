/*
 * Opens a password-encrypted package held in an OLE file and serves its plaintext as a seekable,
 * read-only stream. OpenEncryptedPackage parses the EncryptionInfo stream into a standard scheme
 * (AES in ECB) or an agile one (described in XML), has a password chosen through CheckPassword and
 * then builds the reader. That order matters, because SegmentDecryptor needs the key or decryptor
 * that a successful check leaves behind. Both schemes hash the salted password many times and mix
 * in a block key to derive a key. The reader decrypts one segment at a time and keeps the latest
 * one.
 */
#include "containers/crypto/PackageEncryption.h"

#include <algorithm>
#include <cstring>

#include "containers/Ole2File.h"
#include "containers/XmlReader.h"
#include "containers/crypto/EncryptionData.h"
#include "containers/crypto/LittleEndian.h"
#include "core/ByteReader.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {

// The standard scheme derives one key for the whole package, so its block number stays 0.
constexpr uint8_t kBlockZero[4] = {0, 0, 0, 0};
// These three go into DeriveKey after the password hash and give each encrypted value of the agile
// scheme a key of its own. A single changed byte would give another key, and the right password
// would fail.
constexpr uint8_t kVerifierHashInputBlock[8] = {0xFE, 0xA7, 0xD2, 0x76, 0x3B, 0x4B, 0x9E, 0x79};
constexpr uint8_t kVerifierHashValueBlock[8] = {0xD7, 0xAA, 0x0F, 0x6D, 0x30, 0x61, 0x34, 0x4E};
constexpr uint8_t kKeyValueBlock[8] = {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6};

constexpr char16_t kPasswordEncryptorNs[] = u"http://schemas.microsoft.com/office/2006/keyEncryptor/password";

[[noreturn]] void Unsupported() { RaiseXlsAdapterError(XlsErr::UnsupportedEncryption); }

TBytes Concat(TByteSpan a, TByteSpan b)
{
    TBytes out(a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The first count bytes of a value decrypted whole.
TBytes DecryptValue(ICryptoTransform& transform, const TBytes& value, size_t count)
{
    // Works on a copy, because the encrypted value is needed again when another password is tried.
    TBytes plain = value;
    transform.Decrypt(plain.data(), plain.size(), true);
    // Without the min, resize would lengthen a short value with zeros.
    plain.resize(std::min(count, plain.size()));
    return plain;
}

// --- Standard encryption ----------------------------------------------------------

class TStandardPackageEncryption final : public TPackageEncryption {
public:
    TStandardPackageEncryption(const TCipherSettings& settings, TBytes salt, TBytes verifier, TBytes verifierHash)
        : key_(settings, std::move(salt)), verifier_(std::move(verifier)), verifierHash_(std::move(verifierHash)),
          sha1_(GetEncryptionFactory().CreateHash(THashKind::Sha1))
    {
    }

    // Decrypts the verifier and its hash with the key derived from the password. The password is
    // right when hashing the decrypted verifier gives the decrypted hash.
    bool CheckPassword(const std::u16string& password) override
    {
        key_.SetPassword(password);
        const TBytes key = key_.DeriveKey(kBlockZero);
        std::shared_ptr<ICryptoTransform> transform = key_.CreateDecryptor(key, {});
        const TBytes verifier = DecryptValue(*transform, verifier_, verifier_.size());
        // The encrypted hash takes 32 bytes, two AES blocks, but a SHA-1 digest has 20; the other
        // 12 are dropped before comparing.
        const TBytes hash = DecryptValue(*transform, verifierHash_, 20);
        if (sha1_->ComputeHash(verifier) != hash)
            return false;
        // ECB carries no state from block to block: one decryptor serves every segment.
        decryptor_ = transform;
        return true;
    }

    std::shared_ptr<ICryptoTransform> SegmentDecryptor(uint64_t) override
    {
        // Empty until a password has passed, so arriving here without one is an error of the
        // calling code, not of the file.
        if (!decryptor_)
            RaiseZuraVezError(ZvErr::InternalError);
        return decryptor_;
    }

private:
    TStandardEncryptionKey key_;
    TBytes verifier_;
    TBytes verifierHash_;
    std::unique_ptr<THashAlgorithm> sha1_;
    std::shared_ptr<ICryptoTransform> decryptor_;
};

// Reads fields at fixed offsets: version and flags in the first 8 bytes, the header's size at 8,
// the header from 12 and the verifier part behind it. A header of 140 bytes puts that part at v =
// 152, with the salt from 156, the verifier from 172 and its hash from 192.
std::unique_ptr<TPackageEncryption> ReadStandard(TByteReader& r, uint32_t flags)
{
    if (flags == kEncryptionFlagExternal)
        Unsupported();
    const size_t headerSize = r.U32At(8);
    // Offsets within the header count from 12: flags at 0, the cipher's number at 8, the key
    // length at 16.
    const uint32_t algorithm = r.U32At(12 + 8);
    const uint32_t keyBits = r.U32At(12 + 16);
    TCipherSettings settings;
    settings.Mode = TCipherMode::ECB;
    switch (algorithm) {
    case 0x660E: settings.KeyBits = 128; break;
    case 0x660F: settings.KeyBits = 192; break;
    case 0x6610: settings.KeyBits = 256; break;
    case 0:
        // Determined by the flags: AES-128 when they say AES.
        if ((r.U32At(12) & kEncryptionFlagAes) == 0)
            RaiseXlsAdapterError(XlsErr::UnsupportedFormat);
        settings.KeyBits = 128;
        break;
    default:
        RaiseXlsAdapterError(XlsErr::UnsupportedFormat);
    }
    // A key length of 0 leaves the one the cipher's number implies; any other has to agree with
    // it, so 0x6610 with 128 bits is refused.
    if (keyBits != 0 && static_cast<int32_t>(keyBits) != settings.KeyBits)
        Unsupported();
    const size_t v = 12 + headerSize;
    // The salt must have 16 bytes and the hash 20, as the offsets used below hold only for these
    // sizes.
    if (r.U32At(v) != 16 || r.U32At(v + 36) != 20)
        Unsupported();
    (void)r.U8At(v + 71);  // the whole verifier is there
    // The copies below go by iterator, with no bounds check of their own. The read of byte v + 71,
    // the last one they use, therefore has to stay in front of them.
    TByteSpan data = r.Data();
    return std::make_unique<TStandardPackageEncryption>(settings, TBytes(data.begin() + v + 4, data.begin() + v + 20),
                                                        TBytes(data.begin() + v + 20, data.begin() + v + 36),
                                                        TBytes(data.begin() + v + 40, data.begin() + v + 72));
}

// --- Agile encryption ---------------------------------------------------------------

struct TAgileKeyInfo {
    TCipherSettings Settings;
    size_t SaltSize = 0;
    TBytes Salt;
};

// Takes plain decimal digits only: no sign, no blanks. Twelve digits stay far below the limit of
// int64_t, so the sum can't overflow.
bool ParseInt(std::u16string_view text, int64_t& value)
{
    if (text.empty() || text.size() > 12)
        return false;
    value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

int64_t IntAttribute(TXmlReader& xml, std::u16string_view name)
{
    int64_t value = 0;
    if (!ParseInt(xml.GetAttribute(name), value))
        Unsupported();
    return value;
}

// Text that is no Base64 already raises in the decoder; an empty result is refused here, so
// callers get at least one byte.
TBytes Base64Attribute(TXmlReader& xml, std::u16string_view name)
{
    TBytes bytes = GetEncryptionFactory().Base64Decode(xml.GetAttribute(name));
    if (bytes.empty())
        Unsupported();
    return bytes;
}

// Besides AES with SHA-1, SHA-256 and SHA-512, packages hashed with SHA-384
// or encrypted with 3DES open: such files exist and other readers open
// them. MD5, DES and RC2 stay refused.
TAgileKeyInfo ReadKeyAttributes(TXmlReader& xml)
{
    TAgileKeyInfo info;
    TCipherSettings& s = info.Settings;
    const std::u16string_view cipher = xml.GetAttribute(u"cipherAlgorithm");
    const int64_t keyBits = IntAttribute(xml, u"keyBits");
    const int64_t blockSize = IntAttribute(xml, u"blockSize");
    // Cipher, block size and key length are accepted only as a matching set, because later code
    // takes the vector's length from the block size and the key's from the key length.
    if (cipher == u"AES" && blockSize == 16 && (keyBits == 128 || keyBits == 192 || keyBits == 256))
        s.Algorithm = TCipherAlgorithm::Aes;
    else if (cipher == u"3DES" && blockSize == 8 && keyBits == 192)
        s.Algorithm = TCipherAlgorithm::TripleDes;
    else
        Unsupported();
    s.KeyBits = static_cast<int32_t>(keyBits);
    s.BlockSize = static_cast<int32_t>(blockSize);
    const std::u16string_view chaining = xml.GetAttribute(u"cipherChaining");
    if (chaining == u"ChainingModeCBC")
        s.Mode = TCipherMode::CBC;
    else if (chaining == u"ChainingModeCFB")
        s.Mode = TCipherMode::CFB;
    else
        Unsupported();
    const std::u16string_view hash = xml.GetAttribute(u"hashAlgorithm");
    if (hash == u"SHA1" || hash == u"SHA-1")
        s.Hash = THashKind::Sha1;
    else if (hash == u"SHA256" || hash == u"SHA-256")
        s.Hash = THashKind::Sha256;
    else if (hash == u"SHA384" || hash == u"SHA-384")
        s.Hash = THashKind::Sha384;
    else if (hash == u"SHA512" || hash == u"SHA-512")
        s.Hash = THashKind::Sha512;
    else
        Unsupported();
    // The attribute may be absent; when present it counts bytes, so SHA-512 needs 64.
    if (xml.HasAttribute(u"hashSize") && IntAttribute(xml, u"hashSize") != HashByteSize(s.Hash))
        Unsupported();
    const int64_t saltSize = IntAttribute(xml, u"saltSize");
    info.Salt = Base64Attribute(xml, u"saltValue");
    // The declared size must match the decoded bytes: a size of 16 goes with 24 Base64 characters.
    if (saltSize != static_cast<int64_t>(info.Salt.size()))
        Unsupported();
    info.SaltSize = static_cast<size_t>(saltSize);
    return info;
}

class TAgilePackageEncryption final : public TPackageEncryption {
public:
    // The data key gets a spin count of 0 because it is never derived from a password: only its
    // settings, its decryptor and its vectors are used.
    TAgilePackageEncryption(TAgileKeyInfo data, TAgileKeyInfo password, int64_t spinCount, TBytes hashInput,
                            TBytes hashValue, TBytes keyValue)
        : dataKey_(data.Settings, data.Salt, 0), passwordKey_(password.Settings, password.Salt, spinCount),
          passwordSaltSize_(password.SaltSize), hashInput_(std::move(hashInput)), hashValue_(std::move(hashValue)),
          keyValue_(std::move(keyValue)), passwordHash_(GetEncryptionFactory().CreateHash(password.Settings.Hash))
    {
        // Each value must hold at least the bytes that CheckPassword keeps of it, for example 64
        // for a SHA-512 hash or 32 for an AES-256 key. DecryptValue then gives full lengths, and
        // secretKey_ fits the cipher.
        const size_t hashBytes = static_cast<size_t>(HashByteSize(password.Settings.Hash));
        if (hashInput_.size() < passwordSaltSize_ || hashValue_.size() < hashBytes ||
            keyValue_.size() < static_cast<size_t>(data.Settings.KeyBits / 8))
            RaiseXlsAdapterError(XlsErr::InvalidFile);
    }

    // Decrypts a random-looking input and a stored hash under two derived keys and compares the
    // input's digest with that hash. Only on a match is the package's own key decrypted, with a
    // third derived key; the password protects that key but doesn't produce it.
    bool CheckPassword(const std::u16string& password) override
    {
        passwordKey_.SetPassword(password);
        // With an empty block key the vector is the salt itself, cut or filled to one block, and
        // it serves all three values.
        const TBytes iv = passwordKey_.IVFromHash({});
        const TBytes input = DecryptValue(*passwordKey_.CreateDecryptor(passwordKey_.DeriveKey(kVerifierHashInputBlock), iv),
                                          hashInput_, passwordSaltSize_);
        const TBytes expected = passwordHash_->ComputeHash(input);
        // Cut to the digest's length, since the encrypted value is filled up to whole blocks: 20
        // bytes of SHA-1 take 32 under AES.
        const TBytes stored = DecryptValue(*passwordKey_.CreateDecryptor(passwordKey_.DeriveKey(kVerifierHashValueBlock), iv),
                                           hashValue_, expected.size());
        if (stored != expected)
            return false;
        // The length comes from the data key's settings, which may differ from those of the
        // password's encryptor.
        secretKey_ = DecryptValue(*passwordKey_.CreateDecryptor(passwordKey_.DeriveKey(kKeyValueBlock), iv), keyValue_,
                                  static_cast<size_t>(dataKey_.Settings().KeyBits / 8));
        return true;
    }

    // Each segment has its own vector, made from the salt and the segment's number as four bytes,
    // low byte first. Segments can therefore be decrypted in any order, each by a fresh transform.
    std::shared_ptr<ICryptoTransform> SegmentDecryptor(uint64_t segment) override
    {
        if (secretKey_.empty() || segment > UINT32_MAX)
            RaiseZuraVezError(ZvErr::InternalError);
        uint8_t block[4];
        StoreLE32(block, static_cast<uint32_t>(segment));
        return dataKey_.CreateDecryptor(secretKey_, dataKey_.IVFromHash(block));
    }

private:
    TAgileEncryptionKey dataKey_;
    TAgileEncryptionKey passwordKey_;
    size_t passwordSaltSize_;
    TBytes hashInput_;
    TBytes hashValue_;
    TBytes keyValue_;
    std::unique_ptr<THashAlgorithm> passwordHash_;
    TBytes secretKey_;
};

// Takes the first keyData and the first password encryptedKey, in whichever order they come, and
// passes over other elements. Names are compared without their prefix, so encryptedKey also needs
// the namespace test to tell it from other encryptors' keys.
std::unique_ptr<TPackageEncryption> ReadAgile(TByteSpan xmlBytes)
{
    TMemoryStream stream(TBytes(xmlBytes.begin(), xmlBytes.end()));
    TXmlReader xml(stream);
    bool haveData = false, havePassword = false;
    TAgileKeyInfo data, password;
    int64_t spinCount = 0;
    TBytes hashInput, hashValue, keyValue;
    while (xml.NextTag()) {
        if (xml.IsEndTag())
            continue;
        const std::u16string_view name = xml.LocalName();
        if (name == u"keyData" && !haveData) {
            data = ReadKeyAttributes(xml);
            haveData = true;
        } else if (name == u"encryptedKey" && !havePassword && xml.NamespaceURI() == kPasswordEncryptorNs) {
            // The password's encryptor, wherever it stands among the encryptors.
            password = ReadKeyAttributes(xml);
            spinCount = IntAttribute(xml, u"spinCount");
            // Every unit costs one digest for each password tried, and the attribute may have up
            // to twelve digits, so the count is bounded before any hashing starts.
            if (spinCount > MaxSpinCount)
                Unsupported();
            hashInput = Base64Attribute(xml, u"encryptedVerifierHashInput");
            hashValue = Base64Attribute(xml, u"encryptedVerifierHashValue");
            keyValue = Base64Attribute(xml, u"encryptedKeyValue");
            havePassword = true;
        }
    }
    if (!haveData || !havePassword)
        Unsupported();
    return std::make_unique<TAgilePackageEncryption>(std::move(data), std::move(password), spinCount,
                                                     std::move(hashInput), std::move(hashValue), std::move(keyValue));
}

} // namespace

// --- Keys --------------------------------------------------------------------------

TEncryptionKey::TEncryptionKey(const TCipherSettings& settings, TBytes salt, int64_t spinCount)
    : settings_(settings), salt_(std::move(salt)), spinCount_(spinCount),
      hash_(GetEncryptionFactory().CreateHash(settings.Hash))
{
}

// Sets passwordHash_, which both DeriveKey versions start from, so it has to run before them. The
// limit of 255 counts UTF-16 units, not characters.
void TEncryptionKey::SetPassword(const std::u16string& password)
{
    if (password.empty())
        RaiseXlsAdapterError(XlsErr::InvalidPassword);
    if (password.size() > 255)
        RaiseXlsAdapterError(XlsErr::PasswordTooLong);
    TBytes bytes;
    bytes.reserve(password.size() * 2);
    // Writes each unit low byte first whatever the machine's byte order: "A" gives 0x41, 0x00.
    for (char16_t c : password) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    const size_t n = static_cast<size_t>(hash_->HashSize() / 8);
    // Four bytes for the counter stand in front of the digest, 24 in all for SHA-1. Each round
    // hashes this one buffer and Finish writes the new digest back behind the counter, so nothing
    // is copied or allocated in the loop.
    TBytes h(4 + n);
    hash_->Update(salt_);
    hash_->Update(bytes);
    hash_->Finish(h.data() + 4);
    // H := hash(LE32(i) + H), i from 0 up to the spin count.
    for (int64_t i = 0; i < spinCount_; ++i) {
        StoreLE32(h.data(), static_cast<uint32_t>(i));
        hash_->Update(h.data(), h.size());
        hash_->Finish(h.data() + 4);
    }
    // Only the digest is kept, without the counter. With a spin count of 0 it is simply the hash
    // of salt and password.
    passwordHash_.assign(h.begin() + 4, h.end());
}

// Padding is left at the engine's default, zeros, which is the only setting the OpenSSL engine
// accepts.
std::shared_ptr<ICryptoTransform> TEncryptionKey::CreateDecryptor(TByteSpan key, TByteSpan iv) const
{
    std::unique_ptr<TAESEngine> engine = GetEncryptionFactory().CreateAESEngine();
    engine->SetAlgorithm(settings_.Algorithm);
    engine->SetKeySize(settings_.KeyBits);
    engine->SetMode(settings_.Mode);
    return engine->CreateDecryptor(key, iv);
}

// Cuts a long value and fills a short one with 0x36: for a 32-byte key, a SHA-1 digest gets 12
// such bytes, while a SHA-512 digest loses its second half. The parameter is a copy, so fitting
// salt_ leaves the member unchanged.
TBytes TEncryptionKey::Fit(TBytes bytes, size_t size)
{
    bytes.resize(size, 0x36);
    return bytes;
}

// The spin count is fixed for this scheme, where the agile one reads it from the XML.
TStandardEncryptionKey::TStandardEncryptionKey(const TCipherSettings& settings, TBytes salt)
    : TEncryptionKey(settings, std::move(salt), 50000)
{
}

// Hashes the password hash with the block key, XORs the result into two 64-byte buffers and joins
// the digests of both. With SHA-1 that gives 40 bytes, cut to the key's length: AES-128 needs only
// the first digest, AES-192 and AES-256 reach into the second.
TBytes TStandardEncryptionKey::DeriveKey(TByteSpan blockKey)
{
    hash_->Update(passwordHash_);
    hash_->Update(blockKey);
    const TBytes final = hash_->Finish();
    TBytes x;
    for (uint8_t fill : {uint8_t{0x36}, uint8_t{0x5C}}) {
        uint8_t buffer[64];
        std::memset(buffer, fill, sizeof buffer);
        // Bytes of the buffer beyond the digest keep the fill value.
        for (size_t i = 0; i < final.size() && i < sizeof buffer; ++i)
            buffer[i] ^= final[i];
        hash_->Update(buffer, sizeof buffer);
        const TBytes part = hash_->Finish();
        x.insert(x.end(), part.begin(), part.end());
    }
    x.resize(static_cast<size_t>(settings_.KeyBits / 8));
    return x;
}

TBytes TAgileEncryptionKey::DeriveKey(TByteSpan blockKey)
{
    hash_->Update(passwordHash_);
    hash_->Update(blockKey);
    return Fit(hash_->Finish(), static_cast<size_t>(settings_.KeyBits / 8));
}

// The result has one cipher block: 16 bytes for AES, 8 for triple DES, cut from the salt or from
// the digest of salt and block key.
TBytes TAgileEncryptionKey::IVFromHash(TByteSpan blockKey)
{
    const size_t size = static_cast<size_t>(settings_.BlockSize);
    if (blockKey.empty())
        return Fit(salt_, size);
    return Fit(hash_->ComputeHash(Concat(salt_, blockKey)), size);
}

// --- EncryptionInfo ----------------------------------------------------------------

std::unique_ptr<TPackageEncryption> ReadEncryptionInfo(TByteSpan info)
{
    TByteReader r(info, TByteReader::FileError);
    const uint16_t major = r.U16At(0);
    const uint16_t minor = r.U16At(2);
    const uint32_t flags = r.U32At(4);
    // The version pair picks the scheme: minor 2 with major 2 to 4 is standard, 4.4 is agile, and
    // anything else is refused.
    if (minor == 2 && major >= 2 && major <= 4)
        return ReadStandard(r, flags);
    if (major == 4 && minor == 4) {
        if (flags != 0x40)
            Unsupported();
        // The XML starts behind the version and flags, 2 + 2 + 4 bytes, which the reads above have
        // already covered.
        return ReadAgile(info.subspan(8));
    }
    Unsupported();
}

// --- The package stream -------------------------------------------------------------

std::unique_ptr<TStream> OpenEncryptedPackage(TOle2File& file, TEncryptionData& data)
{
    TBytes info;
    if (!file.TryReadStream(u"EncryptionInfo", info))
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    std::unique_ptr<TPackageEncryption> encryption = ReadEncryptionInfo(info);
    // The check runs on the same object that goes to the reader, so the key found by the accepted
    // password is in place when the first segment is asked for.
    data.ChoosePackagePassword([&](const std::u16string& password) { return encryption->CheckPassword(password); });
    // The reader's constructor measures and reads the selected stream, so the selection has to
    // come first.
    file.SelectStream(u"EncryptedPackage");
    return std::make_unique<TXlsxCryptoStreamReader>(file, std::move(encryption));
}

TXlsxCryptoStreamReader::TXlsxCryptoStreamReader(TOle2File& file, std::unique_ptr<TPackageEncryption> encryption)
    : file_(file), encryption_(std::move(encryption))
{
    const int64_t streamSize = file_.GetSize();
    if (streamSize < 8)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    uint8_t head[8];
    file_.SetPosition(0);
    file_.Read(head, 8);
    // Only the low half of the size counts: some writers leave the upper
    // four bytes unset.
    const uint64_t size = TByteReader::Load32(head);
    // The first 8 bytes hold the plaintext's size, the rest is ciphertext. A stream of 5,016 bytes
    // with a size of 5,000 has 5,008 encrypted bytes; the last 8 are decrypted but never handed
    // out.
    cipherSize_ = streamSize - 8;
    // The plaintext never reaches past the encrypted bytes.
    if (size > static_cast<uint64_t>(cipherSize_))
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    size_ = static_cast<int64_t>(size);
}

void TXlsxCryptoStreamReader::LoadSegment(int64_t segment)
{
    if (segment == current_)
        return;
    // Marks the buffer as holding no segment until the new one is complete. If reading or
    // decrypting raises, the next call loads again instead of taking half-done bytes for
    // plaintext.
    current_ = -1;
    const int64_t start = segment * PackageSegmentSize;
    // The last segment is shorter when the ciphertext doesn't fill it.
    const size_t bytes = static_cast<size_t>(std::min(PackageSegmentSize, cipherSize_ - start));
    segment_.resize(bytes);
    file_.SetPosition(8 + start);
    file_.Read(segment_.data(), static_cast<int64_t>(bytes));
    // Every segment is encrypted by itself, so each one is decrypted as a final part, which also
    // lets the last end in a partial block.
    encryption_->SegmentDecryptor(static_cast<uint64_t>(segment))->Decrypt(segment_.data(), bytes, true);
    current_ = segment;
}

int64_t TXlsxCryptoStreamReader::Read(void* buffer, int64_t count)
{
    if (!buffer || count <= 0 || position_ >= size_)
        return 0;
    // Limited to the plaintext left. As size_ never exceeds cipherSize_, each position asked for
    // below lies inside a loaded segment, n is at least 1 and the loop ends.
    count = std::min(count, size_ - position_);
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const int64_t at = position_ + done;
        LoadSegment(at / PackageSegmentSize);
        const size_t offset = static_cast<size_t>(at % PackageSegmentSize);
        const size_t n = std::min(segment_.size() - offset, static_cast<size_t>(count - done));
        std::memcpy(out + done, segment_.data() + offset, n);
        done += static_cast<int64_t>(n);
    }
    position_ += done;
    return done;
}

int64_t TXlsxCryptoStreamReader::Write(const void*, int64_t) { RaiseXlsAdapterError(XlsErr::InternalError); }

int64_t TXlsxCryptoStreamReader::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == TSeekOrigin::Begin ? 0 : origin == TSeekOrigin::Current ? position_ : size_;
    // Tests the offset before it is added to the base, so the sum can't overflow.
    if (offset > size_ || offset < -size_ - 1)
        RaiseXlsAdapterError(offset < 0 ? XlsErr::InvalidFile : XlsErr::EndOfStream, {offset});
    const int64_t target = base + offset;
    if (target < 0)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    // The error carries how far the target lies past the end: with size 100 and position 90,
    // moving on by 20 reports 10. Standing exactly at the end is allowed, and Read then gives 0.
    if (target > size_)
        RaiseXlsAdapterError(XlsErr::EndOfStream, {target - size_});
    position_ = target;
    return position_;
}

} // namespace zv
