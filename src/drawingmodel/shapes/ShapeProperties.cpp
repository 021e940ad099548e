/*
 * Derives from a shape's stored state what its readers need: rich text, alt text, fill picture,
 * paths and a deep copy. Description and fill picture both read an option list by id, but not the
 * same one: the description goes through GetEffectiveShapeOptions, which walks down first children
 * to a group's own shape, while the fill reads this shape's own list. The shape holds no converted
 * picture; GetFillImage asks the workbook for it.
 */
#include "drawingmodel/shapes/ShapeProperties.h"

#include "platform/Exception.h"
#include "platform/Utf.h"

namespace zv {

namespace {

// The ids the header gives in decimal: 0x0381 is 897, 0x00C0 is 192, 0x0186 is 390 and 0x0189 is
// 393.
constexpr TShapeOption AltTextOption = 0x0381;
constexpr TShapeOption FirstTextOption = 0x00C0;
constexpr TShapeOption SecondTextOption = 0x00C1;
constexpr TShapeOption FillBlipOption = 0x0186;
constexpr TShapeOption FillWidthOption = 0x0189;
constexpr TShapeOption FillHeightOption = 0x018A;
// An inch has 914400 EMU and 72 points, hence 914400 / 72; a width of 1270000 becomes 100 points.
constexpr double kShapeEmuPerPoint = 12700.0;

// The BLIP kinds a fill converts: WMF, EMF, JPEG, PNG, DIB by record instance.
bool IsConvertibleBlip(const TBytes& blip)
{
    if (blip.size() < 4)
        return false;
    // The record's first 16 bits are little-endian, with the version in the low 4 and the instance
    // above: bytes 00 6E give 0x6E00, shifted to 0x6E0.
    const uint16_t instance = static_cast<uint16_t>((blip[0] | (blip[1] << 8)) >> 4);
    return instance == 0x216 || instance == 0x3D4 || instance == 0x46A || instance == 0x6E0 || instance == 0x7A8;
}

} // namespace

int32_t ConnectorStyleForShapeType(int32_t shapeType)
{
    if (shapeType == 32)
        return 0;
    if (shapeType >= 33 && shapeType <= 36)
        return 1;
    if (shapeType >= 37 && shapeType <= 40)
        return 2;
    return 3;
}

TRichString TShapeProperties::GetTextAsRichString(const TDrawingTextContext& workbook) const
{
    if (text_.IsEmpty())
        return TRichString();
    return text_.ToRichString(workbook, shapeFont_.get());
}

IShapeProperties TShapeProperties::GetChild(int32_t index) const
{
    // Checked before the cast, since index 0 would turn into a huge size_t.
    if (index < 1 || index > GetChildCount())
        throw EArgumentOutOfRangeException("Index out of bounds");
    return children_[static_cast<size_t>(index - 1)];
}

IShapeProperties TShapeProperties::Clone() const
{
    // The copy constructor is deleted, so the members are carried over by hand; one added to the
    // class must be added here too, or clones lose it.
    auto copy = std::make_shared<TShapeProperties>();
    copy->shapeId_ = shapeId_;
    copy->text_ = text_;
    copy->textFlags_ = textFlags_;
    copy->textRotation_ = textRotation_;
    copy->rotateTextWithShape_ = rotateTextWithShape_;
    copy->flipH_ = flipH_;
    copy->flipV_ = flipV_;
    copy->isConnector_ = isConnector_;
    copy->startConnection_ = startConnection_;
    copy->endConnection_ = endConnection_;
    copy->anchor_ = anchor_;
    copy->children_.reserve(children_.size());
    // A null child stays a null entry, so GetChild's indexes mean the same in the copy.
    for (const IShapeProperties& child : children_)
        copy->children_.push_back(child ? child->Clone() : nullptr);
    copy->shapeType_ = shapeType_;
    copy->objectType_ = objectType_;
    copy->shapeName_ = shapeName_;
    copy->objectPath_ = objectPath_;
    copy->shapeOptions_ = shapeOptions_ ? shapeOptions_->Clone() : nullptr;
    copy->print_ = print_;
    copy->visible_ = visible_;
    copy->shapeGeom_ = shapeGeom_ ? shapeGeom_->Clone() : nullptr;
    copy->shapeFont_ = shapeFont_ ? shapeFont_->Clone() : nullptr;
    copy->geometryXml_ = geometryXml_;
    copy->isActiveXControl_ = isActiveXControl_;
    copy->isOleObject_ = isOleObject_;
    copy->isSystemObject_ = isSystemObject_;
    copy->extraValue_ = extraValue_;
    copy->hoverHyperlink_ = hoverHyperlink_;
    copy->macro_ = macro_;
    copy->title_ = title_;
    copy->bodyProperties_ = bodyProperties_;
    copy->effects_ = effects_ ? effects_->Clone() : nullptr;
    copy->effectXml_ = effectXml_;
    return copy;
}

IShapeOptionList TShapeProperties::GetEffectiveShapeOptions() const
{
    // Stops at a set anchor, a leaf or a null first child; the options found there may be null.
    const TShapeProperties* shape = this;
    while (!shape->anchor_.IsSet() && !shape->children_.empty() && shape->children_.front())
        shape = shape->children_.front().get();
    return shape->shapeOptions_;
}

TClientAnchor TShapeProperties::GetEffectiveAnchor() const
{
    // Looks one level down only, unlike the walk for the options.
    if (anchor_.IsSet() || children_.size() < 2 || !children_.front() || children_.front()->shapeType_ != 0)
        return anchor_;
    return children_.front()->anchor_;
}

std::u16string TShapeProperties::GetDescription() const
{
    // Without options the text is empty even if the shape has a name, which is only the default of
    // the last lookup.
    const IShapeOptionList options = GetEffectiveShapeOptions();
    if (!options)
        return {};
    std::u16string text = options->GetString(AltTextOption, u"");
    if (text.empty())
        text = options->GetString(FirstTextOption, u"");
    if (text.empty())
        text = options->GetString(SecondTextOption, shapeName_);
    return text;
}

std::u16string TShapeProperties::GetPathBelowTop() const
{
    if (objectPath_.empty() || objectPath_[0] != u'\\')
        return {};
    const size_t second = objectPath_.find(u'\\', 1);
    return second == std::u16string::npos ? std::u16string() : objectPath_.substr(second + 1);
}

std::u16string TShapeProperties::GetShapeIdText() const { return u"|" + Utf8ToUtf16(std::to_string(shapeId_)); }

std::optional<TShapeFillImage> TShapeProperties::GetFillImage(IShapePictureSource& workbook) const
{
    if (!shapeOptions_)
        return std::nullopt;
    const TShapeOptionValue fill = shapeOptions_->TryGetValue(FillBlipOption);
    TShapeFillImage image;
    if (fill.IsByteArray() || fill.IsImageByteArray()) {
        // Other kinds end here, before the workbook is asked to convert them.
        if (!IsConvertibleBlip(fill.GetBytes()))
            return std::nullopt;
        image.Bytes = workbook.PictureOfBlip(fill.GetBytes());
    } else if (fill.IsNumber() && fill.GetNumber() > 0) {
        image.Bytes = workbook.PictureOfStoreIndex(fill.GetNumber(), GetPathBelowTop());
    } else {
        return std::nullopt;
    }
    if (image.Bytes.empty())
        return std::nullopt;
    // A missing size option reads as 0 and gives a size of 0 points.
    image.Width = static_cast<double>(shapeOptions_->GetInt64(FillWidthOption, 0)) / kShapeEmuPerPoint;
    image.Height = static_cast<double>(shapeOptions_->GetInt64(FillHeightOption, 0)) / kShapeEmuPerPoint;
    return image;
}

IShapeProperties NewShapeProperties() { return std::make_shared<TShapeProperties>(); }

} // namespace zv
