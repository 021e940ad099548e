// Which names the formulas of a workbook use, whatever holds the formula:
// a name used by one holder only is listed as used, outlives the sheet it
// belongs to and, deleted, keeps its place for the holder to find it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "DrawingMlNamespaces.h"
#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaEditBounds.h"
#include "formulas/WorkbookNames.h"
#include "model/ConditionalFormat.h"
#include "model/ConditionalFormatDXF.h"
#include "model/DataValidation.h"
#include "openxml/PackageFixture.h"
#include "core/NumberConversions.h"
#include "model/FormulaHolderChanges.h"
#include "platform/Utf.h"
#include "workbook/ConditionalFormulaTexts.h"
#include "workbook/NameUsage.h"
#include "workbook/XlsChartAccess.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFormControls.h"
#include "workbook/XlsFile.h"

using namespace zv;
using namespace zv::test;

namespace {

using zvtest::XdrNs;
using zvtest::ANs;
using zvtest::CNs;

// Sheet1 holds what uses the name; Limit belongs to Sheet2, Spare (used by
// nothing) to the workbook.
TPackageBuilder TwoSheets(const std::string& sheet1Xml)
{
    TPackageBuilder b;
    b.Part("/xl/workbook.xml",
           "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Sheet2\" sheetId=\"2\" "
               "r:id=\"rId2\"/></sheets><definedNames><definedName name=\"Limit\" localSheetId=\"1\">Sheet2!$A$1"
               "</definedName><definedName name=\"Spare\">Sheet2!$B$1</definedName></definedNames></workbook>");
    b.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId2", RelBase + "worksheet", "worksheets/sheet2.xml"});
    b.Part("/xl/worksheets/sheet1.xml",
           "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\">" + sheet1Xml + "</worksheet>");
    b.Part("/xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + MainNs + "\"><sheetData/></worksheet>");
    return b;
}

TPackageBuilder Validation()
{
    return TwoSheets("<sheetData/><dataValidations count=\"1\"><dataValidation type=\"custom\" sqref=\"B1\">"
                     "<formula1>Sheet2!Limit&gt;0</formula1></dataValidation></dataValidations>");
}

TPackageBuilder ConditionalFormat()
{
    return TwoSheets("<sheetData/><conditionalFormatting sqref=\"B1\"><cfRule type=\"expression\" priority=\"1\">"
                     "<formula>Sheet2!Limit&gt;0</formula></cfRule></conditionalFormatting>");
}

TPackageBuilder TableFormula()
{
    TPackageBuilder b = TwoSheets(
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c><c r=\"B1\" t=\"inlineStr\"><is>"
        "<t>Calc</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>1</v></c></row></sheetData>"
        "<tableParts count=\"1\"><tablePart r:id=\"rT\"/></tableParts>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rT", RelBase + "table", "../tables/table1.xml"});
    b.Part("/xl/tables/table1.xml",
           "<table xmlns=\"" + MainNs + "\" id=\"1\" name=\"Table1\" displayName=\"Table1\" ref=\"A1:B2\">"
               "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Item\"/><tableColumn id=\"2\" name=\"Calc\">"
               "<calculatedColumnFormula>Sheet2!Limit*2</calculatedColumnFormula></tableColumn></tableColumns>"
               "</table>",
           "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml");
    return b;
}

TPackageBuilder ControlLink()
{
    return TwoSheets("<sheetData/><controls><control shapeId=\"1025\" name=\"Check 1\"><controlPr "
                     "linkedCell=\"Sheet2!Limit\"/></control></controls>");
}

TPackageBuilder PictureOfCells()
{
    TPackageBuilder b = TwoSheets("<sheetData/><drawing r:id=\"rD\"/>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rD", RelBase + "drawing", "../drawings/drawing1.xml"});
    b.Part("/xl/drawings/drawing1.xml",
           "<xdr:wsDr xmlns:xdr=\"" + XdrNs + "\" xmlns:a=\"" + ANs + "\" xmlns:r=\"" + RelNs +
               "\" xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\"><xdr:oneCellAnchor><xdr:from>"
               "<xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
               "<xdr:ext cx=\"952500\" cy=\"476250\"/><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Camera\"/>"
               "<xdr:cNvPicPr><a:extLst><a:ext uri=\"{84589F7E-364E-4C9E-8A38-B11213B215E9}\"><a14:cameraTool "
               "cellRange=\"Sheet2!Limit\"/></a:ext></a:extLst></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill>"
               "<a:blip r:embed=\"rP\"/></xdr:blipFill><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
               "</xdr:spPr></xdr:pic><xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>");
    b.Rel("/xl/drawings/drawing1.xml", {"rP", RelBase + "image", "../media/image1.png"});
    b.Part("/xl/media/image1.png", "PNG", "image/png");
    return b;
}

TPackageBuilder ChartLink()
{
    TPackageBuilder b = TwoSheets("<sheetData/><drawing r:id=\"rD\"/>");
    b.Rel("/xl/worksheets/sheet1.xml", {"rD", RelBase + "drawing", "../drawings/drawing1.xml"});
    b.Part("/xl/drawings/drawing1.xml",
           "<xdr:wsDr xmlns:xdr=\"" + XdrNs + "\" xmlns:a=\"" + ANs + "\" xmlns:r=\"" + RelNs + "\" xmlns:c=\"" +
               CNs + "\"><xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1"
               "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>5</xdr:col><xdr:colOff>0"
               "</xdr:colOff><xdr:row>9</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame>"
               "<xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/>"
               "</xdr:nvGraphicFramePr><a:graphic><a:graphicData uri=\"" + CNs + "\"><c:chart r:id=\"rC\"/>"
               "</a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>");
    b.Rel("/xl/drawings/drawing1.xml", {"rC", RelBase + "chart", "../charts/chart1.xml"});
    b.Part("/xl/charts/chart1.xml",
           "<c:chartSpace xmlns:c=\"" + CNs + "\"><c:chart><c:plotArea><c:pieChart><c:ser><c:val><c:numRef>"
               "<c:f>Sheet2!Limit</c:f></c:numRef></c:val></c:ser></c:pieChart></c:plotArea></c:chart>"
               "</c:chartSpace>");
    return b;
}

// A pivot cache reading the local name of Sheet2 as its source.
TPackageBuilder PivotCacheSource()
{
    TPackageBuilder b = TwoSheets("<sheetData/>");
    b.Part("/xl/workbook.xml",
           "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Sheet2\" sheetId=\"2\" "
               "r:id=\"rId2\"/></sheets><definedNames><definedName name=\"Limit\" localSheetId=\"1\">Sheet2!$A$1"
               "</definedName><definedName name=\"Spare\">Sheet2!$B$1</definedName></definedNames><pivotCaches>"
               "<pivotCache cacheId=\"1\" r:id=\"rC\"/></pivotCaches></workbook>");
    b.Rel("/xl/workbook.xml", {"rC", RelBase + "pivotCacheDefinition", "pivotCache/def1.xml"});
    b.Part("/xl/pivotCache/def1.xml",
           "<pivotCacheDefinition xmlns=\"" + MainNs + "\"><cacheSource type=\"worksheet\"><worksheetSource "
               "name=\"Limit\" sheet=\"Sheet2\"/></cacheSource><cacheFields count=\"0\"/></pivotCacheDefinition>");
    return b;
}

// What the holder on Sheet1 shows of its formula; nil where the workbook
// object gives no text of it (the usage scan alone then tells it names Limit).
using THolderText = std::function<std::u16string(TXlsFile&)>;

std::u16string RuleText(TXlsFile& file) { return file.GetDataValidationInfo(1).FirstFormula; }

std::u16string FormatText(TXlsFile& file)
{
    const TConditionalFormat format = file.GetConditionalFormat(1);
    const auto* rule = format.Rules.empty() ? nullptr
                                            : dynamic_cast<const TConditionalExpressionRule*>(format.Rules[0].get());
    return rule ? rule->Formula : u"(no expression rule)";
}

std::u16string ControlText(TXlsFile& file)
{
    const std::vector<TSheetControl> controls = GetSheetControls(file);
    return controls.empty() ? u"(no control)" : controls[0].LinkedCell;
}

std::u16string ChartText(TXlsFile& file)
{
    const std::shared_ptr<TChartAccess> chart = file.GetChart(1, u"");
    const TChartSummary summary = chart ? chart->Summary() : TChartSummary{};
    return summary.Series.empty() ? u"(no series)" : summary.Series[0].Values;
}

struct THolderCase {
    const char* Holder;
    std::function<TPackageBuilder()> Make;
    THolderText Text;
};

const std::vector<THolderCase>& HolderCases()
{
    static const std::vector<THolderCase> cases{
        {"validation", Validation, RuleText},          {"conditional format", ConditionalFormat, FormatText},
        {"table formula", TableFormula, nullptr},      {"control link", ControlLink, ControlText},
        {"picture of cells", PictureOfCells, nullptr}, {"chart link", ChartLink, ChartText},
        {"pivot cache source", PivotCacheSource, nullptr}};
    return cases;
}

// The holder still names Limit, not #REF!.
void ExpectHolderNamesLimit(const THolderCase& c, TXlsFile& file)
{
    if (!c.Text)
        return;
    file.SetActiveSheetIndex(1);
    const std::u16string text = c.Text(file);
    EXPECT_NE(text.find(u"Limit"), std::u16string::npos) << Utf16ToUtf8(text);
    EXPECT_EQ(text.find(u"#REF!"), std::u16string::npos) << Utf16ToUtf8(text);
}

