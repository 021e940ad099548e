// The geometry reader and the compiled-in preset shapes.
#include <gtest/gtest.h>

#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/geometry/PresetShapeNames.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxShapeProperties.h"
#include "openxml/XlsxShapeReader.h"
#include "platform/Stream.h"
#include "platform/Utf.h"

using namespace zv;

namespace {

// The shape's bounds for the evaluations: w = 100 and h = 50, so the shorter side is 50 and half
// the height 25.
const TDrawingRelativeRect k100x50 = TDrawingRelativeRect::Create(0, 0, 100, 50);

// Counts the error reports raised during its lifetime. The handler holds the object's address, so
// the object must stay where it is. The destructor clears the handler and does not bring back an
// earlier one, so two of these must not overlap.
struct TReportCount {
    int Count = 0;
    TReportCount() { ZuraVezTrace::SetOnError([this](const TZuraVezErrorInfo&) { ++Count; }); }
    ~TReportCount() { ZuraVezTrace::SetOnError({}); }
};

IShapeGeom ReadCustom(const std::string& children)
{
    const std::string xml =
        "<a:custGeom xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">" + children + "</a:custGeom>";
    TMemoryStream stream(std::vector<uint8_t>(xml.begin(), xml.end()));
    auto reader = TOpenXmlReader::CreateFromXmlStream(stream, false);
    // ReadGeometry expects the reader to stand on the geometry element already.
    EXPECT_TRUE(reader->NextTag());
    return TXlsxShapeReader(*reader).ReadGeometry(u"");
}

double Guide(const TShapeGeom& geom, std::u16string_view name, uint64_t pass, const TDrawingRelativeRect& rect = k100x50)
{
    IShapeGuide g = geom.FindGuide(name, false);
    EXPECT_TRUE(g) << std::string(name.begin(), name.end());
    // A missing guide fails the check above and yields -1, so the test goes on without using a
    // null pointer.
    return g ? g->Evaluate(rect, pass) : -1;
}

} // namespace

TEST(PresetShapes, AllPresetsLoadOnceAndAreShared)
{
    const TShapePresetTable& table = TShapePresets::ShapeList();
    EXPECT_EQ(table.size(), 187u);
    // The same address twice shows that the table is built once. The geometries in it are shared
    // too, so changing one would change it for every user.
    EXPECT_EQ(&table, &TShapePresets::ShapeList());
    EXPECT_EQ(table.at(u"rect").get(), TShapePresets::ShapeList().at(u"rect").get());
    for (const auto& [name, geom] : table) {
        EXPECT_EQ(geom->GetName(), name);
        EXPECT_FALSE(geom->GetPaths().empty()) << std::string(name.begin(), name.end());
        // No preset formula is left undefined.
        for (int32_t i = 0; i < geom->GetGuides().Count(); ++i)
            EXPECT_FALSE(dynamic_cast<const TShapeUndefFormula*>(geom->GetGuides().Item(i)->GetFormula()));
    }
}

TEST(PresetShapes, RoundRectAndRightArrowGuidesFor100x50)
{
    // The values of the standard's formulas worked by hand for w = 100, h = 50.
    const IShapeGeom roundRect = TShapePresets::ShapeList().at(u"roundRect");
    uint64_t pass = NewShapeEvaluationPass();
    // The adjust value 16667 applies to the shorter side: x1 = 50 * 16667 / 100000 = 8.3335, x2 =
    // 100 - x1 and y2 = 50 - x1. The text inset is il = x1 * 29289 / 100000 = 2.4408, and ir and
    // ib are the width and height less il.
    const struct {
        const char16_t* Name;
        double Value;
    } roundRectCases[] = {
        {u"a", 16667},          {u"x1", 8.3335},       {u"x2", 91.6665},    {u"y2", 41.6665},
        {u"il", 2.44079881500}, {u"ir", 97.559201185}, {u"ib", 47.559201185},
    };
    for (const auto& c : roundRectCases)
        EXPECT_NEAR(Guide(*roundRect, c.Name, pass), c.Value, 1e-6);
    ASSERT_EQ(roundRect->GetAdjustHandles().size(), 1u);
    EXPECT_EQ(roundRect->GetConnectionSites().size(), 4u);

    const IShapeGeom arrow = TShapePresets::ShapeList().at(u"rightArrow");
    pass = NewShapeEvaluationPass();
    // maxAdj2 = 100000 * 100 / 50 = 200000, so both adjusts stay at 50000. The head is dx1 = 50 *
    // 50000 / 100000 = 25 long, which puts x1 at 75. The shaft reaches dy1 = 50 * 50000 / 200000 =
    // 12.5 either side of the middle, 25. At that height the head's slope adds dx2 = 12.5 * 25 /
    // 25 = 12.5, so x2 = 87.5.
    const struct {
        const char16_t* Name;
        double Value;
    } arrowCases[] = {
        {u"maxAdj2", 200000}, {u"a1", 50000}, {u"a2", 50000}, {u"dx1", 25},   {u"x1", 75},
        {u"dy1", 12.5},       {u"y1", 12.5},  {u"y2", 37.5},  {u"dx2", 12.5}, {u"x2", 87.5},
    };
    for (const auto& c : arrowCases)
        EXPECT_NEAR(Guide(*arrow, c.Name, pass), c.Value, 1e-9);
}

