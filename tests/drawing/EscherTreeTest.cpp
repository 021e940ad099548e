// The record tree read from carrier records: headers and bodies split over
// records, client data between drawing records, and the guards against
// damaged trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "core/ZuraVezException.h"
#include "ReportCollector.h"
#include "drawing/EscherTestSupport.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/EscherWriting.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/officeart/SolverRecords.h"
#include "drawing/sheetdrawing/Biff5Pictures.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/TxoRecord.h"

namespace zv {
namespace {

using namespace test;

ByteVec AnchorBody(std::initializer_list<uint16_t> words)
{
    ByteVec b;
    for (uint16_t w : words)
        Put16(b, w);
    return b;
}

ByteVec SpBody(uint32_t id, uint32_t flags)
{
    ByteVec b;
    Put32(b, id);
    Put32(b, flags);
    return b;
}

// A drawing of one group and one shape with client data and a text box.
ByteVec ShapeWithClientData(uint32_t shapeId)
{
    return Container(0xF004, {Atom(0x0CA2, 0xF00A, SpBody(shapeId, 0xA00)),
                              Atom(0, 0xF010, AnchorBody({2, 1, 512, 3, 128, 4, 256, 6, 16})),
                              Atom(0, 0xF011, {})});
}

TEST(EscherTree, HeaderSplitOverAContinueAndOverTwoGroupRecords)
{
    const ByteVec bse = Atom(0x0052, 0xF007, ByteVec(40, 7));
    const ByteVec group = Container(0xF000, {Atom(0, 0xF006, ByteVec(24, 1)), Container(0xF001, {bse}, 1)});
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
    EXPECT_EQ(g.GetBStore()->GetEntry(1)->Data, ByteVec(40, 7));
    EXPECT_EQ(g.GetBStore()->GetEntry(1)->BlipIndex, 1);
    EXPECT_EQ(g.GetDgg()->Data, ByteVec(24, 1));

    // Written back in one carrier record, byte for byte.
    TEscherMemoryStream out;
    g.SaveToStream(out);
    EXPECT_EQ(out.Bytes, Cat({ByteVec{0xEB, 0, static_cast<uint8_t>(group.size()), 0}, group}));
}

TEST(EscherTree, BodySplitOverTwoDrawingRecordsWithClientDataBetween)
{
    const ByteVec shape1 = ShapeWithClientData(1025);
    const ByteVec shape2 = ShapeWithClientData(1026);
    const ByteVec dg = Container(0xF002, {Atom(0x0010, 0xF008, SpBody(2, 1026)), Container(0xF003, {shape1, shape2})});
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
    // An id the cache lacks: not found, at the place it would take.
    EXPECT_FALSE(cache.ShapeCache.Find(1024, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(cache.ShapeCache.Find(5000, index));
    EXPECT_EQ(index, 2);
}

TEST(EscherTree, CommentBoxesAreFoundByObjectIdWithTheirText)
{
    // MSODRAWING up to the client data, the comment's OBJ (id 5), MSODRAWING
    // with the client text box, then the TXO with its text and runs.
    const ByteVec shape = Container(0xF004, {Atom(0x0CA2, 0xF00A, SpBody(1025, 0xA00)),
                                           Atom(0, 0xF010, AnchorBody({2, 1, 512, 3, 128, 4, 256, 6, 16})),
                                           Atom(0, 0xF011, {}), Atom(0, 0xF00D, {})});
    const ByteVec dg = Container(0xF002, {Atom(0x0010, 0xF008, SpBody(1, 1025)), Container(0xF003, {shape})});
    const size_t end1 = dg.size() - 8;
    ByteVec txo;
    for (uint16_t w : {0x0212, 0, 0, 0, 0, 2, 16, 0, 0})
        Put16(txo, w);
    TMiscRecordList records;
    Add(records, Carrier(0xEC, Slice(dg, 0, end1)));
    Add(records, Carrier(0x5D, ObjBody(25, 5)));
    Add(records, Carrier(0xEC, Slice(dg, end1, dg.size())));
    Add(records, Carrier(0x1B6, txo, {{0, 'H', 'i'}, {0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}}));
    TDrawingGroup group(TDrawingGroup::SheetGroupId, 0);
    TEscherDrawingTree tree;
    tree.LoadFromRecords(records, group, false);
    const TObjectIdIndex ids(tree.Root());
    const TEscherClientDataRecord* box = ids.Find(5);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ObjOf(*box)->GetObjType(), 25);
    ASSERT_NE(TextOf(*box), nullptr);
    EXPECT_EQ(TextOf(*box)->Text, u"Hi");
    EXPECT_EQ(ids.Find(6), nullptr);

    // An OBJ where the text box waits for its TXO is dropped with a report;
    // the comment keeps its object, and its text when the TXO follows.
    for (bool txoFollows : {false, true}) {
        SCOPED_TRACE(txoFollows);
        TMiscRecordList swapped;
        Add(swapped, Carrier(0xEC, Slice(dg, 0, end1)));
        Add(swapped, Carrier(0x5D, ObjBody(25, 5)));
        Add(swapped, Carrier(0xEC, Slice(dg, end1, dg.size())));
        Add(swapped, Carrier(0x5D, ObjBody(25, 6)));
        if (txoFollows)
            Add(swapped, Carrier(0x1B6, txo, {{0, 'H', 'i'}, {0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}}));
        zv::test::TReportCollector reports;
        TEscherDrawingTree stray;
        stray.LoadFromRecords(swapped, group, false);
        const TObjectIdIndex strayIds(stray.Root());
        ASSERT_NE(strayIds.Find(5), nullptr);
        EXPECT_EQ(strayIds.Find(6), nullptr);
        EXPECT_TRUE(reports.Mentions(u"An OBJ record that no shape waits for was dropped."));
        EXPECT_EQ(reports.Mentions(u"A text box whose TXO record is missing was kept without it."), !txoFollows);
        const auto* text = TextOf(*strayIds.Find(5));
        EXPECT_EQ(text ? text->Text : u"", txoFollows ? u"Hi" : u"");
    }
}

// A chart's OBJ takes the substream after it along; without one (as in the
// drawings built for Open XML charts, kept apart) it is an object all the
// same.
TEST(EscherTree, AChartObjectTakesTheSubstreamThatFollowsIt)
{
    const ByteVec dg = Container(0xF002, {Atom(0x0010, 0xF008, SpBody(1, 1025)),
                                        Container(0xF003, {ShapeWithClientData(1025)})});
    for (bool substream : {true, false}) {
        SCOPED_TRACE(substream);
        TMiscRecordList records;
        Add(records, Carrier(0xEC, dg));
        Add(records, Carrier(0x5D, ObjBody(5, 1)));
        if (substream) {
            Add(records, Carrier(0x809, ByteVec{0x00, 0x06, 0x20, 0x00}));
            Add(records, Carrier(0x0A, {}));
        }
        Add(records, Carrier(0x3E, ByteVec(18, 0)));  // the sheet goes on
        TDrawingGroup group(TDrawingGroup::SheetGroupId, 0);
        TEscherDrawingTree tree;
        tree.LoadFromRecords(records, group, false);
        ASSERT_EQ(tree.Cache()->ObjCache.size(), 1u);
        const auto* data = dynamic_cast<const TRawClientData*>(tree.Cache()->ObjCache[0]->ClientData.get());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->Records().size(), substream ? 3u : 1u);
        EXPECT_EQ(data->Obj()->GetObjType(), 5);
    }
}

TMiscRecordList& Records(TMiscRecordList& list, std::initializer_list<std::pair<int32_t, ByteVec>> records)
{
    for (const auto& [id, data] : records)
        Add(list, Carrier(id, data));
    return list;
}

TEST(EscherTree, DamagedTreesRaiseCodedErrors)
{
    auto nested = [](int depth) {
        ByteVec b = Atom(0, 0xF00A, SpBody(1, 0));
        for (int i = 0; i < depth; ++i)
            b = Container(0xF003, {b});
        return b;
    };
    ByteVec negative = Container(0xF000, {Atom(0, 0xF006, ByteVec(16, 0))});
    negative[7] = 0x80;  // the group container's length becomes negative
    ByteVec negativeDgg = Container(0xF000, {Atom(0, 0xF006, ByteVec(16, 0))});
    negativeDgg[8 + 7] = 0x80;
    ByteVec overrun = Container(0xF000, {Atom(0, 0xF006, ByteVec(16, 0))});
    overrun[4] -= 1;  // the child ends one byte after its container
    overrun.push_back(0);
    // A body far longer than the bytes that arrive: no allocation of it.
    ByteVec huge = Container(0xF000, {Atom(0, 0xF006, ByteVec(16, 0))});
    huge[8 + 4] = huge[8 + 5] = huge[8 + 6] = 0xFF;
    huge[8 + 7] = 0x7F;
    huge[4] = huge[5] = huge[6] = 0xFF;
    huge[7] = 0x7F;
    const ByteVec dgg = Atom(0, 0xF006, ByteVec(16, 0));
    const ByteVec group = Container(0xF000, {dgg});
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, ByteVec>> records;
        int code;
    } cases[] = {
        {"depth", {{0xEB, Container(0xF000, {nested(70)})}}, 20},
        // Lengths running past their container or the records: the group
        // keeps what reads (the header cut to its container; nothing of
        // an atom whose body is not there), reported.
        {"child past its container", {{0xEB, overrun}}, -1},
        {"header's length negative", {{0xEB, negativeDgg}}, -1},
        {"group container's length negative", {{0xEB, negative}}, -1},
        {"huge length", {{0xEB, huge}}, -1},
        {"ends early", {{0xEB, Slice(group, 0, 20)}}, -1},
        {"ends early, another record follows", {{0xEB, Slice(group, 0, 20)}, {0xEC, Slice(group, 20, group.size())}}, 4},
        {"second group", {{0xEB, group}, {0xEB, group}}, 4},
        // A header cut with its record is skipped: the group ends there, as
        // above.
        {"header cut, next record of another id", {{0xEB, Slice(group, 0, 12)}, {0x3C, Slice(group, 12, group.size())}}, 4},
        {"two blip stores", {{0xEB, Container(0xF000, {Container(0xF001, {}), Container(0xF001, {})})}}, 21},
        {"two headers", {{0xEB, Container(0xF000, {dgg, dgg})}}, 23},
        {"root is an atom", {{0xEB, dgg}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMiscRecordList list;
        for (const auto& [id, data] : c.records)
            Add(list, Carrier(id, data));
        TDrawingGroup g(TDrawingGroup::SheetGroupId, 0);
        EXPECT_EQ(ExpectXlsErr([&] { g.LoadFromRecords(list); }), c.code);
    }

    const ByteVec sp = Container(0xF004, {Atom(0, 0xF00A, SpBody(1025, 0))});
    struct SheetCase {
        const char* what;
        ByteVec drawing;
        int code;
    } sheetCases[] = {
        {"two drawing headers", Container(0xF002, {Atom(0x10, 0xF008, ByteVec(8, 0)), Atom(0x10, 0xF008, ByteVec(8, 0))}), 22},
        {"two solvers", Container(0xF002, {Container(0xF005, {}), Container(0xF005, {})}), 24},
        // An atom's header ends the last record: its body is not there. The
        // drawing ends before it, keeping the shape's container.
        {"body missing", Container(0xF002, {sp}), -1},
    };
    for (const SheetCase& c : sheetCases) {
        SCOPED_TRACE(c.what);
        TMiscRecordList list;
        const size_t cut = std::string(c.what) == "body missing" ? 8 + 8 + 8 : c.drawing.size();
        Add(list, Carrier(0xEC, Slice(c.drawing, 0, cut)));
        TDrawingGroup g(TDrawingGroup::SheetGroupId, 0);
        TEscherDrawingTree tree;
        EXPECT_EQ(ExpectXlsErr([&] { tree.LoadFromRecords(list, g, false); }), c.code);
    }

    // Group records inside a sheet drawing are kept as plain records: they
    // neither clash with the group's nor stand in for them.
    {
        TMiscRecordList groupList, sheetList;
        Add(groupList, Carrier(0xEB, Container(0xF000, {dgg, Container(0xF001, {})})));
        Add(sheetList, Carrier(0xEC, Container(0xF002, {dgg, Container(0xF001, {})})));
        TDrawingGroup g(TDrawingGroup::SheetGroupId, 0);
        g.LoadFromRecords(groupList);
        TEscherBStoreRecord* store = g.GetBStore();
        TEscherDrawingTree tree;
        tree.LoadFromRecords(sheetList, g, false);
        EXPECT_EQ(g.GetBStore(), store);
        EXPECT_EQ(dynamic_cast<TEscherBStoreRecord*>(tree.Root()->Children[1]), nullptr);
    }

    TEscherContainerRecord empty({0xF, 0xF000, 0}, nullptr, nullptr, nullptr);
    EXPECT_EQ(ExpectXlsErr([&] { empty.LastChild(); }), 20);
    EXPECT_EQ(ExpectXlsErr([&] { empty.Children.GetItem(-1); }), 20);
    EXPECT_EQ(ExpectXlsErr([&] { empty.Children.GetItem(0); }), 20);
    TEscherMemoryStream out;
    TEscherContainerRecord open({0xF, 0xF000, 8}, nullptr, nullptr, nullptr);
    EXPECT_EQ(ExpectXlsErr([&] { open.SaveToStream(out, nullptr); }), 19);
}

TEST(EscherTree, HeaderBodyBoundaryAndOddRecordsLoad)
{
    // A record that ends right after an atom's header: the body comes in
    // the next drawing record. Unknown atoms keep their bytes, unknown
    // containers their children, an align rule is kept as it was read, and
    // an empty client text box waits for its TXO.
    const ByteVec unknownAtom = Atom(0x20, 0xF0AA, ByteVec{1, 2, 3});
    const ByteVec unknownContainer = Container(0xF0AB, {Atom(0, 0xF0AC, ByteVec{9})});
    const ByteVec shape = Container(0xF004, {Atom(0x0CA2, 0xF00A, SpBody(1025, 0xA00)), Atom(0, 0xF00D, {})});
    const ByteVec solver = Container(0xF005, {Atom(0, 0xF013, ByteVec(8, 4)), Atom(0, 0xF014, ByteVec{6, 0, 0, 0, 1, 4, 0, 0})});
    const ByteVec dg = Container(0xF002, {Container(0xF003, {shape}), unknownAtom, unknownContainer, solver});
    const size_t cut = 8 + 8 + 8 + 16 + 8;  // after the text box's header
    TMiscRecordList list;
    Records(list, {{0xEC, Slice(dg, 0, cut - 8)}, {0xEC, Slice(dg, cut - 8, cut)}});
    Records(list, {{0x1B6, ByteVec(18, 0)}, {0xEC, Slice(dg, cut, cut + 8)}, {0xEC, Slice(dg, cut + 8, dg.size())}});
    TDrawingGroup g(TDrawingGroup::SheetGroupId, 0);
    TEscherDrawingTree tree;
    tree.LoadFromRecords(list, g, false);
    ASSERT_TRUE(tree.Root()->IsLoaded());
    std::vector<std::string> walk;
    ForEachEscherRecord(*tree.Root(), [&](const TEscherRecord& r, int depth) {
        walk.push_back(std::to_string(depth) + ":" + std::to_string(r.Id - 0xF000));
    });
    EXPECT_EQ(walk, (std::vector<std::string>{"0:2", "1:3", "2:4", "3:10", "3:13", "1:170", "1:171", "2:172", "1:5",
                                              "2:19", "2:20"}));
    auto& root = *tree.Root();
    EXPECT_EQ(ByteVec(root.Children[1]->GetData().begin(), root.Children[1]->GetData().end()), (ByteVec{1, 2, 3}));
    EXPECT_TRUE(root.Children[2]->IsContainer());
    auto* box = dynamic_cast<TEscherClientTextBoxRecord*>(
        static_cast<TEscherContainerRecord*>(static_cast<TEscherContainerRecord*>(root.Children[0])->Children[0])
            ->Children[1]);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->ClientData, nullptr);
    EXPECT_EQ(box->ClientData->ClientKind(), TClientType::Text);
    auto* solverRec = tree.Cache()->Solver;
    ASSERT_NE(solverRec, nullptr);
    EXPECT_EQ(ByteVec(solverRec->Children[0]->GetData().begin(), solverRec->Children[0]->GetData().end()), ByteVec(8, 4));
    auto* arc = dynamic_cast<TEscherArcRuleRecord*>(solverRec->Children[1]);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->Shape, tree.Cache()->ShapeCache.GetItem(0));
    EXPECT_EQ(solverRec->NextRuleId(), 8);
}

TEST(EscherTree, HeaderFooterDrawingSkipsRepeatedHeaders)
{
    auto hf = [](const ByteVec& data) {
        ByteVec b(14, 0);
        b[0] = 0x66;
        b[1] = 0x08;
        b[12] = 1;
        return Cat({b, data});
    };
    ByteVec size;
    Put32(size, 0x80000001u);
    Put32(size, 300);
    const ByteVec dg = Container(0xF002, {Container(0xF003, {Container(0xF004, {Atom(0, 0xF00A, SpBody(1025, 0)),
                                                                              Atom(0, 0xF010, size)})})});
    TMiscRecordList list;
    Records(list, {{0x866, hf(Slice(dg, 0, 30))}, {0x866, hf(Slice(dg, 30, dg.size()))}});
    TDrawingGroup g(TDrawingGroup::HeaderFooterGroupId, 14);
    TEscherDrawingTree tree;
    tree.LoadFromRecords(list, g, false);
    ASSERT_EQ(tree.Cache()->AnchorCache.size(), 1u);
    auto* anchor = dynamic_cast<TEscherHeaderAnchorRecord*>(tree.Cache()->AnchorCache[0]);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->Width, 0x80000001u);
    EXPECT_EQ(anchor->Height, 300u);
    // Written back in one HFPicture record with its repeated header.
    TEscherMemoryStream out;
    tree.SaveToStream(out);
    EXPECT_EQ(out.Bytes, Cat({ByteVec{0x66, 0x08, static_cast<uint8_t>(14 + dg.size()), 0}, hf(dg)}));
}

