// The shape-properties trees of the active sheet's drawing objects, and the
// pictures of their picture fills.
#include "workbook/XlsFile.h"

#include "core/ParameterNames.h"
#include "core/SheetLimits.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "drawing/sheetdrawing/ShapePropertiesBuilder.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "openxml/XlsxShapeFillRecord.h"
#include "openxml/XlsxShapeProperties.h"
#include "openxml/XlsxShapeReader.h"
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XlsxShapeXmlPackage.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsShapeFills.h"

namespace zv {

namespace {

// The workbook answers anchors 1-based.
void AnchorsFromOne(TShapeProperties& shape)
{
    if (shape.GetAnchor().IsSet())
        shape.SetAnchor(shape.GetAnchor().IncRowCol());
    for (int32_t i = 1; i <= shape.GetChildCount(); ++i)
        if (const IShapeProperties child = shape.GetChild(i))
            AnchorsFromOne(*child);
}

// The pictures of the workbook's store. With the sheet's pictures, the
// indexes asked for are positions among them, as the shape properties the
// workbook answers number a shape's picture.
class TWorkbookPictures final : public IShapePictureSource {
public:
    TWorkbookPictures(const TEscherBStoreRecord* store, const TPictureList* sheetPictures)
        : store_(store), sheetPictures_(sheetPictures)
    {
    }

    TBytes PictureOfBlip(TByteSpan blip) override
    {
        TBytes bytes;
        SaveBlipBytes(blip, 0, &bytes);
        return bytes;
    }

