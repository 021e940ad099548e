/*
 * Turns the XML text of a shape-properties record into the line and fill values of a
 * TChartShapeProps. ReadChartShapeProps sets the values that hold without XML, then hands the text
 * to TShapePropsXml, which walks the tags once and keeps a stack of open element names. Attributes
 * are read when an element opens; a colour is placed when its element closes, after its transforms
 * are known, and a fill is built when the root's fill element closes. TFillParts collects what
 * arrives in between. The order of opening, stacking and closing is what tells the shape's own
 * fill from the line's fill.
 */
#include "drawingmodel/chart/ChartShapeProps.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "containers/XmlReader.h"
#include "drawingmodel/chart/ChartRecords.h"
#include "drawingmodel/shapes/Blip.h"
#include "platform/Stream.h"

namespace zv {

namespace {

// Divisor for line widths: a w of 19050 gives 1.5 points.
constexpr double EmuPerPoint = 12700;
constexpr double PerCent = 100000;   // DrawingML fractions
constexpr double PerDegree = 60000;  // DrawingML angles

// Folds the preset dashes into five names, so long and system variants lose their difference. An
// unknown or empty preset gives "solid".
std::u16string DashName(std::u16string_view preset)
{
    if (preset == u"dash" || preset == u"lgDash" || preset == u"sysDash")
        return u"dash";
    if (preset == u"dot" || preset == u"sysDot")
        return u"dot";
    if (preset == u"dashDot" || preset == u"lgDashDot" || preset == u"sysDashDot")
        return u"dashDot";
    if (preset == u"lgDashDotDot" || preset == u"sysDashDotDot")
        return u"dashDotDot";
    return u"solid";
}

// Exactly six hex digits of either case, packed with red highest: "FF8000" gives 0xFF8000. Another
// length or a foreign character gives none, not a partial value.
std::optional<uint32_t> HexColor(std::u16string_view text)
{
    if (text.size() != 6)
        return std::nullopt;
    uint32_t v = 0;
    for (char16_t c : text) {
        const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                   : -1;
        if (digit < 0)
            return std::nullopt;
        // Four bits per digit: "1A" goes 0x1, then 0x1A. Six digits fill 24 bits, so nothing is
        // shifted out.
        v = v << 4 | static_cast<uint32_t>(digit);
    }
    return v;
}

// Reads a leading number and ignores what follows it, so "50%" gives 50. The fallback stands for
// empty text and for text that does not start with a number; strtod leaves end at the start in
// that case.
double Number(std::u16string_view text, double fallback = 0)
{
    if (text.empty())
        return fallback;
    const std::string narrow(text.begin(), text.end());
    char* end = nullptr;
    const double v = std::strtod(narrow.c_str(), &end);
    return end == narrow.c_str() ? fallback : v;
}

// A number limited to low..high; one that does not read (NaN) is low.
double Limited(double v, double low, double high)
{
    // A comparison with NaN is false, so NaN takes the low branch and does not pass through
    // std::min.
    return v >= low ? std::min(v, high) : low;
}

// The position in Names is the theme index, with each light colour before its dark one, so the
// order must stay. The bg and tx names are aliases of the first four: "tx2" gives 3, the same as
// "dk2". Other names give -1.
int32_t SchemeIndex(std::u16string_view name)
{
    static constexpr std::u16string_view Names[] = {u"lt1",     u"dk1",     u"lt2",     u"dk2",
                                                    u"accent1", u"accent2", u"accent3", u"accent4",
                                                    u"accent5", u"accent6", u"hlink",   u"folHlink"};
    for (int32_t i = 0; i < 12; ++i)
        if (Names[i] == name)
            return i;
    if (name == u"bg1")
        return 0;
    if (name == u"tx1")
        return 1;
    if (name == u"bg2")
        return 2;
    return name == u"tx2" ? 3 : -1;
}

TDrawingColor FromRgbValue(uint32_t rgb)
{
    return TDrawingColor::FromRgb(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                                  static_cast<int>(rgb & 0xFF));
}

// A colour element's base colour; none for kinds the chart does not keep
// (a style's placeholder, HSL, linear RGB) or values that do not read.
std::optional<TDrawingColor> BaseColor(std::u16string_view name, TXmlReader& xml)
{
    if (name == u"srgbClr") {
        if (const std::optional<uint32_t> rgb = HexColor(xml.GetAttribute(u"val")))
            return FromRgbValue(*rgb);
    } else if (name == u"schemeClr") {
        if (const int32_t index = SchemeIndex(xml.GetAttribute(u"val")); index >= 0)
            return TDrawingColor::FromTheme(index);
    } else if (name == u"sysClr") {
        // The colour the system showed when the file was saved.
        if (const std::optional<uint32_t> rgb = HexColor(xml.GetAttribute(u"lastClr")))
            return FromRgbValue(*rgb);
    } else if (name == u"prstClr") {
        TDrawingColor color;
        if (TDrawingColor::TryFromPresetName(xml.GetAttribute(u"val"), color))
            return color;
    }
    return std::nullopt;
}

// Includes hslClr and scrgbClr, for which BaseColor has no value: such an element is still tracked
// until it closes, but places no colour.
bool IsColorElement(std::u16string_view name)
{
    return name == u"srgbClr" || name == u"schemeClr" || name == u"sysClr" || name == u"prstClr" ||
           name == u"hslClr" || name == u"scrgbClr";
}

// A colour transform element; none for names that are no transform.
std::optional<TColorTransform> Transform(std::u16string_view name, TXmlReader& xml)
{
    static constexpr std::u16string_view Names[] = {
        u"tint",  u"shade",  u"comp",   u"inv",    u"gray",     u"alpha",    u"alphaOff", u"alphaMod",
        u"hue",   u"hueOff", u"hueMod", u"sat",    u"satOff",   u"satMod",   u"lum",      u"lumOff",
        u"lumMod", u"red",   u"redOff", u"redMod", u"green",    u"greenOff", u"greenMod", u"blue",
        u"blueOff", u"blueMod", u"gamma", u"invGamma"};
    for (size_t i = 0; i < std::size(Names); ++i) {
        if (Names[i] != name)
            continue;
        // The index is cast straight to the enum, so Names must keep the order of
        // TColorTransformKind.
        const auto kind = static_cast<TColorTransformKind>(i);
        // Hue and its offset are angles; hueMod is a fraction like the rest. A hueOff of 600000
        // becomes 10 degrees, a lumMod of 75000 becomes 0.75. A transform without val gets 0.
        const bool angle = kind == TColorTransformKind::Hue || kind == TColorTransformKind::HueOff;
        return TColorTransform::Create(kind, Number(xml.GetAttribute(u"val")) / (angle ? PerDegree : PerCent));
    }
    return std::nullopt;
}

bool IsFill(std::u16string_view name)
{
    return name == u"noFill" || name == u"solidFill" || name == u"gradFill" || name == u"blipFill" ||
           name == u"pattFill" || name == u"grpFill";
}

TFlipMode Flip(std::u16string_view text)
{
    return text == u"x" ? TFlipMode::X : text == u"y" ? TFlipMode::Y : text == u"xy" ? TFlipMode::XY : TFlipMode::None;
}

// Edges come as fractions, 50000 being 0.5; a missing edge counts as 0.
TDrawingRelativeRect RelativeRect(TXmlReader& xml)
{
    return TDrawingRelativeRect::Create(Number(xml.GetAttribute(u"l")) / PerCent, Number(xml.GetAttribute(u"t")) / PerCent,
                                        Number(xml.GetAttribute(u"r")) / PerCent, Number(xml.GetAttribute(u"b")) / PerCent);
}

// The parts of the shape's fill element as they arrive.
struct TFillParts {
    // Local name of the fill element being read; empty means that none is open, which Closed
    // relies on.
    std::u16string Kind;
    std::optional<TDrawingColor> Solid, Fore, Back;
    std::vector<TDrawingGradientStop> Stops;
    std::unique_ptr<TDrawingGradientDef> Gradient;
    TFlipMode Flip = TFlipMode::None;
    bool RotWithShape = true;
    int32_t Pattern = 0;
    int32_t Dpi = 0;
    bool Tiled = false;
    // The gs element being read: its position.
    double StopPosition = 0;

