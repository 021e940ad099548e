#pragma once
// The pictures, shapes and comments of an Open XML sheet: its DrawingML
// drawing parts, its legacy VML drawings (comment boxes) and its comments
// parts, built into the sheet's OfficeArt drawing and NOTE records so that
// they answer the same queries as a binary sheet's.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/RichString.h"
#include "core/RowColSize.h"
#include "core/SharedBytes.h"
#include "model/FormulaHolderChanges.h"
#include "drawing/sheetdrawing/HeaderFooterPictures.h"
#include "drawing/sheetdrawing/SheetDrawingBuilder.h"
#include "model/BaseRecord.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxDrawingReader.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "openxml/XlsxShapeProperties.h"
#include "openxml/XlsxVmlShapes.h"
#include "openxml/XmlChildren.h"

namespace zv {

class Exception;
class TFormulaBook;
class TOpenXmlReader;
class TSheet;
class TWorkbook;

// The relationship ids of the sheet part's drawing elements.
struct TXlsxLegacyInfo {
    TXlsxControlDefinitions Controls;  // controls and oleObjects by shape id
    std::vector<std::u16string> DrawingIds;        // drawing
    std::vector<std::u16string> LegacyDrawingIds;  // legacyDrawing (VML)
    std::vector<std::u16string> LegacyDrawingHFIds;  // legacyDrawingHF (VML header/footer pictures)
    bool Empty() const { return DrawingIds.empty() && LegacyDrawingIds.empty() && LegacyDrawingHFIds.empty(); }
};

// A comment box of a VML part, by its cell (0-based).
struct TVmlCommentBox {
    TBuiltShape Shape;
};

// A comment of a comments part.
struct TXlsxComment {
    int32_t Row = 0;  // 0-based
    int32_t Col = 0;
    std::u16string Author;
    TRichString Text;
    int32_t ShapeId = -1;
};

// A graphic frame of a drawing part: a chart (kept for the chart reader, by
// its part), or another graphic (slicer, timeline, web extension) by its uri.
class TXlsxGraphicFrameRecord final : public TXlsxBaseRecord {
public:
    static TRecordPtr<TXlsxGraphicFrameRecord> Create() { return TRecordPtr<TXlsxGraphicFrameRecord>(new TXlsxGraphicFrameRecord()); }
    TRecordPtr<TBaseRecord> Clone() const override
    {
        return TRecordPtr<TBaseRecord>(new TXlsxGraphicFrameRecord(*this));
    }

    // The graphic the frame carries unchanged (a web extension with its
    // parts); nil for charts and graphics not kept.
    std::unique_ptr<TXlsxObjectExtension> Extension;
    std::u16string Uri;             // a:graphicData uri
    std::u16string RelationshipId;  // c:chart r:id, empty for other graphics
    std::u16string PartName;        // the chart part, resolved ("/xl/charts/chart1.xml")
    std::u16string DrawingPartName; // the drawing part holding the frame
    std::u16string Name;
    int32_t ShapeId = -1;
    int32_t ObjId = 0;  // the frame's object in the sheet drawing
    TClientAnchor Anchor = TClientAnchor::CreateUnset();  // 0-based

private:
    TXlsxGraphicFrameRecord() = default;
    TXlsxGraphicFrameRecord(const TXlsxGraphicFrameRecord& other)
        : TXlsxBaseRecord(other), Extension(other.Extension ? other.Extension->Clone() : nullptr), Uri(other.Uri),
          RelationshipId(other.RelationshipId), PartName(other.PartName), DrawingPartName(other.DrawingPartName),
          Name(other.Name), ShapeId(other.ShapeId), ObjId(other.ObjId), Anchor(other.Anchor)
    {
    }
    ~TXlsxGraphicFrameRecord() override = default;
};

// A shape's text link (xdr:sp textlink): the object whose text follows the
// cell, the reference as written, and why it did not read (empty when it
// did). The text the file cached stays in the object's TXO either way.
class TXlsxTextLinkRecord final : public TXlsxBaseRecord {
public:
    static TRecordPtr<TXlsxTextLinkRecord> Create() { return TRecordPtr<TXlsxTextLinkRecord>(new TXlsxTextLinkRecord()); }
    TRecordPtr<TBaseRecord> Clone() const override { return TRecordPtr<TBaseRecord>(new TXlsxTextLinkRecord(*this)); }

