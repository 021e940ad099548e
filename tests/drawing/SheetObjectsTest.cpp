// The anchored objects of a sheet drawing: names, shape ids, object paths
// into groups, anchors, and the way between object and picture indexes.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <tuple>

#include "core/ZuraVezException.h"
#include "drawing/EscherTestSupport.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "drawingmodel/FakeRowColSize.h"

namespace zv {
namespace {

using namespace test;

// Each value is appended in order, as 16 bits by default or 32 with wide, so the nine words of a
// cell anchor make 18 bytes and a shape's id and flags make 8. Values above 0xFFFF need wide,
// since the narrow form keeps the low half.
ByteVec WordList(std::initializer_list<uint32_t> words, bool wide = false)
{
    ByteVec b;
    for (uint32_t w : words)
        wide ? Put32(b, w) : Put16(b, w);
    return b;
}

// A property table with a name and, when given, a picture.
ByteVec Opt(const std::u16string& name, uint32_t blip)
{
    ByteVec entries, text;
    // The terminating zero is part of the stored name, so "Pic" gives four characters and the
    // entry below states a length of 8 bytes, not 3 or 4.
    for (char16_t c : name + u'\0')
        Put16(text, c);
    uint16_t count = 1;
    Put16(entries, 0xC380);
    Put32(entries, static_cast<uint32_t>(text.size()));
    if (blip) {
        Put16(entries, 0x4104);
        Put32(entries, blip);
        ++count;
    }
    // The name's characters go after the last entry, not after their own: a reader steps over all
    // the six-byte entries first and takes complex data from behind them.
    entries.insert(entries.end(), text.begin(), text.end());
    // The header word holds the entry count above its low four bits: a name and a picture give (2
    // << 4) | 3 = 0x23. The count must match the entries written, or the table's end would be
    // misplaced.
    return Atom(static_cast<uint16_t>((count << 4) | 3), 0xF00B, entries);
}

// An empty opt leaves the property table out altogether, which differs from a table with an empty
// name. An anchored shape covers columns 1 to 3 and rows row to row + 2; otherwise it gets a child
// rectangle in its group's coordinates.
ByteVec Shape(uint32_t id, uint32_t flags, const ByteVec& opt, uint16_t row, bool anchored = true)
{
    std::vector<ByteVec> parts{Atom(0x0012, 0xF00A, WordList({id, flags}, true))};
    if (!opt.empty())
        parts.push_back(opt);
    // The cell anchor's words after the first run column, offset, row, offset for the top left
    // corner, then the same for the bottom right.
    parts.push_back(anchored ? Atom(0, 0xF010, WordList({0, 1, 0, row, 0, 3, 0, static_cast<uint32_t>(row + 2), 0}))
                             : Atom(0, 0xF00F, WordList({10, 10, 20, 20}, true)));
    return Container(0xF004, parts);
}

// Loads one small drawing through the real record reader, so that the tests see indexes, names and
// paths over the same tree: a picture, a group with one member, a named shape and a shape without
// properties.
class SheetObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ByteVec patriarch = Container(0xF004, {Atom(0x0001, 0xF009, ByteVec(16, 0)),
                                                   Atom(0x0002, 0xF00A, WordList({1024, 5}, true))});
        // The first container in a group is the group's own shape, which carries its name and cell
        // anchor; members follow it. The member shares the name "Dup" with a later top-level
        // shape, which makes that name ambiguous.
        const ByteVec group = Container(0xF003, {Container(0xF004, {Atom(0x0001, 0xF009, ByteVec(16, 0)),
                                                                  Atom(0x0002, 0xF00A, WordList({1027, 0x201}, true)),
                                                                  Opt(u"Grp", 0),
                                                                  Atom(0, 0xF010, WordList({0, 0, 0, 9, 0, 2, 0, 12, 0}))}),
                                               Shape(1028, 0x202, Opt(u"Dup", 1), 0, false)});
        // The order here fixes what the tests expect. The patriarch takes place 0, so path numbers
        // start at 1 for the first real shape while object indexes start at 0: the group is path 2
        // but object 1.
        const ByteVec dg = Container(0xF002, {Atom(0x0010, 0xF008, WordList({5, 1030}, true)),
                                            Container(0xF003, {patriarch, Shape(1026, 0xA00, Opt(u"Pic", 1), 1), group,
                                                               Shape(1029, 0xA00, Opt(u"Dup", 0), 20),
                                                               Shape(1030, 0xA00, {}, 30)})});
        TMiscRecordList records;
        Add(records, Carrier(0xEC, dg));
        tree.LoadFromRecords(records, drawingGroup, false);
        // The pictures are listed from the loaded tree, and the objects are built from both, so
        // this order of steps has to stay.
        pictures = ListDrawingPictures(*tree.Root());
        objects = std::make_unique<TSheetObjects>(tree.Root(), pictures);
    }

