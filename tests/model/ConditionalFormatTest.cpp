// Conditional formats: validation codes, equality of rules and definitions,
// deep clones, the public form built from the loaded rules and the merge of
// extension rules into the main ones.
#include <gtest/gtest.h>

#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "model/ConditionalFormat.h"
#include "model/ConditionalFormatDXF.h"
#include "model/DXFRecord.h"

using namespace zv;

namespace {

std::unique_ptr<TConditionalFormatValueObject> Value(int32_t type, std::u16string text = u"")
{
    return std::make_unique<TConditionalFormatValueObject>(true, type, std::move(text));
}

// Thresholds and colours are counted apart and neither count is checked, so that a rule that
// cannot validate can be built: ColorScale(2, 3) gives two thresholds and three colours, which
// validation answers with code 13.
std::shared_ptr<TConditionalColorScaleRule> ColorScale(int32_t thresholds, int32_t colors, int32_t priority = 1)
{
    auto rule = std::make_shared<TConditionalColorScaleRule>(priority, false);
    for (int32_t i = 0; i < thresholds; ++i)
        rule->Def->List->Values->Add(Value(CfvoNum, u"1"));
    for (int32_t i = 0; i < colors; ++i)
        rule->Def->List->Colors->Add(TExcelColor::FromArgb(0xFF0000));
    return rule;
}

// A set needs one threshold fewer than it has icons, since the lowest icon takes whatever the
// others leave. IconSet(12, 3) therefore makes a valid 4Rating, while IconSet(12, 4) gives code
// 10.
std::shared_ptr<TConditionalIconSetRule> IconSet(int32_t set, int32_t thresholds)
{
    auto rule = std::make_shared<TConditionalIconSetRule>(1, false);
    rule->Def->IconSet = set;
    for (int32_t i = 0; i < thresholds; ++i)
        rule->Def->Thresholds->Add(Value(CfvoPercent, u"50"));
    return rule;
}

// Takes the range as it stands: the rows with corners off the sheet or swapped count on Create
// accepting them, with the fault told when Validate is called.
TConditionalFormat OneRange(TXlsCellRange range, IConditionalFormatRule rule)
{
    return TConditionalFormat::Create({range}, {std::move(rule)}, false);
}

} // namespace

