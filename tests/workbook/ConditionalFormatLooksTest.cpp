// The look conditional formats give cells, for the cases the corpus
// workbooks do not hold: negative bars, bars right to left, reversed and
// custom icons, thresholds that need a formula, time periods around a fixed
// date, deviations from the average and rules that stop the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/ZvFormat.h"
#include "model/ConditionalFormat.h"
#include "core/DateSerial.h"
#include "platform/DateTime.h"
#include "workbook/ConditionalFormatLooks.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

// Returning unique_ptr lets one helper serve both uses: the lists take it as it is, and the shared
// Minimum and Maximum of a bar convert from it.
std::unique_ptr<TConditionalFormatValueObject> LooksValue(int32_t type, std::u16string text = u"")
{
    return std::make_unique<TConditionalFormatValueObject>(true, type, std::move(text));
}

// A1:A<n> holding the numbers.
void FillColumn(TXlsFile& file, std::initializer_list<double> numbers)
{
    // Rows count from 1, so the first number lands in A1 and the list order is the row order that
    // the mark strings further down are read in.
    int32_t row = 1;
    for (const double n : numbers)
        file.SetCellValue(row++, 1, TCellValue::FromNumber(n), -1);
}

// Wraps the rule in a format of its own over A1:A<rows>. Calls add up, so a test that tries
// several rules in turn clears the formats between them.
void AddRule(TXlsFile& file, int32_t rows, const IConditionalFormatRule& rule)
{
    file.AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(1, 1, rows, 1)}, {rule}, false));
}

// Asks the evaluator directly about a cell in column A and hands back just the drawing part, the
// bar and icon; the changed cell format is dropped. The evaluator is built anew at each call, so
// nothing it worked out for an earlier question carries over.
TDrawingConditionalFormat Drawing(TXlsFile& file, int32_t row)
{
    TDrawingConditionalFormat drawing;
    TZvFormat format = file.GetCellFormatRecord(row, 1);
    TConditionalFormatEvaluator(file, Today()).Apply(row, 1, format, &drawing);
    return drawing;
}

// A bar with automatic bounds and different colours for positive numbers (blue), negative numbers
// (red) and the axis (black), so a test can tell from the colour which one was used. Tests adjust
// the returned rule before they add it.
std::shared_ptr<TConditionalDataBarRule> Bar()
{
    auto bar = std::make_shared<TConditionalDataBarRule>(1, false);
    bar->Def->Minimum = LooksValue(CfvoAutoMin);
    bar->Def->Maximum = LooksValue(CfvoAutoMax);
    bar->Def->Colors->FillColor = TExcelColor::FromArgb(0xFF0000FF);
    bar->Def->Colors->NegativeFillColor = TExcelColor::FromArgb(0xFFFF0000);
    bar->Def->Colors->AxisColor = TExcelColor::FromArgb(0xFF000000);
    return bar;
}

TEST(ConditionalFormatLooksTest, NegativeBarsGrowLeftOfTheAxis)
{
    TXlsFile file;
    file.NewFile(1);
    FillColumn(file, {-10, 30, 0});
    AddRule(file, 3, Bar());
    // The axis sits where 0 falls between -10 and 30.
    const TDataBarDrawInfo negative = Drawing(file, 1).DataBar;
    // The numbers span 30 - (-10) = 40, so 0 falls at 10 / 40 = 0.25 of the width. Extent[0] and
    // Extent[2] are the left and right edges as fractions: -10 runs from 0 to 0.25, and 30 from
    // 0.25 to 1.
    ASSERT_TRUE(negative.Drawn);
    EXPECT_DOUBLE_EQ(negative.Extent[0], 0);
    EXPECT_DOUBLE_EQ(negative.Extent[2], 0.25);
    EXPECT_EQ(negative.FillColor.ToArgbUnsigned(), 0xFFFF0000u);
    EXPECT_EQ(negative.AxisColor.ToArgbUnsigned(), 0xFF000000u);
    // Bar() sets no border, so the border colour has to come back empty.
    EXPECT_TRUE(negative.BorderColor.IsEmpty());
    const TDataBarDrawInfo positive = Drawing(file, 2).DataBar;
    EXPECT_DOUBLE_EQ(positive.Extent[0], 0.25);
    EXPECT_DOUBLE_EQ(positive.Extent[2], 1);
    EXPECT_EQ(positive.FillColor.ToArgbUnsigned(), 0xFF0000FFu);
}