    TBytes PictureOfStoreIndex(int64_t index, std::u16string_view) override
    {
        TBytes bytes;
        if (sheetPictures_) {
            if (index < 1 || index > static_cast<int64_t>(sheetPictures_->size()))
                return bytes;
            index = (*sheetPictures_)[static_cast<size_t>(index - 1)].BlipIndex;
        }
        const TEscherBSERecord* entry =
            store_ && index <= INT32_MAX ? store_->GetEntry(static_cast<int32_t>(index)) : nullptr;
        if (entry)
            entry->SaveBlip(&bytes);
        return bytes;
    }

private:
    const TEscherBStoreRecord* store_;
    const TPictureList* sheetPictures_;
};

// The text of a shape linked to one cell: that cell as the sheet shows it
// now, on the active sheet or the sheet the link names.
std::optional<std::u16string> CellText(const TXlsFile& xls, const TCellAddress& cell)
{
    const int32_t sheet = cell.Sheet().empty() ? xls.GetActiveSheetIndex() : xls.FindSheetIndex(cell.Sheet(), false);
    if (sheet < 1 || cell.Row() > MaxRow() + 1 || cell.Col() > MaxColumn() + 1)
        return std::nullopt;
    int32_t xf = 0;
    TUIColor color;
    return xls.GetCellTextAndColor(sheet, cell.Row(), cell.Col(), xf, color).ToString();
}

std::optional<std::u16string> LinkedCellText(const TXlsFile& xls, TByteSpan formula)
{
    if (LastObjToken(formula).size() != formula.size())
        return std::nullopt;
    const TCellAddress cell = ObjFormulaRange(formula, ObjExternSheets(xls), ObjNameRanges(xls)).TopLeft;
    return cell.IsNull() ? std::nullopt : CellText(xls, cell);
}

// The cell an Open XML shape's text link names ("$A$1", "Sheet2!B3"); null
// for a link that did not read or names no single cell.
TCellAddress XlsxTextLinkCell(const TXlsFile& xls, int32_t objId)
{
    const TKeptShapeRecords& kept = xls.Drawings().KeptShapeRecords(xls.Workbook(), xls.ActiveSheet());
    const auto links = kept.TextLinks.find(objId);
    if (links == kept.TextLinks.end())
        return TCellAddress::CreateNull();
    for (const TXlsxTextLinkRecord* link : links->second) {
        TCellAddress cell;
        if (link->Error.empty() &&
            TCellAddress::TryParse(std::u16string_view(link->Formula).substr(link->Formula.starts_with(u'=')), cell))
            return cell;
    }
    return TCellAddress::CreateNull();
}

// The text of a shape linked to one cell becomes the cell's text, the runs
// of the old text that fall inside it kept.
void ShowLinkedText(const TXlsFile& xls, const TEscherSpContainerRecord& shape)
{
    const auto* box = shape.FindChild<TEscherClientTextBoxRecord>();
    auto* data = box ? dynamic_cast<TRawClientData*>(box->ClientData.get()) : nullptr;
    TTxo* txo = data ? data->EditTxo() : nullptr;
    if (!txo)
        return;
    std::optional<std::u16string> text;
    if (!txo->Formula.Tokens.empty()) {
        text = LinkedCellText(xls, txo->Formula.Tokens);
    } else {
        const auto* client = shape.FindChild<TEscherClientDataRecord>();
        const TObjRecord* obj = client && client != box ? ObjOf(*client) : nullptr;
        if (obj) {
            const TCellAddress cell = XlsxTextLinkCell(xls, obj->GetObjId());
            text = cell.IsNull() ? std::nullopt : CellText(xls, cell);
        }
    }
    if (!text)
        return;
    const auto length = static_cast<int32_t>(text->size());
    std::erase_if(txo->Runs, [length](const TTxoRun& run) { return run.First >= length; });
    txo->Text = std::move(*text);
}

// The Open XML readers of what a shape of an Open XML drawing keeps.
TKeptDrawingMLReaders KeptDrawingMLReaders(const TXlsFile& xls, bool withGeometry)
{
    TKeptDrawingMLReaders readers;
    readers.RichText = [&xls](const TTxo& txo) {
        return TDrawingRichString::CreateFromRichString(TxoRichText(txo, *xls.Workbook().Globals),
                                                        xls.GetDrawingTextContext(), TDrawingAlignment::L);
    };
    // The kept records by object id: the readers are asked for each shape.
    const auto fillOf = [&xls](int32_t objId) -> const TXlsxShapeFillRecord* {
        const TKeptShapeRecords& kept = xls.Drawings().KeptShapeRecords(xls.Workbook(), xls.ActiveSheet());
        const auto found = kept.Fills.find(objId);
        return found == kept.Fills.end() ? nullptr : found->second;
    };
    readers.Effects = [fillOf](int32_t objId) -> IShapeEffects {
        const TXlsxShapeFillRecord* kept = fillOf(objId);
        return kept && kept->Effects ? kept->Effects->Clone() : nullptr;
    };
    readers.DrawingText = [fillOf](int32_t objId) {
        const TXlsxShapeFillRecord* kept = fillOf(objId);
        return kept ? kept->Text : TDrawingRichString();
    };
    readers.StandsForExtension = [&xls](int32_t objId) {
        const TKeptShapeRecords& kept = xls.Drawings().KeptShapeRecords(xls.Workbook(), xls.ActiveSheet());
        const auto found = kept.Frames.find(objId);
        if (found == kept.Frames.end())
            return false;
        const TXlsxGraphicFrameRecord* frame = found->second;
        return frame->Extension && !frame->Extension->Xml.empty() && frame->Extension->Kind != 0;
    };
    readers.WithGeometry = withGeometry;
    readers.Geometry = [](const std::u16string& xml) -> IShapeGeom {
        try {
            // A preset as written holds its name and adjust values only:
            // the preset gives its guides and paths.
            const IShapeGeom own = ReadShapeGeomXml(xml);
            return own && !own->GetName().empty() ? TShapePresets::Expand(*own) : own;
        } catch (const Exception&) {
            return nullptr;  // the loader reported it and kept none
        }
    };
    readers.Font = [](const std::u16string& xml) -> TRef<TShapeFont> {
        try {
            return ReadShapeFontXml(xml);
        } catch (const Exception&) {
            return nullptr;
        }
    };
    readers.ShapeXmlPackage = [](TByteSpan package) { return LoadShapeXmlPackage(package); };
    readers.Presets = [](std::u16string_view name) -> IShapeGeom {
        const TShapePresetTable& presets = TShapePresets::ShapeList();
        const auto it = presets.find(name);
        return it == presets.end() ? nullptr : it->second;
    };
    return readers;
}

} // namespace

void ShowLinkedTexts(const TXlsFile& xls, const TEscherContainerRecord& object)
{
    // The texts live in the drawing in memory: showing the cell's text now
    // changes no record as loaded.
    ForEachEscherRecord(object, [&xls](const TEscherRecord& record, int) {
        if (const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(&record))
            ShowLinkedText(xls, *shape);
    });
}

IShapeProperties TXlsFile::GetObjectShapeProperties(int32_t index, bool withGeometry) const
{
    return GetObjectShapePropertiesAt(*this, index, {}, withGeometry);
}

IShapeProperties GetObjectShapePropertiesAt(const TXlsFile& xls, int32_t index, std::u16string_view path,
                                            bool withGeometry)
{
    const TSheet& sheet = xls.ActiveSheet();
    const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), sheet);
    TExcelFile::CheckRangeUnlessReference(path, index, 1, objects.Count(), TParameterKind::ObjectIndex);
    const TPictureIndexOf pictureIndexOf = [&objects](const TEscherSpContainerRecord& shape) -> int64_t {
        return objects.PictureIndexOfShape(shape) + 1;
    };
    const TEscherContainerRecord& object = objects.FindContainer(index - 1, path);
    ShowLinkedTexts(xls, object);
    const std::u16string objectPath = path.empty()
                                          ? u"\\" + Utf8ToUtf16(std::to_string(index))
                                          : TDrawingEditor(xls.Drawings().Tree(xls.Workbook(), sheet).Root())
                                                .GetObjectPath(object);
    IShapeProperties tree =
        BuildShapeProperties(object, objectPath, pictureIndexOf, KeptDrawingMLReaders(xls, withGeometry));
    AnchorsFromOne(*tree);
    return tree;
}

IShapeProperties TXlsFile::GetObjectShapePropertiesByShapeId(int64_t id, bool withGeometry) const
{
    const int32_t index = FindObjectByShapeId(id);
    if (index > 0)
        return GetObjectShapeProperties(index, withGeometry);
    // A member of a group: its own tree, at its own path.
    const std::optional<TObjectPropertiesNode> member = GetObjectPropertiesByShapeId(*this, id);
    return member ? GetObjectShapePropertiesAt(*this, 1, member->Path, withGeometry) : nullptr;
}

IShapeProperties TXlsFile::GetImageShapeProperties(int32_t imageIndex) const
{
    const int32_t object = ObjectIndexOfImage(imageIndex);
    return object > 0 ? GetObjectShapeProperties(object) : nullptr;
}

std::optional<TShapeFillImage> TXlsFile::GetShapeFillImage(const TShapeProperties& shape) const
{
    // The properties of the active sheet's objects number their fill's
    // picture among the sheet's pictures; a number set by the caller is a
    // store index.
    constexpr TShapeOption fillBlip = 0x0186;
    const bool sheetIndex = shape.GetShapeOptions() && shape.GetShapeOptions()->TryGetValue(fillBlip).IsImageIndex();
    TWorkbookPictures pictures(drawings_->Group(Workbook()).GetBStore(),
                               sheetIndex ? &drawings_->Pictures(Workbook(), ActiveSheet()) : nullptr);
    return shape.GetFillImage(pictures);
}

} // namespace zv
