// Cells and sheets copied from another workbook object: values, formats
// found or added here, formulas by their text, merged cells and sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/NumberConversions.h"
#include "core/ZvFormat.h"
#include "model/ModelTestUtil.h"
#include "TestData.h"
#include "platform/Utf.h"
#include "workbook/NameUsage.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

class CopyFromFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        source.NewFile(2);
        destination.NewFile(1);
        TZvFormat red = TZvFormat::CreateStandard();
        red.Font.Color = TExcelColor::FromArgb(0xFFFF0000);
        red.Format = u"0.0";
        redXF = source.AddFormat(red);
        source.SetCellValueNumber(2, 2, 1.5, redXF);
        source.SetCellValueText(2, 3, u"text", -1);
        source.SetCellFormula(3, 2, u"=B2*2", -1);
        source.SetCellFormula(3, 3, u"=Sheet2!A1", -1);
        source.MergeCells(4, 2, 5, 3);
        source.SetRowHeight(2, 600);
        source.SetColWidth(3, 5000);
        source.SetActiveSheetIndex(2);
        source.SetCellValueNumber(1, 1, 7, -1);
        source.SetActiveSheetName(u"Data");
        source.AddNamedRange({.Name = u"Local", .SheetIndex = 2, .Comment = {}, .Formula = u"Data!$A$1"});
        source.SetCellFormula(2, 1, u"=Local*2", -1);
        source.SetActiveSheetIndex(1);
    }

    TXlsFile source;
    TXlsFile destination;
    int32_t redXF = -1;
};

TEST_F(CopyFromFileTest, CellsKeepValuesFormatsMergesAndSizes)
{
    destination.SetCellValueNumber(2, 4, 99, -1);   // inside the range, empty in the source: cleared
    destination.SetCellValueNumber(9, 9, 42, -1);   // outside: stays
    destination.CopyCellsFromFile(source, 1, 1, 1, 1, 6, 4, TXlsFile::CopyAll);

    EXPECT_EQ(destination.GetCellValue(2, 2).AsNumber(), 1.5);
    EXPECT_EQ(destination.GetCellText(2, 2).Value(), u"1.5");
    const TZvFormat format = destination.GetCellFormatRecord(2, 2);
    EXPECT_EQ(format.Format, u"0.0");
    EXPECT_EQ(format.Font.Color.ToColor(&destination), TUIColor::FromRgb(255, 0, 0));
    EXPECT_EQ(destination.GetCellValue(2, 3).ToStringValue(), u"text");
    EXPECT_EQ(destination.GetCellValue(3, 2).AsFormula().Text(), u"=B2*2");
    // Sheet2 is missing here: the formula keeps its text with #REF!, or its result.
    EXPECT_TRUE(destination.GetCellValue(3, 3).IsFormula() || destination.GetCellValue(3, 3).IsEmpty());
    EXPECT_TRUE(destination.GetCellValue(2, 4).IsEmpty());
    EXPECT_EQ(destination.GetCellValue(9, 9).AsNumber(), 42);
    EXPECT_EQ(destination.GetMergedRange(5, 3).Top, 4);
    EXPECT_EQ(destination.GetMergedRange(5, 3).Right, 3);
    EXPECT_EQ(destination.GetRowHeightAt(2), 600);
    EXPECT_EQ(destination.GetColWidthAt(3), 5000);
}

TEST_F(CopyFromFileTest, ModesCopyOnlyWhatTheyName)
{
    destination.CopyCellsFromFile(source, 1, 1, 2, 2, 2, 2, TXlsFile::CopyValues);
    EXPECT_EQ(destination.GetCellValue(2, 2).AsNumber(), 1.5);
    EXPECT_EQ(destination.GetCellFormatRecord(2, 2).Format, u"");
    destination.SetCellValueNumber(5, 5, 3, -1);
    destination.CopyCellsFromFile(source, 1, 1, 1, 1, 5, 5, TXlsFile::CopyFormats);
    EXPECT_EQ(destination.GetCellFormatRecord(2, 2).Format, u"0.0");
    EXPECT_EQ(destination.GetCellValue(5, 5).AsNumber(), 3);  // values untouched
    EXPECT_EQ(destination.GetMergedRangeCount(), 0);
    // Bad corners and sheets are errors.
    test::ExpectZvErr([&] { destination.CopyCellsFromFile(source, 1, 1, 0, 1, 1, 1, TXlsFile::CopyAll); }, 3);
    test::ExpectXlsErr([&] { destination.CopyCellsFromFile(source, 3, 1, 1, 1, 1, 1, TXlsFile::CopyAll); }, 34);
}

