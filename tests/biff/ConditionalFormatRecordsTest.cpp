// The BIFF8 conditional-format records: CONDFMT ranges, CF rules with their
// differential formats and formulas, CF12 colour scales and icon sets, CFEX
// templates, and the damaged bodies they must refuse.
#include <gtest/gtest.h>

#include "biff/ConditionalFormatRecords.h"
#include "biff/LoaderTestSupport.h"
#include "ReportCollector.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "formulas/FunctionCache.h"
#include "model/ModelTestUtil.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/WorkbookGlobals.h"

using namespace zv;
using zv::test::Bytes;
using zv::test::TReportCollector;

namespace {

struct TFixture {
    TWorkbookGlobals Globals{nullptr};
    TConditionalFormatDXFList List;
    TFunctionCache Cache;
    TXlsConditionalFormatLoader Loader{List, Globals, TCfFormulaContext{nullptr, nullptr, &Cache, nullptr, -1, u"book.xls"}};
};

// CONDFMT with nID id over the ranges (first row, last row, first col, last col).
Bytes CondFmt(unsigned id, std::initializer_list<std::array<unsigned, 4>> ranges)
{
    Bytes b;
    b.u16(0).u16(id << 1).u16(0).u16(0).u16(0).u16(0).u16(static_cast<unsigned>(ranges.size()));
    for (const auto& r : ranges)
        b.u16(r[0]).u16(r[1]).u16(r[2]).u16(r[3]);
    return b;
}

// A DXFN with no parts, or with a font of the weight.
Bytes& EmptyDxfn(Bytes& b) { return b.u32(0).u16(0); }
Bytes& FontDxfn(Bytes& b, unsigned weight)
{
    b.u32(1u << 26).u16(0);
    Bytes font;
    font.v.resize(118, 0);
    auto put32 = [&](size_t at, uint32_t x) {
        for (int i = 0; i < 4; ++i)
            font.v[at + i] = static_cast<uint8_t>(x >> (8 * i));
    };
    put32(64, 0xFFFFFFFF);  // no height
    font.v[72] = static_cast<uint8_t>(weight);
    font.v[73] = static_cast<uint8_t>(weight >> 8);
    put32(80, 0xFFFFFFFF);  // no colour
    put32(88, 0x80);        // bold and italic given, strikeout not
    put32(92, 1);
    put32(96, 1);
    b.v.insert(b.v.end(), font.v.begin(), font.v.end());
    return b;
}

Bytes IntFormula(unsigned value) { return Bytes().u8(0x1E).u16(value); }

Bytes Cf(unsigned type, unsigned op, const Bytes& f1, const Bytes& f2, unsigned weight = 0)
{
    Bytes b;
    b.u8(type).u8(op).u16(static_cast<unsigned>(f1.size())).u16(static_cast<unsigned>(f2.size()));
    if (weight)
        FontDxfn(b, weight);
    else
        EmptyDxfn(b);
    b.v.insert(b.v.end(), f1.v.begin(), f1.v.end());
    b.v.insert(b.v.end(), f2.v.begin(), f2.v.end());
    return b;
}

// CF12 up to its template parameters (none), without type data.
Bytes Cf12Head(unsigned type, unsigned priority)
{
    Bytes b;
    for (int i = 0; i < 12; ++i)
        b.u8(0);
    b.u8(type).u8(0).u16(0).u16(0);
    b.u32(0).u16(0);  // DXFN12 of size 0
    b.u16(0);         // no active formula
    b.u8(0x02).u16(priority).u16(0).u8(0);
    return b;
}

Bytes& Double(Bytes& b, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return b.u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
}

Bytes CfEx(unsigned id, unsigned index, unsigned templ, unsigned param0, bool isCF12 = false)
{
    Bytes b;
    for (int i = 0; i < 12; ++i)
        b.u8(0);
    b.u32(isCF12 ? 1 : 0).u16(id).u16(index).u8(0).u8(templ).u16(4).u8(0).u8(0);
    b.u8(16).u8(param0);
    for (int i = 1; i < 16; ++i)
        b.u8(0);
    return b;
}

} // namespace