TEST(PresetShapes, ExpandTakesTheShapesAdjustValues)
{
    TShapeGeom shape(u"roundRect");
    shape.GetAdjustValues().Add(std::make_shared<TShapeGuide>(u"adj", std::make_unique<TShapeVal>(50000)));
    const IShapeGeom expanded = TShapePresets::Expand(shape);
    const uint64_t pass = NewShapeEvaluationPass();
    // The shape's 50000 takes the place of the preset's 16667: 50 * 50000 / 100000 = 25. The next
    // check shows that the shared preset still has its own value, so Expand must work on a copy.
    EXPECT_NEAR(Guide(*expanded, u"x1", pass), 25, 1e-9);
    EXPECT_NEAR(Guide(*TShapePresets::ShapeList().at(u"roundRect"), u"x1", pass), 8.3335, 1e-9);
    TShapeGeom unknown(u"noSuchShape");
    // A name outside the table is no error; the result simply keeps the name.
    EXPECT_EQ(TShapePresets::Expand(unknown)->GetName(), u"noSuchShape");
}

TEST(GeometryReader, GuidesArgumentsAndPaths)
{
    const IShapeGeom g = ReadCustom(
        "<a:avLst><a:gd name=\"adj1\" fmla=\"val 20000\"/></a:avLst>"
        "<a:gdLst><a:gd name=\"k\" fmla=\"val 50000\"/><a:gd name=\"x\" fmla=\"*/  w adj1 100000\"/>"
        "<a:gd name=\"c\" fmla=\"val adj1\"/><a:gd name=\"q\" fmla=\"frob 1 2\"/></a:gdLst>"
        "<a:rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/>"
        "<a:pathLst><a:path w=\"100\" h=\"50\" fill=\"darken\" stroke=\"0\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
        "<a:lnTo><a:pt x=\"x\" y=\"hd2\"/></a:lnTo><a:arcTo wR=\"10\" hR=\"10\" stAng=\"cd4\" swAng=\"-5400000\"/>"
        "<a:cubicBezTo><a:pt x=\"1\" y=\"1\"/><a:pt x=\"2\" y=\"2\"/><a:pt x=\"3\" y=\"3\"/></a:cubicBezTo>"
        "<a:close/></a:path><a:path/></a:pathLst>");
    const uint64_t pass = NewShapeEvaluationPass();
    // The formula of x has two blanks after its operator and must still split into three
    // arguments: 100 * 20000 / 100000 = 20. Guide c shows that val accepts the name of another
    // guide as well as a number.
    EXPECT_EQ(Guide(*g, u"k", pass), 50000);
    EXPECT_EQ(Guide(*g, u"x", pass), 20);  // w resolves to the built-in width, adj1 to the adjust value
    EXPECT_EQ(Guide(*g, u"c", pass), 20000);
    // An unknown operator does not lose the guide: its formula text is kept word for word, and it
    // evaluates to 0.
    EXPECT_EQ(g->FindGuide(u"q", false)->GetFormula()->ArgumentsText(), u"frob 1 2");
    EXPECT_EQ(Guide(*g, u"q", pass), 0);
    ASSERT_TRUE(g->GetTextRect());
    ASSERT_EQ(g->GetPaths().size(), 2u);
    const TShapePath& p = g->GetPaths()[0];
    EXPECT_EQ(p.Width, 100);
    EXPECT_EQ(p.Fill, TShapePathFill::Darken);
    EXPECT_FALSE(p.Stroke);
    // The path does not mention extrusion, so this is the default, while stroke was switched off
    // by its 0.
    EXPECT_TRUE(p.ExtrusionOk);
    ASSERT_EQ(p.Actions.size(), 5u);
    EXPECT_EQ(p.Actions[2].Kind, TShapeActionKind::ArcTo);
    // cd4 is a built-in guide for a quarter circle, 90 * 60000 = 5400000 in file units.
    EXPECT_EQ(p.Actions[2].StartAngle->Evaluate(k100x50, pass), 5400000);
    EXPECT_EQ(p.Actions[3].Points.size(), 3u);
    // A path without any actions is still kept as an entry, while an empty path list gives no
    // paths.
    EXPECT_TRUE(g->GetPaths()[1].Actions.empty());
    EXPECT_TRUE(ReadCustom("<a:pathLst/>")->GetPaths().empty());
}

