#include "containers/crypto/XorEncryption.h"

#include "core/ZuraVezException.h"
#include "core/CodePage1252.h"

namespace zv {

namespace {

constexpr uint8_t kPadArray[15] = {0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80,
                                   0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00};

constexpr uint16_t kInitialCode[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                       0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};

// Seven entries for each of up to 15 password bytes, used from the end backwards.
constexpr uint16_t kXorMatrix[105] = {
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF,
    0x2BBF, 0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750,
    0x6EA0, 0xDD40, 0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B,
    0x9496, 0x390D, 0x721A, 0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D,
    0x1EDA, 0x3DB4, 0x7B68, 0xF6D0, 0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40,
    0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10, 0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4,
    0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C, 0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD,
    0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC, 0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462,
    0x48C4};

constexpr size_t kMaxPassword = 15;

// The password as the single bytes the method works on: its characters in
// code page 1252, as the standard's writers take them from the system code
// page, not the low bytes of its UTF-16 units; a character outside Latin-1
// then gives the byte Excel itself hashes.
std::string PasswordBytes(const std::u16string& password)
{
    // Counts UTF-16 units, before the conversion; the tables below have no entries for longer
    // passwords.
    if (password.size() > kMaxPassword)
        RaiseXlsAdapterError(XlsErr::PasswordTooLong);
    return Utf16ToCp1252(password);
}

uint16_t HashOfBytes(const std::string& bytes)
{
    uint32_t h = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Rotates the byte left by i + 1 within 15 bits: 0x80 at index 7 becomes 0x8000, whose top
        // bit wraps round to give 1.
        const uint32_t v = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (i + 1);
        h ^= (v & 0x7FFF) | (v >> 15);
    }
    // The length is mixed in too: "A" gives 0x82 ^ 1 ^ 0xCE4B = 0xCEC8, and an empty password
    // 0xCE4B.
    return static_cast<uint16_t>(h ^ bytes.size() ^ 0xCE4B);
}

uint16_t XorKeyOfBytes(const std::string& bytes)
{
    // Without this case the table index below would wrap below zero.
    if (bytes.empty())
        return 0xFFFF;
    uint16_t key = kInitialCode[bytes.size() - 1];
    int element = 104;
    // The last byte takes entries 104 to 98, the one before it 97 to 91. Bits 6 to 0 are tested in
    // turn and bit 7 is ignored. For "A" (0x41), 0xE1F0 ^ 0x48C4 ^ 0x1021 gives 0xB915.
    for (size_t i = bytes.size(); i-- > 0;) {
        uint8_t c = static_cast<uint8_t>(bytes[i]);
        for (int bit = 0; bit < 7; ++bit, --element) {
            if (c & 0x40)
                key ^= kXorMatrix[element];
            c = static_cast<uint8_t>(c << 1);
        }
    }
    return key;
}

uint8_t RotateLeft(uint8_t v, int n) { return static_cast<uint8_t>((v << n) | (v >> (8 - n))); }

} // namespace

uint16_t CalcPasswordHash(const std::u16string& password) { return HashOfBytes(PasswordBytes(password)); }

uint16_t CalcXorKey(const std::u16string& password) { return XorKeyOfBytes(PasswordBytes(password)); }

std::array<uint8_t, 16> TXorEncryption::CreateXorArray(uint16_t key, const std::u16string& password)
{
    const std::string bytes = PasswordBytes(password.empty() ? DefaultEncryptionPassword : password);
    std::array<uint8_t, 16> a{};
    for (size_t i = 0; i < 16; ++i) {
        // Padding starts at its first entry right behind the password, so a password of at least
        // one byte needs no more than the 15 entries.
        const uint8_t s = i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : kPadArray[i - bytes.size()];
        // Even positions take the key's low byte, odd ones its high byte.
        const uint8_t k = static_cast<uint8_t>(i % 2 == 0 ? key & 0xFF : key >> 8);
        // Left by 7 is right by 1 in a byte: 0x81 becomes 0xC0.
        a[i] = RotateLeft(static_cast<uint8_t>(s ^ k), 7);
    }
    return a;
}

bool TXorEncryption::CheckPassword(const std::u16string& password)
{
    const std::string bytes = PasswordBytes(password.empty() ? DefaultEncryptionPassword : password);
    // A failed check leaves the array of an earlier success in place.
    if (XorKeyOfBytes(bytes) != key_ || HashOfBytes(bytes) != verifier_)
        return false;
    array_ = CreateXorArray(key_, password);
    return true;
}

void TXorEncryption::Decode(uint8_t* data, size_t count, int32_t dataLength, int64_t position)
{
    // The key index of a body's first byte is the stream offset of its end.
    size_t index = static_cast<size_t>((position + dataLength) & 15);
    // The start depends on dataLength, not count: position 100 with length 10 starts at 110 & 15 =
    // 14, then goes on with 15 and 0. The XOR has to come before the rotation.
    for (size_t i = 0; i < count; ++i) {
        data[i] = RotateLeft(static_cast<uint8_t>(data[i] ^ array_[index]), 3);
        index = (index + 1) & 15;
    }
}

} // namespace zv
