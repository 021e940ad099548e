// Pocket Excel files written here by a small writer of the record table
// (one-byte ids, fixed bodies, strings and tokens after the body), read back
// through the workbook object.
#include "biff/PxlRecordLoader.h"
#include "core/CellValue.h"
#include "core/RichString.h"
#include "core/ZvFormat.h"
#include "model/CellList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"
#include "app/WorkbookDump.h"
#include "FormulaTextSupport.h"
#include "LoaderTestSupport.h"
#include "ReportCollector.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string_view>

using namespace zv;
using namespace zv::test;

namespace {

// Records of one file version: strings are bytes in version 1 and UTF-16 in
// version 2.
class TPxlWriter {
public:
    // The version decides how characters, the BOF's version word, the XF layout and the start of a
    // NAME are written; the other records have one layout for both.
    explicit TPxlWriter(int version) : version_(version) {}

    // There is no length field in the stream: a reader knows a body's size from the id and the
    // version, and the size of what follows from counts inside the body. A body of the wrong size
    // here would shift every record after it.
    TPxlWriter& Rec(unsigned id, const Bytes& body, const Bytes& after = Bytes())
    {
        out_.u8(id);
        out_.v.insert(out_.v.end(), body.v.begin(), body.v.end());
        out_.v.insert(out_.v.end(), after.v.begin(), after.v.end());
        return *this;
    }
    Bytes Text(const std::u16string& s) const
    {
        // Version 1 keeps the low byte of a character, so U+00C9 is written as 0xC9. The counts in
        // the record bodies are characters in both versions: two letters take two bytes in version
        // 1 and four in version 2, with a count of 2 either way.
        Bytes b;
        for (char16_t c : s) {
            if (version_ >= 2)
                b.u16(c);
            else
                b.u8(c);
        }
        return b;
    }
    // Type 5 opens the globals and 0x10 a worksheet. With its id the record takes five bytes, the
    // shortest header the format detection accepts.
    TPxlWriter& Bof(unsigned type) { return Rec(0x09, Bytes().u16(version_ >= 2 ? 0x010E : 0x0009).u16(type)); }
    // An empty body makes this a single byte in the stream.
    TPxlWriter& Eof() { return Rec(0x0A, Bytes()); }
    TPxlWriter& BoundSheet(const std::u16string& name)
    {
        // The length is one byte, so a name can have 255 characters at most.
        return Rec(0x85, Bytes().u8(0).u8(static_cast<unsigned>(name.size())), Text(name));
    }
    // Height, options, colour byte, then weight to reserved, name length.
    TPxlWriter& Font(const std::u16string& name, unsigned color)
    {
        // Fourteen fixed bytes come before the name length. The colour byte at offset 4 matters to
        // the tests: 0x80 reads as the automatic colour and 0 as the first palette colour.
        Bytes b = Bytes().u16(200).u16(0).u8(color).u8(0).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0);
        return Rec(0x31, b.u8(static_cast<unsigned>(name.size())), Text(name));
    }
    TPxlWriter& Format(const std::u16string& text)
    {
        // The record carries no id of its own. Its position among the FORMAT records gives it, so
        // the order of these calls decides which number an XF has to use.
        return Rec(0x1E, Bytes().u8(static_cast<unsigned>(text.size())), Text(text));
    }
    // Font, format, alignment, border lines, fill and (version 2) border
    // colours, at the places of the version.
    TPxlWriter& XF(unsigned font, unsigned format, unsigned lines, unsigned fill)
    {
        Bytes b;
        b.v.assign(22, 0);
        // Version 1 puts the format, alignment and lines two bytes later, while font and fill stay
        // where they are. The format is at 2 in version 2 and at 4 in version 1, the lines at 11
        // and 13, and the fill at 14 in both.
        const size_t d = version_ >= 2 ? 0 : 2;
        b.v[0] = static_cast<uint8_t>(font);
        b.v[2 + d] = static_cast<uint8_t>(format);
        b.v[10 + d] = 0x20;
        b.v[11 + d] = static_cast<uint8_t>(lines);
        b.v[14] = static_cast<uint8_t>(fill);
        return Rec(0xE0, b);
    }
    TPxlWriter& Number(unsigned row, unsigned col, unsigned xf, double value)
    {
        // Rows and columns count from 0 in the file, unlike the cell calls of TXlsFile, which
        // count from 1: row 2, column 2 here is read back as cell (3, 3).
        Bytes b = Bytes().u16(row).u8(col).u16(xf);
        F64(b, value);
        return Rec(0x03, b);
    }
    TPxlWriter& Label(unsigned row, unsigned col, unsigned xf, const std::u16string& text)
    {
        // The character count is the word at offset 5 of the body. Tests that damage a label's
        // length write to that place.
        return Rec(0x04, Bytes().u16(row).u8(col).u16(xf).u16(static_cast<unsigned>(text.size())), Text(text));
    }
    TPxlWriter& Row(unsigned row, unsigned height, bool hidden)
    {
        // The height is the word at offset 2. It is written as given, and its unit depends on the
        // version.
        return Rec(0x08, Bytes().u16(row).u16(height).u8(hidden ? 1 : 0).u8(0).u16(0));
    }
    TPxlWriter& Formula(unsigned row, unsigned col, double result, const Bytes& tokens)
    {
        // The body holds the cell, its XF and the stored result, with the token count at offset
        // 14; the tokens themselves follow the body. The result is what a reader shows for the
        // cell, so a test must pass one that fits the tokens.
        Bytes b = Bytes().u16(row).u8(col).u16(0);
        F64(b, result).u8(0).u16(static_cast<unsigned>(tokens.size()));
        return Rec(0x06, b, tokens);
    }
    TPxlWriter& Name(const std::u16string& name, const Bytes& tokens, unsigned sheet)
    {
        Bytes b;
        // Version 2 has two more bytes in front, which moves the name length from 0 to 2 and the
        // token count from 1 to 3.
        if (version_ >= 2)
            b.u8(0).u8(0);
        b.u8(static_cast<unsigned>(name.size())).u16(static_cast<unsigned>(tokens.size())).u16(sheet);
        Bytes after = Text(name);
        // Name and tokens share one tail, in this order. The tail's length is the name's bytes
        // plus the token count, so an error in either count loses the start of the next record.
        after.v.insert(after.v.end(), tokens.v.begin(), tokens.v.end());
        return Rec(0x18, b, after);
    }
    TPxlWriter& Raw(std::initializer_list<uint8_t> bytes)
    {
        // Adds bytes as they are, without an id or a body size, for streams that must not form a
        // valid record.
        out_.raw(bytes);
        return *this;
    }
    std::vector<uint8_t> Bytes_() const { return out_.v; }

private:
    int version_;
    Bytes out_;
};