// Rows and columns past 16 bits: the wide body carries them, the fields
// hold them through copies, and only writing fits them to a binary sheet
// (the far corner clamped, a first corner past the limits refused) without
// changing the fields.
TEST(EscherTree, WideCellAnchors)
{
    const TClientAnchor far = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 100000, 10, 1, 20, 100002, 30, 3, 40);
    ASSERT_TRUE(TEscherImageAnchorRecord::NeedsWideBody(far));
    const TBytes body = TEscherImageAnchorRecord::BodyOf(far);
    ASSERT_EQ(body.size(), TEscherImageAnchorRecord::WideLength);
    TEscherImageAnchorRecord a({TEscherImageAnchorRecord::WideInstance << 4, 0xF010, static_cast<int32_t>(body.size())},
                               nullptr, nullptr, nullptr, false);
    a.LoadBytes(body);
    a.Loaded = a.Length;
    a.AfterLoad();
    EXPECT_EQ(std::vector<int32_t>({a.Row1, a.Dy1, a.Col1, a.Dx1, a.Row2, a.Dy2, a.Col2, a.Dx2}),
              std::vector<int32_t>({100000, 10, 1, 20, 100002, 30, 3, 40}));
    EXPECT_EQ(a.GetAnchor().Row2, 100002);

    TEscherCopyContext context;
    context.RowOffset = 10;
    context.ColOffset = 300;
    const std::unique_ptr<TEscherRecord> copied = a.CopyTo(context, nullptr, nullptr, nullptr);
    const auto& copy = static_cast<const TEscherImageAnchorRecord&>(*copied);
    EXPECT_EQ(std::vector<int32_t>({copy.Row1, copy.Col1, copy.Row2, copy.Col2, copy.Dy2}),
              std::vector<int32_t>({100010, 301, 100012, 303, 30}));

    EXPECT_EQ(ExpectXlsErr([&] { a.GetBytes(); }), static_cast<int>(XlsErr::TooManyRows));
    EXPECT_EQ(a.Row1, 100000);
    TClientAnchor wide = far;
    wide.Row1 = 5;
    wide.Col1 = 300;
    a.SetAnchor(wide);
    EXPECT_EQ(ExpectXlsErr([&] { a.GetBytes(); }), static_cast<int>(XlsErr::TooManyColumns));
    wide.Col1 = 1;
    a.SetAnchor(wide);
    EXPECT_EQ(a.GetBytes(), AnchorBody({0, 1, 20, 5, 10, 3, 40, 65535, 255}));
    // Written in the 18 bytes of a binary file, instance 0.
    TEscherMemoryStream out;
    a.SaveToStream(out, nullptr);
    EXPECT_EQ(out.Bytes, Cat({ByteVec{0, 0, 0x10, 0xF0, 18, 0, 0, 0}, AnchorBody({0, 1, 20, 5, 10, 3, 40, 65535, 255})}));
    EXPECT_EQ(a.Row2, 100002);
}

