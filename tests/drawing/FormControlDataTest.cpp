// The control data of OBJ records: each control kind read from its
// subrecords, damaged subrecords clamped to the record, the records built
// for Open XML controls reading back the same, 16.16 fixed point, the
// option-button rings and the multi-selection lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <vector>

#include "drawing/sheetdrawing/FormControls.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/ObjTemplates.h"
#include "drawing/EscherTestSupport.h"

namespace zv {
namespace {

using TB = std::vector<uint8_t>;
using test::Cat;
using test::Put16;

TB Sub(uint16_t ft, const TB& body)
{
    TB b;
    Put16(b, ft);
    Put16(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

TB Common(uint16_t ot, uint16_t id)
{
    TB body;
    Put16(body, ot);
    Put16(body, id);
    Put16(body, 0x6011);
    body.resize(18, 0);
    return Sub(0x15, body);
}

TB Words16(std::initializer_list<uint32_t> words)
{
    TB b;
    for (uint32_t w : words)
        Put16(b, w);
    return b;
}

// An object formula of one tRef to (row, col), 0-based, absolute.
TB RefFormula(uint16_t ft, uint16_t row, uint16_t col)
{
    TB b;
    Put16(b, ft);
    Put16(b, 12);  // cbFmla
    Put16(b, 5);   // cce
    b.insert(b.end(), 4, 0);
    b.push_back(0x24);
    Put16(b, row);
    Put16(b, col);
    b.push_back(0);  // padding to the even length
    return b;
}

const TB kEnd{0, 0, 0, 0};

TEST(FormControlData, CheckBoxStateFlatFlagAndLink)
{
    const TB body = Cat({Common(11, 4), Sub(0x0A, TB(12, 0)), RefFormula(0x14, 2, 0),
                         Sub(0x12, Words16({1, 0, 0, 1})), kEnd});
    const TFormControlData c = ReadFormControl(TObjRecord::Read(body));
    EXPECT_EQ(c.Kind(), TFormControlKind::CheckBox);
    EXPECT_EQ(c.ObjId, 4);
    EXPECT_TRUE(c.HasCheck);
    EXPECT_EQ(c.CheckState, 1);
    EXPECT_FALSE(c.ThreeD);
    EXPECT_EQ(c.LinkedCell, (TB{0x24, 2, 0, 0, 0}));
}

TEST(FormControlData, ScrollBarAndListBoxFields)
{
    // value 30, min 10, max 50, inc 1, page 5, horizontal, arrows 17, flat
    const TB sbs = Sub(0x0C, Cat({TB(4, 0), Words16({30, 10, 50, 1, 5, 1, 17, 0x0009})}));
    const TFormControlData bar = ReadFormControl(TObjRecord::Read(Cat({Common(17, 1), sbs, RefFormula(0x0E, 4, 1), kEnd})));
    EXPECT_TRUE(bar.HasSpin);
    EXPECT_EQ(bar.Spin.Value, 30);
    EXPECT_EQ(bar.Spin.Min, 10);
    EXPECT_EQ(bar.Spin.Max, 50);
    EXPECT_EQ(bar.Spin.Page, 5);
    EXPECT_TRUE(bar.Spin.Horizontal);
    EXPECT_EQ(bar.Spin.Dx, 17);
    EXPECT_FALSE(bar.ThreeD);
    EXPECT_EQ(bar.LinkedCell, (TB{0x24, 4, 0, 1, 0}));

    // A multi-selection list of three items, the second and third selected;
    // the list's range formula comes first.
    TB lbs;
    Put16(lbs, 0x13);
    Put16(lbs, 0x1FEE);  // the length word such lists carry
    Put16(lbs, 12);
    Put16(lbs, 5);
    lbs.insert(lbs.end(), 4, 0);
    lbs.insert(lbs.end(), {0x25, 0, 0, 0, 0});
    lbs.push_back(0);
    lbs = Cat({lbs, Words16({3, 2, 0x0010, 0}), TB{0, 1, 1}});
    const TFormControlData list = ReadFormControl(TObjRecord::Read(Cat({Common(18, 2), lbs})));
    EXPECT_TRUE(list.HasList);
    EXPECT_EQ(list.ItemCount, 3);
    EXPECT_EQ(list.Selected, 2);
    EXPECT_EQ(list.SelectionType, 1);
    EXPECT_EQ(list.MultiSelection, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(list.InputRange.size(), 5u);
}

TEST(FormControlData, AutofilterArrowsAndOleObjects)
{
    // list type 3 with the combo bit: the spreadsheet's own arrow
    const TB lbs = Cat({Words16({0x13, 0x1FEE, 0}), Words16({0, 0, 0x0301, 0}), Words16({0, 8, 0, 0}), TB{0, 0}});
    const TFormControlData arrow = ReadFormControl(TObjRecord::Read(Cat({Common(20, 1), lbs})));
    EXPECT_TRUE(arrow.ManagedDropDown);
    EXPECT_EQ(arrow.ListType, 3);
    EXPECT_EQ(arrow.DropLines, 8);

    // An embedded object: picture options, then a formula with the class.
    TB pict;
    Put16(pict, 0x09);
    const TB tokens{0x02, 0, 0, 0, 0};
    TB embed{0x03};
    Put16(embed, 4);
    embed.push_back(0);
    embed.insert(embed.end(), {'W', 'o', 'r', 'd'});
    TB fmla;
    Put16(fmla, static_cast<uint32_t>(6 + tokens.size() + embed.size()));
    Put16(fmla, static_cast<uint32_t>(tokens.size()));
    fmla.insert(fmla.end(), 4, 0);
    fmla.insert(fmla.end(), tokens.begin(), tokens.end());
    fmla.insert(fmla.end(), embed.begin(), embed.end());
    fmla.resize(fmla.size() + 4, 0);  // the position the table token names
    Put16(pict, static_cast<uint32_t>(fmla.size()));
    pict.insert(pict.end(), fmla.begin(), fmla.end());
    const TFormControlData ole =
        ReadFormControl(TObjRecord::Read(Cat({Common(8, 3), Sub(0x08, Words16({0x0002})), pict, kEnd})));
    EXPECT_TRUE(ole.IsOle);
    EXPECT_FALSE(ole.IsActiveX);
    EXPECT_EQ(ole.OleClass, u"Word");
}

TEST(FormControlData, DamagedSubrecordsStayInsideTheRecord)
{
    // A list that claims 60000 items and a selection type holds two bytes.
    const TB lbs = Cat({Words16({0x13, 0, 0}), Words16({60000, 1, 0x0020, 0}), TB{1, 1}});
    const TFormControlData list = ReadFormControl(TObjRecord::Read(Cat({Common(18, 1), lbs})));
    EXPECT_EQ(list.ItemCount, 60000);
    EXPECT_EQ(list.MultiSelection.size(), 2u);

    // Check-box and scroll data cut short, a drop-down whose edit text
    // runs past the end, an option button with one byte.
    const std::vector<TB> bodies = {
        Cat({Common(11, 1), TB{0x12, 0, 8, 0, 1}}),
        Cat({Common(16, 1), TB{0x0C, 0, 20, 0, 0, 0, 0, 0, 7}}),
        Cat({Common(20, 1), Words16({0x13, 0, 0, 0, 0, 0x0001, 0, 0, 8, 0, 0xFFFF}), TB{1}}),
        Cat({Common(12, 1), TB{0x11, 0, 4, 0, 9}}),
    };
    for (const TB& body : bodies) {
        const TFormControlData c = ReadFormControl(TObjRecord::Read(body));
        EXPECT_TRUE(IsFormControlType(c.ObjType));
        EXPECT_LE(c.MultiSelection.size(), body.size());
    }
}

TEST(FormControlData, BuiltSubrecordsReadBack)
{
    struct TCase {
        TFormControlKind Kind;
        int32_t Check;
        int32_t Selected;
        int32_t SelType;
        std::vector<bool> Multi;
    };
    const TCase cases[] = {
        {TFormControlKind::CheckBox, 2, 0, 0, {}},
        {TFormControlKind::OptionButton, 1, 0, 0, {}},
        {TFormControlKind::ListBox, 0, 3, 1, {true, false, true}},
        {TFormControlKind::DropDown, 0, 2, 0, {}},
        {TFormControlKind::Spinner, 0, 0, 0, {}},
        {TFormControlKind::GroupBox, 0, 0, 0, {}},
    };
    for (const TCase& t : cases) {
        TFormControlData c;
        c.ObjType = static_cast<int32_t>(t.Kind);
        c.CheckState = t.Check;
        c.Selected = t.Selected;
        c.SelectionType = t.SelType;
        c.MultiSelection = t.Multi;
        c.DropLines = 12;
        c.ThreeD = false;
        c.Spin = {-3, -10, 300, 2, 20, 0, true};
        c.NextRadioId = 9;
        c.FirstInGroup = true;
        TB body = Common(static_cast<uint16_t>(c.ObjType), 5);
        AppendFormControlSubrecords(c, body);
        body.insert(body.end(), kEnd.begin(), kEnd.end());
        const TObjRecord obj = TObjRecord::Read(body);
        EXPECT_TRUE(obj.Unread().empty()) << c.ObjType;
        const TFormControlData back = ReadFormControl(obj);
        SCOPED_TRACE(c.ObjType);
        EXPECT_EQ(back.ObjType, c.ObjType);
        EXPECT_FALSE(back.ThreeD);
        if (t.Kind == TFormControlKind::CheckBox || t.Kind == TFormControlKind::OptionButton) {
            EXPECT_EQ(back.CheckState, t.Check);
        }
        if (t.Kind == TFormControlKind::OptionButton) {
            EXPECT_EQ(back.NextRadioId, 9);
            EXPECT_TRUE(back.FirstInGroup);
        }
        if (t.Kind == TFormControlKind::ListBox || t.Kind == TFormControlKind::DropDown) {
            EXPECT_EQ(back.Selected, t.Selected);
            EXPECT_EQ(back.SelectionType, t.SelType);
            EXPECT_EQ(back.MultiSelection, t.Multi);
            EXPECT_FALSE(back.ManagedDropDown);
        }
        if (t.Kind == TFormControlKind::DropDown) {
            EXPECT_EQ(back.DropLines, 12);
        }
        if (t.Kind == TFormControlKind::Spinner) {
            EXPECT_EQ(back.Spin.Value, -3);
            EXPECT_EQ(back.Spin.Min, -10);
            EXPECT_EQ(back.Spin.Max, 300);
            EXPECT_TRUE(back.Spin.Horizontal);
        }
    }
}

TEST(FormControlData, NewObjectsStartFromTheSpreadsheetsTemplates)
{
    struct Case {
        int32_t ObjType;
        int32_t CmoFlags;
        int32_t Max, Page, DropLines;  // -1: no scroll bar / no list
    };
    const Case cases[] = {
        {8, 0x6011, -1, -1, -1},  {30, 0x6011, -1, -1, -1}, {5, 0x4011, -1, -1, -1}, {0, 0x6011, -1, -1, -1},
        {25, 0x4011, -1, -1, -1}, {7, 0x4001, -1, -1, -1},  {11, 0x0011, -1, -1, -1}, {12, 0x0011, -1, -1, -1},
        {14, 0x0011, -1, -1, -1}, {19, 0x0011, -1, -1, -1}, {16, 0x0011, 100, 1, -1}, {17, 0x0011, 100, 1, -1},
        {18, 0x0011, 0, 1, -1},   {20, 0x0011, 0, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ObjType);
        const TObjRecord obj = TObjRecord::Read(NewObjBody(c.ObjType, 7));
        EXPECT_EQ(obj.GetObjType(), c.ObjType);
        EXPECT_EQ(obj.GetObjId(), 7);
        EXPECT_EQ(obj.GetCmoFlags(), c.CmoFlags);
        const TFormControlData data = ReadFormControl(obj);
        EXPECT_EQ(data.HasSpin, c.Max >= 0);
        if (c.Max >= 0) {
            EXPECT_EQ(data.Spin.Max, c.Max);
            EXPECT_EQ(data.Spin.Increment, 1);
            EXPECT_EQ(data.Spin.Page, c.Page);
        }
        if (c.DropLines >= 0) {
            EXPECT_EQ(data.DropLines, c.DropLines);
        }
    }

    // The arrow of an autofilter, as Excel writes one: 100 steps paged by
    // 10, a managed list of 8 lines.
    const TObjRecord arrow = TObjRecord::Read(NewAutoFilterDropDownBody());
    EXPECT_EQ(arrow.GetCmoFlags(), 0x2101);
    const TFormControlData data = ReadFormControl(arrow);
    EXPECT_TRUE(data.IsAutoFilterArrow());
    EXPECT_EQ(data.Spin.Max, 100);
    EXPECT_EQ(data.Spin.Page, 10);
    EXPECT_EQ(data.DropLines, 8);
    EXPECT_EQ(arrow.Save(), NewAutoFilterDropDownBody());
}

TEST(FormControlData, FixedPoint16_16)
{
    EXPECT_EQ(ToFixed16_16(1.5), 98304);
    EXPECT_EQ(ToFixed16_16(0.25), 16384);
    EXPECT_EQ(ToFixed16_16(2.0), 131072);
    // The fraction truncated: 1/3 of 65536 is 21845.33.
    EXPECT_EQ(ToFixed16_16(1.0 / 3.0), 21845);
    EXPECT_EQ(ToFixed16_16(-1.5), -98304);
    EXPECT_DOUBLE_EQ(FromFixed16_16(98304), 1.5);
    EXPECT_DOUBLE_EQ(FromFixed16_16(ToFixed16_16(-7.75)), -7.75);
    EXPECT_EQ(ToFixed16_16(1e9), 0x7FFFFFFF);
    EXPECT_EQ(ToFixed16_16(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(FormControlData, OptionButtonRings)
{
    // 7 -> 3 -> 5 -> 7 with 3 first; 11 alone without a ring.
    const std::vector<TRadioRingEntry> ring = {{7, 3, false}, {3, 5, true}, {5, 7, false}, {11, 11, false}};
    EXPECT_EQ(RadioGroupPosition(ring, 3), 1);
    EXPECT_EQ(RadioGroupPosition(ring, 5), 2);
    EXPECT_EQ(RadioGroupPosition(ring, 7), 3);
    EXPECT_EQ(RadioGroupFirst(ring, 7), 3);
    EXPECT_EQ(RadioGroupPosition(ring, 99), 0);
    // A ring without a first button, and one that points nowhere, end.
    EXPECT_EQ(RadioGroupFirst(ring, 11), 11);
    // Without a first button a chain counts from the button asked.
    const std::vector<TRadioRingEntry> broken = {{1, 2, false}, {2, 40, false}};
    EXPECT_EQ(RadioGroupFirst(broken, 1), 1);
    EXPECT_EQ(RadioGroupPosition(broken, 2), 1);
}

TEST(FormControlData, BoxIndexAnswersAsTheWalkOfTheBoxes)
{
    // Boxes and anchors drawn on a few cells, so that boxes nest both ways,
    // share edges, come turned around or twice, and offsets tie, clamp or
    // decide; the index must name the box the walk in list order finds.
    uint32_t seed = 2024;
    const auto next = [&seed](int32_t below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(below));
    };
    const int32_t offsets[] = {0, 0, 1, 512, 1024, -3, 4000};
    const auto drawn = [&] {
        TClientAnchor a;
        TClientAnchor::Initialize(a);
        a.Row1 = next(6);
        a.Col1 = next(6);
        // Mostly down and right of the first corner, now and then above it.
        a.Row2 = next(8) == 0 ? next(6) : a.Row1 + next(4);
        a.Col2 = next(8) == 0 ? next(6) : a.Col1 + next(4);
        a.Dx1 = offsets[next(7)];
        a.Dy1 = offsets[next(7)];
        a.Dx2 = offsets[next(7)];
        a.Dy2 = offsets[next(7)];
        return a;
    };
    int32_t held = 0, inFirst = 0, latest = 0;
    for (const int32_t count : {0, 1, 2, 5, 17, 60, 300}) {
        SCOPED_TRACE(count);
        std::vector<TClientAnchor> boxes;
        for (int32_t i = 0; i < count; ++i)
            boxes.push_back(drawn());
        // Built from all the boxes, or from the first part with the rest
        // appended one by one, some boxes taken out: the same answers.
        for (const int32_t builtFrom : {count, count / 3, 0}) {
            SCOPED_TRACE(builtFrom);
            std::vector<const TClientAnchor*> listed;
            for (int32_t i = 0; i < builtFrom; ++i)
                listed.push_back(&boxes[static_cast<size_t>(i)]);
            TAnchorBoxIndex index(listed);
            for (int32_t i = builtFrom; i < count; ++i)
                index.Append(boxes[static_cast<size_t>(i)]);
            ASSERT_EQ(index.Count(), boxes.size());
            std::vector<bool> removed(boxes.size(), false);
            if (builtFrom < count)
                for (int32_t i = 0; i < count; i += 3) {
                    removed[static_cast<size_t>(i)] = true;
                    index.SetRemoved(i, true);
                }
            for (int32_t probe = 0; probe < 400; ++probe) {
                const TClientAnchor inner = drawn();
                int32_t walked = -1;
                for (size_t i = 0; i < boxes.size() && walked < 0; ++i)
                    if (!removed[i] && AnchorLiesInside(inner, boxes[i]))
                        walked = static_cast<int32_t>(i);
                ASSERT_EQ(index.FirstHolding(inner), walked) << probe;
                if (builtFrom == count) {
                    held += walked >= 0;
                    inFirst += walked == 0;
                    latest = std::max(latest, walked);
                }
            }
        }
    }
    // The draw reaches boxes well past the first, and anchors in none.
    EXPECT_GT(held, 400);
    EXPECT_LT(inFirst, held / 4);
    EXPECT_GT(latest, 40);
    EXPECT_LT(held, 2400);
}

TEST(FormControlData, MultiSelectionLists)
{
    EXPECT_EQ(ParseMultiSelection(u"2, 5"), (std::vector<bool>{false, true, false, false, true}));
    EXPECT_EQ(ParseMultiSelection(u"3"), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(ParseMultiSelection(u"0").empty());
    EXPECT_TRUE(ParseMultiSelection(u"").empty());
    EXPECT_EQ(ParseMultiSelection(u"x,,1").size(), 1u);
    // As long as the largest number, up to the cap; beyond it a number is dropped.
    EXPECT_EQ(ParseMultiSelection(u"65536").size(), MaxMultiSelection);
    EXPECT_TRUE(ParseMultiSelection(u"65537,2147483647,99999999999").empty());
}

} // namespace
} // namespace zv
