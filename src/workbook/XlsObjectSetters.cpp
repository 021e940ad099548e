// Texts and copies of the active sheet's drawing objects, changed in memory
// through the workbook object.
#include <algorithm>

#include "core/ParameterNames.h"
#include "core/SheetLimits.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingImages.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "openxml/XlsxShapeFillRecord.h"
#include "drawing/sheetdrawing/DrawingEditing.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"
#include "workbook/XlsFormulaRangeEdits.h"
#include "workbook/XlsShapeFills.h"
#include "workbook/XlsSheetCopy.h"

namespace zv {

namespace {

constexpr uint16_t kTextAnchorTopLeft = 0x0212;

// The shape an index and path address among the objects: a group's own
// shape for a group.
TEscherSpContainerRecord& AddressedShape(const TSheetObjects& objects, int32_t objectIndex, std::u16string_view path)
{
    TExcelFile::CheckRangeUnlessReference(path, objectIndex, 1, objects.Count(), TParameterKind::ObjectIndex);
    const TEscherContainerRecord& found = objects.FindContainer(objectIndex - 1, path);
    auto& container = const_cast<TEscherContainerRecord&>(found);
    if (auto* shape = dynamic_cast<TEscherSpContainerRecord*>(&container))
        return *shape;
    // A group: its own shape comes first.
    auto* own = container.Children.Count() > 0 ? dynamic_cast<TEscherSpContainerRecord*>(container.Children[0])
                                               : nullptr;
    if (!own)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    return *own;
}

// The shape an index and path address, to change in place (its text, its
// click link): no object comes or goes and no name or picture changes, so
// the object and picture lists stay, and changing every object does not
// read the drawing each time.
TEscherSpContainerRecord& EditedShape(TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    TXlsDrawings& drawings = xls.Drawings();
    if (!drawings.EditShapeOptions(xls.Workbook(), xls.ActiveSheet()).Root())
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    return AddressedShape(drawings.Objects(xls.Workbook(), xls.ActiveSheet()), objectIndex, path);
}

// A change of the addressed shape's property table. The object and picture
// lists hold no property but a name and a picture: they stay, so that
// setting a property of every object does not read the drawing each time.
template <class F>
void ChangeOptions(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, F&& change)
{
    // What the sheet's objects name follows into the holders of references.
    const TObjectHoldersFollow holders(xls);
    TXlsDrawings& drawings = xls.Drawings();
    if (!drawings.EditShapeOptions(xls.Workbook(), xls.ActiveSheet()).Root())
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    TEscherSpContainerRecord& shape = AddressedShape(drawings.Objects(xls.Workbook(), xls.ActiveSheet()), objectIndex, path);
    auto* opt = dynamic_cast<TEscherOPTRecord*>(shape.Opt);
    if (!opt)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    const std::u16string nameBefore = ShapeName(shape);
    const int32_t pictureBefore = opt->Options().PictureBlipIndex();
    change(*opt);
    if (opt->Options().PictureBlipIndex() != pictureBefore)
        drawings.EditPictureTree(xls.Workbook(), xls.ActiveSheet());
    else if (ShapeName(shape) != nameBefore)
        drawings.ShapeRenamed(xls.Workbook(), xls.ActiveSheet(), shape, nameBefore);
}

// The drawing text an Open XML shape keeps beside its text object, for what
// the text object cannot hold (run links, highlights), is the text set.
void KeepDrawingText(TXlsFile& xls, const TEscherSpContainerRecord& shape, const TDrawingRichString& text)
{
    const TObjRecord* obj = ObjOfShape(shape);
    if (auto* kept = obj ? const_cast<TXlsxShapeFillRecord*>(FindShapeFillRecord(xls.ActiveSheet(), obj->GetObjId()))
                         : nullptr)
        kept->Text = text;
}

void StoreText(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, const TRichString& text,
               const TDrawingRichString& drawingText = {})
{
    const TObjectHoldersFollow holders(xls);
    TEscherSpContainerRecord& shape = EditedShape(xls, objectIndex, path);
    std::vector<TTxoRun> runs;
    for (const TRTFRun& run : text.Runs())
        if (run.FirstChar >= 0 && static_cast<size_t>(run.FirstChar) < text.Value().size())
            runs.push_back(TTxoRun{run.FirstChar, xls.AddFont(run.Font)});
    const int32_t font = text.Value().empty() ? -1 : ControlTextFont(xls, ShapeObjType(shape));
    SetShapeText(shape, text.Value(), std::move(runs), font, kTextAnchorTopLeft);
    KeepDrawingText(xls, shape, drawingText);
}

// The node of the shape with the id: the object itself, or a member (a
// group member's node holds its own members).
const TObjectPropertiesNode* FindShapeId(const TObjectPropertiesNode& node, int64_t shapeId)
{
    if (node.ShapeId == shapeId)
        return &node;
    for (const TObjectPropertiesNode& child : node.Children)
        if (const TObjectPropertiesNode* found = FindShapeId(child, shapeId))
            return found;
    return nullptr;
}

} // namespace

void SetObjectText(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, std::u16string_view text)
{
    StoreText(xls, objectIndex, path, TRichString(std::u16string(text)));
}

void SetObjectTextLink(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, std::u16string_view cell)
{
    const TBytes tokens = ObjectLinkTokens(xls, cell, false);
    SetShapeTextLink(EditedShape(xls, objectIndex, path), tokens, kTextAnchorTopLeft);
}

void SetObjectTextRich(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, const TRichString& text)
{
    StoreText(xls, objectIndex, path, text);
}

void SetObjectDrawingText(TXlsFile& xls, int32_t objectIndex, std::u16string_view path,
                          const TDrawingRichString& text)
{
    const TRichString rich =
        text.IsEmpty() ? TRichString() : text.ToRichString(xls.GetDrawingTextContext(), nullptr);
    StoreText(xls, objectIndex, path, rich, text);
}

std::optional<TObjectPropertiesNode> GetObjectPropertiesByShapeId(const TXlsFile& xls, int64_t shapeId)
{
    xls.CheckOpen();
    const int32_t count = GetObjectCount(xls);
    for (int32_t i = 1; i <= count; ++i) {
        const TObjectPropertiesNode node = GetObjectProperties(xls, i);
        if (const TObjectPropertiesNode* found = FindShapeId(node, shapeId))
            return *found;
    }
    return std::nullopt;
}

void InsertAndCopyRangeInDrawing(TXlsFile& xls, const TXlsCellRange& source, int32_t destRow, int32_t destCol,
                                 int32_t rowCount, int32_t colCount, int32_t insertMode)
{
    xls.CheckOpen();
    const int32_t height = source.Bottom - source.Top + 1, width = source.Right - source.Left + 1;
    if (height <= 0 || width <= 0 || rowCount < 0 || colCount < 0)
        return;
    const int64_t rows = int64_t{rowCount} * height, cols = int64_t{colCount} * width;
    if (rows > MaxRow() + 1 || cols > MaxColumn() + 1)
        RaiseZuraVezError(ZvErr::ParameterOutOfRange,
                          {GetParameterName(TParameterKind::Index), int64_t{rowCount}, int64_t{0},
                           int64_t{(MaxRow() + 1) / height}});
    TXlsCellRange from = source;
    if (rows > 0) {
        InsertRangeInDrawing(xls, TXlsCellRange::Create(destRow, source.Left, MaxRow() + 1, source.Right),
                             static_cast<int32_t>(rows), 0);
        if (from.Top >= destRow) {
            from.Top += static_cast<int32_t>(rows);
            from.Bottom += static_cast<int32_t>(rows);
        }
    }
    if (cols > 0) {
        InsertRangeInDrawing(xls, TXlsCellRange::Create(source.Top, destCol, source.Bottom, MaxColumn() + 1), 0,
                             static_cast<int32_t>(cols));
        if (from.Left >= destCol) {
            from.Left += static_cast<int32_t>(cols);
            from.Right += static_cast<int32_t>(cols);
        }
    }
    if (insertMode == 2 || insertMode == 3)
        return;
    TEscherContainerRecord* root = xls.Drawings().EditTree(xls.Workbook(), xls.ActiveSheet()).Root();
    if (!root)
        return;
    const TXlsCellRange zeroBased = TXlsCellRange::Create(from.Top - 1, from.Left - 1, from.Bottom - 1, from.Right - 1);
    // What the workbook keeps beside a copied shape (Open XML charts and
    // control properties) follows each copy.
    const auto copy = [&](int32_t rowOffset, int32_t colOffset) {
        const auto copies = CopyObjectsInRange(root, zeroBased, rowOffset, colOffset, &xls.RowColSize());
        CopyXlsxChartsInRange(xls, xls.ActiveSheet(), copies, rowOffset, colOffset);
        FollowObjectsCopiedInSheet(xls.ActiveSheet(), copies, rowOffset, colOffset);
    };
    for (int32_t k = 0; k < rowCount; ++k)
        copy(destRow + k * height - from.Top, destCol - from.Left);
    for (int32_t k = 0; k < colCount; ++k)
        copy(destRow - from.Top, destCol + k * width - from.Left);
}

namespace {

} // namespace

void SetObjectName(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, std::u16string_view name)
{
    ChangeOptions(xls, objectIndex, path, [&](TEscherOPTRecord& opt) { opt.SetString(TShapeOptions::WzName, name); });
}

void SetObjectOptionText(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, uint16_t id,
                         std::u16string_view text)
{
    ChangeOptions(xls, objectIndex, path, [&](TEscherOPTRecord& opt) { opt.SetString(id, text); });
}

void SetObjectOptionValue(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, uint16_t id,
                          int64_t value)
{
    ChangeOptions(xls, objectIndex, path,
                  [&](TEscherOPTRecord& opt) { opt.SetNumberAlways(id, static_cast<uint32_t>(value)); });
}

void SetObjectOptionReal(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, uint16_t id, double value)
{
    ChangeOptions(xls, objectIndex, path, [&](TEscherOPTRecord& opt) {
        opt.SetNumberAlways(id, static_cast<uint32_t>(ToFixed16_16(value)));
    });
}

void SetObjectOptionFlag(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, uint16_t id, int32_t bit,
                         bool value)
{
    if (bit < 0 || bit > 15)
        RaiseZuraVezError(ZvErr::ParameterOutOfRange, {GetParameterName(TParameterKind::Index), int64_t{bit},
                                                        int64_t{0}, int64_t{15}});
    ChangeOptions(xls, objectIndex, path,
                  [&](TEscherOPTRecord& opt) { opt.SetFlag(id, static_cast<uint16_t>(1u << bit), value); });
}

void SetObjectOptionRecord(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, uint16_t id,
                           const TBytes& data)
{
    ChangeOptions(xls, objectIndex, path, [&](TEscherOPTRecord& opt) { opt.SetComplex(id, data); });
}

void SetObjectHyperlink(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, const TDrawingHyperlink& link)
{
    TEscherSpContainerRecord& shape = EditedShape(xls, objectIndex, path);
    auto* opt = dynamic_cast<TEscherOPTRecord*>(shape.Opt);
    if (!opt)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    opt->SetClickHyperlink(link);
    RefreshEscherLengths(shape);
}

} // namespace zv
