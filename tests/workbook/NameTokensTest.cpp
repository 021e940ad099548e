// Defined names at the workbook object: their tokens, the rectangles they
// stand for (against xlrd and openpyxl), which of them formulas use, and
// the names that go when nothing uses them.
#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/ParsedTokens.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"
#include "ErrorCodes.h"
#include "TestData.h"

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zv;

namespace {

struct TExpectedName {
    int32_t Index, Scope, Sheet, FirstRow, FirstCol, LastRow, LastCol;
    std::string Name, Used;
};

std::vector<TExpectedName> ReadExpectedNames(const std::string& file)
{
    std::ifstream in(zvtest::TestData("names/" + file));
    std::vector<TExpectedName> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream cols(line);
        TExpectedName n;
        std::string field;
        std::getline(cols, field, '\t');
        n.Index = std::stoi(field);
        std::getline(cols, n.Name, '\t');
        for (int32_t* value : {&n.Scope, &n.Sheet, &n.FirstRow, &n.FirstCol, &n.LastRow, &n.LastCol}) {
            std::getline(cols, field, '\t');
            *value = std::stoi(field);
        }
        std::getline(cols, n.Used, '\t');
        rows.push_back(n);
    }
    return rows;
}

// What the name stands for as the workbook object tells it.
std::string Rectangle(const TXlsFile::TNamedRangeText& n)
{
    std::ostringstream s;
    s << n.RangeSheet << ' ' << n.FirstRow << ' ' << n.FirstCol << ' ' << n.LastRow << ' ' << n.LastCol;
    return s.str();
}

std::string Rectangle(const TExpectedName& n)
{
    std::ostringstream s;
    s << n.Sheet << ' ' << n.FirstRow << ' ' << n.FirstCol << ' ' << n.LastRow << ' ' << n.LastCol;
    return s.str();
}

TXlsFile::TNamedRangeText Named(std::u16string name, int32_t scope, std::u16string formula)
{
    TXlsFile::TNamedRangeText range;
    range.Name = std::move(name);
    range.SheetIndex = scope;
    range.Formula = std::move(formula);
    return range;
}

} // namespace

// xlrd evaluates names. Where it does more than the engine, which does not
// calculate, the engine's answer is listed with the reason.
TEST(NameTokens, RectanglesOfABinaryWorkbookFollowXlrd)
{
    const std::map<std::string, std::string> differences = {
        // An intersection or union of references: xlrd computes one rectangle.
        {"Intersection", "0 0 0 0 0"},
        {"Union", "0 0 0 0 0"},
        {"BottomLine", "0 0 0 0 0"},  // Profit Year_Tot
        // Relative references: xlrd gives them relative to its base, the
        // engine as a reference from A1 would read them.
        {"A1Z10", "3 1 1 65520 26"},
        {"RelativeNeg", "1 65505 244 65514 13"},
        {"RelativePos", "1 1 1 10 26"},
    };
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/xlrd__namesdemo.xls")));
    const std::vector<TExpectedName> expected = ReadExpectedNames("xlrd__namesdemo.xls.names.tsv");
    ASSERT_EQ(file.GetNamedRangeCount(), static_cast<int32_t>(expected.size()));
    for (const TExpectedName& e : expected) {
        SCOPED_TRACE(e.Name);
        const TXlsFile::TNamedRangeText n = file.GetNamedRange(e.Index);
        EXPECT_EQ(Utf16ToUtf8(n.Name), e.Name);
        EXPECT_EQ(n.SheetIndex, e.Scope);
        const auto difference = differences.find(e.Name);
        EXPECT_EQ(Rectangle(n), difference != differences.end() ? difference->second : Rectangle(e))
            << Utf16ToUtf8(n.Formula);
    }
}

TEST(NameTokens, RectanglesAndUseOfAnOpenXmlWorkbookFollowOpenpyxl)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("xlsx/poi__57181.xlsm")));
    const std::vector<TExpectedName> expected = ReadExpectedNames("poi__57181.xlsm.names.tsv");
    ASSERT_EQ(file.GetNamedRangeCount(), static_cast<int32_t>(expected.size()));
    const std::vector<bool> used = file.GetUsedNamedRanges();
    ASSERT_EQ(used.size(), expected.size());
    for (const TExpectedName& e : expected) {
        SCOPED_TRACE(e.Name);
        const TXlsFile::TNamedRangeText n = file.GetNamedRange(e.Index);
        EXPECT_EQ(Utf16ToUtf8(n.Name), e.Name);
        EXPECT_EQ(Rectangle(n), Rectangle(e)) << Utf16ToUtf8(n.Formula);
        EXPECT_EQ(used[static_cast<size_t>(e.Index - 1)] ? "1" : "0", e.Used);
    }
}

