// The pictures of the active sheet's drawing: their count, bytes, kind and
// properties, in drawing order.
#include "workbook/XlsFile.h"

#include "biff/RecordIds.h"
#include "core/ParameterNames.h"
#include "drawing/sheetdrawing/ImageDataRecord.h"
#include "model/Sheet.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "model/Workbook.h"
#include "workbook/XlsDrawings.h"

namespace zv {

namespace {

const TDrawingPicture& PictureAt(const std::vector<TDrawingPicture>& pictures, int32_t index)
{
    TExcelFile::CheckRange(index, 1, static_cast<int64_t>(pictures.size()), TParameterKind::ImageIndex);
    return pictures[static_cast<size_t>(index - 1)];
}

} // namespace

int32_t TXlsFile::GetImageCount() const
{
    return static_cast<int32_t>(drawings_->Pictures(Workbook(), ActiveSheet()).size());
}

TXlsImgType TXlsFile::GetImage(int32_t index, std::vector<uint8_t>& bytes) const
{
    const TSheet& sheet = ActiveSheet();
    const TDrawingPicture& picture = PictureAt(drawings_->Pictures(Workbook(), sheet), index);
    bytes.clear();
    const TEscherBStoreRecord* store = drawings_->Group(Workbook()).GetBStore();
    // A blip index past the store is a picture without bytes.
    const TEscherBSERecord* entry = store ? store->GetEntry(picture.BlipIndex) : nullptr;
    return entry ? entry->SaveBlip(&bytes) : TXlsImgType::Unknown;
}

TImageProperties TXlsFile::GetImageProperties(int32_t index) const
{
    const TSheet& sheet = ActiveSheet();
    return GetPictureProperties(PictureAt(drawings_->Pictures(Workbook(), sheet), index));
}

TXlsImgType TXlsFile::GetSheetBackground(std::vector<uint8_t>& png, int32_t& width, int32_t& height) const
{
    const TSheet& sheet = ActiveSheet();
    png.clear();
    width = height = 0;
    if (!sheet.OtherRecords)
        return TXlsImgType::Unknown;
    for (int32_t i = 0; i < sheet.OtherRecords->Count(); ++i) {
        const auto* record = dynamic_cast<const TxBaseRecord*>((*sheet.OtherRecords)[i]);
        TImageData image;
        if (!record || record->GetId() != biff::IdBitmap || !TImageData::Read(*record, image))
            continue;
        return image.ToPng(png, width, height) ? TXlsImgType::Png : TXlsImgType::Unknown;
    }
    return TXlsImgType::Unknown;
}

} // namespace zv