TEST_F(CopyFromFileTest, SheetsComeWithTheirNamesAndContent)
{
    destination.SetActiveSheetName(u"Mine");
    destination.CopySheetsFromFile({2, 1}, 1, &source);
    ASSERT_EQ(destination.GetSheetCount(), 3);
    EXPECT_EQ(destination.GetSheetName(1), u"Data");
    EXPECT_EQ(destination.GetSheetName(2), u"Sheet1");
    EXPECT_EQ(destination.GetSheetName(3), u"Mine");
    EXPECT_EQ(destination.GetActiveSheetIndex(), 3);  // the same sheet stays active
    int32_t xf = -1;
    EXPECT_EQ(destination.GetSheetCellValueWithXF(1, 1, 1, xf).AsNumber(), 7);
    // Now the sheet the formula names is here.
    EXPECT_EQ(destination.GetSheetCellValueWithXF(2, 3, 3, xf).AsFormula().Text(), u"=Data!A1");
    destination.SetActiveSheetIndex(2);
    EXPECT_EQ(destination.GetMergedRangeCount(), 1);
    EXPECT_EQ(destination.GetCellFormatRecord(2, 2).Format, u"0.0");
    EXPECT_EQ(destination.GetColWidthAt(3), 5000);
    EXPECT_EQ(source.GetActiveSheetIndex(), 1);
    // The sheet's own name came along, scoped to the new sheet.
    const TXlsFile::TNamedRangeText local = destination.GetNamedRange(u"Local", 1);
    EXPECT_EQ(local.SheetIndex, 1);
    EXPECT_EQ(local.Formula, u"Data!$A$1");
    // The sheet's formulas find its own names.
    EXPECT_EQ(destination.GetSheetCellValueWithXF(1, 2, 1, xf).AsFormula().Text(), u"=Local*2");
}

// A workbook name that stands for cells of the copied sheet alone comes as a
// name of the copy, beside the destination's own name of that text; names of
// other sheets and the filter's hidden range stay behind.
TEST_F(CopyFromFileTest, WorkbookNamesOfTheSheetBecomeNamesOfTheCopy)
{
    source.AddNamedRange({.Name = u"Whole", .SheetIndex = 0, .Comment = {}, .Formula = u"Data!$A$1"});
    source.AddNamedRange({.Name = u"Elsewhere", .SheetIndex = 0, .Comment = {}, .Formula = u"Sheet1!$B$2"});
    source.AddNamedRange({.Name = u"_FilterDatabase", .SheetIndex = 2, .Comment = {}, .Formula = u"Data!$A$1:$A$3"});
    source.SetActiveSheetIndex(2);
    source.SetCellFormula(3, 1, u"=Whole+1", -1);
    destination.AddNamedRange({.Name = u"Whole", .SheetIndex = 0, .Comment = {}, .Formula = u"Sheet1!$C$3"});

    destination.CopySheetsFromFile({2}, 1, &source);
    const TXlsFile::TNamedRangeText copied = destination.GetNamedRange(u"Whole", 1);
    EXPECT_EQ(copied.SheetIndex, 1);
    EXPECT_EQ(copied.Formula, u"Data!$A$1");
    EXPECT_EQ(destination.GetNamedRange(destination.FindNamedRange(u"Whole", 0)).Formula, u"Sheet1!$C$3");
    EXPECT_EQ(destination.EvaluateNamedRange(destination.FindNamedRange(u"Whole", 1), 1).AsNumber(), 7);
    int32_t xf = -1;
    EXPECT_EQ(destination.GetSheetCellValueWithXF(1, 3, 1, xf).AsFormula().Text(), u"=Whole+1");
    for (const char16_t* stays : {u"Elsewhere", u"_FilterDatabase"})
        EXPECT_EQ(destination.GetNamedRange(stays, 0).Name, u"") << Utf16ToUtf8(stays);
}