TEST(NameTokens, TokensOfNamesByIndex)
{
    TXlsFile file;
    file.NewFile(2, 0);
    file.AddNamedRange(Named(u"Cell", 0, u"Sheet2!$B$3"));
    TXlsFile::TNamedRangeText macro = Named(u"Macro1", 0, u"");
    macro.Options = 0x000A;  // function and macro
    file.AddNamedRange(macro);
    file.AddNamedRange(Named(u"Empty", 0, u""));

    std::u16string text;
    bool isMacro = true, invalid = true;
    const TParsedTokenList* tokens = file.GetNameTokens(1, text, isMacro, invalid);
    ASSERT_NE(tokens, nullptr);
    EXPECT_FALSE(isMacro);
    EXPECT_FALSE(invalid);
    ASSERT_EQ(tokens->Count(), 1);
    EXPECT_EQ(tokens->GetToken(0)->GetBaseId(), ptg::Ref3d);

    EXPECT_EQ(file.GetNameTokens(2, text, isMacro, invalid), nullptr);
    EXPECT_TRUE(isMacro);
    EXPECT_EQ(text, u"Macro1");

    for (const int32_t outside : {0, 4, -1}) {
        EXPECT_EQ(file.GetNameTokens(outside, text, isMacro, invalid), nullptr);
        EXPECT_TRUE(invalid);
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(file.EvaluateNamedRange(outside, 1).AsError(), TZvFormulaErrorValue::ErrNA);
    }
    // A name without tokens gives #N/A, a cell its value, a constant itself;
    // one that needs calculating is refused.
    EXPECT_EQ(file.EvaluateNamedRange(3, 1).AsError(), TZvFormulaErrorValue::ErrNA);
    file.SetActiveSheetIndex(2);
    file.SetCellValue(3, 2, TCellValue::FromNumber(7), -1);
    file.SetActiveSheetIndex(1);
    EXPECT_EQ(file.EvaluateNamedRange(1, 1).AsNumber(), 7);
    const int32_t rate = file.AddNamedRange(Named(u"Rate", 0, u"-0.25"));
    const int32_t sum = file.AddNamedRange(Named(u"Sum", 0, u"SUM(Sheet2!$B$3:$B$4)"));
    EXPECT_EQ(file.EvaluateNamedRange(rate, 1).AsNumber(), -0.25);
    EXPECT_THROW(file.EvaluateNamedRange(sum, 1), Exception);

    // Through the workbook's own extern sheet a name token reaches the same tokens.
    int32_t first = 0;
    bool local = false;
    const int32_t own = file.GetExternSheetIndexSimple(u"Sheet1", first, local);
    std::u16string book;
    int32_t sheet = -1;
    EXPECT_EQ(file.GetExternNameTokens(own, 0, book, text, sheet, isMacro, invalid), tokens);
    EXPECT_FALSE(invalid);
    EXPECT_TRUE(book.empty());
    EXPECT_EQ(file.GetExternNameTokens(own, 99, book, text, sheet, isMacro, invalid), nullptr);
    EXPECT_TRUE(invalid);
    EXPECT_EQ(file.GetExternNameTokens(1000, 0, book, text, sheet, isMacro, invalid), nullptr);
    EXPECT_TRUE(invalid);
}

