/*
 * Creates, copies, compares and shifts the property objects of pictures, both those anchored on a
 * sheet and those in headers or footers. The factories fill a new shared object, directly or
 * through SetFields, which holds the part common to both kinds. Copying takes two stages:
 * CloneObject copies the concrete type member by member, then DetachShared gives the copy its own
 * nested objects. Comparison is layered in the same way, with each derived class adding its own
 * fields to the base result.
 */
#include "drawingmodel/anchors/ImageProperties.h"

#include <typeinfo>

#include "drawingmodel/shapes/ShapeProperties.h"
#include "drawingmodel/theme/FillStyle.h"

namespace zv {

TBaseImageProperties::~TBaseImageProperties() = default;

IBaseImageProperties TBaseImageProperties::Clone() const
{
    // CloneObject alone would leave the copy pointing at the same nested objects as the original,
    // so a change through one would show in the other. The detaching runs on the copy and leaves
    // this object alone. A derived class that holds further shared objects has to extend
    // DetachShared and still call the base.
    IBaseImageProperties copy = CloneObject();
    copy->DetachShared();
    return copy;
}

void TBaseImageProperties::DetachShared()
{
    SetCrop(CropArea);
    // The fill is optional, and a null one stays null in the copy.
    if (BlipFill)
        BlipFill = BlipFill->Clone();
}

bool TBaseImageProperties::SameAs(const TBaseImageProperties* other) const
{
    // Requires the same concrete type, not just a common base. The overrides depend on this check
    // for their static_cast of other.
    if (!other || typeid(*this) != typeid(*other))
        return false;
    // Disabled, DefaultSize, the Auto flags and BlipFill take no part, so objects that differ only
    // in those compare as the same.
    return FileName == other->FileName && CropArea == other->CropArea && TransparentColor == other->TransparentColor &&
           Contrast == other->Contrast && Brightness == other->Brightness && Gamma == other->Gamma &&
           Locked == other->Locked && Print == other->Print && Published == other->Published &&
           Macro == other->Macro && PreferRelativeResize == other->PreferRelativeResize &&
           LockAspectRatio == other->LockAspectRatio && BiLevel == other->BiLevel && Grayscale == other->Grayscale;
}

void TBaseImageProperties::SetFields(const TCropArea& crop, std::u16string fileName, std::u16string macro,
                                     const TImageColorSettings& colors, const TImageFlags& flags)
{
    SetCrop(crop);
    FileName = std::move(fileName);
    Macro = std::move(macro);
    TransparentColor = colors.TransparentColor;
    Contrast = colors.Contrast;
    Brightness = colors.Brightness;
    Gamma = colors.Gamma;
    Locked = flags.Locked;
    Print = flags.Print;
    Published = flags.Published;
    Disabled = flags.Disabled;
    DefaultSize = flags.DefaultSize;
    AutoFill = flags.AutoFill;
    AutoLine = flags.AutoLine;
    AutoPict = flags.AutoPict;
    PreferRelativeResize = flags.PreferRelativeResize;
    LockAspectRatio = flags.LockAspectRatio;
    Grayscale = flags.Grayscale;
    BiLevel = flags.BiLevel;
    // Set here, so the CreateFull factories need no SetPictureFlag call of their own;
    // CreateWithAnchor, which skips SetFields, makes one.
    pictureFlag_ = true;
}

TImageProperties::~TImageProperties() = default;

IImageProperties TImageProperties::CreateWithAnchor(const TClientAnchor& anchor, std::u16string fileName)
{
    // Whatever is not assigned here, such as crop, colours and flags, keeps the class defaults.
    auto p = std::make_shared<TImageProperties>();
    p->Anchor = anchor;
    p->FileName = std::move(fileName);
    p->SetPictureFlag(true);
    return p;
}

IImageProperties TImageProperties::CreateWithNames(const TClientAnchor& anchor, std::u16string fileName,
                                                   std::u16string shapeName)
{
    IImageProperties p = CreateWithAnchor(anchor, std::move(fileName));
    p->ShapeName = std::move(shapeName);
    return p;
}

IImageProperties TImageProperties::CreateFull(const TClientAnchor& anchor, const TCropArea& crop,
                                              std::u16string fileName, std::u16string shapeName,
                                              std::u16string altText, std::u16string title, std::u16string macro,
                                              const TImageColorSettings& colors, const TImageFlags& flags)
{
    auto p = std::make_shared<TImageProperties>();
    p->SetFields(crop, std::move(fileName), std::move(macro), colors, flags);
    p->Anchor = anchor;
    p->ShapeName = std::move(shapeName);
    p->AltText = std::move(altText);
    p->Title = std::move(title);
    return p;
}

// The link behind weak_from_this is not copied with the other members. make_shared sets up a new
// one, so Self on the copy yields the copy and not the original.
IBaseImageProperties TImageProperties::CloneObject() const { return std::make_shared<TImageProperties>(*this); }

void TImageProperties::DetachShared()
{
    TBaseImageProperties::DetachShared();
    // Anchor needs no such step: TClientAnchor holds plain values and strings, which the member
    // copy has already duplicated.
    if (ShapeProperties)
        ShapeProperties = ShapeProperties->Clone();
}

bool TImageProperties::SameAs(const TBaseImageProperties* other) const
{
    if (!TBaseImageProperties::SameAs(other))
        return false;
    // Reached only when the base has found other non-null and of this very type. ShapeProperties
    // is not compared.
    const auto& o = static_cast<const TImageProperties&>(*other);
    return Anchor.Equals(o.Anchor) && ShapeName == o.ShapeName && AltText == o.AltText && Title == o.Title;
}

// Nil for properties held by value rather than shared.
IImageProperties TImageProperties::Self() { return std::static_pointer_cast<TImageProperties>(weak_from_this().lock()); }

IImageProperties TImageProperties::CloneIncRowCol() const
{
    // The shift is made on a full clone, so this object keeps its anchor. The cast holds because
    // CloneObject above creates a TImageProperties, and the local pointer keeps the copy alive
    // until Self has taken its own reference.
    auto copy = std::static_pointer_cast<TImageProperties>(Clone());
    return copy->IncRowColInPlace();
}

IImageProperties TImageProperties::IncRowColInPlace()
{
    Anchor = Anchor.IncRowCol();
    // Returns this same object, so that calls can be chained. For an object not owned by a
    // shared_ptr the anchor is still shifted, but the result is null.
    return Self();
}

IImageProperties TImageProperties::CloneDecRowCol() const
{
    auto copy = std::static_pointer_cast<TImageProperties>(Clone());
    return copy->DecRowColInPlace();
}

IImageProperties TImageProperties::DecRowColInPlace()
{
    // Undoes IncRowColInPlace except at the ends of the 32-bit range, where the cell numbers
    // saturate.
    Anchor = Anchor.DecRowCol();
    return Self();
}

IImageProperties NewImageProperties(const TClientAnchor& anchor, std::u16string fileName)
{
    return TImageProperties::CreateWithAnchor(anchor, std::move(fileName));
}

IImageProperties NewImagePropertiesFull(const TClientAnchor& anchor, const TCropArea& crop, std::u16string fileName,
                                        std::u16string shapeName, std::u16string altText, std::u16string title,
                                        std::u16string macro, const TImageColorSettings& colors,
                                        const TImageFlags& flags)
{
    return TImageProperties::CreateFull(anchor, crop, std::move(fileName), std::move(shapeName), std::move(altText),
                                        std::move(title), std::move(macro), colors, flags);
}

IHeaderOrFooterImageProperties THeaderOrFooterImageProperties::CreateFull(const THeaderOrFooterAnchor& anchor,
                                                                          const TCropArea& crop,
                                                                          std::u16string fileName,
                                                                          std::u16string macro,
                                                                          const TImageColorSettings& colors,
                                                                          const TImageFlags& flags)
{
    auto p = std::make_shared<THeaderOrFooterImageProperties>();
    // Sets the common part, crop and picture flag included; only the anchor is particular to this
    // class.
    p->SetFields(crop, std::move(fileName), std::move(macro), colors, flags);
    p->Anchor = anchor;
    return p;
}

IBaseImageProperties THeaderOrFooterImageProperties::CloneObject() const
{
    return std::make_shared<THeaderOrFooterImageProperties>(*this);
}

void THeaderOrFooterImageProperties::DetachShared()
{
    TBaseImageProperties::DetachShared();
    // The anchor is replaced by the result of its own Copy, on top of what the base detaches.
    Anchor = Anchor.Copy();
}

bool THeaderOrFooterImageProperties::SameAs(const TBaseImageProperties* other) const
{
    // The base call must come first: it returns false for a null other, and the short circuit then
    // keeps other from being dereferenced.
    return TBaseImageProperties::SameAs(other) &&
           Anchor.Equals(static_cast<const THeaderOrFooterImageProperties&>(*other).Anchor);
}

IHeaderOrFooterImageProperties NewHeaderOrFooterImageProperties()
{
    // Nothing is filled in, and unlike the other factories this one does not set the picture flag.
    return std::make_shared<THeaderOrFooterImageProperties>();
}

} // namespace zv
