// The decryption engines of binary workbooks: the XOR method's key and
// verifier, the RC4 methods' key derivation and password check (answers
// computed independently with Python's hashlib and a textbook RC4), the
// 1024-byte re-keying, the FILEPASS checks and the order passwords are tried.
#include "containers/crypto/EncryptionData.h"
#include "containers/crypto/Rc4Encryption.h"
#include "containers/crypto/XorEncryption.h"
#include "containers/HexBytes.h"
#include "core/ZuraVezException.h"

#include <gtest/gtest.h>

#include <string>

using namespace zv;

namespace {

using zv::test::Hex;
using zv::test::ToHex;

template <typename F>
void ExpectXlsErr(F&& f, int code)
{
    try {
        f();
        ADD_FAILURE() << "no error raised";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), code);
    }
}

struct Body {
    TBytes v;
    Body& u16(uint32_t x) { v.push_back(uint8_t(x)); v.push_back(uint8_t(x >> 8)); return *this; }
    Body& u32(uint32_t x) { u16(x & 0xFFFF); return u16(x >> 16); }
    Body& bytes(const TBytes& b) { v.insert(v.end(), b.begin(), b.end()); return *this; }
};

const TBytes kSalt = Hex("101112131415161718191a1b1c1d1e1f");

// RC4 with MD5 keys, password "password".
Body StandardFilePass()
{
    return Body().u16(1).u16(1).u16(1).bytes(kSalt).bytes(Hex("e7adf5e9d84ccee59dfdf4f4eb66de54")).bytes(
        Hex("bd345100822df8a550fed6981252505d"));
}

struct StrongVector {
    int KeyBits;
    std::string Verifier, Hash, Block1;
};
const StrongVector k40 = {40, "de0af6f60f0eb37e2d59df2476831d16", "4d71d47a322a3b4d896bd092e9e11da84e87acce",
                          "befc271886f23f4d"};
const StrongVector k56 = {56, "c149b868b9bc8b1f08ca50178ef4db8b", "14dca370b512f191a7a1b088539201625ad3350d",
                          "bdefdfedbc8e7d93"};
const StrongVector k128 = {128, "db06680086b35bb9c4c2096b95f1cc4a", "83385eb7386a00484d363a454a75004c6ff78b06",
                           "293990900b84f969"};

// RC4 CryptoAPI, password "password"; the header's fields can be changed.
Body StrongFilePass(const StrongVector& v, uint32_t keyField, uint32_t flags = 0x04, uint32_t alg = 0x6801,
                    uint32_t hash = 0x8004, uint32_t saltSize = 16, uint32_t hashSize = 20)
{
    const std::u16string csp = u"Microsoft Enhanced Cryptographic Provider v1.0";
    Body header;
    header.u32(flags).u32(0).u32(alg).u32(hash).u32(keyField).u32(1).u32(0x02220CC8).u32(0);
    for (char16_t c : csp)
        header.u16(c);
    header.u16(0);
    Body b;
    b.u16(1).u16(4).u16(2).u32(flags).u32(static_cast<uint32_t>(header.v.size())).bytes(header.v);
    b.u32(saltSize).bytes(kSalt).bytes(Hex(v.Verifier)).u32(hashSize).bytes(Hex(v.Hash));
    return b;
}

Body XorFilePass(uint16_t key, uint16_t verifier) { return Body().u16(0).u16(key).u16(verifier); }

TBytes WithoutLastByte(TBytes b)
{
    b.pop_back();
    return b;
}

// Decodes zeros: the keystream (or key array) at those stream positions.
TBytes Stream(TEncryptionEngine& engine, size_t count, int64_t position, int32_t dataLength = -1)
{
    TBytes data(count);
    engine.Decode(data.data(), count, dataLength < 0 ? static_cast<int32_t>(count) : dataLength, position);
    return data;
}

} // namespace