    // Makes the fill from the collected parts. Colours that were absent or did not read become
    // black, or white for a pattern's background. Stops and Gradient are moved out, so the parts
    // are spent afterwards and the caller resets them. A kind that matches no test is taken as a
    // picture fill, stretched unless a tile element was seen.
    IFillStyle Build()
    {
        const TDrawingColor black = TDrawingColor::FromRgb(0, 0, 0);
        if (Kind == u"noFill")
            return NewNoFill();
        if (Kind == u"grpFill")
            return NewGroupFill();
        if (Kind == u"solidFill")
            return NewSolidFill(Solid.value_or(black));
        if (Kind == u"pattFill")
            return NewPatternFill(Fore.value_or(black), Back.value_or(TDrawingColor::FromRgb(255, 255, 255)), Pattern);
        if (Kind == u"gradFill")
            return NewGradientFill({}, RotWithShape, Flip, std::move(Stops), std::move(Gradient));
        if (Tiled)
            return std::make_shared<TBlipFill>(Dpi, RotWithShape, TBlip(), Nullable<TDrawingRelativeRect>(),
                                               TBlipFillTile());
        return std::make_shared<TBlipFill>(Dpi, RotWithShape, TBlip(), Nullable<TDrawingRelativeRect>(),
                                           Nullable<TBlipFillStretch>(TBlipFillStretch{}));
    }
};

// The spPr element's own fill and its a:ln, read in one pass: open holds
// the open elements' local names, the root (spPr) first.
class TShapePropsXml {
public:
    explicit TShapePropsXml(TChartShapeProps& props) : props_(props) {}

