// Sheets copied within their workbook and into another one: every formula
// the sheet holds (cells with their results, arrays, data tables, names,
// validations, conditional formats) comes along and points at the copy,
// also after the copy is renamed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "workbook/EditTestSupport.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaCells.h"
#include "formulas/FormulaParser.h"
#include "formulas/StructRefToken.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "workbook/RangeEditModes.h"
#include "model/ConditionalFormat.h"
#include "model/ConditionalFormatDXF.h"
#include "model/WorkbookGlobals.h"
#include "formulas/FoldedTextIndex.h"
#include "formulas/FormulaToText.h"
#include "formulas/TokenArranger.h"
#include "formulas/WorkbookNames.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zv::test::R;

// A formula of the active sheet with the result a file would store.
void SetFormulaWithResult(TXlsFile& file, int32_t row, int32_t col, std::u16string_view text, double result)
{
    file.SetCellFormula(row, col, text, -1);
    file.ActiveSheet().Cells->GetCell(row - 1, col - 1).GetRecord()->TakeStoredResult(
        TSingleFormulaValue::FromNumber(result));
}

// An array formula over rows x cols of the active sheet, as a file holds
// one (the workbook object enters none); its references are plain.
void EnterArray(TXlsFile& file, int32_t row, int32_t col, std::u16string text, double result, int32_t rows,
                int32_t cols)
{
    auto book = std::make_shared<TFormulaBook>();
    TFormulaSetContext context;
    context.Cache = book->SharedCache();
    context.Parse = [book](std::u16string_view formula, int32_t r, int32_t c) {
        TFormulaConvertTextToInternal parser(book.get(), 0, std::u16string(formula), true);
        parser.SetStartCell(r, c);
        parser.Parse();
        return parser.ExtractTokens();
    };
    SetFormula(*file.ActiveSheet().Cells, row - 1, col - 1, -1,
               TFormula::CreateWithSpan(std::move(text), TSingleFormulaValue::FromNumber(result),
                                        TFormulaSpan::Create(rows, cols, true)),
               context);
}

TConditionalFormat Expression(const TXlsCellRange& range, std::u16string formula)
{
    return TConditionalFormat::Create({range}, {std::make_shared<TConditionalExpressionRule>(std::move(formula), 1, false)},
                                      false);
}

// Sheets of the given names; the first is active.
void NameSheets(TXlsFile& file, std::initializer_list<const char16_t*> names)
{
    file.NewFile(static_cast<int32_t>(names.size()));
    int32_t i = 0;
    for (const char16_t* name : names) {
        file.SetActiveSheetIndex(++i);
        file.SetActiveSheetName(name);
    }
    file.SetActiveSheetIndex(1);
}

// Sheet S of the workbook (S, Other) holds one item of each kind, its
// references naming S itself.
void BuildSource(TXlsFile& file)
{
    NameSheets(file, {u"S", u"Other"});
    file.SetActiveSheetIndex(2);
    file.SetCellValueNumber(1, 1, 40, -1);
    file.SetActiveSheetIndex(1);
    file.SetCellValueNumber(1, 2, 1, -1);
    file.SetCellValueNumber(2, 2, 2, -1);
    EnterArray(file, 1, 1, u"{=SUM(B1:B2)}", 3, 1, 1);
    SetFormulaWithResult(file, 2, 1, u"=B1+B2", 3);
    EnterArray(file, 1, 3, u"{=B1:B2*2}", 2, 2, 1);
    file.AddDataTable(R(5, 2, 6, 2), TCellAddress(), TCellAddress::Create(1, 2));
    file.AddNamedRange({.Name = u"LocalN", .SheetIndex = 1, .Comment = {}, .Formula = u"S!$B$1"});
    file.AddNamedRange({.Name = u"WbName", .SheetIndex = 0, .Comment = {}, .Formula = u"S!$B$2"});
    SetFormulaWithResult(file, 3, 1, u"=LocalN+WbName+Other!A1", 43);
    TDataValidationInfo list;
    list.Kind = 3;
    list.ShowError = true;
    list.FirstFormula = u"=S!$B$1:$B$2";
    file.AddDataValidation(R(5, 3, 5, 3), list);
    file.AddConditionalFormat(Expression(R(1, 4, 1, 4), u"S!$B$1>0"));
    file.SetCellValueText(1, 5, u"Qty", -1);
    file.SetCellValueNumber(2, 5, 4, -1);
    file.SetCellValueNumber(3, 5, 5, -1);
    TTableDefinition table;
    table.Name = u"Tbl";
    table.Range = R(1, 5, 3, 5);
    table.AddColumn({u"Qty", 1});
    file.AddTable(table);
    SetFormulaWithResult(file, 4, 1, u"=SUM(Tbl[Qty])", 9);
}

