#pragma once
// The string grid that receives an imported sheet and from which the window
// reads the cell texts back. In memory only; cells are addressed by column,
// then row, both 0-based, as in the class library's grids.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// What a grid cell holds: text, or a value the grid formats itself.
enum class TGridCellKind : uint8_t {
    Text = 0,
    Number = 1,
    DateTime = 2,
};

enum class TGridVAlignment : uint8_t {
    Top = 0,
    Center = 1,
    Bottom = 2,
};

// A merged block: its top-left cell and its size in cells.
struct TGridMerge {
    int32_t Col = 0;
    int32_t Row = 0;
    int32_t ColSpan = 1;
    int32_t RowSpan = 1;
};

class TCellGrid {
public:
    // The window's grid starts with 5 columns and 5 rows, one fixed each.
    TCellGrid(int32_t colCount = 5, int32_t rowCount = 5, int32_t fixedCols = 1, int32_t fixedRows = 1);

    int32_t ColCount() const { return colCount_; }
    int32_t RowCount() const { return rowCount_; }
    // Counts below zero raise ERangeError. Shrinking drops the cells, sizes
    // and merges outside; fixed counts shrink with it so that they stay below
    // the count.
    void SetColCount(int32_t count);
    void SetRowCount(int32_t count);

    int32_t FixedCols() const { return fixedCols_; }
    int32_t FixedRows() const { return fixedRows_; }
    // Must be below the column (row) count, else ERangeError.
    void SetFixedCols(int32_t count);
    void SetFixedRows(int32_t count);

    // Footer and right-hand fixed areas; the import keeps room for them.
    int32_t FixedFooters = 0;
    bool FloatingFooterVisible = false;
    int32_t FixedRightCols = 0;

    // The text of a cell; a cell outside the grid, or one holding a number or
    // a date, reads as empty. The view lasts until the grid is changed.
    std::u16string_view Cells(int32_t col, int32_t row) const;
    // Each setter raises EArgumentOutOfRangeException for a cell outside the
    // grid. A number or date replaces the cell's text, a text its number.
    void SetCells(int32_t col, int32_t row, std::u16string_view text);
    void SetFloats(int32_t col, int32_t row, double value);
    // A date-time number: days since 30 December 1899, time as the fraction.
    void SetDates(int32_t col, int32_t row, double value);

    TGridCellKind CellKind(int32_t col, int32_t row) const;
    // The number or date-time of a cell; 0 for a text cell.
    double CellNumber(int32_t col, int32_t row) const;

    bool ReadOnly(int32_t col, int32_t row) const;
    void SetReadOnly(int32_t col, int32_t row, bool value);

    // Joins the block of colSpan x rowSpan cells at (col, row); the block is
    // cut to the grid. A span below 1 raises EArgumentOutOfRangeException.
    void MergeCells(int32_t col, int32_t row, int32_t colSpan, int32_t rowSpan);
    // The block the cell belongs to; an unmerged cell is a block of its own.
    TGridMerge CellSpan(int32_t col, int32_t row) const;
    const std::vector<TGridMerge>& Merges() const { return merges_; }

    // Sizes in pixels. A row or column without its own size has the default.
    int32_t DefaultRowHeight = 22;
    int32_t DefaultColWidth = 64;
    int32_t RowHeights(int32_t row) const;
    int32_t ColWidths(int32_t col) const;
    // Outside the grid: EArgumentOutOfRangeException.
    void SetRowHeights(int32_t row, int32_t height);
    void SetColWidths(int32_t col, int32_t width);

    // Extra pixels around a cell's text, and the screen's scale to 96 dpi.
    int32_t XYOffsetX = 2;
    int32_t XYOffsetY = 2;
    double DPIScale = 1.0;

    bool PrintLandscape = false;
    bool PrintCentered = false;
    TGridVAlignment DefaultVAlignment = TGridVAlignment::Center;

    // Nested; the grid repaints when the outermost update ends.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int32_t UpdateCount() const { return updateCount_; }

    // Empties every cell and drops merges and read-only flags; the counts
    // and sizes stay.
    void Clear();
    // Room for count more cells: an import that knows how many it sets
    // allocates them once instead of growing step by step.
    void ReserveCells(size_t count);
    // Every non-empty cell in row-major order.
    template <typename F>
    void ForEachCell(F&& visit) const
    {
        for (const TEntry& e : cells_)
            if (!e.Cell.IsEmpty())
                visit(e.Col(), e.Row());
    }
    // The same with the cell's text (empty for a number or a date).
    template <typename F>
    void ForEachCellText(F&& visit) const
    {
        for (const TEntry& e : cells_)
            if (!e.Cell.IsEmpty())
                visit(e.Col(), e.Row(), e.Cell.TextView());
    }

private:
    // A grid holds a million cells after a large import: a cell is 24 bytes
    // and its text lives in the grid's text blocks, not in a heap block of
    // its own.
    struct TCell {
        union {
            char16_t* Text = nullptr;  // Kind Text: Length chars in textBlocks_
            double Number;                   // Kind Number, DateTime
        };
        uint32_t Length = 0;
        TGridCellKind Kind = TGridCellKind::Text;
        bool ReadOnly = false;
        bool IsEmpty() const { return Kind == TGridCellKind::Text && Length == 0; }
        std::u16string_view TextView() const
        {
            return Kind == TGridCellKind::Text ? std::u16string_view(Text, Length) : std::u16string_view();
        }
    };
    // Cells that were set, in row-major order of Key: only those cost memory,
    // so one cell far out does not allocate the rows and columns before it.
    struct TEntry {
        uint64_t Key;
        TCell Cell;
        int32_t Row() const { return static_cast<int32_t>(Key >> 32); }
        int32_t Col() const { return static_cast<int32_t>(Key & 0xFFFFFFFFu); }
    };
    // Texts are appended to large blocks; a replaced text that does not fit
    // its old place takes a new one, and Clear frees them all.
    class TTextBlocks {
    public:
        char16_t* Store(std::u16string_view text);
        void Clear();

    private:
        std::vector<std::unique_ptr<char16_t[]>> blocks_;
        char16_t* free_ = nullptr;
        size_t room_ = 0;
    };
    static uint64_t KeyOf(int32_t col, int32_t row)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | static_cast<uint32_t>(col);
    }
    const TCell* Find(int32_t col, int32_t row) const;
    TCell& At(int32_t col, int32_t row);

    int32_t colCount_;
    int32_t rowCount_;
    int32_t fixedCols_;
    int32_t fixedRows_;
    int32_t updateCount_ = 0;
    // An import sets cells in row-major order, so they are appended.
    std::vector<TEntry> cells_;
    TTextBlocks textBlocks_;
    std::vector<TGridMerge> merges_;
    // Sizes set one by one; -1 means the default.
    std::vector<int32_t> rowHeights_;
    std::vector<int32_t> colWidths_;
};

} // namespace zv
