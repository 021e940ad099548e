/*
 * Checks BIFF record classes by building record bodies byte by byte, parsing them and comparing
 * the getters with the values that went in. Short or overstated bodies must raise an Excel error
 * code instead of yielding a record. Fixed-layout records go through MakeRecord, while label
 * records are built from a list of byte pieces so that a string can run on into a CONTINUE body.
 * The limit switches are global state, so the test that sets them also puts them back.
 */
#include "biff/BiffLimits.h"
#include "biff/KeptRecords.h"
#include "biff/LabelRecords.h"
#include "core/SheetLimits.h"
#include "model/WorkbookGlobals.h"
#include "BiffTestSupport.h"

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

// Passes a null CONTINUE record, so it suits record types whose whole content is in the body.
// TColInfoRecord takes an XF map as its second argument and therefore calls MakeRecord directly.
template <class T>
TRecordPtr<T> Make(const Bytes& body)
{
    TRecordPtr<TContinueRecord> none;
    return MakeRecord<T>(body.v, none);
}

// Order matters: the record's own body comes first, then its CONTINUE bodies. Callers pass the
// addresses of named buffers, which stay alive through the Create call.
std::vector<TByteSpan> Pieces(std::initializer_list<const std::vector<uint8_t>*> parts)
{
    std::vector<TByteSpan> out;
    for (const auto* p : parts)
        out.emplace_back(*p);
    return out;
}

} // namespace

TEST(BiffLimits, LastBiff8RowAndColumnWidenToTheModel)
{
    // Only the very last index widens: 65534 stays as it is, while 65535 becomes 1048575, so a
    // range reaching the old edge still reaches the edge of the larger sheet.
    EXPECT_EQ(Biff8RowToInternal(65534), 65534);
    EXPECT_EQ(Biff8RowToInternal(65535), 1048575);
    EXPECT_EQ(Biff8ColToInternal(254), 254);
    EXPECT_EQ(Biff8ColToInternal(255), 16383);
    EXPECT_EQ(Biff8RowToInternal(0), 0);

    SetKeepBiff8Bounds(true);
    EXPECT_EQ(Biff8RowToInternal(65535), 65535);
    EXPECT_EQ(Biff8ColToInternal(255), 255);
    // Must be off before the next block; otherwise 65535 and 255 would stay unchanged because of
    // this switch and the Excel 97 limits would go untested.
    SetKeepBiff8Bounds(false);

    // Under the Excel 97 limits the model's last row is BIFF8's.
    SetExcel97Limits(1);
    EXPECT_EQ(Biff8RowToInternal(65535), 65535);
    EXPECT_EQ(Biff8ColToInternal(255), 255);
    // EXPECT_EQ doesn't stop the test, so this reset is reached even after a mismatch above.
    SetExcel97Limits(0);
}

TEST(KeptRecords, DimensionsCodeNameAndInterfaceHeader)
{
    auto dims = Make<TDimensionsRecord>(Bytes().u32(0).u32(0).u16(0).u16(0).u16(0));
    EXPECT_EQ(dims->GetFirstRow(), 0);
    EXPECT_EQ(dims->GetLastRow(), 0);
    // 70000 doesn't fit in 16 bits, which shows that rows are read as 32-bit fields, while the
    // columns are 16-bit.
    auto dims2 = Make<TDimensionsRecord>(Bytes().u32(3).u32(70000).u16(1).u16(9).u16(0));
    EXPECT_EQ(dims2->GetLastRow(), 70000);
    EXPECT_EQ(dims2->GetFirstCol(), 1);
    EXPECT_EQ(dims2->GetLastCol(), 9);
    // Eight bytes hold the two rows but no columns, so the body is refused.
    ExpectXlsErr([] { Make<TDimensionsRecord>(Bytes().u32(0).u32(0)); }, 14);

    Bytes name;
    Str8(name, "ThisWorkbook");
    EXPECT_EQ(Make<TCodeNameRecord>(name)->GetName(), u"ThisWorkbook");
    auto built = TCodeNameRecord::CreateFromName(u"Sheet\u0416");
    EXPECT_EQ(built->GetName(), u"Sheet\u0416");
    // The string announces five characters but only two follow.
    ExpectXlsErr([] { Make<TCodeNameRecord>(Bytes().u16(5).u8(0).chars8("ab")); }, 14);

    // An empty body is valid here and gives code page 1200.
    EXPECT_EQ(Make<TInterfaceHdrRecord>(Bytes())->GetCodePage(), 1200);
    EXPECT_EQ(Make<TInterfaceHdrRecord>(Bytes().u16(1252))->GetCodePage(), 1252);
}