TEST(NameTokens, NamesFromRectanglesAndFromText)
{
    TXlsFile file;
    file.NewFile(2, 0);
    TXlsFile::TNamedRangeText cell = Named(u"Cell", 0, u"");
    cell.RangeSheet = 2;
    cell.FirstRow = cell.LastRow = 4;
    cell.FirstCol = cell.LastCol = 3;
    TXlsFile::TNamedRangeText area = cell;
    area.Name = u"Area";
    area.LastRow = 2;  // corners in any order
    area.LastCol = 1;
    file.AddNamedRange(cell);
    file.AddNamedRange(area);
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"Sheet2!$C$4");
    EXPECT_EQ(file.GetNamedRange(2).Formula, u"Sheet2!$A$2:$C$4");
    EXPECT_EQ(Rectangle(file.GetNamedRange(2)), "2 2 1 4 3");

    // "Name formula", a blank between; the answer is 0-based.
    EXPECT_EQ(file.AddNamedRangeFromText(u"Rate =Sheet1!$A$1*2", 1, 0), 2);
    EXPECT_EQ(file.GetNamedRange(3).Formula, u"Sheet1!$A$1*2");
    EXPECT_EQ(file.GetNamedRange(3).SheetIndex, 1);
    EXPECT_EQ(Rectangle(file.GetNamedRange(3)), "0 0 0 0 0");
    EXPECT_EQ(file.AddNamedRangeFromText(u"Blank", 0, 0), 3);
    EXPECT_EQ(file.GetNamedRange(4).Formula, u"");
    EXPECT_THROW(file.AddNamedRangeFromText(u"1bad =1", 0, 0), EZuraVezException);

    TXlsFile::TNamedRangeText outside = cell;
    outside.Name = u"Outside";
    outside.RangeSheet = 3;
    EXPECT_THROW(file.AddNamedRange(outside), EZuraVezException);
}

// A name counts as used by cell formulas (arrays included), by other names'
// formulas, and by the workbook's own extern-name references.
TEST(NameTokens, UsedNamesAndTheUnusedOnesThatGo)
{
    TXlsFile file;
    file.NewFile(2, 0);
    file.AddNamedRange(Named(u"InCell", 0, u"Sheet1!$A$1"));
    file.AddNamedRange(Named(u"InName", 0, u"Sheet1!$A$2"));
    file.AddNamedRange(Named(u"UsesName", 0, u"InName*2"));
    file.AddNamedRange(Named(u"Unused", 0, u"Sheet1!$A$3"));
    file.AddNamedRange(Named(u"EmptyUnused", 0, u""));
    file.AddNamedRange(Named(u"EmptyUsed", 0, u""));
    file.SetActiveSheetIndex(2);
    file.SetCellFormula(1, 1, u"=InCell+EmptyUsed", -1);
    ASSERT_EQ(file.GetNamedRangeCount(), 6);

    EXPECT_EQ(file.GetUsedNamedRanges(), (std::vector<bool>{true, true, false, false, false, true}));

    // Only a name that is unused and empty goes; formulas keep their names.
    EXPECT_EQ(file.DeleteUnusedNames(), 1);
    ASSERT_EQ(file.GetNamedRangeCount(), 5);
    EXPECT_EQ(file.FindNamedRange(u"EmptyUnused", 0), -1);
    int32_t xf = -1;
    EXPECT_EQ(file.GetSheetCellValueWithXF(2, 1, 1, xf).AsFormula().Text(), u"=InCell+EmptyUsed");
    EXPECT_EQ(file.GetUsedNamedRanges(), (std::vector<bool>{true, true, false, false, true}));
}

TEST(NameTokens, DeletedSheetsTakeTheirUnusedNamesWithThem)
{
    TXlsFile file;
    file.NewFile(3, 0);
    file.AddNamedRange(Named(u"Kept", 2, u"Sheet2!$A$1"));
    file.AddNamedRange(Named(u"Gone", 2, u"Sheet2!$A$2"));
    file.AddNamedRange(Named(u"UsedOnlyThere", 2, u"Sheet2!$A$3"));
    file.AddNamedRange(Named(u"Other", 3, u"Sheet3!$A$1"));
    file.SetActiveSheetIndex(3);
    file.SetCellFormula(1, 1, u"=Sheet2!Kept", -1);
    file.SetActiveSheetIndex(2);
    file.SetCellFormula(1, 1, u"=UsedOnlyThere", -1);

    file.DeleteSheets(1);
    ASSERT_EQ(file.GetNamedRangeCount(), 2);
    EXPECT_EQ(file.FindNamedRange(u"Kept", 0), 1);
    EXPECT_EQ(file.FindNamedRange(u"Other", 2), 2);
    int32_t xf = -1;
    EXPECT_EQ(file.GetSheetCellValueWithXF(2, 1, 1, xf).AsFormula().Text(), u"=Kept");
}

