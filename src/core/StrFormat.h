#pragma once
// Composite formatting: "{0}", "{1:X2}" placeholders filled from tagged arguments.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace zv {

struct TFormatSettings;

// One tagged argument of a composite format.
class TFormatArg {
public:
    enum class Kind : uint8_t { Int32, Int64, Bool, Char, Double, Text, Nothing };

    TFormatArg(int v) : kind_(Kind::Int32), i64_(v) {}
    TFormatArg(unsigned v) : kind_(Kind::Int64), i64_(v) {}
    TFormatArg(long v) : kind_(Kind::Int64), i64_(v) {}
    TFormatArg(long long v) : kind_(Kind::Int64), i64_(v) {}
    TFormatArg(unsigned long v) : kind_(Kind::Int64), i64_(static_cast<int64_t>(v)) {}
    TFormatArg(unsigned long long v) : kind_(Kind::Int64), i64_(static_cast<int64_t>(v)) {}
    TFormatArg(bool v) : kind_(Kind::Bool), i64_(v) {}
    TFormatArg(char16_t v) : kind_(Kind::Char), i64_(v) {}
    TFormatArg(char v) : kind_(Kind::Char), i64_(static_cast<unsigned char>(v)) {}
    TFormatArg(double v) : kind_(Kind::Double), d_(v) {}
    TFormatArg(std::u16string v) : kind_(Kind::Text), text_(std::move(v)) {}
    TFormatArg(std::u16string_view v) : kind_(Kind::Text), text_(v) {}
    TFormatArg(const char16_t* v) : kind_(Kind::Text), text_(v ? v : u"") {}
    // 8-bit texts are taken as UTF-8.
    TFormatArg(std::string_view v);
    TFormatArg(const std::string& v) : TFormatArg(std::string_view(v)) {}
    TFormatArg(const char* v) : TFormatArg(std::string_view(v ? v : "")) {}
    // Untyped pointers render as nothing.
    TFormatArg(std::nullptr_t) : kind_(Kind::Nothing) {}

    Kind GetKind() const { return kind_; }
    int64_t AsInt() const { return i64_; }
    double AsDouble() const { return d_; }
    const std::u16string& AsText() const { return text_; }

private:
    Kind kind_;
    int64_t i64_ = 0;
    double d_ = 0;
    std::u16string text_;
};

using TFormatArgs = std::span<const TFormatArg>;

// Placeholders are filled from args; an empty args list still scans the text
// (every placeholder is then invalid and its "{" dropped).
// StrFormat uses the current regional settings for floating-point arguments,
// StrFormatInvariant the invariant ones.
std::u16string StrFormat(std::u16string_view format, TFormatArgs args);
std::u16string StrFormatInvariant(std::u16string_view format, TFormatArgs args);
std::u16string StrFormat(std::u16string_view format, std::initializer_list<TFormatArg> args);
std::u16string StrFormatInvariant(std::u16string_view format, std::initializer_list<TFormatArg> args);

} // namespace zv