    // Members are destroyed in reverse order, so the objects go before the pictures and tree they
    // were built from, and the tree before the drawing group it was loaded with.
    TDrawingGroup drawingGroup{TDrawingGroup::SheetGroupId, 0};
    TEscherDrawingTree tree;
    std::vector<TDrawingPicture> pictures;
    std::unique_ptr<TSheetObjects> objects;
};

// Turns a thrown adapter error into its code and a call that returns normally into -1, so a
// missing error shows up as a plain value mismatch. Exceptions of other types pass through and
// fail the test.
int PathError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EZuraVezXlsAdapterException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return -1;
}

TEST_F(SheetObjectsTest, AnchoredShapesWithTheirNamesAndIds)
{
    // The patriarch and the group's member are not counted: what remains is 1026, the group, 1029
    // and 1030.
    ASSERT_EQ(objects->Count(), 4);
    EXPECT_EQ(objects->Name(0), u"Pic");
    EXPECT_EQ(objects->Name(1), u"Grp");
    EXPECT_EQ(objects->Name(3), u"");
    EXPECT_EQ(objects->ShapeId(0), 1026);
    EXPECT_EQ(objects->ShapeId(3), -1);  // no property table
    EXPECT_EQ(objects->FindByShapeId(1029), 2);
    EXPECT_EQ(objects->FindByShapeId(1028), -1);  // a group member has no object index
    EXPECT_EQ(objects->PathOfName(u"Grp"), u"@Grp");
    EXPECT_EQ(objects->PathOfName(u"Dup"), u"");  // two shapes
    EXPECT_EQ(objects->PathOfName(u"None"), u"");
}

TEST_F(SheetObjectsTest, ObjectPaths)
{
    // Gives -1 when the path leads to something other than a single shape's container, such as a
    // whole group. Index 0 is passed with the absolute, name and id paths below to show that these
    // do not depend on the object given.
    const auto idOf = [this](int32_t index, std::u16string_view path) {
        const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(&objects->FindContainer(index, path));
        return shape && shape->Shape ? static_cast<int64_t>(shape->Shape->GetShapeId()) : -1;
    };
    EXPECT_EQ(idOf(0, u""), 1026);
    EXPECT_EQ(idOf(0, u"\\2\\1"), 1028);  // the group's member
    EXPECT_EQ(idOf(0, u"\\2\\0"), 1027);  // the group's own shape
    EXPECT_EQ(idOf(1, u"1"), 1028);       // a child path of the object given
    EXPECT_EQ(idOf(0, u"@Pic"), 1026);
    EXPECT_EQ(idOf(0, u"|1028"), 1028);
    EXPECT_EQ(idOf(2, u""), 1029);
    // The group's top-level container.
    EXPECT_EQ(objects->FindContainer(1, u"").Id, 0xF003);
    // In order: a place past the last object, the patriarch's place, no number, a place past the
    // group's members, a step into a plain shape, a name borne by two shapes, an empty name, an id
    // with a trailing letter and an id no shape has.
    for (std::u16string_view bad : {u"\\9", u"\\0", u"\\x", u"\\2\\5", u"\\2\\1\\0", u"@Dup", u"@", u"|12x", u"|99"}) {
        EXPECT_EQ(PathError([&] { objects->FindContainer(0, bad); }), static_cast<int>(XlsErr::ObjectPathNotFound))
            << std::string(bad.begin(), bad.end());
    }
    EXPECT_EQ(PathError([&] { objects->FindContainer(7, u""); }), static_cast<int>(XlsErr::ObjectPathNotFound));
}

