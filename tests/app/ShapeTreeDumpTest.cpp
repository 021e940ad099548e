// The shapetree lines of the corpus workbooks against an independent
// reading (tests/data/shapetree: an OfficeArt record walk over olefile for
// binary workbooks, the drawing, VML and sheet XML for Open XML ones), with
// the differences listed in differences.tsv; and the tree the workbook
// object answers for a group.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "CorpusDump.h"
#include "TestData.h"
#include "app/WorkbookDump.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "drawingmodel/theme/LineStyle.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"

namespace {

using zvtest::SplitFields;

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(zvtest::TestData(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "*" matches anything; "A1:*" a range from A1 (a one-cell anchor's far
// corner comes from the sizes).
bool FieldMatches(const std::string& expected, const std::string& ours)
{
    if (expected == "*")
        return true;
    if (expected.ends_with(":*")) {
        const std::string from = expected.substr(0, expected.size() - 2);
        return ours == from || ours.starts_with(from + ":");
    }
    return expected == ours;
}

constexpr size_t FlagsField = 7;

void ActivateSheet(zv::TXlsFile& xls, std::u16string_view name)
{
    for (int32_t i = 1; i <= xls.GetSheetCount(); ++i) {
        xls.SetActiveSheetIndex(i);
        if (xls.GetActiveSheetName() == name)
            return;
    }
    ADD_FAILURE() << "no sheet " << zv::Utf16ToUtf8(name);
}

TEST(ShapeTreeDump, EqualsTheIndependentReading)
{
    // file, sheet, path -> (expected flags, our flags)
    std::map<std::string, std::pair<std::string, std::string>> differences;
    for (const std::string& line : Lines("shapetree/differences.tsv"))
        if (!line.starts_with("#")) {
            const auto f = SplitFields(line);
            ASSERT_GE(f.size(), 6u) << line;
            ASSERT_EQ(f[3], "flags") << line;
            differences[f[0] + "\t" + f[1] + "\t" + f[2]] = {f[4], f[5]};
        }
    std::map<std::string, std::vector<std::string>> expected;
    std::string file;
    for (const std::string& line : Lines("shapetree/expected.tsv"))
        if (line.starts_with("#file\t"))
            expected[file = line.substr(6)];
        else
            expected[file].push_back(line);
    ASSERT_GE(expected.size(), 10u);
    size_t used = 0;
    for (const auto& [name, lines] : expected) {
        SCOPED_TRACE(name);
        // A name with a folder is a fixture of our own (tests/data/shapetree).
        const std::string folder = name.find('/') != std::string::npos ? "" : name.ends_with(".xls") ? "biff8/" : "xlsx/";
        std::istringstream dump(zvtest::CorpusDump(zvtest::TestData(folder + name)));
        std::vector<std::string> ours;
        for (std::string line; std::getline(dump, line);)
            if (line.starts_with("shapetree\t"))
                ours.push_back(line);
        ASSERT_EQ(ours.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            std::vector<std::string> e = SplitFields(lines[i]);
            const std::vector<std::string> o = SplitFields(ours[i]);
            ASSERT_EQ(e.size(), o.size()) << ours[i];
            if (const auto d = differences.find(name + "\t" + e[1] + "\t" + e[2]); d != differences.end()) {
                EXPECT_EQ(e[FlagsField], d->second.first);
                e[FlagsField] = d->second.second;
                ++used;
            }
            for (size_t k = 0; k < e.size(); ++k)
                EXPECT_TRUE(FieldMatches(e[k], o[k])) << "field " << k << "\n  expected " << lines[i] << "\n  ours     "
                                                      << ours[i];
        }
    }
    EXPECT_EQ(used, differences.size()) << "a listed difference no longer occurs";
}

// Sheet 1 of edr__Test_LotsOfSheets.xlsx: two lines, then "Group 3" over
// A1:AL9 with a freeform and two rectangles.
TEST(ShapeTree, GroupAnswersThroughItsOwnShape)
{
    zv::TXlsFile xls;
    xls.Open(zv::Utf8ToUtf16(zvtest::TestData("xlsx/edr__Test_LotsOfSheets.xlsx")));
    ActivateSheet(xls, u"$E M-(1)");
    ASSERT_EQ(xls.GetObjectCount(), 3);
    const zv::IShapeProperties group = xls.GetObjectShapeProperties(3);
    EXPECT_EQ(group->GetObjectPath(), u"\\3");
    EXPECT_FALSE(group->GetAnchor().IsSet());
    ASSERT_EQ(group->GetChildCount(), 4);
    const zv::TClientAnchor anchor = group->GetEffectiveAnchor();
    ASSERT_TRUE(anchor.IsSet());
    EXPECT_EQ(anchor.Row1, 1);  // 1-based at the workbook object
    EXPECT_EQ(anchor.Col1, 1);
    EXPECT_EQ(anchor.Col2, 38);
    EXPECT_EQ(group->GetEffectiveShapeOptions(), group->GetChild(1)->GetShapeOptions());
    EXPECT_EQ(group->GetChild(3)->GetObjectPath(), u"\\3\\2");
    EXPECT_EQ(group->GetChild(3)->GetPathBelowTop(), u"2");
    EXPECT_EQ(group->GetChild(3)->GetShapeName(), u"Rectangle 5");
    EXPECT_EQ(xls.GetObjectShapePropertiesByShapeId(group->GetShapeId())->GetShapeName(), u"Group 3");
    EXPECT_EQ(xls.GetObjectShapePropertiesByShapeId(999999), nullptr);
    // The tree is the caller's: changing it leaves the next answer alone.
    group->GetChild(1)->GetShapeOptions()->SetString(896, u"changed");
    EXPECT_EQ(xls.GetObjectShapeProperties(3)->GetChild(1)->GetShapeName(), u"Group 3");
    try {
        xls.GetObjectShapeProperties(4);
        ADD_FAILURE() << "no error";
    } catch (const zv::EZuraVezCoreException& e) {
        EXPECT_EQ(e.ErrorCode(), zv::ZvErr::ParameterOutOfRange);
    }
}

// A picture's properties point to its shape tree; a comment box is a
// system object with its text.
TEST(ShapeTree, PicturesAndCommentBoxes)
{
    zv::TXlsFile xls;
    xls.Open(zv::Utf8ToUtf16(zvtest::TestData("biff8/poi__15228.xls")));
    ActivateSheet(xls, u"LinearLag");
    const zv::TImageProperties picture = xls.GetImageProperties(1);
    ASSERT_NE(picture.ShapeProperties, nullptr);
    EXPECT_EQ(picture.ShapeProperties->GetShapeType(), 75);
    EXPECT_EQ(picture.ShapeProperties->GetObjectType(), 8);
    EXPECT_EQ(picture.ShapeProperties->GetShapeIdText(), u"|15361");

    xls.Open(zv::Utf8ToUtf16(zvtest::TestData("biff8/poi__47847.xls")));
    ActivateSheet(xls, u"Input_File");
    bool found = false;
    for (int32_t i = 1; i <= xls.GetObjectCount(); ++i) {
        const zv::IShapeProperties shape = xls.GetObjectShapeProperties(i);
        if (shape->GetObjectType() != 25)
            continue;
        found = true;
        EXPECT_TRUE(shape->GetIsSystemObject());
        EXPECT_FALSE(shape->GetText().IsEmpty());
    }
    EXPECT_TRUE(found);
}

// shapetree/connectors.xlsx (make_connectors.py): two boxes joined by an
// elbow connector, a callout with adjust values, a picture without bytes and a
// turned, mirrored shape.
TEST(ShapeTree, OpenXmlShapesKeepGeometryLinksAndConnectors)
{
    zv::TXlsFile xls;
    xls.Open(zv::Utf8ToUtf16(zvtest::TestData("shapetree/connectors.xlsx")));
    ASSERT_EQ(xls.GetObjectCount(), 6);
    const zv::IShapeProperties boxA = xls.GetObjectShapeProperties(1, true);
    EXPECT_EQ(boxA->GetShapeType(), 2);  // roundRect
    ASSERT_TRUE(boxA->GetShapeGeom());
    EXPECT_EQ(boxA->GetShapeGeom()->GetName(), u"roundRect");
    EXPECT_TRUE(boxA->GetGeometryXml().starts_with(u"<a:shapeGeom "));
    EXPECT_EQ(boxA->GetShapeOptions()->GetInt(327, 0), 6480);  // 30000 of 100000
    EXPECT_EQ(boxA->GetShapeOptions()->GetHyperlink(898, {}).Target, u"https://example.com/start");
    EXPECT_EQ(boxA->GetHoverHyperlink().Target, u"https://example.com/hover");
    EXPECT_EQ(boxA->GetMacro(), u"[0]!Module1.Run");
    EXPECT_FALSE(boxA->GetRotateTextWithShape());  // upright="1"
    // The text takes the theme's minor font through the style's font reference.
    ASSERT_TRUE(boxA->GetShapeFont());
    EXPECT_EQ(boxA->GetShapeFont()->FontIndex, 1);
    const zv::TDrawingTextContext context = xls.GetDrawingTextContext();
    const zv::TRichString text = boxA->GetTextAsRichString(context);
    EXPECT_EQ(text.Value(), u"Start");
    ASSERT_NE(context.Fonts, nullptr);
    ASSERT_GE(text.RunCount(), 1);
    EXPECT_EQ(text.GetRun(0).Font.Name, context.Fonts->GetMinorFont().Latin.Typeface);
    // Without asking, no geometry.
    EXPECT_FALSE(xls.GetObjectShapeProperties(1)->GetShapeGeom());
    EXPECT_TRUE(xls.GetObjectShapeProperties(1)->GetGeometryXml().empty());

    const zv::IShapeProperties boxB = xls.GetObjectShapeProperties(2, true);
    ASSERT_TRUE(boxB->GetShapeGeom());
    EXPECT_TRUE(boxB->GetShapeGeom()->GetName().empty());
    EXPECT_EQ(boxB->GetShapeGeom()->GetPaths().size(), 1u);
    EXPECT_TRUE(boxB->GetRotateTextWithShape());

    const zv::IShapeProperties connector = xls.GetObjectShapeProperties(3, true);
    EXPECT_TRUE(connector->GetIsConnector());
    EXPECT_EQ(connector->GetStartConnection().ShapeId(), boxA->GetShapeId());
    EXPECT_EQ(connector->GetStartConnection().SiteIndex(), 3);
    EXPECT_EQ(connector->GetEndConnection().ShapeId(), boxB->GetShapeId());
    EXPECT_EQ(connector->GetEndConnection().SiteIndex(), 1);
    EXPECT_TRUE(connector->GetMacro().empty());

    const zv::IShapeProperties callout = xls.GetObjectShapeProperties(4);
    EXPECT_EQ(callout->GetShapeOptions()->GetInt(327, 0), -4500);
    EXPECT_EQ(callout->GetShapeOptions()->GetInt(328, 0), 13500);
    EXPECT_EQ(callout->GetShapeOptions()->GetHyperlink(898, {}).Target, u"#Sheet1!A1");

    // r:embed="NULL": a picture object that holds no picture.
    const zv::IShapeProperties picture = xls.GetObjectShapeProperties(5);
    EXPECT_EQ(picture->GetObjectType(), 8);
    EXPECT_EQ(picture->GetShapeType(), 75);
}

// A shape added in memory shows its fill and line in shapefill, and its
// effects and title in shapetree's settings, as a loaded shape does.
TEST(ShapeTree, AnAddedShapeShowsItsLooksInTheDump)
{
    zv::TXlsFile xls;
    xls.NewFile(1);
    zv::TObjectProperties p;
    p.Anchor = zv::TClientAnchor::Create(zv::TZvAnchorType::MoveAndResize, 2, 0, 2, 0, 6, 0, 5, 0);
    p.ShapeName = u"Styled";
    p.Fill = zv::NewShapeFill(true, zv::NewSolidFill(zv::TDrawingColor::FromRgb(0x10, 0x20, 0x30)));
    p.Line = zv::NewShapeLine(
        true, zv::NewLineStyleWithWidth(zv::NewSolidFill(zv::TDrawingColor::FromRgb(0x40, 0x50, 0x60)), 25400));
    p.Title = u"Heading";
    p.EffectXml = zv::TEffectProperties::Create(u"<a:effectLst/>");
    p.Effects = zv::NewShapeEffects(2, zv::TDrawingColor::FromRgb(1, 2, 3));
    zv::AddAutoShape(xls, p, 1);
    std::istringstream dump(vf::DumpWorkbook(xls, {}));
    std::vector<std::string> fills, trees;
    for (std::string line; std::getline(dump, line);) {
        if (line.starts_with("shapefill\t"))
            fills.push_back(line);
        if (line.starts_with("shapetree\t"))
            trees.push_back(line);
    }
    ASSERT_EQ(fills.size(), 1u);
    const std::vector<std::string> fill = SplitFields(fills[0]);
    ASSERT_GE(fill.size(), 9u);
    EXPECT_EQ(fill[3], "Styled");
    EXPECT_EQ(fill[4], "solid");
    EXPECT_EQ(fill[5], "FF102030");
    EXPECT_EQ(fill[7], "FF405060");
    EXPECT_EQ(fill[8], "25400");
    ASSERT_EQ(trees.size(), 1u);
    EXPECT_EQ(SplitFields(trees[0]).back(), "effectlst effectref=3 title=Heading");
}

// Excel keeps each shape of edr__Test_git_issue321.xls also as DrawingML in
// a small package (the shapeXml part of the shape's Open XML record): the
// geometry and the upright text come from it.
TEST(ShapeTree, BinaryShapesReadTheirDrawingMLPackage)
{
    zv::TXlsFile xls;
    xls.Open(zv::Utf8ToUtf16(zvtest::TestData("biff8/edr__Test_git_issue321.xls")));
    int32_t found = 0;
    for (int32_t sheet = 1; sheet <= xls.GetSheetCount(); ++sheet) {
        xls.SetActiveSheetIndex(sheet);
        for (int32_t i = 1; i <= xls.GetObjectCount(); ++i) {
            const zv::IShapeProperties shape = xls.GetObjectShapeProperties(i, true);
            if (shape->GetShapeName() != u"Text Box 7")
                continue;
            ++found;
            EXPECT_TRUE(shape->GetGeometryXml().starts_with(u"<a:shapeGeom "));
            EXPECT_NE(shape->GetGeometryXml().find(u"<a:prstGeom "), std::u16string::npos);
            ASSERT_TRUE(shape->GetShapeGeom());
            EXPECT_EQ(shape->GetShapeGeom()->GetName(), u"rect");
            EXPECT_FALSE(shape->GetRotateTextWithShape());  // upright="1"
        }
    }
    EXPECT_GE(found, 1);
}

} // namespace
