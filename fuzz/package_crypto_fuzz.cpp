// The decrypting reader of password-protected packages: the encryption
// information read, the password checked, then the decrypted package read in
// pieces from scattered positions and handed to the package reader, every
// entry inflated.
// Input: one byte n (taken modulo 32), n bytes of password (one character a
// byte), then a compound file holding "EncryptionInfo" and "EncryptedPackage".
// Good seeds are the encrypted packages of tests/data/encrypted with their
// password from MANIFEST.tsv put in front. Agile files spin up to 10,000,000
// hash rounds: run with a generous -timeout.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "containers/Ole2File.h"
#include "containers/PackageReader.h"
#include "containers/ZippyReader.h"
#include "containers/crypto/EncryptionData.h"
#include "containers/crypto/PackageEncryption.h"
#include "core/Protection.h"
#include "core/ZuraVezException.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t length = std::min<size_t>(data[0] % 32, size - 1);
    std::u16string password(data + 1, data + 1 + length);
    zv::TMemoryStream source(std::vector<uint8_t>(data + 1 + length, data + size));
    try {
        std::unique_ptr<zv::TOle2File> ole = zv::TOle2File::TryOpen(source);
        if (!ole)
            return 0;
        zv::TProtection protection;
        protection.OpenPassword = password;
        zv::TEncryptionData encryption(&protection);
        std::unique_ptr<zv::TStream> package = zv::OpenEncryptedPackage(*ole, encryption);

        // Scattered reads across segment edges, then the whole package.
        uint8_t buffer[8192];
        const int64_t total = package->Size();
        for (int64_t at : {total - 1, int64_t{4095}, int64_t{0}, total / 2, int64_t{8191}}) {
            if (at < 0 || at >= total)
                continue;
            package->SetPosition(at);
            package->Read(buffer, sizeof buffer);
        }
        package->SetPosition(0);
        zv::TPackageReader reader(*package);
        const zv::TZipFileList& entries = reader.Zip().FileList();
        for (int i = 0; i < entries.Count(); ++i) {
            try {
                auto entry = const_cast<zv::TZippyReader&>(reader.Zip()).OpenEntryInfo(entries.Items(i));
                while (entry->Read(buffer, sizeof buffer) > 0) {
                }
            } catch (const zv::EZuraVezException&) {
            }
        }
    } catch (const zv::EZuraVezException&) {
    }
    return 0;
}