// Names are found by text ignoring case, built-in names by their shown
// text with or without "_xlnm.", each in its own scope only.
TEST(NameTokens, NamesAreFoundByTextAndScope)
{
    TXlsFile file;
    file.NewFile(2, 0);
    file.AddNamedRange(Named(u"Rate", 0, u"Sheet1!$A$1"));
    file.AddNamedRange(Named(u"Rate", 2, u"Sheet2!$A$1"));
    file.AddNamedRange(Named(u"Print_Area", 1, u"Sheet1!$A$1:$B$2"));
    file.AddNamedRange(Named(u"OnlyLocal", 2, u"Sheet2!$B$1"));
    struct TCase {
        const char16_t* Name;
        int32_t Scope, Index;
    };
    const TCase cases[] = {
        {u"Rate", 0, 1},       {u"RATE", 0, 1},        {u"rate", 2, 2},         {u"Rate", 1, -1},
        {u"print_area", 1, 3}, {u"_xlnm.Print_Area", 1, 3}, {u"Print_Area", 0, -1}, {u"OnlyLocal", 0, -1},
        {u"Missing", 0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.Name) + " " + std::to_string(c.Scope));
        EXPECT_EQ(file.FindNamedRange(c.Name, c.Scope), c.Index);
    }
    // Any scope when none is asked for: the first of that text.
    EXPECT_EQ(file.GetNamedRange(u"OnlyLocal", 0).Formula, u"Sheet2!$B$1");
    EXPECT_EQ(file.GetNamedRange(u"rate", 2).Formula, u"Sheet2!$A$1");
    EXPECT_EQ(file.GetNamedRange(u"OnlyLocal", 1).Name, u"");
    EXPECT_EQ(file.GetNamedRangeInScope(u"Rate", 0, 2).SheetIndex, 2);
    EXPECT_EQ(file.GetNamedRangeInScope(u"Rate", 0, 1).SheetIndex, 0);
    EXPECT_EQ(file.GetNamedRangeInScope(u"Rate", 2, 1).Name, u"");
}

// Adding and finding names goes through the book's index of names by
// text: the names it walks grow with the names added, not with their square
// (a walk over every name per lookup would visit about 8,000,000 here).
TEST(NameTokens, AddingAndFindingNamesWalksNoListOfNames)
{
    constexpr int32_t Count = 4000;
    TXlsFile file;
    file.NewFile(1, 0);
    const int64_t before = IndexedNameEntries();
    for (int32_t i = 1; i <= Count; ++i) {
        const std::u16string name = u"Name_" + Utf8ToUtf16(std::to_string(i));
        ASSERT_EQ(file.AddNamedRange(Named(name, 0, u"Sheet1!$A$" + Utf8ToUtf16(std::to_string(i)))), i);
        ASSERT_EQ(file.FindNamedRange(name, 0), i);
        // Defined again: replaced in its place.
        ASSERT_EQ(file.AddNamedRange(Named(name, 0, u"Sheet1!$B$1")), i);
    }
    EXPECT_LT(IndexedNameEntries() - before, 4 * Count);
    EXPECT_EQ(file.GetNamedRangeCount(), Count);
    EXPECT_EQ(file.GetNamedRange(Count).Formula, u"Sheet1!$B$1");
}

// The first sheet copied to the front again and again, then the copies
// deleted one by one, beside many sheets each holding a local name: the
// index of the names by scope stands through each change of the sheets, so
// the names indexed grow with the names (made again per change, it would
// index about 130,000). Each sheet ends with its own name as it began.
TEST(NameTokens, SheetCopiesAndDeletionsIndexEachNameOnce)
{
    constexpr int32_t Sheets = 300, Copies = 150;
    TXlsFile file;
    file.NewFile(Sheets, 0);
    const auto sheet = [](int32_t s) { return u"Sheet" + Utf8ToUtf16(std::to_string(s)); };
    for (int32_t s = 1; s <= Sheets; ++s)
        file.AddNamedRange(Named(u"Local", s, sheet(s) + u"!$A$1"));
    file.AddNamedRange(Named(u"Book", 0, u"Sheet1!$B$1"));
    const int64_t before = IndexedNameEntries();
    for (int32_t i = 1; i <= Copies; ++i) {
        file.InsertAndCopySheets(i, 1, 1);
        // The copy holds a name of its own that names it, and so does the
        // workbook's name of the source sheet alone.
        const int32_t local = file.FindNamedRange(u"Local", 1);
        ASSERT_GT(local, 0);
        ASSERT_EQ(file.GetSheetName(1), sheet(Sheets + i));
        EXPECT_EQ(file.GetNamedRange(local).Formula, sheet(Sheets + i) + u"!$A$1");
        ASSERT_GT(file.FindNamedRange(u"Book", 1), 0);
        EXPECT_EQ(file.GetNamedRange(file.FindNamedRange(u"Book", 1)).SheetIndex, 1);
    }
    for (int32_t i = 0; i < Copies; ++i) {
        file.SetActiveSheetIndex(1);
        file.DeleteSheets(1);
    }
    EXPECT_LT(IndexedNameEntries() - before, 8 * (Sheets + Copies));
    ASSERT_EQ(file.GetSheetCount(), Sheets);
    EXPECT_EQ(file.GetNamedRangeCount(), Sheets + 1);
    for (int32_t s = 1; s <= Sheets; ++s) {
        const int32_t local = file.FindNamedRange(u"Local", s);
        ASSERT_GT(local, 0) << s;
        EXPECT_EQ(file.GetNamedRange(local).Formula, sheet(s) + u"!$A$1");
        EXPECT_EQ(file.FindNamedRange(u"Book", s), -1);
    }
    EXPECT_EQ(file.GetNamedRange(file.FindNamedRange(u"Book", 0)).Formula, u"Sheet1!$B$1");
}

