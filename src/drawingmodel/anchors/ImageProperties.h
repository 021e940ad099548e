#pragma once
// What a picture or drawing object is besides its picture bytes: where it
// sits, its crop and colour settings, its object flags, its names and the
// tree of its shape. Pictures of sheets, form controls, comment boxes and
// header/footer pictures share the base; the objects are shared by
// reference and copied with Clone, which shares nothing mutable.
#include <cstdint>
#include <memory>
#include <string>

#include "core/ZuraVezObject.h"
#include "drawingmodel/anchors/ClientAnchor.h"

namespace zv {

class TFillStyle;
class TShapeProperties;

// Parts cut from each side, in 1/65536 of the picture's height or width;
// negative values extend the picture.
struct TCropArea {
    int32_t Top = 0;
    int32_t Bottom = 0;
    int32_t Left = 0;
    int32_t Right = 0;

    static TCropArea Empty() { return {}; }
    // No crop given.
    static TCropArea Unset() { return {-1, -1, -1, -1}; }
    static TCropArea Create(int32_t top, int32_t bottom, int32_t left, int32_t right)
    {
        return {top, bottom, left, right};
    }
    bool Equals(const TCropArea& other) const { return *this == other; }
    bool IsUnset() const { return Top < 0 && Bottom < 0 && Left < 0 && Right < 0; }
    bool operator==(const TCropArea&) const = default;
};

// The object flags, in the order the full constructors take them.
struct TImageFlags {
    bool Locked = true;
    bool Print = true;
    bool Published = false;
    bool Disabled = false;
    bool DefaultSize = false;
    bool AutoFill = false;
    bool AutoLine = false;
    bool AutoPict = true;
    bool PreferRelativeResize = true;
    bool LockAspectRatio = true;
    bool Grayscale = false;
    bool BiLevel = false;
};

// The colour settings of a picture, as its OPT record stores them.
struct TImageColorSettings {
    int64_t TransparentColor = -1;
    int32_t Contrast = 65536;
    int32_t Brightness = 0;
    int32_t Gamma = 0;
};

class TBaseImageProperties;
using IBaseImageProperties = TRef<TBaseImageProperties>;

class TBaseImageProperties : public TRefCountObject {
public:
    TBaseImageProperties() = default;
    ~TBaseImageProperties() override;

    std::u16string FileName;
    TCropArea CropArea;
    int64_t TransparentColor = -1;  // -1: none
    int32_t Contrast = 65536;       // 16.16, 65536 unchanged
    int32_t Brightness = 0;
    int32_t Gamma = 0;
    bool Locked = true;
    bool Print = true;
    bool Published = false;
    bool Disabled = false;
    bool DefaultSize = false;
    bool AutoFill = false;
    bool AutoLine = false;
    bool AutoPict = true;
    std::u16string Macro;
    bool PreferRelativeResize = true;
    bool LockAspectRatio = true;
    bool Grayscale = false;
    bool BiLevel = false;
    // The picture fill of the object; nil without one.
    TRef<const TFillStyle> BlipFill;

    // A copy of the same class with its own blip fill (and, for pictures,
    // its own shape tree).
    IBaseImageProperties Clone() const;
    // Same class and the same picture settings; the Disabled, DefaultSize,
    // Auto* and picture flags and the blip fill do not take part.
    virtual bool SameAs(const TBaseImageProperties* other) const;

    // An all-negative crop (none given) is stored as no crop.
    void SetCrop(const TCropArea& crop) { CropArea = crop.IsUnset() ? TCropArea::Empty() : crop; }
    TCropArea GetCropArea() const { return CropArea; }
    void SetCropArea(const TCropArea& crop) { SetCrop(crop); }
    bool GetPictureFlag() const { return pictureFlag_; }

    const std::u16string& GetFileName() const { return FileName; }
    void SetFileName(std::u16string value) { FileName = std::move(value); }
    int64_t GetTransparentColor() const { return TransparentColor; }
    void SetTransparentColor(int64_t value) { TransparentColor = value; }
    int32_t GetContrast() const { return Contrast; }
    void SetContrast(int32_t value) { Contrast = value; }
    int32_t GetBrightness() const { return Brightness; }
    void SetBrightness(int32_t value) { Brightness = value; }
    int32_t GetGamma() const { return Gamma; }
    void SetGamma(int32_t value) { Gamma = value; }
    bool GetLocked() const { return Locked; }
    void SetLocked(bool value) { Locked = value; }
    bool GetPrint() const { return Print; }
    void SetPrint(bool value) { Print = value; }
    bool GetPublished() const { return Published; }
    void SetPublished(bool value) { Published = value; }
    bool GetDisabled() const { return Disabled; }
    void SetDisabled(bool value) { Disabled = value; }
    bool GetDefaultSize() const { return DefaultSize; }
    void SetDefaultSize(bool value) { DefaultSize = value; }
    bool GetAutoFill() const { return AutoFill; }
    void SetAutoFill(bool value) { AutoFill = value; }
    bool GetAutoLine() const { return AutoLine; }
    void SetAutoLine(bool value) { AutoLine = value; }
    bool GetAutoPict() const { return AutoPict; }
    void SetAutoPict(bool value) { AutoPict = value; }
    const std::u16string& GetMacro() const { return Macro; }
    void SetMacro(std::u16string value) { Macro = std::move(value); }
    bool GetPreferRelativeResize() const { return PreferRelativeResize; }
    void SetPreferRelativeResize(bool value) { PreferRelativeResize = value; }
    bool GetLockAspectRatio() const { return LockAspectRatio; }
    void SetLockAspectRatio(bool value) { LockAspectRatio = value; }
    bool GetGrayscale() const { return Grayscale; }
    void SetGrayscale(bool value) { Grayscale = value; }
    bool GetBiLevel() const { return BiLevel; }
    void SetBiLevel(bool value) { BiLevel = value; }

protected:
    TBaseImageProperties(const TBaseImageProperties&) = default;
    TBaseImageProperties& operator=(const TBaseImageProperties&) = default;
    // A copy of the same class, the blip fill and shape tree shared.
    virtual IBaseImageProperties CloneObject() const = 0;
    // Gives a fresh copy its own copies of what CloneObject shared.
    virtual void DetachShared();
    void SetFields(const TCropArea& crop, std::u16string fileName, std::u16string macro,
                   const TImageColorSettings& colors, const TImageFlags& flags);
    void SetPictureFlag(bool value) { pictureFlag_ = value; }

private:
    bool pictureFlag_ = false;
};

class TImageProperties;
using IImageProperties = TRef<TImageProperties>;

class TImageProperties : public TBaseImageProperties {
public:
    TImageProperties() = default;
    TImageProperties(const TImageProperties&) = default;
    ~TImageProperties() override;

