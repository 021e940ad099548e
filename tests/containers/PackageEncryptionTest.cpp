// Encrypted Open XML packages: every encrypted package of the corpus opens
// with its manifest password into a zip archive whose entries all inflate
// with a good checksum; wrong passwords, unsupported methods, damaged
// streams, and the seekable decrypted view.
#include "TestData.h"
#include "containers/Ole2File.h"
#include "containers/PackageReader.h"
#include "containers/ZippyReader.h"
#include "containers/crypto/EncryptionData.h"
#include "containers/crypto/PackageEncryption.h"
#include "core/ZuraVezException.h"
#include "platform/Utf.h"
#include "CfbBuilder.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <sstream>

using namespace zv;

namespace {

// Joined to relative corpus paths with a plain +, so the value has to end in a path separator.
const std::string kDataDir = zvtest::TestDataDir();

struct TRow {
    std::string Path, Format, Password;
};

// Skips the heading line, then keeps rows whose second column starts with "encrypted-ooxml-" and
// whose sixth, the password, is not empty. A manifest that can't be opened gives an empty list and
// no error, which the final count in the corpus test catches.
std::vector<TRow> EncryptedPackages()
{
    std::vector<TRow> rows;
    std::ifstream f(zvtest::TestData("MANIFEST.tsv"));
    std::string line;
    std::getline(f, line);
    while (std::getline(f, line)) {
        std::vector<std::string> cols;
        std::istringstream in(line);
        // getline yields nothing after a trailing tab, so a row with an empty sixth and last
        // column comes out with five columns. The size check below has to come before cols[5] for
        // that reason.
        for (std::string c; std::getline(in, c, '\t');)
            cols.push_back(c);
        if (cols.size() >= 6 && cols[1].rfind("encrypted-ooxml-", 0) == 0 && !cols[5].empty())
            rows.push_back({cols[0], cols[1], cols[5]});
    }
    return rows;
}

// Turns the outcome of a call into text the tests can compare: "" when nothing is thrown, "XlsErr
// n" with the numeric code for an adapter exception, and the message for another library
// exception. Exceptions outside these two types pass through and fail the test.
template <typename F>
std::string ErrorOf(F&& f)
{
    try {
        f();
        return "";
    } catch (const EZuraVezXlsAdapterException& e) {
        return "XlsErr " + std::to_string(static_cast<int>(e.ErrorCode()));
    } catch (const Exception& e) {
        return Utf16ToUtf8(e.Message());
    }
}

// The encryption data is given the address of the protection, so the protection is declared first
// and is destroyed last. An empty password stands for a caller who supplied none.
std::unique_ptr<TStream> Open(TOle2File& ole, const std::u16string& password)
{
    TProtection protection;
    protection.OpenPassword = password;
    TEncryptionData data(&protection);
    return OpenEncryptedPackage(ole, data);
}

// Sizes the buffer from Size() and rewinds first, so it works from whatever position the stream is
// at and leaves it at the end. A short read is recorded as a failure, but the buffer still comes
// back at full length.
TBytes ReadWhole(TStream& s)
{
    TBytes out(static_cast<size_t>(s.Size()));
    s.SetPosition(0);
    EXPECT_EQ(s.Read(out.data(), static_cast<int64_t>(out.size())), static_cast<int64_t>(out.size()));
    return out;
}

} // namespace

// Walks the manifest's encrypted rows: each opens with its password, is read as a zip package to
// the end of every entry, and is then opened again from the same container with another password.
TEST(PackageEncryption, CorpusPackagesOpenWithTheirPasswords)
{
    int opened = 0;
    for (const TRow& row : EncryptedPackages()) {
        SCOPED_TRACE(row.Path);
        auto ole = TOle2File::OpenFile(kDataDir + row.Path);
        const std::u16string password = Utf8ToUtf16(row.Password);
        // RC2 packages are expected to be refused even with the right password, and they don't
        // count towards the total below.
        if (row.Path.find("RC2") != std::string::npos) {
            EXPECT_EQ(ErrorOf([&] { Open(*ole, password); }), "XlsErr 54");
            continue;
        }
        std::unique_ptr<TStream> package;
        // The assertion stops the test before a null package could be dereferenced below.
        ASSERT_EQ(ErrorOf([&] { package = Open(*ole, password); }), "");
        ++opened;
        // Every entry inflates and matches its checksum.
        TPackageReader reader(*package);
        const TZipFileList& list = reader.Zip().FileList();
        ASSERT_GT(list.Count(), 3);
        for (int i = 0; i < list.Count(); ++i) {
            auto entry = const_cast<TZippyReader&>(reader.Zip()).OpenEntryInfo(list.Items(i));
            // The data is thrown away: what can fail here is an exception from opening or reading
            // an entry. Reading on until nothing more comes takes each entry to its end.
            TBytes buffer(65536);
            while (entry->Read(buffer.data(), static_cast<int64_t>(buffer.size())) > 0) {
            }
        }
        const bool binary = row.Format.find("xlsb") != std::string::npos;
        EXPECT_TRUE(reader.PartExists(binary ? u"/xl/workbook.bin" : u"/xl/workbook.xml"));
        // A wrong password; the default password is tried first and fails.
        if (row.Password != "VelvetSweatshop")
            EXPECT_EQ(ErrorOf([&] { Open(*ole, u"wrong password"); }), "XlsErr 52");
        else
            EXPECT_EQ(ErrorOf([&] { Open(*ole, u""); }), "");
    }
    // An exact count, because with an empty or shortened row list the loop above would pass
    // without checking anything.
    EXPECT_EQ(opened, 14);
}

