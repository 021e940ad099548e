#pragma once
// The small vocabulary of legacy VML drawings: booleans, shape types and
// their defaults, colours ("infoBackground [80]", "#ccc [67]", names) and
// the client data's text alignment names.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "core/DrawingColor.h"

namespace zv {

class TOpenXmlReader;

// What a v:shapetype gives the shapes of its type unless they say otherwise.
struct TVmlShapeType {
    bool Filled = true;
    bool Stroked = true;
    bool LockAspectRatio = false;
};
using TVmlShapeTypes = std::map<int32_t, TVmlShapeType>;

// "t", "T", "true" and "True" are true, anything else false.
bool VmlBoolFromText(std::u16string_view text);
// An absent or empty attribute gives the default.
bool VmlBoolAttr(std::u16string_view text, bool def);
// Client data element text: false only for "false", "f" and "False"; an
// empty element counts as true.
bool VmlClientDataBool(std::u16string_view text);

// The number of a shape's type reference ("#" U+0000 "t202"); -1 for any
// other text.
int32_t VmlShapeTypeNumber(std::u16string_view type);
TVmlShapeType VmlShapeTypeDefaults(const TVmlShapeTypes& types, std::u16string_view type);
// The v:shapetype at the reader into the table (a later one of the same
// number replaces the earlier); one without a numeric o:spt is skipped.
void ReadVmlShapeType(TOpenXmlReader& reader, TVmlShapeTypes& types);

// The system colour of a VML system colour name ("infoBackground" 21);
// 0 for any other name.
int32_t VmlSystemColorFromName(std::u16string_view name);
// The palette colour of a BIFF colour index below 64.
using TVmlPaletteColor = std::function<TDrawingColor(int32_t biffIndex)>;
// A VML colour: "#rgb", "#rrggbb", an HTML colour name, or a colour
// followed by a bracketed palette index ("buttonFace [67]"), where the
// index stands in for a colour that does not read (64 and up: system
// colours). False when nothing reads.
bool ParseVmlColor(std::u16string_view text, const TVmlPaletteColor& palette, TDrawingColor& color);

// What v:imagedata says of its picture besides the picture: the colour
// adjustments as a binary picture's options hold them (16.16 values, the
// transparent colour with red in the low byte, -1 none) and its title.
struct TVmlPictureSettings {
    int32_t Brightness = 0;   // blacklevel
    int32_t Contrast = 65536; // gain
    int32_t Gamma = 0;
    bool Grayscale = false;
    bool BiLevel = false;
    int64_t TransparentColor = -1;  // chromakey
    std::u16string Title;           // o:title
};
// The settings of the v:imagedata at the reader, which stays on it.
TVmlPictureSettings ReadVmlPictureSettings(TOpenXmlReader& reader, const TVmlPaletteColor& palette);

// x:TextHAlign and x:TextVAlign as the text object record numbers them:
// horizontal 1 left, 2 centre, 3 right, 4 justify, 7 distributed; vertical
// 1 top, 2 centre, 3 bottom, 4 justify, 7 distributed.
int32_t VmlTextHAlign(std::u16string_view name);
int32_t VmlTextVAlign(std::u16string_view name);

} // namespace zv
