/*
 * Turns DrawingML geometry into the shape geometry model and uses the same code to build the
 * preset table from its packed definitions. ReadGeometry hands each child list to a method of its
 * own, and these resolve guide names against the geometry as filled so far, so a guide has to be
 * read before whatever uses it. They share one XML reader: attributes are taken before it moves
 * on, and each list method leaves it behind its element. Arguments that do not resolve become
 * undefined formulas, so a bad shape still loads, while bad preset data raises an error.
 */
#include "openxml/XlsxShapeReader.h"

#include <zlib.h>

#include "core/ZuraVezException.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/PresetShapesData.h"
#include "openxml/XlsxDrawingReader.h"
#include "platform/Stream.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

// An optional sign and decimal digits that fit 64 bits.
bool ParseInteger(std::u16string_view text, double& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // A lone sign or an empty text is no number. At most 18 digits are taken, leading zeros
    // included: 999999999999999999 is below the 64-bit limit of about 9.22e18, so the sum below
    // cannot overflow.
    if (i == text.size() || text.size() - i > 18)
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        v = v * 10 + (text[i] - u'0');
    }
    value = static_cast<double>(negative ? -v : v);
    return true;
}

// A nameless guide that keeps the text that did not resolve, so callers get a guide to hold
// instead of nil.
IShapeGuide Undefined(std::u16string text)
{
    return std::make_shared<TShapeGuide>(u"", std::make_unique<TShapeUndefFormula>(std::move(text)));
}

std::vector<std::u16string_view> SplitBlanks(std::u16string_view text)
{
    std::vector<std::u16string_view> parts;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == u' ')
            ++i;
        size_t j = i;
        while (j < text.size() && text[j] != u' ')
            ++j;
        if (j > i)
            parts.push_back(text.substr(i, j - i));
        i = j;
    }
    return parts;
}

} // namespace

// Names are tried before numbers, so a guide whose name is all digits hides the integer of the
// same spelling. An integer gets a new nameless guide at each call.
IShapeGuide ResolveShapeArgument(const TShapeGeom& geom, std::u16string_view text)
{
    if (IShapeGuide g = geom.FindGuide(text, true))
        return g;
    double value = 0;
    if (ParseInteger(text, value))
        return std::make_shared<TShapeGuide>(u"", std::make_unique<TShapeVal>(value));
    return nullptr;
}

IShapeGeom TXlsxShapeReader::ReadGeometry(const std::u16string& name)
{
    auto geom = std::make_shared<TShapeGeom>(name);
    // Copied, because the reader's current tag changes with every step; the loop needs the name,
    // prefix included, to recognise the matching end tag.
    const std::u16string raw(r_.GetRawTagName());
    if (!EnterChildren(r_))
        return geom;
    while (!r_.AtEndTag(raw)) {
        const std::u16string_view tag = r_.GetLocalName();
        // Adjust values and guides go to separate lists, but the formulas of both are resolved
        // against the whole geometry, so a guide can name an adjust value read before it.
        if (tag == u"avLst")
            ReadGuideList(*geom, geom->GetAdjustValues());
        else if (tag == u"gdLst")
            ReadGuideList(*geom, geom->GetGuides());
        else if (tag == u"ahLst")
            ReadHandles(*geom);
        else if (tag == u"cxnLst")
            ReadConnections(*geom);
        else if (tag == u"rect") {
            // The four sides are attributes of the element itself, so they are read before
            // SkipElement moves the reader away. A side that is missing is reported like one that
            // does not resolve.
            auto rect = std::make_unique<TShapeTextRect>();
            rect->Left = ReadArgumentAttribute(*geom, u"l", false);
            rect->Top = ReadArgumentAttribute(*geom, u"t", false);
            rect->Right = ReadArgumentAttribute(*geom, u"r", false);
            rect->Bottom = ReadArgumentAttribute(*geom, u"b", false);
            geom->SetTextRect(std::move(rect));
            r_.SkipElement();
        } else if (tag == u"pathLst")
            ReadPaths(*geom);
        else
            r_.SkipElement();
    }
    return geom;
}

void TXlsxShapeReader::ReadGuideList(TShapeGeom& geom, TShapeGuideList& list)
{
    const std::u16string raw(r_.GetRawTagName());
    if (!EnterChildren(r_))
        return;
    while (!r_.AtEndTag(raw)) {
        // ReadGuide looks only at attributes, so the skip below serves gd and foreign elements
        // alike. The guide joins the list after its formula is resolved and therefore cannot find
        // itself by name.
        if (r_.GetLocalName() == u"gd")
            list.Add(ReadGuide(geom));
        r_.SkipElement();
    }
}