TEST(EscherTree, CellAnchors)
{
    TEscherImageAnchorRecord a({0, 0xF010, 18}, nullptr, nullptr, nullptr, false);
    a.LoadBytes(AnchorBody({2, 1, 512, 3, 128, 4, 256, 6, 16}));
    a.AfterLoad();
    EXPECT_EQ(std::vector<int32_t>({a.Flags, a.Col1, a.Dx1, a.Row1, a.Dy1, a.Col2, a.Dx2, a.Row2, a.Dy2}),
              std::vector<int32_t>({2, 1, 512, 3, 128, 4, 256, 6, 16}));
    TClientAnchor anchor = a.GetAnchor();
    EXPECT_EQ(anchor.AnchorType, TZvAnchorType::MoveDontResize);
    EXPECT_EQ(anchor.Row2, 6);
    EXPECT_EQ(anchor.Dx2, 256);
    EXPECT_EQ(a.GetBytes(), AnchorBody({2, 1, 512, 3, 128, 4, 256, 6, 16}));

    TEscherImageAnchorRecord clamped({0, 0xF010, 18}, nullptr, nullptr, nullptr, false);
    clamped.LoadBytes(AnchorBody({3, 0, 2000, 0xFFFF, 300, 0, 0, 0}));  // 16 bytes: Dy2 missing
    clamped.AfterLoad();
    EXPECT_EQ(clamped.Dx1, 1024);
    EXPECT_EQ(clamped.Dy1, 255);
    EXPECT_EQ(clamped.Row1, 0xFFFF);
    EXPECT_EQ(clamped.Dy2, 0);
    TEscherImageAnchorRecord chart({0, 0xF010, 18}, nullptr, nullptr, nullptr, true);
    chart.LoadBytes(AnchorBody({0, 0, 0, 0xFFFF, 0, 5000, 0, 0, 0}));
    chart.AfterLoad();
    EXPECT_EQ(chart.Row1, -1);
    EXPECT_EQ(chart.GetAnchor().Row1, -1);
    EXPECT_EQ(chart.GetBytes(), AnchorBody({0, 0, 0, 0, 0, 4000, 0, 0, 0}));

    // Corners stored end before start name the same rectangle: the anchor
    // reads from its top-left corner, the record keeps its bytes. A BIFF5
    // picture's OBJ anchor reads the same way.
    const ByteVec inverted = AnchorBody({2, 4, 256, 6, 16, 1, 512, 3, 128});
    const ByteVec sameCell = AnchorBody({2, 1, 600, 3, 10, 1, 100, 3, 20});
    ByteVec obj(26, 0);
    obj[8] = 0x04;  // moves with its cells
    std::copy(inverted.begin() + 2, inverted.end(), obj.begin() + 10);
    TEscherImageAnchorRecord back({0, 0xF010, 18}, nullptr, nullptr, nullptr, false);
    back.LoadBytes(inverted);
    back.AfterLoad();
    for (const TClientAnchor& read : {back.GetAnchor(), Biff5ObjAnchor(obj)}) {
        EXPECT_EQ(std::vector<int32_t>({read.Col1, read.GetDx1(), read.Row1, read.GetDy1(), read.Col2, read.GetDx2(),
                                        read.Row2, read.GetDy2()}),
                  std::vector<int32_t>({1, 512, 3, 128, 4, 256, 6, 16}));
    }
    EXPECT_EQ(back.GetBytes(), inverted);
    TEscherImageAnchorRecord inCell({0, 0xF010, 18}, nullptr, nullptr, nullptr, false);
    inCell.LoadBytes(sameCell);
    inCell.AfterLoad();
    const TClientAnchor within = inCell.GetAnchor();
    EXPECT_EQ(std::vector<int32_t>({within.GetDx1(), within.GetDy1(), within.GetDx2(), within.GetDy2()}),
              std::vector<int32_t>({100, 10, 600, 20}));

    for (auto [flags, behaviour] : {std::pair{0, 0}, {1, 0}, {2, 2}, {3, 3}}) {
        a.Flags = flags;
        EXPECT_EQ(a.GetBehaviour(), behaviour);
    }

    TEscherChildAnchorRecord child({0, 0xF00F, 16}, nullptr, nullptr, nullptr);
    child.Right = 100;
    child.Bottom = 50;
    child.ApplyRotation(180);
    EXPECT_EQ(child.GetRect(), (std::array<int64_t, 4>{0, 0, 100, 50}));
    child.ApplyRotation(-270);
    EXPECT_EQ(child.GetRect(), (std::array<int64_t, 4>{25, -25, 75, 75}));
}

