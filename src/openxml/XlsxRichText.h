#pragma once
// Colours, font properties and rich text as SpreadsheetML writes them in
// many parts: colour elements, the children of font and rPr, and the t and r
// children of si, is and comment texts.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ExcelColor.h"
#include "core/RichString.h"
#include "core/ZvFont.h"

namespace zv {

class TOpenXmlReader;

// Which font properties a differential format gives.
struct TXlsxFontGiven {
    bool Present = false;
    uint16_t StyleBits = 0;
    bool Name = false;
    bool Size = false;
    bool Color = false;
    bool Underline = false;
    bool Family = false;
    bool CharSet = false;
    bool Scheme = false;
};

// One rich text as read: the text and its runs.
struct TxSSTRecord {
    std::u16string Text;
    std::vector<TRTFRun> Runs;
};

// The attributes of the current colour element; the reader does not move.
TExcelColor ReadXlsxColor(TOpenXmlReader& reader, int32_t automaticKind);
// The children of the current font or rPr element into font; the reader
// ends on the tag after the element.
void ReadXlsxFontProperties(TOpenXmlReader& reader, TZvFont& font, TXlsxFontGiven* given);
// The current si, is or text element.
TxSSTRecord ReadXlsxRichText(TOpenXmlReader& reader);
TRichString ReadXlsxRichString(TOpenXmlReader& reader);
// "minor" 1, "major" 2, anything else 0.
TFontSchemeKind XlsxFontSchemeFromText(std::u16string_view text);

} // namespace zv
