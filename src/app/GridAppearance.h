#pragma once
// What an import with formatting, pictures, comments and outlines adds to a
// grid: cell formats, row colours, comments, pictures drawn into bitmaps and
// outline nodes. The grid keeps it apart from its cells and creates it on the
// first setter, so that a grid that only receives texts pays nothing for it.
// Cells are addressed by column, then row, both 0-based.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zv {

// Colours as the class library holds them: 0x00BBGGRR, or one of these.
constexpr uint32_t kGridColorNone = 0x1FFFFFFF;     // no colour
constexpr uint32_t kGridColorDefault = 0x20000000;  // the grid's own colour
constexpr uint32_t kGridColorWhite = 0x00FFFFFF;

enum class TGridHAlignment : uint8_t {
    Default = 0,
    Left = 1,
    Center = 2,
    Right = 3,
};

// Bits of TGridCellFormat::FontStyles.
enum : uint8_t {
    GridFontBold = 1,
    GridFontItalic = 2,
    GridFontUnderline = 4,
    GridFontStrikeOut = 8,
};

// A cell's look; a field at its default leaves the grid's own.
struct TGridCellFormat {
    uint32_t FontColor = kGridColorDefault;
    uint32_t Background = kGridColorDefault;
    int32_t FontSize = 0;  // points; 0: the grid's font size
    std::u16string FontName;
    uint8_t FontStyles = 0;
    int16_t Rotation = 0;  // degrees counter-clockwise, -90..90
    TGridHAlignment Alignment = TGridHAlignment::Default;

    friend bool operator==(const TGridCellFormat&, const TGridCellFormat&) = default;
};

struct TGridRowColors {
    uint32_t Color = kGridColorDefault;
    uint32_t FontColor = kGridColorDefault;
};

// Pixels 0xAARRGGBB, row by row from the top.
struct TGridBitmap {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;
};

// A picture sits in one cell and covers the block merged there when it was
// created (a later merge may take part of it).
struct TGridPicture {
    int32_t Col = 0;
    int32_t Row = 0;
    int32_t ColSpan = 1;
    int32_t RowSpan = 1;
    TGridBitmap Bitmap;
};

// An outline node: the row that folds and how many rows it spans, itself
// included.
struct TGridNode {
    int32_t Row = 0;
    int32_t Span = 0;
};

class TGridAppearance {
public:
    // A cell's format: its own, else its row's, else its column's, else
    // the default.
    const TGridCellFormat& CellFormat(int32_t col, int32_t row) const;
    // Its own only; nil without one.
    const TGridCellFormat* OwnCellFormat(int32_t col, int32_t row) const;
    void SetCellFormat(int32_t col, int32_t row, const TGridCellFormat& format);
    // The format of the cells of a row or column that have none of their
    // own: a sheet's formatted rows and columns cost one entry each, not
    // one per cell.
    void SetRowFormat(int32_t row, const TGridCellFormat& format) { rowFormats_[row] = Keep(format); }
    void SetColFormat(int32_t col, const TGridCellFormat& format) { colFormats_[col] = Keep(format); }
    template <typename F>
    void ForEachRowFormat(F&& visit) const
    {
        for (const auto& [row, index] : rowFormats_)
            visit(row, formats_[index]);
    }
    template <typename F>
    void ForEachColFormat(F&& visit) const
    {
        for (const auto& [col, index] : colFormats_)
            visit(col, formats_[index]);
    }
    // Every cell with a format in row-major order.
    template <typename F>
    void ForEachCellFormat(F&& visit) const
    {
        for (const TCellRef& c : cells_)
            visit(c.Col, c.Row, formats_[c.Format]);
    }

    const std::map<int32_t, TGridRowColors>& RowColors() const { return rowColors_; }
    void SetRowColors(int32_t row, TGridRowColors colors) { rowColors_[row] = colors; }

    // By row, then column.
    const std::map<std::pair<int32_t, int32_t>, std::u16string>& Comments() const { return comments_; }
    // Empty without one.
    std::u16string_view Comment(int32_t col, int32_t row) const;
    void SetComment(int32_t col, int32_t row, std::u16string_view text) { comments_[{row, col}] = text; }

    // In the order created; a new picture at a cell replaces the one there.
    const std::vector<TGridPicture>& Pictures() const { return pictures_; }
    TGridPicture& CreatePicture(int32_t col, int32_t row, int32_t colSpan, int32_t rowSpan);
    void RemovePicture(int32_t col, int32_t row);

    const std::vector<TGridNode>& Nodes() const { return nodes_; }
    void AddNode(int32_t row, int32_t span) { nodes_.push_back(TGridNode{row, span}); }

    // Drops what lies at or beyond the given column or row.
    void CutTo(int32_t colCount, int32_t rowCount);

private:
    struct TCellRef {
        int32_t Row;
        int32_t Col;
        uint32_t Format;  // index into formats_
    };
    struct TFormatHash {
        size_t operator()(const TGridCellFormat& f) const;
    };

    // The index of the format, added when new.
    uint32_t Keep(const TGridCellFormat& format);

    // Formats repeat over many cells: each is kept once.
    std::vector<TGridCellFormat> formats_;
    std::map<int32_t, uint32_t> rowFormats_;
    std::map<int32_t, uint32_t> colFormats_;
    std::unordered_map<TGridCellFormat, uint32_t, TFormatHash> formatIndex_;
    // Sorted by row, then column; an import sets them in that order.
    std::vector<TCellRef> cells_;
    std::map<int32_t, TGridRowColors> rowColors_;
    std::map<std::pair<int32_t, int32_t>, std::u16string> comments_;
    std::vector<TGridPicture> pictures_;
    std::vector<TGridNode> nodes_;
};

} // namespace zv
