// Range edits of a sheet that the formulas of other sheets name: only the
// holders whose 3D references reach the edited sheet are rewritten, and the
// results are those of a walk over every holder of the book.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DrawingMlNamespaces.h"
#include "TestData.h"
#include "drawingmodel/chart/ChartSummary.h"
#include "formulas/FormulaEditBounds.h"
#include "model/ConditionalFormat.h"
#include "openxml/PackageFixture.h"
#include "core/ZuraVezException.h"
#include "platform/FormatSettings.h"
#include "platform/Utf.h"
#include "workbook/EditTestSupport.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "workbook/XlsChartAccess.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"
#include "workbook/XlsFormulaRangeEdits.h"

namespace zv {
namespace {

using test::R;

std::u16string RefNum(int32_t n) { return Utf8ToUtf16(std::to_string(n)); }

std::u16string FormulaOnSheet(TXlsFile& file, int32_t sheet, int32_t row, int32_t col)
{
    file.SetActiveSheetIndex(sheet);
    const TCellValue v = file.GetCellValue(row, col);
    return v.Kind() == TCellValueKind::Formula ? v.AsFormula().Text() : u"";
}

// Formulas of another sheet that name only sheets other than the edited one
// keep their tokens: their lists are not copied and rewritten.
TEST(OtherSheetReferences, FormulasNamingOtherSheetsAloneKeepTheirTokens)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    constexpr int32_t Rows = 50;
    TXlsFile file;
    file.NewFile(3);
    file.SetActiveSheetIndex(2);
    for (int32_t r = 1; r <= Rows; ++r)
        file.SetCellFormula(r, 1, u"=Sheet3!A" + RefNum(r) + u"+1", -1);
    file.SetCellFormula(1, 2, u"=Sheet3!A1+Sheet1!A5", -1);
    file.SetActiveSheetIndex(1);

    int64_t before = ArrangedFormulaTokenLists();
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(ArrangedFormulaTokenLists() - before, 1);
    before = ArrangedFormulaTokenLists();
    file.MoveRange(R(6, 1, 6, 1), 9, 2, TFlxInsertMode::NoneDown);
    EXPECT_EQ(ArrangedFormulaTokenLists() - before, 1);
    EXPECT_EQ(FormulaOnSheet(file, 2, 1, 2), u"=Sheet3!A1+Sheet1!B9");
    EXPECT_EQ(FormulaOnSheet(file, 2, Rows, 1), u"=Sheet3!A" + RefNum(Rows) + u"+1");

    // An edit of the sheet they name reaches them all.
    file.SetActiveSheetIndex(3);
    before = ArrangedFormulaTokenLists();
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(ArrangedFormulaTokenLists() - before, Rows + 1);
    EXPECT_EQ(FormulaOnSheet(file, 2, Rows, 1), u"=Sheet3!A" + RefNum(Rows + 1) + u"+1");
    EXPECT_EQ(FormulaOnSheet(file, 2, 1, 2), u"=Sheet3!A2+Sheet1!B9");
}


// An edit reads the formulas of the sheets that name the edited one alone:
// those of a sheet naming none never work out what they reach. Holders
// entered between edits are found by the next one.
TEST(OtherSheetReferences, EditsReadOnlyTheSheetsNamingTheEditedOne)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    constexpr int32_t Rows = 200;
    TXlsFile file;
    file.NewFile(3);
    file.SetActiveSheetIndex(2);
    for (int32_t r = 1; r <= Rows; ++r)
        file.SetCellFormula(r, 1, u"=A" + RefNum(r + 1) + u"*2", -1);
    file.SetActiveSheetIndex(3);
    file.SetCellFormula(1, 1, u"=Sheet1!A5", -1);
    file.SetActiveSheetIndex(1);

    const int64_t filled = FilledFormulaBounds();
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(FilledFormulaBounds() - filled, 1);
    EXPECT_EQ(FormulaOnSheet(file, 3, 1, 1), u"=Sheet1!A6");

    // A cell formula, a name and a validation that name the sheet, entered
    // between two edits.
    file.SetActiveSheetIndex(2);
    file.SetCellFormula(1, 3, u"=Sheet1!B2", -1);
    TDataValidationInfo rule;
    rule.Kind = 1;
    rule.FirstFormula = u"=Sheet1!$C$3";
    rule.SecondFormula = u"=9";
    file.AddDataValidation(R(4, 4, 4, 4), rule);
    TXlsFile::TNamedRangeText name;
    name.Name = u"Later";
    name.Formula = u"Sheet1!$A$2:$B$3";
    file.AddNamedRange(name);
    file.SetActiveSheetIndex(1);
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(FormulaOnSheet(file, 2, 1, 3), u"=Sheet1!B3");
    EXPECT_EQ(FormulaOnSheet(file, 3, 1, 1), u"=Sheet1!A7");
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"Sheet1!$A$3:$B$4");
    file.SetActiveSheetIndex(2);
    TXlsCellRange at;
    EXPECT_EQ(file.GetDataValidation(4, 4, at).FirstFormula, u"Sheet1!$C$4");

    // The name changed to name another sheet no longer follows Sheet1.
    name.Formula = u"Sheet3!$A$2";
    file.ModifyNamedRange(1, name);
    file.SetActiveSheetIndex(1);
    file.DeleteRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"Sheet3!$A$2");
    EXPECT_EQ(FormulaOnSheet(file, 2, 1, 3), u"=Sheet1!B2");

    // A rule spelling a sheet the book lacks names the sheet once one takes
    // that name.
    file.SetActiveSheetIndex(2);
    auto rule2 = std::make_shared<TConditionalExpressionRule>(u"Later!$A$1>0", 1, false);
    file.AddConditionalFormat(TConditionalFormat::Create({R(6, 1, 6, 1)}, {rule2}, false));
    file.SetActiveSheetIndex(3);
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    file.SetActiveSheetName(u"Later");
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    file.SetActiveSheetIndex(2);
    const TConditionalFormat format = file.GetConditionalFormat(1);
    ASSERT_EQ(format.Rules.size(), 1u);
    const auto* expression = dynamic_cast<const TConditionalExpressionRule*>(format.Rules[0].get());
    ASSERT_NE(expression, nullptr);
    EXPECT_EQ(expression->Formula, u"Later!$A$2>0");
}