    void Read(const std::string& text)
    {
        TMemoryStream stream(std::vector<uint8_t>(text.begin(), text.end()));
        TXmlReader xml(stream);
        while (xml.NextTag()) {
            if (xml.IsEndTag()) {
                // Guards pop_back, which is undefined on an empty vector.
                if (!open_.empty())
                    open_.pop_back();
                Closed();
                continue;
            }
            const std::u16string name(xml.LocalName());
            // Opened must run before the name is pushed, because it takes open_ as the new
            // element's parents. An empty element is not pushed at all, so Closed sees the parents
            // in either case.
            Opened(name, xml);
            if (xml.IsEmptyElement())
                Closed();
            else
                open_.push_back(name);
        }
        // These replace the values set before the read. With XML that holds just an ln of w 12700,
        // NoFill is true, NoLine false, HasLine true and LineWidth 1.
        props_.NoFill = !fill_ || fill_->GetFillType() == TFillStyleType::NoFill;
        props_.NoLine = !line_ || lineNoFill_;
        props_.HasLine = line_;
        props_.Fill = fill_;
    }

private:
    // True when the open elements below the root are exactly this path. The root's own name is not
    // checked, and the size test comes first so that std::equal stays within open_.
    bool At(std::initializer_list<std::u16string_view> path) const
    {
        return open_.size() == path.size() + 1 && std::equal(path.begin(), path.end(), open_.begin() + 1);
    }

    void Opened(const std::u16string& name, TXmlReader& xml)
    {
        const size_t depth = open_.size();
        // A direct child of a colour that read. Transforms are gathered in document order; other
        // children are ignored.
        if (color_ && depth == colorDepth_ + 1) {
            if (const std::optional<TColorTransform> t = Transform(name, xml))
                transforms_.push_back(*t);
            return;
        }
        // Any colour at depth 2 or more is tracked, whatever holds it; Place later drops those
        // whose path it does not know, such as a shadow's. pendingColor_ is set even when
        // BaseColor gives none, so the close is still matched.
        if (depth >= 2 && IsColorElement(name)) {
            color_ = BaseColor(name, xml);
            colorPath_ = open_;
            colorDepth_ = depth;
            transforms_.clear();
            pendingColor_ = true;
            return;
        }
        // Depth 1 means a direct child of the root. The line's fill lies at depth 2 and so does
        // not disturb parts_.
        if (depth == 1 && IsFill(name)) {
            parts_ = TFillParts();
            parts_.Kind = name;
            // A missing attribute reads as neither "0" nor "false", so the fill rotates with the
            // shape by default.
            parts_.RotWithShape = xml.GetAttribute(u"rotWithShape") != u"0" && xml.GetAttribute(u"rotWithShape") != u"false";
            parts_.Flip = Flip(xml.GetAttribute(u"flip"));
            // A negative result, which would be no usable index, becomes 0.
            parts_.Pattern = std::max(FindDrawingPattern(xml.GetAttribute(u"prst")), 0);
            // Limited before the cast, since converting a double outside the int32_t range is
            // undefined.
            parts_.Dpi = static_cast<int32_t>(Limited(Number(xml.GetAttribute(u"dpi")), 0, 2147483647.0));
        } else if (depth == 1 && name == u"ln") {
            line_ = true;
            // Without w the width stays unset, which differs from a width of 0.
            if (const std::u16string_view w = xml.GetAttribute(u"w"); !w.empty())
                props_.LineWidth = Number(w) / EmuPerPoint;
        } else if (At({u"ln"}) && name == u"noFill") {
            lineNoFill_ = true;
        } else if (At({u"ln"}) && name == u"prstDash") {
            props_.LineDash = DashName(xml.GetAttribute(u"val"));
        } else if (At({u"gradFill", u"gsLst"}) && name == u"gs") {
            // Kept until the stop's colour closes: a pos of 50000 gives 0.5, and 120000 is held to
            // 1.
            parts_.StopPosition = Limited(Number(xml.GetAttribute(u"pos")) / PerCent, 0, 1);
        } else if (At({u"gradFill"}) && name == u"lin") {
            const std::u16string_view scaled = xml.GetAttribute(u"scaled");
            // An ang of 5400000 becomes 90 degrees.
            parts_.Gradient = std::make_unique<TDrawingLinearGradient>(scaled == u"1" || scaled == u"true",
                                                                       Number(xml.GetAttribute(u"ang")) / PerDegree);
        } else if (At({u"gradFill"}) && name == u"path") {
            const std::u16string_view kind = xml.GetAttribute(u"path");
            parts_.Gradient = std::make_unique<TDrawingPathGradient>(
                Nullable<TDrawingRelativeRect>(), kind == u"circle" ? TPathShadeType::Circle
                                                  : kind == u"rect" ? TPathShadeType::Rect
                                                                    : TPathShadeType::Shape);
        } else if (At({u"gradFill", u"path"}) && name == u"fillToRect") {
            // Gradient is held by its base type; the path element around this one has already
            // created it.
            if (auto* path = dynamic_cast<TDrawingPathGradient*>(parts_.Gradient.get()))
                path->FillToRect = RelativeRect(xml);
        } else if (At({u"blipFill"}) && name == u"tile") {
            parts_.Tiled = true;
        }
    }

