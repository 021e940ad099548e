#pragma once
// One section of a page header or footer ("&B&14Total &P of &N") as HTML:
// the field codes replaced by their values, font changes written as the
// tags (or CSS spans) of the rich-text HTML, a picture code as an img tag.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/RichStringHtml.h"
#include "core/ZvFont.h"

namespace zv {

class IWorkbookColors;

struct THeaderFooterHtmlOptions {
    // The values of the fields: &P (its offset "+n" or "-n" added), &N,
    // &D, &T, &F, &Z (the folder the file is in), &A.
    int32_t PageNumber = 1;
    int32_t PageCount = 1;
    std::u16string Date;
    std::u16string Time;
    std::u16string FileName;
    std::u16string FilePath;
    std::u16string SheetName;
    // The tags' form: HTML version, CSS spans, zoom and point sizes.
    TRichHtmlOptions Html;
    // Where the section's picture (&G) was saved; empty leaves it out. Its
    // size in pixels goes into the tag when both are above 0.
    std::u16string ImageSource;
    int64_t ImageWidth = 0;
    int64_t ImageHeight = 0;
};

// Codes it does not know are left out; a lone "&" at the end stays. Never
// raises: a font size or colour that does not read changes nothing.
std::u16string HeaderFooterSectionToHtml(std::u16string_view section, const TZvFont& baseFont,
                                         const IWorkbookColors* workbook, const THeaderFooterHtmlOptions& options);

} // namespace zv
