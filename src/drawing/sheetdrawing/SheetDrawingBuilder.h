#pragma once
// Pictures, shapes and comment boxes read from other formats (the drawing
// and VML parts of an Open XML sheet) built into the OfficeArt records of a
// binary drawing: the sheet drawing's carrier records with the OBJ and TXO
// records between them, and the drawing group with its blip store. The
// drawing queries then read them as they read a binary workbook's.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ByteArray.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/OptTemplates.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/FormControls.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "drawingmodel/anchors/ClientAnchor.h"
#include "drawingmodel/shapes/ShapeFillLine.h"
#include "drawingmodel/text/DrawingRichText.h"
#include "model/RecordList.h"

namespace zv {

// OBJ object types used here.
enum class TBuiltObjType : uint16_t {
    Group = 0,
    Rectangle = 2,
    Chart = 5,
    Picture = 8,
    Comment = 25,
    OfficeArt = 30,
};

struct TBuiltShape {
    TBuiltObjType ObjType = TBuiltObjType::OfficeArt;
    // OfficeArt shape type: 75 picture frame, 202 text box, 1 rectangle ...
    uint16_t ShapeType = 1;
    // 0-based corners; unset: the shape has no anchor (a group member gets
    // its child rectangle instead).
    TClientAnchor Anchor = TClientAnchor::CreateUnset();
    // A group member's rectangle in its group's coordinates; a group's own
    // child coordinate space.
    std::array<int32_t, 4> ChildRect{};
    bool HasChildRect = false;
    // A group's coordinate space, where its members' rectangles lie.
    std::array<int32_t, 4> GroupSpace{};
    std::u16string Name;
    std::u16string AltText;
    int32_t BlipIndex = 0;  // 1-based in the group's blip store; 0 none
    // A picture's crop from the top, bottom, left and right, in 1/65536.
    std::array<int32_t, 4> Crop{};
    bool Hidden = false;
    bool Locked = true;
    bool Print = true;
    // Shown when the workbook is published to the web (the OBJ's fPublished).
    bool Published = false;
    bool LockAspectRatio = false;
    // The shape's mirroring and its clockwise rotation in degrees
    // (DrawingML a:xfrm flipH, flipV, rot).
    bool FlipH = false;
    bool FlipV = false;
    double Rotation = 0;
    // A form control's state, written as its OBJ subrecords; shared so that
    // option-button groups can be ringed after the shapes are added.
    std::shared_ptr<TFormControlData> Control;
    int32_t VmlShapeId = -1;  // the number of a VML shape ("_x0000_s1025": 1025)
    // A drawing-part shape that only doubles a VML shape (a14:compatExt: a
    // form control, whose VML shape carries its state).
    bool DoublesVmlShape = false;
    // Text of a comment box or shape: with a text, a TXO follows the shape.
    bool HasText = false;
    std::u16string Text;
    std::vector<TTxoRun> Runs;  // font indexes of the workbook's font list
    // The DrawingML text when it holds what the TXO cannot (run hyperlinks,
    // highlights), kept beside the drawing; empty otherwise.
    TDrawingRichString DrawingText;
    uint16_t TxoOptions = 0x0212;
    uint32_t FillColor = 0x08000050;  // a comment's: the infoBackground system colour
    // Settings of the OBJ record: auto fill, auto line, default size and
    // disabled (common object data); a picture's options (auto size 0x0001,
    // control 0x0010, camera 0x0080).
    bool AutoFill = true;
    bool AutoLine = true;
    bool DefaultSize = false;
    bool Disabled = false;
    uint16_t PictureOptions = 0;
    // The picture's name (VML o:title), kept as a binary picture's is.
    std::u16string PictureName;
    // A picture's formula as BIFF8 tokens: the cells a camera picture shows.
    TBytes PictureFormula;
    // The text's orientation as the TXO stores it (0 horizontal, 1 stacked,
    // 2 turned left, 3 turned right) and whether the shape grows to its text.
    uint16_t TextRotation = 0;
    bool FitShapeToText = false;
    std::vector<TBuiltShape> Children;  // group members
    // The shape id the file gave the object (DrawingML cNvPr id), -1 when
    // none: a strict package's comment names its box by it.
    int32_t FileShapeId = -1;
    // The cell reference a shape's text follows (its text link), as written;
    // kept beside the drawing, the TXO holds the text.
    std::u16string LinkText;
    // The DrawingML fill, line and effects (explicit or theme references)
    // and a picture's blip fill; nil when the file gave none.
    IShapeFill ShapeFill;
    IShapeLine ShapeLine;
    IShapeEffects ShapeEffects;
    TRef<const TBlipFill> PictureFill;
    // Simple OPT values of the DrawingML shape (adjust values 327..336).
    std::vector<std::pair<uint16_t, uint32_t>> Options;
    // a:hlinkClick, stored as the shape's hyperlink (OPT 898).
    TDrawingHyperlink ClickHyperlink;
    // A connector (xdr:cxnSp) and the shapes it joins by their file ids
    // (cNvPr id), with the connection sites; -1 for an end joined to none.
    bool IsConnector = false;
    int64_t StartShape = -1, StartSite = 0, EndShape = -1, EndSite = 0;
    // Geometry, style, upright text, hover link and macro, kept in an Open
    // XML shape record (0xF122) of the shape's container.
    TKeptDrawingML DrawingML;
    // Shapes the workbook object adds: the property table of a template
    // (the name and hidden setting added), and an OBJ body built beforehand
    // whose object id is set when the shape is written.
    std::optional<TOptTemplate> OptTemplate;
    TBytes ObjBody;
};

// The OBJ record of a shape: its common data with the object id, and the
// subrecords its type and control need.
TRecordPtr<TxBaseRecord> BuildObjRecord(const TBuiltShape& shape, int32_t objId);

// The drawing group shared by the sheets of one workbook.
class TDrawingGroupBuilder {
public:
    // The picture's 1-based index in the blip store; an equal picture stored
    // before is reused. The bytes must be a kind the store holds (EMF, WMF,
    // PICT, JPEG, PNG, BMP).
    int32_t AddPicture(TByteSpan bytes, TXlsImgType kind);
    // Shape ids for a new drawing with the number of shapes: the drawing id
    // and its first shape id.
    void NewDrawing(uint32_t shapes, uint32_t& drawingId, uint32_t& firstShapeId);
    bool Empty() const { return drawings_.empty() && entries_.empty(); }
    // Counts one more use of a blip store entry.
    void AddReference(int32_t blipIndex);
    // Replaces the records by the MSODRAWINGGROUP records of the group.
    void SaveTo(TMiscRecordList& records) const;

private:
    struct TDrawingIds {
        uint32_t Id;
        uint32_t Clusters;
        uint32_t Shapes;
    };
    std::vector<TBytes> entries_;
    std::map<std::array<uint8_t, 16>, int32_t> byUid_;
    std::vector<TDrawingIds> drawings_;
    uint32_t clusters_ = 0;
};

// One sheet's drawing.
class TSheetDrawingBuilder {
public:
    // Depth of nested groups kept; deeper members are dropped.
    static constexpr int32_t MaxGroupDepth = 16;
    // A shape (with its group members); answers its object id.
    int32_t Add(TBuiltShape shape);
    bool Empty() const { return shapes_.empty(); }
    // The object id the next shape added gets.
    int32_t NextObjId() const { return nextObjId_; }
    // Replaces the records by the drawing's MSODRAWING, OBJ and TXO records;
    // the shapes take their ids from the group.
    void SaveTo(TDrawingGroupBuilder& group, TMiscRecordList& records) const;

private:
    std::vector<TBuiltShape> shapes_;
    std::vector<int32_t> objIds_;
    int32_t nextObjId_ = 1;
};

class TEscherDrawingTree;
class TEscherSpContainerRecord;
class TDrawingGroup;

// A drawing held in memory for a sheet that has none: its header with a
// drawing id and the first shape id from the group's clusters, and the
// patriarch with its own shape. A tree that has a drawing stays as it is.
void CreateSheetDrawing(TEscherDrawingTree& tree, TDrawingGroup& group);
// The text flow (OPT 136) of text turned as the TXO numbers it (1 stacked,
// 2 turned left, 3 turned right); 0 for horizontal text.
uint32_t TextFlowOfRotation(uint16_t txoRotation);
// Adds the shape (no group members) at the front of a drawing held in
// memory: a shape id from the drawing's header, the next object id, its
// OBJ and TXO as client data. A tree without drawing: XlsErr 20.
TEscherSpContainerRecord& AddShapeToDrawing(TEscherDrawingTree& tree, const TBuiltShape& shape);
// A connector rule for the connector added to a drawing held in memory: the
// shapes (by shape id, 0 for none) and connection sites of its two ends;
// the drawing's solver container is made when it has none. A tree without
// drawing: XlsErr 20.
void AddConnectorRule(TEscherDrawingTree& tree, const TEscherSpContainerRecord& connector, int64_t startShape,
                      int64_t startSite, int64_t endShape, int64_t endSite);
// The TXO record (with its text and runs in CONTINUE records) of a text.
TRecordPtr<TxBaseRecord> NewTxoRecord(const std::u16string& text, const std::vector<TTxoRun>& runs,
                                      uint16_t options, uint16_t rotation = 0);

} // namespace zv
