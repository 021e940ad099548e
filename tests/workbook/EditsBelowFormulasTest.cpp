// Edits that lie below every row the formulas of a sheet sit on or reach pass
// the formulas by. What they leave must be what a walk over every formula
// leaves: random edits on a loaded book are checked against the same edits
// with nothing kept between them.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "EditTestSupport.h"
#include "core/SheetLimits.h"
#include "model/CellList.h"
#include "model/FormulaCache.h"
#include "openxml/PackageFixture.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using namespace zv::test;

using M = TFlxInsertMode;

// Sheet1: numbers in A1:A12, a shared formula over B1:B8, an array in
// D1:D2, formulas naming rows below them and a name. Sheet2 is empty: a walk of
// another sheet's formulas would make every edit walk again.
TPackageBuilder BelowFormulasBook()
{
    std::string rows;
    for (int r = 1; r <= 12; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c>";
        if (r <= 8)
            rows += r == 1 ? "<c r=\"B1\"><f t=\"shared\" ref=\"B1:B8\" si=\"0\">A1*2</f><v>0</v></c>"
                           : "<c r=\"B" + n + "\"><f t=\"shared\" si=\"0\"/><v>0</v></c>";
        if (r == 1)
            rows += "<c r=\"C1\"><f>A20+$A$1</f><v>0</v></c><c r=\"D1\"><f t=\"array\" ref=\"D1:D2\">A1:A2*3</f>"
                    "<v>0</v></c>";
        if (r == 2)
            rows += "<c r=\"C2\"><f>Far+1</f><v>0</v></c><c r=\"D2\"><v>0</v></c>";
        if (r == 4)
            rows += "<c r=\"C4\"><f>SUM(A1:A10)</f><v>0</v></c>";
        rows += "</row>";
    }
    TPackageBuilder b;
    b.Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                   "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/><sheet "
                                   "name=\"Sheet2\" sheetId=\"2\" r:id=\"rId2\"/></sheets><definedNames>"
                                   "<definedName name=\"Far\">Sheet1!$A$40</definedName></definedNames></workbook>");
    b.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId2", RelBase + "worksheet", "worksheets/sheet2.xml"});
    b.Part("/xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + MainNs + "\"><sheetData>" + rows +
                                            "</sheetData></worksheet>");
    b.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + MainNs +
                                            "\"><sheetData/></worksheet>");
    return b;
}

TCellValue SpannedFormula(const std::u16string& text, int32_t rows, int32_t cols)
{
    return TCellValue::FromFormula(
        TFormula::CreateWithSpan(text, TSingleFormulaValue::CreateEmpty(), TFormulaSpan::Create(rows, cols, true)));
}

// Every formula text of the first rows of both sheets, and what each step
// raised.
std::string FormulaTexts(TXlsFile& file)
{
    std::string out;
    const int32_t active = file.GetActiveSheetIndex();
    for (int32_t sheet = 1; sheet <= 2; ++sheet) {
        file.SetActiveSheetIndex(sheet);
        for (int32_t r = 1; r <= 90; ++r)
            for (int32_t c = 1; c <= 8; ++c) {
                const TCellValue v = file.GetCellValue(r, c);
                if (v.IsFormula())
                    out += std::to_string(sheet) + ":" + std::to_string(r) + "," + std::to_string(c) + " " +
                           Utf16ToUtf8(v.AsFormula().Text()) + "\n";
            }
    }
    file.SetActiveSheetIndex(active);
    return out;
}

// One random step on Sheet1, drawn from the generator's next numbers.
std::string RandomStep(TXlsFile& file, std::mt19937& rng)
{
    const auto pick = [&rng](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(rng);
    };
    const int32_t kind = pick(0, 9), row = pick(1, 70), col = pick(1, 6), rows = pick(1, 3), cols = pick(1, 2);
    const int32_t other = pick(1, 70), otherCol = pick(1, 6), formula = pick(0, 7);
    // Formulas join in the upper rows and reach a little lower: most edits
    // then fall among them or what they reach, some below both.
    const int32_t formulaRow = 1 + row / 3, reached = 1 + row / 3 + other / 3;
    const TXlsCellRange band = TXlsCellRange::Create(row, col, row + rows - 1, col + cols - 1);
    const TXlsCellRange fullRows = TXlsCellRange::Create(row, 1, row + rows - 1, MaxColumn() + 1);
    try {
        switch (kind) {
        case 0:
            file.InsertAndCopyRange(fullRows, M::ShiftRowDown);
            break;
        case 1:
            file.DeleteRange(fullRows, M::ShiftRowDown);
            break;
        case 2:
            file.InsertAndCopyRange(band, pick(0, 1) ? M::ShiftRowDown : M::ShiftColRight);
            break;
        case 3:
            file.DeleteRange(band, pick(0, 1) ? M::ShiftRangeDown : M::ShiftRangeRight);
            break;
        case 4:
            file.MoveRange(band, other, otherCol, pick(0, 1) ? M::NoneDown : M::ShiftRowDown);
            break;
        case 5:
            file.InsertAndCopyRange(band, other, otherCol, pick(1, 3), M::ShiftRowDown);
            break;
        case 6:
        case 7: {
            // Mostly edits, a formula now and then: each one joins the sheet.
            const std::u16string below = Utf8ToUtf16(std::to_string(reached));
            const std::u16string at = Utf8ToUtf16(std::to_string(formulaRow));
            const std::u16string texts[] = {u"=A" + at + u"+1", u"=A" + below + u"*2", u"=Far+A" + at,
                                            u"=Sheet1!A" + below, u"=OFFSET(A1," + below + u",0)", u"=SUM(A:A)",
                                            u"=B" + at, u"=SUM(A" + at + u":B" + below + u")"};
            // A whole column or a 3D reference stops every pass while it stays.
            if ((formula == 3 || formula == 5) && pick(0, 5) != 0)
                break;
            file.SetCellFormula(formulaRow, 7, texts[formula], -1);
            break;
        }
        case 8:
            file.SetCellValue(formulaRow, 8, SpannedFormula(u"{=A" + Utf8ToUtf16(std::to_string(reached)) + u":A" +
                                                         Utf8ToUtf16(std::to_string(reached + 1)) + u"*2}",
                                                     2, 1),
                              -1);
            break;
        default:
            file.SetCellValue(formulaRow, 5, SpannedFormula(u"{=TABLE(A" + Utf8ToUtf16(std::to_string(reached)) + u",)}", 2, 2),
                              -1);
            break;
        }
    } catch (const EZuraVezException& e) {
        return "raised " + Utf16ToUtf8(e.Message()) + "\n";
    }
    return "";
}