int32_t LimitIndex(const TXlsFile& file, int32_t scope) { return file.FindNamedRange(u"Limit", scope); }

std::u16string Formula(const TXlsFile& file, int32_t row, int32_t col)
{
    return file.GetCellValue(row, col).AsFormula().Text();
}

} // namespace

TEST(NameUsage, EveryHolderCountsTheNamesItUses)
{
    for (const THolderCase& c : HolderCases()) {
        SCOPED_TRACE(c.Holder);
        TLoaded wb(c.Make());
        ASSERT_EQ(wb.File.GetNamedRangeCount(), 2);
        const int32_t limit = LimitIndex(wb.File, 2);
        ASSERT_GT(limit, 0);
        ExpectHolderNamesLimit(c, wb.File);
        const std::vector<bool> used = wb.File.GetUsedNamedRanges();
        ASSERT_EQ(used.size(), 2u);
        EXPECT_TRUE(used[static_cast<size_t>(limit - 1)]);
        EXPECT_FALSE(used[static_cast<size_t>(2 - limit)]);  // Spare
        // Nothing else names them: DeleteUnusedNames takes Spare only when
        // its definition is empty, so both stay.
        EXPECT_EQ(wb.File.DeleteUnusedNames(), 0);
    }
}

TEST(NameUsage, ANameOfADeletedSheetStaysForTheHolderThatUsesIt)
{
    for (const THolderCase& c : HolderCases()) {
        SCOPED_TRACE(c.Holder);
        TLoaded wb(c.Make());
        wb.File.SetActiveSheetIndex(2);
        wb.File.DeleteSheets(1);
        ASSERT_EQ(wb.File.GetSheetCount(), 1);
        // Made a workbook name, and what held it names it still.
        const int32_t limit = LimitIndex(wb.File, 0);
        ASSERT_GT(limit, 0);
        EXPECT_EQ(wb.File.GetNamedRange(limit).SheetIndex, 0);
        EXPECT_TRUE(wb.File.GetUsedNamedRanges()[static_cast<size_t>(limit - 1)]);
        ExpectHolderNamesLimit(c, wb.File);
    }
}

TEST(NameUsage, ADeletedNameInUseKeepsItsPlaceUntilDefinedAgain)
{
    for (const THolderCase& c : HolderCases()) {
        SCOPED_TRACE(c.Holder);
        TLoaded wb(c.Make());
        const int32_t limit = LimitIndex(wb.File, 2);
        wb.File.DeleteNamedRange(limit);
        ASSERT_EQ(wb.File.GetNamedRangeCount(), 2);
        EXPECT_EQ(LimitIndex(wb.File, 2), limit);
        EXPECT_EQ(wb.File.GetNamedRange(limit).Formula, u"");
        ExpectHolderNamesLimit(c, wb.File);
        // Defined again, it is the same name: the holder reaches it.
        TXlsFile::TNamedRangeText again;
        again.Name = u"Limit";
        again.SheetIndex = 2;
        again.Formula = u"Sheet2!$C$3";
        EXPECT_EQ(wb.File.AddNamedRange(again), limit);
        EXPECT_EQ(wb.File.GetNamedRange(limit).Formula, u"Sheet2!$C$3");
        EXPECT_TRUE(wb.File.GetUsedNamedRanges()[static_cast<size_t>(limit - 1)]);
        ExpectHolderNamesLimit(c, wb.File);
        // A name nothing uses leaves the list.
        wb.File.DeleteNamedRange(wb.File.FindNamedRange(u"Spare", 0));
        EXPECT_EQ(wb.File.GetNamedRangeCount(), 1);
        EXPECT_EQ(wb.File.FindNamedRange(u"Spare", 0), -1);
    }
}

// Deleting names one by one keeps what the name formulas use between the
// deletions: each deletion takes its own uses along, and any other change of
// a name formula is seen by the next deletion.
TEST(NameUsage, NamesDeletedOneByOneSeeTheUsesOfTheNamesLeft)
{
    TXlsFile file;
    file.NewFile(1);
    const auto define = [&](std::u16string name, std::u16string formula) {
        TXlsFile::TNamedRangeText text;
        text.Name = std::move(name);
        text.Formula = std::move(formula);
        return file.AddNamedRange(text);
    };
    define(u"Base", u"Sheet1!$A$1");
    define(u"Twice", u"Base*2");
    define(u"Spare", u"Sheet1!$B$1");
    define(u"Late", u"Sheet1!$C$1");
    const auto listed = [&](std::u16string_view name) { return file.FindNamedRange(name, 0) > 0; };

    // Twice uses Base: Base keeps its slot without a definition.
    file.DeleteNamedRange(file.FindNamedRange(u"Base", 0));
    EXPECT_TRUE(listed(u"Base"));
    EXPECT_EQ(file.GetNamedRange(file.FindNamedRange(u"Base", 0)).Formula, u"");
    // With Twice gone, nothing uses Base any more.
    file.DeleteNamedRange(file.FindNamedRange(u"Twice", 0));
    EXPECT_FALSE(listed(u"Twice"));
    file.DeleteNamedRange(file.FindNamedRange(u"Base", 0));
    EXPECT_FALSE(listed(u"Base"));

    // A formula changed between deletions now uses Late.
    TXlsFile::TNamedRangeText spare = file.GetNamedRange(file.FindNamedRange(u"Spare", 0));
    spare.Formula = u"Late+1";
    file.ModifyNamedRange(file.FindNamedRange(u"Spare", 0), spare);
    file.DeleteNamedRange(file.FindNamedRange(u"Late", 0));
    EXPECT_TRUE(listed(u"Late"));
    // A name added after a deletion is read too.
    define(u"Extra", u"Spare*3");
    file.DeleteNamedRange(file.FindNamedRange(u"Spare", 0));
    EXPECT_TRUE(listed(u"Spare"));
    file.DeleteNamedRange(file.FindNamedRange(u"Extra", 0));
    file.DeleteNamedRange(file.FindNamedRange(u"Spare", 0));
    EXPECT_FALSE(listed(u"Spare"));
    EXPECT_TRUE(listed(u"Late"));
    EXPECT_EQ(file.GetNamedRangeCount(), 1);
}

// Cells and validation rules read the name through the same slot: after a
// delete and a new definition both show the name and mean the new range.
TEST(NameUsage, CellsAndRulesReadTheNameDefinedAgain)
{
    TXlsFile file;
    file.NewFile(2);
    TXlsFile::TNamedRangeText rate;
    rate.Name = u"Rate";
    rate.Formula = u"Sheet2!$A$1";
    file.AddNamedRange(rate);
    file.SetCellFormula(1, 1, u"=Rate*2", -1);
    TDataValidationInfo rule;
    rule.Kind = 7;
    rule.FirstFormula = u"=Rate>0";
    file.AddDataValidation(TXlsCellRange::Create(2, 1, 2, 1), rule);

    file.DeleteNamedRange(1);
    ASSERT_EQ(file.GetNamedRangeCount(), 1);
    EXPECT_EQ(Formula(file, 1, 1), u"=Rate*2");
    EXPECT_EQ(file.GetDataValidationInfo(1).FirstFormula, u"Rate>0");

    rate.Formula = u"Sheet2!$B$2";
    EXPECT_EQ(file.AddNamedRange(rate), 1);
    EXPECT_EQ(Formula(file, 1, 1), u"=Rate*2");
    EXPECT_EQ(file.GetDataValidationInfo(1).FirstFormula, u"Rate>0");
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"Sheet2!$B$2");
    EXPECT_EQ(file.GetNamedRangeCount(), 1);
}

// A name's formula finds the local names of its own sheet without prefix,
// and a workbook name's those of the active sheet.
TEST(NameUsage, NameFormulasSeeTheLocalNamesOfTheirSheet)
{
    TXlsFile file;
    file.NewFile(2);
    TXlsFile::TNamedRangeText base;
    base.Name = u"Base";
    base.SheetIndex = 2;
    base.Formula = u"Sheet2!$A$1";
    file.AddNamedRange(base);
    TXlsFile::TNamedRangeText twice;
    twice.Name = u"Twice";
    twice.SheetIndex = 2;
    twice.Formula = u"Base*2";
    const int32_t index = file.AddNamedRange(twice);
    EXPECT_EQ(file.GetNamedRange(index).Formula, u"Base*2");
    EXPECT_GT(file.AddNamedRangeFromText(u"Thrice =Base*3", 2, 0), 0);
    // On Sheet1 there is no Base.
    twice.SheetIndex = 1;
    EXPECT_THROW(file.AddNamedRange(twice), EZuraVezException);
    // A workbook name reads against the active sheet.
    file.SetActiveSheetIndex(2);
    twice.SheetIndex = 0;
    twice.Name = u"Global";
    EXPECT_GT(file.AddNamedRange(twice), 0);
    twice.Name = u"Twice";
    twice.SheetIndex = 2;
    twice.Formula = u"Base+1";
    file.ModifyNamedRange(index, twice);
    EXPECT_EQ(file.GetNamedRange(index).Formula, u"Base+1");
}