// A workbook of one sheet with two formats, three XFs and cells of each kind.
std::vector<uint8_t> SampleFile(int version)
{
    // The parts depend on one another: the XFs name fonts 0 and 1 and formats 233 and 234 by
    // position, and the cells name the XFs the same way. A font, format or XF inserted earlier
    // would shift those numbers. The formula's tokens push 1, push 2 and add, which agrees with
    // the stored result 3.
    TPxlWriter w(version);
    w.Bof(5)
        .Font(u"Tahoma", 0x80)
        .Font(u"Courier", 0)
        .Format(u"0.000")
        .Format(u"#,##0.0")
        .XF(0, 0, 0, 0xFF)
        .XF(1, 233, 0x0F, 0xFF)
        .XF(0, 234, 0, 0x02)
        .BoundSheet(u"Feuille")
        .Name(u"Total", Bytes().raw({0x44, 0x00, 0xC0, 0x01}), 0xFFFF)
        .Eof()
        .Bof(0x10)
        .Row(0, 20, false)
        .Row(1, 300, true)
        .Number(0, 0, 1, 1.5)
        .Number(0, 1, 2, 1234.5)
        .Label(1, 0, 0, u"\u00C9t\u00E9")
        .Formula(2, 0, 3, Bytes().raw({0x1E, 0x01, 0x00, 0x1E, 0x02, 0x00, 0x03}))
        .Eof();
    return w.Bytes_();
}

void OpenBytes(TXlsFile& file, std::vector<uint8_t> bytes)
{
    TMemoryStream stream(std::move(bytes));
    // The format is left to detection, so a test that opens a file this way also checks that its
    // header is recognised.
    file.OpenStream(stream, FileFormatAutomatic);
}

int OpenError(std::vector<uint8_t> bytes, int32_t format = FileFormatAutomatic)
{
    // Gives the error code of a failed load, or -1 when the load succeeds. Just the one exception
    // class is caught; any other leaves the function and fails the test.
    TXlsFile file;
    TMemoryStream stream(std::move(bytes));
    try {
        file.OpenStream(stream, format);
    } catch (const EZuraVezXlsAdapterException& e) {
        return static_cast<int>(e.ErrorCode());
    }
    return -1;
}

} // namespace

TEST(PxlLoader, Detection)
{
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        bool Accepted;
    };
    // Five bytes are the least that can be judged: the id, the version word and the type word. The
    // accepted versions are 0x0009, 0x010E and 0x010F, each with type 5, the globals.
    const Case cases[] = {
        {"4 bytes", {0x09, 0x0E, 0x01, 0x05}, false},
        {"version 2 globals", {0x09, 0x0E, 0x01, 0x05, 0x00}, true},
        {"version 1 globals", {0x09, 0x09, 0x00, 0x05, 0x00}, true},
        {"version 0x010F", {0x09, 0x0F, 0x01, 0x05, 0x00}, true},
        {"first byte not 0x09", {0x08, 0x0E, 0x01, 0x05, 0x00}, false},
        {"a worksheet first", {0x09, 0x0E, 0x01, 0x10, 0x00}, false},
        {"another version", {0x09, 0x00, 0x02, 0x05, 0x00}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream{std::vector<uint8_t>(c.Bytes)};
        EXPECT_EQ(TPxlRecordLoader::CheckHeader(stream), c.Accepted);
        // Accepted or not, the stream must be back at its start, so that whoever reads next meets
        // the BOF again.
        EXPECT_EQ(stream.Position(), 0);
    }
}

TEST(PxlLoader, BothVersionsLoadWhatWasWritten)
{
    // The same content goes through both layouts, so the expectations differ just where the format
    // itself does: text outside ASCII and row heights.
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        TXlsFile file;
        OpenBytes(file, SampleFile(version));
        EXPECT_EQ(file.GetSheetCount(), 1);
        EXPECT_EQ(file.GetActiveSheetName(), u"Feuille");
        const TWorkbook& book = file.Workbook();
        const TWorkbookGlobals& g = *book.Globals;
        // FORMAT ids from 233 in file order.
        EXPECT_EQ(g.Formats.GetFormatString(233), u"0.000");
        EXPECT_EQ(g.Formats.GetFormatString(234), u"#,##0.0");
        EXPECT_EQ(file.GetCellText(1, 1).ToString(), u"1.500");
        EXPECT_EQ(file.GetCellText(1, 2).ToString(), u"1,234.5");
        // Version 1 strings are bytes: only ASCII survives.
        EXPECT_EQ(file.GetCellText(2, 1).ToString(), version == 2 ? u"\u00C9t\u00E9" : u"?t?");
        EXPECT_EQ(file.GetCellText(3, 1).ToString(), u"3");
        // Heights: pixels in version 1, twips in version 2.
        const TCellList& cells = *book.Sheets->GetSheet(0)->Cells;
        ASSERT_TRUE(cells.GetRowList(0) && cells.GetRowList(0)->GetRowRecord());
        // A pixel is 15 twips, so the version 1 heights 20 and 300 become 300 and 4500, while
        // version 2 keeps its numbers.
        EXPECT_EQ(cells.GetRowList(0)->GetRowRecord()->GetHeight(), version == 2 ? 20 : 300);
        EXPECT_EQ(cells.GetRowList(1)->GetRowRecord()->GetHeight(), version == 2 ? 300 : 4500);
        // The text comes from the converted tokens and not from the stored result 3, which the
        // cell text above has already shown.
        EXPECT_EQ(FormulaText(book, 0, 2, 0), "=1+2");
        // XF 1: font 1 (palette colour 0 is index 8), thin lines all round;
        // XF 2: a solid fill.
        TZvFormat xf1 = file.GetCellFormatRecord(1, 1);
        EXPECT_EQ(xf1.Font.Name, u"Courier");
        EXPECT_EQ(xf1.Font.Color.GetIndex(), TExcelColor::FromBiffIndex(8).GetIndex());
        EXPECT_TRUE(g.Fonts.GetFont(0).Color.IsAutomatic());
        EXPECT_EQ(xf1.Borders.Left.Style, 1);
        EXPECT_EQ(xf1.Borders.Bottom.Style, 1);
        EXPECT_EQ(file.GetCellFormatRecord(1, 2).Fill.Pattern, TZvFillPattern::PatternSolid);
        // The name, with 8-bit characters, and its reference converted.
        const TxBaseRecord* name = nullptr;
        // Other kinds of record may stand in the names list, hence the check of the id. If several
        // matched, the last one would be used.
        for (int32_t i = 0; i < g.Names.Count(); ++i)
            if (auto* r = dynamic_cast<TxBaseRecord*>(g.Names.GetItem(i)); r && r->GetId() == 0x0018)
                name = r;
        ASSERT_TRUE(name);
        Bytes expected;
        // The record must have the BIFF8 layout: 14 fixed bytes and the flag byte for 8-bit text.
        // Offset 3 is the name length, 5, and offset 4 the token length, also 5. The sheet 0xFFFF
        // of the file becomes 0, a name of the whole workbook, so the sheet words stay zero.
        expected.v.assign(15, 0);
        expected.v[3] = 5;
        expected.v[4] = 5;
        // The reference grows from four bytes to five. The file keeps the relative flags 0xC0 in
        // the high byte of the row word and the column in one byte; here the column is a word and
        // takes the flags: row 0x0000, column 0xC001.
        expected.chars8("Total").raw({0x44, 0x00, 0x00, 0x01, 0xC0});
        EXPECT_EQ(name->Data, expected.v);
    }
}