TEST(XorObfuscation, KeyAndVerifierOfKnownPasswords)
{
    // Key and verifier words of the FILEPASS records of real files, and the
    // method's edge values.
    struct Case {
        std::u16string Password;
        uint16_t Key, Verifier;
    } cases[] = {
        {u"VelvetSweatshop", 0xB359, 0x9A0A},
        {u"password", 0x147A, 0x83AF},
        {u"abc", 0x514A, 0xCC1A},
        {u"123456789012345", 0x8265, 0x9EB1},
        {u"", 0xFFFF, 0xCE4B},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CalcXorKey(c.Password), c.Key) << std::string(c.Password.begin(), c.Password.end());
        EXPECT_EQ(CalcPasswordHash(c.Password), c.Verifier) << std::string(c.Password.begin(), c.Password.end());
    }
    EXPECT_EQ(CalcPasswordHash(u"a"), (0x61 << 1) ^ 1 ^ 0xCE4B);
    // "a" = 0x61 = 1100001: the three set bits of 7 pick matrix rows 104,
    // 103 (bits 0x40 and 0x20 after shifting) and 98.
    EXPECT_EQ(CalcXorKey(u"a"), 0xE1F0 ^ 0x48C4 ^ 0x2462 ^ 0x1021);
    ExpectXlsErr([] { CalcXorKey(u"1234567890123456"); }, 53);
    ExpectXlsErr([] { CalcPasswordHash(u"1234567890123456"); }, 53);
}

TEST(XorObfuscation, KeyIndexStartsAtTheEndOfTheBody)
{
    TXorEncryption engine(CalcXorKey(u"abc"), CalcPasswordHash(u"abc"));
    ASSERT_TRUE(engine.CheckPassword(u"abc"));
    // A 16-byte body at 0 starts at index 0: its decoded zeros are the whole
    // array, each rotated.
    const TBytes all = Stream(engine, 16, 0);
    // A body of 10 bytes at 100 starts at index (100 + 10) mod 16 = 14 and
    // wraps after two bytes.
    const TBytes body = Stream(engine, 10, 100);
    TBytes expected = {all[14], all[15]};
    expected.insert(expected.end(), all.begin(), all.begin() + 8);
    EXPECT_EQ(body, expected);
    // Leading bytes left in clear still count: decoding 6 of 10 bytes from
    // the fifth gives the tail of the whole.
    TBytes tail(6);
    engine.Decode(tail.data(), 6, 10, 100);
    EXPECT_EQ(tail, TBytes(expected.begin(), expected.begin() + 6));
    // The array of a 15-character password takes one pad byte (0xBB) at 15.
    const auto array = TXorEncryption::CreateXorArray(0, u"123456789012345");
    EXPECT_EQ(array[15], static_cast<uint8_t>((0xBB >> 1) | (0xBB << 7)));
    EXPECT_EQ(array[14], static_cast<uint8_t>(('5' >> 1) | ('5' << 7)));
}

TEST(XorObfuscation, CheckNeedsKeyAndVerifier)
{
    TXorEncryption engine(CalcXorKey(u"abc"), CalcPasswordHash(u"abc"));
    EXPECT_FALSE(engine.CheckPassword(u"abd"));
    EXPECT_FALSE(engine.CheckPassword(u""));
    EXPECT_TRUE(engine.CheckPassword(u"abc"));
    TXorEncryption wrongKey(CalcXorKey(u"abc") ^ 1, CalcPasswordHash(u"abc"));
    EXPECT_FALSE(wrongKey.CheckPassword(u"abc"));
    TXorEncryption byDefault(0xB359, 0x9A0A);
    EXPECT_TRUE(byDefault.CheckPassword(u""));
    ExpectXlsErr([&] { engine.CheckPassword(u"1234567890123456"); }, 53);
}

TEST(Rc4Encryption, StandardKeysAndPasswordCheck)
{
    auto engine = CreateFilePassEngine(StandardFilePass().v);
    EXPECT_FALSE(engine->CheckPassword(u"Password"));
    EXPECT_FALSE(engine->CheckPassword(u""));
    ExpectXlsErr([&] { engine->CheckPassword(u"1234567890123456"); }, 53);
    ASSERT_TRUE(engine->CheckPassword(u"password"));
    EXPECT_EQ(ToHex(Stream(*engine, 8, 0)), "470c574a7ce96842");
    EXPECT_EQ(ToHex(Stream(*engine, 8, 1024)), "3d7d9335278fddb7");
}

