// Form controls and shapes created through the workbook object, on sheets
// with and without a drawing, and read back through the queries every
// object answers (count, name, anchor, kind, links, states); their texts,
// copies with copied ranges, and the rendering operations this engine
// cannot run.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "workbook/EditTestSupport.h"
#include "TestData.h"
#include "containers/PackagePartsAndRelationships.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormat.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingImages.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/SheetDrawingBuilder.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "drawingmodel/shapes/Blip.h"
#include "drawingmodel/theme/LineStyle.h"
#include "model/FormulaHolderChanges.h"
#include "model/Sheet.h"
#include "openxml/PackageFixture.h"
#include "openxml/XlsxSheetObjects.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "drawingmodel/shapes/ShapeProperties.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsShapeFills.h"
#include "workbook/XlsFormControls.h"

namespace zv {
namespace {

using zv::test::At;
using zv::test::Cell;
using zv::test::Png;

TCellAddressRange Range(int32_t row1, int32_t col1, int32_t row2, int32_t col2)
{
    return TCellAddressRange::Create(Cell(row1, col1), Cell(row2, col2));
}

using TAdd = std::function<int32_t(TXlsFile&, const TClientAnchor&)>;

struct TKindCase {
    const char* Kind;
    TAdd Add;
};

const TSpinProperties kSpin{7, 1, 20, 2, 5, 0, true};

std::vector<TKindCase> Kinds()
{
    return {
        {"checkbox", [](TXlsFile& x, const TClientAnchor& a) { return AddCheckbox(x, a, u"Tick", 1, {}, u"C1"); }},
        {"optionbutton", [](TXlsFile& x, const TClientAnchor& a) { return AddRadioButton(x, a, u"Pick", u"C1"); }},
        {"groupbox", [](TXlsFile& x, const TClientAnchor& a) { return AddGroupBox(x, a, u"Box", u"C1"); }},
        {"label", [](TXlsFile& x, const TClientAnchor& a) { return AddLabel(x, a, u"Caption", u"C1"); }},
        {"dropdown",
         [](TXlsFile& x, const TClientAnchor& a) { return AddComboBox(x, a, u"C1", {}, Range(1, 8, 4, 8), 2); }},
        {"listbox",
         [](TXlsFile& x, const TClientAnchor& a) { return AddListBox(x, a, u"C1", {}, Range(1, 8, 4, 8), 1, 3); }},
        {"button", [](TXlsFile& x, const TClientAnchor& a) { return AddButton(x, a, u"Run", u"C1", {}); }},
        {"spinner", [](TXlsFile& x, const TClientAnchor& a) { return AddSpinner(x, a, u"C1", {}, kSpin); }},
        {"scrollbar", [](TXlsFile& x, const TClientAnchor& a) { return AddScrollBar(x, a, u"C1", {}, kSpin); }},
    };
}

// Sheets: a new workbook's (no drawing), an Open XML sheet with controls,
// a binary sheet with a drawing.
std::vector<std::pair<std::string, std::function<void(TXlsFile&)>>> Workbooks()
{
    return {
        {"new", [](TXlsFile& x) { x.NewFile(1); }},
        {"controls.xlsx", [](TXlsFile& x) { x.Open(Utf8ToUtf16(zvtest::TestData("controls/controls.xlsx"))); }},
        {"checkbox.xls", [](TXlsFile& x) { x.Open(Utf8ToUtf16(zvtest::TestData("controls/checkbox.xls"))); }},
    };
}

TEST(ControlCreation, EveryKindAnswersTheQueriesOnSheetsWithAndWithoutDrawing)
{
    for (const auto& [file, open] : Workbooks()) {
        for (const TKindCase& k : Kinds()) {
            SCOPED_TRACE(file + " " + k.Kind);
            TXlsFile xls;
            open(xls);
            const int32_t before = xls.GetObjectCount();
            const int32_t index = k.Add(xls, At(3, 2, 5, 4));
            EXPECT_EQ(index, before + 1);
            EXPECT_EQ(xls.GetObjectCount(), before + 1);
            EXPECT_EQ(GetObjectCount(xls), before + 1);
            EXPECT_EQ(xls.GetObjectName(index), u"C1");
            const TClientAnchor anchor = xls.GetObjectAnchor(index);
            EXPECT_EQ(anchor.Row1, 3);
            EXPECT_EQ(anchor.Col1, 2);
            EXPECT_EQ(anchor.Row2, 5);
            EXPECT_EQ(anchor.Col2, 4);
            const TSheetControl c = GetSheetControl(xls, index);
            EXPECT_EQ(Utf16ToUtf8(c.KindName()), k.Kind);
            EXPECT_EQ(c.Name, u"C1");
            EXPECT_GT(xls.GetObjectShapeId(index), 1024);
            EXPECT_EQ(xls.FindObjectByShapeId(xls.GetObjectShapeId(index)), index);
            // Every object keeps its own object id.
            for (const TSheetControl& other : GetSheetControls(xls)) {
                if (other.ObjectIndex != index && other.ObjId != 0) {
                    EXPECT_NE(other.ObjId, c.ObjId);
                }
            }
            const TObjectPropertiesNode node = GetObjectProperties(xls, index);
            EXPECT_EQ(node.ShapeType, 201);
            EXPECT_EQ(node.ObjType, c.ObjType);
        }
    }
}

TEST(ControlCreation, StoredStatesLinksAndTexts)
{
    TXlsFile xls;
    xls.NewFile(1);
    const int32_t box = AddCheckbox(xls, At(1, 2, 2, 3), u"Tick", 1, {}, u"Box");
    EXPECT_EQ(GetCheckboxState(xls, box), 1);
    EXPECT_EQ(GetObjectProperties(xls, box).Text, u"Tick");
    // Linked: the cell takes the state and then decides it.
    const int32_t linked = AddCheckbox(xls, At(3, 2, 4, 3), u"Tick", 2, Cell(1, 1), u"Linked");
    EXPECT_TRUE(xls.GetCellValue(1, 1).IsError());
    EXPECT_EQ(GetCheckboxState(xls, linked), 2);
    EXPECT_EQ(GetObjectLinkedCell(xls, linked).Row(), 1);
    xls.SetCellValue(1, 1, TCellValue::FromBoolean(true), -1);
    EXPECT_EQ(GetCheckboxState(xls, linked), 1);

    const int32_t list = AddListBox(xls, At(5, 2, 9, 3), u"List", Cell(2, 1), Range(1, 8, 4, 8), 1, 3);
    EXPECT_EQ(GetListBoxSelection(xls, list), 3);
    EXPECT_EQ(xls.GetCellValue(2, 1).AsNumber(), 3);
    const TSheetControl l = GetSheetControl(xls, list);
    EXPECT_EQ(l.InputRange, u"$H$1:$H$4");
    EXPECT_EQ(l.LinkedCell, u"$A$2");
    EXPECT_EQ(l.Data.SelectionType, 1);
    SetListBoxSelection(xls, list, 1);
    EXPECT_EQ(xls.GetCellValue(2, 1).AsNumber(), 1);

    const int32_t combo = AddComboBox(xls, At(10, 2, 11, 3), u"Combo", {}, Range(1, 8, 4, 8), 2);
    EXPECT_EQ(GetComboBoxSelection(xls, combo), 2);
    SetComboBoxSelection(xls, combo, 4);
    EXPECT_EQ(GetComboBoxSelection(xls, combo), 4);

    const int32_t spin = AddSpinner(xls, At(12, 2, 13, 3), u"Spin", Cell(3, 1), kSpin);
    EXPECT_EQ(GetObjectSpinProperties(xls, spin).Max, 20);
    EXPECT_EQ(GetObjectSpinProperties(xls, spin).Increment, 2);
    xls.SetCellValue(3, 1, TCellValue::FromNumber(9), -1);
    EXPECT_EQ(GetObjectSpinProperties(xls, spin).Value, 9);
    // A spinner is 3-D, a check box flat, as the spreadsheet makes them.
    EXPECT_TRUE(GetSheetControl(xls, spin).Data.ThreeD);
    EXPECT_FALSE(GetSheetControl(xls, box).Data.ThreeD);
    // The first shape of the new drawing has its second shape id.
    EXPECT_EQ(xls.GetObjectShapeId(1), 1025);
    EXPECT_EQ(xls.GetObjectShapeId(spin), 1025 + spin - 1);
}

TEST(ControlCreation, ALinkedCellHoldingTextIsReadAsANumber)
{
    TXlsFile xls;
    xls.NewFile(1);
    const int32_t combo = AddComboBox(xls, At(1, 2, 2, 3), u"Combo", Cell(1, 1), Range(1, 8, 4, 8), 1);
    const int32_t list = AddListBox(xls, At(3, 2, 6, 3), u"List", Cell(2, 1), Range(1, 8, 4, 8), 0, 1);
    const int32_t spin = AddSpinner(xls, At(7, 2, 8, 3), u"Spin", Cell(3, 1), kSpin);
    xls.SetCellValueText(1, 1, u"2", -1);
    xls.SetCellValueText(2, 1, u" 3 ", -1);
    xls.SetCellValueText(3, 1, u"9", -1);
    EXPECT_EQ(GetComboBoxSelection(xls, combo), 2);
    EXPECT_EQ(GetListBoxSelection(xls, list), 3);
    EXPECT_EQ(GetObjectSpinProperties(xls, spin).Value, 9);
    // A text that is no number leaves the stored selection.
    xls.SetCellValueText(1, 1, u"two", -1);
    EXPECT_EQ(GetComboBoxSelection(xls, combo), 1);

    const int32_t group = AddGroupBox(xls, At(10, 1, 16, 4), u"Group", u"Group");
    const int32_t first = AddRadioButton(xls, At(11, 2, 12, 3), u"One", u"One");
    const int32_t second = AddRadioButton(xls, At(13, 2, 14, 3), u"Two", u"Two");
    ASSERT_GT(group, 0);
    SetObjectLinkedCell(xls, first, Cell(5, 1));
    xls.SetCellValueText(5, 1, u"2", -1);
    EXPECT_FALSE(GetRadioButtonState(xls, first));
    EXPECT_TRUE(GetRadioButtonState(xls, second));
}

TEST(ControlCreation, OptionButtonsJoinTheGroupBoxThatHoldsThem)
{
    TXlsFile xls;
    xls.NewFile(1);
    AddGroupBox(xls, At(1, 1, 10, 5), u"Group", u"Group");
    const int32_t first = AddRadioButton(xls, At(2, 2, 3, 4), u"One", u"One");
    const int32_t loose = AddRadioButton(xls, At(12, 2, 13, 4), u"Loose", u"Loose");
    const int32_t second = AddRadioButton(xls, At(4, 2, 5, 4), u"Two", u"Two");
    const int32_t third = AddRadioButton(xls, At(6, 2, 7, 4), u"Three", u"Three");
    EXPECT_EQ(GetSheetControl(xls, first).GroupPosition, 1);
    EXPECT_EQ(GetSheetControl(xls, second).GroupPosition, 2);
    EXPECT_EQ(GetSheetControl(xls, third).GroupPosition, 3);
    EXPECT_EQ(GetSheetControl(xls, loose).GroupPosition, 1);
    // The link set on any button is the group's, on its first button.
    SetObjectLinkedCell(xls, third, Cell(1, 7));
    EXPECT_EQ(GetObjectLinkedCell(xls, second).Col(), 7);
    EXPECT_TRUE(GetObjectLinkedCell(xls, loose).IsNull());
    xls.SetCellValue(1, 7, TCellValue::FromNumber(2), -1);
    EXPECT_FALSE(GetRadioButtonState(xls, first));
    EXPECT_TRUE(GetRadioButtonState(xls, second));
    EXPECT_FALSE(GetRadioButtonState(xls, third));
    EXPECT_FALSE(GetRadioButtonState(xls, loose));
    SetRadioButtonState(xls, third, true);
    EXPECT_EQ(xls.GetCellValue(1, 7).AsNumber(), 3);
    EXPECT_FALSE(GetRadioButtonState(xls, second));
}

const TEscherOPTRecord& OptOf(TXlsFile& xls, int32_t index)
{
    const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
    return dynamic_cast<const TEscherOPTRecord&>(*objects.Object(index - 1).Opt);
}

TEST(ControlCreation, ButtonsAndShapes)
{
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("controls/controls.xlsx")));
    const int32_t button = AddButton(xls, At(20, 2, 22, 4), u"Run it", u"Runner", u"Macro1");
    const TSheetControl b = GetSheetControl(xls, button);
    EXPECT_EQ(b.Macro, u"Macro1");
    EXPECT_EQ(GetObjectProperties(xls, button).Text, u"Run it");
    // Removing the macro.
    SetObjectMacro(xls, button, {});
    EXPECT_EQ(GetSheetControl(xls, button).Macro, u"");
    // A macro that does not read as a formula raises and changes nothing.
    SetObjectMacro(xls, button, u"Macro2");
    EXPECT_ANY_THROW(SetObjectMacro(xls, button, u"1+"));
    EXPECT_EQ(GetSheetControl(xls, button).Macro, u"Macro2");

    TObjectProperties shape;
    shape.Anchor = At(24, 2, 26, 5);
    shape.ShapeName = u"Note shape";
    shape.ShapeText = TDrawingRichString::CreateFromString(u"Hello");
    shape.TextProperties = TObjectTextProperties::CreateFromValues(false, 2, 2, 0);
    const int32_t count = AddAutoShape(xls, shape, 1);
    EXPECT_EQ(count, xls.GetObjectCount());
    // Its text centred at the bottom, not locked.
    const TTxo* text = OptOf(xls, count).GetTextObject();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetHAlignment(), 2);
    EXPECT_EQ(text->GetVAlignment(), 2);
    EXPECT_FALSE(text->GetLockText());
    const TObjectPropertiesNode node = GetObjectProperties(xls, count);
    EXPECT_EQ(node.Name, u"Note shape");
    EXPECT_EQ(node.Text, u"Hello");
    EXPECT_EQ(node.ShapeType, 1);
    EXPECT_EQ(node.ObjType, 30);
    EXPECT_EQ(GetObjectPropertiesByShapeId(xls, node.ShapeId)->Name, u"Note shape");
    EXPECT_FALSE(GetObjectPropertiesByShapeId(xls, 999999).has_value());
}

// Every container of the active sheet's drawing counts its children's bytes
// exactly: what is written from it reads back.
void ExpectLengthsAgree(const TEscherContainerRecord& container)
{
    EXPECT_EQ(container.Length, container.Children.TotalSize()) << "container 0x" << std::hex << container.Id;
    EXPECT_EQ(container.Loaded, container.Length);
    for (const auto& child : container.Children)
        if (const auto* inner = dynamic_cast<const TEscherContainerRecord*>(child.get()))
            ExpectLengthsAgree(*inner);
}

void ExpectDrawingLengthsAgree(TXlsFile& xls)
{
    const TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root();
    ASSERT_NE(root, nullptr);
    ExpectLengthsAgree(*root);
}

// The connector the connector tests draw: from site 3 of one shape to site 1
// of another.
void DrawElbow(TObjectProperties& line, int64_t from, int64_t to)
{
    line.Anchor = At(3, 4, 3, 8);
    line.ShapeName = u"Elbow";
    line.ShapeProperties = NewShapeProperties();
    line.ShapeProperties->SetIsConnector(true);
    line.ShapeProperties->SetStartConnection(TShapeConnector::Create(static_cast<int32_t>(from), 3));
    line.ShapeProperties->SetEndConnection(TShapeConnector::Create(static_cast<int32_t>(to), 1));
}

TEST(ControlCreation, AutoShapesTurnTheirTextFitItAndJoinConnectors)
{
    TXlsFile xls;
    xls.NewFile(1);
    TObjectProperties box;
    box.Anchor = At(2, 2, 4, 4);
    box.ShapeName = u"A";
    box.ShapeText = TDrawingRichString::CreateFromString(u"Up");
    box.AutoSize = true;
    box.TextProperties = TObjectTextProperties::CreateFromValues(true, 1, 0, 2);
    const int32_t a = AddAutoShape(xls, box, 1);
    box.ShapeName = u"B";
    box.Anchor = At(2, 8, 4, 10);
    box.AutoSize = false;
    box.TextProperties.Rotation = 0;
    const int32_t b = AddAutoShape(xls, box, 1);
    const int64_t idA = xls.GetObjectShapeProperties(a)->GetShapeId();
    const int64_t idB = xls.GetObjectShapeProperties(b)->GetShapeId();
    // A's text turned left with its text flow, the shape fitted to it.
    const TTxo* text = OptOf(xls, a).GetTextObject();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Rotation, 2);
    EXPECT_EQ(OptOf(xls, a).GetUInt(136, 0), 2u);
    EXPECT_EQ(OptOf(xls, a).GetUInt(191, 0) & 0x00020002u, 0x00020002u);
    EXPECT_EQ(OptOf(xls, b).GetUInt(191, 0) & 0x00020002u, 0u);
    // Turned without a text yet, the shape's flow waits for its text.
    box.ShapeName = u"Empty";
    box.ShapeText = TDrawingRichString();
    box.TextProperties.Rotation = 3;
    const int32_t empty = AddAutoShape(xls, box, 1);
    EXPECT_EQ(OptOf(xls, empty).GetUInt(136, 0), 3u);
    SetObjectText(xls, empty, {}, u"Later");
    EXPECT_EQ(OptOf(xls, empty).GetUInt(136, 0), 3u);

    // Two connectors: the first joins A (site 3) to B (site 1) and makes the
    // solver container, the second (one end loose) goes into it.
    TObjectProperties line;
    DrawElbow(line, idA, idB);
    const int32_t elbow = AddAutoShape(xls, line, 34);
    line.ShapeName = u"Loose";
    line.ShapeProperties->SetEndConnection(TShapeConnector::Create(0, 2));
    const int32_t loose = AddAutoShape(xls, line, 32);
    const IShapeProperties joined = xls.GetObjectShapeProperties(elbow);
    EXPECT_TRUE(joined->GetIsConnector());
    EXPECT_EQ(joined->GetStartConnection().ShapeId(), idA);
    EXPECT_EQ(joined->GetStartConnection().SiteIndex(), 3);
    EXPECT_EQ(joined->GetEndConnection().ShapeId(), idB);
    EXPECT_EQ(joined->GetEndConnection().SiteIndex(), 1);
    const IShapeProperties half = xls.GetObjectShapeProperties(loose);
    EXPECT_EQ(half->GetStartConnection().ShapeId(), idA);
    EXPECT_EQ(half->GetEndConnection().ShapeId(), 0);
    EXPECT_EQ(half->GetEndConnection().SiteIndex(), 0);
    EXPECT_FALSE(xls.GetObjectShapeProperties(a)->GetIsConnector());
    ExpectDrawingLengthsAgree(xls);
    // Deleting a connector takes its rule along; the other keeps its ends.
    DeleteObject(xls, elbow);
    EXPECT_EQ(xls.GetObjectShapeProperties(loose - 1)->GetStartConnection().ShapeId(), idA);
    ExpectDrawingLengthsAgree(xls);
}

TEST(ControlCreation, TextsAreSetAndRemoved)
{
    TXlsFile xls;
    xls.NewFile(1);
    const int32_t box = AddCheckbox(xls, At(1, 2, 2, 3), {}, 0, {}, u"Box");
    EXPECT_EQ(GetObjectProperties(xls, box).Text, u"");
    SetObjectText(xls, box, {}, u"Now ticked");
    EXPECT_EQ(GetObjectProperties(xls, box).Text, u"Now ticked");
    // A check box's text without a font of its own shows in Tahoma 8.
    bool tahoma = false;
    for (int32_t i = 0; i < xls.GetFontCount() + 1; ++i)
        tahoma = tahoma || (xls.GetFont(i).Name == u"Tahoma" && xls.GetFont(i).Size == 160);
    EXPECT_TRUE(tahoma);
    TZvFont bold = TZvFont::CreateDefault();
    bold.Style.Include(TFontStyle::Bold);
    SetObjectTextRich(xls, box, {}, TRichString::CreateWithRuns(u"Bold", {TRTFRun{0, bold}}));
    EXPECT_EQ(GetObjectProperties(xls, box).Text, u"Bold");
    SetObjectDrawingText(xls, box, {}, TDrawingRichString::CreateFromString(u"Drawn"));
    EXPECT_EQ(GetObjectProperties(xls, box).Text, u"Drawn");
    SetObjectText(xls, box, {}, {});
    EXPECT_EQ(GetObjectProperties(xls, box).Text, u"");
    EXPECT_THROW(SetObjectText(xls, 5, {}, u"x"), EZuraVezCoreException);
}


