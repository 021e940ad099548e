// External links and name comments of a binary workbook built in the test:
// SUPBOOK, EXTERNNAME, XCT and CRN records as the workbook gives them out,
// formulas that refer to them, NAMECMT, and the guards of the records.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "ReportCollector.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaRecord.h"
#include "formulas/FormulaToText.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "formulas/UserDefinedFunctions.h"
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

// The links are the linked books in file order: this workbook, add-ins and
// books that do not read are no links, wherever they stand among them.
TEST(BinaryExternalLinks, LinksCountOnlyTheLinkedBooksInTheirOrder)
{
    const TRec self{0x01AE, Bytes().u16(1).u16(0x0401).v};
    const TRec addIn{0x01AE, Bytes().u16(1).u16(0x3A01).v};
    const TRec lost = SupBook(40, "\x01" "lost.xls", {"One"});
    TXlsFile file;
    Load(file, Open({addIn, SupBook(1, "\x01" "a.xls", {"A"}), lost, self, SupBook(1, "\x01" "b.xls", {"B"}), addIn,
                     SupBook(1, "\x01" "c.xls", {"C"}), ExternSheet({{3, 0, 0}})},
                    {Formula(Bytes().u8(0x1E).u16(1).v)}));
    ASSERT_EQ(file.GetLinkCount(), 3);
    const char16_t* targets[] = {u"a.xls", u"b.xls", u"c.xls"};
    for (int32_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(file.GetExternalLink(i).Target, targets[i - 1]);
        EXPECT_EQ(file.GetExternalLink(i).SheetNames.size(), 1u);
    }
    EXPECT_THROW(file.GetExternalLink(0), EZuraVezException);
    EXPECT_THROW(file.GetExternalLink(4), EZuraVezException);
}

// A reference record whose body does not read keeps its place, so that the
// books, entries and names after it keep their numbers: what refers to it
// reads #REF!, reported with the record. An EXTERNNAME before any SUPBOOK
// belongs to no book: it is dropped with a report.
TEST(BinaryExternalLinks, DamagedRecordsKeepTheirPlace)
{
    const TRec self{0x01AE, Bytes().u16(1).u16(0x0401).v};
    // =$B$2 through entries 0 and 1, and the book's names 1 and 2 through entry 0.
    const std::vector<uint8_t> refs = Bytes().u8(0x3A).u16(0).u16(1).u16(1).u8(0x3A).u16(1).u16(1).u16(1).u8(0x03).v;
    const std::vector<uint8_t> names = Bytes().u8(0x39).u16(0).u16(1).u16(0).u8(0x39).u16(0).u16(2).u16(0).u8(0x03).v;
    struct Case {
        const char* What;
        std::vector<TRec> Records;
        std::vector<uint8_t> Ptgs;
        const char16_t* Text;  // of A1
        int Reports = 1;
    };
    const Case cases[] = {
        {"SUPBOOK sheet count past the body", {SupBook(40, "\x01" "b.xls", {"One"}), self, ExternSheet({{0, 0, 0}, {1, 0, 0}})},
         refs, u"=#REF!$B$2+Data!$B$2"},
        {"SUPBOOK path length past the body",
         {{0x01AE, Bytes().u16(0).u16(300).u8(0).chars("short").v}, self, ExternSheet({{0, 0, 0}, {1, 0, 0}})}, refs,
         u"=#REF!$B$2+Data!$B$2"},
        // The entry past the one it holds is reported too.
        {"EXTERNSHEET count past the body", {self, {0x0017, Bytes().u16(9).u16(0).u16(0).u16(0).v}}, refs,
         u"=Data!$B$2+#REF!$B$2", 2},
        {"EXTERNNAME name length past the body",
         {SupBook(1, "\x01" "b.xls", {"One"}), {0x0023, Bytes().u16(0).u32(0).u8(40).u8(0).chars("X").v},
          ExternName(0, 0, "Good"), ExternSheet({{0, 0, 0}})},
         names, u"=#REF!+b.xls!Good"},
        {"EXTERNNAME before any SUPBOOK", {ExternName(0, 0, "X"), self, ExternSheet({{0, 0, 0}})}, refs,
         u"=Data!$B$2+#REF!$B$2", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        test::TReportCollector reports;
        TXlsFile file;
        Load(file, Open(c.Records, {Formula(c.Ptgs)}));
        EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), c.Text);
        EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidValue), c.Reports);
        EXPECT_TRUE(reports.Mentions(u"keeps its place") || reports.Mentions(u"it was dropped"));
    }
}