void NameSheets(TXlsFile& file, const std::vector<std::u16string>& names)
{
    file.NewFile(static_cast<int32_t>(names.size()));
    // Through names no default name takes, so that "Sheet3" may go second.
    for (const bool final : {false, true})
        for (size_t i = 0; i < names.size(); ++i) {
            file.SetActiveSheetIndex(static_cast<int32_t>(i) + 1);
            file.SetActiveSheetName(final ? names[i] : u"tmp" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
        }
    file.SetActiveSheetIndex(1);
}

// A formula's references are carried by the sheets they reach, not parsed
// again from their text: the copied sheet is the destination sheet whatever
// it is called, other sheets are the destination's sheets of the same names,
// and sheets the destination lacks read #REF!.
TEST(CopyFormulasFromFile, ReferencesReachTheSheetsTheyReachedInTheSource)
{
    TXlsFile source, destination;
    NameSheets(source, {u"Src", u"Other", u"Sheet3", u"Sheet4"});
    NameSheets(destination, {u"BOne", u"Src", u"Other"});
    source.AddNamedRange({.Name = u"Rate", .SheetIndex = 0, .Comment = {}, .Formula = u"Src!$A$1"});
    destination.AddNamedRange({.Name = u"Rate", .SheetIndex = 0, .Comment = {}, .Formula = u"Src!$B$1"});
    const struct {
        const char16_t* Source;
        const char16_t* Copied;
    } cases[] = {
        {u"=Src!A1", u"=BOne!A1"},
        {u"=SUM(Src!A1:B2)+A1", u"=SUM(BOne!A1:B2)+A1"},
        {u"=Other!B2", u"=Other!B2"},
        {u"=Sheet3:Sheet4!A1", u"=#REF!A1"},
        {u"=Src:Other!C3", u"=Src:Other!C3"},  // the destination's Src and Other, in that order
        {u"=Other:Sheet3!C3", u"=#REF!C3"},
        {u"=SUM(Sheet3!A1:B2)", u"=SUM(#REF!A1:B2)"},
        {u"=Rate*2", u"=Rate*2"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        source.SetCellFormula(static_cast<int32_t>(i) + 1, 1, cases[i].Source, -1);
    destination.CopyCellsFromFile(source, 1, 1, 1, 1, 10, 1, TXlsFile::CopyAll);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TCellValue value = destination.GetCellValue(static_cast<int32_t>(i) + 1, 1);
        ASSERT_TRUE(value.IsFormula()) << i;
        EXPECT_EQ(value.AsFormula().Text(), cases[i].Copied) << i;
    }
    // The source's sheets and their formulas are unchanged.
    EXPECT_EQ(source.GetCellValue(1, 1).AsFormula().Text(), u"=Src!A1");
    // A run of sheets the destination holds in the same order is kept.
    TXlsFile both;
    NameSheets(both, {u"Target", u"Sheet3", u"Sheet4"});
    both.CopyCellsFromFile(source, 1, 1, 4, 1, 4, 1, TXlsFile::CopyAll);
    EXPECT_EQ(both.GetCellValue(4, 1).AsFormula().Text(), u"=Sheet3:Sheet4!A1");
}

// A name token reaches the destination's name of the text it reached in the
// source, wherever each workbook keeps it.
TEST(CopyFormulasFromFile, NamesReachTheNameOfTheirText)
{
    const auto defined = [](const char16_t* name) {
        return TXlsFile::TNamedRangeText{name, 0, 0, u"", u"Sheet1!$A$1"};
    };
    TXlsFile source, destination;
    source.NewFile(1);
    destination.NewFile(1);
    for (const char16_t* name : {u"First", u"Second"})
        source.AddNamedRange(defined(name));
    for (const char16_t* name : {u"Other", u"Second", u"First"})
        destination.AddNamedRange(defined(name));
    source.SetCellFormula(1, 1, u"=First*2", -1);
    source.SetCellFormula(2, 1, u"=Second+First", -1);
    destination.CopyCellsFromFile(source, 1, 1, 1, 1, 2, 1, TXlsFile::CopyAll);
    EXPECT_EQ(destination.GetCellValue(1, 1).AsFormula().Text(), u"=First*2");
    EXPECT_EQ(destination.GetCellValue(2, 1).AsFormula().Text(), u"=Second+First");
}

TEST_F(CopyFromFileTest, SheetChecksComeBeforeAnyChange)
{
    test::ExpectZvErr([&] { destination.CopySheetsFromFile({1}, 1, nullptr); }, 60);
    test::ExpectZvErr([&] { destination.CopySheetsFromFile({1}, 1, &destination); }, 60);
    test::ExpectZvErr([&] { destination.CopySheetsFromFile({3}, 1, &source); }, 5);
    test::ExpectZvErr([&] { destination.CopySheetsFromFile({1}, 3, &source); }, 5);
    // "Sheet1" is taken here; twice the same source sheet clashes too.
    test::ExpectXlsErr([&] { destination.CopySheetsFromFile({1}, 1, &source); }, 35);
    destination.SetActiveSheetName(u"Mine");
    test::ExpectXlsErr([&] { destination.CopySheetsFromFile({2, 2}, 1, &source); }, 35);
    EXPECT_EQ(destination.GetSheetCount(), 1);
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// Every sheet of a corpus workbook copied into a new one shows the same
// texts, formulas and merged ranges, and has the same links.
TEST(CopySheetsOfCorpusFiles, CopiesShowWhatTheSourceShows)
{
    for (const char* name : {"xlsx/openpyxl__formulae.xlsx", "xlsx/poi__57893-many-merges.xlsx",
                             "biff8/poi__HyperlinksOnManySheets.xls", "biff8/poi__MatrixFormulaEvalTestData.xls"}) {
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
        ASSERT_EQ(copy.GetSheetCount(), source.GetSheetCount() + 1);
        int64_t cells = 0;
        for (int32_t sheet = 1; sheet <= source.GetSheetCount(); ++sheet) {
            ASSERT_EQ(copy.GetSheetName(sheet), source.GetSheetName(sheet));
            source.SetActiveSheetIndex(sheet);
            copy.SetActiveSheetIndex(sheet);
            for (int32_t row = 1; row <= source.GetUsedRowCount(); ++row)
                for (int32_t i = 1; i <= source.ColCountInRow(row); ++i) {
                    const int32_t col = source.ColFromIndex(row, i);
                    ++cells;
                    SCOPED_TRACE(testing::Message() << sheet << ":" << row << "," << col);
                    const TCellValue value = source.GetCellValue(row, col);
                    // Formulas, arrays and data tables too, come as formulas
                    // showing the source's results.
                    if (value.IsFormula()) {
                        ASSERT_TRUE(copy.GetCellValue(row, col).IsFormula());
                        EXPECT_EQ(copy.GetCellValue(row, col).AsFormula().Text(), value.AsFormula().Text());
                    }
                    EXPECT_EQ(copy.GetCellText(row, col).Value(), source.GetCellText(row, col).Value());
                }
            EXPECT_EQ(copy.GetMergedRangeCount(), source.GetMergedRangeCount());
            EXPECT_EQ(copy.GetHyperlinkCount(), source.GetHyperlinkCount());
        }
        EXPECT_GT(cells, 0);
    }
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// A name of a linked book is that book's name in the copy, not the name
// of whichever link the destination numbers the same.
TEST(CopyFormulasFromFile, NamesOfLinkedBooksStayWithTheirBook)
{
    TXlsFile source, copy;
    source.NewFile(1);
    source.SetCellFormula(1, 1, u"=[Book2.xlsx]Sheet1!A1", -1);
    source.SetCellFormula(2, 1, u"=[1]!Rate*2", -1);
    const std::u16string text = source.GetCellValue(2, 1).AsFormula().Text();
    copy.NewFile(1);
    copy.SetCellFormula(1, 1, u"=[Mine.xlsx]Other!A1", -1);
    copy.CopyCellsFromFile(source, 1, 1, 2, 1, 2, 1, TXlsFile::CopyAll);
    ASSERT_TRUE(copy.GetCellValue(2, 1).IsFormula());
    EXPECT_EQ(copy.GetCellValue(2, 1).AsFormula().Text(), text);
    ASSERT_EQ(copy.GetLinkCount(), 2);
    EXPECT_EQ(copy.GetExternalLink(2).Target, u"Book2.xlsx");
    EXPECT_EQ(copy.GetExternalLink(2).Names, std::vector<std::u16string>{u"Rate"});
    EXPECT_TRUE(copy.GetExternalLink(1).Names.empty());
}

// A formula reaching a linked book reaches the same book in the copy: the
// link comes whole (its sheets and the values it keeps) as a link of its
// own beside those the destination has, and copying it again finds it.
TEST(CopyFormulasFromFile, LinkedBooksComeWithTheirFormulas)
{
    TXlsFile source;
    source.Open(Utf8ToUtf16(zvtest::TestData("biff8/calamine__OOM_alloc.xls")));
    ASSERT_GE(source.GetLinkCount(), 1);
    TXlsFile copy;
    copy.NewFile(1);
    copy.SetCellFormula(1, 1, u"=[Mine.xlsx]Other!A1", -1);
    ASSERT_EQ(copy.GetLinkCount(), 1);
    copy.SetActiveSheetName(u"#original");
    std::vector<int32_t> all;
    for (int32_t i = 1; i <= source.GetSheetCount(); ++i)
        all.push_back(i);
    int64_t external = 0;
    for (const int32_t round : {1, 2}) {
        SCOPED_TRACE(round);
        copy.CopySheetsFromFile(all, 1, &source);
        ASSERT_EQ(copy.GetLinkCount(), source.GetLinkCount() + 1);
        // Links come in the order formulas reach them.
        for (int32_t link = 1; link <= source.GetLinkCount(); ++link) {
            const TExternalLinkView from = source.GetExternalLink(link);
            int32_t at = 0;
            for (int32_t i = 2; i <= copy.GetLinkCount(); ++i)
                if (copy.GetExternalLink(i).Target == from.Target)
                    at = at == 0 ? i : -1;
            ASSERT_GT(at, 0) << link;
            EXPECT_EQ(copy.GetExternalLink(at).SheetNames, from.SheetNames);
            const TCellValue kept = source.GetExternalCellValue(link, 2, 9, 19);
            EXPECT_FALSE(kept.IsEmpty());
            EXPECT_TRUE(copy.GetExternalCellValue(at, 2, 9, 19) == kept);
        }
        for (int32_t sheet = 1; sheet <= source.GetSheetCount(); ++sheet) {
            source.SetActiveSheetIndex(sheet);
            copy.SetActiveSheetIndex(sheet);
            for (int32_t row = 1; row <= source.GetUsedRowCount(); ++row)
                for (int32_t i = 1; i <= source.ColCountInRow(row); ++i) {
                    const int32_t col = source.ColFromIndex(row, i);
                    const TCellValue value = source.GetCellValue(row, col);
                    if (!value.IsFormula() || value.AsFormula().Text().find(u'[') == std::u16string::npos)
                        continue;
                    ++external;
                    ASSERT_TRUE(copy.GetCellValue(row, col).IsFormula());
                    EXPECT_EQ(copy.GetCellValue(row, col).AsFormula().Text(), value.AsFormula().Text());
                }
        }
        // The second round goes into sheets named apart from the first.
        for (int32_t sheet = 1; sheet <= source.GetSheetCount(); ++sheet) {
            copy.SetActiveSheetIndex(sheet);
            copy.SetActiveSheetName(u"r" + std::u16string(1, static_cast<char16_t>(u'0' + round)) +
                                    std::u16string(1, static_cast<char16_t>(u'a' + sheet)));
        }
    }
    EXPECT_GT(external, 0);
    copy.SetActiveSheetIndex(copy.GetSheetCount());
    EXPECT_EQ(copy.GetCellValue(1, 1).AsFormula().Text(), u"=[Mine.xlsx]Other!A1");
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// The destination's names, each with its scope and formula.
std::vector<std::string> NamesOf(const TXlsFile& file)
{
    std::vector<std::string> names;
    for (int32_t i = 1; i <= file.GetNamedRangeCount(); ++i) {
        const TXlsFile::TNamedRangeText name = file.GetNamedRange(i);
        names.push_back(Utf16ToUtf8(name.Name) + "@" + std::to_string(name.SheetIndex) + "=" +
                        Utf16ToUtf8(name.Formula));
    }
    return names;
}

} // namespace

// Sheets copied in one call take the names each would take copied alone: its
// own, and the workbook names of its cells alone.
TEST(CopySheetsFromFile, SheetsCopiedTogetherTakeTheNamesOfSheetsCopiedAlone)
{
    TXlsFile source;
    source.NewFile(4);
    for (int32_t s = 1; s <= 4; ++s) {
        const std::u16string sheet = u"Sheet" + std::u16string(1, static_cast<char16_t>(u'0' + s));
        source.AddNamedRange({.Name = u"Own", .SheetIndex = s, .Comment = {}, .Formula = sheet + u"!$A$1"});
        source.AddNamedRange({.Name = u"Cells" + std::u16string(1, static_cast<char16_t>(u'0' + s)), .SheetIndex = 0,
                              .Comment = {}, .Formula = sheet + u"!$B$2"});
    }
    source.AddNamedRange({.Name = u"Both", .SheetIndex = 0, .Comment = {}, .Formula = u"Sheet1!$A$1+Sheet3!$A$1"});
    source.AddNamedRange({.Name = u"Own", .SheetIndex = 0, .Comment = {}, .Formula = u"Sheet2!$C$3"});
    TXlsFile together, alone;
    together.NewFile(1);
    alone.NewFile(1);
    together.SetActiveSheetName(u"Mine");
    alone.SetActiveSheetName(u"Mine");
    together.CopySheetsFromFile({3, 1, 4, 2}, 2, &source);
    int32_t at = 2;
    for (const int32_t s : {3, 1, 4, 2})
        alone.CopySheetsFromFile({s}, at++, &source);
    EXPECT_EQ(NamesOf(together), NamesOf(alone));
    EXPECT_EQ(together.GetNamedRangeCount(), 8);  // each sheet's own, and its cells' name
}

} // namespace zv

namespace zv {
namespace {

std::u16string CopyTestSheet(int32_t s) { return u"Sheet" + IntToStr(s); }

} // namespace

// Sheets of a book with names on every sheet copied one call each: the
// source's names are read once while they stand, and read again once they
// change, so a copy after the change takes what the source holds then.
TEST(CopySheetsFromFile, OneCallEachReadsTheSourceNamesOnceWhileTheyStand)
{
    constexpr int32_t Sheets = 120;
    TXlsFile source;
    source.NewFile(Sheets);
    for (int32_t s = 1; s <= Sheets; ++s) {
        source.AddNamedRange({.Name = u"Own", .SheetIndex = s, .Comment = {}, .Formula = CopyTestSheet(s) + u"!$A$1"});
        source.AddNamedRange({.Name = u"Cells" + IntToStr(s), .SheetIndex = 0, .Comment = {},
                              .Formula = CopyTestSheet(s) + u"!$B$2"});
    }
    TXlsFile dest;
    dest.NewFile(1);
    dest.SetActiveSheetName(u"Mine");
    const int64_t before = SourceNamesReadForCopies();
    for (int32_t s = 1; s <= Sheets / 2; ++s)
        dest.CopySheetsFromFile({s}, dest.GetSheetCount() + 1, &source);
    EXPECT_LT(SourceNamesReadForCopies() - before, 4 * Sheets);
    EXPECT_EQ(dest.GetNamedRangeCount(), Sheets);
    // A workbook name now of the next sheet's cells, and a name of its own
    // added: both come with it.
    const int32_t next = Sheets / 2 + 1;
    source.ModifyNamedRange(source.FindNamedRange(u"Cells1", 0),
                            {.Name = u"Cells1", .SheetIndex = 0, .Comment = {}, .Formula = CopyTestSheet(next) + u"!$C$3"});
    source.AddNamedRange({.Name = u"Later", .SheetIndex = next, .Comment = {}, .Formula = u"1"});
    dest.CopySheetsFromFile({next}, dest.GetSheetCount() + 1, &source);
    const int32_t copy = dest.GetSheetCount();
    EXPECT_EQ(dest.GetNamedRange(u"Cells1", copy).Formula, CopyTestSheet(next) + u"!$C$3");
    EXPECT_EQ(dest.GetNamedRange(u"Later", copy).Formula, u"1");
    EXPECT_EQ(dest.GetNamedRange(u"Cells" + IntToStr(next), copy).Formula, CopyTestSheet(next) + u"!$B$2");
}

} // namespace zv
