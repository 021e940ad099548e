#pragma once
// What the drawing model knows of one drawing shape besides its picture
// bytes: ids and type, text, anchor, options, geometry, connector ends,
// flags and, for a group, its member shapes. A group's tree mirrors its
// container: its first child is the group's own shape (type 0), which
// holds the group's anchor and options.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteArray.h"
#include "core/RichString.h"
#include "core/ZuraVezObject.h"
#include "drawingmodel/anchors/ClientAnchor.h"
#include "drawingmodel/geometry/ShapeGeom.h"
#include "drawingmodel/shapes/ShapeFillLine.h"
#include "drawingmodel/shapes/ShapeOptionList.h"
#include "drawingmodel/text/DrawingRichText.h"
#include "drawingmodel/theme/ThemeFonts.h"

namespace zv {

struct TBodyPr;
class TShapeProperties;
using IShapeProperties = TRef<TShapeProperties>;
using TShapePropertiesList = std::vector<IShapeProperties>;

// The picture of a shape's picture fill, with its size in points.
struct TShapeFillImage {
    TBytes Bytes;
    double Width = 0;
    double Height = 0;
};

// The workbook's side of a shape's picture fill.
class IShapePictureSource {
public:
    virtual ~IShapePictureSource() = default;
    // The picture bytes of a BLIP record (header included) of a kind the
    // record instance names; empty when it does not convert.
    virtual TBytes PictureOfBlip(TByteSpan blip) = 0;
    // The picture of a 1-based blip-store index, for the shape at the path
    // below its object; empty without one.
    virtual TBytes PictureOfStoreIndex(int64_t index, std::u16string_view pathBelowTop) = 0;
};

// The connector style a shape of the type is drawn with: 0 straight, 1 bent,
// 2 curved; 3 for a type that is no connector (not stored).
int32_t ConnectorStyleForShapeType(int32_t shapeType);

class TShapeProperties final : public TRefCountObject {
public:
    TShapeProperties() : shapeOptions_(NewShapeOptionList()) {}
    TShapeProperties(const TShapeProperties&) = delete;
    TShapeProperties& operator=(const TShapeProperties&) = delete;

    TRichString GetTextAsRichString(const TDrawingTextContext& workbook) const;
    // 1-based; outside 1..count: "Index out of bounds".
    IShapeProperties GetChild(int32_t index) const;
    void AddChild(IShapeProperties child) { children_.push_back(std::move(child)); }
    int32_t GetChildCount() const { return static_cast<int32_t>(children_.size()); }
    // A copy that shares nothing that can change: children, options,
    // geometry and font reference are copied too.
    IShapeProperties Clone() const;
    // The alt text: description (897 as the options store it), else the
    // alternative texts 192 and 193, the last with the name as default.
    std::u16string GetDescription() const;
    // The picture of the fill (option 390) with its size from options 393
    // and 394; nothing without one. A failure of the workbook passes on.
    std::optional<TShapeFillImage> GetFillImage(IShapePictureSource& workbook) const;

    int32_t GetShapeType() const { return shapeType_; }
    void SetShapeType(int32_t value) { shapeType_ = value; }
    int32_t GetObjectType() const { return objectType_; }
    void SetObjectType(int32_t value) { objectType_ = value; }
    const std::u16string& GetShapeName() const { return shapeName_; }
    void SetShapeName(std::u16string value) { shapeName_ = std::move(value); }
    int64_t GetShapeId() const { return shapeId_; }
    void SetShapeId(int64_t value) { shapeId_ = value; }
    // The path without its top level ("\2\5\1" gives "5\1"); empty for a
    // path that does not start with a backslash or has one level.
    std::u16string GetPathBelowTop() const;
    const std::u16string& GetObjectPath() const { return objectPath_; }
    void SetObjectPath(std::u16string value) { objectPath_ = std::move(value); }
    // "|" and the shape id: the path that addresses the shape by id.
    std::u16string GetShapeIdText() const;

    const TDrawingRichString& GetText() const { return text_; }
    void SetText(TDrawingRichString value) { text_ = std::move(value); }
    int32_t GetTextFlags() const { return textFlags_; }
    void SetTextFlags(int32_t value) { textFlags_ = value; }
    int32_t GetTextRotation() const { return textRotation_; }
    void SetTextRotation(int32_t value) { textRotation_ = value; }
    bool GetRotateTextWithShape() const { return rotateTextWithShape_; }
    void SetRotateTextWithShape(bool value) { rotateTextWithShape_ = value; }
    const IShapeOptionList& GetShapeOptions() const { return shapeOptions_; }
    void SetShapeOptions(IShapeOptionList value) { shapeOptions_ = std::move(value); }
    const TClientAnchor& GetAnchor() const { return anchor_; }
    void SetAnchor(const TClientAnchor& value) { anchor_ = value; }
    const IShapeGeom& GetShapeGeom() const { return shapeGeom_; }
    void SetShapeGeom(IShapeGeom value) { shapeGeom_ = std::move(value); }
    const std::u16string& GetGeometryXml() const { return geometryXml_; }
    void SetGeometryXml(std::u16string value) { geometryXml_ = std::move(value); }
    const TRef<TShapeFont>& GetShapeFont() const { return shapeFont_; }
    void SetShapeFont(TRef<TShapeFont> value) { shapeFont_ = std::move(value); }