// Words of text formulas: strings, functions, other books and tables are
// no names; a sheet prefix picks that sheet's name.
TEST(NameUsage, TextFormulasNameWhatTheirWordsName)
{
    TXlsFile file;
    file.NewFile(2);
    for (const auto& [name, scope] : std::vector<std::pair<std::u16string, int32_t>>{
             {u"Alpha", 0}, {u"Beta", 0}, {u"Alpha", 2}, {u"Gamma", 0}, {u"Delta", 0}, {u"Omega", 0}}) {
        TXlsFile::TNamedRangeText n;
        n.Name = name;
        n.SheetIndex = scope;
        n.Formula = u"Sheet1!$A$1";
        file.AddNamedRange(n);
    }
    struct TCase {
        std::u16string Text;
        int32_t Sheet;
        std::vector<bool> Used;  // Alpha, Beta, Sheet2's Alpha, Gamma, Delta, Omega
    };
    const std::vector<TCase> cases{
        {u"Alpha+1", 0, {true, false, false, false, false, false}},
        {u"Alpha+1", 1, {false, false, true, false, false, false}},
        {u"'Sheet2'!Alpha+Sheet1!Beta", 0, {false, true, true, false, false, false}},
        {u"\"Alpha\"&Gamma(1)&Table1[Delta]&[1]Sheet1!Omega", 0, {false, false, false, false, false, false}},
        {u"SUM(gamma,DELTA)", 0, {false, false, false, true, true, false}},
        {u"Missing!Omega+'it''s'!Omega", 0, {false, false, false, false, false, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Text));
        TNameUsage usage(file, file.GetNamesInterface());
        usage.ScanText(c.Text, c.Sheet);
        for (size_t i = 0; i < c.Used.size(); ++i)
            EXPECT_EQ(usage.IsUsed(static_cast<int32_t>(i)), c.Used[i]) << i;
    }
}