TEST(EscherTree, RulesFollowDeletedShapes)
{
    auto rule = [](uint32_t id, uint32_t a, uint32_t b, uint32_t connector) {
        ByteVec r;
        for (uint32_t v : {id, a, b, connector, 0u, 0u})
            Put32(r, v);
        return Atom(0, 0xF012, r);
    };
    auto shape = [](uint32_t id) { return Container(0xF004, {Atom(0, 0xF00A, SpBody(id, 0))}); };
    const ByteVec dg = Container(0xF002, {Container(0xF003, {shape(1025), shape(1026), shape(1027)}),
                                        Container(0xF005, {rule(2, 1025, 9999, 1027), rule(6, 1026, 1025, 1026),
                                                           Atom(0, 0xF017, ByteVec{4, 0, 0, 0, 0x02, 4, 0, 0})})});
    TMiscRecordList list;
    Records(list, {{0xEC, dg}});
    TDrawingGroup g(TDrawingGroup::SheetGroupId, 0);
    TEscherDrawingTree tree;
    tree.LoadFromRecords(list, g, false);
    TEscherSolverContainerRecord& solver = *tree.Cache()->Solver;
    auto* first = dynamic_cast<TEscherConnectorRuleRecord*>(solver.Children[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->ShapeA, nullptr);
    EXPECT_EQ(first->ShapeB, nullptr);
    EXPECT_EQ(solver.FindConnectorRule(1027), first);
    EXPECT_EQ(solver.FindConnectorRule(-1), nullptr);
    EXPECT_EQ(solver.LastRuleId, 6);

    auto& shapes = static_cast<TEscherContainerRecord*>(tree.Root()->Children[0])->Children;
    // A rule made for an Open XML drawing names its shapes by Open XML ids.
    auto& patriarch = *static_cast<TEscherContainerRecord*>(tree.Root()->Children[0]);
    auto xlsx = TEscherConnectorRuleRecord::CreateFromXlsx(&solver, tree.Cache(), nullptr, 5, 6, true, 1027, 1, -3);
    EXPECT_EQ(xlsx->RuleId(), 8u);
    EXPECT_EQ(xlsx->U32At(20), 0u);
    TEscherConnectorRuleRecord* made = xlsx.get();
    solver.Children.Add(std::move(xlsx));
    solver.ResolveXlsxIds({{5, static_cast<TEscherSpContainerRecord*>(patriarch.Children[1])}});
    EXPECT_EQ(made->ShapeA, tree.Cache()->ShapeCache.GetItem(1));
    EXPECT_EQ(made->U32At(4), 1026u);
    EXPECT_EQ(made->ShapeB, nullptr);
    EXPECT_EQ(made->Connector, tree.Cache()->ShapeCache.GetItem(2));
    EXPECT_EQ(made->PendingXlsxA, 0);
    solver.Children.Delete(solver.Children.Count() - 1);

    shapes.Delete(0);  // shape 1025: A of the first rule, B of the second
    EXPECT_EQ(solver.Children.Count(), 3);
    EXPECT_EQ(first->ShapeA, nullptr);
    EXPECT_EQ(first->U32At(4), 0u);
    shapes.Delete(0);  // shape 1026: the second rule's connector and the callout's shape
    EXPECT_EQ(solver.Children.Count(), 1);
    EXPECT_EQ(solver.Children[0], first);
}

TEST(EscherTree, WritingInPieces)
{
    // A 10000-byte atom in a drawing group: the first record holds 8224
    // bytes, a CONTINUE the rest; with HFPicture's 14-byte header 8210 each.
    const ByteVec group = Container(0xF000, {Atom(0, 0xF0AA, ByteVec(10000, 3))});
    for (int32_t id : {TDrawingGroup::SheetGroupId, TDrawingGroup::HeaderFooterGroupId}) {
        SCOPED_TRACE(id);
        const size_t prefix = id == TDrawingGroup::HeaderFooterGroupId ? 14 : 0;
        TMiscRecordList list;
        Records(list, {{id, Cat({ByteVec(prefix, 0), group})}});
        TDrawingGroup g(id, static_cast<int32_t>(prefix));
        g.LoadFromRecords(list);
        TEscherMemoryStream out;
        g.SaveToStream(out);
        const ByteVec& b = out.Bytes;
        const size_t limit = 8224 - prefix;
        ASSERT_EQ(b.size(), 4 + 8224 + 4 + prefix + (group.size() - limit));
        EXPECT_EQ(BytesToUInt16(b, 0), id);
        EXPECT_EQ(BytesToUInt16(b, 2), 8224);
        const size_t second = 4 + 8224;
        EXPECT_EQ(BytesToUInt16(b, second), id == TDrawingGroup::SheetGroupId ? 0x3C : id);
        EXPECT_EQ(BytesToUInt16(b, second + 2), prefix + group.size() - limit);
        if (prefix) {
            EXPECT_EQ(b[4 + 12], 2);
            EXPECT_EQ(b[second + 4 + 12], 2 | 4);
        }
        EXPECT_EQ(Cat({Slice(b, 4 + prefix, second), Slice(b, second + 4 + prefix, b.size())}), group);
        EXPECT_EQ(g.TotalSize(), static_cast<int64_t>(b.size()));
    }

    // Client data between shapes: the drawing goes on in a new MSODRAWING
    // after the OBJ; a shape of the system's own kind 1047 is written as
    // kind 8 with its vertical flip turned, the record left as it was.
    const ByteVec shape1 = ShapeWithClientData(1025);
    const ByteVec shape2 = Container(0xF004, {Atom(static_cast<uint16_t>(1047 << 4 | 2), 0xF00A, SpBody(1026, 0x80))});
    const ByteVec dg = Container(0xF002, {Container(0xF003, {shape1, shape2})});
    const size_t end1 = 8 + 8 + shape1.size();
    TMiscRecordList list;
    Records(list, {{0xEC, Slice(dg, 0, end1)}, {0x5D, ObjBody(8, 1)}, {0xEC, Slice(dg, end1, dg.size())}});
    TDrawingGroup g(TDrawingGroup::SheetGroupId, 0);
    TEscherDrawingTree tree;
    tree.LoadFromRecords(list, g, false);
    TEscherMemoryStream out;
    tree.SaveToStream(out);
    ByteVec expectedShape2 = shape2;
    expectedShape2[8] = static_cast<uint8_t>(8 << 4 | 2);
    expectedShape2[9] = 0;
    expectedShape2[8 + 8 + 4] = 0;
    const ByteVec obj = ObjBody(8, 1);
    const ByteVec expected = Cat({ByteVec{0xEC, 0, static_cast<uint8_t>(end1), 0}, Slice(dg, 0, end1),
                                ByteVec{0x5D, 0, static_cast<uint8_t>(obj.size()), 0}, obj,
                                ByteVec{0xEC, 0, static_cast<uint8_t>(expectedShape2.size()), 0}, expectedShape2});
    EXPECT_EQ(out.Bytes, expected);
    auto* sp = tree.Cache()->ShapeCache.GetItem(1);
    EXPECT_EQ(sp->GetShapeType(), 1047);
    EXPECT_EQ(sp->GetFlags(), 0x80u);
}

TEST(EscherTree, PatriarchIsTheOutermostGroup)
{
    auto group = [](std::vector<ByteVec> shapes) {
        shapes.insert(shapes.begin(), Container(0xF004, {Atom(0x1, 0xF009, ByteVec(16, 0)), Atom(0, 0xF00A, SpBody(1, 5))}));
        return Container(0xF003, shapes);
    };
    const ByteVec dg = Container(0xF002, {group({group({})})});
    TMiscRecordList list;
    Records(list, {{0xEC, dg}});
    TDrawingGroup g(TDrawingGroup::SheetGroupId, 0);
    TEscherDrawingTree tree;
    tree.LoadFromRecords(list, g, false);
    auto* outer = dynamic_cast<TEscherSpgrContainerRecord*>(tree.Root()->Children[0]);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(tree.Cache()->GetPatriarch(), outer);
    auto* first = dynamic_cast<TEscherSpContainerRecord*>(outer->Children[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(FindSpgrRecord(*first), nullptr);
    EXPECT_EQ(FindSpgrRecord(*static_cast<TEscherSpContainerRecord*>(
                  static_cast<TEscherContainerRecord*>(outer->Children[1])->Children[0])) != nullptr, true);
    // The inner group's first shape climbs to the inner group, the top shape.
    auto* inner = static_cast<TEscherContainerRecord*>(outer->Children[1]);
    EXPECT_EQ(static_cast<TEscherContainerRecord*>(inner->Children[0])->Children[0]->GetTopShape(), inner);
    outer->Children.Delete(1);
    EXPECT_EQ(tree.Cache()->GetPatriarch(), outer);
    tree.Root()->Children.Delete(0);
    EXPECT_EQ(tree.Cache()->GetPatriarch(), nullptr);
    TEscherSpContainerRecord bare({0xF, 0xF004, 0}, nullptr, nullptr, nullptr);
    EXPECT_EQ(FindSpgrRecord(bare), nullptr);
}

// A group inside the patriarch whose container's type is damaged, and its
// shape's child anchor likewise: read as the group and the anchor they
// are, by their first child and by their version and size; one report.
TEST(EscherTree, RecordsOfADamagedTypeAreReadByTheirPlace)
{
    const ByteVec groupShape = Container(0xF004, {Atom(0x1, 0xF009, ByteVec(16, 0)), Atom(0x2, 0xF00A, SpBody(1026, 3))});
    const ByteVec child = Container(0xF004, {Atom(0x2, 0xF00A, SpBody(1027, 2)), Atom(0, 0xFFFF, ByteVec(16, 0))});
    ByteVec inner = Container(0xF003, {groupShape, child});
    inner[2] = inner[3] = 0xFF;
    const ByteVec patriarch =
        Container(0xF003, {Container(0xF004, {Atom(0x1, 0xF009, ByteVec(16, 0)), Atom(0x2, 0xF00A, SpBody(1025, 5))}),
                           inner});
    TMiscRecordList list;
    Records(list, {{0xEC, Container(0xF002, {patriarch})}});
    TDrawingGroup g(TDrawingGroup::SheetGroupId, 0);
    TEscherDrawingTree tree;
    test::TReportCollector reports;
    tree.LoadFromRecords(list, g, false);
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidDrawing), 1);
    EXPECT_TRUE(reports.Mentions(u"2 drawing records of a damaged type were read"));
    auto* group = dynamic_cast<TEscherSpgrContainerRecord*>(tree.Cache()->GetPatriarch()->Children[1]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Id, 0xF003);
    auto* shape = dynamic_cast<TEscherSpContainerRecord*>(group->Children[1]);
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(shape->ChildAnchor, nullptr);
    EXPECT_EQ(shape->ChildAnchor->Id, 0xF00F);
}

// A shape container whose length runs on into the shapes after it ends
// where the next shape begins, inside a group too, and a group where a
// shape anchored to the cells begins; an atom of fixed size whose length
// says less takes its size, a shape whose length ends before its client
// data takes the data. The shapes, their OBJs and anchors
// read as from the undamaged drawing, with one report.
TEST(EscherTree, ADamagedLengthCostsNoLaterShape)
{
    const auto clientData = [] { return Atom(0, 0xF011, {}); };
    const ByteVec childAnchor = Atom(0, 0xF00F, AnchorBody({1, 2, 3, 4, 5, 6, 7, 8}));
    const ByteVec groupShape = Container(0xF004, {Atom(0x1, 0xF009, ByteVec(16, 0)), Atom(0x2, 0xF00A, SpBody(1026, 0x201)),
                                                  Atom(0, 0xF010, AnchorBody({2, 1, 0, 3, 0, 4, 0, 6, 0})), clientData()});
    const ByteVec child1 = Container(0xF004, {Atom(0x2, 0xF00A, SpBody(1027, 0xA02)), childAnchor, clientData()});
    const ByteVec child2 = Container(0xF004, {Atom(0x2, 0xF00A, SpBody(1028, 0xA02)), childAnchor, clientData()});
    const ByteVec inner = Container(0xF003, {groupShape, child1, child2});
    const ByteVec top = ShapeWithClientData(1029);
    const ByteVec patriarchShape = Container(0xF004, {Atom(0x1, 0xF009, ByteVec(16, 0)), Atom(0x2, 0xF00A, SpBody(1025, 5))});
    const ByteVec dg = Container(0xF002, {Atom(0x10, 0xF008, SpBody(5, 1029)),
                                        Container(0xF003, {patriarchShape, inner, top})});
    const size_t atPatriarchShape = 32, atInner = atPatriarchShape + patriarchShape.size(), atGroupShape = atInner + 8,
                 atChild1 = atGroupShape + groupShape.size(), atChild2 = atChild1 + child1.size(),
                 atTop = atInner + inner.size();
    // Each client data ends its carrier, and its OBJ follows.
    const auto carriers = [](const ByteVec& drawing, TMiscRecordList& list) {
        const ByteVec end = {0, 0, 0x11, 0xF0, 0, 0, 0, 0};
        size_t from = 0;
        uint16_t obj = 1;
        for (auto at = std::search(drawing.begin(), drawing.end(), end.begin(), end.end()); at != drawing.end();
             at = std::search(at + 8, drawing.end(), end.begin(), end.end())) {
            const size_t to = static_cast<size_t>(at - drawing.begin()) + 8;
            Records(list, {{0xEC, Slice(drawing, from, to)}, {0x5D, ObjBody(obj == 1 ? 0 : 8, obj)}});
            from = to;
            ++obj;
        }
    };
    const auto walk = [](const TEscherDrawingTree& t) {
        std::vector<std::string> out;
        ForEachEscherRecord(*t.Root(), [&](const TEscherRecord& r, int depth) {
            out.push_back(std::to_string(depth) + ":" + std::to_string(r.Id) + ":" + std::to_string(r.Length));
        });
        for (const auto* data : t.Cache()->ObjCache)
            out.push_back("obj " + std::to_string(data->GetObjId()));
        for (const auto* a : t.Cache()->AnchorCache)
            if (const auto* anchor = dynamic_cast<const TEscherImageAnchorRecord*>(a))
                out.push_back("anchor " + std::to_string(anchor->Row1) + "," + std::to_string(anchor->Col2));
        return out;
    };
    TDrawingGroup g(TDrawingGroup::SheetGroupId, 0);
    TMiscRecordList whole;
    carriers(dg, whole);
    TEscherDrawingTree undamaged;
    undamaged.LoadFromRecords(whole, g, false);
    ASSERT_EQ(undamaged.Cache()->ObjCache.size(), 4u);

    const uint32_t huge = 0x7FFFFFFF;
    struct Case {
        const char* what;
        size_t at;  // the OfficeArt header
        uint32_t length;
        const char16_t* report;
    } cases[] = {
        {"patriarch's shape", atPatriarchShape, huge, u"of a damaged length was cut"},
        {"group's shape", atGroupShape, huge, u"of a damaged length was cut"},
        {"first shape in the group", atChild1, huge, u"of a damaged length was cut"},
        {"first shape in the group, inside its group", atChild1, static_cast<uint32_t>(child1.size() + 8), u"of a damaged length was cut"},
        {"last shape in the group", atChild2, huge, u"of a damaged length was cut"},
        {"last shape", atTop, huge, u"of a damaged length was cut"},
        {"child anchor too short", atChild1 + 8 + 16, 8, u"of a damaged length was read at its fixed size"},
        {"group atom too short", atGroupShape + 8, 0, u"of a damaged length was read at its fixed size"},
        // A group inside the patriarch whose length runs on: the shape
        // anchored to the cells after it is none of its members.
        {"group", atInner, huge, u"of a damaged length was cut"},
        {"group, inside the patriarch", atInner, static_cast<uint32_t>(inner.size() - 8 + top.size()),
         u"of a damaged length was cut"},
        // A shape whose length ends just before its client data takes it.
        {"shape ending before its client data", atTop, static_cast<uint32_t>(top.size() - 16),
         u"of a damaged length was too short for its records"},
        {"shape in the group ending before its client data", atChild1, static_cast<uint32_t>(child1.size() - 16),
         u"of a damaged length was too short for its records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteVec damaged = dg;
        for (size_t i = 0; i < 4; ++i)
            damaged[c.at + 4 + i] = static_cast<uint8_t>(c.length >> (8 * i));
        TMiscRecordList list;
        carriers(damaged, list);
        test::TReportCollector reports;
        TEscherDrawingTree tree;
        tree.LoadFromRecords(list, g, false);
        EXPECT_EQ(walk(tree), walk(undamaged));
        EXPECT_EQ(reports.Reports.size(), 1u);
        EXPECT_TRUE(reports.Mentions(c.report)) << reports.Said();
    }
}

TEST(EscherTree, CopiesGetNewIdsAndKeepTheirRules)
{
    auto rule = [](uint32_t a, uint32_t b, uint32_t connector) {
        ByteVec r;
        for (uint32_t v : {10u, a, b, connector, 1u, 2u})
            Put32(r, v);
        return Atom(0, 0xF012, r);
    };
    const ByteVec dg = Container(0xF002, {Atom(0x10, 0xF008, SpBody(3, 1027)),
                                        Container(0xF003, {ShapeWithClientData(1025), ShapeWithClientData(1026),
                                                           ShapeWithClientData(1027)}),
                                        Container(0xF005, {rule(1025, 1026, 1027)})});
    TDrawingGroup group(TDrawingGroup::SheetGroupId, 0);
    group.EnsureDggContainer();
    TMiscRecordList list;
    // Each shape's client data ends its drawing record; an OBJ follows.
    size_t pos = 0, end = 8 + 16 + 8;
    for (uint16_t obj = 1; obj <= 3; ++obj) {
        end += ShapeWithClientData(0).size();
        Records(list, {{0xEC, Slice(dg, pos, end)}, {0x5D, ObjBody(8, static_cast<uint16_t>(obj * 10))}});
        pos = end;
    }
    Records(list, {{0xEC, Slice(dg, pos, dg.size())}});
    TEscherDrawingTree source;
    source.LoadFromRecords(list, group, false);
    // What an anchor holds beside its body goes with its copy.
    auto* marked = dynamic_cast<TEscherImageAnchorRecord*>(source.Cache()->AnchorCache[1]);
    ASSERT_NE(marked, nullptr);
    marked->NoteBox = true;
    marked->CellAnchorKind = TCellAnchorType::OneCell;

    TEscherDrawingTree copy;
    copy.CopyFrom(source, group, 10, 2);
    auto walk = [](const TEscherDrawingTree& t) {
        std::vector<std::string> out;
        ForEachEscherRecord(*t.Root(), [&](const TEscherRecord& r, int depth) {
            out.push_back(std::to_string(depth) + ":" + std::to_string(r.Id) + ":" + std::to_string(r.Length));
        });
        return out;
    };
    EXPECT_EQ(walk(copy), walk(source));
    TEscherDwgCache& c = *copy.Cache();
    ASSERT_NE(c.Dg, nullptr);
    EXPECT_NE(c.Dg, source.Cache()->Dg);
    EXPECT_EQ(c.Dg->DrawingId(), 1u);
    EXPECT_EQ(c.Dg->ShapeCount(), 3u);
    ASSERT_EQ(c.ShapeCache.Count(), 3);
    EXPECT_EQ(c.ShapeCache.GetItem(0)->GetShapeId(), 1024u);
    EXPECT_EQ(c.ShapeCache.GetItem(2)->GetShapeId(), 1026u);
    EXPECT_EQ(c.Patriarch, copy.Root()->Children[1]);
    ASSERT_EQ(c.ObjCache.size(), 3u);
    EXPECT_EQ(c.ObjCache[0]->GetObjId(), 1);
    EXPECT_EQ(c.ObjCache[2]->GetObjId(), 3);
    EXPECT_EQ(source.Cache()->ObjCache[2]->GetObjId(), 30);
    auto* anchor = dynamic_cast<TEscherImageAnchorRecord*>(c.AnchorCache[0]);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->Row1, 13);
    EXPECT_EQ(anchor->Col1, 3);
    EXPECT_EQ(anchor->Row2, 16);
    EXPECT_EQ(dynamic_cast<TEscherImageAnchorRecord*>(source.Cache()->AnchorCache[0])->Row1, 3);
    EXPECT_FALSE(anchor->NoteBox);
    auto* copiedMark = dynamic_cast<TEscherImageAnchorRecord*>(c.AnchorCache[1]);
    ASSERT_NE(copiedMark, nullptr);
    EXPECT_TRUE(copiedMark->NoteBox);
    EXPECT_EQ(copiedMark->CellAnchorKind, TCellAnchorType::OneCell);
    auto* copied = dynamic_cast<TEscherConnectorRuleRecord*>(c.Solver->Children[0]);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->ShapeA, c.ShapeCache.GetItem(0));
    EXPECT_EQ(copied->Connector, c.ShapeCache.GetItem(2));
    EXPECT_EQ(copied->U32At(0), 2u);
    EXPECT_EQ(copied->U32At(8), 1025u);
    EXPECT_EQ(copied->U32At(16), 1u);  // connection sites kept

    // A second copy of the same drawing: its rule joins its own shapes.
    TEscherDrawingTree again;
    again.CopyFrom(source, group, 0, 0);
    auto* copiedAgain = dynamic_cast<TEscherConnectorRuleRecord*>(again.Cache()->Solver->Children[0]);
    ASSERT_NE(copiedAgain, nullptr);
    EXPECT_EQ(copiedAgain->ShapeA, again.Cache()->ShapeCache.GetItem(0));
    EXPECT_EQ(copiedAgain->ShapeB, again.Cache()->ShapeCache.GetItem(1));
    EXPECT_EQ(copiedAgain->Connector, again.Cache()->ShapeCache.GetItem(2));
    EXPECT_EQ(copied->ShapeA, c.ShapeCache.GetItem(0));

    // A copy operation answers the first copy it made of a record, and
    // another operation none until it copies the record itself.
    TEscherContainerRecord box({0xF, 0xF003, 0}, nullptr, nullptr, nullptr);
    TEscherCopyContext one, other;
    EXPECT_EQ(one.GetCopy(&box), nullptr);
    const std::unique_ptr<TEscherRecord> first = box.CopyTo(one, nullptr, nullptr, nullptr);
    const std::unique_ptr<TEscherRecord> second = box.CopyTo(one, nullptr, nullptr, nullptr);
    EXPECT_EQ(one.GetCopy(&box), first.get());
    EXPECT_EQ(other.GetCopy(&box), nullptr);
    EXPECT_EQ(one.GetCopy(nullptr), nullptr);
    const std::unique_ptr<TEscherRecord> third = box.CopyTo(other, nullptr, nullptr, nullptr);
    EXPECT_EQ(other.GetCopy(&box), third.get());
    EXPECT_EQ(other.GetCopy(third.get()), nullptr);

    // Written out, the copy holds its own OBJ records with the new ids.
    TEscherMemoryStream out;
    copy.SaveToStream(out);
    EXPECT_EQ(std::count(out.Bytes.begin(), out.Bytes.end(), 0x5D), 3);

    // A tree built deeper than a file may nest cannot be copied either.
    TEscherContainerRecord root({0xF, 0xF000, 0}, nullptr, nullptr, nullptr);
    TEscherContainerRecord* level = &root;
    for (int i = 0; i < 70; ++i) {
        level->Children.Add(std::make_unique<TEscherContainerRecord>(TEscherRecordHeader{0xF, 0xF003, 0}, level,
                                                                     nullptr, nullptr));
        level = static_cast<TEscherContainerRecord*>(level->LastChild());
    }
    TEscherCopyContext context;
    EXPECT_EQ(ExpectXlsErr([&] { root.CopyTo(context, nullptr, nullptr, nullptr); }), 20);
}

