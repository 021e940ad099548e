#pragma once
// What a drawing object that is more than a plain picture carries besides
// its image settings: its text and text layout, fill and line, control and
// OLE settings and its group geometry. A comment box is such an object.
#include "drawingmodel/shapes/SpinProperties.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "containers/PackagePartsAndRelationships.h"
#include "core/XlsCellRange.h"
#include "drawingmodel/anchors/ImageProperties.h"
#include "drawingmodel/shapes/ShapeFillLine.h"
#include "drawingmodel/text/DrawingRichText.h"
#include "drawingmodel/theme/LineStyle.h"

namespace zv {

struct TObjectTextProperties {
    bool LockText = true;
    int32_t HAlignment = 1;  // 1 left, 2 centre, 3 right, 5 justify, 7 distributed
    int32_t VAlignment = 0;  // 0 top, 1 centre, 2 bottom, 3 justify, 4 distributed
    int32_t Rotation = 0;    // as the text object record stores it

    static TObjectTextProperties Create() { return {}; }
    static TObjectTextProperties CreateFromValues(bool lockText, int32_t hAlignment, int32_t vAlignment,
                                                  int32_t rotation)
    {
        return {lockText, hAlignment, vAlignment, rotation};
    }
    // Two missing ones are the same; one missing is not.
    static bool SameAs(const TObjectTextProperties* a, const TObjectTextProperties* b)
    {
        return a && b ? *a == *b : !a && !b;
    }
    std::unique_ptr<TObjectTextProperties> Clone() const { return std::make_unique<TObjectTextProperties>(*this); }
    bool operator==(const TObjectTextProperties&) const = default;
};

struct TComboBoxProperties {
    int32_t DropLines = 8;
    std::u16string ListFillRange;
    int32_t SelectedItem = 0;
    int32_t SelectionType = 0;
    std::vector<bool> Selection;
};

// A DrawingML bodyPr element: the XML is what tells two apart.
struct TBodyPr {
    int64_t LeftInset = 91440, TopInset = 45720, RightInset = 91440, BottomInset = 45720;
    int32_t TextAnchor = 0;  // 0 t, 1 ctr, 2 b, 3 just, 4 dist
    bool AnchorCenter = false;
    bool Upright = false;
    std::u16string Xml;
    bool AutoFit = false;
    bool Wrap = true;

    static int32_t AnchorFromName(const std::u16string& name);
    bool operator==(const TBodyPr& other) const { return Xml == other.Xml; }
    size_t GetHashCode() const;
    // 1 middle, 2 bottom, else top.
    int32_t GetVerticalAnchor() const { return TextAnchor == 1 || TextAnchor == 2 ? TextAnchor : 0; }
    // The OfficeArt text anchor: top, middle, bottom, then the same centred.
    int32_t GetAnchorText() const { return GetVerticalAnchor() + (AnchorCenter ? 3 : 0); }
};

// An Open XML extension the drawing carries unchanged.
class TXlsxObjectExtension {
public:
    enum : int32_t { ChartSpace = 1, Slicer = 2, TableSlicer = 3, Timeline = 4, WebExtension = 5 };
    TXlsxObjectExtension() = default;
    TXlsxObjectExtension(std::u16string xml, int32_t kind) : Xml(std::move(xml)), Kind(kind) {}
    virtual ~TXlsxObjectExtension() = default;

    // A copy of the same class.
    std::unique_ptr<TXlsxObjectExtension> Clone() const { return CloneObject(); }

    std::u16string Xml;
    int32_t Kind = 0;

protected:
    TXlsxObjectExtension(const TXlsxObjectExtension&) = default;
    virtual std::unique_ptr<TXlsxObjectExtension> CloneObject() const;
};

// A web extension (an Office add-in in the sheet): the parts its
// relationship reaches come along, each copy with its own.
class TXlsxWebExtension final : public TXlsxObjectExtension {
public:
    TXlsxWebExtension(std::u16string xml, std::unique_ptr<TPartsAndRelationships> parts)
        : TXlsxObjectExtension(std::move(xml), WebExtension), Parts(std::move(parts))
    {
    }

