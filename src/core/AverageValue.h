#pragma once
// The partial sum (or product) and count that an average carries through evaluation.
#include <cstdint>
#include <string>

namespace zv {

struct TFormatSettings;

struct TAverageValue {
    double Value = 0;
    int64_t Count = 0;

    static TAverageValue Create(double value, int64_t count) { return TAverageValue{value, count}; }
    static TAverageValue Zero() { return {}; }

    TAverageValue Add(const TAverageValue& other) const;
    // Values multiplied, counts added; a side with no count leaves the other unchanged.
    TAverageValue CombineAsProduct(const TAverageValue& other) const;

    // Value / count in the 15-digit general format; "#DIV/0!" for no count.
    std::u16string ToString() const;
    std::u16string ToStringInvariant() const;
    std::u16string ToString(const TFormatSettings& settings) const;

    friend bool operator==(const TAverageValue&, const TAverageValue&) = default;
};

} // namespace zv