// The copy (active, called Copy) shows each item as the source does, and
// each names the copy.
void ExpectItems(TXlsFile& file)
{
    const int32_t copy = file.GetActiveSheetIndex();
    ASSERT_EQ(file.GetActiveSheetName(), u"Copy");
    const struct {
        int32_t Row, Col;
        const char16_t* Text;
        double Result;
    } cells[] = {
        {1, 1, u"{=SUM(B1:B2)}", 3},
        {2, 1, u"=B1+B2", 3},
        {1, 3, u"{=B1:B2*2}", 2},
        {2, 3, u"{=B1:B2*2}", 0},
        {5, 2, u"{=TABLE(,B1)}", 0},
        {3, 1, u"=LocalN+WbName+Other!A1", 43},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(testing::Message() << c.Row << "," << c.Col);
        const TCellValue value = file.GetCellValue(c.Row, c.Col);
        ASSERT_TRUE(value.IsFormula());
        EXPECT_EQ(Utf16ToUtf8(value.AsFormula().Text()), Utf16ToUtf8(c.Text));
        if (c.Result != 0) {
            EXPECT_EQ(value.AsFormula().Result().AsNumber(), c.Result);
        }
    }
    // The copy's own table, under a name of its own where the source's is taken.
    const std::optional<TTableDefinition> table = file.GetTableAt(copy, 2, 5);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->Range, R(1, 5, 3, 5));
    const TCellValue sum = file.GetCellValue(4, 1);
    ASSERT_TRUE(sum.IsFormula());
    EXPECT_EQ(Utf16ToUtf8(sum.AsFormula().Text()), "=SUM(" + Utf16ToUtf8(table->Name) + "[Qty])");
    EXPECT_EQ(sum.AsFormula().Result().AsNumber(), 9);
    const TXlsFile::TNamedRangeText local = file.GetNamedRange(u"LocalN", copy);
    EXPECT_EQ(local.SheetIndex, copy);
    EXPECT_EQ(Utf16ToUtf8(local.Formula), "Copy!$B$1");
    EXPECT_EQ(file.EvaluateNamedRange(file.FindNamedRange(u"LocalN", copy), copy).AsNumber(), 1);
    // The copy's formulas use the copy's names.
    const std::vector<bool> used = file.GetUsedNamedRanges();
    for (const char16_t* name : {u"LocalN", u"WbName"}) {
        const int32_t index = file.FindNamedRange(name, copy);
        ASSERT_GT(index, 0) << Utf16ToUtf8(name);
        EXPECT_TRUE(used.at(static_cast<size_t>(index - 1))) << Utf16ToUtf8(name);
    }
    // The workbook name of the sheet's cells is a name of the copy.
    EXPECT_EQ(Utf16ToUtf8(file.GetNamedRange(u"WbName", copy).Formula), "Copy!$B$2");
    TXlsCellRange range;
    EXPECT_EQ(Utf16ToUtf8(file.GetDataValidation(5, 3, range).FirstFormula), "Copy!$B$1:$B$2");
    // The list reads the copy's 1 and 2, not another sheet's.
    EXPECT_EQ(file.CheckDataValidation(5, 3, TCellValue::FromNumber(1), false), -1);
    EXPECT_EQ(file.CheckDataValidation(5, 3, TCellValue::FromNumber(100), false), 1);
    ASSERT_EQ(file.GetConditionalFormatCount(), 1);
    const TConditionalFormat format = file.GetConditionalFormat(1);
    ASSERT_EQ(format.Rules.size(), 1u);
    const auto* rule = dynamic_cast<const TConditionalExpressionRule*>(format.Rules[0].get());
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(Utf16ToUtf8(rule->Formula), "Copy!$B$1>0");
}

TEST(SheetCopyFormulas, EveryFormulaKindComesAlongAndNamesTheCopy)
{
    const struct {
        const char* What;
        // Copies sheet 1 of source into the destination (the source itself
        // when nil); answers the copy's index.
        int32_t (*Copy)(TXlsFile& source, TXlsFile* destination);
    } cases[] = {
        {"within the workbook",
         [](TXlsFile& source, TXlsFile*) {
             source.InsertAndCopySheets(1, 3, 1);
             return 3;
         }},
        {"into a workbook with a sheet of the source's name",
         [](TXlsFile& source, TXlsFile* destination) {
             destination->InsertAndCopySheets(1, 3, 1, &source);
             return 3;
         }},
        {"by name into another workbook",
         [](TXlsFile& source, TXlsFile* destination) {
             destination->SetActiveSheetName(u"Mine");
             destination->CopySheetsFromFile({1}, 3, &source);
             return 3;
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].What);
        TXlsFile source, other;
        BuildSource(source);
        // The destination's own S holds other values.
        NameSheets(other, {u"S", u"Other"});
        other.SetCellValueNumber(1, 2, 100, -1);
        other.SetCellValueNumber(2, 2, 200, -1);
        TXlsFile& destination = i == 0 ? source : other;
        const int32_t copy = cases[i].Copy(source, i == 0 ? nullptr : &other);
        destination.SetActiveSheetIndex(copy);
        destination.SetActiveSheetName(u"Copy");
        ExpectItems(destination);
        // The source sheet is as it was.
        source.SetActiveSheetIndex(1);
        EXPECT_EQ(source.GetNamedRange(u"LocalN", 1).Formula, u"S!$B$1");
        TXlsCellRange range;
        EXPECT_EQ(source.GetDataValidation(5, 3, range).FirstFormula, u"S!$B$1:$B$2");
    }
}

// A validation rule that uses a name local to the copied sheet uses the
// copy's own name, within the workbook and in another one, where a workbook
// name of that text points elsewhere.
TEST(SheetCopyFormulas, ValidationRulesUseTheCopysLocalNames)
{
    for (const int how : {0, 1, 2}) {
        SCOPED_TRACE(how);
        TXlsFile source, other;
        NameSheets(source, {u"S", u"Other"});
        source.SetCellValueNumber(1, 2, 1, -1);
        source.SetCellValueNumber(2, 2, 2, -1);
        source.AddNamedRange({.Name = u"Choices", .SheetIndex = 1, .Comment = {}, .Formula = u"S!$B$1:$B$2"});
        source.AddNamedRange({.Name = u"Low", .SheetIndex = 1, .Comment = {}, .Formula = u"S!$B$1"});
        TDataValidationInfo list;
        list.Kind = 3;
        list.ShowError = true;
        list.FirstFormula = u"=Choices";
        source.AddDataValidation(R(5, 3, 5, 3), list);
        TDataValidationInfo atLeast;
        atLeast.Kind = 2;
        atLeast.Operator = 6;  // greater than or equal
        atLeast.ShowError = true;
        atLeast.FirstFormula = u"=Low";
        source.AddDataValidation(R(6, 3, 6, 3), atLeast);
        NameSheets(other, {u"S", u"Other"});
        other.SetCellValueNumber(1, 2, 100, -1);
        other.SetCellValueNumber(2, 2, 200, -1);
        other.AddNamedRange({.Name = u"Choices", .SheetIndex = 0, .Comment = {}, .Formula = u"S!$B$1:$B$2"});
        other.AddNamedRange({.Name = u"Low", .SheetIndex = 0, .Comment = {}, .Formula = u"S!$B$1"});
        TXlsFile& destination = how == 0 ? source : other;
        if (how == 0)
            source.InsertAndCopySheets(1, 3, 1);
        else if (how == 1)
            other.InsertAndCopySheets(1, 3, 1, &source);
        else {
            other.SetActiveSheetName(u"Mine");
            other.CopySheetsFromFile({1}, 3, &source);
        }
        destination.SetActiveSheetIndex(3);
        destination.SetActiveSheetName(u"Copy");
        // The copy's values differ from every other sheet's.
        destination.SetCellValueNumber(1, 2, 7, -1);
        destination.SetCellValueNumber(2, 2, 8, -1);
        EXPECT_EQ(destination.CheckDataValidation(5, 3, TCellValue::FromNumber(7), false), -1);
        EXPECT_EQ(destination.CheckDataValidation(5, 3, TCellValue::FromNumber(1), false), 1);
        EXPECT_EQ(destination.CheckDataValidation(5, 3, TCellValue::FromNumber(100), false), 1);
        EXPECT_EQ(destination.CheckDataValidation(6, 3, TCellValue::FromNumber(7), false), -1);
        EXPECT_EQ(destination.CheckDataValidation(6, 3, TCellValue::FromNumber(3), false), 2);
        TXlsCellRange range;
        EXPECT_EQ(Utf16ToUtf8(destination.GetDataValidation(5, 3, range).FirstFormula), "Choices");
        EXPECT_EQ(Utf16ToUtf8(destination.GetNamedRange(u"Choices", 3).Formula), "Copy!$B$1:$B$2");
        // The source's rule reads its own sheet.
        source.SetActiveSheetIndex(1);
        EXPECT_EQ(source.CheckDataValidation(5, 3, TCellValue::FromNumber(1), false), -1);
        EXPECT_EQ(source.CheckDataValidation(5, 3, TCellValue::FromNumber(7), false), 1);
    }
}

