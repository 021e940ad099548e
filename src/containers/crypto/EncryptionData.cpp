/*
 * Builds the decryption engine that a FILEPASS record describes and settles which password opens
 * the file. The encryption type and version pick XOR, standard RC4 or CryptoAPI RC4, and both RC4
 * builders confirm the body is long enough before cutting salt, verifier and hash out of it.
 * OpenFilePass then tries passwords on that engine, while ChoosePackagePassword does so for a
 * package through a callback.
 */
#include "containers/crypto/EncryptionData.h"

#include "containers/crypto/Rc4Encryption.h"
#include "containers/crypto/XorEncryption.h"
#include "core/ByteReader.h"
#include "core/ZuraVezException.h"

namespace zv {

const std::u16string DefaultEncryptionPassword = u"VelvetSweatshop";

namespace {

// FILEPASS: the encryption type, then the XOR words or the RC4 version.
constexpr size_t kEncryptionType = 0;
constexpr size_t kXorKey = 2;
constexpr size_t kXorVerifier = 4;
// Shares its offset with kXorKey: the encryption type decides how the word is read.
constexpr size_t kRc4MajorVersion = 2;

// Standard RC4: salt, verifier and verifier hash, 16 bytes each.
constexpr size_t kRc4Salt = 6;
constexpr size_t kRc4Verifier = 22;
constexpr size_t kRc4VerifierHash = 38;
constexpr size_t kRc4FieldSize = 16;

// RC4 CryptoAPI: the encryption header, whose size says where the verifier
// starts; the verifier's fields count from there.
constexpr size_t kHeaderSize = 10;
constexpr size_t kHeader = 14;
constexpr size_t kHeaderFlags = 14;
constexpr size_t kHeaderAlgorithm = 22;
constexpr size_t kHeaderHash = 26;
constexpr size_t kHeaderKeyBits = 30;
constexpr size_t kSaltSize = 0;
constexpr size_t kSalt = 4;
constexpr size_t kVerifier = 20;
constexpr size_t kVerifierHashSize = 36;
constexpr size_t kVerifierHash = 40;
constexpr uint32_t kCryptoSaltSize = 16;
constexpr uint32_t kSha1Size = 20;

constexpr uint32_t kAlgRc4 = 0x6801;
constexpr uint32_t kAlgSha1 = 0x8004;

std::unique_ptr<TEncryptionEngine> CreateStandardRc4(TByteSpan body)
{
    // The hash ends at 38 + 16 = 54, so reading byte 53 makes a shorter body raise before any
    // subspan is cut.
    TByteReader r(body);
    (void)r.U8At(kRc4VerifierHash + kRc4FieldSize - 1);  // the whole body is there
    return std::make_unique<TStandardEncryption>(body.subspan(kRc4Salt, kRc4FieldSize),
                                                 body.subspan(kRc4Verifier, kRc4FieldSize),
                                                 body.subspan(kRc4VerifierHash, kRc4FieldSize));
}

std::unique_ptr<TEncryptionEngine> CreateCryptoApiRc4(TByteSpan body)
{
    TByteReader r(body);
    // Flags 0x04 pass the test below, while 0x24, with AES set as well, is refused.
    const uint32_t flags = r.U32At(kHeaderFlags) & 0xFFFF;
    const uint32_t algorithm = r.U32At(kHeaderAlgorithm);
    const uint32_t hash = r.U32At(kHeaderHash);
    // AlgID and AlgIDHash 0 mean RC4 and SHA-1 when the flags say CryptoAPI.
    if ((flags & (kEncryptionFlagCryptoApi | kEncryptionFlagExternal | kEncryptionFlagAes)) != kEncryptionFlagCryptoApi ||
        (algorithm != kAlgRc4 && algorithm != 0) || (hash != kAlgSha1 && hash != 0))
        RaiseXlsAdapterError(XlsErr::UnsupportedEncryption);
    const int32_t keyBits = static_cast<int32_t>(r.U32At(kHeaderKeyBits) & 0xFFFF);
    // A header size of 126 puts the verifier at 140, its salt at 144 and the end of its hash at
    // 200. The 16-bit mask keeps the sum from wrapping, so an oversized value fails in the
    // reader's bounds check.
    const size_t verifier = kHeader + (r.U32At(kHeaderSize) & 0xFFFF);
    // The subspans below have fixed lengths, so other declared sizes are refused.
    if (r.U32At(verifier + kSaltSize) != kCryptoSaltSize || r.U32At(verifier + kVerifierHashSize) != kSha1Size)
        RaiseXlsAdapterError(XlsErr::UnsupportedEncryption);
    (void)r.U8At(verifier + kVerifierHash + kSha1Size - 1);  // the whole verifier is there
    return std::make_unique<TStrongEncryption>(keyBits, body.subspan(verifier + kSalt, kCryptoSaltSize),
                                               body.subspan(verifier + kVerifier, kRc4FieldSize),
                                               body.subspan(verifier + kVerifierHash, kSha1Size));
}

// The check of one password; a password too long for the method counts as
// not opening the file, and is remembered.
bool TryPassword(TEncryptionEngine& engine, const std::u16string& password, bool& tooLong)
{
    try {
        return engine.CheckPassword(password);
    } catch (const EZuraVezXlsAdapterException& e) {
        // Other error codes are not about the password's length and go on to the caller.
        if (e.ErrorCode() != XlsErr::PasswordTooLong)
            throw;
        tooLong = true;
        return false;
    }
}

} // namespace

std::unique_ptr<TEncryptionEngine> CreateFilePassEngine(TByteSpan body)
{
    TByteReader r(body);
    if (r.U16At(kEncryptionType) == 0)
        return std::make_unique<TXorEncryption>(r.U16At(kXorKey), r.U16At(kXorVerifier));
    if (r.U16At(kRc4MajorVersion) == 1)
        return CreateStandardRc4(body);
    // Takes any remaining version; the builder itself refuses flags and algorithms it does not
    // support.
    return CreateCryptoApiRc4(body);
}

TEncryptionData::TEncryptionData(TProtection* protection)
    : Protection(protection), Password(protection ? protection->OpenPassword : std::u16string())
{
}

bool TEncryptionData::HasPasswordEvent() const { return Protection && Protection->OnPassword; }

void TEncryptionData::DoPassword(TOnPasswordEventArgs& args)
{
    if (HasPasswordEvent())
        Protection->OnPassword(args);
}

void TEncryptionData::OpenFilePass(TByteSpan filePassBody)
{
    // Dropped first, so a body that cannot be parsed leaves no engine from an earlier record
    // behind.
    Engine.reset();
    std::unique_ptr<TEncryptionEngine> engine = CreateFilePassEngine(filePassBody);
    bool tooLong = false;
    bool opened = TryPassword(*engine, Password, tooLong);
    if (!opened && HasPasswordEvent()) {
        TOnPasswordEventArgs args(GetProtectionOption());
        DoPassword(args);
        // Replaces the earlier password even when the answer is empty, in which case the next try
        // stands for the default password.
        Password = args.Password;
        opened = TryPassword(*engine, Password, tooLong);
    }
    // With an empty Password the default has already been tried above.
    if (!opened && !Password.empty()) {
        // A password given for the run does not hide a file that needs none.
        opened = engine->CheckPassword(std::u16string());
        if (opened)
            Password.clear();
    }
    // Stored even when no password opened the file, just before the raise. tooLong stays set if
    // either earlier try was too long.
    Engine = std::move(engine);
    if (!opened)
        RaiseXlsAdapterError(tooLong ? XlsErr::PasswordTooLong : XlsErr::InvalidPassword);
}

void TEncryptionData::ChoosePackagePassword(const std::function<bool(const std::u16string&)>& check)
{
    // Password keeps its old value when the default opens the package.
    if (check(DefaultEncryptionPassword))
        return;
    if (HasPasswordEvent()) {
        TOnPasswordEventArgs args(GetProtectionOption());
        DoPassword(args);
        // The handler's answer overwrites the settings' password before that was checked; an empty
        // result raises without calling check.
        Password = args.Password;
    }
    if (Password.empty() || !check(Password))
        RaiseXlsAdapterError(XlsErr::InvalidPassword);
}

} // namespace zv