TEST(ControlCreation, NamesAndShapeOptions)
{
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("controls/checkbox.xls")));
    const int32_t index = AddLabel(xls, At(1, 2, 2, 3), u"L", u"Label");
    SetObjectName(xls, index, {}, u"Renamed");
    EXPECT_EQ(xls.GetObjectName(index), u"Renamed");
    EXPECT_EQ(xls.GetObjectPathByName(u"Renamed"), u"@Renamed");
    // A real is stored as 16.16 fixed point.
    SetObjectOptionReal(xls, index, {}, 4, 1.5);
    EXPECT_EQ(OptOf(xls, index).GetUInt(4, 0), 98304u);
    SetObjectOptionReal(xls, index, {}, 4, -0.5);
    EXPECT_EQ(OptOf(xls, index).GetUInt(4, 0), static_cast<uint32_t>(ToFixed16_16(-0.5)));
    // A flag sets or clears its bit and always its use bit.
    SetObjectOptionFlag(xls, index, {}, 959, 1, true);
    EXPECT_EQ(OptOf(xls, index).GetUInt(959, 0) & 0x00020002u, 0x00020002u);
    SetObjectOptionFlag(xls, index, {}, 959, 1, false);
    EXPECT_EQ(OptOf(xls, index).GetUInt(959, 0) & 0x00020002u, 0x00020000u);
    EXPECT_THROW(SetObjectOptionFlag(xls, index, {}, 959, 16, true), EZuraVezCoreException);
    SetObjectOptionValue(xls, index, {}, 0x0181, 0x0800000A);
    EXPECT_EQ(OptOf(xls, index).GetUInt(0x0181, 0), 0x0800000Au);
    SetObjectOptionText(xls, index, {}, 897, u"Described");
    EXPECT_EQ(OptOf(xls, index).GetString(897), u"Described");
    SetObjectOptionText(xls, index, {}, 897, {});
    EXPECT_FALSE(OptOf(xls, index).Has(897));
    // Removing a text takes the text properties with it.
    SetObjectOptionValue(xls, index, {}, 0x0085, 1);
    SetObjectText(xls, index, {}, {});
    EXPECT_FALSE(OptOf(xls, index).Has(0x0085));
    // A path addresses the object too; one that addresses nothing: XlsErr 58.
    SetObjectName(xls, 0, u"@Renamed", u"ByPath");
    EXPECT_EQ(xls.GetObjectName(index), u"ByPath");
    EXPECT_THROW(SetObjectName(xls, 0, u"@Nothing", u"x"), EZuraVezException);
}

TEST(ControlCreation, FormulaTextsBelongToPicturesShowingCells)
{
    TXlsFile xls;
    xls.NewFile(1);
    const int32_t box = AddCheckbox(xls, At(1, 2, 2, 3), u"Tick", 0, {}, u"Box");
    // A check box shows no cells: nothing to read, nothing changes.
    EXPECT_EQ(GetObjectFormulaText(xls, box), u"");
    SetObjectFormulaText(xls, box, u"$A$1:$B$2");
    EXPECT_EQ(GetObjectFormulaText(xls, box), u"");
    try {
        SetObjectFormulaText(xls, box, u"not a range");
        ADD_FAILURE();
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(e.ErrorCode(), ZvErr::InvalidRange);
    }
    EXPECT_THROW(GetObjectFormulaText(xls, box + 1), EZuraVezCoreException);
}

TImageProperties PictureAt(const TClientAnchor& anchor, const std::u16string& name)
{
    TImageProperties p;
    p.Anchor = anchor;
    p.ShapeName = name;
    return p;
}

// Objects, pictures and comment boxes taken out one at a time: each removal
// measures only what goes, and every container above still counts its
// children's bytes exactly; the comments left find their boxes.
TEST(ControlCreation, RemovalsOneByOneKeepEveryLengthExact)
{
    TXlsFile xls;
    xls.NewFile(1);
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
    std::vector<uint8_t> other = png;
    other.push_back(4);
    for (int32_t i = 0; i < 3; ++i)
        AddAutoShape(xls, *NewObjectPropertiesForAnchor(At(1 + 3 * i, 1, 2 + 3 * i, 2), u"S"), 1);
    xls.AddImage(png, TXlsImgType::Png, PictureAt(At(1, 4, 2, 5), u"P1"));
    xls.AddImage(other, TXlsImgType::Png, PictureAt(At(4, 4, 5, 5), u"P2"));
    for (int32_t row = 1; row <= 4; ++row)
        xls.SetCommentText(row, 8, u"note " + std::u16string(1, static_cast<char16_t>(u'0' + row)));
    const TEscherContainerRecord* group = xls.Drawings().Group(xls.Workbook()).Root();
    ASSERT_NE(group, nullptr);
    ExpectLengthsAgree(*group);
    ExpectDrawingLengthsAgree(xls);
    const int32_t objects = GetObjectCount(xls);

    xls.DeleteComment(2, 8);
    ExpectDrawingLengthsAgree(xls);
    xls.DeleteComment(4, 8);
    xls.DeleteComment(1, 8);
    ExpectDrawingLengthsAgree(xls);
    EXPECT_EQ(GetObjectCount(xls), objects - 3);
    EXPECT_EQ(xls.GetCommentText(3, 8).ToString(), u"note 3");
    EXPECT_EQ(xls.GetCommentText(2, 8).ToString(), u"");

    xls.DeleteImage(1);
    ExpectDrawingLengthsAgree(xls);
    ASSERT_EQ(xls.GetImageCount(), 1);
    EXPECT_EQ(xls.GetImageProperties(1).ShapeName, u"P2");
    DeleteObject(xls, 1);
    DeleteObject(xls, 1);
    ExpectDrawingLengthsAgree(xls);
    EXPECT_EQ(GetObjectCount(xls), objects - 6);
    // The store keeps its entries until no drawing names them; its
    // container counts them as they are.
    xls.AddImage(png, TXlsImgType::Png, PictureAt(At(7, 4, 8, 5), u"P3"));
    ExpectLengthsAgree(*xls.Drawings().Group(xls.Workbook()).Root());
    ExpectDrawingLengthsAgree(xls);
    // An anchor set in place reads back though the picture list was kept
    // (the picture queries answer it 0-based).
    const int32_t picture = GetObjectCount(xls);
    xls.SetObjectAnchor(picture, u"", At(20, 6, 22, 7));
    EXPECT_EQ(xls.GetImageProperties(xls.GetImageCount()).Anchor.Row1, 19);
    EXPECT_EQ(xls.GetCommentText(3, 8).ToString(), u"note 3");
}

// Pictures standing for an ActiveX control, an OLE object and cells, on
// sheets with and without a drawing: their kind, class, links and parts as
// the object queries and their OBJ records tell them.
TEST(ControlCreation, PicturesStandingForObjects)
{
    for (const auto& [file, open] : Workbooks()) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        open(xls);
        const int32_t objects = xls.GetObjectCount();
        const int32_t images = xls.GetImageCount();
        auto parts = std::make_shared<TPartsAndRelationships>();
        const int32_t activeX = AddEmbeddedControl(xls, {}, TXlsImgType::Bmp, PictureAt(At(2, 2, 4, 4), u"Cmd"),
                                                   u"Forms.CommandButton.1", parts, u"$A$1", u"$B$1:$B$4");
        EXPECT_EQ(activeX, objects + 1);
        TSheetControl c = GetSheetControl(xls, activeX);
        EXPECT_EQ(c.KindName(), u"activex");
        EXPECT_EQ(c.ProgId, u"Forms.CommandButton.1");
        EXPECT_EQ(c.Name, u"Cmd");
        EXPECT_EQ(c.LinkedCell, u"$A$1");
        EXPECT_EQ(c.InputRange, u"$B$1:$B$4");
        EXPECT_TRUE(OptOf(xls, activeX).IsEmbeddedControl());
        EXPECT_TRUE(OptOf(xls, activeX).IsControlOrFormControl());
        EXPECT_EQ(OptOf(xls, activeX).GetRelationships(), parts.get());
        EXPECT_EQ(xls.GetObjectAnchor(activeX).Row2, 4);

        TObjectProperties ole;
        ole.Anchor = At(6, 2, 8, 4);
        ole.ProgId = u"Package";
        ole.ShowAsIcon = true;
        ole.AutoLoad = true;
        const int32_t object = AddOleObject(xls, {}, TXlsImgType::Bmp, ole, std::make_shared<TPartsAndRelationships>());
        c = GetSheetControl(xls, object);
        EXPECT_EQ(c.KindName(), u"ole");
        EXPECT_EQ(c.ProgId, u"Package");
        EXPECT_TRUE(OptOf(xls, object).GetShowAsIcon());
        EXPECT_TRUE(OptOf(xls, object).GetAutoLoad());
        EXPECT_FALSE(OptOf(xls, object).GetDde());
        EXPECT_TRUE(OptOf(xls, object).IsOleObjectWithData());
        EXPECT_FALSE(OptOf(xls, object).IsControlOrFormControl());

        const int32_t cells = AddLinkedPictureControl(xls, {}, TXlsImgType::Bmp, PictureAt(At(10, 2, 12, 4), u"Cam"),
                                                      u"$A$1:$C$4");
        // An area's tokens are of odd length: the pad byte after them is no embedded object.
        EXPECT_EQ(GetObjectFormulaText(xls, cells), u"$A$1:$C$4");
        EXPECT_EQ(GetSheetControl(xls, cells).KindName(), u"object");  // no control
        const TCellAddressRange shown = OptOf(xls, cells).GetLinkedRange(nullptr);
        EXPECT_EQ(shown.BottomRight, TCellAddress::CreateAbsolute(4, 3, true, true));
        SetObjectFormulaText(xls, cells, u"$B$2");
        EXPECT_EQ(GetObjectFormulaText(xls, cells), u"$B$2");
        EXPECT_EQ(xls.GetObjectCount(), objects + 3);
        EXPECT_EQ(xls.GetImageCount(), images + 3);
    }
}

TEST(ControlCreation, PicturesStandingForObjectsCheckTheirInput)
{
    TXlsFile xls;
    xls.NewFile(1);
    const auto code = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const EZuraVezCoreException& e) {
            return static_cast<int>(e.ErrorCode());
        }
        return -1;
    };
    const TImageProperties p = PictureAt(At(1, 1, 2, 2), u"P");
    EXPECT_EQ(code([&] { AddLinkedPictureControl(xls, {}, TXlsImgType::Bmp, p, u"not a range"); }),
              static_cast<int>(ZvErr::InvalidRange));
    EXPECT_EQ(code([&] { AddLinkedPictureControl(xls, {}, TXlsImgType::Bmp, p, u""); }),
              static_cast<int>(ZvErr::InvalidRange));
    EXPECT_EQ(code([&] { AddLinkedPictureControl(xls, {}, TXlsImgType::Bmp, p, u"Missing!A1:B2"); }),
              static_cast<int>(ZvErr::SheetDoesNotExist));
    EXPECT_EQ(code([&] { AddEmbeddedControl(xls, {}, TXlsImgType::Bmp, p, u"X", nullptr, u"A1:B2"); }),
              static_cast<int>(ZvErr::InvalidCell));
    // A class name the embedding cannot hold.
    EXPECT_EQ(code([&] { AddEmbeddedControl(xls, {}, TXlsImgType::Bmp, p, std::u16string(300, u'x'), nullptr); }),
              static_cast<int>(ZvErr::InternalError));
    EXPECT_EQ(code([&] { AddOleObject(xls, {}, TXlsImgType::Bmp, TObjectProperties(), nullptr); }),
              static_cast<int>(ZvErr::NullParameter));
    EXPECT_EQ(xls.GetObjectCount(), 0);
    EXPECT_EQ(xls.GetImageCount(), 0);
}

TEST(ControlCreation, ObjectHyperlinks)
{
    TXlsFile xls;
    xls.NewFile(1);
    const int32_t index = AddLabel(xls, At(1, 2, 2, 3), u"L", u"Label");
    TDrawingHyperlink link;
    link.Target = u"https://example.com/";
    link.Tooltip = u"Example";
    SetObjectHyperlink(xls, index, {}, link);
    EXPECT_TRUE(OptOf(xls, index).Has(898));
    EXPECT_EQ(OptOf(xls, index).GetClickHyperlink().Target, link.Target);
    EXPECT_EQ(OptOf(xls, index).GetClickHyperlink().Tooltip, u"Example");
    // The object's shapes still read as they were.
    EXPECT_EQ(xls.GetObjectName(index), u"Label");
    EXPECT_EQ(GetObjectProperties(xls, index).Text, u"L");
    SetObjectHyperlink(xls, index, {}, {});
    EXPECT_FALSE(OptOf(xls, index).Has(898));
    EXPECT_THROW(SetObjectHyperlink(xls, index + 1, {}, link), EZuraVezCoreException);
}

// Shape names are one name whatever their letter case: two shapes whose
// names differ only in case share it, and deleting one frees it.
TEST(ControlCreation, ShapeNamesIgnoreLetterCase)
{
    TXlsFile xls;
    xls.NewFile(1);
    for (const char16_t* name : {u"Rect", u"rect", u"Solo"})
        AddAutoShape(xls, *NewObjectPropertiesForAnchor(At(2, 2, 4, 4), name), 1);
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"Rect", u""}, {u"RECT", u""}, {u"solo", u"@solo"}, {u"SOLO", u"@SOLO"}, {u"Sol", u""}, {u"", u""}};
    for (const auto& [name, path] : cases)
        EXPECT_EQ(xls.GetObjectPathByName(name), path) << Utf16ToUtf8(name);
    EXPECT_EQ(xls.GetObjectAnchor(0, u"@sOLo").Row1, 2);
    DeleteObject(xls, 2);
    EXPECT_EQ(xls.GetObjectPathByName(u"RECT"), u"@RECT");
    EXPECT_EQ(xls.GetObjectName(1), u"Rect");
}

// A group box added later takes in the loose option buttons lying in it;
// deleted, it lets them go back among the loose ones.
TEST(ControlCreation, GroupBoxesTakeInAndReleaseLooseOptionButtons)
{
    TXlsFile xls;
    xls.NewFile(1);
    const int32_t first = AddRadioButton(xls, At(2, 2, 3, 4), u"One", u"One");
    const int32_t second = AddRadioButton(xls, At(4, 2, 5, 4), u"Two", u"Two");
    const int32_t outside = AddRadioButton(xls, At(12, 2, 13, 4), u"Out", u"Out");
    EXPECT_EQ(GetSheetControl(xls, outside).GroupPosition, 3);

    const int32_t box = AddGroupBox(xls, At(1, 1, 10, 5), u"Group", u"Group");
    EXPECT_EQ(GetSheetControl(xls, first).GroupPosition, 1);
    EXPECT_EQ(GetSheetControl(xls, second).GroupPosition, 2);
    EXPECT_EQ(GetSheetControl(xls, outside).GroupPosition, 1);
    SetRadioButtonState(xls, outside, true);
    SetRadioButtonState(xls, second, true);
    EXPECT_TRUE(GetRadioButtonState(xls, outside));  // another group now
    SetRadioButtonState(xls, first, true);
    EXPECT_FALSE(GetRadioButtonState(xls, second));
    // A button added in the box later joins it.
    const int32_t third = AddRadioButton(xls, At(6, 2, 7, 4), u"Three", u"Three");
    EXPECT_EQ(GetSheetControl(xls, third).GroupPosition, 3);

    DeleteObject(xls, box);
    const int32_t moved = third - 1;  // the objects after the box moved down
    EXPECT_EQ(GetSheetControl(xls, outside).GroupPosition, 1);
    EXPECT_EQ(GetSheetControl(xls, first).GroupPosition, 2);
    EXPECT_EQ(GetSheetControl(xls, second).GroupPosition, 3);
    EXPECT_EQ(GetSheetControl(xls, moved).GroupPosition, 4);
    SetRadioButtonState(xls, outside, true);
    EXPECT_FALSE(GetRadioButtonState(xls, first));
}

// A group keeps its one cell link on its first button: a button that joins
// a group behind others hands its link there. Rows deleted with a group box
// release the buttons that stay (fixed ones) as deleting the box does.
TEST(ControlCreation, ButtonsChangingGroupTakeTheirLinkToTheGroupsFirst)
{
    TXlsFile xls;
    xls.NewFile(1);
    const int32_t loose = AddRadioButton(xls, At(14, 2, 15, 4), u"Loose", u"Loose");
    SetObjectLinkedCell(xls, loose, Cell(1, 6));
    AddGroupBox(xls, At(1, 1, 10, 5), u"Box", u"Box");
    TClientAnchor fixed = At(2, 2, 3, 4);
    fixed.AnchorType = TZvAnchorType::DontMoveAndDontResize;
    const int32_t one = AddRadioButton(xls, fixed, u"One", u"One");
    fixed.Row1 = 4;
    fixed.Row2 = 5;
    const int32_t two = AddRadioButton(xls, fixed, u"Two", u"Two");
    SetObjectLinkedCell(xls, two, Cell(1, 7));
    ASSERT_EQ(GetSheetControl(xls, one).LinkedCell, u"$G$1");
    EXPECT_EQ(GetSheetControl(xls, loose).LinkedCell, u"$F$1");

    xls.DeleteRange(TXlsCellRange::Create(1, 1, 10, 5), TFlxInsertMode::ShiftRangeDown);
    ASSERT_EQ(xls.GetObjectCount(), 3);  // the box went, its fixed buttons stay
    EXPECT_EQ(GetSheetControl(xls, 1).GroupPosition, 1);
    EXPECT_EQ(GetSheetControl(xls, 2).GroupPosition, 2);
    EXPECT_EQ(GetSheetControl(xls, 3).GroupPosition, 3);
    // The first of the buttons that joined brought its link to the group.
    EXPECT_EQ(GetSheetControl(xls, 1).LinkedCell, u"$G$1");
    EXPECT_EQ(GetSheetControl(xls, 2).LinkedCell, u"");
    EXPECT_EQ(GetObjectLinkedCell(xls, 3).Col(), 7);
    SetRadioButtonState(xls, 3, true);
    EXPECT_EQ(xls.GetCellValue(1, 7).AsNumber(), 3);
    EXPECT_FALSE(GetRadioButtonState(xls, 1));
}

// A group box that takes in the first of the loose buttons leaves the
// group's cell link with the loose buttons that stay.
TEST(ControlCreation, AGroupBoxTakingTheFirstLooseButtonLeavesTheLinkWithTheRest)
{
    TXlsFile xls;
    xls.NewFile(1);
    const int32_t first = AddRadioButton(xls, At(2, 2, 3, 4), u"One", u"One");
    const int32_t second = AddRadioButton(xls, At(14, 2, 15, 4), u"Two", u"Two");
    const int32_t third = AddRadioButton(xls, At(16, 2, 17, 4), u"Three", u"Three");
    SetObjectLinkedCell(xls, first, Cell(1, 6));
    AddGroupBox(xls, At(1, 1, 10, 5), u"Box", u"Box");
    EXPECT_EQ(GetSheetControl(xls, first).LinkedCell, u"");
    EXPECT_EQ(GetSheetControl(xls, second).LinkedCell, u"$F$1");
    EXPECT_EQ(GetSheetControl(xls, third).GroupPosition, 2);
    SetRadioButtonState(xls, third, true);
    EXPECT_EQ(xls.GetCellValue(1, 6).AsNumber(), 2);
    // The button in the box is a group of its own, with no link.
    SetRadioButtonState(xls, first, true);
    EXPECT_EQ(xls.GetCellValue(1, 6).AsNumber(), 2);
    EXPECT_TRUE(GetRadioButtonState(xls, third));
}