// --- The same edits with the holders read again before each ------------------

// Everything the formulas of a book say: cell formulas, names, validations
// and the formulas and ranges of conditional formats, sheet by sheet.
std::string FormulaHoldersText(TXlsFile& file)
{
    std::ostringstream out;
    for (int32_t s = 1; s <= file.GetSheetCount(); ++s) {
        file.SetActiveSheetIndex(s);
        out << "sheet " << Utf16ToUtf8(file.GetSheetName(s)) << "\n";
        for (int32_t r = 1; r <= file.GetSheetRowCount(s); ++r)
            for (int32_t i = 1; i <= file.ColCountInRow(s, r); ++i) {
                const int32_t c = file.ColFromIndex(s, r, i);
                const TCellValue v = file.GetCellValue(r, c);
                if (v.Kind() == TCellValueKind::Formula)
                    out << r << "," << c << " " << Utf16ToUtf8(v.AsFormula().Text()) << "\n";
            }
        for (int32_t i = 1; i <= file.GetDataValidationCount(); ++i) {
            out << "dv " << Utf16ToUtf8(file.GetDataValidationInfo(i).FirstFormula);
            for (const TXlsCellRange& r : file.GetDataValidationRanges(i))
                out << " " << r.Top << ":" << r.Left << ":" << r.Bottom << ":" << r.Right;
            out << "\n";
        }
        for (int32_t i = 1; i <= file.GetConditionalFormatCount(); ++i) {
            const TConditionalFormat format = file.GetConditionalFormat(i);
            out << "cf";
            for (const IConditionalFormatRule& rule : format.Rules)
                if (const auto* expression = dynamic_cast<const TConditionalExpressionRule*>(rule.get()))
                    out << " " << Utf16ToUtf8(expression->Formula);
            for (const TXlsCellRange& r : format.Ranges)
                out << " " << r.Top << ":" << r.Left << ":" << r.Bottom << ":" << r.Right;
            out << "\n";
        }
        for (int32_t i = 1; i <= file.GetObjectCount(); ++i) {
            const TCellAddress link = GetObjectLinkedCell(file, i);
            out << "link " << Utf16ToUtf8(link.Sheet()) << "!" << link.Row() << "," << link.Col() << "\n";
        }
    }
    for (int32_t i = 1; i <= file.GetNamedRangeCount(); ++i) {
        const TXlsFile::TNamedRangeText name = file.GetNamedRange(i);
        out << "name " << Utf16ToUtf8(name.Name) << " " << name.SheetIndex << " " << Utf16ToUtf8(name.Formula) << "\n";
    }
    return out.str();
}

// One step of a run, drawn from the generator before either book takes it.
struct THolderEditStep {
    int32_t Kind, Sheet, Row, Col, Other, Count;
    std::u16string Text;
};

std::u16string NamedSheet(int32_t sheet) { return u"Sheet" + RefNum(sheet); }

