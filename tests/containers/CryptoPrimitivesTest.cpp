// Known answers for the primitives decryption is built on: digests (FIPS
// 180-4 and RFC 1321 examples), AES (FIPS-197 and SP 800-38A examples), triple
// DES and RC4 (RFC 6229), the decrypting stream and the factory slot.
#include "containers/crypto/EncryptionFactory.h"
#include "containers/crypto/Md5Stream.h"
#include "containers/crypto/Rc4.h"
#include "containers/HexBytes.h"
#include "core/ZuraVezException.h"

#include <gtest/gtest.h>

#include <string>

using namespace zv;

namespace {

using zv::test::Hex;
using zv::test::ToHex;

TBytes Text(const std::string& s) { return TBytes(s.begin(), s.end()); }

// Runs f and expects the exception that belongs to Code, carrying the given number. Code is named
// by the caller, F is deduced. The other kind of error, or none, is a non-fatal failure, so the
// calling test goes on. An exception of a third type passes through to the test framework.
template <typename Code, typename F>
void ExpectCode(F&& f, int code)
{
    try {
        f();
        ADD_FAILURE() << "no error raised";
    } catch (const EZuraVezXlsAdapterException& e) {
        // The kind counts as well as the number: ExpectCode<ZvErr> that meets XlsErr 4 fails even
        // when 4 was expected.
        if constexpr (std::is_same_v<Code, XlsErr>)
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), code);
        else
            ADD_FAILURE() << "XlsErr " << static_cast<int>(e.ErrorCode());
    } catch (const EZuraVezCoreException& e) {
        if constexpr (std::is_same_v<Code, ZvErr>)
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), code);
        else
            ADD_FAILURE() << "ZvErr " << static_cast<int>(e.ErrorCode());
    }
}

} // namespace