// Cells copied from another workbook bring the names their formulas use: a
// workbook name as one, the source sheet's own as a name of the destination
// sheet; a copy made again finds them.
TEST(SheetCopyFormulas, CellsFromAnotherWorkbookBringTheirNames)
{
    TXlsFile source, destination;
    BuildSource(source);
    // Two names that name each other.
    source.AddNamedRange({.Name = u"Loop1", .SheetIndex = 0, .Comment = {}, .Formula = u"1"});
    source.AddNamedRange({.Name = u"Loop2", .SheetIndex = 0, .Comment = {}, .Formula = u"Loop1+1"});
    source.AddNamedRange({.Name = u"Loop1", .SheetIndex = 0, .Comment = {}, .Formula = u"Loop2+1"});
    SetFormulaWithResult(source, 4, 1, u"=WbName*2", 4);
    SetFormulaWithResult(source, 4, 2, u"=LocalN+1", 2);
    SetFormulaWithResult(source, 4, 3, u"=Loop1", 7);
    NameSheets(destination, {u"Mine"});
    for (const int32_t round : {1, 2}) {
        SCOPED_TRACE(round);
        destination.CopyCellsFromFile(source, 1, 1, 4, 1, 4, 3, TXlsFile::CopyAll);
        const struct {
            int32_t Col;
            const char16_t* Text;
            double Result;
        } cells[] = {{1, u"=WbName*2", 4}, {2, u"=LocalN+1", 2}, {3, u"=Loop1", 7}};
        for (const auto& c : cells) {
            const TCellValue value = destination.GetCellValue(4, c.Col);
            ASSERT_TRUE(value.IsFormula()) << c.Col;
            EXPECT_EQ(value.AsFormula().Text(), c.Text);
            EXPECT_EQ(value.AsFormula().Result().AsNumber(), c.Result);
        }
        ASSERT_EQ(destination.GetNamedRangeCount(), 4);
        EXPECT_EQ(destination.GetNamedRange(u"WbName", 0).Formula, u"Mine!$B$2");
        const TXlsFile::TNamedRangeText local = destination.GetNamedRange(u"LocalN", 1);
        EXPECT_EQ(local.SheetIndex, 1);
        EXPECT_EQ(local.Formula, u"Mine!$B$1");
        EXPECT_EQ(destination.GetNamedRange(u"Loop1", 0).Formula, u"Loop2+1");
        EXPECT_EQ(destination.GetNamedRange(u"Loop2", 0).Formula, u"Loop1+1");
    }
}

// A copied block of cells holding an array formula holds its own array: its
// relative references move as a plain formula's do.
TEST(SheetCopyFormulas, RangeCopiesMoveArrayFormulas)
{
    TXlsFile file;
    file.NewFile(1);
    EnterArray(file, 1, 1, u"{=ROW(C1:D1)*2}", 2, 1, 2);
    SetFormulaWithResult(file, 2, 1, u"=C1*2", 0);
    file.InsertAndCopyRange(R(1, 1, 2, 2), 5, 4, 1, TFlxInsertMode::NoneDown);
    EXPECT_EQ(file.GetCellValue(5, 4).AsFormula().Text(), u"{=ROW(F5:G5)*2}");
    EXPECT_EQ(file.GetCellValue(5, 5).AsFormula().Text(), u"{=ROW(F5:G5)*2}");
    EXPECT_EQ(file.GetCellValue(6, 4).AsFormula().Text(), u"=F5*2");
    // The source block keeps its own.
    EXPECT_EQ(file.GetCellValue(1, 2).AsFormula().Text(), u"{=ROW(C1:D1)*2}");
}

// Conditional formats keep their formulas as text: the texts follow a range
// edit as a cell formula at the format's first cell would, on their own
// sheet and, through their sheet references, on the others.
TEST(SheetCopyFormulas, ConditionalFormulasFollowRangeEdits)
{
    TXlsFile file;
    NameSheets(file, {u"Data", u"View"});
    file.AddConditionalFormat(Expression(R(4, 2, 6, 2), u"AND($A$2>5,A4<>B9)"));
    file.SetActiveSheetIndex(2);
    file.AddConditionalFormat(Expression(R(1, 1, 1, 1), u"Data!$A$2+A2>0"));
    file.SetActiveSheetIndex(1);
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    const auto formula = [&file](int32_t sheet) {
        file.SetActiveSheetIndex(sheet);
        const TConditionalFormat format = file.GetConditionalFormat(1);
        const auto* rule = dynamic_cast<const TConditionalExpressionRule*>(format.Rules.at(0).get());
        return rule ? Utf16ToUtf8(rule->Formula) : std::string("(none)");
    };
    EXPECT_EQ(formula(1), "AND($A$3>5,A5<>B10)");
    EXPECT_EQ(file.GetConditionalFormat(1).Ranges.at(0).Top, 5);
    // The other sheet's own cells did not move.
    EXPECT_EQ(formula(2), "Data!$A$3+A2>0");
    // A renamed sheet is named by its new name.
    file.SetActiveSheetIndex(1);
    file.SetActiveSheetName(u"Numbers");
    EXPECT_EQ(formula(2), "Numbers!$A$3+A2>0");
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// The sheets with conditional formats, by a plain walk.
std::vector<int32_t> SheetsWithFormatsWalked(const TXlsFile& file)
{
    std::vector<int32_t> found;
    const TSheetList& sheets = *file.Workbook().Sheets;
    for (int32_t i = 0; i < sheets.Count(); ++i)
        if (const TSheet& sheet = *sheets.GetSheet(i); sheet.ConditionalFormats && sheet.ConditionalFormats->Count() > 0)
            found.push_back(i);
    return found;
}

// How many format texts of the workbook name the sheet, quoted or not.
int32_t FormatTextsNaming(TXlsFile& file, const std::u16string& name)
{
    const auto isWordChar = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    };
    std::u16string quoted;
    for (const char16_t c : name)
        quoted += c == u'\'' ? u"''" : std::u16string(1, c);
    int32_t count = 0;
    const int32_t active = file.GetActiveSheetIndex();
    for (int32_t s = 1; s <= file.GetSheetCount(); ++s) {
        file.SetActiveSheetIndex(s);
        for (int32_t f = 1; f <= file.GetConditionalFormatCount(); ++f)
            for (const auto& rule : file.GetConditionalFormat(f).Rules)
                if (const auto* e = dynamic_cast<const TConditionalExpressionRule*>(rule.get()))
                    for (const std::u16string& tail : {name + u"!", quoted + u"'!"})
                        for (size_t at = e->Formula.find(tail); at != std::u16string::npos;
                             at = e->Formula.find(tail, at + 1))
                            if (at == 0 || !isWordChar(e->Formula[at - 1]))
                                ++count;
    }
    file.SetActiveSheetIndex(active);
    return count;
}