// Form controls, embedded objects and pictures showing cells are legacy
// controls; shapes, pictures and the autofilter's arrows are not.
TEST(ControlCreation, LegacyControls)
{
    TXlsFile xls;
    xls.NewFile(1);
    EXPECT_FALSE(HasLegacyControls(xls));
    const int32_t shape = AddAutoShape(xls, *NewObjectPropertiesForAnchor(At(1, 1, 2, 2), u"S"), 1);
    xls.SetAutoFilter(5, 1, 3);
    EXPECT_FALSE(HasLegacyControls(xls));
    EXPECT_FALSE(IsLegacyControl(xls, shape));
    const int32_t cells = AddLinkedPictureControl(xls, {}, TXlsImgType::Bmp, PictureAt(At(10, 2, 12, 4), u"Cam"), u"A1:B2");
    EXPECT_TRUE(IsLegacyControl(xls, cells));
    EXPECT_TRUE(HasLegacyControls(xls));
    DeleteObject(xls, cells);
    EXPECT_FALSE(HasLegacyControls(xls));
    const int32_t check = AddCheckbox(xls, At(20, 2, 21, 3), u"Tick", 0, {}, u"");
    EXPECT_TRUE(IsLegacyControl(xls, check));
    EXPECT_THROW(IsLegacyControl(xls, check + 1), EZuraVezCoreException);
}

// The OLE objects and ActiveX controls of an Open XML sheet are legacy
// controls as the ones added in memory are.
TEST(ControlCreation, EmbeddedObjectsOfAnOpenXmlSheetAreLegacyControls)
{
    for (const char* file : {"xlsx/poi__ExcelWithAttachments.xlsm", "controls/controls.xlsx"}) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        xls.Open(Utf8ToUtf16(zvtest::TestData(file)));
        int32_t embedded = 0;
        for (int32_t sheet = 1; sheet <= xls.GetSheetCount(); ++sheet) {
            xls.SetActiveSheetIndex(sheet);
            bool any = false;
            for (const TSheetControl& c : GetSheetControls(xls))
                if (c.ObjectIndex > 0 && (c.IsOle || c.IsActiveX) && !c.PartName.empty()) {
                    EXPECT_TRUE(IsLegacyControl(xls, c.ObjectIndex)) << c.ObjectIndex;
                    any = true;
                    ++embedded;
                }
            if (any) {
                EXPECT_TRUE(HasLegacyControls(xls));
            }
        }
        EXPECT_GT(embedded, 0);
    }
}

// Every object answers as the whole control list says: embedded parts found
// from the object alone, no object taken for its neighbour's.
TEST(ControlCreation, EachObjectIsALegacyControlAsTheControlListSays)
{
    int32_t totalNo = 0;
    for (const char* file : {"xlsx/poi__ExcelWithAttachments.xlsm", "controls/controls.xlsx", "controls/checkbox.xls"}) {
        SCOPED_TRACE(file);
        TXlsFile xls;
        xls.Open(Utf8ToUtf16(zvtest::TestData(file)));
        int32_t yes = 0;
        int32_t no = 0;
        for (int32_t sheet = 1; sheet <= xls.GetSheetCount(); ++sheet) {
            xls.SetActiveSheetIndex(sheet);
            const std::vector<TSheetControl> controls = GetSheetControls(xls);
            const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
            for (int32_t i = 1; i <= xls.GetObjectCount(); ++i) {
                bool expected = objects.IsLegacyControl(i - 1);
                for (const TSheetControl& c : controls)
                    expected = expected || (c.ObjectIndex == i && (c.IsOle || c.IsActiveX) && !c.PartName.empty());
                EXPECT_EQ(IsLegacyControl(xls, i), expected) << "sheet " << sheet << " object " << i;
                ++(expected ? yes : no);
            }
        }
        EXPECT_GT(yes, 0);
        totalNo += no;
    }
    EXPECT_GT(totalNo, 0);
}

// The kept records are read once for all objects: a record taken away
// after the first questions changes the answers that follow.
TEST(ControlCreation, EmbeddedPartsFollowTheKeptRecords)
{
    TXlsFile xls;
    xls.Open(Utf8ToUtf16(zvtest::TestData("xlsx/poi__ExcelWithAttachments.xlsm")));
    int32_t checked = 0;
    for (int32_t sheet = 1; sheet <= xls.GetSheetCount(); ++sheet) {
        xls.SetActiveSheetIndex(sheet);
        const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
        TMiscRecordList* records = xls.ActiveSheet().OtherRecords.get();
        for (int32_t i = 1; i <= xls.GetObjectCount(); ++i) {
            if (objects.IsLegacyControl(i - 1) || !IsLegacyControl(xls, i))
                continue;
            // The object's record goes: the object holds no part any more.
            const int32_t objId = GetSheetControl(xls, i).ObjId;
            for (int32_t r = 0; records && r < records->Count(); ++r)
                if (const auto* kept = dynamic_cast<const TXlsxControlRecord*>((*records)[r]); kept && kept->ObjId == objId) {
                    records->Delete(r);
                    break;
                }
            EXPECT_FALSE(IsLegacyControl(xls, i)) << "sheet " << sheet << " object " << i;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// An option button inside a drawn group: its own rectangle, carried through
// the group's space, is where it lies and where it finds its group box.
TEST(ControlCreation, AGroupedOptionButtonAnswersItsOwnPlace)
{
    TXlsFile xls;
    xls.NewFile(1);
    TBuiltShape group;
    group.ObjType = TBuiltObjType::Group;
    group.ShapeType = 0;
    group.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 0, 0, 0, 0, 10, 0, 4, 0);
    group.GroupSpace = {0, 0, 4000, 1000};
    TBuiltShape button;
    button.ObjType = static_cast<TBuiltObjType>(12);
    button.ShapeType = 201;
    button.ChildRect = {1000, 500, 3000, 1000};  // the lower half, the middle columns
    button.HasChildRect = true;
    button.Control = std::make_shared<TFormControlData>();
    button.Control->ObjType = 12;
    button.Control->HasRadio = true;
    button.Control->FirstInGroup = true;
    TBuiltShape label = button;
    label.ObjType = static_cast<TBuiltObjType>(14);
    label.Control = std::make_shared<TFormControlData>();
    label.Control->ObjType = 14;
    label.ChildRect = {0, 0, 1000, 500};
    group.Children = {button, label};
    TDrawingGroupBuilder drawingGroup;
    TSheetDrawingBuilder drawing;
    drawing.Add(group);
    TSheet& sheet = xls.ActiveSheet();
    sheet.Drawing = std::make_unique<TMiscRecordList>();
    drawing.SaveTo(drawingGroup, *sheet.Drawing);
    drawingGroup.SaveTo(xls.Workbook().Globals->DrawingGroup);
    xls.Drawings().Clear();

    ASSERT_EQ(xls.GetObjectCount(), 1);
    EXPECT_TRUE(IsLegacyControl(xls, 1));
    const TClientAnchor own = GetObjectAbsoluteAnchor(xls, 1, u"\\1\\1");
    EXPECT_EQ(std::make_tuple(own.Row1, own.Col1, own.Row2, own.Col2), std::make_tuple(6, 2, 11, 4));
    EXPECT_EQ(own.Dy1, 0);
    const TClientAnchor whole = GetObjectAbsoluteAnchor(xls, 1);
    EXPECT_EQ(std::make_tuple(whole.Row1, whole.Col1, whole.Row2, whole.Col2), std::make_tuple(1, 1, 11, 5));
    const TSheetControl c = GetSheetControl(xls, 1);
    EXPECT_EQ(c.ObjType, 12);
    EXPECT_EQ(c.Anchor.Row1, 6);
    // A box around the button but not the group takes the button in.
    AddGroupBox(xls, At(6, 1, 12, 6), u"Box", u"Box");
    const int32_t added = AddRadioButton(xls, At(7, 2, 8, 3), u"Next", u"Next");
    EXPECT_EQ(GetSheetControl(xls, added).GroupPosition, 2);
}

// Controls of a sheet as a file gives them, with the rings their option
// buttons' records hold; object ids count from 1 in the order added.
class TFileControls {
public:
    // Rows 0-based, columns 1-3.
    int32_t Add(int32_t objType, int32_t row1, int32_t row2, bool first = false, int32_t next = 0)
    {
        TBuiltShape shape;
        shape.ObjType = static_cast<TBuiltObjType>(objType);
        shape.ShapeType = 201;
        shape.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, row1, 0, 1, 0, row2, 0, 3, 0);
        shape.Control = std::make_shared<TFormControlData>();
        shape.Control->ObjType = objType;
        shape.Control->HasRadio = objType == 12;
        shape.Control->FirstInGroup = first;
        shape.Control->NextRadioId = next;
        return Drawing.Add(shape);
    }

    void SaveTo(TXlsFile& xls) const
    {
        TDrawingGroupBuilder drawingGroup;
        TSheet& sheet = xls.ActiveSheet();
        sheet.Drawing = std::make_unique<TMiscRecordList>();
        Drawing.SaveTo(drawingGroup, *sheet.Drawing);
        drawingGroup.SaveTo(xls.Workbook().Globals->DrawingGroup);
        xls.Drawings().Clear();
    }

private:
    TSheetDrawingBuilder Drawing;
};

// Option buttons of a file that no ring reaches are grouped by where they
// lie: the two in the box make one group, the two outside another.
TEST(ControlCreation, LooseOptionButtonsOfAFileGroupByTheirPlace)
{
    TXlsFile xls;
    xls.NewFile(1);
    TFileControls controls;
    controls.Add(19, 0, 10);   // the group box, rows 1-11
    controls.Add(12, 2, 3);    // in it
    controls.Add(12, 14, 15);  // outside
    controls.Add(12, 5, 6);    // in it
    controls.Add(12, 17, 18);  // outside
    controls.SaveTo(xls);

    EXPECT_EQ(GetSheetControl(xls, 2).GroupPosition, 1);
    EXPECT_EQ(GetSheetControl(xls, 4).GroupPosition, 2);
    EXPECT_EQ(GetSheetControl(xls, 3).GroupPosition, 1);
    EXPECT_EQ(GetSheetControl(xls, 5).GroupPosition, 2);
    SetObjectLinkedCell(xls, 2, Cell(1, 8));
    SetRadioButtonState(xls, 2, true);
    SetRadioButtonState(xls, 4, true);
    EXPECT_FALSE(GetRadioButtonState(xls, 2));
    EXPECT_EQ(xls.GetCellValue(1, 8).AsNumber(), 2);
    SetRadioButtonState(xls, 5, true);
    EXPECT_TRUE(GetRadioButtonState(xls, 4));
    EXPECT_FALSE(GetRadioButtonState(xls, 3));
}

// Two option buttons of a box in no ring, the link ($H$1) on the second:
// the group's one link is its first button's, so 1 there checks the first.
TEST(ControlCreation, ALinkOnALaterLooseOptionButtonIsItsGroups)
{
    TXlsFile xls;
    xls.NewFile(1);
    TFileControls controls;
    controls.Add(19, 0, 10);
    controls.Add(12, 2, 3);
    controls.Add(12, 5, 6);
    controls.SaveTo(xls);
    // The second button's record links $H$1.
    xls.Drawings().EditTree(xls.Workbook(), xls.ActiveSheet());
    const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
    const auto* data = objects.FindShape(2, u"")->FindChild<TEscherClientDataRecord>();
    TObjRecord* obj = dynamic_cast<TRawClientData&>(*data->ClientData).EditObj();
    TObjSubrecord link;
    link.Ft = TObjRecord::FtCheckBoxFormula;
    link.Kind = TObjSubrecordKind::Formula;
    link.Formula.Tokens = {0x24, 0, 0, 7, 0};
    ASSERT_TRUE(obj->Add(std::move(link)));
    xls.Drawings().EditTree(xls.Workbook(), xls.ActiveSheet());
    xls.SetCellValue(1, 8, TCellValue::FromNumber(1), -1);
    EXPECT_TRUE(GetRadioButtonState(xls, 2));
    EXPECT_FALSE(GetRadioButtonState(xls, 3));
    for (int32_t button : {2, 3})
        EXPECT_EQ(GetControlLinkedCell(xls, button).Col(), 8);
    SetRadioButtonState(xls, 3, true);
    EXPECT_EQ(xls.GetCellValue(1, 8).AsNumber(), 2);
    EXPECT_TRUE(GetRadioButtonState(xls, 3));
}

// Once in a group, an option button keeps it when cells move it out of its
// box; a box added later still takes it in.
TEST(ControlCreation, MovedOptionButtonsKeepTheirGroups)
{
    TXlsFile xls;
    xls.NewFile(1);
    AddGroupBox(xls, At(1, 1, 10, 5), u"Box", u"Box");
    const int32_t one = AddRadioButton(xls, At(2, 2, 3, 4), u"One", u"One");
    const int32_t two = AddRadioButton(xls, At(4, 2, 5, 4), u"Two", u"Two");
    const int32_t loose = AddRadioButton(xls, At(20, 2, 21, 4), u"Loose", u"Loose");
    xls.MoveRange(TXlsCellRange::Create(4, 1, 5, 5), 30, 1, TFlxInsertMode::NoneDown);
    ASSERT_EQ(GetSheetControl(xls, two).Anchor.Row1, 30);
    EXPECT_EQ(GetSheetControl(xls, two).GroupPosition, 2);
    EXPECT_EQ(GetSheetControl(xls, loose).GroupPosition, 1);
    SetRadioButtonState(xls, two, true);
    SetRadioButtonState(xls, loose, true);
    EXPECT_TRUE(GetRadioButtonState(xls, two));
    SetRadioButtonState(xls, one, true);
    EXPECT_FALSE(GetRadioButtonState(xls, two));
}

// Deleting the button that holds its group's cell link, as an object or
// with its cells, leaves the link with the buttons that stay.
TEST(ControlCreation, DeletingAGroupsFirstButtonLeavesTheLinkWithTheRest)
{
    for (const bool byRange : {false, true}) {
        SCOPED_TRACE(byRange ? "range" : "object");
        TXlsFile xls;
        xls.NewFile(1);
        const int32_t first = AddRadioButton(xls, At(2, 2, 3, 4), u"One", u"One");
        AddRadioButton(xls, At(6, 2, 7, 4), u"Two", u"Two");
        AddRadioButton(xls, At(8, 2, 9, 4), u"Three", u"Three");
        SetObjectLinkedCell(xls, first, Cell(1, 8));
        if (byRange)
            xls.DeleteRange(TXlsCellRange::Create(2, 1, 3, 5), TFlxInsertMode::ShiftRangeDown);
        else
            DeleteObject(xls, first);
        ASSERT_EQ(xls.GetObjectCount(), 2);
        EXPECT_EQ(GetSheetControl(xls, 1).LinkedCell, u"$H$1");
        EXPECT_EQ(GetSheetControl(xls, 2).GroupPosition, 2);
        SetRadioButtonState(xls, 2, true);
        EXPECT_EQ(xls.GetCellValue(1, 8).AsNumber(), 2);
    }
}

// Rows holding only a plain shape and a check box go: the option buttons
// below, loose and in a box, keep their groups, their states and their
// link, which moves up with the rows.
TEST(ControlCreation, RowsOfPlainObjectsLeaveOptionButtonsElsewhereAsTheyWere)
{
    TXlsFile xls;
    xls.NewFile(1);
    TObjectProperties shape;
    shape.Anchor = At(2, 2, 3, 4);
    AddAutoShape(xls, shape, 1);
    AddCheckbox(xls, At(2, 5, 3, 6), u"Tick", 1, {}, u"Tick");
    const int32_t l1 = AddRadioButton(xls, At(10, 2, 11, 4), u"L1", u"L1");
    const int32_t l2 = AddRadioButton(xls, At(12, 2, 13, 4), u"L2", u"L2");
    AddGroupBox(xls, At(20, 1, 30, 5), u"Box", u"Box");
    const int32_t b1 = AddRadioButton(xls, At(22, 2, 23, 4), u"B1", u"B1");
    const int32_t b2 = AddRadioButton(xls, At(25, 2, 26, 4), u"B2", u"B2");
    SetObjectLinkedCell(xls, l1, Cell(40, 8));
    SetRadioButtonState(xls, l2, true);
    SetRadioButtonState(xls, b1, true);
    xls.DeleteRange(TXlsCellRange::Create(2, 1, 3, 16), TFlxInsertMode::ShiftRowDown);
    ASSERT_EQ(xls.GetObjectCount(), 5);
    // Each object moved two places to the front.
    const int32_t shift = 2;
    EXPECT_EQ(GetSheetControl(xls, l1 - shift).LinkedCell, u"$H$38");
    EXPECT_EQ(GetSheetControl(xls, l2 - shift).GroupPosition, 2);
    EXPECT_EQ(GetSheetControl(xls, b2 - shift).GroupPosition, 2);
    EXPECT_EQ(GetSheetControl(xls, b2 - shift).GroupFirst, GetSheetControl(xls, b1 - shift).ObjId);
    EXPECT_EQ(xls.GetCellValue(38, 8).AsNumber(), 2);
    EXPECT_TRUE(GetRadioButtonState(xls, l2 - shift));
    EXPECT_TRUE(GetRadioButtonState(xls, b1 - shift));
    SetRadioButtonState(xls, l1 - shift, true);
    EXPECT_EQ(xls.GetCellValue(38, 8).AsNumber(), 1);
    EXPECT_FALSE(GetRadioButtonState(xls, l2 - shift));
    EXPECT_TRUE(GetRadioButtonState(xls, b1 - shift));
}

// With the control list kept (buttons added, a state set), each button's
// state still follows its group's linked cell as written since, the link
// moving, and objects that are no option button.
TEST(ControlCreation, OptionButtonStatesFromTheKeptListFollowTheLinkedCell)
{
    TXlsFile xls;
    xls.NewFile(1);
    AddCheckbox(xls, At(1, 2, 1, 4), u"Tick", 1, {}, u"Tick");
    std::vector<int32_t> buttons;
    for (int32_t i = 0; i < 3; ++i)
        buttons.push_back(AddRadioButton(xls, At(3 + 2 * i, 2, 4 + 2 * i, 4), u"Pick", {}));
    SetObjectLinkedCell(xls, buttons[0], Cell(1, 8));
    SetRadioButtonState(xls, buttons[1], true);
    ASSERT_NE(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), nullptr);
    const auto states = [&xls, &buttons] {
        std::string on;
        for (const int32_t b : buttons)
            on += GetRadioButtonState(xls, b) ? '1' : '0';
        return on;
    };
    EXPECT_EQ(states(), "010");
    xls.SetCellValue(1, 8, TCellValue::FromNumber(3), -1);
    EXPECT_EQ(states(), "001");
    xls.SetCellValue(1, 8, TCellValue::FromError(TZvFormulaErrorValue::ErrNA), -1);
    EXPECT_EQ(states(), "000");
    xls.SetCellValue(1, 8, TCellValue::FromNumber(1), -1);
    EXPECT_EQ(states(), "100");
    EXPECT_FALSE(GetRadioButtonState(xls, 1));
    EXPECT_THROW(GetRadioButtonState(xls, buttons.back() + 1), EZuraVezCoreException);
    SetObjectLinkedCell(xls, buttons[0], Cell(4, 2));
    SetRadioButtonState(xls, buttons[2], true);
    ASSERT_NE(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), nullptr);
    EXPECT_EQ(xls.GetCellValue(4, 2).AsNumber(), 3);
    EXPECT_EQ(states(), "001");
    xls.SetCellValue(4, 2, TCellValue::FromNumber(2), -1);
    EXPECT_EQ(states(), "010");
}

