// libFuzzer target: the encryption information of an encrypted package and
// the decryption of its first segment. Input: a 16-bit little-endian length,
// that many bytes of "EncryptionInfo", then the encrypted bytes.
#include "containers/crypto/PackageEncryption.h"
#include "core/ZuraVezException.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t infoSize = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
    const zv::TByteSpan info(data + 2, infoSize);
    zv::TBytes rest(data + 2 + infoSize, data + size);
    try {
        auto encryption = zv::ReadEncryptionInfo(info);
        if (!encryption->CheckPassword(u"password"))
            return 0;
        if (!rest.empty())
            encryption->SegmentDecryptor(0)->Decrypt(rest.data(), rest.size(), true);
    } catch (const zv::EZuraVezException&) {
    } catch (const zv::Exception&) {
        // The XML reader's own failures ("Invalid XML file.").
    }
    return 0;
}