// The formula of the first rule of each format of the active sheet.
std::vector<std::string> RuleTexts(TXlsFile& file)
{
    std::vector<std::string> texts;
    for (int32_t f = 1; f <= file.GetConditionalFormatCount(); ++f) {
        const TConditionalFormat format = file.GetConditionalFormat(f);
        const auto* rule = dynamic_cast<const TConditionalExpressionRule*>(format.Rules.at(0).get());
        texts.push_back(rule ? Utf16ToUtf8(rule->Formula) : "(none)");
    }
    return texts;
}

// A rename or a range edit writes again only the texts whose references it
// changes; another book's sheets and sheets that are not there keep the
// spelling of their own text, whatever another text (or the same one)
// spelled before them.
TEST(SheetCopyFormulas, RuleTextsKeepTheSpellingOfOtherBooksAndMissingSheets)
{
    TXlsFile file;
    NameSheets(file, {u"S", u"Other"});
    const char16_t* const texts[] = {
        u"[Book.xlsx]DATA!$A$1+Other!$A$1>0",
        u"[book.XLSX]data!$A$1+Other!$A$1>0",
        u"Ghost!$A$1+other!$A$1>0",
        u"GHOST!$A$1+ghost!$A$2+Other!$A$1>0",
        u"SUM(GHOST:Other!$A$1)+[BOOK.xlsx]Data!A3>0",
    };
    int32_t row = 0;
    for (const char16_t* text : texts) {
        ++row;
        file.AddConditionalFormat(Expression(R(row, 1, row, 1), text));
    }
    // Each rename reads the texts through the sheet names kept from the last.
    for (const char16_t* name : {u"Mine", u"Yours"}) {
        file.SetActiveSheetIndex(2);
        file.SetActiveSheetName(name);
    }
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(RuleTexts(file), (std::vector<std::string>{
                                   "[Book.xlsx]DATA!$A$1+Yours!$A$1>0",
                                   "[book.XLSX]data!$A$1+Yours!$A$1>0",
                                   "Ghost!$A$1+Yours!$A$1>0",
                                   "GHOST!$A$1+ghost!$A$2+Yours!$A$1>0",
                                   "SUM(GHOST:Yours!$A$1)+[BOOK.xlsx]Data!A3>0",
                               }));
    // A row inserted above moves the relative reference of the last text alone.
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    EXPECT_EQ(RuleTexts(file).back(), "SUM(GHOST:Yours!$A$1)+[BOOK.xlsx]Data!A3>0");
    file.AddConditionalFormat(Expression(R(20, 1, 20, 1), u"[book.XLSX]data!$A$1+A1>0"));
    file.AddConditionalFormat(Expression(R(21, 1, 21, 1), u"[Book.xlsx]DATA!$A$1+A1>0"));
    file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown);
    const std::vector<std::string> moved = RuleTexts(file);
    ASSERT_EQ(moved.size(), 7u);
    EXPECT_EQ(moved[5], "[book.XLSX]data!$A$1+A2>0");
    EXPECT_EQ(moved[6], "[Book.xlsx]DATA!$A$1+A2>0");
}