TEST(ConditionalFormatRecords, CondFmtWithTwoCFsGivesOneFormatWithRulesInOrder)
{
    TFixture f;
    f.Loader.AddCondFmt(CondFmt(1, {{{1, 4, 2, 2}}, {{0, 0, 5, 5}}}).v, 0);
    f.Loader.AddCF(Cf(1, 5, IntFormula(10), Bytes(), 601).v);
    // A formula rule keeps formula 1 only, even with a second length.
    f.Loader.AddCF(Cf(2, 0, IntFormula(1), IntFormula(2), 600).v);
    // The relative row of a plain reference counts from the first row of
    // the ranges (row 1), as in tRefN; an absolute one stays.
    f.Loader.AddCF(Cf(1, 1, Bytes().u8(0x44).u16(0).u16(0x8001), Bytes().u8(0x44).u16(0).u16(0x0001)).v);
    f.Loader.Finish();
    ASSERT_EQ(f.List.Count(), 1);
    const TConditionalFormatDXF& format = f.List.GetItem(0);
    ASSERT_EQ(format.Ranges().size(), 2u);
    EXPECT_EQ(format.Ranges()[0].Top, 1);
    EXPECT_EQ(format.Ranges()[0].Left, 2);
    ASSERT_EQ(format.Rules.size(), 3u);
    EXPECT_EQ(format.Rules[2].Formula1, u"$B1");
    EXPECT_EQ(format.Rules[2].Formula2, u"$B$1");
    EXPECT_EQ(format.Rules[0].Kind, CfCellIs);
    EXPECT_EQ(format.Rules[0].Operator, 5);
    EXPECT_EQ(format.Rules[0].Formula1, u"10");
    EXPECT_EQ(format.Rules[1].Kind, CfExpression);
    EXPECT_EQ(format.Rules[1].Formula1, u"1");
    EXPECT_TRUE(format.Rules[1].Formula2.empty());
    // Bold needs a weight above 600.
    const TDXFRecord& bold = *f.Globals.DXFs.GetDXF(format.Rules[0].DxfIndex);
    const TDXFRecord& plain = *f.Globals.DXFs.GetDXF(format.Rules[1].DxfIndex);
    EXPECT_TRUE(bold.Font.Style.Has(TFontStyle::Bold));
    EXPECT_FALSE(plain.Font.Style.Has(TFontStyle::Bold));
    EXPECT_TRUE(plain.FontOptions.StyleMask != 0);
}

TEST(ConditionalFormatRecords, RangesToTheLastBiff8RowOrColumnReachTheEndOfTheSheet)
{
    TFixture f;
    // A20:A65536, row 1 to the last column, and a cell on the last row and
    // column (which stays where it is).
    f.Loader.AddCondFmt(CondFmt(1, {{{19, 65535, 0, 0}}, {{0, 0, 0, 255}}, {{65535, 65535, 255, 255}}}).v, 0);
    f.Loader.AddCF(Cf(1, 5, IntFormula(10), Bytes()).v);
    f.Loader.Finish();
    ASSERT_EQ(f.List.Count(), 1);
    const std::vector<TXlsCellRange>& ranges = f.List.GetItem(0).Ranges();
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0], TXlsCellRange::Create(19, 0, 1048575, 0));
    EXPECT_EQ(ranges[1], TXlsCellRange::Create(0, 0, 0, 16383));
    EXPECT_EQ(ranges[2], TXlsCellRange::Create(65535, 255, 65535, 255));
}

TEST(ConditionalFormatRecords, EqualDifferentialFormatsShareOneIndex)
{
    TFixture f;
    f.Loader.AddCondFmt(CondFmt(1, {{{0, 0, 0, 0}}}).v, 0);
    f.Loader.AddCF(Cf(1, 3, IntFormula(1), Bytes(), 700).v);
    f.Loader.AddCF(Cf(1, 3, IntFormula(2), Bytes(), 700).v);
    f.Loader.Finish();
    const auto& rules = f.List.GetItem(0).Rules;
    EXPECT_EQ(rules[0].DxfIndex, rules[1].DxfIndex);
    EXPECT_EQ(f.Globals.DXFs.Count(), 1);
}

