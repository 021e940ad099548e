// Conditional formats added and replaced at the workbook object: the public
// rule description becomes the stored rules and differential formats, and
// reads back equal; the checks run before anything changes.
#include <gtest/gtest.h>

#include "core/ZuraVezException.h"
#include "model/ConditionalFormat.h"
#include "model/DXFRecord.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

// Returns a shared object because the data bar's Minimum and Maximum are assigned from it; the
// scale and icon lists are handed unique_ptr objects, so they build theirs inline.
std::shared_ptr<TConditionalFormatValueObject> Value(int32_t type, std::u16string text = u"")
{
    return std::make_shared<TConditionalFormatValueObject>(true, type, std::move(text));
}

// One rule of every class with fields of its own, formats set where a rule
// has one.
TConditionalFormat EveryKind()
{
    // This rule has to stay first and the icon set fifth: the read-back test casts Rules[0] and
    // Rules[4] to those classes by reference, and a different class there would make dynamic_cast
    // throw std::bad_cast. The priorities run from 1 to 11 in list order.
    auto cellIs = std::make_shared<TConditionalCellIsRule>(1, u"1", u"$B$1", 1, true);
    TConditionalFormatDefStandard& def = *cellIs->Def;
    // These flags say which members the format sets, apart from the values themselves. BorderLeft
    // is left alone here, and the test checks that it reads back false.
    def.FontColor = def.FontStyle = def.FontSize = def.FontUnderline = true;
    def.Color = TExcelColor::FromArgb(0xFF0000);
    def.Style = TFontStyleSet().Include(TFontStyle::Bold);
    def.Size20 = 240;
    def.Underline = TUnderlineKind::Double;
    def.HasNumberFormat = true;
    def.NumberFormat = u"0.00%";
    def.FillPattern = def.FillBackground = true;
    def.Fill.Pattern = TZvFillPattern::PatternSolid;
    def.Fill.BgColor = TExcelColor::FromArgb(0x00FF00);
    def.BorderTop = true;
    def.Top.Style = 1;  // thin
    def.Top.Color = TExcelColor::FromArgb(0x0000FF);

    auto expression = std::make_shared<TConditionalExpressionRule>(u"MOD(ROW(),2)=0", 2, false);
    expression->Def->FontStrikeOut = true;
    expression->Def->Style = TFontStyleSet().Include(TFontStyle::StrikeOut);

    auto scale = std::make_shared<TConditionalColorScaleRule>(3, false);
    // Values and Colors are matched by position, so three of one need three of the other: the
    // minimum takes the first colour, the 50th percentile the second, the maximum the third.
    scale->Def->List->Values->Add(std::make_unique<TConditionalFormatValueObject>(true, CfvoMin, u""));
    scale->Def->List->Values->Add(std::make_unique<TConditionalFormatValueObject>(true, CfvoPercentile, u"50"));
    scale->Def->List->Values->Add(std::make_unique<TConditionalFormatValueObject>(true, CfvoMax, u""));
    for (uint32_t rgb : {0xF8696Bu, 0xFFEB84u, 0x63BE7Bu})
        scale->Def->List->Colors->Add(TExcelColor::FromArgb(rgb));

    auto bar = std::make_shared<TConditionalDataBarRule>(4, false);
    // One bound is a plain number and the other a formula, so both kinds of threshold text pass
    // through storing and reading.
    bar->Def->Minimum = Value(CfvoNum, u"0");
    bar->Def->Maximum = Value(CfvoFormula, u"$C$1*2");
    bar->Def->MaximumLength = 80;
    bar->Def->ShowValue = false;
    bar->Def->Colors->FillColor = TExcelColor::FromArgb(0x638EC6);

    auto icons = std::make_shared<TConditionalIconSetRule>(5, false);
    icons->Def->IconSet = 1;  // 3Arrows
    // Three icons need just two thresholds, since the lowest icon takes whatever falls below the
    // first. The two differ in their first argument, true and false, so both settings of it are
    // stored and read back.
    icons->Def->Thresholds->Add(std::make_unique<TConditionalFormatValueObject>(true, CfvoPercent, u"33"));
    icons->Def->Thresholds->Add(std::make_unique<TConditionalFormatValueObject>(false, CfvoPercent, u"67"));
    icons->Def->Reverse = true;

    std::vector<IConditionalFormatRule> rules = {
        cellIs,
        expression,
        scale,
        bar,
        icons,
        std::make_shared<TConditionalTopNRule>(true, true, 10, 6, false),
        std::make_shared<TConditionalDuplicateValuesRule>(7, false),
        std::make_shared<TConditionalBeginsWithTextRule>(u"ab", 8, false),
        std::make_shared<TConditionalTimePeriodRule>(3, 9, false),
        std::make_shared<TConditionalAboveAverageRule>(true, true, 2, 10, false),
        std::make_shared<TConditionalNotContainsErrorsRule>(11, false),
    };
    // The ranges are A1:B10 and the single cell E4 (top, left, bottom, right). Their order counts,
    // as ExpectSame compares them by position.
    return TConditionalFormat::Create({TXlsCellRange::Create(1, 1, 10, 2), TXlsCellRange::Create(4, 5, 4, 5)},
                                      std::move(rules), false);
}

