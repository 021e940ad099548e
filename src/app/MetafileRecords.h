#pragma once
// The checks a metafile passes before a converter library plays it. A
// metafile is a program of drawing records, and the libraries trust the sizes
// it states: here every record must lie inside the bytes, the records must
// end with their end record, and no bitmap may claim more pixels than are
// drawn. What fails raises ZvErr 47 (InvalidImage) with the reason.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ByteArray.h"

namespace vf {

// A metafile that passed: its bytes up to the end record (a WMF also with its
// header's sizes set to what the records hold) and its size in pixels at
// 96 dpi (0 x 0 for a WMF without a placeable header or window: its
// converter finds it from what is drawn).
struct TCheckedMetafile {
    std::vector<uint8_t> Bytes;
    int32_t Width = 0;
    int32_t Height = 0;
    // A WMF's window in its logical units (0 x 0 when no record sets it);
    // negative where an axis runs backwards.
    int32_t WindowWidth = 0;
    int32_t WindowHeight = 0;
    bool Placeable = false;
};

// Bitmaps inside a metafile are unpacked whole by the converters.
constexpr int64_t kMaxMetafileBitmapPixels = int64_t{1} << 24;

TCheckedMetafile CheckEmf(zv::TByteSpan bytes);
TCheckedMetafile CheckWmf(zv::TByteSpan bytes);

// A size of no unit on paper (a side of 0 taken for 1) halved until it
// holds no more than kMaxGraphicPixels.
void FitGraphicSize(int64_t width, int64_t height, int64_t& fitWidth, int64_t& fitHeight);

// ZvErr 47 with "The KIND picture cannot be decoded: WHY".
[[noreturn]] void RaiseBadMetafile(const char* kind, const std::string& why);

} // namespace vf