TEST(PackageEncryption, SeekableViewAcrossSegments)
{
    // A package whose last segment is short.
    auto ole = TOle2File::OpenFile(kDataDir + "encrypted/poi__protect.xlsx");
    // No password is supplied, so this relies on the default password being tried.
    auto package = Open(*ole, u"");
    const TBytes all = ReadWhole(*package);
    ASSERT_GT(all.size(), 8192u);
    // Confirms that the sample really has a short last segment; 8192 bytes or fewer would also
    // leave too little for the reads across segments.
    EXPECT_NE(all.size() % 4096, 0u);
    EXPECT_EQ(all[0], 'P');
    EXPECT_EQ(all[1], 'K');
    // 10 bytes from 4090: 6 of segment 0, then 4 of segment 1.
    uint8_t buf[16];
    EXPECT_EQ(package->Seek(4090, TSeekOrigin::Begin), 4090);
    EXPECT_EQ(package->Read(buf, 10), 10);
    EXPECT_EQ(TBytes(buf, buf + 10), TBytes(all.begin() + 4090, all.begin() + 4100));
    // Back to an earlier segment, then from the end.
    EXPECT_EQ(package->Seek(-4096, TSeekOrigin::Current), 4);
    EXPECT_EQ(package->Read(buf, 4), 4);
    EXPECT_EQ(TBytes(buf, buf + 4), TBytes(all.begin() + 4, all.begin() + 8));
    const int64_t size = package->Size();
    EXPECT_EQ(package->Seek(-3, TSeekOrigin::End), size - 3);
    // Three bytes remain, so a request for 16 gives 3, and the next one gives 0 instead of an
    // error.
    EXPECT_EQ(package->Read(buf, 16), 3);
    EXPECT_EQ(package->Read(buf, 16), 0);
    EXPECT_EQ(package->Seek(0, TSeekOrigin::End), size);
    // The position may equal the size, as the line above shows, but may not pass it. Going before
    // the start has a different code, 4.
    EXPECT_EQ(ErrorOf([&] { package->Seek(1, TSeekOrigin::End); }), "XlsErr 13");
    EXPECT_EQ(ErrorOf([&] { package->Seek(-1, TSeekOrigin::Begin); }), "XlsErr 4");
    // Added to a position above zero, this offset overflows a signed 64-bit integer. It has to be
    // reported like any position past the end instead of wrapping to a negative one.
    EXPECT_EQ(ErrorOf([&] { package->Seek(INT64_MAX, TSeekOrigin::Current); }), "XlsErr 13");
    EXPECT_EQ(ErrorOf([&] { package->Write(buf, 1); }), "XlsErr 0");
    EXPECT_EQ(package->Read(nullptr, 4), 0);
}