TEST(ConditionalFormatLooksTest, TheVisibleFormatOfACellGivesItsBarAndIcon)
{
    TXlsFile file;
    file.NewFile(1);
    FillColumn(file, {-10, 30, 0});
    AddRule(file, 3, Bar());
    auto icons = std::make_shared<TConditionalIconSetRule>(2, false);
    icons->Def->IconSet = 1;
    // The icons cover rows 2 and 3 while the bar covers rows 1 to 3, so the drawing of row 2 is
    // gathered from two separate formats.
    file.AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(2, 1, 3, 1)}, {icons}, false));
    std::optional<TDrawingConditionalFormat> drawing;
    file.GetCellVisibleFormat(file.GetCellFormatRecord(2, 1), 2, 1, true, &drawing);
    ASSERT_TRUE(drawing.has_value());
    // The evaluator's own answer is the yardstick for the icon and the bar's extent, so the two
    // ways of asking have to agree whatever the exact values are.
    const TDrawingConditionalFormat own = Drawing(file, 2);
    EXPECT_TRUE(drawing->DataBar.Drawn);
    EXPECT_DOUBLE_EQ(drawing->DataBar.Extent[0], own.DataBar.Extent[0]);
    EXPECT_DOUBLE_EQ(drawing->DataBar.Extent[2], own.DataBar.Extent[2]);
    EXPECT_EQ(drawing->DataBar.FillColor.ToArgbUnsigned(), 0xFF0000FFu);
    EXPECT_EQ(drawing->Icon.HasIcon, own.Icon.HasIcon);
    EXPECT_EQ(drawing->Icon.CustomIcon, own.Icon.CustomIcon);
    // A cell no rule draws on gives none.
    file.GetCellVisibleFormat(file.GetCellFormatRecord(5, 1), 5, 1, true, &drawing);
    // The optional still holds the drawing of row 2 when it is passed in again, so this also shows
    // that the call empties it.
    EXPECT_FALSE(drawing.has_value());
}

TEST(ConditionalFormatLooksTest, BarsRightToLeftAndHiddenValues)
{
    TXlsFile file;
    file.NewFile(1);
    FillColumn(file, {0, 50, 100});
    auto bar = Bar();
    bar->Def->Direction = 2;
    bar->Def->ShowValue = false;
    bar->Def->Border = true;
    bar->Def->Colors->BorderColor = TExcelColor::FromArgb(0xFF00FF00);
    AddRule(file, 3, bar);
    const TDataBarDrawInfo half = Drawing(file, 2).DataBar;
    EXPECT_TRUE(half.RightToLeft);
    EXPECT_TRUE(half.HideValue);
    EXPECT_DOUBLE_EQ(half.Extent[0], 0.5);  // 10% + half of 80%, from the right
    // The bar is half the cell wide and starts at the right edge, so it covers 1 - 0.5 = 0.5 up to
    // 1; drawn left to right it would cover 0 to 0.5.
    EXPECT_DOUBLE_EQ(half.Extent[2], 1);
    EXPECT_EQ(half.BorderColor.ToArgbUnsigned(), 0xFF00FF00u);
    // Bar() does set an axis colour, but with no negative number among the values there is no axis
    // to draw, and the colour stays empty.
    EXPECT_TRUE(half.AxisColor.IsEmpty());
}

TEST(ConditionalFormatLooksTest, ThresholdsThatNeedAFormulaDrawNothing)
{
    TXlsFile file;
    file.NewFile(1);
    FillColumn(file, {1, 2});
    auto bar = Bar();
    // The minimum could still be worked out, yet one bound that needs a formula is enough to leave
    // out the whole bar: no other maximum is put in its place.
    bar->Def->Maximum = LooksValue(CfvoFormula, u"$C$1*2");
    AddRule(file, 2, bar);
    EXPECT_FALSE(Drawing(file, 1).DataBar.Drawn);
}

