#pragma once
// The password and decryption engine of one load. Every loader receives one
// TEncryptionData; a FILEPASS record of a binary workbook (or the encryption
// information of a package) fills its engine, which then decrypts the rest of
// the file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ByteArray.h"
#include "core/Protection.h"
#include "core/ZuraVezObject.h"

namespace zv {

// Flags of the encryption header (CryptoAPI and standard encryption).
constexpr uint32_t kEncryptionFlagCryptoApi = 0x04;
constexpr uint32_t kEncryptionFlagExternal = 0x10;
constexpr uint32_t kEncryptionFlagAes = 0x20;

// The password files are encrypted with when their author set none.
extern const std::u16string DefaultEncryptionPassword;

// A decryption method of binary workbooks.
class TEncryptionEngine : public TZuraVezObject {
public:
    // True when the password opens the file; empty stands for the default
    // password. A check that passes makes the engine decrypt with that
    // password. A password longer than the method takes: XlsErr 53.
    virtual bool CheckPassword(const std::u16string& password) = 0;
    // Decrypts, in place, count bytes of a record body whose first byte is
    // at stream offset position; dataLength is the body's length (the XOR
    // method's key index depends on it). Bodies come in stream order.
    virtual void Decode(uint8_t* data, size_t count, int32_t dataLength, int64_t position) = 0;
};

class TEncryptionData : public TZuraVezObject {
public:
    // Copies the open password of the settings (none: empty).
    explicit TEncryptionData(TProtection* protection);

    TProtection* Protection;
    std::u16string Password;
    std::unique_ptr<TEncryptionEngine> Engine;

    bool HasPasswordEvent() const;
    // The workbook object the protection belongs to, handed to the password
    // request; nil without protection.
    TCoreExcelFile* GetProtectionOption() const { return Protection ? Protection->Owner : nullptr; }
    // Asks the settings' handler; nothing without settings or handler.
    void DoPassword(TOnPasswordEventArgs& args);

    // A FILEPASS record (its body) of a binary workbook: builds its engine
    // and finds the password that opens the file, in this order: Password
    // (empty: the default password), the handler's answer, the default
    // password. None opens it: XlsErr 52; a method the engines do not
    // implement: XlsErr 54. On success Password is the one that opened it.
    void OpenFilePass(TByteSpan filePassBody);

    // The order for an encrypted package, once its verifier is read: the
    // default password; then Password or, with a handler, its answer. check
    // answers whether a password opens the package; none does: XlsErr 52.
    void ChoosePackagePassword(const std::function<bool(const std::u16string&)>& check);
};

// The engine a FILEPASS record body describes (not yet checked against a
// password): XlsErr 54 for a method the engines do not implement, XlsErr 14
// for a body too short for its method.
std::unique_ptr<TEncryptionEngine> CreateFilePassEngine(TByteSpan filePassBody);

} // namespace zv