// Checks every digest both ways: ComputeHash() on the whole input, and Update() with Finish() on
// pieces. One hash object serves the whole row, so state left behind by one step would spoil the
// next.
TEST(CryptoPrimitives, DigestsGiveTheStandardsKnownAnswers)
{
    const std::string million(1000000, 'a');
    struct Case {
        THashKind Kind;
        std::string Input;
        std::string Digest;
    } cases[] = {
        {THashKind::Md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {THashKind::Md5, million, "7707d6ae4e027c70eea2a935c2296f21"},
        {THashKind::Sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {THashKind::Sha1, million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {THashKind::Sha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {THashKind::Sha384, "abc",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {THashKind::Sha512, "abc",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643c"
         "e80e2a9ac94fa54ca49f"},
        {THashKind::Sha512, million,
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49a"
         "a2e4eadb217ad8cc09b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Digest);
        auto hash = GetEncryptionFactory().CreateHash(c.Kind);
        // HashSize() counts bits and HashByteSize() bytes: 160 against 20 for SHA-1.
        EXPECT_EQ(hash->HashSize(), HashByteSize(c.Kind) * 8);
        // Something updated before is dropped by ComputeHash.
        hash->Update(Text("left over"));
        EXPECT_EQ(ToHex(hash->ComputeHash(Text(c.Input))), c.Digest);
        // Pieces of any size, and Finish starts the next digest afresh.
        const TBytes input = Text(c.Input);
        // The pieces are 1, 4, 13, 40 and so on bytes long, so the cuts fall at 1, 5, 18 and 58,
        // off the block boundaries. "abc" is fed as "a" and "bc", the second piece cut from 4 to
        // the 2 bytes left.
        for (size_t at = 0, step = 1; at < input.size(); at += step, step = step * 3 + 1)
            hash->Update(TByteSpan(input).subspan(at, std::min(step, input.size() - at)));
        EXPECT_EQ(ToHex(hash->Finish()), c.Digest);
        // With nothing added since the last Finish(), the result has to be the digest of an empty
        // message.
        EXPECT_EQ(ToHex(hash->Finish()), ToHex(hash->ComputeHash({})));
    }
}

// This overload selects by digest length in bits. 160 has to be SHA-1, shown by its digest of
// "abc"; for the larger ones the reported size is checked.
TEST(CryptoPrimitives, DigestBySizeIsTheShaFamily)
{
    TEncryptionFactory& f = GetEncryptionFactory();
    EXPECT_EQ(ToHex(f.CreateHash(160)->ComputeHash(Text("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(f.CreateHash(256)->HashSize(), 256);
    EXPECT_EQ(f.CreateHash(384)->HashSize(), 384);
    EXPECT_EQ(f.CreateHash(512)->HashSize(), 512);
    // 128 and 224 are refused although digests of those lengths exist.
    for (int bits : {0, 128, 224, 1024})
        ExpectCode<ZvErr>([&] { f.CreateHash(bits); }, 0);
}

// Data is decrypted in place. The CFB rows are the vectors for 8-bit feedback, so a decryptor with
// full-block feedback would fail them; their 18 bytes also show that this mode takes a length that
// is no multiple of the block.
TEST(CryptoPrimitives, BlockCiphersDecryptTheStandardsExamples)
{
    struct Case {
        TCipherAlgorithm Algorithm;
        int Bits;
        TCipherMode Mode;
        std::string Key, Iv, Cipher, Plain;
    } cases[] = {
        {TCipherAlgorithm::Aes, 128, TCipherMode::ECB, "000102030405060708090a0b0c0d0e0f", "",
         "69c4e0d86a7b0430d8cdb78070b4c55a", "00112233445566778899aabbccddeeff"},
        {TCipherAlgorithm::Aes, 192, TCipherMode::ECB, "000102030405060708090a0b0c0d0e0f1011121314151617", "",
         "dda97ca4864cdfe06eaf70a0ec0d7191", "00112233445566778899aabbccddeeff"},
        {TCipherAlgorithm::Aes, 256, TCipherMode::ECB,
         "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "", "8ea2b7ca516745bfeafc49904b496089",
         "00112233445566778899aabbccddeeff"},
        {TCipherAlgorithm::Aes, 128, TCipherMode::CBC, "2b7e151628aed2a6abf7158809cf4f3c",
         "000102030405060708090a0b0c0d0e0f", "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2",
         "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"},
        {TCipherAlgorithm::Aes, 128, TCipherMode::CFB, "2b7e151628aed2a6abf7158809cf4f3c",
         "000102030405060708090a0b0c0d0e0f", "3b79424c9c0dd436bace9e0ed4586a4f32b9",
         "6bc1bee22e409f96e93d7e117393172aae2d"},
        {TCipherAlgorithm::Aes, 256, TCipherMode::CFB,
         "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", "000102030405060708090a0b0c0d0e0f",
         "dc1f1a8520a64db55fcc8ac554844e889700", "6bc1bee22e409f96e93d7e117393172aae2d"},
        {TCipherAlgorithm::TripleDes, 192, TCipherMode::CBC, "0123456789abcdef23456789abcdef01456789abcdef0123",
         "0001020304050607", "f368d06f3bbd614e60f2d0245cad3f818d5c69f2cb3fd5c7",
         "54686520717566636b2062726f776e20666f78206a756d70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Cipher);
        auto engine = GetEncryptionFactory().CreateAESEngine();
        engine->SetAlgorithm(c.Algorithm);
        engine->SetKeySize(c.Bits);
        engine->SetMode(c.Mode);
        auto transform = engine->CreateDecryptor(Hex(c.Key), Hex(c.Iv));
        EXPECT_EQ(transform->BlockSize(), c.Algorithm == TCipherAlgorithm::Aes ? 16 : 8);
        TBytes data = Hex(c.Cipher);
        // In two calls: the chaining state goes on from the first.
        const size_t first = data.size() > 16 ? static_cast<size_t>(transform->BlockSize()) : data.size();
        // A 16-byte case is used up here, so the final call gets 0 bytes and has to answer 0.
        // Longer ones give one block first: 32 bytes split into 16 and 16, the 18 of CFB into 16
        // and 2, the 24 of triple DES into 8 and 16.
        EXPECT_EQ(transform->Decrypt(data.data(), first, false), first);
        EXPECT_EQ(transform->Decrypt(data.data() + first, data.size() - first, true), data.size() - first);
        EXPECT_EQ(ToHex(data), c.Plain);
    }
}

// RFC 3962's examples: AES-128 with ciphertext stealing, the last two
// blocks swapped.
TEST(CryptoPrimitives, CiphertextStealingDecryptsTheKerberosExamples)
{
    const struct {
        const char* Cipher;
        std::string Plain;
    } cases[] = {
        {"c6353568f2bf8cb4d8a580362da7ff7f97", "I would like the "},
        {"fc00783e0efdb2c1d445d4c8eff7ed2297687268d6ecccc0c07b25e25ecfe5", "I would like the General Gau's "},
        {"39312523a78662d5be7fcbcc98ebf5a897687268d6ecccc0c07b25e25ecfe584", "I would like the General Gau's C"},
        {"97687268d6ecccc0c07b25e25ecfe5849dad8bbb96c4cdc03bc103e1a194bbd839312523a78662d5be7fcbcc98ebf5a8",
         "I would like the General Gau's Chicken, please, "},
    };
    const TBytes key = Text("chicken teriyaki");
    auto engine = GetEncryptionFactory().CreateAESEngine();
    // Nothing but the mode is set, so the engine's defaults have to be AES with a 128-bit key,
    // matching the 16 characters above.
    engine->SetMode(TCipherMode::CTS);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Plain);
        TBytes data = Hex(c.Cipher);
        // The output is as long as the input, 17 bytes in the first case, since stealing needs no
        // padding. A new decryptor is made for each run because the chaining state of a used one
        // has moved on.
        EXPECT_EQ(engine->CreateDecryptor(key, TBytes(16))->Decrypt(data.data(), data.size(), true), data.size());
        EXPECT_EQ(data, Text(c.Plain));
        // A block ahead of the final part chains into it.
        if (data.size() < 48)
            continue;
        // The ciphertext is loaded again because Decrypt() overwrote it. Only the 48-byte case
        // gets here: 16 bytes go in as an ordinary block and 32 remain for the two swapped ones.
        // Splitting the 32-byte case would leave a single block.
        data = Hex(c.Cipher);
        auto transform = engine->CreateDecryptor(key, TBytes(16));
        transform->Decrypt(data.data(), 16, false);
        transform->Decrypt(data.data() + 16, data.size() - 16, true);
        EXPECT_EQ(data, Text(c.Plain));
    }
    // Less than a block cannot be a final part; nor a partial block another.
    TBytes short15(15);
    ExpectCode<XlsErr>([&] { engine->CreateDecryptor(key, TBytes(16))->Decrypt(short15.data(), 15, true); }, 4);
    TBytes twenty(20);
    // 20 bytes would do as a final part in this mode, as the 17-byte example shows; it is the
    // false flag that makes the count an error.
    ExpectCode<XlsErr>([&] { engine->CreateDecryptor(key, TBytes(16))->Decrypt(twenty.data(), 20, false); }, 4);
}

TEST(CryptoPrimitives, FinalPartialBlockStaysInsideTheCallersCount)
{
    auto engine = GetEncryptionFactory().CreateAESEngine();
    engine->SetMode(TCipherMode::CBC);
    auto transform = engine->CreateDecryptor(Hex("2b7e151628aed2a6abf7158809cf4f3c"), Hex("000102030405060708090a0b0c0d0e0f"));
    // 20 bytes of ciphertext in a buffer of 32 whose tail must stay as it was.
    TBytes buffer = Hex("7649abac8119b246cee98e9b12e9197d5086cb9b");
    buffer.resize(32, 0xEE);
    // All 20 bytes are reported as done, but only the 16 of the whole block are compared with a
    // known plaintext.
    EXPECT_EQ(transform->Decrypt(buffer.data(), 20, true), 20u);
    EXPECT_EQ(ToHex(TByteSpan(buffer).first(16)), "6bc1bee22e409f96e93d7e117393172a");
    // A decryptor that wrote its last block out whole would reach byte 31 and replace the 0xEE.
    for (size_t i = 20; i < 32; ++i)
        EXPECT_EQ(buffer[i], 0xEE) << i;
    // A partial block that is not the final part is a caller's fault.
    auto again = engine->CreateDecryptor(Hex("2b7e151628aed2a6abf7158809cf4f3c"), Hex("000102030405060708090a0b0c0d0e0f"));
    // The buffer holds decrypted bytes by now, which does not matter: the count alone is refused.
    ExpectCode<XlsErr>([&] { again->Decrypt(buffer.data(), 20, false); }, 4);
}

// Each row has one thing wrong and the rest consistent, so the error has a single cause. The
// 64-bit row brings a matching 8-byte key, and the CTS row a key and vector of the right size for
// triple DES.
TEST(CryptoPrimitives, UnsupportedCipherSettingsRaiseTheInternalError)
{
    struct Case {
        TCipherAlgorithm Algorithm;
        int Bits;
        TCipherMode Mode;
        size_t KeyBytes, IvBytes;
    } cases[] = {
        {TCipherAlgorithm::Aes, 64, TCipherMode::CBC, 8, 16},
        {TCipherAlgorithm::TripleDes, 192, TCipherMode::CTS, 24, 8},
        {TCipherAlgorithm::Aes, 128, TCipherMode::CBC, 15, 16},   // key of the wrong length
        {TCipherAlgorithm::Aes, 256, TCipherMode::CBC, 32, 8},    // vector of the wrong length
        {TCipherAlgorithm::TripleDes, 128, TCipherMode::CBC, 16, 8},
    };
    for (const Case& c : cases) {
        auto engine = GetEncryptionFactory().CreateAESEngine();
        engine->SetAlgorithm(c.Algorithm);
        engine->SetKeySize(c.Bits);
        engine->SetMode(c.Mode);
        // The setters run outside the check and have to accept the values; it is CreateDecryptor()
        // that judges the combination.
        ExpectCode<ZvErr>([&] { engine->CreateDecryptor(TBytes(c.KeyBytes), TBytes(c.IvBytes)); }, 0);
    }
    auto engine = GetEncryptionFactory().CreateAESEngine();
    // Key and vector have the sizes AES-128 takes, which leaves the padding as the cause.
    engine->SetPadding(1);
    ExpectCode<ZvErr>([&] { engine->CreateDecryptor(TBytes(16), TBytes(16)); }, 0);
}

TEST(CryptoPrimitives, CryptoStreamDecryptsInAnyReadSizes)
{
    // SP 800-38A's four CBC blocks, the last one cut to 5 bytes: the stream
    // hands out exactly the bytes it holds, decrypted.
    const TBytes cipher = Hex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
                              "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
    const std::string plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
    auto engine = GetEncryptionFactory().CreateAESEngine();
    for (size_t size : {cipher.size(), size_t{53}}) {
        // Steps of 1 and 7 end reads inside a block, 16 matches it, and 100 asks for more than the
        // stream holds. 100 is also the size of buf, so a larger step needs a larger buffer.
        for (int64_t step : {1, 7, 16, 100}) {
            SCOPED_TRACE(std::to_string(size) + " by " + std::to_string(step));
            TMemoryStream inner(TBytes(cipher.begin(), cipher.begin() + static_cast<std::ptrdiff_t>(size)));
            // Each run needs its own transform: CBC carries state from block to block, and a used
            // one would get the first block wrong.
            auto transform = engine->CreateDecryptor(Hex("2b7e151628aed2a6abf7158809cf4f3c"),
                                                     Hex("000102030405060708090a0b0c0d0e0f"));
            auto stream = GetEncryptionFactory().CreateCryptoStream(inner, transform);
            TBytes out;
            uint8_t buf[100];
            for (int64_t n; (n = stream->Read(buf, step)) > 0;)
                out.insert(out.end(), buf, buf + n);
            ASSERT_EQ(out.size(), size);
            // 48 bytes are 96 digits, the three blocks that are whole in both sizes. What follows
            // them is checked by count only.
            EXPECT_EQ(ToHex(TByteSpan(out).first(std::min<size_t>(size, 48))), plain.substr(0, 96));
            EXPECT_EQ(stream->Position(), static_cast<int64_t>(size));
            EXPECT_EQ(stream->Read(buf, 10), 0);
            // The stream runs forward only: even a return to the start is an error.
            EXPECT_THROW(stream->SetPosition(0), Exception);
        }
    }
}

TEST(CryptoPrimitives, Base64DecodeOfTheFactory)
{
    TEncryptionFactory& f = GetEncryptionFactory();
    EXPECT_TRUE(f.Base64Decode(u"").empty());
    // The line break is skipped: QUJD decodes to ABC and REVG to DEF.
    EXPECT_EQ(ToHex(f.Base64Decode(u"QUJD\r\nREVG")), "414243444546");
    // A character outside the alphabet is an error and is not skipped as a line break is.
    ExpectCode<XlsErr>([&] { f.Base64Decode(u"QU*D"); }, 4);
}

TEST(CryptoPrimitives, Rc4GivesTheRfc6229Keystreams)
{
    struct Case {
        std::string Key;
        size_t Offset;
        std::string Stream;
    } cases[] = {
        {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919"},
        {"0102030405", 1024, "30abbcc7c20b01609f23ee2d5f6bb7df"},
        {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
    };
    for (const Case& c : cases) {
        TZuraVezRC4 rc4;
        const TBytes key = Hex(c.Key);
        rc4.Init(key.data(), key.size());
        // A null buffer moves the keystream on without output, so the second case compares from
        // byte 1024. With offset 0 the call has to change nothing.
        rc4.Crypt(nullptr, c.Offset);
        TBytes out(c.Stream.size() / 2);
        // RC4 combines its keystream with the data by XOR, so zero bytes come out as the keystream
        // itself.
        rc4.Crypt(out.data(), out.size());
        EXPECT_EQ(ToHex(out), c.Stream);
    }
}

// The stream is a sink: Position() counts the bytes written, 7 + 7 = 14, Read() gives nothing, and
// the result comes from Finish().
TEST(CryptoPrimitives, Md5StreamDigestsWhatIsWritten)
{
    TMd5Stream md5;
    const std::string text = "message digest";
    EXPECT_EQ(md5.Write(text.data(), 7), 7);
    EXPECT_EQ(md5.Write(text.data() + 7, static_cast<int64_t>(text.size()) - 7), 7);
    EXPECT_EQ(md5.Position(), 14);
    uint8_t b;
    EXPECT_EQ(md5.Read(&b, 1), 0);
    EXPECT_EQ(ToHex(md5.Finish()), "f96b697d7cb7938d525a2f31aaf161d0");
    // Finish starts afresh.
    EXPECT_EQ(ToHex(md5.Finish()), "d41d8cd98f00b204e9800998ecf8427e");
    md5.Write("abc", 3);
    md5.Reset();
    md5.Write("a", 1);
    // This is the digest of "a" alone; had Reset() kept the earlier bytes, it would be that of
    // "abca".
    EXPECT_EQ(ToHex(md5.Finish()), "0cc175b9c0f1b6a831c399e269772661");
}

namespace {

// Counts destructions in an int owned by the test, which has to outlive the object. A count held
// inside the factory would be gone by the time it is read.
class TCountingFactory : public TOpenSslEncryptionFactory {
public:
    explicit TCountingFactory(int& freed) : freed_(freed) {}
    ~TCountingFactory() override { ++freed_; }

private:
    int& freed_;
};

} // namespace

TEST(CryptoPrimitives, ReplacedFactoryIsFreedAndAMissingOneIsReported)
{
    int freed = 0;
    // The factory replaced here is not a counting one, so freed stays 0. The second call frees the
    // first counting factory and the null one the second, which gives 1 and then 2.
    SetEncryptionFactory(std::make_unique<TCountingFactory>(freed));
    SetEncryptionFactory(std::make_unique<TCountingFactory>(freed));
    EXPECT_EQ(freed, 1);
    SetEncryptionFactory(nullptr);
    EXPECT_EQ(freed, 2);
    try {
        // An empty slot is reported when a factory is asked for, not when null is assigned.
        GetEncryptionFactory();
        ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"No encryption factory is assigned. Without it, ZuraVez can't read encrypted files.");
    }
    // Tests that run later in the same process share the slot and need a factory again. The checks
    // above are non-fatal, so a failed one does not skip this line.
    SetEncryptionFactory(std::make_unique<TOpenSslEncryptionFactory>());
}