// Indexes outside the names: XlsErr 31 naming "Index" (0-based, as the list
// counts) for changes, ZvErr 5 naming "NamedRangeIndex" for reading.
TEST(NameTokens, IndexesOutsideTheNames)
{
    TXlsFile file;
    file.NewFile(1, 0);
    file.AddNamedRange(Named(u"One", 0, u"Sheet1!$A$1"));
    std::u16string message;
    EXPECT_EQ(zvtest::CodeOf([&] { file.DeleteNamedRange(2); }, &message), 31);
    EXPECT_NE(message.find(u"\"Index\""), std::u16string::npos) << Utf16ToUtf8(message);
    EXPECT_NE(message.find(u"0-0"), std::u16string::npos) << Utf16ToUtf8(message);
    EXPECT_EQ(zvtest::CodeOf([&] { file.DeleteNamedRange(0); }), 31);
    EXPECT_EQ(zvtest::CodeOf([&] { file.ModifyNamedRange(0, Named(u"Two", 0, u"1")); }), 31);
    EXPECT_EQ(zvtest::CodeOf([&] { file.GetNamedRange(2); }, &message), zvtest::ZvCodeBase + 5);
    EXPECT_NE(message.find(u"NamedRangeIndex"), std::u16string::npos) << Utf16ToUtf8(message);
    EXPECT_EQ(file.GetNamedRangeCount(), 1);
    TXlsFile closed;
    for (const auto& call : std::vector<std::function<void()>>{[&] { closed.DeleteNamedRange(1); },
                                                               [&] { closed.GetNamedRangeCount(); },
                                                               [&] { closed.GetNamedRange(1); }})
        EXPECT_EQ(zvtest::CodeOf(call), zvtest::ZvCodeBase + 2);
}

// A change is checked in this order: the text, the index, another name of
// that text and scope, then a table of that name.
TEST(NameTokens, ChangesCheckTheTextTheIndexAClashAndATable)
{
    TXlsFile file;
    file.NewFile(1, 0);
    file.AddNamedRange(Named(u"One", 0, u"Sheet1!$A$1"));
    file.AddNamedRange(Named(u"Two", 0, u"Sheet1!$A$2"));
    TTableDefinition table;
    table.Name = u"Data";
    table.Range = TXlsCellRange::Create(5, 1, 7, 2);
    file.AddTable(table);
    const struct {
        int32_t Index;
        const char16_t* Name;
        int32_t Code;
    } cases[] = {
        {5, u"1bad", 55}, {5, u"Data", 31}, {5, u"Two", 31}, {1, u"Two", 56}, {1, u"Data", 57}, {1, u"ONE", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zvtest::CodeOf([&] { file.ModifyNamedRange(c.Index, Named(c.Name, 0, u"Sheet1!$B$1")); }), c.Code)
            << Utf16ToUtf8(c.Name) << ' ' << c.Index;
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"Sheet1!$B$1");
    EXPECT_EQ(file.GetNamedRange(2).Formula, u"Sheet1!$A$2");
}

