#pragma once
// A link target as written in the file, with its kind.
#include <cstdint>
#include <string>

namespace zv {

class TUri {
public:
    TUri() = default;
    TUri(std::u16string text, int32_t kind) : text_(std::move(text)), kind_(kind) {}
    static TUri Create(std::u16string text, int32_t kind) { return TUri(std::move(text), kind); }

    void Clear()
    {
        text_.clear();
        kind_ = 0;
    }
    const std::u16string& Text() const { return text_; }
    const std::u16string& ToString() const { return text_; }
    int32_t Kind() const { return kind_; }

    friend bool operator==(const TUri& a, const TUri& b) = default;

private:
    std::u16string text_;
    int32_t kind_ = 0;
};

} // namespace zv
