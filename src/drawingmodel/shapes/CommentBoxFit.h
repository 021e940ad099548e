#pragma once
// The size of a comment box that holds its text, for notes stored without a
// box (BIFF2-7). The engine has no render engine, so the text is measured
// with the metrics of the comment font (8-point Tahoma at 96 dpi): an
// average width for each character (a full em for East Asian ones), lines
// broken between words as a text box breaks them.
#include <cstdint>
#include <string_view>

namespace zv {

struct TCommentBoxSize {
    int32_t Width = 0;   // pixels
    int32_t Height = 0;  // pixels
};

// fixedWidth > 0 keeps that width and fits the height; otherwise the box is
// as wide as its longest line and, when ratio is not 0, reshaped towards
// that width-to-height ratio (at most 5 passes, stopping once a pass moves
// the width by less than 30 pixels). lineSpacing multiplies the font's
// height; extraPerLine pixels are added to each line.
TCommentBoxSize FitCommentBox(std::u16string_view text, double fixedWidth, double ratio, double lineSpacing,
                              double extraPerLine);

} // namespace zv