namespace {

// The streams of a corpus package, to damage.
struct TPackageStreams {
    TBytes Info, Package;
};

// Copies both streams out, so the result can be changed and used after the container is closed.
TPackageStreams StreamsOf(const std::string& name)
{
    auto ole = TOle2File::OpenFile(kDataDir + "encrypted/" + name);
    TPackageStreams s;
    EXPECT_TRUE(ole->TryReadStream(u"EncryptionInfo", s.Info));
    EXPECT_TRUE(ole->TryReadStream(u"EncryptedPackage", s.Package));
    return s;
}

// Puts the two streams into a fresh compound file and opens that, so damage to a stream leaves the
// container around it well formed. The package is also read to its end inside ErrorOf, since some
// damage may show only when data is decrypted. Layout has to follow the last AddStream and come
// before Bytes.
std::string OpenBuilt(const TPackageStreams& s, const std::u16string& password)
{
    zvtest::TCfbBuilder cfb;
    cfb.AddStream(u"EncryptionInfo", s.Info);
    cfb.AddStream(u"EncryptedPackage", s.Package);
    cfb.Layout();
    TMemoryStream file(cfb.Bytes());
    TOle2File ole(file);
    return ErrorOf([&] {
        auto package = Open(ole, password);
        TBytes all(static_cast<size_t>(package->Size()));
        package->Read(all.data(), package->Size());
    });
}

// Changes the first match only, and the new text may differ in length. The function returns void
// because ASSERT_NE needs that; when the text is missing it records a failure and leaves the bytes
// as they were.
void Replace(TBytes& bytes, const std::string& from, const std::string& to)
{
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    std::string changed = text.substr(0, at) + to + text.substr(at + from.size());
    bytes.assign(changed.begin(), changed.end());
}

} // namespace