// Option buttons of two groups (a box's and the loose ones) deleted one at a
// time, and the box itself: the rest of each group keep their order and
// their cell link on the first button left, the box's buttons join the
// loose ones behind them bringing their link, and selecting a button clears
// its own group alone.
TEST(ControlCreation, DeletedOptionButtonsLeaveTheirGroupsInOrder)
{
    const struct {
        const char* Name;
        std::vector<std::u16string> Deleted;
    } cases[] = {
        {"a middle button of each group", {u"B2", u"L2"}},
        {"the last of each group", {u"B3", u"L3"}},
        {"the first of each group, then the box", {u"B1", u"L1", u"Box"}},
        {"the box, then buttons that were in it", {u"Box", u"B2", u"L1", u"B1"}},
        {"every button of the box, then the box", {u"B3", u"B1", u"B2", u"Box"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TXlsFile xls;
        xls.NewFile(1);
        AddGroupBox(xls, At(1, 1, 10, 5), u"Box", u"Box");
        std::vector<std::u16string> inBox, loose;
        for (int32_t i = 1; i <= 3; ++i) {
            const std::u16string k(1, static_cast<char16_t>(u'0' + i));
            AddRadioButton(xls, At(2 * i, 2, 2 * i + 1, 4), u"In", u"B" + k);
            AddRadioButton(xls, At(18 + 2 * i, 2, 19 + 2 * i, 4), u"Out", u"L" + k);
            inBox.push_back(u"B" + k);
            loose.push_back(u"L" + k);
        }
        const auto indexOf = [&xls](const std::u16string& name) {
            for (const TSheetControl& control : GetSheetControls(xls))
                if (control.Name == name)
                    return control.ObjectIndex;
            return 0;
        };
        SetObjectLinkedCell(xls, indexOf(u"B1"), Cell(1, 8));
        SetObjectLinkedCell(xls, indexOf(u"L1"), Cell(2, 8));
        const std::u16string boxLink = u"$H$1";
        std::u16string looseLink = u"$H$2";
        for (const std::u16string& gone : c.Deleted) {
            SCOPED_TRACE(Utf16ToUtf8(gone));
            const int32_t at = indexOf(gone);
            ASSERT_GT(at, 0);
            DeleteObject(xls, at);
            if (gone == u"Box") {
                if (!inBox.empty())
                    looseLink = boxLink;
                loose.insert(loose.end(), inBox.begin(), inBox.end());
                inBox.clear();
            }
            std::erase(inBox, gone);
            std::erase(loose, gone);
            for (const std::vector<std::u16string>* group : {&inBox, &loose})
                for (size_t i = 0; i < group->size(); ++i) {
                    const TSheetControl button = GetSheetControl(xls, indexOf((*group)[i]));
                    EXPECT_EQ(button.GroupPosition, static_cast<int32_t>(i) + 1) << Utf16ToUtf8((*group)[i]);
                    EXPECT_EQ(button.LinkedCell, i > 0 ? u"" : group == &inBox ? boxLink : looseLink)
                        << Utf16ToUtf8((*group)[i]);
                }
            // The last of each group selected, then the first of the box's.
            for (const std::vector<std::u16string>* group : {&inBox, &loose})
                if (!group->empty())
                    SetRadioButtonState(xls, indexOf(group->back()), true);
            if (!inBox.empty())
                SetRadioButtonState(xls, indexOf(inBox.front()), true);
            for (const std::vector<std::u16string>* group : {&inBox, &loose})
                for (const std::u16string& b : *group) {
                    const bool on = group == &inBox ? b == inBox.front() : b == loose.back();
                    EXPECT_EQ(GetRadioButtonState(xls, indexOf(b)), on) << Utf16ToUtf8(b);
                }
        }
    }
}

// A group's link that names no cell any more (its row deleted) goes to
// the next first button as it is when the first button goes.
TEST(ControlCreation, AGroupsBrokenLinkGoesOnWithItsFirstButton)
{
    const std::pair<const char*, std::function<void(TXlsFile&)>> removals[] = {
        {"DeleteObject", [](TXlsFile& xls) { DeleteObject(xls, 1); }},
        {"rows deleted",
         [](TXlsFile& xls) { xls.DeleteRange(TXlsCellRange::Create(2, 1, 3, 16), TFlxInsertMode::ShiftRowDown); }},
    };
    for (const auto& [name, remove] : removals) {
        SCOPED_TRACE(name);
        TXlsFile xls;
        xls.NewFile(1);
        for (int32_t i = 0; i < 3; ++i)
            AddRadioButton(xls, At(3 + 3 * i, 2, 4 + 3 * i, 4), u"Pick", {});
        SetObjectLinkedCell(xls, 1, Cell(1, 8));
        xls.DeleteRange(TXlsCellRange::Create(1, 1, 1, 16), TFlxInsertMode::ShiftRowDown);
        ASSERT_EQ(GetSheetControl(xls, 1).LinkedCell, u"#REF!");
        ASSERT_NO_THROW(remove(xls));
        ASSERT_EQ(GetObjectCount(xls), 2);
        EXPECT_EQ(GetSheetControl(xls, 1).LinkedCell, u"#REF!");
        EXPECT_EQ(GetSheetControl(xls, 1).GroupPosition, 1);
        EXPECT_EQ(GetSheetControl(xls, 2).LinkedCell, u"");
        EXPECT_EQ(GetSheetControl(xls, 2).GroupPosition, 2);
    }
}

// What the sheet's controls answer, and the ring fields and states their
// OBJ records hold as stored.
std::vector<std::string> ControlLines(TXlsFile& xls)
{
    std::vector<std::string> lines;
    for (const TSheetControl& c : GetSheetControls(xls)) {
        std::string line = std::to_string(c.ObjectIndex) + " id " + std::to_string(c.ObjId) + " " +
                           Utf16ToUtf8(c.KindName()) + " " + Utf16ToUtf8(c.Name) + " link " + Utf16ToUtf8(c.LinkedCell);
        if (c.Data.HasRadio)
            line += " group " + std::to_string(c.GroupFirst) + "/" + std::to_string(c.GroupPosition) +
                    (GetRadioButtonState(xls, c.ObjectIndex) ? " on" : " off");
        lines.push_back(line);
    }
    if (const TEscherContainerRecord* root = xls.Drawings().Tree(xls.Workbook(), xls.ActiveSheet()).Root())
        ForEachEscherRecord(*root, [&lines](const TEscherRecord& r, int) {
            const auto* data = dynamic_cast<const TEscherClientDataRecord*>(&r);
            const TObjRecord* obj = data && data->ExpectedKind() == TClientType::Object ? ObjOf(*data) : nullptr;
            if (!obj)
                return;
            const TFormControlData d = ReadFormControl(*obj);
            if (d.HasRadio || d.HasCheck)
                lines.push_back("obj " + std::to_string(d.ObjId) + " next " + std::to_string(d.NextRadioId) +
                                (d.FirstInGroup ? " first" : "") + " check " + std::to_string(d.CheckState) +
                                " link bytes " + std::to_string(d.LinkedCell.size()));
        });
    return lines;
}

// A range deletion's group boxes leave through the kept controls when their
// whole group goes with them; a box whose group keeps a button goes the
// full way, and so does a list asked for nothing it can follow.
TEST(ControlCreation, KeptControlsReleaseGroupBoxesGoingWithAllTheirButtons)
{
    const struct {
        const char* Name;
        std::vector<std::u16string> Going;
        bool Kept;
    } cases[] = {
        {"a box with its buttons", {u"BoxA", u"A1", u"A2"}, true},
        {"two boxes with their buttons and a loose one", {u"A2", u"BoxB", u"BoxA", u"B1", u"A1", u"B2", u"L1"}, true},
        {"a box without buttons", {u"Empty"}, true},
        {"buttons without their box", {u"A1", u"B2"}, true},
        {"a box keeping a button", {u"BoxA", u"A1"}, false},
        {"a box alone", {u"BoxB"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TXlsFile xls;
        xls.NewFile(1);
        AddGroupBox(xls, At(1, 1, 10, 5), u"BoxA", u"BoxA");
        AddRadioButton(xls, At(2, 2, 3, 4), u"A1", u"A1");
        AddRadioButton(xls, At(5, 2, 6, 4), u"A2", u"A2");
        AddGroupBox(xls, At(20, 1, 30, 5), u"BoxB", u"BoxB");
        AddRadioButton(xls, At(22, 2, 23, 4), u"B1", u"B1");
        AddRadioButton(xls, At(25, 2, 26, 4), u"B2", u"B2");
        AddRadioButton(xls, At(40, 2, 41, 4), u"L1", u"L1");
        AddRadioButton(xls, At(43, 2, 44, 4), u"L2", u"L2");
        AddGroupBox(xls, At(50, 1, 55, 5), u"Empty", u"Empty");
        SetObjectLinkedCell(xls, 2, Cell(1, 8));
        std::map<std::u16string, TSheetControl> byName;
        for (const TSheetControl& control : GetSheetControls(xls))
            byName[control.Name] = control;
        std::vector<int32_t> going;
        for (const std::u16string& name : c.Going)
            going.push_back(byName.at(name).ObjectIndex);
        const std::vector<std::string> before = ControlLines(xls);
        EXPECT_EQ(ReleaseKeptRangeControls(xls, going), c.Kept);
        const std::vector<std::string> after = ControlLines(xls);
        if (!c.Kept) {
            EXPECT_EQ(after, before);
            continue;
        }
        // The buttons going are stored outside every ring; a group none of
        // whose buttons goes is stored as it was.
        const auto goes = [&c](const std::u16string& name) {
            return std::find(c.Going.begin(), c.Going.end(), name) != c.Going.end();
        };
        for (const auto& [group, names] : std::map<char16_t, std::vector<std::u16string>>{
                 {u'A', {u"A1", u"A2"}}, {u'B', {u"B1", u"B2"}}, {u'L', {u"L1", u"L2"}}}) {
            const bool touched = goes(names[0]) || goes(names[1]);
            for (const std::u16string& name : names) {
                const std::string id = "obj " + std::to_string(byName.at(name).ObjId) + " next ";
                const auto line = std::find_if(after.begin(), after.end(),
                                               [&id](const std::string& l) { return l.starts_with(id); });
                ASSERT_NE(line, after.end());
                if (goes(name)) {
                    EXPECT_TRUE(line->starts_with(id + "0 check")) << *line;
                } else if (!touched) {
                    EXPECT_TRUE(std::find(before.begin(), before.end(), *line) != before.end()) << *line;
                }
            }
        }
    }
}

// Rows holding whole group boxes go with their buttons: the groups below
// keep their order, states, rings and links, as a fresh reading finds them.
TEST(ControlCreation, RowsOfWholeGroupBoxesLeaveTheOtherGroupsAsTheyWere)
{
    TXlsFile xls;
    xls.NewFile(1);
    for (int32_t box = 0; box < 3; ++box) {
        const int32_t top = 1 + 12 * box;
        AddGroupBox(xls, At(top, 1, top + 10, 5), u"Box", {});
        const int32_t first = AddRadioButton(xls, At(top + 1, 2, top + 2, 4), u"One", {});
        const int32_t second = AddRadioButton(xls, At(top + 4, 2, top + 5, 4), u"Two", {});
        SetObjectLinkedCell(xls, first, Cell(60 + box, 8));
        SetRadioButtonState(xls, second, true);
    }
    AddRadioButton(xls, At(50, 2, 51, 4), u"Loose", {});
    const int32_t loose = AddRadioButton(xls, At(53, 2, 54, 4), u"Loose", {});
    SetRadioButtonState(xls, loose, true);
    // The first two boxes go; the third and the loose buttons move up.
    xls.DeleteRange(TXlsCellRange::Create(1, 1, 24, 16), TFlxInsertMode::ShiftRowDown);
    const std::vector<std::string> lines = ControlLines(xls);
    NoteFormulaHolderChange();
    EXPECT_EQ(ControlLines(xls), lines);
    const std::vector<TSheetControl> controls = GetSheetControls(xls);
    ASSERT_EQ(controls.size(), 5u);
    EXPECT_EQ(controls[0].Data.Kind(), TFormControlKind::GroupBox);
    EXPECT_EQ(controls[1].GroupPosition, 1);
    EXPECT_EQ(controls[1].LinkedCell, u"$H$38");
    EXPECT_EQ(controls[2].GroupFirst, controls[1].ObjId);
    EXPECT_EQ(controls[3].GroupPosition, 1);
    EXPECT_EQ(controls[4].GroupFirst, controls[3].ObjId);
    EXPECT_EQ(GetControlStates(xls, controls), (std::vector<int32_t>{0, 0, 1, 0, 1}));
    for (const std::string& line : lines)
        EXPECT_FALSE(line.starts_with("not stored")) << line;
}

// Rows of group boxes deleted while their buttons, fixed to the sheet,
// stay: every button joins the loose ones in drawing order, and each
// group's link goes in turn to the loose group's first button (the last
// handed on stays), in a binary record or as kept text alike.
TEST(ControlCreation, ButtonsLeftByDeletedBoxesHandTheirLinksOnInTurn)
{
    for (const bool asText : {false, true}) {
        SCOPED_TRACE(asText ? "kept text" : "binary");
        TXlsFile xls;
        xls.NewFile(1);
        std::vector<int32_t> firsts;
        for (int32_t box = 0; box < 3; ++box) {
            const int32_t top = 1 + 10 * box;
            AddGroupBox(xls, At(top, 1, top + 8, 5), u"Box", {});
            for (int32_t b = 0; b < 2; ++b) {
                TClientAnchor fixed = At(top + 1 + 3 * b, 2, top + 2 + 3 * b, 4);
                fixed.AnchorType = TZvAnchorType::DontMoveAndDontResize;
                const int32_t index = AddRadioButton(xls, fixed, u"Pick", {});
                SetObjectAnchor(xls, index, fixed);
                if (b == 0)
                    firsts.push_back(index);
            }
        }
        for (size_t box = 0; box < firsts.size(); ++box) {
            const TCellAddress cell = Cell(40 + static_cast<int32_t>(box), 8);
            if (asText)
                SetObjectMacro(xls, firsts[box], u"Run");  // its links move into a kept record
            SetObjectLinkedCell(xls, firsts[box], cell);
        }
        xls.DeleteRange(TXlsCellRange::Create(1, 1, 30, 16), TFlxInsertMode::ShiftRowDown);
        const std::vector<TSheetControl> controls = GetSheetControls(xls);
        ASSERT_EQ(controls.size(), 6u);
        for (size_t i = 0; i < controls.size(); ++i) {
            EXPECT_EQ(controls[i].GroupPosition, static_cast<int32_t>(i) + 1);
            EXPECT_EQ(controls[i].GroupFirst, controls[0].ObjId);
            EXPECT_EQ(controls[i].LinkedCell, i == 0 ? u"$H$12" : u"");
        }
        const std::vector<std::string> lines = ControlLines(xls);
        for (const std::string& line : lines)
            EXPECT_FALSE(line.starts_with("not stored")) << line;
        NoteFormulaHolderChange();
        EXPECT_EQ(ControlLines(xls), lines);
    }
}

// A box whose ring reaches buttons lying in other boxes is deleted: each
// button joins the group of the box it lies in (the loose ones' for none),
// after that group's buttons, and in group order each link goes to the
// first button of the group it joined, the last handed on staying there.
// The kept list follows the deletion as a fresh reading finds it.
TEST(ControlCreation, ADeletedBoxsButtonsJoinSeveralGroupsWithTheirLinks)
{
    const struct {
        const char* Name;
        int32_t SecondRow;  // where the ring's third button lies (0-based)
        std::vector<std::string> Expected;
    } cases[] = {
        {"into two boxes and the loose ones", 22,
         {"y1 1 $H$2", "z1 1 $H$3", "xf 1 $H$1", "x1 2 ", "x2 2 "}},
        {"two links into one box", 6, {"y1 1 $H$3", "z1 1 ", "xf 1 $H$1", "x1 2 ", "x2 3 "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TXlsFile xls;
        xls.NewFile(1);
        TFileControls controls;
        controls.Add(19, 0, 9);    // box Y, rows 1-10
        controls.Add(19, 20, 29);  // box Z, rows 21-30
        const int32_t boxX = 3;
        controls.Add(19, 0, 29);  // box X around both, later in drawing order
        controls.Add(12, 2, 3, true, 4);    // y1: Y's ring of one
        controls.Add(12, 24, 25, true, 5);  // z1: Z's ring of one
        // X's ring: xf (in X alone), x1 (in Y), x2 (in Z or Y).
        controls.Add(12, 12, 13, true, 7);
        controls.Add(12, 4, 5, false, 8);
        controls.Add(12, c.SecondRow, c.SecondRow + 1, false, 6);
        controls.SaveTo(xls);
        // Links of their own on xf, x1 and x2: $H$1, $H$2, $H$3.
        xls.Drawings().EditTree(xls.Workbook(), xls.ActiveSheet());
        const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
        for (int32_t i = 0; i < 3; ++i) {
            const auto* data = objects.FindShape(5 + i, u"")->FindChild<TEscherClientDataRecord>();
            TObjSubrecord link;
            link.Ft = TObjRecord::FtCheckBoxFormula;
            link.Kind = TObjSubrecordKind::Formula;
            link.Formula.Tokens = {0x24, static_cast<uint8_t>(i), 0, 7, 0};
            ASSERT_TRUE(dynamic_cast<TRawClientData&>(*data->ClientData).EditObj()->Add(std::move(link)));
        }
        xls.Drawings().EditTree(xls.Workbook(), xls.ActiveSheet());
        const char* names[] = {"y1", "z1", "xf", "x1", "x2"};
        // Read once to keep the list; the states set follow it.
        ASSERT_EQ(GetSheetControl(xls, 7).GroupPosition, 2);
        SetRadioButtonState(xls, 8, true);
        ASSERT_NE(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), nullptr);
        DeleteObject(xls, boxX);
        EXPECT_NE(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), nullptr);
        const std::vector<std::string> kept = ControlLines(xls);
        std::vector<std::string> got;
        for (const TSheetControl& control : GetSheetControls(xls))
            if (control.Data.HasRadio)
                got.push_back(std::string(names[control.ObjId - 4]) + " " + std::to_string(control.GroupPosition) +
                              " " + Utf16ToUtf8(control.LinkedCell));
        EXPECT_EQ(got, c.Expected);
        NoteFormulaHolderChange();
        EXPECT_EQ(ControlLines(xls), kept);
        for (const std::string& line : kept)
            EXPECT_FALSE(line.starts_with("not stored")) << line;
    }
}

// Random nested and overlapping boxes over option buttons, some buttons
// with links of their own, the boxes deleted one by one with states set
// between: the kept list follows each deletion (buttons joining several
// groups, several links handed on) and answers as a fresh reading does.
TEST(ControlCreation, BoxDeletionsAmongNestedBoxesFollowTheKeptList)
{
    int32_t deletions = 0, kept = 0;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        uint32_t state = seed;
        const auto next = [&state](uint32_t n) {
            state = state * 1664525u + 1013904223u;
            return static_cast<int32_t>((state >> 8) % n);
        };
        TXlsFile xls;
        xls.NewFile(1);
        for (int32_t step = 0; step < 40; ++step) {
            const int32_t row = 1 + next(40), col = 1 + next(4);
            if (next(3) == 0)
                AddGroupBox(xls, At(row, col, row + 2 + next(12), col + 2 + next(4)), u"Box", {});
            else
                AddRadioButton(xls, At(row, col + 1, row + 1, col + 2), u"Pick", {});
        }
        // A link of its own ($H$n) on every third button, first of its
        // group or not.
        xls.Drawings().EditTree(xls.Workbook(), xls.ActiveSheet());
        const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
        for (int32_t i = 0; i < objects.Count(); ++i) {
            const auto* data = objects.FindShape(i, u"")->FindChild<TEscherClientDataRecord>();
            TObjRecord* obj = dynamic_cast<TRawClientData&>(*data->ClientData).EditObj();
            if (!obj->Find(TObjRecord::FtRadioData) || next(3) != 0)
                continue;
            const TBytes tokens{0x24, static_cast<uint8_t>(i), 0, 7, 0};
            if (TObjSubrecord* formula = obj->FindToEdit(TObjRecord::FtCheckBoxFormula)) {
                formula->Formula.Tokens = tokens;
                continue;
            }
            TObjSubrecord link;
            link.Ft = TObjRecord::FtCheckBoxFormula;
            link.Kind = TObjSubrecordKind::Formula;
            link.Formula.Tokens = tokens;
            ASSERT_TRUE(obj->Add(std::move(link)));
        }
        xls.Drawings().EditTree(xls.Workbook(), xls.ActiveSheet());
        for (int32_t k = 0; k < 8; ++k) {
            SCOPED_TRACE(k);
            std::vector<int32_t> boxes;
            for (const TSheetControl& c : GetSheetControls(xls))
                if (c.Data.Kind() == TFormControlKind::GroupBox)
                    boxes.push_back(c.ObjectIndex);
            if (boxes.empty())
                break;
            if (next(2))
                SetRadioButtonState(xls, 1 + next(static_cast<uint32_t>(GetObjectCount(xls))), true);
            DeleteObject(xls, boxes[static_cast<size_t>(next(static_cast<uint32_t>(boxes.size())))]);
            ++deletions;
            kept += xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
            const std::vector<std::string> lines = ControlLines(xls);
            NoteFormulaHolderChange();
            ASSERT_EQ(ControlLines(xls), lines);
            // Every ring as read is the one its record holds.
            for (const TSheetControl& c : GetSheetControls(xls))
                if (c.Data.HasRadio) {
                    const std::string ring = "obj " + std::to_string(c.ObjId) + " next " +
                                             std::to_string(c.Data.NextRadioId) + (c.Data.FirstInGroup ? " first" : "");
                    ASSERT_TRUE(std::any_of(lines.begin(), lines.end(),
                                            [&ring](const std::string& l) { return l.starts_with(ring + " check"); }))
                        << ring;
                }
        }
    }
    // Nearly all deletions went through the kept list.
    EXPECT_GT(kept * 10, deletions * 9) << kept << " of " << deletions;
}

// Random additions, deletions, state sets, links and row deletions on two
// workbooks alike: one keeps its control list from deletion to deletion,
// the other has it read anew before each step. They must answer alike, and
// every ring stored must be the ring the groups are read as.
TEST(ControlCreation, KeptControlsFollowRandomEditsAsAFreshReading)
{
    struct TStep {
        uint32_t Op, Pick;
        int32_t Row, Col;
    };
    // Each workbook runs alone: a change anywhere drops a kept list.
    const auto run = [](const std::vector<TStep>& steps, bool readAnew, int32_t& keptDeletions, int32_t& keptSets,
                        int32_t& keptAdds, int32_t& keptBoxDeletions, int32_t& keptPlainAdds,
                        int32_t& keptRangeEdits, int32_t& keptBoxAdds) {
        TXlsFile xls;
        xls.NewFile(1);
        // Formulas in cells: a range edit changes them after the drawing.
        for (int32_t row = 1; row <= 70; row += 7)
            xls.SetCellFormula(row, 20, u"=A1+T" + Utf8ToUtf16(std::to_string(row + 1)), -1);
        std::vector<std::vector<std::string>> answers;
        for (size_t i = 0; i < steps.size(); ++i) {
            const uint32_t op = steps[i].Op, pick = steps[i].Pick;
            const int32_t row = steps[i].Row, col = steps[i].Col;
            const int32_t count = GetObjectCount(xls);
            std::vector<int32_t> buttons, boxes;
            for (const TSheetControl& c : GetSheetControls(xls)) {
                if (c.Data.HasRadio)
                    buttons.push_back(c.ObjectIndex);
                if (c.Data.Kind() == TFormControlKind::GroupBox)
                    boxes.push_back(c.ObjectIndex);
            }
            if (readAnew)
                NoteFormulaHolderChange();
            const std::u16string name = u"S" + Utf8ToUtf16(std::to_string(i));
            const auto act = [&] {
                if (op <= 2) {
                    keptAdds += xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
                    // Now and then a fixed button: range edits leave it where it is.
                    TClientAnchor a = At(row, col, row + 1, col + 1);
                    if (pick % 5 == 0)
                        a.AnchorType = TZvAnchorType::DontMoveAndDontResize;
                    AddRadioButton(xls, a, u"Pick", name);
                } else if (op == 3) {
                    // Controls of other kinds added between the buttons: the
                    // list follows them, a macro kept as text too.
                    const bool wasKept = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
                    const TClientAnchor a = At(row, col, row + 1, col + 1);
                    if (pick < 400)
                        AddCheckbox(xls, a, u"Tick", 1, Cell(row, 12), name);
                    else if (pick < 500)
                        AddCheckbox(xls, a, u"Tick", 2, {}, name);
                    else if (pick < 600)
                        AddLabel(xls, a, u"Note", name);
                    else if (pick < 700)
                        AddListBox(xls, a, name, Cell(row, 13), Range(1, 14, 4, 14), 1, 2);
                    else if (pick < 800)
                        AddComboBox(xls, a, name, {}, Range(1, 14, 4, 14), 3);
                    else if (pick < 900)
                        AddSpinner(xls, a, name, Cell(row, 13), kSpin);
                    else if (pick < 950)
                        AddButton(xls, a, u"Run", name, {});
                    else
                        AddButton(xls, a, u"Run", name, u"Macro1");
                    keptPlainAdds +=
                        wasKept && xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
                } else if (op == 4) {
                    TObjectProperties p;
                    p.Anchor = At(row, col, row + 1, col + 1);
                    AddAutoShape(xls, p, 1);
                } else if (op == 5 && pick < 400) {
                    // Nested and overlapping boxes: buttons go to the next.
                    const bool wasKept = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
                    TClientAnchor a = pick < 200 ? At(row, 1, row + 12, 8)
                                                 : At(row, 1 + col % 3, row + 3 + pick % 9, 5 + col % 3);
                    if (pick % 7 == 0)
                        a.AnchorType = TZvAnchorType::DontMoveAndDontResize;
                    AddGroupBox(xls, a, u"Box", name);
                    keptBoxAdds += wasKept && xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
                } else if (op == 6 && pick < 400 && !boxes.empty()) {
                    const bool wasKept = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
                    DeleteObject(xls, boxes[pick % boxes.size()]);
                    keptBoxDeletions +=
                        wasKept && xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
                } else if (op <= 8 && count > 0) {
                    keptDeletions += xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
                    DeleteObject(xls, static_cast<int32_t>(1 + pick % static_cast<uint32_t>(count)));
                } else if (op == 9 && !buttons.empty()) {
                    keptSets += xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
                    SetRadioButtonState(xls, buttons[pick % buttons.size()], true);
                } else if (op == 10 && !buttons.empty()) {
                    SetObjectLinkedCell(xls, buttons[pick % buttons.size()], Cell(row, 10));
                } else if (op == 11) {
                    // The list follows range edits and moves: it stays kept through them.
                    const bool wasKept = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
                    if (pick % 5 == 0)
                        // Moved cells take their objects along and cover others.
                        xls.MoveRange(TXlsCellRange::Create(row, 1, row + 3 + pick % 7, 4 + col),
                                      1 + static_cast<int32_t>(pick * 7 % 60), 1 + pick % 3, TFlxInsertMode::NoneDown);
                    else if (pick < 300)
                        xls.DeleteRange(TXlsCellRange::Create(row, 1, row + 2, 1), TFlxInsertMode::ShiftRowDown);
                    else if (pick < 500)
                        xls.DeleteRange(TXlsCellRange::Create(row, 1, row + 3, 16), TFlxInsertMode::ShiftRowDown);
                    else if (pick < 700)
                        xls.DeleteRange(TXlsCellRange::Create(row, 2, row + 5, 9), TFlxInsertMode::NoneDown);
                    else if (pick < 850)
                        // Tall enough to take whole group boxes with their buttons.
                        xls.DeleteRange(TXlsCellRange::Create(row, 1, row + 23, 16), TFlxInsertMode::ShiftRowDown);
                    else if (pick < 930)
                        // Rows inserted inside boxes stretch them.
                        xls.InsertAndCopyRange(TXlsCellRange::Create(row, 1, row + 1 + pick % 4, 1),
                                               TFlxInsertMode::ShiftRowDown);
                    else
                        xls.InsertAndCopyRange(TXlsCellRange::Create(1, col, 1, col + pick % 2),
                                               TFlxInsertMode::ShiftColRight);
                    keptRangeEdits +=
                        wasKept && xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
                }
            };
            try {
                act();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "step " << i << " op " << op << ": " << e.what();
                return answers;
            }
            std::vector<std::string> lines = ControlLines(xls);
            // Every button's ring as read is the one its record holds.
            for (const TSheetControl& c : GetSheetControls(xls))
                if (c.Data.HasRadio) {
                    const std::string ring = "obj " + std::to_string(c.ObjId) + " next " +
                                             std::to_string(c.Data.NextRadioId) + (c.Data.FirstInGroup ? " first" : "");
                    if (std::none_of(lines.begin(), lines.end(),
                                     [&ring](const std::string& l) { return l.starts_with(ring + " check"); }))
                        lines.push_back("not stored: " + ring);
                }
            // A button set is the one checked in its group, and the group's
            // cell holds its place.
            if (op == 9 && !buttons.empty()) {
                const int32_t index = buttons[pick % buttons.size()];
                const std::vector<TSheetControl> controls = GetSheetControls(xls);
                const auto set = std::find_if(controls.begin(), controls.end(), [index](const TSheetControl& c) {
                    return c.ObjectIndex == index && c.Data.HasRadio;
                });
                for (const TSheetControl& c : controls)
                    if (set != controls.end() && c.Data.HasRadio && c.GroupFirst == set->GroupFirst &&
                        c.Data.CheckState != (c.ObjId == set->ObjId ? 1 : 0))
                        lines.push_back("wrong state: obj " + std::to_string(c.ObjId));
                const TCellAddress cell = GetControlLinkedCell(xls, index);
                if (set != controls.end() && !cell.IsNull() && cell.Sheet().empty() &&
                    xls.GetCellValue(cell.Row(), cell.Col()) != TCellValue::FromNumber(set->GroupPosition))
                    lines.push_back("wrong state: cell of obj " + std::to_string(set->ObjId));
            }
            answers.push_back(std::move(lines));
        }
        return answers;
    };
    for (uint32_t seed : {1u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        uint32_t state = seed;
        const auto next = [&state](uint32_t n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        std::vector<TStep> steps(160);
        for (TStep& s : steps) {
            s.Op = next(12);
            s.Pick = next(1000);
            s.Row = static_cast<int32_t>(1 + next(60));
            s.Col = static_cast<int32_t>(2 + next(4));
        }
        int32_t keptDeletions = 0, freshDeletions = 0, keptSets = 0, freshSets = 0, keptAdds = 0, freshAdds = 0;
        int32_t keptBoxes = 0, freshBoxes = 0, keptPlainAdds = 0, freshPlainAdds = 0;
        int32_t keptRangeEdits = 0, freshRangeEdits = 0, keptBoxAdds = 0, freshBoxAdds = 0;
        const auto fresh = run(steps, true, freshDeletions, freshSets, freshAdds, freshBoxes, freshPlainAdds,
                               freshRangeEdits, freshBoxAdds);
        const auto kept = run(steps, false, keptDeletions, keptSets, keptAdds, keptBoxes, keptPlainAdds,
                              keptRangeEdits, keptBoxAdds);
        // The list was followed through deletions, state sets and adds, not
        // read anew each time.
        EXPECT_GT(keptDeletions, 5) << keptDeletions;
        EXPECT_GT(keptSets, 0) << keptSets;
        EXPECT_GT(keptAdds, 5) << keptAdds;
        // Group boxes deleted through the list, which stayed kept.
        EXPECT_GT(keptBoxes, 0) << keptBoxes;
        // Adds of other kinds kept the list.
        EXPECT_GT(keptPlainAdds, 0) << keptPlainAdds;
        // Range edits, row and column inserts among them, kept the list.
        EXPECT_GT(keptRangeEdits, 2) << keptRangeEdits;
        // Group boxes added kept the list.
        EXPECT_GT(keptBoxAdds, 0) << keptBoxAdds;
        EXPECT_EQ(freshDeletions + freshSets + freshAdds + freshBoxes + freshPlainAdds + freshRangeEdits + freshBoxAdds,
                  0);
        for (size_t i = 0; i < steps.size(); ++i) {
            ASSERT_EQ(kept[i], fresh[i]) << "step " << i << " op " << steps[i].Op;
            for (const std::string& line : kept[i])
                ASSERT_FALSE(line.starts_with("not stored") || line.starts_with("wrong state"))
                    << "step " << i << ": " << line;
        }
    }
}

// Rows and columns deleted or inserted move the group boxes: the controls
// kept follow them, so that a button added where a box now lies joins its
// group, as on a sheet read anew; the list lasts through the edit, cell
// formulas moving with it.
TEST(ControlCreation, KeptControlsFollowBoxesMovedByRangeEdits)
{
    using TEdit = std::function<void(TXlsFile&)>;
    const struct {
        const char* Name;
        TEdit Edit;
        // The new button lies in the box only where the box lies now.
        TClientAnchor Button;
    } cases[] = {
        {"rows deleted above",
         [](TXlsFile& x) { x.DeleteRange(TXlsCellRange::Create(1, 1, 5, 1), TFlxInsertMode::ShiftRowDown); },
         At(6, 3, 7, 4)},
        {"rows deleted, the loose button's row with them",
         [](TXlsFile& x) { x.DeleteRange(TXlsCellRange::Create(2, 1, 4, 1), TFlxInsertMode::ShiftRowDown); },
         At(8, 3, 9, 4)},
        {"rows inserted above",
         [](TXlsFile& x) { x.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 6, 1), TFlxInsertMode::ShiftRowDown); },
         At(24, 3, 25, 4)},
        {"rows inserted inside the box",
         [](TXlsFile& x) { x.InsertAndCopyRange(TXlsCellRange::Create(12, 1, 17, 1), TFlxInsertMode::ShiftRowDown); },
         At(24, 3, 25, 4)},
        {"columns inserted left",
         [](TXlsFile& x) { x.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 3), TFlxInsertMode::ShiftColRight); },
         At(12, 9, 13, 10)},
        {"the box and its button moved down",
         [](TXlsFile& x) { x.MoveRange(TXlsCellRange::Create(9, 1, 21, 8), 50, 1, TFlxInsertMode::NoneDown); },
         At(53, 3, 54, 4)},
        {"the box moved over the second loose button",
         [](TXlsFile& x) { x.MoveRange(TXlsCellRange::Create(9, 1, 21, 8), 30, 1, TFlxInsertMode::NoneDown); },
         At(33, 3, 34, 4)},
        {"cells moved over the box's button",
         [](TXlsFile& x) { x.MoveRange(TXlsCellRange::Create(60, 3, 61, 4), 12, 3, TFlxInsertMode::NoneDown); },
         At(14, 3, 15, 4)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        const auto run = [&k](bool readAnew, bool& kept) {
            TXlsFile xls;
            xls.NewFile(1);
            xls.SetCellFormula(30, 20, u"=SUM(T1:T29)", -1);
            std::vector<std::vector<std::string>> answers;
            const auto step = [&](const std::function<void()>& edit) {
                if (readAnew)
                    NoteFormulaHolderChange();
                edit();
                answers.push_back(ControlLines(xls));
            };
            step([&] { AddGroupBox(xls, At(10, 2, 20, 8), u"Box", u""); });
            step([&] { AddRadioButton(xls, At(12, 3, 13, 4), u"A", u""); });
            step([&] { AddRadioButton(xls, At(3, 3, 3, 4), u"Loose", u""); });
            step([&] { AddRadioButton(xls, At(40, 3, 41, 4), u"Loose 2", u""); });
            step([&] {
                k.Edit(xls);
                kept = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
            });
            step([&] { AddRadioButton(xls, k.Button, u"New", u""); });
            step([&] { SetRadioButtonState(xls, GetObjectCount(xls), true); });
            step([&] { DeleteObject(xls, 1); });
            return answers;
        };
        bool keptFresh = false, keptFollowed = false;
        const auto fresh = run(true, keptFresh);
        const auto followed = run(false, keptFollowed);
        EXPECT_TRUE(keptFollowed);
        ASSERT_EQ(followed.size(), fresh.size());
        for (size_t i = 0; i < fresh.size(); ++i)
            EXPECT_EQ(followed[i], fresh[i]) << "step " << i;
    }
}

// Rows deleted under a fixed group box: the box stays, and when every
// button of its group goes the kept list follows, the box holding no group
// then; a button that stays (fixed) sends the deletion the full way. Both
// answer as a sheet read anew, and a button added in the box makes its
// group.
TEST(ControlCreation, RowsDeletedUnderAFixedGroupBoxKeepTheControlList)
{
    constexpr TZvAnchorType fixed = TZvAnchorType::DontMoveAndDontResize;
    for (const bool buttonStays : {false, true}) {
        SCOPED_TRACE(buttonStays ? "a fixed button stays" : "every button goes");
        const auto run = [buttonStays](bool readAnew, bool& kept) {
            TXlsFile xls;
            xls.NewFile(1);
            std::vector<std::vector<std::string>> answers;
            const auto step = [&](const std::function<void()>& edit) {
                if (readAnew)
                    NoteFormulaHolderChange();
                edit();
                answers.push_back(ControlLines(xls));
            };
            step([&] { AddGroupBox(xls, At(2, 1, 12, 8), u"Box", u""); });
            step([&] { SetObjectAnchor(xls, 1, TClientAnchor::Create(fixed, 2, 0, 1, 0, 12, 0, 8, 0)); });
            step([&] { AddRadioButton(xls, At(4, 2, 5, 3), u"A", u""); });
            step([&] { AddRadioButton(xls, At(6, 2, 7, 3), u"B", u""); });
            step([&] { SetObjectLinkedCell(xls, 2, Cell(1, 10)); });
            if (buttonStays)
                step([&] { SetObjectAnchor(xls, 3, TClientAnchor::Create(fixed, 6, 0, 2, 0, 7, 0, 3, 0)); });
            step([&] { AddRadioButton(xls, At(20, 2, 21, 3), u"Loose", u""); });
            step([&] { SetRadioButtonState(xls, 4, true); });
            step([&] {
                // The list followed is the one kept before, not one read again.
                const TKeptControls* before = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet());
                xls.DeleteRange(TXlsCellRange::Create(3, 1, 8, 1), TFlxInsertMode::ShiftRowDown);
                kept = before && xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) == before;
            });
            step([&] { AddRadioButton(xls, At(9, 2, 10, 3), u"New", u""); });
            step([&] { SetRadioButtonState(xls, GetObjectCount(xls), true); });
            return answers;
        };
        bool keptFresh = false, keptFollowed = false;
        const auto fresh = run(true, keptFresh);
        const auto followed = run(false, keptFollowed);
        if (!buttonStays) {
            EXPECT_TRUE(keptFollowed);
        }
        ASSERT_EQ(followed.size(), fresh.size());
        for (size_t i = 0; i < fresh.size(); ++i)
            EXPECT_EQ(followed[i], fresh[i]) << "step " << i;
    }
}