// A cached value of no kind costs only its CRN record: dropped with a
// report, the link and its sheet stay.
TEST(BinaryExternalLinks, ACachedValueOfNoKindCostsOnlyItsRecord)
{
    Bytes badKind;
    badKind.u8(0).u8(0).u16(0).u8(0x03).u32(0).u32(0);
    zv::test::TReportCollector reports;
    TXlsFile file;
    Load(file, Open({SupBook(1, "\x01" "b.xls", {"One"}), {0x0059, Bytes().u16(1).u16(0).v}, {0x005A, badKind.v}}));
    EXPECT_EQ(file.GetLinkCount(), 1);
    EXPECT_FALSE(reports.Reports.empty());
}

// A linked book's sheet name that does not read costs the book (kept in its
// place as one that is lost, reported); recovery mode reports it and reads
// it, and the names after it, as "INVALID".
TEST(BinaryExternalLinks, UnreadableSheetNamesAreInvalidInRecoveryMode)
{
    TRec supBook = SupBook(3, "\x01" "b.xls", {"One"});
    const std::vector<uint8_t> cut = Bytes().u16(40).u8(0).chars("Tw").v;
    supBook.Body.insert(supBook.Body.end(), cut.begin(), cut.end());
    const std::vector<uint8_t> bytes =
        Open({{0x01AE, Bytes().u16(1).u16(0x0401).v}, supBook, ExternSheet({{0, 0, 0}, {1, 0, 1}})});
    TXlsFile strict;
    {
        test::TReportCollector lost;
        Load(strict, bytes);
        EXPECT_EQ(strict.GetLinkCount(), 0);
        EXPECT_EQ(lost.Count(ZuraVezError::RecoveryInvalidValue), 1);
    }
    TXlsFile lenient;
    lenient.RecoveryMode = 1;
    test::TReportCollector reports;
    Load(lenient, bytes);
    ASSERT_EQ(lenient.GetLinkCount(), 1);
    EXPECT_EQ(lenient.GetExternalLink(1).SheetNames, (std::vector<std::u16string>{u"One", u"INVALID", u"INVALID"}));
    EXPECT_EQ(reports.Count(ZuraVezError::RecoveryInvalidName), 2);
    EXPECT_TRUE(reports.Mentions(GetXlsAdapterErrorText(XlsErr::InvalidFileName, {})));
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

// The code and message of the error f raises.
template <class E, class F>
std::pair<int, std::u16string> Raised(F f)
{
    try {
        f();
    } catch (const E& e) {
        return {static_cast<int>(e.ErrorCode()), e.Message()};
    }
    ADD_FAILURE() << "nothing raised";
    return {-1, u""};
}

TEST(BinaryExternalLinks, MacroNameKeepsItsShortcutAndTextsThroughAnEdit)
{
    // A command macro "Go" on Ctrl+K standing for 7, with its menu,
    // description, help and status-bar texts after the formula.
    Bytes go;
    go.u16(0x0008).u8('K').u8(2).u16(3).u16(0).u16(0).u8(4).u8(5).u8(4).u8(6).u8(0).chars("Go").u8(0x1E).u16(7);
    go.u8(0).chars("Menu").u8(0).chars("Press").u8(0).chars("Help").u8(0).chars("Status");
    TXlsFile file;
    Load(file, Open({{0x0018, go.v}, Name("Plain", 0)}));
    const TNameExtraTexts texts{u"K", u"Menu", u"Press", u"Help", u"Status"};
    EXPECT_EQ(file.GetNamesInterface().DefinedNameAt(0).Texts, texts);
    EXPECT_EQ(file.GetNamesInterface().DefinedNameAt(1).Texts, TNameExtraTexts{});
    const auto outside = Raised<EZuraVezXlsAdapterException>([&] { file.GetNamesInterface().DefinedNameAt(2); });
    EXPECT_EQ(outside.first, 31);
    EXPECT_EQ(outside.second, u"The index \"2\" of the property \"Index\" is not in the range 0-1");
    // Adding a name makes the names editable; what they held stays.
    TXlsFile::TNamedRangeText added;
    added.Name = u"Added";
    added.Formula = u"Data!$A$1";
    file.AddNamedRange(added);
    EXPECT_EQ(file.GetNamesInterface().DefinedNameAt(0).Texts, texts);
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"7");
}