TEST(ConditionalFormatRecords, CfExTemplateTurnsAFormulaIntoABeginsWithRule)
{
    TFixture f;
    f.Loader.AddCondFmt(CondFmt(3, {{{0, 2, 0, 0}}}).v, 0);
    // LEFT(A1,LEN("x"))="x" with A1 relative to the first cell.
    Bytes formula;
    formula.u8(0x2C).u16(0).u16(0xC000);
    formula.u8(0x17).u8(1).u8(0).chars8("x");
    formula.u8(0x41).u16(32);
    formula.u8(0x42).u8(2).u16(115);
    formula.u8(0x17).u8(1).u8(0).chars8("x");
    formula.u8(0x0B);
    f.Loader.AddCF(Cf(2, 0, formula, Bytes()).v);
    ASSERT_NO_THROW(f.Loader.AddCFEx(CfEx(3, 0, 8, 2).v));
    f.Loader.Finish();
    const TConditionalFormatRuleDXF& rule = f.List.GetItem(0).Rules.at(0);
    EXPECT_EQ(rule.Kind, CfBeginsWith);
    EXPECT_EQ(rule.Formula1, u"\"x\"");
    EXPECT_EQ(rule.Priority, 4);
}

TEST(ConditionalFormatRecords, Cf12ColourScaleAndIconSet)
{
    TFixture f;
    f.Loader.AddCondFmt(CondFmt(1, {{{0, 9, 0, 0}}}).v, 0);
    f.Loader.AddCondFmt(CondFmt(2, {{{0, 9, 1, 1}}}).v, 0);
    // The CFEX names the first format: the next CF12 goes there.
    f.Loader.AddCFEx(CfEx(1, 0, 0, 0, true).v);
    Bytes scale = Cf12Head(3, 1);
    scale.u8(0).u8(0).u8(0).u8(2).u8(2).u8(0);  // two interpolation and two gradient points
    scale.u8(2).u16(0).u32(0).u32(0);  // minimum, then 8 skipped bytes
    scale.u8(3).u16(0).u32(0).u32(0);  // maximum
    for (uint32_t rgb : {0x0000FFu, 0x00FF00u}) {
        scale.u32(0).u32(0);
        Double(scale.u32(2).u32(rgb), 0.0);
    }
    f.Loader.AddCF12(scale.v);

    Bytes icons = Cf12Head(6, 2);
    icons.u8(0).u8(0).u8(0).u8(3).u8(0).u8(0x04);  // 3 states, 3Arrows, reversed
    for (double v : {0.0, 33.0, 67.0}) {
        Double(icons.u8(4).u16(0), v);
        icons.u8(1).u32(0);
    }
    f.Loader.AddCF12(icons.v);
    f.Loader.Finish();

    const TConditionalFormatRuleDXF& s = f.List.GetItem(0).Rules.at(0);
    ASSERT_TRUE(s.ColorScale);
    EXPECT_EQ(s.ColorScale->Values.GetItem(0).Kind, CfvoMin);
    EXPECT_EQ(s.ColorScale->Values.GetItem(1).Kind, CfvoMax);
    ASSERT_EQ(s.ColorScale->Colors.Count(), 2);
    EXPECT_EQ(s.ColorScale->Colors.Get(1).GetColorType(), TColorType::RGB);

    const TConditionalFormatRuleDXF& i = f.List.GetItem(1).Rules.at(0);
    ASSERT_TRUE(i.IconSet);
    EXPECT_EQ(i.IconSet->IconSet, 1);
    EXPECT_TRUE(i.IconSet->Reverse);
    ASSERT_EQ(i.IconSet->Values.Count(), 3);
    EXPECT_EQ(i.IconSet->Values.GetItem(1).Formula, u"33");
    EXPECT_TRUE(i.IconSet->Values.GetItem(1).GreaterOrEqual);
    EXPECT_EQ(i.Priority, 2);
    EXPECT_EQ(f.List.GetItem(0).ToConditionalFormat(nullptr).Validate(), 0);
}