// A range edit passes by the formulas whose references it cannot reach:
// the work counted is the token lists rewritten, not the time.
TEST(NameUsage, RangeEditsSkipFormulasOutOfReach)
{
    constexpr int32_t Count = 100000;
    TXlsFile file;
    file.NewFile(1);
    for (int32_t row = 1; row <= Count; ++row)
        file.SetCellFormula(row, 2, u"=A" + Utf8ToUtf16(std::to_string(row)) + u"*2", -1);
    // Rows inserted below every reference, columns right of them: the
    // formulas work out their bounds once and keep them for the next edit.
    int64_t before = ArrangedFormulaTokenLists();
    int64_t filled = FilledFormulaBounds();
    file.InsertAndCopyRange(TXlsCellRange::Create(Count + 5, 1, Count + 6, 3), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(FilledFormulaBounds() - filled, Count);
    filled = FilledFormulaBounds();
    file.InsertAndCopyRange(TXlsCellRange::Create(1, 4, Count, 5), TFlxInsertMode::ShiftColRight);
    EXPECT_EQ(FilledFormulaBounds() - filled, 0);
    EXPECT_EQ(ArrangedFormulaTokenLists() - before, 0);
    EXPECT_EQ(Formula(file, Count, 2), u"=A100000*2");
    // One row inserted above reaches every formula; their tokens change, so
    // the next edit works their bounds out again.
    before = ArrangedFormulaTokenLists();
    file.InsertAndCopyRange(TXlsCellRange::Create(1, 1, 1, 3), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(ArrangedFormulaTokenLists() - before, Count);
    EXPECT_EQ(Formula(file, Count + 1, 2), u"=A100001*2");
    // A move of cells no formula refers to, onto cells none refers to.
    before = ArrangedFormulaTokenLists();
    filled = FilledFormulaBounds();
    file.MoveRange(TXlsCellRange::Create(1, 10, 5, 10), 1, 12, TFlxInsertMode::NoneDown);
    EXPECT_EQ(ArrangedFormulaTokenLists() - before, 0);
    EXPECT_EQ(FilledFormulaBounds() - filled, Count);
    // Bounds follow the tokens: a row inserted right above the last
    // reference rewrites that formula and no other.
    before = ArrangedFormulaTokenLists();
    file.InsertAndCopyRange(TXlsCellRange::Create(Count + 1, 1, Count + 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(ArrangedFormulaTokenLists() - before, 1);
    EXPECT_EQ(Formula(file, Count + 2, 2), u"=A100002*2");
    EXPECT_EQ(Formula(file, Count, 2), u"=A100000*2");
}

namespace {

// A name Name (scope 0 or Sheet2) that a cell and a rule on Sheet1 use,
// and its spare twin that nothing uses, deleted by one road.
struct TDeletionCase {
    const char* Road;
    std::u16string Name;
    int32_t Scope;  // before the deletion; after it the name is a workbook name
    std::u16string Definition;
    std::function<void(TXlsFile&)> Delete;
    bool Emptied;  // the name loses its definition (a sheet deletion keeps it)
};

const std::u16string ExternalCell = u"[Book2.xls]Sheet1!$A$1";

std::vector<TDeletionCase> DeletionCases()
{
    return {
        {"DeleteNamedRange", u"Ext", 0, ExternalCell,
         [](TXlsFile& f) {
             f.DeleteNamedRange(f.FindNamedRange(u"ExtSpare", 0));
             f.DeleteNamedRange(f.FindNamedRange(u"Ext", 0));
         },
         true},
        {"RemoveNamesWithExternalRefs", u"Ext", 0, ExternalCell,
         [](TXlsFile& f) { EXPECT_EQ(f.RemoveNamesWithExternalRefs(), 2); }, true},
        {"DeleteNamesWithExternalReferences", u"Ext", 0, ExternalCell,
         [](TXlsFile& f) { f.DeleteNamesWithExternalReferences(false); }, true},
        {"DeleteUnusedNames", u"Blank", 0, u"", [](TXlsFile& f) { EXPECT_EQ(f.DeleteUnusedNames(), 1); }, true},
        {"DeleteSheets", u"Local", 2, u"Sheet2!$A$1",
         [](TXlsFile& f) {
             f.SetActiveSheetIndex(2);
             f.DeleteSheets(1);
         },
         false},
    };
}

} // namespace

// Every road that deletes names keeps a name that formulas still use in its
// place: listed, without definition, named by the formulas, and reached by
// them when its text is defined again. What nothing uses leaves the list.
TEST(NameUsage, EveryDeletionKeepsTheNamesInUse)
{
    for (const TDeletionCase& c : DeletionCases()) {
        SCOPED_TRACE(c.Road);
        TXlsFile file;
        file.NewFile(3);
        file.AddNamedRange(TXlsFile::TNamedRangeText{c.Name, c.Scope, 0, u"", c.Definition});
        file.AddNamedRange(TXlsFile::TNamedRangeText{c.Name + u"Spare", c.Scope, 0, u"", c.Definition});
        const std::u16string written = (c.Scope > 0 ? u"Sheet2!" : u"") + c.Name;
        file.SetActiveSheetIndex(1);
        file.SetCellFormula(1, 1, u"=" + written + u"*2", -1);
        TDataValidationInfo rule;
        rule.Kind = 7;
        rule.FirstFormula = u"=" + written + u">0";
        file.AddDataValidation(TXlsCellRange::Create(1, 2, 1, 2), rule);
        ASSERT_EQ(file.GetNamedRangeCount(), 2);

        c.Delete(file);
        ASSERT_EQ(file.GetNamedRangeCount(), 1);
        const int32_t index = file.FindNamedRange(c.Name, 0);
        ASSERT_EQ(index, 1);
        EXPECT_EQ(file.FindNamedRange(c.Name + u"Spare", 0), -1);
        EXPECT_EQ(file.GetNamedRange(index).Formula.empty(), c.Emptied) << Utf16ToUtf8(file.GetNamedRange(index).Formula);
        EXPECT_EQ(file.GetUsedNamedRanges(), std::vector<bool>{true});
        file.SetActiveSheetIndex(1);
        EXPECT_EQ(Formula(file, 1, 1), u"=" + c.Name + u"*2");
        EXPECT_EQ(file.GetDataValidationInfo(1).FirstFormula, c.Name + u">0");

        EXPECT_EQ(file.AddNamedRange(TXlsFile::TNamedRangeText{c.Name, 0, 0, u"", u"Sheet1!$C$3"}), index);
        EXPECT_EQ(file.GetNamedRangeCount(), 1);
        EXPECT_EQ(file.GetNamedRange(index).Formula, u"Sheet1!$C$3");
        EXPECT_EQ(Formula(file, 1, 1), u"=" + c.Name + u"*2");
        EXPECT_EQ(file.GetUsedNamedRanges(), std::vector<bool>{true});
    }
}

namespace {

// A file's formulas may use words it never defined ("Rate", "Sheet2!Loc").
TPackageBuilder WordsNeverDefined()
{
    TPackageBuilder b;
    b.Part("/xl/workbook.xml",
           "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
               "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Sheet2\" sheetId=\"2\" "
               "r:id=\"rId2\"/></sheets></workbook>");
    b.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId2", RelBase + "worksheet", "worksheets/sheet2.xml"});
    b.Part("/xl/worksheets/sheet1.xml",
           "<worksheet xmlns=\"" + MainNs + "\"><sheetData><row r=\"1\"><c r=\"A1\"><f>Rate*2</f><v>0</v></c>"
               "<c r=\"C1\"><f>Sheet2!Loc+1</f><v>0</v></c></row></sheetData><dataValidations count=\"1\">"
               "<dataValidation type=\"list\" sqref=\"B1:B5\"><formula1>Rate</formula1></dataValidation>"
               "</dataValidations></worksheet>");
    b.Part("/xl/worksheets/sheet2.xml",
           "<worksheet xmlns=\"" + MainNs + "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>red</t>"
               "</is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>blue</t></is></c></row></sheetData>"
               "</worksheet>");
    return b;
}

} // namespace

// Defining a word the formulas used, in the scope the formulas gave it,
// gives them that definition: one name, used, judged by the rule that lists
// it.
TEST(NameUsage, ADefinitionTakesTheWordTheFormulasUsed)
{
    TLoaded wb(WordsNeverDefined());
    TXlsFile& file = wb.File;
    ASSERT_EQ(file.GetNamedRangeCount(), 0);
    EXPECT_EQ(file.AddNamedRange(TXlsFile::TNamedRangeText{u"rate", 0, 0, u"", u"Sheet2!$A$1:$A$2"}), 1);
    EXPECT_EQ(file.AddNamedRange(TXlsFile::TNamedRangeText{u"Loc", 2, 0, u"", u"Sheet2!$B$1"}), 2);
    ASSERT_EQ(file.GetNamedRangeCount(), 2);
    EXPECT_EQ(file.GetUsedNamedRanges(), (std::vector<bool>{true, true}));
    // The formulas show the name as defined.
    EXPECT_EQ(Formula(file, 1, 1), u"=rate*2");
    EXPECT_EQ(Formula(file, 1, 3), u"=Sheet2!Loc+1");
    EXPECT_EQ(file.CheckDataValidation(2, 2, TCellValue::FromString(u"blue"), false), -1);
    EXPECT_EQ(file.CheckDataValidation(2, 2, TCellValue::FromString(u"green"), false), 1);
    // A formula entered now names the same name.
    file.SetCellFormula(2, 1, u"=Rate+1", -1);
    // Deleted, it stays for the formulas that use it.
    file.DeleteNamedRange(1);
    EXPECT_EQ(file.GetNamedRangeCount(), 2);
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"");
    EXPECT_EQ(Formula(file, 2, 1), u"=rate+1");
    EXPECT_EQ(file.CheckDataValidation(2, 2, TCellValue::FromString(u"blue"), false), 1);
}

// A name renamed onto a word the formulas used reaches them; a word
// invented for a sheet does not hide a workbook name defined later.
TEST(NameUsage, RenamedOntoAWordAndDefinedOverAnInventedLocalOne)
{
    TLoaded wb(WordsNeverDefined());
    TXlsFile& file = wb.File;
    EXPECT_EQ(file.AddNamedRange(TXlsFile::TNamedRangeText{u"Colours", 0, 0, u"", u"Sheet2!$A$1:$A$2"}), 1);
    EXPECT_EQ(file.GetUsedNamedRanges(), std::vector<bool>{false});
    file.ModifyNamedRange(1, TXlsFile::TNamedRangeText{u"RATE", 0, 0, u"", u"Sheet2!$A$1:$A$2"});
    ASSERT_EQ(file.GetNamedRangeCount(), 1);
    EXPECT_EQ(file.GetUsedNamedRanges(), std::vector<bool>{true});
    EXPECT_EQ(Formula(file, 1, 1), u"=RATE*2");
    EXPECT_EQ(file.CheckDataValidation(2, 2, TCellValue::FromString(u"blue"), false), -1);
    EXPECT_EQ(file.CheckDataValidation(2, 2, TCellValue::FromString(u"green"), false), 1);
    // Renamed again, the formulas follow; deleted, it stays for them.
    file.ModifyNamedRange(1, TXlsFile::TNamedRangeText{u"Tint", 0, 0, u"", u"Sheet2!$A$1:$A$2"});
    EXPECT_EQ(Formula(file, 1, 1), u"=Tint*2");
    file.DeleteNamedRange(1);
    EXPECT_EQ(file.GetNamedRangeCount(), 1);
    EXPECT_EQ(file.FindNamedRange(u"Rate", 0), -1);

    // "Sheet2!Loc" gave Sheet2 an invented Loc; a workbook Loc defined now
    // is what Sheet2's formulas name.
    EXPECT_EQ(file.AddNamedRange(TXlsFile::TNamedRangeText{u"Loc", 0, 0, u"", u"Sheet2!$B$1"}), 2);
    file.SetActiveSheetIndex(2);
    file.SetCellFormula(3, 1, u"=Loc*3", -1);
    EXPECT_EQ(file.GetUsedNamedRanges(), (std::vector<bool>{true, true}));
    file.DeleteNamedRange(2);
    EXPECT_EQ(file.GetNamedRangeCount(), 2);
}

// Formulas on a word a defined name was renamed onto name that name after
// their sheet is copied, within the workbook and into another one, and
// after their cells are copied into a workbook whose names stand in
// another order.
TEST(NameUsage, CopiesCarryAWordJoinedToItsName)
{
    TLoaded wb(WordsNeverDefined());
    TXlsFile& file = wb.File;
    const auto defined = [](const char16_t* name) {
        return TXlsFile::TNamedRangeText{name, 0, 0, u"", u"Sheet1!$A$1:$A$2"};
    };
    file.AddNamedRange(defined(u"Colours"));
    file.ModifyNamedRange(1, defined(u"RATE"));
    const auto text = [](const TXlsFile& f, int32_t sheet) {
        int32_t xf = -1;
        return f.GetSheetCellValueWithXF(sheet, 1, 1, xf).AsFormula().Text();
    };

    file.SetActiveSheetIndex(1);
    file.InsertAndCopySheets(1, 3, 1);
    EXPECT_EQ(text(file, 3), u"=RATE*2");

    TXlsFile cells;
    cells.NewFile(1);
    cells.AddNamedRange(defined(u"Zed"));
    cells.AddNamedRange(defined(u"Rate"));
    cells.CopyCellsFromFile(file, 1, 1, 1, 1, 1, 1, TXlsFile::CopyAll);
    EXPECT_EQ(text(cells, 1), u"=Rate*2");
    // Carried by the name, not by its text.
    cells.ModifyNamedRange(2, defined(u"Hue"));
    EXPECT_EQ(text(cells, 1), u"=Hue*2");

    // A copied sheet brings the workbook name of its cells along as its own
    // name, which its formula then reaches, not the destination's.
    TXlsFile sheets;
    sheets.NewFile(1);
    sheets.AddNamedRange(defined(u"Rate"));
    sheets.InsertAndCopySheets(1, 2, 1, &file);
    EXPECT_EQ(text(sheets, 2), u"=RATE*2");
    sheets.ModifyNamedRange(1, defined(u"Hue"));
    EXPECT_EQ(text(sheets, 2), u"=RATE*2");
    TXlsFile::TNamedRangeText local = defined(u"Hue");
    local.SheetIndex = 2;
    sheets.ModifyNamedRange(sheets.FindNamedRange(u"RATE", 2), local);
    EXPECT_EQ(text(sheets, 2), u"=Hue*2");

    // The workbook's own copies follow a later rename too.
    file.ModifyNamedRange(1, defined(u"Tint"));
    EXPECT_EQ(text(file, 1), u"=Tint*2");
    EXPECT_EQ(text(file, 3), u"=Tint*2");
}

// Names deleted one by one between edits of cell formulas keep exactly the
// names a plain walk over the whole workbook finds in use: what the cells
// use is kept from one deletion to the next only while no cell formula
// changes.
TEST(NameUsage, DeletionsBetweenCellEditsAgreeWithAPlainWalk)
{
    TXlsFile file;
    file.NewFile(2);
    auto& book = dynamic_cast<TFormulaBook&>(*file.Workbook().Globals->TextFormulaGlobals);
    uint32_t seed = 3;
    const auto pick = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % below);
    };
    const auto nameText = [](int32_t k) { return u"Name_" + Utf8ToUtf16(std::to_string(k)); };
    constexpr int32_t Names = 12;
    for (int32_t k = 0; k < Names; ++k)
        file.AddNamedRange(TXlsFile::TNamedRangeText{nameText(k), 0, 0, u"", u"Sheet1!$A$1"});
    // The one cell using a name is overwritten, or its row deleted, between
    // two deletions: the name then leaves.
    file.SetCellFormula(1, 1, u"=Name_0+1", -1);
    file.SetCellFormula(2, 1, u"=Name_1+1", -1);
    file.DeleteNamedRange(file.FindNamedRange(u"Name_2", 0));
    file.DeleteNamedRange(file.FindNamedRange(u"Name_0", 0));
    EXPECT_GT(file.FindNamedRange(u"Name_0", 0), 0);
    file.SetCellValue(1, 1, TCellValue::FromNumber(1), -1);
    file.DeleteNamedRange(file.FindNamedRange(u"Name_0", 0));
    EXPECT_LT(file.FindNamedRange(u"Name_0", 0), 0);
    file.DeleteRange(TXlsCellRange::Create(2, 1, 2, 1), TFlxInsertMode::ShiftRowDown);
    file.DeleteNamedRange(file.FindNamedRange(u"Name_1", 0));
    EXPECT_LT(file.FindNamedRange(u"Name_1", 0), 0);
    int32_t deletions = 0, keptInUse = 0;
    for (int32_t step = 0; step < 1000; ++step) {
        file.SetActiveSheetIndex(1 + pick(static_cast<uint32_t>(file.GetSheetCount())));
        const int32_t row = 1 + pick(8), col = 1 + pick(2);
        const std::u16string name = nameText(pick(Names));
        const auto isDefined = [&file](const std::u16string& text) {
            const int32_t at = file.FindNamedRange(text, 0);
            return at > 0 && !file.GetNamedRange(at).Formula.empty();
        };
        const bool defined = isDefined(name);
        switch (pick(9)) {
        case 0: {
            // Some names use another name.
            const std::u16string other = nameText(pick(Names));
            if (file.FindNamedRange(name, 0) < 0)
                file.AddNamedRange(TXlsFile::TNamedRangeText{
                    name, 0, 0, u"", other != name && isDefined(other) && pick(3) == 0 ? other + u"*2" : u"Sheet1!$B$2"});
            break;
        }
        case 1:
            if (defined)
                file.SetCellFormula(row, col, u"=" + name + u"+1", -1);
            break;
        case 2:
            file.SetCellValue(row, col, TCellValue::FromNumber(step), -1);
            break;
        case 3:
            file.InsertAndCopyRange(TXlsCellRange::Create(row, 1, row, 3), TFlxInsertMode::ShiftRowDown);
            break;
        case 4:
            file.DeleteRange(TXlsCellRange::Create(row, 1, row + pick(2), 3), TFlxInsertMode::ShiftRowDown);
            break;
        case 5:
            file.InsertAndCopyRange(TXlsCellRange::Create(row, 1, row + 1, 3), 1 + pick(12), 1, 1,
                                    TFlxInsertMode::ShiftRowDown);
            break;
        case 6:
            if (file.GetSheetCount() < 4 && pick(4) == 0) {
                file.InsertAndCopySheets(1 + pick(static_cast<uint32_t>(file.GetSheetCount())),
                                         file.GetSheetCount() + 1, 1);
            } else if (file.GetSheetCount() > 2 && pick(4) == 0) {
                file.SetActiveSheetIndex(file.GetSheetCount());
                file.DeleteSheets(1);
            }
            break;
        default: {
            const int32_t count = file.GetNamedRangeCount();
            if (count == 0)
                break;
            const int32_t index = 1 + pick(static_cast<uint32_t>(count));
            const std::u16string text = file.GetNamedRange(index).Name;
            const int32_t position = book.DefinedNamePosition(index - 1);
            TNameUsage plain(file, book);
            plain.ScanWorkbook(0, 0, {position});
            const bool inUse = plain.IsUsed(position);
            file.DeleteNamedRange(index);
            // A name in use stays listed (without a definition).
            ASSERT_EQ(file.GetNamedRangeCount(), inUse ? count : count - 1) << "step " << step << " " << Utf16ToUtf8(text);
            ++deletions;
            keptInUse += inUse ? 1 : 0;
            break;
        }
        }
    }
    // Both outcomes came up many times.
    EXPECT_GT(keptInUse, 20);
    EXPECT_GT(deletions - keptInUse, 20);
}

namespace {

// Deletions between edits of the holders outside cells (validations,
// conditional formats, tables, objects) and of rows and sheets: each
// answers as a plain walk over every holder does, and deletions with no
// edit between them read those holders once.
TEST(NameUsage, DeletionsBetweenHolderEditsAgreeWithAPlainWalk)
{
    TXlsFile file;
    file.NewFile(2);
    auto& book = dynamic_cast<TFormulaBook&>(*file.Workbook().Globals->TextFormulaGlobals);
    uint32_t seed = 7;
    const auto pick = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % below);
    };
    const auto nameText = [](int32_t k) { return u"Item_" + Utf8ToUtf16(std::to_string(k)); };
    constexpr int32_t Names = 10;
    const auto isDefined = [&file](const std::u16string& text) {
        const int32_t at = file.FindNamedRange(text, 0);
        return at > 0 && !file.GetNamedRange(at).Formula.empty();
    };
    const auto deleteOne = [&](int32_t index, int32_t step) {
        const int32_t count = file.GetNamedRangeCount();
        const int32_t position = book.DefinedNamePosition(index - 1);
        TNameUsage plain(file, book);
        plain.ScanWorkbook(0, 0, {position});
        const bool inUse = plain.IsUsed(position);
        file.DeleteNamedRange(index);
        // A name in use stays listed (without a definition).
        EXPECT_EQ(file.GetNamedRangeCount(), inUse ? count : count - 1) << "step " << step;
        return inUse;
    };
    int32_t deletions = 0, keptInUse = 0, tables = 0;
    for (int32_t step = 0; step < 1500; ++step) {
        file.SetActiveSheetIndex(1 + pick(static_cast<uint32_t>(file.GetSheetCount())));
        const int32_t row = 1 + pick(10);
        const std::u16string name = nameText(pick(Names));
        const bool defined = isDefined(name);
        switch (pick(12)) {
        case 0:
            if (file.FindNamedRange(name, 0) < 0)
                file.AddNamedRange(TXlsFile::TNamedRangeText{name, 0, 0, u"", u"Sheet1!$A$1:$A$3"});
            break;
        case 1:
            if (defined) {
                TDataValidationInfo rule;
                rule.Kind = TDataValidation::ListOfItems;
                rule.FirstFormula = u"=" + name;
                file.AddDataValidation(TXlsCellRange::Create(row, 1, row + pick(2), 1), rule);
            }
            break;
        case 2:
            file.ClearDataValidationRange(TXlsCellRange::Create(row, 1, row + pick(3), 1));
            break;
        case 3:
            if (defined)
                file.AddConditionalFormat(TConditionalFormat::Create(
                    {TXlsCellRange::Create(row, 2, row, 2)},
                    {std::make_shared<TConditionalExpressionRule>(u"SUM(" + name + u")>0", 1, false)}, false));
            break;
        case 4:
            if (file.GetConditionalFormatCount() > 0)
                file.DeleteConditionalFormat(1 + pick(static_cast<uint32_t>(file.GetConditionalFormatCount())));
            break;
        case 5:
            if (pick(2) == 0) {
                TTableDefinition table;
                table.Name = u"Table" + Utf8ToUtf16(std::to_string(++tables));
                table.Range = TXlsCellRange::Create(20 + 3 * pick(20), 4, 22 + 3 * pick(20), 5);
                try {
                    file.AddTable(table);
                } catch (const EZuraVezException&) {
                    // overlaps another table
                }
            } else if (tables > 0) {
                try {
                    file.DeleteTable(u"Table" + Utf8ToUtf16(std::to_string(1 + pick(static_cast<uint32_t>(tables)))));
                } catch (const EZuraVezException&) {
                    // gone already
                }
            }
            break;
        case 6:
            if (pick(2) == 0 || file.GetObjectCount() == 0)
                AddCheckbox(file, TClientAnchor::Create(TZvAnchorType::MoveAndResize, row, 0, 6, 0, row, 200, 7, 0),
                            u"box", 0, TCellAddress::Create(row, 8), u"");
            else
                DeleteObject(file, 1 + pick(static_cast<uint32_t>(file.GetObjectCount())));
            break;
        case 7:
            if (pick(2) == 0)
                file.InsertAndCopyRange(TXlsCellRange::Create(row, 1, row, 3), TFlxInsertMode::ShiftRowDown);
            else
                file.DeleteRange(TXlsCellRange::Create(row, 1, row + pick(3), 3), TFlxInsertMode::ShiftRowDown);
            break;
        case 8:
            if (file.GetSheetCount() < 4 && pick(3) == 0) {
                file.InsertAndCopySheets(1 + pick(static_cast<uint32_t>(file.GetSheetCount())),
                                         file.GetSheetCount() + 1, 1);
            } else if (file.GetSheetCount() > 2 && pick(3) == 0) {
                file.SetActiveSheetIndex(file.GetSheetCount());
                file.DeleteSheets(1);
            }
            break;
        default: {
            if (file.GetNamedRangeCount() == 0)
                break;
            keptInUse += deleteOne(1 + pick(static_cast<uint32_t>(file.GetNamedRangeCount())), step) ? 1 : 0;
            ++deletions;
            break;
        }
        }
    }
    // Both outcomes came up many times.
    EXPECT_GT(keptInUse, 20);
    EXPECT_GT(deletions - keptInUse, 20);

    // With nothing changed between them, deletions read the holders once.
    for (int32_t k = 0; k < 4; ++k)
        if (file.FindNamedRange(nameText(100 + k), 0) < 0)
            file.AddNamedRange(TXlsFile::TNamedRangeText{nameText(100 + k), 0, 0, u"", u"Sheet1!$B$1"});
    file.DeleteNamedRange(file.FindNamedRange(nameText(100), 0));
    const TFormulaBook::TNameReferences* kept = book.KeptNameReferences();
    ASSERT_TRUE(kept && kept->HasHolderUses);
    const uint64_t readAt = kept->HoldersAt;
    for (int32_t k = 1; k < 4; ++k) {
        deleteOne(file.FindNamedRange(nameText(100 + k), 0), -k);
        kept = book.KeptNameReferences();
        ASSERT_TRUE(kept && kept->HasHolderUses);
        EXPECT_EQ(kept->HoldersAt, readAt);
    }
}