std::vector<THolderEditStep> HolderEditSteps(uint32_t seed, int32_t count)
{
    std::mt19937 random(seed);
    const auto pick = [&random](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    std::vector<THolderEditStep> steps;
    for (int32_t i = 0; i < count; ++i) {
        THolderEditStep step{pick(0, 12), pick(1, 4), pick(1, 20), pick(1, 5), pick(1, 4), pick(1, 3), u""};
        const std::u16string cell = u"A" + RefNum(pick(1, 25));
        switch (step.Kind) {
        case 0:  // a cell formula naming one or two sheets, or none
            step.Text = pick(0, 3) == 0   ? u"=" + cell + u"*2"
                        : pick(0, 1) == 0 ? u"=" + NamedSheet(step.Other) + u"!" + cell + u"+1"
                                          : u"=SUM(" + NamedSheet(step.Other) + u"!$B$2:C" + RefNum(pick(3, 30)) + u")+" +
                                                NamedSheet(pick(1, 4)) + u"!" + cell;
            break;
        case 1:  // a name, new or redefined
            step.Text = NamedSheet(step.Other) + u"!$A$" + RefNum(pick(1, 10)) + u":$B$" + RefNum(pick(11, 30));
            break;
        case 2:  // a validation
            step.Text = u"=" + NamedSheet(step.Other) + u"!$C$" + RefNum(pick(1, 25));
            break;
        case 3:  // a conditional format
            step.Text = u"=" + NamedSheet(step.Other) + u"!$A" + RefNum(pick(1, 25)) + u">0";
            break;
        default:
            break;
        }
        steps.push_back(step);
    }
    return steps;
}

// The step taken on the book; the holders read again first when forget is
// set. The error code it raised, 0 for none.
int32_t TakeHolderEditStep(TXlsFile& file, const THolderEditStep& step, bool forget)
{
    try {
        file.SetActiveSheetIndex(std::min(step.Sheet, file.GetSheetCount()));
        if (forget)
            ForgetSheetReferenceHolders(file);
        switch (step.Kind) {
        case 0:
            file.SetCellFormula(step.Row, step.Col, step.Text, -1);
            break;
        case 1: {
            TXlsFile::TNamedRangeText name;
            name.Name = u"Name" + RefNum(step.Row % 6);
            name.SheetIndex = step.Col % 2 == 0 ? 0 : step.Sheet;
            name.Formula = step.Text;
            file.AddNamedRange(name);
            break;
        }
        case 2: {
            TDataValidationInfo rule;
            rule.Kind = 1;
            rule.FirstFormula = step.Text;
            rule.SecondFormula = u"=9";
            file.AddDataValidation(R(step.Row, step.Col, step.Row + step.Count, step.Col), rule);
            break;
        }
        case 3: {
            auto rule = std::make_shared<TConditionalExpressionRule>(step.Text, 1, false);
            file.AddConditionalFormat(
                TConditionalFormat::Create({R(step.Row, step.Col, step.Row + step.Count, step.Col)}, {rule}, false));
            break;
        }
        case 4:
            file.InsertAndCopyRange(R(step.Row, 1, step.Row + step.Count - 1, 1), TFlxInsertMode::ShiftRowDown);
            break;
        case 5:
            file.DeleteRange(R(step.Row, 1, step.Row + step.Count - 1, 1), TFlxInsertMode::ShiftRowDown);
            break;
        case 6:
            file.InsertAndCopyRange(R(1, step.Col, 1, step.Col), TFlxInsertMode::ShiftColRight);
            break;
        case 7:
            file.MoveRange(R(step.Row, 1, step.Row + step.Count, 3), step.Row + step.Other * 3, step.Col,
                           TFlxInsertMode::NoneDown);
            break;
        case 8:
            file.InsertAndCopyRange(R(step.Row, 1, step.Row, 5), step.Row + 1, 1, step.Count, TFlxInsertMode::ShiftRowDown);
            break;
        case 10:  // a check box linked to a cell of another sheet
            AddCheckbox(file, test::At(step.Row, step.Col, step.Row + 1, step.Col + 1), u"box", 0,
                        TCellAddress::CreateWithSheet(NamedSheet(step.Other), step.Row + step.Count, 3, true, false),
                        u"");
            break;
        case 11:  // an object's link set to a cell of another sheet
            if (const int32_t objects = GetObjectCount(file); objects > 0)
                SetObjectLinkedCell(file, 1 + step.Row % objects,
                                    TCellAddress::CreateWithSheet(NamedSheet(step.Other), step.Row, 2, true, false));
            break;
        case 12:  // an object deleted
            if (const int32_t objects = GetObjectCount(file); objects > 0)
                DeleteObject(file, 1 + step.Col % objects);
            break;
        case 9:
            if (file.GetSheetCount() < 6)
                file.InsertAndCopySheets(step.Sheet, file.GetSheetCount() + 1, 1);
            else
                file.DeleteRange(R(step.Row, step.Col, step.Row, step.Col), TFlxInsertMode::ShiftColRight);
            break;
        default:
            break;
        }
    } catch (const EZuraVezCoreException& e) {
        return static_cast<int32_t>(e.ErrorCode()) + 1;
    }
    return 0;
}

// Range edits on several sheets naming one another, among formula, name,
// validation, rule, linked check box and sheet edits: the book whose holders
// are kept from one edit to the next ends as the one that reads them again
// before each edit, and as the one that walks every holder of the book at
// each edit.
TEST(OtherSheetReferences, KeptHoldersAnswerAsAWalkOverEveryHolder)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        const std::vector<THolderEditStep> steps = HolderEditSteps(seed, 160);
        TXlsFile kept, read, every;
        kept.NewFile(4);
        read.NewFile(4);
        every.NewFile(4);
        ForgetSheetReferenceHolders(every, true);
        for (size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            const int32_t raised = TakeHolderEditStep(kept, steps[i], false);
            ASSERT_EQ(raised, TakeHolderEditStep(read, steps[i], true));
            ASSERT_EQ(raised, TakeHolderEditStep(every, steps[i], false));
            if (i % 40 == 39) {
                const std::string now = FormulaHoldersText(kept);
                ASSERT_EQ(now, FormulaHoldersText(read));
                ASSERT_EQ(now, FormulaHoldersText(every));
            }
        }
        const std::string end = FormulaHoldersText(kept);
        EXPECT_EQ(end, FormulaHoldersText(read));
        EXPECT_EQ(end, FormulaHoldersText(every));
        // The run reached other sheets' holders.
        EXPECT_NE(end.find("=Sheet"), std::string::npos);
        EXPECT_NE(end.find("link SHEET"), std::string::npos) << end;
        EXPECT_GT(kept.GetNamedRangeCount(), 0);
    }
}

