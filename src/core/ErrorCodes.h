#pragma once
// The engine's two error enumerations. Their members have no names: each code is
// named by its number (ZvErr{2} "There is no open file.").
#include <cstdint>

namespace zv {

enum class ZvErr : int32_t {};   // core errors, 0..204
enum class XlsErr : int32_t {};  // file-reading and model errors, 0..99
enum class CondFmtError : int32_t {};  // conditional-format validation texts, 0..13
enum class ZvMessage : int32_t {};     // miscellaneous texts, 0..3

constexpr int ZvErrCount = 205;
constexpr int XlsErrCount = 100;
constexpr int CondFmtErrorCount = 14;
constexpr int ZvMessageCount = 4;
constexpr int FormulaSyntaxCount = 39;

} // namespace zv