// Rows deleted over fixed option buttons and group boxes, stored fixed as
// the drawing reads them (also with flag bits beside the two it reads):
// the kept controls release what goes and rejoin what a fixed box lets go,
// with no reading of the sheet's controls, and the groups answer as a sheet
// read anew before the deletion.
TEST(ControlCreation, DeletionsOverFixedButtonsGoThroughTheKeptControls)
{
    for (const int32_t flags : {3, 0x13}) {
        const auto fixed = static_cast<TZvAnchorType>(flags);
        SCOPED_TRACE(flags);
        const auto run = [fixed](bool readAnew, int64_t& readings) {
            TXlsFile xls;
            xls.NewFile(1);
            std::vector<std::vector<std::string>> answers;
            AddGroupBox(xls, At(2, 1, 12, 8), u"Box", u"");
            AddRadioButton(xls, At(4, 2, 5, 3), u"A", u"");
            AddRadioButton(xls, At(6, 2, 7, 3), u"B", u"");
            AddRadioButton(xls, At(9, 2, 10, 3), u"C", u"");
            AddGroupBox(xls, At(20, 1, 30, 8), u"Fixed box", u"");
            AddRadioButton(xls, At(22, 2, 23, 3), u"D", u"");
            AddRadioButton(xls, At(25, 2, 26, 3), u"E", u"");
            AddRadioButton(xls, At(40, 2, 41, 3), u"F", u"");
            AddRadioButton(xls, At(43, 2, 44, 3), u"G", u"");
            SetObjectAnchor(xls, 3, TClientAnchor::Create(fixed, 6, 0, 2, 0, 7, 0, 3, 0));
            SetObjectAnchor(xls, 5, TClientAnchor::Create(fixed, 20, 0, 1, 0, 30, 0, 8, 0));
            SetObjectAnchor(xls, 9, TClientAnchor::Create(fixed, 43, 0, 2, 0, 44, 0, 3, 0));
            SetObjectLinkedCell(xls, 2, Cell(1, 10));
            SetObjectLinkedCell(xls, 6, Cell(2, 10));
            SetObjectLinkedCell(xls, 8, Cell(3, 10));
            answers.push_back(ControlLines(xls));
            const int64_t before = RangeDeletionControlReadings();
            for (const auto& [top, bottom] : {std::pair(43, 44), std::pair(20, 24), std::pair(3, 6)}) {
                if (readAnew)
                    NoteFormulaHolderChange();
                xls.DeleteRange(TXlsCellRange::Create(top, 1, bottom, 1), TFlxInsertMode::ShiftRowDown);
                answers.push_back(ControlLines(xls));
                for (const TSheetControl& c : GetSheetControls(xls))
                    if (c.Data.HasRadio)
                        SetRadioButtonState(xls, c.ObjectIndex, true);
                answers.push_back(ControlLines(xls));
            }
            readings = RangeDeletionControlReadings() - before;
            return answers;
        };
        int64_t freshReadings = 0, keptReadings = 0;
        const auto fresh = run(true, freshReadings);
        const auto kept = run(false, keptReadings);
        EXPECT_EQ(keptReadings, 0);
        EXPECT_EQ(freshReadings, 0);
        ASSERT_EQ(kept.size(), fresh.size());
        for (size_t i = 0; i < fresh.size(); ++i)
            EXPECT_EQ(kept[i], fresh[i]) << "step " << i;
    }
}

