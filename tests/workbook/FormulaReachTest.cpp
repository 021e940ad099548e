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
#include "workbook/XlsSheetRangeEditor.h"

namespace zv {
namespace {

using test::R;

std::string ReachNum(int32_t n) { return std::to_string(n); }

// Two sheets; the first holds 24 validations of their own rules over cells
// of column B and D, their formulas naming cells plainly, by offsets, through
// the sheet's own name and the second sheet's, whole columns, and none.
std::vector<uint8_t> LoadedValidationsPackage(const std::string& names = "")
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
                                   "<sheet name=\"Sheet2\" sheetId=\"2\" r:id=\"rId2\"/></sheets>" +
                                   (names.empty() ? "" : "<definedNames>" + names + "</definedNames>") + "</workbook>");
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

// The same book with names naming the first sheet through local and
// workbook names, whole columns and rows, unions, the second sheet, both
// sheets at once, relative references, and a text that does not read.
std::vector<uint8_t> LoadedNamesPackage()
{
    std::string names;
    for (int32_t i = 0; i < 20; ++i) {
        const std::string row = ReachNum(2 + 2 * i);
        names += "<definedName name=\"Local" + ReachNum(i) + "\" localSheetId=\"0\">Sheet1!$A$" + row + "</definedName>";
        names += "<definedName name=\"Book" + ReachNum(i) + "\">Sheet1!$B$" + row + ":$C$" + ReachNum(3 + 2 * i) +
                 "</definedName>";
    }
    const std::pair<const char*, const char*> more[] = {
        {"Both", "Sheet1:Sheet2!$A$1:$B$2"}, {"Other", "Sheet2!$D$4"},     {"Mixed", "Sheet1!$A$5+Sheet2!$A$5"},
        {"Rel", "Sheet1!A7"},               {"Bad", "Sheet1!$A$1+("},     {"Whole", "Sheet1!$A:$A"},
        {"Rows", "Sheet1!$3:$4"},           {"Union", "Sheet1!$A$1,Sheet1!$C$30"}};
    for (const auto& [name, formula] : more)
        names += "<definedName name=\"" + std::string(name) + "\">" + formula + "</definedName>";
    return LoadedValidationsPackage(names);
}

std::string NamesText(const TXlsFile& file)
{
    std::string out;
    for (int32_t i = 1; i <= file.GetNamedRangeCount(); ++i) {
        const TXlsFile::TNamedRangeText name = file.GetNamedRange(i);
        out += Utf16ToUtf8(name.Name) + " " + ReachNum(name.SheetIndex) + " " + Utf16ToUtf8(name.Formula) + "\n";
    }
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

// The error code the step raised, 0 for none. With names, the steps that
// change validations change names instead.
int32_t TakeReachStep(TXlsFile& file, const TReachStep& step, bool names = false)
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
        const std::u16string nameFormulas[] = {u"Sheet1!$A$" + row,
                                               u"Sheet1!$B$" + row + u":$D$40",
                                               u"Sheet2!$A$" + row,
                                               u"Sheet1:Sheet2!$C$" + row,
                                               u"Sheet1!$A$" + row + u"+Sheet2!$B$2",
                                               u"Sheet1!$" + row + u":$" + row,
                                               u"Sheet1!B" + row,
                                               u"7"};
        if (names && step.Kind >= 6 && step.Kind <= 8) {
            const int32_t count = file.GetNamedRangeCount();
            if (step.Kind == 8 && count > 0) {
                file.DeleteNamedRange(1 + step.Row % count);
                return 0;
            }
            TXlsFile::TNamedRangeText name;
            name.Name = Utf8ToUtf16((step.Formula % 2 == 0 ? "Book" : "Local") + ReachNum(step.Col * 3));
            name.SheetIndex = step.Formula % 2 == 0 ? 0 : 1 + step.Mode % 2;
            name.Formula = nameFormulas[step.Formula];
            if (step.Kind == 7 && count > 0)
                file.ModifyNamedRange(1 + step.Row % count, name);
            else
                file.AddNamedRange(name);
            return 0;
        }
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

namespace zv {
namespace {

TEST(FormulaReach, NamesFollowEditsAsTheWalkOverEveryName)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    const std::vector<uint8_t> package = LoadedNamesPackage();
    for (const uint32_t seed : {5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        TMemoryStream keptStream(package), everyStream(package);
        TXlsFile kept, every;
        kept.OpenStream(keptStream, 0);
        every.OpenStream(everyStream, 0);
        ForgetSheetReferenceHolders(every, true);
        const std::string loaded = NamesText(kept);
        ASSERT_GE(kept.GetNamedRangeCount(), 48) << loaded;
        std::mt19937 rng(seed);
        int32_t raised = 0;
        for (int32_t i = 0; i < 150; ++i) {
            SCOPED_TRACE(i);
            const TReachStep step = DrawReachStep(rng);
            const int32_t code = TakeReachStep(kept, step, true);
            ASSERT_EQ(code, TakeReachStep(every, step, true));
            raised += code != 0 ? 1 : 0;
            ASSERT_EQ(NamesText(kept), NamesText(every));
        }
        EXPECT_LT(raised, 75);
        EXPECT_NE(NamesText(kept), loaded);
    }
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// Names of the sheet's own cells, local and of the workbook: edits beyond
// every name's references read none once an edit has read them; an edit
// reaching some moves those; names added, changed or deleted between edits
// are read by the next edit alone.
TEST(FormulaReach, EditsBeyondEveryNameReachReadNone)
{
    TScopedFormatSettings settings{TFormatSettings::EnUS()};
    TXlsFile file;
    file.NewFile(2);
    for (int32_t r = 1; r <= 40; ++r) {
        TXlsFile::TNamedRangeText name;
        name.Name = Utf8ToUtf16("Place" + ReachNum(r));
        name.SheetIndex = r % 2 == 0 ? 0 : 1;
        name.Formula = Utf8ToUtf16("Sheet1!$A$" + ReachNum(r) + (r % 4 == 1 ? ":$B$" + ReachNum(r + 1) : ""));
        file.AddNamedRange(name);
    }
    const auto text = [&file](const char* name) {
        return Utf16ToUtf8(file.GetNamedRange(Utf8ToUtf16(name), -1).Formula);
    };
    const auto moveBelow = [&file](int32_t times) {
        for (int32_t i = 0; i < times; ++i)
            file.MoveRange(R(100 + i % 2, 3, 100 + i % 2, 3), 101 - i % 2, 3, TFlxInsertMode::NoneDown);
    };
    file.SetActiveSheetIndex(1);
    moveBelow(1);
    int64_t read = RangeEditNameReadings();
    moveBelow(6);
    EXPECT_EQ(RangeEditNameReadings(), read);
    // A row inserted among them moves those after it.
    file.InsertAndCopyRange(R(5, 1, 5, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(text("Place4"), "Sheet1!$A$4");
    EXPECT_EQ(text("Place5"), "Sheet1!$A$6:$B$7");
    EXPECT_EQ(text("Place40"), "Sheet1!$A$41");
    // A move of a cell one names: only that one follows.
    moveBelow(1);
    read = RangeEditNameReadings();
    file.MoveRange(R(3, 1, 3, 1), 3, 20, TFlxInsertMode::NoneDown);
    EXPECT_EQ(text("Place3"), "Sheet1!$T$3");
    EXPECT_EQ(text("Place2"), "Sheet1!$A$2");
    EXPECT_EQ(RangeEditNameReadings(), read + 1);
    // Names added, changed and deleted: the next edit reads the names
    // again, the edits after it none.
    TXlsFile::TNamedRangeText later;
    later.Name = u"Later";
    later.Formula = u"Sheet1!$C$60";
    file.AddNamedRange(later);
    later.Name = u"Place7";
    later.SheetIndex = 1;
    later.Formula = u"Sheet1!$D$70:$E$71";
    file.ModifyNamedRange(file.FindNamedRange(u"Place7", 1), later);
    file.DeleteNamedRange(file.FindNamedRange(u"Place8", 0));
    moveBelow(1);
    read = RangeEditNameReadings();
    moveBelow(6);
    EXPECT_EQ(RangeEditNameReadings(), read);
    file.InsertAndCopyRange(R(65, 1, 65, 5), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(text("Later"), "Sheet1!$C$60");
    EXPECT_EQ(text("Place7"), "Sheet1!$D$71:$E$72");
    // An edit of the other sheet reads none of them.
    file.SetActiveSheetIndex(2);
    read = RangeEditNameReadings();
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(RangeEditNameReadings(), read);
    EXPECT_EQ(text("Place1"), "Sheet1!$A$1:$B$2");
}

} // namespace
} // namespace zv
