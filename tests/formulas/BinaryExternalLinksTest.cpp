// External links and name comments of a binary workbook built in the test:
// SUPBOOK, EXTERNNAME, XCT and CRN records as the workbook gives them out,
// formulas that refer to them, NAMECMT, and the guards of the records.
#include <gtest/gtest.h>

#include <array>

#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "platform/Stream.h"
#include "workbook/WorkbookFixtures.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using test::Bytes;
using test::TRec;

Bytes& String16(Bytes& b, const std::string& s) { return b.u16(static_cast<unsigned>(s.size())).u8(0).chars(s); }

TRec SupBook(unsigned sheets, const std::string& path, const std::vector<std::string>& names)
{
    Bytes b;
    String16(b.u16(sheets), path);
    for (const std::string& n : names)
        String16(b, n);
    return {0x01AE, b.v};
}

TRec ExternName(unsigned options, unsigned sheet, const std::string& name)
{
    return {0x0023, Bytes().u16(options).u16(sheet).u16(0).u8(static_cast<unsigned>(name.size())).u8(0).chars(name)
                        .u16(2).u8(0x1C).u8(0x17).v};
}

TRec ExternSheet(std::initializer_list<std::array<unsigned, 3>> entries)
{
    Bytes b;
    b.u16(static_cast<unsigned>(entries.size()));
    for (const auto& e : entries)
        b.u16(e[0]).u16(e[1]).u16(e[2]);
    return {0x0017, b.v};
}

TRec NameCmt(const std::string& name, const std::string& comment)
{
    Bytes b;
    b.u16(0x0894).u16(0).u32(0).u32(0).u16(static_cast<unsigned>(name.size())).u16(static_cast<unsigned>(comment.size()));
    return {0x0894, b.u8(0).chars(name).u8(0).chars(comment).v};
}

TRec Name(const std::string& text, unsigned sheet)
{
    return {0x0018, Bytes().u16(0).u8(0).u8(static_cast<unsigned>(text.size())).u16(0).u16(0).u16(sheet).u32(0).u8(0)
                        .chars(text).v};
}

// FORMULA at A1 of the sheet with these tokens.
TRec Formula(const std::vector<uint8_t>& ptgs)
{
    return {0x0006, Bytes().u16(0).u16(0).u16(0).f64(0).u16(0).u32(0).u16(static_cast<unsigned>(ptgs.size()))
                        .append(ptgs).v};
}

std::vector<uint8_t> Open(const std::vector<TRec>& references, const std::vector<TRec>& sheetRecords = {})
{
    test::TBiff8Book book = test::SimpleBook({"Data"});
    book.Globals.insert(book.Globals.end() - 1, references.begin(), references.end());
    for (const TRec& r : sheetRecords)
        test::AddToSheet(book, 0, r);
    return test::CompoundFile({{u"Workbook", book.Build()}});
}

void Load(TXlsFile& file, const std::vector<uint8_t>& bytes)
{
    TMemoryStream stream(bytes);
    file.OpenFromStream(stream);
}

// This workbook, a linked book with two sheets, a name and cached cells, an
// OLE link and the add-in functions.
std::vector<TRec> LinkedBooks()
{
    Bytes crn;
    crn.u8(2).u8(1).u16(4).u8(0x01).f64(1.5).u8(0x02).u16(2).u8(0).chars("hi");
    return {
        {0x01AE, Bytes().u16(1).u16(0x0401).v},
        SupBook(2, "\x01\x01" "CData\x03" "Book.xls", {"One", "Two"}),
        ExternName(0, 2, "Rate"),
        {0x0059, Bytes().u16(1).u16(1).v},
        {0x005A, crn.v},
        SupBook(0, "Package\x03" "C:\\Doc.doc", {}),
        ExternName(0x0010, 0, "Item"),
        {0x01AE, Bytes().u16(1).u16(0x3A01).v},
        ExternName(0, 0, "FN"),
        ExternSheet({{0, 0, 0}, {1, 0, 1}, {1, 0xFFFE, 0xFFFE}, {3, 0xFFFE, 0xFFFE}}),
    };
}

