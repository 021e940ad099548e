#include "containers/crypto/EncryptionData.h"

#include "containers/crypto/Rc4Encryption.h"
#include "containers/crypto/XorEncryption.h"
#include "core/ByteReader.h"
#include "core/ZuraVezException.h"

namespace zv {

const std::u16string DefaultEncryptionPassword = u"VelvetSweatshop";

namespace {

// CryptoAPI header flags: CryptoAPI, external, AES.
constexpr uint32_t kFlagCryptoApi = 0x04;
constexpr uint32_t kFlagExternal = 0x10;
constexpr uint32_t kFlagAes = 0x20;
constexpr uint32_t kAlgRc4 = 0x6801;
constexpr uint32_t kAlgSha1 = 0x8004;

// The check of one password; a password too long for the method counts as
// not opening the file, and is remembered.
bool TryPassword(TEncryptionEngine& engine, const std::u16string& password, bool& tooLong)
{
    try {
        return engine.CheckPassword(password);
    } catch (const EZuraVezXlsAdapterException& e) {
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
    if (r.U16At(0) == 0)
        return std::make_unique<TXorEncryption>(r.U16At(2), r.U16At(4));
    if (r.U16At(2) == 1) {
        (void)r.U8At(53);  // the whole body is there
        return std::make_unique<TStandardEncryption>(body.subspan(6, 16), body.subspan(22, 16), body.subspan(38, 16));
    }

    const uint32_t flags = r.U32At(14) & 0xFFFF;
    const uint32_t algorithm = r.U32At(22);
    const uint32_t hash = r.U32At(26);
    // AlgID and AlgIDHash 0 mean RC4 and SHA-1 when the flags say CryptoAPI.
    if ((flags & (kFlagCryptoApi | kFlagExternal | kFlagAes)) != kFlagCryptoApi ||
        (algorithm != kAlgRc4 && algorithm != 0) || (hash != kAlgSha1 && hash != 0))
        RaiseXlsAdapterError(XlsErr::UnsupportedEncryption);
    const int32_t keyBits = static_cast<int32_t>(r.U32At(30) & 0xFFFF);
    const size_t h = r.U32At(10) & 0xFFFF;
    if (r.U32At(14 + h) != 16 || r.U32At(50 + h) != 20)
        RaiseXlsAdapterError(XlsErr::UnsupportedEncryption);
    (void)r.U8At(73 + h);  // the whole verifier is there
    return std::make_unique<TStrongEncryption>(keyBits, body.subspan(18 + h, 16), body.subspan(34 + h, 16),
                                               body.subspan(54 + h, 20));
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
    Engine.reset();
    std::unique_ptr<TEncryptionEngine> engine = CreateFilePassEngine(filePassBody);
    bool tooLong = false;
    bool opened = TryPassword(*engine, Password, tooLong);
    if (!opened && HasPasswordEvent()) {
        TOnPasswordEventArgs args(GetProtectionOption());
        DoPassword(args);
        Password = args.Password;
        opened = TryPassword(*engine, Password, tooLong);
    }
    if (!opened && !Password.empty()) {
        // A password given for the run does not hide a file that needs none.
        opened = engine->CheckPassword(std::u16string());
        if (opened)
            Password.clear();
    }
    Engine = std::move(engine);
    if (!opened)
        RaiseXlsAdapterError(tooLong ? XlsErr::PasswordTooLong : XlsErr::InvalidPassword);
}

void TEncryptionData::ChoosePackagePassword(const std::function<bool(const std::u16string&)>& check)
{
    if (check(DefaultEncryptionPassword))
        return;
    if (HasPasswordEvent()) {
        TOnPasswordEventArgs args(GetProtectionOption());
        DoPassword(args);
        Password = args.Password;
    }
    if (Password.empty() || !check(Password))
        RaiseXlsAdapterError(XlsErr::InvalidPassword);
}

} // namespace zv