TEST(EscherTree, OpenXmlShapeDefinitions)
{
    auto hinted = TEscherXlsxShapeRecord::CreateWithHint(u"Tip");
    EXPECT_EQ(hinted->Pre, 0x13);
    EXPECT_EQ(hinted->Length, 6 + 8);
    EXPECT_EQ(hinted->GetHint(), u"Tip");
    EXPECT_TRUE(hinted->GetShapeDefinition().empty());

    // A hint, a simple property, then the package.
    ByteVec body;
    Put16(body, 0xC38D);
    Put32(body, 4);
    Put16(body, 0x0010);
    Put32(body, 99);
    Put16(body, 0x83A9);
    Put32(body, 3);
    body.insert(body.end(), {'A', 0, 0, 0, 'P', 'K', 3});
    TEscherXlsxShapeRecord record({0x33, 0xF122, static_cast<int32_t>(body.size())}, body, nullptr, nullptr, nullptr);
    EXPECT_EQ(record.GetHint(), u"A");
    EXPECT_EQ(ByteVec(record.GetShapeDefinition().begin(), record.GetShapeDefinition().end()), (ByteVec{'P', 'K', 3}));

    // A complex value that runs past the body, a table longer than it.
    body[12 + 2] = 4;
    TEscherXlsxShapeRecord past({0x33, 0xF122, static_cast<int32_t>(body.size())}, body, nullptr, nullptr, nullptr);
    EXPECT_EQ(ExpectXlsErr([&] { past.Parse(); }), 20);
    TEscherXlsxShapeRecord table({0x53, 0xF122, static_cast<int32_t>(body.size())}, body, nullptr, nullptr, nullptr);
    EXPECT_EQ(ExpectXlsErr([&] { table.Parse(); }), 20);

    // An array's length comes from its own header (6 + 2 x 4 bytes here,
    // not the table's 4), as in the OPT record; properties set later keep
    // it and the ascending order.
    ByteVec arrays;
    Put16(arrays, 0xC145);
    Put32(arrays, 4);
    Put16(arrays, 0x83A9);
    Put32(arrays, 3);
    arrays.insert(arrays.end(), {2, 0, 2, 0, 4, 0, 1, 1, 1, 1, 2, 2, 2, 2, 'P', 'K', 3});
    TEscherXlsxShapeRecord shaped({0x23, 0xF122, static_cast<int32_t>(arrays.size())}, arrays, nullptr, nullptr,
                                  nullptr);
    EXPECT_EQ(ByteVec(shaped.GetShapeDefinition().begin(), shaped.GetShapeDefinition().end()), (ByteVec{'P', 'K', 3}));
    shaped.SetHint(u"Tip");
    EXPECT_EQ(shaped.GetInstance(), 3);
    EXPECT_EQ(shaped.U16At(6), 0xC38D);
    EXPECT_EQ(shaped.GetHint(), u"Tip");
    EXPECT_EQ(ByteVec(shaped.GetShapeDefinition().begin(), shaped.GetShapeDefinition().end()), (ByteVec{'P', 'K', 3}));
    const ByteVec other{'Q', 'Z'};
    shaped.SetProperty(0x83A9, &other);
    EXPECT_EQ(ByteVec(shaped.GetShapeDefinition().begin(), shaped.GetShapeDefinition().end()), other);
    shaped.SetProperty(0x83A9, nullptr);
    shaped.SetHint(u"");
    EXPECT_EQ(shaped.GetInstance(), 1);
    EXPECT_TRUE(shaped.GetShapeDefinition().empty());
    EXPECT_EQ(shaped.Length, 6 + 14);
}

