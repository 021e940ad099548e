// The record tree read from carrier records: headers and bodies split over
// records, client data between drawing records, and the guards against
// damaged trees.
#include <gtest/gtest.h>

#include "core/ZuraVezException.h"
#include "drawing/EscherTestSupport.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/EscherWriting.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/officeart/SolverRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"

namespace zv {
namespace {

using namespace test;

Bytes AnchorBody(std::initializer_list<uint16_t> words)
{
    Bytes b;
    for (uint16_t w : words)
        Put16(b, w);
    return b;
}

Bytes SpBody(uint32_t id, uint32_t flags)
{
    Bytes b;
    Put32(b, id);
    Put32(b, flags);
    return b;
}

// A drawing of one group and one shape with client data and a text box.
Bytes ShapeWithClientData(uint32_t shapeId)
{
    return Container(0xF004, {Atom(0x0CA2, 0xF00A, SpBody(shapeId, 0xA00)),
                              Atom(0, 0xF010, AnchorBody({2, 1, 512, 3, 128, 4, 256, 6, 16})),
                              Atom(0, 0xF011, {})});
}

int ExpectXlsErr(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZuraVezXlsAdapterException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return -1;
}

TEST(EscherTree, HeaderSplitOverAContinueAndOverTwoGroupRecords)
{
    const Bytes bse = Atom(0x0052, 0xF007, Bytes(40, 7));
    const Bytes group = Container(0xF000, {Atom(0, 0xF006, Bytes(24, 1)), Container(0xF001, {bse}, 1)});
    // Cut inside the Dgg header (CONTINUE), then inside the BSE header (next
    // MSODRAWINGGROUP record, which the group reads on into).
    const size_t cut1 = 11, cut2 = 8 + 32 + 8 + 5;
    TMiscRecordList records;
    Add(records, Carrier(0xEB, Slice(group, 0, cut1), {Slice(group, cut1, cut2)}));
    Add(records, Carrier(0xEB, Slice(group, cut2, group.size())));
    TDrawingGroup g(TDrawingGroup::SheetGroupId, 0);
    g.LoadFromRecords(records);
    ASSERT_NE(g.GetBStore(), nullptr);
    ASSERT_EQ(g.GetBStore()->GetCount(), 1);
    EXPECT_EQ(g.GetBStore()->GetEntry(1)->Data, Bytes(40, 7));
    EXPECT_EQ(g.GetBStore()->GetEntry(1)->BlipIndex, 1);
    EXPECT_EQ(g.GetDgg()->Data, Bytes(24, 1));

    // Written back in one carrier record, byte for byte.
    TEscherMemoryStream out;
    g.SaveToStream(out);
    EXPECT_EQ(out.Bytes, Cat({Bytes{0xEB, 0, static_cast<uint8_t>(group.size()), 0}, group}));
}

TEST(EscherTree, BodySplitOverTwoDrawingRecordsWithClientDataBetween)
{
    const Bytes shape1 = ShapeWithClientData(1025);
    const Bytes shape2 = ShapeWithClientData(1026);
    const Bytes dg = Container(0xF002, {Atom(0x0010, 0xF008, SpBody(2, 1026)), Container(0xF003, {shape1, shape2})});
    // First record: up to the end of shape 1's client data; then OBJ; then
    // the second shape, cut inside its anchor with another record after it.
    const size_t end1 = 8 + 16 + 8 + shape1.size();
    const size_t cut = end1 + 8 + 16 + 8 + 7;
    TMiscRecordList records;
    Add(records, Carrier(0xEC, Slice(dg, 0, end1)));
    Add(records, Carrier(0x5D, ObjBody(8, 1)));
    Add(records, Carrier(0xEC, Slice(dg, end1, cut)));
    Add(records, Carrier(0xEC, Slice(dg, cut, dg.size())));
    Add(records, Carrier(0x5D, ObjBody(8, 2)));

    TDrawingGroup group(TDrawingGroup::SheetGroupId, 0);
    TEscherDrawingTree tree;
    tree.LoadFromRecords(records, group, false);
    ASSERT_NE(tree.Root(), nullptr);
    EXPECT_TRUE(tree.Root()->IsLoaded());
    TEscherDwgCache& cache = *tree.Cache();
    ASSERT_EQ(cache.ObjCache.size(), 2u);
    EXPECT_EQ(cache.ObjCache[0]->GetObjId(), 1);
    EXPECT_EQ(cache.ObjCache[1]->GetObjId(), 2);
    EXPECT_EQ(cache.MaxObjId, 2);
    ASSERT_EQ(cache.AnchorCache.size(), 2u);
    for (auto* a : cache.AnchorCache) {
        auto* anchor = dynamic_cast<TEscherImageAnchorRecord*>(a);
        ASSERT_NE(anchor, nullptr);
        EXPECT_EQ(anchor->Col1, 1);
        EXPECT_EQ(anchor->Dx1, 512);
        EXPECT_EQ(anchor->Row1, 3);
        EXPECT_EQ(anchor->Dy2, 16);
    }
    EXPECT_NE(cache.Patriarch, nullptr);
    EXPECT_NE(cache.Dg, nullptr);
    int32_t index;
    EXPECT_TRUE(cache.ShapeCache.Find(1026, index));
    EXPECT_EQ(index, 1);
}

} // namespace
} // namespace zv