    // The own options when the anchor is set or there are no children, else
    // those of the first child, down the tree.
    IShapeOptionList GetEffectiveShapeOptions() const;
    // The own anchor; unset, with more than one child whose first is a
    // group's own shape (type 0): that child's anchor.
    TClientAnchor GetEffectiveAnchor() const;

    bool GetFlipH() const { return flipH_; }
    void SetFlipH(bool value) { flipH_ = value; }
    bool GetFlipV() const { return flipV_; }
    void SetFlipV(bool value) { flipV_ = value; }
    bool GetIsConnector() const { return isConnector_; }
    void SetIsConnector(bool value) { isConnector_ = value; }
    TShapeConnector GetStartConnection() const { return startConnection_; }
    void SetStartConnection(TShapeConnector value) { startConnection_ = value; }
    TShapeConnector GetEndConnection() const { return endConnection_; }
    void SetEndConnection(TShapeConnector value) { endConnection_ = value; }
    bool GetPrint() const { return print_; }
    void SetPrint(bool value) { print_ = value; }
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value) { visible_ = value; }
    bool GetIsActiveXControl() const { return isActiveXControl_; }
    void SetIsActiveXControl(bool value) { isActiveXControl_ = value; }
    bool GetIsOleObject() const { return isOleObject_; }
    void SetIsOleObject(bool value) { isOleObject_ = value; }
    bool GetIsSystemObject() const { return isSystemObject_; }
    void SetIsSystemObject(bool value) { isSystemObject_ = value; }
    int32_t GetExtraValue() const { return extraValue_; }
    void SetExtraValue(int32_t value) { extraValue_ = value; }
    // What an Open XML shape gives besides its options: the hyperlink on
    // hovering (the click hyperlink is option 898) and the macro as written.
    const TDrawingHyperlink& GetHoverHyperlink() const { return hoverHyperlink_; }
    void SetHoverHyperlink(TDrawingHyperlink value) { hoverHyperlink_ = std::move(value); }
    const std::u16string& GetMacro() const { return macro_; }
    void SetMacro(std::u16string value) { macro_ = std::move(value); }
    // The title (the alternative text's heading), the text body's
    // properties, the effect reference of the shape's style and its effect
    // list as XML: what an Open XML shape or a shape added in memory says.
    const std::u16string& GetTitle() const { return title_; }
    void SetTitle(std::u16string value) { title_ = std::move(value); }
    const std::shared_ptr<const TBodyPr>& GetBodyProperties() const { return bodyProperties_; }
    void SetBodyProperties(std::shared_ptr<const TBodyPr> value) { bodyProperties_ = std::move(value); }
    const IShapeEffects& GetEffects() const { return effects_; }
    void SetEffects(IShapeEffects value) { effects_ = std::move(value); }
    const std::u16string& GetEffectXml() const { return effectXml_; }
    void SetEffectXml(std::u16string value) { effectXml_ = std::move(value); }

private:
    int64_t shapeId_ = 0;
    TDrawingRichString text_;
    int32_t textFlags_ = 0;
    int32_t textRotation_ = 0;
    bool rotateTextWithShape_ = false;
    bool flipH_ = false;
    bool flipV_ = false;
    bool isConnector_ = false;
    TShapeConnector startConnection_;
    TShapeConnector endConnection_;
    TClientAnchor anchor_ = TClientAnchor::CreateUnset();
    TShapePropertiesList children_;
    int32_t shapeType_ = 0;
    int32_t objectType_ = -1;
    std::u16string shapeName_;
    std::u16string objectPath_;
    IShapeOptionList shapeOptions_;
    bool print_ = true;
    bool visible_ = true;
    IShapeGeom shapeGeom_;
    TRef<TShapeFont> shapeFont_;
    std::u16string geometryXml_;
    bool isActiveXControl_ = false;
    bool isOleObject_ = false;
    bool isSystemObject_ = false;
    int32_t extraValue_ = 0;
    TDrawingHyperlink hoverHyperlink_;
    std::u16string macro_;
    std::u16string title_;
    std::shared_ptr<const TBodyPr> bodyProperties_;  // shared: never changed
    IShapeEffects effects_;
    std::u16string effectXml_;
};

IShapeProperties NewShapeProperties();

} // namespace zv
