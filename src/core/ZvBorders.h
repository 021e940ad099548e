#pragma once
// The borders of a cell format: four sides, the diagonal line and its direction.
#include <cstddef>
#include <cstdint>

#include "core/ExcelColor.h"

namespace zv {

// Line styles are the border codes of the legacy format: 0 none, 1 thin,
// 2 medium, 3 dashed, 4 dotted, 5 thick, 6 double, 7 hair, 8 medium dashed,
// 9 dash-dot, 10 medium dash-dot, 11 dash-dot-dot, 12 medium dash-dot-dot,
// 13 slanted dash-dot.
struct TZvOneBorder {
    int32_t Style = 0;
    TExcelColor Color;

    static TZvOneBorder Create(int32_t style, const TExcelColor& color) { return TZvOneBorder{style, color}; }
    // A side without a line equals any other side without one; automatic
    // colours all count as the same.
    bool Equal(const TZvOneBorder& other) const;
    bool NotEqual(const TZvOneBorder& other) const { return !Equal(other); }
    friend bool operator==(const TZvOneBorder& a, const TZvOneBorder& b) { return a.Equal(b); }
    size_t GetHashCode() const;
};

// Diagonal directions.
enum class TDiagonalStyle : int32_t { None, Down, Up, Both };

struct TZvBorders {
    TZvOneBorder Left;
    TZvOneBorder Right;
    TZvOneBorder Top;
    TZvOneBorder Bottom;
    TZvOneBorder Diagonal;
    TDiagonalStyle DiagonalStyle = TDiagonalStyle::None;

    // Sides without lines and with the automatic colour; the record is then set.
    static TZvBorders CreateDefault();
    void SetAllSides(int32_t style, const TExcelColor& color);
    void Assign(TZvBorders& destination) const { destination = *this; }

    // A zero-filled record has never been set; a default one has.
    bool IsUnset() const { return !initialised_; }
    bool IsSet() const { return initialised_; }

    // Whether the record was ever set takes no part.
    bool Equal(const TZvBorders& other) const;
    bool NotEqual(const TZvBorders& other) const { return !Equal(other); }
    friend bool operator==(const TZvBorders& a, const TZvBorders& b) { return a.Equal(b); }
    size_t GetHashCode() const;

private:
    bool initialised_ = false;
};

// Key comparer of the workbook's table of distinct borders.
struct TBorderEqualityComparer {
    bool operator()(const TZvBorders& a, const TZvBorders& b) const { return a.Equal(b); }
    size_t operator()(const TZvBorders& b) const { return b.GetHashCode(); }
};

} // namespace zv
