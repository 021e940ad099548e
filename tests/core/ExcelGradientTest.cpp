/*
 * Covers linear and rectangular gradients behind their shared interface: range checks, changes to
 * the stop list, equality with its hash, and cloning. TwoStops builds a new list on every call, so
 * a test can alter its stops without touching another gradient's.
 */
#include "core/ExcelGradient.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "core/ZuraVezException.h"

using namespace zv;

namespace {

// Runs f and expects a ParameterOutOfRange error about the named parameter. Searching backwards
// from position 0 can match only at the start, so a result of 0 means that the message begins with
// this text; its remainder is left open.
void ExpectParameterError(const std::function<void()>& f, const std::u16string& name)
{
    try
    {
        f();
        ADD_FAILURE() << "no error";
    }
    catch (const EZuraVezCoreException& e)
    {
        EXPECT_EQ(e.ErrorCode(), ZvErr::ParameterOutOfRange);
        EXPECT_EQ(e.Message().rfind(u"Invalid value for parameter \"" + name + u"\"", 0), 0u);
    }
}

TGradientStops TwoStops()
{
    return {TGradientStop::Create(TExcelColor::FromTheme(4), 0),
            TGradientStop::Create(TExcelColor::FromArgb(0xFFFFFFFF), 1.0)};
}

} // namespace

TEST(ExcelGradient, StopPositionsAreFractions)
{
    EXPECT_EQ(TGradientStop::Create(TExcelColor::FromIndex(2), 1.0).GetPosition(), 1.0);
    ExpectParameterError([] { TGradientStop::Create(TExcelColor::FromIndex(2), 1.0000001); }, u"Position");
    ExpectParameterError([] { TGradientStop::Create(TExcelColor::FromIndex(2), -0.1); }, u"Position");
    // NaN compares false with both limits, so a check for below 0 or above 1 would let it through.
    ExpectParameterError([] { TGradientStop::Create(TExcelColor::FromIndex(2), NAN); }, u"Position");
    // The sides are checked both when a gradient is created and in the setters.
    ExpectParameterError([] { NewRectangularGradient({}, 0, 0, 0, 1.5); }, u"Right");
    ExpectParameterError([] { NewRectangularGradient({}, -1, 0, 0, 0); }, u"Top");
    ExpectParameterError([] { NewRectangularGradient()->SetLeft(NAN); }, u"Left");
    ExpectParameterError([] { NewRectangularGradient()->SetBottom(2); }, u"Bottom");
}

TEST(ExcelGradient, StopCountsAndIndexesAreChecked)
{
    auto g = NewLinearGradient();
    g->SetStopCount(3);
    EXPECT_EQ(g->GetStops().size(), 3u);
    g->SetStop(2, TGradientStop::Create(TExcelColor::FromIndex(9), 0.5));
    EXPECT_EQ(g->GetStops()[2].GetPosition(), 0.5);
    // With three stops the valid indexes are 0 to 2. A bad index raises another exception type
    // than a bad count does.
    EXPECT_THROW(g->SetStop(3, TGradientStop()), EArgumentOutOfRangeException);
    EXPECT_THROW(g->SetStop(-1, TGradientStop()), EArgumentOutOfRangeException);
    ExpectParameterError([&] { g->SetStopCount(-1); }, u"StopCount");
    ExpectParameterError([&] { g->SetStopCount(IExcelGradient::MaxStopCount + 1); }, u"StopCount");
    // The refused counts must leave the list alone, so the check has to come before the resize.
    EXPECT_EQ(g->GetStops().size(), 3u);
}

TEST(ExcelGradient, EqualityByKindStopsAndGeometry)
{
    const auto a = NewLinearGradient(TwoStops(), 45);
    // The angles differ by about 1E-13 and count as equal, so the hash has to ignore that
    // difference too.
    const auto b = NewLinearGradient(TwoStops(), 45.0000000000001);
    EXPECT_TRUE(a->Equals(*b));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    EXPECT_FALSE(a->Equals(*NewLinearGradient(TwoStops(), 46)));

    const auto rect = NewRectangularGradient(TwoStops(), 0.5, 0.5, 0.5, 0.5);
    // The stops are the same, so only the gradient kind can tell the two apart, and it must do so
    // from either side.
    EXPECT_FALSE(a->Equals(*rect));
    EXPECT_FALSE(rect->Equals(*a));
    EXPECT_TRUE(rect->Equals(*NewRectangularGradient(TwoStops(), 0.5, 0.5, 0.5, 0.5)));
    EXPECT_FALSE(rect->Equals(*NewRectangularGradient(TwoStops(), 0.5, 0.5, 0.5, 0.25)));

    TGradientStops other = TwoStops();
    other[1].SetColor(TExcelColor::FromArgb(0xFFFFFFFE));
    EXPECT_FALSE(a->Equals(*NewLinearGradient(other, 45)));
    // The lists now hold two stops and one, with the first stop equal, so comparing only the stops
    // both have would wrongly succeed.
    other.pop_back();
    EXPECT_FALSE(a->Equals(*NewLinearGradient(other, 45)));
    EXPECT_FALSE(a->Equals(*NewLinearGradient({}, 45)));
    EXPECT_TRUE(NewLinearGradient()->Equals(*NewLinearGradient()));

    EXPECT_TRUE(GradientsEqual(nullptr, nullptr));
    EXPECT_FALSE(GradientsEqual(a.get(), nullptr));
    EXPECT_FALSE(GradientsEqual(nullptr, a.get()));
}

TEST(ExcelGradient, ClonesShareNoStops)
{
    const auto original = NewRectangularGradient(TwoStops(), 0.1, 0.2, 0.3, 0.4);
    const TExcelGradientRef clone = original->CloneGradient();
    ASSERT_TRUE(clone->Equals(*original));
    // With a shared list the original's first position would become 0.3 as well.
    clone->SetStop(0, TGradientStop::Create(TExcelColor::FromIndex(7), 0.3));
    EXPECT_EQ(original->GetStops()[0].GetPosition(), 0);
    EXPECT_FALSE(clone->Equals(*original));
    // CloneGradient returns the general gradient reference; the cast shows that the clone kept its
    // concrete type and with it the four sides.
    const auto* rect = dynamic_cast<const TExcelRectangularGradient*>(clone.get());
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetRight(), 0.4);
}
