#pragma once
// Which members of a cell format a change sets, and the copying of those
// members from one format into another (differential formats, partial
// format changes).
#include "core/ZvFormat.h"
#include "model/DXFRecord.h"

namespace zv {

struct TFillChangeFlags {
    bool Pattern = false;
    bool Foreground = false;
    bool Background = false;
    bool Gradient = false;

    bool IsEmpty() const { return !Pattern && !Foreground && !Background && !Gradient; }
};

struct TZvFormatChanges {
    bool NumberFormat = false;
    bool HAlignment = false;
    bool VAlignment = false;
    bool Locked = false;
    bool Hidden = false;
    bool ParentStyle = false;  // the parent style name together with the style links
    bool WrapText = false;
    bool ShrinkToFit = false;
    bool Rotation = false;
    bool Indent = false;
    bool TextDirection = false;
    bool TextPrefix = false;
    TFillChangeFlags Fill;
    TDxfFontOptions Font{.Present = true};
    TDxfBorderOptions Borders{.Present = true};

    bool IsEmpty(bool includeBorders) const;
    bool IsEmptyIgnoringBorders() const { return IsEmpty(false); }

    // Copies each flagged member of `source` into `destination`; true when
    // anything changed (a flagged member that is already equal is no change).
    bool Apply(TZvFormat& destination, const TZvFormat& source) const;
};

// The parts of Apply, for callers that change one part alone.
bool ApplyFont(const TDxfFontOptions& flags, TZvFont& destination, const TZvFont& source);
bool ApplyBorders(const TDxfBorderOptions& flags, TZvBorders& destination, const TZvBorders& source);
bool ApplyFill(const TFillChangeFlags& flags, TZvFillPattern& destination, const TZvFillPattern& source);

} // namespace zv
