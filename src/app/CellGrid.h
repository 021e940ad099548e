#pragma once
// The string grid that receives an imported sheet and from which the window
// reads the cell texts back. In memory only; cells are addressed by column,
// then row, both 0-based, as in the class library's grids.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/GridAppearance.h"
#include "app/GridMergeSet.h"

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
    // a date, reads as empty.
    std::u16string Cells(int32_t col, int32_t row) const;
    // Each setter raises EArgumentOutOfRangeException for a cell outside the
    // grid (or beyond column 536870911, the most a cell records). A number or
    // date replaces the cell's text, a text its number.
    void SetCells(int32_t col, int32_t row, std::u16string_view text);
    void SetFloats(int32_t col, int32_t row, double value);
    // A date-time number: days since 30 December 1899, time as the fraction.
    void SetDates(int32_t col, int32_t row, double value);

    TGridCellKind CellKind(int32_t col, int32_t row) const;
    // The number or date-time of a cell; 0 for a text cell.
    double CellNumber(int32_t col, int32_t row) const;

    // A cell of a merged block answers the block's top-left cell's flag.
    bool ReadOnly(int32_t col, int32_t row) const;
    void SetReadOnly(int32_t col, int32_t row, bool value);
    // The read-only flag of the cells of a block that hold nothing of their
    // own: their row's flag when it has one, else their column's, else the
    // block's. An import sets it from a sheet's row, column and default
    // formats, so that a large empty used range costs no cells. A cell set by
    // SetReadOnly or given a text keeps its own flag. A new block replaces
    // the old one with its rows and columns; Clear drops it.
    void SetReadOnlyBlock(const TGridMerge& block, bool value);
    void SetRowReadOnly(int32_t row, bool value);
    void SetColReadOnly(int32_t col, bool value);

    // Joins the block of colSpan x rowSpan cells at (col, row); the block is
    // cut to the grid. A span below 1 raises EArgumentOutOfRangeException.
    void MergeCells(int32_t col, int32_t row, int32_t colSpan, int32_t rowSpan);
    // The block the cell belongs to; an unmerged cell is a block of its own.
    TGridMerge CellSpan(int32_t col, int32_t row) const;
    const std::vector<TGridMerge>& Merges() const { return merges_.List(); }
    // Blocks the merges looked at, for cost checks.
    int64_t MergeProbes() const { return merges_.Probes(); }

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
        ForEachEntry([&](int32_t col, int32_t row, const TEntry&) { visit(col, row); });
    }
    // The same with the cell's text (empty for a number or a date); the view
    // lasts until the next cell's.
    template <typename F>
    void ForEachCellText(F&& visit) const
    {
        std::u16string wide;
        ForEachEntry([&](int32_t col, int32_t row, const TEntry& e) { visit(col, row, TextOf(e, wide)); });
    }
    // A cell's text as the grid stores it: one byte per character (Latin-1)
    // when every character is below U+0100, else UTF-16. Empty for a number
    // or a date.
    struct TStoredText {
        bool Narrow = true;
        std::string_view Bytes;
        std::u16string_view Wide;
    };
    // Every non-empty cell in row-major order with its stored text, which
    // printing can write without widening it first.
    template <typename F>
    void ForEachCellStoredText(F&& visit) const
    {
        ForEachEntry([&](int32_t col, int32_t row, const TEntry& e) { visit(col, row, StoredTextOf(e)); });
    }

    // Formats, row colours, comments, pictures and outline nodes: none
    // until the first setter below. The cell setters raise
    // EArgumentOutOfRangeException for a cell outside the grid, as SetCells
    // does. Clear drops all of it; shrinking the grid drops what lies outside.
    const TGridAppearance* Appearance() const { return appearance_.get(); }
    // A cell without a format of its own shows its row's, else its
    // column's, else the default.
    const TGridCellFormat& CellFormat(int32_t col, int32_t row) const;
    // The cell's own format; the default without one.
    const TGridCellFormat& OwnCellFormat(int32_t col, int32_t row) const;
    void SetCellFormat(int32_t col, int32_t row, const TGridCellFormat& format);
    void SetRowFormat(int32_t row, const TGridCellFormat& format);
    void SetColFormat(int32_t col, const TGridCellFormat& format);
    void SetRowColors(int32_t row, uint32_t color, uint32_t fontColor);
    std::u16string Comment(int32_t col, int32_t row) const;
    void SetComment(int32_t col, int32_t row, std::u16string_view text);
    // A new bitmap for a picture at the cell (replacing one there), covering
    // the cell's merged block.
    TGridBitmap& CreatePicture(int32_t col, int32_t row);
    void RemovePicture(int32_t col, int32_t row);
    // A row outside the grid adds nothing; the span is cut to the grid.
    void AddNode(int32_t row, int32_t span);

