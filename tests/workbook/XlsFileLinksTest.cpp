// Hyperlinks and data validations through the workbook object: ranges
// widened over merged cells, 1-based indexes and their errors, validations
// built before they replace anything, and values checked against them
// without a calculator (a table of rule kinds and values, the cell kept or
// restored, invalid cells per validation, sheet and workbook, corpus
// workbooks against xlrd and openpyxl, rules that need calculating passing).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "TestData.h"
#include "core/ZuraVezException.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

using namespace zv;

namespace {

// Runs f and returns the error code of a core exception it throws, or -2 when f returns normally,
// so a call that wrongly succeeds shows up as -2 against the expected code. An exception of an
// unrelated type is not caught here and ends the test as a failure.
template <class F>
int ZvErrOf(F&& f)
{
    try {
        f();
    } catch (const EZuraVezCoreException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return -2;
}

// The counterpart of ZvErrOf for adapter exceptions. Each check has to pick the helper that
// matches the exception family of the call, because the two families number their codes
// separately.
template <class F>
int XlsErrOf(F&& f)
{
    try {
        f();
    } catch (const EZuraVezXlsAdapterException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return -2;
}

// Sets only the type and the text and leaves the other fields at their defaults.
// SetHyperlinkAtReplacesTheValueOnly relies on this when it checks that a plain link wipes the
// description, frame, mark and tip of the one before.
THyperLink Url(const char16_t* url)
{
    THyperLink link;
    link.LinkType = THyperLinkType::URL;
    link.Text = url;
    return link;
}

TEST(XlsFileHyperlinks, RangesAreWidenedOverMergedCells)
{
    TXlsFile file;
    file.NewFile(1);
    file.MergeCells(2, 2, 3, 3);
    // C3 alone is given, the last cell of the merged B2:C3, and the stored range grows to the
    // whole merged block. The returned position counts from 0, while the getters, setters and
    // DeleteHyperlink count from 1, so the link returned as 0 is read back as 1.
    EXPECT_EQ(file.AddHyperlink(TXlsCellRange::Create(3, 3, 3, 3), Url(u"http://a")), 0);
    EXPECT_EQ(file.GetHyperlinkCount(), 1);
    EXPECT_EQ(file.GetHyperlinkRange(1), TXlsCellRange::Create(2, 2, 3, 3));
    EXPECT_EQ(file.GetHyperlinkAt(1).Text, u"http://a");
    // From A1 to the merged B2: A1:C3.
    file.SetHyperlinkRange(1, TXlsCellRange::Create(1, 1, 2, 2));
    EXPECT_EQ(file.GetHyperlinkRange(1), TXlsCellRange::Create(1, 1, 3, 3));
    // A range clear of merged cells stays as given.
    EXPECT_EQ(file.AddHyperlink(TXlsCellRange::Create(5, 1, 6, 2), Url(u"http://b")), 1);
    EXPECT_EQ(file.GetHyperlinkRange(2), TXlsCellRange::Create(5, 1, 6, 2));

    // With false, a link is met as soon as it shares a cell with the range: A3:A5 touches A1:C3 in
    // row 3 and A5:B6 in row 5, though it holds neither completely.
    std::vector<std::u16string> met;
    file.LoopHyperLinks(TXlsCellRange::Create(3, 1, 5, 1), false,
                        [&](const THyperLink& l, const TXlsCellRange&) { met.push_back(l.Text); });
    EXPECT_EQ(met, (std::vector<std::u16string>{u"http://a", u"http://b"}));
    met.clear();
    // With true, the link has to fit in the range given: A1:D4 holds all of A1:C3 and does not
    // reach A5:B6.
    file.LoopHyperLinks(TXlsCellRange::Create(1, 1, 4, 4), true,
                        [&](const THyperLink& l, const TXlsCellRange&) { met.push_back(l.Text); });
    EXPECT_EQ(met, (std::vector<std::u16string>{u"http://a"}));

    // Deleting moves the later links down by one, so what was link 2 now answers to index 1.
    // Indexes kept from before a delete are no longer valid.
    file.DeleteHyperlink(1);
    EXPECT_EQ(file.GetHyperlinkAt(1).Text, u"http://b");
}

TEST(XlsFileHyperlinks, IndexErrors)
{
    TXlsFile file;
    file.NewFile(1);
    // A sheet with no links at all reports 6, whatever the index. Once there is one link, an index
    // outside 1 to the count reports 5, as the lines below show for 0 and 2.
    EXPECT_EQ(ZvErrOf([&] { file.GetHyperlinkAt(1); }), 6);
    file.AddHyperlink(TXlsCellRange::Create(1, 1, 1, 1), Url(u"x"));
    EXPECT_EQ(ZvErrOf([&] { file.GetHyperlinkAt(0); }), 5);
    EXPECT_EQ(ZvErrOf([&] { file.GetHyperlinkRange(2); }), 5);
    // NewFile is not called on this object, so it holds no workbook, and even asking for the count
    // throws code 2.
    TXlsFile closed;
    EXPECT_EQ(ZvErrOf([&] { closed.GetHyperlinkCount(); }), 2);
}

// Builds a whole-number rule and leaves the operator at its default, which the tests rely on being
// "between": both formulas are needed, and 9 fails against 1 to 5. The error title is set so that
// a test can see the other fields survive storage.
TDataValidationInfo Whole(std::u16string first, std::u16string second)
{
    TDataValidationInfo info;
    info.Kind = 1;
    info.FirstFormula = std::move(first);
    info.SecondFormula = std::move(second);
    info.ErrorTitle = u"Bad";
    return info;
}

// A link or rule is only kept for cells the sheet has: a range outside it,
// or an unset one, is refused as a cell would be, and nothing is added.
TEST(XlsFileLinksAndValidations, RangesOutsideTheSheetAreRefused)
{
    // Code 3 stands for a bad row and 4 for a bad column. The sheet ends at row 1048576 and column
    // 16384, so the last two ranges are one step past each limit. An unset range is reported as a
    // bad row.
    struct {
        TXlsCellRange Range;
        int Code;
    } cases[] = {
        {TXlsCellRange::CreateNull(), 3},
        {TXlsCellRange::Create(0, 1, 2, 2), 3},
        {TXlsCellRange::Create(1, 0, 2, 2), 4},
        {TXlsCellRange::Create(1, 1, 1048577, 2), 3},
        {TXlsCellRange::Create(1, 1, 2, 16385), 4},
    };
    TXlsFile file;
    file.NewFile(1);
    // One valid link is needed first, so that SetHyperlinkRange has an index 1 to work on and
    // fails because of the range, not the index.
    file.AddHyperlink(TXlsCellRange::Create(1, 1, 1, 1), Url(u"x"));
    for (const auto& c : cases) {
        EXPECT_EQ(ZvErrOf([&] { file.AddHyperlink(c.Range, Url(u"y")); }), c.Code);
        EXPECT_EQ(ZvErrOf([&] { file.SetHyperlinkRange(1, c.Range); }), c.Code);
        EXPECT_EQ(ZvErrOf([&] { file.AddDataValidation(c.Range, Whole(u"=1", u"=5")); }), c.Code);
    }
    EXPECT_EQ(file.GetHyperlinkCount(), 1);
    // The refused calls must also leave the existing link where it was, so a range has to be
    // checked before it is written.
    EXPECT_EQ(file.GetHyperlinkRange(1), TXlsCellRange::Create(1, 1, 1, 1));
    EXPECT_EQ(file.GetDataValidationCount(), 0);

    // Corners given the other way round cover the same cells, and the rule
    // is read from the top-left one.
    file.AddDataValidation(TXlsCellRange::Create(5, 4, 2, 2), Whole(u"=1", u"=5"));
    // The corners D5 and B2 are stored as B2:D5, smallest row and column first.
    EXPECT_EQ(file.GetDataValidationRanges(1), (std::vector<TXlsCellRange>{TXlsCellRange::Create(2, 2, 5, 4)}));
    // CheckDataValidation returns the 1-based index of the validation the value breaks, or -1 when
    // the value passes. Here 9 is above 5, so the answer is 1.
    EXPECT_EQ(file.CheckDataValidation(3, 3, TCellValue::FromNumber(9), false), 1);
    file.AddHyperlink(TXlsCellRange::Create(6, 6, 4, 4), Url(u"z"));
    EXPECT_EQ(file.GetHyperlinkRange(2), TXlsCellRange::Create(4, 4, 6, 6));
}

TEST(XlsFileValidations, InRecoveryModeANewRuleIsTakenAsALoaderTakesIt)
{
    TXlsFile file;
    file.RecoveryMode = 1;
    file.NewFile(1);
    // "between" without its second formula, and a name nothing defines.
    file.AddDataValidation(TXlsCellRange::Create(2, 2, 2, 2), Whole(u"=1", u""));
    file.AddDataValidation(TXlsCellRange::Create(3, 2, 3, 2), Whole(u"=NotDefined", u"=10"));
    // Both rules are kept although neither is complete. Outside recovery mode the first kind is
    // refused with code 78, as AFailingRuleLeavesTheOldOnes shows.
    ASSERT_EQ(file.GetDataValidationCount(), 2);
    EXPECT_EQ(file.GetDataValidationInfo(1).SecondFormula, u"");
    // The length limit still holds.
    EXPECT_EQ(XlsErrOf([&] {
                  // The text is 256 characters with its equals sign. The empty second formula is
                  // tolerated in this mode, so the 75 can only come from the length.
                  file.AddDataValidation(TXlsCellRange::Create(4, 2, 4, 2), Whole(u"=" + std::u16string(255, u'1'), u""));
              }),
              75);
}

TEST(XlsFileValidations, AFailingRuleLeavesTheOldOnes)
{
    TXlsFile file;
    file.NewFile(1);
    file.AddDataValidation(TXlsCellRange::Create(1, 2, 5, 2), Whole(u"=1", u"=10"));
    // Too long, then without the second formula of "between": nothing changes.
    EXPECT_EQ(XlsErrOf([&] {
                  // This rule is wrong twice, too long and without its second formula, and 75
                  // rather than 78 shows that the length is tested first. B2 lies inside B1:B5, so
                  // the old range would be cut if the new rule were not built completely before
                  // the sheet is changed.
                  file.AddDataValidation(TXlsCellRange::Create(2, 2, 2, 2), Whole(u"=" + std::u16string(255, u'1'), u""));
              }),
              75);
    EXPECT_EQ(XlsErrOf([&] { file.AddDataValidation(TXlsCellRange::Create(2, 2, 2, 2), Whole(u"=1", u"")); }), 78);
    ASSERT_EQ(file.GetDataValidationCount(), 1);
    EXPECT_EQ(file.GetDataValidationRanges(1), (std::vector<TXlsCellRange>{TXlsCellRange::Create(1, 2, 5, 2)}));

    // The same rule elsewhere joins the entry; another rule cuts it.
    file.AddDataValidation(TXlsCellRange::Create(1, 4, 1, 4), Whole(u"=1", u"=10"));
    // Rules that are equal in every field share one entry with several ranges, so adding D1 raises
    // the number of ranges and not the number of validations.
    ASSERT_EQ(file.GetDataValidationCount(), 1);
    EXPECT_EQ(file.GetDataValidationRanges(1).size(), 2u);
    TDataValidationInfo list;
    list.Kind = 3;
    list.FirstFormula = u"=$A$1:$A$5";
    // B3 sits in the middle of B1:B5. A cell has at most one validation, so the older entry loses
    // B3 and the list becomes the second entry.
    file.AddDataValidation(TXlsCellRange::Create(3, 2, 3, 2), list);
    ASSERT_EQ(file.GetDataValidationCount(), 2);
    TXlsCellRange at;
    // The range that holds the cell is written to the last argument, while the rule itself is the
    // return value.
    const TDataValidationInfo found = file.GetDataValidation(3, 2, at);
    EXPECT_EQ(found.Kind, 3);
    // Formulas go in with a leading equals sign and come back without it, so text that is read
    // cannot be compared directly with text that was set.
    EXPECT_EQ(found.FirstFormula, u"$A$1:$A$5");
    EXPECT_EQ(at, TXlsCellRange::Create(3, 2, 3, 2));
    const TDataValidationInfo whole = file.GetDataValidationInfo(1);
    EXPECT_EQ(whole.FirstFormula, u"1");
    EXPECT_EQ(whole.SecondFormula, u"10");
    EXPECT_EQ(whole.ErrorTitle, u"Bad");
    // A cell without a validation is not an error: the default rule comes back and the range is
    // reset to null, which also overwrites the B3 left in it by the call before.
    EXPECT_EQ(file.GetDataValidation(9, 9, at), TDataValidationInfo::CreateDefault());
    EXPECT_TRUE(at.IsNull());

    EXPECT_EQ(ZvErrOf([&] { file.GetDataValidationInfo(3); }), 5);
    // A1:J10 covers all the ranges of both entries. An entry left without cells is removed, so the
    // count falls to 0.
    file.ClearDataValidationRange(TXlsCellRange::Create(1, 1, 10, 10));
    EXPECT_EQ(file.GetDataValidationCount(), 0);
}

TEST(XlsFileHyperlinks, SetHyperlinkAtReplacesTheValueOnly)
{
    TXlsFile file;
    file.NewFile(1);
    file.AddHyperlink(TXlsCellRange::Create(2, 2, 3, 3), Url(u"http://a"));
    file.AddHyperlink(TXlsCellRange::Create(5, 1, 5, 1), Url(u"http://b"));
    THyperLink place;
    place.LinkType = THyperLinkType::CurrentWorkbook;
    place.Description = u"Go";
    place.TargetFrame = u"_blank";
    place.TextMark = u"Sheet1!A1";
    place.Hint = u"tip";
    // The link is replaced as a whole value, type included, while its range stays B2:C3 and the
    // second link is untouched.
    file.SetHyperlinkAt(1, place);
    EXPECT_EQ(file.GetHyperlinkAt(1), place);
    EXPECT_EQ(file.GetHyperlinkRange(1), TXlsCellRange::Create(2, 2, 3, 3));
    EXPECT_EQ(file.GetHyperlinkAt(2).Text, u"http://b");
    // A value without a screen tip drops the one the link had.
    file.SetHyperlinkAt(1, Url(u"http://c"));
    EXPECT_EQ(file.GetHyperlinkAt(1), Url(u"http://c"));

    // The errors follow the getters: 5 for an index outside the list, 6 when the sheet has no
    // links, 2 when no workbook is open.
    EXPECT_EQ(ZvErrOf([&] { file.SetHyperlinkAt(3, place); }), 5);
    EXPECT_EQ(ZvErrOf([&] { file.SetHyperlinkAt(0, place); }), 5);
    TXlsFile empty;
    empty.NewFile(1);
    EXPECT_EQ(ZvErrOf([&] { empty.SetHyperlinkAt(1, place); }), 6);
    TXlsFile closed;
    EXPECT_EQ(ZvErrOf([&] { closed.SetHyperlinkAt(1, place); }), 2);
}

TEST(XlsFileValidations, ClearDataValidationsEmptiesTheSheetOnly)
{
    TXlsFile file;
    file.NewFile(2);
    // The second sheet gets a rule first, so that the test can see at the end that clearing the
    // first sheet did not reach it.
    file.SetActiveSheetIndex(2);
    file.AddDataValidation(TXlsCellRange::Create(1, 1, 1, 1), Whole(u"=1", u"=10"));
    file.SetActiveSheetIndex(1);
    file.AddDataValidation(TXlsCellRange::Create(1, 2, 5, 2), Whole(u"=1", u"=10"));
    file.AddDataValidation(TXlsCellRange::Create(1, 4, 5, 4), Whole(u"=2", u"=10"));
    // GetSheet counts from 0 while SetActiveSheetIndex counts from 1, so this is the active sheet.
    // The reference is used again after ClearDataValidations, which therefore has to empty this
    // list in place; replacing the object would leave the reference dangling.
    const TDataValidationList& list = *file.Workbook().Sheets->GetSheet(0)->DataValidations;
    ASSERT_TRUE(list.HasDval());
    file.ClearDataValidations();
    EXPECT_EQ(file.GetDataValidationCount(), 0);
    // HasDval must turn false along with the rules, so that an emptied sheet looks like one that
    // never had validations.
    EXPECT_FALSE(list.HasDval());
    TXlsCellRange at;
    EXPECT_EQ(file.GetDataValidation(2, 2, at), TDataValidationInfo::CreateDefault());
    EXPECT_EQ(ZvErrOf([&] { file.GetDataValidationInfo(1); }), 6);
    file.SetActiveSheetIndex(2);
    EXPECT_EQ(file.GetDataValidationCount(), 1);
    // Clearing an empty list does nothing; a rule can be added again.
    file.SetActiveSheetIndex(1);
    file.ClearDataValidations();
    file.AddDataValidation(TXlsCellRange::Create(1, 1, 1, 1), Whole(u"=1", u"=10"));
    EXPECT_EQ(file.GetDataValidationCount(), 1);
    TXlsFile closed;
    EXPECT_EQ(ZvErrOf([&] { closed.ClearDataValidations(); }), 2);
}

// Builds a rule from the parts the value checks depend on and fixes all the others. The second
// formula stays empty for operators with a single bound, and explicitList is set when the items
// are written in the formula itself.
TDataValidationInfo Rule(int32_t kind, int32_t op, std::u16string first, std::u16string second, bool allowBlank,
                         bool explicitList = false)
{
    return TDataValidationInfo::Create(kind, op, std::move(first), std::move(second), allowBlank, false, explicitList,
                                       false, u"", u"", false, u"", u"", 0);
}

TCellValue Num(double v) { return TCellValue::FromNumber(v); }
TCellValue Text(const char16_t* t) { return TCellValue::FromString(t); }
// A default-constructed value is the empty one, which the checks treat as a blank cell.
TCellValue Blank() { return TCellValue(); }

// Turns addresses into text such as Sheet1!B4, keeping their order. The cell part is made from the
// row and column alone and the sheet name is put before it without quotes, the same form that
// ExpectedInvalid builds, so the two can be compared as plain strings.
std::vector<std::u16string> Refs(const std::vector<TCellAddress>& cells)
{
    std::vector<std::u16string> refs;
    for (const TCellAddress& c : cells)
        refs.push_back(c.Sheet() + u"!" + TCellAddress::Create(c.Row(), c.Col()).GetCellRef());
    return refs;
}

// One row of the table: What labels a failure in the trace, and Fails says whether the check
// should return 1, the only rule's index, or -1.
struct TCheckCase {
    const char* What;
    TDataValidationInfo Info;
    TCellValue Value;
    bool Fails;
};

// Kinds: 1 whole, 2 decimal, 3 list, 4 date, 5 time, 6 text length, 7 custom;
// operators: 0 between, 1 not between, 2 equal .. 7 less or equal.
TEST(ValidationChecks, RuleKindsAgainstValues)
{
    const TDataValidationInfo whole = Rule(1, 0, u"=1", u"=10", false);
    const TDataValidationInfo wholeBlank = Rule(1, 0, u"=1", u"=10", true);
    // A list written in the rule is compared exactly: "b" is found and "B" is not. Its items are
    // text, yet the number 2 matches the item 2 in "1,2".
    const TDataValidationInfo list = Rule(3, 0, u"=\"a,b,c\"", u"", false, true);
    const TDataValidationInfo listBlank = Rule(3, 0, u"=\"a,b,c\"", u"", true, true);
    // A list read from cells ignores case instead: F1 holds "x" and "X" passes. The cells are
    // filled in the loop below.
    const TDataValidationInfo range = Rule(3, 0, u"=$F$1:$F$3", u"", false);
    // Several formulas read cells set in the loop: G1 true, G2 false, G3 empty, G4 7 and Other!A1
    // 50. When blanks are allowed, an empty cell behind a bound lets any value through, so 100
    // passes "less than $G$3". Dates and times are compared as numbers, so 44000 lies within 43831
    // to 44196 while a date given as text fails. Text length also applies to numbers: 1234 has
    // four characters and breaks a limit of 3.
    const TCheckCase cases[] = {
        {"whole inside", whole, Num(5), false},
        {"whole at the top", whole, Num(10), false},
        {"whole with a fraction", whole, Num(3.5), true},
        {"whole above", whole, Num(11), true},
        {"whole given text", whole, Text(u"5"), true},
        {"whole given an error", whole, TCellValue::FromError(TZvFormulaErrorValue::ErrNA), true},
        {"whole given a boolean", whole, TCellValue::FromBoolean(true), true},
        {"whole blank", whole, Blank(), true},
        {"whole blank ignored", wholeBlank, Blank(), false},
        {"not between inside", Rule(1, 1, u"=1", u"=10", false), Num(5), true},
        {"not between outside", Rule(1, 1, u"=1", u"=10", false), Num(0), false},
        {"decimal greater", Rule(2, 4, u"=2.5", u"", false), Num(2.6), false},
        {"decimal not greater", Rule(2, 4, u"=2.5", u"", false), Num(2.5), true},
        {"decimal negative bound", Rule(2, 7, u"=-1", u"", false), Num(-1), false},
        {"decimal above a negative bound", Rule(2, 7, u"=-1", u"", false), Num(0), true},
        {"equal", Rule(2, 2, u"=4", u"", false), Num(4), false},
        {"not equal", Rule(2, 3, u"=4", u"", false), Num(4), true},
        {"less", Rule(2, 5, u"=4", u"", false), Num(3.9), false},
        {"greater or equal", Rule(2, 6, u"=4", u"", false), Num(3.9), true},
        {"list item", list, Text(u"b"), false},
        {"list is case-sensitive", list, Text(u"B"), true},
        {"list missing item", list, Text(u"d"), true},
        {"list blank", list, Blank(), true},
        {"list blank ignored", listBlank, Blank(), false},
        {"list of numbers", Rule(3, 0, u"=\"1,2\"", u"", false, true), Num(2), false},
        {"range list ignores case", range, Text(u"X"), false},
        {"range list number", range, Num(2), false},
        {"range list missing", range, Num(3), true},
        {"date inside", Rule(4, 0, u"=43831", u"=44196", false), TCellValue::FromDateTime(44000), false},
        {"date outside", Rule(4, 0, u"=43831", u"=44196", false), Num(45000), true},
        {"date given text", Rule(4, 0, u"=43831", u"=44196", false), Text(u"2020-06-01"), true},
        {"time before noon", Rule(5, 5, u"=0.5", u"", false), Num(0.25), false},
        {"time after noon", Rule(5, 5, u"=0.5", u"", false), Num(0.75), true},
        {"text length", Rule(6, 7, u"=3", u"", false), Text(u"abc"), false},
        {"text too long", Rule(6, 7, u"=3", u"", false), Text(u"abcd"), true},
        {"a number's text length", Rule(6, 7, u"=3", u"", false), Num(1234), true},
        {"blank text length", Rule(6, 4, u"=0", u"", false), Blank(), true},
        {"custom true cell", Rule(7, 0, u"=$G$1", u"", false), Num(1), false},
        {"custom false cell", Rule(7, 0, u"=$G$2", u"", false), Num(1), true},
        {"custom empty cell", Rule(7, 0, u"=$G$3", u"", true), Num(1), false},
        {"bound from a cell", Rule(1, 6, u"=$G$4", u"", false), Num(7), false},
        {"bound from a cell, below", Rule(1, 6, u"=$G$4", u"", false), Num(6), true},
        {"bound from another sheet", Rule(1, 5, u"=Other!$A$1", u"", false), Num(100), true},
        {"bound from an empty cell", Rule(1, 5, u"=$G$3", u"", true), Num(100), false},
        {"a calculated bound passes", Rule(1, 0, u"=MIN(1,2)", u"=10", false), Num(50), false},
        {"an operation passes", Rule(7, 0, u"=B2>5", u"", false), Num(1), false},
    };
    for (const TCheckCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case gets a new workbook, so the rule under test is always validation 1 and no
        // earlier rule or value can affect the result.
        TXlsFile file;
        file.NewFile(2);
        file.SetActiveSheetIndex(2);
        file.SetActiveSheetName(u"Other");
        // The bound on the other sheet: 100 is not less than 50, so that case fails, which shows
        // that the formula reads Other and not A1 of the active sheet.
        file.SetCellValue(1, 1, Num(50), -1);
        file.SetActiveSheetIndex(1);
        file.SetCellValue(1, 6, Text(u"x"), -1);
        file.SetCellValue(2, 6, Num(2), -1);
        file.SetCellValue(3, 6, Text(u"y"), -1);
        file.SetCellValue(1, 7, TCellValue::FromBoolean(true), -1);
        file.SetCellValue(2, 7, TCellValue::FromBoolean(false), -1);
        // Row 3 of column G is skipped on purpose, because two cases need $G$3 to be empty.
        file.SetCellValue(4, 7, Num(7), -1);
        file.AddDataValidation(TXlsCellRange::Create(2, 2, 9, 2), c.Info);
        EXPECT_EQ(file.CheckDataValidation(2, 2, c.Value, false), c.Fails ? 1 : -1);
        // With false as the last argument the cell must be as it was, here empty, whether the
        // value passed or failed.
        EXPECT_TRUE(file.GetCellValue(2, 2).IsEmpty());
    }
}

TEST(ValidationChecks, TheCellKeepsAPassingValueOnlyWhenAsked)
{
    TXlsFile file;
    file.NewFile(1);
    file.SetCellValue(3, 2, Num(4), -1);
    // This rule on column A takes index 1, so the failing check below has to return 2, the index
    // of the rule that covers column B.
    file.AddDataValidation(TXlsCellRange::Create(1, 1, 9, 1), Rule(6, 7, u"=3", u"", true));
    file.AddDataValidation(TXlsCellRange::Create(1, 2, 9, 2), Rule(1, 0, u"=1", u"=10", true));
    EXPECT_EQ(file.CheckDataValidation(3, 2, Num(7), false), -1);
    EXPECT_EQ(file.GetCellValue(3, 2).AsNumber(), 4);
    // Asking to keep the value has no effect when it fails: 70 is above 10, so the old 4 is put
    // back.
    EXPECT_EQ(file.CheckDataValidation(3, 2, Num(70), true), 2);
    EXPECT_EQ(file.GetCellValue(3, 2).AsNumber(), 4);
    // Only a value that passes together with true stays in the cell, and 4 becomes 7.
    EXPECT_EQ(file.CheckDataValidation(3, 2, Num(7), true), -1);
    EXPECT_EQ(file.GetCellValue(3, 2).AsNumber(), 7);
    // A cell no validation covers passes anything.
    EXPECT_EQ(file.CheckDataValidation(3, 3, Text(u"anything"), true), -1);
    EXPECT_EQ(file.GetCellValue(3, 3).ToStringValue(), u"anything");
    // The address is checked before any rule is looked up, and row 0 gives the same code 3 as a
    // bad range.
    EXPECT_EQ(ZvErrOf([&] { file.CheckDataValidation(0, 1, Num(1), false); }), 3);
}

TEST(ValidationChecks, RelativeReferencesReadFromEachCell)
{
    // B2:B5 must not exceed the value beside it in column C.
    TXlsFile file;
    file.NewFile(1);
    // Column B gets 20, 30, 40 and 50, and column C gets 100 except for 5 in row 4.
    for (int32_t row = 2; row <= 5; ++row) {
        file.SetCellValue(row, 2, Num(row * 10), -1);
        file.SetCellValue(row, 3, Num(row == 4 ? 5 : 100), -1);
    }
    // C2 is written as seen from B2, the first cell of the range, and shifts with each cell
    // checked. B4 is therefore compared with C4, and 40 is more than 5; reading C2 for all the
    // rows would find no invalid cell.
    file.AddDataValidation(TXlsCellRange::Create(2, 2, 5, 2), Rule(2, 7, u"=C2", u"", true));
    EXPECT_EQ(Refs(file.FindInvalidCells(1, 0)), std::vector<std::u16string>{u"Sheet1!B4"});
    // The shift also applies to a value being tried: B5 is held against C5, and 101 is above 100.
    EXPECT_EQ(file.CheckDataValidation(5, 2, Num(101), false), 1);
}

TEST(ValidationChecks, InvalidCellsOfValidationsSheetsAndWorkbook)
{
    TXlsFile file;
    file.NewFile(2);
    file.SetActiveSheetIndex(2);
    file.SetCellValue(1, 1, Num(0), -1);
    file.AddDataValidation(TXlsCellRange::Create(1, 1, 1, 1), Rule(1, 0, u"=1", u"=10", true));
    file.SetActiveSheetIndex(1);
    // For B2 to B5 under a rule of 1 to 10: 5 and 7 pass, 12 is too large, and 3.5 is not whole.
    const double values[] = {5, 12, 3.5, 7};
    for (int32_t i = 0; i < 4; ++i)
        file.SetCellValue(2 + i, 2, Num(values[i]), -1);
    file.SetCellValue(3, 3, Text(u"zz"), -1);
    // Row 8 is stored: B6 to B8 are blank cells inside the used area, B9
    // lies past it and fails all the same.
    file.SetCellValue(8, 5, Num(1), -1);
    // Blanks are not allowed here, so empty cells of B2:B9 count as invalid, unlike those of the
    // list on column C below.
    file.AddDataValidation(TXlsCellRange::Create(2, 2, 9, 2), Rule(1, 0, u"=1", u"=10", false));
    file.AddDataValidation(TXlsCellRange::Create(1, 3, 5, 3), Rule(3, 0, u"=\"a,b\"", u"", true, true));

    EXPECT_EQ(Refs(file.FindInvalidCells(1, 0)),
              (std::vector<std::u16string>{u"Sheet1!B3", u"Sheet1!B4", u"Sheet1!B6", u"Sheet1!B7", u"Sheet1!B8",
                                           u"Sheet1!B9"}));
    // The second argument limits how many cells are returned, and 0 means no limit. The cells come
    // in row order, so a limit of 2 keeps the first two.
    EXPECT_EQ(Refs(file.FindInvalidCells(1, 2)), (std::vector<std::u16string>{u"Sheet1!B3", u"Sheet1!B4"}));
    EXPECT_EQ(Refs(file.FindInvalidCells(2, 0)), std::vector<std::u16string>{u"Sheet1!C3"});
    // Six cells from the first validation and C3 from the second.
    EXPECT_EQ(file.FindInvalidCellsInSheet(1, 0).size(), 7u);
    // The sheet is chosen by its 1-based index, and the active sheet stays the first one. A1 there
    // holds 0, below the minimum of 1.
    EXPECT_EQ(Refs(file.FindInvalidCellsInSheet(2, 0)), std::vector<std::u16string>{u"Sheet2!A1"});
    // Sheets are visited in order, so the single cell of the second sheet closes the list: 7 and 1
    // make 8.
    EXPECT_EQ(Refs(file.FindInvalidCellsInWorkbook(0)).back(), u"Sheet2!A1");
    EXPECT_EQ(file.FindInvalidCellsInWorkbook(0).size(), 8u);
    EXPECT_EQ(Refs(file.FindInvalidCellsInWorkbook(1)), std::vector<std::u16string>{u"Sheet1!B3"});
    // The limit holds for the whole sheet, not for each validation, so 5 of the 7 cells come back.
    EXPECT_EQ(file.FindInvalidCellsInSheet(1, 5).size(), 5u);

    EXPECT_EQ(ZvErrOf([&] { file.FindInvalidCells(3, 0); }), 5);
    // A bad sheet index is reported by the adapter exception with code 34, while a bad validation
    // index above is a core exception.
    EXPECT_EQ(XlsErrOf([&] { file.FindInvalidCellsInSheet(3, 0); }), 34);
    file.ClearDataValidations();
    // Naming a validation on a sheet that has none is an error, but searching such a sheet as a
    // whole simply finds nothing.
    EXPECT_EQ(ZvErrOf([&] { file.FindInvalidCells(1, 0); }), 6);
    EXPECT_TRUE(file.FindInvalidCellsInSheet(1, 0).empty());
    TXlsFile closed;
    EXPECT_EQ(ZvErrOf([&] { closed.FindInvalidCellsInWorkbook(0); }), 2);
}

// Blank cells fail or pass whatever else the sheet stores: past the stored
// area they are listed in row order up to the limit.
TEST(ValidationChecks, BlanksPastTheStoredCellsAreVisitedToo)
{
    // The second pass stores C9, below and to the right of A1:A5, which puts the blank cells
    // inside the used area. The result has to be the same in both passes.
    for (const bool storedElsewhere : {false, true}) {
        SCOPED_TRACE(storedElsewhere);
        TXlsFile file;
        file.NewFile(1);
        file.SetCellValue(1, 1, Num(20), -1);
        if (storedElsewhere)
            file.SetCellValue(9, 3, Num(1), -1);
        file.AddDataValidation(TXlsCellRange::Create(1, 1, 5, 1), Rule(1, 0, u"=1", u"=10", false));
        EXPECT_EQ(Refs(file.FindInvalidCells(1, 0)),
                  (std::vector<std::u16string>{u"Sheet1!A1", u"Sheet1!A2", u"Sheet1!A3", u"Sheet1!A4", u"Sheet1!A5"}));
        EXPECT_EQ(Refs(file.FindInvalidCells(1, 2)), (std::vector<std::u16string>{u"Sheet1!A1", u"Sheet1!A2"}));
    }
    // Blanks allowed: nothing past the stored cells is listed.
    TXlsFile allowed;
    allowed.NewFile(1);
    allowed.SetCellValue(1, 1, Num(20), -1);
    allowed.AddDataValidation(TXlsCellRange::Create(1, 1, 5, 1), Rule(1, 0, u"=1", u"=10", true));
    // A1 still fails because 20 is above 10; only the blank A2 to A5 drop out.
    EXPECT_EQ(Refs(allowed.FindInvalidCells(1, 0)), std::vector<std::u16string>{u"Sheet1!A1"});
}

TEST(ValidationChecks, ListsFromNames)
{
    TXlsFile file;
    file.NewFile(2);
    file.SetActiveSheetIndex(2);
    file.SetCellValue(1, 1, Text(u"red"), -1);
    file.SetCellValue(2, 1, Text(u"blue"), -1);
    file.SetActiveSheetIndex(1);
    // The 0 after the name makes it global to the workbook, so a rule on the first sheet can use
    // it unqualified for cells of the second.
    file.AddNamedRange({u"Colours", 0, 0, u"", u"Sheet2!$A$1:$A$2"});
    file.AddDataValidation(TXlsCellRange::Create(1, 1, 5, 1), Rule(3, 0, u"=Colours", u"", true));
    // A name that refers to cells behaves like a range list, so "Blue" matches "blue".
    EXPECT_EQ(file.CheckDataValidation(1, 1, Text(u"Blue"), false), -1);
    EXPECT_EQ(file.CheckDataValidation(1, 1, Text(u"green"), false), 1);
    // The name gone, nothing is in the list.
    file.DeleteNamedRange(1);
    // A list that cannot be resolved rejects the value, unlike a formula that needs calculating,
    // which lets it pass. "red" was an item until the name was deleted.
    EXPECT_EQ(file.CheckDataValidation(1, 1, Text(u"red"), false), 1);
}

// A list named by another sheet's local name, written with that sheet.
TEST(ValidationChecks, ListsFromLocalNamesOfOtherSheets)
{
    TXlsFile file;
    file.NewFile(2);
    file.SetActiveSheetIndex(2);
    file.SetCellValue(1, 1, Text(u"red"), -1);
    file.SetCellValue(2, 1, Text(u"blue"), -1);
    // The 2 ties the name to the second sheet. A rule on that sheet can use it bare, but the first
    // sheet has to write Sheet2!LocalList.
    file.AddNamedRange({u"LocalList", 2, 0, u"", u"Sheet2!$A$1:$A$2"});
    file.AddDataValidation(TXlsCellRange::Create(1, 2, 5, 2), Rule(3, 0, u"=LocalList", u"", true));
    file.SetActiveSheetIndex(1);
    // The first sheet has its own values in the same cells as the list. If the name were resolved
    // against the active sheet, "green" would be accepted below.
    file.SetCellValue(1, 1, Text(u"green"), -1);
    file.SetCellValue(2, 1, Text(u"Red"), -1);
    file.AddDataValidation(TXlsCellRange::Create(1, 1, 5, 1), Rule(3, 0, u"=Sheet2!LocalList", u"", true));
    EXPECT_EQ(file.CheckDataValidation(3, 1, Text(u"Blue"), false), -1);
    EXPECT_EQ(file.CheckDataValidation(3, 1, Text(u"green"), false), 1);
    // "Red" in A2 matches "red" without regard to case, and the blank A3 to A5 are allowed, which
    // leaves only "green" in A1.
    EXPECT_EQ(Refs(file.FindInvalidCells(1, 0)), std::vector<std::u16string>{u"Sheet1!A1"});
    file.SetActiveSheetIndex(2);
    EXPECT_EQ(file.CheckDataValidation(3, 2, Text(u"green"), false), 1);
}

// The stored cells that break their validation, by workbook, from
// validation/invalid.tsv (made by expected_invalid.py with xlrd and openpyxl).
std::map<std::string, std::set<std::string>> ExpectedInvalid()
{
    std::map<std::string, std::set<std::string>> expected;
    // A file that cannot be opened yields no lines and thus an empty map, which the caller asserts
    // against before comparing anything.
    std::ifstream in(zvtest::TestData("validation/invalid.tsv"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string book, sheet, cell;
        // The fields are split at tabs, so sheet names may contain spaces. The first field is the
        // key and has to match the relative path used in the tests, such as biff8/poi__47847.xls.
        std::getline(fields, book, '\t');
        std::getline(fields, sheet, '\t');
        std::getline(fields, cell, '\t');
        expected[book].insert(sheet + "!" + cell);
    }
    return expected;
}

TEST(ValidationChecks, CorpusWorkbooksAgreeWithTheIndependentReaders)
{
    const std::map<std::string, std::set<std::string>> expected = ExpectedInvalid();
    ASSERT_FALSE(expected.empty());
    for (const char* book : {"biff8/poi__47847.xls", "biff8/poi__44593.xls", "biff8/poi__StringContinueRecords.xls",
                             "xlsx/phpss__double_attr_drawing.xlsx", "xlsx/poi__ConditionalFormattingSamples.xlsx",
                             "xlsx/edr__Test_LotsOfSheets.xlsx"}) {
        SCOPED_TRACE(book);
        TXlsFile file;
        file.Open(Utf8ToUtf16(zvtest::TestData(book)));
        // Sets are compared, so the order in which the cells are found does not matter here.
        std::set<std::string> found;
        for (const std::u16string& ref : Refs(file.FindInvalidCellsInWorkbook(0)))
            found.insert(Utf16ToUtf8(ref));
        const auto it = expected.find(book);
        // A workbook without an entry in the table is expected to have no invalid cells at all, so
        // false alarms are caught as well.
        EXPECT_EQ(found, it == expected.end() ? std::set<std::string>{} : it->second);
        if (it != expected.end()) {
            // Books with an entry are also searched with a limit, which needs each of them to have
            // at least five invalid cells.
            EXPECT_EQ(file.FindInvalidCellsInWorkbook(5).size(), 5u);
        }
    }
}

TEST(ValidationChecks, CorpusRulesJudgeNewValues)
{
    struct TCase {
        const char* Book;
        const char16_t* Sheet;
        const char* Cell;
        TCellValue Value;
        bool Fails;
    };
    const TCase cases[] = {
        // Literal lists; "$200" reads as the number typed.
        {"xlsx/poi__ConditionalFormattingSamples.xlsx", u"Products2", "G2", Text(u"Dairy"), false},
        {"xlsx/poi__ConditionalFormattingSamples.xlsx", u"Products2", "G2", Text(u"Rice"), true},
        {"xlsx/poi__ConditionalFormattingSamples.xlsx", u"Products2", "G5", Num(300), false},
        {"xlsx/poi__ConditionalFormattingSamples.xlsx", u"Products2", "G5", Num(250), true},
        {"xlsx/poi__ConditionalFormattingSamples.xlsx", u"Home", "B9", Num(0), false},
        {"xlsx/poi__ConditionalFormattingSamples.xlsx", u"Home", "B9", Num(1), true},
        // A list from a range of the sheet, compared ignoring case.
        {"xlsx/edr__Test_LotsOfSheets.xlsx", u"$E M-(1)", "B25", Text(u"wp.3"), false},
        {"xlsx/edr__Test_LotsOfSheets.xlsx", u"$E M-(1)", "B25", Text(u"WP.99"), true},
        // Lists from names of another sheet, and a literal one of the file.
        {"biff8/poi__47847.xls", u"Input_File", "N229", Text(u"AXATFMFIbuy"), false},
        {"biff8/poi__47847.xls", u"Input_File", "R2", Text(u"Blank"), false},
        {"biff8/poi__47847.xls", u"Input_File", "R2", Text(u"blank"), true},
        // A date from TODAY() needs the calculator: anything passes.
        {"biff8/poi__StringContinueRecords.xls", u"", "B3", Text(u"no date"), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Book) + " " + c.Cell);
        TXlsFile file;
        file.Open(Utf8ToUtf16(zvtest::TestData(c.Book)));
        // An empty sheet name in the table selects the first sheet by index, for a workbook where
        // the name does not matter.
        if (*c.Sheet)
            file.SetActiveSheetByName(c.Sheet);
        else
            file.SetActiveSheetIndex(1);
        const TCellAddress at = TCellAddress::CreateFromText(Utf8ToUtf16(c.Cell));
        const int32_t index = file.CheckDataValidation(at.Row(), at.Col(), c.Value, false);
        // Only the sign of the result is compared, because the index depends on how many
        // validations the workbook holds: a positive index means the value was refused, -1 that it
        // passed.
        EXPECT_EQ(index > 0, c.Fails);
    }
}

} // namespace