void ForgetEveryReach(TXlsFile& file)
{
    for (int32_t i = 0; i < file.Workbook().Sheets->Count(); ++i)
        if (const TCellList* cells = file.Workbook().Sheets->GetSheet(i)->Cells.get())
            cells->FormulaCache().ForgetReach();
}

TEST(EditsBelowFormulas, RandomEditsLeaveWhatAWalkOfEveryFormulaLeaves)
{
    for (const uint32_t seed : {7u, 1234u, 99991u}) {
        // The book that keeps its reach runs first and alone: the other's
        // changes would make it walk.
        std::vector<std::string> kept, walked;
        const int64_t passedBefore = TFormulaCache::PassedWalks();
        {
            TLoaded book(BelowFormulasBook());
            book.File.SetActiveSheetIndex(1);
            std::mt19937 rng(seed);
            for (int step = 0; step < 300; ++step) {
                std::string trace = RandomStep(book.File, rng);
                kept.push_back(trace + FormulaTexts(book.File));
            }
        }
        const int64_t passed = TFormulaCache::PassedWalks() - passedBefore;
        {
            TLoaded book(BelowFormulasBook());
            book.File.SetActiveSheetIndex(1);
            std::mt19937 rng(seed);
            for (int step = 0; step < 300; ++step) {
                ForgetEveryReach(book.File);
                std::string trace = RandomStep(book.File, rng);
                walked.push_back(trace + FormulaTexts(book.File));
            }
        }
        ASSERT_EQ(kept.size(), walked.size());
        for (size_t i = 0; i < kept.size(); ++i)
            ASSERT_EQ(kept[i], walked[i]) << "seed " << seed << ", step " << i;
        // The random edits below the formulas did pass them by.
        EXPECT_GE(passed, 5) << "seed " << seed;
    }
}

// What a pass must not leave behind: a reference below the formulas, a
// formula moved below the others, a data table's input cell below it, and
// 3D references to the own sheet.
TEST(EditsBelowFormulas, EditsBetweenTheFormulasAndWhatTheyReachStillMoveIt)
{
    struct TCase {
        const char* Name;
        std::function<void(TXlsFile&)> Setup;
        int32_t Row, Col;
        const char16_t* Expected;
    };
    const TCase cases[] = {
        {"a reference below the formula", [](TXlsFile& f) { f.SetCellFormula(1, 2, u"=A50", -1); }, 1, 2,
         u"=A52"},
        {"a formula moved below the others",
         [](TXlsFile& f) {
             f.SetCellFormula(1, 2, u"=A1", -1);
             f.InsertAndCopyRange(R(60, 1, 60, 1), M::ShiftRowDown);  // passes, keeps the reach
             f.MoveRange(R(1, 2, 1, 2), 40, 2, M::NoneDown);
         },
         42, 2, u"=A1"},
        {"a data table's input cell below it",
         [](TXlsFile& f) { f.SetCellValue(1, 3, SpannedFormula(u"{=TABLE(A50,A51)}", 2, 2), -1); }, 1, 3,
         u"{=TABLE(A52,A53)}"},
        {"a 3D reference to the own sheet", [](TXlsFile& f) { f.SetCellFormula(1, 2, u"=Sheet1!A50", -1); }, 1, 2,
         u"=Sheet1!A52"},
        {"an array reaching below", [](TXlsFile& f) { f.SetCellValue(1, 2, SpannedFormula(u"{=A49:A50*2}", 2, 1), -1); },
         2, 2, u"{=A51:A52*2}"},
    };
    for (const TCase& c : cases) {
        TXlsFile file;
        file.NewFile(1);
        c.Setup(file);
        // The first insert walks and keeps the reach; the next ones lie
        // between the formula's rows and what it reaches.
        file.InsertAndCopyRange(R(60, 1, 60, 1), M::ShiftRowDown);
        file.InsertAndCopyRange(R(20, 1, 20, 1), M::ShiftRowDown);
        file.InsertAndCopyRange(R(20, 1, 20, 3), M::ShiftRowDown);
        const TCellValue v = file.GetCellValue(c.Row, c.Col);
        ASSERT_TRUE(v.IsFormula()) << c.Name;
        EXPECT_EQ(Utf16ToUtf8(v.AsFormula().Text()), Utf16ToUtf8(c.Expected)) << c.Name;
    }
}

} // namespace
} // namespace zv