TEST(PackageEncryption, UnsupportedAndDamagedStreams)
{
    // Both samples must open undamaged through OpenBuilt first, so that an error in the table
    // below can be put down to the damage and not to the rebuilding.
    const TPackageStreams agile = StreamsOf("msoffcrypto__example_password.xlsx");
    ASSERT_EQ(OpenBuilt(agile, u"Password1234_"), "");
    const TPackageStreams standard = StreamsOf("poi__extenxls_pwd123.xlsx");
    ASSERT_EQ(OpenBuilt(standard, u"pwd123"), "");

    struct Case {
        const char* What;
        // Byte offsets follow the stream layouts. In the info stream the minor version is at 2,
        // the flags at 4 and, in the standard form, the algorithm at 20: 0x01, 0x68 reads as
        // 0x6801, RC4. The package stream starts with an eight-byte little-endian size, so 0x7F in
        // byte 3 claims at least 0x7F000000 bytes, about 2.1 billion.
        std::function<void(TPackageStreams&)> Damage;
        const TPackageStreams& From;
        std::u16string Password;
        std::string Error;
    } cases[] = {
        {"spin count above the maximum", [](TPackageStreams& s) { Replace(s.Info, "spinCount=\"100000\"", "spinCount=\"10000001\""); },
         agile, u"Password1234_", "XlsErr 54"},
        {"hash outside the list", [](TPackageStreams& s) { Replace(s.Info, "hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"MD5\""); },
         agile, u"Password1234_", "XlsErr 54"},
        {"cipher outside the list", [](TPackageStreams& s) { Replace(s.Info, "cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"RC2\""); },
         agile, u"Password1234_", "XlsErr 54"},
        {"salt size not the salt's", [](TPackageStreams& s) { Replace(s.Info, "saltSize=\"16\"", "saltSize=\"20\""); },
         agile, u"Password1234_", "XlsErr 54"},
        {"no password encryptor", [](TPackageStreams& s) { Replace(s.Info, "keyEncryptor/password", "keyEncryptor/passwore"); },
         agile, u"Password1234_", "XlsErr 54"},
        {"agile flags", [](TPackageStreams& s) { s.Info[4] = 0x41; }, agile, u"Password1234_", "XlsErr 54"},
        {"version 4.3", [](TPackageStreams& s) { s.Info[2] = 3; }, agile, u"Password1234_", "XlsErr 54"},
        {"standard external flag", [](TPackageStreams& s) { s.Info[4] = 0x10; }, standard, u"pwd123", "XlsErr 54"},
        {"standard RC4 algorithm", [](TPackageStreams& s) { s.Info[20] = 0x01; s.Info[21] = 0x68; }, standard, u"pwd123",
         "XlsErr 65"},
        {"empty password", [](TPackageStreams&) {}, standard, u"", "XlsErr 52"},
        {"password of 256 characters", [](TPackageStreams&) {}, agile, std::u16string(256, u'x'), "XlsErr 53"},
        {"size beyond the data", [](TPackageStreams& s) { s.Package[3] = 0x7F; }, agile, u"Password1234_", "XlsErr 4"},
        // Only the low four bytes of the size count.
        {"upper size bytes set", [](TPackageStreams& s) { s.Package[4] = s.Package[7] = 0xFF; }, agile, u"Password1234_", ""},
        {"package cut short", [](TPackageStreams& s) { s.Package.erase(s.Package.end() - 600, s.Package.end()); }, standard, u"pwd123",
         "XlsErr 4"},
        {"no size", [](TPackageStreams& s) { s.Package.resize(5); }, standard, u"pwd123", "XlsErr 4"},
        {"info cut", [](TPackageStreams& s) { s.Info.resize(30); }, standard, u"pwd123", "XlsErr 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case damages its own copy; From refers to a shared sample that later cases use
        // again.
        TPackageStreams s = c.From;
        c.Damage(s);
        EXPECT_EQ(OpenBuilt(s, c.Password), c.Error);
    }
}

TEST(PackageEncryption, DataKeyInCfbModeDecryptsSegmentsInCfb)
{
    // A corpus package whose data is encrypted again here in CFB mode (8-bit
    // feedback) with its own secret key and segment vectors; its descriptor
    // then names CFB for the data key only.
    TPackageStreams s = StreamsOf("edr__agile_AES128_SHA384_CBC_pwd_password.xlsx");
    TBytes plain;
    {
        zvtest::TCfbBuilder cfb;
        cfb.AddStream(u"EncryptionInfo", s.Info);
        cfb.AddStream(u"EncryptedPackage", s.Package);
        cfb.Layout();
        TMemoryStream file(cfb.Bytes());
        TOle2File ole(file);
        // The plain package serves twice: as input for the new encryption and as the expected
        // result at the end.
        plain = ReadWhole(*Open(ole, u"password"));
    }
    // The secret key, through the password's key.
    TEncryptionFactory& f = GetEncryptionFactory();
    TAgileEncryptionKey passwordKey({TCipherAlgorithm::Aes, 128, 16, TCipherMode::CBC, THashKind::Sha384},
                                    f.Base64Decode(u"gF01bP0bMoXbrOCWzAgdkQ=="), 100000);
    passwordKey.SetPassword(u"password");
    const uint8_t keyValueBlock[8] = {0x14, 0x6E, 0x0B, 0xE7, 0xAB, 0xAC, 0xD0, 0xD6};
    // Still encrypted at this point; the call below decrypts it in place, and from then on it
    // holds the AES key used for the segments.
    TBytes secret = f.Base64Decode(u"BVR/KE5ZbvlsuKFsF4rXtG==");
    passwordKey.CreateDecryptor(passwordKey.DeriveKey(keyValueBlock), passwordKey.IVFromHash({}))
        ->Decrypt(secret.data(), secret.size(), true);

    // Serves only to derive the segment vectors. It is given no password, hence the spin count of
    // 0.
    TAgileEncryptionKey dataKey({TCipherAlgorithm::Aes, 128, 16, TCipherMode::CFB, THashKind::Sha384},
                                f.Base64Decode(u"z1d9wnTIgp/W27sVygx3eg=="), 0);
    // The eight-byte size in front is not encrypted and stays valid, because the new data is as
    // long as the old plain text.
    TBytes package(s.Package.begin(), s.Package.begin() + 8);
    for (size_t at = 0, segment = 0; at < plain.size(); at += 4096, ++segment) {
        // The segment number as four little-endian bytes. Only the lowest is filled, which is
        // enough for 256 segments, or 1 MiB of plain data.
        const uint8_t block[4] = {static_cast<uint8_t>(segment), 0, 0, 0};
        const TBytes iv = dataKey.IVFromHash(block);
        // CFB with 8-bit feedback needs no padding, so a short last segment keeps its length and
        // no final call is made. Each segment starts afresh with its own vector, which is what
        // lets the reader seek.
        TBytes out(std::min<size_t>(4096, plain.size() - at));
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int n = 0;
        ASSERT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_128_cfb8(), nullptr, secret.data(), iv.data()), 1);
        ASSERT_EQ(EVP_EncryptUpdate(ctx, out.data(), &n, plain.data() + at, static_cast<int>(out.size())), 1);
        EVP_CIPHER_CTX_free(ctx);
        package.insert(package.end(), out.begin(), out.end());
    }
    s.Package = package;
    // Only the first match changes. The data key's element comes first in the descriptor, so the
    // password's encryptor stays in CBC, as its key value above was encrypted.
    Replace(s.Info, "cipherChaining=\"ChainingModeCBC\"", "cipherChaining=\"ChainingModeCFB\"");

    zvtest::TCfbBuilder cfb;
    cfb.AddStream(u"EncryptionInfo", s.Info);
    cfb.AddStream(u"EncryptedPackage", s.Package);
    cfb.Layout();
    TMemoryStream file(cfb.Bytes());
    TOle2File ole(file);
    EXPECT_EQ(ReadWhole(*Open(ole, u"password")), plain);
}
