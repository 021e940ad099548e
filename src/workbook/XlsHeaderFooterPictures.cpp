/*
 * Picks the header and footer picture records out of a sheet's other records and returns copies of
 * their fields, sorted.
 */
#include "workbook/XlsHeaderFooterPictures.h"

#include <algorithm>

#include "model/Sheet.h"
#include "openxml/XlsxSheetObjects.h"

namespace zv {

std::vector<THeaderFooterPicture> ListHeaderFooterPictures(const TWorkbook&, const TSheet& sheet)
{
    std::vector<THeaderFooterPicture> out;
    for (int32_t i = 0; sheet.OtherRecords && i < sheet.OtherRecords->Count(); ++i)
        if (const auto* r = dynamic_cast<const TXlsxHeaderFooterPictureRecord*>(sheet.OtherRecords->GetItem(i)))
            out.push_back({r->Section, r->Page, r->Kind, r->Bytes, r->Width, r->Height});
    // Being stable, the sort leaves pictures that share both section and page in record order.
    std::stable_sort(out.begin(), out.end(), [](const THeaderFooterPicture& a, const THeaderFooterPicture& b) {
        return a.Section != b.Section ? a.Section < b.Section : a.Page < b.Page;
    });
    return out;
}

} // namespace zv
