#pragma once
// A rectangle of cells, 1-based and inclusive.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zv {

class TCellAddress;

struct TXlsCellRange {
    bool Set = false;  // false for the null range
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    static TXlsCellRange Create(int32_t top, int32_t left, int32_t bottom, int32_t right);
    static TXlsCellRange CreateZero();
    static TXlsCellRange CreateNull();
    static TXlsCellRange FullSheet();
    // "A1:B2" or one cell; no sheet allowed. ZvErr 28 for no text or a sheet,
    // ZvErr 26 for text that is no range.
    static TXlsCellRange Parse(std::u16string_view text);
    static TXlsCellRange CreateFromText(std::u16string_view text) { return Parse(text); }

    TXlsCellRange OffsetTo(int32_t newTop, int32_t newLeft) const;
    // Mode 3 moves to row 0, mode 2 to column 0.
    TXlsCellRange OffsetForMode(int32_t newTop, int32_t newLeft, int32_t mode) const;
    // 1-based to 0-based and back.
    TXlsCellRange Dec() const;
    TXlsCellRange Inc() const;

    bool HasRow(int32_t row) const { return row >= Top && row <= Bottom; }
    bool HasCol(int32_t col) const { return col >= Left && col <= Right; }
    bool HasCell(int32_t row, int32_t col) const { return HasRow(row) && HasCol(col); }
    int32_t RowCount() const { return static_cast<int32_t>(int64_t{Bottom} - Top + 1); }
    int32_t ColCount() const { return static_cast<int32_t>(int64_t{Right} - Left + 1); }
    bool IsNull() const { return !Set; }

    size_t GetHashCode() const;
    friend bool operator==(const TXlsCellRange&, const TXlsCellRange&) = default;
};

// Smallest top and smallest left over all ranges (possibly of different ranges),
// each plus 1 when oneBased.
TCellAddress TopLeftOfRanges(std::span<const TXlsCellRange> ranges, bool oneBased);

} // namespace zv
