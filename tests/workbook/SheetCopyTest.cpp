// Sheets copied with everything they carry: within one workbook and from
// another workbook object (binary and Open XML sources), compared through
// what the workbook object answers for the source and the copy: values,
// formats, formulas, comments, pictures, objects, validations, conditional
// formats, page setup and view.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "workbook/EditTestSupport.h"
#include "TestData.h"
#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormat.h"
#include "formulas/FormulaBook.h"
#include "formulas/StructRefToken.h"
#include "model/ModelTestUtil.h"
#include "platform/Utf.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"
#include "drawingmodel/shapes/ObjectProperties.h"

namespace zv {
namespace {

using zv::test::At;
using zv::test::Png;
using zv::test::U8;

// Formulas that another workbook cannot take by their text: array
// formulas, and structured references to tables, which are not copied. The
// copy holds their results.
bool CopiedAsResult(const std::u16string& text)
{
    return text.starts_with(u"{") || text.find(u'[') != std::u16string::npos;
}

// What one sheet answers, as text lines that a copy must repeat. Formula
// texts name sheets, so a copy in the same workbook is compared with the
// sheet's own name taken out.
std::vector<std::string> Describe(TXlsFile& file, int32_t sheet, bool withFormulas = true, bool withCells = true)
{
    file.SetActiveSheetIndex(sheet);
    std::vector<std::string> lines;
    const auto add = [&lines](const std::string& line) { lines.push_back(line); };
    for (int32_t row = 1; withCells && row <= file.GetUsedRowCount(); ++row)
        for (int32_t i = 1; i <= file.ColCountInRow(row); ++i) {
            const int32_t col = file.ColFromIndex(row, i);
            const std::string at = "cell " + std::to_string(row) + "," + std::to_string(col) + " ";
            const TCellValue value = file.GetCellValue(row, col);
            // A blank takes its format from the row or column where the copy
            // gives it one: the copy does not always store it as a cell.
            if (value.IsEmpty())
                continue;
            if (value.IsFormula() && !CopiedAsResult(value.AsFormula().Text())) {
                if (withFormulas)
                    add(at + "formula " + U8(value.AsFormula().Text()));
            } else {
                add(at + "text " + U8(file.GetCellText(row, col).Value()));
            }
            const TZvFormat format = file.GetCellFormatRecord(row, col);
            add(at + "format " + U8(format.Format) + " " + U8(format.Font.Name) + " " +
                std::to_string(format.Font.Size) + " " + std::to_string(format.Font.Color.ToColor(&file).ToArgb()));
        }
    for (int32_t row = 1; row <= file.GetCommentRowCount(); ++row)
        for (int32_t i = 1; i <= file.GetRowCommentCount(row); ++i) {
            const TRichString text = file.GetRowCommentText(row, i);
            std::string line = "comment " + std::to_string(row) + "," + std::to_string(file.GetRowCommentCol(row, i)) +
                               " " + U8(file.GetRowCommentAuthor(row, i)) + ": " + U8(text.Value());
            for (const TRTFRun& run : text.Runs())
                line += " [" + std::to_string(run.FirstChar) + " " + U8(run.Font.Name) + " " +
                        std::to_string(run.Font.Size) + " " + std::to_string(run.Font.Style.Bits()) + "]";
            add(line);
        }
    for (int32_t i = 1; i <= file.GetImageCount(); ++i) {
        std::vector<uint8_t> bytes;
        TXlsImgType type = TXlsImgType::Unknown;
        file.GetImageData(i, u"", type, bytes);
        const TClientAnchor a = file.GetImageAnchor(i).Anchor;
        add("picture " + std::to_string(bytes.size()) + " " + std::to_string(static_cast<int>(type)) + " at " +
            std::to_string(a.Row1) + "," + std::to_string(a.Col1) + "," + std::to_string(a.Dy1) + "," +
            std::to_string(a.Dx1) + "-" + std::to_string(a.Row2) + "," + std::to_string(a.Col2));
    }
    for (int32_t i = 1; i <= GetObjectCount(file); ++i) {
        const TObjectPropertiesNode node = GetObjectProperties(file, i);
        add("object " + U8(node.Name) + " type " + std::to_string(node.ObjType) + " text " + U8(node.Text) + " at " +
            std::to_string(node.Anchor.Row1) + "," + std::to_string(node.Anchor.Col1));
    }
    for (const TWorkbookChartPtr& chart : ListXlsCharts(file, sheet - 1))
        if (chart->Embedded)
            add("chart " + U8(chart->Summary.Kind) + " series " + std::to_string(chart->Summary.Series.size()) +
                " at " + std::to_string(chart->Anchor.Row1) + "," + std::to_string(chart->Anchor.Col1) + " " +
                U8(chart->Error));
    for (const TSheetControl& c : GetSheetControls(file))
        add("control " + U8(c.KindName()) + " " + U8(c.Name) + " linked " + U8(c.LinkedCell) + " input " +
            U8(c.InputRange) + " state " + std::to_string(c.Data.CheckState) + " selected " + std::to_string(c.Data.Selected) + " at " +
            std::to_string(c.Anchor.Row1) + "," + std::to_string(c.Anchor.Col1));
    for (int32_t i = 1; i <= file.GetDataValidationCount(); ++i)
        for (const TXlsCellRange& r : file.GetDataValidationRanges(i)) {
            TXlsCellRange found = TXlsCellRange::CreateNull();
            const TDataValidationInfo info = file.GetDataValidation(r.Top, r.Left, found);
            add("validation " + std::to_string(r.Top) + "," + std::to_string(r.Left) + " kind " +
                std::to_string(info.Kind) + " " + (withFormulas ? U8(info.FirstFormula) : "") + " " +
                U8(info.ErrorMessage));
        }
    for (int32_t i = 1; i <= file.GetConditionalFormatCount(); ++i) {
        const TConditionalFormat cf = file.GetConditionalFormat(i);
        std::string line = "conditional format rules " + std::to_string(cf.Rules.size());
        for (const TXlsCellRange& r : cf.Ranges)
            line += " " + std::to_string(r.Top) + "," + std::to_string(r.Left) + ":" + std::to_string(r.Bottom) +
                    "," + std::to_string(r.Right);
        add(line);
    }
    add("hyperlinks " + std::to_string(file.GetHyperlinkCount()));
    const TPrintMargins m = file.GetPrintMargins();
    add("page " + U8(file.GetPageHeader()) + " | " + U8(file.GetPageFooter()) + " margins " +
        std::to_string(m.Left) + " " + std::to_string(m.Top) + " landscape " +
        std::to_string(file.GetPrintLandscape()) + " scale " + std::to_string(file.GetPrintScale()) + " options " +
        std::to_string(file.GetPrintOptions()));
    add("zoom " + std::to_string(file.GetSheetZoom()));
    return lines;
}

// The lines one side has and the other lacks, so a failure shows them.
void ExpectSameLines(const std::vector<std::string>& copy, const std::vector<std::string>& source)
{
    const std::multiset<std::string> a(copy.begin(), copy.end()), b(source.begin(), source.end());
    for (const std::string& line : a)
        if (a.count(line) > b.count(line))
            ADD_FAILURE() << "only in the copy: " << line;
    for (const std::string& line : b)
        if (b.count(line) > a.count(line))
            ADD_FAILURE() << "only in the source: " << line;
    EXPECT_EQ(copy.size(), source.size());
}

std::set<int64_t> ShapeIds(TXlsFile& file, int32_t sheet)
{
    file.SetActiveSheetIndex(sheet);
    std::set<int64_t> ids;
    // -1: an object without a shape id of its own.
    for (int32_t i = 1; i <= GetObjectCount(file); ++i)
        if (file.GetObjectShapeId(i) >= 0)
            ids.insert(file.GetObjectShapeId(i));
    return ids;
}

bool Disjoint(const std::set<int64_t>& a, const std::set<int64_t>& b)
{
    for (const int64_t id : a)
        if (b.count(id))
            return false;
    return true;
}

// A sheet with a bit of everything, made in memory.
void FillSheet(TXlsFile& file)
{
    file.SetCellValueNumber(1, 1, 5, -1);
    file.SetCellFormula(1, 2, u"=Sheet1!A1+1", -1);
    file.SetCellFormula(1, 3, u"=Other!A1", -1);
    file.AddNamedRange({.Name = u"Local", .SheetIndex = 1, .Comment = {}, .Formula = u"Sheet1!$A$1"});
    file.AddNamedRange({.Name = u"Whole", .SheetIndex = 0, .Comment = {}, .Formula = u"Sheet1!$A$1:$B$2"});
    file.SetComment(2, 2, TRichString(u"Note here"), u"Ann", nullptr, false);
    TImageProperties picture;
    picture.Anchor = At(4, 2, 8, 4);
    file.AddImage(Png(), TXlsImgType::Png, picture);
    AddCheckbox(file, At(10, 2, 11, 3), u"Tick", 1, TCellAddress::CreateAbsolute(3, 1, true, true), u"Box");
    file.AddDataValidation(TXlsCellRange::Create(5, 5, 6, 6),
                           TDataValidationInfo::Create(3, 0, u"=\"a,b\"", u"", true, false, true, true, u"", u"pick",
                                                       false, u"", u"", 0));
    file.SetPageHeader(u"&CHead");
    file.SetPrintLandscape(true);
    file.SetSheetZoom(150);
}

TEST(SheetCopyInBook, TheCopyCarriesEverythingAndNamesItself)
{
    TXlsFile file;
    file.NewFile(2);
    file.SetActiveSheetIndex(2);
    file.SetActiveSheetName(u"Other");
    file.SetActiveSheetIndex(1);
    FillSheet(file);
    const std::vector<std::string> before = Describe(file, 1, false);
    file.SetActiveSheetIndex(1);
    // Before the source: the source and what names it move behind the copy.
    file.InsertAndCopySheets(1, 1, 1);
    ASSERT_EQ(file.GetSheetCount(), 3);
    const std::u16string copyName = file.GetSheetName(1);
    EXPECT_EQ(file.GetSheetName(2), u"Sheet1");
    EXPECT_EQ(file.GetSheetName(3), u"Other");
    EXPECT_EQ(Describe(file, 1, false), before);
    EXPECT_EQ(Describe(file, 2, false), before);
    int32_t xf = -1;
    // The source's formulas still name the source; the copy's name the copy.
    EXPECT_EQ(file.GetSheetCellValueWithXF(2, 1, 2, xf).AsFormula().Text(), u"=Sheet1!A1+1");
    EXPECT_EQ(file.GetSheetCellValueWithXF(2, 1, 3, xf).AsFormula().Text(), u"=Other!A1");
    EXPECT_EQ(file.GetSheetCellValueWithXF(1, 1, 2, xf).AsFormula().Text(), u"=" + copyName + u"!A1+1");
    EXPECT_EQ(file.GetSheetCellValueWithXF(1, 1, 3, xf).AsFormula().Text(), u"=Other!A1");
    // Names: the source's local one, and the global one of the source alone,
    // become names of the copy.
    EXPECT_EQ(file.GetNamedRange(u"Local", 2).Formula, u"Sheet1!$A$1");
    EXPECT_EQ(file.GetNamedRange(u"Local", 1).Formula, copyName + u"!$A$1");
    EXPECT_EQ(file.GetNamedRange(u"Whole", 1).SheetIndex, 1);
    EXPECT_EQ(file.GetNamedRange(u"Whole", 1).Formula, copyName + u"!$A$1:$B$2");
    EXPECT_EQ(file.GetNamedRange(u"Whole", 0).Formula, u"Sheet1!$A$1:$B$2");
    // Objects have shape ids of their own.
    const std::set<int64_t> source = ShapeIds(file, 2), copy = ShapeIds(file, 1);
    EXPECT_EQ(copy.size(), source.size());
    EXPECT_TRUE(Disjoint(source, copy));
    // The copy's control is linked to its own sheet's cell.
    file.SetActiveSheetIndex(1);
    const int32_t box = GetObjectCount(file);
    EXPECT_EQ(GetObjectLinkedCell(file, box).Row(), 3);
    // A change to the copy leaves the source alone.
    file.SetComment(2, 2, TRichString(u"Changed"), u"Bob", nullptr, false);
    file.DeleteImage(1);
    EXPECT_EQ(Describe(file, 2, false), before);
}

TEST(SheetCopyInBook, CopiesAfterTheSourceAndSeveralAtOnce)
{
    TXlsFile file;
    file.NewFile(1);
    FillSheet(file);
    const std::vector<std::string> before = Describe(file, 1, false);
    file.InsertAndCopySheets(1, 2, 3);
    ASSERT_EQ(file.GetSheetCount(), 4);
    EXPECT_EQ(file.GetActiveSheetIndex(), 1);
    std::set<int64_t> seen = ShapeIds(file, 1);
    for (int32_t sheet = 2; sheet <= 4; ++sheet) {
        SCOPED_TRACE(sheet);
        EXPECT_EQ(Describe(file, sheet, false), before);
        const std::set<int64_t> ids = ShapeIds(file, sheet);
        EXPECT_TRUE(Disjoint(seen, ids));
        seen.insert(ids.begin(), ids.end());
        int32_t xf = -1;
        EXPECT_EQ(file.GetSheetCellValueWithXF(sheet, 1, 2, xf).AsFormula().Text(),
                  u"=" + file.GetSheetName(sheet) + u"!A1+1");
    }
}

TEST(SheetCopyInBook, InsertedSheetsKeepOtherFormulasPointingWhereTheyDid)
{
    // A binary workbook whose formulas come from records.
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__15228.xls")));
    std::vector<std::vector<std::string>> before;
    for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet)
        before.push_back(Describe(file, sheet));
    file.SetActiveSheetIndex(1);
    file.InsertAndCopySheets(0, 1, 2);
    ASSERT_EQ(file.GetSheetCount(), static_cast<int32_t>(before.size()) + 2);
    for (int32_t sheet = 1; sheet <= static_cast<int32_t>(before.size()); ++sheet) {
        SCOPED_TRACE(sheet);
        EXPECT_EQ(Describe(file, sheet + 2), before[static_cast<size_t>(sheet - 1)]);
    }
}

TEST(SheetCopyInBook, FormulasFollowSheetsInsertedAndDeletedBeforeWhatTheyName)
{
    TXlsFile file;
    file.NewFile(3);
    const std::u16string names[] = {u"Alpha", u"Beta", u"Gamma"};
    for (int32_t sheet = 1; sheet <= 3; ++sheet) {
        file.SetActiveSheetIndex(sheet);
        file.SetActiveSheetName(names[sheet - 1]);
    }
    file.SetActiveSheetIndex(1);
    file.SetCellFormula(1, 1, u"=Gamma!A1+Beta!A1", -1);
    file.AddNamedRange({.Name = u"OnBeta", .SheetIndex = 2, .Comment = {}, .Formula = u"Beta!$A$1"});
    file.AddNamedRange({.Name = u"OnGamma", .SheetIndex = 3, .Comment = {}, .Formula = u"Gamma!$A$1"});
    file.AddNamedRange({.Name = u"Gone", .SheetIndex = 2, .Comment = {}, .Formula = u"Beta!$A$2"});
    file.SetCellFormula(2, 1, u"=Beta!OnBeta", -1);
    int32_t xf = -1;
    file.InsertAndCopySheets(0, 2, 2);
    EXPECT_EQ(file.GetSheetCellValueWithXF(1, 1, 1, xf).AsFormula().Text(), u"=Gamma!A1+Beta!A1");
    EXPECT_EQ(file.GetNamedRange(u"OnGamma", 5).Formula, u"Gamma!$A$1");
    file.SetActiveSheetIndex(4);  // Beta
    file.DeleteSheets(1);
    ASSERT_EQ(file.GetSheetName(4), u"Gamma");
    EXPECT_EQ(file.GetSheetCellValueWithXF(1, 1, 1, xf).AsFormula().Text(), u"=Gamma!A1+#REF!A1");
    EXPECT_EQ(file.GetNamedRange(u"OnGamma", 4).Formula, u"Gamma!$A$1");
    // A name local to a deleted sheet that a formula left uses stays, as a
    // workbook name naming #REF!; an unused one goes.
    EXPECT_EQ(file.GetNamedRange(u"OnBeta", 0).Formula, u"#REF!$A$1");
    EXPECT_EQ(file.GetNamedRange(u"Gone", 0).Name, u"");
}

// The first sheet copied to the front again and again beside many sheets
// whose rules name the next: the copy's rule naming its source names the
// copy, and the book of sheet names the rules are read against takes each
// copy in place (made anew per copy, it would index about 37,000 sheets).
TEST(SheetCopyInBook, CopiesBesideManyRulesMakeNoBookOfEverySheetPerCopy)
{
    constexpr int32_t Sheets = 300, Copies = 100;
    TXlsFile file;
    file.NewFile(Sheets);
    const auto sheet = [](int32_t s) { return u"Sheet" + Utf8ToUtf16(std::to_string(s)); };
    const auto addRule = [&file](int32_t row, const std::u16string& text) {
        file.AddConditionalFormat(TConditionalFormat::Create(
            {TXlsCellRange::Create(row, 1, row, 1)}, {std::make_shared<TConditionalExpressionRule>(text, 1, false)},
            false));
    };
    for (int32_t s = 1; s <= Sheets; ++s) {
        file.SetActiveSheetIndex(s);
        addRule(1, sheet(s % Sheets + 1) + u"!$A$1>0");
    }
    file.SetActiveSheetIndex(1);
    addRule(2, u"Sheet1!$B$1>0");
    const auto ruleTexts = [&file](int32_t s) {
        file.SetActiveSheetIndex(s);
        std::vector<std::u16string> texts;
        for (int32_t f = 1; f <= file.GetConditionalFormatCount(); ++f)
            for (const auto& rule : file.GetConditionalFormat(f).Rules)
                texts.push_back(dynamic_cast<const TConditionalExpressionRule&>(*rule).Formula);
        return texts;
    };
    const int64_t before = IndexedSheetEntries();
    for (int32_t i = 1; i <= Copies; ++i)
        file.InsertAndCopySheets(i, 1, 1);
    EXPECT_LT(IndexedSheetEntries() - before, 8 * (Sheets + Copies));
    for (int32_t i = 1; i <= Copies; ++i) {
        SCOPED_TRACE(i);
        const int32_t at = Copies - i + 1;
        ASSERT_EQ(file.GetSheetName(at), sheet(Sheets + i));
        EXPECT_EQ(ruleTexts(at), (std::vector<std::u16string>{u"Sheet2!$A$1>0", sheet(Sheets + i) + u"!$B$1>0"}));
    }
    EXPECT_EQ(ruleTexts(Copies + 1), (std::vector<std::u16string>{u"Sheet2!$A$1>0", u"Sheet1!$B$1>0"}));
}

// Links of controls that name the source sheet name the copy: binary
// ones (3D tokens) and Open XML ones (text).
TEST(SheetCopyInBook, ControlLinksNamingTheSourceNameTheCopy)
{
    for (const char* name : {"controls/checkbox.xls", "controls/controls.xlsx"}) {
        SCOPED_TRACE(name);
        TXlsFile file;
        file.Open(Utf8ToUtf16(zvtest::TestData(name)));
        int32_t sheet = 0, linked = 0;
        for (int32_t i = 1; i <= file.GetSheetCount() && linked == 0; ++i) {
            file.SetActiveSheetIndex(i);
            for (const TSheetControl& c : GetSheetControls(file))
                if (c.KindName() == u"checkbox" && c.ObjectIndex > 0 && !c.LinkUnreadable && linked == 0) {
                    sheet = i;
                    linked = c.ObjectIndex;
                }
        }
        ASSERT_GT(linked, 0);
        const std::u16string sheetName = file.GetSheetName(sheet);
        SetControlLinkedCell(file, linked, TCellAddress::QuoteSheetName(sheetName) + u"!$D$4");
        file.InsertAndCopySheets(sheet, file.GetSheetCount() + 1, 1);
        file.SetActiveSheetIndex(sheet);
        const int32_t copy = file.GetSheetCount();
        // A binary link to its own sheet may be stored without the sheet.
        const auto names = [](const TCellAddress& link, const std::u16string& sheet) {
            return link.Sheet().empty() || GetOrdinalIgnoreCaseComparer().Equals(link.Sheet(), sheet);
        };
        EXPECT_TRUE(names(GetControlLinkedCell(file, linked), sheetName));
        file.SetActiveSheetIndex(copy);
        const TCellAddress link = GetControlLinkedCell(file, linked);
        EXPECT_TRUE(names(link, file.GetSheetName(copy)));
        EXPECT_EQ(link.Row(), 4);
        EXPECT_EQ(link.Col(), 4);
    }
}

// A copy's tables are filed under names of their own, and the copy's
// formulas name them; the source's keep theirs. Pivot tables come along.
TEST(SheetCopyInBook, TablesAndPivotTablesComeWithTheCopy)
{
    TXlsFile file;
    file.NewFile(1);
    file.SetCellFromText(1, 1, u"Name", -1);
    file.SetCellFromText(1, 2, u"Value", -1);
    file.SetCellValueNumber(2, 2, 3, -1);
    TTableDefinition table;
    table.Name = u"Loadings";
    table.Range = TXlsCellRange::Create(1, 1, 3, 2);
    ASSERT_EQ(file.AddTable(table), u"Loadings");
    file.SetCellFromText(6, 1, u"=SUM(Loadings[Value])", -1);
    // A workbook name holds the next name of the family: the copy passes it.
    file.AddNamedRange({.Name = u"Loadings2", .SheetIndex = 0, .Comment = {}, .Formula = u"Sheet1!$A$1"});

    file.InsertAndCopySheets(1, 2, 1);
    EXPECT_EQ(file.GetTableCount(), 2);
    file.SetActiveSheetIndex(2);
    ASSERT_EQ(file.GetSheetTableCount(), 1);
    const std::u16string copied = file.GetSheetTable(1).Name;
    EXPECT_EQ(copied, u"Loadings3");
    EXPECT_EQ(file.GetTableSheet(copied), 2);
    EXPECT_EQ(file.GetTableNameAt(2, 2, 2), copied);
    EXPECT_EQ(file.GetTable(copied)->Range, TXlsCellRange::Create(1, 1, 3, 2));
    int32_t xf = -1;
    EXPECT_EQ(file.GetSheetCellValueWithXF(2, 6, 1, xf).AsFormula().Text(), u"=SUM(" + copied + u"[Value])");
    EXPECT_EQ(file.GetSheetCellValueWithXF(1, 6, 1, xf).AsFormula().Text(), u"=SUM(Loadings[Value])");
    // Each table goes its own way afterwards.
    file.RenameTable(u"Loadings", u"Source");
    EXPECT_EQ(file.GetSheetCellValueWithXF(1, 6, 1, xf).AsFormula().Text(), u"=SUM(Source[Value])");
    EXPECT_EQ(file.GetSheetCellValueWithXF(2, 6, 1, xf).AsFormula().Text(), u"=SUM(" + copied + u"[Value])");
    // A deleted copy takes its table out of the workbook's index.
    file.DeleteSheets(1);
    EXPECT_EQ(file.GetTableCount(), 1);
    EXPECT_FALSE(file.HasTable(copied));

    TXlsFile pivots;
    pivots.Open(Utf8ToUtf16(zvtest::TestData("xlsx/sheetjs__formula_stress_test.xlsx")));
    int32_t withPivot = 0;
    for (int32_t i = 1; i <= pivots.GetSheetCount() && withPivot == 0; ++i) {
        pivots.SetActiveSheetIndex(i);
        if (pivots.GetPivotTableCount() > 0)
            withPivot = i;
    }
    ASSERT_GT(withPivot, 0);
    const int32_t count = pivots.GetPivotTableCount();
    pivots.InsertAndCopySheets(withPivot, pivots.GetSheetCount() + 1, 1);
    pivots.SetActiveSheetIndex(pivots.GetSheetCount());
    EXPECT_EQ(pivots.GetPivotTableCount(), count);
}

// Corpus sheets copied into another workbook object, and into their own.
TEST(SheetCopyFromFile, CorpusSheetsAnswerAsTheirSources)
{
    // Cells too, or only what the sheet holds besides: the formulas of
    // checkbox.xls name the workbook's global names, which a sheet copy does
    // not take along, so the copy holds their results.
    const struct {
        const char* Name;
        bool Cells;
    } files[] = {{"biff8/phpss__30template.xls", true},         {"biff8/poi__47847.xls", true},
                 {"biff8/poi__SimpleWithImages-mac.xls", true}, {"biff8/poi__34775.xls", true},
                 {"xlsx/phpss__double_attr_drawing.xlsx", true}, {"xlsx/poi__stress024.xlsx", true},
                 {"controls/checkbox.xls", false},              {"controls/controls.xlsx", true}};
    for (const auto& [name, cells] : files) {
        SCOPED_TRACE(name);
        TXlsFile source;
        source.Open(Utf8ToUtf16(zvtest::TestData(name)));
        TXlsFile copy;
        copy.NewFile(1);
        copy.SetActiveSheetName(u"#original");
        std::vector<int32_t> all;
        for (int32_t i = 1; i <= source.GetSheetCount(); ++i)
            all.push_back(i);
        copy.CopySheetsFromFile(all, 1, &source);
        // Copies in the same workbook go after the sheets copied (a workbook
        // with macros cannot delete them again).
        const int32_t sheets = source.GetSheetCount();
        for (int32_t sheet = 1; sheet <= sheets; ++sheet) {
            if (source.GetSheetKind(sheet) != 0)
                continue;
            SCOPED_TRACE(sheet);
            ExpectSameLines(Describe(copy, sheet, true, cells), Describe(source, sheet, true, cells));
            // A copy in the same workbook shows the same; its drawing has new ids.
            source.InsertAndCopySheets(sheet, source.GetSheetCount() + 1, 1);
            const int32_t inBook = source.GetSheetCount();
            ExpectSameLines(Describe(source, inBook, false), Describe(source, sheet, false));
            EXPECT_TRUE(Disjoint(ShapeIds(source, sheet), ShapeIds(source, inBook)));
        }
    }
}

// Comments as the copy's own records give them: read again after a change
// of its drawing, the boxes' texts and fonts are those of the source.
TEST(SheetCopyFromFile, CommentsReadFromTheCopysRecords)
{
    for (const char* name : {"biff8/phpss__30template.xls", "xlsx/phpss__double_attr_drawing.xlsx"}) {
        SCOPED_TRACE(name);
        TXlsFile source;
        source.Open(Utf8ToUtf16(zvtest::TestData(name)));
        TXlsFile copy;
        copy.NewFile(1);
        copy.SetActiveSheetName(u"#original");
        for (int32_t sheet = 1; sheet <= source.GetSheetCount(); ++sheet) {
            copy.CopySheetsFromFile({sheet}, copy.GetSheetCount() + 1, &source);
            TXlsFile inBook;
            inBook.Open(Utf8ToUtf16(zvtest::TestData(name)));
            inBook.InsertAndCopySheets(sheet, 1, 1);
            for (TXlsFile* file : {&copy, &inBook}) {
                file->SetActiveSheetIndex(file == &copy ? file->GetSheetCount() : 1);
                TObjectProperties shape;
                shape.Anchor = At(1, 1, 2, 2);
                AddAutoShape(*file, shape, 1);
            }
            auto comments = [](TXlsFile& file, int32_t sheet) {
                std::vector<std::string> lines;
                for (const std::string& line : Describe(file, sheet, false, false))
                    if (line.starts_with("comment"))
                        lines.push_back(line);
                return lines;
            };
            const std::vector<std::string> expected = comments(source, sheet);
            ExpectSameLines(comments(copy, copy.GetSheetCount()), expected);
            ExpectSameLines(comments(inBook, 1), expected);
        }
    }
}

TEST(SheetCopyFromFile, InsertAndCopySheetsTakesAnotherWorkbookObject)
{
    TXlsFile source;
    source.NewFile(2);
    source.SetActiveSheetIndex(2);
    source.SetActiveSheetName(u"Other");
    source.SetActiveSheetIndex(1);
    FillSheet(source);
    const std::vector<std::string> expected = Describe(source, 1, false);
    TXlsFile dest;
    dest.NewFile(1);
    dest.InsertAndCopySheets(1, 1, 2, &source);
    ASSERT_EQ(dest.GetSheetCount(), 3);
    EXPECT_EQ(Describe(dest, 1, false), expected);
    EXPECT_EQ(Describe(dest, 2, false), expected);
    EXPECT_TRUE(Disjoint(ShapeIds(dest, 1), ShapeIds(dest, 2)));
    // Empty sheets from copyFrom 0; the object itself or nil: a copy here.
    dest.InsertAndCopySheets(0, 4, 1, &source);
    EXPECT_EQ(dest.GetSheetCount(), 4);
    dest.SetActiveSheetIndex(4);
    EXPECT_EQ(dest.GetUsedRowCount(), 0);
    dest.InsertAndCopySheets(1, 5, 1, &dest);
    dest.InsertAndCopySheets(1, 6, 1, nullptr);
    EXPECT_EQ(dest.GetSheetCount(), 6);
    EXPECT_EQ(Describe(dest, 5, false), expected);
}

// A shape filled with a palette colour keeps the colour it shows when the
// other workbook's palette holds another one there.
TEST(SheetCopyFromFile, PaletteColoursOfShapesKeepTheirLook)
{
    TXlsFile source;
    source.NewFile(1);
    const int32_t label = AddLabel(source, TClientAnchor::Create(TZvAnchorType::MoveAndResize, 1, 0, 1, 0, 2, 0, 2, 0),
                                   u"L", u"L");
    constexpr uint16_t FillColor = 385, LineColor = 448;
    SetObjectOptionValue(source, label, {}, FillColor, 0x08000009);  // palette position 2
    SetObjectOptionValue(source, label, {}, LineColor, 0x0800000A);  // position 3, left as it is
    source.SetPaletteColor(2, TUIColor::FromRgb(0x12, 0x34, 0x56));
    TXlsFile dest;
    dest.NewFile(1);
    dest.InsertAndCopySheets(1, 1, 1, &source);
    dest.SetActiveSheetIndex(1);
    const TObjectPropertiesNode copied = GetObjectProperties(dest, 1);
    EXPECT_EQ(copied.Name, u"L");
    const auto option = [&dest](uint16_t id) {
        const IShapeOptionList options = dest.GetObjectShapeProperties(1)->GetShapeOptions();
        return options ? options->GetUInt(id, 0) : 0u;
    };
    EXPECT_EQ(option(FillColor), 0x01563412u);
    EXPECT_EQ(option(LineColor), 0x0800000Au);
    // Within one workbook the palette is the same: nothing changes.
    source.InsertAndCopySheets(1, 2, 1);
    source.SetActiveSheetIndex(2);
    const IShapeOptionList own = source.GetObjectShapeProperties(1)->GetShapeOptions();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->GetUInt(FillColor, 0), 0x08000009u);
}

TEST(SheetCopyFromFile, RangeChecksComeBeforeAnyChange)
{
    TXlsFile source;
    source.NewFile(2);
    TXlsFile dest;
    dest.NewFile(1);
    // copyFrom 0..source's count, insertBefore 1..count + 1, count 1..65531 - count.
    const struct {
        int32_t From, Before, Count;
    } cases[] = {{-1, 1, 1}, {3, 1, 1}, {1, 0, 1}, {1, 3, 1}, {1, 1, 0}, {1, 1, 65531}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " " << c.Before << " " << c.Count);
        test::ExpectZvErr([&] { dest.InsertAndCopySheets(c.From, c.Before, c.Count, &source); }, 5);
    }
    EXPECT_EQ(dest.GetSheetCount(), 1);
    TXlsFile closed;
    test::ExpectZvErr([&] { dest.InsertAndCopySheets(1, 1, 1, &closed); }, 2);
    test::ExpectZvErr([&] { closed.InsertAndCopySheets(1, 1, 1, &source); }, 2);
    test::ExpectZvErr([&] { dest.CopySheetsFromFile({1}, 1, nullptr); }, 60);
}

} // namespace
} // namespace zv