TEST(Rc4Encryption, CryptoApiKeySizes)
{
    // 0 and sizes above 128 bits count as 40; a 40-bit key is padded with
    // zeros to 128 bits; other sizes key RC4 with their own bytes.
    struct Case {
        uint32_t Field;
        const StrongVector& Vector;
    } cases[] = {{40, k40}, {0, k40}, {256, k40}, {0x10028, k40}, {56, k56}, {128, k128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field);
        auto engine = CreateFilePassEngine(StrongFilePass(c.Vector, c.Field).v);
        EXPECT_FALSE(engine->CheckPassword(u"passwore"));
        ASSERT_TRUE(engine->CheckPassword(u"password"));
        EXPECT_EQ(ToHex(Stream(*engine, 8, 1024)), c.Vector.Block1);
    }
    // Up to 255 characters are checked like any other password.
    auto engine = CreateFilePassEngine(StrongFilePass(k128, 128).v);
    EXPECT_FALSE(engine->CheckPassword(std::u16string(255, u'x')));
    ExpectXlsErr([&] { engine->CheckPassword(std::u16string(256, u'x')); }, 53);
}

TEST(Rc4Encryption, StreamIsKeyedAgainAtEvery1024Bytes)
{
    auto engine = CreateFilePassEngine(StandardFilePass().v);
    ASSERT_TRUE(engine->CheckPassword(u"password"));
    // The keystream of blocks 0 to 3, each block from its own key.
    const TBytes whole = Stream(*engine, 4096, 0);
    EXPECT_EQ(ToHex(TByteSpan(whole).subspan(1024, 8)), "3d7d9335278fddb7");
    auto slice = [&](size_t from, size_t count) {
        return TBytes(whole.begin() + static_cast<std::ptrdiff_t>(from),
                      whole.begin() + static_cast<std::ptrdiff_t>(from + count));
    };

    // 3000 bytes from offset 1000 span blocks 0 to 3.
    ASSERT_TRUE(engine->CheckPassword(u"password"));
    EXPECT_EQ(Stream(*engine, 3000, 1000), slice(1000, 3000));
    // Bodies in one block, their headers skipped; a body ending on a block
    // boundary; a body after a jump of several blocks; a body behind the last.
    ASSERT_TRUE(engine->CheckPassword(u"password"));
    EXPECT_EQ(Stream(*engine, 10, 4), slice(4, 10));
    EXPECT_EQ(Stream(*engine, 20, 18), slice(18, 20));
    EXPECT_EQ(Stream(*engine, 1024 - 42, 42), slice(42, 1024 - 42));
    EXPECT_EQ(Stream(*engine, 6, 1028), slice(1028, 6));
    EXPECT_EQ(Stream(*engine, 100, 3990), slice(3990, 100));
    EXPECT_EQ(Stream(*engine, 16, 3000), slice(3000, 16));
    EXPECT_EQ(Stream(*engine, 0, 3100), TBytes());
    EXPECT_EQ(Stream(*engine, 4, 3100), slice(3100, 4));
    ExpectXlsErr([&] { Stream(*engine, 4, -1); }, 4);
}

