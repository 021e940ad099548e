/*
 * Estimates the size of a comment box in 96 dpi pixels from assumed character widths, without
 * measuring a font. The text is cut into paragraphs, their wrapped lines are counted for a width,
 * and the count gives the height. A positive fixed width is kept; otherwise the width starts at
 * the widest paragraph and is drawn towards the wanted ratio.
 */
#include "drawingmodel/shapes/CommentBoxFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zv {

namespace {

// 8 points at 96 dpi.
constexpr double Em = 8.0 * 96.0 / 72.0;
constexpr double NarrowWidth = 0.55 * Em;
// The text box's insets: 0.1 inch left and right, 0.05 inch top and bottom.
constexpr double InsetX = 2 * 9.6, InsetY = 2 * 4.8;
constexpr int32_t MaxPasses = 5;
constexpr double SettledWidth = 30;

// Works on UTF-16 units, so a surrogate pair counts as two full ems.
double CharWidth(char16_t c) { return c >= 0x2E80 ? Em : NarrowWidth; }

// The paragraphs of the text: lines as stored, CR LF, CR or LF ending each.
std::vector<std::u16string_view> Paragraphs(std::u16string_view text)
{
    std::vector<std::u16string_view> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        out.push_back(text.substr(start, i - start));
        // Skips the LF of a CR LF pair, so "a\r\nb" gives two paragraphs and not three.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Added even when empty: empty text gives one paragraph, and a final line break adds an empty
    // one.
    out.push_back(text.substr(start));
    return out;
}

double Width(std::u16string_view s)
{
    double w = 0;
    for (char16_t c : s)
        w += CharWidth(c);
    return w;
}

// Lines a paragraph takes in the room: greedy by words, a word wider than
// the room broken between its characters.
int64_t LinesOf(std::u16string_view paragraph, double room)
{
    // An empty paragraph still takes one line.
    int64_t lines = 1;
    double used = 0;
    size_t i = 0;
    while (i < paragraph.size()) {
        size_t end = i;
        while (end < paragraph.size() && paragraph[end] != u' ')
            ++end;
        const std::u16string_view word = paragraph.substr(i, end - i);
        const double w = Width(word);
        const double space = used > 0 ? NarrowWidth : 0;
        if (used > 0 && used + space + w > room) {
            ++lines;
            used = 0;
        }
        // With room 20, five narrow characters (about 5.87 each, 29.3 in all) are broken: three
        // take 17.6, a fourth would reach 23.5, so two lines result.
        if (w > room) {
            for (char16_t c : word) {
                const double cw = CharWidth(c);
                if (used > 0 && used + cw > room) {
                    ++lines;
                    used = 0;
                }
                used += cw;
            }
        } else {
            used += (used > 0 ? NarrowWidth : 0) + w;
        }
        i = end + 1;
    }
    return lines;
}

double HeightAt(const std::vector<std::u16string_view>& paragraphs, double width, double lineHeight)
{
    // A line exactly as wide as the room fits, whatever the rounding.
    const double room = std::max(width - InsetX, Em) + 0.001;
    int64_t lines = 0;
    for (std::u16string_view p : paragraphs)
        lines += LinesOf(p, room);
    return static_cast<double>(lines) * lineHeight + InsetY;
}

} // namespace

TCommentBoxSize FitCommentBox(std::u16string_view text, double fixedWidth, double ratio, double lineSpacing,
                              double extraPerLine)
{
    const std::vector<std::u16string_view> paragraphs = Paragraphs(text);
    const double spacing = lineSpacing > 0 && lineSpacing < 100 ? lineSpacing : 1.0;
    // Tested for finiteness first, because clamp would let a NaN through.
    const double extra = std::isfinite(extraPerLine) ? std::clamp(extraPerLine, 0.0, 1000.0) : 0.0;
    const double lineHeight = Em * spacing + extra;
    const double minWidth = Em + InsetX;
    double width = fixedWidth;
    // Written as a negation so that NaN, like zero and negatives, means no fixed width.
    if (!(fixedWidth > 0)) {
        width = minWidth;
        for (std::u16string_view p : paragraphs)
            width = std::max(width, Width(p) + InsetX);
        if (ratio > 0 && std::isfinite(ratio)) {
            for (int32_t pass = 0; pass < MaxPasses; ++pass) {
                const double height = HeightAt(paragraphs, width, lineHeight);
                // Keeps the area and solves for width / height = ratio: 400 by 100 with ratio 1
                // gives sqrt(40000) = 200. The text then wraps differently, hence the repeated
                // passes.
                const double next = std::max(std::sqrt(width * height * ratio), minWidth);
                const bool settled = std::fabs(next - width) < SettledWidth;
                width = next;
                if (settled)
                    break;
            }
        }
    }
    // Measured again because the last pass may have changed the width after its height was taken.
    const double height = HeightAt(paragraphs, width, lineHeight);
    // Boxes stay within what an anchor can hold.
    constexpr double Limit = 1 << 20;
    // The limit is applied before the casts, since converting a double too large for int32_t is
    // undefined.
    return {static_cast<int32_t>(std::ceil(std::min(width, Limit))), static_cast<int32_t>(std::ceil(std::min(height, Limit)))};
}

} // namespace zv
