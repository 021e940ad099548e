// Shape geometry: built-in guides, formula evaluation and its guards,
// cloning with a shape's adjust values.
#include <gtest/gtest.h>

#include <cmath>

#include "drawingmodel/geometry/ShapeGeom.h"

using namespace zv;

namespace {

IShapeGuide Op(std::u16string name, TShapeFormulaOp op, std::vector<IShapeGuide> args)
{
    return std::make_shared<TShapeGuide>(std::move(name), std::make_unique<TShapeOpFormula>(op, std::move(args)));
}

IShapeGuide Val(std::u16string name, double v)
{
    return std::make_shared<TShapeGuide>(std::move(name), std::make_unique<TShapeVal>(v));
}

const TDrawingRelativeRect k200x100 = TDrawingRelativeRect::Create(0, 0, 200, 100);

double Eval(const IShapeGuide& g, const TDrawingRelativeRect& r = k200x100)
{
    return g->Evaluate(r, NewShapeEvaluationPass());
}

} // namespace

TEST(ShapeGeom, BuiltInGuideNames)
{
    const struct {
        const char16_t* Name;
        double Value;
    } cases[] = {
        {u"ssd2", 50}, {u"ss", 100},  {u"ls", 200},   {u"w", 200},     {u"hd2", 50},    {u"wd10", 20},
        {u"vc", 50},   {u"hc", 100},  {u"l", 0},      {u"3cd4", 16200000}, {u"cd8", 2700000}, {u"-5cd8", -13500000},
    };
    for (const auto& c : cases) {
        IShapeGuide g = FindBuiltInGuide(c.Name);
        ASSERT_TRUE(g) << std::string(c.Name, c.Name + 2);
        EXPECT_DOUBLE_EQ(Eval(g), c.Value);
    }
    EXPECT_FALSE(FindBuiltInGuide(u"123"));
    EXPECT_FALSE(FindBuiltInGuide(u"adj"));
    EXPECT_FALSE(FindBuiltInGuide(u""));
    EXPECT_EQ(FindBuiltInGuide(u"w"), FindBuiltInGuide(u"w"));
}

TEST(ShapeGeom, FormulasOfEveryKind)
{
    auto v = [](double x) { return Val(u"", x); };
    const struct {
        TShapeFormulaOp Op;
        std::vector<double> Args;
        double Value;
    } cases[] = {
        {TShapeFormulaOp::MulDiv, {6, 4, 3}, 8},       {TShapeFormulaOp::AddSub, {6, 4, 3}, 7},
        {TShapeFormulaOp::AddDiv, {6, 4, 2}, 5},       {TShapeFormulaOp::IfElse, {1, 4, 3}, 4},
        {TShapeFormulaOp::IfElse, {0, 4, 3}, 3},       {TShapeFormulaOp::Abs, {-7}, 7},
        {TShapeFormulaOp::ArcTan, {0, 1}, 5400000},    {TShapeFormulaOp::Cos, {10, 5400000 * 2}, -10},
        {TShapeFormulaOp::Max, {1, 2}, 2},             {TShapeFormulaOp::Min, {1, 2}, 1},
        {TShapeFormulaOp::Mod, {2, 3, 6}, 7},          {TShapeFormulaOp::Pin, {0, -5, 10}, 0},
        {TShapeFormulaOp::Pin, {0, 50, 10}, 10},       {TShapeFormulaOp::Pin, {0, 5, 10}, 5},
        {TShapeFormulaOp::Sin, {10, 5400000}, 10},     {TShapeFormulaOp::Sqrt, {16}, 4},
        {TShapeFormulaOp::CosArcTan, {10, 1, 0}, 10},  {TShapeFormulaOp::SinArcTan, {10, 0, 1}, 10},
        // Guarded: no NaN or infinity reaches a caller.
        {TShapeFormulaOp::MulDiv, {1, 1, 0}, 0},       {TShapeFormulaOp::AddDiv, {0, 0, 0}, 0},
        {TShapeFormulaOp::Sqrt, {-4}, 0},
    };
    for (const auto& c : cases) {
        std::vector<IShapeGuide> args;
        for (double a : c.Args)
            args.push_back(v(a));
        EXPECT_NEAR(Eval(Op(u"g", c.Op, args)), c.Value, 1e-6) << std::string(ShapeFormulaOperator(c.Op).begin(),
                                                                              ShapeFormulaOperator(c.Op).end());
    }
    EXPECT_EQ(Eval(Val(u"", -5400000)), -5400000);
    IShapeGuide undef = std::make_shared<TShapeGuide>(u"u", std::make_unique<TShapeUndefFormula>(u"foo 1 2"));
    EXPECT_EQ(Eval(undef), 0);
    EXPECT_EQ(undef->GetFormula()->ArgumentsText(), u"foo 1 2");
}