// Option buttons asked one by one by their index answer from the kept list,
// read by the first question, as the full reading answers them: the state
// and the linked cell come from the button's group.
TEST(ControlCreation, OptionButtonsAskedByIndexAnswerFromTheKeptList)
{
    TXlsFile xls;
    xls.NewFile(1);
    AddGroupBox(xls, At(1, 1, 10, 6), u"Box", u"Box");
    AddRadioButton(xls, At(2, 2, 3, 3), u"A", u"A");
    AddRadioButton(xls, At(4, 2, 5, 3), u"B", u"B");
    AddRadioButton(xls, At(12, 2, 13, 3), u"C", u"C");
    AddRadioButton(xls, At(14, 2, 15, 3), u"D", u"D");
    AddCheckbox(xls, At(16, 2, 17, 3), u"Tick", 1, Cell(20, 1), u"Tick");
    // The boxed group's link on its first button, the loose group's on its
    // second: both are the group's.
    SetObjectLinkedCell(xls, 2, Cell(1, 10));
    SetObjectLinkedCell(xls, 5, Cell(2, 10));
    xls.SetCellValue(1, 10, TCellValue::FromNumber(2), -1);
    xls.SetCellValue(2, 10, TCellValue::FromNumber(1), -1);
    NoteFormulaHolderChange();
    ASSERT_EQ(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), nullptr);
    const struct {
        int32_t Index;
        const char16_t* Name;
        bool Selected;
        TCellAddress Link;
    } cases[] = {
        {2, u"A", false, Cell(1, 10)}, {3, u"B", true, Cell(1, 10)},    {4, u"C", true, Cell(2, 10)},
        {5, u"D", false, Cell(2, 10)}, {6, u"Tick", false, Cell(20, 1)}, {1, u"Box", false, TCellAddress::CreateNull()},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Index);
        // A path names the object itself and reads every control.
        const std::u16string path = u"@" + std::u16string(k.Name);
        EXPECT_EQ(GetRadioButtonState(xls, k.Index), k.Selected);
        EXPECT_EQ(GetRadioButtonState(xls, k.Index, path), k.Selected);
        EXPECT_EQ(GetObjectLinkedCell(xls, k.Index), k.Link);
        EXPECT_EQ(GetControlLinkedCell(xls, k.Index), k.Link);
        EXPECT_EQ(GetObjectLinkedCell(xls, k.Index, path), k.Link);
    }
    // The first question read the list, kept for those after it.
    EXPECT_NE(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), nullptr);
    EXPECT_THROW(GetRadioButtonState(xls, 7), EZuraVezCoreException);
}

// Linked cells set on option buttons one by one go to their groups' first
// buttons through the kept list, which stays: the buttons answer with the
// group's link and write their place there.
TEST(ControlCreation, OptionButtonLinksSetOneByOneKeepTheControlList)
{
    TXlsFile xls;
    xls.NewFile(1);
    AddGroupBox(xls, At(1, 1, 10, 6), u"Box", u"Box");
    AddRadioButton(xls, At(2, 2, 3, 3), u"A", u"A");
    AddRadioButton(xls, At(4, 2, 5, 3), u"B", u"B");
    AddRadioButton(xls, At(12, 2, 13, 3), u"C", u"C");
    AddRadioButton(xls, At(14, 2, 15, 3), u"D", u"D");
    NoteFormulaHolderChange();
    EXPECT_FALSE(GetRadioButtonState(xls, 3));
    const TKeptControls* kept = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet());
    ASSERT_NE(kept, nullptr);
    SetObjectLinkedCell(xls, 3, Cell(1, 10));
    SetObjectLinkedCell(xls, 5, Cell(2, 10));
    EXPECT_EQ(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), kept);
    EXPECT_EQ(GetObjectLinkedCell(xls, 2), Cell(1, 10));
    EXPECT_EQ(GetObjectLinkedCell(xls, 5), Cell(2, 10));
    std::vector<std::u16string> links;
    for (const TSheetControl& c : GetSheetControls(xls))
        links.push_back(c.LinkedCell);
    EXPECT_EQ(links, (std::vector<std::u16string>{u"", u"$J$1", u"", u"$J$2", u""}));
    SetRadioButtonState(xls, 5, true);
    EXPECT_EQ(xls.GetCellValue(2, 10).AsNumber(), 2);
    // An empty link removes the group's.
    SetObjectLinkedCell(xls, 2, TCellAddress::CreateNull());
    EXPECT_TRUE(GetObjectLinkedCell(xls, 3).IsNull());
    EXPECT_EQ(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), kept);
    EXPECT_EQ(ControlLines(xls), [&] {
        NoteFormulaHolderChange();
        return ControlLines(xls);
    }());
}

// Group boxes added beside option buttons follow the kept list: loose
// buttons in a new box make its group (the loose group's first taking its
// link along to the next loose one), buttons of an older box stay there,
// and each step answers as a sheet read anew.
TEST(ControlCreation, GroupBoxesAddedKeepTheControlList)
{
    TXlsFile xls;
    xls.NewFile(1);
    AddGroupBox(xls, At(20, 1, 30, 6), u"Old", u"Old");
    for (int32_t i = 0; i < 6; ++i)
        AddRadioButton(xls, At(2 + 2 * i, 2, 3 + 2 * i, 3), u"L", u"L" + Utf8ToUtf16(std::to_string(i + 1)));
    AddRadioButton(xls, At(22, 2, 23, 3), u"P", u"P1");
    AddRadioButton(xls, At(24, 2, 25, 3), u"P", u"P2");
    SetObjectLinkedCell(xls, 2, Cell(1, 10));
    SetRadioButtonState(xls, 4, true);
    NoteFormulaHolderChange();
    EXPECT_TRUE(GetRadioButtonState(xls, 4));
    const TKeptControls* kept = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet());
    ASSERT_NE(kept, nullptr);
    const auto fresh = [&xls] {
        NoteFormulaHolderChange();
        return ControlLines(xls);
    };
    const struct {
        TClientAnchor Box;
        std::vector<int32_t> Buttons;  // object indexes of its group
    } steps[] = {
        {At(1, 1, 7, 6), {2, 3, 4}},     // the loose group's first among them
        {At(19, 1, 31, 7), {}},          // round the old box: its buttons stay
        {At(1, 1, 3, 4), {}},            // inside the first new box
        {At(1, 1, 40, 9), {5, 6, 7}},    // the loose buttons left
        {At(50, 1, 52, 3), {}},          // holding nothing
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Box.Row1);
        const int32_t index = AddGroupBox(xls, step.Box, u"Box", u"");
        EXPECT_EQ(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), kept);
        std::vector<int32_t> buttons;
        for (const int32_t id : GroupBoxButtons(xls, index))
            for (const TSheetControl& c : GetSheetControls(xls))
                if (c.ObjId == id)
                    buttons.push_back(c.ObjectIndex);
        EXPECT_EQ(buttons, step.Buttons);
        const std::vector<std::string> lines = ControlLines(xls);
        EXPECT_EQ(lines, fresh());
        for (const std::string& line : lines)
            EXPECT_FALSE(line.starts_with("not stored")) << line;
        kept = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet());
        ASSERT_NE(kept, nullptr);
    }
    // The loose group's link went on with it: L4, first of the last box's
    // group, holds it, and a button set there writes its place.
    EXPECT_EQ(GetObjectLinkedCell(xls, 5), Cell(1, 10));
    SetRadioButtonState(xls, 6, true);
    EXPECT_EQ(xls.GetCellValue(1, 10).AsNumber(), 2);
    EXPECT_TRUE(GetRadioButtonState(xls, 4));
    EXPECT_EQ(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), kept);
    EXPECT_EQ(ControlLines(xls), fresh());
}

// A group box added around loose option buttons finds them among the
// buttons of its rows: boxes added one by one beside many buttons look at
// few each, and buttons moved by a range edit or added since are found.
TEST(ControlCreation, GroupBoxesAddedLookOnlyAtTheButtonsOfTheirRows)
{
    TXlsFile xls;
    xls.NewFile(1);
    constexpr int32_t n = 60;
    for (int32_t i = 0; i < n; ++i)
        AddRadioButton(xls, At(2 + 3 * i, 2, 3 + 3 * i, 3), u"L", u"");
    const TKeptControls* kept = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet());
    ASSERT_NE(kept, nullptr);
    const uint64_t before = kept->ButtonsLookedAt;
    // The box around the button at the object index, its top row given,
    // holds it alone.
    const auto boxAround = [&xls](int32_t index, int32_t row) {
        const int32_t box = AddGroupBox(xls, At(row - 1, 1, row + 2, 4), u"Box", u"");
        const std::vector<int32_t> buttons = GroupBoxButtons(xls, box);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(GetSheetControl(xls, index).ObjId, buttons.front());
    };
    for (int32_t i = 1; i <= n / 2; ++i)
        boxAround(i, 2 + 3 * (i - 1));
    ASSERT_EQ(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), kept);
    EXPECT_LE(kept->ButtonsLookedAt - before, static_cast<uint64_t>(n));
    // Rows inserted above move every button; a button added after.
    xls.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
    boxAround(n / 2 + 1, 4 + 3 * (n / 2));
    const int32_t late = AddRadioButton(xls, At(3 * n + 10, 2, 3 * n + 11, 3), u"L", u"");
    boxAround(late, 3 * n + 10);
    // The loose buttons left keep their group, as a fresh reading has it.
    const std::vector<std::string> lines = ControlLines(xls);
    NoteFormulaHolderChange();
    EXPECT_EQ(ControlLines(xls), lines);
}

// A control of another kind added between option buttons joins the kept
// list instead of dropping it, so the next button added reads no controls;
// the edits after it answer as on a sheet read anew before each step; a
// macro kept as text beside the drawing joins the list with its record.
TEST(ControlCreation, ControlsOfOtherKindsAddedKeepTheControlList)
{
    using TAdd = std::function<void(TXlsFile&, const TClientAnchor&)>;
    const struct {
        const char* Name;
        TAdd Add;
        bool StaysKept;
    } cases[] = {
        {"check box", [](TXlsFile& x, const TClientAnchor& a) { AddCheckbox(x, a, u"Tick", 2, {}, u""); }, true},
        {"linked check box",
         [](TXlsFile& x, const TClientAnchor& a) { AddCheckbox(x, a, u"Tick", 1, Cell(2, 12), u""); }, true},
        {"label", [](TXlsFile& x, const TClientAnchor& a) { AddLabel(x, a, u"Note", u""); }, true},
        {"list box",
         [](TXlsFile& x, const TClientAnchor& a) { AddListBox(x, a, u"", Cell(3, 12), Range(1, 8, 4, 8), 1, 2); },
         true},
        {"combo box", [](TXlsFile& x, const TClientAnchor& a) { AddComboBox(x, a, u"", {}, Range(1, 8, 4, 8), 3); },
         true},
        {"spinner", [](TXlsFile& x, const TClientAnchor& a) { AddSpinner(x, a, u"", Cell(4, 12), kSpin); }, true},
        {"scroll bar", [](TXlsFile& x, const TClientAnchor& a) { AddScrollBar(x, a, u"", {}, kSpin); }, true},
        {"button", [](TXlsFile& x, const TClientAnchor& a) { AddButton(x, a, u"Run", u"", {}); }, true},
        {"button with a macro",
         [](TXlsFile& x, const TClientAnchor& a) { AddButton(x, a, u"Run", u"", u"Macro1"); }, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        const auto run = [&k](bool readAnew, bool& kept) {
            TXlsFile xls;
            xls.NewFile(1);
            std::vector<std::vector<std::string>> answers;
            const auto step = [&](const std::function<void()>& edit) {
                if (readAnew)
                    NoteFormulaHolderChange();
                edit();
                answers.push_back(ControlLines(xls));
            };
            step([&] { AddGroupBox(xls, At(1, 1, 12, 8), u"Box", u""); });
            step([&] { AddRadioButton(xls, At(2, 2, 3, 3), u"A", u""); });
            step([&] { AddRadioButton(xls, At(14, 2, 15, 3), u"Loose", u""); });
            step([&] { SetObjectLinkedCell(xls, 2, Cell(1, 10)); });
            step([&] { AddRadioButton(xls, At(4, 2, 5, 3), u"B", u""); });
            step([&] {
                k.Add(xls, At(6, 2, 7, 3));
                kept = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
            });
            step([&] { AddRadioButton(xls, At(8, 2, 9, 3), u"C", u""); });
            step([&] { k.Add(xls, At(16, 2, 17, 3)); });
            step([&] { AddRadioButton(xls, At(18, 2, 19, 3), u"Loose 2", u""); });
            step([&] { SetRadioButtonState(xls, 8, true); });
            // The first one added goes, then the first button: its group's
            // link is handed on.
            step([&] { DeleteObject(xls, 5); });
            step([&] { DeleteObject(xls, 2); });
            step([&] { SetRadioButtonState(xls, 3, true); });
            const TCellValue link = xls.GetCellValue(1, 10);
            answers.push_back({link.IsNumber() ? std::to_string(link.AsNumber()) : "no number"});
            return answers;
        };
        bool keptFresh = false, keptFollowed = false;
        const auto fresh = run(true, keptFresh);
        const auto followed = run(false, keptFollowed);
        EXPECT_EQ(keptFollowed, k.StaysKept);
        ASSERT_EQ(followed.size(), fresh.size());
        for (size_t i = 0; i < fresh.size(); ++i)
            EXPECT_EQ(followed[i], fresh[i]) << "step " << i;
    }
}

// Rows deleted under group boxes whose groups keep fixed buttons: the boxes
// go (or, fixed, stay), the buttons left join the groups of the boxes they
// lie in once the rows are gone, links handed to those groups' first
// buttons; the control list follows, and every step answers as a sheet read
// anew.
TEST(ControlCreation, BoxesLeavingFixedButtonsBehindKeepTheControlList)
{
    const auto fixed = [](TClientAnchor a) {
        a.AnchorType = TZvAnchorType::DontMoveAndDontResize;
        return a;
    };
    const auto run = [&fixed](bool readAnew, int32_t& keptEdits) {
        TXlsFile xls;
        xls.NewFile(1);
        AddGroupBox(xls, At(1, 1, 4, 6), u"A", u"A");                  // 1, goes
        AddRadioButton(xls, fixed(At(2, 2, 3, 3)), u"a1", u"a1");      // 2
        AddRadioButton(xls, fixed(At(3, 2, 4, 3)), u"a2", u"a2");      // 3
        AddGroupBox(xls, At(5, 1, 12, 6), u"B", u"B");                 // 4, moves up over a1 and a2
        AddRadioButton(xls, At(10, 2, 11, 3), u"b1", u"b1");           // 5
        AddRadioButton(xls, At(20, 2, 21, 3), u"loose", u"loose");     // 6
        AddGroupBox(xls, fixed(At(30, 1, 33, 6)), u"C", u"C");         // 7, fixed, stays
        AddRadioButton(xls, At(30, 2, 31, 3), u"c1", u"c1");           // 8, goes
        AddRadioButton(xls, fixed(At(32, 2, 33, 3)), u"c2", u"c2");    // 9, stays
        AddRadioButton(xls, At(36, 2, 37, 3), u"c3", u"c3");           // 10, loose, moves into C
        SetObjectLinkedCell(xls, 2, Cell(41, 10));
        SetObjectLinkedCell(xls, 5, Cell(42, 10));
        SetObjectLinkedCell(xls, 8, Cell(43, 10));
        SetRadioButtonState(xls, 3, true);
        SetRadioButtonState(xls, 10, true);
        std::vector<std::vector<std::string>> answers;
        const auto step = [&](const std::function<void()>& edit) {
            if (readAnew)
                NoteFormulaHolderChange();
            else
                GetRadioButtonState(xls, 1);  // a list kept before the edit
            const bool wasKept = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
            edit();
            keptEdits += wasKept && xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
            answers.push_back(ControlLines(xls));
            std::string places;
            for (const TSheetControl& c : GetSheetControls(xls))
                places += Utf16ToUtf8(c.Name) + "@" + std::to_string(c.Anchor.Row1) + " ";
            answers.back().push_back(places);
        };
        // The rows of the fixed box C: c1 goes, c2 makes C's group again,
        // c3 moves into C and stays with the loose buttons.
        step([&] { xls.DeleteRange(TXlsCellRange::Create(30, 1, 33, 16), TFlxInsertMode::ShiftRowDown); });
        step([&] { SetRadioButtonState(xls, 8, true); });
        // Box A's rows: a1 and a2 stay, and lie in B once it moves up.
        step([&] { xls.DeleteRange(TXlsCellRange::Create(1, 1, 4, 1), TFlxInsertMode::ShiftRowDown); });
        step([&] { SetRadioButtonState(xls, 4, true); });
        // Cells moved over box B: it goes with its whole group, fixed
        // buttons too.
        step([&] { xls.MoveRange(TXlsCellRange::Create(50, 1, 60, 8), 1, 1, TFlxInsertMode::NoneDown); });
        // The links moved up with the rows.
        const TCellValue cells[] = {xls.GetCellValue(33, 10), xls.GetCellValue(34, 10), xls.GetCellValue(35, 10)};
        std::vector<std::string> values;
        for (const TCellValue& v : cells)
            values.push_back(v.IsNumber() ? std::to_string(v.AsNumber()) : "none");
        answers.push_back(values);
        return answers;
    };
    int32_t keptFresh = 0, keptFollowed = 0;
    const auto fresh = run(true, keptFresh);
    const auto followed = run(false, keptFollowed);
    // Both deletions, the move, and the state sets between them, kept the list.
    EXPECT_EQ(keptFollowed, 5);
    ASSERT_EQ(followed.size(), fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i)
        EXPECT_EQ(followed[i], fresh[i]) << "step " << i;
    // As the full way groups them: c2 alone in C's group, c3 still loose;
    // a1 and a2 after b1 in B's group, b1 holding a1's link.
    const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    ASSERT_EQ(followed.size(), 6u);
    EXPECT_TRUE(has(followed[0], "8 id 9 optionbutton c2 link  group 9/1 off"));
    EXPECT_TRUE(has(followed[0], "9 id 10 optionbutton c3 link  group 6/2 on"));
    EXPECT_TRUE(has(followed[2], "1 id 2 optionbutton a1 link  group 5/2 on"));
    EXPECT_TRUE(has(followed[2], "2 id 3 optionbutton a2 link  group 5/3 off"));
    EXPECT_TRUE(has(followed[2], "4 id 5 optionbutton b1 link $J$33 group 5/1 off"));
}

// A check box or list linked to a cell takes its link alone: no list of
// the sheet's controls is read for it (adding many linked controls would
// read them all at each add); an option button's link goes through the list.
TEST(ControlCreation, LinkingOtherControlsReadsNoControlList)
{
    TXlsFile xls;
    xls.NewFile(1);
    AddRadioButton(xls, At(1, 2, 2, 3), u"A", u"");
    const int32_t box = AddCheckbox(xls, At(3, 2, 4, 3), u"Tick", 1, {}, u"");
    const int32_t list = AddListBox(xls, At(5, 2, 8, 3), u"", {}, Range(1, 8, 4, 8), 0, 0);
    NoteFormulaHolderChange();
    SetObjectLinkedCell(xls, box, Cell(1, 10));
    SetObjectLinkedCell(xls, list, Cell(2, 10));
    EXPECT_EQ(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), nullptr);
    EXPECT_EQ(GetObjectLinkedCell(xls, box), Cell(1, 10));
    EXPECT_EQ(GetObjectLinkedCell(xls, list), Cell(2, 10));
    SetObjectLinkedCell(xls, 1, Cell(3, 10));
    EXPECT_NE(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), nullptr);
    EXPECT_EQ(GetObjectLinkedCell(xls, 1), Cell(3, 10));
}