// A range of sheets whose end is renamed shows the new name in a rule text
// as in a cell formula, whatever else the text names; a sheet copy keeps
// the range in both (its copy reaches the same sheets).
TEST(SheetCopyFormulas, RuleTextsFollowRangesOfSheetsAsCellFormulasDo)
{
    TXlsFile file;
    NameSheets(file, {u"Sheet1", u"Sheet2", u"Sheet3"});
    file.SetActiveSheetIndex(3);
    const char16_t* const texts[] = {u"SUM(Sheet1:Sheet3!$B$1)", u"SUM(Sheet3:Sheet1!$B$1)",
                                     u"SUM(Sheet1:Sheet2!$B$1)", u"SUM(Sheet2:Sheet3!$B$1)+Sheet3!$B$1",
                                     u"SUM('Sheet1:Sheet3'!$B$1:$C$2)"};
    int32_t row = 0;
    for (const char16_t* text : texts) {
        ++row;
        file.SetCellFormula(row, 1, u"=" + std::u16string(text), -1);
        file.AddConditionalFormat(Expression(R(row, 4, row, 4), text));
    }
    // The rule texts of a sheet read as its cell formulas, without the "=".
    const auto expectAgree = [&file](int32_t sheet) {
        file.SetActiveSheetIndex(sheet);
        std::vector<std::string> cells;
        for (int32_t r = 1; r <= 5; ++r)
            cells.push_back(Utf16ToUtf8(file.GetCellValue(r, 1).AsFormula().Text().substr(1)));
        EXPECT_EQ(RuleTexts(file), cells);
    };
    const struct {
        const char* What;
        std::function<void()> Edit;
    } steps[] = {
        {"the last sheet renamed", [&] { file.SetActiveSheetIndex(3); file.SetActiveSheetName(u"Z"); }},
        {"the first sheet renamed", [&] { file.SetActiveSheetIndex(1); file.SetActiveSheetName(u"First one"); }},
        {"the sheet copied to the end", [&] { file.InsertAndCopySheets(3, 4, 1); }},
        {"the copied sheet renamed", [&] { file.SetActiveSheetIndex(3); file.SetActiveSheetName(u"Y"); }},
        {"the middle sheet renamed", [&] { file.SetActiveSheetIndex(2); file.SetActiveSheetName(u"Mid"); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        step.Edit();
        expectAgree(3);
        if (file.GetSheetCount() == 4)
            expectAgree(4);
    }
    file.SetActiveSheetIndex(3);
    EXPECT_EQ(RuleTexts(file).front(), "SUM('First one:Y'!$B$1)");
}

// Deleted sheets turn into #REF! in rule texts as in cell formulas, and a
// range of sheets loses its deleted end; a sheet given a deleted one's name
// later is not taken for it.
TEST(SheetCopyFormulas, RuleTextsFollowSheetDeletionsAsCellFormulasDo)
{
    TXlsFile file;
    NameSheets(file, {u"Host", u"Alpha", u"Beta", u"Gamma", u"Delta"});
    const char16_t* const texts[] = {u"Alpha!$B$1>0",
                                     u"SUM(Alpha:Gamma!$B$1)>0",
                                     u"SUM(Beta:Delta!$B$1)>0",
                                     u"Gamma!$B$1+Delta!$B$1+[Other.xlsx]Gamma!$A$1>0",
                                     u"SUM(Beta:Gamma!$B$1)+Ghost!$A$1>0"};
    int32_t row = 0;
    for (const char16_t* text : texts) {
        ++row;
        file.SetCellFormula(row, 1, u"=" + std::u16string(text), -1);
        file.AddConditionalFormat(Expression(R(row, 4, row, 4), text));
    }
    // A deleted sheet is found whatever case the text spells it in.
    file.AddConditionalFormat(Expression(R(9, 4, 9, 4), u"gamma!$B$1+ghost!$A$1>0"));
    const auto expectAgree = [&file] {
        file.SetActiveSheetIndex(1);
        std::vector<std::string> cells;
        for (int32_t r = 1; r <= 5; ++r)
            cells.push_back(Utf16ToUtf8(file.GetCellValue(r, 1).AsFormula().Text().substr(1)));
        std::vector<std::string> rules = RuleTexts(file);
        rules.pop_back();
        EXPECT_EQ(rules, cells);
    };
    file.SetActiveSheetIndex(2);
    file.DeleteSheets(1);
    expectAgree();
    EXPECT_EQ(RuleTexts(file)[0], "#REF!$B$1>0");
    EXPECT_EQ(RuleTexts(file)[1], "SUM(Beta:Gamma!$B$1)>0");
    EXPECT_EQ(RuleTexts(file)[5], "gamma!$B$1+ghost!$A$1>0");
    // Gamma and Delta at once.
    file.SetActiveSheetIndex(3);
    file.DeleteSheets(2);
    expectAgree();
    EXPECT_EQ(RuleTexts(file)[2], "SUM(Beta!$B$1)>0");
    EXPECT_EQ(RuleTexts(file)[3], "#REF!$B$1+#REF!$B$1+[Other.xlsx]Gamma!$A$1>0");
    EXPECT_EQ(RuleTexts(file)[5], "#REF!$B$1+ghost!$A$1>0");
    // Sheets given the deleted names are new sheets to both.
    file.InsertAndCopySheets(0, 3, 3);
    for (const auto& [sheet, name] : {std::pair{3, u"Alpha"}, std::pair{4, u"Gamma"}, std::pair{5, u"Delta"}}) {
        file.SetActiveSheetIndex(sheet);
        file.SetActiveSheetName(name);
    }
    expectAgree();
    EXPECT_EQ(RuleTexts(file)[0], "#REF!$B$1>0");
}

// Empty sheets inserted before and between the sheets holding rules: later
// renames still reach every text that names the renamed sheet.
TEST(SheetCopyFormulas, RenamesAfterSheetInsertsReachEveryRuleText)
{
    TXlsFile file;
    NameSheets(file, {u"Host", u"X", u"Tail"});
    file.AddConditionalFormat(Expression(R(1, 1, 1, 1), u"X!$A$1>0"));
    file.SetActiveSheetIndex(3);
    file.AddConditionalFormat(Expression(R(1, 1, 1, 1), u"X!$A$1+Host!$A$1>0"));
    const struct {
        int32_t Before, Count;
    } inserts[] = {{1, 1}, {1, 2}, {5, 1}, {7, 1}};
    std::u16string current = u"X";
    int32_t turn = 0;
    for (const auto& insert : inserts) {
        file.InsertAndCopySheets(0, insert.Before, insert.Count);
        file.SetActiveSheetIndex(file.FindSheetIndex(current, true));
        current = u"X" + std::u16string(1, static_cast<char16_t>(u'a' + turn++));
        file.SetActiveSheetName(current);
        const std::string spelled = Utf16ToUtf8(current);
        file.SetActiveSheetIndex(file.FindSheetIndex(u"Host", true));
        EXPECT_EQ(RuleTexts(file), std::vector<std::string>{spelled + "!$A$1>0"}) << turn;
        file.SetActiveSheetIndex(file.FindSheetIndex(u"Tail", true));
        EXPECT_EQ(RuleTexts(file), std::vector<std::string>{spelled + "!$A$1+Host!$A$1>0"}) << turn;
    }
}

// Copies made in one call, and after renames, each name themselves in
TEST(SheetCopyFormulas, EachCopyOfASheetNamesItselfInItsRuleTexts)
{
    TXlsFile file;
    NameSheets(file, {u"S", u"Other"});
    file.AddConditionalFormat(Expression(R(1, 1, 1, 1), u"S!$A$1+other!$A$1+ghost!$A$1>0"));
    const auto expectOwnName = [&file](int32_t sheet) {
        file.SetActiveSheetIndex(sheet);
        const std::u16string name = file.GetSheetName(sheet);
        const std::u16string prefix = name.find(u' ') == std::u16string::npos ? name : u"'" + name + u"'";
        EXPECT_EQ(RuleTexts(file), std::vector<std::string>{Utf16ToUtf8(prefix) + "!$A$1+Other!$A$1+ghost!$A$1>0"})
            << sheet;
    };
    file.InsertAndCopySheets(1, 2, 3);
    ASSERT_EQ(file.GetSheetCount(), 5);
    for (int32_t s = 2; s <= 4; ++s)
        expectOwnName(s);
    file.SetActiveSheetIndex(3);
    file.SetActiveSheetName(u"Third one");
    file.InsertAndCopySheets(3, 6, 2);
    file.InsertAndCopySheets(1, 1, 1);
    ASSERT_EQ(file.GetSheetCount(), 8);
    for (int32_t s = 1; s <= 8; ++s)
        if (file.GetSheetName(s) != u"Other" && file.GetSheetName(s) != u"S")
            expectOwnName(s);
    // The source's own text was not written again.
    file.SetActiveSheetIndex(file.FindSheetIndex(u"S", true));
    EXPECT_EQ(RuleTexts(file), std::vector<std::string>{"S!$A$1+other!$A$1+ghost!$A$1>0"});
}

// Copies into another workbook, several from one state of the source's
// sheet names and more after a source sheet was renamed, each name
// themselves where their source named itself.
TEST(SheetCopyFormulas, CopiesIntoAnotherWorkbookNameThemselvesInTheirRuleTexts)
{
    TXlsFile source, other, destination;
    NameSheets(source, {u"A", u"B", u"C"});
    NameSheets(other, {u"X", u"B"});
    for (TXlsFile* book : {&source, &other}) {
        book->SetActiveSheetIndex(2);
        book->AddConditionalFormat(Expression(R(1, 1, 1, 1), u"B!$A$1+a!$A$1>0"));
    }
    NameSheets(destination, {u"Mine"});
    // The other sheet named shows as its source book spells it: "a" is the
    // source's A, a sheet the other book lacks.
    const auto expectOwnName = [&destination](int32_t sheet, const std::string& then) {
        destination.SetActiveSheetIndex(sheet);
        EXPECT_EQ(RuleTexts(destination),
                  std::vector<std::string>{Utf16ToUtf8(destination.GetSheetName(sheet)) + "!$A$1+" + then + "!$A$1>0"})
            << sheet;
    };
    destination.InsertAndCopySheets(2, 2, 2, &source);
    destination.InsertAndCopySheets(2, 4, 1, &other);
    destination.InsertAndCopySheets(2, 5, 1, &source);
    // The source's rule follows its renames: "Renamed!$A$1+B!$A$1>0".
    source.SetActiveSheetIndex(2);
    source.SetActiveSheetName(u"Renamed");
    source.SetActiveSheetIndex(1);
    source.SetActiveSheetName(u"B");
    destination.InsertAndCopySheets(1, 6, 1, &source);
    destination.InsertAndCopySheets(2, 7, 1, &source);
    ASSERT_EQ(destination.GetSheetCount(), 7);
    for (const int32_t sheet : {2, 3, 5})
        expectOwnName(sheet, "A");
    expectOwnName(4, "a");
    expectOwnName(7, "B");
    destination.SetActiveSheetIndex(6);
    EXPECT_EQ(destination.GetConditionalFormatCount(), 0);
}

// Which sheets hold formats is kept by the workbook so that a rename visits
// those alone; adds, deletions, clears, range edits, sheet inserts, copies
// (within the book and from another) and deletions must keep it exact, and
// each rename must still reach every format naming the sheet.
TEST(SheetCopyFormulas, RenamesReachEveryFormatThroughSheetAndFormatEdits)
{
    TXlsFile other;
    NameSheets(other, {u"Ext"});
    other.AddConditionalFormat(Expression(R(1, 1, 1, 1), u"Ext!$A$1>0"));
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&random](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)) + 1; };
        TXlsFile file;
        file.NewFile(3);
        int32_t fresh = 0;
        // Some names need quotes with their apostrophe doubled.
        const auto freshName = [&fresh] {
            ++fresh;
            return (fresh % 3 == 0 ? u"It's_" : u"Sh_") + Utf8ToUtf16(std::to_string(fresh));
        };
        for (int32_t s = 1; s <= 3; ++s) {
            file.SetActiveSheetIndex(s);
            file.SetActiveSheetName(freshName());
        }
        for (int32_t step = 0; step < 150; ++step) {
            SCOPED_TRACE(step);
            file.SetActiveSheetIndex(pick(file.GetSheetCount()));
            const int32_t row = pick(6);
            switch (random() % 10) {
            case 0:
            case 1: {
                const std::u16string named = file.GetSheetName(pick(file.GetSheetCount()));
                std::u16string quotedName;
                for (const char16_t c : named)
                    quotedName += c == u'\'' ? u"''" : std::u16string(1, c);
                file.AddConditionalFormat(Expression(R(row, 1, row, 2), u"'" + quotedName + u"'!$A$1>" +
                                                                            Utf8ToUtf16(std::to_string(step))));
                break;
            }
            case 2:
                if (file.GetConditionalFormatCount() > 0)
                    file.DeleteConditionalFormat(pick(file.GetConditionalFormatCount()));
                break;
            case 3:
                if (random() % 3 == 0)
                    file.ClearConditionalFormats();
                else
                    file.DeleteRange(R(row, 1, row + 1, 10), TFlxInsertMode::ShiftRowDown);
                break;
            case 4:
                file.InsertAndCopyRange(R(row, 1, row, 10), row + 2, 1, 1, TFlxInsertMode::ShiftRowDown);
                break;
            case 5:
                if (file.GetSheetCount() < 8) {
                    const int32_t before = pick(file.GetSheetCount() + 1);
                    file.InsertAndCopySheets(random() % 2 ? pick(file.GetSheetCount()) : 0, before, 1);
                    file.SetActiveSheetIndex(before);
                    file.SetActiveSheetName(freshName());
                }
                break;
            case 6:
                if (file.GetSheetCount() < 8) {
                    const int32_t before = pick(file.GetSheetCount() + 1);
                    file.InsertAndCopySheets(1, before, 1, &other);
                    file.SetActiveSheetIndex(before);
                    file.SetActiveSheetName(freshName());
                }
                break;
            case 7:
                if (file.GetSheetCount() > 2)
                    file.DeleteSheets(1);
                break;
            default: {
                const std::u16string old = file.GetActiveSheetName();
                const int32_t naming = FormatTextsNaming(file, old);
                const std::u16string renamed = freshName();
                file.SetActiveSheetName(renamed);
                EXPECT_EQ(FormatTextsNaming(file, old), 0);
                EXPECT_EQ(FormatTextsNaming(file, renamed), naming);
                break;
            }
            }
            ASSERT_EQ(file.Workbook().Sheets->SheetsWithConditionalFormats(), SheetsWithFormatsWalked(file));
        }
    }
}