// ='C:\Data\[Book.xls]One:Two'!B2 + Rate of the book + the add-in's FN()
std::vector<uint8_t> LinkedFormula()
{
    return Bytes().u8(0x3A).u16(1).u16(1).u16(0xC001).u8(0x39).u16(2).u16(1).u16(0).u8(0x03)
        .u8(0x39).u16(3).u16(1).u16(0).u8(0x42).u8(1).u16(255).u8(0x03).v;
}

TEST(BinaryExternalLinks, ExternSheetTableAtTheWorkbookObject)
{
    TXlsFile file;
    Load(file, Open(LinkedBooks(), {Formula(LinkedFormula())}));
    const std::u16string text = file.GetCellValue(1, 1).AsFormula().Text();
    ASSERT_EQ(file.GetExternSheetCount(), 4);
    const TExternSheetView own = file.GetExternSheet(0);
    EXPECT_FALSE(own.External);
    EXPECT_EQ(own.FirstSheet, 0);
    const TExternSheetView linked = file.GetExternSheet(1);
    EXPECT_TRUE(linked.External);
    EXPECT_EQ(linked.BookName, u"C:\\Data\\Book.xls");
    EXPECT_EQ(linked.LastSheet, 1);
    EXPECT_EQ(file.GetExternSheet(2).FirstSheet, TExternSheetView::BookItself);
    EXPECT_TRUE(file.GetExternSheet(3).AddIn);
    const auto outside = Raised<EZuraVezXlsAdapterException>([&] { file.GetExternSheet(4); });
    EXPECT_EQ(outside.first, 31);
    EXPECT_EQ(outside.second, u"The index \"4\" of the property \"Sheet Reference\" is not in the range 0-3");

    EXPECT_EQ(file.FindExternSheetIndex(u"c:\\data\\BOOK.xls", 0, 1), 1);
    EXPECT_EQ(file.FindExternSheetIndex(u"", 0, 0), 0);
    EXPECT_EQ(file.FindExternSheetIndex(u"", 0, 1), -1);

    // Lookups find the stored entries; the first change copies the table
    // into an editable form in which the formulas read as before.
    int32_t first = -1;
    bool local = false;
    EXPECT_EQ(file.GetExternSheetIndex(u"Data", false, first, local), 0);
    EXPECT_TRUE(local);
    EXPECT_EQ(file.GetExternSheetIndex(u"C:\\Data\\[Book.xls]one:TWO", true, first, local), 1);
    EXPECT_FALSE(local);
    EXPECT_EQ(file.GetExternSheetCount(), 4);
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), text);
    EXPECT_EQ(file.GetExternSheetIndex(u"[New.xls]Sheet1", false, first, local), 4);
    EXPECT_EQ(file.GetExternSheet(4).BookName, u"New.xls");
    EXPECT_EQ(file.GetLinkCount(), 3);
    EXPECT_EQ(file.GetExternSheetIndexForFile(u"New.xls", u"sheet1", u""), 4);
    EXPECT_EQ(file.GetExternSheetIndexForFile(u"New.xls", u"Sheet1", u"Sheet2"), 5);
    EXPECT_EQ(file.GetLocalExternSheetIndex(1), 0);
    // Sheet names of a linked book are made valid: ":" is no range there.
    const int32_t oddName = file.GetExternSheetIndexForFile(u"New.xls", u"a:b", u"");
    EXPECT_EQ(file.GetExternSheet(oddName).FirstSheet, file.GetExternSheet(oddName).LastSheet);
    EXPECT_EQ(file.GetExternalLink(3).SheetNames.back(), u"a.b");
    EXPECT_EQ(file.GetExternSheetIndexForFile(u"New.xls", u"A.B", u""), oddName);
    // A missing sheet of this workbook gives 0xFFFF; a missing last sheet and
    // a range where none is allowed raise.
    EXPECT_EQ(file.GetExternSheetIndex(u"Nowhere", false, first, local), 0xFFFF);
    EXPECT_EQ(Raised<EZuraVezCoreException>([&] { file.GetExternSheetIndex(u"Data:Nowhere", true, first, local); }).first, 9);
    EXPECT_EQ(Raised<EZuraVezCoreException>([&] { file.GetExternSheetIndex(u"[B.xls]One:Two", false, first, local); }).first, 26);
    EXPECT_EQ(Raised<EZuraVezCoreException>([&] { file.GetExternSheetIndex(u"A:B:C", true, first, local); }).first, 26);

    // A linked book's name is found in the scope the entry gives: Rate is
    // a name of sheet Two, so the book itself gets a name of its own.
    const int32_t two = file.GetExternSheetIndexForFile(u"C:\\Data\\Book.xls", u"Two", u"");
    EXPECT_EQ(file.GetExternNameIndex(two, u"RATE"), 0);
    EXPECT_EQ(file.GetExternNameIndex(2, u"RATE"), 1);
    EXPECT_EQ(file.GetExternNameIndex(2, u"rate"), 1);
    EXPECT_EQ(file.GetExternNameIndex(2, u"Other"), 2);
    std::u16string book, nameText;
    int32_t nameSheet = -1;
    bool isMacro = true, invalid = true;
    file.GetExternNameTokens(2, 1, book, nameText, nameSheet, isMacro, invalid);
    EXPECT_EQ(nameText, u"RATE");
    EXPECT_EQ(nameSheet, 0);
    int32_t entry = -1, name = -1;
    file.GetAddInFunctionRef(u"fn", entry, name);
    EXPECT_EQ(entry, 3);
    EXPECT_EQ(name, 0);
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), text);
}