// In virtual mode a handler that leaves the first sheet at its first cell
// may go on with any later sheet: the loader walks the records, strings and
// tokens included, up to that sheet's BOF, or to its first record where
// its BOF was lost.
TEST(PxlLoader, VirtualReadJumpsToTheSheetTheHandlerNames)
{
    // The third sheet lost its BOF; or with it the second sheet's EOF, the
    // rows going back telling where the third starts.
    enum TLoss { NoLoss, BofLost, EofAndBofLost };
    for (const TLoss loss : {NoLoss, BofLost, EofAndBofLost})
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        SCOPED_TRACE(loss);
        const bool lostBof = loss != NoLoss;
        TPxlWriter w(version);
        w.Bof(5).Font(u"Tahoma", 0x80).XF(0, 0, 0, 0xFF).BoundSheet(u"S1").BoundSheet(u"S2").BoundSheet(u"S3").Eof();
        // The records after the first cell have text and tokens behind their bodies. The jump has
        // to measure those correctly, or it would look for the next BOF in the middle of a record.
        w.Bof(0x10).Label(0, 0, 0, u"one").Label(1, 0, 0, u"one more")
            .Formula(2, 0, 3, Bytes().raw({0x1E, 0x01, 0x00, 0x1E, 0x02, 0x00, 0x03})).Eof();
        // The row is 4 so that the third sheet, which starts at row 0, goes back. With both EOF
        // and BOF lost, that step from 4 to 0 is the sign of a new sheet.
        w.Bof(0x10).Label(4, 0, 0, u"two");
        if (loss != EofAndBofLost)
            w.Eof();
        if (!lostBof)
            w.Bof(0x10);
        w.Number(0, 0, 0, 3).Label(1, 1, 0, u"three").Eof();
        TReportCollector reports;
        TXlsFile file;
        // Virtual mode and the handler have to be set before the open, since the cells are
        // reported while the file is being read.
        file.VirtualMode = true;
        std::vector<std::string> seen;
        file.OnVirtualCellRead = [&seen](TExcelFile&, TVirtualCellReadEventArgs& e) {
            const TVirtualCellValue& c = e.Cell();
            seen.push_back(std::to_string(c.Sheet) + ":" + std::to_string(c.Row) + ":" + std::to_string(c.Col) + "=" +
                           Utf16ToUtf8(c.Value.ToPlainString()));
            // Stop leaves the current sheet, and the name says where to go on. The handler acts on
            // sheet 1 alone, so the third sheet is read to its end.
            if (c.Sheet == 1) {
                e.Stop = true;
                e.SetSheetName(u"S3");
            }
        };
        OpenBytes(file, w.Bytes_());
        // Neither "one more" nor "two" may appear. The sheet number counts the one jumped over, so
        // "S3" is reported as 3 and not as 2.
        EXPECT_EQ(seen, (std::vector<std::string>{"1:1:1=one", "3:1:1=3", "3:2:2=three"}));
        // The sheet that was jumped over still counts as a sheet of the workbook.
        EXPECT_EQ(file.GetSheetCount(), 3);
        // Losing the EOF along with the BOF is still one report, and an undamaged stream gives
        // none.
        EXPECT_EQ(reports.Reports.size(), lostBof ? 1u : 0u);
        EXPECT_EQ(reports.Mentions(u"\"S3\" starts at offset"), lostBof);
    }
}

// A second jump counts the sheets the first passed over.
TEST(PxlLoader, VirtualReadJumpsTwice)
{
    TPxlWriter w(2);
    w.Bof(5).Font(u"Tahoma", 0x80).XF(0, 0, 0, 0xFF);
    for (const char16_t* name : {u"S1", u"S2", u"S3", u"S4", u"S5", u"S6"})
        w.BoundSheet(name);
    w.Eof();
    for (int sheet = 1; sheet <= 6; ++sheet)
        w.Bof(0x10).Number(0, 0, 0, sheet).Number(1, 0, 0, sheet).Eof();
    TXlsFile file;
    file.VirtualMode = true;
    std::vector<std::string> seen;
    file.OnVirtualCellRead = [&seen](TExcelFile&, TVirtualCellReadEventArgs& e) {
        const TVirtualCellValue& c = e.Cell();
        seen.push_back(std::to_string(c.Sheet) + "=" + Utf16ToUtf8(c.Value.ToPlainString()));
        // The second jump starts from a sheet that was itself reached by a jump. A loader that
        // counted from the sheets it had read, rather than from those it had passed, would miss
        // the target.
        if (c.Sheet == 1 || c.Sheet == 3) {
            e.Stop = true;
            e.SetSheetName(c.Sheet == 1 ? u"S3" : u"S5");
        }
    };
    OpenBytes(file, w.Bytes_());
    // Sheets 1 and 3 stop after their first cell and 2 and 4 are not seen. After the last jump
    // reading goes on normally, so 5 and 6 give both of their cells.
    EXPECT_EQ(seen, (std::vector<std::string>{"1=1", "3=3", "5=5", "5=5", "6=6", "6=6"}));
}