private:
    // A large import sets a million cells, so a cell is 8 bytes: its column,
    // kind and read-only flag, and a reference to its text or number in the
    // grid's payload blocks. Rows are kept apart, each with its first cell.
    struct TEntry {
        uint32_t ColAndFlags = 0;  // column in bits 0-28, kind in 29-30, read-only in 31
        uint32_t Ref = 0;          // payload reference; 0 for an empty text
        int32_t Col() const { return static_cast<int32_t>(ColAndFlags & kColMask); }
        TGridCellKind Kind() const { return static_cast<TGridCellKind>((ColAndFlags >> 29) & 3); }
        bool ReadOnly() const { return (ColAndFlags & kReadOnlyBit) != 0; }
        bool IsEmpty() const { return Kind() == TGridCellKind::Text && Ref == 0; }
    };
    struct TRow {
        int32_t Row;
        uint32_t First;  // index of the row's first entry
    };
    static constexpr uint32_t kColMask = (1u << 29) - 1;
    static constexpr uint32_t kReadOnlyBit = 1u << 31;

    // Texts and numbers in blocks of bytes, appended. A text is a header of
    // its length and whether it is stored one byte per character (one byte
    // for a short text), then its characters; a number is 8 bytes, written
    // over when the cell's number changes.
    class TPayload {
    public:
        uint32_t StoreText(std::u16string_view text);
        uint32_t StoreNumber(double value, uint32_t oldRef);
        // A view of the text, or of wide holding it widened.
        std::u16string_view Text(uint32_t ref, std::u16string& wide) const;
        TStoredText Stored(uint32_t ref) const;
        double Number(uint32_t ref) const;
        void Clear();

    private:
        unsigned char* Byte(uint32_t ref) const;
        uint32_t Allocate(size_t bytes);
        bool Holds(uint32_t ref, std::u16string_view text) const;

        std::vector<std::unique_ptr<unsigned char[]>> blocks_;
        uint32_t used_ = 0;  // bytes used in the last regular block
        uint32_t lastRegular_ = 0;
        // Short texts stored lately, by a hash of their characters.
        std::array<uint32_t, 4096> recent_{};
    };

    template <typename F>
    void ForEachEntry(F&& visit) const
    {
        for (size_t r = 0; r < rows_.size(); ++r) {
            const size_t end = r + 1 < rows_.size() ? rows_[r + 1].First : entries_.size();
            for (size_t i = rows_[r].First; i < end; ++i)
                if (!entries_[i].IsEmpty())
                    visit(entries_[i].Col(), rows_[r].Row, entries_[i]);
        }
    }
    std::u16string_view TextOf(const TEntry& e, std::u16string& wide) const;
    TStoredText StoredTextOf(const TEntry& e) const;
    const TEntry* Find(int32_t col, int32_t row) const;
    TEntry& At(int32_t col, int32_t row);
    // Keeps the cells for which keep(col, row) holds.
    template <typename F>
    void KeepCells(F&& keep);

    int32_t colCount_;
    int32_t rowCount_;
    int32_t fixedCols_;
    int32_t fixedRows_;
    int32_t updateCount_ = 0;
    // An import sets cells in row-major order, so they are appended.
    // Rows with cells in increasing order; each row's entries by column.
    std::vector<TRow> rows_;
    std::vector<TEntry> entries_;
    TPayload payload_;
    TGridMergeSet merges_;
    // Sizes set one by one; -1 means the default.
    std::vector<int32_t> rowHeights_;
    std::vector<int32_t> colWidths_;
    std::unique_ptr<TGridAppearance> appearance_;
    TGridAppearance& EditAppearance();

    // Flags by row or column, sorted by index.
    using TLineFlags = std::vector<std::pair<int32_t, bool>>;
    struct TReadOnlyBlock {
        TGridMerge Block;
        bool Value = false;
        TLineFlags Rows;
        TLineFlags Cols;
    };
    std::unique_ptr<TReadOnlyBlock> readOnlyBlock_;
    // The flag the block gives a cell without an entry of its own.
    bool BlockReadOnly(int32_t col, int32_t row) const;
};

} // namespace zv