TEST(BinaryExternalLinks, UserDefinedFunctionsOfTheObjectComeBeforeTheProcesses)
{
    TXlsFile file;
    Load(file, Open(LinkedBooks(), {Formula(LinkedFormula())}));
    file.AddUserDefinedFunction(0, 0, std::make_unique<TUserDefinedFunction>(u"Global", u"FN"));
    file.AddUserDefinedFunction(1, 0, std::make_unique<TUserDefinedFunction>(u"Mine", u"FN"));
    file.AddUserDefinedFunction(2, 0, std::make_unique<TUserDefinedFunction>(u"Ignored"));
    ASSERT_NE(file.FindUserDefinedFunction(u"fn"), nullptr);
    EXPECT_EQ(file.FindUserDefinedFunction(u"fn")->Function->Name, u"Mine");
    EXPECT_EQ(file.FindUserDefinedFunctionByDisplayName(u"GLOBAL")->Function->InternalName, u"FN");
    EXPECT_EQ(file.FindUserDefinedFunctionByDisplayName(u"Ignored"), nullptr);
    // A stored call is shown by the name it was registered under.
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(),
              u"='C:\\Data\\[Book.xls]One:Two'!B2+'C:\\Data\\[Book.xls]Two'!Rate+Mine()");
    int32_t location = -1;
    EXPECT_TRUE(file.GetUserDefinedFunctionLocation(u"FN", location));
    EXPECT_EQ(location, 0);

    EXPECT_FALSE(file.RemoveUserDefinedFunction(2, u"FN"));
    EXPECT_TRUE(file.RemoveUserDefinedFunction(1, u"FN"));
    EXPECT_FALSE(file.RemoveUserDefinedFunction(1, u"FN"));
    EXPECT_EQ(file.FindUserDefinedFunction(u"FN")->Function->Name, u"Global");
    file.ClearUserDefinedFunctions(0);
    EXPECT_EQ(file.FindUserDefinedFunction(u"FN"), nullptr);
    EXPECT_FALSE(file.GetUserDefinedFunctionLocation(u"FN", location));
    EXPECT_EQ(location, 0);
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(),
              u"='C:\\Data\\[Book.xls]One:Two'!B2+'C:\\Data\\[Book.xls]Two'!Rate+FN()");
}

