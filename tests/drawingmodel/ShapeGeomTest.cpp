// Shape geometry: built-in guides, formula evaluation and its guards,
// cloning with a shape's adjust values.
#include <gtest/gtest.h>

#include <cmath>

#include "drawingmodel/geometry/ShapeGeom.h"

using namespace zv;

namespace {

// Wraps an operator and its arguments in a named guide. The arguments are shared pointers to other
// guides, so a guide used in several formulas stays one object and is not copied.
IShapeGuide Op(std::u16string name, TShapeFormulaOp op, std::vector<IShapeGuide> args)
{
    return std::make_shared<TShapeGuide>(std::move(name), std::make_unique<TShapeOpFormula>(op, std::move(args)));
}

// Makes a constant guide. Literals inside formulas use it with an empty name, while adjust values
// need a name to be found by.
IShapeGuide Val(std::u16string name, double v)
{
    return std::make_shared<TShapeGuide>(std::move(name), std::make_unique<TShapeVal>(v));
}

// The box is twice as wide as it is high, so a mix-up of width and height, or of the shorter and
// longer side, gives a different number.
const TDrawingRelativeRect k200x100 = TDrawingRelativeRect::Create(0, 0, 200, 100);

// Each call starts a new evaluation pass, so a value cached by an earlier call cannot answer for
// this one.
double Eval(const IShapeGuide& g, const TDrawingRelativeRect& r = k200x100)
{
    return g->Evaluate(r, NewShapeEvaluationPass());
}

// a = b + 1 and b = a + 1; the cycle is broken again when it goes, so no
// reference cycle is left behind.
struct TGuideCycle {
    TGuideCycle()
    {
        // Neither guide can be finished before the other exists, so b starts with an empty first
        // argument, a is built on top of b, and then the gap in b is filled with a.
        auto formula = std::make_unique<TShapeOpFormula>(TShapeFormulaOp::AddSub,
                                                         std::vector<IShapeGuide>{nullptr, Val(u"", 1), Val(u"", 0)});
        // The address has to be taken before the formula is moved into its guide. It stays valid
        // for as long as B lives, since the guide owns the formula from then on.
        BFormula = formula.get();
        B = std::make_shared<TShapeGuide>(u"b", std::move(formula));
        A = Op(u"a", TShapeFormulaOp::AddSub, {B, Val(u"", 1), Val(u"", 0)});
        BFormula->Args[0] = A;
    }
    // The body runs before the members are destroyed, so B still keeps the formula alive here.
    // Without this step each guide would hold the other and neither would ever be freed.
    ~TGuideCycle() { BFormula->Args[0] = nullptr; }
    // A copy would share the same two guides, and the first of the two to be destroyed would open
    // the ring under the other.
    TGuideCycle(const TGuideCycle&) = delete;
    TGuideCycle& operator=(const TGuideCycle&) = delete;
    IShapeGuide A, B;
    TShapeOpFormula* BFormula = nullptr;
};

} // namespace

TEST(ShapeGeom, BuiltInGuideNames)
{
    // With a width of 200 and a height of 100 the shorter side is 100, so ssd2 is 50, and wd10 is
    // 200 / 10 = 20. Angles count in 60000ths of a degree: 3cd4 is 270 * 60000 = 16200000, and the
    // minus sign in -5cd8 gives -225 * 60000 = -13500000.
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
    // Plain numbers, names of adjust values and empty text are not built in; the answer is null,
    // and it is up to the caller to look elsewhere.
    EXPECT_FALSE(FindBuiltInGuide(u"123"));
    EXPECT_FALSE(FindBuiltInGuide(u"adj"));
    EXPECT_FALSE(FindBuiltInGuide(u""));
    // Compares the pointers: asking twice for a name gives the same shared guide.
    EXPECT_EQ(FindBuiltInGuide(u"w"), FindBuiltInGuide(u"w"));
}