    // An element has closed: open_ holds its parents.
    void Closed()
    {
        // The parent count is back at the colour's own depth, so the colour itself has closed and
        // not one of its transforms, which close one level deeper.
        if (pendingColor_ && open_.size() == colorDepth_) {
            pendingColor_ = false;
            if (color_)
                Place(color_->AddTransforms(transforms_));
            color_.reset();
        }
        // One open element means that a child of the root has closed. Kind is empty after an ln or
        // another non-fill, so nothing is built then. A second fill replaces the first.
        if (open_.size() == 1 && !parts_.Kind.empty()) {
            fill_ = parts_.Build();
            parts_ = TFillParts();
        }
    }

    // Sorts a finished colour by the path saved when it opened. Colours elsewhere, including those
    // of a gradient line, match no branch and are dropped, so LineColor stays unset for them.
    void Place(const TDrawingColor& color)
    {
        const std::vector<std::u16string>& p = colorPath_;
        const auto under = [&p](std::initializer_list<std::u16string_view> path) {
            return p.size() == path.size() + 1 && std::equal(path.begin(), path.end(), p.begin() + 1);
        };
        if (under({u"solidFill"}))
            parts_.Solid = color;
        else if (under({u"pattFill", u"fgClr"}))
            parts_.Fore = color;
        else if (under({u"pattFill", u"bgClr"}))
            parts_.Back = color;
        else if (under({u"gradFill", u"gsLst", u"gs"}))
            parts_.Stops.push_back(TDrawingGradientStop::Create(color, parts_.StopPosition));
        else if (under({u"ln", u"solidFill"}))
            props_.LineColor = color;
    }

    TChartShapeProps& props_;
    std::vector<std::u16string> open_;
    TFillParts parts_;
    // Stays null until a fill of the root has closed; Read takes null as no fill.
    IFillStyle fill_;
    bool line_ = false, lineNoFill_ = false;
    // The colour element being read, where it lies and its transforms.
    bool pendingColor_ = false;
    std::optional<TDrawingColor> color_;
    std::vector<std::u16string> colorPath_;
    size_t colorDepth_ = 0;
    std::vector<TColorTransform> transforms_;
};

} // namespace

TChartShapeProps ReadChartShapeProps(const TChartShapePropsStreamRecord& record)
{
    TChartShapeProps props;
    if (record.Data.size() <= 15)
        return props;
    const uint16_t context = record.ObjectContext();
    props.ObjectKind = context == 0 ? 1 : context == 1 ? 2 : 0;
    // Set before the XML is looked at, so a record long enough but without XML reports neither
    // fill nor line, while the short record above keeps both flags false.
    props.NoFill = true;
    props.NoLine = true;
    props.Exact24 = record.Data.size() == 24;
    const std::string text = record.Xml();
    if (!text.empty())
        TShapePropsXml(props).Read(text);
    return props;
}

} // namespace zv