TEST(KeptRecords, ColInfoFieldsAndFormatThroughTheMap)
{
    // File order: a style XF, then cell XFs 0 and 1 at file indexes 1 and 2.
    TWorkbookGlobals globals(nullptr);
    // The map has to exist before the loop below dereferences it to add XFs.
    globals.CreateXFMap();
    for (bool isStyle : {true, false, false})
        globals.XFMap->AddXF(TXFRecord::CreateFromValues(isStyle, 0, 0, 0, 0, 0));
    // A borrowed pointer: globals owns the map and must outlive the records that use it.
    const TBiff8XFMap* map = globals.XFMap.get();

    // FileXF is the index stored in the record and XF the one expected back. One style XF precedes
    // the cell XFs, so file index 2 maps to cell XF 1.
    const struct {
        unsigned First, Last, Width, FileXF, Options;
        const TBiff8XFMap* Map;
        int32_t XF;
    } cases[] = {
        {0, 255, 2340, 15, 0x0000, nullptr, 15},   // no map: as stored
        {3, 7, 3000, 2, 0x0203, map, 1},           // hidden, width set, level 2
        {9, 9, 0, 0, 0x0001, map, 0},              // the style XF's place reads as 0
        {65535, 65535, 65535, 99, 0xFFFF, map, 0}, // beyond the map: 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.First);
        const Bytes body = Bytes().u16(c.First).u16(c.Last).u16(c.Width).u16(c.FileXF).u16(c.Options).u16(0);
        const TRecordPtr<TColInfoRecord> r = MakeRecord<TColInfoRecord>(body.v, c.Map);
        EXPECT_EQ(r->GetId(), 0x007D);
        EXPECT_EQ(r->GetFirstCol(), static_cast<int32_t>(c.First));
        EXPECT_EQ(r->GetLastCol(), static_cast<int32_t>(c.Last));
        EXPECT_EQ(r->GetWidth(), static_cast<int32_t>(c.Width));
        EXPECT_EQ(r->GetOptions(), static_cast<int32_t>(c.Options));
        EXPECT_EQ(r->GetXF(), c.XF);
        // The clone keeps the class and the map.
        const TRecordPtr<TBaseRecord> copy = r->Clone();
        const auto* typed = dynamic_cast<const TColInfoRecord*>(copy.get());
        ASSERT_NE(typed, nullptr);
        EXPECT_EQ(typed->GetXF(), c.XF);
    }
    // The reserved word may be missing; the option word may not.
    EXPECT_EQ(MakeRecord<TColInfoRecord>(Bytes().u16(1).u16(2).u16(3).u16(0).u16(1).v, map)->GetOptions(), 1);
    ExpectXlsErr([] { MakeRecord<TColInfoRecord>(Bytes().u16(1).u16(2).u16(3).u16(0).v, nullptr); },
                 static_cast<int>(XlsErr::InvalidFile));
}

TEST(KeptRecords, SheetExtTabColour)
{
    Bytes frt = Bytes().u16(0x0862).u16(0).u32(0).u32(0);
    // 20 bytes: a palette-indexed tab colour, default flags.
    Bytes short20 = frt;
    // The stated size counts the 12-byte header: 12 + 4 for the size + 4 for the colour index =
    // 20.
    short20.u32(20).u16(0x000A).u16(0);
    auto a = Make<TSheetExtRecord>(short20);
    EXPECT_EQ(a->GetTabColor().GetColorType(), TColorType::Indexed);
    EXPECT_EQ(a->GetTabColor(), TExcelColor::FromBiffIndex(10));
    EXPECT_TRUE(a->GetCondFmtCalc());
    EXPECT_FALSE(a->GetNotPublished());

    // 40 bytes whose second index differs: the palette colour stays.
    Bytes differ = frt;
    // The low seven bits of 0x010B give index 11, which differs from 10. Bit 7 is clear, so
    // GetCondFmtCalc is false, and bit 8 is set, so GetNotPublished is true.
    differ.u32(40).u16(0x000A).u16(0).u16(0x010B).u16(0).u16(2).u16(0).u32(0x00336699).u32(0).u32(0);
    auto b = Make<TSheetExtRecord>(differ);
    EXPECT_EQ(b->GetTabColor(), TExcelColor::FromBiffIndex(10));
    EXPECT_FALSE(b->GetCondFmtCalc());
    EXPECT_TRUE(b->GetNotPublished());

    // The same index twice: the full colour (RGB) replaces it.
    Bytes same = frt;
    // 0x008A is index 10 with bit 7 set: the index matches the first one and GetCondFmtCalc is
    // true.
    same.u32(40).u16(0x000A).u16(0).u16(0x008A).u16(0).u16(2).u16(0).u32(0x00336699).u32(0).u32(0);
    auto c = Make<TSheetExtRecord>(same);
    EXPECT_EQ(c->GetTabColor().GetColorType(), TColorType::RGB);
    EXPECT_TRUE(c->GetCondFmtCalc());

    ExpectXlsErr([&] { Make<TSheetExtRecord>(frt); }, 14);
}