// Buttons running macros added between option buttons keep the control
// list; each macro is stored once, beside its own button, also when the
// button before was deleted, and reads back as on a sheet read anew.
TEST(ControlCreation, MacroButtonsAddedKeepTheControlListAndTheirMacros)
{
    TXlsFile xls;
    xls.NewFile(1);
    AddRadioButton(xls, At(1, 2, 2, 3), u"A", u"");
    std::vector<std::u16string> macros{u""};
    for (int32_t i = 0; i < 6; ++i) {
        const std::u16string macro = u"Macro" + Utf8ToUtf16(std::to_string(i));
        const TKeptControls* kept = xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet());
        ASSERT_NE(kept, nullptr);
        AddButton(xls, At(3 + 3 * i, 2, 4 + 3 * i, 3), u"Run", u"", i % 2 ? u"=" + macro : macro);
        EXPECT_EQ(xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()), kept);
        macros.push_back(macro);
        if (i == 2) {
            // The last button goes with its record's object id free again.
            DeleteObject(xls, GetObjectCount(xls));
            macros.pop_back();
        }
        AddRadioButton(xls, At(5 + 3 * i, 2, 6 + 3 * i, 3), u"B", u"");
        macros.push_back(u"");
    }
    NoteFormulaHolderChange();
    std::vector<std::u16string> read;
    for (int32_t i = 1; i <= GetObjectCount(xls); ++i)
        read.push_back(GetObjectMacro(xls, i));
    EXPECT_EQ(read, macros);
    std::unordered_map<int32_t, int32_t> records;
    for (int32_t i = 0; i < xls.ActiveSheet().OtherRecords->Count(); ++i)
        if (const auto* r = dynamic_cast<const TXlsxControlRecord*>(xls.ActiveSheet().OtherRecords->GetItem(i))) {
            EXPECT_EQ(++records[r->ObjId], 1) << r->ObjId;
        }
    EXPECT_EQ(ControlLines(xls), [&xls] {
        NoteFormulaHolderChange();
        return ControlLines(xls);
    }());
}

// Among nested and overlapping group boxes an option button belongs to the
// first box, in drawing order, that holds it: as the sheet's controls are
// read, as a button added joins through the kept controls, and as a box
// added takes in loose buttons and lists its own.
TEST(ControlCreation, ButtonsBelongToTheFirstBoxHoldingThemAmongNestedOnes)
{
    uint32_t state = 2027;
    const auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int32_t>((state >> 8) % n);
    };
    TXlsFile xls;
    xls.NewFile(1);
    int32_t keptAdds = 0;
    for (int32_t step = 0; step < 90; ++step) {
        SCOPED_TRACE(step);
        const int32_t row = 1 + next(40), col = 1 + next(6);
        if (next(4) == 0) {
            AddGroupBox(xls, At(row, col, row + 2 + next(14), col + 2 + next(5)), u"Box", {});
        } else {
            keptAdds += xls.Drawings().KeptControls(xls.Workbook(), xls.ActiveSheet()) != nullptr;
            AddRadioButton(xls, At(row, col, row + next(2), col + 1), u"Pick", {});
        }
        const std::vector<TSheetControl> read = GetSheetControls(xls);
        // The walk over the boxes in drawing order decides.
        std::map<int32_t, int32_t> firstOfBox, countOfBox;
        std::map<int32_t, std::vector<int32_t>> buttonsOfBox;
        for (const TSheetControl& c : read) {
            if (!c.Data.HasRadio)
                continue;
            const int32_t box = GroupBoxOf(read, c);
            firstOfBox.emplace(box, c.ObjId);
            buttonsOfBox[box].push_back(c.ObjId);
            EXPECT_EQ(c.GroupFirst, firstOfBox[box]) << "button " << c.ObjectIndex;
            EXPECT_EQ(c.GroupPosition, ++countOfBox[box]) << "button " << c.ObjectIndex;
        }
        for (const TSheetControl& c : read) {
            if (c.Data.Kind() == TFormControlKind::GroupBox) {
                EXPECT_EQ(GroupBoxButtons(xls, c.ObjectIndex), buttonsOfBox[c.ObjId]) << "box " << c.ObjectIndex;
            }
        }
    }
    EXPECT_GT(keptAdds, 10);
}

// Cells cleared over option buttons (and rows deleted under them) take the
// buttons out of their groups as deleting each of them does: the rings of
// the buttons left closed, a group's link on its next first button. Where
// the group would reach a box holding another group, the two join.
TEST(ControlCreation, ButtonsOfAClearedRangeLeaveTheirGroupsAsDeletedOnes)
{
    const struct {
        const char* Name;
        int32_t Top, Bottom;  // the rows cleared
    } cases[] = {
        {"the first two of the box", 2, 5},
        {"the last two of the box and the first loose one", 4, 21},
        {"a middle button", 4, 5},
        {"every button of the box, its box staying", 2, 7},
        {"the first loose button, the next in the second box", 20, 21},
    };
    // A box of three buttons, a second box with its own group below, and
    // three loose buttons whose second lies in the second box.
    const auto build = [](TXlsFile& xls) {
        xls.NewFile(1);
        AddGroupBox(xls, At(1, 1, 10, 8), u"Box", u"Box");
        AddGroupBox(xls, At(30, 1, 40, 8), u"Other", u"Other");
        for (int32_t i = 1; i <= 3; ++i)
            AddRadioButton(xls, At(2 * i, 2, 2 * i + 1, 4), u"In", {});
        AddRadioButton(xls, At(32, 2, 33, 4), u"Below", {});
        for (int32_t i = 1; i <= 3; ++i)
            AddRadioButton(xls, At(18 + 2 * i, 10, 19 + 2 * i, 12), u"Out", {});
        // It keeps its group there.
        SetObjectAnchor(xls, 8, At(35, 2, 36, 4));
        // Each group's link on its first button.
        SetObjectLinkedCell(xls, 3, Cell(1, 14));
        SetObjectLinkedCell(xls, 6, Cell(2, 14));
        SetObjectLinkedCell(xls, 7, Cell(3, 14));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TXlsFile cleared, deleted, covered;
        build(cleared);
        build(deleted);
        build(covered);
        std::vector<int32_t> inside;
        for (const TSheetControl& control : GetSheetControls(deleted))
            if (control.Data.HasRadio && control.Anchor.Row1 >= c.Top && control.Anchor.Row2 <= c.Bottom)
                inside.push_back(control.ObjectIndex);
        ASSERT_FALSE(inside.empty());
        cleared.DeleteRange(TXlsCellRange::Create(c.Top, 1, c.Bottom, 13), TFlxInsertMode::NoneDown);
        // Empty cells moved over them take them as well.
        covered.MoveRange(TXlsCellRange::Create(60, 1, 60 + c.Bottom - c.Top, 13), c.Top, 1, TFlxInsertMode::NoneDown);
        for (auto at = inside.rbegin(); at != inside.rend(); ++at)
            DeleteObject(deleted, *at);
        EXPECT_EQ(ControlLines(cleared), ControlLines(deleted));
        EXPECT_EQ(ControlLines(covered), ControlLines(deleted));
        // Selecting the last button of each group answers alike too.
        for (TXlsFile* xls : {&cleared, &deleted, &covered})
            for (const TSheetControl& control : GetSheetControls(*xls))
                if (control.Data.HasRadio)
                    SetRadioButtonState(*xls, control.ObjectIndex, true);
        EXPECT_EQ(ControlLines(cleared), ControlLines(deleted));
        EXPECT_EQ(ControlLines(covered), ControlLines(deleted));
        for (int32_t row = 1; row <= 3; ++row) {
            EXPECT_EQ(cleared.GetCellValue(row, 14), deleted.GetCellValue(row, 14)) << row;
            EXPECT_EQ(covered.GetCellValue(row, 14), deleted.GetCellValue(row, 14)) << row;
        }
    }
}

// A group's first button deleted hands the group to the next, which lies
// outside the box, beside the sheet's loose group: the two are one group
// then, whether the deletion follows the kept controls or reads them anew.
TEST(ControlCreation, AGroupHandedToTheLooseButtonsJoinsTheirGroup)
{
    for (const bool readAnew : {false, true}) {
        SCOPED_TRACE(readAnew ? "read anew" : "kept");
        TXlsFile xls;
        xls.NewFile(1);
        AddGroupBox(xls, At(1, 1, 12, 8), u"Box", u"Box");       // 1
        const int32_t a = AddRadioButton(xls, At(2, 2, 3, 3), u"A", u"A");  // 2
        AddRadioButton(xls, At(5, 2, 6, 3), u"B", u"B");         // 3
        AddRadioButton(xls, At(30, 2, 31, 3), u"C", u"C");       // 4
        // B leaves the box, and keeps its group.
        SetObjectAnchor(xls, 3, At(40, 2, 41, 3));
        ASSERT_EQ(GetSheetControl(xls, 3).GroupFirst, GetSheetControl(xls, a).ObjId);
        SetRadioButtonState(xls, 3, true);  // B
        SetRadioButtonState(xls, 4, true);  // C, another group
        ASSERT_TRUE(GetRadioButtonState(xls, 3));
        if (readAnew)
            NoteFormulaHolderChange();
        DeleteObject(xls, a);
        // B (now 2) and C (now 3) are one group: setting one clears the other.
        const TSheetControl b = GetSheetControl(xls, 2);
        EXPECT_EQ(b.GroupFirst, GetSheetControl(xls, 3).GroupFirst);
        SetRadioButtonState(xls, 2, true);
        EXPECT_TRUE(GetRadioButtonState(xls, 2));
        EXPECT_FALSE(GetRadioButtonState(xls, 3));
        SetRadioButtonState(xls, 3, true);
        EXPECT_FALSE(GetRadioButtonState(xls, 2));
    }
}

// A box added over one button of a file's ring takes it out of the ring:
// the rest of the ring stays one group with its cell link.
TEST(ControlCreation, ABoxAddedOverARingsButtonTakesItOut)
{
    TXlsFile xls;
    xls.NewFile(1);
    TFileControls controls;
    controls.Add(12, 0, 1, true, 2);  // rows 1-2
    controls.Add(12, 3, 4, false, 3);  // rows 4-5
    controls.Add(12, 7, 8, false, 1);  // rows 8-9
    controls.SaveTo(xls);
    SetObjectLinkedCell(xls, 3, Cell(1, 8));
    ASSERT_EQ(GetSheetControl(xls, 1).LinkedCell, u"$H$1");

    AddGroupBox(xls, At(4, 1, 6, 5), u"Box", u"Box");
    EXPECT_EQ(GetSheetControl(xls, 1).GroupPosition, 1);
    EXPECT_EQ(GetSheetControl(xls, 3).GroupPosition, 2);
    EXPECT_EQ(GetSheetControl(xls, 2).GroupPosition, 1);
    EXPECT_EQ(GetObjectLinkedCell(xls, 3).Col(), 8);
    EXPECT_TRUE(GetObjectLinkedCell(xls, 2).IsNull());
    SetRadioButtonState(xls, 3, true);
    EXPECT_EQ(xls.GetCellValue(1, 8).AsNumber(), 2);
    SetRadioButtonState(xls, 2, true);
    EXPECT_TRUE(GetRadioButtonState(xls, 3));
}

// A box (or the sheet, for buttons in no box) holds one group: of two
// rings whose first buttons lie in it, the last drawn opens the group and
// the other's buttons join it after the ring, in drawing order. A ring's
// buttons stay with it wherever they lie.
TEST(ControlCreation, ABoxTakesOneRingAndTheOthersButtonsJoinIt)
{
    for (const bool boxed : {true, false}) {
        SCOPED_TRACE(boxed ? "in a box" : "on the sheet");
        TXlsFile xls;
        xls.NewFile(1);
        TFileControls controls;
        controls.Add(boxed ? 19 : 14, 0, 10);  // a label draws no group
        controls.Add(12, 1, 2, true, 3);        // ring 2 -> 3
        controls.Add(12, 3, 4, false, 2);
        controls.Add(12, 5, 6, true, 5);        // ring 4 -> 5
        controls.Add(12, 7, 8, false, 4);
        controls.Add(12, 9, 10, true, 7);       // ring 6 -> 7, 7 out of the box
        controls.Add(12, 20, 21, false, 6);
        controls.SaveTo(xls);

        std::vector<int32_t> places;
        for (int32_t index = 2; index <= 7; ++index)
            places.push_back(GetSheetControl(xls, index).GroupPosition);
        EXPECT_EQ(places, (std::vector<int32_t>{3, 4, 5, 6, 1, 2}));
        SetObjectLinkedCell(xls, 3, Cell(1, 8));
        SetRadioButtonState(xls, 2, true);
        EXPECT_EQ(xls.GetCellValue(1, 8).AsNumber(), 3);
        EXPECT_EQ(GetObjectLinkedCell(xls, 7).Col(), 8);
        SetRadioButtonState(xls, 7, true);
        EXPECT_FALSE(GetRadioButtonState(xls, 2));
        EXPECT_EQ(xls.GetCellValue(1, 8).AsNumber(), 2);
    }
}

// What the properties of a new shape say besides place and text reaches
// its option table: fill (a picture's bytes into the blip store), line,
// links, title, aspect, text body, effects, and its macro.
TEST(ControlCreation, AutoShapesTakeTheirFillLineLinksAndSettings)
{
    TXlsFile xls;
    xls.NewFile(1);
    TObjectProperties p;
    p.Anchor = At(2, 2, 6, 5);
    p.ShapeName = u"Styled";
    p.Fill = NewShapeFill(true, NewSolidFill(TDrawingColor::FromRgb(0x10, 0x20, 0x30)));
    p.Line = NewShapeLine(true, NewLineStyleWithWidth(NewSolidFill(TDrawingColor::FromRgb(0x40, 0x50, 0x60)), 25400));
    p.ClickHyperlink.Target = u"https://example.com/click";
    p.HoverHyperlink.Target = u"https://example.com/hover";
    p.Title = u"The title";
    p.LockAspectRatio = true;
    p.BodyProperties = std::make_unique<TBodyPr>();
    p.BodyProperties->TextAnchor = 1;
    p.EffectXml = TEffectProperties::Create(u"<a:effectLst><a:glow rad=\"1\"/></a:effectLst>");
    p.Effects = NewShapeEffects(1, TDrawingColor::FromRgb(1, 2, 3));
    p.Macro = u"Macro1";
    const int32_t index = AddAutoShape(xls, p, 1);

    const IShapeProperties read = xls.GetObjectShapeProperties(index);
    const IShapeOptionList& options = read->GetShapeOptions();
    EXPECT_EQ(options->GetInt(385, 0), 0x302010);     // fillColor
    EXPECT_EQ(options->GetInt(448, 0), 0x605040);     // lineColor
    EXPECT_EQ(options->GetInt(459, 0), 25400);        // lineWidth
    EXPECT_EQ(options->GetHyperlink(898, {}).Target, u"https://example.com/click");
    EXPECT_EQ(options->GetInt(127, 0) & 0x00800080, 0x00800080);  // fLockAspectRatio and its use bit
    EXPECT_EQ(read->GetTitle(), u"The title");
    EXPECT_EQ(read->GetHoverHyperlink().Target, u"https://example.com/hover");
    ASSERT_NE(read->GetBodyProperties(), nullptr);
    EXPECT_EQ(read->GetBodyProperties()->TextAnchor, 1);
    EXPECT_EQ(read->GetEffectXml(), p.EffectXml.Text);
    ASSERT_NE(read->GetEffects(), nullptr);
    EXPECT_EQ(read->GetEffects()->StyleIndex, 1);
    EXPECT_EQ(GetSheetControl(xls, index).Macro, u"Macro1");
    // The sheet's shape fills answer the new shape's fill and line.
    const std::vector<TResolvedShapeFill> fills = GetResolvedShapeFills(xls, 1);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].Name, u"Styled");
    EXPECT_EQ(fills[0].LineWidth, 25400);

    // A picture fill given as bytes is stored and read back from the store.
    TObjectProperties pictured;
    pictured.Anchor = At(8, 2, 12, 5);
    TBlip blip = NewBlip(TBlipCompression::None, Png(), u"", u"image/png");
    pictured.Fill = NewShapeFill(true, std::make_shared<TBlipFill>(0, true, blip, Nullable<TDrawingRelativeRect>(),
                                                                    TBlipFillStretch{}));
    const int32_t second = AddAutoShape(xls, pictured, 1);
    const std::optional<TShapeFillImage> image = xls.GetShapeFillImage(*xls.GetObjectShapeProperties(second));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->Bytes, Png());
    EXPECT_EQ(xls.Drawings().Group(xls.Workbook()).GetBStore()->GetCount(), 1);
}

// A text linked to a cell shows the cell as the sheet shows it now, and
// keeps what it showed.
// The shape properties of a new shape reach it: its flips, its rotation
// and its other options; a connector type draws with its connector style
// unless the options name one.
TEST(ControlCreation, AutoShapesTakeTheirShapeProperties)
{
    TXlsFile xls;
    xls.NewFile(1);
    TObjectProperties p;
    p.Anchor = At(2, 2, 6, 5);
    p.ShapeName = u"Turned";
    p.ShapeProperties = NewShapeProperties();
    p.ShapeProperties->SetFlipH(true);
    p.ShapeProperties->GetShapeOptions()->SetFixed(4, 0, 30.0);             // rotation
    p.ShapeProperties->GetShapeOptions()->SetInt64(327, 10800, 5400);        // adjustValue
    p.ShapeProperties->GetShapeOptions()->SetString(896, u"Other name");
    const int32_t turned = AddAutoShape(xls, p, 1);
    IShapeProperties read = xls.GetObjectShapeProperties(turned);
    EXPECT_TRUE(read->GetFlipH());
    EXPECT_FALSE(read->GetFlipV());
    EXPECT_DOUBLE_EQ(read->GetShapeOptions()->GetFixed(4, 0), 30.0);
    EXPECT_EQ(read->GetShapeOptions()->GetInt(327, 0), 5400);
    EXPECT_EQ(read->GetShapeName(), u"Turned");
    EXPECT_EQ(read->GetShapeOptions()->GetInt(0x0303, -1), -1);  // a rectangle draws no connector

    struct TConnectorCase {
        int32_t ShapeType, Given, Stored;
    };
    for (const TConnectorCase c : {TConnectorCase{34, -1, 1}, TConnectorCase{32, -1, 0}, TConnectorCase{38, -1, 2},
                                   TConnectorCase{34, 2, 2}}) {
        SCOPED_TRACE(c.ShapeType);
        p.ShapeName = u"Line";
        p.ShapeProperties = NewShapeProperties();
        p.ShapeProperties->SetFlipV(true);
        if (c.Given >= 0)
            p.ShapeProperties->GetShapeOptions()->SetValue(0x0303, TShapeOptionValue::FromNumber(c.Given));
        read = xls.GetObjectShapeProperties(AddAutoShape(xls, p, c.ShapeType));
        EXPECT_TRUE(read->GetFlipV());
        EXPECT_EQ(read->GetShapeOptions()->GetInt(0x0303, -1), c.Stored);
    }
}