TEST(BinaryExternalLinks, NamesAddedToABinaryWorkbook)
{
    TXlsFile file;
    Load(file, Open(LinkedBooks(), {Formula(LinkedFormula())}));
    const std::u16string text = file.GetCellValue(1, 1).AsFormula().Text();
    ASSERT_EQ(file.GetNamedRangeCount(), 0);
    TXlsFile::TNamedRangeText name;
    name.Name = u"Linked";
    name.Formula = u"[1]One!$A$1+Data!$B$2";
    EXPECT_EQ(file.AddNamedRange(name), 1);
    EXPECT_EQ(file.GetNamedRange(1).Formula, u"'C:\\Data\\[Book.xls]One'!$A$1+Data!$B$2");
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), text);
    EXPECT_EQ(file.GetLinkCount(), 2);
}

TEST(BinaryExternalLinks, LinksGetNewFileNames)
{
    TXlsFile file;
    Load(file, Open(LinkedBooks(), {Formula(LinkedFormula())}));
    file.SetLink(1, u"D:\\New\\Other.xls");
    EXPECT_EQ(file.GetLink(1), u"D:\\New\\Other.xls");
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(),
              u"='D:\\New\\[Other.xls]One:Two'!B2+'D:\\New\\[Other.xls]Two'!Rate+FN()");
    // The OLE link keeps its target.
    file.SetLink(2, u"C:\\Other.doc");
    EXPECT_EQ(file.GetExternalLink(2).Target, u"Package\x03" u"C:\\Doc.doc");
    EXPECT_EQ(Raised<EZuraVezXlsAdapterException>([&] { file.SetLink(1, u""); }).first, 63);
    EXPECT_EQ(Raised<EZuraVezXlsAdapterException>([&] { file.SetLink(1, std::u16string(300, u'x')); }).first, 62);
    EXPECT_EQ(Raised<EZuraVezCoreException>([&] { file.SetLink(3, u"x.xls"); }).first, 5);
    EXPECT_EQ(file.GetLink(1), u"D:\\New\\Other.xls");
}

// What formula code asks about links and names of other books: the text of
// an OLE or DDE link, an external name's book and sheet, and the sheets of an
// extern-sheet entry (a linked book is never opened: #N/A, reported).
TEST(BinaryExternalLinks, ExternalNamesAndSheetRangesForFormulaCode)
{
    TXlsFile file;
    Load(file, Open(LinkedBooks(), {Formula(LinkedFormula())}));
    EXPECT_EQ(file.GetDdeLinkText(1), u"");
    EXPECT_EQ(file.GetDdeLinkText(2), u"Package\x03" u"file:///C:\\Doc.doc");

    std::u16string book, text;
    int32_t sheet = -1;
    bool isMacro = true, invalid = true;
    EXPECT_EQ(file.GetExternNameTokens(2, 0, book, text, sheet, isMacro, invalid), nullptr);
    EXPECT_FALSE(invalid);
    EXPECT_FALSE(isMacro);
    EXPECT_EQ(book, u"C:\\Data\\Book.xls");
    EXPECT_EQ(text, u"Rate");
    EXPECT_EQ(sheet, 2);
    EXPECT_EQ(file.GetExternNameTokens(3, 0, book, text, sheet, isMacro, invalid), nullptr);
    EXPECT_TRUE(isMacro);
    EXPECT_EQ(text, u"FN");
    EXPECT_EQ(file.GetExternNameTokens(2, 5, book, text, sheet, isMacro, invalid), nullptr);
    EXPECT_TRUE(invalid);

    TUnsupportedFormulaList unsupported;
    TUnsupportedFormulaCells cells;
    cells.FileName = u"book.xls";
    cells.Current = TCellAddress::Create(3, 4);
    file.SetUnsupportedFormulaCollection(&unsupported, &cells, true);
    int32_t first = 0, last = 0;
    EXPECT_EQ(file.GetExternSheetRange(0, book, first, last), 255);
    EXPECT_EQ(book, u"");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    EXPECT_TRUE(unsupported.empty());
    EXPECT_EQ(file.GetExternSheetRange(1, book, first, last), 42);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    ASSERT_EQ(unsupported.size(), 1u);
    EXPECT_EQ(unsupported[0].Kind, 4);
    EXPECT_EQ(unsupported[0].Text, u"C:\\Data\\Book.xls");
    EXPECT_EQ(unsupported[0].FileName, u"book.xls");
    EXPECT_EQ(unsupported[0].Cell, TCellAddress::Create(3, 4));
    EXPECT_THROW(file.GetExternSheetRange(99, book, first, last), EZuraVezXlsAdapterException);
}