TEST(GeometryReader, MalformedGeometryIsRecoverable)
{
    TReportCount reports;
    // Each guide is broken in its own way: an unknown name, too few arguments, no formula, a
    // number too large, a division by zero and the root of a negative number. All of them stay
    // findable and evaluate to 0.
    const IShapeGeom g = ReadCustom(
        "<a:gdLst><a:gd name=\"a\" fmla=\"*/ w nope 3\"/><a:gd name=\"b\" fmla=\"+- 1\"/><a:gd name=\"c\"/>"
        "<a:gd name=\"d\" fmla=\"val 99999999999999999999\"/><a:gd name=\"e\" fmla=\"*/ 1 1 0\"/>"
        "<a:gd name=\"f\" fmla=\"sqrt -4\"/></a:gdLst>"
        "<a:ahLst><a:ahXY gdRefX=\"zz\"/></a:ahLst><a:cxnLst><a:cxn ang=\"0\"/></a:cxnLst>"
        "<a:rect l=\"oops\"/>"
        "<a:pathLst><a:path w=\"x\"><a:moveTo/><a:lnTo><a:pt x=\"bad\" y=\"1\"/></a:lnTo></a:path></a:pathLst>");
    const uint64_t pass = NewShapeEvaluationPass();
    for (const char16_t* name : {u"a", u"b", u"c", u"d", u"e", u"f"})
        EXPECT_EQ(Guide(*g, name, pass), 0);
    // A handle and a connection site without a position are dropped, unlike the guides.
    EXPECT_TRUE(g->GetAdjustHandles().empty());
    EXPECT_TRUE(g->GetConnectionSites().empty());
    ASSERT_EQ(g->GetPaths().size(), 1u);
    // The moveTo without a point is dropped. The lnTo has its point, so it stays, with the
    // unreadable x counted as 0. The bad width does not cost the path itself.
    ASSERT_EQ(g->GetPaths()[0].Actions.size(), 1u);
    EXPECT_EQ(g->GetPaths()[0].Actions[0].Points[0].X->Evaluate(k100x50, pass), 0);
    // A lower bound, so that an additional report for the same input does not fail the test.
    EXPECT_GE(reports.Count, 9);
}

TEST(PresetShapes, NamesAndShapeTypes)
{
    // One more type than there are preset names, because rightArrow stands under both 13 and 1021.
    // The way back from the name can give just one of them, and that is 1021.
    EXPECT_EQ(ShapeTypeToPresetName().size(), 188u);
    EXPECT_EQ(FindShapeTypeOfPreset(u"rect"), 1);
    EXPECT_EQ(ShapeTypeToPresetName().at(1), u"rect");
    EXPECT_EQ(FindShapeTypeOfPreset(u"rightArrow"), 1021);
    EXPECT_EQ(ShapeTypeToPresetName().at(13), u"rightArrow");
    EXPECT_EQ(ShapeTypeToPresetName().at(1021), u"rightArrow");
    EXPECT_EQ(FindShapeTypeOfPreset(u"chartPlus"), 1045);
    // Names are compared with their letter case, and -1 means not found.
    EXPECT_EQ(FindShapeTypeOfPreset(u"RoundRect"), -1);
    // Every preset definition has a shape type and every named type a definition.
    EXPECT_EQ(PresetNameToShapeType().size(), TShapePresets::ShapeList().size());
    for (const auto& [name, geom] : TShapePresets::ShapeList())
        EXPECT_GE(FindShapeTypeOfPreset(name), 1) << std::string(name.begin(), name.end());
}