// Names of one text on several sheets and the workbook: deleting one may
// hand its text holders to another of the same scope or to the workbook
// name, never to a name local to another sheet. Deletions must agree with
// a plain walk, and deleting local names of other sheets one by one must
// not read the holders again.
TEST(NameUsage, DeletionsAmongNamesOfOneTextAgreeWithAPlainWalk)
{
    uint32_t seed = 11;
    const auto pick = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % below);
    };
    int32_t keptInUse = 0, deleted = 0;
    for (int32_t round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        TXlsFile file;
        file.NewFile(3);
        auto& book = dynamic_cast<TFormulaBook&>(*file.Workbook().Globals->TextFormulaGlobals);
        for (int32_t scope = 0; scope <= 3; ++scope)  // 0: the workbook
            if (pick(3) != 0)
                file.AddNamedRange(TXlsFile::TNamedRangeText{pick(2) ? u"Rate" : u"RATE", scope, 0, u"",
                                                             u"Sheet1!$A$1:$A$3"});
        for (int32_t s = 1; s <= 3; ++s) {
            file.SetActiveSheetIndex(s);
            if (pick(2))
                file.AddConditionalFormat(TConditionalFormat::Create(
                    {TXlsCellRange::Create(1, 2, 1, 2)},
                    {std::make_shared<TConditionalExpressionRule>(u"SUM(Rate)>0", 1, false)}, false));
        }
        for (int32_t step = 0; step < 4 && file.GetNamedRangeCount() > 0; ++step) {
            const int32_t index = 1 + pick(static_cast<uint32_t>(file.GetNamedRangeCount()));
            const int32_t count = file.GetNamedRangeCount();
            const int32_t position = book.DefinedNamePosition(index - 1);
            TNameUsage plain(file, book);
            plain.ScanWorkbook(0, 0, {position});
            const bool inUse = plain.IsUsed(position);
            file.DeleteNamedRange(index);
            ASSERT_EQ(file.GetNamedRangeCount(), inUse ? count : count - 1) << "step " << step;
            (inUse ? keptInUse : deleted) += 1;
        }
    }
    EXPECT_GT(keptInUse, 5);
    EXPECT_GT(deleted, 5);

    // Print areas of many sheets deleted one by one read the holders once.
    TXlsFile file;
    file.NewFile(6);
    auto& book = dynamic_cast<TFormulaBook&>(*file.Workbook().Globals->TextFormulaGlobals);
    for (int32_t s = 1; s <= 6; ++s)
        file.AddNamedRange(TXlsFile::TNamedRangeText{u"Print_Area", s, 0, u"", u"Sheet1!$A$1:$B$3"});
    file.DeleteNamedRange(file.GetNamedRangeCount());
    const TFormulaBook::TNameReferences* kept = book.KeptNameReferences();
    ASSERT_TRUE(kept && kept->HasHolderUses);
    file.DeleteNamedRange(file.GetNamedRangeCount());
    kept = book.KeptNameReferences();
    EXPECT_TRUE(kept && kept->HasHolderUses);
}

