// Formula bytes of BIFF2-7 rewritten into BIFF8 form: a table of ptg cases,
// the extern-sheet lists, and the failures of damaged bytes.
#include "core/CodePages.h"
#include "core/ZuraVezException.h"
#include "formulas/Biff5FormulaConverter.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zv;

namespace {

using ByteVec = std::vector<uint8_t>;

// The left operand is taken by value, so a chain such as a + b + c extends a temporary and leaves
// the named vectors unchanged. A bare braced list cannot be an operand of +, which is why the
// tables below spell out ByteVec{...} wherever they join pieces.
ByteVec operator+(ByteVec a, const ByteVec& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The parentheses matter: ByteVec(n, 0) makes n zero bytes, while braces would be read as a list
// of the two elements n and 0.
ByteVec Zeros(size_t n) { return ByteVec(n, 0); }

// A converted formula cut in two: the tokens, and the array constant data that follows them.
struct TResult {
    ByteVec Ptgs;
    ByteVec Extra;
};

// Joins tokens and extra data into one buffer, as the converter expects them, and passes 0 and
// ptgs.size() to mark where the tokens start and how long they are. The extra data is whatever
// lies behind that range in the span.
TResult Convert(const ByteVec& ptgs, const ByteVec& extra, TBiff5ConvertOptions options)
{
    const ByteVec all = ptgs + extra;
    TBiff5FormulaConverter converter;
    converter.Convert(TByteSpan(all.data(), all.size()), 0, ptgs.size(), options);
    ByteVec out(converter.GetResultLength());
    converter.CopyResult(TMutableByteSpan(out.data(), out.size()), 0);
    // The result length covers both parts, so the tokens end where the extra data begins, counted
    // from the back. For the array {1,"x"} the output has 25 bytes, of which 17 are extra, so the
    // cut is at 8.
    const size_t cut = out.size() - converter.GetExtraLength();
    return {ByteVec(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(cut)),
            ByteVec(out.begin() + static_cast<std::ptrdiff_t>(cut), out.end())};
}

// The BIFF5 3-D operand: index, 8 reserved bytes, first and last sheet.
ByteVec Sheets3d(uint16_t index, uint16_t first, uint16_t last)
{
    // The index is written low byte first. Each sheet number gets only its low byte and a zero
    // high byte, so callers must keep sheet numbers below 256. The operand is 2 + 8 + 4 = 14
    // bytes; the cell or area address is appended by the caller.
    return ByteVec{static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)} + Zeros(8) +
           ByteVec{static_cast<uint8_t>(first), 0, static_cast<uint8_t>(last), 0};
}

// Gives the code of the adapter exception, or -1 when the conversion succeeds. The value cannot be
// 0, because 0 is itself an expected code in the table of damaged bytes. An exception of another
// type passes through and fails the test.
int ErrorCode(const ByteVec& ptgs, const ByteVec& extra, TBiff5ConvertOptions options)
{
    try {
        Convert(ptgs, extra, options);
    } catch (const EZuraVezXlsAdapterException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return -1;
}

} // namespace

TEST(Biff5FormulaConverter, PtgsOfEachVersion)
{
    struct Case {
        const char* Name;
        int32_t Version;
        bool Names;
        ByteVec Source;
        ByteVec SourceExtra;
        ByteVec Ptgs;
        ByteVec Extra;
    };
    // BIFF5 keeps two relative flags in the top bits of the row word, leaving 14 bits for the row;
    // BIFF8 moves them to a column word, so a reference grows from 4 bytes to 5. Row word 0xC000
    // with column 0 becomes row 0 and column 0xC000. In the shared formula, 0xFFFF is the flags
    // plus 0x3FFF, a 14-bit -1, which widens to row 0xFFFF and column 0xC001. Array headers change
    // too: 2 columns and 1 row are stored as 1 and 0, each less one.
    const Case cases[] = {
        {"=A1+1: relative flags move to the column word; tInt and tAdd copied", 5, false,
         {0x44, 0x00, 0xC0, 0x00, 0x1E, 0x01, 0x00, 0x03}, {},
         {0x44, 0x00, 0x00, 0x00, 0xC0, 0x1E, 0x01, 0x00, 0x03}, {}},
        {"=$B$3*2.5: absolute reference, tNum, tMul", 5, false,
         ByteVec{0x24, 0x02, 0x00, 0x01, 0x1F} + ByteVec{0, 0, 0, 0, 0, 0, 4, 0x40} + ByteVec{0x05},
         {}, ByteVec{0x24, 0x02, 0x00, 0x01, 0x00, 0x1F} + ByteVec{0, 0, 0, 0, 0, 0, 4, 0x40} + ByteVec{0x05}, {}},
        {"A1:A16384 runs to the last row of the larger grid", 5, false,
         {0x25, 0x00, 0x00, 0xFF, 0x3F, 0x00, 0x00}, {},
         {0x25, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}, {}},
        {"a relative row offset of -1 in a shared formula keeps its sign", 5, false,
         {0x4C, 0xFF, 0xFF, 0x01}, {}, {0x4C, 0xFF, 0xFF, 0x01, 0xC0}, {}},
        {"tAreaN offsets -2 and +1", 5, false,
         {0x2D, 0xFE, 0xBF, 0x01, 0x80, 0x00, 0x00}, {},
         {0x2D, 0xFE, 0xFF, 0x01, 0x00, 0x00, 0x80, 0x00, 0x80}, {}},
        {"=SUM(Sheet1:Sheet2!A1): tRef3d of entry (0, 1)", 5, false,
         ByteVec{0x3A} + Sheets3d(0xFFFF, 0, 1) + ByteVec{0x00, 0xC0, 0x00, 0x41, 0x04, 0x00}, {},
         {0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x41, 0x04, 0x00}, {}},
        {"=[Book2]Sheet1!A1 becomes tRefErr3d of entry 0", 5, false,
         ByteVec{0x5A} + Sheets3d(0, 0, 0) + ByteVec{0x00, 0x00, 0x00}, {},
         {0x5C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {}},
        {"tArea3d of this book, value class", 5, false,
         ByteVec{0x5B} + Sheets3d(0xFFFE, 2, 2) + ByteVec{0x00, 0x00, 0x09, 0x00, 0x00, 0x02}, {},
         {0x5B, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x02, 0x00}, {}},
        {"IF: the if and goto attributes go, the call stays", 5, false,
         {0x1D, 0x01, 0x19, 0x02, 0x04, 0x00, 0x1E, 0x01, 0x00, 0x19, 0x08, 0x03, 0x00, 0x1E, 0x02, 0x00, 0x19,
          0x08, 0x03, 0x00, 0x42, 0x03, 0x01, 0x00},
         {}, {0x1D, 0x01, 0x1E, 0x01, 0x00, 0x1E, 0x02, 0x00, 0x42, 0x03, 0x01, 0x00}, {}},
        {"CHOOSE's jump table goes with its attribute", 5, false,
         {0x1E, 0x01, 0x00, 0x19, 0x04, 0x01, 0x00, 0x04, 0x00, 0x08, 0x00, 0x1E, 0x02, 0x00, 0x42, 0x02, 0x64,
          0x00},
         {}, {0x1E, 0x01, 0x00, 0x1E, 0x02, 0x00, 0x42, 0x02, 0x64, 0x00}, {}},
        {"sum and space attributes stay in BIFF5", 5, false,
         {0x19, 0x10, 0x00, 0x00, 0x19, 0x40, 0x00, 0x02}, {}, {0x19, 0x10, 0x00, 0x00, 0x19, 0x40, 0x00, 0x02}, {}},
        {"the space attribute goes in BIFF3", 3, false, {0x1E, 0x01, 0x00, 0x19, 0x40, 0x00, 0x02}, {},
         {0x1E, 0x01, 0x00}, {}},
        {"BIFF3 tFunc with function byte 5 gets a word", 3, false, {0x41, 0x05}, {}, {0x41, 0x05, 0x00}, {}},
        {"BIFF3 tFuncVar gets a word", 3, false, {0x22, 0x02, 0x04}, {}, {0x22, 0x02, 0x04, 0x00}, {}},
        {"BIFF4 functions keep their words", 4, false, {0x21, 0x05, 0x00, 0x22, 0x02, 0x04, 0x00}, {},
         {0x21, 0x05, 0x00, 0x22, 0x02, 0x04, 0x00}, {}},
        {"BIFF2 tExp and the sum attribute widen a byte to a word", 2, false,
         {0x01, 0x03, 0x00, 0x02, 0x19, 0x10, 0x00}, {}, {0x01, 0x03, 0x00, 0x02, 0x00, 0x19, 0x10, 0x00, 0x00},
         {}},
        {"tStr: 8-bit text becomes a BIFF8 short string", 5, false, {0x17, 0x02, 'h', 0xE9}, {},
         {0x17, 0x02, 0x00, 'h', 0xE9}, {}},
        {"tName: the name index and a zero word", 5, false, ByteVec{0x43, 0x03, 0x00} + Zeros(12), {},
         {0x43, 0x03, 0x00, 0x00, 0x00}, {}},
        {"BIFF3 tName is shorter", 3, false, ByteVec{0x23, 0x02, 0x00} + Zeros(8) + ByteVec{0x03}, {},
         {0x23, 0x02, 0x00, 0x00, 0x00, 0x03}, {}},
        {"tNameX: 24 bytes become 6", 5, false,
         ByteVec{0x39, 0xFF, 0xFF} + Zeros(8) + ByteVec{0x07, 0x00} + Zeros(12), {},
         {0x39, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}, {}},
        {"memory ptgs go, their sub-expressions stay", 5, false,
         ByteVec{0x26} + Zeros(4) + ByteVec{0x04, 0x00, 0x24, 0x00, 0x00, 0x00, 0x29, 0x04, 0x00, 0x24, 0x01, 0x00,
                                        0x00, 0x10},
         {}, {0x24, 0x00, 0x00, 0x00, 0x00, 0x24, 0x01, 0x00, 0x00, 0x00, 0x10}, {}},
        {"tRefErr and tAreaErr widen to zeros", 5, false, ByteVec{0x2A} + Zeros(3) + ByteVec{0x2B} + Zeros(6), {},
         ByteVec{0x2A} + Zeros(4) + ByteVec{0x2B} + Zeros(8), {}},
        {"a BIFF3 name formula's references become 3-D ones of this book", 3, true,
         {0x24, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, 0x00}, {},
         ByteVec{0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3C, 0xFF, 0xFF} + Zeros(4), {}},
        {"array constant {1,\"x\"}", 5, false, ByteVec{0x60} + Zeros(7), ByteVec{0x02, 0x01, 0x00, 0x01} +
         ByteVec{0, 0, 0, 0, 0, 0, 0xF0, 0x3F} + ByteVec{0x02, 0x01, 'x'},
         ByteVec{0x60} + Zeros(7), ByteVec{0x01, 0x00, 0x00, 0x01} + ByteVec{0, 0, 0, 0, 0, 0, 0xF0, 0x3F} +
         ByteVec{0x02, 0x01, 0x00, 0x00, 'x'}},
        {"BIFF2 tArray has 6 reserved bytes", 2, false, ByteVec{0x40} + Zeros(6), ByteVec{0x01, 0x01, 0x00, 0x04} +
         ByteVec{0x01, 0, 0, 0, 0, 0, 0, 0}, ByteVec{0x40} + Zeros(7), ByteVec{0x00, 0x00, 0x00, 0x04} +
         ByteVec{0x01, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new list for each case makes the first sheet entry number 0, which the expected 3-D
        // tokens rely on. The options hold only a pointer to it, so it has to live until Convert
        // returns.
        TExternSheetList sheets;
        TBiff5ConvertOptions options;
        options.Version = c.Version;
        options.Names = c.Names;
        options.ExternSheets = &sheets;
        const TResult r = Convert(c.Source, c.SourceExtra, options);
        EXPECT_EQ(r.Ptgs, c.Ptgs);
        EXPECT_EQ(r.Extra, c.Extra);
    }
}

TEST(Biff5FormulaConverter, ExternSheetEntriesAreSharedAcrossFormulas)
{
    // One list serves all conversions of this test; the entry numbers expected below depend on the
    // order of the calls.
    TExternSheetList sheets;
    TBiff5ConvertOptions options;
    options.ExternSheets = &sheets;
    const ByteVec twoSheets = ByteVec{0x3A} + Sheets3d(0xFFFF, 0, 1) + ByteVec{0x00, 0x00, 0x00};
    const ByteVec third = ByteVec{0x3A} + Sheets3d(0xFFFF, 2, 2) + ByteVec{0x00, 0x00, 0x00};
    // Ptgs[1] is the low byte of the entry index that follows the token byte.
    EXPECT_EQ(Convert(twoSheets, {}, options).Ptgs[1], 0);
    EXPECT_EQ(Convert(third, {}, options).Ptgs[1], 1);
    // Both sheet ranges are already listed, so this formula reuses entries 0 and 1 and the count
    // stays at 2.
    EXPECT_EQ(Convert(twoSheets + third + ByteVec{0x03}, {}, options).Ptgs,
              (ByteVec{0x3A, 0, 0, 0, 0, 0, 0, 0x3A, 1, 0, 0, 0, 0, 0, 0x03}));
    // An assertion rather than an expectation, since reading entry 1 makes sense only if it
    // exists.
    ASSERT_EQ(sheets.Count(), 2);
    EXPECT_EQ(sheets.GetEntry(1).FirstSheet, 2);
    EXPECT_THROW(sheets.GetEntry(2), EArgumentOutOfRangeException);
    // An external entry continues the same numbering after the two local ones. The second lookup
    // differs only in case and must find the same entry, not add a fourth.
    EXPECT_EQ(sheets.FindOrAddExternal(u"Book.xls", u"A", u"A"), 2);
    EXPECT_EQ(sheets.FindOrAddExternal(u"BOOK.XLS", u"a", u"a"), 2);
}

TEST(Biff5FormulaConverter, Biff3SheetPtgsNameTheirWorkbook)
{
    TExternSheetInFileList inFile;
    inFile.Add(std::u16string(1, u'\x02'));           // this workbook
    // The literal is split because C is a hexadecimal digit: written in one piece, \x01C would be
    // a single character.
    inFile.Add(u"\x01" u"C:\\data\\Budget.XLS");      // another one
    inFile.Add(u"\x01:same");                          // same-book prefix
    EXPECT_TRUE(inFile.IsSelfReference(0));
    EXPECT_FALSE(inFile.IsSelfReference(1));
    EXPECT_TRUE(inFile.HasSameBookPrefix(2));
    // An index past the list is answered with false, and below with an empty name, instead of an
    // exception.
    EXPECT_FALSE(inFile.HasSameBookPrefix(5));
    EXPECT_EQ(inFile.GetDocumentName(1), u"C:\\data\\Budget.XLS");
    // The sheet name comes from the file name, without folder and extension.
    EXPECT_EQ(inFile.GetSheetName(1), u"Budget");
    EXPECT_EQ(inFile.GetSheetName(0), u"");
    EXPECT_EQ(inFile.GetDocumentName(7), u"");

    // tSheet number n (1-based, at +7) until tEndSheet.
    auto sheet = [](uint8_t n) { return ByteVec{0x1A, 0, 0, 0, 0, 0, 0, n, 0, 0, 0}; };
    const ByteVec endSheet = {0x1B, 0, 0, 0, 0};
    const ByteVec ref = {0x24, 0x00, 0x00, 0x00};
    const ByteVec name = ByteVec{0x23, 0x04, 0x00} + Zeros(8);
    TExternSheetList sheets;
    TBiff5ConvertOptions options;
    options.Version = 3;
    options.InFileSheets = &inFile;
    options.ExternSheets = &sheets;
    // tSheet and tEndSheet leave no bytes of their own. The reference between them becomes a
    // tRef3d of entry 0, while the same reference after tEndSheet is a plain tRef again, so the
    // sheet must not carry over.
    EXPECT_EQ(Convert(sheet(2) + ref + endSheet + ref, {}, options).Ptgs,
              (ByteVec{0x3A, 0, 0, 0, 0, 0, 0, 0x24, 0, 0, 0, 0}));
    EXPECT_FALSE(sheets.GetEntry(0).IsLocal);
    EXPECT_EQ(sheets.GetEntry(0).BookName, u"C:\\data\\Budget.XLS");
    EXPECT_EQ(sheets.GetEntry(0).FirstSheetName, u"Budget");
    // Within a sheet of this workbook the name becomes a tNameX: entry 1, because entry 0 was
    // taken by the conversion above, then name index 4 and a zero word.
    EXPECT_EQ(Convert(sheet(1) + name + endSheet, {}, options).Ptgs, (ByteVec{0x39, 1, 0, 4, 0, 0, 0}));
    EXPECT_TRUE(sheets.GetEntry(1).IsLocal);
    // Under the entry with the same-book prefix, a name turns into a tRefErr with four zero bytes.
    EXPECT_EQ(Convert(sheet(3) + name + endSheet, {}, options).Ptgs, (ByteVec{0x2A, 0, 0, 0, 0}));
}

TEST(Biff5FormulaConverter, StringsDecodeInTheCodePage)
{
    // The options point to this decoder, so it must outlive the conversions.
    TCodePageDecoder cyrillic(1251);
    TBiff5ConvertOptions options;
    options.Encoding = &cyrillic;
    // Characters beyond 8 bits make the string 16-bit.
    EXPECT_EQ(Convert({0x17, 0x02, 0xC4, 'a'}, {}, options).Ptgs, (ByteVec{0x17, 0x02, 0x01, 0x14, 0x04, 'a', 0x00}));
    // Pocket Excel strings are BIFF8 ones already.
    options.ConvertStrings = 2;
    // The input is one 16-bit character with its flag byte, and comes out byte for byte. Decoding
    // it again would take the flag byte for text.
    EXPECT_EQ(Convert({0x17, 0x01, 0x01, 0x14, 0x04}, {}, options).Ptgs, (ByteVec{0x17, 0x01, 0x01, 0x14, 0x04}));
}

TEST(Biff5FormulaConverter, DamagedBytesGiveCodedErrors)
{
    TBiff5ConvertOptions v5;
    TBiff5ConvertOptions v8;
    v8.Version = 8;
    struct Case {
        const char* Name;
        ByteVec Ptgs;
        ByteVec Extra;
        // A reference, so the options objects must be declared before the table and outlive it.
        const TBiff5ConvertOptions& Options;
        int Code;
    };
    // Code 14 stands for data that ends too early, 10 for a token or array item type that is not
    // accepted, and 0 for a version the converter does not know. The choose table claims 0xFFFF
    // entries and has one more offset than that, so it would need 65536 * 2 = 131072 bytes where
    // none follow. The 3-D operand needs 14 bytes of sheets and 3 of address but gets 10.
    const Case cases[] = {
        {"the extended ptg", {0x1E, 0x01, 0x00, 0x18}, {}, v5, 10},
        {"ptg 0x00", {0x00}, {}, v5, 10},
        {"a ptg beyond the classes", {0x9A}, {}, v5, 10},
        {"an operand past the formula", {0x1F, 0x00, 0x00}, {}, v5, 14},
        {"a 3-D operand cut short", ByteVec{0x3A} + Zeros(10), {}, v5, 14},
        {"a choose table past the formula", {0x19, 0x04, 0xFF, 0xFF}, {}, v5, 14},
        {"a function in no known version", {0x21, 0x01, 0x00}, {}, v8, 0},
        {"an array item of type 3", ByteVec{0x20} + Zeros(7), ByteVec{0x01, 0x01, 0x00, 0x03} + Zeros(8), v5, 10},
        {"an array larger than its data", ByteVec{0x20} + Zeros(7), {0x00, 0xFF, 0xFF, 0x01}, v5, 14},
        {"no array data", ByteVec{0x20} + Zeros(7), {}, v5, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorCode(c.Ptgs, c.Extra, c.Options), c.Code);
    }
    // The message names the ptg.
    try {
        Convert({0x18}, {}, v5);
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_NE(e.Message().find(u"0x18"), std::u16string::npos);
    }
}

TEST(Biff5FormulaConverter, RecordBodyKeepsItsPrefixAndGetsTheNewLength)
{
    // A FORMULA body: 20 bytes, the length, =A1, then nothing.
    ByteVec body = Zeros(20);
    // A nonzero byte in the prefix shows that it is copied and not merely filled with zeros.
    body[0] = 7;
    body = body + ByteVec{0x04, 0x00, 0x44, 0x00, 0xC0, 0x00};
    TBiff5ConvertOptions options;
    // The 20 is the offset of the length word, not of the tokens, which start at 22. The length
    // grows from 4 to 5 with the wider reference, and the body from 26 bytes to 27.
    const TBytes out = ConvertFormulaInBody(TByteSpan(body.data(), body.size()), 20, options);
    EXPECT_EQ(out, (ByteVec{7} + Zeros(19) + ByteVec{0x05, 0x00, 0x44, 0, 0, 0, 0xC0}));
    // A length past the body.
    body[20] = 9;
    // Nine token bytes from offset 22 would end at 31, but the body has only 26 bytes, so the
    // length must be checked before the tokens are read.
    EXPECT_THROW(ConvertFormulaInBody(TByteSpan(body.data(), body.size()), 20, options), EZuraVezXlsAdapterException);
}
