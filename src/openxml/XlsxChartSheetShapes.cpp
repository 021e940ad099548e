// The shapes of an Open XML chart sheet's drawing that lie over its chart:
// they join the chart's user shapes, as a binary chart sheet keeps them
// with its chart.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "model/Sheet.h"
#include "openxml/XlsxChartSpace.h"
#include "openxml/XlsxSheetObjects.h"

namespace zv {

namespace {

// A binary chart sheet places its shapes in 1/4000 of the chart area.
constexpr double kChartUnits = 4000;

constexpr double kEmuPerPixel = 9525;

struct TRect {
    double Top = 0, Left = 0, Height = 0, Width = 0;
};

using TAbsoluteRects = std::map<size_t, std::array<int64_t, 4>>;

// The rectangle in EMU of the object read at place: its absolute anchor's
// as stored, else its 0-based anchor's over the sheet's cells; false for
// none.
bool ObjectRect(const TAbsoluteRects& absolute, size_t place, const TClientAnchor& anchor, IRowColSize& sizes,
                TRect& rect)
{
    if (const auto found = absolute.find(place); found != absolute.end()) {
        const std::array<int64_t, 4>& r = found->second;
        rect = {static_cast<double>(r[1]), static_cast<double>(r[0]), static_cast<double>(r[3]),
                static_cast<double>(r[2])};
        return true;
    }
    if (anchor.IsUnset())
        return false;
    anchor.IncRowCol().CalcPositionAndSize(sizes, rect.Top, rect.Left, rect.Height, rect.Width);
    rect = {rect.Top * kEmuPerPixel, rect.Left * kEmuPerPixel, rect.Height * kEmuPerPixel, rect.Width * kEmuPerPixel};
    return std::isfinite(rect.Width) && std::isfinite(rect.Height);
}

// A coordinate in chart units of the frame, as a fraction of it.
double ChartFraction(double at, double origin, double extent)
{
    const double units = std::clamp(std::round((at - origin) * kChartUnits / extent), 0.0, kChartUnits);
    return units / kChartUnits;
}

std::u16string UserShapeKind(const TBuiltShape& shape)
{
    if (shape.IsConnector)
        return u"cxnSp";
    switch (shape.ObjType) {
    case TBuiltObjType::Group:
        return u"grpSp";
    case TBuiltObjType::Picture:
        return u"pic";
    case TBuiltObjType::Chart:
        return u"graphicFrame";
    default:
        return u"sp";
    }
}

// A chart inside a group keeps the group in the drawing: the chart is one
// of the sheet's charts, not a picture over the first.
bool HoldsChartFrame(const TBuiltShape& shape, int32_t depth)
{
    if (shape.ObjType == TBuiltObjType::Chart)
        return true;
    if (depth < TSheetDrawingBuilder::MaxGroupDepth)
        for (const TBuiltShape& member : shape.Children)
            if (HoldsChartFrame(member, depth + 1))
                return true;
    return false;
}

// The texts of the shape and its members, joined in drawing order.
void JoinTexts(const TBuiltShape& shape, int32_t depth, std::u16string& text)
{
    text += shape.Text;
    if (depth < TSheetDrawingBuilder::MaxGroupDepth)
        for (const TBuiltShape& member : shape.Children)
            JoinTexts(member, depth + 1, text);
}

TXlsxChartSpace* FirstChartSpace(const TSheet& sheet)
{
    if (!sheet.ChartDef || sheet.ChartDef->Count() == 0)
        return nullptr;
    const auto* chart = dynamic_cast<const TXlsxChartRecord*>(sheet.ChartDef->GetItem(0));
    return chart ? chart->Space.get() : nullptr;
}

} // namespace

void TXlsxSheetObjectLoader::MoveShapesOntoChart(TSheet& sheet, std::vector<TBuiltShape>& shapes,
                                                 std::vector<int32_t>& positions,
                                                 const std::vector<TXlsxGraphicFrameRecord*>& frames)
{
    TXlsxChartSpace* space = FirstChartSpace(sheet);
    const auto chartFrame = std::find_if(frames.begin(), frames.end(),
                                         [](const TXlsxGraphicFrameRecord* f) { return !f->RelationshipId.empty(); });
    if (!space || chartFrame == frames.end())
        return;
    // The place each shape was read at (positions maps the other way).
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<size_t> readAt(shapes.size(), kNone);
    for (size_t i = 0; i < positions.size(); ++i)
        if (positions[i] > 0 && static_cast<size_t>(positions[i]) <= shapes.size())
            readAt[static_cast<size_t>(positions[i] - 1)] = i;
    IRowColSize& sizes = Sizes(sheet);
    TRect area;
    const int32_t frameId = (*chartFrame)->ObjId;
    if (!ObjectRect(absoluteRects_, frameId > 0 ? static_cast<size_t>(frameId - 1) : kNone, (*chartFrame)->Anchor,
                    sizes, area) ||
        area.Width <= 0 || area.Height <= 0)
        return;
    // Graphic frames stay shapes of the drawing: their records point at them.
    std::set<int32_t> framePlaces;
    for (const TXlsxGraphicFrameRecord* f : frames)
        if (f->ObjId > 0 && static_cast<size_t>(f->ObjId) <= positions.size())
            framePlaces.insert(positions[static_cast<size_t>(f->ObjId - 1)]);
    std::vector<TBuiltShape> kept;
    std::vector<int32_t> newPlace(shapes.size(), 0);
    for (size_t i = 0; i < shapes.size(); ++i) {
        TBuiltShape& shape = shapes[i];
        TRect r;
        if (framePlaces.count(static_cast<int32_t>(i) + 1) || HoldsChartFrame(shape, 0) ||
            !ObjectRect(absoluteRects_, readAt[i], shape.Anchor, sizes, r)) {
            kept.push_back(std::move(shape));
            newPlace[i] = static_cast<int32_t>(kept.size());
            continue;
        }
        TXlsxChartUserShape user;
        user.Kind = UserShapeKind(shape);
        user.Name = shape.Name;
        user.Relative = true;
        user.FromX = ChartFraction(r.Left, area.Left, area.Width);
        user.FromY = ChartFraction(r.Top, area.Top, area.Height);
        user.ToX = ChartFraction(r.Left + r.Width, area.Left, area.Width);
        user.ToY = ChartFraction(r.Top + r.Height, area.Top, area.Height);
        JoinTexts(shape, 0, user.Text);
        if (shape.BlipIndex > 0) {
            TXlsxChartPicture picture;
            const auto bytes = pictureBytes_.find(shape.BlipIndex);
            if (bytes != pictureBytes_.end())
                picture.Bytes = bytes->second;
            else
                picture.Error = u"The picture of the shape \"" + shape.Name + u"\" did not read.";
            space->Pictures.push_back(std::move(picture));
            user.Picture = static_cast<int32_t>(space->Pictures.size()) - 1;
        }
        space->UserShapes.push_back(std::move(user));
    }
    shapes = std::move(kept);
    for (int32_t& place : positions)
        place = place > 0 && static_cast<size_t>(place) <= newPlace.size() ? newPlace[static_cast<size_t>(place - 1)]
                                                                             : 0;
}

} // namespace zv