TEST(BinaryExternalLinks, PrintedExternalReferencesReadBack)
{
    TXlsFile file;
    Load(file, Open(LinkedBooks(), {Formula(LinkedFormula())}));
    const struct {
        const char16_t* Text;
        int32_t Links;  // a book not linked before becomes a link
    } cases[] = {
        {u"='C:\\Data\\[Book.xls]One:Two'!B2+'C:\\Data\\[Book.xls]Two'!Rate", 2},
        {u"='C:\\Data\\[Book.xls]Two'!$A$1", 2},
        {u"='c:\\data\\[BOOK.XLS]two'!$A$1", 2},
        {u"='C:\\Data\\Book.xls'!Total*2", 2},
        {u"='D:\\a[1]\\[New.xls]Sheet 1'!C3", 3},
        {u"=[New2.xls]Sheet1!C3", 4},
    };
    int32_t row = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text, c.Text + std::char_traits<char16_t>::length(c.Text)));
        file.SetCellFormula(row, 1, c.Text, -1);
        const std::u16string back = file.GetCellValue(row, 1).AsFormula().Text();
        file.SetCellFormula(row + 1, 1, back, -1);
        EXPECT_EQ(file.GetCellValue(row + 1, 1).AsFormula().Text(), back);
        EXPECT_EQ(file.GetLinkCount(), c.Links);
        row += 2;
    }
    EXPECT_EQ(file.GetCellValue(2, 1).AsFormula().Text(), cases[0].Text);
    EXPECT_EQ(file.GetCellValue(4, 1).AsFormula().Text(), cases[1].Text);
    EXPECT_EQ(file.GetCellValue(6, 1).AsFormula().Text(), cases[1].Text);
    EXPECT_EQ(file.GetCellValue(8, 1).AsFormula().Text(), cases[3].Text);
    EXPECT_EQ(file.GetCellValue(10, 1).AsFormula().Text(), u"='D:\\a[1]\\[New.xls]Sheet 1'!C3");
    EXPECT_EQ(file.GetLink(3), u"D:\\a[1]\\New.xls");
}

// A link number the file did not list keeps its place as an empty link; one
// past what a book index reaches is the name of a file, not a run of a
// million empty links.
TEST(BinaryExternalLinks, LinkNumbersPastABookIndexAreFileNames)
{
    TXlsFile file;
    file.NewFile(1);
    file.SetCellFormula(1, 1, u"=[3]Sheet1!A1", -1);
    EXPECT_EQ(file.GetLinkCount(), 3);
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), u"=[3]Sheet1!A1");
    file.SetCellFormula(2, 1, u"=[999999]Sheet1!A1+[999999]Sheet2!B2", -1);
    EXPECT_EQ(file.GetLinkCount(), 4);
    EXPECT_EQ(file.GetLink(4), u"999999");
    EXPECT_EQ(file.GetCellValue(2, 1).AsFormula().Text(), u"=[999999]Sheet1!A1+[999999]Sheet2!B2");
}