TEST(BinaryExternalLinks, BooksOfTheFileWithSheetsNamesAndCachedCells)
{
    // ='C:\Data\[Book.xls]One:Two'!B2 + Rate of the book + the add-in's FN()
    const std::vector<uint8_t> ptgs = Bytes().u8(0x3A).u16(1).u16(1).u16(0xC001)
                                          .u8(0x39).u16(2).u16(1).u16(0).u8(0x03)
                                          .u8(0x39).u16(3).u16(1).u16(0).u8(0x42).u8(1).u16(255).u8(0x03).v;
    TXlsFile file;
    Load(file, Open(LinkedBooks(), {Formula(ptgs)}));

    // This workbook and the add-in functions are no links.
    ASSERT_EQ(file.GetLinkCount(), 2);
    const TExternalLinkView book = file.GetExternalLink(1);
    EXPECT_EQ(book.Kind, TExternalLinkView::Workbook);
    EXPECT_EQ(book.Target, u"C:\\Data\\Book.xls");
    EXPECT_EQ(book.SheetNames, (std::vector<std::u16string>{u"One", u"Two"}));
    EXPECT_EQ(book.Names, std::vector<std::u16string>{u"Rate"});
    EXPECT_EQ(file.GetLink(1), u"C:\\Data\\Book.xls");
    // The XCT names the second sheet; its CRN row 5, columns B and C.
    EXPECT_EQ(file.GetExternalCellValue(1, 2, 5, 2).AsNumber(), 1.5);
    EXPECT_EQ(file.GetExternalCellValue(1, 2, 5, 3).ToStringValue(), u"hi");
    EXPECT_TRUE(file.GetExternalCellValue(1, 1, 5, 2).IsEmpty());

    const TExternalLinkView ole = file.GetExternalLink(2);
    EXPECT_EQ(ole.Kind, TExternalLinkView::Ole);
    EXPECT_EQ(ole.Target, u"Package\x03" u"C:\\Doc.doc");
    EXPECT_EQ(file.GetLink(2), u"");
    EXPECT_THROW(file.GetExternalLink(3), EZuraVezException);

    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(),
              u"='C:\\Data\\[Book.xls]One:Two'!B2+'C:\\Data\\[Book.xls]Two'!Rate+FN()");
}

TEST(BinaryExternalLinks, DamagedRecordsFailTheLoadWithTheirCode)
{
    struct Case {
        const char* What;
        std::vector<TRec> Records;
        int Code;
    };
    Bytes badKind;
    badKind.u8(0).u8(0).u16(0).u8(0x03).u32(0).u32(0);
    const Case cases[] = {
        {"sheet count past the body", {SupBook(40, "\x01" "b.xls", {"One"})}, 14},
        {"path length past the body", {{0x01AE, Bytes().u16(0).u16(300).u8(0).chars("short").v}}, 14},
        {"EXTERNSHEET count past the body", {{0x01AE, Bytes().u16(1).u16(0x0401).v}, {0x0017, Bytes().u16(9).u16(0).v}}, 14},
        {"EXTERNNAME before any SUPBOOK", {ExternName(0, 0, "X")}, 4},
        {"CRN value of no kind", {SupBook(1, "\x01" "b.xls", {"One"}), {0x0059, Bytes().u16(1).u16(0).v}, {0x005A, badKind.v}}, 4},
        {"name length past the EXTERNNAME", {SupBook(1, "\x01" "b.xls", {"One"}), {0x0023, Bytes().u16(0).u32(0).u8(40).u8(0).chars("X").v}}, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TXlsFile file;
        try {
            Load(file, Open(c.Records));
            ADD_FAILURE() << "loaded";
        } catch (const EZuraVezXlsAdapterException& e) {
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), c.Code) << e.what();
        }
    }
}

TEST(BinaryExternalLinks, NameCommentsGoToTheFirstNameOfTheirTextWithoutOne)
{
    // Two names "Total" (workbook and sheet) and "Other"; three comments for
    // "total" in any case: the third finds no name left and is dropped, as
    // is the one for a name the file lacks.
    TXlsFile file;
    Load(file, Open({Name("Total", 0), Name("Total", 1), Name("Other", 0), NameCmt("Total", "first"),
                     NameCmt("TOTAL", "second"), NameCmt("total", "third"), NameCmt("Missing", "none")}));
    ASSERT_EQ(file.GetNamedRangeCount(), 3);
    EXPECT_EQ(file.GetNamedRange(1).Comment, u"first");
    EXPECT_EQ(file.GetNamedRange(2).Comment, u"second");
    EXPECT_EQ(file.GetNamedRange(3).Comment, u"");
}

} // namespace
} // namespace zv