IShapeGuide TXlsxShapeReader::ReadGuide(TShapeGeom& geom)
{
    std::u16string name(r_.GetAttribute(u"name"));
    // An own copy: the parts split from it are views, and the undefined formula needs the whole
    // text later.
    const std::u16string fmla(r_.GetAttribute(u"fmla"));
    const std::vector<std::u16string_view> parts = SplitBlanks(fmla);
    // Builds the report first and then moves the name out, so it can be called only once, as the
    // guide's return value.
    auto undefined = [&](std::u16string_view why) {
        ReportInvalidDrawing(r_, u"Shape guide \"" + name + u"\": " + std::u16string(why) + u" in \"" + fmla +
                                     u"\"; it evaluates to 0.");
        return std::make_shared<TShapeGuide>(std::move(name), std::make_unique<TShapeUndefFormula>(fmla));
    };
    if (parts.empty())
        return undefined(u"no formula");
    if (parts[0] == u"val") {
        if (parts.size() < 2)
            return undefined(u"missing argument");
        // A val that names a guide takes a clone of that guide's formula instead of a reference to
        // it; a guide without a formula gives the constant 0. "val 50000" names none and falls
        // through to the integer below.
        if (IShapeGuide g = geom.FindGuide(parts[1], true))
            return std::make_shared<TShapeGuide>(
                std::move(name), g->GetFormula() ? g->GetFormula()->CloneInto(geom) : std::make_unique<TShapeVal>(0));
        double value = 0;
        if (!ParseInteger(parts[1], value))
            return undefined(u"unknown argument");
        return std::make_shared<TShapeGuide>(std::move(name), std::make_unique<TShapeVal>(value));
    }
    TShapeFormulaOp op;
    if (!FindShapeFormulaOp(parts[0], op))
        return std::make_shared<TShapeGuide>(std::move(name), std::make_unique<TShapeUndefFormula>(fmla));
    const int32_t count = ShapeFormulaArgCount(op);
    if (static_cast<int32_t>(parts.size()) - 1 < count)
        return undefined(u"missing argument");
    std::vector<IShapeGuide> args;
    for (int32_t i = 1; i <= count; ++i) {
        IShapeGuide arg = ResolveShapeArgument(geom, parts[static_cast<size_t>(i)]);
        if (!arg)
            return undefined(u"unknown argument");
        args.push_back(std::move(arg));
    }
    return std::make_shared<TShapeGuide>(std::move(name), std::make_unique<TShapeOpFormula>(op, std::move(args)));
}

// The optional flag covers only an empty or absent attribute, which then gives nil without a
// report. A text that is there but does not resolve is reported in either case.
IShapeGuide TXlsxShapeReader::ReadArgumentAttribute(TShapeGeom& geom, std::u16string_view attribute, bool optional)
{
    const std::u16string_view text = r_.GetAttribute(attribute);
    if (text.empty() && optional)
        return nullptr;
    if (IShapeGuide g = ResolveShapeArgument(geom, text))
        return g;
    ReportInvalidDrawing(r_, u"Shape attribute " + std::u16string(attribute) + u" \"" + std::u16string(text) +
                                 u"\" names no guide; it evaluates to 0.");
    return Undefined(std::u16string(text));
}

// A coordinate that does not resolve becomes an undefined guide, so the point is still complete
// and the result is true even then.
bool TXlsxShapeReader::ReadPoint(TShapeGeom& geom, TShapePoint& point)
{
    point.X = ReadArgumentAttribute(geom, u"x", false);
    point.Y = ReadArgumentAttribute(geom, u"y", false);
    return true;
}

// The first point goes to point; with allPoints, each one also goes to points, so a cubicBezTo
// with three pt children yields three entries. Without it, later points are skipped unread. The
// reader ends behind the parent element even when the result is false, so callers must not skip it
// again.
bool TXlsxShapeReader::ReadPointChild(TShapeGeom& geom, TShapePoint& point, bool allPoints,
                                      std::vector<TShapePoint>* points)
{
    const std::u16string raw(r_.GetRawTagName());
    if (!EnterChildren(r_))
        return false;
    bool found = false;
    while (!r_.AtEndTag(raw)) {
        const std::u16string_view tag = r_.GetLocalName();
        if ((tag == u"pt" || tag == u"pos") && (allPoints || !found)) {
            TShapePoint p;
            ReadPoint(geom, p);
            if (points)
                points->push_back(p);
            if (!found)
                point = p;
            found = true;
        }
        r_.SkipElement();
    }
    return found;
}