    std::unique_ptr<TPartsAndRelationships> Parts;

protected:
    std::unique_ptr<TXlsxObjectExtension> CloneObject() const override;
};

struct TDrawingPoint64 {
    int64_t X = 0, Y = 0;
    bool operator==(const TDrawingPoint64&) const = default;
};
struct TDrawingSize {
    double Width = 0, Height = 0;
    bool operator==(const TDrawingSize&) const = default;
};

class TObjectProperties;
using IObjectProperties = std::shared_ptr<TObjectProperties>;

class TObjectProperties : public TImageProperties {
public:
    // Image defaults except that the aspect ratio is free.
    TObjectProperties() { LockAspectRatio = false; }
    virtual ~TObjectProperties() = default;

    TObjectTextProperties TextProperties;
    bool AutoSize = false;
    bool Hidden = false;
    TDrawingRichString ShapeText;
    int32_t CheckState = 0;  // 0 unchecked, 1 checked, 2 mixed
    std::u16string LinkText;
    bool LinkedPicture = false;
    bool Is3D = false;
    int32_t ShapeId = -1;
    IShapeFill Fill;
    IShapeLine Line;
    bool ShowAsIcon = false;
    std::u16string ProgId, OleLink, OleUpdate;
    bool AutoLoad = false;
    bool Dde = false;
    TDrawingHyperlink ClickHyperlink, HoverHyperlink;
    TEffectProperties EffectXml;
    // The effect reference of the shape's style (a:effectRef).
    IShapeEffects Effects;
    std::unique_ptr<TBodyPr> BodyProperties;
    std::u16string ListStyleXml;
    std::unique_ptr<TXlsxObjectExtension> Extension;
    std::u16string ExtLstXml;
    std::unique_ptr<TComboBoxProperties> ComboBox;
    TSpinProperties Spin = TSpinProperties::Empty();
    std::vector<IObjectProperties> Children;
    TDrawingPoint64 Offset;
    TDrawingSize Extent;
    std::optional<TDrawingPoint64> ChildOffset;
    std::optional<TDrawingSize> ChildExtent;
    std::u16string VmlShapeId;
    bool Consumed = false;

    TDrawingPoint64 GetChildOffset() const { return ChildOffset.value_or(Offset); }
    TDrawingSize GetChildExtent() const { return ChildExtent.value_or(Extent); }
    // The text with the workbook's fonts and the shape's font reference;
    // empty without text, and then the context is not read.
    TRichString GetText(const TDrawingTextContext& workbook) const;
    TComboBoxProperties& EnsureComboBox();
    bool IsWebExtension() const { return Extension && Extension->Kind == TXlsxObjectExtension::WebExtension; }

    static IObjectProperties CreateFull(const TClientAnchor& anchor, const TCropArea& crop, std::u16string fileName,
                                        std::u16string shapeName, std::u16string altText, std::u16string title,
                                        std::u16string macro, const TImageColorSettings& colors,
                                        const TImageFlags& flags, const TObjectTextProperties* textProperties,
                                        IShapeFill fill, IShapeLine line, bool autoSize, bool hidden, bool is3D);
    // A copy of the same class that owns its own members, children included.
    IObjectProperties Clone() const;
    // Image settings, text layout, fill, line, text, body and the flags that
    // show; ids, links and control settings do not take part.
    bool SameAs(const TBaseImageProperties* other) const override;

protected:
    TObjectProperties(const TObjectProperties& other);
    IBaseImageProperties CloneObject() const override;
};

IObjectProperties NewObjectProperties();
IObjectProperties NewObjectPropertiesForAnchor(const TClientAnchor& anchor, const std::u16string& shapeName);
// Every value given (the anchor as it is); nil text properties give the
// default ones. Shape id -1, no children.
IObjectProperties NewObjectPropertiesFull(const TClientAnchor& anchor, const TCropArea& crop, std::u16string fileName,
                                          std::u16string shapeName, std::u16string altText, std::u16string title,
                                          std::u16string macro, const TImageColorSettings& colors,
                                          const TImageFlags& flags, const TObjectTextProperties* textProperties,
                                          IShapeFill fill, IShapeLine line, bool autoSize, bool hidden, bool is3D);

} // namespace zv