TEST(ShapeGeom, CyclesAndLongChainsEndInsteadOfExhaustingTheStack)
{
    // a = b + 1 and b = a + 1.
    auto formulaB = std::make_unique<TShapeOpFormula>(TShapeFormulaOp::AddSub,
                                                      std::vector<IShapeGuide>{nullptr, Val(u"", 1), Val(u"", 0)});
    TShapeOpFormula* b = formulaB.get();
    auto guideB = std::make_shared<TShapeGuide>(u"b", std::move(formulaB));
    IShapeGuide a = Op(u"a", TShapeFormulaOp::AddSub, {guideB, Val(u"", 1), Val(u"", 0)});
    b->Args[0] = a;
    EXPECT_TRUE(std::isfinite(Eval(a)));
    b->Args[0] = nullptr;  // no reference cycle left behind

    // Each guide refers to the one before: evaluated to the depth limit, freed without recursion.
    TShapeGeom geom(u"");
    geom.GetGuides().Add(Val(u"g0", 1));
    for (int i = 1; i < 200000; ++i)
        geom.GetGuides().Add(
            Op(u"g", TShapeFormulaOp::AddSub, {geom.GetGuides().Item(i - 1), Val(u"", 1), Val(u"", 0)}));
    const double last = Eval(geom.GetGuides().Item(geom.GetGuides().Count() - 1));
    EXPECT_TRUE(std::isfinite(last));
    EXPECT_LE(last, TShapeGuide::MaxDepth);

    IShapeGuide counted = Val(u"c", 3);
    const uint64_t pass = NewShapeEvaluationPass();
    counted->Evaluate(k200x100, pass);
    counted->SetCachedValue(pass, 42);  // a second evaluation in the pass uses the cache
    EXPECT_EQ(counted->Evaluate(k200x100, pass), 42);
    EXPECT_EQ(counted->Evaluate(k200x100, NewShapeEvaluationPass()), 3);
}

TEST(ShapeGeom, ResolveWithReplacesOnlyTheNamedAdjustValue)
{
    TShapeGeom preset(u"demo");
    preset.GetAdjustValues().Add(Val(u"adj1", 10));
    preset.GetAdjustValues().Add(Val(u"adj2", 20));
    preset.GetGuides().Add(Op(u"sum", TShapeFormulaOp::AddSub, {preset.FindGuide(u"adj1", false),
                                                                 preset.FindGuide(u"adj2", false), Val(u"", 0)}));
    TShapeGuideList shape;
    shape.Add(Val(u"adj2", 100));
    IShapeGeom resolved = preset.ResolveWith(&shape);
    EXPECT_EQ(Eval(resolved->FindGuide(u"adj1", false)), 10);
    EXPECT_EQ(Eval(resolved->FindGuide(u"adj2", false)), 100);
    EXPECT_EQ(Eval(resolved->FindGuide(u"sum", false)), 110);
    // The preset itself is untouched, and a clone is equal to it.
    EXPECT_EQ(Eval(preset.FindGuide(u"sum", false)), 30);
    EXPECT_TRUE(preset.Clone()->Equals(preset));
    EXPECT_FALSE(resolved->Equals(preset));
}

TEST(ShapeGeom, ConnectorEnds)
{
    EXPECT_EQ(TShapeConnector().ShapeId(), -1);
    const TShapeConnector c = TShapeConnector::Create(7, 2);
    EXPECT_EQ(c.ShapeId(), 7);
    EXPECT_EQ(c.SiteIndex(), 2);
}
