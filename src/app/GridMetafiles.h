#pragma once
// Metafile pictures for the grid: an EMF is turned into SVG by libemf2svg, a
// WMF by libwmf's SVG device, and the SVG is drawn by librsvg. The records
// are checked first (MetafileRecords.h); whatever fails raises ZvErr 47
// (InvalidImage) with the reason.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/GridGraphics.h"

namespace vf {

// An EMF (enhanced) or WMF picture, converted at once.
std::unique_ptr<TGridGraphic> CreateMetafileGraphic(std::vector<uint8_t> bytes, bool enhanced);

// An SVG of the converters holds only the elements they write, links only
// inside itself, and bitmaps only as PNG or JPEG data of at most
// kMaxMetafileBitmapPixels (the drawing unpacks them whole). The converters
// copy a metafile's texts and font names into it unescaped, so a metafile
// can write any SVG of its own.
void CheckSvgDrawing(const std::string& svg, const char* kind);

// Draws SVG stretched over the whole bitmap, over white.
void DrawSvg(const std::string& svg, zv::TGridBitmap& target, const char* kind);

} // namespace vf