    int32_t ObjId = 0;  // the object in the sheet drawing
    std::u16string Name;
    std::u16string Formula;
    std::u16string Error;
    // Writers of the formula of a record already on a sheet move the count.
    TFormulaHolderMark HolderMark;

private:
    TXlsxTextLinkRecord() = default;
    TXlsxTextLinkRecord(const TXlsxTextLinkRecord&) = default;
    ~TXlsxTextLinkRecord() override = default;
};

// The sheet's rows and columns as the anchors measure them (96 dpi, no
// corrections).
class TSheetRowColSize final : public IRowColSize {
public:
    TSheetRowColSize(TWorkbook& workbook, TSheet& sheet) : workbook_(workbook), sheet_(sheet) {}
    ~TSheetRowColSize() = default;

    int32_t GetDefaultRowHeight(bool fromFont) override;
    bool IsRowUndefined(int32_t row) override;
    int32_t GetRowHeight(int32_t row, bool hiddenIsZero) override;
    int32_t GetColWidth(int32_t col, bool hiddenIsZero) override;
    TCachedFontWidth GetCachedFontWidth() override { return cached_; }
    void SetCachedFontWidth(const TCachedFontWidth& value) override { cached_ = value; }
    int32_t GetDefaultColWidth() override;
    void SetDefaultColWidth(int32_t) override {}
    bool GetShowFormulas() override { return false; }
    void SetShowFormulas(bool) override {}
    TZvFont GetDefaultFont() override;
    double GetWidthCorrection() override { return 1.0; }
    void SetWidthCorrection(double) override {}
    double GetHeightCorrection() override { return 1.0; }
    void SetHeightCorrection(double) override {}
    int32_t GetScreenScaling() override { return 100; }
    void SetScreenScaling(int32_t) override {}

private:
    TWorkbook& workbook_;
    TSheet& sheet_;
    TCachedFontWidth cached_;
};

// What the parts of one sheet gave, before it is built.
struct TXlsxSheetObjects {
    std::map<std::pair<int32_t, int32_t>, TBuiltShape> Boxes;  // VML comment boxes by 0-based cell
    std::vector<TBuiltShape> VmlOthers;                         // VML form controls
    std::vector<TXlsxComment> Comments;
    std::vector<std::u16string> CommentsKept;  // comments parts' other children, as XML
    std::vector<TBuiltShape> Shapes;  // DrawingML objects in z-order
    std::vector<TRecordPtr<TXlsxGraphicFrameRecord>> Frames;
    TXlsxControlDefinitions Controls;
};

// One per workbook load: the drawing group grows with every sheet.
class TXlsxSheetObjectLoader {
public:
    TXlsxSheetObjectLoader(TOpenXmlReader& reader, TWorkbook& workbook);
    ~TXlsxSheetObjectLoader();

    // With the sheet part open: reads its drawing, VML and comments parts
    // and builds them into the sheet's drawing and notes.
    void LoadSheet(TSheet& sheet, const TXlsxLegacyInfo& info);

    // Builds what was read into the sheet's drawing, notes and kept records,
    // and the workbook's drawing group (unless DeferDrawingGroup).
    void Build(TSheet& sheet, TXlsxSheetObjects& objects);
    // A workbook load writes the drawing group once, after its last sheet:
    // it holds every picture's bytes, and writing it after each sheet costs
    // the square of the sheets.
    bool DeferDrawingGroup = false;
    // Writes the drawing group into the workbook's globals, when a sheet
    // added to it.
    void SaveDrawingGroup();

    // Reads the charts of a chart sheet once its frames are with its kept
    // records, so that the shapes drawn over the chart can join it; unset,
    // they stay in the sheet's drawing.
    std::function<void(TSheet&)> ReadChartSheetCharts;
    // The screen scaling (percent) the VML offsets of objects other than
    // comment boxes were measured at.
    int32_t ScreenScaling = 100;

