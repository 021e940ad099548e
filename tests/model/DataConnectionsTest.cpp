// The connections value tree: equality over every field and part, hash codes
// that agree with it, parts owned and replaced, list bounds; the holders of a
// sheet's timelines and the workbook's calculation options when new.
#include <gtest/gtest.h>

#include <cmath>

#include "model/DataConnections.h"
#include "model/ModelTestUtil.h"
#include "model/SheetDataHolders.h"
#include "model/WorkbookGlobals.h"

using namespace zv;

namespace {

// A connection with every kind of part filled.
TDataConnection FullConnection()
{
    // Each part is filled before it is moved into the connection, because the local unique_ptr is
    // null afterwards. The web query and text import parts hold lists of their own, so copying or
    // comparing has to go two levels down to reach everything set here.
    TDataConnection c;
    c.Id = 3;
    c.Name = u"Rates";
    c.Type = 4;
    c.RefreshOnLoad = true;
    auto web = std::make_unique<TDataConnectionWebQueryProperties>();
    web->Url = u"https://example.org";
    auto table = std::make_unique<TDataConnectionTable>();
    table->SetIndex(std::optional<int32_t>(2));
    web->Tables.Add(std::move(table));
    c.SetWebQueryProperties(std::move(web));
    auto text = std::make_unique<TDataConnectionTextImportProperties>();
    text->Delimiter = u";";
    text->TextFields.Add(std::make_unique<TDataConnectionTextField>());
    c.SetTextImportProperties(std::move(text));
    auto parameters = std::make_unique<TDataConnectionParameters>();
    auto p = std::make_unique<TDataConnectionParameter>();
    p->Name = u"Region";
    p->Integer = 10;
    parameters->Add(std::move(p));
    c.SetParameters(std::move(parameters));
    // These two parts stay at their default values. The copy check in the collection test needs
    // the OLAP part to be present.
    c.SetDbProperties(std::make_unique<TDataConnectionDbProperties>());
    c.SetOlapProperties(std::make_unique<TDataConnectionOlapProperties>());
    return c;
}

} // namespace

TEST(DataConnections, EqualityReachesEveryPart)
{
    // The parts sit behind owning pointers and the copy has its own, so equality has to come from
    // comparing what the parts contain. Comparing the pointers would report a difference here.
    const TDataConnection a = FullConnection();
    TDataConnection b = a;
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());

    // Only the text-import delimiter differs.
    auto text = std::make_unique<TDataConnectionTextImportProperties>(*a.TextImportProperties());
    text->Delimiter = u",";
    b.SetTextImportProperties(std::move(text));
    EXPECT_FALSE(a.Equals(b));

    // No web-query part is not an empty one.
    TDataConnection none, empty;
    empty.SetWebQueryProperties(std::make_unique<TDataConnectionWebQueryProperties>());
    EXPECT_FALSE(none.Equals(empty));
    EXPECT_FALSE(empty.Equals(none));
    // Unequal objects may in general share a hash code. This check asks for more: a missing part
    // and a default one must also hash differently.
    EXPECT_NE(none.GetHashCode(), empty.GetHashCode());

    // A parameter's nullable values: null is not 0.
    TDataConnectionParameter p, q;
    q.Integer = 0;
    EXPECT_FALSE(p.Equals(q));
    // Assigning an empty optional returns the value to null, so the NaN checks below start from
    // two equal parameters.
    q.Integer = std::optional<int32_t>();
    EXPECT_TRUE(p.Equals(q));
    // A NaN read from a file still equals its copy, and hashes alike.
    p.Double = std::nan("1");
    // The two NaNs differ at least in sign. A plain == is false even for a NaN against itself, and
    // hashing the raw bits would give two codes, so Equals and GetHashCode both have to treat NaN
    // as one value.
    q.Double = -std::nan("2");
    EXPECT_TRUE(p.Equals(q));
    EXPECT_EQ(p.GetHashCode(), q.GetHashCode());
    q.Double = 0.0;
    EXPECT_FALSE(p.Equals(q));

    // A web table by index clears its name when the index goes.
    TDataConnectionTable byIndex, byName;
    byIndex.Name = u"T";
    byIndex.SetIndex(std::optional<int32_t>(1));
    byName.Name = u"T";
    EXPECT_FALSE(byIndex.Equals(byName));
    // The name was "T" until here, so the empty name comes from SetIndex itself. The hash check
    // then shows that neither the index nor the name leaves a trace compared with a new table.
    byIndex.SetIndex(std::optional<int32_t>());
    EXPECT_EQ(byIndex.Name, u"");
    EXPECT_EQ(byIndex.GetHashCode(), TDataConnectionTable().GetHashCode());
}