// Without formula texts a name that is one reference answers its rectangle
// only; a name that is not one reference keeps its text.
TEST(NameTokens, SkippedFormulaTextsLeaveOneReferenceToItsRectangle)
{
    TXlsFile file;
    file.NewFile(2, 0);
    file.AddNamedRange(Named(u"Cell", 0, u"Sheet2!$C$4"));
    file.AddNamedRange(Named(u"Twice", 0, u"Sheet2!$C$4*2"));
    file.SetSkipFormulaText(true);
    const TXlsFile::TNamedRangeText cell = file.GetNamedRange(1);
    EXPECT_EQ(cell.Formula, u"");
    EXPECT_EQ(Rectangle(cell), "2 4 3 4 3");
    EXPECT_EQ(file.GetNamedRange(2).Formula, u"Sheet2!$C$4*2");
    file.SetSkipFormulaText(false);
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"Sheet2!$C$4");
}

// A macro function's name is found or added as a defined name; a word the
// formulas already call as a function becomes that name in its place.
TEST(NameTokens, FunctionNamesJoinTheDefinedNames)
{
    TXlsFile file;
    file.NewFile(1, 0);
    file.SetAcceptUnknownIdentifiers(true);
    file.SetCellFormula(1, 1, u"=MyFunc(1)", -1);
    ASSERT_EQ(file.GetNamedRangeCount(), 0);

    EXPECT_EQ(file.FindOrAddAddInFunctionName(u"MYFUNC"), 0);
    ASSERT_EQ(file.GetNamedRangeCount(), 1);
    EXPECT_EQ(file.GetNamedRange(1).Name, u"MyFunc");
    EXPECT_EQ(file.GetNamedRange(1).Options, 0x000Eu);
    EXPECT_EQ(file.GetUsedNamedRanges(), std::vector<bool>{true});
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), u"=MyFunc(1)");
    EXPECT_EQ(file.FindOrAddAddInFunctionName(u"myfunc"), 0);

    EXPECT_EQ(file.FindOrAddAddInFunctionName(u"Other"), 1);
    EXPECT_EQ(file.GetNamedRangeCount(), 2);
    EXPECT_EQ(file.FindNamedRange(u"Other", 0), 2);
}

// References without a sheet are on the name's own sheet, and for a
// workbook name on the first sheet, whichever sheet is active.
TEST(NameTokens, ReferencesWithoutSheetTakeTheNamesSheetOrTheFirst)
{
    TXlsFile file;
    file.NewFile(3, 0);
    file.SetActiveSheetIndex(3);
    const int32_t global = file.AddNamedRange(Named(u"Corner", 0, u"$A$1"));
    const int32_t local = file.AddNamedRange(Named(u"Here", 2, u"$B$2:$C$3"));
    const int32_t sum = file.AddNamedRange(Named(u"Total", 0, u"SUM($A$1:$A$4)"));
    EXPECT_EQ(file.GetNamedRange(global).Formula, u"Sheet1!$A$1");
    EXPECT_EQ(Rectangle(file.GetNamedRange(global)), "1 1 1 1 1");
    EXPECT_EQ(file.GetNamedRange(local).Formula, u"Sheet2!$B$2:$C$3");
    EXPECT_EQ(file.GetNamedRange(sum).Formula, u"SUM(Sheet1!$A$1:$A$4)");
    // In the workbook object's reference style.
    file.SetReferenceStyle(1);
    EXPECT_EQ(file.GetNamedRange(local).Formula, u"Sheet2!R2C2:R3C3");
}

// A built-in name defined in memory, by its shown text, is stored as its
// code and drops the workbook's COUNTRY record; other names keep it.
TEST(NameTokens, BuiltInNamesDropTheCountryRecord)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__47847.xls")));
    ASSERT_TRUE(file.Workbook().Globals->Country);
    file.AddNamedRange(Named(u"Plain", 0, u"$A$1"));
    EXPECT_TRUE(file.Workbook().Globals->Country);
    const int32_t area = file.AddNamedRange(Named(u"Print_Area", 1, u"$A$1:$B$2"));
    EXPECT_FALSE(file.Workbook().Globals->Country);
    EXPECT_EQ(file.GetNamedRange(area).Name, u"Print_Area");
    EXPECT_NE(file.GetNamedRange(area).Options & 0x20u, 0u);
    EXPECT_EQ(file.FindNamedRange(u"_xlnm.print_area", 1), area);
}
