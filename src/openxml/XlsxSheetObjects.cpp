// The order of a sheet's drawing parts: the VML parts first (their comment
// boxes wait for the comments), then the comments, then the DrawingML
// parts; the comment boxes follow the drawing's objects in the z-order.
#include "openxml/XlsxSheetObjects.h"

#include <algorithm>
#include <functional>

#include "biff/NoteRecords.h"
#include "containers/PackageReader.h"
#include "core/ExcelMetrics.h"
#include "core/RowColSize.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/PictureToPng.h"
#include "model/ColInfoList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XlsxRecordLoader.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

TXlsImgType KindFromContentType(std::u16string_view type)
{
    struct TName {
        std::u16string_view Type;
        TXlsImgType Kind;
    };
    static constexpr TName names[] = {
        {u"image/png", TXlsImgType::Png},        {u"image/jpeg", TXlsImgType::Jpeg},
        {u"image/gif", TXlsImgType::Gif},        {u"image/tiff", TXlsImgType::Tiff},
        {u"image/bmp", TXlsImgType::Bmp},        {u"image/x-emf", TXlsImgType::Emf},
        {u"image/x-wmf", TXlsImgType::Wmf},      {u"image/pict", TXlsImgType::Pict},
        {u"image/x-pict", TXlsImgType::Pict},
    };
    for (const TName& n : names)
        if (n.Type == type)
            return n.Kind;
    return TXlsImgType::Unknown;
}

} // namespace

std::u16string_view TrimXlsxText(std::u16string_view text)
{
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool TSheetRowColSize::IsRowUndefined(int32_t row) { return !sheet_.Cells || !sheet_.Cells->HasRowRecord(row - 1); }
int32_t TSheetRowColSize::GetDefaultRowHeight(bool fromFont) { return sheet_.GetDefaultRowHeight(fromFont); }
int32_t TSheetRowColSize::GetRowHeight(int32_t row, bool hiddenIsZero) { return sheet_.GetRowHeight(row - 1, hiddenIsZero); }
int32_t TSheetRowColSize::GetColWidth(int32_t col, bool hiddenIsZero) { return sheet_.GetColWidth(col - 1, hiddenIsZero); }
int32_t TSheetRowColSize::GetDefaultColWidth()
{
    return sheet_.ColInfo ? sheet_.ColInfo->GetDefColWidth() : ExcelMetrics::ColWidthFromChars(8);
}
TZvFont TSheetRowColSize::GetDefaultFont() { return workbook_.Globals->GetDefaultFont(); }

bool PrepareBlipPicture(TBytes& bytes, TXlsImgType& kind, std::u16string_view contentType)
{
    if (bytes.empty())
        return false;
    kind = GetImageType(bytes);
    if (kind == TXlsImgType::Unknown)
        kind = KindFromContentType(contentType);
    TBytes png;
    switch (kind) {
    case TXlsImgType::Gif:
        if (!GifToPng(bytes, png))
            return false;
        break;
    case TXlsImgType::Tiff:
        if (!TiffToPng(bytes, png))
            return false;
        break;
    case TXlsImgType::Bmp:
        if (!IsBmp32(bytes))
            return true;
        if (!Bmp32ToPng(bytes, png))
            return false;
        break;
    case TXlsImgType::Unknown:
        return false;
    default:
        return true;
    }
    bytes = std::move(png);
    kind = TXlsImgType::Png;
    return true;
}

TXlsxSheetObjectLoader::TXlsxSheetObjectLoader(TOpenXmlReader& reader, TWorkbook& workbook)
    : reader_(reader), workbook_(workbook)
{
}

TXlsxSheetObjectLoader::~TXlsxSheetObjectLoader() = default;

IRowColSize& TXlsxSheetObjectLoader::Sizes(TSheet& sheet)
{
    if (!sizes_ || sizedSheet_ != &sheet) {
        sizes_ = std::make_unique<TSheetRowColSize>(workbook_, sheet);
        sizedSheet_ = &sheet;
    }
    return *sizes_;
}

int32_t TXlsxSheetObjectLoader::PictureBlip(const std::u16string& relId)
{
    if (relId.empty())
        return 0;
    TRelationship rel;
    try {
        rel = reader_.GetRelationship(relId);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader_, u"The picture \"" + relId + u"\" names no relationship; it is left out.");
        return 0;
    }
    // "NULL" names no picture; an external picture is not in the package.
    if (rel.External || rel.Target == u"NULL")
        return 0;
    TBytes bytes;
    std::u16string contentType;
    reader_.ReadTargetBytes(0, 0, bytes, contentType, rel.Target, reader_.CurrentPartName());
    if (bytes.empty())
        return 0;
    TXlsImgType kind = TXlsImgType::Unknown;
    if (!PrepareBlipPicture(bytes, kind, contentType)) {
        ReportInvalidDrawing(reader_, u"The picture \"" + rel.Target + u"\" cannot be read; it is left out.");
        return 0;
    }
    return group_.AddPicture(bytes, kind);
}

