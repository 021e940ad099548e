#pragma once
// The RK number form of the binary workbook format: 32 bits holding either a
// signed 30-bit integer or the upper 30 bits of a double, optionally divided
// by 100. Cell entries keep numbers in this form inline.
#include <cstdint>

namespace zv {

// Bit 1 set: bits 2-31 are a signed integer; clear: the upper bits of a
// double whose low 34 bits are 0. Bit 0: the value is divided by 100.
double DecodeRk(uint32_t rk);
inline double RKToDouble(uint32_t rk) { return DecodeRk(rk); }

// The RK form of a number, tried as a double and then as an integer, first
// for the number and then for the number x 100. A form is accepted only when
// it decodes to exactly the same number, so storing a number inline never
// changes it. NaN, infinities and magnitudes above 1e300 have none.
bool EncodeRk(double value, uint32_t& rk);
bool IsRkEncodable(double value);

} // namespace zv