    static IImageProperties CreateWithAnchor(const TClientAnchor& anchor, std::u16string fileName);
    static IImageProperties CreateWithNames(const TClientAnchor& anchor, std::u16string fileName,
                                            std::u16string shapeName);
    static IImageProperties CreateFull(const TClientAnchor& anchor, const TCropArea& crop, std::u16string fileName,
                                       std::u16string shapeName, std::u16string altText, std::u16string title,
                                       std::u16string macro, const TImageColorSettings& colors,
                                       const TImageFlags& flags);

    TClientAnchor Anchor = TClientAnchor::CreateUnset();
    std::u16string ShapeName;
    std::u16string AltText;
    std::u16string Title;
    TRef<TShapeProperties> ShapeProperties;
    // The object of the shape's OBJ record: type (-1 without one) and id.
    int32_t ObjType = -1;
    int32_t ObjId = 0;

    bool SameAs(const TBaseImageProperties* other) const override;

    // Rows and columns of the anchor one higher (lower); nothing else moves.
    IImageProperties CloneIncRowCol() const;
    IImageProperties IncRowColInPlace();
    IImageProperties CloneDecRowCol() const;
    IImageProperties DecRowColInPlace();

    TClientAnchor GetAnchor() const { return Anchor; }
    void SetAnchor(const TClientAnchor& value) { Anchor = value; }
    const std::u16string& GetShapeName() const { return ShapeName; }
    void SetShapeName(std::u16string value) { ShapeName = std::move(value); }
    const std::u16string& GetAltText() const { return AltText; }
    void SetAltText(std::u16string value) { AltText = std::move(value); }
    const std::u16string& GetTitle() const { return Title; }
    void SetTitle(std::u16string value) { Title = std::move(value); }

protected:
    IBaseImageProperties CloneObject() const override;
    void DetachShared() override;

private:
    IImageProperties Self();
};

IImageProperties NewImageProperties(const TClientAnchor& anchor, std::u16string fileName);
IImageProperties NewImagePropertiesFull(const TClientAnchor& anchor, const TCropArea& crop, std::u16string fileName,
                                        std::u16string shapeName, std::u16string altText, std::u16string title,
                                        std::u16string macro, const TImageColorSettings& colors,
                                        const TImageFlags& flags);

// The size of a header or footer picture in pixels at 96 dpi; both zero:
// no size.
struct THeaderOrFooterAnchor {
    int64_t Width = 0;
    int64_t Height = 0;

    static THeaderOrFooterAnchor Empty() { return {}; }
    static THeaderOrFooterAnchor Create(int64_t width, int64_t height) { return {width, height}; }
    THeaderOrFooterAnchor Copy() const { return *this; }
    bool IsEmpty() const { return Width == 0 && Height == 0; }
    bool IsSet() const { return !IsEmpty(); }
    bool Equals(const THeaderOrFooterAnchor& other) const
    {
        return IsEmpty() || other.IsEmpty() ? IsEmpty() == other.IsEmpty() : *this == other;
    }
    bool operator==(const THeaderOrFooterAnchor&) const = default;
};

// Body length of the OfficeArt header/footer anchor record.
inline constexpr int32_t HeaderOrFooterAnchorRecordLength = 8;

class THeaderOrFooterImageProperties;
using IHeaderOrFooterImageProperties = TRef<THeaderOrFooterImageProperties>;

class THeaderOrFooterImageProperties final : public TBaseImageProperties {
public:
    THeaderOrFooterImageProperties() { SetPictureFlag(true); }
    THeaderOrFooterImageProperties(const THeaderOrFooterImageProperties&) = default;
    // The blip fill is shared, as by the copy constructor.
    THeaderOrFooterImageProperties& operator=(const THeaderOrFooterImageProperties&) = default;

    static IHeaderOrFooterImageProperties CreateFull(const THeaderOrFooterAnchor& anchor, const TCropArea& crop,
                                                     std::u16string fileName, std::u16string macro,
                                                     const TImageColorSettings& colors, const TImageFlags& flags);

    THeaderOrFooterAnchor Anchor;

    bool SameAs(const TBaseImageProperties* other) const override;
    THeaderOrFooterAnchor GetAnchor() const { return Anchor; }
    void SetAnchor(const THeaderOrFooterAnchor& value) { Anchor = value; }

protected:
    IBaseImageProperties CloneObject() const override;
    void DetachShared() override;
};

IHeaderOrFooterImageProperties NewHeaderOrFooterImageProperties();

} // namespace zv