TEST(FilePass, UnsupportedAndDamagedRecords)
{
    struct Case {
        const char* What;
        TBytes Body;
        int Code;
    } cases[] = {
        {"AES flag", StrongFilePass(k128, 128, 0x24).v, 54},
        {"external flag", StrongFilePass(k128, 128, 0x14).v, 54},
        {"no CryptoAPI flag", StrongFilePass(k128, 128, 0x00).v, 54},
        {"AES algorithm", StrongFilePass(k128, 128, 0x04, 0x660E).v, 54},
        {"SHA-256", StrongFilePass(k128, 128, 0x04, 0x6801, 0x800C).v, 54},
        {"salt of 15", StrongFilePass(k128, 128, 0x04, 0x6801, 0x8004, 15).v, 54},
        {"hash of 32", StrongFilePass(k128, 128, 0x04, 0x6801, 0x8004, 16, 32).v, 54},
        {"empty", TBytes(), 14},
        {"XOR cut", TBytes{0, 0, 1, 2}, 14},
        {"RC4 cut", WithoutLastByte(StandardFilePass().v), 14},
        {"CryptoAPI cut", WithoutLastByte(StrongFilePass(k128, 128).v), 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ExpectXlsErr([&] { CreateFilePassEngine(c.Body); }, c.Code);
    }
    // A header size far past the body.
    Body huge = StrongFilePass(k128, 128);
    huge.v[10] = 0xF0;
    huge.v[11] = 0xFF;
    ExpectXlsErr([&] { CreateFilePassEngine(huge.v); }, 14);
    // Algorithm ids of 0 mean RC4 and SHA-1 under the CryptoAPI flag.
    EXPECT_TRUE(CreateFilePassEngine(StrongFilePass(k128, 128, 0x0C, 0, 0).v)->CheckPassword(u"password"));
}

TEST(EncryptionData, PasswordOrderOfAFilePass)
{
    const TBytes secret = XorFilePass(CalcXorKey(u"secret"), CalcPasswordHash(u"secret")).v;
    const TBytes byDefault = XorFilePass(0xB359, 0x9A0A).v;
    TProtection protection;
    int asked = 0;
    std::u16string answer;
    auto open = [&](const TBytes& body, std::u16string password, bool handler) {
        protection.OpenPassword = std::move(password);
        protection.OnPassword = nullptr;
        if (handler)
            protection.OnPassword = [&](TOnPasswordEventArgs& args) {
                ++asked;
                EXPECT_TRUE(args.Password.empty());
                args.Password = answer;
            };
        asked = 0;
        TEncryptionData data(&protection);
        data.OpenFilePass(body);
        EXPECT_TRUE(data.Engine);
        return data.Password;
    };

    // The given password opens the file; the handler is not asked.
    EXPECT_EQ(open(secret, u"secret", true), u"secret");
    EXPECT_EQ(asked, 0);
    // Without a password the default one opens a file that needs no other.
    EXPECT_EQ(open(byDefault, u"", true), u"");
    EXPECT_EQ(asked, 0);
    // A password given for other files does not keep this one shut.
    EXPECT_EQ(open(byDefault, u"other", false), u"");
    EXPECT_EQ(open(byDefault, u"1234567890123456", false), u"");
    // A wrong password: the handler's answer decides.
    ExpectXlsErr([&] { open(secret, u"wrong", false); }, 52);
    ExpectXlsErr([&] { open(secret, u"", false); }, 52);
    answer = u"secret";
    EXPECT_EQ(open(secret, u"wrong", true), u"secret");
    EXPECT_EQ(asked, 1);
    answer = u"still wrong";
    ExpectXlsErr([&] { open(secret, u"wrong", true); }, 52);
    EXPECT_EQ(asked, 1);
    // An empty answer stands for the default password.
    answer = u"";
    EXPECT_EQ(open(byDefault, u"wrong", true), u"");
    EXPECT_EQ(asked, 1);
    // A password too long for the method, when nothing else opens the file.
    ExpectXlsErr([&] { open(secret, u"1234567890123456", false); }, 53);

    // No protection settings: the default password only.
    TEncryptionData bare(nullptr);
    EXPECT_FALSE(bare.HasPasswordEvent());
    bare.OpenFilePass(byDefault);
    ExpectXlsErr([&] { bare.OpenFilePass(secret); }, 52);
    // A failed check keeps the engine it built.
    EXPECT_TRUE(bare.Engine);
}

TEST(EncryptionData, PasswordOrderOfAPackage)
{
    TProtection protection;
    std::vector<std::u16string> tried;
    int asked = 0;
    auto choose = [&](const std::u16string& opens, std::u16string given, bool handler, std::u16string answer) {
        protection.OpenPassword = std::move(given);
        protection.OnPassword = nullptr;
        if (handler)
            protection.OnPassword = [&asked, answer](TOnPasswordEventArgs& args) {
                ++asked;
                args.Password = answer;
            };
        tried.clear();
        asked = 0;
        TEncryptionData data(&protection);
        data.ChoosePackagePassword([&](const std::u16string& p) {
            tried.push_back(p);
            return p == opens;
        });
        return data.Password;
    };
    // The default password first, whatever was given.
    choose(u"VelvetSweatshop", u"wrong", true, u"x");
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(tried, std::vector<std::u16string>{u"VelvetSweatshop"});
    EXPECT_EQ(choose(u"pw", u"pw", false, u""), u"pw");
    // A handler is asked even when the given password is right; its answer decides.
    EXPECT_EQ(choose(u"pw", u"wrong", true, u"pw"), u"pw");
    EXPECT_EQ(asked, 1);
    ExpectXlsErr([&] { choose(u"pw", u"pw", true, u"bad"); }, 52);
    ExpectXlsErr([&] { choose(u"pw", u"", false, u""); }, 52);
    EXPECT_EQ(tried, std::vector<std::u16string>{u"VelvetSweatshop"});
}