TEST(ConditionalFormatLooksTest, ReversedAndCustomIcons)
{
    TXlsFile file;
    file.NewFile(1);
    FillColumn(file, {1, 5, 9});
    auto icons = std::make_shared<TConditionalIconSetRule>(1, false);
    icons->Def->IconSet = 1;  // 3Arrows
    // The values span 1 to 9, so 33% lies at 1 + 0.33 * 8 = 3.64 and 67% at 6.36: 1, 5 and 9 get
    // levels 0, 1 and 2. Reversing turns level n into 2 - n, hence icon 2 for the 1 and icon 0 for
    // the 9.
    icons->Def->Thresholds->Add(LooksValue(CfvoPercent, u"33"));
    icons->Def->Thresholds->Add(LooksValue(CfvoPercent, u"67"));
    icons->Def->Reverse = true;
    AddRule(file, 3, icons);
    EXPECT_EQ(Drawing(file, 1).Icon.CustomIcon.IconIndex, 2);
    EXPECT_EQ(Drawing(file, 3).Icon.CustomIcon.IconIndex, 0);

    // The same rule object is changed and added again, so the first format is cleared to leave one
    // icon rule on the cells.
    file.ClearConditionalFormats();
    icons->Def->Reverse = false;
    // Custom icons are listed from the lowest level up: the value 1 gets the first entry and 9 the
    // third. Reverse is off again, so the list is read in its own order.
    icons->Def->CustomIcons = std::make_shared<std::vector<TConditionalFormatCustomIconDef>>(
        std::vector{TConditionalFormatCustomIconDef::Create(0, 0), TConditionalFormatCustomIconDef::Create(5, 1),
                    TConditionalFormatCustomIconDef::Create(9, 3)});
    AddRule(file, 3, icons);
    const TIconDrawInfo none = Drawing(file, 1).Icon;
    EXPECT_FALSE(none.HasIcon);  // a custom "no icon"
    const TIconDrawInfo custom = Drawing(file, 3).Icon;
    ASSERT_TRUE(custom.HasIcon);
    EXPECT_EQ(custom.CustomIcon, TConditionalFormatCustomIconDef::Create(9, 3));
}

// Whether a rule changes the cell's fill, for each row.
std::string Filled(TXlsFile& file, int32_t rows, TDateTime today = Today())
{
    // One evaluator answers for all the rows, and the null drawing leaves out bars and icons. A
    // row gets 'x' when its fill differs from the cell's own and '.' when it does not, so a rule
    // whose fill equals that of the cell would count as not applied.
    TConditionalFormatEvaluator evaluator(file, today);
    std::string marks;
    for (int32_t row = 1; row <= rows; ++row) {
        const TZvFormat base = file.GetCellFormatRecord(row, 1);
        TZvFormat look = base;
        evaluator.Apply(row, 1, look, nullptr);
        marks += look.Fill == base.Fill ? '.' : 'x';
    }
    return marks;
}

std::shared_ptr<TConditionalFormatStandardDefRule> Red(std::shared_ptr<TConditionalFormatStandardDefRule> rule)
{
    // Takes the base class of the rules that carry a differential format, changes the given rule
    // in place and returns it, so it can wrap a make_shared call. In a differential format a solid
    // fill takes its colour from the background, which is why BgColor is set and not the
    // foreground.
    rule->Def->FillPattern = rule->Def->FillBackground = true;
    rule->Def->Fill.Pattern = TZvFillPattern::PatternSolid;
    rule->Def->Fill.BgColor = TExcelColor::FromArgb(0xFFFF0000);
    return rule;
}

TEST(ConditionalFormatLooksTest, TimePeriodsCountFromTheFixedDate)
{
    TXlsFile file;
    file.NewFile(1);
    // Wednesday 14 March 2018; its week runs from Sunday the 11th.
    const TDateTime today = EncodeDate(2018, 3, 14);
    int32_t row = 1;
    // In row order these are 10, 11, 13, 14, 15, 17, 18 and 24 March, 3 April and 22 February:
    // days on both sides of the week's ends, and one in each neighbouring month.
    for (const int offset : {-4, -3, -1, 0, 1, 3, 4, 10, 20, -20})
        file.SetCellValue(row++, 1, TCellValue::FromNumber(DateTimeToExcelSerial(false, today + offset)), -1);
    struct TCase {
        int32_t Period;
        const char* Marks;
    };
    // Each string has one mark per offset above. Period 3 reaches back from today, taking -4 to 0
    // but not -20; period 7 is the week from the 11th to the 17th, so -3 to 3; period 9 is the
    // week after it, the 18th to the 24th, which holds offsets 4 and 10.
    for (const TCase& c : std::initializer_list<TCase>{{0, "...x......"},
                                                       {1, "..x......."},
                                                       {2, "....x....."},
                                                       {3, "xxxx......"},
                                                       {4, "xxxxxxxx.."},
                                                       {5, ".........x"},
                                                       {6, "........x."},
                                                       {7, ".xxxxx...."},
                                                       {8, "x........."},
                                                       {9, "......xx.."}}) {
        SCOPED_TRACE(c.Period);
        file.ClearConditionalFormats();
        AddRule(file, 10, Red(std::make_shared<TConditionalTimePeriodRule>(c.Period, 1, false)));
        // The fixed date is passed on to the evaluator; with the default, Today(), the marks would
        // depend on the day the test runs.
        EXPECT_EQ(Filled(file, 10, today), c.Marks);
    }
}