TEST(EscherTree, NewDrawingGroup)
{
    TDrawingGroup g(TDrawingGroup::SheetGroupId, 0);
    EXPECT_EQ(g.Root(), nullptr);
    TEscherMemoryStream none;
    g.SaveToStream(none);
    EXPECT_TRUE(none.Bytes.empty());
    g.EnsureDggContainer();
    g.EnsureDggContainer();  // a second call adds nothing
    ASSERT_NE(g.Root(), nullptr);
    auto& children = g.Root()->Children;
    ASSERT_EQ(children.Count(), 4);
    EXPECT_EQ(children[0], g.GetDgg());
    EXPECT_EQ(children[1], g.GetBStore());
    ASSERT_EQ(children[2]->Id, TEscherOPTRecord::RecordId);
    // The group's defaults: no line by default, the fill and line colours.
    const auto* defaults = static_cast<const TEscherDataRecord*>(children[2]);
    EXPECT_EQ(defaults->Pre, 0x33);
    EXPECT_EQ(defaults->Data, (TBytes{0xBF, 0x00, 0x08, 0x00, 0x08, 0x00, 0x81, 0x01, 0x09, 0x00, 0x00, 0x08,
                                      0xC0, 0x01, 0x40, 0x00, 0x00, 0x08}));
    EXPECT_EQ(children[3]->Id, 0xF11E);
    EXPECT_EQ(g.GetDgg()->MaxShapeId(), 2u);

    // Written and read again, the same tree.
    TEscherMemoryStream out;
    g.SaveToStream(out);
    TMiscRecordList list;
    Records(list, {{0xEB, Slice(out.Bytes, 4, out.Bytes.size())}});
    TDrawingGroup again(TDrawingGroup::SheetGroupId, 0);
    again.LoadFromRecords(list);
    ASSERT_NE(again.GetBStore(), nullptr);
    EXPECT_EQ(again.GetBStore()->GetCount(), 0);
    EXPECT_EQ(again.Root()->TotalSizeNoSplit(), g.Root()->TotalSizeNoSplit());

    // A group that counts a drawing stays; one that counts none is emptied.
    uint32_t drawing, first;
    g.GetDgg()->NewDrawing(drawing, first);
    g.ClearIfEmpty();
    EXPECT_NE(g.Root(), nullptr);
    g.GetDgg()->RemoveDrawing(drawing);
    g.ClearIfEmpty();
    EXPECT_EQ(g.Root(), nullptr);
    EXPECT_EQ(g.GetBStore(), nullptr);
    EXPECT_EQ(g.GetDgg(), nullptr);
}