TBuiltShape TXlsxSheetObjectLoader::StandardCommentBox(TSheet& sheet, int32_t row, int32_t col)
{
    // Where Excel puts a new comment: right of the cell, from the row above,
    // two columns wide and four rows high.
    TBuiltShape box;
    box.ObjType = TBuiltObjType::Comment;
    box.ShapeType = 202;
    box.Hidden = true;
    const int32_t top = std::max(row - 1, 0);
    try {
        box.Anchor = TClientAnchor::CreateFromAbsolute(TZvAnchorType::MoveAndResize, top + 1, row > 0 ? 10 : 2,
                                                       col + 2, 15, top + 5, 16, col + 4, 15, &Sizes(sheet), false)
                         .DecRowCol();
    } catch (const EZuraVezException&) {
        box.Anchor = TClientAnchor::CreateUnset();
    }
    return box;
}

void TXlsxSheetObjectLoader::AddCommentText(TBuiltShape& box, const TRichString& text)
{
    box.HasText = true;
    box.Text = text.Value();
    box.Runs.clear();
    for (const TRTFRun& run : text.Runs())
        box.Runs.push_back({run.FirstChar, workbook_.Globals->Fonts.AddFont(run.Font)});
}

void TXlsxSheetObjectLoader::ReportUnreadPart(std::u16string_view name, const Exception& error)
{
    ReportInvalidDrawing(reader_, u"The part \"" + std::u16string(name) + u"\" could not be read whole (" +
                                      Utf8ToUtf16(error.what()) + u"); the objects after the fault are left out.");
}

void TXlsxSheetObjectLoader::ReadPartSafely(std::u16string_view relId, std::u16string_view defaultNamespace,
                                            const std::function<void()>& read)
{
    // A damaged drawing, VML or comments part costs its objects, not the
    // workbook: these parts were no part of reading the cells.
    TRelationship rel;
    try {
        rel = reader_.GetRelationship(relId);
    } catch (const Exception& e) {
        ReportUnreadPart(relId, e);
        return;
    }
    const std::u16string name = rel.External ? std::u16string() : ResolvePartTarget(reader_.CurrentPartName(), rel.Target);
    if (name.empty() || !reader_.Package() || !reader_.Package()->PartExists(name)) {
        ReportInvalidDrawing(reader_, u"The part \"" + rel.Target + u"\" is not in the package; its objects are left out.");
        return;
    }
    reader_.PushRelatedPart(relId, defaultNamespace);
    try {
        read();
    } catch (const Exception& e) {
        ReportUnreadPart(reader_.CurrentPartName(), e);
    }
    reader_.PopPart();
}

void TXlsxSheetObjectLoader::LoadSheet(TSheet& sheet, const TXlsxLegacyInfo& info)
{
    std::map<std::pair<int32_t, int32_t>, TBuiltShape> boxes;
    std::vector<TBuiltShape> vmlOthers;
    for (const std::u16string& id : info.LegacyDrawingIds) {
        ReadPartSafely(id, u"", [&] { ReadVmlPart(sheet, boxes, vmlOthers); });
    }

    std::vector<TXlsxComment> comments;
    const std::vector<std::u16string> commentParts =
        reader_.GetRelatedPartNames(reader_.Namespaces().Get(TOpenXmlUri::CommentsRel));
    for (const std::u16string& name : commentParts) {
        reader_.SavePartState();
        try {
            reader_.OpenPartByName(name, reader_.Namespaces().Get(TOpenXmlUri::SpreadsheetMain));
            std::vector<TXlsxComment> part = ReadCommentsPart();
            comments.insert(comments.end(), part.begin(), part.end());
        } catch (const Exception& e) {
            ReportUnreadPart(name, e);
        }
        reader_.PopPart();
    }

    TXlsxControlDefinitions controls = info.Controls;
    ReadXlsxControlParts(reader_, controls);
    TXlsxSheetObjects objects;
    objects.Boxes = std::move(boxes);
    objects.VmlOthers = std::move(vmlOthers);
    objects.Comments = std::move(comments);
    objects.Controls = std::move(controls);
    for (const std::u16string& id : info.DrawingIds) {
        ReadPartSafely(id, reader_.Namespaces().Get(TOpenXmlUri::SpreadsheetDrawing),
                       [&] { ReadDrawingPart(sheet, objects.Shapes, objects.Frames); });
    }
    Build(sheet, objects);
}

