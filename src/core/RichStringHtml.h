#pragma once
// Rich strings to and from the small HTML subset (b, i, u, s, sub, sup, font,
// big, small, h1..h6, tt; br and p as line breaks).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/HtmlText.h"
#include "core/RichString.h"

namespace zv {

class IWorkbookColors;

// The plain text of html with a run wherever the tags change the font, starting
// from baseFont. Malformed HTML never raises: unknown tags are ignored and
// attribute reading stops at the first attribute it cannot read.
TRichString RichStringFromHtml(std::u16string_view html, const TZvFont& baseFont, const IWorkbookColors* workbook);

struct TRichHtmlOptions {
    int32_t HtmlVersion = 2;  // 1 closes empty tags with " />"
    bool UseSpan = false;     // CSS spans instead of font/b/i/u tags
    double Scale = 1.0;       // zoom applied to every size
    bool AbsoluteSize = false;  // point-size instead of the 1..7 HTML sizes
    THtmlFontHandler FontHandler;
};

// Each run's tags state how its font differs from baseFont and close before the
// next run starts, so tags never span two runs.
std::u16string RichStringToHtml(const TRichString& text, const IWorkbookColors* workbook, const TZvFont& baseFont,
                                const TRichHtmlOptions& options);

} // namespace zv