TEST(PxlLoader, Version2NamesKeepWideCharacters)
{
    TPxlWriter w(2);
    // U+0394 does not fit in a byte, which forces the name into 16-bit characters, and the sheet
    // is 1 instead of 0xFFFF, which makes the name local to that sheet.
    w.Bof(5).BoundSheet(u"S").Name(u"\u0394x", Bytes(), 1).Eof().Bof(0x10).Eof();
    TXlsFile file;
    OpenBytes(file, w.Bytes_());
    const TWorkbookGlobals& g = *file.Workbook().Globals;
    const TxBaseRecord* name = nullptr;
    for (int32_t i = 0; i < g.Names.Count(); ++i)
        if (auto* r = dynamic_cast<TxBaseRecord*>(g.Names.GetItem(i)); r && r->GetId() == 0x0018)
            name = r;
    ASSERT_TRUE(name);
    std::vector<uint8_t> expected(15, 0);
    // The length counts characters, 2, although the text takes four bytes. The token length at
    // offset 4 stays 0, as the name has no tokens.
    expected[3] = 2;
    // The sheet number 1 goes into both sheet words, at offsets 6 and 8.
    expected[6] = 1;
    expected[8] = 1;
    // The flag for 16-bit characters. The text follows with the low byte first: 94 03, then 78 00.
    expected[14] = 1;
    for (uint8_t b : {0x94, 0x03, 0x78, 0x00})
        expected.push_back(b);
    EXPECT_EQ(name->Data, expected);
}

TEST(PxlLoader, DamagedFilesGiveCodedErrors)
{
    TPxlWriter unknown(2);
    // No record has this id, so its length is unknown. The stream ends there before any sheet, and
    // the load has nothing to fall back on.
    unknown.Bof(5).Raw({0x77, 0x00});
    EXPECT_EQ(OpenError(unknown.Bytes_()), 61);
    TPxlWriter encrypted(2);
    encrypted.Bof(5).Rec(0x2F, Bytes().u16(0).u16(0).u32(0).u32(0).u16(0));
    EXPECT_EQ(OpenError(encrypted.Bytes_()), 5);

    const std::vector<uint8_t> original = SampleFile(2);
    // A fixed seed makes the 400 rounds the same in each run, so a failure can be repeated.
    std::mt19937 random(114);
    for (int i = 0; i < 400; ++i) {
        std::vector<uint8_t> bytes = original;
        // A third of the rounds cut the file short and the others overwrite three bytes. Neither
        // touches the first five bytes: the new length is between 5 and the old size less 1, so
        // the globals' BOF stays whole and the damage reaches the records behind it.
        if (i % 3 == 0)
            bytes.resize(5 + random() % (bytes.size() - 5));
        else
            for (int k = 0; k < 3; ++k)
                bytes[5 + random() % (bytes.size() - 5)] = static_cast<uint8_t>(random());
        TXlsFile file;
        TMemoryStream stream(std::move(bytes));
        // Loading and failing are both accepted, as long as a failure is the library's own
        // exception. Any other exception leaves the test and fails it.
        try {
            file.OpenStream(stream, FileFormatPocketExcel);
        } catch (const EZuraVezException&) {
        }
    }
}

double SecondSheetA1(TXlsFile& file)
{
    file.SetActiveSheetIndex(2);
    const double value = file.GetCellValue(1, 1).AsNumber();
    // Goes back to the first sheet, since the checks that follow a call read their cells from the
    // active sheet.
    file.SetActiveSheetIndex(1);
    return value;
}