TEST(ShapeGeom, FormulasOfEveryKind)
{
    auto v = [](double x) { return Val(u"", x); };
    // MulDiv is 6 * 4 / 3 = 8, AddSub 6 + 4 - 3 = 7 and AddDiv (6 + 4) / 2 = 5. Mod is the length
    // of a vector, the root of 4 + 9 + 36, which is 7. ArcTan takes x before y, so {0, 1} points
    // straight along y and gives 90 degrees, or 5400000. Pin holds its middle argument between the
    // outer two.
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
        // The tolerance is needed for the trigonometric rows, where sines and cosines of converted
        // angles are not exact.
        EXPECT_NEAR(Eval(Op(u"g", c.Op, args)), c.Value, 1e-6) << std::string(ShapeFormulaOperator(c.Op).begin(),
                                                                              ShapeFormulaOperator(c.Op).end());
    }
    EXPECT_EQ(Eval(Val(u"", -5400000)), -5400000);
    // A formula that cannot be interpreted evaluates to 0 but keeps its full text, so it is not
    // lost when the arguments are asked for again.
    IShapeGuide undef = std::make_shared<TShapeGuide>(u"u", std::make_unique<TShapeUndefFormula>(u"foo 1 2"));
    EXPECT_EQ(Eval(undef), 0);
    EXPECT_EQ(undef->GetFormula()->ArgumentsText(), u"foo 1 2");
}

TEST(ShapeGeom, CyclesAndLongChainsEndInsteadOfExhaustingTheStack)
{
    {
        const TGuideCycle cycle;
        // The true value of the cycle does not exist; what matters is that the depth limit ends
        // the descent and a finite number comes back.
        EXPECT_TRUE(std::isfinite(Eval(cycle.A)));
    }

    // Each guide refers to the one before: evaluated to the depth limit, freed without recursion.
    TShapeGeom geom(u"");
    geom.GetGuides().Add(Val(u"g0", 1));
    // Each guide adds 1 to the one before, so a full evaluation of the last would give 200000.
    // Stopping at the depth limit gives at most MaxDepth, which the check below uses as proof that
    // the limit took effect.
    for (int i = 1; i < 200000; ++i)
        geom.GetGuides().Add(
            Op(u"g", TShapeFormulaOp::AddSub, {geom.GetGuides().Item(i - 1), Val(u"", 1), Val(u"", 0)}));
    const double last = Eval(geom.GetGuides().Item(geom.GetGuides().Count() - 1));
    EXPECT_TRUE(std::isfinite(last));
    EXPECT_LE(last, TShapeGuide::MaxDepth);

    IShapeGuide counted = Val(u"c", 3);
    const uint64_t pass = NewShapeEvaluationPass();
    counted->Evaluate(k200x100, pass);
    // The cached value 42 differs from the real value 3 on purpose. Within the same pass the cache
    // answers; a new pass number makes it stale, and the formula is evaluated again to 3.
    counted->SetCachedValue(pass, 42);  // a second evaluation in the pass uses the cache
    EXPECT_EQ(counted->Evaluate(k200x100, pass), 42);
    EXPECT_EQ(counted->Evaluate(k200x100, NewShapeEvaluationPass()), 3);
}

TEST(ShapeGeom, ResolveWithReplacesOnlyTheNamedAdjustValue)
{
    TShapeGeom preset(u"demo");
    preset.GetAdjustValues().Add(Val(u"adj1", 10));
    preset.GetAdjustValues().Add(Val(u"adj2", 20));
    // The formula points at the two guide objects themselves and not at their names. Resolving
    // therefore has to redirect these arguments to the replaced guide, or the sum would go on
    // using the old value.
    preset.GetGuides().Add(Op(u"sum", TShapeFormulaOp::AddSub, {preset.FindGuide(u"adj1", false),
                                                                 preset.FindGuide(u"adj2", false), Val(u"", 0)}));
    TShapeGuideList shape;
    shape.Add(Val(u"adj2", 100));
    // The list names only adj2, so adj1 stays at 10 and the sum becomes 10 + 100 = 110. The preset
    // must still give 10 + 20 = 30 afterwards, because one preset can serve many shapes.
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
    // An id of -1 means that the connector end is not attached to a shape.
    EXPECT_EQ(TShapeConnector().ShapeId(), -1);
    const TShapeConnector c = TShapeConnector::Create(7, 2);
    EXPECT_EQ(c.ShapeId(), 7);
    EXPECT_EQ(c.SiteIndex(), 2);
}