void TXlsxShapeReader::ReadHandles(TShapeGeom& geom)
{
    const std::u16string raw(r_.GetRawTagName());
    if (!EnterChildren(r_))
        return;
    while (!r_.AtEndTag(raw)) {
        const std::u16string_view tag = r_.GetLocalName();
        if (tag != u"ahXY" && tag != u"ahPolar") {
            r_.SkipElement();
            continue;
        }
        TShapeAdjustHandle handle;
        // Set before any further reading, as the tag is only a view of the reader's current name.
        handle.Polar = tag == u"ahPolar";
        // Both tables share one layout, which the slots of Guides rely on: 0 and 1 are the guides
        // the handle changes, 2 and 3 the limits of the first, 4 and 5 those of the second. Slots
        // of absent attributes stay nil.
        static constexpr std::u16string_view kXY[6] = {u"gdRefX", u"gdRefY", u"minX", u"maxX", u"minY", u"maxY"};
        static constexpr std::u16string_view kPolar[6] = {u"gdRefR", u"gdRefAng", u"minR",
                                                          u"maxR",   u"minAng",   u"maxAng"};
        for (int i = 0; i < 6; ++i)
            handle.Guides[i] = ReadArgumentAttribute(geom, handle.Polar ? kPolar[i] : kXY[i], true);
        if (!ReadPointChild(geom, handle.Position, false, nullptr))
            ReportInvalidDrawing(r_, u"A shape handle has no position; it is dropped.");
        else
            geom.GetAdjustHandles().push_back(std::move(handle));
    }
}

void TXlsxShapeReader::ReadConnections(TShapeGeom& geom)
{
    const std::u16string raw(r_.GetRawTagName());
    if (!EnterChildren(r_))
        return;
    while (!r_.AtEndTag(raw)) {
        if (r_.GetLocalName() != u"cxn") {
            r_.SkipElement();
            continue;
        }
        TShapeConnection c;
        // The angle belongs to the cxn element and must be taken before ReadPointChild moves the
        // reader into its children.
        c.Angle = ReadArgumentAttribute(geom, u"ang", false);
        if (!ReadPointChild(geom, c.Position, false, nullptr))
            ReportInvalidDrawing(r_, u"A shape connection site has no position; it is dropped.");
        else
            geom.GetConnectionSites().push_back(std::move(c));
    }
}

void TXlsxShapeReader::ReadPaths(TShapeGeom& geom)
{
    const std::u16string raw(r_.GetRawTagName());
    if (!EnterChildren(r_))
        return;
    while (!r_.AtEndTag(raw)) {
        // ReadPath consumes its element, so only the other branch skips.
        if (r_.GetLocalName() == u"path")
            geom.GetPaths().push_back(ReadPath(geom));
        else
            r_.SkipElement();
    }
}

