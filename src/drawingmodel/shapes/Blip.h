#pragma once
// A picture as the drawing model keeps it (a blip), the colour transforms
// applied to it, and the fill that paints a shape with it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteArray.h"
#include "core/DrawingColor.h"
#include "core/ZuraVezObject.h"
#include "drawingmodel/theme/FillStyle.h"

namespace zv {

enum class TBlipTransformType : int32_t { Unknown = 0, ColorChange = 1 };
enum class TBlipCompression : int32_t { None, Email, Screen, Print, HqPrint };

// The blip compression of an a:blip cstate value; anything else: none.
TBlipCompression BlipCompressionFromText(std::u16string_view cstate);

// One transform of a picture; one owner, the transform list.
class TBlipTransform : public TZuraVezObject {
public:
    TBlipTransformType GetKind() const { return kind_; }
    virtual std::unique_ptr<TBlipTransform> CloneObject() const = 0;
    std::unique_ptr<TBlipTransform> Clone() const { return CloneObject(); }
    // A total order: by kind, then the fields of the class; a transform of
    // another class (or none) sorts before this one.
    virtual int CompareTo(const TBlipTransform* other) const;
    bool Equals(const TZuraVezObject& other) const override;
    virtual size_t GetHashCode() const { return static_cast<size_t>(kind_); }

protected:
    explicit TBlipTransform(TBlipTransformType kind) : kind_(kind) {}
    TBlipTransform(const TBlipTransform&) = default;

private:
    TBlipTransformType kind_;
};

// a:clrChange: pixels of one colour painted in another (a transparent
// colour is a change to the same colour with alpha 0).
class TColorChangeBlipTransform final : public TBlipTransform {
public:
    TColorChangeBlipTransform(const TDrawingColor& from, const TDrawingColor& to, bool useAlpha)
        : TBlipTransform(TBlipTransformType::ColorChange), ColorFrom(from), ColorTo(to), UseAlpha(useAlpha)
    {
    }
    std::unique_ptr<TBlipTransform> CloneObject() const override;
    int CompareTo(const TBlipTransform* other) const override;
    size_t GetHashCode() const override;

    TDrawingColor ColorFrom;
    TDrawingColor ColorTo;
    bool UseAlpha;
};

// A picture's transparent colour (a binary picture's transparency option):
// the colour changed to itself with alpha 0.
std::unique_ptr<TBlipTransform> NewTransparentColorTransform(const TDrawingColor& color);

// Any other child of a:blip, kept as written.
class TUnknownBlipTransform final : public TBlipTransform {
public:
    TUnknownBlipTransform(std::u16string name, std::u16string xml)
        : TBlipTransform(TBlipTransformType::Unknown), Name(std::move(name)), Xml(std::move(xml))
    {
    }
    std::unique_ptr<TBlipTransform> CloneObject() const override;
    int CompareTo(const TBlipTransform* other) const override;
    size_t GetHashCode() const override;

    std::u16string Name;
    std::u16string Xml;  // empty when missing
};

// The transforms of a blip, in order; entries may be nil. Copies are deep:
// each list owns its transforms.
class TBlipTransformList {
public:
    TBlipTransformList() = default;
    // That many nil entries.
    explicit TBlipTransformList(size_t count) : items_(count) {}
    // Takes the transforms over.
    explicit TBlipTransformList(std::vector<std::unique_ptr<TBlipTransform>> items) : items_(std::move(items)) {}
    TBlipTransformList(const TBlipTransformList& other);
    TBlipTransformList& operator=(const TBlipTransformList& other);
    TBlipTransformList(TBlipTransformList&&) = default;
    TBlipTransformList& operator=(TBlipTransformList&&) = default;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Outside 0..Count-1: the run-time range error.
    const TBlipTransform* Items(int32_t index) const;
    void Add(std::unique_ptr<TBlipTransform> transform) { items_.push_back(std::move(transform)); }
    void Add(const TBlipTransform& transform) { items_.push_back(transform.Clone()); }
    // Fewer entries first, then entry by entry (nil first).
    int CompareTo(const TBlipTransformList& other) const;
    friend bool operator==(const TBlipTransformList& a, const TBlipTransformList& b) { return a.CompareTo(b) == 0; }
    size_t GetHashCode() const;

private:
    std::vector<std::unique_ptr<TBlipTransform>> items_;
};

// The bytes of a picture. They never change once read, so the blips of one
// picture share them: a part that a thousand shapes fill with is held once.
using TBlipBytes = std::shared_ptr<const TBytes>;

// A picture: its bytes, or the 1-based index of the binary blip store entry
// it refers to (-1 when it holds bytes).
struct TBlip {
    int32_t Compression = 0;  // TBlipCompression
    TBlipBytes Data;          // nil: no bytes
    std::u16string Name;         // the picture's part (or file) name
    std::u16string ContentType;
    // Null when the blip has no transform list.
    std::shared_ptr<const TBlipTransformList> Transforms;
    int32_t BlipIndex = -1;

    // No bytes, no name and no store entry: a fill without a picture.
    bool IsEmpty() const { return GetData().empty() && Name.empty() && BlipIndex < 0; }
    const TBytes& GetData() const;
    // By compression, bytes (shorter first), name, content type, transforms
    // (none first), store index.
    int CompareTo(const TBlip& other) const;
    friend bool operator==(const TBlip& a, const TBlip& b) { return a.CompareTo(b) == 0; }
    size_t GetHashCode() const;
};

TBlip NewBlip(TBlipCompression compression, TBytes data, std::u16string name, std::u16string contentType,
              const TBlipTransformList* transforms = nullptr, int32_t blipIndex = -1);

enum class TBlipFillModeKind : int32_t { None, Stretch, Tile };

// a:blipFill: a picture cropped to the source rectangle, then stretched or
// tiled over the shape. The fill mode is a value: a copy has its own.
class TBlipFill final : public TFillStyle {
public:
    TBlipFill(int32_t dpi, bool rotWithShape, TBlip blip, Nullable<TDrawingRelativeRect> sourceRect,
              Nullable<TBlipFillStretch> stretch)
        : TFillStyle(TFillStyleType::Blip), Dpi(dpi), RotWithShape(rotWithShape), Blip(std::move(blip)),
          SourceRect(sourceRect), Stretch(stretch)
    {
    }
    TBlipFill(int32_t dpi, bool rotWithShape, TBlip blip, Nullable<TDrawingRelativeRect> sourceRect,
              const TBlipFillTile& tile)
        : TFillStyle(TFillStyleType::Blip), Dpi(dpi), RotWithShape(rotWithShape), Blip(std::move(blip)),
          SourceRect(sourceRect), Tile(tile)
    {
    }
    IFillStyle Clone() const override { return std::make_shared<TBlipFill>(*this); }
    int CompareTo(const TFillStyle* other) const override;
    size_t GetHashCode() const override;
    TBlipFillModeKind GetFillModeKind() const;

    int32_t Dpi;
    bool RotWithShape;
    TBlip Blip;
    Nullable<TDrawingRelativeRect> SourceRect;
    // At most one of the two is set; neither: no fill mode.
    Nullable<TBlipFillStretch> Stretch;
    Nullable<TBlipFillTile> Tile;
};

} // namespace zv