// A drawing's registry removes records one by one through its index and
// drops the holes at the next read: registrations after the index was made,
// removals of records not there, and reads in between all answer as a plain
// list in registration order would.
TEST(EscherTree, RegistryAnswersAsAPlainListThroughRemovals)
{
    std::vector<int> records(400);
    TEscherRegistry<int> registry;
    std::vector<int*> expected;
    uint32_t seed = 3;
    auto next = [&](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<size_t>((seed >> 8) % bound);
    };
    size_t fresh = 0;
    for (int32_t step = 0; step < 1500; ++step) {
        SCOPED_TRACE(step);
        const size_t roll = next(10);
        if (roll < 3 && fresh < records.size()) {
            registry.push_back(&records[fresh]);
            expected.push_back(&records[fresh++]);
        } else if (roll < 8) {
            // Mostly one held, now and then one gone already or never held.
            int* gone = !expected.empty() && roll != 7 ? expected[next(static_cast<uint32_t>(expected.size()))]
                                                       : &records[next(static_cast<uint32_t>(records.size()))];
            registry.Remove(gone);
            std::erase(expected, gone);
        } else if (roll == 8) {
            ASSERT_EQ(registry.size(), expected.size());
            EXPECT_TRUE(std::equal(registry.begin(), registry.end(), expected.begin()));
        } else {
            // Reordered in place, as a sort of the shapes by id does.
            std::vector<int*>& items = registry.Reorder();
            std::reverse(items.begin(), items.end());
            std::reverse(expected.begin(), expected.end());
        }
    }
    ASSERT_EQ(registry.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(registry[i], expected[i]);
}

// A container's children through deletions at the front (which leave an
// empty front), at the back and between, inserts at the front into that
// empty room, swaps and sorts: indexes, searches, sizes and walks answer as
// a plain list would.
TEST(EscherTree, ChildListAnswersAsAPlainListThroughDeletions)
{
    TEscherRecordList list;
    std::vector<const TEscherRecord*> expected;
    uint32_t seed = 9;
    auto next = [&](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % bound);
    };
    auto record = [&](int32_t size) {
        return std::make_unique<TEscherDataRecord>(TEscherRecordHeader{0, static_cast<uint16_t>(0xF000 + size), size},
                                                   TBytes(static_cast<size_t>(size), 0), nullptr, nullptr, nullptr);
    };
    for (int32_t i = 0; i < 60; ++i) {
        auto r = record(next(50));
        expected.push_back(r.get());
        list.Add(std::move(r));
    }
    for (int32_t step = 0; step < 2000; ++step) {
        SCOPED_TRACE(step);
        const int32_t count = static_cast<int32_t>(expected.size());
        switch (next(9)) {
        case 0:
        case 1:
            if (count > 0) {
                list.Delete(0);
                expected.erase(expected.begin());
            }
            break;
        case 2:
            if (count > 0) {
                const int32_t at = next(static_cast<uint32_t>(count));
                list.Delete(at);
                expected.erase(expected.begin() + at);
            }
            break;
        case 3: {
            const int32_t at = next(4) == 0 ? next(static_cast<uint32_t>(count + 1)) : 0;
            auto r = record(next(50));
            expected.insert(expected.begin() + at, r.get());
            list.Insert(at, std::move(r));
            break;
        }
        case 4: {
            auto r = record(next(50));
            expected.push_back(r.get());
            list.Add(std::move(r));
            break;
        }
        case 5:
            if (count > 1) {
                const int32_t a = next(static_cast<uint32_t>(count)), b = next(static_cast<uint32_t>(count));
                list.Exchange(a, b);
                std::swap(expected[static_cast<size_t>(a)], expected[static_cast<size_t>(b)]);
            }
            break;
        case 6:
            if (next(10) == 0) {
                list.Sort();
                std::stable_sort(expected.begin(), expected.end(),
                                 [](const TEscherRecord* a, const TEscherRecord* b) { return a->CompareRec(*b) < 0; });
            }
            break;
        default:
            if (count > 0) {
                const int32_t at = next(static_cast<uint32_t>(count));
                EXPECT_EQ(list.IndexOf(expected[static_cast<size_t>(at)]), at);
            }
            break;
        }
        ASSERT_EQ(list.Count(), static_cast<int32_t>(expected.size()));
        EXPECT_THROW(list.GetItem(list.Count()), Exception);
        int64_t total = 0;
        size_t i = 0;
        for (const auto& r : list) {
            ASSERT_LT(i, expected.size());
            EXPECT_EQ(r.get(), expected[i]);
            EXPECT_EQ(list[static_cast<int32_t>(i)], expected[i]);
            total += expected[i++]->TotalSizeNoSplit();
        }
        EXPECT_EQ(list.TotalSize(), total);
        if (expected.empty()) {
            EXPECT_EQ(list.IndexOf(nullptr), -1);
        }
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.begin(), list.end());
}