// A record whose content does not read costs only itself, reported: the
// stream's records have fixed bodies, so the next one is found all the same.
// A file cut inside a record keeps what came before it, a section that lost
// its EOF ends at the next BOF, and a sheet past the sheet list is reported.
// Each case holds A2 "kept" and C3 1234.5 on the first of two sheets.
TEST(PxlLoader, ADamagedRecordCostsOnlyItself)
{
    // Tokens: 1 + an unknown token.
    const Bytes badTokens = Bytes().raw({0x1E, 0x01, 0x00, 0xFF});
    using TStep = std::function<void(TPxlWriter&)>;
    const TStep none = [](TPxlWriter&) {};
    // Builds the part that the cases share, with two places to insert damage: among the globals,
    // before the name "Total", and in the first sheet, after its two cells. It leaves the first
    // sheet open, so a case can end it properly, cut it off or let it run into the next one.
    const auto book = [](TPxlWriter& w, const TStep& globals, const TStep& sheet, bool globalsEof = true) {
        w.Bof(5).Font(u"Tahoma", 0x80).XF(0, 0, 0, 0xFF).BoundSheet(u"S1").BoundSheet(u"S2");
        globals(w);
        w.Name(u"Total", Bytes().raw({0x44, 0x00, 0xC0, 0x01}), 0xFFFF);
        if (globalsEof)
            w.Eof();
        w.Bof(0x10).Label(1, 0, 0, u"kept").Number(2, 2, 0, 1234.5);
        sheet(w);
    };
    // Closes the first sheet and adds a complete second one with 2 in A1. A case that checks this
    // value shows that reading found its place again after the damage.
    const auto end = [](TPxlWriter& w) { w.Eof().Bof(0x10).Number(0, 0, 0, 2).Eof(); };
    const auto thirdSheet = [](TXlsFile& f) {
        // A failed ASSERT leaves this lambda and not the test, which is enough to keep the lines
        // below from asking for a sheet that is not there.
        ASSERT_EQ(f.GetSheetCount(), 3);
        EXPECT_EQ(f.GetSheetName(3), u"Sheet1");
        f.SetActiveSheetIndex(3);
        EXPECT_EQ(f.GetCellValue(1, 1).AsNumber(), 3);
        f.SetActiveSheetIndex(1);
    };
    struct TCase {
        const char* Damage;
        std::function<void(TPxlWriter&)> Build;
        const char16_t* Report;
        std::function<void(TXlsFile&)> Kept;
        // The case with frozen panes gives 2 as its fifth value, which lands here and not in
        // Reports, so that case runs for version 2 alone.
        int Version = 0;  // both when 0
        // Exactly one report is expected even where a case drops several records, so the loader
        // has to combine them.
        size_t Reports = 1;
    };
    const TCase cases[] = {
        {"a formula whose tokens do not read, with its text result",
         [&](TPxlWriter& w) {
             book(w, none, [&](TPxlWriter& s) {
                 // The string record holds the text result of the formula before it. When the
                 // formula is dropped its text has to go too, without a second report and without
                 // ending up in another cell.
                 s.Formula(3, 3, 0, badTokens).Rec(0x07, Bytes().u16(2), s.Text(u"ab"));
                 // A sound formula right behind the bad one. Row 4, column 3 is cell (5, 4) for
                 // the reader, which must show the stored result 9.
                 s.Formula(4, 3, 9, Bytes().raw({0x1E, 0x09, 0x00}));
             });
             end(w);
         },
         u"0x0006",
         [](TXlsFile& f) {
             EXPECT_TRUE(f.GetCellValue(4, 4).IsEmpty());
             EXPECT_EQ(f.GetCellText(5, 4).ToString(), u"9");
             EXPECT_EQ(SecondSheetA1(f), 2);
         }},
        {"a name whose tokens do not read",
         [&](TPxlWriter& w) {
             // The bad name comes before "Total". If it were removed, "Total" would move up one
             // place, and so a formula that names it by position would mean something else.
             book(w, [&](TPxlWriter& g) { g.Name(u"Bad", badTokens, 0xFFFF); }, none);
             end(w);
         },
         u"\"Bad\"",
         // It keeps its place: formulas name the names by position.
         [](TXlsFile& f) { EXPECT_EQ(f.Workbook().Globals->Names.Count(), 2); }},
        {"the file cut inside a label",
         [&](TPxlWriter& w) {
             // The label claims 40 characters and two follow, after which the stream ends. The
             // second sheet is missing altogether, yet its BOUNDSHEET still gives an empty sheet,
             // hence the count of 2.
             book(w, none, [](TPxlWriter& s) { s.Rec(0x04, Bytes().u16(5).u8(0).u16(0).u16(40), s.Text(u"ab")); });
         },
         u"ends inside",
         [](TXlsFile& f) {
             EXPECT_EQ(f.GetSheetCount(), 2);
             EXPECT_TRUE(f.GetCellValue(6, 1).IsEmpty());
         }},
        {"the globals without their EOF",
         [&](TPxlWriter& w) {
             // The globals run straight into the first sheet's BOF, which has to end them in place
             // of the EOF.
             book(w, none, none, false);
             end(w);
         },
         u"without its EOF", [](TXlsFile& f) { EXPECT_EQ(SecondSheetA1(f), 2); }},
        // A sheet past the list lost its BOUNDSHEET: it loads under a free
        // name. Other bytes there are no sheet.
        {"a sheet past the sheet list",
         [&](TPxlWriter& w) {
             book(w, none, none);
             end(w);
             w.Bof(0x10).Number(0, 0, 0, 3).Eof();
         },
         u"loaded as \"Sheet1\"", thirdSheet},
        {"a sheet past the sheet list without its BOF",
         [&](TPxlWriter& w) {
             book(w, none, none);
             end(w);
             w.Number(0, 0, 0, 3).Eof();
         },
         u"loaded as \"Sheet1\"", thirdSheet},
        {"a sheet's records past the sheet list without BOF and EOF",
         [&](TPxlWriter& w) {
             book(w, none, none);
             end(w);
             // A cell with no BOF before it and no EOF after it is too little to count as a sheet,
             // unlike the case before, where the EOF was there.
             w.Number(0, 0, 0, 3);
         },
         u"past the 2", [](TXlsFile& f) { EXPECT_EQ(f.GetSheetCount(), 2); }},
        {"an empty section past the sheet list",
         [&](TPxlWriter& w) {
             book(w, none, none);
             end(w);
             // A complete BOF and EOF with nothing between them does not make a third sheet
             // either; it is reported and left out.
             w.Bof(0x10).Eof();
         },
         u"past the 2", [](TXlsFile& f) { EXPECT_EQ(f.GetSheetCount(), 2); }},
        {"zeros after the last EOF",
         [&](TPxlWriter& w) {
             book(w, none, none);
             end(w);
             w.Raw({0, 0, 0, 0, 0, 0, 0, 0});
         },
         u"read as no record", [](TXlsFile& f) { EXPECT_EQ(f.GetSheetCount(), 2); }},
        // The first sheet's EOF and the second's BOF lost: the records tell
        // where the second starts.
        {"a sheet's EOF and the next BOF lost, the rows going back",
         [&](TPxlWriter& w) {
             book(w, none, none);
             // The first sheet has just written row 2, so a cell in row 0 goes back. Cells come in
             // row order within a sheet, and the loader takes this cell as the first of "S2".
             w.Number(0, 0, 0, 2).Eof();
         },
         u"the sheets were split there", [](TXlsFile& f) { EXPECT_EQ(SecondSheetA1(f), 2); }},
        {"a sheet's EOF and the next BOF lost, a second DEFCOLWIDTH",
         [&](TPxlWriter& w) {
             // The row numbers are kept rising here, from 2 to 7, so they give no sign of a new
             // sheet. A sheet has one DEFCOLWIDTH, and the second one is what marks the start.
             const Bytes width = Bytes().u16(0).u8(0).u8(10).u16(0);
             w.Bof(5).Font(u"Tahoma", 0x80).XF(0, 0, 0, 0xFF).BoundSheet(u"S1").BoundSheet(u"S2").Eof();
             w.Bof(0x10).Rec(0x55, width).Label(1, 0, 0, u"kept").Number(2, 2, 0, 1234.5);
             w.Rec(0x55, width).Number(7, 0, 0, 2).Eof();
         },
         u"the sheets were split there",
         [](TXlsFile& f) {
             f.SetActiveSheetIndex(2);
             EXPECT_EQ(f.GetCellValue(8, 1).AsNumber(), 2);
             f.SetActiveSheetIndex(1);
             // The cell in row 8 must have moved to the second sheet and not been copied there.
             EXPECT_TRUE(f.GetCellValue(8, 1).IsEmpty());
         }},
        // Nothing tells where the second sheet starts: its records stay in
        // the first, and the load says the second is empty.
        {"a sheet's EOF and the next BOF lost, no sign",
         [&](TPxlWriter& w) {
             book(w, none, none);
             // Row 7 after row 2 looks like a normal continuation, and no record is repeated, so
             // the cell is read as part of the first sheet.
             w.Number(7, 0, 0, 2).Eof();
         },
         u"the sheets from \"S2\" on are empty",
         [](TXlsFile& f) {
             EXPECT_EQ(f.GetCellValue(8, 1).AsNumber(), 2);
             EXPECT_EQ(f.GetSheetCount(), 2);
         }},
        // A Pocket Excel sheet has 16,384 rows: a cell or ROW record past
        // them is dropped, a formula with its text result, the next kept.
        {"cells and a ROW record past the last row",
         [&](TPxlWriter& w) {
             book(w, none, [&](TPxlWriter& s) {
                 // Rows in the file count from 0, so 16383 is the last valid one and 16384 the
                 // first past the end. The ROW, the number, the label and the formula with its
                 // text are all dropped under one report.
                 s.Row(16384, 20, false).Number(0xFFFF, 0, 0, 7).Label(16384, 1, 0, u"off");
                 s.Formula(40000, 3, 0, Bytes().raw({0x1E, 0x01, 0x00})).Rec(0x07, Bytes().u16(2), s.Text(u"ab"));
                 // The last row that is still allowed. It shows that the limit is not one too low
                 // and that reading went on after the dropped records; the reader calls it row
                 // 16384.
                 s.Number(16383, 0, 0, 8);
             });
             end(w);
         },
         u"past the 16384 rows of a Pocket Excel sheet",
         [](TXlsFile& f) {
             EXPECT_EQ(f.GetCellValue(16384, 1).AsNumber(), 8);
             EXPECT_EQ(f.GetSheetRowCount(1), 16384);
             EXPECT_EQ(SecondSheetA1(f), 2);
         }},
        // Only version 2 windows freeze panes.
        {"frozen panes split off the sheet",
         [&](TPxlWriter& w) {
             book(w, none, [](TPxlWriter& s) {
                 s.Rec(0x3E, Bytes().u16(0).u8(0).u8(0x08).u8(0));
                 // The first word puts the split at 0xFFFF, far beyond the columns of a sheet. The
                 // window record before it has the option 0x08 set, which makes the panes frozen
                 // ones.
                 s.Rec(0x41, Bytes().u16(0xFFFF).u16(2).u16(2).u16(0).u8(0));
             });
             end(w);
         },
         u"PANE",
         [](TXlsFile& f) {
             // Cell (1, 1) means that nothing is frozen: the pane is dropped as a whole, including
             // the split whose own position would have fitted.
             EXPECT_EQ(f.GetFrozenCell().Row(), 1);
             EXPECT_EQ(f.GetFrozenCell().Col(), 1);
         },
         2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Damage);
        for (int version : {1, 2}) {
            if (c.Version != 0 && c.Version != version)
                continue;
            SCOPED_TRACE(version);
            TPxlWriter w(version);
            c.Build(w);
            TReportCollector reports;
            TXlsFile file;
            // An exception counts as a failure here, because none of these cases may stop the
            // load. The loop then goes on, so one broken case does not hide the others.
            try {
                OpenBytes(file, w.Bytes_());
            } catch (const EZuraVezException& e) {
                ADD_FAILURE() << Utf16ToUtf8(e.Message());
                continue;
            }
            // The two cells written before the damage are checked in every case, whatever else the
            // case looks at.
            EXPECT_EQ(file.GetCellText(2, 1).ToString(), u"kept");
            EXPECT_EQ(file.GetCellValue(3, 3).AsNumber(), 1234.5);
            ASSERT_EQ(reports.Reports.size(), c.Reports) << reports.Said();
            EXPECT_TRUE(reports.Mentions(c.Report)) << reports.Said();
            c.Kept(file);
        }
    }
}