TEST(KeptRecords, NameCommentAndChartLayout)
{
    // The lengths 4 and 3 count characters, not bytes. Each string has its own flag byte, so an
    // 8-bit name can sit beside a 16-bit comment.
    Bytes b = Bytes().u16(0x0894).u16(0).u32(0).u32(0).u16(4).u16(3);
    b.u8(0).chars8("Rate").u8(1).chars16(u"n\u00E9w");
    auto cmt = Make<TNameCmtRecord>(b);
    EXPECT_EQ(cmt->GetName(), u"Rate");
    EXPECT_EQ(cmt->GetComment(), u"n\u00E9w");
    EXPECT_EQ(cmt->TotalSize(), 0);
    EXPECT_FALSE(cmt->DoCopyTo(nullptr));
    Bytes cut = Bytes().u16(0x0894).u16(0).u32(0).u32(0).u16(40).u16(0).u8(0).chars8("x");
    ExpectXlsErr([&] { Make<TNameCmtRecord>(cut); }, 14);

    Bytes layout = Bytes().u16(0x08A7).u16(0).u32(0).u32(0).u32(0).u8(1);
    EXPECT_TRUE(Make<TCrtLayout12ARecord>(layout)->IsInnerLayout());
    ExpectXlsErr([] { Make<TCrtLayout12ARecord>(Bytes().u32(0))->IsInnerLayout(); }, 14);
}

TEST(LabelRecords, LabelAndRichStringAcrossContinue)
{
    // A LABEL whose characters go on, 16-bit, in a CONTINUE body.
    Bytes head = CellHead(0, 1, 15);
    // Five characters are announced but two are here; the other three come from the tail, which
    // opens with its own flag byte because the character width may change at the break.
    head.u16(5).u8(0).chars8("ab");
    Bytes tail = Bytes().u8(1).chars16(u"\u0416de");
    auto label = TLabelRecord::Create(Pieces({&head.v, &tail.v}));
    EXPECT_EQ(label->Text, u"ab\u0416de");
    EXPECT_EQ(label->GetNumericValue().Kind, 3);

    // RSTRING with two runs.
    Bytes rs = CellHead(2, 0, 15);
    // After the text come the run count and then pairs of first character and font index: (0, 5)
    // and (3, 7).
    Str8(rs, "Hello").u16(2).u16(0).u16(5).u16(3).u16(7);
    auto rich = TRStringRecord::Create(Pieces({&rs.v}));
    EXPECT_EQ(rich->Text, u"Hello");
    ASSERT_EQ(rich->RunCount(), 2);
    EXPECT_EQ(rich->RunFirstChar(1), 3);
    EXPECT_EQ(rich->RunFont(0), 5);
    EXPECT_EQ(rich->RunFont(1), 7);
    // Its value resolves the run fonts through the workbook's fonts.
    struct TFonts final : IRunFontSource {
        TZvFont GetFont(int32_t index) const override
        {
            // Putting the index into the size makes each font recognisable: index 7 comes back as
            // size 107, so the run's font index reached the source unchanged.
            TZvFont f = TZvFont::CreateDefault();
            f.Size = 100 + index;
            return f;
        }
        int32_t AddFont(const TZvFont&) override { return 0; }
    } fonts;
    TCellValue value = rich->GetValue(fonts);
    ASSERT_TRUE(value.IsString());
    const TRichString& text = value.AsRichString();
    EXPECT_EQ(text.ToString(), u"Hello");
    ASSERT_EQ(text.RunCount(), 2);
    EXPECT_EQ(text.GetRun(1).FirstChar, 3);
    EXPECT_EQ(text.GetRun(1).Font.Size, 107);
    EXPECT_EQ(label->GetValue().AsRichString().ToString(), u"ab\u0416de");

    // Runs announced past the record; a body without its string.
    Bytes bad = CellHead(2, 0, 15);
    // A hundred runs of four bytes each would need 400 bytes, and only four follow.
    Str8(bad, "x").u16(100).u32(0);
    ExpectXlsErr([&] { TRStringRecord::Create(Pieces({&bad.v})); }, 14);
    Bytes bare = Bytes().u16(0).u16(0);
    ExpectXlsErr([&] { TLabelRecord::Create(Pieces({&bare.v})); }, 14);
}

TEST(LabelRecords, FontPositions)
{
    // Font index 4 is skipped in the numbering, so indexes from 5 up lie one above their position:
    // 5 gives 4. Index 4 itself falls back to 0, as does 11, whose position 10 is past the last of
    // ten fonts.
    EXPECT_EQ(FontPositionOfIndex(0, 10), 0);
    EXPECT_EQ(FontPositionOfIndex(3, 10), 3);
    EXPECT_EQ(FontPositionOfIndex(4, 10), 0);
    EXPECT_EQ(FontPositionOfIndex(5, 10), 4);
    EXPECT_EQ(FontPositionOfIndex(11, 10), 0);
    // The reverse direction steps over the gap: position 4 becomes index 5, while positions below
    // it don't change.
    EXPECT_EQ(FontIndexOfPosition(4), 5);
    EXPECT_EQ(FontIndexOfPosition(3), 3);
}