// Every format text of each sheet, in the order the rules hold them.
std::vector<std::vector<std::u16string>> FormatTextsBySheet(const TXlsFile& file)
{
    std::vector<std::vector<std::u16string>> texts;
    const TSheetList& sheets = *file.Workbook().Sheets;
    for (int32_t s = 0; s < sheets.Count(); ++s) {
        texts.emplace_back();
        if (const TConditionalFormatDXFList* list = sheets.GetSheet(s)->ConditionalFormats.get())
            for (int32_t f = 0; f < list->Count(); ++f)
                for (const TConditionalFormatRuleDXF& rule : list->GetItem(f).Rules)
                    rule.ForEachFormula([&](const std::u16string& text) { texts.back().push_back(text); });
    }
    return texts;
}

// The texts as a rename leaves them, by the plain walk: every text holding a
// sheet prefix is read against the sheet names; those naming the sheet
// renamed (0-based) are written again after the names' rename.
std::vector<std::vector<std::u16string>> RenamedByAWalk(const TXlsFile& file, int32_t renamed,
                                                        const std::u16string& newName)
{
    std::vector<std::vector<std::u16string>> texts = FormatTextsBySheet(file);
    TFormulaBook book;
    book.SetKeepSpellings(true);
    for (int32_t s = 1; s <= file.GetSheetCount(); ++s)
        book.AddSheet(file.GetSheetName(s));
    struct TNaming {
        size_t Sheet, Text;
        int32_t Row, Col;
        std::unique_ptr<TParsedTokenList> Tokens;
    };
    std::vector<TNaming> naming;
    const TSheetList& sheets = *file.Workbook().Sheets;
    for (int32_t s = 0; s < sheets.Count(); ++s) {
        const TConditionalFormatDXFList* list = sheets.GetSheet(s)->ConditionalFormats.get();
        size_t at = 0;
        for (int32_t f = 0; list && f < list->Count(); ++f) {
            const TConditionalFormatDXF& format = list->GetItem(f);
            const int32_t row = format.Bounds().Top, col = format.Bounds().Left;
            for (const TConditionalFormatRuleDXF& rule : format.Rules)
                rule.ForEachFormula([&](const std::u16string& text) {
                    const size_t here = at++;
                    if (text.find(u'!') == std::u16string::npos)
                        return;
                    std::unique_ptr<TParsedTokenList> tokens;
                    try {
                        TFormulaConvertTextToInternal parser(&book, s + 1, u"=" + text, true, false);
                        parser.SetStartCell(row, col);
                        parser.SetFileLoadMode(nullptr);
                        parser.SetExternalBooksByName();
                        parser.Parse();
                        tokens = parser.ExtractTokens();
                    } catch (const std::exception&) {
                        return;
                    }
                    // Alone or at either end of a range of sheets.
                    bool names = false;
                    ArrangeCopySheet(*tokens, [&](int32_t externSheet) {
                        if (externSheet >= 0 && externSheet < book.ExternSheetCount()) {
                            const TExternSheetView view = book.ExternSheetAt(externSheet);
                            names |= !view.External && (view.FirstSheet == renamed || view.LastSheet == renamed);
                        }
                        return externSheet;
                    });
                    if (names)
                        naming.push_back({static_cast<size_t>(s), here, row, col, std::move(tokens)});
                });
        }
    }
    book.RenameSheet(renamed, newName);
    TFormulaTextOptions options;
    options.NoSign = true;
    for (const TNaming& n : naming)
        try {
            texts[n.Sheet][n.Text] = TFormulaConvertInternalToText::AsStringEx(*n.Tokens, n.Row, n.Col, nullptr, &book,
                                                                                options, DefaultFormulaDisplaySettings());
        } catch (const std::exception&) {
        }
    return texts;
}

