/*
 * Writes the appearance data attached to a grid as tab-separated text lines. DumpGridAppearance
 * walks the cell, row and column formats, then row colours, comments, pictures and outline nodes,
 * while the Append helpers add single fields to the same out string. Grid coordinates count from 0
 * and, except for outline nodes, gain one on the way out. The flush callback is offered the text
 * only between finished lines, so no line is split across two flushes.
 */
#include "app/GridAppearanceDump.h"

#include <cstdio>

#include "app/CellGrid.h"
#include "app/WorkbookDump.h"
#include "core/CellAddress.h"

namespace vf {

namespace {

void AppendCell(std::string& out, int32_t col, int32_t row)
{
    // RangeText takes the row first and counts from one, so grid column 2, row 0 goes out as C1.
    AppendEscaped(out, RangeText(row + 1, col + 1, row + 1, col + 1));
}

void AppendColumn(std::string& out, int32_t col) { AppendEscaped(out, zv::TCellAddress::EncodeColumn(col + 1)); }

void AppendColor(std::string& out, uint32_t color)
{
    if (color == zv::kGridColorDefault)
        return;
    if (color == zv::kGridColorNone) {
        out += "none";
        return;
    }
    // The class library keeps blue in the high byte.
    char text[8];
    // Red therefore comes from the low byte: 0x0000FF becomes #FF0000. Eight chars hold the hash
    // sign, six digits and the terminating null, and the masks keep each part at two digits.
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    out += text;
}

void AppendStyles(std::string& out, uint8_t styles)
{
    static const std::pair<uint8_t, const char*> names[] = {{zv::GridFontBold, "bold"},
                                                            {zv::GridFontItalic, "italic"},
                                                            {zv::GridFontUnderline, "underline"},
                                                            {zv::GridFontStrikeOut, "strikeout"}};
    bool first = true;
    for (const auto& [bit, name] : names)
        if ((styles & bit) != 0) {
            out += first ? "" : " ";
            out += name;
            first = false;
        }
}

const char* AlignmentName(zv::TGridHAlignment alignment)
{
    switch (alignment) {
    case zv::TGridHAlignment::Left: return "left";
    case zv::TGridHAlignment::Center: return "center";
    case zv::TGridHAlignment::Right: return "right";
    default: return "";
    }
}

// The fields of a format line after its place.
void AppendFormat(std::string& out, const zv::TGridCellFormat& f)
{
    // Each field's tab is written even when its value is zero or empty, so the later fields keep
    // their column.
    out += '\t';
    AppendEscaped(out, f.FontName);
    out += '\t';
    if (f.FontSize != 0)
        out += std::to_string(f.FontSize);
    out += '\t';
    AppendStyles(out, f.FontStyles);
    out += '\t';
    AppendColor(out, f.FontColor);
    out += '\t';
    AppendColor(out, f.Background);
    out += '\t';
    if (f.Rotation != 0)
        out += std::to_string(f.Rotation);
    out += '\t';
    out += AlignmentName(f.Alignment);
    out += '\n';
}

} // namespace

// Text is appended to out, and whatever remains after the last flush stays there for the caller to
// write.
void DumpGridAppearance(const zv::TCellGrid& grid, std::string& out, const std::function<void(std::string&)>& flush)
{
    const zv::TGridAppearance* look = grid.Appearance();
    if (!look)
        return;
    // More than 65536 characters trigger a flush; without a callback everything stays in out.
    const auto lineDone = [&] {
        if (flush && out.size() > (1 << 16))
            flush(out);
    };
    look->ForEachCellFormat([&](int32_t col, int32_t row, const zv::TGridCellFormat& f) {
        out += "format\t";
        AppendCell(out, col, row);
        AppendFormat(out, f);
        lineDone();
    });
    // The format of the cells of a row or column without one of their own.
    look->ForEachRowFormat([&](int32_t row, const zv::TGridCellFormat& f) {
        out += "rowformat\t" + std::to_string(row + 1);
        AppendFormat(out, f);
        lineDone();
    });
    look->ForEachColFormat([&](int32_t col, const zv::TGridCellFormat& f) {
        out += "colformat\t";
        AppendColumn(out, col);
        AppendFormat(out, f);
        lineDone();
    });
    for (const auto& [row, colors] : look->RowColors()) {
        out += "rowcolor\t" + std::to_string(row + 1) + '\t';
        AppendColor(out, colors.Color);
        out += '\t';
        AppendColor(out, colors.FontColor);
        out += '\n';
        lineDone();
    }
    for (const auto& [cell, text] : look->Comments()) {
        out += "comment\t";
        // Comments are keyed by row, then column, so the pair is swapped for AppendCell.
        AppendCell(out, cell.second, cell.first);
        out += '\t';
        AppendEscaped(out, text);
        out += '\n';
        lineDone();
    }
    for (const zv::TGridPicture& p : look->Pictures()) {
        out += "picture\t";
        AppendCell(out, p.Col, p.Row);
        out += '\t';
        // The 0-based start plus the span is already the 1-based last row or column: Row 0 with
        // RowSpan 4 ends at row 4.
        AppendEscaped(out, RangeText(p.Row + 1, p.Col + 1, p.Row + p.RowSpan, p.Col + p.ColSpan));
        out += '\t' + std::to_string(p.Bitmap.Width) + " x " + std::to_string(p.Bitmap.Height) + " px\n";
        lineDone();
    }
    for (const zv::TGridNode& n : look->Nodes()) {
        out += "outline\t" + std::to_string(n.Row) + '\t' + std::to_string(n.Span) + '\n';
        lineDone();
    }
}

} // namespace vf