// Ranges are given as top, left, bottom, right and count cells from 1, so 0 already lies off the
// sheet (codes 3 and 6). Codes 1 to 8 concern the ranges and the presence of rules, 9 to 13 the
// rule itself.
TEST(ConditionalFormat, ValidationCodes)
{
    const auto cellIs = std::make_shared<TConditionalCellIsRule>(5, u"1", u"", 1, false);
    const TXlsCellRange a1 = TXlsCellRange::Create(1, 1, 1, 1);
    struct TCase {
        const char* Name;
        TConditionalFormat Format;
        int32_t Code;
    } cases[] = {
        {"valid", OneRange(a1, cellIs), 0},
        {"no ranges", TConditionalFormat::Create({}, {cellIs}, false), 1},
        {"no rules", TConditionalFormat::Create({a1}, {}, false), 2},
        {"top 0", OneRange(TXlsCellRange::Create(0, 1, 1, 1), cellIs), 3},
        {"bottom past the sheet", OneRange(TXlsCellRange::Create(1, 1, MaxRow() + 2, 1), cellIs), 4},
        {"bottom above top", OneRange(TXlsCellRange::Create(5, 1, 4, 1), cellIs), 5},
        {"left 0", OneRange(TXlsCellRange::Create(1, 0, 1, 1), cellIs), 6},
        {"right past the sheet", OneRange(TXlsCellRange::Create(1, 1, 1, MaxColumn() + 2), cellIs), 7},
        {"right left of left", OneRange(TXlsCellRange::Create(1, 3, 1, 2), cellIs), 8},
        // The priority is tested before a definition that is valid too.
        {"priority 0", OneRange(a1, ColorScale(2, 2, 0)), 9},
        {"4Rating with 4 thresholds", OneRange(a1, IconSet(12, 4)), 10},
        {"no icon set", OneRange(a1, IconSet(0, 2)), 11},
        // Too few thresholds is found before the colour count.
        {"one threshold", OneRange(a1, ColorScale(1, 1)), 12},
        {"3 colours for 2 thresholds", OneRange(a1, ColorScale(2, 3)), 13},
        {"4Rating with 3 thresholds", OneRange(a1, IconSet(12, 3)), 0},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the name tells which
    // row failed.
    for (const TCase& c : cases)
        EXPECT_EQ(c.Format.Validate(), c.Code) << c.Name;
}

TEST(ConditionalFormat, RuleEquality)
{
    // Formulas compare ignoring case, texts of text rules do not.
    EXPECT_TRUE(TConditionalCellIsRule(1, u"a1", u"sum(B1:B2)", 1, false)
                    .Equals(TConditionalCellIsRule(1, u"A1", u"SUM(b1:b2)", 1, false)));
    EXPECT_FALSE(TConditionalContainsTextRule(u"abc", 1, false).Equals(TConditionalContainsTextRule(u"ABC", 1, false)));
    // Priority is part of equality, so the same condition at priorities 1 and 2 makes two
    // different rules.
    EXPECT_FALSE(TConditionalCellIsRule(1, u"1", u"", 1, false).Equals(TConditionalCellIsRule(1, u"1", u"", 2, false)));
    // Same kind, priority and flag, but another class.
    EXPECT_FALSE(TConditionalContainsTextRule(u"a", 1, false).Equals(TConditionalBeginsWithTextRule(u"a", 1, false)));
    // Built from the same priority and flag, these two differ in nothing but their class, so
    // Equals has to look at the class as well as the fields.
    EXPECT_FALSE(TConditionalUniqueValuesRule(1, false).Equals(TConditionalDuplicateValuesRule(1, false)));

    // A colour whose flag is clear takes no part.
    TConditionalFormatDefStandard red, blue;
    // The colour is stored in Color, while the flag that makes it count is FontColor, still clear
    // here.
    red.Color = TExcelColor::FromArgb(0xFF0000);
    blue.Color = TExcelColor::FromArgb(0x0000FF);
    EXPECT_TRUE(red.Equals(blue));
    // Both flags are raised together. With one raised, the difference in flags could explain the
    // result and the colours would remain untested.
    red.FontColor = blue.FontColor = true;
    EXPECT_FALSE(red.Equals(blue));

    // Data bars compare thresholds, lengths and show value only.
    TConditionalFormatDefDataBar bar1, bar2;
    bar1.Colors->FillColor = TExcelColor::FromArgb(0x123456);
    bar2.Gradient = false;
    EXPECT_TRUE(bar1.Equals(bar2));
    bar2.Minimum = Value(CfvoMin);
    EXPECT_FALSE(bar1.Equals(bar2));
}

TEST(ConditionalFormat, DeepClonesShareNothing)
{
    // Starts with two colours. The third colour of the deep clone must leave this count at 2, that
    // of the shallow clone must raise it to 3. The deep check runs first because the shallow
    // change alters the source.
    const auto rule = ColorScale(2, 2);
    const IConditionalFormatRule deep = rule->CloneRule();
    const IConditionalFormatRule shallow = rule->Clone();
    EXPECT_TRUE(deep->Equals(*rule));
    static_cast<TConditionalColorScaleRule&>(*deep).Def->List->Colors->Add(TExcelColor::FromArgb(1));
    EXPECT_EQ(rule->Def->List->Colors->Count(), 2);
    // The shallow clone shares the definition.
    static_cast<TConditionalColorScaleRule&>(*shallow).Def->List->Colors->Add(TExcelColor::FromArgb(1));
    EXPECT_EQ(rule->Def->List->Colors->Count(), 3);

    const auto icons = IconSet(1, 2);
    // The icons hang on a shared pointer, so copying the definition field by field would leave
    // both rules on one vector. CloneRule has to copy the vector too: after the push the clone
    // holds two icons and the source still one.
    icons->Def->CustomIcons = std::make_shared<std::vector<TConditionalFormatCustomIconDef>>(
        std::vector<TConditionalFormatCustomIconDef>{{1, 2}});
    const IConditionalFormatRule iconClone = icons->CloneRule();
    static_cast<TConditionalIconSetRule&>(*iconClone).Def->CustomIcons->push_back({3, 0});
    EXPECT_EQ(icons->Def->CustomIcons->size(), 1u);

    TConditionalFormatColorList colors;
    colors.Add(TExcelColor::FromArgb(5));
    // Valid indexes run from 0 to Count() - 1, so with one colour in the list index 1 is the first
    // that must throw.
    EXPECT_ANY_THROW(colors.Get(colors.Count()));
}

TEST(ConditionalFormat, DrawRecordsCreateAndClear)
{
    const TUIColor red = TUIColor::FromArgbUnsigned(0xFFFF0000u);
    // The flags go in as true and the extent is uneven, so that the checks after Clear can tell a
    // reset field from one that was never set.
    TDataBarDrawInfo bar = TDataBarDrawInfo::Create(true, true, {0.25, 0, 0.75, 1}, red, TUIColor::CreateEmpty(),
                                                    TUIColor::FromArgbUnsigned(0xFF000000u), true, true);
    EXPECT_TRUE(bar.Drawn && bar.HideValue && bar.Gradient && bar.RightToLeft);
    EXPECT_EQ(bar.Extent, (std::array<double, 4>{0.25, 0, 0.75, 1}));
    EXPECT_EQ(bar.FillColor.ToArgbUnsigned(), 0xFFFF0000u);
    EXPECT_TRUE(bar.BorderColor.IsEmpty());
    EXPECT_EQ(bar.AxisColor.ToArgbUnsigned(), 0xFF000000u);
    bar.Clear();
    EXPECT_FALSE(bar.Drawn || bar.HideValue || bar.Gradient || bar.RightToLeft);
    EXPECT_EQ(bar.Extent, (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_EQ(bar.FillColor, TUIColor());

    // Without an icon the icon given is dropped.
    const TConditionalFormatCustomIconDef arrow = TConditionalFormatCustomIconDef::Create(2, 1);
    EXPECT_EQ(TIconDrawInfo::Create(true, arrow, false).CustomIcon, arrow);
    // HideValue does not depend on the icon: the first argument resets the icon to its default,
    // while the flag passed last is kept until Clear.
    TIconDrawInfo none = TIconDrawInfo::Create(false, arrow, true);
    EXPECT_EQ(none.CustomIcon, TConditionalFormatCustomIconDef());
    EXPECT_TRUE(none.HideValue);
    none.Clear();
    EXPECT_FALSE(none.HideValue);
}

TEST(ConditionalFormat, PublicFormFromLoadedRules)
{
    TDXFRecordList dxfs;
    TRecordPtr<TDXFRecord> dxf = TDXFRecord::Create();
    dxf->EnsureFont();
    dxf->Font.Color = TExcelColor::FromArgb(0xFF0000);
    // The colour is the only font property flagged as given, hence FontColor true and FontSize
    // false in the public definition below.
    dxf->FontOptions.Color = true;
    dxfs.Add(std::move(dxf));

    TConditionalFormatRuleDXF cellIs;
    cellIs.Kind = CfCellIs;
    cellIs.Operator = 1;
    cellIs.Formula1 = u"1";
    cellIs.Formula2 = u"$B$1";
    // The priorities 2, 1 and 3 do not follow the order of the rules. The public rules keep the
    // order of loading and are not sorted, which the indexes used below rely on.
    cellIs.Priority = 2;
    cellIs.DxfIndex = 0;
    TConditionalFormatRuleDXF bar;
    bar.Kind = CfDataBar;
    bar.DataBar.emplace();
    bar.Priority = 1;
    TConditionalFormatRuleDXF icons;
    icons.Kind = CfIconSet;
    icons.IconSet.emplace();
    icons.IconSet->IconSet = 1;
    // The loaded form holds a threshold for the lowest icon too, so three go in and two are
    // carried over.
    for (int i = 0; i < 3; ++i)
        icons.IconSet->Values.Add({true, CfvoPercent, u"33", false});
    icons.Priority = 3;
    // Loaded ranges count from 0. Bounds is the box around both: the bottom is the larger of 1 and
    // 8, the right the larger of 1 and 3.
    TConditionalFormatDXF format(false, {TXlsCellRange::Create(0, 0, 1, 1), TXlsCellRange::Create(3, 3, 8, 3)},
                                 {cellIs, bar, icons});
    EXPECT_EQ(format.Bounds().Top, 0);
    EXPECT_EQ(format.Bounds().Left, 0);
    EXPECT_EQ(format.Bounds().Bottom, 8);
    EXPECT_EQ(format.Bounds().Right, 3);

    const TConditionalFormat pub = format.ToConditionalFormat(&dxfs);
    ASSERT_EQ(pub.Rules.size(), 3u);
    EXPECT_EQ(pub.Ranges[1].Top, 4);  // 1-based
    // A cast to a reference throws std::bad_cast for another class, so it doubles as the check
    // that the kind led to the right rule type.
    const auto& rule = dynamic_cast<const TConditionalCellIsRule&>(*pub.Rules[0]);
    EXPECT_EQ(rule.Formula2, u"$B$1");
    EXPECT_TRUE(rule.Def->FontColor);
    EXPECT_FALSE(rule.Def->FontSize);
    // Missing data-bar thresholds come back as automatic ones.
    const auto& dataBar = dynamic_cast<const TConditionalDataBarRule&>(*pub.Rules[1]);
    EXPECT_EQ(dataBar.Def->Minimum->ValueType, CfvoAutoMin);
    EXPECT_EQ(dataBar.Def->Maximum->ValueType, CfvoAutoMax);
    // The lowest icon's threshold is not copied: the set validates.
    EXPECT_EQ(pub.Rules[2]->Validate(), 0);
    EXPECT_EQ(pub.Validate(), 0);

    TConditionalFormatDXF bad(false, {}, {TConditionalFormatRuleDXF{}});
    // Set after construction, so the unknown kind is met by the conversion, which must throw
    // instead of leaving the rule out.
    bad.Rules[0].Kind = 18;
    try {
        bad.ToConditionalFormat(nullptr);
        FAIL() << "kind 18 accepted";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::InvalidConditionalFormat);
    }
}

TEST(ConditionalFormat, ExtensionRulesMergeById)
{
    auto dataBar = [](std::u16string id) {
        TConditionalFormatRuleDXF rule;
        rule.Kind = CfDataBar;
        rule.Id = std::move(id);
        rule.DataBar.emplace();
        return rule;
    };
    TConditionalFormatDXFList list;
    TConditionalFormatRuleDXF main = dataBar(u"{X}");
    main.DataBar->Colors.FillColor = TExcelColor::FromArgb(0x111111);
    main.DataBar->Values.Add({true, CfvoMin, u"", false});
    main.DataBar->AxisPosition = 2;
    // Ids ignore case, so this rule and the next hold the same one, and registering the second
    // takes the id over from the first.
    TConditionalFormatRuleDXF earlier = dataBar(u"{Y}");
    TConditionalFormatRuleDXF later = dataBar(u"{y}");
    later.Priority = 7;
    list.AddFromRules(false, {main, earlier, later}, {TXlsCellRange::Create(0, 0, 9, 0)});
    // Has to come after AddFromRules and before the merge: it enters the ids of the format added
    // last, and the merge finds partners through them.
    list.RegisterLastRuleIds();

    TConditionalFormatRuleDXF ext = dataBar(u"{x}");
    // Both sides have a fill colour and the main one, 0x111111, wins; the negative fill, set only
    // here, is taken over.
    ext.DataBar->Colors.FillColor = TExcelColor::FromArgb(0x222222);
    ext.DataBar->Colors.NegativeFillColor = TExcelColor::FromArgb(0x333333);
    ext.DataBar->Border = true;
    ext.DataBar->MinLength = 0;
    // 0 is a value here and not a sign for "not given": it replaces the main rule's axis position
    // of 2.
    ext.DataBar->AxisPosition = 0;
    // The thresholds replace those of the main rule instead of joining them: one there and two
    // here give two after the merge, not three.
    ext.DataBar->Values.Add({true, CfvoAutoMin, u"", false});
    ext.DataBar->Values.Add({true, CfvoAutoMax, u"", false});
    TConditionalFormatRuleDXF iconsForBar;
    iconsForBar.Kind = CfIconSet;
    iconsForBar.Id = u"{Y}";
    iconsForBar.IconSet.emplace();
    TConditionalFormatRuleDXF laterPartner = dataBar(u"{Y}");
    laterPartner.DataBar->MaxLength = 50;
    TConditionalFormatRuleDXF orphan = dataBar(u"{Z}");
    // The range counts only for rules left without a partner. Merged rules stay in the format they
    // already belong to, and {Z} gets this one at column 5.
    list.MergeExtensionRules(false, {ext, iconsForBar, laterPartner, orphan}, {TXlsCellRange::Create(0, 5, 0, 5)});

    ASSERT_EQ(list.Count(), 2);
    const auto& rules = list.GetItem(0).Rules;
    ASSERT_EQ(rules.size(), 3u);
    const TConditionalFormatDefDataBarDXF& merged = *rules[0].DataBar;
    EXPECT_TRUE(merged.Colors.FillColor.Equal(TExcelColor::FromArgb(0x111111)));
    EXPECT_TRUE(merged.Colors.NegativeFillColor.Equal(TExcelColor::FromArgb(0x333333)));
    EXPECT_TRUE(merged.Border);
    EXPECT_EQ(merged.MinLength, 0);
    EXPECT_EQ(merged.AxisPosition, 0);
    ASSERT_EQ(merged.Values.Count(), 2);
    EXPECT_EQ(merged.Values.GetItem(1).Kind, CfvoAutoMax);
    // An icon set does not merge into a data bar; the later of two main
    // rules with one id is the partner.
    EXPECT_EQ(rules[1].DataBar->MaxLength, 90);
    EXPECT_EQ(rules[2].DataBar->MaxLength, 50);
    // The rule without partner makes a format of its own.
    ASSERT_EQ(list.GetItem(1).Rules.size(), 1u);
    EXPECT_EQ(list.GetItem(1).Rules[0].Id, u"{Z}");
    EXPECT_EQ(list.GetItem(1).Ranges()[0].Left, 5);
}
