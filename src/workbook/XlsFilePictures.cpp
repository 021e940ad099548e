// The pictures of the active sheet's drawing: their count, bytes, kind and
// properties, in drawing order.
#include "workbook/XlsFile.h"

#include "biff/RecordIds.h"
#include "core/ParameterNames.h"
#include "drawing/sheetdrawing/Biff5Pictures.h"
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

// The pictures of a BIFF5/7 or BIFF2-4 sheet: each picture OBJ kept right
// before its IMDATA record, in the order of the records.
std::vector<TBiff5Picture> Biff5Pictures(const TSheet& sheet)
{
    std::vector<TBiff5Picture> pictures;
    const TMiscRecordList* records = sheet.OtherRecords.get();
    for (int32_t i = 1; records && i < records->Count(); ++i) {
        const auto* obj = dynamic_cast<const TxBaseRecord*>((*records)[i - 1]);
        const auto* data = dynamic_cast<const TxBaseRecord*>((*records)[i]);
        if (!obj || !data || obj->GetId() != biff::IdObj || data->GetId() != biff::IdImData)
            continue;
        TBiff5Picture picture;
        if (TBiff5Picture::Read(TByteSpan(obj->Data.data(), obj->Data.size()), *data, picture) &&
            picture.IsListed())
            pictures.push_back(std::move(picture));
    }
    return pictures;
}

// Pictures of the sheet drawing come first, then those of BIFF5 objects.
const TBiff5Picture* Biff5PictureAt(const std::vector<TBiff5Picture>& pictures, size_t drawingCount,
                                    int32_t index)
{
    TExcelFile::CheckRange(index, 1, static_cast<int64_t>(drawingCount + pictures.size()),
                           TParameterKind::ImageIndex);
    const auto i = static_cast<size_t>(index - 1);
    return i < drawingCount ? nullptr : &pictures[i - drawingCount];
}

} // namespace

int32_t TXlsFile::GetImageCount() const
{
    const TSheet& sheet = ActiveSheet();
    return static_cast<int32_t>(drawings_->Pictures(Workbook(), sheet).size() + Biff5Pictures(sheet).size());
}

TXlsImgType TXlsFile::GetImage(int32_t index, std::vector<uint8_t>& bytes) const
{
    const TSheet& sheet = ActiveSheet();
    const std::vector<TDrawingPicture>& drawn = drawings_->Pictures(Workbook(), sheet);
    const std::vector<TBiff5Picture> old = Biff5Pictures(sheet);
    if (const TBiff5Picture* picture = Biff5PictureAt(old, drawn.size(), index))
        return picture->GetBytes(bytes);
    const TDrawingPicture& picture = PictureAt(drawn, index);
    bytes.clear();
    const TEscherBStoreRecord* store = drawings_->Group(Workbook()).GetBStore();
    // A blip index past the store is a picture without bytes.
    const TEscherBSERecord* entry = store ? store->GetEntry(picture.BlipIndex) : nullptr;
    return entry ? entry->SaveBlip(&bytes) : TXlsImgType::Unknown;
}

TImageProperties TXlsFile::GetImageProperties(int32_t index) const
{
    const TSheet& sheet = ActiveSheet();
    const std::vector<TDrawingPicture>& drawn = drawings_->Pictures(Workbook(), sheet);
    const std::vector<TBiff5Picture> old = Biff5Pictures(sheet);
    if (const TBiff5Picture* picture = Biff5PictureAt(old, drawn.size(), index))
        return picture->GetProperties();
    TImageProperties properties = GetPictureProperties(PictureAt(drawn, index));
    properties.ShapeProperties = GetImageShapeProperties(index);
    return properties;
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