    // The readers, public for the tests and the fuzz targets: each reads the
    // part open in the reader.
    // VML: comment boxes by 0-based (row, col); other shapes appended.
    void ReadVmlPart(TSheet& sheet, std::map<std::pair<int32_t, int32_t>, TBuiltShape>& boxes,
                     std::vector<TBuiltShape>& others);
    // A comments part; its other children (an extLst) go to kept as XML.
    std::vector<TXlsxComment> ReadCommentsPart(std::vector<std::u16string>* kept = nullptr);
    // A header/footer VML part: its pictures, each under its section and
    // page (a later one for the same place replaces the earlier).
    void ReadHeaderFooterVmlPart(std::vector<TRecordPtr<THeaderFooterPictureRecord>>& pictures);
    // A DrawingML drawing part: its objects in z-order; graphic frames
    // also as records.
    void ReadDrawingPart(TSheet& sheet, std::vector<TBuiltShape>& shapes,
                         std::vector<TRecordPtr<TXlsxGraphicFrameRecord>>& frames);

private:
    struct TSizes;
    struct TObjectRead;
    // One object element (xdr:sp, xdr:pic, xdr:grpSp, xdr:cxnSp,
    // xdr:graphicFrame) with its members; a graphic frame also as a record.
    TBuiltShape ReadDrawingObject(TSheet& sheet, int32_t depth, TXlsxGraphicFrameRecord*& frame,
                                  std::vector<TRecordPtr<TXlsxGraphicFrameRecord>>& frames);
    // The readers of its parts, each of the element at the reader.
    void ReadObjectAttributes(TObjectRead& o);
    void ReadObjectChild(TObjectRead& o);
    void ReadGroupMember(TObjectRead& o);
    void ReadNonVisualChild(TObjectRead& o);
    void ReadNonVisualProps(TObjectRead& o);
    void ReadConnection(TBuiltShape& shape);
    void ReadPictureNonVisualChild(TObjectRead& o);
    void ReadShapePropertiesElement(TObjectRead& o);
    void ReadShapePropertiesExtensions(TObjectRead& o);
    void ReadGraphic(TObjectRead& o);
    void ReadFrameChart(TXlsxGraphicFrameRecord& frame);
    void ReadFrameWebExtension(TXlsxGraphicFrameRecord& frame);
    // The shape from what its element gave.
    void FinishObject(TObjectRead& o);
    void ReadAnchor(TSheet& sheet, int32_t kind, std::vector<TBuiltShape>& shapes,
                    std::vector<TRecordPtr<TXlsxGraphicFrameRecord>>& frames);
    void ReadVmlShape(TSheet& sheet, const TVmlShapeTypes& types,
                      std::map<std::pair<int32_t, int32_t>, TBuiltShape>& boxes, std::vector<TBuiltShape>& others);
    // The fill, line and aspect lock of the v:shape at the reader, its
    // type's defaults where it gives none.
    void ReadVmlShapeLook(TBuiltShape& shape, const TVmlShapeType& type);
    // v:textbox: its HTML as the shape's text, from the workbook's default
    // font; v:imagedata: the picture that fills the shape.
    void ReadVmlTextbox(TBuiltShape& shape);
    void ReadVmlImageData(TBuiltShape& shape);
    // A BIFF palette index (below 64) as the workbook's colour.
    TDrawingColor PaletteColor(int32_t biffIndex) const;
    int32_t PictureBlip(const std::u16string& relId);
    // The bytes and kind of the picture the VML part's relationship names;
    // false (reported) when there is none that reads.
    bool ReadHeaderFooterPictureBytes(const std::u16string& relId, THeaderFooterPictureRecord& picture);
    void ReadPartSafely(std::u16string_view relId, std::u16string_view defaultNamespace,
                        const std::function<void()>& read);
    void ReportUnreadPart(std::u16string_view name, const Exception& error);
    TBuiltShape StandardCommentBox(TSheet& sheet, int32_t row, int32_t col);
    // Keeps the text links of the shape and its members, numbered from its
    // object id as the drawing numbers them.
    void KeepTextLinks(TSheet& sheet, const TBuiltShape& shape, int32_t& objId, int32_t depth);
    // The BIFF8 tokens of the cells a picture shows ("$A$1:$B$3",
    // "Sheet2!A1", a defined name); empty (reported) for anything else.
    TBytes PictureFormulaTokens(TSheet& sheet, std::u16string_view text, const std::u16string& objectName);
    // Why the text link does not read as a reference; empty when it does.
    std::u16string TextLinkError(const std::u16string& text);
    // The text of a comment box or shape, its runs' fonts added to the
    // workbook's font list.
    void AddText(TBuiltShape& box, const TRichString& text);
    // The a:blipFill of an object at the reader; a picture's bytes go to the
    // blip store.
    void ReadPictureFill(TBuiltShape& shape);
    // The hyperlinks of the xdr:cNvPr at the reader.
    void ReadShapeHyperlinks(TBuiltShape& shape);
    void ReadCompatExtension(TBuiltShape& shape);
    // The a:prstGeom (of the shape type, 0 when unknown) or a:custGeom at
    // the reader: kept as XML, a preset's adjust values as options.
    void ReadShapeGeometry(TBuiltShape& shape, int32_t presetType);
    // The style references of a kept xdr:style; none (reported) when it does
    // not read.
    TXlsxShapeStyle ReadStyleXml(const std::u16string& xml);
    // The text body of a DrawingML shape (xdr:txBody) at the reader.
    void ReadShapeText(TBuiltShape& shape);
    // Joins the VML controls with their definitions (XlsxControlBuild.cpp):
    // the drawing's controls, and a kept record for each.
    void AddControls(TSheet& sheet, std::vector<TBuiltShape>& shapes, const TXlsxControlDefinitions& controls,
                     TSheetDrawingBuilder& drawing);