namespace {

// The offset of the nth record (from 1) of the id in a Pocket Excel stream.
size_t NthPxlRecord(const std::vector<uint8_t>& b, uint8_t id, int nth)
{
    // The version word is 0x0009 in version 1, so the byte after the BOF's id is enough to tell
    // the versions apart.
    const int version = b[1] == 0x09 ? 1 : 2;
    for (size_t at = 0; at < b.size();) {
        // The count goes down only on a match, as the right side is not evaluated for other ids.
        // With nth 3 the first two matches lower it to 1, and the third brings it to 0 and is
        // returned.
        if (b[at] == id && --nth == 0)
            return at;
        // A step is the id byte, the fixed body and the tail whose size the body gives. The walk
        // uses the loader's own length functions, so it depends on the records before the target
        // being intact.
        const auto length = static_cast<size_t>(PxlRecordLength(b[at], version));
        at += 1 + length + PxlTailLength(b[at], TByteSpan(b.data() + at + 1, length), version);
    }
    // The returned 0 is the offset of the first BOF, so the caller would go on to change that
    // record; the failure noted here marks the test as failed anyway.
    ADD_FAILURE() << "no such record";
    return 0;
}

// The stream without the record at the offset.
void DropPxlRecord(std::vector<uint8_t>& b, size_t at)
{
    const int version = b[1] == 0x09 ? 1 : 2;
    const auto length = static_cast<size_t>(PxlRecordLength(b[at], version));
    // The tail has to go with the body. Text or tokens left behind would be read as records and
    // make a different kind of damage from the one intended.
    const size_t end = at + 1 + length + PxlTailLength(b[at], TByteSpan(b.data() + at + 1, length), version);
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(end));
}