namespace {

// A geometry with one of everything: adjust value, guide, handle of each
// kind, connection site, text rectangle and path.
IShapeGeom SampleGeometry()
{
    auto geom = std::make_shared<TShapeGeom>(u"sample");
    geom->GetAdjustValues().Add(Val(u"adj", 25000));
    // x1 is the width scaled by adj / 100000: in a box 200 wide that is 200 * 25000 / 100000 = 50.
    geom->GetGuides().Add(Op(u"x1", TShapeFormulaOp::MulDiv, {FindBuiltInGuide(u"w"), geom->FindGuide(u"adj", false),
                                                             Val(u"", 100000)}));
    const IShapeGuide x1 = geom->FindGuide(u"x1", false);
    const IShapeGuide w = FindBuiltInGuide(u"w"), h = FindBuiltInGuide(u"h"), vc = FindBuiltInGuide(u"vc");
    TShapeAdjustHandle xy;
    xy.Position = {x1, FindBuiltInGuide(u"t")};
    // Slot 1 stays empty and the polar handle below fills none at all, so comparing and hashing
    // have to cope with null guides.
    xy.Guides[0] = geom->FindGuide(u"adj", false);
    xy.Guides[2] = Val(u"", 0);
    xy.Guides[3] = Val(u"", 50000);
    geom->GetAdjustHandles().push_back(xy);
    TShapeAdjustHandle polar;
    polar.Polar = true;
    polar.Position = {FindBuiltInGuide(u"hc"), vc};
    geom->GetAdjustHandles().push_back(polar);
    geom->GetConnectionSites().push_back({{x1, vc}, FindBuiltInGuide(u"cd4")});
    geom->SetTextRect(std::make_unique<TShapeTextRect>(TShapeTextRect{FindBuiltInGuide(u"l"), FindBuiltInGuide(u"t"), w, h}));
    TShapePath path;
    TShapeAction move;
    move.Kind = TShapeActionKind::MoveTo;
    move.Points = {{FindBuiltInGuide(u"l"), FindBuiltInGuide(u"t")}};
    TShapeAction line;
    line.Kind = TShapeActionKind::LineTo;
    line.Points = {{x1, h}};
    // The last action is left as constructed, without any points, which covers an action that has
    // nothing to compare but its kind.
    path.Actions = {move, line, TShapeAction()};
    geom->GetPaths().push_back(path);
    return geom;
}

} // namespace

