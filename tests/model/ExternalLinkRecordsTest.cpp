// SUPBOOK, EXTERNNAME, XCT and CRN bodies and the encoded paths of linked
// books.
#include <gtest/gtest.h>

#include <cstring>

#include "core/ZvFormulaErrorValue.h"
#include "model/ExternalLinkRecords.h"
#include "model/ExternalSheetData.h"
#include "model/ModelTestUtil.h"

namespace zv {
namespace {

using test::Bytes;
using test::ExpectXlsErr;

constexpr int ErrInvalidFile = 4, ErrReadingRecord = 14;

// A count, an 8-bit option byte and the characters.
Bytes& String16(Bytes& b, const std::string& s) { return b.u16(static_cast<unsigned>(s.size())).u8(0).chars8(s); }

Bytes& Double(Bytes& b, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return b.u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
}

TEST(BookPath, DecodesAndEncodesEachForm)
{
    struct Case {
        std::u16string Stored, Path;
    };
    const Case cases[] = {
        {u"\x01\x01" u"CData\x03" u"Book.xls", u"C:\\Data\\Book.xls"},
        {u"\x01\x01@server\x03share\x03" u"Book.xls", u"\\\\server\\share\\Book.xls"},
        {u"\x01\x02" u"Docs\x03" u"Book.xls", u"\\Docs\\Book.xls"},
        {u"\x01\x04\x04" u"Other\x03" u"Book.xls", u"..\\..\\Other\\Book.xls"},
        {u"\x01" u"Book.xls", u"Book.xls"},
        {u"\x01\x05\x13" u"http://h/a/Book.xls", u"http://h/a/Book.xls"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeBookPath(c.Stored), c.Path);
        EXPECT_EQ(EncodeBookPath(c.Path), c.Stored);
    }
    // Without the leading 1 the path is as stored; a volume or URL count cut
    // short keeps what there is; other control characters are dropped.
    EXPECT_EQ(DecodeBookPath(u"C:\\plain.xls"), u"C:\\plain.xls");
    EXPECT_EQ(DecodeBookPath(u"\x01" u"a\x01"), u"a");
    EXPECT_EQ(DecodeBookPath(u"\x01\x05\x63http"), u"http");
    EXPECT_EQ(DecodeBookPath(u"\x01\x06" u"Book.xls"), u"Book.xls");
    EXPECT_EQ(EncodeBookPath(u"C:/Data/Book.xls"), u"\x01\x01" u"CData\x03" u"Book.xls");
    EXPECT_EQ(EncodeBookPath(u"#REF!"), u"#REF!");
    EXPECT_EQ(EncodeBookPath(u"  "), u"");
}

TEST(SupBookRecord, KindsOfBook)
{
    Bytes self;
    self.u16(3).u16(0x0401);
    EXPECT_EQ(ReadSupBook(self.v).Kind, TSupBookData::Self);
    EXPECT_EQ(ReadSupBook(self.v).SheetCount, 3);
    Bytes addIn;
    addIn.u16(1).u16(0x3A01);
    EXPECT_EQ(ReadSupBook(addIn.v).Kind, TSupBookData::AddIn);

    // 0x0401 in a longer body is a path length like any other: 1025
    // characters follow.
    Bytes longPath;
    longPath.u16(0).u16(0x0401).u8(0).chars8(std::string(0x0401, 'a'));
    const TSupBookData book = ReadSupBook(longPath.v);
    EXPECT_EQ(book.Kind, TSupBookData::Book);
    EXPECT_EQ(book.Target.size(), 0x0401u);

    Bytes external;
    String16(String16(String16(external.u16(2), "\x01\x01" "CBook.xls"), "One"), "Two");
    const TSupBookData linked = ReadSupBook(external.v);
    EXPECT_EQ(linked.Kind, TSupBookData::Book);
    EXPECT_EQ(linked.Target, u"C:\\Book.xls");
    EXPECT_EQ(linked.SheetNames, (std::vector<std::u16string>{u"One", u"Two"}));

    // A DDE link: no sheets, application and topic apart by character 3,
    // an encoded topic decoded.
    Bytes dde;
    String16(dde.u16(0), "Excel\x03\x01\x01" "CBook.xls");
    EXPECT_EQ(ReadSupBook(dde.v).Kind, TSupBookData::DdeOrOle);
    EXPECT_EQ(ReadSupBook(dde.v).Target, u"Excel\x03" u"C:\\Book.xls");

    // A path starting with 2 names this workbook.
    Bytes selfPath;
    String16(String16(selfPath.u16(1), "\x02"), "Sheet1");
    EXPECT_EQ(ReadSupBook(selfPath.v).Kind, TSupBookData::Self);
    // One starting with 0 names no book; any other without 1 is as stored.
    Bytes noName, asStored;
    String16(String16(noName.u16(1), std::string("\0Book.xls", 9)), "Sheet1");
    String16(String16(asStored.u16(1), "Book.xls"), "Sheet1");
    EXPECT_EQ(ReadSupBook(noName.v).Target, u"");
    EXPECT_EQ(ReadSupBook(asStored.v).Target, u"Book.xls");

    // 16-bit characters.
    Bytes wide;
    wide.u16(0).u16(3).u8(1).chars16(u"\x01\u00e9x");
    EXPECT_EQ(ReadSupBook(wide.v).Target, u"\u00e9x");
}

TEST(SupBookRecord, CountsAndLengthsPastTheBodyAreDamage)
{
    Bytes shortPath;
    shortPath.u16(0).u16(20).u8(0).chars8("abc");
    ExpectXlsErr([&] { ReadSupBook(shortPath.v); }, ErrReadingRecord);
    // 60000 sheets announced, one there: refused before anything is
    // reserved.
    Bytes manySheets;
    String16(String16(manySheets.u16(60000), "\x01" "b.xls"), "One");
    ExpectXlsErr([&] { ReadSupBook(manySheets.v); }, ErrReadingRecord);
    Bytes wideCut;
    wideCut.u16(0).u16(4).u8(1).chars16(u"ab");
    ExpectXlsErr([&] { ReadSupBook(wideCut.v); }, ErrReadingRecord);
    ExpectXlsErr([&] { ReadSupBook(std::vector<uint8_t>{1, 0, 1}); }, ErrReadingRecord);
}

TEST(ExternNameRecord, NameSheetAndKind)
{
    Bytes local;
    local.u16(0).u16(2).u16(0).u8(5).u8(0).chars8("Total").raw({2, 0, 0x1C, 0x17});
    const TExternNameData name = ReadExternName(local.v);
    EXPECT_EQ(name.Name, u"Total");
    EXPECT_EQ(name.Sheet, 2);
    EXPECT_FALSE(name.IsOle());

    // An OLE link's name: the four bytes after the options are unused.
    Bytes ole;
    ole.u16(0x0010).u32(0x00070000).u8(4).u8(0).chars8("Item");
    EXPECT_TRUE(ReadExternName(ole.v).IsOle());
    EXPECT_EQ(ReadExternName(ole.v).Sheet, 0);

    Bytes biff5;
    biff5.u16(0).u32(0).u8(3).chars8("abc");
    EXPECT_EQ(ReadExternName(biff5.v, false).Name, u"abc");

    Bytes cut;
    cut.u16(0).u16(0).u16(0).u8(9).u8(0).chars8("abc");
    ExpectXlsErr([&] { ReadExternName(cut.v); }, ErrReadingRecord);
}

TEST(CrnRecord, ValuesOfEachKind)
{
    Bytes b;
    b.u8(5).u8(1).u16(7);
    Double(b.u8(0x01), 2.5);
    String16(b.u8(0x02), "text");
    b.u8(0x04).u8(1).raw({0, 0, 0, 0, 0, 0, 0});
    b.u8(0x10).u8(0x07).raw({0, 0, 0, 0, 0, 0, 0});
    b.u8(0x00).raw({0, 0, 0, 0, 0, 0, 0, 0});
    const TCrnData crn = ReadCrn(b.v);
    EXPECT_EQ(crn.Row, 7);
    EXPECT_EQ(crn.FirstCol, 1);
    ASSERT_EQ(crn.Values.size(), 5u);
    EXPECT_EQ(crn.Values[0].AsNumber(), 2.5);
    EXPECT_EQ(crn.Values[1].ToStringValue(), u"text");
    EXPECT_TRUE(crn.Values[2].AsBoolean());
    EXPECT_EQ(crn.Values[3].AsError(), TZvFormulaErrorValue::ErrDiv0);
    EXPECT_TRUE(crn.Values[4].IsEmpty());

    Bytes xct;
    xct.u16(12).u16(3);
    EXPECT_EQ(ReadXct(xct.v).CrnCount, 12);
    EXPECT_EQ(ReadXct(xct.v).Sheet, 3);
    EXPECT_EQ(ReadXct(Bytes().u16(2).v).Sheet, -1);  // BIFF5: no sheet
}

TEST(CrnRecord, DamagedBodies)
{
    // Last column before the first, a value kind and an error code the
    // format does not have: XlsErr 4; 200 values announced with one there:
    // XlsErr 14 before any is read.
    ExpectXlsErr([] { ReadCrn(Bytes().u8(0).u8(1).u16(0).v); }, ErrInvalidFile);
    Bytes kind;
    kind.u8(0).u8(0).u16(0).u8(0x03).raw({0, 0, 0, 0, 0, 0, 0, 0});
    ExpectXlsErr([&] { ReadCrn(kind.v); }, ErrInvalidFile);
    Bytes error;
    error.u8(0).u8(0).u16(0).u8(0x10).u8(99).raw({0, 0, 0, 0, 0, 0, 0});
    ExpectXlsErr([&] { ReadCrn(error.v); }, ErrInvalidFile);
    Bytes many;
    many.u8(200).u8(0).u16(0).u8(0x00).raw({0, 0, 0, 0, 0, 0, 0, 0});
    ExpectXlsErr([&] { ReadCrn(many.v); }, ErrReadingRecord);
    Bytes stringCut;
    stringCut.u8(0).u8(0).u16(0).u8(0x02).u16(50).u8(0).chars8("ab");
    ExpectXlsErr([&] { ReadCrn(stringCut.v); }, ErrReadingRecord);
}

TEST(ExternNameRecord, CreatedBodiesReadBack)
{
    const struct {
        const char* What;
        TRecordPtr<TExternNameRecord> Record;
        uint16_t Options;
        int32_t Sheet;
        std::u16string Name;
        std::vector<uint8_t> Formula;
    } cases[] = {
        {"book name", TExternNameRecord::CreateFromName(3, u"Rate"), 0x0000, 3, u"Rate", {0, 0}},
        {"add-in", TExternNameRecord::CreateWithRefError(u"EUROCONVERT"), 0x0000, 0, u"EUROCONVERT",
         {2, 0, 0x1C, 0x17}},
        {"ole link", TExternNameRecord::CreateOleLink(u"Item", false, false, false), 0x7FF0, 0, u"Item", {}},
        {"ole link, all flags", TExternNameRecord::CreateOleLink(u"Item", true, true, true), 0xFFF6, 0, u"Item", {}},
        {"dde link", TExternNameRecord::CreateDdeLink(u"R1C1", false, false, false), 0x7FE0, 0, u"R1C1", {}},
        {"dde link, all flags", TExternNameRecord::CreateDdeLink(u"R1C1", true, true, true), 0x7FEE, 0, u"R1C1", {}},
        {"wide name", TExternNameRecord::CreateFromName(0, u"\u4e2d\u6587"), 0x0000, 0, u"\u4e2d\u6587", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TExternNameRecord& r = *c.Record;
        EXPECT_EQ(r.GetId(), 0x0023);
        EXPECT_EQ(r.GetOptions(), c.Options);
        EXPECT_EQ(r.IsNotOleLink(), (c.Options & 0x0010) == 0);
        EXPECT_EQ(r.GetSheetIndex(), c.Sheet);
        EXPECT_EQ(r.GetName(), c.Name);
        // The formula follows the name.
        const size_t nameBytes = c.Name.size() * (c.Name[0] > 0xFF ? 2 : 1);
        ASSERT_EQ(r.Data.size(), 8 + nameBytes + c.Formula.size());
        EXPECT_EQ(std::vector<uint8_t>(r.Data.begin() + 8 + nameBytes, r.Data.end()), c.Formula);
        // And the reader of the loaders sees the same.
        const TExternNameData read = ReadExternName(r.Data);
        EXPECT_EQ(read.Name, c.Name);
        EXPECT_EQ(read.Options, c.Options);
    }
    // 256 characters keep 255 (the count is a byte); a cut body reads no name.
    EXPECT_EQ(TExternNameRecord::CreateFromName(0, std::u16string(256, u'n'))->GetName().size(), 255u);
    const TRecordPtr<TExternNameRecord> cut = MakeRecord<TExternNameRecord>(0x0023, std::vector<uint8_t>{0, 0, 1, 0});
    EXPECT_EQ(cut->GetName(), u"");
    EXPECT_EQ(cut->GetSheetIndex(), 1);
}

TEST(SheetDataSet, PositionsAreBounded)
{
    TSheetDataSet set;
    EXPECT_EQ(set.GetSheet(-1), nullptr);
    EXPECT_EQ(set.GetSheet(TSheetDataSet::MaxSheet + 1), nullptr);
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(set.SetValue(70000, 0, 0, TCellValue::FromNumber(1)));
    EXPECT_TRUE(set.Empty());
    ASSERT_NE(set.GetSheet(TSheetDataSet::MaxSheet), nullptr);
    EXPECT_EQ(set.Count(), TSheetDataSet::MaxSheet + 1);
    // Holes between stay holes; the same position gives the same data.
    EXPECT_EQ(set.FindSheet(5), nullptr);
    TExternalSheetData* two = set.GetSheet(2);
    EXPECT_EQ(set.GetSheet(2), two);
    two->AddCell(4, 1, TCellValue::FromNumber(7));
    EXPECT_TRUE(set.SetValue(2, 4, 1, TCellValue::FromNumber(8)));
    EXPECT_EQ(set.GetValue(2, 4, 1), TCellValue::FromNumber(8));
    EXPECT_TRUE(set.GetValue(2, 4, 2).IsEmpty());
    EXPECT_TRUE(set.GetValue(3, 4, 1).IsEmpty());
    EXPECT_TRUE(set.GetValue(-3, 4, 1).IsEmpty());
    EXPECT_EQ(set.FindSheet(2)->Cells().size(), 1u);
}

} // namespace
} // namespace zv
