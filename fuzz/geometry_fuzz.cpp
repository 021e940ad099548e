// The geometry reader: the first element of a bare XML stream read as a
// custom geometry, expanded as a preset of the same name would be, and every
// guide, handle, connection site and path point evaluated on a rectangle.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ZuraVezException.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxShapeProperties.h"
#include "openxml/XlsxShapeReader.h"
#include "platform/Stream.h"

namespace {

void Evaluate(const zv::IShapeGuide& guide, const zv::TDrawingRelativeRect& rect, uint64_t pass)
{
    if (guide)
        guide->Evaluate(rect, pass);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte names the preset the geometry stands in for; with bit 2
    // the element is read as shape properties (spPr) and then a style.
    static const std::u16string kNames[] = {u"", u"roundRect", u"rightArrow", u"wedgeRectCallout"};
    const std::u16string& name = kNames[data[0] % 4];
    zv::TMemoryStream stream(std::vector<uint8_t>(data + 1, data + size));
    try {
        auto reader = zv::TOpenXmlReader::CreateFromXmlStream(stream, false);
        if (!reader->NextTag())
            return 0;
        zv::IShapeGeom geom;
        if (data[0] & 4) {
            geom = zv::ReadShapeProperties(*reader).Geometry;
            if (!reader->Eof())
                zv::ReadShapeStyle(*reader);
            if (!geom)
                return 0;
        } else {
            const zv::IShapeGeom read = zv::TXlsxShapeReader(*reader).ReadGeometry(name);
            geom = name.empty() ? read->Clone() : zv::TShapePresets::Expand(*read);
        }
        const zv::TDrawingRelativeRect rect = zv::TDrawingRelativeRect::Create(0, 0, 914400, 457200);
        const uint64_t pass = zv::NewShapeEvaluationPass();
        for (int32_t i = 0; i < geom->GetGuides().Count(); ++i)
            Evaluate(geom->GetGuides().Item(i), rect, pass);
        for (const zv::TShapeAdjustHandle& h : geom->GetAdjustHandles())
            for (const zv::IShapeGuide& g : h.Guides)
                Evaluate(g, rect, pass);
        for (const zv::TShapeConnection& c : geom->GetConnectionSites())
            Evaluate(c.Angle, rect, pass);
        for (const zv::TShapePath& p : geom->GetPaths())
            for (const zv::TShapeAction& a : p.Actions)
                for (const zv::TShapePoint& pt : a.Points) {
                    Evaluate(pt.X, rect, pass);
                    Evaluate(pt.Y, rect, pass);
                }
    } catch (const zv::EZuraVezException&) {
    }
    return 0;
}