TEST_F(SheetObjectsTest, AnchorsAndPictureIndexes)
{
    EXPECT_EQ(objects->Anchor(0, u"").Row1, 1);
    EXPECT_EQ(objects->Anchor(1, u"").Row1, 9);      // the group's own anchor
    // The name in the path wins over index 0, which is the picture: row 12 is the bottom of the
    // group's anchor.
    EXPECT_EQ(objects->Anchor(0, u"@Grp").Row2, 12);
    // A member has no cells of its own: an initialised anchor, without a
    // place in a group whose space is empty.
    const TClientAnchor member = objects->Anchor(0, u"\\2\\1");
    // The member's stored rectangle of 10, 10, 20, 20 is in group units and must not turn up as
    // rows or columns.
    EXPECT_EQ(std::make_tuple(member.IsSet(), member.Row1, member.Col2), std::make_tuple(true, 0, 0));
    EXPECT_FALSE(member.ChildAnchor.IsSet());
    // Shapes 1026 and 1028 both refer to blip 1 and still count as two pictures, one for each
    // shape.
    ASSERT_EQ(pictures.size(), 2u);
    // A picture without an object record: its object flags all off.
    const TImageProperties bare = GetPictureProperties(pictures[0]);
    EXPECT_EQ(std::make_tuple(bare.Locked, bare.Print, bare.AutoPict), std::make_tuple(false, false, true));
    EXPECT_EQ(objects->ObjectIndexOfImage(0), 0);
    // The mapping goes by the top-level object that holds the picture, so a picture inside a group
    // answers with the group's index, and the group's index leads back to it below.
    EXPECT_EQ(objects->ObjectIndexOfImage(1), 1);  // inside the group
    EXPECT_EQ(objects->ObjectIndexOfImage(2), -1);
    EXPECT_EQ(objects->ImageIndexOfObject(1), 1);
    EXPECT_EQ(objects->ImageIndexOfObject(2), -1);
    EXPECT_EQ(objects->ImageIndexOfObject(-1), -1);
    // A sheet without drawing.
    const std::vector<TDrawingPicture> none;
    EXPECT_EQ(TSheetObjects(nullptr, none).Count(), 0);
}

// A shape inside nested groups lies where each group's space carries its
// child rectangle; a top-level shape and a group's own shape answer their
// anchors; a member missing its child anchor has no place.
// Removals from anywhere, alone or in runs, down to none: every read
// answers as a vector of the entries left.
TEST(PictureListRemovals, AnswerAsAVectorOfTheEntriesLeft)
{
    // A std::mt19937 gives the same sequence for a seed on every platform, so the seed in a
    // failure message is enough to repeat the run.
    for (const uint32_t seed : {1u, 2u, 3u}) {
        std::vector<TDrawingPicture> kept;
        // The numbers 1 to 300 are distinct, so comparing BlipIndex alone tells which entries are
        // left and in what order; the null pointers are not looked at.
        for (int32_t i = 1; i <= 300; ++i)
            kept.push_back({nullptr, i, nullptr});
        TPictureList list(kept);
        std::mt19937 random(seed);
        while (!kept.empty()) {
            const size_t where = random() % 4;
            // About a quarter of the removals hit the front and a quarter the back, the rest fall
            // anywhere, so runs at both ends occur as well as scattered gaps.
            const size_t at = where == 0 ? 0 : where == 1 ? kept.size() - 1 : random() % kept.size();
            list.Erase(at);
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(at));
            ASSERT_EQ(list.size(), kept.size());
            ASSERT_EQ(list.empty(), kept.empty());
            // The checks below need an entry: back() on an empty vector and a remainder by size
            // zero are both undefined.
            if (kept.empty())
                break;
            EXPECT_EQ(list.back().BlipIndex, kept.back().BlipIndex);
            for (int probe = 0; probe < 4; ++probe) {
                const size_t i = random() % kept.size();
                ASSERT_EQ(list[i].BlipIndex, kept[i].BlipIndex) << "seed " << seed << " at " << i;
            }
            // Full walks are kept to sizes divisible by 16, from 288 down to 16, as walking after
            // each removal would cost far more.
            if (kept.size() % 16 == 0) {
                std::vector<int32_t> walked, expected;
                for (const TDrawingPicture& p : list)
                    walked.push_back(p.BlipIndex);
                for (const TDrawingPicture& p : kept)
                    expected.push_back(p.BlipIndex);
                ASSERT_EQ(walked, expected) << "seed " << seed;
            }
            // Sizes 296, 259 and so on down to 37. Removals continue afterwards, so this also
            // checks that the list still answers correctly once it has been compacted.
            if (kept.size() % 37 == 0) {
                const std::span<const TDrawingPicture> side = list.Compacted();
                ASSERT_EQ(side.size(), kept.size());
                for (size_t i = 0; i < side.size(); ++i)
                    ASSERT_EQ(side[i].BlipIndex, kept[i].BlipIndex);
            }
        }
        EXPECT_EQ(list.begin(), list.end());
    }
}

