// OBJ subrecords and TXO text of binary sheets' drawing objects, built as
// the bytes a workbook holds, including damaged ones.
#include <gtest/gtest.h>

#include <string>

#include "EscherTestSupport.h"
#include "core/ZuraVezException.h"
#include "containers/PackagePartsAndRelationships.h"
#include "drawing/sheetdrawing/FormControls.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/ObjTemplates.h"
#include "drawing/sheetdrawing/TxoRecord.h"

namespace {

using zv::TObjRecord;
using zv::TTxo;
using zv::test::ByteVec;
using zv::test::Cat;
using zv::test::Put16;
using zv::test::Put32;

ByteVec Sub(uint16_t ft, const ByteVec& body)
{
    ByteVec b;
    Put16(b, ft);
    Put16(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

ByteVec Common(uint16_t ot, uint16_t id, uint16_t flags, uint8_t reserved = 0)
{
    ByteVec body;
    Put16(body, ot);
    Put16(body, id);
    Put16(body, flags);
    body.insert(body.end(), 12, reserved);
    return Sub(0x15, body);
}

const ByteVec kEnd = {0, 0, 0, 0};

// cbFmla, cce, 4 unused bytes, tokens, extra.
ByteVec Formula(const ByteVec& tokens, const ByteVec& extra = {}, uint16_t cceFlags = 0)
{
    ByteVec b;
    Put16(b, static_cast<uint32_t>(6 + tokens.size() + extra.size()));
    Put16(b, static_cast<uint32_t>(tokens.size()) | cceFlags);
    Put32(b, 0);
    return Cat({b, tokens, extra});
}

TEST(ObjRecord, CommonDataAndEndWriteBackWithReservedBytesCleared)
{
    const ByteVec body = Cat({Common(25, 7, 0x4011, 0xAB), kEnd, {0x55, 0x66}});
    const TObjRecord obj = TObjRecord::Read(body);
    ASSERT_EQ(obj.Subrecords().size(), 2u);
    EXPECT_EQ(obj.GetObjType(), 25);
    EXPECT_EQ(obj.GetObjId(), 7);
    EXPECT_EQ(obj.GetCmoFlags(), 0x4011);
    // Padding after the end subrecord stays in it.
    EXPECT_EQ(obj.Save(), Cat({Common(25, 7, 0x4011), kEnd, {0x55, 0x66}}));
}

TEST(ObjRecord, WithoutCommonDataTheObjectIsOfNoType)
{
    const TObjRecord obj = TObjRecord::Read(Cat({Sub(0x07, {0xFF, 0xFF}), kEnd}));
    EXPECT_EQ(obj.GetObjType(), -1);
    EXPECT_EQ(obj.GetObjId(), 0);
    EXPECT_EQ(obj.GetCmoFlags(), 0);
    EXPECT_EQ(TObjRecord::Read({}).GetObjType(), -1);
}

TEST(ObjRecord, SubrecordsComeInRankOrderAndARepeatedTypeIsKeptRaw)
{
    const ByteVec pio = Sub(0x08, {0x01, 0x00});
    const ByteVec clip = Sub(0x07, {0xFF, 0xFF});
    const ByteVec second = Sub(0x07, {0x02, 0x00});
    const TObjRecord obj = TObjRecord::Read(Cat({Common(8, 3, 0x6011), pio, clip, second, kEnd}));
    std::vector<uint16_t> fts;
    for (const auto& s : obj.Subrecords())
        fts.push_back(s.Ft);
    EXPECT_EQ(fts, (std::vector<uint16_t>{0x15, 0x07, 0x08, 0x00}));
    // The first clipboard format holds; the repeated one is not lost.
    EXPECT_EQ(obj.Find(0x07)->WordAt(4), 0xFFFF);
    ASSERT_EQ(obj.Unread().size(), 1u);
    EXPECT_EQ(obj.Unread()[0], second);
    EXPECT_TRUE(obj.GetPioGrbitFlag(0x0001));
    EXPECT_EQ(obj.Save(), Cat({Common(8, 3, 0x6011), clip, pio, kEnd, second}));
}

TEST(ObjRecord, LengthsPastTheBodyAreClamped)
{
    // A common object data that claims 200 bytes, and a formula that
    // claims more than the record holds: nothing is read beyond the body.
    ByteVec cmo = Common(8, 9, 0x11, 0x77);
    cmo[2] = 200;
    const TObjRecord obj = TObjRecord::Read(cmo);
    EXPECT_EQ(obj.GetObjId(), 9);
    EXPECT_EQ(obj.Save(), Common(8, 9, 0x11));

    ByteVec macro;
    Put16(macro, 0x04);
    Put16(macro, 0x7FFF);
    Put16(macro, 0x7FFF);
    Put32(macro, 0);
    macro.push_back(0x1E);
    const TObjRecord clamped = TObjRecord::Read(Cat({Common(7, 1, 0), macro}));
    ASSERT_NE(clamped.Find(0x04), nullptr);
    EXPECT_EQ(clamped.Find(0x04)->Formula.Tokens, ByteVec{0x1E});

    // A truncated header of a subrecord is kept raw.
    const TObjRecord stray = TObjRecord::Read(Cat({Common(7, 1, 0), {0x0C, 0x00, 0x14}}));
    EXPECT_EQ(stray.Unread().size(), 1u);
}

TEST(ObjRecord, FormulaSubrecords)
{
    // Macro formula: no cb of its own, cbFmla + 4 bytes; the top bit of cce
    // is not part of the length.
    const ByteVec tokens = {0x24, 0x01, 0x00, 0x02, 0x00};  // a reference
    const ByteVec macro = Cat({{0x04, 0x00}, Formula(tokens, {0x00}, 0x8000)});
    const ByteVec empty = Cat({{0x0E, 0x00}, {0x00, 0x00}});
    const TObjRecord obj = TObjRecord::Read(Cat({Common(16, 2, 0), empty, macro, kEnd}));
    ASSERT_NE(obj.Find(0x04), nullptr);
    EXPECT_EQ(obj.Find(0x04)->Formula.Tokens, tokens);
    EXPECT_EQ(obj.Find(0x04)->Formula.Extra, ByteVec{0x00});
    EXPECT_TRUE(obj.Find(0x0E)->Formula.IsEmpty());
    EXPECT_EQ(obj.Find(0x00)->Data, kEnd);
}

TEST(ObjRecord, PictureFormulaOfAControlWithItsKeyAndLinks)
{
    // Picture options: control with data in a stream; the main formula is a
    // table token, so 4 + 4 bytes, then the key length and its key follow.
    const ByteVec pio = Sub(0x08, {0x31, 0x00});
    const ByteVec table = {0x02, 0x01, 0x00, 0x02, 0x00};
    const ByteVec after = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 'k', 'e', 'y'};
    const ByteVec cell = Formula({0x24, 0x04, 0x00, 0x01, 0x00});
    const ByteVec fill = Formula({});
    const ByteVec body = Cat({Formula(table), after, cell, fill});
    ByteVec pict;
    Put16(pict, 0x09);
    Put16(pict, static_cast<uint32_t>(body.size()));
    const TObjRecord obj = TObjRecord::Read(Cat({Common(8, 4, 0x2015), pio, pict, body, kEnd}));
    const zv::TObjSubrecord* f = obj.Find(0x09);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Tail, after);
    EXPECT_TRUE(f->HasLinks);
    EXPECT_EQ(f->LinkedCell.Tokens, (ByteVec{0x24, 0x04, 0x00, 0x01, 0x00}));
    EXPECT_NE(obj.Find(0x00), nullptr);
    EXPECT_TRUE(obj.HasPictureFormula());

    // A key length from the file larger than the record reads what is there.
    ByteVec hostile = Cat({Common(8, 4, 0x2015), pio, pict, Formula(table), {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}});
    EXPECT_EQ(TObjRecord::Read(hostile).GetObjId(), 4);
}

TEST(ObjRecord, ListDataTakesTheRestOfTheRecord)
{
    const ByteVec tail = {0, 0, 3, 0, 0x01, 0x03, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0};
    const ByteVec body = Cat({Common(20, 5, 0x2101), {0x13, 0x00, 0xEE, 0x1F, 0x00, 0x00}, tail});
    const TObjRecord obj = TObjRecord::Read(body);
    ASSERT_NE(obj.Find(0x13), nullptr);
    EXPECT_EQ(obj.Find(0x13)->Tail, tail);
    EXPECT_EQ(obj.Find(0x00), nullptr);
    EXPECT_EQ(obj.Save(), body);
}

TEST(ObjRecord, CheckState)
{
    struct Case { std::vector<uint8_t> data; int32_t state; };
    for (const Case& c : {Case{{0, 0}, 0}, Case{{1, 0}, 1}, Case{{2, 0}, 2}, Case{{7, 0}, 2}}) {
        ByteVec body = c.data;
        body.insert(body.end(), 6, 0);
        EXPECT_EQ(TObjRecord::Read(Cat({Common(11, 1, 0), Sub(0x12, body), kEnd})).GetCheckState(), c.state);
    }
    EXPECT_EQ(TObjRecord::Read(Cat({Common(11, 1, 0), kEnd})).GetCheckState(), 2);
}

// The 3-D flag lives in whichever control data the record holds; the
// first one held decides, setting it changes every one.
TEST(ObjRecord, ThreeDFlagOfEachControlData)
{
    ByteVec check(12, 0);
    check[6] = 1;  // flat
    ByteVec group(10, 0);
    ByteVec scroll(20, 0);
    scroll[18] = 0x08;  // flat
    const ByteVec listTail = {0, 0, 0, 0, 0x08, 0x00, 0, 0};
    const ByteVec list = Cat({{0x13, 0x00, 0xEE, 0x1F, 0x00, 0x00}, listTail});
    struct Case {
        const char* what;
        ByteVec body;
        bool is3D;
    };
    const Case cases[] = {
        {"check box flat", Cat({Common(11, 1, 0), Sub(0x12, check), kEnd}), false},
        {"group box", Cat({Common(19, 1, 0), Sub(0x0F, group), kEnd}), true},
        {"scroll bar flat", Cat({Common(17, 1, 0), Sub(0x0C, scroll), kEnd}), false},
        {"list flat", Cat({Common(18, 1, 0), list}), false},
        {"none", Cat({Common(7, 1, 0), kEnd}), true},
        // The check-box data comes first whatever the group box says.
        {"check box over group box", Cat({Common(11, 1, 0), Sub(0x0F, group), Sub(0x12, check), kEnd}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TObjRecord obj = TObjRecord::Read(c.body);
        EXPECT_EQ(obj.GetIs3D(), c.is3D);
        obj.SetIs3D(false);
        // Without control data there is no flag to set: still 3-D.
        EXPECT_EQ(obj.GetIs3D(), std::string(c.what) == "none");
        obj.SetIs3D(true);
        EXPECT_TRUE(TObjRecord::Read(obj.Save()).GetIs3D());
    }
}

TEST(ObjRecord, DropDownsTheSheetManages)
{
    const auto dropDown = [](uint16_t flags) {
        ByteVec tail = {0, 0, 0, 0, 0, 0, 0, 0};
        tail[4] = static_cast<uint8_t>(flags);
        tail[5] = static_cast<uint8_t>(flags >> 8);
        return TObjRecord::Read(Cat({Common(20, 1, 0), {0x13, 0x00, 0xEE, 0x1F, 0x00, 0x00}, tail}));
    };
    EXPECT_TRUE(dropDown(0x0301).IsAutoFilterDropDown());
    EXPECT_TRUE(dropDown(0x0301).IsBuiltInDropDown());
    EXPECT_FALSE(dropDown(0x0101).IsAutoFilterDropDown());
    EXPECT_TRUE(dropDown(0x0101).IsBuiltInDropDown());
    EXPECT_FALSE(dropDown(0x0300).IsBuiltInDropDown());  // not combo-managed
    EXPECT_FALSE(dropDown(0x0001).IsBuiltInDropDown());
}

// A picture object with the picture options and a picture formula of the
// tokens.
TObjRecord PictureObj(uint16_t options, const ByteVec& tokens)
{
    const ByteVec f = Formula(tokens);
    ByteVec pict;
    Put16(pict, 0x09);
    Put16(pict, static_cast<uint32_t>(f.size()));
    return TObjRecord::Read(Cat({Common(8, 1, 0x6011),
                                 Sub(0x08, {static_cast<uint8_t>(options), static_cast<uint8_t>(options >> 8)}), pict,
                                 f, kEnd}));
}

// A picture formula of one reference or name is a picture of cells; other
// picture formulas are OLE objects unless the options make them controls.
TEST(ObjRecord, LinkedPicturesAndOleObjects)
{
    const ByteVec area3d = {0x3B, 0, 0, 1, 0, 2, 0, 1, 0, 3, 0};
    const ByteVec name = {0x23, 1, 0, 0, 0};
    const ByteVec table = {0x02, 0, 0, 0, 0};
    const ByteVec twoRefs = {0x24, 1, 0, 1, 0, 0x24, 2, 0, 2, 0};
    EXPECT_TRUE(PictureObj(0x00, area3d).IsLinkedPicture());
    EXPECT_TRUE(PictureObj(0x00, name).IsLinkedPicture());
    EXPECT_FALSE(PictureObj(0x00, area3d).IsOleObject());
    EXPECT_FALSE(PictureObj(0x02, area3d).IsLinkedPicture());  // DDE
    EXPECT_TRUE(PictureObj(0x02, area3d).IsOleObject());
    EXPECT_FALSE(PictureObj(0x00, twoRefs).IsLinkedPicture());
    EXPECT_TRUE(PictureObj(0x01, table).IsOleObject());
    EXPECT_FALSE(PictureObj(0x10, table).IsOleObject());  // a control
    EXPECT_FALSE(TObjRecord::Read(Cat({Common(8, 1, 0), kEnd})).IsOleObject());
}

// What kind of object an OBJ is: form controls by type (a drop-down the
// sheet draws itself is none), controls and OLE objects by their picture
// options, counted as carrying their data only with parts or a DDE link.
TEST(ObjRecord, ControlClassification)
{
    const ByteVec table = {0x02, 0, 0, 0, 0};
    TObjRecord control = PictureObj(0x0010, table);
    EXPECT_TRUE(control.IsControl());
    EXPECT_FALSE(control.IsEmbeddedControl());  // read from a file: its data in the workbook's streams
    EXPECT_FALSE(control.IsControlOrFormControl());
    control.FindToEdit(0x09)->Relationships = std::make_shared<zv::TPartsAndRelationships>();
    EXPECT_TRUE(control.IsEmbeddedControl());
    EXPECT_TRUE(control.IsControlOrFormControl());
    EXPECT_NE(control.GetRelationships(), nullptr);

    const TObjRecord ole = PictureObj(0x0208 | 0x0001, table);
    EXPECT_TRUE(ole.GetShowAsIcon());
    EXPECT_TRUE(ole.GetAutoLoad());
    EXPECT_FALSE(ole.GetDde());
    EXPECT_FALSE(ole.IsOleObjectWithData());
    const TObjRecord dde = PictureObj(0x0002, table);
    EXPECT_TRUE(dde.GetDde());
    EXPECT_TRUE(dde.IsOleObjectWithData());
    EXPECT_TRUE(dde.IsControlOrOle());
    EXPECT_FALSE(dde.IsFormControl());
    EXPECT_TRUE(PictureObj(0, {0x24, 1, 0, 1, 0xC0}).IsSpecialObject());  // a picture of cells

    for (uint16_t ot : {7, 11, 12, 14, 16, 17, 18, 19, 20})
        EXPECT_TRUE(TObjRecord::Read(Cat({Common(ot, 1, 0), kEnd})).IsFormControl()) << ot;
    for (uint16_t ot : {0, 5, 8, 25, 30})
        EXPECT_FALSE(TObjRecord::Read(Cat({Common(ot, 1, 0), kEnd})).IsFormControl()) << ot;
    const ByteVec managed = {0x13, 0x00, 0xEE, 0x1F, 0x00, 0x00, 0, 0, 0, 0, 0x01, 0x03, 0, 0};
    EXPECT_FALSE(TObjRecord::Read(Cat({Common(20, 1, 0), managed})).IsFormControl());
}

// The OBJ records made for pictures standing for objects read back as
// what they stand for.
TEST(ObjRecord, TemplatesOfPicturesStandingForObjects)
{
    const ByteVec cell = {0x24, 0, 0, 0, 0};
    const ByteVec area = {0x25, 0, 0, 3, 0, 0, 0, 2, 0};
    TObjRecord control = TObjRecord::Read(zv::NewEmbeddedControlBody(u"Forms.CheckBox.1", cell, area));
    EXPECT_EQ(control.GetObjType(), 8);
    EXPECT_EQ(control.GetCmoFlags(), 0x2015);
    EXPECT_TRUE(control.IsControl());
    zv::TFormControlData d = zv::ReadFormControl(control);
    EXPECT_TRUE(d.IsActiveX);
    EXPECT_EQ(d.OleClass, u"Forms.CheckBox.1");
    EXPECT_EQ(d.LinkedCell, cell);
    EXPECT_EQ(d.InputRange, area);
    EXPECT_EQ(control.Find(0x09)->Tail.size(), 12u);
    EXPECT_TRUE(control.Unread().empty());

    const TObjRecord ole = TObjRecord::Read(zv::NewOleObjectBody(u"Paket\u00e9\u4e00", true, true, false));
    EXPECT_TRUE(ole.IsOleObject());
    EXPECT_TRUE(ole.GetShowAsIcon() && ole.GetDde() && !ole.GetAutoLoad());
    d = zv::ReadFormControl(ole);
    EXPECT_TRUE(d.IsOle);
    EXPECT_EQ(d.OleClass, u"Paket\u00e9\u4e00");
    EXPECT_TRUE(ole.Unread().empty());

    const TObjRecord cells = TObjRecord::Read(zv::NewLinkedPictureBody(area));
    EXPECT_TRUE(cells.IsLinkedPicture());
    EXPECT_FALSE(cells.IsOleObject());
    EXPECT_EQ(cells.Find(0x09)->Formula.Tokens, area);
    EXPECT_FALSE(zv::ReadFormControl(cells).IsOle);
    EXPECT_THROW(zv::NewEmbeddedControlBody(std::u16string(256, u'x'), {}, {}), zv::EZuraVezCoreException);
}

// The cells of a picture formula: 1-based, absolute where the token says,
// a 3-D one on the sheet its extern sheet names.
TEST(ObjRecord, FormulaRanges)
{
    const auto sheets = [](int32_t externSheet) { return externSheet == 1 ? std::u16string(u"Data") : u""; };
    // $B$3 (relative bits clear), C4 (both relative).
    zv::TCellAddressRange r = zv::ObjFormulaRange(ByteVec{0x24, 2, 0, 1, 0}, sheets);
    EXPECT_EQ(r.TopLeft.Row(), 3);
    EXPECT_EQ(r.TopLeft.Col(), 2);
    EXPECT_TRUE(r.TopLeft.RowAbsolute() && r.TopLeft.ColAbsolute());
    EXPECT_EQ(r.BottomRight, r.TopLeft);
    r = zv::ObjFormulaRange(ByteVec{0x24, 3, 0, 2, 0xC0}, sheets);
    EXPECT_FALSE(r.TopLeft.RowAbsolute() || r.TopLeft.ColAbsolute());
    // Data!A1:D2 through extern sheet 1.
    r = zv::ObjFormulaRange(ByteVec{0x3B, 1, 0, 0, 0, 1, 0, 0, 0, 3, 0}, sheets);
    EXPECT_EQ(r.TopLeft.Sheet(), u"Data");
    EXPECT_EQ(r.BottomRight.Row(), 2);
    EXPECT_EQ(r.BottomRight.Col(), 4);
    EXPECT_TRUE(zv::ObjFormulaRange(ByteVec{0x3B, 2, 0, 0, 0, 1, 0, 0, 0, 3, 0}, sheets).IsEmpty());
    EXPECT_TRUE(zv::ObjFormulaRange(ByteVec{0x23, 1, 0, 0, 0}, sheets).IsEmpty());
    EXPECT_TRUE(zv::ObjFormulaRange(ByteVec{0x24, 2, 0}, sheets).IsEmpty());  // cut short
    EXPECT_TRUE(zv::ObjFormulaRange(ByteVec{}, sheets).IsEmpty());

    // A defined name gives its range; the last token of a longer formula
    // names the cells; a formula that does not walk to its end names none.
    const zv::TCellAddress b2 = zv::TCellAddress::CreateWithSheet(u"Data", 2, 2, false, false);
    const zv::TCellAddress c5 = zv::TCellAddress::CreateWithSheet(u"Data", 5, 3, false, false);
    const zv::TObjNameRange names = [&](int32_t index) {
        return index == 2 ? zv::TCellAddressRange{b2, c5} : zv::TCellAddressRange::Empty();
    };
    r = zv::ObjFormulaRange(ByteVec{0x23, 2, 0, 0, 0}, sheets, names);
    EXPECT_EQ(r.TopLeft, b2);
    EXPECT_EQ(r.BottomRight, c5);
    EXPECT_TRUE(zv::ObjFormulaRange(ByteVec{0x43, 3, 0, 0, 0}, sheets, names).IsEmpty());
    // tMemArea with its subexpression, then the area; an integer, then a cell.
    r = zv::ObjFormulaRange(ByteVec{0x26, 0, 0, 0, 0, 9, 0, 0x25, 0, 0, 1, 0, 0, 0, 1, 0}, sheets);
    EXPECT_EQ(r.BottomRight.Row(), 2);
    EXPECT_EQ(r.BottomRight.Col(), 2);
    EXPECT_EQ(zv::ObjFormulaRange(ByteVec{0x1E, 7, 0, 0x24, 4, 0, 0, 0}, sheets).TopLeft.Row(), 5);
    for (const ByteVec& none : {ByteVec{0x24, 1, 0, 0, 0, 0x15}, ByteVec{0x1E, 7, 0, 0x24, 4}, ByteVec{0x18, 0x24, 4, 0, 0, 0},
                              ByteVec{0x17, 200, 0, 0x24}})
        EXPECT_TRUE(zv::ObjFormulaRange(none, sheets, names).IsEmpty());
}

// Removing a formula: a subrecord of nothing but its formula goes, one
// with bytes of its own keeps them; every formula is reached for edits.
TEST(ObjRecord, RemoveFormulaAndEveryFormulaVisited)
{
    const ByteVec ref = {0x24, 0x01, 0x00, 0x02, 0x00};
    const ByteVec macro = Cat({{0x04, 0x00}, Formula(ref)});
    const ByteVec link = Cat({{0x14, 0x00}, Formula(ref)});
    const ByteVec list = Cat({{0x13, 0x00, 0xEE, 0x1F}, Formula(ref), {0, 0, 0, 0, 0, 0, 0, 0}});
    TObjRecord obj = TObjRecord::Read(Cat({Common(18, 1, 0), macro, link, list}));
    int visited = 0;
    obj.ForEachFormula([&](zv::TObjFormula& f) {
        EXPECT_EQ(f.Tokens, ref);
        ++visited;
    });
    EXPECT_EQ(visited, 3);
    obj.RemoveFormula(0x04);
    obj.RemoveFormula(0x13);
    obj.RemoveFormula(0x15);  // no formula: stays
    EXPECT_EQ(obj.Find(0x04), nullptr);
    ASSERT_NE(obj.Find(0x13), nullptr);
    EXPECT_TRUE(obj.Find(0x13)->Formula.Tokens.empty());
    EXPECT_EQ(obj.Find(0x13)->Tail.size(), 8u);
    EXPECT_NE(obj.Find(0x15), nullptr);
    EXPECT_EQ(obj.Find(0x14)->Formula.Tokens, ref);
}

// A TXO body: options, rotation, reserved, cchText, cbRuns, empty-text font,
// no formula.
ByteVec TxoBody(uint16_t chars, uint16_t runBytes, uint16_t options = 0x0212)
{
    ByteVec b;
    Put16(b, options);
    Put16(b, 0);
    b.insert(b.end(), 6, 0);
    Put16(b, chars);
    Put16(b, runBytes);
    Put16(b, 0);
    Put16(b, 0);
    return b;
}

ByteVec Runs(std::initializer_list<std::pair<uint16_t, uint16_t>> runs)
{
    ByteVec b;
    for (auto [first, font] : runs) {
        Put16(b, first);
        Put16(b, font);
        Put32(b, 0);
    }
    return b;
}

TEST(Txo, EightAndSixteenBitPiecesJoinIntoOneText)
{
    const ByteVec narrow = {0x00, 'N', 'o', 't', 'e', ' '};
    const ByteVec wide = {0x01, 0xAC, 0x20, 'x', 0};
    const auto record =
        zv::test::Carrier(0x01B6, TxoBody(7, 20), {narrow, wide, Runs({{0, 1}, {5, 0x0405}, {7, 0}}), {0xAA}});
    const TTxo txo = TTxo::Read(*record);
    EXPECT_EQ(txo.Text, u"Note \u20ACx");
    // cbRuns 20 gives two runs; the font is the low 10 bits.
    EXPECT_EQ(txo.Runs, (std::vector<zv::TTxoRun>{{0, 1}, {5, 5}}));
    // The record after the runs is drawing data.
    EXPECT_EQ(TTxo::OwnPieces(*record), 4u);
}

TEST(Txo, EmptyContinueRecordsBeforeTheRuns)
{
    const auto record = zv::test::Carrier(0x01B6, TxoBody(2, 16), {{0x00, 'h', 'i'}, {}, {}, Runs({{0, 3}, {2, 0}})});
    const TTxo txo = TTxo::Read(*record);
    EXPECT_EQ(txo.Text, u"hi");
    EXPECT_EQ(txo.Runs, (std::vector<zv::TTxoRun>{{0, 3}, {2, 0}}));
    EXPECT_EQ(TTxo::OwnPieces(*record), 5u);
}

TEST(Txo, TextsOverARecordsWorthOfCharacters)
{
    // 9000 characters, as writers cut them: 8,224-byte pieces.
    std::u16string expected;
    std::vector<ByteVec> pieces;
    for (size_t left = 9000; left > 0;) {
        const size_t n = std::min<size_t>(left, 8223);
        ByteVec piece{0x00};
        for (size_t i = 0; i < n; ++i) {
            const char c = static_cast<char>('a' + (expected.size() % 26));
            piece.push_back(static_cast<uint8_t>(c));
            expected.push_back(static_cast<char16_t>(c));
        }
        pieces.push_back(piece);
        left -= n;
    }
    pieces.push_back(Runs({{0, 0}, {9000, 0}}));
    const auto record = zv::test::Carrier(0x01B6, TxoBody(9000, 16), pieces);
    const TTxo txo = TTxo::Read(*record);
    EXPECT_EQ(txo.Text, expected);
    // The run at the text's end is kept.
    EXPECT_EQ(txo.Runs.back(), (zv::TTxoRun{9000, 0}));
}

TEST(Txo, WithoutTextEveryContinueIsDrawingData)
{
    const auto record = zv::test::Carrier(0x01B6, TxoBody(0, 0, 0x0212), {{0x0F, 0x00}});
    const TTxo txo = TTxo::Read(*record);
    EXPECT_TRUE(txo.Text.empty());
    EXPECT_EQ(TTxo::OwnPieces(*record), 1u);
    EXPECT_EQ(txo.GetHAlignment(), 1);
    EXPECT_EQ(txo.GetVAlignment(), 0);
    EXPECT_TRUE(txo.GetLockText());
}

TEST(Txo, AlignmentsOfTheOptions)
{
    struct Case { uint16_t options; int32_t h, v; };
    for (const Case& c : {Case{0x0212, 1, 0}, Case{2 << 1 | 2 << 4, 2, 1}, Case{3 << 1 | 3 << 4, 3, 2},
                          Case{4 << 1 | 4 << 4, 5, 3}, Case{7 << 1 | 7 << 4, 7, 4}, Case{5 << 1 | 6 << 4, 1, 0}}) {
        TTxo txo;
        txo.Options = c.options;
        EXPECT_EQ(txo.GetHAlignment(), c.h) << c.options;
        EXPECT_EQ(txo.GetVAlignment(), c.v) << c.options;
    }
}

TEST(Txo, AlignmentsAndRotationStoredBack)
{
    TTxo txo;
    for (int32_t h : {1, 2, 3, 5, 7}) {
        txo.SetHAlignment(h);
        EXPECT_EQ(txo.GetHAlignment(), h);
    }
    for (int32_t v : {0, 1, 2, 3, 4}) {
        txo.SetVAlignment(v);
        EXPECT_EQ(txo.GetVAlignment(), v);
    }
    txo.SetHAlignment(4);  // no such alignment: left
    txo.SetVAlignment(9);  // top
    EXPECT_EQ(txo.Options & 0x7E, 0x12);
    txo.SetLockText(false);
    EXPECT_FALSE(txo.GetLockText());
    txo.SetLockText(true);
    EXPECT_EQ(txo.Options, 0x0212);
    const uint16_t stored[] = {0, 2, 3, 1};
    for (int32_t r = 0; r < 4; ++r) {
        txo.SetTextRotation(r);
        EXPECT_EQ(txo.Rotation, stored[r]);
        EXPECT_EQ(txo.GetTextRotation(), r);
    }
    txo.SetTextRotation(7);
    EXPECT_EQ(txo.GetTextRotation(), 3);
}

TEST(Txo, DamagedRecordsRaiseReadErrors)
{
    auto code = [](const zv::TxBaseRecord& r) {
        try {
            TTxo::Read(r);
        } catch (const zv::EZuraVezXlsAdapterException& e) {
            return e.ErrorCode();
        }
        return zv::XlsErr{};
    };
    const zv::XlsErr readError = zv::XlsErr::ErrorReadingRecord;
    // More characters than the pieces hold, a short body.
    EXPECT_EQ(code(*zv::test::Carrier(0x01B6, TxoBody(10, 0), {{0x00, 'a', 'b'}})), readError);
    EXPECT_EQ(code(*zv::test::Carrier(0x01B6, ByteVec(9, 0))), readError);
    // A text length without any CONTINUE record: no text, no runs, and the
    // record owns only itself.
    const auto bare = zv::test::Carrier(0x01B6, TxoBody(3, 16));
    const TTxo txo = TTxo::Read(*bare);
    EXPECT_TRUE(txo.Text.empty());
    EXPECT_TRUE(txo.Runs.empty());
    EXPECT_EQ(TTxo::OwnPieces(*bare), 1u);
}

} // namespace