TEST(ConditionalFormatRecords, Cf12ColourScaleAsTheSpreadsheetApplicationWritesIt)
{
    // A three-point scale with the 16 template bytes, ending exactly at the
    // last colour: read one byte off it ran past the record's end.
    TFixture f;
    f.Loader.AddCondFmt(CondFmt(1, {{{0, 9, 0, 0}}}).v, 0);
    Bytes scale;
    for (int i = 0; i < 12; ++i)
        scale.u8(0);
    scale.u8(3).u8(0).u16(0).u16(0);
    scale.u32(0).u16(0);  // DXFN12 of size 0
    scale.u16(0);         // no active formula
    scale.u8(0x02).u16(1).u16(0).u8(16);
    for (int i = 0; i < 16; ++i)
        scale.u8(0);
    scale.u16(0).u8(0).u8(3).u8(3).u8(0x02);  // three points of each kind, background
    scale.u8(2).u16(0);
    Double(scale, 0);  // minimum at 0
    Double(scale.u8(5).u16(0), 50);
    Double(scale, 0.5);  // the 50th percentile, half-way
    scale.u8(3).u16(0);
    Double(scale, 1);  // maximum at 1
    const uint32_t colours[] = {0xF8696Bu, 0xFFEB84u, 0x63BE7Bu};
    for (int i = 0; i < 3; ++i) {
        Double(scale, i / 2.0);
        Double(scale.u32(2).u32(colours[i]), 0.0);
    }
    f.Loader.AddCF12(scale.v);
    f.Loader.Finish();

    const TConditionalFormatRuleDXF& s = f.List.GetItem(0).Rules.at(0);
    ASSERT_TRUE(s.ColorScale);
    ASSERT_EQ(s.ColorScale->Values.Count(), 3);
    EXPECT_EQ(s.ColorScale->Values.GetItem(0).Kind, CfvoMin);
    EXPECT_EQ(s.ColorScale->Values.GetItem(1).Kind, CfvoPercentile);
    EXPECT_EQ(s.ColorScale->Values.GetItem(1).Formula, u"50");
    EXPECT_EQ(s.ColorScale->Values.GetItem(2).Kind, CfvoMax);
    ASSERT_EQ(s.ColorScale->Colors.Count(), 3);
    EXPECT_EQ(s.ColorScale->Colors.Get(2).GetColorType(), TColorType::RGB);
    EXPECT_EQ(s.Priority, 1);
}