// Every cell of the sheet as its text, in order.
std::u16string PxlSheetCells(TXlsFile& file, int32_t sheet)
{
    // Leaves this sheet active when it returns, so a check that reads cells afterwards has to
    // choose its own sheet.
    file.SetActiveSheetIndex(sheet);
    std::u16string cells;
    for (int32_t row = 1; row <= file.GetSheetRowCount(sheet); ++row)
        for (int32_t i = 1; i <= file.ColCountInRow(sheet, row); ++i) {
            // The index runs over the cells stored in the row, so gaps are skipped and the real
            // column has to be looked up. The column becomes part of the text, and a cell that
            // moved is noticed even when its value is the same.
            const int32_t col = file.ColFromIndex(sheet, row, i);
            // The formatted text is used, so a sheet that kept its values but lost its number
            // formats does not compare equal.
            cells += u"R" + Utf8ToUtf16(std::to_string(row)) + u"C" + Utf8ToUtf16(std::to_string(col)) + u"=" +
                     file.GetCellText(row, col).ToString() + u";";
        }
    return cells;
}

} // namespace

// The corpus files damaged where a record's length or a section's bounds are
// lost: each costs only its own section (a sheet loses what follows the
// damage, the globals what follows it in them), the sheets still found in
// the stream load, and the load says what it repaired in one report. Each
// file holds two sheets, "Figures" and "Notes".
TEST(PxlLoader, ADamagedSectionCostsOnlyItself)
{
    using TBytesChange = std::function<void(std::vector<uint8_t>&)>;
    const auto setByte = [](uint8_t id, int nth, size_t at, uint8_t value) -> TBytesChange {
        // The offset counts from the start of the body; the 1 skips the id byte. The record is
        // looked up when the change is applied, so a change sees the stream as the changes before
        // it left it.
        return [=](std::vector<uint8_t>& b) { b[NthPxlRecord(b, id, nth) + 1 + at] = value; };
    };
    const auto drop = [](uint8_t id, int nth) -> TBytesChange {
        return [=](std::vector<uint8_t>& b) { DropPxlRecord(b, NthPxlRecord(b, id, nth)); };
    };
    // Whole: everything reads as in the undamaged file.
    enum TKept { Whole, BothSheetsCells, FirstSheetCells, SecondSheetCells };
    struct TCase {
        const char* Damage;
        TBytesChange Change;
        const char16_t* Report;
        TKept Kept;
        std::function<void(TXlsFile&)> Also;
        int XlsErrCode = 0;  // the load raises it
    };
    const auto names = [](const char16_t* first, const char16_t* second) {
        return [=](TXlsFile& f) {
            EXPECT_EQ(f.GetSheetName(1), first);
            EXPECT_EQ(f.GetSheetName(2), second);
        };
    };
    const auto nothing = [](TXlsFile&) {};
    const TCase cases[] = {
        {"the first sheet's BOF left out", drop(0x09, 2), u"without its BOF", Whole, nothing},
        {"the second sheet's BOF left out", drop(0x09, 3), u"without its BOF", Whole, nothing},
        {"the globals' EOF and the first sheet's BOF left out",
         [&](std::vector<uint8_t>& b) {
             // The counts refer to the stream at that moment. Two different ids are dropped, so
             // the first removal does not change the number of the second.
             drop(0x09, 2)(b);
             drop(0x0A, 1)(b);
         },
         u"globals end without their EOF", Whole, nothing},
        {"the first sheet's EOF and the second sheet's BOF left out",
         [&](std::vector<uint8_t>& b) {
             drop(0x09, 3)(b);
             drop(0x0A, 2)(b);
         },
         u"the sheets were split there", Whole, nothing},
        // Nothing in the file tells which BOUNDSHEET was lost: the names go
        // to the sheets in the list's order, and the last takes a free name.
        {"the first BOUNDSHEET left out", drop(0x85, 1), u"loaded as \"Sheet1\"", BothSheetsCells,
         names(u"Notes", u"Sheet1")},
        {"the second BOUNDSHEET left out", drop(0x85, 2), u"loaded as \"Sheet1\"", BothSheetsCells,
         names(u"Figures", u"Sheet1")},
        {"the second sheet's BOF of type 0xFFFF",
         [&](std::vector<uint8_t>& b) {
             // Bytes 2 and 3 of the body are the BOF's type. The version word before them stays,
             // so the record still reads as a BOF with a type that means nothing.
             setByte(0x09, 3, 2, 0xFF)(b);
             setByte(0x09, 3, 3, 0xFF)(b);
         },
         u"read as a worksheet", Whole, nothing},
        {"the file cut inside the second sheet's BOF",
         [](std::vector<uint8_t>& b) { b.resize(NthPxlRecord(b, 0x09, 3) + 3); }, u"ends inside the BOF",
         FirstSheetCells,
         [&](TXlsFile& f) {
             // The sheet list was read before the cut, so the second sheet keeps its name although
             // none of its cells is left.
             names(u"Figures", u"Notes")(f);
             EXPECT_EQ(f.GetSheetRowCount(2), 0);
         }},
        {"a byte of no record after the last EOF", [](std::vector<uint8_t>& b) { b.push_back(0xFF); },
         u"read as no record", Whole, nothing},
        // The globals lose the sheet names from the damage on: the sheets
        // take free names.
        {"the first BOUNDSHEET's name length 0x80", setByte(0x85, 1, 1, 0x80), u"BOUNDSHEET read, take free names",
         BothSheetsCells,
         [&](TXlsFile& f) {
             names(u"Sheet1", u"Sheet2")(f);
             EXPECT_EQ(f.GetNamedRangeCount(), 0);
         }},
        {"the second BOUNDSHEET's name length 0xFF", setByte(0x85, 2, 1, 0xFF), u"of the record 0x0085",
         BothSheetsCells, names(u"Figures", u"Sheet1")},
        {"the first NAME's token count 0x8000: the names are lost",
         [&](std::vector<uint8_t>& b) {
             // Version 2 has two bytes before the name length, so the token count is at 1 in
             // version 1 and at 3 in version 2.
             const size_t lead = b[1] == 0x09 ? 0 : 2;
             setByte(0x18, 1, lead + 1, 0x00)(b);
             // The count is now 0x8000. The lookup stops at the record before measuring it, so the
             // byte just changed does not disturb this second change to the same record.
             setByte(0x18, 1, lead + 2, 0x80)(b);
         },
         u"of the record 0x0018", BothSheetsCells,
         [&](TXlsFile& f) {
             names(u"Figures", u"Notes")(f);
             EXPECT_EQ(f.GetNamedRangeCount(), 0);
         }},
        // The globals lose their formats too: the first sheet keeps its
        // values, not their look.
        {"the COUNTRY record's id 0xFF", [](std::vector<uint8_t>& b) { b[NthPxlRecord(b, 0x8C, 1)] = 0xFF; },
         u"reads as no record; the globals end there", SecondSheetCells,
         [&](TXlsFile& f) {
             names(u"Sheet1", u"Sheet2")(f);
             f.SetActiveSheetIndex(1);
             // The values come from the cells themselves and survive the loss of the formats. That
             // is why they are compared as values here, while the comparison by text is limited to
             // the second sheet.
             EXPECT_EQ(f.GetCellValue(1, 1).AsNumber(), 1.5);
             EXPECT_EQ(f.GetCellValue(2, 1).ToString().Value(), u"Total");
         }},
        // A sheet keeps its cells before the damage.
        {"the first LABEL's id 0xFF", [](std::vector<uint8_t>& b) { b[NthPxlRecord(b, 0x04, 1)] = 0xFF; },
         u"reads as no record; the sheet ends there", SecondSheetCells,
         [](TXlsFile& f) {
             f.SetActiveSheetIndex(1);
             // C1 stands before the first LABEL in the stream and must survive; A2 is that label
             // and is lost with what follows.
             EXPECT_EQ(f.GetCellValue(1, 3).AsNumber(), 45000);
             EXPECT_TRUE(f.GetCellValue(2, 1).IsEmpty());
         }},
        {"a LABEL's length 0x80", setByte(0x04, 1, 5, 0x80), u"of the record 0x0204", SecondSheetCells,
         [](TXlsFile& f) {
             f.SetActiveSheetIndex(1);
             EXPECT_EQ(f.GetCellValue(1, 3).AsNumber(), 45000);
             EXPECT_TRUE(f.GetCellValue(2, 1).IsEmpty());
         }},
        {"a FORMULA's token count 0xFFFF",
         [&](std::vector<uint8_t>& b) {
             // Offsets 14 and 15 are the low and high byte of the token count, which becomes 65535
             // bytes, more than the rest of the file holds.
             setByte(0x06, 1, 14, 0xFF)(b);
             setByte(0x06, 1, 15, 0xFF)(b);
         },
         u"run past the end of the file", SecondSheetCells,
         [](TXlsFile& f) {
             f.SetActiveSheetIndex(1);
             // A2 comes before the formula and stays; B3 is the formula whose tokens ran away.
             EXPECT_FALSE(f.GetCellValue(2, 1).IsEmpty());
             EXPECT_TRUE(f.GetCellValue(3, 2).IsEmpty());
         }},
        // Two rows 0xFFFF high read the largest height: one report.
        {"two ROW heights 0xFFFF",
         [&](std::vector<uint8_t>& b) {
             for (int nth : {1, 2})
                 for (size_t at : {2, 3})
                     setByte(0x08, nth, at, 0xFF)(b);
         },
         u"past the largest", BothSheetsCells,
         [](TXlsFile& f) {
             const std::string dump = vf::DumpWorkbook(f, {});
             // The dump shows 8192 for both rows and in both versions, although 0xFFFF means
             // pixels in one and twips in the other: the limit is applied after the conversion.
             EXPECT_NE(dump.find("rowheight\tFigures\t1\t8192"), std::string::npos);
             EXPECT_NE(dump.find("rowheight\tFigures\t2\t8192"), std::string::npos);
         }},
        // Nothing of a sheet is left to find.
        {"the file cut inside the first FONT", [](std::vector<uint8_t>& b) { b.resize(NthPxlRecord(b, 0x31, 1) + 8); },
         u"", Whole, nothing, 4},
    };
    for (const char* name : {"pxl/book_v1.pxl", "pxl/book_v2.pxl"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> original = zvtest::ReadTestData(name);
        // The undamaged file is loaded once for each version and serves as the yardstick for all
        // cases, so no expected cell values have to be listed here.
        TXlsFile undamaged;
        OpenBytes(undamaged, original);
        const std::string undamagedDump = vf::DumpWorkbook(undamaged, {});
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.Damage);
            std::vector<uint8_t> bytes = original;
            c.Change(bytes);
            if (c.XlsErrCode != 0) {
                // The format is named outright, so the error comes from the reading of the records
                // and not from a failed detection.
                EXPECT_EQ(OpenError(bytes, FileFormatPocketExcel), c.XlsErrCode);
                continue;
            }
            TReportCollector reports;
            TXlsFile file;
            try {
                OpenBytes(file, bytes);
            } catch (const EZuraVezException& e) {
                ADD_FAILURE() << Utf16ToUtf8(e.Message());
                continue;
            }
            const std::string said = reports.Said();
            // One report is expected however many repairs a case needs. The count is asserted
            // first, with the text of the reports as the message, so a failure shows what was
            // said.
            ASSERT_EQ(reports.Reports.size(), 1u) << said;
            EXPECT_TRUE(reports.Mentions(c.Report)) << said;
            ASSERT_EQ(file.GetSheetCount(), 2);
            if (c.Kept == Whole) {
                EXPECT_EQ(vf::DumpWorkbook(file, {}), undamagedDump);
            }
            // Written as an exclusion, since the first sheet has to match in the other three
            // states. Whole is covered by the dump too, and the comparison of cells gives a
            // shorter message when it fails.
            if (c.Kept != SecondSheetCells) {
                EXPECT_EQ(PxlSheetCells(file, 1), PxlSheetCells(undamaged, 1));
            }
            if (c.Kept != FirstSheetCells) {
                EXPECT_EQ(PxlSheetCells(file, 2), PxlSheetCells(undamaged, 2));
            }
            // The comparisons above may have left the second sheet active, so the checks that read
            // cells of the first one select it themselves before they start.
            c.Also(file);
        }
    }
}