TEST(ShapePropertiesReader, PresetGeometryFillLineAndStyle)
{
    const std::string ns = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
    const std::string xml =
        "<r " + ns + "><xdr:spPr xmlns:xdr=\"x\" bwMode=\"auto\"><a:xfrm rot=\"5400000\" flipH=\"1\">"
        "<a:off x=\"10\" y=\"20\"/><a:ext cx=\"300\" cy=\"bad\"/></a:xfrm>"
        "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 50000\"/></a:avLst></a:prstGeom>"
        "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill><a:ln w=\"12700\"><a:noFill/></a:ln>"
        "<a:scene3d/></xdr:spPr>"
        "<xdr:style xmlns:xdr=\"x\"><a:lnRef idx=\"2\"><a:schemeClr val=\"accent1\"/></a:lnRef>"
        "<a:fillRef idx=\"1001\"><a:schemeClr val=\"accent2\"/></a:fillRef><a:effectRef idx=\"0\"/>"
        "<a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></xdr:style></r>";
    TMemoryStream stream(std::vector<uint8_t>(xml.begin(), xml.end()));
    auto reader = TOpenXmlReader::CreateFromXmlStream(stream, false);
    // Two steps, to r and then to spPr, the element ReadShapeProperties has to start on.
    ASSERT_TRUE(reader->NextTag());
    ASSERT_TRUE(reader->NextTag());
    TReportCount reports;
    const TXlsxShapeProperties props = ReadShapeProperties(*reader);
    EXPECT_EQ(props.BwMode, u"auto");
    EXPECT_EQ(props.Rotation, 90);
    EXPECT_TRUE(props.FlipH);
    EXPECT_EQ(props.Offset.Y.Value(), 20);
    EXPECT_EQ(props.Extents.X.Value(), 300);
    // The unreadable cy becomes 0 and accounts for the single report; the good cx beside it is
    // kept.
    EXPECT_EQ(props.Extents.Y.Value(), 0);
    EXPECT_EQ(reports.Count, 1);
    ASSERT_TRUE(props.Geometry);
    // The geometry comes back already expanded: x1 is a guide of the preset and not of the file,
    // and it uses the file's adjust value, 50 * 50000 / 100000 = 25.
    EXPECT_NEAR(props.Geometry->FindGuide(u"x1", false)->Evaluate(k100x50, NewShapeEvaluationPass()), 25, 1e-9);
    EXPECT_EQ(props.Fill->GetFillType(), TFillStyleType::Solid);
    EXPECT_EQ(props.Line->Width.GetValue(), 12700);
    // The scene3d element has no field of its own here and is kept aside instead of being lost.
    EXPECT_EQ(props.Kept.size(), 1u);

    // No NextTag in between: reading the properties leaves the reader on the next sibling, which
    // is the style element.
    const TXlsxShapeStyle style = ReadShapeStyle(*reader);
    EXPECT_EQ(style.Line.Index, 2);
    EXPECT_EQ(style.Line.Color, TDrawingColor::FromTheme(4));
    // Fill indexes above 1000 point into the theme's background fills: 1001 becomes index 1 with
    // the background flag set.
    EXPECT_TRUE(style.Fill.IsBackground);
    EXPECT_EQ(style.Fill.Index, 1);
    // Index 0 still counts as a reference that is present, which differs from a style without the
    // element.
    EXPECT_TRUE(style.Effect.Present);
    ASSERT_TRUE(style.Font);
    EXPECT_EQ(style.Font->FontIndex, 1);
    EXPECT_EQ(style.Font->Color, TDrawingColor::FromTheme(0));
}

namespace {

// Takes the fragment through ShapeGeomXml, which gives it the form ReadShapeGeomXml accepts, so
// each caller tests the pair together.
IShapeGeom PresetWithAdjusts(const std::string& preset, const std::string& guides)
{
    const std::u16string xml = ShapeGeomXml(Utf8ToUtf16(
        "<a:prstGeom xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" prst=\"" + preset +
        "\"><a:avLst>" + guides + "</a:avLst></a:prstGeom>"));
    return ReadShapeGeomXml(xml);
}

} // namespace

