// The pictures of the active sheet's drawing: their count, bytes, kind and
// properties, in drawing order; pictures added, replaced and deleted in
// memory; the sheet's background picture.
#include "workbook/XlsFile.h"
#include "workbook/XlsFormulaRangeEdits.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "biff/RecordIds.h"
#include "core/ParameterNames.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/Biff5Pictures.h"
#include "drawing/sheetdrawing/DrawingImages.h"
#include "drawing/sheetdrawing/ImageDataRecord.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawingmodel/shapes/ShapeProperties.h"
#include "model/Sheet.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "model/Workbook.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFormControls.h"

namespace zv {

namespace {

const TDrawingPicture& PictureAt(const TPictureList& pictures, int32_t index)
{
    TExcelFile::CheckRange(index, 1, static_cast<int64_t>(pictures.size()), TParameterKind::ImageIndex);
    return pictures[static_cast<size_t>(index - 1)];
}

// Pictures of the sheet drawing come first, then those of BIFF5 objects:
// the BIFF5 picture at the index (1-based among all), or none.
std::optional<TBiff5Picture> Biff5PictureAt(TXlsDrawings& drawings, const TWorkbook& book, const TSheet& sheet,
                                            size_t drawingCount, int32_t index)
{
    const int32_t old = drawings.Biff5PictureCount(book, sheet);
    TExcelFile::CheckRange(index, 1, static_cast<int64_t>(drawingCount) + old, TParameterKind::ImageIndex);
    const auto i = static_cast<size_t>(index - 1);
    if (i < drawingCount)
        return std::nullopt;
    return drawings.Biff5PictureAt(book, sheet, static_cast<int32_t>(i - drawingCount));
}

// The sheet's background picture record; nil without one.
const TxBaseRecord* BackgroundRecord(const TSheet& sheet)
{
    const TMiscRecordList* records = sheet.OtherRecords.get();
    for (int32_t i = 0; records && i < records->Count(); ++i)
        if (const auto* record = dynamic_cast<const TxBaseRecord*>((*records)[i]);
            record && record->GetId() == biff::IdBitmap)
            return record;
    return nullptr;
}

const TDrawingPicture* PictureOfShape(const TPictureList& pictures,
                                      const TEscherSpContainerRecord* shape)
{
    for (const TDrawingPicture& picture : pictures)
        if (shape && picture.Shape == shape)
            return &picture;
    return nullptr;
}

// A linked range (0-based) that would have to be drawn: inside the sheet
// and apart from the picture's anchor (1-based).
bool IsLiveRange(const TXlsCellRange& linked, const TClientAnchor& anchor)
{
    if (!linked.Set)
        return false;
    const int32_t top = linked.Top + 1, left = linked.Left + 1, bottom = linked.Bottom + 1, right = linked.Right + 1;
    if (top < 1 || left < 1 || top > bottom || left > right || bottom > MaxRow() + 1 || right > MaxColumn() + 1)
        return false;
    return top > anchor.Row2 || bottom < anchor.Row1 || left > anchor.Col2 || right < anchor.Col1;
}

// The shape of a picture to change: by picture index, or by object path
// (any shape there takes a picture). The pictures of BIFF5 records left
// out of the drawing (their anchor does not read) have none: XlsErr 20.
TEscherSpContainerRecord& PictureShapeToEdit(const TXlsFile& file, TXlsDrawings& drawings, int32_t index, bool usePath,
                                             std::u16string_view path)
{
    TSheet& sheet = file.ActiveSheet();
    const TEscherSpContainerRecord* shape = nullptr;
    if (usePath) {
        const TSheetObjects& objects = drawings.Objects(file.Workbook(), sheet);
        TExcelFile::CheckRangeUnlessReference(path, index, 1, objects.Count(), TParameterKind::ImageIndex);
        shape = objects.FindShape(index - 1, path);
    } else {
        TExcelFile::CheckRange(index, 1, file.GetImageCount(), TParameterKind::ImageIndex);
        const TPictureList& drawn = drawings.PicturesAsStored(file.Workbook(), sheet);
        if (static_cast<size_t>(index) <= drawn.size())
            shape = drawn[static_cast<size_t>(index - 1)].Shape;
    }
    if (!shape)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    // The drawing's tree belongs to the workbook object, which changes it.
    return const_cast<TEscherSpContainerRecord&>(*shape);
}

} // namespace

TObjNameRange ObjNameRanges(const TXlsFile& xls)
{
    return [&xls](int32_t index) {
        if (index < 1 || index > xls.GetNamedRangeCount())
            return TCellAddressRange::Empty();
        const TXlsFile::TNamedRangeText name = xls.GetNamedRange(index);
        if (name.FirstRow < 1 || name.FirstCol < 1)
            return TCellAddressRange::Empty();
        const std::u16string sheet = name.RangeSheet > 0 ? xls.GetSheetName(name.RangeSheet) : std::u16string();
        return TCellAddressRange{TCellAddress::CreateWithSheet(sheet, name.FirstRow, name.FirstCol, false, false),
                                 TCellAddress::CreateWithSheet(sheet, name.LastRow, name.LastCol, false, false)};
    };
}

std::function<std::u16string(int32_t)> ObjExternSheets(const TXlsFile& xls)
{
    return [&xls](int32_t index) {
        if (index < 0 || index >= xls.GetExternSheetCount())
            return std::u16string();
        const TExternSheetView view = xls.GetExternSheet(index);
        const bool local = !view.External && view.FirstSheet >= 0 && view.FirstSheet < xls.GetSheetCount();
        return local ? xls.GetSheetName(view.FirstSheet + 1) : std::u16string();
    };
}

TCellAddressRange GetImageLinkedRange(const TXlsFile& xls, int32_t imageIndex)
{
    const TPictureList& drawn = xls.Drawings().PicturesAsStored(xls.Workbook(), xls.ActiveSheet());
    TExcelFile::CheckRange(imageIndex, 1, xls.GetImageCount(), TParameterKind::ImageIndex);
    if (static_cast<size_t>(imageIndex) > drawn.size())
        return TCellAddressRange::Empty();
    const TObjRecord* obj = ObjOfShape(*drawn[static_cast<size_t>(imageIndex - 1)].Shape);
    if (!obj || !obj->IsLinkedPicture())
        return TCellAddressRange::Empty();
    return ObjFormulaRange(obj->Find(TObjRecord::FtPictureFormula)->Formula.Tokens, ObjExternSheets(xls),
                           ObjNameRanges(xls));
}

void ReleaseBlips(TXlsFile& xls, std::vector<int32_t> released)
{
    xls.Drawings().ReleaseBlips(xls.Workbook(), std::move(released));
}

int32_t TXlsFile::GetImageCount() const
{
    const TSheet& sheet = ActiveSheet();
    // Reading the drawing first takes the BIFF5 pictures into it.
    const size_t drawn = drawings_->PicturesAsStored(Workbook(), sheet).size();
    return static_cast<int32_t>(drawn) + drawings_->Biff5PictureCount(Workbook(), sheet);
}

TXlsImgType TXlsFile::GetImage(int32_t index, std::vector<uint8_t>& bytes) const
{
    const TSheet& sheet = ActiveSheet();
    const TPictureList& drawn = drawings_->PicturesAsStored(Workbook(), sheet);
    if (const std::optional<TBiff5Picture> picture = Biff5PictureAt(*drawings_, Workbook(), sheet, drawn.size(), index))
        return picture->GetBytes(bytes);
    // A blip index past the store is a picture without bytes.
    return drawings_->StoredPictureBytes(Workbook(), PictureAt(drawn, index).BlipIndex, bytes);
}

TImageProperties TXlsFile::GetImageProperties(int32_t index) const
{
    const TSheet& sheet = ActiveSheet();
    const TPictureList& drawn = drawings_->PicturesAsStored(Workbook(), sheet);
    if (const std::optional<TBiff5Picture> picture = Biff5PictureAt(*drawings_, Workbook(), sheet, drawn.size(), index))
        return picture->GetProperties();
    const TDrawingPicture& picture = PictureAt(drawn, index);
    TImageProperties properties = GetPictureProperties(picture);
    // A picture inside a group: the cells where it lies, and its place in
    // its group as the child part.
    if (const TClientAnchor member = GroupMemberAnchor(*picture.Shape); member.IsSet()) {
        const TClientAnchor own = AbsoluteAnchorOf(*picture.Shape, const_cast<TXlsFile*>(this)->RowColSize());
        if (own.IsSet()) {
            properties.Anchor = own;
            properties.Anchor.ChildAnchor = member.ChildAnchor;
        }
    }
    properties.ShapeProperties = GetImageShapeProperties(index);
    // Without a title of its own, the one its DrawingML package keeps.
    if (properties.Title.empty() && properties.ShapeProperties)
        properties.Title = properties.ShapeProperties->GetTitle();
    // The macro its shape runs, so that adding the picture again keeps it.
    if (properties.Macro.empty() && properties.ShapeProperties)
        properties.Macro = properties.ShapeProperties->GetMacro();
    return properties;
}

TXlsImgType TXlsFile::GetSheetBackground(std::vector<uint8_t>& png, int32_t& width, int32_t& height) const
{
    png.clear();
    width = height = 0;
    const TxBaseRecord* record = BackgroundRecord(ActiveSheet());
    return record ? BackgroundPicture(*record, png, width, height) : TXlsImgType::Unknown;
}

void TXlsFile::GetBackgroundImage(TXlsImgType& type, std::vector<uint8_t>& bytes) const
{
    int32_t width = 0, height = 0;
    type = GetSheetBackground(bytes, width, height);
}

void TXlsFile::SetBackgroundImage(TByteSpan bytes)
{
    TSheet& sheet = ActiveSheet();
    if (!sheet.OtherRecords)
        sheet.OtherRecords = std::make_unique<TMiscRecordList>();
    TMiscRecordList& records = *sheet.OtherRecords;
    for (int32_t i = records.Count(); i-- > 0;)
        if (records[i]->GetId() == biff::IdBitmap)
            records.Delete(i);
    if (!bytes.empty())
        records.Add(MakeRecord<TBackgroundPictureRecord>(GetImageType(bytes), TBytes(bytes.begin(), bytes.end())));
}

TImageProperties TXlsFile::GetImageAnchor(int32_t index) const
{
    TImageProperties properties = GetImageProperties(index);
    if (properties.Anchor.IsSet())
        properties.Anchor = properties.Anchor.IncRowCol();
    return properties;
}

void TXlsFile::GetImageData(int32_t index, std::u16string_view path, TXlsImgType& type, std::vector<uint8_t>& bytes,
                            bool usePath) const
{
    const TSheet& sheet = ActiveSheet();
    if (!usePath) {
        CheckRange(index, 1, GetImageCount(), TParameterKind::ImageIndex);
        const TPictureList& drawn = drawings_->PicturesAsStored(Workbook(), sheet);
        if (static_cast<size_t>(index) <= drawn.size() &&
            IsLiveRange(LinkedPictureRange(*drawn[static_cast<size_t>(index - 1)].Shape, ObjNameRanges(*this)),
                        GetImageAnchor(index).Anchor))
            RaiseNoRenderEngine();
        type = GetImage(index, bytes);
        return;
    }
    const TSheetObjects& objects = drawings_->Objects(Workbook(), sheet);
    CheckRangeUnlessReference(path, index, 1, objects.Count(), TParameterKind::ImageIndex);
    const TDrawingPicture* picture =
        PictureOfShape(drawings_->Pictures(Workbook(), sheet), objects.FindShape(index - 1, path));
    if (!picture)
        return;
    const TClientAnchor anchor = objects.Anchor(index - 1, path);
    if (IsLiveRange(LinkedPictureRange(*picture->Shape, ObjNameRanges(*this)), anchor.IsSet() ? anchor.IncRowCol() : anchor))
        RaiseNoRenderEngine();
    type = StoredPicture(drawings_->Group(Workbook()), picture->BlipIndex, bytes);
}

void TXlsFile::AddImage(TByteSpan bytes, TXlsImgType type, const TImageProperties& properties)
{
    const TSheet& sheet = ActiveSheet();
    if (!properties.Anchor.IsSet())
        RaiseZuraVezError(ZvErr::NullParameter, {u"anchor"});
    TBytes picture(bytes.begin(), bytes.end());
    TXlsImgType kind = type;
    PreparePictureForStore(picture, kind);
    const TPictureOrientation turn =
        OrientationOfExif(kind == TXlsImgType::Jpeg ? GetJpegExifOrientation(picture) : 0);
    // What the sheet's objects name follows into the holders of references.
    const TObjectHoldersFollow holders(*this);
    TDrawingGroup& group = drawings_->EditGroup(Workbook());
    // The summary of object links takes the new picture in, its macro with it.
    const TXlsDrawings::TObjectLinksFollow links(*drawings_, Workbook(), sheet);
    // So do the object and picture lists, until the macro is set.
    std::optional<TXlsDrawings::TObjectListsFollow> appended;
    appended.emplace(*drawings_, Workbook(), sheet);
    // The index by anchors takes the picture in.
    const TXlsDrawings::TAnchorsFollow anchors(*drawings_, Workbook(), sheet);
    TEscherDrawingTree& tree = drawings_->EditPictureTree(Workbook(), sheet);
    const int32_t blip = StorePicture(group, picture, kind);
    TEscherSpContainerRecord& shape =
        AddPictureShape(tree, group, blip, properties.Anchor.DecRowCol(), sheet.IsChart());
    // The shape's own options first: the picture settings stand over them.
    constexpr int32_t PictureFrame = 75;
    const TShapeProperties* own = properties.ShapeProperties.get();
    TEscherOPTRecord* opt = dynamic_cast<TEscherOPTRecord*>(shape.Opt);
    if (own && opt) {
        // The picture is the one given, not one the options name (properties
        // read from another picture carry its reference).
        const IShapeProperties others = own->Clone();
        IShapeOptionList options = others->GetShapeOptions()->Clone();
        options->Remove(TShapeOptions::Pib);
        others->SetShapeOptions(std::move(options));
        ApplyOwnShapeOptions(*this, *opt, *others, PictureFrame);
    }
    SetPictureOptions(shape, properties);
    if (opt && !properties.Title.empty())
        opt->SetTitle(properties.Title);
    SetObjectFlags(shape, properties);
    // The EXIF turn goes on top of the turn and mirroring the shape has.
    SetShapeFlips(shape, turn.FlipH != (own && own->GetFlipH()), turn.FlipV != (own && own->GetFlipV()));
    if (turn.Rotation != 0)
        SetShapeRotation(shape, std::fmod((opt ? opt->GetRotation() : 0.0) + turn.Rotation, 360.0));
    RefreshEscherLengths(shape);
    appended.reset();
    if (!properties.Macro.empty())
        SetObjectMacro(*this, TDrawingEditor(tree.Root()).ObjectCount(), properties.Macro);
}

void TXlsFile::SetImageData(int32_t index, TByteSpan bytes, TXlsImgType type, bool usePath, std::u16string_view path)
{
    const TSheet& sheet = ActiveSheet();
    TEscherSpContainerRecord& shape = PictureShapeToEdit(*this, *drawings_, index, usePath, path);
    TBytes picture(bytes.begin(), bytes.end());
    TXlsImgType kind = type;
    PreparePictureForStore(picture, kind);
    // The lists of the drawing follow the one number that changes.
    drawings_->ReplaceShapePicture(Workbook(), sheet, shape, picture, kind);
}

void TXlsFile::ClearImageData(int32_t index) { SetImageData(index, {}, TXlsImgType::Bmp); }

void TXlsFile::SetImageProperties(int32_t index, const TImageProperties* properties)
{
    const TSheet& sheet = ActiveSheet();
    TEscherSpContainerRecord& shape = PictureShapeToEdit(*this, *drawings_, index, false, {});
    if (!properties)
        return;
    // The shape changes in place and keeps its picture: the object and
    // picture lists stay, so that setting each picture's properties in turn
    // does not read the whole drawing each time. Only the name index
    // follows a new name.
    const std::u16string before = ShapeName(shape);
    drawings_->EditShapeOptions(Workbook(), sheet);
    SetPictureOptions(shape, *properties);
    if (auto* opt = dynamic_cast<TEscherOPTRecord*>(shape.Opt); opt && !properties->Title.empty())
        opt->SetTitle(properties->Title);
    SetObjectFlags(shape, *properties);
    RefreshEscherLengths(shape);
    if (properties->Anchor.IsSet())
        if (auto* place = dynamic_cast<TEscherImageAnchorRecord*>(shape.ClientAnchor))
            place->SetAnchor(properties->Anchor.DecRowCol());
    if (ShapeName(shape) != before)
        drawings_->ShapeRenamed(Workbook(), sheet, shape, before);
}

void TXlsFile::DeleteImage(int32_t index)
{
    TSheet& sheet = ActiveSheet();
    const size_t drawn = drawings_->PicturesAsStored(Workbook(), sheet).size();
    const int32_t old = drawings_->Biff5PictureCount(Workbook(), sheet);
    CheckRange(index, 1, static_cast<int64_t>(drawn) + old, TParameterKind::ImageIndex);
    const auto i = static_cast<size_t>(index - 1);
    if (i >= drawn) {
        drawings_->DeleteBiff5Picture(Workbook(), sheet, static_cast<int32_t>(i - drawn));
        return;
    }
    // Entries the picture alone named leave the store at the next question
    // that needs the store as it is: deleting many pictures one by one walks
    // the drawings once.
    drawings_->DeletePicture(Workbook(), sheet, i);
}
void TXlsFile::SetObjectAnchor(int32_t index, std::u16string_view path, const TClientAnchor& anchor)
{
    const TSheet& sheet = ActiveSheet();
    // The object may be a comment's box, which the comments read again;
    // the object list stays, as setting one anchor must not cost a reading
    // of the whole drawing.
    drawings_->EditAnchors(Workbook(), sheet);
    const TSheetObjects& objects = drawings_->Objects(Workbook(), sheet);
    CheckRangeUnlessReference(path, index, 1, objects.Count(), TParameterKind::ObjectIndex);
    const TEscherSpContainerRecord* shape = objects.FindShape(index - 1, path);
    // The tree is this object's to change; the object list only finds in it.
    auto* place = shape ? dynamic_cast<TEscherImageAnchorRecord*>(shape->ClientAnchor) : nullptr;
    if (!place)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    place->SetAnchor(anchor.DecRowCol());
}

} // namespace zv