// Range edits beside many objects, cell formulas entered between them: the
// drawings are walked for what their objects name only after they changed
// outside a range edit, and the links still follow.
TEST(OtherSheetReferences, RangeEditsReadEachDrawingOnlyAfterItChanged)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    TXlsFile file;
    file.NewFile(4);
    file.SetActiveSheetIndex(2);
    AddCheckbox(file, test::At(2, 2, 3, 3), u"back", 0, TCellAddress::CreateWithSheet(u"Sheet1", 10, 3, true, false),
                u"");
    file.SetActiveSheetIndex(3);
    AddCheckbox(file, test::At(2, 2, 3, 3), u"alone", 0, TCellAddress(), u"");
    file.SetActiveSheetIndex(1);
    for (int32_t i = 0; i < 20; ++i)
        AddCheckbox(file, test::At(20 + i, 2, 20 + i, 3), u"box", 0, TCellAddress(), u"");
    AddCheckbox(file, test::At(50, 2, 50, 3), u"there", 0, TCellAddress::CreateWithSheet(u"Sheet2", 2, 2, true, false),
                u"");
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    const uint64_t read = file.Drawings().ObjectLinkReadings();
    using M = TFlxInsertMode;
    const std::vector<std::function<void(TXlsFile&)>> edits = {
        [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 1, 2, 1), M::ShiftRowDown); },
        [](TXlsFile& f) { f.DeleteRange(R(1, 1, 1, 1), M::ShiftRowDown); },
        [](TXlsFile& f) { f.MoveRange(R(1, 1, 2, 2), 5, 5, M::NoneDown); },
        [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 1, 1, 1), M::ShiftRowDown); },
    };
    for (size_t i = 0; i < edits.size(); ++i) {
        // Holders read again: a cell formula naming another sheet; a state
        // set changes no link.
        file.SetCellFormula(1, 6, u"=Sheet3!A" + RefNum(static_cast<int32_t>(i) + 1), -1);
        SetCheckboxState(file, 3, static_cast<int32_t>(i % 2));
        edits[i](file);
    }
    EXPECT_EQ(file.Drawings().ObjectLinkReadings(), read);
    // A control added joins its sheet's summary: no drawing is read again.
    AddCheckbox(file, test::At(60, 2, 60, 3), u"late", 0, TCellAddress(), u"");
    file.DeleteRange(R(1, 1, 1, 1), M::ShiftRowDown);
    EXPECT_EQ(file.Drawings().ObjectLinkReadings(), read);
    // Three rows in and two out since the first edit, after it one: the link
    // from the second sheet follows, the one to it stays.
    file.SetActiveSheetIndex(2);
    EXPECT_EQ(GetObjectLinkedCell(file, 1).Row(), 12);
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(GetObjectLinkedCell(file, 21).Row(), 2);
    // Links set to the third and fourth sheets, an option button's through
    // the controls kept since its state was set: rows inserted there move
    // them.
    const int32_t button = AddRadioButton(file, test::At(70, 2, 70, 3), u"pick", u"");
    AddRadioButton(file, test::At(71, 2, 71, 3), u"pick", u"");
    SetRadioButtonState(file, button, true);
    file.DeleteRange(R(1, 1, 1, 1), M::ShiftRowDown);
    SetRadioButtonState(file, button + 1, true);
    SetObjectLinkedCell(file, 3, TCellAddress::CreateWithSheet(u"Sheet3", 4, 1, true, false));
    file.DeleteRange(R(1, 1, 1, 1), M::ShiftRowDown);
    SetObjectLinkedCell(file, button, TCellAddress::CreateWithSheet(u"Sheet4", 8, 1, true, false));
    for (const int32_t sheet : {3, 4}) {
        file.SetActiveSheetIndex(sheet);
        file.InsertAndCopyRange(R(1, 1, 2, 1), M::ShiftRowDown);
    }
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(GetObjectLinkedCell(file, 3).Row(), 6);
    EXPECT_EQ(GetObjectLinkedCell(file, button).Row(), 10);
}