// Adjust values in 1/100000 become OPT values in 1/21600 of the whole.
TEST(ShapeReader, AdjustValuesBecomeShapeOptions)
{
    struct TCase {
        std::string Guides;
        int32_t ShapeType;
        // Option id and value; a negative value is stored as the unsigned number with the same 32
        // bits.
        std::vector<std::pair<uint16_t, uint32_t>> Options;
    };
    // The value is the adjust * 21600 / 100000, rounded: 50000 gives 10800, and -20833 gives
    // -4499.9, so -4500. Ids count up from 327, which makes adj2 328 and adj10 336, and a plain
    // adj counts as the first. For type 2 the 150000 is cut to 21600, while for type 13 adj2 goes
    // through as 32400.
    const TCase cases[] = {
        {"<a:gd name=\"adj\" fmla=\"val 50000\"/>", 2, {{327, 10800}}},
        {"<a:gd name=\"adj1\" fmla=\"val 150000\"/>", 2, {{327, 21600}}},  // limited to the whole
        {"<a:gd name=\"adj2\" fmla=\"val 150000\"/>", 13, {{328, 32400}}},  // an arrow's head may pass it
        {"<a:gd name=\"adj1\" fmla=\"val -20833\"/><a:gd name=\"adj2\" fmla=\"val 62500\"/>", 61,
         {{327, static_cast<uint32_t>(-4500)}, {328, 13500}}},
        {"<a:gd name=\"adj10\" fmla=\"val 1000\"/>", 1, {{336, 216}}},
        // Not an adjust value, an adjust beyond ten, or no constant: no option.
        {"<a:gd name=\"adj11\" fmla=\"val 1000\"/><a:gd name=\"other\" fmla=\"val 5\"/>"
         "<a:gd name=\"adj3\" fmla=\"*/ w 1 2\"/>", 1, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Guides);
        // The preset is rect in every case; the type passed to AdjustOptions is what selects the
        // limits.
        const IShapeGeom geometry = PresetWithAdjusts("rect", c.Guides);
        EXPECT_EQ(AdjustOptions(*geometry, c.ShapeType), c.Options);
    }
}

TEST(ShapeReader, ShapeGeomXmlReadsBackAndRefusesOtherRoots)
{
    const IShapeGeom callout =
        PresetWithAdjusts("wedgeRectCallout", "<a:gd name=\"adj1\" fmla=\"val -20833\"/>");
    EXPECT_EQ(callout->GetName(), u"wedgeRectCallout");
    // The list holds just the value that was given; the callout's other defaults come in with
    // Expand.
    ASSERT_EQ(callout->GetAdjustValues().Count(), 1);
    EXPECT_EQ(callout->GetAdjustValues().Item(0)->GetName(), u"adj1");
    // The preset expands with the shape's own value in place of its default.
    const IShapeGeom expanded = TShapePresets::Expand(*callout);
    EXPECT_NEAR(expanded->FindGuide(u"adj1", false)->Evaluate(k100x50, NewShapeEvaluationPass()), -20833, 1e-9);

    const IShapeGeom custom = ReadShapeGeomXml(ShapeGeomXml(
        u"<a:custGeom xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:pathLst>"
        u"<a:path w=\"10\" h=\"10\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"10\" y=\"10\"/>"
        u"</a:lnTo></a:path></a:pathLst></a:custGeom>"));
    // An empty name is what tells a custom geometry from a preset.
    EXPECT_TRUE(custom->GetName().empty());
    EXPECT_EQ(custom->GetPaths().size(), 1u);

    // Gives -1 when the text is accepted. Exceptions of another type are not caught and fail the
    // test.
    const auto code = [](const std::u16string& xml) {
        try {
            ReadShapeGeomXml(xml);
        } catch (const EZuraVezCoreException& e) {
            return static_cast<int32_t>(e.ErrorCode());
        }
        return -1;
    };
    // A wrong root element gives 196. A shapeGeom root without a geometry inside gives 197,
    // whether it holds some other element or nothing.
    EXPECT_EQ(code(u"<geometry/>"), 196);
    EXPECT_EQ(code(u"<a:shapeGeom xmlns:a=\"x\"><a:ln/></a:shapeGeom>"), 197);
    EXPECT_EQ(code(u"<a:shapeGeom xmlns:a=\"x\"/>"), 197);
}