// Words of formula text find their name as a walk over the sheets and the
// names of their text does: the prefix's sheet in any case (or the sheet
// of the text), its local name first, else the first workbook name; with
// names of one text local to many sheets and defined in any order.
TEST(NameUsage, WordsFindTheirNamesAsAWalkOverSheetsAndNamesDoes)
{
    for (const uint32_t seed : {21u, 22u, 23u, 24u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&random](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
        TXlsFile file;
        file.NewFile(6);
        const std::vector<std::u16string> texts = {u"Rate", u"RATE", u"Tax"};
        for (int32_t k = 0; k < 20; ++k) {
            TXlsFile::TNamedRangeText n;
            n.Name = texts[static_cast<size_t>(pick(3))];
            n.SheetIndex = pick(7);
            n.Formula = u"Sheet1!$A$1";
            try {
                file.AddNamedRange(n);
            } catch (const std::exception&) {
                // Defined in that scope already.
            }
        }
        const IWorkbookNames& names = file.GetNamesInterface();
        const auto walk = [&](const std::u16string& prefix, const std::u16string& word, int32_t sheet) {
            if (!prefix.empty()) {
                sheet = -1;
                for (int32_t s = 1; s <= file.GetSheetCount() && sheet < 0; ++s)
                    if (GetOrdinalIgnoreCaseComparer().Equals(file.GetSheetName(s), prefix))
                        sheet = s - 1;
                if (sheet < 0)
                    return -1;
            }
            int32_t local = -1, global = -1;
            for (int32_t i = 0; i < names.DefinedNameCount(); ++i) {
                const TDefinedNameView view = names.DefinedNameAt(i);
                if (!GetOrdinalIgnoreCaseComparer().Equals(view.Name, word))
                    continue;
                if (view.SheetIndex == sheet && local < 0)
                    local = i;
                else if (view.SheetIndex < 0 && global < 0)
                    global = i;
            }
            const int32_t listed = local >= 0 ? local : global;
            return listed < 0 ? -1 : names.StoredNamePosition(listed);
        };
        for (int32_t step = 0; step < 60; ++step) {
            const int32_t sheet = pick(6);
            std::u16string text;
            std::vector<bool> want;
            for (int32_t w = 0; w < 3; ++w) {
                static const char16_t* const prefixes[] = {u"", u"Sheet3", u"sheet5", u"SHEET1", u"Sheet9"};
                const std::u16string prefix = prefixes[pick(5)];
                const std::u16string word = pick(4) == 0 ? u"tax" : texts[static_cast<size_t>(pick(3))];
                text += (w ? u"+" : u"") + (prefix.empty() ? u"" : (pick(2) ? u"'" + prefix + u"'!" : prefix + u"!")) +
                        word;
                if (const int32_t at = walk(prefix, word, sheet); at >= 0) {
                    want.resize(std::max(want.size(), static_cast<size_t>(at) + 1), false);
                    want[static_cast<size_t>(at)] = true;
                }
            }
            SCOPED_TRACE(Utf16ToUtf8(text) + " on " + std::to_string(sheet));
            TNameUsage usage(file, names);
            usage.ScanText(text, sheet);
            for (int32_t i = 0; i < 64; ++i)
                EXPECT_EQ(usage.IsUsed(i), static_cast<size_t>(i) < want.size() && want[static_cast<size_t>(i)]) << i;
        }
    }
}

// A name asked for by text and sheet is the first listed of that text and
// scope, as a walk over every name finds it: through names of one text on
// many sheets, built-in names asked either way, deletions, changes of
// text and sheets inserted and deleted.
TEST(NameUsage, NamesAskedForBySheetAreWhatAWalkFinds)
{
    for (const uint32_t seed : {31u, 32u, 33u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&random](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
        TXlsFile file;
        file.NewFile(5);
        const std::vector<std::u16string> texts = {u"Rate", u"RATE", u"Tax", u"Print_Area", u"_xlnm.Print_Area"};
        const auto walk = [&](std::u16string asked, int32_t scope) {
            if (asked.starts_with(u"_xlnm."))
                asked = asked.substr(6);
            for (int32_t i = 1; i <= file.GetNamedRangeCount(); ++i) {
                const TXlsFile::TNamedRangeText n = file.GetNamedRange(i);
                std::u16string shown = n.Name;
                if (shown.starts_with(u"_xlnm."))
                    shown = shown.substr(6);
                if (GetOrdinalIgnoreCaseComparer().Equals(shown, asked) && n.SheetIndex == scope)
                    return i;
            }
            return -1;
        };
        for (int32_t step = 0; step < 150; ++step) {
            SCOPED_TRACE(step);
            const std::u16string text = texts[static_cast<size_t>(pick(5))];
            const int32_t scope = pick(file.GetSheetCount() + 1);
            switch (pick(8)) {
            case 0:
            case 1:
            case 2: {
                TXlsFile::TNamedRangeText n;
                n.Name = text;
                n.SheetIndex = scope;
                n.Formula = Utf8ToUtf16(std::to_string(step + 1));
                if (walk(text, scope) < 0 || pick(2))
                    file.AddNamedRange(n);
                break;
            }
            case 3:
                if (file.GetNamedRangeCount() > 0)
                    file.DeleteNamedRange(pick(file.GetNamedRangeCount()) + 1);
                break;
            case 4:
                // Another text for a name, when no name of its scope has it.
                if (file.GetNamedRangeCount() > 0) {
                    const int32_t index = pick(file.GetNamedRangeCount()) + 1;
                    TXlsFile::TNamedRangeText n = file.GetNamedRange(index);
                    n.Name = text;
                    n.Formula = u"0";
                    if (walk(text, n.SheetIndex) < 0)
                        file.ModifyNamedRange(index, n);
                }
                break;
            case 5:
                // An empty sheet, or a copy of a sheet with its local names
                // (the front included).
                if (file.GetSheetCount() < 8) {
                    const int32_t from = pick(2) ? 0 : pick(file.GetSheetCount()) + 1;
                    file.InsertAndCopySheets(from, pick(file.GetSheetCount()) + 1, 1);
                }
                break;
            case 6:
                if (file.GetSheetCount() > 2) {
                    file.SetActiveSheetIndex(pick(file.GetSheetCount()) + 1);
                    file.DeleteSheets(1);
                }
                break;
            default:
                break;
            }
            for (const std::u16string& asked : texts)
                for (int32_t s = 0; s <= file.GetSheetCount(); ++s) {
                    const int32_t want = walk(asked, s);
                    ASSERT_EQ(file.FindNamedRange(asked, s), want) << Utf16ToUtf8(asked) << " on " << s;
                    // Asked with no sheet, GetNamedRange takes a name of any scope.
                    if (s > 0) {
                        EXPECT_EQ(file.GetNamedRange(asked, s).Formula,
                                  want > 0 ? file.GetNamedRange(want).Formula : std::u16string())
                            << Utf16ToUtf8(asked) << " on " << s;
                    }
                }
        }
    }
}

} // namespace

namespace {

// Sheets holding rules, validations, cell formulas and names that name one
// another's local names, edited at random; the state after each step.
std::vector<std::string> EditSheetsAtRandom(uint32_t seed, bool readAfresh)
{
    constexpr int32_t Sheets = 16;
    TXlsFile file;
    file.NewFile(Sheets);
    const auto sheet = [](int32_t s) { return u"Sheet" + IntToStr(s); };
    for (int32_t s = 1; s <= Sheets; ++s) {
        file.AddNamedRange({u"Local", s, 0, u"", sheet(s % Sheets + 1) + u"!$B$1"});
        file.AddNamedRange({u"Used" + IntToStr(s), s, 0, u"", sheet(s) + u"!$C$1"});
    }
    for (int32_t s = 1; s <= Sheets; ++s) {
        const int32_t next = s % Sheets + 1, other = (s * 3) % Sheets + 1;
        file.SetActiveSheetIndex(s);
        const std::u16string rule = s % 4 ? sheet(next) + u"!$A$1>0"
                                          : sheet(other) + u"!Used" + IntToStr(other) + u">" + sheet(next) + u"!$A$1";
        file.AddConditionalFormat(TConditionalFormat::Create(
            {TXlsCellRange::Create(1, 1, 1, 1)}, {std::make_shared<TConditionalExpressionRule>(rule, 1, false)}, false));
        if (s % 5 == 0)
            file.SetCellFormula(2, 2, u"=" + sheet(next) + u"!Used" + IntToStr(next), -1);
        if (s % 4 == 2)
            file.SetCellFormula(4, 2, u"=Used" + IntToStr(s) + u"+Local", -1);
        if (s % 6 == 1) {
            TDataValidationInfo info;
            info.Kind = 7;
            info.FirstFormula = u"=" + sheet(other) + u"!Used" + IntToStr(other) + u">0";
            file.AddDataValidation(TXlsCellRange::Create(3, 3, 3, 3), info);
        }
    }
    file.AddNamedRange({u"Total", 0, 0, u"", u"Sheet5!Used5+Sheet2!$A$1"});
    // Rules naming the local names of sheets not there yet: an insert or a
    // copy given such a name makes them use its names.
    for (int32_t s = 1; s <= 3; ++s) {
        file.SetActiveSheetIndex(s * 4);
        file.AddConditionalFormat(TConditionalFormat::Create(
            {TXlsCellRange::Create(6, 1, 6, 1)},
            {std::make_shared<TConditionalExpressionRule>(sheet(Sheets + s) + u"!Local>0", 1, false)}, false));
    }
    const auto state = [&file] {
        std::string s;
        for (int32_t i = 1; i <= file.GetSheetCount(); ++i) {
            file.SetActiveSheetIndex(i);
            s += Utf16ToUtf8(file.GetSheetName(i)) + ":";
            for (int32_t f = 1; f <= file.GetConditionalFormatCount(); ++f)
                for (const auto& rule : file.GetConditionalFormat(f).Rules)
                    if (const auto* expression = dynamic_cast<const TConditionalExpressionRule*>(rule.get()))
                        s += " [" + Utf16ToUtf8(expression->Formula) + "]";
            for (const int32_t row : {2, 4})
                if (const TCellValue cell = file.GetCellValue(row, 2); cell.IsFormula())
                    s += " " + Utf16ToUtf8(cell.AsFormula().Text());
            for (int32_t v = 1; v <= file.GetDataValidationCount(); ++v)
                s += " {" + Utf16ToUtf8(file.GetDataValidationInfo(v).FirstFormula) + "}";
            s += "\n";
        }
        for (int32_t n = 1; n <= file.GetNamedRangeCount(); ++n) {
            const TXlsFile::TNamedRangeText name = file.GetNamedRange(n);
            s += Utf16ToUtf8(name.Name) + "@" + std::to_string(name.SheetIndex) + "=" + Utf16ToUtf8(name.Formula) + "\n";
        }
        return s;
    };
    std::vector<std::string> states;
    std::mt19937 random(seed);
    const auto pick = [&random](int32_t below) {
        return static_cast<int32_t>(random() % static_cast<uint32_t>(below));
    };
    int32_t made = 0;
    for (int32_t step = 0; step < 30 && file.GetSheetCount() > 1; ++step) {
        // Afresh: every kept reading is stale before each edit.
        if (readAfresh) {
            NoteFormulaHolderChange();
            NoteConditionalFormulaTextChange();
        }
        const int32_t count = file.GetSheetCount();
        const int32_t kind = pick(13);
        if (kind < 7) {
            // The first sheet now and then: its scope holds earlier deleted names.
            file.SetActiveSheetIndex(kind == 0 ? 1 : 1 + pick(count));
            file.DeleteSheets(std::min({1 + pick(2), count - file.GetActiveSheetIndex() + 1, count - 1}));
        } else if (kind == 7) {
            file.SetActiveSheetIndex(1 + pick(count));
            file.SetActiveSheetName(u"Renamed" + IntToStr(made++));
        } else if (kind == 8) {
            if (pick(2))
                file.InsertAndCopySheets(0, 1 + pick(count + 1), 1);
            else
                file.InsertAndCopySheets(1 + pick(count), 1 + pick(count + 1), 1);
        } else if (kind == 9) {
            file.DeleteNamedRange(1 + pick(file.GetNamedRangeCount()));
        } else if (kind == 10) {
            // The sheet object is replaced: nothing kept may point at the old one.
            file.SetActiveSheetIndex(1 + pick(count));
            file.ClearSheet();
        } else if (kind == 12) {
            // A sheet moved to the front: copied there, the source deleted.
            const int32_t from = 1 + pick(count);
            file.InsertAndCopySheets(from, 1, 1);
            file.SetActiveSheetIndex(from + 1);
            file.DeleteSheets(1);
        } else {
            // A rule of a sheet naming another as it is called now.
            const int32_t named = 1 + pick(count);
            file.SetActiveSheetIndex(1 + pick(count));
            file.AddConditionalFormat(TConditionalFormat::Create(
                {TXlsCellRange::Create(5, 1, 5, 1)},
                {std::make_shared<TConditionalExpressionRule>(file.GetSheetName(named) + u"!$A$1<0", 1, false)}, false));
        }
        states.push_back(state());
    }
    return states;
}

} // namespace

// Deleting sheets one by one keeps what each sheet's holders use between
// the deletions; every answer (names kept or gone, rule, validation and cell
// texts) is the one of a workbook read afresh before each edit.
TEST(NameUsage, SheetDeletionsAmongOtherEditsAnswerAsAReadingAfresh)
{
    for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        const std::vector<std::string> kept = EditSheetsAtRandom(seed, false);
        const std::vector<std::string> afresh = EditSheetsAtRandom(seed, true);
        ASSERT_EQ(kept.size(), afresh.size());
        for (size_t i = 0; i < kept.size(); ++i)
            ASSERT_EQ(kept[i], afresh[i]) << "step " << i;
    }
}

