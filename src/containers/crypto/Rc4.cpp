/*
 * Generates an RC4 keystream and XORs it into a buffer in place; Init must come before Crypt, and
 * successive Crypt calls continue one keystream.
 */
#include "containers/crypto/Rc4.h"

#include <utility>

#include "core/ZuraVezException.h"

namespace zv {

void TZuraVezRC4::Init(const uint8_t* key, size_t keyLength)
{
    if (keyLength == 0 || keyLength > 256)
        RaiseZuraVezError(ZvErr::InternalError);
    for (uint32_t k = 0; k < 256; ++k)
        s_[k] = static_cast<uint8_t>(k);
    uint32_t j = 0;
    size_t at = 0;
    for (uint32_t k = 0; k < 256; ++k) {
        j = (j + s_[k] + key[at]) & 0xFF;
        std::swap(s_[k], s_[j]);
        if (++at == keyLength)
            at = 0;
    }
    // Rekeying has to restart both indices, or the new keystream would begin where the former key
    // stopped.
    i_ = 0;
    j_ = 0;
}

void TZuraVezRC4::Crypt(uint8_t* buffer, size_t count)
{
    uint32_t i = i_, j = j_;
    uint8_t* s = s_;
    for (size_t n = 0; n < count; ++n) {
        i = (i + 1) & 0xFF;
        const uint8_t si = s[i];
        j = (j + si) & 0xFF;
        const uint8_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        // The state has already advanced, so a nil buffer still skips count bytes.
        if (buffer)
            buffer[n] ^= s[(si + sj) & 0xFF];
    }
    i_ = i;
    j_ = j;
}

} // namespace zv