// A rename reads only the texts kept under the old name's spelling; the
// texts must come out as a walk over every text of every sheet leaves them,
// whatever way a text spells the sheet (quoted with apostrophes doubled,
// plain, in any case, either end of a range of sheets, after a book in
// brackets, a sheet that is not there yet) and through rule and sheet edits.
TEST(SheetCopyFormulas, RenamesRewriteTheTextsAWalkOverEveryFormatRewrites)
{
    const auto quote = [](const std::u16string& name) {
        std::u16string quoted = u"'";
        for (const char16_t c : name)
            quoted += c == u'\'' ? u"''" : std::u16string(1, c);
        return quoted + u"'";
    };
    const auto isPlain = [](const std::u16string& name) {
        return name.find_first_of(u" '") == std::u16string::npos;
    };
    for (const uint32_t seed : {11u, 12u, 13u, 14u, 15u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto pick = [&random](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
        TXlsFile file;
        file.NewFile(4);
        int32_t fresh = 0;
        const auto freshName = [&] {
            ++fresh;
            static const char16_t* const stems[] = {u"Sh_", u"It's ", u"Q ", u"x"};
            return stems[pick(4)] + Utf8ToUtf16(std::to_string(fresh));
        };
        // Names no sheet has yet; renames may give them to one.
        const std::vector<std::u16string> ghosts = {u"Ghost", u"Gh'ost 2", u"Sh_1"};
        for (int32_t s = 1; s <= 4; ++s) {
            file.SetActiveSheetIndex(s);
            file.SetActiveSheetName(freshName());
        }
        const auto someName = [&](bool anyCase) {
            if (pick(5) == 0)
                return ghosts[static_cast<size_t>(pick(static_cast<int32_t>(ghosts.size())))];
            std::u16string name = file.GetSheetName(pick(file.GetSheetCount()) + 1);
            if (anyCase && pick(3) == 0)
                for (char16_t& c : name)
                    c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
            return name;
        };
        const auto reference = [&] {
            const std::u16string a = someName(true);
            switch (pick(5)) {
            case 0:
                return isPlain(a) ? a + u"!$A$1" : quote(a) + u"!$A$1";
            case 1: {
                const std::u16string b = someName(true);
                return isPlain(a) && isPlain(b) ? a + u":" + b + u"!$A$1" : quote(a + u":" + b) + u"!$A$1";
            }
            case 2:
                return quote(u"[Other.xlsx]" + someName(true)) + u"!$B$2";
            case 3:
                return u"SUM(" + quote(a) + u"!$A$1:$B$2)";
            default:
                return quote(a) + u"!$C$3";
            }
        };
        for (int32_t step = 0; step < 200; ++step) {
            SCOPED_TRACE(step);
            const int32_t sheetIndex = pick(file.GetSheetCount());
            file.SetActiveSheetIndex(sheetIndex + 1);
            TSheet& sheet = file.ActiveSheet();
            const int32_t row = pick(6);
            switch (pick(12)) {
            case 0:
            case 1:
            case 2: {
                // As a file holds them: texts that need not read.
                TConditionalFormatRuleDXF rule;
                rule.Formula1 = reference() + u">" + (pick(2) ? reference() : u"\"Sh_2!\"");
                if (pick(2))
                    rule.Formula2 = reference();
                if (pick(3) == 0) {
                    rule.ColorScale.emplace();
                    TConditionalFormatValueObjectDXF value;
                    value.Formula = reference();
                    rule.ColorScale->Values.Add(value);
                }
                if (!sheet.ConditionalFormats)
                    sheet.ConditionalFormats = std::make_unique<TConditionalFormatDXFList>();
                sheet.ConditionalFormats->AddFromRules(false, {rule}, {R(row + 1, 1, row + 1, 2)});
                break;
            }
            case 3:
                if (sheet.ConditionalFormats && sheet.ConditionalFormats->Count() > 0)
                    sheet.ConditionalFormats->Delete(pick(sheet.ConditionalFormats->Count()));
                break;
            case 4:
                // A text changed in place.
                if (sheet.ConditionalFormats && sheet.ConditionalFormats->Count() > 0)
                    sheet.ConditionalFormats->GetItem(pick(sheet.ConditionalFormats->Count())).Rules[0].Formula1 =
                        reference() + u"=1";
                break;
            case 5:
                file.InsertAndCopyRange(R(row + 1, 1, row + 1, 10), row + 3, 1, 1, TFlxInsertMode::ShiftRowDown);
                break;
            case 6:
                if (file.GetSheetCount() < 7) {
                    const int32_t before = pick(file.GetSheetCount() + 1) + 1;
                    file.InsertAndCopySheets(pick(2) ? pick(file.GetSheetCount()) + 1 : 0, before, 1);
                    file.SetActiveSheetIndex(before);
                    file.SetActiveSheetName(freshName());
                }
                break;
            case 7:
                if (file.GetSheetCount() > 2)
                    file.DeleteSheets(1);
                break;
            default: {
                const std::u16string old = file.GetActiveSheetName();
                std::u16string renamed;
                switch (pick(3)) {
                case 0:
                    renamed = ghosts[static_cast<size_t>(pick(static_cast<int32_t>(ghosts.size())))];
                    break;
                case 1:
                    // Another case only.
                    renamed = old;
                    for (char16_t& c : renamed)
                        c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32)
                                                   : c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
                    break;
                default:
                    renamed = freshName();
                }
                // The same name again changes nothing.
                if (const int32_t taken = file.FindSheetIndex(renamed, false);
                    renamed == old || (taken > 0 && taken != sheetIndex + 1))
                    renamed = freshName();
                const std::vector<std::vector<std::u16string>> before = FormatTextsBySheet(file);
                const std::vector<std::vector<std::u16string>> want = RenamedByAWalk(file, sheetIndex, renamed);
                file.SetActiveSheetName(renamed);
                const std::vector<std::vector<std::u16string>> got = FormatTextsBySheet(file);
                ASSERT_EQ(got.size(), want.size());
                for (size_t s = 0; s < got.size(); ++s) {
                    ASSERT_EQ(got[s].size(), want[s].size());
                    for (size_t t = 0; t < got[s].size(); ++t) {
                        SCOPED_TRACE(Utf16ToUtf8(old + u" -> " + renamed + u": " + before[s][t]));
                        // A sheet that is not there, or another book's,
                        // keeps the spelling of its own text.
                        EXPECT_EQ(Utf16ToUtf8(got[s][t]), Utf16ToUtf8(want[s][t]));
                    }
                }
                break;
            }
            }
        }
    }
}

// Rule texts of every way of naming cells (and of none) follow range edits
// of their sheet as the same formulas in their cells do; texts naming no
// cell stay as written.
TEST(SheetCopyFormulas, RuleTextsFollowRangeEditsAsCellFormulasDo)
{
    TXlsFile file;
    NameSheets(file, {u"Sheet1", u"Other"});
    const char16_t* const texts[] = {u"A1>0",           u"$B$2+C3>0",      u"SUM(D:D)>0",  u"SUM(2:2)>0",
                                     u"Sheet1!$E$5>0", u"Other!$A$1>0",   u"TRUE",        u"PI()>3",
                                     u"ISBLANK(G12)",  u"SUM($H$1:H4)>0", u"ROW()=ROW()", u"\"a\"=\"b\""};
    int32_t row = 20;
    for (const char16_t* text : texts) {
        ++row;
        file.SetCellFormula(row, 10, u"=" + std::u16string(text), -1);
        file.AddConditionalFormat(Expression(R(row, 10, row, 10), text));
    }
    const auto expectAgree = [&file] {
        std::vector<std::string> cells;
        for (int32_t f = 1; f <= file.GetConditionalFormatCount(); ++f) {
            const TXlsCellRange at = file.GetConditionalFormat(f).Ranges.at(0);
            cells.push_back(Utf16ToUtf8(file.GetCellValue(at.Top, at.Left).AsFormula().Text().substr(1)));
        }
        EXPECT_EQ(RuleTexts(file), cells);
    };
    const struct {
        const char* What;
        std::function<void()> Edit;
    } steps[] = {
        {"a row inserted at the top", [&] { file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown); }},
        {"a column inserted at the left", [&] { file.InsertAndCopyRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftColRight); }},
        {"cells of column D inserted", [&] { file.InsertAndCopyRange(R(1, 5, 3, 5), TFlxInsertMode::ShiftRangeDown); }},
        {"cells moved onto column I", [&] { file.MoveRange(R(1, 3, 6, 3), 1, 9, TFlxInsertMode::NoneDown); }},
        {"rows deleted below the formulas", [&] { file.DeleteRange(R(40, 1, 41, 1), TFlxInsertMode::ShiftRowDown); }},
        {"the first row deleted", [&] { file.DeleteRange(R(1, 1, 1, 1), TFlxInsertMode::ShiftRowDown); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.What);
        step.Edit();
        expectAgree();
    }
    const std::vector<std::string> after = RuleTexts(file);
    ASSERT_EQ(after.size(), std::size(texts));
    EXPECT_EQ(after[6], "TRUE");
    EXPECT_EQ(after[7], "PI()>3");
}

} // namespace
} // namespace zv

