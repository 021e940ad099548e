#pragma once
// The pictures a sheet's page headers and footers show, by section and page
// kind: those of an Open XML sheet's header/footer VML part. (A binary
// sheet's HFPicture drawing is kept as its records, not read here yet.)
#include <cstdint>
#include <vector>

#include "core/ByteArray.h"
#include "drawing/officeart/BlipStore.h"

namespace zv {

class TSheet;
class TWorkbook;

struct THeaderFooterPicture {
    int32_t Section = 0;  // 0..2 left, centre, right of the header; 3..5 of the footer
    int32_t Page = 0;     // 0 odd (every) page, 1 first page, 2 even pages
    TXlsImgType Kind = TXlsImgType::Unknown;
    TBytes Bytes;
    int32_t Width = 0;  // pixels; 0 when the file does not say
    int32_t Height = 0;
};

// In section order, then page order.
std::vector<THeaderFooterPicture> ListHeaderFooterPictures(const TWorkbook& book, const TSheet& sheet);

} // namespace zv