TEST(DataConnections, CollectionsOwnAndCompareTheirElements)
{
    IDataConnections list = CreateDataConnections();
    EXPECT_EQ(list->Count(), 0);
    // Add takes ownership and returns the position of the new element, here 0 and then 1.
    EXPECT_EQ(list->Add(std::make_unique<TDataConnection>(FullConnection())), 0);
    EXPECT_EQ(list->Add(std::make_unique<TDataConnection>()), 1);
    // With two elements the valid positions are 0 and 1, so Count() is the first one past the end.
    zv::test::ExpectIndexOutOfBounds([&] { list->GetItem(list->Count()); });
    zv::test::ExpectIndexOutOfBounds([&] { list->GetItem(-1); });

    TDataConnections copy = *list;
    EXPECT_TRUE(copy.Equals(*list));
    EXPECT_EQ(copy.GetHashCode(), list->GetHashCode());
    // The copy owns its own parts.
    copy.GetItem(0).SetOlapProperties(nullptr);
    EXPECT_NE(list->GetItem(0).OlapProperties(), nullptr);
    EXPECT_FALSE(copy.Equals(*list));

    // Order counts.
    TDataConnections swapped;
    swapped.Add(std::make_unique<TDataConnection>(list->GetItem(1)));
    swapped.Add(std::make_unique<TDataConnection>(list->GetItem(0)));
    EXPECT_FALSE(swapped.Equals(*list));

    // SetItem replaces the default connection at position 1, so both positions now hold equal but
    // separate full connections.
    list->SetItem(1, std::make_unique<TDataConnection>(FullConnection()));
    EXPECT_TRUE(list->GetItem(1).Equals(list->GetItem(0)));
    list->Delete(0);
    EXPECT_EQ(list->Count(), 1);
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
}

TEST(SheetDataHolders, TimelinesAreOwnedInOrder)
{
    TTimelineList timelines;
    EXPECT_EQ(timelines.Count(), 0);
    // On an empty list even position 0 is out of bounds.
    zv::test::ExpectIndexOutOfBounds([&] { timelines.GetItem(0); });
    timelines.Add(std::make_unique<TTimeline>(u"<timeline name=\"A\"/>"));
    timelines.Add(std::make_unique<TTimeline>(u"<timeline name=\"B\"/>"));
    EXPECT_EQ(timelines.GetItem(1).Xml, u"<timeline name=\"B\"/>");
}

TEST(CalcOptions, DefaultsWithoutRecords)
{
    // No setter has run, so the getters must supply these values themselves.
    const TCalcOptions options;
    EXPECT_EQ(options.GetCalcMode(), 1);
    EXPECT_EQ(options.GetIterationCount(), 100);
    EXPECT_EQ(options.GetRefMode(), 1);
    EXPECT_FALSE(options.GetIterate());
    EXPECT_DOUBLE_EQ(options.GetMaxChange(), 0.001);
    EXPECT_TRUE(options.GetSaveRecalc());

    TCalcOptions set;
    set.SetCalcMode(2);
    set.SetIterationCount(7);
    set.SetIterate(true);
    set.SetMaxChange(0.5);
    set.SetRefMode(0);
    EXPECT_EQ(set.GetCalcMode(), 2);
    // The stored word is not the mode number: mode 2 is kept as 0xFFFF, which is -1 as a signed
    // 16-bit value, and GetCalcMode turns it back into 2.
    EXPECT_EQ(set.CalcMode->GetWord(0), 0xFFFF);
    EXPECT_EQ(set.GetIterationCount(), 7);
    EXPECT_TRUE(set.GetIterate());
    EXPECT_DOUBLE_EQ(set.GetMaxChange(), 0.5);
    EXPECT_EQ(set.GetRefMode(), 0);
}