// Objects added, linked and deleted on one sheet between row inserts on
// another: the holders of references are not read from the whole book
// again, and the links and formulas naming the edited sheet still follow.
TEST(OtherSheetReferences, ObjectEditsKeepTheHoldersOfOtherSheets)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    TXlsFile file;
    file.NewFile(3);
    file.SetActiveSheetIndex(2);
    file.SetCellFormula(1, 1, u"=Sheet3!A20", -1);
    file.SetActiveSheetIndex(1);
    for (int32_t i = 0; i < 4; ++i)
        AddCheckbox(file, test::At(2 + i, 2, 2 + i, 3), u"box", 0, TCellAddress(), u"");
    const auto insertOnThird = [&file] {
        file.SetActiveSheetIndex(3);
        file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
        file.SetActiveSheetIndex(1);
    };
    insertOnThird();
    const uint64_t read = SheetReferenceHolderReadings();
    const auto to = [](int32_t row) { return TCellAddress::CreateWithSheet(u"Sheet3", row, 3, true, false); };
    TImageProperties picture;
    picture.Anchor = test::At(30, 2, 32, 3);
    const IObjectProperties shape = NewObjectPropertiesForAnchor(test::At(34, 2, 35, 3), u"Rect");
    using F = std::function<void(TXlsFile&)>;
    const std::vector<std::pair<const char*, F>> steps = {
        {"a link set to the third sheet", [&](TXlsFile& f) { SetObjectLinkedCell(f, 1, to(5)); }},
        {"a linked check box added", [&](TXlsFile& f) { AddCheckbox(f, test::At(8, 2, 8, 3), u"b", 1, to(9), u""); }},
        {"a plain object deleted", [](TXlsFile& f) { DeleteObject(f, 2); }},
        {"a picture added", [&](TXlsFile& f) { f.AddImage(test::Png(), TXlsImgType::Png, picture); }},
        {"a shape added", [&](TXlsFile& f) { AddAutoShape(f, *shape, 1); }},
        {"an option button added", [](TXlsFile& f) { AddRadioButton(f, test::At(12, 2, 12, 3), u"r", u""); }},
        {"a group box added", [](TXlsFile& f) { AddGroupBox(f, test::At(11, 1, 13, 4), u"g", u""); }},
        {"a list box added", [&](TXlsFile& f) { AddListBox(f, test::At(14, 2, 16, 3), u"", TCellAddress(), {}, 0, 1); }},
        {"a list box's range set",
         [&](TXlsFile& f) { SetObjectInputRange(f, GetObjectCount(f), TCellAddressRange::Create(to(1), to(4))); }},
        {"a state set", [](TXlsFile& f) { SetCheckboxState(f, 1, 1); }},
        {"a name set", [](TXlsFile& f) { SetObjectName(f, 2, u"", u"Named"); }},
        {"an object moved", [](TXlsFile& f) { SetObjectAnchor(f, 2, test::At(40, 2, 40, 3)); }},
        {"a text set", [](TXlsFile& f) { SetObjectText(f, 2, {}, u"text"); }},
        {"an object sent to the back", [](TXlsFile& f) { SendObjectToBack(f, GetObjectCount(f)); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step(file);
        insertOnThird();
        EXPECT_EQ(SheetReferenceHolderReadings(), read);
    }
    // The first link (second once the list box went to the back) moved with
    // the fourteen inserts after it was set, the next (fifth) with thirteen,
    // the list's range with six; the formula with all fifteen.
    EXPECT_EQ(GetObjectLinkedCell(file, 2).Row(), 19);
    EXPECT_EQ(GetObjectLinkedCell(file, 5).Row(), 22);
    EXPECT_EQ(GetSheetControl(file, 1).InputRange, u"Sheet3!C$7:C$10");
    EXPECT_EQ(FormulaOnSheet(file, 2, 1, 1), u"=Sheet3!A35");
    // A cell formula entered names a sheet anew: the holders are read again.
    file.SetActiveSheetIndex(2);
    file.SetCellFormula(2, 1, u"=Sheet1!A1", -1);
    insertOnThird();
    EXPECT_EQ(SheetReferenceHolderReadings(), read + 1);
}

std::string ObjectLinksText(const TObjectLinkSummary& links)
{
    std::ostringstream out;
    for (const int32_t externSheet : links.ExternSheets)
        out << externSheet << " ";
    out << (links.AnyFormula ? "formulas " : "") << (links.MayHoldCharts ? "charts " : "")
        << (links.Unread ? "unread" : "");
    return out.str();
}

// Objects added, linked, handed their group's link, renamed, moved and
// deleted one by one beside others: the summary of what the sheet's objects
// name is read once and follows each edit, answering as a reading of the
// drawing after it.
TEST(OtherSheetReferences, ObjectLinkSummaryFollowsEditsOfSingleObjects)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    TXlsFile file;
    file.NewFile(4);
    file.SetActiveSheetIndex(1);
    TXlsDrawings& drawings = file.Drawings();
    const TSheet& sheet = file.ActiveSheet();
    const auto to = [](const char16_t* sheetName, int32_t row) {
        return TCellAddress::CreateWithSheet(sheetName, row, 1, true, false);
    };
    AddCheckbox(file, test::At(2, 2, 3, 3), u"first", 0, to(u"Sheet3", 1), u"");
    for (int32_t i = 0; i < 6; ++i)
        AddCheckbox(file, test::At(5 + i, 2, 5 + i, 3), u"box", 0, TCellAddress(), u"");
    const auto fresh = [&] {
        drawings.ObjectLinksChanged(sheet);
        return ObjectLinksText(drawings.ObjectLinks(file.Workbook(), sheet));
    };
    TImageProperties picture;
    picture.Anchor = test::At(30, 2, 32, 3);
    IObjectProperties shape = NewObjectPropertiesForAnchor(test::At(34, 2, 35, 3), u"Rect");
    shape->Macro = u"Sheet4!A1";
    using F = std::function<void(TXlsFile&)>;
    const std::vector<std::pair<const char*, F>> steps = {
        {"linked check box", [&](TXlsFile& f) { AddCheckbox(f, test::At(12, 2, 12, 3), u"b", 1, to(u"Sheet2", 4), u""); }},
        {"plain check box", [](TXlsFile& f) { AddCheckbox(f, test::At(13, 2, 13, 3), u"b", 0, TCellAddress(), u""); }},
        {"list box",
         [&](TXlsFile& f) {
             AddListBox(f, test::At(14, 2, 16, 3), u"", TCellAddress(),
                        TCellAddressRange::Create(to(u"Sheet4", 1), to(u"Sheet4", 4)), 0, 1);
         }},
        {"option buttons", [](TXlsFile& f) {
             AddRadioButton(f, test::At(18, 2, 18, 3), u"r", u"");
             AddRadioButton(f, test::At(19, 2, 19, 3), u"r", u"");
         }},
        {"a button's link", [&](TXlsFile& f) { SetObjectLinkedCell(f, 12, to(u"Sheet3", 9)); }},
        {"a group box taking the buttons", [](TXlsFile& f) { AddGroupBox(f, test::At(17, 1, 20, 4), u"g", u""); }},
        {"a link moved to another sheet", [&](TXlsFile& f) { SetObjectLinkedCell(f, 1, to(u"Sheet4", 2)); }},
        {"a link taken away", [](TXlsFile& f) { SetObjectLinkedCell(f, 8, TCellAddress()); }},
        {"a shape with a macro", [&](TXlsFile& f) { AddAutoShape(f, *shape, 1); }},
        {"a picture", [&](TXlsFile& f) { f.AddImage(test::Png(), TXlsImgType::Png, picture); }},
        {"a comment", [](TXlsFile& f) { f.SetCommentText(40, 2, u"note"); }},
        {"a comment's text", [](TXlsFile& f) { f.SetCommentText(40, 2, u"other note"); }},
        {"an object's text", [](TXlsFile& f) { SetObjectText(f, 2, {}, u"text"); }},
        {"an object moved", [](TXlsFile& f) { SetObjectAnchor(f, 3, test::At(50, 2, 50, 3)); }},
        {"a linked object deleted", [](TXlsFile& f) { DeleteObject(f, 1); }},
        {"a plain object deleted", [](TXlsFile& f) { DeleteObject(f, 2); }},
        {"the picture deleted", [](TXlsFile& f) { f.DeleteImage(1); }},
        {"the comment deleted", [](TXlsFile& f) { f.DeleteComment(40, 2); }},
        {"the list box deleted", [](TXlsFile& f) { DeleteObject(f, 8); }},
        {"an object sent to the back", [](TXlsFile& f) { SendObjectToBack(f, 4); }},
        {"an object brought to the front", [](TXlsFile& f) { BringObjectToFront(f, 1); }},
        {"a macro set", [](TXlsFile& f) { SetObjectMacro(f, 2, u"Sheet3!A4"); }},
        {"a macro set on a linked control", [](TXlsFile& f) { SetObjectMacro(f, 5, u"Run"); }},
        {"a picture of cells",
         [&](TXlsFile& f) { AddLinkedPictureControl(f, {}, TXlsImgType::Bmp, picture, u"Sheet2!$A$1:$B$2"); }},
        {"the cells it shows", [](TXlsFile& f) { SetObjectFormulaText(f, GetObjectCount(f), u"Sheet4!$C$3"); }},
    };
    std::string expected = fresh();
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step(file);
        const uint64_t read = drawings.ObjectLinkReadings();
        const std::string kept = ObjectLinksText(drawings.ObjectLinks(file.Workbook(), sheet));
        EXPECT_EQ(drawings.ObjectLinkReadings(), read);
        expected = fresh();
        EXPECT_EQ(kept, expected);
    }
    // What the steps left: the third and fourth sheets' links.
    EXPECT_NE(expected.find("formulas"), std::string::npos);
}