TShapePath TXlsxShapeReader::ReadPath(TShapeGeom& geom)
{
    TShapePath path;
    // An absent size is 0 without a report. A text that is no plain integer, such as "1.5", is
    // reported and also gives 0.
    auto number = [&](std::u16string_view attribute) -> int64_t {
        double v = 0;
        const std::u16string_view text = r_.GetAttribute(attribute);
        if (text.empty())
            return 0;
        if (ParseInteger(text, v))
            return static_cast<int64_t>(v);
        ReportInvalidDrawing(r_, u"Invalid path size \"" + std::u16string(text) + u"\"; 0 is used.");
        return 0;
    };
    path.Width = number(u"w");
    path.Height = number(u"h");
    // The order has to follow TShapePathFill from its value 1 on: "lightenLess" stands at 2 and
    // becomes 3. Any other text leaves the path's default fill.
    static constexpr std::u16string_view kFills[] = {u"none", u"lighten", u"lightenLess", u"darken", u"darkenLess"};
    for (size_t i = 0; i < std::size(kFills); ++i)
        if (r_.GetAttribute(u"fill") == kFills[i])
            path.Fill = static_cast<TShapePathFill>(i + 1);
    // On unless switched off by one of the three texts, so an absent attribute counts as true.
    auto flag = [&](std::u16string_view attribute) {
        const std::u16string_view v = r_.GetAttribute(attribute);
        return !(v == u"0" || v == u"false" || v == u"off");
    };
    path.Stroke = flag(u"stroke");
    path.ExtrusionOk = flag(u"extrusionOk");
    const std::u16string raw(r_.GetRawTagName());
    if (!EnterChildren(r_))
        return path;
    while (!r_.AtEndTag(raw)) {
        const std::u16string_view tag = r_.GetLocalName();
        TShapeAction action;
        if (tag == u"close") {
            action.Kind = TShapeActionKind::Close;
            r_.SkipElement();
        } else if (tag == u"moveTo" || tag == u"lnTo") {
            action.Kind = tag == u"moveTo" ? TShapeActionKind::MoveTo : TShapeActionKind::LineTo;
            TShapePoint p;
            // The failed read has already passed the step's element; skipping here would lose the
            // next step.
            if (!ReadPointChild(geom, p, false, nullptr)) {
                ReportInvalidDrawing(r_, u"A path step has no point; it is dropped.");
                continue;
            }
            action.Points.push_back(p);
        } else if (tag == u"arcTo") {
            action.Kind = TShapeActionKind::ArcTo;
            action.WR = ReadArgumentAttribute(geom, u"wR", false);
            action.HR = ReadArgumentAttribute(geom, u"hR", false);
            action.StartAngle = ReadArgumentAttribute(geom, u"stAng", false);
            action.SwingAngle = ReadArgumentAttribute(geom, u"swAng", false);
            r_.SkipElement();
        } else if (tag == u"cubicBezTo" || tag == u"quadBezTo") {
            action.Kind = tag == u"cubicBezTo" ? TShapeActionKind::CubicBezierTo : TShapeActionKind::QuadBezierTo;
            // Serves only as the required output; the action takes its points from the list,
            // control points and end point in document order.
            TShapePoint first;
            ReadPointChild(geom, first, true, &action.Points);
        } else {
            // Foreign elements must not reach the push below, which would add an action without a
            // kind of its own.
            r_.SkipElement();
            continue;
        }
        path.Actions.push_back(std::move(action));
    }
    return path;
}

// --- Presets -----------------------------------------------------------------------------

TShapePresetTable TShapePresets::ReadDefinitions(TOpenXmlReader& reader)
{
    TShapePresetTable table;
    bool rootSeen = false;
    while (reader.NextTag()) {
        if (reader.IsEndTag())
            continue;
        // The spelling is that of the definitions document itself and is compared exactly;
        // correcting it here would make the load fail.
        if (reader.GetLocalName() != u"presetShapeDefinitons")
            RaiseZuraVezError(ZvErr::InternalError);
        rootSeen = true;
        const std::u16string raw(reader.GetRawTagName());
        // An empty root counts as seen and gives an empty table, not an error.
        if (!EnterChildren(reader))
            break;
        while (!reader.AtEndTag(raw)) {
            // The element's own name is the preset's name. ReadGeometry ends behind the element,
            // which moves this loop on; a repeated name replaces the earlier entry.
            const std::u16string name(reader.GetLocalName());
            table[name] = TXlsxShapeReader(reader).ReadGeometry(name);
        }
        break;
    }
    if (!rootSeen)
        RaiseZuraVezError(ZvErr::InternalError);
    return table;
}

const TShapePresetTable& TShapePresets::ShapeList()
{
    // Built once, thread-safely; a failed build is retried by the next caller.
    static const TShapePresetTable table = [] {
        std::vector<uint8_t> xml(PresetShapesXmlSize);
        uLongf size = static_cast<uLongf>(xml.size());
        // The buffer has the exact unpacked size. zlib fails when the data needs more room, and
        // the size comparison catches data that gives less.
        if (uncompress(xml.data(), &size, PresetShapesXmlZ, static_cast<uLong>(PresetShapesXmlZSize)) != Z_OK ||
            size != xml.size())
            RaiseZuraVezError(ZvErr::InternalError);
        TMemoryStream stream(std::move(xml));
        std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateFromXmlStream(stream, false);
        return ReadDefinitions(*reader);
    }();
    return table;
}

IShapeGeom TShapePresets::Expand(const TShapeGeom& shapeGeometry)
{
    const TShapePresetTable& table = ShapeList();
    auto it = table.find(shapeGeometry.GetName());
    // Custom geometry also ends here: its name is empty, and no element of the definitions can
    // supply such a key.
    if (it == table.end())
        return shapeGeometry.Clone();
    return it->second->ResolveWith(&shapeGeometry.GetAdjustValues());
}

} // namespace zv