TEST(SheetObjectsAbsoluteAnchor, NestedGroupsCarryTheirMembersRectangles)
{
    // A group's own shape: space is the coordinate range its members' rectangles are measured in,
    // and place is where the group itself lies, either a cell anchor or a rectangle in the outer
    // group's space.
    const auto own = [](uint32_t id, std::initializer_list<uint32_t> space, const ByteVec& place) {
        return Container(0xF004, {Atom(0x0001, 0xF009, WordList(space, true)), Atom(0x0002, 0xF00A, WordList({id, 0x201}, true)),
                                  place});
    };
    const auto member = [](uint32_t id, std::initializer_list<uint32_t> rect) {
        return Container(0xF004, {Atom(0x0012, 0xF00A, WordList({id, 0xA02}, true)), Atom(0, 0xF00F, WordList(rect, true))});
    };
    // Rows 0-10, columns 0-4; the inner group the lower right quarter; the
    // shape the inner group's left half.
    const ByteVec inner = Container(0xF003, {own(1027, {0, 0, 10, 10}, Atom(0, 0xF00F, WordList({50, 50, 100, 100}, true))),
                                           member(1028, {0, 0, 5, 10})});
    // The last member, 1029, has no anchor record of any kind, for the case without a place.
    const ByteVec outer = Container(0xF003, {own(1026, {0, 0, 100, 100},
                                               Atom(0, 0xF010, WordList({0, 0, 0, 0, 0, 4, 0, 10, 0}))),
                                           inner, Container(0xF004, {Atom(0x0012, 0xF00A, WordList({1029, 0xA02}, true))})});
    const ByteVec patriarch = Container(0xF004, {Atom(0x0001, 0xF009, ByteVec(16, 0)),
                                               Atom(0x0002, 0xF00A, WordList({1024, 5}, true))});
    const ByteVec dg = Container(0xF002, {Atom(0x0010, 0xF008, WordList({5, 1030}, true)),
                                        Container(0xF003, {patriarch, outer, Shape(1030, 0xA00, {}, 30)})});
    TDrawingGroup drawingGroup{TDrawingGroup::SheetGroupId, 0};
    TEscherDrawingTree tree;
    TMiscRecordList records;
    Add(records, Carrier(0xEC, dg));
    tree.LoadFromRecords(records, drawingGroup, false);
    const std::vector<TDrawingPicture> pictures;
    const TSheetObjects objects(tree.Root(), pictures);
    test::FakeRowColSize sizes;
    // Flattens an anchor to top row, left column, bottom row and right column, each followed by
    // its offset, and gives an empty list for an anchor that is not set.
    const auto place = [&](std::u16string_view path) {
        const TClientAnchor a = AbsoluteAnchorOf(*objects.FindShape(0, path), sizes);
        return a.IsSet() ? std::vector<int32_t>{a.Row1, a.Dy1, a.Col1, a.Dx1, a.Row2, a.Dy2, a.Col2, a.Dx2}
                         : std::vector<int32_t>{};
    };
    // The member spans 0 to 5 of 10 across the inner group, which spans 50 to 100 of the outer: 50
    // to 75 of 100 over four columns is columns 2 to 3. Its full height is the inner group's rows
    // 5 to 10.
    EXPECT_EQ(place(u"\\1\\1\\1"), (std::vector<int32_t>{5, 0, 2, 0, 10, 0, 3, 0}));
    EXPECT_EQ(place(u"\\1\\1"), (std::vector<int32_t>{5, 0, 2, 0, 10, 0, 4, 0}));  // the inner group
    EXPECT_EQ(place(u"\\1"), (std::vector<int32_t>{0, 0, 0, 0, 10, 0, 4, 0}));
    EXPECT_EQ(place(u"\\2"), (std::vector<int32_t>{30, 0, 1, 0, 32, 0, 3, 0}));
    EXPECT_TRUE(place(u"\\1\\2").empty());
}

} // namespace
} // namespace zv