// A shape standing for a slicer or a timeline says so in its text, on white;
// it keeps what it stands for, so it neither prints nor shows, and nor do
// its copies.
TEST(ControlCreation, PlaceholdersOfSlicersAndTimelines)
{
    const std::pair<int32_t, const char16_t*> cases[] = {
        {TXlsxObjectExtension::Slicer, u"This shape represents a slicer."},
        {TXlsxObjectExtension::TableSlicer, u"This shape represents a table slicer."},
        {TXlsxObjectExtension::Timeline, u"Timeline: Works in Excel or higher. Do not move or resize."},
    };
    for (const auto& [kind, start] : cases) {
        SCOPED_TRACE(kind);
        TXlsFile xls;
        xls.NewFile(1);
        TObjectProperties p;
        p.Anchor = At(2, 2, 6, 5);
        p.Extension = std::make_unique<TXlsxObjectExtension>(u"<ext/>", kind);
        const int32_t index = AddAutoShape(xls, p, 1);
        EXPECT_EQ(GetObjectProperties(xls, index).Text.rfind(start, 0), 0u);
        EXPECT_EQ(xls.GetObjectShapeProperties(index)->GetShapeOptions()->GetInt(385, 0), 0xFFFFFF);
        EXPECT_FALSE(GetObjectProperties(xls, index).Printed);
        EXPECT_TRUE(GetObjectProperties(xls, index).Hidden);
        xls.InsertAndCopyRange(TXlsCellRange::Create(2, 1, 6, 6), 20, 1, 1, TFlxInsertMode::NoneDown);
        ASSERT_EQ(xls.GetObjectCount(), 2);
        EXPECT_FALSE(GetObjectProperties(xls, 2).Printed);
        EXPECT_FALSE(xls.GetObjectShapeProperties(2)->GetVisible());
    }
    // An extension without its XML stands for nothing: an ordinary shape.
    TXlsFile xls;
    xls.NewFile(1);
    TObjectProperties p;
    p.Anchor = At(2, 2, 6, 5);
    p.Extension = std::make_unique<TXlsxObjectExtension>(u"", TXlsxObjectExtension::Slicer);
    const int32_t index = AddAutoShape(xls, p, 1);
    EXPECT_TRUE(GetObjectProperties(xls, index).Printed);
    EXPECT_FALSE(GetObjectProperties(xls, index).Hidden);
}

// Slicers and timelines of a drawing part stand as their placeholder
// shapes: the spreadsheet's text on white, not printed; the graphic's XML
// kept with the frame. A slicer inside a choice that requires the 2012
// slicer namespace is a table slicer.
TEST(ControlCreation, SlicersAndTimelinesOfAFileStandAsPlaceholders)
{
    const std::string sle = "http://schemas.microsoft.com/office/drawing/2010/slicer";
    const std::string sle15 = "http://schemas.microsoft.com/office/drawing/2012/slicer";
    const std::string tsle = "http://schemas.microsoft.com/office/drawing/2012/timeslicer";
    auto frame = [](int row, const std::string& name, const std::string& uri, const std::string& data) {
        return "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
               std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>3</xdr:col>"
               "<xdr:colOff>0</xdr:colOff><xdr:row>" + std::to_string(row + 4) + "</xdr:row><xdr:rowOff>0</xdr:rowOff>"
               "</xdr:to><xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"" +
               std::to_string(row + 2) + "\" name=\"" + name + "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
               "<xdr:xfrm/><a:graphic><a:graphicData uri=\"" + uri + "\">" + data +
               "</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>";
    };
    auto choice = [](const std::string& prefix, const std::string& ns, const std::string& inner) {
        return "<mc:AlternateContent><mc:Choice xmlns:" + prefix + "=\"" + ns + "\" Requires=\"" + prefix + "\">" +
               inner + "</mc:Choice><mc:Fallback/></mc:AlternateContent>";
    };
    const std::string slicerData = "<sle:slicer xmlns:sle=\"" + sle + "\" name=\"Region\"/>";
    test::TPackageBuilder b;
    b.Workbook("<sheetData/><drawing r:id=\"rD\"/>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rD", test::RelBase + "drawing", "../drawings/drawing1.xml"});
    b.Part("/xl/drawings/drawing1.xml",
           "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">" +
               choice("a14", "http://schemas.microsoft.com/office/drawing/2010/main",
                      frame(1, "Region", sle, slicerData)) +
               choice("sle15", sle15, frame(10, "Table", sle, slicerData)) +
               choice("tsle", tsle, frame(20, "Dates", tsle, "<tsle:timeslicer xmlns:tsle=\"" + tsle +
                                                             "\" name=\"Dates\"/>")) +
               "</xdr:wsDr>",
           "application/vnd.openxmlformats-officedocument.drawing+xml");
    const test::TLoaded book(b);
    const TXlsFile& xls = book.File;
    ASSERT_EQ(xls.GetObjectCount(), 3);
    const std::pair<const char16_t*, const char16_t*> expected[] = {
        {u"Region", u"This shape represents a slicer."},
        {u"Table", u"This shape represents a table slicer."},
        {u"Dates", u"Timeline: Works in Excel or higher. Do not move or resize."},
    };
    for (int32_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const TObjectPropertiesNode node = GetObjectProperties(xls, i);
        EXPECT_EQ(node.Name, expected[i - 1].first);
        EXPECT_EQ(node.Text.rfind(expected[i - 1].second, 0), 0u);
        EXPECT_FALSE(node.Printed);
    }
    const std::vector<TResolvedShapeFill> fills = GetResolvedShapeFills(xls, 1);
    ASSERT_EQ(fills.size(), 3u);
    for (const TResolvedShapeFill& fill : fills) {
        SCOPED_TRACE(Utf16ToUtf8(fill.Name));
        ASSERT_TRUE(fill.Fill && fill.Fill->GetFillType() == TFillStyleType::Solid);
        EXPECT_TRUE(static_cast<const TSolidFill&>(*fill.Fill).GetColor() == TDrawingColor::FromRgb(255, 255, 255));
    }
    int32_t kept = 0;
    const TSheet& sheet = book.Sheet();
    for (int32_t i = 0; sheet.OtherRecords && i < sheet.OtherRecords->Count(); ++i)
        if (const auto* f = dynamic_cast<const TXlsxGraphicFrameRecord*>((*sheet.OtherRecords)[i]);
            f && f->Extension) {
            ++kept;
            EXPECT_NE(f->Extension->Xml.find(f->Name == u"Dates" ? u"timeslicer" : u"slicer"), std::u16string::npos);
        }
    EXPECT_EQ(kept, 3);
}

TEST(ControlCreation, ATextLinkedToACellShowsItsDisplayedValue)
{
    TXlsFile xls;
    xls.NewFile(1);
    TObjectProperties p;
    p.Anchor = At(2, 2, 4, 4);
    p.ShapeText = TDrawingRichString::CreateFromString(u"stored");
    const int32_t box = AddAutoShape(xls, p, 202);
    TZvFormat percent = xls.GetDefaultFormatRecord();
    percent.Format = u"0%";
    const int32_t xf = xls.AddFormat(percent);
    xls.SetCellValue(1, 1, TCellValue::FromNumber(0.5), xf);
    const auto shown = [&] { return xls.GetObjectShapeProperties(box)->GetText().GetText(); };
    EXPECT_EQ(shown(), u"stored");
    SetObjectTextLink(xls, box, u"", u"A1");
    EXPECT_EQ(shown(), u"50%");
    xls.SetCellValue(1, 1, TCellValue::FromNumber(0.25), xf);
    EXPECT_EQ(shown(), u"25%");
    // Setting the text keeps the link; the text shown stays the text when
    // the link ends.
    SetObjectText(xls, box, u"", u"typed");
    EXPECT_EQ(GetObjectProperties(xls, box).Text, u"25%");
    SetObjectTextLink(xls, box, u"", u"");
    xls.SetCellValue(1, 1, TCellValue::FromNumber(1), xf);
    EXPECT_EQ(shown(), u"25%");
    SetObjectText(xls, box, u"", u"typed");
    EXPECT_EQ(shown(), u"typed");
    EXPECT_THROW(SetObjectTextLink(xls, box, u"", u"not a cell"), EZuraVezCoreException);
}

// A list's input range lies on one sheet: corners on two are refused.
TEST(ControlCreation, AnInputRangeOverTwoSheetsIsRefused)
{
    TXlsFile xls;
    xls.NewFile(2);
    const TCellAddressRange spanning{TCellAddress::CreateWithSheet(u"Sheet1", 1, 1, true, true),
                                     TCellAddress::CreateWithSheet(u"Sheet2", 4, 1, true, true)};
    const auto code = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const EZuraVezXlsAdapterException& e) {
            EXPECT_NE(e.Message().find(u"Sheets Sheet1 and Sheet2"), std::u16string::npos);
            return static_cast<int>(e.ErrorCode());
        }
        return -1;
    };
    EXPECT_EQ(code([&] { AddComboBox(xls, At(1, 3, 2, 4), u"Combo", {}, spanning, 0); }), 87);
    const int32_t list = AddListBox(xls, At(4, 3, 8, 4), u"List", {}, Range(1, 1, 4, 1), 0, 0);
    EXPECT_EQ(code([&] { SetObjectInputRange(xls, list, spanning); }), 87);
    EXPECT_EQ(GetSheetControl(xls, list).InputRange, u"$A$1:$A$4");
    // The same sheet twice, in any case, is one sheet.
    SetObjectInputRange(xls, list, {TCellAddress::CreateWithSheet(u"Sheet1", 1, 1, true, true),
                                    TCellAddress::CreateWithSheet(u"SHEET1", 3, 1, true, true)});
    EXPECT_EQ(GetSheetControl(xls, list).InputRange, u"$A$1:$A$3");
}

// A picture of the cells a defined name holds ("=Prices"): it answers the
// name's range and is drawn from those cells, not handed out as stored.
TEST(ControlCreation, APictureOfNamedCellsAnswersTheNamesRange)
{
    TXlsFile xls;
    xls.NewFile(1);
    TXlsFile::TNamedRangeText prices;
    prices.Name = u"Prices";
    prices.Formula = u"Sheet1!$B$2:$C$5";
    const int32_t name = xls.AddNamedRange(prices);
    const int32_t object =
        AddLinkedPictureControl(xls, {}, TXlsImgType::Bmp, PictureAt(At(10, 2, 12, 4), u"Cam"), u"A1:B2");
    {
        // The tree is taken for editing before the object list finds in it.
        xls.Drawings().EditTree(xls.Workbook(), xls.ActiveSheet());
        const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
        auto* obj = const_cast<TObjRecord*>(ObjOfShape(objects.Object(object - 1)));
        ASSERT_NE(obj, nullptr);
        obj->FindToEdit(TObjRecord::FtPictureFormula)->Formula.Tokens = {0x23, static_cast<uint8_t>(name), 0, 0, 0};
    }
    const int32_t image = xls.ImageIndexOfObject(object);
    ASSERT_GT(image, 0);
    const TCellAddressRange linked = GetImageLinkedRange(xls, image);
    EXPECT_EQ(linked.TopLeft.Sheet(), u"Sheet1");
    EXPECT_EQ(std::make_tuple(linked.TopLeft.Row(), linked.TopLeft.Col(), linked.BottomRight.Row(),
                              linked.BottomRight.Col()),
              std::make_tuple(2, 2, 5, 3));
    EXPECT_TRUE(IsLegacyControl(xls, object));
    TXlsImgType type = TXlsImgType::Unknown;
    std::vector<uint8_t> bytes;
    EXPECT_THROW(xls.GetImageData(image, u"", type, bytes), Exception);
    // The name gone, nothing is linked any more: the stored picture shows.
    xls.DeleteNamedRange(name);
    EXPECT_TRUE(GetImageLinkedRange(xls, image).IsEmpty());
    xls.GetImageData(image, u"", type, bytes);
    EXPECT_FALSE(bytes.empty());
}

TEST(ControlCreation, CopiedRangesCopyTheirObjects)
{
    TXlsFile xls;
    xls.NewFile(1);
    AddCheckbox(xls, At(2, 2, 3, 3), u"Inside", 0, {}, u"Inside");
    AddLabel(xls, At(2, 5, 8, 6), u"Across", u"Across");
    // Rows 2-4 copied twice below row 10: two copies of the check box.
    InsertAndCopyRangeInDrawing(xls, TXlsCellRange::Create(2, 1, 4, 4), 10, 1, 2, 0, 0);
    ASSERT_EQ(xls.GetObjectCount(), 4);
    EXPECT_EQ(xls.GetObjectAnchor(3).Row1, 10);
    EXPECT_EQ(xls.GetObjectAnchor(4).Row1, 13);
    EXPECT_EQ(xls.GetObjectName(4), u"Inside");
    EXPECT_NE(xls.GetObjectShapeId(3), xls.GetObjectShapeId(1));
    EXPECT_NE(GetSheetControl(xls, 3).ObjId, GetSheetControl(xls, 1).ObjId);
    EXPECT_EQ(GetObjectProperties(xls, 4).Text, u"Inside");
    // Insert mode 2 inserts the rows without copies.
    InsertAndCopyRangeInDrawing(xls, TXlsCellRange::Create(2, 1, 4, 4), 20, 1, 1, 0, 2);
    EXPECT_EQ(xls.GetObjectCount(), 4);
}

// A connector copied with a range joins the copies of the shapes it joined;
// copied without one of them, that end comes loose.
TEST(ControlCreation, CopiedRangesCopyTheirConnectorsJoined)
{
    TXlsFile xls;
    xls.NewFile(1);
    TObjectProperties box;
    box.Anchor = At(2, 2, 4, 4);
    box.ShapeName = u"A";
    const int32_t a = AddAutoShape(xls, box, 1);
    box.ShapeName = u"B";
    box.Anchor = At(2, 8, 4, 10);
    const int32_t b = AddAutoShape(xls, box, 1);
    const int64_t idA = xls.GetObjectShapeProperties(a)->GetShapeId();
    const int64_t idB = xls.GetObjectShapeProperties(b)->GetShapeId();
    TObjectProperties line;
    DrawElbow(line, idA, idB);
    const int32_t elbow = AddAutoShape(xls, line, 34);

    xls.InsertAndCopyRange(TXlsCellRange::Create(2, 1, 4, 10), 10, 1, 1, TFlxInsertMode::NoneDown);
    ASSERT_EQ(xls.GetObjectCount(), 6);
    const IShapeProperties source = xls.GetObjectShapeProperties(elbow);
    EXPECT_EQ(source->GetStartConnection().ShapeId(), idA);
    EXPECT_EQ(source->GetEndConnection().ShapeId(), idB);
    const IShapeProperties copy = xls.GetObjectShapeProperties(6);
    EXPECT_TRUE(copy->GetIsConnector());
    EXPECT_EQ(copy->GetStartConnection().ShapeId(), xls.GetObjectShapeProperties(4)->GetShapeId());
    EXPECT_EQ(copy->GetStartConnection().SiteIndex(), 3);
    EXPECT_EQ(copy->GetEndConnection().ShapeId(), xls.GetObjectShapeProperties(5)->GetShapeId());
    EXPECT_EQ(copy->GetEndConnection().SiteIndex(), 1);

    // The connector's row alone holds neither box: both ends of the copy
    // are loose, the source keeps its own.
    xls.InsertAndCopyRange(TXlsCellRange::Create(3, 4, 3, 8), 30, 4, 1, TFlxInsertMode::NoneDown);
    ASSERT_EQ(xls.GetObjectCount(), 7);
    const IShapeProperties alone = xls.GetObjectShapeProperties(7);
    EXPECT_TRUE(alone->GetIsConnector());
    EXPECT_EQ(alone->GetStartConnection().ShapeId(), 0);
    EXPECT_EQ(alone->GetEndConnection().ShapeId(), 0);
    EXPECT_EQ(xls.GetObjectShapeProperties(elbow)->GetStartConnection().ShapeId(), idA);
    // The copied rules and shapes are counted by the containers above them,
    // and so are those that go with a deleted shape.
    ExpectDrawingLengthsAgree(xls);
    DeleteObject(xls, 4);
    ExpectDrawingLengthsAgree(xls);
    EXPECT_EQ(xls.GetObjectShapeProperties(5)->GetStartConnection().ShapeId(), 0);

    // Copies land past the binary format's last column where the sheet goes on.
    xls.InsertAndCopyRange(TXlsCellRange::Create(2, 1, 4, 5), 2, 300, 1, TFlxInsertMode::NoneDown);
    const TObjectPropertiesNode far = GetObjectProperties(xls, xls.GetObjectCount());
    EXPECT_EQ(far.Anchor.Col1, 301);
    EXPECT_EQ(far.Anchor.Col2, 303);
}

TEST(ControlCreation, ANullAnchorIsRefusedBeforeTheOpenFile)
{
    for (const TKindCase& k : Kinds()) {
        SCOPED_TRACE(k.Kind);
        TXlsFile closed;
        try {
            k.Add(closed, TClientAnchor::CreateUnset());
            ADD_FAILURE();
        } catch (const EZuraVezCoreException& e) {
            EXPECT_EQ(e.ErrorCode(), ZvErr::NullParameter);
            EXPECT_NE(Utf16ToUtf8(e.Message()).find("\"anchor\""), std::string::npos);
        }
        // With an anchor, the closed file is the error.
        try {
            k.Add(closed, At(1, 1, 2, 2));
            ADD_FAILURE();
        } catch (const EZuraVezCoreException& e) {
            EXPECT_EQ(e.ErrorCode(), ZvErr::NoOpenFile);
        }
    }
}

TEST(ControlCreation, RenderingNeedsTheRenderEngine)
{
    TXlsFile xls;
    xls.NewFile(1);
    const int32_t index = AddLabel(xls, At(1, 1, 2, 2), u"L", u"L");
    const std::vector<std::function<void()>> renders = {
        [&] { xls.RenderObject(index, {}, 1.0); },
        [&] { xls.RenderObjects({index}, 1.0); },
        [&] { xls.RenderCells(1, 1, 5, 5, true, 1.0); },
    };
    for (const auto& render : renders) {
        try {
            render();
            ADD_FAILURE();
        } catch (const EZuraVezCoreException&) {
            ADD_FAILURE() << "a coded error";
        } catch (const Exception& e) {
            EXPECT_NE(Utf16ToUtf8(e.Message()).find("render engine has not been initialized"), std::string::npos);
        }
    }
    // The checks come first.
    EXPECT_THROW(xls.RenderObject(index + 1, {}, 1.0), EZuraVezCoreException);
    EXPECT_THROW(xls.RenderCells(0, 1, 5, 5, true, 1.0), EZuraVezCoreException);
}

// The shape properties of each object answer its own kept records (here its
// effects) as objects come and go: after one is deleted, and after a new
// one takes the object id a deleted one had.
TEST(ControlCreation, ShapePropertiesFollowTheKeptRecordsThroughEdits)
{
    TXlsFile xls;
    xls.NewFile(1);
    auto add = [&xls](int32_t row, int32_t style) {
        TObjectProperties p;
        p.Anchor = At(row, 2, row + 1, 4);
        p.Effects = NewShapeEffects(style, TDrawingColor::FromRgb(1, 2, 3));
        return AddAutoShape(xls, p, 1);
    };
    auto styles = [&xls] {
        std::vector<int32_t> out;
        for (int32_t i = 1; i <= xls.GetObjectCount(); ++i) {
            const IShapeProperties read = xls.GetObjectShapeProperties(i);
            out.push_back(read->GetEffects() ? read->GetEffects()->StyleIndex : -1);
        }
        return out;
    };
    add(2, 1);
    add(4, 2);
    EXPECT_EQ(styles(), (std::vector<int32_t>{1, 2}));
    add(6, 3);
    EXPECT_EQ(styles(), (std::vector<int32_t>{1, 2, 3}));
    DeleteObject(xls, 3);
    EXPECT_EQ(styles(), (std::vector<int32_t>{1, 2}));
    add(8, 4);
    EXPECT_EQ(styles(), (std::vector<int32_t>{1, 2, 4}));
    DeleteObject(xls, 1);
    EXPECT_EQ(styles(), (std::vector<int32_t>{2, 4}));
    add(10, 5);
    EXPECT_EQ(styles(), (std::vector<int32_t>{2, 4, 5}));
}

} // namespace
} // namespace zv