// Runs of deletions at one place in the middle, deletions near either end,
// insertions there and anywhere, additions, exchanges and sorts of a long
// list: every read answers as a plain list.
TEST(EscherTree, ChildListAnswersAsAPlainListThroughRunsOfDeletions)
{
    TEscherRecordList list;
    std::vector<const TEscherRecord*> expected;
    std::mt19937 random(17);
    const auto below = [&](size_t n) { return static_cast<int32_t>(random() % n); };
    auto record = [&] {
        const int32_t size = below(40);
        return std::make_unique<TEscherDataRecord>(TEscherRecordHeader{0, static_cast<uint16_t>(0xF000 + size), size},
                                                   TBytes(static_cast<size_t>(size), 0), nullptr, nullptr, nullptr);
    };
    const auto insert = [&](int32_t at) {
        auto r = record();
        expected.insert(expected.begin() + at, r.get());
        list.Insert(at, std::move(r));
    };
    for (int32_t i = 0; i < 400; ++i) {
        auto r = record();
        expected.push_back(r.get());
        list.Add(std::move(r));
    }
    int32_t place = 200;
    for (int32_t step = 0; step < 1500; ++step) {
        SCOPED_TRACE(step);
        const auto count = static_cast<int32_t>(expected.size());
        const int32_t kind = below(12);
        if (count < 40 || kind == 0) {
            for (int32_t k = below(60); k >= 0; --k) {
                auto r = record();
                expected.push_back(r.get());
                list.Add(std::move(r));
            }
        } else if (kind < 5) {
            // A run at one place, or at the middle of what is left.
            place = kind == 4 ? below(static_cast<size_t>(count)) : place;
            for (int32_t k = 1 + below(30); k > 0 && !expected.empty(); --k) {
                const auto left = static_cast<int32_t>(expected.size());
                const int32_t at = kind == 3 ? left / 2 : std::min(place, left - 1);
                list.Delete(at);
                expected.erase(expected.begin() + at);
            }
        } else if (kind == 5) {
            const int32_t near = below(10);
            const int32_t at = below(2) ? near : count - 1 - near;
            list.Delete(at);
            expected.erase(expected.begin() + at);
        } else if (kind == 6) {
            // Where the last run left off, or anywhere.
            insert(below(2) ? std::min(place, count) : below(static_cast<size_t>(count + 1)));
        } else if (kind == 7) {
            const int32_t a = below(static_cast<size_t>(count)), b = below(static_cast<size_t>(count));
            list.Exchange(a, b);
            std::swap(expected[static_cast<size_t>(a)], expected[static_cast<size_t>(b)]);
        } else if (kind == 8 && below(8) == 0) {
            list.Sort();
            std::stable_sort(expected.begin(), expected.end(),
                             [](const TEscherRecord* a, const TEscherRecord* b) { return a->CompareRec(*b) < 0; });
        } else {
            for (int k = 0; k < 4; ++k) {
                const int32_t at = below(static_cast<size_t>(count));
                ASSERT_EQ(list.IndexOf(expected[static_cast<size_t>(at)]), at);
            }
        }
        ASSERT_EQ(list.Count(), static_cast<int32_t>(expected.size()));
        ASSERT_EQ(list.end() - list.begin(), list.Count());
        size_t i = 0;
        for (const auto& r : list)
            ASSERT_EQ(r.get(), expected[i++]);
        for (int k = 0; k < 4 && !expected.empty(); ++k) {
            const int32_t at = below(expected.size());
            ASSERT_EQ(list[at], expected[static_cast<size_t>(at)]);
            ASSERT_EQ(list.begin()[at].get(), expected[static_cast<size_t>(at)]);
        }
        if (!expected.empty()) {
            ASSERT_EQ(list.IndexOf(expected.back()), static_cast<int32_t>(expected.size()) - 1);
        }
        EXPECT_EQ(list.IndexOf(nullptr), -1);
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// Deletions at random places, one by one and in runs, between insertions
// anywhere, additions, exchanges and sorts; records of another list are
// never found in this one. Every read answers as a plain list.
TEST(EscherTree, ChildListAnswersAsAPlainListThroughDeletionsInAnyOrder)
{
    TEscherRecordList list, other;
    std::vector<const TEscherRecord*> expected, others;
    std::mt19937 random(29);
    const auto below = [&](size_t n) { return static_cast<int32_t>(random() % n); };
    auto record = [&] {
        const int32_t size = below(40);
        return std::make_unique<TEscherDataRecord>(TEscherRecordHeader{0, static_cast<uint16_t>(0xF000 + size), size},
                                                   TBytes(static_cast<size_t>(size), 0), nullptr, nullptr, nullptr);
    };
    const auto add = [&](int32_t count) {
        for (int32_t k = 0; k < count; ++k) {
            auto r = record();
            expected.push_back(r.get());
            list.Add(std::move(r));
        }
    };
    add(500);
    for (int32_t k = 0; k < 500; ++k) {
        auto r = record();
        others.push_back(r.get());
        other.Add(std::move(r));
    }
    for (int32_t step = 0; step < 1200; ++step) {
        SCOPED_TRACE(step);
        const auto count = static_cast<int32_t>(expected.size());
        const int32_t kind = below(10);
        if (count < 60 || kind == 0) {
            add(1 + below(80));
        } else if (kind < 4) {
            for (int32_t k = 1 + below(kind == 3 ? 200 : 20); k > 0 && expected.size() > 1; --k) {
                const int32_t at = below(expected.size());
                list.Delete(at);
                expected.erase(expected.begin() + at);
            }
        } else if (kind == 4) {
            // Where a record was just taken out, or anywhere.
            const int32_t at = below(static_cast<size_t>(count));
            list.Delete(at);
            expected.erase(expected.begin() + at);
            auto r = record();
            const int32_t to = below(2) ? at : below(expected.size() + 1);
            expected.insert(expected.begin() + to, r.get());
            list.Insert(to, std::move(r));
        } else if (kind == 5) {
            const int32_t a = below(static_cast<size_t>(count)), b = below(static_cast<size_t>(count));
            list.Exchange(a, b);
            std::swap(expected[static_cast<size_t>(a)], expected[static_cast<size_t>(b)]);
        } else if (kind == 6 && below(10) == 0) {
            list.Sort();
            std::stable_sort(expected.begin(), expected.end(),
                             [](const TEscherRecord* a, const TEscherRecord* b) { return a->CompareRec(*b) < 0; });
        } else if (kind == 7) {
            // The other list loses records too: its slots and this list's
            // differ, and neither answers for the other's records.
            const int32_t at = below(others.size());
            other.Delete(at);
            others.erase(others.begin() + at);
            if (others.empty()) {
                auto r = record();
                others.push_back(r.get());
                other.Add(std::move(r));
            }
        }
        ASSERT_EQ(list.Count(), static_cast<int32_t>(expected.size()));
        ASSERT_EQ(list.end() - list.begin(), list.Count());
        size_t i = 0;
        for (const auto& r : list)
            ASSERT_EQ(r.get(), expected[i++]);
        for (size_t at = 0; at < expected.size(); at += 1 + static_cast<size_t>(below(8))) {
            ASSERT_EQ(list[static_cast<int32_t>(at)], expected[at]);
            ASSERT_EQ(list.IndexOf(expected[at]), static_cast<int32_t>(at));
        }
        ASSERT_EQ(list.IndexOf(expected.back()), static_cast<int32_t>(expected.size()) - 1);
        for (int k = 0; k < 4; ++k) {
            const size_t at = static_cast<size_t>(below(others.size()));
            ASSERT_EQ(list.IndexOf(others[at]), -1);
            ASSERT_EQ(other.IndexOf(others[at]), static_cast<int32_t>(at));
        }
        ASSERT_EQ(other.Count(), static_cast<int32_t>(others.size()));
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.begin(), list.end());
}

} // namespace
} // namespace zv