// The series of every chart of the book, by sheet.
std::string ChartSeriesText(const TXlsFile& file)
{
    std::ostringstream out;
    for (int32_t s = 0; s < file.GetSheetCount(); ++s)
        for (const TWorkbookChartPtr& chart : ListXlsCharts(file, s))
            for (const TChartSeriesSummary& series : chart->Summary.Series)
                out << s << " " << Utf16ToUtf8(series.Name) << " | " << Utf16ToUtf8(series.Categories) << " | "
                    << Utf16ToUtf8(series.Values) << "\n";
    return out.str();
}

// Charts of two sheets naming the data sheet, and series added and set to
// name another chart's sheet: edits of either sheet move the series of the
// book whose holders are kept as those of the book walking every holder.
TEST(OtherSheetReferences, KeptChartHoldersAnswerAsAWalkOverEveryHolder)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    using M = TFlxInsertMode;
    const std::vector<std::pair<int32_t, std::function<void(TXlsFile&)>>> steps = {
        {1, [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 1, 2, 10), M::ShiftRowDown); }},
        {2, [](TXlsFile& f) { ASSERT_TRUE(f.GetChart(1, u"")->AddSeries(u"Extra", u"=Sheet3!$B$2:$B$6", u"")); }},
        {3, [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 1, 3, 10), M::ShiftRowDown); }},
        {2, [](TXlsFile& f) { ASSERT_TRUE(f.GetChart(2, u"")->SetSeriesLink(0, 1, u"=Sheet3!$D$2:$D$6")); }},
        {3, [](TXlsFile& f) { f.DeleteRange(R(1, 1, 1, 10), M::ShiftRowDown); }},
        {1, [](TXlsFile& f) { f.MoveRange(R(1, 1, 8, 5), 11, 3, M::NoneDown); }},
        {3, [](TXlsFile& f) { f.InsertAndCopyRange(R(1, 1, 1, 10), M::ShiftRowDown); }},
    };
    TXlsFile kept, every;
    kept.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__WithThreeCharts.xls")));
    every.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__WithThreeCharts.xls")));
    ForgetSheetReferenceHolders(every, true);
    const std::string start = ChartSeriesText(kept);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        for (TXlsFile* file : {&kept, &every}) {
            file->SetActiveSheetIndex(steps[i].first);
            steps[i].second(*file);
        }
        ASSERT_EQ(ChartSeriesText(kept), ChartSeriesText(every));
    }
    const std::string end = ChartSeriesText(kept);
    EXPECT_NE(end, start);
    // Three rows in, one out, one in: the series added naming the third sheet.
    EXPECT_NE(end.find("Sheet3!$B$5:$B$9"), std::string::npos) << end;
    // The series set after the first insert followed only the later two.
    EXPECT_NE(end.find("Sheet3!$D$2:$D$6"), std::string::npos) << end;
    // The data: two rows in, then rows 1..8 of columns A..E moved to C11.
    EXPECT_NE(end.find("Sheet1!$F$13:$F$18"), std::string::npos) << end;
}

