#pragma once
// What a chart's SHAPEPROPSSTREAM record says of a frame, series or marker:
// the DrawingML shape properties it carries, read when first asked.
#include <cstdint>
#include <optional>
#include <string>

#include "core/DrawingColor.h"
#include "drawingmodel/theme/FillStyle.h"

namespace zv {

class TChartShapePropsStreamRecord;

struct TChartShapeProps {
    // 0 unknown, 1 from object context 0 (a frame or series), 2 from
    // object context 1 (a marker).
    int32_t ObjectKind = 0;
    bool NoFill = false;
    bool NoLine = false;
    // The XML states a line (a:ln): NoLine then says it is none, where
    // without one it says only that the stream gives none.
    bool HasLine = false;
    // The record is exactly its 24-byte header: no XML.
    bool Exact24 = false;
    // The line's solid colour as the XML states it (an RGB, theme, system
    // or preset colour with its transforms), width in points and dash:
    // "solid", "dash", "dot", "dashDot" or "dashDotDot"; unset where the
    // XML says nothing.
    std::optional<TDrawingColor> LineColor;
    std::optional<double> LineWidth;
    std::u16string LineDash;
    // The shape's own fill of any kind (none, solid, gradient, pattern,
    // picture, group); nil when the XML gives none. A picture fill has no
    // bytes: the record has no package to hold them.
    IFillStyle Fill;
};

// Reads the record. A record of 15 bytes or fewer holds nothing (all
// defaults); XML the reader rejects raises the reader's error.
TChartShapeProps ReadChartShapeProps(const TChartShapePropsStreamRecord& record);

} // namespace zv
