#pragma once
// A cell reference as text knows it: 1-based row and column, "$" flags and an
// optional sheet name; its A1 and R1C1 text both ways.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

enum class TReferenceNotation : int32_t { A1 = 0, R1C1 = 1 };

// What the R1C1 reader found at a position of a text. An absent component leaves
// its value at -1: a reference without C is a whole row, one without R a whole column.
struct TR1C1Reference {
    int32_t Row = -1;
    int32_t Col = -1;
    bool HasRow = false;
    bool HasCol = false;
    bool RowAbsolute = false;
    bool ColAbsolute = false;
    size_t End = 0;  // position after the components
};

// Reads "R[n]C[n]" forms from pos. Bases are 1-based; relative values wrap into the
// sheet. Values are not range-checked (absolute ones are taken as read). Without
// allowTrailing only blanks may follow. A position reaching MaxFormulaLength raises
// ZvErr 10 with the whole text.
bool ReadR1C1Reference(std::u16string_view text, size_t pos, int32_t baseRow, int32_t baseCol,
                       bool allowTrailing, TR1C1Reference& result);

class TCellAddress {
public:
    TCellAddress() = default;  // the null address

    static TCellAddress CreateNull() { return {}; }
    static TCellAddress Create(int32_t row, int32_t col);
    static TCellAddress CreateAbsolute(int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute);
    static TCellAddress CreateWithSheet(std::u16string sheet, int32_t row, int32_t col,
                                        bool rowAbsolute, bool colAbsolute);
    // A1 text; ZvErr 26 when it is no cell reference.
    static TCellAddress CreateFromText(std::u16string_view text);

    bool IsNull() const { return !set_; }
    bool HasValue() const { return set_; }

    int32_t Row() const { return row_; }
    int32_t Col() const { return col_; }
    bool RowAbsolute() const { return rowAbsolute_; }
    bool ColAbsolute() const { return colAbsolute_; }
    const std::u16string& Sheet() const { return sheet_; }

    // 0..MaxRow + 1, else ZvErr 3 and the row stays as it was.
    void SetRow(int32_t row);
    // 0..MaxColumn + 1, else ZvErr 4 and the column stays as it was.
    void SetCol(int32_t col);
    void SetRowAbsolute(bool value) { rowAbsolute_ = value; }
    void SetColAbsolute(bool value) { colAbsolute_ = value; }
    void SetSheet(std::u16string sheet) { sheet_ = std::move(sheet); }

    std::u16string GetCellRef() const;
    // Relative to a base cell given 0-based.
    std::u16string GetR1C1Ref(int32_t baseRow, int32_t baseCol) const;
    std::u16string GetSheetPrefix() const;

    // A1 text, optionally with a sheet; the sheet comes back upper-cased.
    static bool TryParse(std::u16string_view text, TCellAddress& result);
    // Bases are 1-based and serve R1C1 only; a cell needs both components.
    static bool TryParseRef(std::u16string_view text, TReferenceNotation notation, int32_t baseRow,
                            int32_t baseCol, TCellAddress& result);
    static TCellAddress ParseOrRaise(std::u16string_view text);

    // 1-based column to letters ("A", "AA", "XFD"); empty below 1.
    static std::u16string EncodeColumn(int32_t col);
    // "$B$2" style text without sheet.
    static std::u16string EncodeA1(int32_t row, int32_t col, bool rowAbsolute, bool colAbsolute);
    // Value 1-based, cell 0-based.
    static std::u16string EncodeR1C1(int32_t row, int32_t col, int32_t cellRow, int32_t cellCol,
                                     bool rowAbsolute, bool colAbsolute);
    static std::u16string EncodeR1C1Part(int32_t value, int32_t cell, bool absolute);
    // The name as it must stand before "!": quoted with inner quotes doubled when needed.
    static std::u16string QuoteSheetName(std::u16string_view name);
    // Text a reader would take for a reference or a boolean rather than a name.
    static bool IsReferenceLike(std::u16string_view text);
    // Leading column letters ("$" skipped, either case) of a cell text such as "b12".
    static bool TryReadColumnLetters(std::u16string_view text, int32_t& col);

    size_t GetHashCode() const;
    // Every field but the set state; sheet names compared exactly.
    friend bool operator==(const TCellAddress& a, const TCellAddress& b);

private:
    int32_t row_ = 0;
    int32_t col_ = 0;
    bool rowAbsolute_ = false;
    bool colAbsolute_ = false;
    std::u16string sheet_;
    bool set_ = false;
};

} // namespace zv
