#pragma once
// What a chart's SHAPEPROPSSTREAM record says of a frame, series or marker:
// the DrawingML shape properties it carries, read when first asked.
#include <cstdint>
#include <optional>
#include <string>

namespace zv {

class TChartShapePropsStreamRecord;

struct TChartShapeProps {
    // 0 unknown, 1 from object context 0 (a frame or series), 2 from
    // object context 1 (a marker).
    int32_t ObjectKind = 0;
    bool NoFill = false;
    bool NoLine = false;
    // The record is exactly its 24-byte header: no XML.
    bool Exact24 = false;
    // The line's solid colour (0xRRGGBB), width in points and dash: "solid",
    // "dash", "dot", "dashDot" or "dashDotDot"; unset where the XML says
    // nothing (or names a colour of the theme: ThemeColor).
    std::optional<uint32_t> LineColor;
    std::optional<int32_t> LineThemeColor;
    std::optional<double> LineWidth;
    std::u16string LineDash;
    // The solid fill's colour, when it is one.
    std::optional<uint32_t> FillColor;
};

// Reads the record. A record of 15 bytes or fewer holds nothing (all
// defaults); XML the reader rejects raises the reader's error.
TChartShapeProps ReadChartShapeProps(const TChartShapePropsStreamRecord& record);

} // namespace zv