// The counts are asserted rather than expected because the loops index both lists by the size of
// the wanted one. Ranges are compared corner by corner, rules through their own Equals, and the
// rule's position and type are printed on a mismatch.
void ExpectSame(const TConditionalFormat& got, const TConditionalFormat& want)
{
    ASSERT_EQ(got.Ranges.size(), want.Ranges.size());
    for (size_t i = 0; i < want.Ranges.size(); ++i) {
        EXPECT_EQ(got.Ranges[i].Top, want.Ranges[i].Top);
        EXPECT_EQ(got.Ranges[i].Left, want.Ranges[i].Left);
        EXPECT_EQ(got.Ranges[i].Bottom, want.Ranges[i].Bottom);
        EXPECT_EQ(got.Ranges[i].Right, want.Ranges[i].Right);
    }
    ASSERT_EQ(got.Rules.size(), want.Rules.size());
    for (size_t i = 0; i < want.Rules.size(); ++i)
        EXPECT_TRUE(got.Rules[i]->Equals(*want.Rules[i])) << "rule " << i << ", kind " << want.Rules[i]->GetRuleType();
}

// Adding returns a position counted from 0, while Get and Set count from 1: the first add gives 0
// and is read as format 1, the second gives 1 and is read as format 2.
TEST(ConditionalFormatEdit, RulesOfEveryKindReadBackAsAdded)
{
    TXlsFile file;
    file.NewFile(1);
    const TConditionalFormat format = EveryKind();
    EXPECT_EQ(file.AddConditionalFormat(format), 0);
    ASSERT_EQ(file.GetConditionalFormatCount(), 1);
    const TConditionalFormat read = file.GetConditionalFormat(1);
    ExpectSame(read, format);
    // The formats are the ones given, member by member.
    const auto& cellIs = dynamic_cast<const TConditionalCellIsRule&>(*read.Rules[0]);
    // ExpectSame rests on Equals, so a member that Equals overlooked would go unnoticed there;
    // these lines look at the values directly.
    EXPECT_EQ(cellIs.Def->NumberFormat, u"0.00%");
    EXPECT_EQ(cellIs.Def->Size20, 240);
    EXPECT_TRUE(cellIs.Def->Style.Has(TFontStyle::Bold));
    EXPECT_FALSE(cellIs.Def->BorderLeft);
    EXPECT_EQ(cellIs.Def->Top.Color, TExcelColor::FromArgb(0x0000FF));
    EXPECT_TRUE(cellIs.GetStopIfTrue());
    const auto& icons = dynamic_cast<const TConditionalIconSetRule&>(*read.Rules[4]);
    EXPECT_EQ(icons.Def->Thresholds->Count(), 2);
    EXPECT_EQ(icons.Validate(), 0);

    // An equal format adds no second differential format.
    const int32_t dxfs = static_cast<int32_t>(file.Workbook().Globals->DXFs.Count());
    EXPECT_EQ(file.AddConditionalFormat(format), 1);
    EXPECT_EQ(static_cast<int32_t>(file.Workbook().Globals->DXFs.Count()), dxfs);

    // The replacement is much smaller, one range and one rule, so ranges or rules left over from
    // the eleven-rule format would show up in the comparison. Format 2 is read afterwards to show
    // that replacing format 1 leaves its neighbour as it was.
    TConditionalFormat other = TConditionalFormat::Create(
        {TXlsCellRange::Create(2, 2, 3, 3)}, {std::make_shared<TConditionalContainsBlanksRule>(1, false)}, false);
    file.SetConditionalFormat(1, other);
    ExpectSame(file.GetConditionalFormat(1), other);
    ExpectSame(file.GetConditionalFormat(2), format);
}

TEST(ConditionalFormatEdit, ChecksComeBeforeAnyChange)
{
    TXlsFile file;
    file.NewFile(1);
    // Runs a call and returns its error code with the message, or -1 and an empty text when
    // nothing is thrown. Adapter codes get 1000 added to keep them apart from core codes: the 1033
    // expected below is adapter error 33, not a core error. Exceptions of other types pass through
    // and fail the test.
    auto raised = [](auto f) {
        try {
            f();
        } catch (const EZuraVezCoreException& e) {
            return std::make_pair(static_cast<int>(e.ErrorCode()), e.Message());
        } catch (const EZuraVezXlsAdapterException& e) {
            return std::make_pair(1000 + static_cast<int>(e.ErrorCode()), e.Message());
        }
        return std::make_pair(-1, std::u16string());
    };
    const auto rule = std::make_shared<TConditionalUniqueValuesRule>(1, false);
    // The valid range comes before the null one, so code that stored ranges while checking them
    // would have begun a format by the time it failed. The count of 0 at the end rules that out.
    TConditionalFormat unset = TConditionalFormat::Create({TXlsCellRange::Create(1, 1, 1, 1), TXlsCellRange::CreateNull()},
                                                          {rule}, false);
    const auto nil = raised([&] { file.AddConditionalFormat(unset); });
    EXPECT_EQ(nil.first, 28);
    EXPECT_EQ(nil.second, u"Invalid range: \"nil\". A valid range is for example A1:A2");
    // Row 0 lies below the first row, which is 1, and is reported with code 3; a column out of
    // range has its own code, 4, tested next with column 20000, past the 16384 of an Open XML
    // sheet.
    EXPECT_EQ(raised([&] { file.AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(0, 1, 1, 1)}, {rule}, false)); }).first, 3);
    EXPECT_EQ(raised([&] { file.AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(1, 1, 1, 20000)}, {rule}, false)); }).first, 4);
    EXPECT_EQ(raised([&] { file.AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(1, 1, 1, 1)}, {nullptr}, false)); }).first, 1033);
    // Four additions were refused up to here, and none of them may have left a format behind.
    EXPECT_EQ(file.GetConditionalFormatCount(), 0);
    // Setting replaces an existing format and does not append one, so on a sheet without formats
    // even index 1 is out of range.
    EXPECT_EQ(raised([&] { file.SetConditionalFormat(1, TConditionalFormat()); }).first, 6);
}

} // namespace
} // namespace zv