// A book of two sheets, "Data" and "Charts"; Charts' drawing holds a chart
// of one series per formula given.
test::TPackageBuilder ChartsOfFormulas(const std::vector<std::string>& formulas)
{
    using zvtest::ANs;
    using zvtest::CNs;
    using zvtest::XdrNs;
    test::TPackageBuilder b;
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + test::MainNs + "\" xmlns:r=\"" + test::RelNs +
                                   "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/><sheet "
                                   "name=\"Charts\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>");
    b.Rel("/xl/workbook.xml", {"rId1", test::RelBase + "worksheet", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId2", test::RelBase + "worksheet", "worksheets/sheet2.xml"});
    b.Part("/xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + test::MainNs + "\"><sheetData/></worksheet>");
    b.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + test::MainNs + "\" xmlns:r=\"" + test::RelNs +
                                            "\"><sheetData/><drawing r:id=\"rD\"/></worksheet>");
    b.Rel("/xl/worksheets/sheet2.xml", {"rD", test::RelBase + "drawing", "../drawings/drawing1.xml"});
    std::string frames;
    for (size_t i = 0; i < formulas.size(); ++i) {
        const std::string n = std::to_string(i + 1), row = std::to_string(10 * i + 20);
        frames += "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + row +
                  "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>5</xdr:col><xdr:colOff>0"
                  "</xdr:colOff><xdr:row>" + row + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame>"
                  "<xdr:nvGraphicFramePr><xdr:cNvPr id=\"" + std::to_string(i + 2) + "\" name=\"Chart " + n +
                  "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><a:graphic><a:graphicData uri=\"" + CNs +
                  "\"><c:chart r:id=\"rC" + n + "\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/>"
                  "</xdr:twoCellAnchor>";
        b.Rel("/xl/drawings/drawing1.xml", {"rC" + n, test::RelBase + "chart", "../charts/chart" + n + ".xml"});
        b.Part("/xl/charts/chart" + n + ".xml",
               "<c:chartSpace xmlns:c=\"" + CNs + "\"><c:chart><c:plotArea><c:lineChart><c:ser><c:val><c:numRef><c:f>" +
                   formulas[i] + "</c:f></c:numRef></c:val></c:ser></c:lineChart></c:plotArea></c:chart></c:chartSpace>");
    }
    b.Part("/xl/drawings/drawing1.xml", "<xdr:wsDr xmlns:xdr=\"" + XdrNs + "\" xmlns:a=\"" + ANs + "\" xmlns:r=\"" +
                                            test::RelNs + "\" xmlns:c=\"" + CNs + "\">" + frames + "</xdr:wsDr>");
    return b;
}

// An edit of a sheet holding charts looks at their links only when one of
// them names it; an edit of the sheet they name moves every one.
TEST(OtherSheetReferences, AnEditOfASheetOfChartsNamingOthersVisitsNoLink)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    const auto valuesOf = [](TXlsFile& file) {
        std::vector<std::u16string> values;
        file.SetActiveSheetIndex(2);
        for (int32_t c = 1; c <= 3; ++c)
            values.push_back(file.GetChart(c, u"")->Summary().Series.at(0).Values);
        return values;
    };
    const auto rowInsertedIn = [](TXlsFile& file, int32_t sheet) {
        file.SetActiveSheetIndex(sheet);
        const int64_t before = ChartLinksVisited();
        file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
        return ChartLinksVisited() - before;
    };
    {
        test::TLoaded book(ChartsOfFormulas({"Data!$A$1:$A$5", "Data!$B$1:$B$5", "Data!$C$2"}));
        TXlsFile& file = book.File;
        EXPECT_EQ(rowInsertedIn(file, 2), 0);
        EXPECT_EQ(valuesOf(file), (std::vector<std::u16string>{u"Data!$A$1:$A$5", u"Data!$B$1:$B$5", u"Data!$C$2"}));
        EXPECT_GT(rowInsertedIn(file, 1), 0);
        EXPECT_EQ(valuesOf(file), (std::vector<std::u16string>{u"Data!$A$2:$A$6", u"Data!$B$2:$B$6", u"Data!$C$3"}));
    }
    // One chart naming its own sheet: the sheet's charts follow its edits.
    test::TLoaded book(ChartsOfFormulas({"Data!$A$1:$A$5", "Charts!$B$1:$B$5", "Data!$C$2"}));
    EXPECT_GT(rowInsertedIn(book.File, 2), 0);
    EXPECT_EQ(valuesOf(book.File),
              (std::vector<std::u16string>{u"Data!$A$1:$A$5", u"Charts!$B$2:$B$6", u"Data!$C$2"}));
    // The binary charts of a sheet naming only the data sheet.
    TXlsFile binary;
    binary.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__WithThreeCharts.xls")));
    EXPECT_EQ(rowInsertedIn(binary, 2), 0);
    EXPECT_GT(rowInsertedIn(binary, 1), 0);
}

