#pragma once
// Pictures decoded for the grid: JPEG through libjpeg, PNG through libpng and
// BMP through our own DIB reader. A picture draws itself stretched over a
// grid bitmap, decoding row by row, so that only the bitmap is held whole.
// Metafiles (EMF, WMF) go through SVG (GridMetafiles.h); the other kinds
// cannot be drawn here.
#include <cstdint>
#include <memory>
#include <vector>

namespace zv {
struct TGridBitmap;
}

namespace vf {

// A picture whose own size is above this many pixels is not decoded: a few
// bytes can claim any size, and decoding them would take minutes.
constexpr int64_t kMaxGraphicPixels = int64_t{1} << 25;
// Nor is one drawn into a bitmap larger than this.
constexpr int64_t kMaxGridBitmapPixels = int64_t{1} << 24;

class TGridGraphic {
public:
    virtual ~TGridGraphic() = default;
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Stretches the whole picture over the bitmap at its size, over white
    // where the picture is transparent. Data that does not decode raises
    // zv::Exception with the decoder's message.
    virtual void StretchDraw(zv::TGridBitmap& target) const = 0;

protected:
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// The picture types of the workbook interface.
enum : int32_t {
    GraphicEmf = 0,
    GraphicWmf = 1,
    GraphicJpeg = 2,
    GraphicPng = 3,
    GraphicBmp = 4,
};

// A picture of the type for the bytes (a file of that type). ok tells whether
// the type can be drawn here; when it cannot, nothing is read and the result
// is null. Bytes that are no picture of the type raise zv::Exception.
std::unique_ptr<TGridGraphic> CreateGraphicForType(std::vector<uint8_t> bytes, int32_t type, bool& ok);

// A new white bitmap of the size; above kMaxGridBitmapPixels, or a side
// below 0: zv::Exception.
void SetBitmapSize(zv::TGridBitmap& bitmap, int64_t width, int64_t height);

} // namespace vf
