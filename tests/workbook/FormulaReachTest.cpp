// Validations and names that range edits pass by when they cannot reach
// them: long runs of random edits and changes of the lists leave a book
// as the walk over every holder at every edit leaves the same book.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "core/ZuraVezException.h"
#include "openxml/PackageFixture.h"
#include "platform/FormatSettings.h"
#include "platform/Utf.h"
#include "workbook/EditTestSupport.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormulaRangeEdits.h"

namespace zv {
namespace {

using test::R;

std::string ReachNum(int32_t n) { return std::to_string(n); }

// Two sheets; the first holds 24 validations of their own rules over cells
// of column B and D, their formulas naming cells plainly, by offsets, through
// the sheet's own name and the second sheet's, whole columns, and none.
std::vector<uint8_t> LoadedValidationsPackage()
{
    const std::string formulas[] = {"A{r}&gt;0",         "$A${r}&gt;{r}",     "Sheet1!$A${r}&gt;{r}",
                                    "Sheet2!$C${r}&gt;0", "SUM(A:A)&gt;{r}",  "COUNTIF($C$1:$C$9,B{r})&gt;0",
                                    "{r}",                "Sheet1!A{r}&gt;{r}"};
    std::string dv;
    for (int32_t i = 0; i < 24; ++i) {
        const int32_t row = 2 + 2 * i;
        std::string f = formulas[i % 8];
        for (size_t at = f.find("{r}"); at != std::string::npos; at = f.find("{r}"))
            f.replace(at, 3, ReachNum(row));
        const std::string sqref = i % 5 == 0 ? "B" + ReachNum(row) + ":B" + ReachNum(row + 1) + " D" + ReachNum(row)
                                             : "B" + ReachNum(row);
        dv += "<dataValidation type=\"custom\" allowBlank=\"1\" sqref=\"" + sqref + "\"><formula1>" + f +
              "+" + ReachNum(i) + "</formula1></dataValidation>";
    }
    dv += "<dataValidation type=\"list\" sqref=\"E2:E9\"><formula1>$F$1:$F$4</formula1></dataValidation>";
    dv += "<dataValidation type=\"list\" sqref=\"E12\"><formula1>Sheet2!$A$1:$A$3</formula1></dataValidation>";
    test::TPackageBuilder p;
    p.Part("/xl/workbook.xml", "<workbook xmlns=\"" + test::MainNs + "\" xmlns:r=\"" + test::RelNs +
                                   "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>"
                                   "<sheet name=\"Sheet2\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>");
    p.Rel("/xl/workbook.xml", {"rId1", test::RelBase + "worksheet", "worksheets/sheet1.xml"});
    p.Rel("/xl/workbook.xml", {"rId2", test::RelBase + "worksheet", "worksheets/sheet2.xml"});
    p.Part("/xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + test::MainNs + "\"><sheetData/><dataValidations>" + dv +
                                            "</dataValidations></worksheet>");
    p.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + test::MainNs + "\"><sheetData/></worksheet>");
    return p.Build();
}

// Every validation of every sheet: ranges and both formulas, in list order.
std::string ValidationsText(TXlsFile& file)
{
    std::string out;
    const int32_t active = file.GetActiveSheetIndex();
    for (int32_t s = 1; s <= file.GetSheetCount(); ++s) {
        file.SetActiveSheetIndex(s);
        out += "sheet " + ReachNum(s) + "\n";
        for (int32_t i = 1; i <= file.GetDataValidationCount(); ++i) {
            const TDataValidationInfo info = file.GetDataValidationInfo(i);
            for (const TXlsCellRange& r : file.GetDataValidationRanges(i))
                out += ReachNum(r.Top) + "," + ReachNum(r.Left) + ":" + ReachNum(r.Bottom) + "," + ReachNum(r.Right) + " ";
            out += Utf16ToUtf8(info.FirstFormula) + " | " + Utf16ToUtf8(info.SecondFormula) + "\n";
        }
    }
    file.SetActiveSheetIndex(active);
    return out;
}

// One step, drawn before either book takes it.
struct TReachStep {
    int32_t Kind, Sheet, Row, Col, Rows, Cols, DestRow, DestCol, Mode, Formula;
};

TReachStep DrawReachStep(std::mt19937& rng)
{
    const auto pick = [&rng](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    TReachStep step{};
    step.Kind = pick(10);
    step.Sheet = pick(6) == 0 ? 2 : 1;
    step.Row = 1 + pick(55);
    step.Col = 1 + pick(7);
    step.Rows = pick(3);
    step.Cols = pick(2);
    step.DestRow = 1 + pick(55);
    step.DestCol = 1 + pick(7);
    step.Mode = pick(4);
    step.Formula = pick(8);
    return step;
}

// The error code the step raised, 0 for none.
int32_t TakeReachStep(TXlsFile& file, const TReachStep& step)
{
    const TFlxInsertMode modes[] = {TFlxInsertMode::ShiftRowDown, TFlxInsertMode::ShiftColRight,
                                    TFlxInsertMode::ShiftRangeDown, TFlxInsertMode::ShiftRangeRight};
    const TFlxInsertMode mode = modes[step.Mode];
    const TXlsCellRange range = R(step.Row, step.Col, step.Row + step.Rows, step.Col + step.Cols);
    const std::u16string row = Utf8ToUtf16(ReachNum(step.Row));
    const std::u16string formulas[] = {u"=A" + row + u">0",      u"=$A$" + row + u">1", u"=Sheet1!$B$" + row,
                                       u"=Sheet2!A" + row + u">0", u"=SUM($A:$A)>0",     u"=B" + row + u"+C1>2",
                                       u"=7",                     u"=Sheet1!C" + row + u">3"};
    try {
        file.SetActiveSheetIndex(step.Sheet);
        switch (step.Kind) {
        case 0:
        case 1:
            file.MoveRange(range, step.DestRow, step.DestCol, step.Mode % 2 == 0 ? TFlxInsertMode::NoneDown : mode);
            break;
        case 2:
        case 3:
            file.InsertAndCopyRange(range, mode);
            break;
        case 4:
            file.DeleteRange(range, mode);
            break;
        case 5:
            file.InsertAndCopyRange(range, step.DestRow, step.DestCol, 1 + step.Formula % 2, mode,
                                    step.Formula % 3 == 0 ? TRangeCopyMode::OnlyFormulas : TRangeCopyMode::All);
            break;
        case 6:
        case 7: {
            TDataValidationInfo rule;
            rule.Kind = 7;
            rule.FirstFormula = formulas[step.Formula];
            file.AddDataValidation(range, rule);
            break;
        }
        case 8:
            file.ClearDataValidationRange(range);
            break;
        default:
            // Rows edited on the other sheet, which validations of this one name.
            file.SetActiveSheetIndex(3 - step.Sheet);
            file.InsertAndCopyRange(R(step.Row, 1, step.Row + step.Rows, 1), TFlxInsertMode::ShiftRowDown);
            break;
        }
    } catch (const EZuraVezCoreException& e) {
        return static_cast<int32_t>(e.ErrorCode()) + 1;
    } catch (const std::exception&) {
        // A move that would cut a range or push cells off the sheet.
        return -1;
    }
    return 0;
}

TEST(FormulaReach, ValidationsFollowEditsAsTheWalkOverEveryEntry)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    const std::vector<uint8_t> package = LoadedValidationsPackage();
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        TMemoryStream keptStream(package), everyStream(package);
        TXlsFile kept, every;
        kept.OpenStream(keptStream, 0);
        every.OpenStream(everyStream, 0);
        ForgetSheetReferenceHolders(every, true);
        ASSERT_EQ(kept.GetDataValidationCount(), 26);
        std::mt19937 rng(seed);
        int32_t raised = 0;
        for (int32_t i = 0; i < 150; ++i) {
            SCOPED_TRACE(i);
            const TReachStep step = DrawReachStep(rng);
            const int32_t code = TakeReachStep(kept, step);
            ASSERT_EQ(code, TakeReachStep(every, step));
            raised += code != 0 ? 1 : 0;
            ASSERT_EQ(ValidationsText(kept), ValidationsText(every));
        }
        EXPECT_LT(raised, 75);
        kept.SetActiveSheetIndex(1);
        EXPECT_GT(kept.GetDataValidationCount(), 10);
    }
}

} // namespace
} // namespace zv