TEST(ConditionalFormatLooksTest, AveragesDeviationsUniquesAndStops)
{
    TXlsFile file;
    file.NewFile(1);
    FillColumn(file, {1, 2, 3, 4, 100, 4});
    // Average 19, sample deviation about 39.7.
    AddRule(file, 6, Red(std::make_shared<TConditionalAboveAverageRule>(false, false, 1, 1, false)));
    // One deviation above the average means more than 19 + 39.7 = 58.7, which just the 100 in row
    // 5 exceeds.
    EXPECT_EQ(Filled(file, 6), "....x.");
    file.ClearConditionalFormats();
    AddRule(file, 6, Red(std::make_shared<TConditionalAboveAverageRule>(true, false, 0, 1, false)));
    // The first argument, now true, asks for values below the average, and 0 deviations compares
    // with the plain 19: every number but 100 is marked.
    EXPECT_EQ(Filled(file, 6), "xxxx.x");
    file.ClearConditionalFormats();
    AddRule(file, 6, Red(std::make_shared<TConditionalUniqueValuesRule>(1, false)));
    // The 4 stands in rows 4 and 6, so neither of them is unique.
    EXPECT_EQ(Filled(file, 6), "xxx.x.");
    file.ClearConditionalFormats();
    AddRule(file, 6, Red(std::make_shared<TConditionalTopNRule>(true, true, 50, 1, false)));
    // The lowest 50% of six values are three: 1, 2 and 3.
    EXPECT_EQ(Filled(file, 6), "xxx...");

    // A rule that holds and stops leaves the rules after it out.
    file.ClearConditionalFormats();
    // The rule has no format of its own, so its effect shows just in what it holds back. Its
    // priority 1 puts it ahead of the scale, which has 2.
    auto stop = std::make_shared<TConditionalCellIsRule>(6, u"2", u"", 1, true);  // less than 2
    auto scale = std::make_shared<TConditionalColorScaleRule>(2, false);
    scale->Def->List->Values->Add(LooksValue(CfvoMin));
    scale->Def->List->Values->Add(LooksValue(CfvoMax));
    scale->Def->List->Colors->Add(TExcelColor::FromArgb(0xFF000000));
    scale->Def->List->Colors->Add(TExcelColor::FromArgb(0xFFFFFFFF));
    file.AddConditionalFormat(TConditionalFormat::Create({TXlsCellRange::Create(1, 1, 6, 1)}, {stop, scale}, false));
    // The 1 in row 1 is less than 2, so the scale is skipped there and the fill stays. The 2 in
    // row 2 does not hold and is coloured like the rest.
    EXPECT_EQ(Filled(file, 6), ".xxxxx");
    // Row 5 holds the maximum, 100, so it gets the scale's last colour, white. The colour is read
    // from the foreground, where a cell's own solid fill keeps it.
    TZvFormat base = file.GetCellFormatRecord(5, 1);
    EXPECT_EQ(file.GetCellVisibleFormat(base, 5, 1, false).Fill.FgColor.ToColor(&file).ToArgbUnsigned(),
              0xFFFFFFFFu);
}

