// HTML rich text: any bytes as UTF-16 HTML to a rich string and back, in both
// tag and CSS forms, then once more from the HTML that was written; the
// encoder in every mode; the same text as a header/footer section.
#include "FuzzSupport.h"

#include <string>

#include "core/HeaderFooterHtml.h"
#include "core/RichStringHtml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    std::u16string html;
    for (size_t i = 1; i + 1 < size; i += 2)
        html.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const zv::TZvFont base = zv::TZvFont::CreateDefault();
    const zv::TRichString rich = zv::RichStringFromHtml(html, base, nullptr);
    zv::TRichHtmlOptions options;
    options.UseSpan = (mode & 1) != 0;
    options.AbsoluteSize = (mode & 2) != 0;
    options.HtmlVersion = (mode & 4) != 0 ? 1 : 2;
    const std::u16string written = zv::RichStringToHtml(rich, nullptr, base, options);
    zv::RichStringFromHtml(written, base, nullptr);
    zv::HtmlEncode(html, mode & 1, (mode >> 1) & 3);
    zv::THeaderFooterHtmlOptions section;
    section.Html = options;
    section.PageNumber = 2147483647;
    section.ImageSource = u"p.png";
    zv::RichStringFromHtml(zv::HeaderFooterSectionToHtml(html, base, nullptr, section), base, nullptr);
    return 0;
}
