/*
 * Builds, copies and compares the settings of drawing objects and comment boxes. Copying is deep:
 * Clone reaches the virtual CloneObject, which runs the copy constructor of the object's own
 * class, and that clones the owned parts and then each child in turn. Comparison starts with the
 * image settings and goes on to the parts that show, with two absent parts counting as equal. The
 * free factory functions start from a default object and fill in what they are given.
 */
#include "drawingmodel/shapes/ObjectProperties.h"

#include <functional>

#include "drawingmodel/shapes/CommentProperties.h"
#include "drawingmodel/shapes/ShapeProperties.h"

namespace zv {

namespace {

template <class T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& p)
{
    return p ? std::make_unique<T>(*p) : nullptr;
}

// Works for any pointer type whose target has Equals. Two nulls match and a single null does not,
// so neither side is dereferenced unless both are set.
template <class T>
bool SameRef(const T& a, const T& b)
{
    if (!a || !b)
        return !a && !b;
    return a->Equals(*b);
}

bool SameBody(const std::unique_ptr<TBodyPr>& a, const std::unique_ptr<TBodyPr>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

} // namespace

// Any name not listed, "t" and the empty string included, gives 0, the top anchor.
int32_t TBodyPr::AnchorFromName(const std::u16string& name)
{
    if (name == u"ctr")
        return 1;
    if (name == u"b")
        return 2;
    if (name == u"just")
        return 3;
    if (name == u"dist")
        return 4;
    return 0;
}

// Hashes only Xml because operator== compares only Xml; the two have to change together or equal
// bodies could get different hashes.
size_t TBodyPr::GetHashCode() const
{
    return std::hash<std::u16string>()(Xml);
}

// Written out by hand because the unique_ptr members cannot be copied and a plain copy of Fill,
// Line, Effects or Children would share them with the source. A member added to the class must be
// added here too, or clones silently get its default value.
TObjectProperties::TObjectProperties(const TObjectProperties& other)
    : TImageProperties(other), TextProperties(other.TextProperties), AutoSize(other.AutoSize), Hidden(other.Hidden),
      ShapeText(other.ShapeText), CheckState(other.CheckState), LinkText(other.LinkText),
      LinkedPicture(other.LinkedPicture), Is3D(other.Is3D), ShapeId(other.ShapeId),
      Fill(other.Fill ? other.Fill->Clone() : nullptr), Line(other.Line ? other.Line->Clone() : nullptr),
      ShowAsIcon(other.ShowAsIcon), ProgId(other.ProgId), OleLink(other.OleLink), OleUpdate(other.OleUpdate),
      AutoLoad(other.AutoLoad), Dde(other.Dde), ClickHyperlink(other.ClickHyperlink),
      HoverHyperlink(other.HoverHyperlink), EffectXml(other.EffectXml),
      Effects(other.Effects ? other.Effects->Clone() : nullptr), BodyProperties(CopyOf(other.BodyProperties)),
      ListStyleXml(other.ListStyleXml), Extension(other.Extension ? other.Extension->Clone() : nullptr), ExtLstXml(other.ExtLstXml),
      ComboBox(CopyOf(other.ComboBox)), Spin(other.Spin), Offset(other.Offset), Extent(other.Extent),
      ChildOffset(other.ChildOffset), ChildExtent(other.ChildExtent), VmlShapeId(other.VmlShapeId),
      Consumed(other.Consumed)
{
    Children.reserve(other.Children.size());
    // A null child stays a null entry, so children keep their positions and count. Clone recurses,
    // so the whole tree below is copied.
    for (const IObjectProperties& child : other.Children)
        Children.push_back(child ? child->Clone() : nullptr);
}

IBaseImageProperties TObjectProperties::CloneObject() const
{
    // The copy constructor is protected, which std::make_shared cannot reach, hence the plain new.
    return IObjectProperties(new TObjectProperties(*this));
}

IObjectProperties TObjectProperties::Clone() const
{
    // The cast is unchecked: every CloneObject override below this class must return a
    // TObjectProperties or a class derived from it.
    return std::static_pointer_cast<TObjectProperties>(TBaseImageProperties::Clone());
}

TRichString TObjectProperties::GetText(const TDrawingTextContext& workbook) const
{
    if (ShapeText.IsEmpty())
        return TRichString();
    return ShapeText.ToRichString(workbook, ShapeProperties ? ShapeProperties->GetShapeFont().get() : nullptr);
}

// Creates the settings with their defaults (8 drop lines, nothing selected) on first use; later
// calls return the same object.
TComboBoxProperties& TObjectProperties::EnsureComboBox()
{
    if (!ComboBox)
        ComboBox = std::make_unique<TComboBoxProperties>();
    return *ComboBox;
}

bool TObjectProperties::SameAs(const TBaseImageProperties* base) const
{
    // Must come first: the static_cast below does no check of its own and counts on this call to
    // have turned away null and objects of another class.
    if (!TImageProperties::SameAs(base))
        return false;
    const auto* other = static_cast<const TObjectProperties*>(base);
    // Both hyperlinks take part, while LinkText, ShapeId and Children do not: two groups that
    // differ only in their children compare equal here.
    return TextProperties == other->TextProperties && AutoSize == other->AutoSize &&
           SameRef(Fill, other->Fill) && SameRef(Line, other->Line) && SameRef(Effects, other->Effects) &&
           EffectXml == other->EffectXml &&
           ClickHyperlink == other->ClickHyperlink && HoverHyperlink == other->HoverHyperlink &&
           ShapeText.Equals(other->ShapeText) && SameBody(BodyProperties, other->BodyProperties) &&
           ListStyleXml == other->ListStyleXml && Hidden == other->Hidden && Is3D == other->Is3D;
}

std::unique_ptr<TXlsxObjectExtension> TXlsxObjectExtension::CloneObject() const
{
    return std::unique_ptr<TXlsxObjectExtension>(new TXlsxObjectExtension(*this));
}

std::unique_ptr<TXlsxObjectExtension> TXlsxWebExtension::CloneObject() const
{
    // Parts is a unique_ptr, so the copy goes through the public constructor with cloned parts, or
    // null when there are none. That constructor also sets Kind again.
    return std::make_unique<TXlsxWebExtension>(Xml, Parts ? Parts->Clone() : nullptr);
}

IObjectProperties TObjectProperties::CreateFull(const TClientAnchor& anchor, const TCropArea& crop,
                                                std::u16string fileName, std::u16string shapeName,
                                                std::u16string altText, std::u16string title, std::u16string macro,
                                                const TImageColorSettings& colors, const TImageFlags& flags,
                                                const TObjectTextProperties* textProperties, IShapeFill fill,
                                                IShapeLine line, bool autoSize, bool hidden, bool is3D)
{
    auto p = std::make_shared<TObjectProperties>();
    p->SetFields(crop, std::move(fileName), std::move(macro), colors, flags);
    p->Anchor = anchor;
    p->ShapeName = std::move(shapeName);
    p->AltText = std::move(altText);
    p->Title = std::move(title);
    // The layout is copied, so the caller's pointer need only live for the call. Fill and line get
    // no such default and stay null when null is given.
    p->TextProperties = textProperties ? *textProperties : TObjectTextProperties::Create();
    p->Fill = std::move(fill);
    p->Line = std::move(line);
    p->AutoSize = autoSize;
    p->Hidden = hidden;
    p->Is3D = is3D;
    return p;
}

IObjectProperties NewObjectPropertiesFull(const TClientAnchor& anchor, const TCropArea& crop, std::u16string fileName,
                                          std::u16string shapeName, std::u16string altText, std::u16string title,
                                          std::u16string macro, const TImageColorSettings& colors,
                                          const TImageFlags& flags, const TObjectTextProperties* textProperties,
                                          IShapeFill fill, IShapeLine line, bool autoSize, bool hidden, bool is3D)
{
    return TObjectProperties::CreateFull(anchor, crop, std::move(fileName), std::move(shapeName), std::move(altText),
                                         std::move(title), std::move(macro), colors, flags, textProperties,
                                         std::move(fill), std::move(line), autoSize, hidden, is3D);
}

IObjectProperties NewObjectProperties()
{
    return std::make_shared<TObjectProperties>();
}

IObjectProperties NewObjectPropertiesForAnchor(const TClientAnchor& anchor, const std::u16string& shapeName)
{
    IObjectProperties p = NewObjectProperties();
    p->Anchor = anchor;
    p->ShapeName = shapeName;
    return p;
}

// Overridden so that cloning through a base pointer still gives a TCommentProperties, which
// CloneComment relies on for its unchecked cast.
IBaseImageProperties TCommentProperties::CloneObject() const
{
    return IObjectProperties(new TCommentProperties(*this));
}

ICommentProperties TCommentProperties::CreateStandard(int32_t row, int32_t col, const TXlsCellRange& range,
                                                      IRowColSize* sizes)
{
    constexpr int32_t InfoBackground = 21;
    constexpr int32_t Width = 130, Height = 75, OffsetX = 14, OffsetY = 8;
    // The number of columns the merged range adds beyond its first. With col 2 and a range over
    // columns 2 to 4 it is 2, so the box starts in column 2 + 2 + 1 = 5; an unset range gives 0
    // and column 3.
    const int32_t extra = range.Set ? range.Right - range.Left : 0;
    auto p = std::make_shared<TCommentProperties>();
    // The size goes in as height, then width, the reverse of the order in which the constants are
    // declared.
    p->Anchor = TClientAnchor::CreateFromSize(TZvAnchorType::DontMoveAndDontResize, row - 1, OffsetY,
                                              col + extra + 1, OffsetX, Height, Width, sizes);
    p->AutoPict = false;
    p->PreferRelativeResize = false;
    p->AutoLine = true;
    p->Fill = NewShapeFill(true, std::make_shared<TSolidFill>(TDrawingColor::FromSystem(InfoBackground)));
    // A line that names no fill is drawn in the default colour: the box's
    // thin black border. A no-fill line would leave the box without one.
    p->Line = NewShapeLine(true, NewLineStyle(nullptr));
    p->Hidden = true;
    return p;
}

} // namespace zv