// A name another writer stored with a text that is no valid name prints
// quoted, as one word, before and after the first edit of the references.
TEST(BinaryExternalLinks, NamesThatAreNoValidNamesPrintQuoted)
{
    const std::vector<uint8_t> ptgs = Bytes().u8(0x23).u16(1).u16(0).u8(0x23).u16(2).u16(0).u8(0x03).v;
    TXlsFile file;
    Load(file, Open({Name("My Name", 0), Name("Plain", 0)}, {Formula(ptgs)}));
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), u"='My Name'+Plain");
    int32_t first = -1;
    bool local = false;
    file.GetExternSheetIndex(u"[New.xls]Sheet1", false, first, local);
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), u"='My Name'+Plain");
}

// A linked book at a URL shows its folder before the bracketed file name,
// the book itself its path, and a sheet range losing a sheet #REF!, before
// and after the first edit of the references alike.
TEST(BinaryExternalLinks, SheetPrefixesReadAlikeBeforeAndAfterAnEdit)
{
    const std::string url = "http://h/d/B.xls";
    const std::vector<TRec> references = {
        {0x01AE, Bytes().u16(1).u16(0x0401).v},
        SupBook(1, std::string("\x01\x05") + static_cast<char>(url.size()) + url, {"S"}),
        ExternSheet({{0, 0, 0}, {1, 0, 0}}),
    };
    TXlsFile file;
    Load(file, Open(references, {Formula(Bytes().u8(0x3A).u16(1).u16(0).u16(0xC000).v)}));
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), u"='http://h/d/[B.xls]S'!A1");
    int32_t first = -1;
    bool local = false;
    file.GetExternSheetIndex(u"[New.xls]Sheet1", false, first, local);
    EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), u"='http://h/d/[B.xls]S'!A1");

    // A reference to the book itself names it by its path, unbracketed.
    TXlsFile bookLevel;
    Load(bookLevel, Open(LinkedBooks(), {Formula(Bytes().u8(0x3A).u16(2).u16(1).u16(0xC001).v)}));
    EXPECT_EQ(bookLevel.GetCellValue(1, 1).AsFormula().Text(), u"='C:\\Data\\Book.xls'!B2");
    bookLevel.GetExternSheetIndex(u"[New.xls]Sheet1", false, first, local);
    EXPECT_EQ(bookLevel.GetCellValue(1, 1).AsFormula().Text(), u"='C:\\Data\\Book.xls'!B2");

    // A range of this workbook's sheets whose last one was deleted.
    TXlsFile halfDeleted;
    Load(halfDeleted, Open({{0x01AE, Bytes().u16(1).u16(0x0401).v}, ExternSheet({{0, 0, 0xFFFF}})},
                           {Formula(Bytes().u8(0x3A).u16(0).u16(0).u16(0xC000).v)}));
    EXPECT_EQ(halfDeleted.GetCellValue(1, 1).AsFormula().Text(), u"=#REF!A1");
    halfDeleted.GetExternSheetIndex(u"[New.xls]Sheet1", false, first, local);
    EXPECT_EQ(halfDeleted.GetCellValue(1, 1).AsFormula().Text(), u"=#REF!A1");
}

// The stored form of the formula at A1, as the workbook prints it now.
std::u16string StoredText(const TXlsFile& file)
{
    const TSheet* sheet = file.Workbook().Sheets->GetSheet(0);
    const auto* f = dynamic_cast<const TFormulaRecord*>(sheet->Cells->GetCell(0, 0).GetRecord());
    TFormulaTextOptions storage;
    storage.StorageForm = true;
    return TFormulaConvertInternalToText::AsStringEx(f->GetTokens(), 0, 0, nullptr, &file.FormulaReferences(),
                                                     storage, DefaultFormulaDisplaySettings());
}