// CF12 data bars and top/bottom filters read from their type data.
TEST(ConditionalFormatRecords, Cf12DataBarData)
{
    const struct {
        unsigned Flags, MinLength, MaxLength;
        unsigned ColorType, Rgb;
        unsigned MinKind;  // the first value object; the second is a number 75
        int32_t Direction;
        bool ShowValue;
        int32_t FirstKind;
        const char16_t* FirstFormula;
    } cases[] = {
        {0x00, 10, 90, 2, 0x3366CC, 2, 0, true, CfvoMin, u""},
        // Bit 0: right to left; bit 1: the value is hidden.
        {0x01, 0, 100, 2, 0x000000, 4, 2, true, CfvoPercent, u"25"},
        {0x02, 5, 50, 2, 0xFFFFFF, 5, 0, false, CfvoPercentile, u"25"},
        {0x03, 20, 80, 2, 0x00FF00, 0, 2, false, CfvoNum, u"25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Flags);
        TFixture f;
        f.Loader.AddCondFmt(CondFmt(1, {{{0, 9, 0, 0}}}).v, 0);
        f.Loader.AddCFEx(CfEx(1, 0, 0, 0, true).v);
        Bytes bar = Cf12Head(4, 1);
        bar.u8(0).u8(0).u8(0).u8(c.Flags).u8(c.MinLength).u8(c.MaxLength);
        Double(bar.u32(c.ColorType).u32(c.Rgb), 0.0);
        // A minimum or maximum carries no number; the others their number.
        bar.u8(c.MinKind).u16(0);
        if (c.MinKind != 2 && c.MinKind != 3)
            Double(bar, 25.0);
        Double(bar.u8(1).u16(0), 75.0);
        f.Loader.AddCF12(bar.v);
        f.Loader.Finish();
        const TConditionalFormatRuleDXF& rule = f.List.GetItem(0).Rules.at(0);
        ASSERT_TRUE(rule.DataBar);
        const TConditionalFormatDefDataBarDXF& d = *rule.DataBar;
        EXPECT_EQ(rule.Kind, CfDataBar);
        EXPECT_EQ(d.Direction, c.Direction);
        EXPECT_EQ(d.ShowValue, c.ShowValue);
        EXPECT_EQ(d.MinLength, static_cast<int32_t>(c.MinLength));
        EXPECT_EQ(d.MaxLength, static_cast<int32_t>(c.MaxLength));
        EXPECT_EQ(d.Colors.FillColor.GetColorType(), TColorType::RGB);
        // The colour's bytes are red, green, blue in file order.
        const uint32_t rgb = ((c.Rgb & 0xFF) << 16) | (c.Rgb & 0xFF00) | ((c.Rgb >> 16) & 0xFF);
        EXPECT_EQ(d.Colors.FillColor.GetRgb() & 0xFFFFFF, rgb);
        ASSERT_EQ(d.Values.Count(), 2);
        EXPECT_EQ(d.Values.GetItem(0).Kind, c.FirstKind);
        EXPECT_EQ(d.Values.GetItem(0).Formula, c.FirstFormula);
        EXPECT_EQ(d.Values.GetItem(1).Kind, CfvoNum);
        EXPECT_EQ(d.Values.GetItem(1).Formula, u"75");
    }
}

TEST(ConditionalFormatRecords, Cf12FilterData)
{
    const struct {
        unsigned Flags, Rank;
        bool Bottom, Percent;
    } cases[] = {
        {0x01, 10, false, false},  // top 10
        {0x00, 5, true, false},    // bottom 5
        {0x03, 20, false, true},   // top 20 %
        {0x02, 1, true, true},     // bottom 1 %
        {0x01, 1000, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Flags << " " << c.Rank);
        TFixture f;
        f.Loader.AddCondFmt(CondFmt(1, {{{0, 9, 0, 0}}}).v, 0);
        f.Loader.AddCFEx(CfEx(1, 0, 0, 0, true).v);
        Bytes filter = Cf12Head(5, 1);
        // The filter's size, then a reserved byte, the flags and the rank.
        filter.u16(4).u8(0).u8(c.Flags).u16(c.Rank);
        f.Loader.AddCF12(filter.v);
        f.Loader.Finish();
        const TConditionalFormatRuleDXF& rule = f.List.GetItem(0).Rules.at(0);
        EXPECT_EQ(rule.Kind, CfTop10);
        EXPECT_EQ(rule.Bottom, c.Bottom);
        EXPECT_EQ(rule.Percent, c.Percent);
        EXPECT_EQ(rule.Rank, static_cast<int32_t>(c.Rank));
    }
}

TEST(ConditionalFormatRecords, DamagedBodiesRaiseCodedErrors)
{
    struct TCase {
        const char* Name;
        Bytes Body;
        bool IsCondFmt;
    } cases[] = {
        {"range count past the body", CondFmt(1, {}).u16(0), true},
        {"CONDFMT cut short", Bytes().u16(0).u16(2), true},
        {"CF formula past the body", Cf(1, 3, Bytes().u8(0x1E), Bytes()), false},
        {"CF without its DXFN", Bytes().u8(1).u8(3).u16(0).u16(0), false},
    };
    cases[0].Body.v[12] = 0xFF;  // range count
    for (TCase& c : cases) {
        TFixture f;
        if (!c.IsCondFmt)
            f.Loader.AddCondFmt(CondFmt(1, {{{0, 0, 0, 0}}}).v, 0);
        if (c.Name == std::string("CF formula past the body"))
            c.Body.v[2] = 9;  // formula 1 longer than what is left
        EXPECT_THROW(c.IsCondFmt ? f.Loader.AddCondFmt(c.Body.v, 0) : f.Loader.AddCF(c.Body.v),
                     EZuraVezXlsAdapterException)
            << c.Name;
    }
}

TEST(ConditionalFormatRecords, Cf12GradientFillsAndAStopOutsideTheFill)
{
    // A CF12 formula rule whose DXFN12 holds an empty DXFN and a gradient
    // extension: two stops, the second at the position given.
    auto rule = [](double position) {
        Bytes gradient;
        gradient.u32(0);
        Double(gradient, 45.0);
        for (int i = 0; i < 4; ++i)
            Double(gradient, 0.0);
        gradient.u32(2);
        for (double at : {0.0, position}) {
            Double(gradient.u16(2).u32(0x00FF00), at);
            Double(gradient, 0.0);
        }
        Bytes ext;
        ext.u16(0).u16(0).u16(0).u16(1).u16(6).u16(static_cast<unsigned>(4 + gradient.size()));
        ext.v.insert(ext.v.end(), gradient.v.begin(), gradient.v.end());
        Bytes b;
        for (int i = 0; i < 12; ++i)
            b.u8(0);
        b.u8(2).u8(0).u16(0).u16(0);
        b.u32(static_cast<uint32_t>(6 + ext.size()));
        EmptyDxfn(b);
        b.v.insert(b.v.end(), ext.v.begin(), ext.v.end());
        b.u16(0).u8(0).u16(1).u16(0).u8(0);
        return b;
    };
    TReportCollector reports;
    TFixture f;
    f.Loader.AddCondFmt(CondFmt(1, {{{0, 0, 0, 0}}}).v, 0);
    f.Loader.AddCF12(rule(1.0).v);
    f.Loader.AddCF12(rule(1.5).v);
    f.Loader.Finish();
    const auto& rules = f.List.GetItem(0).Rules;
    ASSERT_EQ(rules.size(), 2u);
    const TDXFRecord& good = *f.Globals.DXFs.GetDXF(rules[0].DxfIndex);
    ASSERT_NE(good.Fill.GetGradient(), nullptr);
    EXPECT_EQ(good.Fill.GetGradient()->GetStops().size(), 2u);
    // The bad stop costs the gradient, not the rule.
    EXPECT_EQ(f.Globals.DXFs.GetDXF(rules[1].DxfIndex)->Fill.GetGradient(), nullptr);
    ASSERT_EQ(reports.Reports.size(), 1u);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 1);
}