// A row edit lists the binary charts of each sheet it visits once, for its
// check and its step together; charts kept as parts of an Open XML book (a
// sheet's frames, a chart sheet) are never listed for it, and follow still.
TEST(OtherSheetReferences, ARowEditListsEachSheetsBinaryChartsOnce)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    const auto listingsOfRowInsert = [](TXlsFile& file, int32_t sheet) {
        file.SetActiveSheetIndex(sheet);
        const uint64_t before = file.Charts().Listings();
        file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
        return file.Charts().Listings() - before;
    };
    test::TPackageBuilder b = ChartsOfFormulas({"Data!$A$1:$A$5", "Charts!$B$1:$B$5"});
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + test::MainNs + "\" xmlns:r=\"" + test::RelNs +
                                   "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/><sheet "
                                   "name=\"Charts\" sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"Chart1\" "
                                   "sheetId=\"3\" r:id=\"rId3\"/></sheets></workbook>");
    b.Rel("/xl/workbook.xml", {"rId3", test::RelBase + "chartsheet", "chartsheets/sheet1.xml"});
    b.Part("/xl/chartsheets/sheet1.xml", "<chartsheet xmlns=\"" + test::MainNs + "\" xmlns:r=\"" + test::RelNs +
                                             "\"><sheetPr/><drawing r:id=\"rD\"/></chartsheet>");
    b.Rel("/xl/chartsheets/sheet1.xml", {"rD", test::RelBase + "drawing", "../drawings/drawing9.xml"});
    b.Part("/xl/drawings/drawing9.xml",
           "<xdr:wsDr xmlns:xdr=\"" + zvtest::XdrNs + "\" xmlns:a=\"" + zvtest::ANs + "\" xmlns:r=\"" + test::RelNs +
               "\" xmlns:c=\"" + zvtest::CNs +
               "\"><xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/><xdr:ext cx=\"100\" cy=\"100\"/><xdr:graphicFrame>"
               "<xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/>"
               "</xdr:nvGraphicFramePr><a:graphic><a:graphicData uri=\"" + zvtest::CNs +
               "\"><c:chart r:id=\"rC\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/>"
               "</xdr:absoluteAnchor></xdr:wsDr>");
    b.Rel("/xl/drawings/drawing9.xml", {"rC", test::RelBase + "chart", "../charts/chart9.xml"});
    b.Part("/xl/charts/chart9.xml", "<c:chartSpace xmlns:c=\"" + zvtest::CNs +
                                        "\"><c:chart><c:plotArea><c:lineChart><c:ser><c:val><c:numRef><c:f>"
                                        "Data!$C$1:$C$5</c:f></c:numRef></c:val></c:ser></c:lineChart></c:plotArea>"
                                        "</c:chart></c:chartSpace>");
    test::TLoaded book(b);
    TXlsFile& file = book.File;
    ASSERT_EQ(file.GetSheetCount(), 3);
    for (const int32_t sheet : {1, 2, 3})
        EXPECT_FALSE(MayHoldXlsCharts(file, *file.Workbook().Sheets->GetSheet(sheet - 1))) << sheet;
    for (const int32_t sheet : {1, 2, 1})
        EXPECT_EQ(listingsOfRowInsert(file, sheet), 0u) << sheet;
    const auto valuesOf = [&file](int32_t sheet, int32_t chart) {
        file.SetActiveSheetIndex(sheet);
        return file.GetChart(chart, u"")->Summary().Series.at(0).Values;
    };
    EXPECT_EQ(valuesOf(2, 1), u"Data!$A$3:$A$7");
    EXPECT_EQ(valuesOf(2, 2), u"Charts!$B$2:$B$6");
    EXPECT_EQ(valuesOf(3, 1), u"Data!$C$3:$C$7");

    // Binary charts naming the first sheet: each sheet holding them listed
    // once by a row edit of the first.
    TXlsFile binary;
    binary.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__WithThreeCharts.xls")));
    uint64_t holding = 0;
    for (int32_t s = 0; s < binary.GetSheetCount(); ++s)
        holding += ListXlsCharts(binary, s).empty() ? 0 : 1;
    ASSERT_GT(holding, 0u);
    EXPECT_TRUE(MayHoldXlsCharts(binary, *binary.Workbook().Sheets->GetSheet(1)));
    binary.SetActiveSheetIndex(2);
    const std::u16string before = binary.GetChart(1, u"")->Summary().Series.at(0).Values;
    // The first edit reads what the sheets name.
    listingsOfRowInsert(binary, 1);
    EXPECT_EQ(listingsOfRowInsert(binary, 1), holding);
    // A move with shifts: three checks and three steps, one listing.
    const uint64_t beforeMove = binary.Charts().Listings();
    binary.MoveRange(R(40, 1, 41, 1), 50, 1, TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(binary.Charts().Listings() - beforeMove, holding);
    binary.SetActiveSheetIndex(1);
    binary.DeleteRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    binary.SetActiveSheetIndex(2);
    const std::u16string after = binary.GetChart(1, u"")->Summary().Series.at(0).Values;
    EXPECT_NE(after, before);
    binary.SetActiveSheetIndex(1);
    binary.DeleteRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    binary.SetActiveSheetIndex(2);
    EXPECT_EQ(binary.GetChart(1, u"")->Summary().Series.at(0).Values, before);
}

// A chart copied with its cells and left alone when its source goes: its
// sheet still holds a chart, whose links follow the data sheet's edits.
TEST(OtherSheetReferences, AChartCopyOutlivingItsSourceFollowsItsData)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__WithThreeCharts.xls")));
    file.SetActiveSheetIndex(2);
    const TWorkbookChartPtr first = ListXlsCharts(file, 1).at(0);
    const TClientAnchor at = first->Anchor;
    const int32_t objects = GetObjectCount(file);
    file.InsertAndCopyRange(R(at.Row1 + 1, at.Col1 + 1, at.Row2 + 1, at.Col2 + 1), 300, at.Col1 + 1, 1,
                            TFlxInsertMode::NoneDown);
    ASSERT_EQ(GetObjectCount(file), objects + 1);
    for (int32_t i = 0; i < objects; ++i)
        DeleteObject(file, 1);
    ASSERT_EQ(GetObjectCount(file), 1);
    EXPECT_TRUE(MayHoldXlsCharts(file, file.ActiveSheet()));
    const std::u16string before = file.GetChart(1, u"")->Summary().Series.at(0).Values;
    file.SetActiveSheetIndex(1);
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    file.SetActiveSheetIndex(2);
    EXPECT_NE(file.GetChart(1, u"")->Summary().Series.at(0).Values, before);
}

} // namespace
} // namespace zv