void TXlsxSheetObjectLoader::Build(TSheet& sheet, TXlsxSheetObjects& objects)
{
    std::vector<TBuiltShape>& shapes = objects.Shapes;
    std::vector<TRecordPtr<TXlsxGraphicFrameRecord>>& frames = objects.Frames;
    std::vector<TBuiltShape>& vmlOthers = objects.VmlOthers;
    const std::map<std::pair<int32_t, int32_t>, TBuiltShape>& boxes = objects.Boxes;
    const std::vector<TXlsxComment>& comments = objects.Comments;
    TSheetDrawingBuilder drawing;
    std::vector<int32_t> objIds;
    for (TBuiltShape& shape : shapes)
        objIds.push_back(drawing.Add(std::move(shape)));
    for (auto& frame : frames) {
        if (frame->ObjId > 0 && static_cast<size_t>(frame->ObjId) <= objIds.size())
            frame->ObjId = objIds[static_cast<size_t>(frame->ObjId - 1)];
        sheet.OtherRecords->Add(std::move(frame));
    }
    AddControls(sheet, vmlOthers, objects.Controls, drawing);
    // A comment takes the box of its cell; one without a box (files written
    // without the VML part) gets the box Excel gives a new comment.
    std::map<std::pair<int32_t, int32_t>, bool> commented;
    for (const TXlsxComment& c : comments) {
        if (commented[{c.Row, c.Col}])
            continue;
        commented[{c.Row, c.Col}] = true;
        const auto found = boxes.find({c.Row, c.Col});
        TBuiltShape box = found != boxes.end() ? found->second : StandardCommentBox(sheet, c.Row, c.Col);
        AddCommentText(box, c.Text);
        const bool shown = !box.Hidden;
        const int32_t objId = drawing.Add(std::move(box));
        sheet.Notes->Add(MakeRecord<TNoteRecord>(c.Row + 1, c.Col + 1, static_cast<uint16_t>(shown ? 0x0002 : 0),
                                                 static_cast<uint16_t>(objId), c.Author));
    }
    if (drawing.Empty())
        return;
    drawing.SaveTo(group_, *sheet.Drawing);
    group_.SaveTo(workbook_.Globals->DrawingGroup);
}

} // namespace zv

// --- The record loader's hooks ------------------------------------------------------------

namespace zv {

void TXlsxRecordLoader::NoteSheetDrawing()
{
    const std::u16string id(reader_.GetRelAttribute(u"id"));
    if (!sheetDrawings_ || id.empty())
        return;
    (reader_.GetLocalName() == u"drawing" ? sheetDrawings_->DrawingIds : sheetDrawings_->LegacyDrawingIds)
        .push_back(id);
}

void TXlsxRecordLoader::ReadSheetObjects(TWorkbook& workbook, TSheet& sheet)
{
    std::unique_ptr<TXlsxLegacyInfo> info = std::move(sheetDrawings_);
    const bool hasComments = !reader_.GetRelatedPartNames(reader_.Namespaces().Get(TOpenXmlUri::CommentsRel)).empty();
    if ((!info || (info->Empty() && info->Controls.empty())) && !hasComments)
        return;
    if (!sheetObjects_)
        sheetObjects_ = std::make_unique<TXlsxSheetObjectLoader>(reader_, workbook);
    sheetObjects_->LoadSheet(sheet, info ? *info : TXlsxLegacyInfo());
    CheckControlLinks(workbook, sheet, workbook.Sheets ? workbook.Sheets->Count() : 1);
}

} // namespace zv