TEST(ConditionalFormatRecords, AFormulaThatCannotBeShownIsReportedAndLeftOut)
{
    // Found by fuzzing: an operator without operands, and a format the
    // workbook has built in.
    TReportCollector reports;
    TFixture f;
    f.Loader.AddCondFmt(CondFmt(1, {{{0, 0, 0, 0}}}).v, 0);
    ASSERT_NO_THROW(f.Loader.AddCF(Cf(2, 0, Bytes().u8(0x03), Bytes()).v));
    // A user number format whose text is a built-in one.
    Bytes general;
    general.u8(1).u8(0).u16(0).u16(0).u32(1u << 25).u16(1).u16(12).u16(7).u8(0).chars8("General");
    ASSERT_NO_THROW(f.Loader.AddCF(general.v));
    f.Loader.Finish();
    ASSERT_EQ(f.List.GetItem(0).Rules.size(), 2u);
    EXPECT_TRUE(f.List.GetItem(0).Rules[0].Formula1.empty());
    EXPECT_EQ(f.Globals.DXFs.GetDXF(f.List.GetItem(0).Rules[1].DxfIndex)->NumberFormat->Text, u"General");
    ASSERT_EQ(reports.Reports.size(), 1u);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidFormulaTokens), 1);
    EXPECT_EQ(reports.Reports[0].second, u"The file has an invalid formula.");
}