// A name token shows the sheet of the name's own scope, whatever sheets the
// entry it came through holds; the same before and after the first edit of
// the references.
TEST(BinaryExternalLinks, NameTokensReadAlikeBeforeAndAfterAnEdit)
{
    const TRec self = {0x01AE, Bytes().u16(1).u16(0x0401).v};
    auto nameX = [](unsigned entry, unsigned name) { return Bytes().u8(0x39).u16(entry).u16(name).u16(0).v; };
    const struct {
        const char* What;
        std::vector<TRec> References;
        std::vector<uint8_t> Ptgs;
        const char16_t *Shown, *Stored;
    } cases[] = {
        {"a linked book's sheet name through a range of its sheets", LinkedBooks(), nameX(1, 1),
         u"='C:\\Data\\[Book.xls]Two'!Rate", u"[1]Two!Rate"},
        {"a linked book's sheet name through its book", LinkedBooks(), nameX(2, 1),
         u"='C:\\Data\\[Book.xls]Two'!Rate", u"[1]Two!Rate"},
        {"a linked book's name on a sheet past the book's last",
         {SupBook(1, "\x01" "B.xls", {"S"}), ExternName(0, 3, "Gone"), ExternSheet({{0, 0xFFFE, 0xFFFE}})},
         nameX(0, 1), u"='[B.xls]#REF!'!Gone", u"'[1]#REF!'!Gone"},
        {"a local name on a sheet past the last", {self, ExternSheet({{0, 0xFFFE, 0xFFFE}}), Name("Far", 5)},
         nameX(0, 1), u"='#REF!'!Far", u"'#REF!'!Far"},
        {"a workbook name through this book", {self, ExternSheet({{0, 0xFFFE, 0xFFFE}}), Name("Whole", 0)},
         nameX(0, 1), u"=Whole", u"[0]!Whole"},
        {"a sheet name through this book", {self, ExternSheet({{0, 0xFFFE, 0xFFFE}}), Name("Own", 1)},
         nameX(0, 1), u"=Data!Own", u"Data!Own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TXlsFile file;
        Load(file, Open(c.References, {Formula(c.Ptgs)}));
        for (const char* road : {"binary", "editable"}) {
            SCOPED_TRACE(road);
            EXPECT_EQ(file.GetCellValue(1, 1).AsFormula().Text(), c.Shown);
            EXPECT_EQ(StoredText(file), c.Stored);
            int32_t first = -1;
            bool local = false;
            file.GetExternSheetIndex(u"[New.xls]Sheet1", false, first, local);
        }
    }
}

// A name index past a book's names: XlsErr 31 naming the property; new
// add-in functions join the first add-in book.
TEST(BinaryExternalLinks, NameIndexesAndAddInBooksOfTheEditableBook)
{
    TFormulaBook book;
    book.AddSheet(u"S");
    book.AddName(u"Only", 0);
    book.AddExternalBook(u"b.xls", {u"One"});
    const int32_t linked = book.AppendExternSheet(0, TFormulaBook::BookItself, TFormulaBook::BookItself);
    book.GetExternNameIndex(linked, u"Rate");
    const std::pair<std::function<void()>, const char16_t*> cases[] = {
        {[&] { book.GetNameText(3, false); }, u"The index \"3\" of the property \"NameIndex\" is not in the range 0-0"},
        {[&] { book.GetNameXText(linked, 4, false); },
         u"The index \"4\" of the property \"NameIndex\" is not in the range 0-0"},
        {[&] { book.DefinedNameAt(5); }, u"The index \"5\" of the property \"Index\" is not in the range 0-0"},
        {[&] { book.LinkBook(3); }, u"The index \"3\" of the property \"Index\" is not in the range 0-0"},
    };
    for (const auto& [call, message] : cases) {
        const auto raised = Raised<EZuraVezXlsAdapterException>(call);
        EXPECT_EQ(raised.first, 31);
        EXPECT_EQ(raised.second, message);
    }

    for (int i = 0; i < 2; ++i) {
        TFormulaBook::TBook addIn;
        addIn.AddIn = true;
        book.AddLink(std::move(addIn));
    }
    int32_t entry = -1, name = -1;
    book.GetAddInFunctionRef(u"FN", entry, name);
    EXPECT_EQ(entry, book.FindExternSheet(1, TFormulaBook::BookItself, TFormulaBook::BookItself));
    EXPECT_EQ(book.Books()[1].Names, std::vector<std::u16string>{u"FN"});
    EXPECT_TRUE(book.Books()[2].Names.empty());
}

} // namespace
} // namespace zv
