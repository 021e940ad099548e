// The BIFF8 loader keeps the drawing records in file order (the drawing
// group with its continuation records in the globals, a sheet's drawing with
// the OBJ records between its pieces, header/footer pictures in both), and
// the drawing layer reads its trees from them.
#include <gtest/gtest.h>

#include "biff/LoaderTestSupport.h"
#include "drawing/EscherFixture.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "model/Sheet.h"

namespace zv {
namespace {

using Vec = std::vector<uint8_t>;

Vec Record(uint16_t pre, uint16_t id, const Vec& body) { return test::EscherRecord(pre, id, body); }
Vec Join(std::initializer_list<Vec> parts) { return test::JoinBytes(parts); }
Vec Box(uint16_t id, std::initializer_list<Vec> children) { return Record(0xF, id, Join(children)); }
Vec Part(const Vec& v, size_t from, size_t to) { return Vec(v.begin() + from, v.begin() + to); }
using test::HeaderFooterPrefix;

TEST(DrawingLoad, TheLoaderKeepsDrawingRecordsInFileOrder)
{
    // A drawing group with one PNG, cut over MSODRAWINGGROUP, its CONTINUE
    // and a second MSODRAWINGGROUP.
    const Vec png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3};
    const Vec blip = Record(0x6E00, 0xF01E, Join({Vec(16, 0x22), Vec{0xFF}, png}));
    Vec bse{6, 6};
    bse.resize(36, 0);
    const Vec group = Box(0xF000, {Record(0, 0xF006, Vec(16, 0)), Box(0xF001, {Record(0x62, 0xF007, Join({bse, blip}))})});
    // A sheet drawing: one picture shape with client data, then a text box
    // shape in the next MSODRAWING after the OBJ.
    test::Bytes opt;
    opt.u16(0x4104).u32(1);
    test::Bytes anchor;
    for (unsigned w : {0u, 1u, 0u, 2u, 0u, 3u, 0u, 5u, 0u})
        anchor.u16(w);
    test::Bytes sp;
    sp.u32(1025).u32(0xA00);
    const Vec shape = Box(0xF004, {Record(0x4B2, 0xF00A, sp.v), Record(0x13, 0xF00B, opt.v),
                                   Record(0, 0xF010, anchor.v), Record(0, 0xF011, {})});
    const Vec dg = Box(0xF002, {Box(0xF003, {shape})});
    test::Bytes obj;
    obj.u16(0x15).u16(0x12).u16(8).u16(7);
    obj.v.resize(22, 0);
    obj.u32(0);
    // Header/footer pictures: the group and a sheet's drawing.
    test::Bytes size;
    size.u32(120).u32(40);
    const Vec hfGroup = Box(0xF000, {Record(0, 0xF006, Vec(16, 0))});
    const Vec hfDrawing = Box(0xF002, {Box(0xF003, {Box(0xF004, {Record(0, 0xF010, size.v)})})});

    test::Stream globals;
    globals.rec(0x00EB, Part(group, 0, 30)).rec(0x003C, Part(group, 30, 50)).rec(0x00EB, Part(group, 50, group.size()));
    globals.rec(0x0866, Join({HeaderFooterPrefix(2), hfGroup}));
    test::Stream records;
    const size_t cut = dg.size() - 8;  // the client data's header ends the first record
    records.rec(0x00EC, Part(dg, 0, cut)).rec(0x00EC, Part(dg, cut, dg.size())).rec(0x005D, obj.v);
    records.rec(0x0866, Join({HeaderFooterPrefix(1), hfDrawing}));
    auto book = test::LoadBiff8Stream(test::BuildWorkbook(globals, {{"Sheet1", 0x10, records}}));

    TWorkbookGlobals& g = *book->Globals;
    ASSERT_EQ(g.DrawingGroup.Count(), 2);
    ASSERT_EQ(g.HeaderImageGroup.Count(), 1);
    TSheet& sheet = *book->Sheets->GetSheet(0);
    ASSERT_NE(sheet.Drawing, nullptr);
    ASSERT_EQ(sheet.Drawing->Count(), 3);
    EXPECT_EQ(sheet.Drawing->GetItem(2)->GetId(), 0x5D);
    ASSERT_EQ(sheet.HeaderImages->Count(), 1);

    TDrawingGroup drawingGroup(TDrawingGroup::SheetGroupId, 0);
    drawingGroup.LoadFromRecords(g.DrawingGroup);
    ASSERT_NE(drawingGroup.GetBStore(), nullptr);
    TBytes picture;
    EXPECT_EQ(drawingGroup.GetBStore()->GetEntry(1)->SaveBlip(&picture), TXlsImgType::Png);
    EXPECT_EQ(picture, png);
    TEscherDrawingTree tree;
    tree.LoadFromRecords(*sheet.Drawing, drawingGroup, false);
    ASSERT_EQ(tree.Cache()->ObjCache.size(), 1u);
    EXPECT_EQ(tree.Cache()->ObjCache[0]->GetObjId(), 7);
    auto* cellAnchor = dynamic_cast<TEscherImageAnchorRecord*>(tree.Cache()->AnchorCache.at(0));
    ASSERT_NE(cellAnchor, nullptr);
    EXPECT_EQ(cellAnchor->Row2, 5);
    const auto pictures = ListDrawingPictures(*tree.Root());
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].BlipIndex, 1);
    EXPECT_EQ(pictures[0].Anchor, cellAnchor);

    TDrawingGroup hf(TDrawingGroup::HeaderFooterGroupId, 14);
    hf.LoadFromRecords(g.HeaderImageGroup);
    EXPECT_NE(hf.GetDgg(), nullptr);
    TEscherDrawingTree hfTree;
    hfTree.LoadFromRecords(*sheet.HeaderImages, hf, false);
    auto* hfAnchor = dynamic_cast<TEscherHeaderAnchorRecord*>(hfTree.Cache()->AnchorCache.at(0));
    ASSERT_NE(hfAnchor, nullptr);
    EXPECT_EQ(hfAnchor->Width, 120u);
    EXPECT_EQ(hfAnchor->Height, 40u);
}

} // namespace
} // namespace zv