TEST(ConditionalFormatRecords, Cf12ValueFormulasShowTheirOwnSheetWithoutIt)
{
    // Two sheets, each with a colour scale whose thresholds are formulas
    // through EXTERNSHEET entries 0 (Data) and 1 (Report); the third scale
    // names an entry the table lacks.
    auto scale = [](std::initializer_list<unsigned> entries) {
        Bytes b = Cf12Head(3, 1);
        b.u8(0).u8(0).u8(0).u8(static_cast<unsigned>(entries.size())).u8(static_cast<unsigned>(entries.size())).u8(0);
        for (unsigned xti : entries) {
            b.u8(7).u16(7).u8(0x3A).u16(xti).u16(0).u16(0);  // =$A$1 through the entry
            Double(b, 0);
        }
        for (size_t i = 0; i < entries.size(); ++i)
            Double(Double(b, 0).u32(2).u32(0xFF0000), 0.0);
        return b;
    };
    auto sheet = [&](bool withBadEntry) {
        test::Stream s;
        s.rec(0x01B0, CondFmt(1, {{{0, 9, 0, 0}}})).rec(0x087A, scale({0, 1}));
        if (withBadEntry)
            s.rec(0x087A, scale({7, 1}));
        return s;
    };
    test::Stream globals;
    globals.rec(0x01AE, Bytes().u16(2).u16(0x0401));  // this workbook's SUPBOOK
    globals.rec(0x0017, Bytes().u16(2).u16(0).u16(0).u16(0).u16(0).u16(1).u16(1));
    TReportCollector reports;
    auto book = test::LoadBiff8Stream(test::BuildWorkbook(globals, {{"Data", 0x10, sheet(false)},
                                                                    {"Report", 0x10, sheet(true)}}));
    auto values = [&](int32_t sheetIndex, size_t rule) {
        const TConditionalFormatDXFList& list = *book->Sheets->GetSheet(sheetIndex)->ConditionalFormats;
        const TConditionalFormatRuleDXF& r = list.GetItem(0).Rules.at(rule);
        std::vector<std::pair<std::u16string, bool>> out;
        for (int32_t i = 0; i < r.ColorScale->Values.Count(); ++i)
            out.emplace_back(r.ColorScale->Values.GetItem(i).Formula, r.ColorScale->Values.GetItem(i).RefersToOtherSheets);
        return out;
    };
    using TValues = std::vector<std::pair<std::u16string, bool>>;
    EXPECT_EQ(values(0, 0), (TValues{{u"$A$1", false}, {u"Report!$A$1", true}}));
    EXPECT_EQ(values(1, 0), (TValues{{u"Data!$A$1", true}, {u"$A$1", false}}));
    // The bad entry costs its value alone, reported as an invalid formula.
    EXPECT_EQ(values(1, 1), (TValues{{u"", false}, {u"$A$1", false}}));
    ASSERT_EQ(reports.Reports.size(), 1u);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidFormulaTokens), 1);
}

// A rule whose CONDFMT is lost has no cells to apply to: it goes, reported,
// and the formats after it load.
TEST(ConditionalFormatRecords, ARuleWithoutItsFormatIsDroppedWithAReport)
{
    test::Stream sheet;
    sheet.rec(0x01B1, Cf(1, 5, IntFormula(10), Bytes()))
        .rec(0x087A, Cf12Head(3, 1))
        .rec(0x01B0, CondFmt(1, {{{0, 9, 0, 0}}}))
        .rec(0x01B1, Cf(2, 0, IntFormula(1), Bytes()));
    TReportCollector reports;
    auto book = test::LoadBiff8Stream(test::BuildWorkbook(test::Stream(), {{"Data", 0x10, sheet}}));
    const TConditionalFormatDXFList& list = *book->Sheets->GetSheet(0)->ConditionalFormats;
    ASSERT_EQ(list.Count(), 1);
    ASSERT_EQ(list.GetItem(0).Rules.size(), 1u);
    EXPECT_EQ(list.GetItem(0).Rules[0].Formula1, u"1");
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), 2);
    EXPECT_TRUE(reports.Mentions(u"A CF record of the sheet \"Data\" follows no conditional format record"));
    EXPECT_TRUE(reports.Mentions(u"A CF12 record of the sheet \"Data\""));
}