TEST(ShapeGeom, EqualityAndHashCoverEveryPart)
{
    const IShapeGeom base = SampleGeometry();
    // Built separately, so its named guides are different objects from those of the first;
    // equality has to go by content and not by pointer.
    const IShapeGeom same = SampleGeometry();
    EXPECT_TRUE(base->Equals(*same));
    EXPECT_EQ(base->GetHashCode(), same->GetHashCode());
    EXPECT_TRUE(base->Clone()->Equals(*base));
    EXPECT_EQ(base->Clone()->GetHashCode(), base->GetHashCode());

    // Every entry touches one part of the geometry. Some replace a guide by one with the same
    // value: vc and hd2 are both 50 in a box 100 high, yet the handle position must count as
    // changed. Equality is about how a shape is defined, not about what it evaluates to in one
    // box.
    const struct {
        const char* Change;
        void (*Apply)(TShapeGeom&);
    } cases[] = {
        {"adjust value", [](TShapeGeom& g) { g.GetAdjustValues().Add(Val(u"adj2", 1)); }},
        {"guide formula", [](TShapeGeom& g) { g.GetGuides().Add(Val(u"x2", 1)); }},
        {"handle guide", [](TShapeGeom& g) { g.GetAdjustHandles()[0].Guides[3] = Val(u"", 60000); }},
        {"handle kind", [](TShapeGeom& g) { g.GetAdjustHandles()[1].Polar = false; }},
        {"handle position", [](TShapeGeom& g) { g.GetAdjustHandles()[1].Position.Y = FindBuiltInGuide(u"hd2"); }},
        {"handle dropped", [](TShapeGeom& g) { g.GetAdjustHandles().pop_back(); }},
        {"site angle", [](TShapeGeom& g) { g.GetConnectionSites()[0].Angle = FindBuiltInGuide(u"cd2"); }},
        {"site position", [](TShapeGeom& g) { g.GetConnectionSites()[0].Position.X = FindBuiltInGuide(u"r"); }},
        {"site added", [](TShapeGeom& g) { g.GetConnectionSites().push_back(g.GetConnectionSites()[0]); }},
        {"text rectangle", [](TShapeGeom& g) {
             g.SetTextRect(std::make_unique<TShapeTextRect>(TShapeTextRect{FindBuiltInGuide(u"l"), FindBuiltInGuide(u"t"),
                                                                           FindBuiltInGuide(u"wd2"), FindBuiltInGuide(u"h")}));
         }},
        {"no text rectangle", [](TShapeGeom& g) { g.SetTextRect(nullptr); }},
        {"path stroke", [](TShapeGeom& g) { g.GetPaths()[0].Stroke = false; }},
        {"path action", [](TShapeGeom& g) { g.GetPaths()[0].Actions[1].Points[0].Y = FindBuiltInGuide(u"b"); }},
    };
    for (const auto& c : cases) {
        // A new sample for each entry, so that one change never covers for another.
        const IShapeGeom changed = SampleGeometry();
        c.Apply(*changed);
        EXPECT_FALSE(base->Equals(*changed)) << c.Change;
        // Asked both ways round because of the entries that add or drop an element: a loop over
        // the shorter list alone would find no difference.
        EXPECT_FALSE(changed->Equals(*base)) << c.Change;
        // Different hashes are not promised for unequal objects in general. The check holds for
        // these samples and shows that each part feeds into the hash; a change to the hash
        // function could make one pair collide without being wrong.
        EXPECT_NE(base->GetHashCode(), changed->GetHashCode()) << c.Change;
    }
}

TEST(ShapeGeom, EqualityOfLongChainsAndCyclesStaysShallow)
{
    // Named arguments are references: comparing 200000 chained guides, or
    // two that refer to each other, neither recurses nor loops.
    TShapeGeom chain(u"");
    chain.GetGuides().Add(Val(u"g0", 1));
    for (int i = 1; i < 200000; ++i) {
        // Every guide gets its own name here, since arguments are compared by name; with one name
        // for all of them a wrong link in the chain would look equal.
        const std::string name = "g" + std::to_string(i);
        chain.GetGuides().Add(Op(std::u16string(name.begin(), name.end()), TShapeFormulaOp::AddSub,
                                 {chain.GetGuides().Item(i - 1), Val(u"", 1), Val(u"", 0)}));
    }
    const IShapeGeom copy = chain.Clone();
    EXPECT_TRUE(chain.Equals(*copy));
    EXPECT_EQ(chain.GetHashCode(), copy->GetHashCode());

    const TGuideCycle cycle;
    TShapeGeom cyclic(u"");
    cyclic.GetGuides().Add(cycle.A);
    cyclic.GetGuides().Add(cycle.B);
    // Comparing the geometry with itself still has to end: following the arguments of a to b and
    // back to a would never do so.
    EXPECT_TRUE(cyclic.Equals(cyclic));
    EXPECT_EQ(cyclic.GetHashCode(), cyclic.GetHashCode());
}