// The last of many sheets, each holding a rule naming the next sheet and a
// local name, moved to the front again and again (copied there, the source
// deleted): the rule texts listed by the sheets they name and the sheets
// read for the names in use are the copies', not every sheet's per move
// (read again per move, each count would pass 20,000).
TEST(NameUsage, SheetMovesReadTheCopiesAlone)
{
    constexpr int32_t Sheets = 200, Moves = 100;
    TXlsFile file;
    file.NewFile(Sheets);
    const auto sheet = [](int32_t s) { return u"Sheet" + IntToStr(s); };
    for (int32_t s = 1; s <= Sheets; ++s) {
        file.SetActiveSheetIndex(s);
        file.AddConditionalFormat(TConditionalFormat::Create(
            {TXlsCellRange::Create(1, 1, 1, 1)},
            {std::make_shared<TConditionalExpressionRule>(sheet(s % Sheets + 1) + u"!$A$1>0", 1, false)}, false));
        file.AddNamedRange({u"Local", s, 0, u"", sheet(s % Sheets + 1) + u"!$B$1"});
    }
    // A rule of the first sheet uses the local name of the sheet next after.
    file.SetActiveSheetIndex(1);
    file.AddConditionalFormat(TConditionalFormat::Create(
        {TXlsCellRange::Create(2, 1, 2, 1)}, {std::make_shared<TConditionalExpressionRule>(u"Sheet2!Local>0", 1, false)},
        false));
    const int64_t placesBefore = ConditionalFormulaPlacesListed(), readBefore = TNameUsage::SheetsReadForUses();
    std::vector<std::u16string> moved;
    for (int32_t i = 0; i < Moves; ++i) {
        const int32_t last = file.GetSheetCount();
        moved.push_back(file.GetSheetName(last));
        file.InsertAndCopySheets(last, 1, 1);
        file.SetActiveSheetIndex(last + 1);
        file.DeleteSheets(1);
    }
    EXPECT_LT(ConditionalFormulaPlacesListed() - placesBefore, 4 * (Sheets + Moves));
    EXPECT_LT(TNameUsage::SheetsReadForUses() - readBefore, 4 * (Sheets + Moves));
    ASSERT_EQ(file.GetSheetCount(), Sheets);
    // The names of the sources went with them (no formula used them); the
    // copies have theirs, and Sheet2's stays for the rule that uses it.
    EXPECT_EQ(file.GetNamedRangeCount(), Sheets);
    const int32_t used = file.FindNamedRange(u"Local", Moves + 2);
    ASSERT_GT(used, 0);
    EXPECT_EQ(file.GetSheetName(Moves + 2), u"Sheet2");
    // The first sheet is the copy of the last moved, its rule and name
    // naming the sheet its source named; that was deleted before it.
    file.SetActiveSheetIndex(1);
    ASSERT_EQ(file.GetConditionalFormatCount(), 1);
    const TConditionalFormat format = file.GetConditionalFormat(1);
    const auto* rule = dynamic_cast<const TConditionalExpressionRule*>(format.Rules.at(0).get());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->Formula, u"#REF!$A$1>0");
    EXPECT_EQ(file.GetNamedRange(file.FindNamedRange(u"Local", 1)).Formula, u"#REF!$B$1");
}

