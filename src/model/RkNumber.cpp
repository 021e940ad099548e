/*
 * Converts doubles to and from a 32-bit form whose two low bits are flags. EncodeRk passes each
 * candidate through DecodeRk and accepts it only if the same value comes back.
 */
#include "model/RkNumber.h"

#include <cmath>
#include <cstring>

namespace zv {

double DecodeRk(uint32_t rk)
{
    double d;
    if (rk & 2) {
        // The signed shift keeps the sign: 0xFFFFFFFE gives -1.
        d = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        uint64_t bits = static_cast<uint64_t>(rk & ~3u) << 32;
        std::memcpy(&d, &bits, sizeof d);
    }
    if (rk & 1)
        d /= 100;
    return d;
}

bool EncodeRk(double value, uint32_t& rk)
{
    if (!std::isfinite(value) || std::fabs(value) > 1e300)
        return false;
    if (value == 0)
        value = 0;  // negative zero counts as zero
    // The second pass sets bit 0: 0.01 fails as it is, but 0.01 x 100 is 1.0, giving 0x3FF00001.
    for (uint32_t divided = 0; divided <= 1; ++divided) {
        double d = divided ? value * 100 : value;
        if (!std::isfinite(d))
            return false;
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        uint32_t candidate;
        bool found = false;
        // 34 zero bits leave the two low bits of the upper half free for the flags.
        if ((bits & 0x3FFFFFFFFull) == 0) {
            candidate = static_cast<uint32_t>(bits >> 32) | divided;
            found = true;
        } else if (d == std::floor(d) && d >= -536870912.0 && d <= 536870911.0) {
            // The range check keeps the value within 30 signed bits, so the shift loses none.
            candidate = (static_cast<uint32_t>(static_cast<int32_t>(d)) << 2) | 2u | divided;
            found = true;
        }
        // x * 100 can round to a whole number that, divided back, is not x.
        if (found && DecodeRk(candidate) == value) {
            rk = candidate;
            return true;
        }
    }
    return false;
}

bool IsRkEncodable(double value)
{
    uint32_t rk;
    return EncodeRk(value, rk);
}

} // namespace zv