    // A chart sheet's shapes other than its frames become user shapes of
    // the chart of its first chart frame, placed in 1/4000 of that frame as
    // a binary chart sheet places them; without that chart they stay.
    // positions (1-based places of the shapes as read) follow.
    void MoveShapesOntoChart(TSheet& sheet, std::vector<TBuiltShape>& shapes, std::vector<int32_t>& positions,
                             const std::vector<TXlsxGraphicFrameRecord*>& frames);

    TOpenXmlReader& reader_;
    TWorkbook& workbook_;
    TDrawingGroupBuilder group_;
    bool groupChanged_ = false;
    // The bytes of the pictures read for a chart sheet, by blip index: a
    // picture over its chart leaves the drawing with them.
    bool keepPictureBytes_ = false;
    std::map<int32_t, TSharedBytes> pictureBytes_;
    // The rectangles (x, y, width, height in EMU) of the absolute anchors of
    // the sheet being read, by the object's place as read (0-based): exact
    // where the anchor's cells round.
    std::map<size_t, std::array<int64_t, 4>> absoluteRects_;
    std::unique_ptr<TSheetRowColSize> sizes_;
    TSheet* sizedSheet_ = nullptr;
    // The pictures that shapes are filled with, read once each.
    TBlipPictureCache blipPictures_;
    // The blip store entry of each picture part read for a picture.
    std::map<std::u16string, int32_t> blipOfPart_;
    // The workbook's sheet names as text links read them, made once and
    // made again when a reading left something in them.
    std::unique_ptr<TFormulaBook> linkBook_;
    // The place of the sheet being read among the workbook's sheets.
    const TSheet* placedSheet_ = nullptr;
    int32_t placedSheetCount_ = -1;
    int32_t sheetPlace_ = -1;
    int32_t SheetPlace(const TSheet& sheet);
    IRowColSize& Sizes(TSheet& sheet);
};

// The VML office namespace (o:spid, o:relid, o:spt).
inline constexpr std::u16string_view kVmlOfficeNs = u"urn:schemas-microsoft-com:office:office";

// Blanks and line ends trimmed.
std::u16string_view TrimXlsxText(std::u16string_view text);
// A whole decimal integer (blanks around it allowed).
bool ParseXlsxObjectInt(std::u16string_view text, int32_t& value);
// Each root element of the open part with the local name, through read
// (which must pass it); others are skipped.
template <class F>
void ForEachXlsxRoot(TOpenXmlReader& reader, std::u16string_view name, F read)
{
    while (reader.NextTag()) {
        while (!reader.Eof() && !reader.IsEndTag()) {
            if (reader.GetLocalName() == name)
                read();
            else
                reader.SkipElement();
        }
        if (reader.Eof())
            break;
    }
}

// A VML length ("1in", "36pt", "2.5cm", "10px") in whole pixels at 96 dpi;
// 0 without a known unit.
int32_t VmlLengthToPixels(std::u16string_view text);
// A VML fixed-point value ("0.5", or "16384f" in 1/65536) in 1/65536;
// the default when it does not read.
int32_t VmlFixed(std::u16string_view text, int32_t def);
// The value of a VML style's entry ("width: 1in; height: 36pt"); empty
// without one.
std::u16string_view VmlStyleValue(std::u16string_view style, std::u16string_view name);

// Picture bytes the blip store holds as they are, or converted: GIF, TIFF
// and 32-bit BMP to PNG. False when the picture cannot be kept (unknown
// kind, or a conversion that fails); it is then reported by the caller.
bool PrepareBlipPicture(TBytes& bytes, TXlsImgType& kind, std::u16string_view contentType);

} // namespace zv