// Many sheets, each with a local name of one text that a formula of the
// sheet before uses, deleted one by one from the last: each name becomes a
// workbook name, the first keeping its text and each other taking the
// lowest "ref?" number free. The numbers tried grow with the names (tried
// from 0 per name, they would pass 20,000), and the rule texts are not
// listed again per deletion. A number freed is taken again.
TEST(NameUsage, NamesMadeGlobalTakeTheLowestNumberFree)
{
    constexpr int32_t Sheets = 200;
    TXlsFile file;
    file.NewFile(Sheets);
    const auto sheet = [](int32_t s) { return u"Sheet" + IntToStr(s); };
    for (int32_t s = 1; s <= Sheets; ++s) {
        const std::u16string next = sheet(s % Sheets + 1);
        file.SetActiveSheetIndex(s);
        file.AddConditionalFormat(TConditionalFormat::Create(
            {TXlsCellRange::Create(1, 1, 1, 1)}, {std::make_shared<TConditionalExpressionRule>(next + u"!$A$1>0", 1, false)},
            false));
        file.AddNamedRange({u"Local", s, 0, u"", next + u"!$B$1"});
    }
    for (int32_t s = 1; s <= Sheets; ++s) {
        file.SetActiveSheetIndex(s);
        file.SetCellFormula(2, 2, u"=" + sheet(s % Sheets + 1) + u"!Local", -1);
    }
    const int64_t triedBefore = MadeGlobalTextsTried(), placesBefore = ConditionalFormulaPlacesListed();
    for (int32_t s = Sheets; s >= 2; --s) {
        file.SetActiveSheetIndex(s);
        file.DeleteSheets(1);
    }
    EXPECT_LT(MadeGlobalTextsTried() - triedBefore, 4 * Sheets);
    EXPECT_LT(ConditionalFormulaPlacesListed() - placesBefore, 4 * Sheets);
    ASSERT_EQ(file.GetSheetCount(), 1);
    EXPECT_GT(file.FindNamedRange(u"Local", 0), 0);
    EXPECT_GT(file.FindNamedRange(u"Local", 1), 0);
    for (const int32_t n : {0, 100, Sheets - 3})
        EXPECT_GT(file.FindNamedRange(u"ref?" + IntToStr(n) + u"_Local", 0), 0) << n;
    EXPECT_EQ(file.FindNamedRange(u"ref?" + IntToStr(Sheets - 2) + u"_Local", 0), -1);
    // Deleted, ref?5 is the lowest number free: the next name made global
    // takes it, and the formula that used the name names it.
    file.DeleteNamedRange(file.FindNamedRange(u"ref?5_Local", 0));
    file.InsertAndCopySheets(0, 2, 1);
    file.AddNamedRange({u"LOCAL", 2, 0, u"", u"Sheet1!$C$1"});
    file.SetActiveSheetIndex(1);
    file.SetCellFormula(3, 2, u"=" + file.GetSheetName(2) + u"!Local", -1);
    file.SetActiveSheetIndex(2);
    file.DeleteSheets(1);
    const int32_t taken = file.FindNamedRange(u"ref?5_LOCAL", 0);
    ASSERT_GT(taken, 0);
    EXPECT_EQ(file.GetNamedRange(taken).Formula, u"Sheet1!$C$1");
    file.SetActiveSheetIndex(1);
    const TCellValue cell = file.GetCellValue(3, 2);
    ASSERT_TRUE(cell.IsFormula());
    EXPECT_EQ(cell.AsFormula().Text(), u"=ref?5_LOCAL");
}

// A rule written for a sheet not there yet names the local name of the copy
// that takes the sheet's name: deleting the copy keeps that name, as a
// reading afresh finds, though the uses by sheet were kept from before.
TEST(NameUsage, ACopyTakesTheNameARuleSpelled)
{
    for (const bool afresh : {false, true}) {
        SCOPED_TRACE(afresh);
        TXlsFile file;
        file.NewFile(5);
        file.SetActiveSheetIndex(4);
        file.DeleteSheets(1);
        file.SetActiveSheetIndex(1);
        file.AddConditionalFormat(TConditionalFormat::Create(
            {TXlsCellRange::Create(1, 1, 1, 1)}, {std::make_shared<TConditionalExpressionRule>(u"Sheet4!Local>0", 1, false)},
            false));
        file.AddNamedRange({u"Local", 2, 0, u"", u"Sheet2!$A$1"});
        file.AddNamedRange({u"Gone", 4, 0, u"", u"Sheet5!$A$1"});
        // The uses by sheet are read at this deletion (of a sheet holding a
        // name) and kept.
        file.SetActiveSheetIndex(4);
        file.DeleteSheets(1);
        file.InsertAndCopySheets(2, 4, 1);
        ASSERT_EQ(file.GetSheetName(4), u"Sheet4");
        if (afresh)
            NoteFormulaHolderChange();
        file.SetActiveSheetIndex(4);
        file.DeleteSheets(1);
        const int32_t kept = file.FindNamedRange(u"Local", 0);
        ASSERT_GT(kept, 0);
        EXPECT_EQ(file.GetNamedRange(kept).Formula, u"#REF!$A$1");
        // The rule names the workbook name it became.
        file.SetActiveSheetIndex(1);
        const TConditionalFormat format = file.GetConditionalFormat(1);
        const auto* rule = dynamic_cast<const TConditionalExpressionRule*>(format.Rules.at(0).get());
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->Formula, u"Local>0");
    }
}

// The same for a sheet renamed to the name a rule spelled.
TEST(NameUsage, ARenameTakesTheNameARuleSpelled)
{
    for (const bool afresh : {false, true}) {
        SCOPED_TRACE(afresh);
        TXlsFile file;
        file.NewFile(4);
        file.SetActiveSheetIndex(1);
        file.AddConditionalFormat(TConditionalFormat::Create(
            {TXlsCellRange::Create(1, 1, 1, 1)}, {std::make_shared<TConditionalExpressionRule>(u"Later!Local>0", 1, false)},
            false));
        file.AddNamedRange({u"Local", 2, 0, u"", u"Sheet2!$A$1"});
        file.AddNamedRange({u"Gone", 4, 0, u"", u"Sheet4!$A$1"});
        // The uses by sheet are read at this deletion and kept.
        file.SetActiveSheetIndex(4);
        file.DeleteSheets(1);
        file.SetActiveSheetIndex(2);
        file.SetActiveSheetName(u"Later");
        if (afresh)
            NoteFormulaHolderChange();
        file.DeleteSheets(1);
        const int32_t kept = file.FindNamedRange(u"Local", 0);
        ASSERT_GT(kept, 0);
        EXPECT_EQ(file.GetNamedRange(kept).Formula, u"#REF!$A$1");
    }
}

// Many copies of a sheet whose local name a cell formula uses, beside a
// control whose linked cell names the original's name with its sheet:
// deleting the copies one by one from the last makes each name a workbook
// name without reading every sheet for texts to rewrite each time, and the
// control still follows the original's name when its sheet goes too.
TEST(NameUsage, NamesMadeGlobalFindTheTextsToRewriteWithoutReadingEverySheet)
{
    constexpr int32_t Copies = 150;
    TLoaded wb(ControlLink());
    TXlsFile& file = wb.File;
    file.InsertAndCopySheets(2, 3, Copies);
    file.SetActiveSheetIndex(1);
    for (int32_t s = 3; s < 3 + Copies; ++s)
        file.SetCellFormula(s, 1, u"='" + file.GetSheetName(s) + u"'!Limit", -1);
    const int64_t before = SheetsReadForNameTexts();
    for (int32_t s = 2 + Copies; s >= 3; --s) {
        file.SetActiveSheetIndex(s);
        file.DeleteSheets(1);
    }
    EXPECT_LT(SheetsReadForNameTexts() - before, 4 * Copies);
    ASSERT_EQ(file.GetSheetCount(), 2);
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(ControlText(file), u"Sheet2!Limit");
    file.SetActiveSheetIndex(2);
    file.DeleteSheets(1);
    file.SetActiveSheetIndex(1);
    const std::u16string linked = ControlText(file);
    EXPECT_EQ(linked.find(u'!'), std::u16string::npos) << Utf16ToUtf8(linked);
    const int32_t named = file.FindNamedRange(linked, 0);
    ASSERT_GT(named, 0) << Utf16ToUtf8(linked);
    EXPECT_EQ(file.GetNamedRange(named).Formula, u"#REF!$A$1");
}