// A sheet of many formats, their ranges overlapping and some of two ranges,
// their priorities out of list order: every cell shows the number format of
// the first-priority rule that holds there, also after formats are moved,
// added and deleted between the questions.
TEST(ConditionalFormatLooksTest, ManyOverlappingFormatsGiveTheFirstPriorityThatHolds)
{
    TXlsFile file;
    file.NewFile(1);
    constexpr int32_t Rows = 40, Cols = 6;
    for (int32_t r = 1; r <= Rows; ++r)
        for (int32_t c = 1; c <= Cols; ++c)
            file.SetCellValue(r, c, TCellValue::FromNumber((r * 7 + c * 3) % 10), -1);
    // The test's own picture of one format, enough for compare to work out by a plain search what
    // a cell should show, without asking the engine.
    struct TPlaced {
        std::vector<TXlsCellRange> Ranges;
        int32_t Priority;
        int32_t Above;  // the rule holds for values above it
        std::u16string Shown;  // its number format, the format's own
    };
    std::vector<TPlaced> placed;
    uint32_t seed = 11;
    // A small generator with a fixed seed, so a failure can be repeated. Unsigned arithmetic wraps
    // on overflow by definition; the upper 16 bits are used, reduced to 0 to n - 1, so n must not
    // be 0.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % n);
    };
    auto make = [&](const TPlaced& p) {
        // The threshold is written as a single character, which works because Above is 0 to 8.
        // Cell values run from 0 to 9, so a 9 satisfies any of these rules.
        auto rule = std::make_shared<TConditionalCellIsRule>(5, std::u16string(1, static_cast<char16_t>(u'0' + p.Above)),
                                                             u"", p.Priority, false);  // greater than
        rule->Def->HasNumberFormat = true;
        rule->Def->NumberFormat = p.Shown;
        return TConditionalFormat::Create(p.Ranges, {rule}, false);
    };
    auto randomPlaced = [&](int32_t i) {
        TPlaced p;
        const int32_t top = 1 + next(Rows), left = 1 + next(Cols);
        // Every fifth format may be up to 30 rows tall, the others up to 4, and std::min cuts them
        // off at the last row and column. Every third one also gets a whole row as a second range,
        // which may overlap the first.
        p.Ranges.push_back(TXlsCellRange::Create(top, left, std::min(Rows, top + next(i % 5 == 0 ? 30 : 4)),
                                                 std::min(Cols, left + next(3))));
        if (i % 3 == 0) {
            const int32_t row = 1 + next(Rows);
            p.Ranges.push_back(TXlsCellRange::Create(row, 1, row, Cols));
        }
        p.Priority = 1 + next(1000);
        p.Above = next(9);
        const std::string number = std::to_string(i + 1);
        // The number makes the format text differ from that of the other formats: i = 0 gives
        // 0"f1". The text a cell shows therefore names the format that won.
        p.Shown = u"0\"f" + std::u16string(number.begin(), number.end()) + u"\"";
        return p;
    };
    // The model and the sheet are filled in step, so placed[k] is the sheet's format k + 1. The
    // edits further down depend on this.
    for (int32_t i = 0; i < 40; ++i) {
        placed.push_back(randomPlaced(i));
        file.AddConditionalFormat(make(placed.back()));
    }
    auto compare = [&](const char* step) {
        SCOPED_TRACE(step);
        int32_t shown = 0;
        for (int32_t r = 1; r <= Rows; ++r)
            for (int32_t c = 1; c <= Cols; ++c) {
                // Has to be the same expression that filled the cells, since the model works out
                // the value instead of reading it.
                const double value = (r * 7 + c * 3) % 10;
                const TPlaced* first = nullptr;
                for (const TPlaced& p : placed) {
                    const bool holds = std::any_of(p.Ranges.begin(), p.Ranges.end(), [&](const TXlsCellRange& x) {
                        return r >= x.Top && r <= x.Bottom && c >= x.Left && c <= x.Right;
                    });
                    // A lower priority number wins. The comparison is strict, so between equal
                    // priorities the format that comes first in the list is kept.
                    if (holds && value > p.Above && (!first || p.Priority < first->Priority))
                        first = &p;
                }
                const TZvFormat base = file.GetCellFormatRecord(r, c);
                const TZvFormat look = file.GetCellVisibleFormat(base, r, c, false);
                // Where no rule holds, the cell must show its own number format unchanged.
                if (!first) {
                    EXPECT_EQ(look.Format, base.Format) << r << "," << c;
                    continue;
                }
                ++shown;
                EXPECT_EQ(look.Format, first->Shown) << r << "," << c;
            }
        // Guards against a test that passes because hardly any rule applies: more than 40 * 6 / 4
        // = 60 of the 240 cells have to show a rule's format.
        EXPECT_GT(shown, Rows * Cols / 4);
    };
    compare("as added");
    // Takes formats 1, 5, 9 up to 37 and gives each four full rows, starting at its own index.
    // Together the ten cover rows 1 to 40 once; priority, threshold and shown text stay, so just
    // the places change.
    for (int32_t i = 1; i <= 40; i += 4) {
        placed[static_cast<size_t>(i - 1)].Ranges = {TXlsCellRange::Create(i, 1, i + 3, Cols)};
        file.SetConditionalFormat(i, make(placed[static_cast<size_t>(i - 1)]));
    }
    compare("after moves");
    file.DeleteConditionalFormat(2);
    // Format 2 of the sheet is element 1 of the model. Both have to lose the same one, or the
    // lists would no longer match by position.
    placed.erase(placed.begin() + 1);
    // Index 40 gives the text f41, which none of the first forty formats has, so the new format
    // cannot be mistaken for an older one.
    placed.push_back(randomPlaced(40));
    file.AddConditionalFormat(make(placed.back()));
    compare("after a deletion and an addition");
}

} // namespace
} // namespace zv
