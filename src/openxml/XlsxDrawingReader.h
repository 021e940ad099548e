#pragma once
// DrawingML colours, fills, lines and text fonts as the theme and drawing
// readers meet them. Values that do not read are replaced (an empty colour,
// a clamped stop position, the default line width) and reported; reading
// goes on.
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "drawingmodel/shapes/Blip.h"
#include "drawingmodel/text/DrawingRichText.h"
#include "drawingmodel/theme/LineStyle.h"
#include "drawingmodel/theme/ThemeFonts.h"
#include "openxml/XmlChildren.h"

namespace zv {

class TOpenXmlReader;

// Reports a drawing value that did not read.
void ReportInvalidDrawing(const TOpenXmlReader& reader, std::u16string message);

// True for the local names of the six DrawingML colour elements.
bool IsDrawingColorElement(std::u16string_view localName);
// Reads the colour element at the reader (with its transforms); ends behind it.
TDrawingColor ReadDrawingColor(TOpenXmlReader& reader);
// The first colour child of the element at the reader; ends behind the element.
// False (and the empty colour) when it holds none.
bool ReadColorChild(TOpenXmlReader& reader, TDrawingColor& color);
// True for noFill, solidFill, gradFill, pattFill, grpFill and blipFill.
bool IsFillElement(std::u16string_view localName);
// The pictures that blips name, by part name, with their bytes and content
// type: each part is read once and its bytes shared by every blip of it.
using TBlipPictureCache = std::map<std::u16string, std::pair<TBlipBytes, std::u16string>>;

// The picture part the relationship names into the blip: its name, and its
// bytes and content type when a cache is given. A relationship that names
// nothing is reported and leaves the blip empty.
void ReadXlsxBlipPicture(TOpenXmlReader& reader, std::u16string_view relId, TBlipPictureCache* pictures, TBlip& blip);

// Reads the fill element at the reader; ends behind it. Nil for an element
// that is no fill (it is skipped). A picture fill holds its picture's bytes
// when a cache is given, else only the part's name.
IFillStyle ReadFill(TOpenXmlReader& reader, TBlipPictureCache* pictures = nullptr);
// a:blipFill at the reader (any prefix); ends behind it. The picture's bytes
// as ReadFill; embedId receives the relationship id.
TRef<TBlipFill> ReadBlipFill(TOpenXmlReader& reader, TBlipPictureCache* pictures, std::u16string* embedId = nullptr);
// Reads the a:ln element at the reader; ends behind it.
ILineStyle ReadLine(TOpenXmlReader& reader);
// a:latin, a:ea, a:cs, a:sym; ends behind the element.
TThemeTextFont ReadTextFont(TOpenXmlReader& reader);

// a:hlinkClick, a:hlinkHover, a:hlinkMouseOver: the relationship's target
// (empty, reported, when it is missing) and the attributes; ends behind it.
TDrawingHyperlink ReadDrawingHyperlink(TOpenXmlReader& reader);
// a:rPr, a:endParaRPr; ends behind the element.
TDrawingTextProperties ReadTextRunProperties(TOpenXmlReader& reader);
// One a:p; ends behind it.
TDrawingTextParagraph ReadTextParagraph(TOpenXmlReader& reader);
// The paragraphs of a text body (a:txBody, a:rich...); the body and list
// style properties kept as XML. Ends behind the element.
TDrawingRichString ReadTextBody(TOpenXmlReader& reader, std::u16string& bodyPrXml, std::u16string& listStyleXml);

} // namespace zv
