#pragma once
// The fill of a cell format: a pattern with two colours, or a gradient.
#include <cstddef>
#include <cstdint>

#include "core/ExcelColor.h"
#include "core/ExcelGradient.h"

namespace zv {

class TZvFillPattern {
public:
    // Pattern numbers: 1 no fill, 2 solid, 3..19 the hatches of the legacy
    // format (its fill code + 1), 40 a gradient.
    static constexpr int32_t PatternNone = 1;
    static constexpr int32_t PatternSolid = 2;
    static constexpr int32_t PatternGradient = 40;

    int32_t Pattern = 0;
    TExcelColor FgColor;  // the pattern's colour; the colour of a solid fill
    TExcelColor BgColor;  // behind the pattern

    // A zero-filled record, pattern 0.
    TZvFillPattern() = default;
    // Copies clone the gradient, so two fills never share one.
    TZvFillPattern(const TZvFillPattern& other);
    TZvFillPattern& operator=(const TZvFillPattern& other);
    TZvFillPattern(TZvFillPattern&&) noexcept = default;
    TZvFillPattern& operator=(TZvFillPattern&&) noexcept = default;

    // No fill, automatic colours, no gradient.
    static TZvFillPattern CreateDefault();

    // The gradient when the pattern is 40, else none.
    const IExcelGradient* GetGradient() const;
    // With a gradient: stores a clone and sets pattern 40. With none: drops
    // the gradient and leaves the pattern.
    void SetGradient(const IExcelGradient* gradient);
    TZvFillPattern Clone() const { return *this; }

    bool Equal(const TZvFillPattern& other) const;
    bool NotEqual(const TZvFillPattern& other) const { return !Equal(other); }
    friend bool operator==(const TZvFillPattern& a, const TZvFillPattern& b) { return a.Equal(b); }
    size_t GetHashCode() const;

private:
    TExcelGradientRef gradient_;
};

// Key comparer of the workbook's table of distinct fills.
struct TPatternEqualityComparer {
    bool operator()(const TZvFillPattern& a, const TZvFillPattern& b) const { return a.Equal(b); }
    size_t operator()(const TZvFillPattern& p) const { return p.GetHashCode(); }
};

} // namespace zv
