// Loaders and readers whose cost must grow with their input: each case
// builds its file or text in memory at n and at 8n, times the reading and
// prints both times and their ratio (near 8 when the work is linear).
//
//   bench_load_costs [case [n]]
//
// Without arguments every case runs at its default n. Never fails. With
// BENCH_SHOW set, the cases that read a workbook whole write what they read
// to stderr, to check that the file built holds what the case means.
#include "containers/XmlReader.h"
#include "containers/crypto/EncryptionData.h"
#include "containers/crypto/XorEncryption.h"
#include "core/CellValue.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/PictureToPng.h"
#include "drawingmodel/theme/ThemeFonts.h"
#include "formats/NumberFormat.h"
#include "formulas/Biff8FormulaReader.h"
#include "formulas/FunctionCache.h"
#include "formulas/ParsedTokenList.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/RangeEditModes.h"
#include "workbook/XlsFile.h"

#include "app/CellGrid.h"
#include "app/CommandLine.h"
#include "app/GridExcelImport.h"
#include "app/WorkbookDump.h"

#include "../tests/drawing/EscherFixture.h"
#include "../tests/workbook/WorkbookFixtures.h"

#include "ContainerBench.h"
#include "CostBench.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace zv;
using namespace zv::test;
using namespace zvbench;

namespace {

// Copies the string one byte per character, so the result is as long as the text and holds 8-bit
// units, whatever the 16 in the name suggests. OuterXml feeds its XML to a memory stream this way.
std::vector<uint8_t> Bytes16(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Opens a workbook held in memory.
std::function<void()> OpenBytes(std::vector<uint8_t> file)
{
    // The file is moved into the returned function, which owns it for as long as the function
    // lives and can run more than once. Each run makes its own stream and workbook, so nothing
    // loaded by one run is there for the next. The cost of building the file falls before the
    // function is returned and so outside the work it stands for.
    return [file = std::move(file)] {
        TMemoryStream stream(file);
        TXlsFile workbook;
        workbook.OpenFromStream(stream);
    };
}

std::function<void()> OpenBiff8(const TBiff8Book& book)
{
    // The records are serialised and wrapped in a compound file here, while the case is set up.
    // The function returned holds finished bytes and does nothing but open them.
    return OpenBytes(CompoundFile({{u"Workbook", book.Build()}}));
}

// --- Kept package parts --------------------------------------------------------

// A package-level part of no known kind whose every level names the next
// part twice: each part once makes n parts, a copy per path 2^n.
std::vector<uint8_t> PackageOfTwinLinks(int64_t levels)
{
    // The opening tag is shared by every relationship part below; each user appends its
    // Relationship elements and the closing tag itself.
    const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const std::string officeDocument =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
    const std::string other = "http://example.invalid/kept";
    std::vector<std::pair<std::string, std::string>> entries = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"bin\" ContentType=\"application/octet-stream\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
        {"_rels/.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + officeDocument +
                            "\" Target=\"xl/workbook.xml\"/><Relationship Id=\"rId2\" Type=\"" + other +
                            "\" Target=\"kept/p0.bin\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         rels + "<Relationship Id=\"rId1\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>"},
    };
    // Level i writes p<i>.bin and, except for the last level, a relationship part naming
    // p<i+1>.bin as both r1 and r2. With levels = 3 there are p0, p1 and p2, and two relationship
    // parts; p2 is reached by 4 paths. At the default 7 and its eightfold 56, the last part has
    // 2^55 paths, so a reader that followed each path instead of each part would not come to an
    // end.
    for (int64_t i = 0; i < levels; ++i) {
        const std::string part = "p" + std::to_string(i) + ".bin";
        entries.push_back({"kept/" + part, "part " + std::to_string(i)});
        // The last part gets no relationships, since the part they would name is not in the
        // package.
        if (i + 1 < levels) {
            const std::string next = "p" + std::to_string(i + 1) + ".bin";
            entries.push_back({"kept/_rels/" + part + ".rels",
                               rels + "<Relationship Id=\"r1\" Type=\"" + other + "\" Target=\"" + next +
                                   "\"/><Relationship Id=\"r2\" Type=\"" + other + "\" Target=\"" + next +
                                   "\"/></Relationships>"});
        }
    }
    return ZipArchive(entries);
}

// --- BIFF8 sheets ----------------------------------------------------------------

Bytes Guid(int64_t i)
{
    // Only the first word depends on i, and i + 1 keeps it from being zero. The four words make
    // the 16 bytes of a GUID, and the same i gives the same bytes again, which is how a later
    // record names the view made for i.
    Bytes b;
    return b.u32(static_cast<uint32_t>(i) + 1).u32(0x5A5A0000u).u32(0x12345678u).u32(0x9ABCDEF0u);
}

// n custom views, then a HEADERFOOTER for each, naming it by its GUID.
TBiff8Book ViewsWithHeaderFooters(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    // Every view is a pair of records, 0x01AA with the GUID to open it and 0x01AB to close it,
    // with nothing between them here. All the views are written before the first HEADERFOOTER.
    for (int64_t i = 0; i < n; ++i) {
        AddToSheet(book, 0, {0x01AA, Guid(i).zeros(48).v});
        AddToSheet(book, 0, {0x01AB, Bytes().u16(1).v});
    }
    // A loop of its own puts each HEADERFOOTER far from its view, so the loader has to find the
    // view by GUID among all n. A search from the first view each time would take about n * n / 2
    // comparisons: some 3 million at 2,500 views and 200 million at 20,000.
    for (int64_t i = 0; i < n; ++i) {
        // The body opens with the record's own id once more and ten zero bytes, then the GUID.
        // Guid(i) must be called with the same i as in the loop above, or the record names no
        // view.
        Bytes hf = Bytes().u16(0x089C).zeros(10).append(Guid(i).v);
        hf.u8(1).u8(0).u16(1).u16(0).u16(0).u16(0).u8(0).chars("h");
        AddToSheet(book, 0, {0x089C, hf.v});
    }
    return book;
}

// n records the sheet keeps as read, then n background pictures.
TBiff8Book KeptRecordsAndBitmaps(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    // These records come before the pictures on purpose of the measure: if placing a picture meant
    // a walk over the records kept so far, the second loop would cost n * n steps instead of n.
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x7777, Bytes().u16(static_cast<unsigned>(i)).v});
    // The 16 is the length of what follows it: a bitmap header of 12 bytes (its own size field of
    // 4, then width 1, height 1, one plane and 24 bits in four 16-bit fields) and 4 bytes of
    // pixels. One 24-bit pixel takes 3 bytes and its row is padded to 4, hence the last zero. A
    // change of the size needs both lengths changed.
    Bytes bitmap;
    bitmap.u16(9).u16(1).u32(16).u32(12).u16(1).u16(1).u16(1).u16(24).u8(1).u8(2).u8(3).u8(0);
    // The same picture is given n times to one sheet, so each record replaces or repeats what the
    // one before it set; the bytes themselves carry no number.
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x00E9, bitmap.v});
    return book;
}

// n records the sheet keeps as read, nothing else.
TBiff8Book KeptRecords(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    // With nothing but kept records this is the plain cost of storing them, to set beside the case
    // that adds pictures to the same records. The default of 100,000 becomes 800,000 records at
    // the larger size.
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x7777, Bytes().u16(static_cast<unsigned>(i)).v});
    return book;
}

// n AUTOFILTER records, then n SORTDATA records of the sheet's filter.
TBiff8Book FiltersAndSortStates(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    // This record stands ahead of the filters and carries the count 1, although n filter records
    // follow it; the number of AUTOFILTER records is what the case varies.
    AddToSheet(book, 0, {0x009D, Bytes().u16(1).v});
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x009E, Bytes().u16(0).u16(0).zeros(20).v});
    // The sort states come after all the filters. If attaching one meant looking through the
    // filter records read so far, the n states would cost n * n steps.
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x0895, Bytes().u16(0x0895).zeros(10).u16(0x0010).zeros(10).v});
    return book;
}

Bytes& XlString(Bytes& b, const std::string& s)
{
    // Writes a 16-bit count of characters, a zero byte for 8-bit characters, then the characters.
    // The count equals the count of bytes because each character takes one. The buffer passed in
    // is extended and returned, so a call can be chained or its result ignored.
    return b.u16(static_cast<unsigned>(s.size())).u8(0).chars(s);
}

// n tables of one column (FEAT11), then a LIST12 giving each its style.
TBiff8Book TablesAndTheirStyles(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    for (int64_t i = 0; i < n; ++i) {
        // Table i takes rows 2i and 2i + 1, a header row and a data row, so no two tables overlap:
        // table 3 has rows 6 and 7. The rows are 16-bit fields; the largest run, 32,000 tables,
        // ends at row 63,999 and still fits.
        const auto top = static_cast<unsigned>(2 * i), bottom = top + 1;
        // Ids count from 1. The LIST12 written for the table further down repeats the same i + 1,
        // and that id is the link between the two records.
        const auto id = static_cast<uint32_t>(i + 1);
        Bytes b = Bytes().u16(0x0872).u16(0).u16(top).u16(bottom).u16(0).u16(0);
        b.u16(5).u8(0).u32(0).u16(1).u32(0).u16(0);
        b.u16(top).u16(bottom).u16(0).u16(0);
        b.u32(0).u32(id).u32(1).u32(0).u32(2).u32(64).u16(0).u16(0);
        b.u32(0x2).u32(0).u32(0).u32(0).u32(0).zeros(16);
        // The name is made from the id as well, so the tables of the sheet have distinct names:
        // Table1, Table2 and so on.
        XlString(b, "Table" + std::to_string(i + 1));
        b.u16(1).u32(1).u32(0).u32(0).u32(0).u32(0).u32(0xFFFFFFFF).u32(0).u32(0).u32(0xFFFFFFFF);
        // The single column gets the same text twice, as two strings in a row; both belong to the
        // column, and leaving one out would shift whatever the reader takes next.
        XlString(b, "Item");
        XlString(b, "Item");
        AddToSheet(book, 0, {0x0872, b.v});
    }
    // The styles are written after all the tables, not beside them, so each has to find its table
    // by id. Looking from the first table on each time would make this loop's records cost n * n /
    // 2 steps.
    for (int64_t i = 0; i < n; ++i) {
        Bytes b = Bytes().u16(0x0877).u16(0).u32(0).u32(0).u16(1).u32(static_cast<uint32_t>(i + 1)).u16(0x0004);
        XlString(b, "TableStyleMedium2");
        AddToSheet(book, 0, {0x0877, b.v});
    }
    return book;
}

// A chart substream of n records inside a worksheet.
TBiff8Book SubstreamInSheet(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    // The inner BOF opens a second substream inside the sheet's own. The reader has to match it
    // with the EOF written after the loop; taking that EOF for the sheet's end would cut the sheet
    // short.
    AddToSheet(book, 0, Bof(0x20));
    // The records are empty and of the id chartrec below calls Begin, with no End among them. A
    // reader that went one level deeper for each would be 80,000 levels down at the larger size of
    // the case.
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x1033, {}});
    AddToSheet(book, 0, Eof());
    return book;
}

// A drawing record followed by a chart substream of n records, as an
// embedded chart's object has it.
TBiff8Book SubstreamAfterDrawing(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    // An empty drawing record directly ahead of the BOF is the difference from SubstreamInSheet:
    // the substream is met while a drawing is being read, which takes the reader down another
    // path.
    AddToSheet(book, 0, {0x00EC, {}});
    AddToSheet(book, 0, Bof(0x20));
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x1033, {}});
    AddToSheet(book, 0, Eof());
    return book;
}

// --- BIFF5 extern sheets ---------------------------------------------------------

void Rec(Bytes& out, unsigned id, const Bytes& body)
{
    // Writes the 16-bit id, the 16-bit length and the body, so a record takes 4 bytes more than
    // its body. The length field limits a body to 65,535 bytes, and nothing here splits a longer
    // one. Used where a stream is laid out by hand as plain bytes, without a TBiff8Book.
    out.u16(id).u16(static_cast<unsigned>(body.v.size())).append(body.v);
}

// n sheets of another book, each named by its EXTERNSHEET and a formula
// with a 3-D reference through it.
std::vector<uint8_t> Biff5ExternReferences(int64_t n)
{
    // The body of a BOF record, 8 bytes; the argument tells a globals section (5) from a worksheet
    // (0x10).
    auto bof = [](unsigned type) { return Bytes().u16(0x0500).u16(type).u16(0x0DBB).u16(0x07CC); };
    Bytes globals;
    for (int i = 0; i < 5; ++i)
        Rec(globals, 0x0031, Bytes().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(5).chars("Arial"));
    for (int i = 0; i < 3; ++i)
        Rec(globals, 0x00E0, Bytes().u16(0).u16(0).u16(i == 0 ? 0xFFF5 : 0x0001).zeros(10));
    for (int64_t i = 0; i < n; ++i) {
        // The literals are split because a hex escape takes every hex digit after it: written in
        // one piece, \x01 followed by the C of CData would be read as the single escape \x01C. The
        // number at the end makes each sheet name, and so each EXTERNSHEET, different.
        const std::string path = "\x01\x01" "CData\x03" "[Book.xls]S" + std::to_string(i);
        // The length is one byte. The path is 19 characters and the digits of i, far under 255 at
        // any size the case runs.
        Rec(globals, 0x0017, Bytes().u8(static_cast<unsigned>(path.size())).chars(path));
    }
    Bytes cells;
    for (int64_t i = 0; i < n; ++i) {
        // The token names its EXTERNSHEET by a number counted from 1, so i + 1 is the record
        // written for i above. It is 18 bytes in all: the token id, the 16-bit number, eight
        // zeros, three 16-bit fields and a byte.
        Bytes tokens = Bytes().u8(0x3A).u16(static_cast<unsigned>(i + 1)).zeros(8).u16(0).u16(0).u16(0xC001).u8(1);
        // Formulas fill 10,000 rows of a column and then go on in the next one: i = 12,345 is row
        // 2,345 of column 1. That keeps the row inside the 16,384 rows of a BIFF5 sheet; at the
        // larger size, 16,000 formulas, two columns are used.
        Bytes f = Bytes().u16(static_cast<unsigned>(i % 10000)).u16(static_cast<unsigned>(i / 10000)).u16(1);
        f.f64(0).u16(0).u32(0).u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v);
        Rec(cells, 0x0006, f);
    }
    Bytes head;
    Rec(head, 0x0809, bof(5));
    head.append(globals.v);
    const std::string name = "Data";
    // The size of the BOUNDSHEET record still to be written: 4 bytes of record header, 4 of
    // position, 2 of flags, 1 of name length and the name, 15 for "Data".
    const size_t boundSheetSize = 4 + 4 + 2 + 1 + name.size();
    // The position of the sheet's BOF has to be known before the record that holds it is written.
    // It is what stands in head so far, plus the 15 bytes of the BOUNDSHEET and the 4 of the EOF
    // with its empty body. Any record added between here and the sheet's BOF must be added to this
    // sum too.
    const uint32_t sheetAt = static_cast<uint32_t>(head.v.size() + boundSheetSize + 4);
    Rec(head, 0x0085, Bytes().u32(sheetAt).u8(0).u8(0).u8(static_cast<unsigned>(name.size())).chars(name));
    Rec(head, 0x000A, Bytes());
    Rec(head, 0x0809, bof(0x10));
    // The cells were collected in a buffer of their own, because the sheet's position depends on
    // the globals alone and must be settled first.
    head.append(cells.v);
    Rec(head, 0x000A, Bytes());
    return CompoundFile({{u"Book", head.v}});
}

// --- Formulas ----------------------------------------------------------------

class TNames final : public IFormulaNameList {
public:
    // A list of one name for the formula reader. The tokens made below refer to name number 1, the
    // only one there is.
    explicit TNames(std::u16string text) : text_(std::move(text)) {}
    int32_t NameCount() const override { return 1; }
    // The index is ignored: whichever name is asked for, the answer is the one text.
    std::u16string NameText(int32_t) const override { return text_; }

private:
    std::u16string text_;
};

std::function<void()> ReadFormula(std::vector<uint8_t> bytes, std::u16string name)
{
    // The token bytes and the name are owned by the function. The function cache is made anew in
    // each run, so a run starts cold and does not gain from names looked up by the one before.
    return [bytes = std::move(bytes), name = std::move(name)] {
        TFunctionCache cache;
        TFormulaConvertBiff8ToInternal settings;
        // The settings hold a plain pointer to the cache, so the cache is declared first and
        // outlives the call below.
        settings.FunctionCache = &cache;
        TNames names(name);
        ConvertBiff8ToTokensEx(settings, &names, 0, 0, TByteSpan(bytes.data(), bytes.size()), 0, bytes.size());
    };
}

// k add-in calls, each the second argument of the one before.
std::vector<uint8_t> NestedAddInCalls(int64_t k)
{
    Bytes b;
    // Formula tokens are in postfix order. First come the k names, which wait on the stack as the
    // first argument of each call; then the number 1; then k calls of two arguments. For k = 2 the
    // order is name, name, 1, call, call: the inner call takes the second name and 1, the outer
    // one the first name and the inner result.
    for (int64_t i = 0; i < k; ++i)
        b.u8(0x23).u16(1).u16(0);
    b.u8(0x1E).u16(1);
    // Each call closes over the text of all the calls inside it. Copying that text at every level
    // would make the work grow with the square of k. The tokens take 9k + 3 bytes, 5 for a name
    // and 4 for a call, so 6,400 calls are 57,603 bytes and still fit a 16-bit length.
    for (int64_t i = 0; i < k; ++i)
        b.u8(0x22).u8(2).u16(0x00FF);
    return b.v;
}

// k "_xlfn." calls added together.
std::vector<uint8_t> FutureCalls(int64_t k)
{
    Bytes b;
    for (int64_t i = 0; i < k; ++i) {
        // One whole call: the name, the number 1, then the call of two arguments. The name text
        // passed with these tokens is what begins with "_xlfn.".
        b.u8(0x23).u16(1).u16(0).u8(0x1E).u16(1).u8(0x22).u8(2).u16(0x00FF);
        // The plus follows each call but the first, which gives call, call, +, call, + for k = 3.
        // The sum leans to the left, so the stack holds at most three entries however long the
        // formula is; it is the growing text of the left side that puts the reader to the test.
        if (i > 0)
            b.u8(0x03);
    }
    return b.v;
}

// --- Number formats and kept XML --------------------------------------------------

// 200 formats of n literal characters with a quoted "0" and "d" after them.
std::function<void()> RenderLongFormats(int64_t n)
{
    std::vector<std::u16string> formats;
    for (int i = 0; i < 200; ++i) {
        std::u16string f;
        // The first eight characters spell the low bits of i, a minus for 1 and a dollar for 0, so
        // i = 5 begins "-$-$$$$$". With n of 8 or more the 200 formats are all different, 200
        // being under 256, and a store of parsed formats keyed by text cannot answer one from
        // another.
        for (int64_t j = 0; j < n; ++j)
            f.push_back(j < 8 && (i >> j & 1) ? u'-' : u'$');
        // The quoted part ends the format after the n literals. Inside quotes the 0 and the d are
        // plain text, so a scan for digit or date codes has to keep track of the quotes through
        // the whole length to judge them.
        formats.push_back(f + u"\"0d\"");
    }
    return [formats = std::move(formats)] {
        // The text made is dropped; the formatting itself is the work. The number is the same for
        // each format, so the differences in cost come from the format texts.
        for (const std::u16string& f : formats)
            FormatCellValueToText(TCellValue::FromNumber(1.5), f, nullptr);
    };
}

std::function<void()> OuterXml(std::string xml)
{
    // The XML is turned into bytes once, when the case is built, and the bytes stay with the
    // function while its runs read them.
    return [bytes = Bytes16(xml)] {
        TMemoryStream stream(bytes);
        TXmlReader reader(stream);
        // Two steps down: the first tag is the root r, the second the element x inside it. The
        // texts passed here are all of that shape, so ReadOuterXml starts on x and takes it whole,
        // with its content and end tag. A text with anything else ahead of x would have another
        // element read.
        reader.NextTag();
        reader.NextTag();
        reader.ReadOuterXml();
    };
}

// One token of n colons in an element kept whole.
std::string ColonToken(int64_t n)
{
    std::string token = "a";
    // For n = 2 the token is a:a:a, one word of 2n + 1 characters with no space in it. Every colon
    // could end a prefix, and a search that began again at each of them would cost n * n.
    for (int64_t i = 0; i < n; ++i)
        token += ":a";
    // The prefix a is declared on r, outside the element that is read. Whether x needs that
    // declaration can only be told by looking through its text.
    return "<r xmlns:a=\"urn:a\"><x>" + token + "</x></r>";
}

// n declared prefixes, each used once in an element kept whole.
std::string ManyPrefixes(int64_t n)
{
    std::string declarations, content;
    for (int64_t i = 0; i < n; ++i) {
        // All the declarations stand on the root, while the uses are in the text of x and not in
        // element or attribute names. Each prefix is used once, in the order declared, so looking
        // each use up in a plain list of n declarations would cost n * n / 2 steps.
        declarations += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
        content += " p" + std::to_string(i) + ":a";
    }
    return "<r" + declarations + "><x>" + content + "</x></r>";
}

// --- Sheet drawings --------------------------------------------------------------

std::string Anchor(int64_t row, const std::string& body)
{
    // The shape hangs between two zero-based cells: from column 1 of the row given to column 3 of
    // the next row. Callers that pass consecutive rows get shapes that only meet at the row's edge
    // and do not lie over each other. The body is placed as it is and must be complete, balanced
    // XML using the prefixes DrawingWorkbook declares.
    const std::string r1 = std::to_string(row), r2 = std::to_string(row + 1);
    return "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + r1 +
           "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff>"
           "<xdr:row>" + r2 + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>" + body +
           "<xdr:clientData/></xdr:twoCellAnchor>";
}

std::string ShapeProperties(const std::string& geometry)
{
    // The geometry goes into the attribute without escaping, so it has to be a plain preset name.
    // The size written in the transform is the same for each shape, whatever the anchor spans.
    return "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1000000\" cy=\"500000\"/></a:xfrm>"
           "<a:prstGeom prst=\"" + geometry + "\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"FF0000\"/>"
           "</a:solidFill></xdr:spPr>";
}

std::string Box(int64_t id)
{
    // The id appears in the name too, so shapes can be told apart by either. Ids have to differ
    // within a drawing: the callers count from 2, by ones, or by threes where a connector takes
    // the third.
    return "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(id) + "\" name=\"Box " + std::to_string(id) +
           "\"/><xdr:cNvSpPr/></xdr:nvSpPr>" + ShapeProperties("rect") + "</xdr:sp>";
}

// A workbook whose one sheet has the drawing's anchors; the drawing and the
// sheet may name a one-pixel picture as "rId9", and the sheet's elements
// after its drawing are given.
std::vector<uint8_t> DrawingWorkbook(const std::string& anchors, const std::string& afterDrawing = "",
                                     int64_t moreSheets = 0)
{
    // The sheets after the first share one empty part.
    std::string sheets, sheetRels;
    // The extra sheets count from 2, as sheet 1 is written out below: i = 0 gives the sheet S2
    // with the relationship rId2. The entry in the workbook and its relationship are made in one
    // step, because the id has to be the same in both.
    for (int64_t i = 0; i < moreSheets; ++i) {
        const std::string id = std::to_string(i + 2);
        sheets += "<sheet name=\"S" + id + "\" sheetId=\"" + id + "\" r:id=\"rId" + id + "\"/>";
        // Every extra sheet points at the same part, so the package does not grow by a part per
        // sheet; what grows is the list of sheets and of relationships.
        sheetRels += "<Relationship Id=\"rId" + id +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                     "Target=\"worksheets/empty.xml\"/>";
    }
    TBytes png;
    // The picture is encoded from one opaque RGBA pixel when the file is built, so the package
    // holds a real PNG and not a stub the loader might turn away.
    RgbaToPng(TBytes{0x10, 0x20, 0x30, 0xFF}, 1, 1, png);
    // The same element goes into the relationships of the sheet and of the drawing. Its relative
    // target works for both, since xl/worksheets and xl/drawings lie side by side and "../media"
    // leads to xl/media from either. An id means something only within the part it belongs to, so
    // rId9 has to be declared twice.
    const std::string picture = "<Relationship Id=\"rId9\" "
                                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                                "Target=\"../media/image1.png\"/>";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // The part empty.xml and its content type are written even with no extra sheets, when no
    // relationship names it. In the sheet part, afterDrawing comes behind the drawing element and
    // must be complete elements. The drawing is present also when there are no anchors, so that
    // each use has the same parts and differs only in what it adds.
    return ZipArchive({
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"png\" ContentType=\"image/png\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/worksheets/empty.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/drawings/drawing1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/></Types>"},
        {"_rels/.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"" + rel + "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>" + sheets +
                            "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                                           "/worksheet\" Target=\"worksheets/sheet1.xml\"/>" + sheetRels +
                                           "</Relationships>"},
        {"xl/worksheets/empty.xml", "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                    "<sheetData/></worksheet>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                     "xmlns:r=\"" + rel + "\"><sheetData/><drawing r:id=\"rId1\"/>" + afterDrawing +
                                     "</worksheet>"},
        {"xl/worksheets/_rels/sheet1.xml.rels", rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                                                    "/drawing\" Target=\"../drawings/drawing1.xml\"/>" + picture +
                                                    "</Relationships>"},
        {"xl/drawings/_rels/drawing1.xml.rels", rels + picture + "</Relationships>"},
        {"xl/media/image1.png", std::string(png.begin(), png.end())},
        {"xl/drawings/drawing1.xml",
         "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" + rel + "\">" + anchors +
             "</xdr:wsDr>"},
    });
}

std::shared_ptr<TXlsFile> OpenShared(const std::vector<uint8_t>& file)
{
    // The stream ends with this function while the workbook lives on. Loading is done here, when
    // the case is set up, so that the cases using it measure the calls made afterwards. The
    // workbook is shared because the function that holds it must be copyable.
    TMemoryStream stream(file);
    auto workbook = std::make_shared<TXlsFile>();
    workbook->OpenFromStream(stream);
    return workbook;
}

// n pairs of boxes, each pair joined by a connector; the sheet is copied.
std::function<void()> CopyJoinedPairs(int64_t n)
{
    std::string anchors;
    for (int64_t i = 0; i < n; ++i) {
        // Three ids to a pair, counted from 2: pair 1 has the boxes 5 and 6 and the connector 7.
        // The rows go by threes as well, 3i to 3i + 2, so the shapes of different pairs lie apart.
        const int64_t a = 3 * i + 2, b = a + 1, c = a + 2;
        anchors += Anchor(3 * i, Box(a)) + Anchor(3 * i + 1, Box(b));
        // The connector names its two boxes by their ids. A copy of the sheet has to find the
        // copies of both, and a search over all shapes for each end would cost about 3n steps 2n
        // times over.
        anchors += Anchor(3 * i + 2, "<xdr:cxnSp macro=\"\"><xdr:nvCxnSpPr><xdr:cNvPr id=\"" + std::to_string(c) +
                                         "\" name=\"Link\"/><xdr:cNvCxnSpPr><a:stCxn id=\"" + std::to_string(a) +
                                         "\" idx=\"3\"/><a:endCxn id=\"" + std::to_string(b) +
                                         "\" idx=\"1\"/></xdr:cNvCxnSpPr></xdr:nvCxnSpPr>" +
                                         ShapeProperties("bentConnector3") + "</xdr:cxnSp>");
    }
    std::shared_ptr<TXlsFile> workbook = OpenShared(DrawingWorkbook(anchors));
    // The workbook is kept between runs and gains a sheet each time. The sheet copied is number 1,
    // and as the copy goes in at place 2 the source keeps its place for a further run.
    return [workbook] { workbook->InsertAndCopySheets(1, 2, 1); };
}

// n shapes, each asked for its shape properties.
std::function<void()> AskShapeProperties(int64_t n)
{
    std::string anchors;
    for (int64_t i = 0; i < n; ++i)
        anchors += Anchor(i, Box(i + 2));
    std::shared_ptr<TXlsFile> workbook = OpenShared(DrawingWorkbook(anchors));
    return [workbook] {
        // Objects count from 1. The count is asked at every step, so its cost is part of the
        // measure: an answer that walked the drawing would show here as growth with the square of
        // n.
        for (int32_t i = 1; i <= workbook->GetObjectCount(); ++i)
            workbook->GetObjectShapeProperties(i);
    };
}

// n pictures of one image, each asked for its object, and each object for
// its picture.
std::function<void()> PictureObjectIndexes(int64_t n)
{
    std::string anchors;
    // All the pictures use the one image behind rId9. The image therefore does not tell them
    // apart, and the way from a picture to its object has to go by the shape.
    for (int64_t i = 0; i < n; ++i)
        anchors += Anchor(i, "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(i + 2) + "\" name=\"Picture " +
                                 std::to_string(i + 2) + "\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill>"
                                 "<a:blip r:embed=\"rId9\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>" +
                                 ShapeProperties("rect") + "</xdr:pic>");
    std::shared_ptr<TXlsFile> workbook = OpenShared(DrawingWorkbook(anchors));
    return [workbook] {
        // Both directions are asked for every number, pictures to objects here and objects to
        // pictures after. Either one, answered by counting from the start of the drawing, would
        // cost n * n / 2 steps.
        for (int32_t i = 1; i <= workbook->GetImageCount(); ++i)
            workbook->ObjectIndexOfImage(i);
        for (int32_t i = 1; i <= workbook->GetObjectCount(); ++i)
            workbook->ImageIndexOfObject(i);
    };
}

// n shapes, each found again by its shape id.
std::function<void()> FindShapesById(int64_t n)
{
    std::string anchors;
    for (int64_t i = 0; i < n; ++i)
        anchors += Anchor(i, Box(i + 2));
    std::shared_ptr<TXlsFile> workbook = OpenShared(DrawingWorkbook(anchors));
    return [workbook] {
        // The id is read from the object and then looked up again, so every search succeeds and
        // the ones for later shapes have to go past the earlier ones unless the ids are indexed.
        for (int32_t i = 1; i <= workbook->GetObjectCount(); ++i)
            workbook->FindObjectByShapeId(workbook->GetObjectShapeId(i));
    };
}

// A sheet of n elements of a later version (kept as read among the sheet's
// records), then n background picture elements, each replacing the one
// before.
std::vector<uint8_t> BackgroundPicturesAfterKeptElements(int64_t n)
{
    std::string elements;
    // Ten element names take turns, later0 to later9, each element with a value of its own in v.
    // None has a meaning to the loader, so all are kept in the sheet in their order.
    for (int64_t i = 0; i < n; ++i)
        elements += "<later" + std::to_string(i % 10) + " v=\"" + std::to_string(i) + "\"/>";
    // The pictures follow the kept elements. If replacing the earlier picture meant a walk past
    // the elements kept, n pictures would cost n * n steps. All name the one image in rId9.
    for (int64_t i = 0; i < n; ++i)
        elements += "<picture r:id=\"rId9\"/>";
    // No anchors are passed: the drawing part is there but holds nothing, and all the weight is in
    // the sheet's own elements.
    return DrawingWorkbook("", elements);
}

// n shapes whose text links to a cell of another sheet, in a book of n
// more sheets.
std::vector<uint8_t> TextLinksAmongSheets(int64_t n)
{
    std::string anchors;
    for (int64_t i = 0; i < n; ++i)
        anchors += Anchor(i, "<xdr:sp macro=\"\" textlink=\"S" + std::to_string(2 + i % n) +
                                 "!$A$1\"><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(i + 2) + "\" name=\"Box " +
                                 std::to_string(i + 2) + "\"/><xdr:cNvSpPr/></xdr:nvSpPr>" + ShapeProperties("rect") +
                                 "</xdr:sp>");
    // The count of extra sheets must be n, the same as the divisor in the links; with fewer, some
    // links would name sheets that do not exist.
    return DrawingWorkbook(anchors, "", n);
}

// n pictures of cells of another sheet, in a book of n more sheets.
std::vector<uint8_t> CameraPicturesAmongSheets(int64_t n)
{
    std::string anchors;
    for (int64_t i = 0; i < n; ++i)
        anchors += Anchor(i, "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" + std::to_string(i + 2) + "\" name=\"Picture " +
                                 std::to_string(i + 2) + "\"/><xdr:cNvPicPr><a:extLst><a:ext "
                                 "uri=\"{84589F7E-364E-4C9E-8A38-B11213B215E9}\"><a14:cameraTool "
                                 "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" cellRange=\"S" +
                                 std::to_string(2 + i % n) + "!$A$1:$B$2\" spid=\"\"/></a:ext></a:extLst>"
                                 "</xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rId9\"/><a:stretch>"
                                 "<a:fillRect/></a:stretch></xdr:blipFill>" + ShapeProperties("rect") + "</xdr:pic>");
    // As in TextLinksAmongSheets, n extra sheets match the names used in the ranges.
    return DrawingWorkbook(anchors, "", n);
}

// n shapes whose text links to a cell; the rows that hold them are copied
// below once, their kept links with them.
std::function<void()> CopyRowsWithTextLinks(int64_t n)
{
    std::string anchors;
    for (int64_t i = 0; i < n; ++i)
        anchors += Anchor(i, "<xdr:sp macro=\"\" textlink=\"$A$" + std::to_string(i + 1) +
                                 "\"><xdr:nvSpPr><xdr:cNvPr id=\"" + std::to_string(i + 2) + "\" name=\"Box " +
                                 std::to_string(i + 2) + "\"/><xdr:cNvSpPr/></xdr:nvSpPr>" + ShapeProperties("rect") +
                                 "</xdr:sp>");
    std::shared_ptr<TXlsFile> workbook = OpenShared(DrawingWorkbook(anchors));
    // The last shape, anchored at zero-based row n - 1, ends in row n, which is row n + 1 counted
    // from 1. With one row to spare the range holds every shape whole: 502 rows for n = 500.
    const auto rows = static_cast<int32_t>(n + 2);
    return [workbook, rows] {
        // The copy goes in right below the source, at row rows + 1, and pushes later rows down.
        // Columns 1 to 5 take in the anchors, which span the second to the fourth column. The
        // workbook is kept between runs, so another run finds the rows of the earlier copy below
        // the source.
        workbook->InsertAndCopyRange(TXlsCellRange::Create(1, 1, rows, 5), rows + 1, 1, 1, TFlxInsertMode::ShiftRowDown);
    };
}

// --- Theme script fonts ----------------------------------------------------------

std::function<void()> RemoveScriptFonts(int64_t n)
{
    auto font = std::make_shared<TThemeFont>(TThemeTextFont(), TThemeTextFont(), TThemeTextFont());
    // The scripts are added while the case is set up, S0 to S<n-1>, all with the same face; only
    // taking them out again is left to the function returned.
    for (int64_t i = 0; i < n; ++i)
        font->SetScriptFont(u"S" + Utf8ToUtf16(std::to_string(i)), u"Face");
    return [font, n] {
        // Scripts are removed in the order they were added. In a list that closes up behind each
        // removal the first one is the dearest, as all the others move: n * n / 2 moves in total.
        // The font is shared with the function and changed by it, so a run leaves it without these
        // scripts.
        for (int64_t i = 0; i < n; ++i)
            font->SetScriptFont(u"S" + Utf8ToUtf16(std::to_string(i)), u"");
    };
}

// --- Open XML validations ------------------------------------------------------

// n dataValidations elements of one rule each, on rows of their own.
std::vector<uint8_t> ValidationElements(int64_t n, bool lastFirst = false)
{
    std::string elements;
    for (int64_t k = 0; k < n; ++k) {
        // k is the order of writing and i the row. With lastFirst and n = 4 the rows come as 4, 3,
        // 2, 1. A list kept sorted by row then gets each new entry at its front, which costs the
        // most if entries are inserted one at a time.
        const int64_t i = lastFirst ? n - 1 - k : k;
        // The second formula holds i + 2, different in each element, so no two rules are equal and
        // none can be merged with a neighbour's.
        elements += "<dataValidations count=\"1\"><dataValidation type=\"whole\" sqref=\"A" + std::to_string(i + 1) +
                    "\"><formula1>1</formula1><formula2>" + std::to_string(i + 2) + "</formula2></dataValidation>"
                    "</dataValidations>";
    }
    return DrawingWorkbook("", elements);
}

// An .xlsx sheet with n links into the workbook, one per cell.
std::vector<uint8_t> LinkElements(int64_t n, bool lastFirst = false)
{
    std::string links = "<hyperlinks>";
    for (int64_t k = 0; k < n; ++k) {
        // Written order and row are kept apart as in ValidationElements: the same links either
        // way, only the order in the file is turned round.
        const int64_t i = lastFirst ? n - 1 - k : k;
        // The links have a location and no relationship, so they lead into the workbook and
        // nothing has to be looked up among the sheet's relationships.
        links += "<hyperlink ref=\"A" + std::to_string(i + 1) + "\" location=\"Sheet1!B" + std::to_string(i + 1) +
                 "\" display=\"to B\"/>";
    }
    return DrawingWorkbook("", links + "</hyperlinks>");
}

// An .xlsx sheet with n conditionalFormatting elements of one rule each.
std::vector<uint8_t> ConditionalFormatElements(int64_t n, bool lastFirst = false)
{
    std::string elements;
    for (int64_t k = 0; k < n; ++k) {
        const int64_t i = lastFirst ? n - 1 - k : k;
        // The priority goes with the row and not with the order of writing, so in a file written
        // last first the priorities fall from n to 1. The comparison sign is written as an entity
        // because the formula is element text.
        elements += "<conditionalFormatting sqref=\"A" + std::to_string(i + 1) +
                    "\"><cfRule type=\"expression\" priority=\"" + std::to_string(i + 1) + "\"><formula>A" +
                    std::to_string(i + 1) + "&gt;" + std::to_string(i) + "</formula></cfRule></conditionalFormatting>";
    }
    return DrawingWorkbook("", elements);
}

// --- Sections no BOUNDSHEET names ------------------------------------------------

// One named sheet, then n worksheet sections the directory lacks: each is
// recovered under a free default name.
TBiff8Book UnnamedSections(int64_t n)
{
    TBiff8Book book = SimpleBook({"Named"});
    // Sections are added to the book without a BOUNDSHEET in its globals, which is what makes them
    // nameless. A search for a free name that tried Sheet1, Sheet2 and so on from the start for
    // each section would cost n * n steps.
    for (int64_t i = 0; i < n; ++i)
        book.Sheets.push_back({Bof(0x10), Eof()});
    return book;
}

// --- Binary charts ---------------------------------------------------------------

namespace chartrec {
// Begin and End bracket the records that belong to the one before them. The builders below have to
// balance them by hand; one missing End moves everything after it a level down.
const TRec Begin{0x1033, {}};
const TRec End{0x1034, {}};
TRec Chart() { return {0x1002, std::vector<uint8_t>(16, 0)}; }
TRec Series() { return {0x1003, Bytes().u16(1).u16(1).u16(4).u16(4).u16(1).u16(0).v}; }
// A link: 0 the name (a literal), 1 the values ($B$2:$B$5), 2 the categories, 3 bubble sizes.
TRec Link(unsigned id, bool area)
{
    // The second byte tells how the link gets its data: 2 for cells, followed by a formula, and 1
    // for a value given directly, with a formula of length 0.
    Bytes b = Bytes().u8(id).u8(area ? 2 : 1).u16(0).u16(0);
    // The formula is 9 bytes: the token id and four 16-bit fields, first and last row, then first
    // and last column, counted from 0. Rows 1 to 4 of column 1 are B2:B5. Values and categories
    // get the same range, as id does not enter here.
    if (area)
        b.u16(9).u8(0x25).u16(1).u16(4).u16(1).u16(1);
    else
        b.u16(0);
    return {0x1051, b.v};
}
// The length is a single byte, so the text may have at most 255 characters; the labels used here
// are a letter and a number.
TRec SeriesText(const std::string& s) { return {0x100D, Bytes().u16(0).u8(static_cast<unsigned>(s.size())).u8(0).chars(s).v}; }
// The point 0xFFFF stands for the series as a whole, as AddSeries passes it; other numbers format
// one point of it. The series number is written twice, as index and as order.
TRec DataFormat(unsigned point, unsigned series) { return {0x1006, Bytes().u16(point).u16(series).u16(series).u16(0).v}; }
TRec LineFormat() { return {0x1007, Bytes().u32(0xFF).u16(0).u16(0).u16(1).u16(8).v}; }
TRec SerToCrt() { return {0x1045, Bytes().u16(0).v}; }
// The parent is the place of another series counted from 1, unlike the series numbers in
// DataFormat, which count from 0.
TRec SerParent(unsigned parent) { return {0x104A, Bytes().u16(parent).v}; }
TRec SerAuxTrend() { return {0x104B, Bytes().u8(0).u8(1).f64(0).f64(0).u8(0).u8(0).f64(0).f64(0).v}; }
TRec Text() { return {0x1025, Bytes().u8(2).u8(2).u16(1).u32(0).u32(0).u32(0).u32(0).u32(0).u16(0).u16(0).u16(0).u16(0).v}; }
// Ties the text block it stands in to something in the chart. The builders use kind 4 with a
// series and a point for data labels, and 2 and 3 for axis titles, where series and point are 0.
TRec ObjectLink(unsigned kind, unsigned series, unsigned point)
{
    return {0x1027, Bytes().u16(kind).u16(series).u16(point).v};
}
TRec AxisParent(unsigned index) { return {0x1041, Bytes().u16(index).zeros(16).v}; }
TRec Axis(unsigned type) { return {0x101D, Bytes().u16(type).zeros(16).v}; }
TRec ChartFormat() { return {0x1014, std::vector<uint8_t>(20, 0)}; }
TRec Bar() { return {0x1017, Bytes().u16(0).u16(50).u16(0).v}; }
TRec Legend() { return {0x1015, std::vector<uint8_t>(20, 0)}; }

// Appends the records in the order listed, and that order is the structure: a Begin belongs to the
// record listed just before it.
void Add(std::vector<TRec>& out, std::initializer_list<TRec> records) { out.insert(out.end(), records); }

// A series of its four links, a series format and its chart group; a
// trend line names its parent (1-based).
void AddSeries(std::vector<TRec>& out, unsigned index, unsigned parent)
{
    // The first Begin opens the series and stays open past this list; the second Begin and End
    // hold the line format of the DataFormat. The links must stand inside the series block, and
    // the name's text directly behind the name's link.
    Add(out, {Series(), Begin, Link(0, false), SeriesText("S" + std::to_string(index)), Link(1, true), Link(2, true),
              Link(3, false), DataFormat(0xFFFF, index), Begin, LineFormat(), End});
    // A trend line gets its parent and its kind in place of the reference to a chart group, so a
    // series has the one or the other. As parents count from 1, 0 is free to mean no parent.
    if (parent > 0)
        Add(out, {SerParent(parent), SerAuxTrend()});
    else
        Add(out, {SerToCrt()});
    // Closes the Begin that follows the Series record.
    Add(out, {End});
}

// The chart's one axis group, its chart format and legend.
void AddAxisGroup(std::vector<TRec>& out)
{
    // Five Begins and five Ends: the axis group, an empty block for each of the two axes, the
    // chart format with its bar type, and the legend inside the chart format. The last two Ends
    // close the chart format and the axis group.
    Add(out, {AxisParent(0), Begin, Axis(0), Begin, End, Axis(1), Begin, End, ChartFormat(), Begin, Bar(), Legend(),
              Begin, End, End, End});
}
} // namespace chartrec

// The chart substream's records between BOF and EOF.
std::vector<TRec> ChartRecords(const std::function<void(std::vector<TRec>&)>& body)
{
    using namespace chartrec;
    // The Begin at the end of this line belongs to the Chart record and is closed after the body
    // has run. The body must leave its own blocks balanced, or that End closes the wrong one.
    std::vector<TRec> out{{0x1001, {0, 0}}, Chart(), Begin};
    body(out);
    out.push_back(End);
    return out;
}

// A worksheet and a chart sheet of the records.
std::vector<uint8_t> ChartSheetBook(const std::vector<TRec>& chart)
{
    TBiff8Book book;
    // The BOUNDSHEET records are in the order the sections are added below; 0x0200 marks the
    // second sheet as a chart sheet. Its section is opened with a BOF of type 0x20 to agree with
    // that.
    book.Globals = {Bof(5), Window1(0), BoundSheet("Sheet1"), BoundSheet("Chart1", 0x0200), Eof()};
    book.Sheets.push_back({Bof(0x10), Eof()});
    book.Sheets.push_back({Bof(0x20)});
    // The sheet was begun with its BOF alone, so the chart's records can be appended and the EOF
    // put behind them.
    book.Sheets[1].insert(book.Sheets[1].end(), chart.begin(), chart.end());
    book.Sheets[1].push_back(Eof());
    return CompoundFile({{u"Workbook", book.Build()}});
}

// A worksheet holding the chart as an embedded object.
std::vector<uint8_t> EmbeddedChartBook(const std::vector<TRec>& chart)
{
    Bytes anchor, sp, obj;
    // Nine 16-bit fields: a zero for flags, then column, offset, row and offset of the upper left
    // corner and the same for the lower right. The chart reaches from column 1, row 1 to column 8,
    // row 20, counted from 0.
    for (unsigned w : {0u, 1u, 0u, 1u, 0u, 8u, 0u, 20u, 0u})
        anchor.u16(w);
    sp.u32(1025).u32(0xA00);
    const auto shape = EscherBox(0xF004, {EscherRecord(0x12, 0xF00A, sp.v), EscherRecord(0, 0xF010, anchor.v),
                                          EscherRecord(0, 0xF011, {})});
    // The first field is the kind of the part and the second, 0x12, its length: object type,
    // object id and flags of 2 bytes each and 12 zeros make the 18 bytes. The four zero bytes at
    // the end close the list of parts.
    obj.u16(0x15).u16(0x12).u16(0x05).u16(1).u16(0x6011).zeros(12).u32(0);
    // The object record is followed at once by the chart's BOF. Nothing in the chart names the
    // object; that it comes next is what joins the two.
    std::vector<TRec> after{{0x005D, obj.v}, Bof(0x20)};
    after.insert(after.end(), chart.begin(), chart.end());
    after.push_back(Eof());
    return CompoundFile({{u"Workbook", DrawingBook(EscherBox(0xF002, {EscherBox(0xF003, {shape})}), after).Build()}});
}

// A worksheet holding n embedded charts of one series each: the drawing's
// shapes come one per MSODRAWING record, each followed by its OBJ and chart.
std::vector<uint8_t> EmbeddedChartsBook(int64_t n, const std::vector<TRec>& chart)
{
    std::vector<EscherBytes> shapes;
    for (int64_t i = 0; i < n; ++i) {
        Bytes anchor, sp;
        // Each chart takes two rows, and the rows start over after 30,000 charts, so the number
        // stays inside a 16-bit field. Chart 4 is anchored from row 8 to row 9.
        const auto row = static_cast<unsigned>(2 * i % 60000);
        for (unsigned w : {0u, 1u, 0u, row, 0u, 8u, 0u, row + 1, 0u})
            anchor.u16(w);
        sp.u32(static_cast<uint32_t>(1025 + i)).u32(0xA00);
        // The shape ids run from 1025 up, one for each chart, so no two shapes of the drawing
        // share one.
        shapes.push_back(EscherBox(0xF004, {EscherRecord(0x12, 0xF00A, sp.v), EscherRecord(0, 0xF010, anchor.v),
                                            EscherRecord(0, 0xF011, {})}));
    }
    // The containers around the shapes must state their full length, although most of that content
    // comes in later records. So all the shapes are made and added up before the first record is
    // written.
    size_t shapeBytes = 0;
    for (const EscherBytes& shape : shapes)
        shapeBytes += shape.size();
    // The containers' headers hold the whole length; the first record holds
    // them and the first shape.
    EscherBytes head = EscherRecord(0xF, 0xF002, {});
    EscherBytes group = EscherRecord(0xF, 0xF003, {});
    // Overwrites the length in a container's header, the four bytes from offset 4, lowest byte
    // first. A length of 0x1234 is stored as 34 12 00 00.
    const auto put32 = [](EscherBytes& b, size_t value) {
        for (int k = 0; k < 4; ++k)
            b[4 + k] = static_cast<uint8_t>(value >> (8 * k));
    };
    // The inner container holds the shapes alone. The outer one holds the inner one, so its length
    // is greater by the inner header, which is all group consists of at this point; both must be
    // patched before they are joined.
    put32(group, shapeBytes);
    put32(head, shapeBytes + group.size());
    // The first drawing record carries both headers and the first shape, and its containers claim
    // more bytes than it has; the reader has to go on in the drawing records that follow. With n =
    // 0 there is no first shape and an empty one stands in.
    TBiff8Book book = DrawingBook(JoinBytes({head, group, shapes.empty() ? EscherBytes{} : shapes[0]}), {});
    for (int64_t i = 0; i < n; ++i) {
        // The first shape is in the record made above, so further drawing records begin with the
        // second. Each has to stand right ahead of its own object and chart, as the order is the
        // tie between shape, object and chart.
        if (i > 0)
            AddToSheet(book, 0, {0x00EC, shapes[static_cast<size_t>(i)]});
        Bytes obj;
        // Object ids count from 1 and go up with the charts; apart from that, each object is the
        // same as the one in EmbeddedChartBook.
        obj.u16(0x15).u16(0x12).u16(0x05).u16(static_cast<unsigned>(i + 1)).u16(0x6011).zeros(12).u32(0);
        AddToSheet(book, 0, {0x005D, obj.v});
        AddToSheet(book, 0, Bof(0x20));
        for (const TRec& r : chart)
            AddToSheet(book, 0, r);
        AddToSheet(book, 0, Eof());
    }
    return CompoundFile({{u"Workbook", book.Build()}});
}

// n series, every other one a trend line of the series before it.
std::vector<TRec> ChartOfSeries(int64_t n)
{
    return ChartRecords([n](std::vector<TRec>& out) {
        // Series with an odd index are trend lines. For these the index, read as a number counted
        // from 1, is the series just before: index 3 gets parent 3, the third series, whose index
        // is 2. For n = 1 there is one plain series.
        for (int64_t i = 0; i < n; ++i)
            chartrec::AddSeries(out, static_cast<unsigned>(i), i % 2 ? static_cast<unsigned>(i) : 0);
        chartrec::AddAxisGroup(out);
    });
}

// One series and n data labels of its points (TEXT blocks linked to them).
std::vector<TRec> ChartOfLabels(int64_t n)
{
    using namespace chartrec;
    return ChartRecords([n](std::vector<TRec>& out) {
        AddSeries(out, 0, 0);
        AddAxisGroup(out);
        // Every label is a text block tied to point i of series 0 and carrying a literal text of
        // its own. The series' ranges cover four cells, so from point 4 on the labels are for
        // points past the data. If each label were matched against the ones before it, the cost
        // would be n * n / 2.
        for (int64_t i = 0; i < n; ++i)
            Add(out, {Text(), Begin, ObjectLink(4, 0, static_cast<unsigned>(i)), Link(0, false),
                      SeriesText("L" + std::to_string(i)), End});
    });
}

// One series with n point formats.
std::vector<TRec> ChartOfPointFormats(int64_t n)
{
    using namespace chartrec;
    return ChartRecords([n](std::vector<TRec>& out) {
        // The series is written out here in place of a call to AddSeries, because the point
        // formats must stand inside its block and AddSeries closes it.
        Add(out, {Series(), Begin, Link(0, false), Link(1, true), Link(2, true), Link(3, false)});
        // One format to a point, from 0 up, all for series 0. The End after the line format closes
        // only the format; the series stays open until the loop is done.
        for (int64_t i = 0; i < n; ++i)
            Add(out, {DataFormat(static_cast<unsigned>(i), 0), Begin, LineFormat(), End});
        Add(out, {SerToCrt(), End});
        AddAxisGroup(out);
    });
}

// n axis groups of two axes and a title each, and n axis titles on the chart.
std::vector<TRec> ChartOfAxes(int64_t n)
{
    using namespace chartrec;
    return ChartRecords([n](std::vector<TRec>& out) {
        AddSeries(out, 0, 0);
        // The group's number alternates between 0 and 1, so for n above 2 numbers come back and
        // the reader meets groups it has already seen. Each group brings two axes, a title of its
        // own and a chart format with a bar type.
        for (int64_t i = 0; i < n; ++i)
            Add(out, {AxisParent(static_cast<unsigned>(i % 2)), Begin, Axis(0), Begin, End, Axis(1), Begin, End,
                      Text(), Begin, ObjectLink(2, 0, 0), Link(0, false), SeriesText("Y"), End, ChartFormat(), Begin,
                      Bar(), End, End});
        // These titles stand on the chart itself, outside the groups, and are linked by kind 3
        // where those inside are linked by kind 2. They follow all the groups, so placing one by a
        // walk over the groups would cost n steps each.
        for (int64_t i = 0; i < n; ++i)
            Add(out, {Text(), Begin, ObjectLink(3, 0, 0), Link(0, false), SeriesText("X"), End});
    });
}

// --- Names ------------------------------------------------------------------------

// Opens the workbook and reads each name's text and formula and each
// external link (the dump's names; the whole dump makes every sheet the
// active one in turn, which costs the count of sheets each time).
std::function<void()> OpenAndReadNames(std::vector<uint8_t> file)
{
    return [file = std::move(file)] {
        TMemoryStream stream(file);
        TXlsFile workbook;
        workbook.OpenFromStream(stream);
        // The sizes are added up so that every answer is used; the sum is printed only when
        // BENCH_SHOW is set.
        size_t seen = 0;
        for (int32_t i = 1; i <= workbook.GetNamedRangeCount(); ++i) {
            // Reading a name includes making the text of its formula. Half of the names refer to
            // another name, so that text needs a lookup among the names as well.
            const TXlsFile::TNamedRangeText name = workbook.GetNamedRange(i);
            seen += name.Name.size() + name.Formula.size();
            if (std::getenv("BENCH_SHOW"))
                std::fprintf(stderr, "name %d %s %s\n", name.SheetIndex, Utf16ToUtf8(name.Name).c_str(),
                             Utf16ToUtf8(name.Formula).c_str());
        }
        for (int32_t i = 1; i <= workbook.GetLinkCount(); ++i)
            seen += workbook.GetExternalLink(i).SheetNames.size();
        // Four sheets at most are dumped, a fixed number, so this part does not turn the whole
        // into n * n on a book of n sheets.
        for (int32_t i = 1; i <= workbook.GetSheetCount() && i <= 4; ++i)
            seen += vf::DumpWorkbook(workbook, {workbook.GetSheetName(i)}).size();
        if (std::getenv("BENCH_SHOW"))
            std::fprintf(stderr, "names %d, links %d, read %zu\n", workbook.GetNamedRangeCount(), workbook.GetLinkCount(),
                         seen);
    };
}

// A BIFF8 NAME of 8-bit characters; sheet is 1-based, 0 for the workbook.
TRec Name8(const std::string& name, unsigned sheet, const Bytes& formula)
{
    // The lengths come first, a byte for the name and 16 bits for the formula, and the name and
    // formula themselves stand at the end in that order. The name so has at most 255 characters.
    Bytes b = Bytes().u16(0).u8(0).u8(static_cast<unsigned>(name.size())).u16(static_cast<unsigned>(formula.v.size()));
    b.u16(0).u16(sheet).u32(0).u8(0).chars(name).append(formula.v);
    return {0x0018, b.v};
}

// Name i refers to cell A(i+1) of the first sheet, or to the name before it.
Bytes NameFormula8(int64_t i)
{
    // Odd names give i as the number of a name counted from 1, which is the name with index i - 1:
    // name 3 refers to the third name, index 2. The rule holds only if the names are stored in
    // index order from the first place on.
    if (i % 2)
        return Bytes().u8(0x23).u32(static_cast<uint32_t>(i));  // tName, 1-based: the name before
    return Bytes().u8(0x3A).u16(0).u16(static_cast<unsigned>(i)).u16(0xC000);  // tRef3d
}

// n global names, and n sheets each with a local name of one text.
std::vector<uint8_t> Biff8Names(int64_t n)
{
    TBiff8Book book;
    book.Globals = {Bof(5), Window1(0)};
    // One BOUNDSHEET to each section pushed at the end of the function, in the same order; the
    // count n is given again in the record for the book itself below.
    for (int64_t i = 0; i < n; ++i)
        book.Globals.push_back(BoundSheet("S" + std::to_string(i)));
    book.Globals.push_back({0x01AE, Bytes().u16(static_cast<unsigned>(n)).u16(0x0401).v});
    // One entry: book 0, from sheet 0 to sheet 0. The names' formulas refer to it by its index 0,
    // so all of them point into the first sheet.
    book.Globals.push_back({0x0017, Bytes().u16(1).u16(0).u16(0).u16(0).v});
    // The global names must come ahead of the local ones. NameFormula8 refers to names by their
    // place, and local names among them would shift every place.
    for (int64_t i = 0; i < n; ++i)
        book.Globals.push_back(Name8("G" + std::to_string(i), 0, NameFormula8(i)));
    // All n names have the same text and differ only in the sheet, counted from 1, that they
    // belong to. A loader that checks for a duplicate has to take the sheet into account, and one
    // that compared each with all the others would take n * n steps.
    for (int64_t i = 0; i < n; ++i)
        book.Globals.push_back(Name8("Local", static_cast<unsigned>(i + 1), NameFormula8(0)));
    book.Globals.push_back(Eof());
    for (int64_t i = 0; i < n; ++i)
        book.Sheets.push_back({Bof(0x10), Eof()});
    return CompoundFile({{u"Workbook", book.Build()}});
}

// An external book of n names, each used by a cell formula.
std::vector<uint8_t> Biff8ExternNames(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    std::vector<TRec> globals;
    globals.push_back({0x01AE, Bytes().u16(1).u16(6).u8(0).chars("\x01x.xls").u16(1).u8(0).chars("A").v});
    globals.push_back({0x01AE, Bytes().u16(1).u16(0x0401).v});
    for (int64_t i = 0; i < n; ++i) {
        const std::string name = "E" + std::to_string(i);
        globals.push_back({0x0023, Bytes().u16(0).u32(0).u8(static_cast<unsigned>(name.size())).u8(0).chars(name)
                                       .u16(2).u8(0x1C).u8(0x17).v});
    }
    globals.push_back({0x0017, Bytes().u16(2).u16(0).u16(0).u16(0).u16(1).u16(0).u16(0).v});
    // The last record of the globals is the EOF; the new records go in front of it, since anything
    // behind it would no longer be part of the globals.
    book.Globals.insert(book.Globals.end() - 1, globals.begin(), globals.end());
    for (int64_t i = 0; i < n; ++i) {
        // The first 16-bit field is the index of the EXTERNSHEET entry, 0 for the other book. The
        // second is the external name, counted from 1, so formula i uses name i.
        Bytes tokens = Bytes().u8(0x39).u16(0).u16(static_cast<unsigned>(i + 1)).u16(0);
        // After 60,000 rows the formulas go on in the next column: i = 60,001 is row 1 of column
        // 1. BIFF8 has 65,536 rows, so the row always fits.
        Bytes f = Bytes().u16(static_cast<unsigned>(i % 60000)).u16(static_cast<unsigned>(i / 60000)).u16(15).f64(0);
        f.u16(0).u32(0).u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v);
        AddToSheet(book, 0, {0x0006, f.v});
    }
    return CompoundFile({{u"Workbook", book.Build()}});
}

// A BIFF5 workbook stream: globals, then the sheets (each BOF..EOF after
// its BOUNDSHEET position is filled).
std::vector<uint8_t> Biff5Book(const Bytes& globals, const std::vector<std::string>& sheetNames,
                               const std::vector<Bytes>& sheetBodies)
{
    auto bof = [](unsigned type) { return Bytes().u16(0x0500).u16(type).u16(0x0DBB).u16(0x07CC); };
    Bytes head;
    Rec(head, 0x0809, bof(5));
    head.append(globals.v);
    // Each BOUNDSHEET takes 11 bytes and its name: 4 of header, 4 of position, 2 of flags and 1 of
    // length. All of them must be counted before the first is written, as each states a position
    // that lies behind the whole list.
    size_t boundSize = 0;
    for (const std::string& name : sheetNames)
        boundSize += 4 + 4 + 2 + 1 + name.size();
    // The first section starts after the list and the 4 bytes of the EOF that ends the globals.
    // For two sheets S0 and S1 the list is 26 bytes, so the first section starts 30 bytes after
    // what head holds here.
    size_t at = head.v.size() + boundSize + 4;
    // The sections are made in full before the list, for their sizes are what moves the position
    // on from sheet to sheet.
    std::vector<Bytes> sections;
    for (size_t i = 0; i < sheetNames.size(); ++i) {
        Bytes s;
        Rec(s, 0x0809, bof(0x10));
        // Bodies may be fewer than names: a sheet without one is just its BOF and EOF, 16 bytes
        // together.
        s.append(i < sheetBodies.size() ? sheetBodies[i].v : std::vector<uint8_t>{});
        Rec(s, 0x000A, Bytes());
        sections.push_back(s);
    }
    for (size_t i = 0; i < sheetNames.size(); ++i) {
        Rec(head, 0x0085, Bytes().u32(static_cast<uint32_t>(at)).u8(0).u8(0).u8(static_cast<unsigned>(sheetNames[i].size()))
                              .chars(sheetNames[i]));
        // Moves on by the whole section. The sections are appended below in this same order,
        // without gaps, which is what makes the positions true.
        at += sections[i].v.size();
    }
    Rec(head, 0x000A, Bytes());
    for (const Bytes& s : sections)
        head.append(s.v);
    return CompoundFile({{u"Book", head.v}});
}

void Biff5Styles(Bytes& globals)
{
    // Five equal fonts, then sixteen formats, of which the first fifteen are style formats and the
    // last, index 15, is the cell format. The cells of the BIFF5 builders use 15 for that reason.
    for (int i = 0; i < 5; ++i)
        Rec(globals, 0x0031, Bytes().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(5).chars("Arial"));
    for (int i = 0; i < 16; ++i)
        Rec(globals, 0x00E0, Bytes().u16(0).u16(0).u16(i < 15 ? 0xFFF5 : 0x0001).zeros(10));
}

// n global names (each odd one naming the one before), n sheets each with a
// local name of one text, and n external names.
std::vector<uint8_t> Biff5Names(int64_t n)
{
    Bytes globals;
    Biff5Styles(globals);
    std::vector<std::string> sheets;
    for (int64_t i = 0; i < n; ++i)
        sheets.push_back("S" + std::to_string(i));
    // The length byte, 9, counts the control character, the bracketed file name and the sheet
    // letter. The external names written next belong to this record because they follow it.
    Rec(globals, 0x0017, Bytes().u8(9).chars("\x01[x.xls]A"));
    for (int64_t i = 0; i < n; ++i) {
        const std::string name = "E" + std::to_string(i);
        Rec(globals, 0x0023, Bytes().u16(0).u32(0).u8(static_cast<unsigned>(name.size())).chars(name).u16(2).u8(0x1C).u8(0x17));
    }
    Rec(globals, 0x0017, Bytes().u8(1).u8(3));
    // A cell formula per external name (tNameX).
    Bytes cells;
    // The formulas go into a buffer for the first sheet and are handed to Biff5Book at the end.
    // 16,000 rows are filled before the next column, under the 16,384 rows BIFF5 allows.
    for (int64_t i = 0; i < n; ++i) {
        // The name is given by the EXTERNSHEET's number and its own, both counted from 1: i + 1 is
        // the i-th name written in the loop above. The zeros fill the token to its 25 bytes.
        Bytes tokens = Bytes().u8(0x39).u16(1).zeros(8).u16(static_cast<unsigned>(i + 1)).zeros(12);
        Bytes f = Bytes().u16(static_cast<unsigned>(i % 16000)).u16(static_cast<unsigned>(i / 16000)).u16(15).f64(0);
        f.u16(0).u32(0).u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v);
        Rec(cells, 0x0006, f);
    }
    auto name5 = [](const std::string& name, unsigned sheet, const Bytes& formula) {
        return Bytes().u16(0).u8(0).u8(static_cast<unsigned>(name.size())).u16(static_cast<unsigned>(formula.v.size()))
            .u16(sheet ? 0 : 0).u16(sheet).u32(0).chars(name).append(formula.v);
    };
    // Odd names refer to the name before them by its place from 1, even ones to a cell in row i.
    // As in the BIFF8 builder, the global names have to be stored first for the places to be
    // right.
    for (int64_t i = 0; i < n; ++i) {
        Bytes f = i % 2 ? Bytes().u8(0x23).u16(static_cast<unsigned>(i)).zeros(12)
                        : Bytes().u8(0x44).u16(static_cast<unsigned>(i)).u8(0);
        Rec(globals, 0x0018, name5("G" + std::to_string(i), 0, f));
    }
    // One text for all, a different sheet for each. The sheet number counts from 1, as 0 marks a
    // name of the workbook.
    for (int64_t i = 0; i < n; ++i)
        Rec(globals, 0x0018, name5("Local", static_cast<unsigned>(i + 1), Bytes().u8(0x44).u16(0).u8(0)));
    // Only the first of the n sheets gets cells; the others are written empty.
    return Biff5Book(globals, sheets, {cells});
}

// A BIFF2-4 worksheet stream.
std::vector<uint8_t> OldSheet(int version, const Bytes& records)
{
    // The id of the BOF changes with the version: 0x0009 for 2, 0x0209 for 3, and 0x0409 for
    // anything else, so a version other than 2 and 3 makes a BIFF4 sheet.
    const unsigned bofId = version == 2 ? 0x0009 : version == 3 ? 0x0209 : 0x0409;
    Bytes s;
    Rec(s, bofId, Bytes().u16(0).u16(0x10).u16(0));
    s.append(records.v);
    Rec(s, 0x000A, Bytes());
    // The stream is returned as it is, not in a compound file: workbooks of these versions are one
    // sheet in a plain file.
    return s.v;
}

// n names in BIFF3 (each odd one naming the one before) and n external names.
std::vector<uint8_t> Biff3Names(int64_t n)
{
    Bytes r;
    Rec(r, 0x0017, Bytes().u8(6).chars("\x01x.xlsA"));
    for (int64_t i = 0; i < n; ++i) {
        const std::string name = "E" + std::to_string(i);
        Rec(r, 0x0223, Bytes().u16(0).u8(static_cast<unsigned>(name.size())).chars(name));
    }
    // The defined names refer to each other by place from 1, as in the later formats: name 3 holds
    // the number 3, which is name index 2. External names have records of their own and do not
    // count among these places.
    for (int64_t i = 0; i < n; ++i) {
        const std::string name = "G" + std::to_string(i);
        Bytes f = i % 2 ? Bytes().u8(0x23).u16(static_cast<unsigned>(i)).zeros(5) : Bytes().u8(0x44).u16(static_cast<unsigned>(i)).u8(0);
        Rec(r, 0x0218, Bytes().u8(0).u8(0).u8(0).u8(static_cast<unsigned>(name.size())).u16(static_cast<unsigned>(f.v.size()))
                         .chars(name).append(f.v));
    }
    return OldSheet(3, r);
}

// --- Styles ------------------------------------------------------------------------

// Opens the workbook and reads every named style and the format of each of
// its first sheet's cells (n of them), as a converter does.
std::function<void()> OpenAndReadFormats(std::vector<uint8_t> file, int64_t cells)
{
    // The count of cells is taken along because the function has no other way to know how far the
    // builder filled the sheet.
    return [file = std::move(file), cells] {
        TMemoryStream stream(file);
        TXlsFile workbook;
        workbook.OpenFromStream(stream);
        size_t seen = 0;
        // Named styles count from 1. For each both its name and its number format are asked, so a
        // lookup that starts from the first style each time shows as n * n.
        for (int32_t i = 1; i <= workbook.GetStyleCount(); ++i)
            seen += workbook.GetStyleName(i).size() + workbook.GetStyleFormatByIndex(i).Format.size();
        // The way from i to a cell must be the one the builders use: 16,000 rows, then the next
        // column. Cell 16,000 is row 1, column 2 here, counted from 1. The .xlsx builder keeps to
        // column A, which agrees up to 16,000 cells.
        for (int64_t i = 0; i < cells; ++i)
            seen += workbook.GetCellFormatRecord(static_cast<int32_t>(i % 16000 + 1), static_cast<int32_t>(i / 16000 + 1))
                        .Format.size();
        if (std::getenv("BENCH_SHOW"))
            std::fprintf(stderr, "styles %d, table styles %d, formats %d, fonts %d, read %zu\n", workbook.GetStyleCount(),
                         workbook.GetTableStyleCount(), workbook.GetCellFormatCount(), workbook.GetFontCount(), seen);
    };
}

// n fonts, formats, cell XFs (each of its own font and format), user and
// built-in styles, XF extensions, differential formats and table styles;
// n cells, each of its own XF.
std::vector<uint8_t> Biff8Styles(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    std::vector<TRec> g;
    auto font = [](const std::string& face, unsigned height) {
        return TRec{0x0031, Bytes().u16(height).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0)
                                .u8(static_cast<unsigned>(face.size())).u8(0).chars(face).v};
    };
    // Five fonts named Arial and then n with names of their own. Fonts past the fourth are
    // numbered one higher than their place in the file, as BIFF leaves out the font number 4: the
    // record for i = 5 is font 6.
    for (int64_t i = 0; i < n + 5; ++i)
        g.push_back(font(i < 5 ? "Arial" : "F" + std::to_string(i), 200 + static_cast<unsigned>(i % 100)));
    // The formats written by a user start at number 164, and the cell formats below count on from
    // the same number. The quoted digits make each format text different.
    for (int64_t i = 0; i < n; ++i) {
        const std::string f = "0.00\"" + std::to_string(i) + "\"";
        g.push_back({0x041E, Bytes().u16(static_cast<unsigned>(164 + i)).u16(static_cast<unsigned>(f.size())).u8(0).chars(f).v});
    }
    // The last argument chooses between a style format and a cell format; nothing else in the
    // record tells them apart here.
    auto xf = [](unsigned font, unsigned format, bool style) {
        return TRec{0x00E0, Bytes().u16(font).u16(format).u16(style ? 0xFFF5 : 0x0001).u8(0x20).u8(0).u8(0).u8(0)
                                .u16(0).u16(0).u32(0).u16(0x20C0).v};
    };
    // Formats 0 to 15: fifteen style formats and the default cell format. The formats that follow
    // therefore start at 16, and 16 is the offset used for the cells and the extensions below.
    for (int i = 0; i < 16; ++i)
        g.push_back(xf(0, 0, i < 15));
    // Cell format 16 + i uses number format 164 + i. Odd ones use font 6 + i, which stays within
    // the fonts written: for the last possible i, n - 1, it is n + 5, and that is the last font
    // record since the number 4 is left out. Even ones use font 0.
    for (int64_t i = 0; i < n; ++i)
        g.push_back(xf(static_cast<unsigned>(i % 2 ? 6 + i : 0), static_cast<unsigned>(164 + i), false));
    // Style XFs for the user styles.
    for (int64_t i = 0; i < n; ++i)
        g.push_back(xf(0, 0, true));
    for (int64_t i = 0; i < n; ++i) {
        // The style's own format lies behind the 16 first and the n cell formats: with n = 500,
        // style 3 has format 519. The order of the three loops above is what makes this sum right.
        const auto at = static_cast<unsigned>(16 + n + i);
        if (i % 2) {
            const std::string name = "Style" + std::to_string(i);
            g.push_back({0x0293, Bytes().u16(at).u16(static_cast<unsigned>(name.size())).u8(0).chars(name).v});
        } else {
            // Built-in styles are marked by the top bit of the format number and have a one-byte
            // id in place of a name. The even i give the ids 4 and 3 in turn: i = 0 gives 4, i = 2
            // gives 3.
            g.push_back({0x0293, Bytes().u16(at | 0x8000).u8(static_cast<unsigned>(i / 2 % 2 ? 3 : 4)).u8(0xFF).v});
        }
    }
    // Extension i names cell format 16 + i by number and carries a colour made from i, so the n
    // formats are all extended differently and cannot be folded into one.
    for (int64_t i = 0; i < n; ++i)
        g.push_back({0x087D, Bytes().u16(0x087D).zeros(10).u16(0).u16(static_cast<unsigned>(16 + i)).u16(0).u16(1)
                                 .u16(4).u16(20).u16(2).u16(0).u32(0xFF0000u | static_cast<uint32_t>(i)).zeros(8).v});
    for (int64_t i = 0; i < n; ++i)
        g.push_back({0x088D, Bytes().u16(0x088D).zeros(10).u16(0).u16(0).u16(1).u16(1).u16(6).u32(0x80000000u).v});
    g.push_back({0x088E, Bytes().u16(0x088E).zeros(10).u32(static_cast<uint32_t>(n)).u16(0).u16(0).v});
    for (int64_t i = 0; i < n; ++i) {
        const std::string name = "TS" + std::to_string(i);
        Bytes style = Bytes().u16(0x088F).zeros(10).u16(0).u32(1).u16(static_cast<unsigned>(name.size()));
        // Names of table styles are written in 16-bit characters, unlike the cell style names
        // above. The cast keeps a character above 127 from being widened as a negative number.
        for (char c : name)
            style.u16(static_cast<unsigned char>(c));
        g.push_back({0x088F, style.v});
        // Table style i has one element, and this points at differential format i; as i is below
        // n, the remainder changes nothing.
        g.push_back({0x0890, Bytes().u16(0x0890).zeros(10).u32(0).u32(1).u32(static_cast<uint32_t>(i % n)).v});
    }
    book.Globals.insert(book.Globals.end() - 1, g.begin(), g.end());
    // Cell i shows cell format 16 + i, so reading the cells' formats goes through every one of the
    // n formats once.
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, Number(static_cast<unsigned>(i % 16000), static_cast<unsigned>(i / 16000),
                                   static_cast<unsigned>(16 + i), 1.5));
    return CompoundFile({{u"Workbook", book.Build()}});
}

// The same in BIFF5: fonts, formats, XFs, user and built-in styles, cells.
std::vector<uint8_t> Biff5StylesBook(int64_t n)
{
    Bytes g;
    // The fonts are numbered as in Biff8Styles, with the number 4 left out, so font 6 + i for odd
    // i is again within the n + 5 records. The names here have a byte for the length and no byte
    // for the character width.
    for (int64_t i = 0; i < n + 5; ++i) {
        const std::string face = i < 5 ? "Arial" : "F" + std::to_string(i);
        Rec(g, 0x0031, Bytes().u16(200 + static_cast<unsigned>(i % 100)).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0)
                           .u8(0).u8(0).u8(static_cast<unsigned>(face.size())).chars(face));
    }
    for (int64_t i = 0; i < n; ++i) {
        const std::string f = "0.00\"" + std::to_string(i) + "\"";
        Rec(g, 0x041E, Bytes().u16(static_cast<unsigned>(164 + i)).u8(static_cast<unsigned>(f.size())).chars(f));
    }
    // Writes straight into the globals, so the three loops that call it must run in this order:
    // the sixteen default formats, the n cell formats, the n style formats. The positions used for
    // styles and cells depend on it.
    auto xf = [&g](unsigned font, unsigned format, bool style) {
        Rec(g, 0x00E0, Bytes().u16(font).u16(format).u16(style ? 0xFFF5 : 0x0001).u16(0x20).u16(0x20C0).zeros(6));
    };
    for (int i = 0; i < 16; ++i)
        xf(0, 0, i < 15);
    for (int64_t i = 0; i < n; ++i)
        xf(static_cast<unsigned>(i % 2 ? 6 + i : 0), static_cast<unsigned>(164 + i), false);
    for (int64_t i = 0; i < n; ++i)
        xf(0, 0, true);
    // Styles take their format from behind the cell formats, at 16 + n + i, and alternate between
    // user styles by name and built-in ones by id, as in the BIFF8 builder.
    for (int64_t i = 0; i < n; ++i) {
        const auto at = static_cast<unsigned>(16 + n + i);
        if (i % 2) {
            const std::string name = "Style" + std::to_string(i);
            Rec(g, 0x0293, Bytes().u16(at).u8(static_cast<unsigned>(name.size())).chars(name));
        } else {
            Rec(g, 0x0293, Bytes().u16(at | 0x8000).u8(static_cast<unsigned>(i / 2 % 2 ? 3 : 4)).u8(0xFF));
        }
    }
    Bytes cells;
    // The cell format is the third field, 16 + i. Rows stop at 16,000 because the sheet ends at
    // 16,384.
    for (int64_t i = 0; i < n; ++i)
        Rec(cells, 0x0203, Bytes().u16(static_cast<unsigned>(i % 16000)).u16(static_cast<unsigned>(i / 16000))
                               .u16(static_cast<unsigned>(16 + i)).f64(1.5));
    return Biff5Book(g, {"Sheet1"}, {cells});
}

// BIFF2: fonts, formats, XFs (each of its own font and format) and cells of
// their own XF (named by an IXFE record before each).
std::vector<uint8_t> Biff2StylesSheet(int64_t n)
{
    Bytes r;
    for (int64_t i = 0; i < n + 5; ++i) {
        const std::string face = i < 5 ? "Arial" : "F" + std::to_string(i);
        Rec(r, 0x0031, Bytes().u16(200 + static_cast<unsigned>(i % 100)).u16(0).u8(static_cast<unsigned>(face.size())).chars(face));
    }
    for (int64_t i = 0; i < n; ++i) {
        const std::string f = "0.00\"" + std::to_string(i) + "\"";
        Rec(r, 0x001E, Bytes().u8(static_cast<unsigned>(f.size())).chars(f));
    }
    // The font has one byte and the number format six bits, so both are masked and come round
    // again: the format number after 64 records, the font after 256. The largest run, 2,000
    // formats, therefore holds combinations that repeat.
    for (int64_t i = 0; i < n; ++i)
        Rec(r, 0x0043, Bytes().u8(static_cast<unsigned>((5 + i) & 0xFF)).u8(0).u8(static_cast<unsigned>(i & 0x3F)).u8(0));
    for (int64_t i = 0; i < n; ++i) {
        // The cell's own field is too small for large format numbers, so the cell holds 63 there
        // and the record just ahead of it holds the number. The two must stay next to each other:
        // the record counts for the cell that follows.
        Rec(r, 0x0044, Bytes().u16(static_cast<unsigned>(i % 4000)));
        Rec(r, 0x0003, Bytes().u16(static_cast<unsigned>(i % 16000)).u16(static_cast<unsigned>(i / 16000)).u8(63).u8(0).u8(0)
                           .f64(1.5));
    }
    return OldSheet(2, r);
}

// BIFF4: fonts, formats, XFs and styles, cells of their own XF.
std::vector<uint8_t> Biff4StylesSheet(int64_t n)
{
    Bytes r;
    for (int64_t i = 0; i < n + 5; ++i) {
        const std::string face = i < 5 ? "Arial" : "F" + std::to_string(i);
        Rec(r, 0x0231, Bytes().u16(200 + static_cast<unsigned>(i % 100)).u16(0).u16(0x7FFF).u8(static_cast<unsigned>(face.size()))
                           .chars(face));
    }
    for (int64_t i = 0; i < n; ++i) {
        const std::string f = "0.00\"" + std::to_string(i) + "\"";
        Rec(r, 0x041E, Bytes().u16(0).u8(static_cast<unsigned>(f.size())).chars(f));
    }
    // Sixteen formats first, the last of them the cell format, so those written for the cells
    // start at 16 as in the later versions.
    for (int i = 0; i < 16; ++i)
        Rec(r, 0x0443, Bytes().u8(0).u8(0).u16(i < 15 ? 0xFFF4 : 0).u8(0x20).u8(0).u16(0).u32(0));
    // Font and format have one byte each here and come round after 256. Odd ones ask for font 6 +
    // i and even ones for font 0, as in the BIFF5 builder.
    for (int64_t i = 0; i < n; ++i)
        Rec(r, 0x0443, Bytes().u8(static_cast<unsigned>((i % 2 ? 6 + i : 0) & 0xFF)).u8(static_cast<unsigned>(i & 0xFF))
                           .u16(0).u8(0x20).u8(0).u16(0).u32(0));
    for (int64_t i = 0; i < n; ++i) {
        const std::string name = "Style" + std::to_string(i);
        // The n user styles are spread over the first sixteen formats, so many styles share a
        // format and are told apart by name alone.
        Rec(r, 0x0293, Bytes().u16(static_cast<unsigned>(i % 16)).u8(static_cast<unsigned>(name.size())).chars(name));
    }
    for (int64_t i = 0; i < n; ++i)
        Rec(r, 0x0203, Bytes().u16(static_cast<unsigned>(i % 16000)).u16(static_cast<unsigned>(i / 16000))
                           .u16(static_cast<unsigned>((16 + i) % 4000)).f64(1.5));
    return OldSheet(4, r);
}

// --- Binary pivot tables ------------------------------------------------------------

// n pivot caches named in the globals (their streams absent), and a pivot
// table of n fields (each with an item), n row lines and n data fields.
std::vector<uint8_t> Biff8Pivot(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    std::vector<TRec> g;
    // Each cache is two records, its number counted from 1 and its source kind. The streams that
    // would hold the cached data are not written, so the loader has to do with what the table
    // itself says.
    for (int64_t i = 0; i < n; ++i) {
        g.push_back({0x00D5, Bytes().u16(static_cast<unsigned>(i + 1)).v});
        g.push_back({0x00E3, Bytes().u16(1).v});
    }
    // The caches belong in the globals and are put in front of the closing EOF.
    book.Globals.insert(book.Globals.end() - 1, g.begin(), g.end());
    // The same number serves as the count of fields, of data fields and of row lines in the
    // table's header. The loops below have to write just as many records of each kind.
    const auto count = static_cast<unsigned>(n);
    Bytes view = Bytes().u16(0).u16(10).u16(3).u16(4).u16(1).u16(2).u16(1).u16(0).u16(0).u16(2).u16(0);
    view.u16(count).u16(1).u16(0).u16(0).u16(count).u16(count).u16(1).u16(0).u16(0).u16(2).u16(6).u8(0).chars("PT").u8(0)
        .chars("Values");
    AddToSheet(book, 0, {0x00B0, view.v});
    for (int64_t i = 0; i < n; ++i) {
        // The first field lies on the row axis and the others are data fields. The fields are kept
        // in the order written, since the records further down name a field by its index.
        AddToSheet(book, 0, {0x00B1, Bytes().u16(i == 0 ? 1 : 8).u16(1).u16(1).u16(1).u16(0xFFFF).v});
        AddToSheet(book, 0, {0x00B2, Bytes().u16(0).u16(0).u16(static_cast<unsigned>(i)).u16(0xFFFF).v});
        AddToSheet(book, 0, {0x0100, Bytes().u32(0).u16(0).u16(0).zeros(16).v});
    }
    AddToSheet(book, 0, {0x00B4, Bytes().u16(0).v});
    // One row line for each of the n lines promised in the header; the line's number is its last
    // field.
    for (int64_t i = 0; i < n; ++i)
        AddToSheet(book, 0, {0x00B5, Bytes().u16(0).u16(0).u16(1).u16(0).u16(static_cast<unsigned>(i)).v});
    // Data field i summarises field i and has a name of its own, so the names have to be looked up
    // or checked among n.
    for (int64_t i = 0; i < n; ++i) {
        const std::string name = "Sum" + std::to_string(i);
        AddToSheet(book, 0, {0x00C5, Bytes().u16(static_cast<unsigned>(i)).u16(0).u16(0).u16(0).u16(0).u16(0)
                                         .u16(static_cast<unsigned>(name.size())).u8(0).chars(name).v});
    }
    AddToSheet(book, 0, {0x00F1, Bytes().u16(0).u16(1).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0)
                                     .u16(0).zeros(8).v});
    return CompoundFile({{u"Workbook", book.Build()}});
}

// --- Open XML parts ------------------------------------------------------------

// A workbook of a worksheet (its children given) and, if a chart part is
// given, a chart sheet showing it and the worksheet's drawing showing it too.
TXlsxBench XlsxBook(const std::string& sheetXml, const std::string& chartXml = "", const std::string& workbookTail = "")
{
    TXlsxBench b;
    std::string sheets = "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/>";
    // With a chart, a second sheet is added that is a chart sheet. Its relationship rId2 is made
    // further down, after the early return, so the two have to go together.
    if (!chartXml.empty())
        sheets += "<sheet name=\"Chart1\" sheetId=\"2\" r:id=\"rId2\"/>";
    b.Parts.push_back({"xl/workbook.xml", "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><sheets>" + sheets +
                                              "</sheets>" + workbookTail + "</workbook>",
                       "spreadsheetml.sheet.main+xml"});
    b.Rels.push_back({"xl/workbook.xml", "rId1", "worksheet", "worksheets/sheet1.xml"});
    // The worksheet names a drawing only when there is a chart for it. The element comes after
    // sheetXml, so the caller's elements stand in front of it.
    const std::string drawing = chartXml.empty() ? "" : "<drawing r:id=\"rId1\"/>";
    b.Parts.push_back({"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">" + sheetXml +
                                                       drawing + "</worksheet>",
                       "spreadsheetml.worksheet+xml"});
    // Without a chart the book is complete here. Callers go on adding parts and relationships to
    // what is returned, and must choose relationship ids other than the rId1 and rId2 used in this
    // function.
    if (chartXml.empty())
        return b;
    b.Rels.push_back({"xl/workbook.xml", "rId2", "chartsheet", "chartsheets/sheet1.xml"});
    b.Parts.push_back({"xl/chartsheets/sheet1.xml", "<chartsheet xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs +
                                                        "\"><sheetPr/><drawing r:id=\"rId1\"/></chartsheet>",
                       "spreadsheetml.chartsheet+xml"});
    // The frame names the chart by rId1. It is used in both drawings, and each has a relationship
    // of that id in its own list, since ids count within one part.
    const std::string frame = "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"2\" name=\"Chart 1\"/>"
                              "<xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/>"
                              "<a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData uri=\"" + kChartNs +
                              "\"><c:chart xmlns:c=\"" + kChartNs + "\" r:id=\"rId1\"/></a:graphicData></a:graphic>"
                              "</xdr:graphicFrame>";
    const std::string wsDr = "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
                             "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" + kRelNs + "\">";
    // The chart sheet's drawing places the frame by position and size, the worksheet's by cells.
    // Both lead to the one chart part, so a loader goes through the chart twice in one opening.
    b.Parts.push_back({"xl/drawings/drawing1.xml", wsDr + "<xdr:absoluteAnchor><xdr:pos x=\"0\" y=\"0\"/><xdr:ext cx=\"8000000\" "
                                                   "cy=\"5000000\"/>" + frame + "<xdr:clientData/></xdr:absoluteAnchor></xdr:wsDr>",
                       "drawing+xml"});
    b.Parts.push_back({"xl/drawings/drawing2.xml", wsDr + Anchor(1, frame) + "</xdr:wsDr>", "drawing+xml"});
    b.Rels.push_back({"xl/chartsheets/sheet1.xml", "rId1", "drawing", "../drawings/drawing1.xml"});
    b.Rels.push_back({"xl/worksheets/sheet1.xml", "rId1", "drawing", "../drawings/drawing2.xml"});
    b.Rels.push_back({"xl/drawings/drawing1.xml", "rId1", "chart", "../charts/chart1.xml"});
    b.Rels.push_back({"xl/drawings/drawing2.xml", "rId1", "chart", "../charts/chart1.xml"});
    b.Parts.push_back({"xl/charts/chart1.xml", chartXml, "drawingml.chart+xml"});
    return b;
}

std::string NumCache(int64_t points)
{
    std::string out = "<c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"" + std::to_string(points) + "\"/>";
    // The points are numbered from 0, and ptCount states the same number as is written. The value
    // of each point is its index, so no two cached values are equal.
    for (int64_t i = 0; i < points; ++i)
        out += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + std::to_string(i) + "</c:v></c:pt>";
    return out + "</c:numCache>";
}

// A bar chart of the series, each with its name, categories and values.
std::string XlsxChart(int64_t series, int64_t points, int64_t pointFormats, int64_t labels)
{
    std::string plot = "<c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>";
    for (int64_t s = 0; s < series; ++s) {
        // The columns B to U serve twenty series and then come round: series 20 is on B again.
        // Index, order and name still go up with s, so the series differ even where their cells do
        // not.
        const std::string col = std::string(1, static_cast<char>('B' + s % 20));
        plot += "<c:ser><c:idx val=\"" + std::to_string(s) + "\"/><c:order val=\"" + std::to_string(s) +
                "\"/><c:tx><c:strRef><c:f>Sheet1!$" + col + "$1</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\">"
                "<c:v>S" + std::to_string(s) + "</c:v></c:pt></c:strCache></c:strRef></c:tx>";
        // Each point format is written for every series, so the work is series times formats. The
        // cases raise one of the four counts at a time and keep the others small.
        for (int64_t p = 0; p < pointFormats; ++p)
            plot += "<c:dPt><c:idx val=\"" + std::to_string(p) + "\"/><c:invertIfNegative val=\"0\"/><c:bubble3D val=\"0\"/>"
                    "<c:spPr><a:solidFill xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:srgbClr "
                    "val=\"FF0000\"/></a:solidFill></c:spPr></c:dPt>";
        // The element for labels is left out altogether when there are none. Otherwise the labels
        // of single points come first and the setting for the rest of the series, not shown,
        // closes the list.
        if (labels > 0) {
            plot += "<c:dLbls>";
            for (int64_t p = 0; p < labels; ++p)
                plot += "<c:dLbl><c:idx val=\"" + std::to_string(p) + "\"/><c:showLegendKey val=\"0\"/><c:showVal val=\"1\"/>"
                        "<c:showCatName val=\"0\"/><c:showSerName val=\"0\"/><c:showPercent val=\"0\"/><c:showBubbleSize "
                        "val=\"0\"/></c:dLbl>";
            plot += "<c:showVal val=\"0\"/></c:dLbls>";
        }
        // The end of the range, joined below with the sheet and column: for column B and 4 points
        // this is "$2:$B$5", which makes Sheet1!$B$2:$B$5. The data starts in row 2 because row 1
        // holds the series' name.
        const std::string rows = "$2:$" + col + "$" + std::to_string(points + 1);
        // Categories and values each carry a full cache of the points, so a series holds twice the
        // points asked for.
        plot += "<c:cat><c:numRef><c:f>Sheet1!$A$2:$A$" + std::to_string(points + 1) + "</c:f>" + NumCache(points) +
                "</c:numRef></c:cat><c:val><c:numRef><c:f>Sheet1!$" + col + rows + "</c:f>" + NumCache(points) +
                "</c:numRef></c:val></c:ser>";
    }
    // The two axes and the chart refer to each other by the ids 1 and 2; each axis names the other
    // as the one it crosses.
    plot += "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>"
            "<c:catAx><c:axId val=\"1\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
            "<c:axPos val=\"b\"/><c:crossAx val=\"2\"/></c:catAx><c:valAx><c:axId val=\"2\"/><c:scaling><c:orientation "
            "val=\"minMax\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"l\"/><c:crossAx val=\"1\"/></c:valAx>";
    return "<c:chartSpace xmlns:c=\"" + kChartNs + "\" xmlns:r=\"" + kRelNs + "\"><c:chart><c:autoTitleDeleted val=\"1\"/>"
           "<c:plotArea><c:layout/>" + plot + "</c:plotArea><c:legend><c:legendPos val=\"r\"/></c:legend>"
           "<c:plotVisOnly val=\"1\"/></c:chart></c:chartSpace>";
}

// --- Open XML pivot tables ------------------------------------------------------

// A pivot cache of n fields (the first with n shared items), n records, and
// a pivot table of n row items and n items in its first field.
std::vector<uint8_t> XlsxPivot(int64_t n)
{
    // The cache number 5 set here is what the pivot table names further down, and rId7 is the
    // relationship made for the cache's definition. All three places must agree.
    TXlsxBench b = XlsxBook("<sheetData/>", "", "<pivotCaches><pivotCache cacheId=\"5\" r:id=\"rId7\"/></pivotCaches>");
    std::string fields;
    for (int64_t f = 0; f < n; ++f) {
        fields += "<cacheField name=\"F" + std::to_string(f) + "\" numFmtId=\"0\"><sharedItems";
        // The first field lists its n items, which the records and the table refer to by index.
        // The other fields state only that they hold numbers.
        if (f == 0) {
            fields += " count=\"" + std::to_string(n) + "\">";
            for (int64_t i = 0; i < n; ++i)
                fields += "<s v=\"I" + std::to_string(i) + "\"/>";
            fields += "</sharedItems>";
        } else {
            fields += " containsNumber=\"1\"/>";
        }
        fields += "</cacheField>";
    }
    b.Parts.push_back({"xl/pivotCache/pivotCacheDefinition1.xml",
                       "<pivotCacheDefinition xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs +
                           "\" r:id=\"rId1\" recordCount=\"" + std::to_string(n) + "\"><cacheSource type=\"worksheet\">"
                           "<worksheetSource ref=\"A1:B9\" sheet=\"Sheet1\"/></cacheSource><cacheFields count=\"" +
                           std::to_string(n) + "\">" + fields + "</cacheFields></pivotCacheDefinition>",
                       "spreadsheetml.pivotCacheDefinition+xml"});
    std::string records;
    // Record r takes item r of the first field by its index and a number for the second. Both
    // counts in the parts, of fields and of records, are n.
    for (int64_t r = 0; r < n; ++r)
        records += "<r><x v=\"" + std::to_string(r) + "\"/><n v=\"" + std::to_string(r) + "\"/></r>";
    b.Parts.push_back({"xl/pivotCache/pivotCacheRecords1.xml",
                       "<pivotCacheRecords xmlns=\"" + kMainNs + "\" count=\"" + std::to_string(n) + "\">" + records +
                           "</pivotCacheRecords>",
                       "spreadsheetml.pivotCacheRecords+xml"});
    b.Rels.push_back({"xl/workbook.xml", "rId7", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml"});
    b.Rels.push_back({"xl/pivotCache/pivotCacheDefinition1.xml", "rId1", "pivotCacheRecords", "pivotCacheRecords1.xml"});
    std::string items, rowItems;
    // The items of the field and the lines of the table are numbered alike, so line i shows item
    // i, which is the text I<i> in the cache.
    for (int64_t i = 0; i < n; ++i) {
        items += "<item x=\"" + std::to_string(i) + "\"/>";
        rowItems += "<i><x v=\"" + std::to_string(i) + "\"/></i>";
    }
    // The count is one more than n because the item for the total follows the others.
    std::string pivotFields = "<pivotField axis=\"axisRow\" showAll=\"0\"><items count=\"" + std::to_string(n + 1) + "\">" +
                              items + "<item t=\"default\"/></items></pivotField>";
    // The fields after the first are data fields, and there must be at least one, as the table
    // sums up field 1; so the case needs n of 2 or more.
    for (int64_t f = 1; f < n; ++f)
        pivotFields += "<pivotField dataField=\"1\" showAll=\"0\"/>";
    b.Parts.push_back({"xl/pivotTables/pivotTable1.xml",
                       "<pivotTableDefinition xmlns=\"" + kMainNs + "\" name=\"P1\" cacheId=\"5\" dataCaption=\"Values\">"
                       "<location ref=\"D1:E9\" firstHeaderRow=\"1\" firstDataRow=\"1\" firstDataCol=\"1\"/><pivotFields "
                       "count=\"" + std::to_string(n) + "\">" + pivotFields + "</pivotFields><rowFields count=\"1\"><field "
                       "x=\"0\"/></rowFields><rowItems count=\"" + std::to_string(n) + "\">" + rowItems +
                           "</rowItems><dataFields count=\"1\"><dataField name=\"Sum\" fld=\"1\" baseField=\"0\" baseItem=\"0\"/>"
                           "</dataFields></pivotTableDefinition>",
                       "spreadsheetml.pivotTable+xml"});
    b.Rels.push_back({"xl/worksheets/sheet1.xml", "rId9", "pivotTable", "../pivotTables/pivotTable1.xml"});
    // The table reaches its cache by two ways, the cache number in its own text and this
    // relationship.
    b.Rels.push_back({"xl/pivotTables/pivotTable1.xml", "rId1", "pivotCacheDefinition",
                      "../pivotCache/pivotCacheDefinition1.xml"});
    return b.Build();
}

// n pivot caches, each of its own definition, and n pivot tables on them.
std::vector<uint8_t> XlsxPivotCaches(int64_t n)
{
    std::string list;
    // The ids begin with rP, so they cannot meet the rId1 that XlsxBook gives to the worksheet.
    // The cache numbers count from 1.
    for (int64_t i = 0; i < n; ++i)
        list += "<pivotCache cacheId=\"" + std::to_string(i + 1) + "\" r:id=\"rP" + std::to_string(i) + "\"/>";
    TXlsxBench b = XlsxBook("<sheetData/>", "", "<pivotCaches>" + list + "</pivotCaches>");
    for (int64_t i = 0; i < n; ++i) {
        // One number ties everything of a round together: the cache's part, the table's part, its
        // name, its cache number and the row it lies on. Table 3 so is P3 at D3:E3, reads cache 3
        // and overlaps no other.
        const std::string k = std::to_string(i + 1);
        b.Parts.push_back({"xl/pivotCache/pivotCacheDefinition" + k + ".xml",
                           "<pivotCacheDefinition xmlns=\"" + kMainNs + "\"><cacheSource type=\"worksheet\"><worksheetSource "
                           "ref=\"A1:B9\" sheet=\"Sheet1\"/></cacheSource><cacheFields count=\"1\"><cacheField name=\"F\" "
                           "numFmtId=\"0\"><sharedItems/></cacheField></cacheFields></pivotCacheDefinition>",
                           "spreadsheetml.pivotCacheDefinition+xml"});
        b.Rels.push_back({"xl/workbook.xml", "rP" + std::to_string(i), "pivotCacheDefinition",
                          "pivotCache/pivotCacheDefinition" + k + ".xml"});
        b.Parts.push_back({"xl/pivotTables/pivotTable" + k + ".xml",
                           "<pivotTableDefinition xmlns=\"" + kMainNs + "\" name=\"P" + k + "\" cacheId=\"" + k +
                               "\" dataCaption=\"Values\"><location ref=\"D" + k + ":E" + k +
                               "\" firstHeaderRow=\"1\" firstDataRow=\"1\" firstDataCol=\"1\"/></pivotTableDefinition>",
                           "spreadsheetml.pivotTable+xml"});
        b.Rels.push_back({"xl/worksheets/sheet1.xml", "rT" + k, "pivotTable", "../pivotTables/pivotTable" + k + ".xml"});
    }
    return b.Build();
}

// --- Open XML names and styles ----------------------------------------------------

// n sheets, n global names (each odd one naming the one before) and a local
// name of one text on each sheet.
std::vector<uint8_t> XlsxNames(int64_t n)
{
    TXlsxBench b;
    std::string sheets, names;
    for (int64_t i = 0; i < n; ++i) {
        const std::string k = std::to_string(i + 1);
        sheets += "<sheet name=\"S" + k + "\" sheetId=\"" + k + "\" r:id=\"rId" + k + "\"/>";
        // All the sheets lead to the same part. It is read anew for each sheet, while the package
        // stays small, and what grows with n is the list of names and sheets.
        b.Rels.push_back({"xl/workbook.xml", "rId" + k, "worksheet", "worksheets/sheet1.xml"});
        // Even names refer to a cell of S1, odd ones to the name before them: name 3 is Nm_2+1.
        // The underscore keeps the names apart from cell addresses, which Nm1 would be.
        names += "<definedName name=\"Nm_" + std::to_string(i) + "\">" +
                 (i % 2 ? "Nm_" + std::to_string(i - 1) + "+1" : "S1!$A$" + k) + "</definedName>";
        // localSheetId counts the sheets from 0 while their names count from 1: the name for i = 0
        // belongs to S1. Global and local names take turns in the list, so a loader cannot rely on
        // either kind coming first.
        names += "<definedName name=\"Local\" localSheetId=\"" + std::to_string(i) + "\">S" + k + "!$B$1</definedName>";
    }
    b.Parts.push_back({"xl/workbook.xml", "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><sheets>" + sheets +
                                              "</sheets><definedNames>" + names + "</definedNames></workbook>",
                       "spreadsheetml.sheet.main+xml"});
    // Each sheet has a filter, whose hidden name the loader makes unless
    // the sheet has one.
    b.Parts.push_back({"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + kMainNs + "\"><sheetData/><autoFilter "
                                                   "ref=\"A1:B5\"/></worksheet>",
                       "spreadsheetml.worksheet+xml"});
    return b.Build();
}

// n number formats, fonts, cell XFs (each of its own font and format), cell
// styles, differential formats, table styles and colours; n cells each of
// its own XF.
std::vector<uint8_t> XlsxStyles(int64_t n)
{
    const std::string k = std::to_string(n);
    std::string numFmts, fonts, cellXfs, styleXfs, cellStyles, dxfs, tableStyles, colors, cells;
    for (int64_t i = 0; i < n; ++i) {
        const std::string s = std::to_string(i);
        numFmts += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"0.00&quot;" + s + "&quot;\"/>";
        fonts += "<font><sz val=\"" + std::to_string(8 + i % 20) + "\"/><name val=\"F" + s + "\"/></font>";
        // The font and style numbers are i + 1, because font 0 and style format 0 are the defaults
        // put in front when the part is put together. The number format keeps to 164 + i, as it is
        // named by id and not by place.
        cellXfs += "<xf numFmtId=\"" + std::to_string(164 + i) + "\" fontId=\"" + std::to_string(i + 1) +
                   "\" fillId=\"0\" borderId=\"0\" xfId=\"" + std::to_string(i + 1) + "\" applyNumberFormat=\"1\"/>";
        styleXfs += "<xf numFmtId=\"0\" fontId=\"" + std::to_string(i + 1) + "\" fillId=\"0\" borderId=\"0\"/>";
        // Odd styles are the user's own and have only a name. Even ones also claim a built-in id,
        // 16 or 18 for even i, under a name with a number, so the same built-in id comes up many
        // times.
        cellStyles += i % 2 ? "<cellStyle name=\"Style" + s + "\" xfId=\"" + std::to_string(i + 1) + "\"/>"
                            : "<cellStyle name=\"Heading " + s + "\" xfId=\"" + std::to_string(i + 1) + "\" builtinId=\"" +
                                  std::to_string(16 + i % 4) + "\"/>";
        // Fills the number up to six digits for a colour: 42 becomes FF000042. The minimum keeps
        // the subtraction from going below zero, where an unsigned count would turn into a huge
        // one; longer numbers are cut to six digits.
        dxfs += "<dxf><font><b/><color rgb=\"FF" + std::string(6 - std::min<size_t>(6, s.size()), '0') + s.substr(0, 6) +
                "\"/></font></dxf>";
        tableStyles += "<tableStyle name=\"TS" + s + "\" count=\"1\"><tableStyleElement type=\"wholeTable\" dxfId=\"" + s +
                       "\"/></tableStyle>";
        // The same for four digits, behind a fixed FF00. Numbers of five digits are cut, so
        // colours would repeat from 10,000 on, which is above the 4,000 the case reaches.
        colors += "<color rgb=\"FF00" + std::string(4 - std::min<size_t>(4, s.size()), '0') + s.substr(0, 4) + "\"/>";
        // Cell i stands in row i + 1 and uses cell format i + 1, as format 0 is the default.
        // OpenAndReadFormats asks for the cells in this same place.
        cells += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) + "\" s=\"" +
                 std::to_string(i + 1) + "\"><v>1.5</v></c></row>";
    }
    // The defaults stand in front of the generated entries in every list that is referred to by
    // place. Adding another default would shift all the numbers made above.
    const std::string styles =
        "<styleSheet xmlns=\"" + kMainNs + "\"><numFmts count=\"" + k + "\">" + numFmts + "</numFmts><fonts count=\"" + k +
        "\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>" + fonts + "</fonts><fills count=\"2\"><fill><patternFill "
        "patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border/>"
        "</borders><cellStyleXfs><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>" + styleXfs +
        "</cellStyleXfs><cellXfs><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>" + cellXfs +
        "</cellXfs><cellStyles><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>" + cellStyles +
        "</cellStyles><dxfs count=\"" + k + "\">" + dxfs + "</dxfs><tableStyles count=\"" + k + "\">" + tableStyles +
        "</tableStyles><colors><mruColors>" + colors + "</mruColors></colors></styleSheet>";
    TXlsxBench b = XlsxBook("<sheetData>" + cells + "</sheetData>");
    b.Parts.push_back({"xl/styles.xml", styles, "spreadsheetml.styles+xml"});
    b.Rels.push_back({"xl/workbook.xml", "rId5", "styles", "styles.xml"});
    return b.Build();
}


// --- Cells out of order ----------------------------------------------------------

// One row of n cells (n up to the 16,384 columns of a sheet), written from
// the last column to the first.
std::vector<uint8_t> XlsxRowOfDescendingCells(int64_t n)
{
    // The letters of a zero-based column: 0 is A, 25 is Z and 26 is AA. There is no zero among the
    // digits, hence the minus one before dividing and before taking the remainder. For 27 the
    // steps give B, then A in front of it: AB.
    const auto letters = [](int64_t col) {
        std::string name;
        for (++col; col > 0; col = (col - 1) / 26)
            name.insert(name.begin(), static_cast<char>('A' + (col - 1) % 26));
        return name;
    };
    // A sheet has 16,384 columns, so a larger n adds nothing and the time would stop growing
    // there. The case starts from 2,000 so that eight times as many still fit.
    const int64_t count = std::min<int64_t>(n, 16384);
    std::string cells = "<row r=\"1\">";
    // Each cell belongs in front of all those read before it. A row list that inserts in place
    // moves every cell it has for each new one, n * n / 2 moves in all.
    for (int64_t col = count - 1; col >= 0; --col)
        cells += "<c r=\"" + letters(col) + "1\"><v>" + std::to_string(col) + "</v></c>";
    cells += "</row>";
    return XlsxBook("<sheetData>" + cells + "</sheetData>").Build();
}

// n numbers in rows of 256 (all the columns a BIFF8 sheet has), each row
// written from its last column to its first.
TBiff8Book Biff8RowsOfDescendingCells(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    for (int64_t i = 0; i < n; ++i) {
        // The cells go row by row, and in each from column 255 down to 0: i = 257 is row 1, column
        // 254. A row's cost is bounded by its 256 cells, so here it is the number of rows that
        // grows with n.
        const int64_t row = i / 256, col = 255 - i % 256;
        AddToSheet(book, 0, Number(static_cast<unsigned>(row), static_cast<unsigned>(col), 15, static_cast<double>(i)));
    }
    return book;
}

// The columns 0..count-1 in an order the seed fixes (a plain LCG shuffle,
// the same on every run), or ascending when not shuffled.
std::vector<int64_t> ColumnOrder(int64_t count, bool shuffled, uint32_t seed)
{
    std::vector<int64_t> cols(static_cast<size_t>(count));
    for (int64_t c = 0; c < count; ++c)
        cols[static_cast<size_t>(c)] = c;
    // Goes from the last place to the second and swaps each with one of the places up to and
    // including itself. When not shuffled, the condition fails at once and the columns stay
    // ascending; an empty or single-entry list is left alone too.
    for (size_t i = cols.size(); shuffled && i > 1; --i) {
        // The arithmetic is unsigned and wraps around at 32 bits, which the generator relies on.
        // The seed is the function's own copy, so the caller's value does not change.
        seed = seed * 1103515245u + 12345u;
        // The lowest eight bits are dropped before the remainder is taken, as the low bits of such
        // a generator repeat after short periods.
        std::swap(cols[i - 1], cols[(seed >> 8) % i]);
    }
    return cols;
}

// rows rows of n numbers each (at most 16,384), written in column order or
// shuffled.
std::vector<uint8_t> XlsxRowsOfCellsInOrder(int64_t n, int64_t rows, bool shuffled)
{
    // The same column letters as in XlsxRowOfDescendingCells, 0 for A.
    const auto letters = [](int64_t col) {
        std::string name;
        for (++col; col > 0; col = (col - 1) / 26)
            name.insert(name.begin(), static_cast<char>('A' + (col - 1) % 26));
        return name;
    };
    const int64_t count = std::min<int64_t>(n, 16384);
    std::string cells;
    for (int64_t r = 1; r <= rows; ++r) {
        cells += "<row r=\"" + std::to_string(r) + "\">";
        // The row number is the seed, so the rows are shuffled differently from each other but
        // alike from run to run. Two measures can then be compared, since they read the same file.
        for (const int64_t col : ColumnOrder(count, shuffled, static_cast<uint32_t>(r)))
            cells += "<c r=\"" + letters(col) + std::to_string(r) + "\"><v>" + std::to_string(col) + "</v></c>";
        cells += "</row>";
    }
    return XlsxBook("<sheetData>" + cells + "</sheetData>").Build();
}

// n numbers in rows of 256, each row in column order or shuffled.
TBiff8Book Biff8RowsOfCellsInOrder(int64_t n, bool shuffled)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    // Whole rows are written, so n is rounded up to a multiple of 256: 300 gives two rows with 512
    // cells. Both sizes the case runs, 16,000 and 128,000, are multiples or near enough not to
    // disturb the ratio.
    for (int64_t row = 0; row * 256 < n; ++row)
        for (const int64_t col : ColumnOrder(256, shuffled, static_cast<uint32_t>(row)))
            AddToSheet(book, 0, Number(static_cast<unsigned>(row), static_cast<unsigned>(col), 15, static_cast<double>(col)));
    return book;
}

// --- Sheets, sheet records and strings not measured above ---------------------

// n worksheets, each with its WINDOW2 (the first selected) and a number.
TBiff8Book Biff8Sheets(int64_t n)
{
    std::vector<std::string> names;
    for (int64_t i = 0; i < n; ++i)
        names.push_back("Sheet" + std::to_string(i + 1));
    // The names make the book with one section each, and the loop below adds to section i what
    // belongs to sheet i.
    TBiff8Book book = SimpleBook(names);
    for (int64_t i = 0; i < n; ++i) {
        AddToSheet(book, static_cast<size_t>(i), Number(0, 0, 15, static_cast<double>(i)));
        // The two values differ in the bits that mark a sheet as selected; only the first sheet
        // has them, so the book opens with one sheet selected.
        AddToSheet(book, static_cast<size_t>(i), Window2(i == 0 ? 0x06B6 : 0x00B6));
    }
    return book;
}

// Opens n sheets (untimed) and times making each one active in turn.
std::function<void()> ActivateEverySheet(int64_t n)
{
    auto file = std::make_shared<TXlsFile>();
    const std::vector<uint8_t> bytes = CompoundFile({{u"Workbook", Biff8Sheets(n).Build()}});
    // The stream and its bytes end with this function, after the opening; the workbook is held by
    // the function returned.
    TMemoryStream stream(bytes);
    file->OpenFromStream(stream);
    return [file] {
        // Making a sheet active has to take the mark from the one active before. Clearing it on
        // all the sheets each time would make a full round cost n * n.
        for (int32_t s = 1; s <= file->GetSheetCount(); ++s)
            file->SetActiveSheetIndex(s);
        if (std::getenv("BENCH_SHOW"))
            std::fprintf(stderr, "sheets %d, first selected %d\n", file->GetSheetCount(), file->GetSheetSelected(1));
    };
}

// One sheet of n MERGECELLS records of one range each.
TBiff8Book MergeRecords(int64_t n, bool lastFirst = false)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    for (int64_t k = 0; k < n; ++k) {
        const int64_t i = lastFirst ? n - 1 - k : k;
        // The merged pairs go down 65,000 rows and then on in the next two columns: i = 65,001 is
        // row 1 of columns 2 and 3. The row stays inside BIFF8's 65,536, and no two pairs overlap,
        // which a reader would have to sort out.
        const unsigned row = static_cast<unsigned>(i % 65000);
        const unsigned col = static_cast<unsigned>(2 * (i / 65000));
        AddToSheet(book, 0, {0x00E5, Bytes().u16(1).u16(row).u16(row).u16(col).u16(col + 1).v});
    }
    return book;
}

// One sheet of n HLINK records, each a web address on a cell of its own.
TBiff8Book HyperlinkRecords(int64_t n, bool lastFirst = false)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    const std::vector<uint8_t> linkClass{0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                         0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
    std::vector<uint8_t> urlClass = linkClass;
    // The id of the address part is the same as the link's but for its first byte, so it is made
    // from a copy.
    urlClass[0] = 0xE0;
    for (int64_t k = 0; k < n; ++k) {
        const int64_t i = lastFirst ? n - 1 - k : k;
        // The column is 0 for every link and only the row changes, so the links have cells of
        // their own up to 65,000 of them.
        const unsigned row = static_cast<unsigned>(i % 65000);
        const std::string url = "http://example.invalid/" + std::to_string(i);
        Bytes b = Bytes().u16(row).u16(row).u16(0).u16(0).append(linkClass).u32(2).u32(0x03).append(urlClass);
        // The length is in bytes: two for each character and two for the closing zero, which is
        // written after the loop. The terminator has to be counted here, or the reader would end
        // two bytes short of the record.
        b.u32(static_cast<uint32_t>(2 * (url.size() + 1)));
        for (char c : url)
            b.u16(static_cast<unsigned char>(c));
        b.u16(0);
        AddToSheet(book, 0, {0x01B8, b.v});
    }
    return book;
}

// A record body cut into the record and CONTINUE records at the given
// places (each piece at most 8224 bytes).
void AddContinued(std::vector<TRec>& out, unsigned id, const std::vector<std::vector<uint8_t>>& pieces)
{
    // The first piece becomes the record itself and each later one a CONTINUE, in order and
    // without gaps. The pieces are taken as they are: keeping them within the limit, and beginning
    // one with a character width byte where a string is cut, is the caller's part.
    for (size_t i = 0; i < pieces.size(); ++i)
        out.push_back({static_cast<uint16_t>(i == 0 ? id : 0x003Cu), pieces[i]});
}

// A shared string table of n strings of two formatting runs each and one
// plain string of 4n characters cut across CONTINUE records, and a cell
// showing each.
TBiff8Book SharedStrings(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    constexpr size_t limit = 8224;
    std::vector<std::vector<uint8_t>> pieces(1);
    // The table states its count twice, uses and distinct strings. Both are n + 1: the n short
    // strings and the long one at the end.
    pieces[0] = Bytes().u32(static_cast<uint32_t>(n + 1)).u32(static_cast<uint32_t>(n + 1)).v;
    // Opens a new piece if the string would not fit in the last one, so a short string is never
    // cut between two records. The limit applies to strings shorter than a record; nothing here
    // would split a longer one.
    auto place = [&](const std::vector<uint8_t>& whole) {
        if (pieces.back().size() + whole.size() > limit)
            pieces.emplace_back();
        pieces.back().insert(pieces.back().end(), whole.begin(), whole.end());
    };
    for (int64_t i = 0; i < n; ++i) {
        const std::string text = "text " + std::to_string(i);
        // The flag 0x08 says that formatting runs follow, and 2 is their count. The characters
        // come next and the runs after them: font 1 from character 0, font 0 from character 2.
        place(Bytes().u16(static_cast<unsigned>(text.size())).u8(0x08).u16(2).chars(text).u16(0).u16(1).u16(2).u16(0).v);
    }
    // The long string: its characters run on in the CONTINUE records, each
    // opening with the byte of its character width.
    const size_t length = static_cast<size_t>(4 * n);
    // Only the header of the long string goes through place: its length and a zero for 8-bit
    // characters. The length field has 16 bits, so it stops at 65,535; for n = 32,000 the string
    // is cut down from 128,000 characters to that.
    place(Bytes().u16(static_cast<unsigned>(std::min<size_t>(length, 65535))).u8(0).v);
    for (size_t left = std::min<size_t>(length, 65535); left > 0;) {
        size_t room = limit - pieces.back().size();
        // The piece is full, so the string goes on in a new one. This has to open with the byte
        // for the character width, which leaves room for 8,223 characters instead of 8,224.
        if (room == 0) {
            pieces.push_back({0});
            room = limit - 1;
        }
        // Takes what fits or what is left, whichever is less. The letter depends on what is left,
        // so the parts differ and a wrong join would show in the text.
        const size_t take = std::min(room, left);
        pieces.back().insert(pieces.back().end(), take, static_cast<uint8_t>('a' + left % 26));
        left -= take;
    }
    std::vector<TRec> records;
    AddContinued(records, 0x00FC, pieces);
    book.Globals.insert(book.Globals.end() - 1, records.begin(), records.end());
    // One cell more than n, as the last one shows the long string, whose index is n.
    for (int64_t i = 0; i <= n; ++i)
        AddToSheet(book, 0, {0x00FD, Bytes().u16(static_cast<unsigned>(i % 65000)).u16(static_cast<unsigned>(i / 65000))
                                         .u16(15).u32(static_cast<uint32_t>(i)).v});
    return book;
}

// n external books of one sheet each, an EXTERNSHEET entry for each (cut
// across CONTINUE records), and a cell formula naming each.
TBiff8Book ExternalBooks(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    std::vector<TRec> globals;
    // The entry for the book itself comes first and is number 0, so the external books count from
    // 1.
    globals.push_back({0x01AE, Bytes().u16(1).u16(0x0401).v});
    for (int64_t i = 0; i < n; ++i) {
        // The literal is split after the control character because b is a hex digit: in one piece,
        // \x01b would be the single character 0x1B.
        const std::string path = "\x01" "b" + std::to_string(i) + ".xls";
        globals.push_back({0x01AE, Bytes().u16(1).u16(static_cast<unsigned>(path.size())).u8(0).chars(path).u16(1).u8(0)
                                       .chars("A").v});
    }
    std::vector<std::vector<uint8_t>> pieces{Bytes().u16(static_cast<unsigned>(n)).v};
    for (int64_t i = 0; i < n; ++i) {
        // An entry of six bytes is not cut between records. The first record has room for its
        // count and 1,370 entries, 8,222 bytes, so 1,000 books need one record and 8,000 need six.
        if (pieces.back().size() + 6 > 8224)
            pieces.emplace_back();
        // Entry i leads to book i + 1, past the book itself, and to its only sheet. The cell
        // formulas name the entry, not the book.
        const std::vector<uint8_t> entry = Bytes().u16(static_cast<unsigned>(i + 1)).u16(0).u16(0).v;
        pieces.back().insert(pieces.back().end(), entry.begin(), entry.end());
    }
    AddContinued(globals, 0x0017, pieces);
    book.Globals.insert(book.Globals.end() - 1, globals.begin(), globals.end());
    for (int64_t i = 0; i < n; ++i) {
        // Formula i refers to entry i, from 0. Each formula so needs another book, and finding the
        // book by a search would cost n / 2 steps on average.
        Bytes tokens = Bytes().u8(0x3A).u16(static_cast<unsigned>(i)).u16(0).u16(0xC000);
        Bytes f = Bytes().u16(static_cast<unsigned>(i % 65000)).u16(static_cast<unsigned>(i / 65000)).u16(15).f64(0);
        f.u16(0).u32(0).u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v);
        AddToSheet(book, 0, {0x0006, f.v});
    }
    return book;
}

// n custom views, each with its WINDOW2 and a selection in each of the four
// panes.
TBiff8Book ViewsWithSelections(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    for (int64_t i = 0; i < n; ++i) {
        AddToSheet(book, 0, {0x01AA, Guid(i).zeros(48).v});
        // The window and selection records stand between the two that open and close the view.
        // That place makes them the view's own and not the sheet's.
        AddToSheet(book, 0, Window2(0x00B6));
        // The panes are written from 3 down to 0. Each selection is one cell in the view's own
        // row, so what is read for one view or pane cannot stand for another's.
        for (unsigned pane = 0; pane < 4; ++pane) {
            const unsigned row = static_cast<unsigned>(i % 65000);
            AddToSheet(book, 0, {0x001D, Bytes().u8(3 - pane).u16(row).u16(pane).u16(0).u16(1).u16(row).u16(row)
                                             .u8(pane).u8(pane).v});
        }
        AddToSheet(book, 0, {0x01AB, Bytes().u16(1).v});
    }
    return book;
}

// n protected ranges (FEAT records of the protection kind), one cell each.
TBiff8Book ProtectionFeatures(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    for (int64_t i = 0; i < n; ++i) {
        // Each range is one cell in a row of its own up to 65,000 ranges, with a name made from
        // its number, so neither cells nor names repeat at the sizes run.
        const unsigned row = static_cast<unsigned>(i % 65000);
        const std::string name = "Range" + std::to_string(i);
        Bytes b = Bytes().u16(0x0868).zeros(10).u16(2).u8(0).u32(0).u16(1).u32(0).u16(0);
        b.u16(row).u16(row).u16(0).u16(1).u32(0).u32(0);
        // The name ends the record: 16-bit length, a zero for 8-bit characters, then the text. All
        // before it has a fixed size.
        b.u16(static_cast<unsigned>(name.size())).u8(0).chars(name);
        AddToSheet(book, 0, {0x0868, b.v});
    }
    return book;
}

// A Pocket Excel (version 2) workbook of one sheet: n rows, each with its
// ROW record, a number, a label and a formula.
std::vector<uint8_t> PocketCells(int64_t n)
{
    Bytes b;
    // Characters are written in 16 bits each and without a length: the count has to be written by
    // the caller beforehand, in characters.
    auto text = [&b](const std::string& s) {
        for (char c : s)
            b.u16(static_cast<unsigned char>(c));
    };
    // Records of this format have an id of one byte and no length. The reader knows each size from
    // the id alone, so one field too many or too few here would shift everything after it.
    b.u8(0x09).u16(0x010E).u16(5);
    b.u8(0x31).u16(200).u16(0).u8(0).u8(0).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(6);
    text("Tahoma");
    b.u8(0xE0).zeros(22);
    // Names the one sheet, with the 6 characters counted ahead of the text. The record after it
    // ends the globals, and the next BOF opens the sheet.
    b.u8(0x85).u8(0).u8(6);
    text("Sheet1");
    b.u8(0x0A);
    b.u8(0x09).u16(0x010E).u16(0x10);
    for (int64_t i = 0; i < n; ++i) {
        const unsigned row = static_cast<unsigned>(i % 60000);
        // Three columns to a block of 60,000 rows: number, label and formula side by side. The
        // column is a single byte, so the blocks could go on to column 255; the case stays in the
        // first.
        const unsigned col = static_cast<unsigned>(3 * (i / 60000));
        const std::string label = "t" + std::to_string(i);
        b.u8(0x08).u16(row).u16(300).u8(0).u8(0).u16(0);
        b.u8(0x03).u16(row).u8(col).u16(0).f64(static_cast<double>(i));
        // The length counts characters, while text writes twice as many bytes.
        b.u8(0x04).u16(row).u8(col + 1).u16(0).u16(static_cast<unsigned>(label.size()));
        text(label);
        // The result is 2 and the formula's three bytes are a token and its 16-bit value, so the
        // result given and the formula agree.
        b.u8(0x06).u16(row).u8(col + 2).u16(0).f64(2).u8(0).u16(3).u8(0x1E).u16(2);
    }
    b.u8(0x0A);
    return b.v;
}

// A BIFF4 (or BIFF3, BIFF2) sheet of n cells of each kind: number, label,
// RK, blank, boolean and formula (BIFF2: number, integer, label, blank,
// boolean, formula).
std::vector<uint8_t> OldCells(int version, int64_t n)
{
    Bytes r;
    for (int64_t i = 0; i < n; ++i) {
        // Blocks of 16,000 rows and six columns: i = 16,001 is row 1 from column 6 on. The rows
        // stay inside the 16,384 these versions have. At the default and its eightfold all the
        // cells are in the first block.
        const unsigned row = static_cast<unsigned>(i % 16000);
        const unsigned c = static_cast<unsigned>(6 * (i / 16000));
        const std::string text = "t" + std::to_string(i);
        // In version 2 a cell carries three attribute bytes where the later versions have a 16-bit
        // format number, and lengths of text and formula are one byte, not two. That is why the
        // two branches cannot share their bodies.
        if (version == 2) {
            Rec(r, 0x0003, Bytes().u16(row).u16(c).u8(0).u8(0).u8(0).f64(static_cast<double>(i)));
            // The record for integers holds 16 bits without a sign, so the value comes round at
            // 60,000.
            Rec(r, 0x0002, Bytes().u16(row).u16(c + 1).u8(0).u8(0).u8(0).u16(static_cast<unsigned>(i % 60000)));
            Rec(r, 0x0004, Bytes().u16(row).u16(c + 2).u8(0).u8(0).u8(0).u8(static_cast<unsigned>(text.size())).chars(text));
            Rec(r, 0x0001, Bytes().u16(row).u16(c + 3).u8(0).u8(0).u8(0));
            Rec(r, 0x0005, Bytes().u16(row).u16(c + 4).u8(0).u8(0).u8(0).u8(1).u8(0));
            Rec(r, 0x0006, Bytes().u16(row).u16(c + 5).u8(0).u8(0).u8(0).f64(2).u8(0).u8(3).u8(0x1E).u16(2));
        } else {
            // Of the records used here only the formula has an id that differs between versions 3
            // and 4; the rest of the cells are written alike for both.
            const unsigned formulaId = version == 3 ? 0x0206 : 0x0406;
            Rec(r, 0x0203, Bytes().u16(row).u16(c).u16(15).f64(static_cast<double>(i)));
            Rec(r, 0x0204, Bytes().u16(row).u16(c + 1).u16(15).u16(static_cast<unsigned>(text.size())).chars(text));
            // The value is packed in 32 bits as the upper part of a double; 0x3FF00000 is the
            // upper half of 1.0.
            Rec(r, 0x027E, Bytes().u16(row).u16(c + 2).u16(15).u32(0x3FF00000u));
            Rec(r, 0x0201, Bytes().u16(row).u16(c + 3).u16(15));
            Rec(r, 0x0205, Bytes().u16(row).u16(c + 4).u16(15).u8(1).u8(0));
            Rec(r, formulaId, Bytes().u16(row).u16(c + 5).u16(15).f64(2).u16(0).u16(3).u8(0x1E).u16(2));
        }
    }
    return OldSheet(version, r);
}

// n worksheets of their own parts (so n relationships, n content-type
// overrides and n zip entries), the first one selected.
std::vector<uint8_t> XlsxSheets(int64_t n)
{
    TXlsxBench b;
    std::string sheets;
    for (int64_t i = 0; i < n; ++i) {
        // One number serves as sheet name, sheet id, relationship and part name, so all the lists
        // grow together and each sheet leads to its own part.
        const std::string k = std::to_string(i + 1);
        sheets += "<sheet name=\"Sheet" + k + "\" sheetId=\"" + k + "\" r:id=\"rId" + k + "\"/>";
        b.Rels.push_back({"xl/workbook.xml", "rId" + k, "worksheet", "worksheets/sheet" + k + ".xml"});
        b.Parts.push_back({"xl/worksheets/sheet" + k + ".xml",
                           "<worksheet xmlns=\"" + kMainNs + "\"><sheetViews><sheetView" +
                               (i == 0 ? " tabSelected=\"1\"" : "") + " workbookViewId=\"0\"/></sheetViews><sheetData>"
                               "<row r=\"1\"><c r=\"A1\"><v>" + k + "</v></c></row></sheetData></worksheet>",
                           "spreadsheetml.worksheet+xml"});
    }
    b.Parts.push_back({"xl/workbook.xml", "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><sheets>" +
                                              sheets + "</sheets></workbook>",
                       "spreadsheetml.sheet.main+xml"});
    return b.Build();
}

// A sheet with n notes by n authors, and the legacy drawing of their n boxes.
std::vector<uint8_t> XlsxNotes(int64_t n, bool lastFirst = false)
{
    std::string authors, comments, shapes;
    for (int64_t j = 0; j < n; ++j) {
        const int64_t i = lastFirst ? n - 1 - j : j;
        const std::string k = std::to_string(i);
        authors += "<author>Author " + k + "</author>";
        // The comment for i is on B<i+1>. The authors are listed in the order of writing, and each
        // comment names one by its place in that list.
        comments += "<comment ref=\"B" + std::to_string(i + 1) + "\" authorId=\"" + k + "\"><text><r><t>Note " + k +
                    "</t></r></text></comment>";
        // The box of a note is found by the row and column in its client data, not by its id. They
        // count from 0: for i = 4 the comment is on B5 and the box says row 4, column 1. Matching
        // each note with a walk over the boxes would cost n * n / 2.
        shapes += "<v:shape id=\"_x0000_s" + std::to_string(1025 + i) + "\" type=\"#_x0000_t202\" "
                  "style=\"position:absolute;width:108pt;height:59pt;visibility:hidden\" fillcolor=\"#ffffe1\">"
                  "<v:fill color2=\"#ffffe1\"/><v:textbox/><x:ClientData ObjectType=\"Note\"><x:MoveWithCells/>"
                  "<x:Anchor>2, 15, " + std::to_string(i) + ", 10, 4, 15, " + std::to_string(i + 4) + ", 4</x:Anchor>"
                  "<x:AutoFill>False</x:AutoFill><x:Row>" + std::to_string(i) + "</x:Row><x:Column>1</x:Column>"
                  "</x:ClientData></v:shape>";
    }
    // The sheet names only the drawing, by rId8. The comments part is not mentioned in the sheet's
    // XML; the relationship to it is all there is.
    TXlsxBench b = XlsxBook("<sheetData/><legacyDrawing r:id=\"rId8\"/>");
    b.Parts.push_back({"xl/comments1.xml", "<comments xmlns=\"" + kMainNs + "\"><authors>" + authors +
                                               "</authors><commentList>" + comments + "</commentList></comments>",
                       "spreadsheetml.comments+xml"});
    b.Parts.push_back({"xl/drawings/vmlDrawing1.vml",
                       "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                       "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shapetype id=\"_x0000_t202\" "
                       "coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\"/>" + shapes + "</xml>",
                       "application/vnd.openxmlformats-officedocument.vmlDrawing"});
    b.Rels.push_back({"xl/worksheets/sheet1.xml", "rId7", "comments", "../comments1.xml"});
    b.Rels.push_back({"xl/worksheets/sheet1.xml", "rId8", "vmlDrawing", "../drawings/vmlDrawing1.vml"});
    return b.Build();
}

// A sheet with n option buttons in its legacy drawing, one a row, with no
// group box (all of them one group), or with a group box around each
// perBox rows, as a form of questions would have.
std::vector<uint8_t> XlsxOptionButtons(int64_t n, bool boxes = false, int64_t perBox = 3)
{
    std::string shapes;
    // Without boxes the loop is skipped. Each box spans the rows i to i + perBox at its left and
    // right of the buttons' columns, and its id lies above all the buttons': with n = 6 and three
    // to a box, the buttons have 1025 to 1030 and the boxes 1031 and 1034.
    for (int64_t i = 0; boxes && i < n; i += perBox) {
        shapes += "<v:shape id=\"_x0000_s" + std::to_string(1025 + n + i) + "\" type=\"#_x0000_t201\" "
                  "style=\"position:absolute;width:120pt;height:45pt\"><x:ClientData ObjectType=\"GBox\">"
                  "<x:Anchor>0, 0, " + std::to_string(i) + ", 0, 3, 0, " + std::to_string(i + perBox) +
                  ", 0</x:Anchor></x:ClientData></v:shape>";
    }
    // A button takes the upper part of one row between the columns 1 and 2, inside the box's 0 to
    // 3. Which box holds a button can be told by position alone; testing every box for every
    // button would cost n * n / perBox.
    for (int64_t i = 0; i < n; ++i) {
        const std::string row = std::to_string(i);
        shapes += "<v:shape id=\"_x0000_s" + std::to_string(1025 + i) + "\" type=\"#_x0000_t201\" "
                  "style=\"position:absolute;width:80pt;height:15pt\"><x:ClientData ObjectType=\"Radio\">"
                  "<x:Anchor>1, 0, " + row + ", 0, 2, 0, " + row + ", 15</x:Anchor></x:ClientData></v:shape>";
    }
    // The sheet has no cells; the drawing behind rId8 is all there is to load.
    TXlsxBench b = XlsxBook("<sheetData/><legacyDrawing r:id=\"rId8\"/>");
    b.Parts.push_back({"xl/drawings/vmlDrawing1.vml",
                       "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                       "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><v:shapetype id=\"_x0000_t201\" "
                       "coordsize=\"21600,21600\" o:spt=\"201\" path=\"m,l,21600r21600,l21600,xe\"/>" + shapes + "</xml>",
                       "application/vnd.openxmlformats-officedocument.vmlDrawing"});
    b.Rels.push_back({"xl/worksheets/sheet1.xml", "rId8", "vmlDrawing", "../drawings/vmlDrawing1.vml"});
    return b.Build();
}

std::string ColumnName(int64_t col)
{
    std::string name;
    // Letters are put in front as the number is divided down: 0 gives A, 25 Z, 26 AA, 701 ZZ and
    // 702 AAA. Taking one off before each division accounts for there being no digit for zero. A
    // column of -1 gives an empty name.
    for (int64_t c = col + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name;
}

// A table of n columns over a header row and one row of numbers.
std::vector<uint8_t> XlsxTableColumns(int64_t n)
{
    std::string header, values, columns;
    for (int64_t i = 0; i < n; ++i) {
        const std::string col = ColumnName(i), k = std::to_string(i + 1);
        // The header cell holds the same text as the column's name in the table part. A table's
        // column names are those of its header row, so the two are made together from k.
        header += "<c r=\"" + col + "1\" t=\"inlineStr\"><is><t>Col" + k + "</t></is></c>";
        values += "<c r=\"" + col + "2\"><v>" + k + "</v></c>";
        columns += "<tableColumn id=\"" + k + "\" name=\"Col" + k + "\"/>";
    }
    // The range ends in the last column and row 2: for n = 3 it is A1:C2. At 8,000 columns, the
    // most the case asks for, the sheet's 16,384 are not reached.
    const std::string ref = "A1:" + ColumnName(n - 1) + "2";
    TXlsxBench b = XlsxBook("<sheetData><row r=\"1\">" + header + "</row><row r=\"2\">" + values +
                            "</row></sheetData><tableParts count=\"1\"><tablePart r:id=\"rId7\"/></tableParts>");
    b.Parts.push_back({"xl/tables/table1.xml", "<table xmlns=\"" + kMainNs + "\" id=\"1\" name=\"T1\" displayName=\"T1\" ref=\"" +
                                                   ref + "\"><tableColumns count=\"" + std::to_string(n) + "\">" + columns +
                                                   "</tableColumns></table>",
                       "spreadsheetml.table+xml"});
    b.Rels.push_back({"xl/worksheets/sheet1.xml", "rId7", "table", "../tables/table1.xml"});
    return b.Build();
}

// An external link of n sheets, the first holding n cached cells, and n
// names of the sheets.
std::vector<uint8_t> XlsxExternalLink(int64_t n)
{
    std::string names, data = "<sheetData sheetId=\"0\">";
    // The names of all n sheets are collected, and in the same loop the n cells of the first
    // sheet. The cells go one to a row in column A, each with its number as value.
    for (int64_t i = 0; i < n; ++i) {
        names += "<sheetName val=\"S" + std::to_string(i) + "\"/>";
        data += "<row r=\"" + std::to_string(i + 1) + "\"><cell r=\"A" + std::to_string(i + 1) + "\"><v>" +
                std::to_string(i) + "</v></cell></row>";
    }
    // The first sheet's element is left open above. Each round closes the one before and opens the
    // next, and the last is closed where the part is put together, so opening and closing tags
    // match for n = 1 as well.
    for (int64_t i = 1; i < n; ++i)
        data += "</sheetData><sheetData sheetId=\"" + std::to_string(i) + "\">";
    TXlsxBench b = XlsxBook("<sheetData/>", "", "<externalReferences><externalReference r:id=\"rId6\"/></externalReferences>");
    b.Parts.push_back({"xl/externalLinks/externalLink1.xml",
                       "<externalLink xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><externalBook r:id=\"rId1\">"
                       "<sheetNames>" + names + "</sheetNames><sheetDataSet>" + data + "</sheetData></sheetDataSet>"
                       "</externalBook></externalLink>",
                       "spreadsheetml.externalLink+xml"});
    b.Rels.push_back({"xl/workbook.xml", "rId6", "externalLink", "externalLinks/externalLink1.xml"});
    // The link's target is the path of another file and is not a part of the package, so there is
    // nothing behind it to load; what is read are the cached values.
    b.Rels.push_back({"xl/externalLinks/externalLink1.xml", "rId1", "externalLinkPath", "file:///C:/other.xlsx"});
    return b.Build();
}

// Shared strings of n strings of two runs and one string of n runs, and a
// cell showing each.
std::vector<uint8_t> XlsxRichStrings(int64_t n)
{
    std::string items, cells, runs;
    const std::string run = "<rPr><b/><sz val=\"11\"/><color rgb=\"FFFF0000\"/><rFont val=\"Calibri\"/></rPr>";
    for (int64_t i = 0; i < n; ++i) {
        items += "<si><r>" + run + "<t>a" + std::to_string(i) + "</t></r><r><t xml:space=\"preserve\"> b</t></r></si>";
        // Gathers one run for each round, to make the single string of n runs that follows the
        // short ones. It costs n only if joining the runs does not copy the text so far each time.
        runs += "<r>" + run + "<t>" + std::to_string(i % 10) + "</t></r>";
        cells += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) + "\" t=\"s\"><v>" +
                 std::to_string(i) + "</v></c></row>";
    }
    // The long string is put last in the table and so has the index n, right after 0 to n - 1.
    cells += "<row r=\"" + std::to_string(n + 1) + "\"><c r=\"A" + std::to_string(n + 1) + "\" t=\"s\"><v>" +
             std::to_string(n) + "</v></c></row>";
    TXlsxBench b = XlsxBook("<sheetData>" + cells + "</sheetData>");
    b.Parts.push_back({"xl/sharedStrings.xml", "<sst xmlns=\"" + kMainNs + "\">" + items + "<si>" + runs + "</si></sst>",
                       "spreadsheetml.sharedStrings+xml"});
    b.Rels.push_back({"xl/workbook.xml", "rId5", "sharedStrings", "sharedStrings.xml"});
    return b.Build();
}

// One element of n attributes (each name checked against those before it).
std::string ManyAttributes(int64_t n)
{
    std::string attributes;
    // Every name is different, so a check for duplicates never ends early. Comparing each name
    // with all before it would take n * n / 2 comparisons, 8 billion for the 128,000 of the larger
    // run.
    for (int64_t i = 0; i < n; ++i)
        attributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return "<r><x" + attributes + "><y/></x></r>";
}

// n custom views of the sheet, each with its pane and selection.
std::vector<uint8_t> XlsxCustomViews(int64_t n)
{
    std::string views;
    for (int64_t i = 0; i < n; ++i) {
        // The text is 38 characters: 32 digits, four hyphens and two braces, so the buffer has
        // room to spare. Only the first eight digits change, and they begin at 1.
        char guid[64];
        std::snprintf(guid, sizeof guid, "{%08X-1111-2222-3333-444455556666}", static_cast<unsigned>(i + 1));
        // Two rows are frozen at the top, so the first row that can stand below them is 3. The
        // remainder keeps the row inside the 1,048,576 of the sheet.
        const std::string row = std::to_string(i % 1000000 + 3);
        views += std::string("<customSheetView guid=\"") + guid + "\" scale=\"90\"><pane ySplit=\"2\" topLeftCell=\"A" +
                 row + "\" activePane=\"bottomLeft\" state=\"frozen\"/><selection pane=\"bottomLeft\" activeCell=\"B" + row +
                 "\" sqref=\"B" + row + "\"/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                 "header=\"0.3\" footer=\"0.3\"/></customSheetView>";
    }
    return XlsxBook("<sheetData/><customSheetViews>" + views + "</customSheetViews>").Build();
}

// n hyperlinks to web addresses, each through a relationship of its own.
std::vector<uint8_t> XlsxLinkRelationships(int64_t n)
{
    std::string links = "<hyperlinks>";
    TXlsxBench b;
    // The elements come first because XlsxBook needs the whole sheet text; the relationships are
    // added to the book it returns. The same i makes the id in both loops.
    for (int64_t i = 0; i < n; ++i)
        links += "<hyperlink ref=\"A" + std::to_string(i + 1) + "\" r:id=\"rIdL" + std::to_string(i) + "\"/>";
    b = XlsxBook("<sheetData/>" + links + "</hyperlinks>");
    for (int64_t i = 0; i < n; ++i)
        b.Rels.push_back({"xl/worksheets/sheet1.xml", "rIdL" + std::to_string(i), "hyperlink",
                          "http://example.invalid/" + std::to_string(i)});
    return b.Build();
}

// --- Sorted lists filled from input given last first ---------------------------

// n rows of one number each, the rows written from the last to the first
// (or shuffled), with n one-column widths and n merged pairs in that order too.
std::vector<uint8_t> XlsxRowsColsMergesLastFirst(int64_t n, bool lastFirst, bool shuffled = false)
{
    std::string cols = "<cols>", rows, merges;
    // When not shuffled this is 0 to n - 1, and it is not looked at when lastFirst is set, which
    // therefore goes before shuffled. The seed is fixed, so the shuffled file is the same on every
    // run.
    const std::vector<int64_t> order = ColumnOrder(n, shuffled, 7);
    for (int64_t k = 0; k < n; ++k) {
        const int64_t i = lastFirst ? n - 1 - k : order[static_cast<size_t>(k)];
        const std::string r = std::to_string(i + 1);
        // Widths are given only for columns the sheet has; rows and merged pairs go on for all n.
        // The three lists are filled in one loop and so have the same order.
        if (i < 16384)
            cols += "<col min=\"" + std::to_string(i + 1) + "\" max=\"" + std::to_string(i + 1) +
                    "\" width=\"12\" customWidth=\"1\"/>";
        rows += "<row r=\"" + r + "\" ht=\"20\" customHeight=\"1\"><c r=\"A" + r + "\"><v>" + r + "</v></c></row>";
        merges += "<mergeCell ref=\"B" + r + ":C" + r + "\"/>";
    }
    return XlsxBook(cols + "</cols><sheetData>" + rows + "</sheetData><mergeCells count=\"" + std::to_string(n) + "\">" +
                    merges + "</mergeCells>").Build();
}

// n rows of BIFF8 ROW records and a number each, and a NOTE beside each
// number, all given from the last row to the first (or shuffled, or in order).
TBiff8Book Biff8RowsAndNotesLastFirst(int64_t n, bool lastFirst, bool shuffled = false)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    // One order for all three loops below, so that rows, cells and notes come in the same
    // sequence.
    const std::vector<int64_t> order = ColumnOrder(n, shuffled, 7);
    // All the ROW records are written first, then all the cells, then all the notes. In the second
    // loop every row exists already, so what is measured there is finding it, while the first
    // measures putting rows in place.
    for (int64_t k = 0; k < n; ++k) {
        const unsigned row = static_cast<unsigned>(lastFirst ? n - 1 - k : order[static_cast<size_t>(k)]);
        AddToSheet(book, 0, Row(row, 300, true, 15));
    }
    for (int64_t k = 0; k < n; ++k) {
        const unsigned row = static_cast<unsigned>(lastFirst ? n - 1 - k : order[static_cast<size_t>(k)]);
        AddToSheet(book, 0, Number(row, 0, 15, row));
    }
    for (int64_t k = 0; k < n; ++k) {
        const unsigned row = static_cast<unsigned>(lastFirst ? n - 1 - k : order[static_cast<size_t>(k)]);
        // The note sits in column 1, beside the number in column 0. Its object number is row + 1,
        // so it is never 0 and stays the same in whichever order the notes come.
        AddToSheet(book, 0, {0x001C, Bytes().u16(row).u16(1).u16(0).u16(row + 1).u16(3).u8(0).chars("Ann").u8(0).v});
    }
    return book;
}

// n col elements of one column each, widths alternating so no two runs
// join, given from the last column to the first (or in order); past the
// sheet's 16,384 columns they set the same columns again.
std::vector<uint8_t> XlsxColumnsLastFirst(int64_t n, bool lastFirst)
{
    std::string cols = "<cols>";
    for (int64_t k = 0; k < n; ++k) {
        // After 16,384 elements the columns start again, so a larger n sets widths a second time
        // and does not leave the sheet.
        const int64_t i = (lastFirst ? n - 1 - k : k) % 16384;
        // Neighbouring columns get the widths 10, 11 and 12 in turn, so no two in a row are equal.
        // Each further round over the columns shifts the turn by one: column 0 has 10 in the first
        // and 11 in the second, so a repeated element does change something.
        cols += "<col min=\"" + std::to_string(i + 1) + "\" max=\"" + std::to_string(i + 1) + "\" width=\"" +
                std::to_string(10 + (i + k / 16384) % 3) + "\" customWidth=\"1\"/>";
    }
    return XlsxBook(cols + "</cols><sheetData/>").Build();
}

// Opens the workbook and reads every cell of its first sheet: the value
// (formula texts made on asking) and the text shown.
std::function<void()> OpenAndReadCells(std::vector<uint8_t> file)
{
    return [file = std::move(file)] {
        TMemoryStream stream(file);
        TXlsFile workbook;
        workbook.OpenFromStream(stream);
        size_t seen = 0;
        std::string shown;
        const int32_t rows = workbook.GetSheetRowCount(1);
        for (int32_t r = 1; r <= rows; ++r)
            for (int32_t i = 1; i <= workbook.ColCountInRow(1, r); ++i) {
                const int32_t c = workbook.ColFromIndex(1, r, i);
                const TCellValue v = workbook.GetCellValue(r, c);
                const std::u16string text = workbook.GetCellText(r, c).Value();
                // The text of a formula is asked for because it is made only then; without this
                // the opening alone would be measured for formulas.
                seen += text.size() + (v.IsFormula() ? v.AsFormula().Text().size() : 0);
                // The first three rows are enough to see that the cells are what the case means;
                // listing more would make the text itself a part of the cost.
                if (std::getenv("BENCH_SHOW") && r <= 3)
                    shown += std::to_string(r) + "," + std::to_string(c) + " " +
                             (v.IsFormula() ? Utf16ToUtf8(v.AsFormula().Text()) : "") + " [" + Utf16ToUtf8(text) + "]\n";
            }
        Show(shown + "cells read " + std::to_string(seen) + "\n");
    };
}

// --- Sweep of the loaders not yet measured ---------------------------------------

// A sheet part of the rows given (each its own <row>), the sheet's extra
// elements after the cells.
std::string RowsXml(int64_t n, const std::function<std::string(int64_t row)>& cells)
{
    std::string rows;
    // The row number is handed to the callback counted from 1, so it can be used in cell
    // references as it is.
    for (int64_t i = 0; i < n; ++i)
        rows += "<row r=\"" + std::to_string(i + 1) + "\">" + cells(i + 1) + "</row>";
    return "<sheetData>" + rows + "</sheetData>";
}

// Shared strings of n strings, each with two phonetic runs and its phonetic
// properties, one string of n phonetic runs, and a cell showing each.
std::vector<uint8_t> XlsxPhoneticStrings(int64_t n)
{
    std::string items, runs;
    for (int64_t i = 0; i < n; ++i) {
        // The two phonetic runs cover characters 0 to 2 and 2 to 4 of the text, one following the
        // other.
        items += "<si><t>kanji" + std::to_string(i) + "</t><rPh sb=\"0\" eb=\"2\"><t>ka</t></rPh><rPh sb=\"2\" eb=\"4\">"
                 "<t>nj</t></rPh><phoneticPr fontId=\"0\" type=\"noConversion\"/></si>";
        // The runs of the long string go round over its four characters: the start is 0 to 3 and
        // the end one more, so none reaches past "long". Many runs therefore cover the same
        // character.
        runs += "<rPh sb=\"" + std::to_string(i % 4) + "\" eb=\"" + std::to_string(i % 4 + 1) + "\"><t>r</t></rPh>";
    }
    items += "<si><t>long</t>" + runs + "<phoneticPr fontId=\"0\"/></si>";
    // n + 1 rows for the n short strings and the long one. Rows count from 1 and strings from 0,
    // hence r - 1.
    TXlsxBench b = XlsxBook(RowsXml(n + 1, [](int64_t r) {
        return "<c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>" + std::to_string(r - 1) + "</v></c>";
    }) + "<phoneticPr fontId=\"0\" type=\"noConversion\"/>");
    b.Parts.push_back({"xl/sharedStrings.xml", "<sst xmlns=\"" + kMainNs + "\">" + items + "</sst>",
                       "spreadsheetml.sharedStrings+xml"});
    b.Rels.push_back({"xl/workbook.xml", "rId5", "sharedStrings", "sharedStrings.xml"});
    return b.Build();
}

// A frozen sheet view whose four panes each select n ranges.
std::vector<uint8_t> XlsxSelectionRanges(int64_t n)
{
    std::string view = "<sheetViews><sheetView workbookViewId=\"0\"><pane xSplit=\"1\" ySplit=\"1\" topLeftCell=\"B2\" "
                       "activePane=\"bottomRight\" state=\"frozen\"/>";
    // Each of the four panes gets the full list of n ranges, so the sheet has 4n ranges in all.
    for (const char* pane : {"topRight", "bottomLeft", "bottomRight", "topLeft"}) {
        std::string sqref;
        for (int64_t i = 0; i < n; ++i)
            sqref += (i ? " B" : "B") + std::to_string(2 * (i % 500000) + 2) + ":C" + std::to_string(2 * (i % 500000) + 2);
        view += std::string("<selection pane=\"") + pane + "\" activeCell=\"B2\" activeCellId=\"0\" sqref=\"" + sqref + "\"/>";
    }
    return XlsxBook(view + "</sheetView></sheetViews><sheetData/>").Build();
}

// n protected ranges of the sheet, each of two areas.
std::vector<uint8_t> XlsxProtectedRanges(int64_t n)
{
    std::string ranges;
    for (int64_t i = 0; i < n; ++i) {
        const std::string r = std::to_string(i % 1000000 + 1);
        // The two areas lie in the same row with column C left free between them, so they remain
        // two and are not one range.
        ranges += "<protectedRange name=\"Range" + std::to_string(i) + "\" sqref=\"A" + r + ":B" + r + " D" + r + "\"/>";
    }
    return XlsxBook("<sheetData/><sheetProtection sheet=\"1\"/><protectedRanges>" + ranges + "</protectedRanges>").Build();
}

// n sparkline groups in the sheet's extension list, each of one sparkline,
// and n extensions of unknown kinds.
std::vector<uint8_t> XlsxSparklines(int64_t n)
{
    std::string groups, others;
    for (int64_t i = 0; i < n; ++i) {
        const std::string r = std::to_string(i % 1000000 + 1);
        // Each group holds one sparkline, drawn from A to C of its row and placed in D, so the
        // number of groups is what grows and not their size.
        groups += "<x14:sparklineGroup displayEmptyCellsAs=\"gap\"><x14:colorSeries rgb=\"FF376092\"/><x14:sparklines>"
                  "<x14:sparkline><xm:f>Sheet1!A" + r + ":C" + r + "</xm:f><xm:sqref>D" + r +
                  "</xm:sqref></x14:sparkline></x14:sparklines></x14:sparklineGroup>";
        char guid[64];
        // The extension ids differ in their first eight digits, counted from 1. They are of no
        // known kind, so each extension has to be kept for itself.
        std::snprintf(guid, sizeof guid, "{%08X-0000-4000-8000-000000000000}", static_cast<unsigned>(i + 1));
        others += std::string("<ext uri=\"") + guid + "\"><x:other n=\"" + r + "\"/></ext>";
    }
    return XlsxBook("<sheetData/><extLst xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
                    "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\" xmlns:x=\"urn:x\">"
                    "<ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\"><x14:sparklineGroups>" + groups +
                    "</x14:sparklineGroups></ext>" + others + "</extLst>")
        .Build();
}

// n rows of a shared formula group of four cells, n array formulas of two
// cells and n data-table cells, each formula's result cached.
std::vector<uint8_t> XlsxFormulaKinds(int64_t n)
{
    return XlsxBook(RowsXml(n, [](int64_t r) {
               const std::string k = std::to_string(r), si = std::to_string(r - 1);
               // B holds the shared formula's text and the range B to E; C, D and E have only the
               // group's number, which must be the same in the four cells and differ from row to
               // row. F holds the array formula for F and G, and G has just a value. The data
               // table is the single cell H.
               return "<c r=\"A" + k + "\"><v>" + k + "</v></c><c r=\"B" + k + "\"><f t=\"shared\" ref=\"B" + k + ":E" + k +
                      "\" si=\"" + si + "\">A" + k + "*2</f><v>2</v></c><c r=\"C" + k + "\"><f t=\"shared\" si=\"" + si +
                      "\"/><v>4</v></c><c r=\"D" + k + "\"><f t=\"shared\" si=\"" + si + "\"/><v>0</v></c><c r=\"E" + k +
                      "\"><f t=\"shared\" si=\"" + si + "\"/><v>0</v></c><c r=\"F" + k + "\"><f t=\"array\" ref=\"F" + k +
                      ":G" + k + "\">A" + k + ":B" + k + "*3</f><v>3</v></c><c r=\"G" + k + "\"><v>6</v></c><c r=\"H" + k +
                      "\"><f t=\"dataTable\" ref=\"H" + k + ":H" + k + "\" dt2D=\"0\" dtr=\"0\" r1=\"A1\"/><v>1</v></c>";
           }))
        .Build();
}

// n worksheets, and on the first n formulas each naming one of them by a
// 3-D reference, n naming a cell of an external book of n sheets and n
// naming a defined name of their own.
std::vector<uint8_t> XlsxFormulasNamingSheets(int64_t n)
{
    TXlsxBench b;
    std::string sheets, names, extSheets;
    for (int64_t i = 0; i < n; ++i) {
        const std::string k = std::to_string(i + 1);
        sheets += "<sheet name=\"Sheet " + k + "\" sheetId=\"" + k + "\" r:id=\"rId" + k + "\"/>";
        // The first sheet has the formulas; all the others share one empty part, so their number
        // grows without adding parts.
        b.Rels.push_back({"xl/workbook.xml", "rId" + k, "worksheet", i == 0 ? "worksheets/sheet1.xml" : "worksheets/sheet2.xml"});
        names += "<definedName name=\"Name" + k + "\">'Sheet " + k + "'!$A$1</definedName>";
        extSheets += "<sheetName val=\"E" + k + "\"/>";
    }
    const std::string rows = RowsXml(n, [](int64_t r) {
        const std::string k = std::to_string(r);
        // Row k names sheet k, sheet k of the external book and name k, so no two rows look up the
        // same thing. The quotes are needed because the sheet names contain a space. The [1] is
        // the place of the external book in the workbook's list.
        return "<c r=\"A" + k + "\"><f>'Sheet " + k + "'!B1+1</f><v>1</v></c><c r=\"B" + k + "\"><f>[1]E" + k +
               "!A1*2</f><v>0</v></c><c r=\"C" + k + "\"><f>Name" + k + "*3</f><v>3</v></c>";
    });
    b.Parts.push_back({"xl/workbook.xml", "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><sheets>" + sheets +
                                              "</sheets><externalReferences><externalReference r:id=\"rIdx\"/>"
                                              "</externalReferences><definedNames>" + names + "</definedNames></workbook>",
                       "spreadsheetml.sheet.main+xml"});
    b.Parts.push_back({"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + kMainNs + "\">" + rows + "</worksheet>",
                       "spreadsheetml.worksheet+xml"});
    b.Parts.push_back({"xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + kMainNs + "\"><sheetData/></worksheet>",
                       "spreadsheetml.worksheet+xml"});
    b.Parts.push_back({"xl/externalLinks/externalLink1.xml",
                       "<externalLink xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><externalBook r:id=\"rId1\">"
                       "<sheetNames>" + extSheets + "</sheetNames></externalBook></externalLink>",
                       "spreadsheetml.externalLink+xml"});
    b.Rels.push_back({"xl/workbook.xml", "rIdx", "externalLink", "externalLinks/externalLink1.xml"});
    b.Rels.push_back({"xl/externalLinks/externalLink1.xml", "rId1", "externalLinkPath", "file:///C:/other.xlsx"});
    return b.Build();
}

// A theme whose major and minor fonts each name n scripts.
std::vector<uint8_t> XlsxThemeScripts(int64_t n)
{
    std::string scripts;
    // The same n entries are put into the major and the minor fonts below, so the loader meets 2n
    // of them.
    for (int64_t i = 0; i < n; ++i)
        scripts += "<a:font script=\"Scr" + std::to_string(i) + "\" typeface=\"Face" + std::to_string(i) + "\"/>";
    std::string colors;
    // A theme's colour scheme has twelve fixed places. All are given, in one colour, so the scheme
    // is complete and the fonts are what the case is about.
    for (const char* c : {"dk1", "lt1", "dk2", "lt2", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6",
                          "hlink", "folHlink"})
        colors += std::string("<a:") + c + "><a:srgbClr val=\"112233\"/></a:" + c + ">";
    const std::string fonts = "<a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>" + scripts;
    const std::string theme = "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\">"
                              "<a:themeElements><a:clrScheme name=\"C\">" + colors + "</a:clrScheme><a:fontScheme name=\"F\">"
                              "<a:majorFont>" + fonts + "</a:majorFont><a:minorFont>" + fonts + "</a:minorFont>"
                              "</a:fontScheme><a:fmtScheme name=\"S\"/></a:themeElements></a:theme>";
    TXlsxBench b = XlsxBook("<sheetData/>");
    b.Parts.push_back({"xl/theme/theme1.xml", theme, "theme+xml"});
    b.Rels.push_back({"xl/workbook.xml", "rId7", "theme", "theme/theme1.xml"});
    return b.Build();
}

// n connections and a query table over each, on a table of its own.
std::vector<uint8_t> XlsxConnections(int64_t n)
{
    std::string connections;
    // Ids count from 1. Name and source carry the number too, so no two connections are equal. The
    // sheet of the book stays empty, and the workbook leads to the connections through the
    // relationship made below.
    for (int64_t i = 0; i < n; ++i)
        connections += "<connection id=\"" + std::to_string(i + 1) + "\" name=\"Query" + std::to_string(i) +
                       "\" type=\"1\" refreshedVersion=\"6\"><dbPr connection=\"DSN=x" + std::to_string(i) +
                       "\" command=\"select 1\"/></connection>";
    TXlsxBench b = XlsxBook("<sheetData/>");
    b.Parts.push_back({"xl/connections.xml", "<connections xmlns=\"" + kMainNs + "\">" + connections + "</connections>",
                       "spreadsheetml.connections+xml"});
    b.Rels.push_back({"xl/workbook.xml", "rId8", "connections", "connections.xml"});
    return b.Build();
}

// A text box whose text (4n characters, at most 32,767) runs through
// CONTINUE records of four characters each.
TBiff8Book TextBoxOfManyContinues(int64_t n)
{
    Bytes anchor, sp;
    for (unsigned w : {0u, 1u, 0u, 1u, 0u, 3u, 0u, 5u, 0u})
        anchor.u16(w);
    sp.u32(1025).u32(0xA00);
    const auto shape = EscherBox(0xF004, {EscherRecord(0xCA2, 0xF00A, sp.v), EscherRecord(0, 0xF010, anchor.v),
                                          EscherRecord(0, 0xF011, {}), EscherRecord(0, 0xF00D, {})});
    // Four characters to a record up to the 32,767 a cell or box may hold; at the larger size of
    // the case there are 32,000, so the number of records still grows by eight.
    const size_t length = static_cast<size_t>(std::min<int64_t>(4 * n, 32767));
    // The object comes first and the text record after it, which states the number of characters
    // and 16 bytes of runs. Both follow in CONTINUE records, and their amounts must match what is
    // stated here.
    std::vector<TRec> after{{0x005D, Bytes().u16(0x15).u16(0x12).u16(0x06).u16(1).zeros(14).u32(0).v},
                            {0x01B6, Bytes().u16(0x0212).u16(0).zeros(6).u16(static_cast<unsigned>(length)).u16(16).u16(0)
                                         .u16(0).v}};
    for (size_t left = length; left > 0;) {
        const size_t take = std::min<size_t>(4, left);
        // Each piece starts with the byte for the character width, as a string that is cut has to
        // give it again. Four characters so cost a record of five bytes and a header.
        after.push_back({0x003C, Bytes().u8(0).chars(std::string(take, static_cast<char>('a' + left % 26))).v});
        left -= take;
    }
    // Two runs of 8 bytes, the 16 stated above: one from character 0 and one at the end of the
    // text, which closes the list. They are in a record of their own, after the characters.
    after.push_back({0x003C, Bytes().u16(0).u16(0).u32(0).u16(static_cast<unsigned>(length)).u16(0).u32(0).v});
    return DrawingBook(EscherBox(0xF002, {EscherBox(0xF003, {shape})}), after);
}

// A shared string cut into n CONTINUE records of a few characters each, a
// rich string whose runs are cut so too, and a cell showing each.
TBiff8Book StringsOfManyContinues(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    // Capped at what the 16-bit length can say. The case's larger size asks for 64,000 characters,
    // just under it.
    const size_t length = static_cast<size_t>(std::min<int64_t>(4 * n, 65535));
    std::vector<std::vector<uint8_t>> pieces;
    pieces.push_back(Bytes().u32(2).u32(2).u16(static_cast<unsigned>(length)).u8(0).v);
    for (size_t left = length; left > 0;) {
        const size_t take = std::min<size_t>(4, left);
        // The first record is 11 bytes before any characters: two counts of 4, the length and the
        // width byte. The first four characters go there, as its size is still 11. From then on
        // every four characters open a new piece, which begins with the width byte.
        if (pieces.size() > 1 || pieces[0].size() > 11)
            pieces.push_back({0});
        pieces.back().insert(pieces.back().end(), take, static_cast<uint8_t>('a' + left % 26));
        left -= take;
    }
    // The second string: 8 characters and n runs, the runs cut one per record.
    const size_t runs = static_cast<size_t>(std::min<int64_t>(n, 65535));
    // This piece starts a new string, so it has no width byte in front: its own header, with the
    // flag for runs, takes that place. The 8 characters are kept whole and only the runs are cut.
    pieces.push_back(Bytes().u16(8).u8(0x08).u16(static_cast<unsigned>(runs)).chars("abcdefgh").v);
    for (size_t i = 0; i < runs; ++i)
        pieces.push_back(Bytes().u16(static_cast<unsigned>(i % 8)).u16(0).v);
    std::vector<TRec> records;
    AddContinued(records, 0x00FC, pieces);
    book.Globals.insert(book.Globals.end() - 1, records.begin(), records.end());
    for (unsigned i = 0; i < 2; ++i)
        AddToSheet(book, 0, {0x00FD, Bytes().u16(i).u16(0).u16(15).u32(i).v});
    return book;
}

// An external book of 16 sheets, with a cache of n cells on each (one XCT
// and its CRN records per sheet), and a formula naming each sheet.
TBiff8Book ExternalCellCaches(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    std::vector<TRec> globals;
    constexpr unsigned sheets = 16;
    // The first entry is the external book with the number of its sheets and its name; the names
    // of the sheets are appended in the loop. Their order is the index the caches and the formulas
    // use.
    Bytes supbook = Bytes().u16(sheets).u16(7).u8(0).chars("\x01x.xlsx");
    for (unsigned i = 0; i < sheets; ++i) {
        const std::string s = "E" + std::to_string(i);
        supbook.u16(static_cast<unsigned>(s.size())).u8(0).chars(s);
    }
    globals.push_back({0x01AE, supbook.v});
    for (unsigned i = 0; i < sheets; ++i) {
        // States the number of cached rows and the sheet they belong to, and applies to the
        // records that follow until the next one. Each record there holds one number, in column 0
        // of row r.
        globals.push_back({0x0059, Bytes().u16(static_cast<unsigned>(n)).u16(i).v});
        for (int64_t r = 0; r < n; ++r)
            globals.push_back({0x005A, Bytes().u8(0).u8(0).u16(static_cast<unsigned>(r)).u8(1).f64(static_cast<double>(r)).v});
    }
    // The entry for the book itself comes after all the caches, so the caches stand directly
    // behind the book they belong to. The external book therefore is number 0 and this one number
    // 1.
    globals.push_back({0x01AE, Bytes().u16(1).u16(0x0401).v});
    Bytes externSheet = Bytes().u16(sheets);
    // Entry i is sheet i of book 0, so a formula can name the sheet by the entry's index.
    for (unsigned i = 0; i < sheets; ++i)
        externSheet.u16(0).u16(i).u16(i);
    globals.push_back({0x0017, externSheet.v});
    book.Globals.insert(book.Globals.end() - 1, globals.begin(), globals.end());
    for (unsigned i = 0; i < sheets; ++i) {
        // Formula i asks for the first cell of sheet i, which is in the cache as the first of n
        // values. Searching the cache from the end or in full would show in the time.
        Bytes tokens = Bytes().u8(0x3A).u16(i).u16(0).u16(0xC000);
        Bytes f = Bytes().u16(i).u16(0).u16(15).f64(0);
        f.u16(0).u32(0).u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v);
        AddToSheet(book, 0, {0x0006, f.v});
    }
    return book;
}

// n rows of a shared formula over four cells (SHRFMLA), an array formula
// over two cells (ARRAY) and a data table cell (TABLE).
TBiff8Book Biff8FormulaKinds(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    auto formula = [](unsigned row, unsigned col, unsigned flags, const Bytes& tokens) {
        Bytes f = Bytes().u16(row).u16(col).u16(15).f64(1).u16(flags).u32(0);
        f.u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v);
        return TRec{0x0006, f.v};
    };
    for (int64_t i = 0; i < n; ++i) {
        // Eight columns are used in a block, the number, the four shared cells, the two of the
        // array and the table, and blocks are ten columns apart so they do not meet.
        const unsigned row = static_cast<unsigned>(i % 65000), base = static_cast<unsigned>(10 * (i / 65000));
        AddToSheet(book, 0, Number(row, base, 15, static_cast<double>(i)));
        for (unsigned c = 1; c <= 4; ++c) {
            // Every cell of the group holds only a token that names the group's first cell, at
            // base + 1. The formula itself is in the record that follows the first of them.
            AddToSheet(book, 0, formula(row, base + c, 0x0008, Bytes().u8(0x01).u16(row).u16(base + 1)));
            // The shared formula is written once, straight after the first cell of the group. The
            // three cells after it find it by the row and column in their token; with n groups in
            // the sheet that is a search among n if it is not indexed.
            if (c == 1) {
                Bytes shr = Bytes().u16(row).u16(row).u8(base + 1).u8(base + 4).u8(0).u8(4);
                // The reference is relative to the cell that uses it: no rows down and, with 0xFF
                // for minus one, one column to the left. Each cell so doubles its left neighbour,
                // the first of them the number in column base.
                const Bytes tokens = Bytes().u8(0x2C).u16(0).u16(0xC000 | 0x00FF).u8(0x1E).u16(2).u8(0x05);
                shr.u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v);
                AddToSheet(book, 0, {0x04BC, shr.v});
            }
        }
        // The array's first cell points at itself, and the ARRAY record follows it at once. It
        // covers base + 5 and base + 6, and the second cell, written after it, points back to the
        // first.
        AddToSheet(book, 0, formula(row, base + 5, 0, Bytes().u8(0x01).u16(row).u16(base + 5)));
        Bytes arr = Bytes().u16(row).u16(row).u8(base + 5).u8(base + 6).u16(0).u32(0);
        const Bytes tokens = Bytes().u8(0x1E).u16(3);
        arr.u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v);
        AddToSheet(book, 0, {0x0221, arr.v});
        AddToSheet(book, 0, formula(row, base + 6, 0, Bytes().u8(0x01).u16(row).u16(base + 5)));
        // The cell of the data table works in the same way, with a token of another kind: it
        // points at itself and the TABLE record behind it covers this one cell.
        AddToSheet(book, 0, formula(row, base + 7, 0, Bytes().u8(0x02).u16(row).u16(base + 7)));
        AddToSheet(book, 0, {0x0236, Bytes().u16(row).u16(row).u8(base + 7).u8(base + 7).u16(0).u16(0).u16(0).u16(0).u16(0).v});
    }
    return book;
}

// A compound file of the workbook and n other streams (kept with the file).
std::vector<uint8_t> ManyStreams(int64_t n)
{
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> streams{{u"Workbook", SimpleBook({"Sheet1"}).Build()}};
    for (int64_t i = 0; i < n; ++i) {
        // The digits are plain ASCII, so widening each to 16 bits gives the right character.
        std::u16string name = u"Stream";
        for (char c : std::to_string(i))
            name += static_cast<char16_t>(c);
        // 64 bytes each, filled with the low byte of i. The workbook is the first stream of the
        // file and the same at every n, so the growth comes from the others.
        streams.push_back({name, std::vector<uint8_t>(64, static_cast<uint8_t>(i))});
    }
    return CompoundFile(streams);
}

// --- The conversion program's path ------------------------------------------------

// A scratch folder for the files the conversion reads and writes, removed
// with its contents.
struct TScratchFolder {
    // The folder belongs to the object and goes with it. A copy of the struct would remove the
    // same folder when it ends, so the cases hold it by a shared pointer.
    std::filesystem::path Path;
    TScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zvbenchXXXXXX").string();
        // mkdtemp replaces the six X in the text it is given and makes the folder, so it needs a
        // string it can write to. If it fails, the constructor throws before Path is set, and with
        // no finished object the destructor does not run and nothing is removed.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no scratch folder");
        Path = pattern;
    }
    ~TScratchFolder()
    {
        // With an error code passed, remove_all reports failure there instead of throwing, as a
        // destructor must not throw. A folder that cannot be removed is left behind.
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        const std::string file = (Path / name).string();
        // The stream is a temporary and ends with this statement, so the file is flushed and
        // closed before its name is returned to a reader.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return file;
    }
};

// SPSS's loadings table of m variables and k factors, the numbers as it
// writes them ("#.000" formats), or its correlation matrix of k factors.
std::vector<uint8_t> SpssTable(int64_t rows, int64_t factors, bool correlations)
{
    // A number between -0.999 and 0.999 with three places, fixed by its row and column, so the
    // table is the same on every run. For a = 0 and b = 1 it is (11 - 999) / 1000, which is
    // -0.988.
    auto number = [](int64_t a, int64_t b) { return std::to_string(((a * 37 + b * 11) % 1999 - 999) / 1000.0); };
    std::string sheet = "<sheetData>";
    auto text = [](const std::string& ref, const std::string& t) {
        return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
    };
    // The rows at the top are a title, the word Component above the factor columns and the numbers
    // of the factors. The importer is given the same frame around the numbers as in the table it
    // has to recognise.
    sheet += "<row r=\"1\">" + text("A1", correlations ? "Component Correlation Matrix" : "Rotated Component Matrix") +
             "</row><row r=\"2\">" + text("B2", "Component") + "</row><row r=\"3\">";
    for (int64_t f = 1; f <= factors; ++f)
        sheet += text(ColumnName(f) + "3", std::to_string(f));
    sheet += "</row>";
    const int64_t first = correlations ? 3 : 4;
    for (int64_t i = 0; i < rows; ++i) {
        const std::string r = std::to_string(first + i);
        sheet += "<row r=\"" + r + "\">" + text("A" + r, correlations ? std::to_string(i + 1) : "Var" + std::to_string(i + 1));
        // The factors start in column B, as A holds the label, and ColumnName(1) is B. In the
        // correlations the diagonal is 1 and the others are scaled down by an exponent put behind
        // the number: -0.988000e-1 is -0.0988.
        for (int64_t f = 1; f <= factors; ++f)
            sheet += "<c r=\"" + ColumnName(f) + r + "\" s=\"1\"><v>" +
                     (correlations ? (f == i + 1 ? std::string("1") : number(i, f) + "e-1") : number(i, f)) + "</v></c>";
        sheet += "</row>";
    }
    const std::string last = std::to_string(first + rows);
    // A line of text closes the table below the last variable, so the reader has to see where the
    // numbers end.
    sheet += "<row r=\"" + last + "\">" + text("A" + last, "Extraction Method: Principal Component Analysis.") +
             "</row></sheetData>";
    TXlsxBench b = XlsxBook(sheet);
    // The cells above name format 1, the second one here, which has the number format "#.000". The
    // first is the default and must stay in front of it.
    b.Parts.push_back({"xl/styles.xml", "<styleSheet xmlns=\"" + kMainNs + "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" "
                       "formatCode=\"#.000\"/></numFmts><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Arial\"/></font>"
                       "</fonts><fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills><borders count=\"1\">"
                       "<border/></borders><cellStyleXfs count=\"1\"><xf/></cellStyleXfs><cellXfs count=\"2\"><xf/>"
                       "<xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>",
                       "spreadsheetml.styles+xml"});
    b.Rels.push_back({"xl/workbook.xml", "rId5", "styles", "styles.xml"});
    return b.Build();
}

// The conversion of an oblique solution of m variables over 35 factors (the
// most the output takes; it takes at most 350 variables).
std::function<void()> ConvertSpssTables(int64_t m)
{
    // The folder is shared with the function returned, so the two files exist as long as the
    // function can be run and are removed after it.
    auto folder = std::make_shared<TScratchFolder>();
    const std::string loadings = folder->Write("loadings.xlsx", SpssTable(m, 35, false));
    // The correlations are 35 by 35 at every m; only the loadings grow with the case. The default
    // of 40 variables becomes 320, still below the limit of 350.
    const std::string correlations = folder->Write("correlations.xlsx", SpssTable(35, 35, true));
    return [folder, loadings, correlations] {
        vf::TWorkbookGridImport import;
        std::ostringstream out, err;
        const vf::TFormPaths paths{Utf8ToUtf16((folder->Path / "settings.dat").string()), Utf8ToUtf16(folder->Path.string())};
        const int code = vf::RunCommandLine({"--oblique", loadings, correlations, "-o", (folder->Path / "out.vf").string()},
                                            import, out, err, paths);
        // A conversion that stopped early would look fast. An exit code other than 0 therefore
        // ends the case with the message the program wrote.
        if (code != 0)
            throw std::runtime_error("the conversion stopped: " + err.str());
        Show(out.str());
    };
}

// The window's import of a sheet of n rows of ten numbers each under a
// number format, with a text label in front.
std::function<void()> ImportRowsToGrid(int64_t n)
{
    auto folder = std::make_shared<TScratchFolder>();
    // The loadings table serves as a plain sheet here: a label and ten numbers to a row make the
    // eleven cells named in the list of cases.
    const std::string file = folder->Write("rows.xlsx", SpssTable(n, 10, false));
    // The folder is not used inside but has to be captured: without it the last owner would be
    // gone on return and the file removed before the first run.
    return [folder, file] {
        vf::TWorkbookGridImport import;
        TCellGrid grid;
        import.Import(grid, Utf8ToUtf16(file), u"");
        // Reading one cell and the size shows that the grid was filled. Each run imports into a
        // grid of its own.
        Show("grid " + std::to_string(grid.RowCount()) + " x " + std::to_string(grid.ColCount()) + ": " +
             Utf16ToUtf8(grid.Cells(1, 4)) + "\n");
    };
}

// --- Older formats, other sheet kinds ------------------------------------------------

// Opens the workbook and asks of every cell of each sheet (at most 4) what a
// converter asks: its displayed text, its format, its comment and merged
// range; then every picture's properties and every name.
std::function<void()> OpenAndQueryEachCell(std::vector<uint8_t> file)
{
    return [file = std::move(file)] {
        TMemoryStream stream(file);
        TXlsFile workbook;
        workbook.OpenFromStream(stream);
        size_t seen = 0;
        // Four sheets at most, so a book of many sheets does not multiply the queries by its sheet
        // count.
        for (int32_t s = 1; s <= workbook.GetSheetCount() && s <= 4; ++s) {
            // The calls below that name no sheet work on the active one, so it has to be set
            // before the rows are walked.
            workbook.SetActiveSheetIndex(s);
            const int32_t rows = workbook.GetSheetRowCount(s);
            for (int32_t r = 1; r <= rows; ++r)
                for (int32_t i = 1; i <= workbook.ColCountInRow(r); ++i) {
                    const int32_t c = workbook.ColFromIndex(r, i);
                    seen += workbook.GetCellText(r, c).Value().size();
                    seen += workbook.GetCellFormatRecord(r, c).Format.size();
                    // Comment and merged range are asked for every cell, also for those that have
                    // neither. A lookup that walks all the comments or all the merged ranges would
                    // show here as cells times comments.
                    seen += workbook.GetCommentText(r, c).Value().size();
                    seen += static_cast<size_t>(workbook.GetMergedRange(r, c).Right);
                }
            // Goes through the comments a second time, by row and place in the row and not by
            // cell, so a note is also read where its cell holds nothing.
            for (int32_t r = 1; r <= workbook.GetCommentRowCount(); ++r)
                for (int32_t i = 1; i <= workbook.GetRowCommentCount(r); ++i)
                    seen += workbook.GetRowCommentText(r, i).Value().size();
            for (int32_t i = 1; i <= workbook.GetImageCount(); ++i)
                seen += static_cast<size_t>(workbook.GetImageProperties(i).Anchor.Row1);
        }
        for (int32_t i = 1; i <= workbook.GetNamedRangeCount(); ++i)
            seen += workbook.GetNamedRange(i).Formula.size();
        Show("sheets " + std::to_string(workbook.GetSheetCount()) + ", read " + std::to_string(seen) + "\n");
    };
}

// Fonts and the sixteen XFs a BIFF5 globals section starts with.
void AddBiff5Styles(TBiff8Book& book)
{
    std::vector<TRec> g;
    for (int i = 0; i < 5; ++i)
        g.push_back({0x0031, Bytes().u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(5).chars("Arial").v});
    for (int i = 0; i < 16; ++i)
        g.push_back({0x00E0, Bytes().u16(0).u16(0).u16(i < 15 ? 0xFFF5 : 0x0001).zeros(10).v});
    // The records go in behind the first one, the BOF. Globals must already hold it when this is
    // called, and whatever else is there moves behind the fonts and formats.
    book.Globals.insert(book.Globals.begin() + 1, g.begin(), g.end());
}

// A BIFF5 workbook ("Book" stream) of the sheets named.
TBiff8Book Biff5Sheets(const std::vector<std::string>& names)
{
    TBiff8Book book;
    // The BOF carries the version 0x0500 here and in each sheet below; both have to say BIFF5 for
    // the records to be read in its layout.
    book.Globals = {Bof(5, 0x0500), Window1(0)};
    for (const std::string& name : names)
        book.Globals.push_back({0x0085, Bytes().u32(0).u16(0).u8(static_cast<unsigned>(name.size())).chars(name).v});
    book.Globals.push_back(Eof());
    // Called after the list of sheets is complete, which does no harm: the fonts and formats are
    // put at the front, directly behind the BOF.
    AddBiff5Styles(book);
    for (size_t i = 0; i < names.size(); ++i)
        book.Sheets.push_back({Bof(0x10, 0x0500), Eof()});
    return book;
}

// The stream is named Book, where the BIFF8 files have Workbook; the version in the stream and its
// name go together.
std::vector<uint8_t> Biff5File(const TBiff8Book& book) { return CompoundFile({{u"Book", book.Build()}}); }

// A BIFF5 sheet of n rows, each with its ROW record and a cell of every
// kind (number, label, RK, MULRK, blank, MULBLANK, boolean, formula with its
// STRING, RSTRING); the rows last first when asked.
std::vector<uint8_t> Biff5Cells(int64_t n, bool lastFirst)
{
    TBiff8Book book = Biff5Sheets({"Sheet1"});
    std::vector<TRec>& s = book.Sheets[0];
    // The section ends with its EOF, which is taken off so that records can be appended, and put
    // back after the loop. Records behind the EOF would not belong to the sheet.
    s.pop_back();
    for (int64_t j = 0; j < n; ++j) {
        const int64_t i = lastFirst ? n - 1 - j : j;
        // Twelve columns to a block of 16,000 rows: i = 16,003 is row 3 from column 12 on.
        const auto row = static_cast<unsigned>(i % 16000), c = static_cast<unsigned>(12 * (i / 16000));
        const std::string text = "t" + std::to_string(i);
        // Later blocks use the same rows again, so the ROW record is written only in the first,
        // once for each row.
        if (i < 16000)
            s.push_back({0x0208, Bytes().u16(row).u16(0).u16(12).u16(300).u16(0).u16(0).u16(0x0100).u16(15).v});
        s.push_back({0x0203, Bytes().u16(row).u16(c).u16(15).f64(static_cast<double>(i)).v});
        s.push_back({0x0204, Bytes().u16(row).u16(c + 1).u16(15).u16(static_cast<unsigned>(text.size())).chars(text).v});
        s.push_back({0x027E, Bytes().u16(row).u16(c + 2).u16(15).u32(0x3FF00000u).v});
        // Three numbers in one record, for the columns c + 3 to c + 5: each with its format, and
        // at the end the last column. The first and last column must span just as many cells as
        // there are values.
        s.push_back({0x00BD, Bytes().u16(row).u16(c + 3).u16(15).u32(0x40000000u).u16(15).u32(0x40080000u).u16(15)
                                 .u32(0x40100000u).u16(c + 5).v});
        s.push_back({0x0201, Bytes().u16(row).u16(c + 6).u16(15).v});
        s.push_back({0x00BE, Bytes().u16(row).u16(c + 7).u16(15).u16(15).u16(c + 8).v});
        s.push_back({0x0205, Bytes().u16(row).u16(c + 9).u16(15).u8(1).u8(0).v});
        Bytes tokens = Bytes().u8(0x17).u8(2).chars("ab");
        // The result of 8 bytes ends with 0xFFFF, which says that the formula gives text. The text
        // is not in this record but in the STRING written next, so the two must not be separated.
        s.push_back({0x0006, Bytes().u16(row).u16(c + 10).u16(15).u8(0).zeros(5).u16(0xFFFF).u16(0).u32(0)
                                 .u16(static_cast<unsigned>(tokens.v.size())).append(tokens.v).v});
        s.push_back({0x0207, Bytes().u16(2).chars("ab").v});
        // The text is followed by its runs: a count of one, then the character it starts at and
        // its font, one byte each.
        s.push_back({0x00D6, Bytes().u16(row).u16(c + 11).u16(15).u16(static_cast<unsigned>(text.size())).chars(text)
                                 .u8(1).u8(1).u8(0).v});
    }
    s.push_back(Eof());
    return Biff5File(book);
}

// A NOTE whose text comes in pieces: the first record gives the whole
// length, each later one (row 0xFFFF) a piece.
void AddPiecedNote(std::vector<TRec>& s, unsigned row, unsigned col, const std::vector<std::string>& pieces)
{
    // The first record states the length of the whole text but holds only the first piece, and the
    // later ones state their own. For "Note 7" and " more" that is 11 with 6 characters, then 5.
    // The reader joins pieces until the total is reached, and so they must follow at once. At
    // least one piece is needed.
    size_t total = 0;
    for (const std::string& p : pieces)
        total += p.size();
    s.push_back({0x001C, Bytes().u16(row).u16(col).u16(static_cast<unsigned>(total)).chars(pieces[0]).v});
    for (size_t k = 1; k < pieces.size(); ++k)
        s.push_back({0x001C, Bytes().u16(0xFFFF).u16(0).u16(static_cast<unsigned>(pieces[k].size())).chars(pieces[k]).v});
}

// A BIFF5 sheet of n notes, one a row beside a number, each of four pieces;
// the rows last first when asked.
std::vector<uint8_t> Biff5Notes(int64_t n, bool lastFirst)
{
    TBiff8Book book = Biff5Sheets({"Sheet1"});
    std::vector<TRec>& s = book.Sheets[0];
    s.pop_back();
    for (int64_t j = 0; j < n; ++j) {
        const int64_t i = lastFirst ? n - 1 - j : j;
        // Number and note lie side by side in two columns, and the next block of 16,000 rows takes
        // the two after them.
        const auto row = static_cast<unsigned>(i % 16000), col = static_cast<unsigned>(2 * (i / 16000));
        s.push_back({0x0203, Bytes().u16(row).u16(col).u16(15).f64(static_cast<double>(i)).v});
        const std::string k = std::to_string(i);
        // Four pieces to a note, so a sheet of n notes has 4n records, and the texts differ in
        // their first piece.
        AddPiecedNote(s, row, col + 1, {"Note " + k, " second", " third", " fourth"});
    }
    s.push_back(Eof());
    return Biff5File(book);
}

// n BIFF5 sheets, each with a number, a note and a picture.
std::vector<uint8_t> Biff5SheetsOfNotes(int64_t n)
{
    std::vector<std::string> names;
    for (int64_t i = 0; i < n; ++i)
        names.push_back("S" + std::to_string(i + 1));
    TBiff8Book book = Biff5Sheets(names);
    for (int64_t i = 0; i < n; ++i) {
        std::vector<TRec>& s = book.Sheets[static_cast<size_t>(i)];
        s.pop_back();
        s.push_back({0x0203, Bytes().u16(0).u16(0).u16(15).f64(static_cast<double>(i)).v});
        // One piece only, so the length stated is that of the record's own text and no further
        // record follows.
        AddPiecedNote(s, 0, 1, {"Sheet note " + std::to_string(i)});
        s.push_back(Eof());
    }
    return Biff5File(book);
}

// An OBJ of a picture at the row given and its IMDATA (a small metafile,
// different for each seed).
void AddBiff5Picture(std::vector<TRec>& s, unsigned id, unsigned row, uint32_t seed)
{
    Bytes obj;
    obj.u32(1).u16(8).u16(id).u16(0x06);
    // Two corners of column, offset, row and offset each: from column 1 of the row to column 3 two
    // rows further down.
    for (unsigned v : {1u, 0u, row, 0u, 3u, 0u, row + 2, 0u})
        obj.u16(v);
    obj.zeros(8);
    s.push_back({0x005D, obj.v});
    Bytes wmf;
    // The seed goes into the metafile's bytes, so no two pictures are equal and none can be stored
    // once for several.
    wmf.u16(8).u16(100).u16(50).u16(0).u16(1).u16(9).u16(0).u16(3).u32(seed).zeros(64);
    // The picture's data follows its object at once, which is what joins them. The length before
    // the data is that of the metafile alone.
    s.push_back({0x007F, Bytes().u16(2).u16(1).u32(static_cast<uint32_t>(wmf.v.size())).append(wmf.v).v});
}

// A BIFF5 sheet of n pictures, each beside a number.
std::vector<uint8_t> Biff5Pictures(int64_t n)
{
    TBiff8Book book = Biff5Sheets({"Sheet1"});
    std::vector<TRec>& s = book.Sheets[0];
    s.pop_back();
    for (int64_t i = 0; i < n; ++i) {
        // Three rows to a picture, as it reaches two rows down from its first. The pictures so do
        // not overlap until the rows come round at 16,000, which is past the 4,000 pictures of the
        // larger run.
        const auto row = static_cast<unsigned>((3 * i) % 16000);
        s.push_back({0x0203, Bytes().u16(row).u16(0).u16(15).f64(static_cast<double>(i)).v});
        AddBiff5Picture(s, static_cast<unsigned>(i + 1), row, static_cast<uint32_t>(i));
    }
    s.push_back(Eof());
    return Biff5File(book);
}

// A BIFF4 (or 3, 2) sheet of n notes of two pieces, each beside a number;
// the rows last first when asked.
std::vector<uint8_t> OldNotes(int version, int64_t n, bool lastFirst)
{
    // Records are collected here and turned into bytes at the end, because AddPiecedNote appends
    // to such a list while OldSheet takes bytes.
    std::vector<TRec> s;
    for (int64_t j = 0; j < n; ++j) {
        const int64_t i = lastFirst ? n - 1 - j : j;
        const auto row = static_cast<unsigned>(i % 16000), col = static_cast<unsigned>(2 * (i / 16000));
        // The number has another id and attribute bytes in version 2; the notes are written alike
        // for all three.
        if (version == 2)
            s.push_back({0x0003, Bytes().u16(row).u16(col).u8(0).u8(0).u8(0).f64(static_cast<double>(i)).v});
        else
            s.push_back({0x0203, Bytes().u16(row).u16(col).u16(15).f64(static_cast<double>(i)).v});
        AddPiecedNote(s, row, col + 1, {"Note " + std::to_string(i), " more"});
    }
    Bytes r;
    r.append(Records(s));
    return OldSheet(version, r);
}

// A BIFF4 sheet of n cells of each kind, the rows last first, every record
// given twice (the second replacing the first), each row's ROW record too.
std::vector<uint8_t> OldCellsRepeatedLastFirst(int64_t n)
{
    Bytes r;
    for (int64_t j = 0; j < n; ++j) {
        const int64_t i = n - 1 - j;
        const auto row = static_cast<unsigned>(i % 16000), c = static_cast<unsigned>(4 * (i / 16000));
        const std::string text = "t" + std::to_string(i);
        // The second time the row is 320 high and not 300, and the number is i + 1 and not i. The
        // two can so be told apart, and what is read shows which was kept. Replacing needs the
        // first one to be found, in a row that stands in front of all the others read.
        for (int twice = 0; twice < 2; ++twice) {
            Rec(r, 0x0208, Bytes().u16(row).u16(0).u16(4).u16(300 + 20 * static_cast<unsigned>(twice)).u16(0).u16(0)
                               .u16(0).u16(0));
            Rec(r, 0x0203, Bytes().u16(row).u16(c).u16(15).f64(static_cast<double>(i + twice)));
            Rec(r, 0x0204, Bytes().u16(row).u16(c + 1).u16(15).u16(static_cast<unsigned>(text.size())).chars(text));
            Rec(r, 0x027E, Bytes().u16(row).u16(c + 2).u16(15).u32(0x3FF00000u));
            Rec(r, 0x0406, Bytes().u16(row).u16(c + 3).u16(15).f64(2).u16(0).u16(3).u8(0x1E).u16(2));
        }
    }
    return OldSheet(4, r);
}

// A Pocket Excel workbook of n sheets, each with a row of a number and a
// label.
std::vector<uint8_t> PocketSheets(int64_t n)
{
    Bytes b;
    auto text = [&b](const std::string& s) {
        for (char c : s)
            b.u16(static_cast<unsigned char>(c));
    };
    b.u8(0x09).u16(0x010E).u16(5);
    b.u8(0x31).u16(200).u16(0).u8(0).u8(0).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0).u8(6);
    text("Tahoma");
    b.u8(0xE0).zeros(22);
    // All the names come first, in the globals, and the sections after them in the same order.
    // Nothing in a name says where its section is, so the order is the only tie.
    for (int64_t i = 0; i < n; ++i) {
        const std::string name = "S" + std::to_string(i + 1);
        b.u8(0x85).u8(0).u8(static_cast<unsigned>(name.size()));
        text(name);
    }
    b.u8(0x0A);
    for (int64_t i = 0; i < n; ++i) {
        const std::string label = "t" + std::to_string(i);
        // Each section is complete in itself: the BOF, the row, its two cells and the closing
        // record.
        b.u8(0x09).u16(0x010E).u16(0x10);
        b.u8(0x08).u16(0).u16(300).u8(0).u8(0).u16(0);
        b.u8(0x03).u16(0).u8(0).u16(0).f64(static_cast<double>(i));
        b.u8(0x04).u16(0).u8(1).u16(0).u16(static_cast<unsigned>(label.size()));
        text(label);
        b.u8(0x0A);
    }
    return b.v;
}

// An .xlsx sheet of n rows past row 65,536 (every third row from 70,000),
// three cells each; the rows last first when asked.
std::vector<uint8_t> XlsxRowsPast65536(int64_t n, bool lastFirst)
{
    std::string rows;
    for (int64_t j = 0; j < n; ++j) {
        const int64_t i = lastFirst ? n - 1 - j : j;
        // The rows start at 70,000 and leave two empty ones between them: i = 2 is row 70,006. All
        // lie past the last row of the binary formats, and at 16,000 rows the last is 117,997.
        const std::string r = std::to_string(70000 + 3 * i);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + "</v></c><c r=\"B" + r + "\" t=\"inlineStr\"><is><t>t" +
                r + "</t></is></c><c r=\"C" + r + "\"><f>A" + r + "*2</f><v>1</v></c></row>";
    }
    // One merged range at the first of the rows, in columns the cells do not use, so the query for
    // merged ranges has something to find.
    TXlsxBench b = XlsxBook("<sheetData>" + rows + "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"D70000:E70001\"/>"
                            "</mergeCells>");
    return b.Build();
}

// n macro sheets and n dialog sheets beside a worksheet, each with a number
// and a formula.
std::vector<uint8_t> MacroAndDialogSheets(int64_t n)
{
    TBiff8Book book;
    book.Globals = {Bof(5), Window1(0), BoundSheet("Sheet1")};
    book.Sheets.push_back({Bof(0x10), Number(0, 0, 15, 1), Eof()});
    // The same formula body serves all the sheets: it is in row 0, column 1, beside the number,
    // and its result 2 is that of its one token.
    const std::vector<uint8_t> formula = Bytes().u16(0).u16(1).u16(15).f64(2).u16(0).u32(0).u16(3).u8(0x1E).u16(2).v;
    for (int64_t i = 0; i < n; ++i) {
        // Entry and section are added in pairs, macro sheet and then dialog sheet, so both lists
        // keep the same order. A macro sheet is marked in both places, in its entry and in the
        // type of its BOF.
        book.Globals.push_back(BoundSheet("Macro" + std::to_string(i + 1), 0x0100));
        book.Sheets.push_back({Bof(0x40), Number(0, 0, 15, static_cast<double>(i)), {0x0006, formula}, Eof()});
        book.Globals.push_back(BoundSheet("Dialog" + std::to_string(i + 1)));
        // A dialog sheet has the entry and the BOF of a worksheet; the record behind the BOF is
        // what makes it a dialog.
        book.Sheets.push_back({Bof(0x10), {0x0081, Bytes().u16(0x04D1).v}, Number(0, 0, 15, static_cast<double>(i)),
                               {0x0006, formula}, Eof()});
    }
    book.Globals.push_back(Eof());
    return CompoundFile({{u"Workbook", book.Build()}});
}

// --- Encrypted binary workbooks ----------------------------------------------------------

std::vector<uint8_t> EncHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    // Two digits make a byte. A single digit left over at the end is dropped without notice, and a
    // character that is no digit makes stoi throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// FILEPASS bodies for the password "password" (salt 10 11 .. 1F): 0 XOR,
// 1 RC4, 2 RC4 CryptoAPI.
std::vector<uint8_t> EncFilePass(int method)
{
    // The key and the check value are computed from the password here. The other two methods have
    // bytes worked out beforehand for this password and salt, so a change of either would need new
    // ones.
    if (method == 0)
        return Bytes().u16(0).u16(CalcXorKey(u"password")).u16(CalcPasswordHash(u"password")).v;
    if (method == 1)
        return Bytes().u16(1).u16(1).u16(1).append(EncHex("101112131415161718191a1b1c1d1e1f"))
            .append(EncHex("e7adf5e9d84ccee59dfdf4f4eb66de54")).append(EncHex("bd345100822df8a550fed6981252505d")).v;
    Bytes header;
    // The header is put in a buffer of its own, as its length has to be written in front of it.
    for (uint32_t v : {0x04u, 0u, 0x6801u, 0x8004u, 128u, 1u, 0u, 0u})
        header.u32(v);
    header.u16(0);
    return Bytes().u16(1).u16(4).u16(2).u32(0x04).u32(static_cast<uint32_t>(header.v.size())).append(header.v)
        .u32(16).append(EncHex("101112131415161718191a1b1c1d1e1f")).append(EncHex("db06680086b35bb9c4c2096b95f1cc4a"))
        .u32(20).append(EncHex("83385eb7386a00484d363a454a75004c6ff78b06")).v;
}

// The workbook stream with a FILEPASS after its first record, the bodies
// encrypted as a writer does (the BOUNDSHEET positions moved and kept clear).
std::vector<uint8_t> EncryptStream(const std::vector<uint8_t>& plain, int method)
{
    const std::vector<uint8_t> filePass = EncFilePass(method);
    // The length of the first record, low byte first, and its 4 bytes of header give the place
    // where the FILEPASS goes in. The plain stream must therefore hold at least one whole record.
    const size_t firstEnd = 4 + (plain[2] | (plain[3] << 8));
    // Everything behind the first record moves by this much: the FILEPASS body and its header. For
    // XOR the body is 6 bytes, so the shift is 10.
    const auto shift = static_cast<uint32_t>(4 + filePass.size());
    std::vector<uint8_t> s(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(firstEnd));
    Bytes pass = Bytes().u16(0x002F).u16(static_cast<unsigned>(filePass.size())).append(filePass);
    s.insert(s.end(), pass.v.begin(), pass.v.end());
    s.insert(s.end(), plain.begin() + static_cast<std::ptrdiff_t>(firstEnd), plain.end());
    std::unique_ptr<TEncryptionEngine> engine = CreateFilePassEngine(filePass);
    // The engine gets the password before Decode is called on it below; the answer is not looked
    // at, as the FILEPASS was made for this password.
    engine->CheckPassword(u"password");
    const auto xorArray = TXorEncryption::CreateXorArray(CalcXorKey(u"password"), u"password");
    // The records whose bodies stay readable. A loader needs the BOF and the FILEPASS before it
    // has a key, and it leaves the others in this list alone too, so they must not be changed
    // here.
    const auto clearId = [](int id) {
        return id == 0x0809 || id == 0x002F || id == 0x00E1 || id == 0x0138 || id == 0x0194 || id == 0x0195 ||
               id == 0x0196;
    };
    // Walks the records behind the FILEPASS. Their headers stay clear and only the bodies are
    // changed in place, so lengths and positions hold throughout. A last record that claims more
    // than there is ends the walk.
    for (size_t at = firstEnd + shift; at + 4 <= s.size();) {
        const int id = s[at] | (s[at + 1] << 8);
        const size_t len = s[at + 2] | (s[at + 3] << 8);
        const size_t body = at + 4;
        if (body + len > s.size())
            break;
        uint8_t keep[4] = {};
        const size_t clear = id == 0x0085 ? 4 : 0;
        // A BOUNDSHEET states where its sheet starts, and that has moved by the shift: 1,000
        // becomes 1,010 under XOR. The new position is set aside and is put in clear after the
        // body has been encrypted.
        if (id == 0x0085 && len >= 4) {
            uint32_t pos = s[body] | (s[body + 1] << 8) | (s[body + 2] << 16) | (static_cast<uint32_t>(s[body + 3]) << 24);
            pos += shift;
            for (size_t k = 0; k < 4; ++k)
                keep[k] = static_cast<uint8_t>(pos >> (8 * k));
        }
        if (!clearId(id) && len > 0) {
            if (method == 0) {
                // The place in the 16-byte key depends on where the record ends in the stream, so
                // the FILEPASS has to be in place before this is computed.
                size_t index = (body + len) & 15;
                for (size_t i = 0; i < len; ++i, index = (index + 1) & 15) {
                    const uint8_t d = s[body + i];
                    // Turns the bits of the byte by five to the left and then applies the key, so
                    // 0x08 becomes 0x01 before the key. The order matters, as the reader undoes
                    // the two steps the other way round.
                    s[body + i] = static_cast<uint8_t>(((d >> 3) | (d << 5)) ^ xorArray[index]);
                }
            } else {
                // RC4 applies the same key stream either way, so decoding a plain body encrypts
                // it. The position in the file is passed because the key stream goes with the
                // position; the whole body is run through, even the four bytes put back below.
                engine->Decode(s.data() + body, len, static_cast<int32_t>(len), static_cast<int64_t>(body));
            }
        }
        // Puts the position back in clear, over the bytes just encrypted. For any other record
        // clear is 0 and nothing is copied.
        std::copy(keep, keep + clear, s.begin() + static_cast<std::ptrdiff_t>(body));
        at = body + len;
    }
    return s;
}

// Opens the workbook with the password and reads every cell.
std::function<void()> OpenEncrypted(std::vector<uint8_t> plainStream, int method)
{
    // A method below 0 leaves the stream plain, for a measure of the same cells without any
    // decryption. The encrypting is done as the function is made and not in its runs.
    return [file = CompoundFile({{u"Workbook", method < 0 ? plainStream : EncryptStream(plainStream, method)}})] {
        TMemoryStream stream(file);
        TXlsFile workbook;
        // The password has to be set before the opening, as it is needed from the FILEPASS on. It
        // is set for the plain book too, so both runs take the same steps.
        workbook.Protection.OpenPassword = u"password";
        workbook.OpenFromStream(stream);
        size_t seen = 0;
        for (int32_t r = 1; r <= workbook.GetSheetRowCount(1); ++r)
            for (int32_t i = 1; i <= workbook.ColCountInRow(1, r); ++i)
                seen += workbook.GetCellText(r, workbook.ColFromIndex(1, r, i)).Value().size();
        Show("cells read " + std::to_string(seen) + "\n");
    };
}

// n rows of a number, a label and a text of the shared strings that runs
// over CONTINUE records (one every 40 strings). The compound file of the
// fixture holds some 7 MB: 8n stays under 60,000 rows.
std::vector<uint8_t> CellsAndContinuedStrings(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    std::vector<std::vector<uint8_t>> pieces(1);
    Bytes sst = Bytes().u32(static_cast<uint32_t>(n)).u32(static_cast<uint32_t>(n));
    pieces[0] = sst.v;
    for (int64_t i = 0; i < n; ++i) {
        const std::string text = "shared " + std::to_string(i);
        // A new record begins before strings 39, 79 and so on: the first holds 39 strings and the
        // others 40. The cut is between two strings, so no width byte is needed. The records stay
        // far below the size limit.
        if (i % 40 == 39)
            pieces.emplace_back();
        Bytes str = Bytes().u16(static_cast<unsigned>(text.size())).u8(0).chars(text);
        pieces.back().insert(pieces.back().end(), str.v.begin(), str.v.end());
    }
    book.Globals.insert(book.Globals.end() - 1, {0x00FC, pieces[0]});
    // Each goes in front of the EOF and so behind the one put in before, which keeps the CONTINUE
    // records in order after the table.
    for (size_t k = 1; k < pieces.size(); ++k)
        book.Globals.insert(book.Globals.end() - 1, {0x003C, pieces[k]});
    for (int64_t i = 0; i < n; ++i) {
        const auto row = static_cast<unsigned>(i % 60000), col = static_cast<unsigned>(3 * (i / 60000));
        AddToSheet(book, 0, Number(row, col, 15, static_cast<double>(i)));
        AddToSheet(book, 0, Label(row, col + 1, 15, "t" + std::to_string(i)));
        AddToSheet(book, 0, {0x00FD, Bytes().u16(row).u16(col + 2).u16(15).u32(static_cast<uint32_t>(i)).v});
    }
    // The bare stream is returned and not a compound file, since it has to be encrypted first;
    // OpenEncrypted wraps it.
    return book.Build();
}

// A sheet of n embedded charts read from a file, copied into a new book and
// the copy dumped.
std::function<void()> CopyChartsIntoAnotherBook(int64_t n)
{
    // The charts have one series each, so the number of charts is what grows. The file's bytes are
    // shared with the function returned, so they last as long as the workbook read from them.
    auto bytes = std::make_shared<std::vector<uint8_t>>(EmbeddedChartsBook(n, ChartOfSeries(1)));
    auto source = std::make_shared<TXlsFile>();
    TMemoryStream stream(*bytes);
    source->OpenFromStream(stream);
    auto dest = std::make_shared<TXlsFile>();
    dest->NewFile(1);
    return [source, dest, bytes] {
        // Sheet 1 of the source goes in as sheet 2 of the destination, and that sheet is dumped
        // next. The destination is kept between runs, so a further run puts its copy in front of
        // the earlier one.
        dest->InsertAndCopySheets(1, 2, 1, source.get());
        Show(vf::DumpWorkbook(*dest, {dest->GetSheetName(2)}));
    };
}

// One sheet whose view records come n times each (WINDOW2, SCL, PANE and a
// SELECTION per pane), as a damaged or odd writer leaves them; BIFF5 when
// asked.
std::vector<uint8_t> RepeatedViewRecords(int64_t n, bool biff5)
{
    TBiff8Book book = biff5 ? Biff5Sheets({"Sheet1"}) : SimpleBook({"Sheet1"});
    std::vector<TRec>& s = book.Sheets[0];
    s.pop_back();
    for (int64_t i = 0; i < n; ++i) {
        const auto row = static_cast<unsigned>(i % 60000);
        // The BIFF5 form of the record is written out, as it is laid out differently; the first
        // visible row changes with i, so each record sets something new and the last one stands.
        s.push_back(biff5 ? TRec{0x023E, Bytes().u16(0x06B6).u16(row).u16(0).u32(0x40).v} : Window2(0x06B6));
        s.push_back(Scl(static_cast<unsigned>(1 + i % 3), 4));
        s.push_back({0x0041, Bytes().u16(100).u16(5).u16(row).u16(2).u16(0).v});
        // Each round gives a selection for all four panes again. If they were added to a list and
        // not replaced, the sheet would end with 4n selections.
        for (unsigned pane = 0; pane < 4; ++pane)
            s.push_back({0x001D, Bytes().u8(pane).u16(row).u16(1).u16(0).u16(1).u16(row).u16(row).u8(1).u8(1).v});
    }
    s.push_back(Eof());
    return biff5 ? Biff5File(book) : CompoundFile({{u"Workbook", book.Build()}});
}

// --- Encrypted packages and containers at scale ------------------------------------

// A package of one sheet of n rows of a number, a text and a formula.
TXlsxBench RowsPackage(int64_t n)
{
    std::string sheet = "<sheetData>";
    for (int64_t i = 1; i <= n; ++i) {
        const std::string r = std::to_string(i);
        sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + std::to_string(i * 7 % 1000) + "</v></c><c r=\"B" + r +
                 "\" t=\"inlineStr\"><is><t>row " + r + "</t></is></c><c r=\"C" + r + "\"><f>A" + r + "*2</f></c></row>";
    }
    return XlsxBook(sheet + "</sheetData>");
}

std::vector<uint8_t> RowsZip(int64_t n, const TZipLayout& layout = {false, false})
{
    // The layout is passed on to the zip writer; the default has both its options off.
    return ZipOf(RowsPackage(n).Entries(), layout);
}

// Opens the workbook with the password and reads every cell; the coded
// error expected ("XlsErr n", "ZvErr n") is the answer when given, any other
// outcome stops the case.
std::function<void()> OpenWithPassword(std::vector<uint8_t> file, std::u16string password, std::string expected = "")
{
    return [file = std::move(file), password, expected] {
        TMemoryStream stream(file);
        TXlsFile workbook;
        workbook.Protection.OpenPassword = password;
        try {
            // The opening is the only step in the try: an error while the cells are read later
            // goes to the caller as it is.
            workbook.OpenFromStream(stream);
        } catch (const EZuraVezException& e) {
            std::string code = Utf16ToUtf8(e.Message());
            // The two kinds of error that carry a number are turned into a short code; for others
            // the message itself is compared. With nothing expected no code matches, so any
            // failure stops the case.
            if (const auto* a = dynamic_cast<const EZuraVezXlsAdapterException*>(&e))
                code = "XlsErr " + std::to_string(static_cast<int>(a->ErrorCode()));
            else if (const auto* c = dynamic_cast<const EZuraVezCoreException*>(&e))
                code = "ZvErr " + std::to_string(static_cast<int>(c->ErrorCode()));
            if (code != expected)
                throw std::runtime_error(code);
            Show(code + "\n");
            // The error was the right one, and there is no open workbook to read from.
            return;
        }
        // A file that should have been refused and was not is as wrong as one that fails, so it
        // stops the case too.
        if (!expected.empty())
            throw std::runtime_error("opened, no " + expected);
        size_t seen = 0;
        for (int32_t s = 1; s <= workbook.GetSheetCount(); ++s) {
            // Has to come before the calls that name no sheet. Here all the sheets are read and
            // not only four, as the cost of switching is part of the case with many sheets.
            workbook.SetActiveSheetIndex(s);
            for (int32_t r = 1; r <= workbook.GetSheetRowCount(s); ++r)
                for (int32_t i = 1; i <= workbook.ColCountInRow(r); ++i)
                    seen += workbook.GetCellText(r, workbook.ColFromIndex(r, i)).Value().size();
        }
        Show("sheets " + std::to_string(workbook.GetSheetCount()) + ", cells read " + std::to_string(seen) + "\n");
    };
}

// n sheets of a cell each.
std::vector<uint8_t> SheetsZip(int64_t n)
{
    TXlsxBench b;
    std::string sheets;
    for (int64_t i = 1; i <= n; ++i) {
        const std::string k = std::to_string(i);
        sheets += "<sheet name=\"S" + k + "\" sheetId=\"" + k + "\" r:id=\"rId" + k + "\"/>";
        // Each sheet has a part of its own, so many small parts have to be decrypted and unpacked,
        // where RowsZip has one large one.
        b.Rels.push_back({"xl/workbook.xml", "rId" + k, "worksheet", "worksheets/sheet" + k + ".xml"});
        b.Parts.push_back({"xl/worksheets/sheet" + k + ".xml",
                           "<worksheet xmlns=\"" + kMainNs + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>" + k +
                               "</v></c></row></sheetData></worksheet>",
                           "spreadsheetml.worksheet+xml"});
    }
    b.Parts.push_back({"xl/workbook.xml", "<workbook xmlns=\"" + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><sheets>" + sheets +
                                              "</sheets></workbook>",
                       "spreadsheetml.sheet.main+xml"});
    return ZipOf(b.Entries(), {});
}

// The encrypted rows package with its last segment damaged (bytes changed,
// or cut short of its size).
std::vector<uint8_t> DamagedLastSegment(int64_t n, bool cut)
{
    TEncryptedStreams s = EncryptPackage(RowsZip(n), true, u"password");
    // Cutting takes 40 bytes off the end, so the data no longer has the size it states. The other
    // way keeps the length and changes the last 64 bytes; the value is not zero, so each of them
    // does change. The package must be at least that long.
    if (cut)
        s.Package.resize(s.Package.size() - 40);
    else
        for (size_t i = s.Package.size() - 64; i < s.Package.size(); ++i)
            s.Package[i] ^= 0x5A;
    return s.File();
}

// A workbook stream of n rows of cells beside n small streams of the mini
// stream, or alone with its sectors in reverse order, or behind n DIFAT
// sectors listing empty FAT sectors.
std::vector<uint8_t> CompoundCase(int64_t n, int kind)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    // Only the reversed file grows by its rows. In the other two kinds the workbook stays at 100
    // rows and what surrounds it grows.
    const int64_t rows = kind == 1 ? n : 100;
    for (int64_t i = 0; i < rows; ++i)
        AddToSheet(book, 0, Number(static_cast<unsigned>(i % 60000), static_cast<unsigned>(i / 60000), 15, static_cast<double>(i)));
    std::vector<TCfbStreamData> streams{{u"Workbook", book.Build()}};
    TCfbLayout layout;
    if (kind == 0)
        for (int64_t i = 0; i < n; ++i) {
            std::u16string name = u"Small";
            for (char c : std::to_string(i))
                name += static_cast<char16_t>(c);
            // Streams of 100 to 399 bytes, all below the 4,096 bytes from which a stream gets
            // sectors of its own, so they lie in the mini stream.
            streams.push_back({name, std::vector<uint8_t>(100 + i % 300, static_cast<uint8_t>(i))});
        }
    layout.Reversed = kind == 1;
    if (kind == 2)
        layout.SpareFatSectors = static_cast<size_t>(n) * 127;
    return CompoundOf(streams, layout);
}

// The rows package beside n entries of no part's (or as n parts of no known
// type with a relationship and a content type each), with data descriptors.
std::vector<uint8_t> PackageOfManyEntries(int64_t n, bool related)
{
    TXlsxBench b = RowsPackage(100);
    for (int64_t i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        if (related) {
            // Related parts have a content type and a relationship of the workbook each, so both
            // lists grow with n. The others are just entries in the archive that nothing points
            // to.
            b.Parts.push_back({"xl/custom/item" + k + ".xml", "<item n=\"" + k + "\"/>", "application/vnd.example.item+xml"});
            b.Rels.push_back({"xl/workbook.xml", "rIdX" + k, "customXml", "custom/item" + k + ".xml"});
        } else {
            b.Parts.push_back({"extra/entry" + k + ".txt", "entry " + k, ""});
        }
    }
    return ZipOf(b.Entries(), {true, true});
}

// A sheet holding an unknown element nested n deep, kept as it stands.
std::vector<uint8_t> NestedKeptElements(int64_t n)
{
    std::string open, close;
    for (int64_t i = 0; i < n; ++i) {
        // Each level has an attribute with its depth, so the levels differ in the file. The
        // closing tags are gathered apart and put behind the opening ones. Copying the inner text
        // once for every level around it would cost n * n.
        open += "<x:k a=\"" + std::to_string(i) + "\">";
        close += "</x:k>";
    }
    return ZipOf(XlsxBook("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><extLst><ext "
                          "uri=\"{00000000-0000-0000-0000-000000000001}\" xmlns:x=\"http://example.invalid/kept\">" +
                          open + close + "</ext></extLst>")
                     .Entries(),
                 {});
}

// A workbook whose document summary stream holds n custom properties of
// text (a dictionary of n names, then n values), dumped.
std::vector<uint8_t> CustomPropertiesBook(int64_t n)
{
    // Fills with zeros up to a multiple of four. It looks at the length of the buffer it is given,
    // so each of the blocks must begin at such a multiple itself, and they do.
    auto pad4 = [](TLeBytes& b) {
        while (b.v.size() % 4)
            b.u8(0);
    };
    // The user-defined section: dictionary, code page, then the values.
    TLeBytes dictionary, values;
    std::vector<std::pair<uint32_t, uint32_t>> offsets;
    dictionary.u32(static_cast<uint32_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const std::string name = "Property" + std::to_string(i);
        // Ids count from 2, since 0 is the dictionary itself and 1 the code page. The length
        // counts the closing zero. The entries follow each other without padding; the dictionary
        // is filled up only once, at its end.
        dictionary.u32(static_cast<uint32_t>(i + 2)).u32(static_cast<uint32_t>(name.size() + 1)).add(name).u8(0);
    }
    pad4(dictionary);
    // The section begins with its size and its number of properties, 8 bytes, and a table of 8
    // bytes for each of the n + 2 properties. For n = 2 that is 40, so the first property starts
    // at offset 40 of the section.
    const uint32_t tableSize = 8 + 8 * static_cast<uint32_t>(n + 2);
    offsets.push_back({0, tableSize});
    offsets.push_back({1, tableSize + static_cast<uint32_t>(dictionary.v.size())});
    TLeBytes codePage;
    codePage.u32(2).u16(1252).u16(0);
    for (int64_t i = 0; i < n; ++i) {
        const std::string value = "value " + std::to_string(i);
        // The offset is taken before the value is appended, so it is where the value starts. It
        // counts from the start of the section and adds up the blocks in the order they are joined
        // below: dictionary, code page, values.
        offsets.push_back({static_cast<uint32_t>(i + 2),
                           tableSize + static_cast<uint32_t>(dictionary.v.size() + codePage.v.size() + values.v.size())});
        values.u32(0x1E).u32(static_cast<uint32_t>(value.size() + 1)).add(value).u8(0);
        pad4(values);
    }
    TLeBytes user;
    // The size covers the table and all the blocks. It must use the same sum as the offsets above,
    // and the three blocks have to be added in that order.
    user.u32(tableSize + static_cast<uint32_t>(dictionary.v.size() + codePage.v.size() + values.v.size()))
        .u32(static_cast<uint32_t>(offsets.size()));
    for (const auto& [id, at] : offsets)
        user.u32(id).u32(at);
    user.add(dictionary.v).add(codePage.v).add(values.v);
    TLeBytes first;
    // The first section has a single property, the code page: 24 bytes in all, with the property
    // at offset 16, behind the 8 bytes of its head and one table entry of 8.
    first.u32(24).u32(1).u32(1).u32(16).u32(2).u16(1252).u16(0);
    const std::vector<uint8_t> documentId = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                             0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
    std::vector<uint8_t> userId = documentId;
    // The id of the second section differs from the first in this one byte.
    userId[0] = 0x05;
    TLeBytes stream;
    stream.u16(0xFFFE).u16(0).u32(0x00020006);
    stream.v.resize(24, 0);
    // The head is filled up to 24 bytes; the number of sections takes 4 and the two entries 20
    // each, so the first section starts at 68. The second follows it at once, at 92.
    stream.u32(2).add(documentId).u32(68).add(userId).u32(68 + static_cast<uint32_t>(first.v.size()));
    stream.add(first.v).add(user.v);
    return CompoundOf({{u"Workbook", SimpleBook({"Sheet1"}).Build()}, {u"\u0005DocumentSummaryInformation", stream.v}});
}

// Kept XML of n pieces of one kind: character references and entities in
// one text, CDATA sections, comments, or elements nested n deep each
// declaring a prefix of its own (and using the outermost one).
std::string KeptXmlOf(int64_t n, int kind)
{
    std::string body;
    switch (kind) {
    case 0:
        body = "<x>";
        // Each piece is four references, two by name and two by number, one of these in
        // hexadecimal; they stand for &, A, < and B. Kept as XML, the first and third must be
        // written as references again.
        for (int64_t i = 0; i < n; ++i)
            body += "&amp;&#x41;&lt;&#66;";
        return "<r>" + body + "</x></r>";
    case 1:
        // The CDATA section holds what looks like a tag and is text. The comment after it splits
        // the text, so the sections cannot run into one.
        for (int64_t i = 0; i < n; ++i)
            body += "<![CDATA[a<b>" + std::to_string(i) + "]]><!-- note " + std::to_string(i) + " -->";
        return "<r><x>" + body + "</x></r>";
    default: {
        std::string close;
        // Level i declares the prefix p<i> and uses it for its own name, and every level uses p0
        // from the outermost one. Looking p0 up from the inside goes past all the levels between,
        // which over n levels is n * n / 2 steps.
        for (int64_t i = 0; i < n; ++i) {
            body += "<p" + std::to_string(i) + ":e xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) +
                    "\" p0:a=\"1\">";
            // The new end tag goes in front of the others, because the innermost element closes
            // first: for n = 2 the order is p1, then p0.
            close = "</p" + std::to_string(i) + ":e>" + close;
        }
        return "<r><x>" + body + close + "</x></r>";
    }
    }
}

// A sheet of n scenarios, n query tables and n consolidation references,
// dumped.
std::vector<uint8_t> ScenariosAndQueryTables(int64_t n)
{
    TBiff8Book book = SimpleBook({"Sheet1"});
    std::vector<TRec>& s = book.Sheets[0];
    // The EOF is taken off so that the records can be appended, and is put back at the end.
    s.pop_back();
    s.push_back({0x0050, Bytes().u16(1).u16(0).u16(0).u16(0).v});
    for (int64_t i = 0; i < n; ++i)
        s.push_back({0x0051, Bytes().u16(static_cast<unsigned>(i % 60000)).u16(static_cast<unsigned>(i % 60000)).u8(0).u8(1)
                                 .u16(0).v});
    // Gives the number of scenarios that follow; the loop below must write just as many.
    s.push_back({0x00AE, Bytes().u16(static_cast<unsigned>(n)).u16(0).u16(0).u16(0).v});
    for (int64_t i = 0; i < n; ++i)
        s.push_back({0x00AF, Bytes().u16(1).u16(0).u8(1).u8(0).u16(0).u16(1).u8(0).chars("S").u16(1).u8(0).chars("u")
                                 .u16(static_cast<unsigned>(i % 60000)).u16(1).u16(1).u8(0).chars("1").v});
    for (int64_t i = 0; i < n; ++i) {
        // The query tables have names of their own, so each can be found or checked by name among
        // n.
        const std::string name = "Query" + std::to_string(i);
        s.push_back({0x01AD, Bytes().u16(0x0100).u16(0).u16(0).u16(0).u16(0).u16(static_cast<unsigned>(name.size())).u8(0)
                                 .chars(name).v});
    }
    s.push_back(Eof());
    return CompoundFile({{u"Workbook", book.Build()}});
}

// The window's import of a sheet of 40 rows of n numbers each.
std::function<void()> ImportColumnsToGrid(int64_t n)
{
    auto folder = std::make_shared<TScratchFolder>();
    // Here the rows stay at 40 and the columns grow, the other way round from ImportRowsToGrid. At
    // the larger size there are 4,000 columns and the label, well inside the sheet.
    const std::string file = folder->Write("columns.xlsx", SpssTable(40, n, false));
    return [folder, file] {
        vf::TWorkbookGridImport import;
        TCellGrid grid;
        import.Import(grid, Utf8ToUtf16(file), u"");
        Show("grid " + std::to_string(grid.RowCount()) + " x " + std::to_string(grid.ColCount()) + "\n");
    };
}

const std::vector<TCase>& Cases()
{
    // An entry gives the name for the command line, what n counts, the default n and the function
    // that builds the case for an n and returns the work. Many defaults are chosen near a limit:
    // eight times the default has to stay within the rows, columns or 16-bit fields the builder
    // uses, or the ratio no longer tells about growth.
    static const std::vector<TCase> cases = {
        {"parts", "levels", 7, [](int64_t n) { return OpenBytes(PackageOfTwinLinks(n)); }},
        {"views", "views + headers", 2500, [](int64_t n) { return OpenBiff8(ViewsWithHeaderFooters(n)); }},
        {"bitmaps", "records + pictures", 3000, [](int64_t n) { return OpenBiff8(KeptRecordsAndBitmaps(n)); }},
        {"kept", "records", 100000, [](int64_t n) { return OpenBiff8(KeptRecords(n)); }},
        {"sortdata", "filters + sort states", 3000, [](int64_t n) { return OpenBiff8(FiltersAndSortStates(n)); }},
        {"tables", "tables + styles", 4000, [](int64_t n) { return OpenBiff8(TablesAndTheirStyles(n)); }},
        {"substream", "records", 10000, [](int64_t n) { return OpenBiff8(SubstreamInSheet(n)); }},
        {"biff5extern", "references", 2000, [](int64_t n) { return OpenBytes(Biff5ExternReferences(n)); }},
        {"addins", "nested calls", 800, [](int64_t n) { return ReadFormula(NestedAddInCalls(n), u"MyAddIn"); }},
        {"xlfn", "future calls", 600, [](int64_t n) { return ReadFormula(FutureCalls(n), u"_xlfn.SUM"); }},
        {"formats", "characters x 200", 400, RenderLongFormats},
        {"colons", "colons", 12500, [](int64_t n) { return OuterXml(ColonToken(n)); }},
        {"prefixes", "prefixes", 2500, [](int64_t n) { return OuterXml(ManyPrefixes(n)); }},
        {"scriptfonts", "scripts removed", 8000, RemoveScriptFonts},
        {"connectors", "joined pairs", 1000, CopyJoinedPairs},
        {"shapeprops", "shapes", 750, AskShapeProperties},
        {"imageindex", "pictures", 1000, PictureObjectIndexes},
        {"shapeids", "shapes", 1000, FindShapesById},
        {"textlinks", "links + sheets", 500, [](int64_t n) { return OpenBytes(TextLinksAmongSheets(n)); }},
        {"camera", "pictures + sheets", 500, [](int64_t n) { return OpenBytes(CameraPicturesAmongSheets(n)); }},
        {"copylinks", "linked shapes", 500, CopyRowsWithTextLinks},
        {"xlsxbackground", "kept + pictures", 5000,
         [](int64_t n) { return OpenBytes(BackgroundPicturesAfterKeptElements(n)); }},
        {"drawingsubstream", "records", 10000, [](int64_t n) { return OpenBiff8(SubstreamAfterDrawing(n)); }},
        {"unnamed", "sheet sections", 1000, [](int64_t n) { return OpenBiff8(UnnamedSections(n)); }},
        {"dvelements", "validation elements", 1000, [](int64_t n) { return OpenBytes(ValidationElements(n)); }},
        {"xlsxlinks", "hyperlink elements", 4000, [](int64_t n) { return OpenBytes(LinkElements(n)); }},
        {"cfelements", "conditional format elements", 1000,
         [](int64_t n) { return OpenBytes(ConditionalFormatElements(n)); }},
        {"b8chartseries", "series", 4000, [](int64_t n) { return OpenAndDump(ChartSheetBook(ChartOfSeries(n))); }},
        {"b8chartlabels", "data labels", 500, [](int64_t n) { return OpenAndDump(ChartSheetBook(ChartOfLabels(n))); }},
        {"b8chartpoints", "point formats", 500,
         [](int64_t n) { return OpenAndDump(ChartSheetBook(ChartOfPointFormats(n))); }},
        {"b8chartaxes", "axis groups + titles", 1000, [](int64_t n) { return OpenAndDump(ChartSheetBook(ChartOfAxes(n))); }},
        {"b8embedded", "series", 500, [](int64_t n) { return OpenAndDump(EmbeddedChartBook(ChartOfSeries(n))); }},
        {"b8names", "names + local names", 500, [](int64_t n) { return OpenAndReadNames(Biff8Names(n)); }},
        {"b8externnames", "external names", 2000, [](int64_t n) { return OpenAndReadNames(Biff8ExternNames(n)); }},
        {"b5names", "names + local + external", 500, [](int64_t n) { return OpenAndReadNames(Biff5Names(n)); }},
        {"b3names", "names + external", 1000, [](int64_t n) { return OpenAndReadNames(Biff3Names(n)); }},
        {"b8styles", "styles of each kind", 500, [](int64_t n) { return OpenAndReadFormats(Biff8Styles(n), n); }},
        {"b5styles", "styles of each kind", 500, [](int64_t n) { return OpenAndReadFormats(Biff5StylesBook(n), n); }},
        {"b4styles", "styles of each kind", 250, [](int64_t n) { return OpenAndReadFormats(Biff4StylesSheet(n), n); }},
        {"xlsxchartseries", "series", 2000, [](int64_t n) { return OpenAndDump(XlsxBook("<sheetData/>", XlsxChart(n, 4, 0, 0)).Build()); }},
        {"xlsxchartpoints", "cached points", 2000, [](int64_t n) { return OpenAndDump(XlsxBook("<sheetData/>", XlsxChart(2, n, 0, 0)).Build()); }},
        {"xlsxchartdpt", "point formats", 1000, [](int64_t n) { return OpenAndDump(XlsxBook("<sheetData/>", XlsxChart(1, 4, n, 0)).Build()); }},
        {"xlsxchartdlbl", "data labels", 1000, [](int64_t n) { return OpenAndDump(XlsxBook("<sheetData/>", XlsxChart(1, 4, 0, n)).Build()); }},
        {"xlsxpivot", "fields, items, records", 1000, [](int64_t n) { return OpenAndDump(XlsxPivot(n)); }},
        {"xlsxpivotcaches", "caches + tables", 250, [](int64_t n) { return OpenAndDump(XlsxPivotCaches(n)); }},
        {"xlsxnames", "names + local names", 2000, [](int64_t n) { return OpenAndReadNames(XlsxNames(n)); }},
        {"xlsxstyles", "styles of each kind", 500, [](int64_t n) { return OpenAndReadFormats(XlsxStyles(n), n); }},
        {"b8pivot", "caches, fields, lines", 2000, [](int64_t n) { return OpenAndDump(Biff8Pivot(n)); }},
        {"b8embeddedcharts", "charts", 250, [](int64_t n) { return OpenAndDump(EmbeddedChartsBook(n, ChartOfSeries(1))); }},
        {"b2styles", "styles of each kind", 250, [](int64_t n) { return OpenAndReadFormats(Biff2StylesSheet(n), n); }},
        {"activate", "sheets made active", 2000, ActivateEverySheet},
        {"b8sheets", "sheets", 500, [](int64_t n) { return OpenAndDump(CompoundFile({{u"Workbook", Biff8Sheets(n).Build()}})); }},
        {"b8merged", "MERGECELLS records", 4000, [](int64_t n) { return OpenAndDump(CompoundFile({{u"Workbook", MergeRecords(n).Build()}})); }},
        {"b8hlinks", "HLINK records", 2000, [](int64_t n) { return OpenAndDump(CompoundFile({{u"Workbook", HyperlinkRecords(n).Build()}})); }},
        {"b8sst", "rich strings + 4n long", 4000, [](int64_t n) { return OpenAndDump(CompoundFile({{u"Workbook", SharedStrings(n).Build()}})); }},
        {"b8supbooks", "external books", 1000, [](int64_t n) { return OpenAndDump(CompoundFile({{u"Workbook", ExternalBooks(n).Build()}})); }},
        {"b8viewsel", "views x 4 selections", 1000, [](int64_t n) { return OpenAndDump(CompoundFile({{u"Workbook", ViewsWithSelections(n).Build()}})); }},
        {"b4cells", "cells of each kind", 2000, [](int64_t n) { return OpenAndDump(OldCells(4, n)); }},
        {"b3cells", "cells of each kind", 2000, [](int64_t n) { return OpenAndDump(OldCells(3, n)); }},
        {"b2cells", "cells of each kind", 2000, [](int64_t n) { return OpenAndDump(OldCells(2, n)); }},
        {"xlsxsheets", "sheet parts", 250, [](int64_t n) { return OpenAndDump(XlsxSheets(n)); }},
        {"xlsxnotes", "notes + authors + boxes", 500, [](int64_t n) { return OpenAndDump(XlsxNotes(n)); }},
        {"xlsxtablecols", "table columns", 1000, [](int64_t n) { return OpenAndDump(XlsxTableColumns(n)); }},
        {"xlsxextlink", "linked sheets + cells", 1000, [](int64_t n) { return OpenAndDump(XlsxExternalLink(n)); }},
        {"xlsxrich", "rich strings + runs", 2000, [](int64_t n) { return OpenAndDump(XlsxRichStrings(n)); }},
        {"attributes", "attributes", 16000, [](int64_t n) { return OuterXml(ManyAttributes(n)); }},
        {"xlsxviews", "custom views", 1000, [](int64_t n) { return OpenAndDump(XlsxCustomViews(n)); }},
        {"xlsxlinkrels", "linked relationships", 2000, [](int64_t n) { return OpenAndDump(XlsxLinkRelationships(n)); }},
        {"pxlcells", "rows of 3 cells", 4000, [](int64_t n) { return OpenAndDump(PocketCells(n)); }},
        {"b8feat", "protected ranges", 2000, [](int64_t n) { return OpenAndDump(CompoundFile({{u"Workbook", ProtectionFeatures(n).Build()}})); }},
        {"xlsxdescending", "cells of a row, last first", 2000, [](int64_t n) { return OpenBytes(XlsxRowOfDescendingCells(n)); }},
        {"xlsxradios", "option buttons", 1000, [](int64_t n) { return OpenBytes(XlsxOptionButtons(n)); }},
        {"xlsxradioboxes", "option buttons, 3 a box", 1000, [](int64_t n) { return OpenBytes(XlsxOptionButtons(n, true)); }},
        {"b8descending", "cells, rows last column first", 16000, [](int64_t n) { return OpenBytes(CompoundFile({{u"Workbook", Biff8RowsOfDescendingCells(n).Build()}})); }},
        {"xlsxradiopairs", "option buttons, 2 a box", 1000, [](int64_t n) { return OpenBytes(XlsxOptionButtons(n, true, 2)); }},
        {"xlsxshuffledrow", "cells of a row, shuffled", 2000, [](int64_t n) { return OpenBytes(XlsxRowsOfCellsInOrder(n, 1, true)); }},
        {"xlsxshuffledrows", "cells a row, 64 rows shuffled", 2000, [](int64_t n) { return OpenBytes(XlsxRowsOfCellsInOrder(n, 64, true)); }},
        {"xlsxorderedrows", "cells a row, 64 rows in order", 2000, [](int64_t n) { return OpenBytes(XlsxRowsOfCellsInOrder(n, 64, false)); }},
        {"b8shuffled", "cells, rows of 256 shuffled", 16000, [](int64_t n) { return OpenBytes(CompoundFile({{u"Workbook", Biff8RowsOfCellsInOrder(n, true).Build()}})); }},
        {"b8ordered", "cells, rows of 256 in order", 16000, [](int64_t n) { return OpenBytes(CompoundFile({{u"Workbook", Biff8RowsOfCellsInOrder(n, false).Build()}})); }},
        {"xlsxrowslast", "rows + cols + merges, last first", 2000, [](int64_t n) { return OpenAndDump(XlsxRowsColsMergesLastFirst(n, true)); }},
        {"xlsxrowsfirst", "rows + cols + merges, in order", 2000, [](int64_t n) { return OpenAndDump(XlsxRowsColsMergesLastFirst(n, false)); }},
        {"xlsxnoteslast", "notes + authors + boxes, last first", 500, [](int64_t n) { return OpenAndDump(XlsxNotes(n, true)); }},
        {"dvlast", "validation elements, last first", 1000, [](int64_t n) { return OpenBytes(ValidationElements(n, true)); }},
        {"xlsxlinkslast", "hyperlink elements, last first", 4000, [](int64_t n) { return OpenBytes(LinkElements(n, true)); }},
        {"cflast", "conditional format elements, last first", 1000, [](int64_t n) { return OpenBytes(ConditionalFormatElements(n, true)); }},
        {"b8mergedlast", "MERGECELLS records, last first", 4000, [](int64_t n) { return OpenAndDump(CompoundFile({{u"Workbook", MergeRecords(n, true).Build()}})); }},
        {"b8hlinkslast", "HLINK records, last first", 2000, [](int64_t n) { return OpenAndDump(CompoundFile({{u"Workbook", HyperlinkRecords(n, true).Build()}})); }},
        {"b8rowslast", "ROW + cell + NOTE, last first", 4000, [](int64_t n) { return OpenAndDump(CompoundFile({{u"Workbook", Biff8RowsAndNotesLastFirst(n, true).Build()}})); }},
        {"b8rowsfirst", "ROW + cell + NOTE, in order", 4000, [](int64_t n) { return OpenAndDump(CompoundFile({{u"Workbook", Biff8RowsAndNotesLastFirst(n, false).Build()}})); }},
        {"xlsxrowsshuffled", "rows + cols + merges, shuffled", 2000, [](int64_t n) { return OpenAndDump(XlsxRowsColsMergesLastFirst(n, false, true)); }},
        {"xlsxcolslast", "col elements, last first", 2000, [](int64_t n) { return OpenBytes(XlsxColumnsLastFirst(n, true)); }},
        {"xlsxcolsfirst", "col elements, in order", 2000, [](int64_t n) { return OpenBytes(XlsxColumnsLastFirst(n, false)); }},
        {"b8rowsshuffled", "ROW + cell + NOTE, shuffled", 4000, [](int64_t n) { return OpenAndDump(CompoundFile({{u"Workbook", Biff8RowsAndNotesLastFirst(n, false, true).Build()}})); }},
        {"xlsxphonetic", "strings + phonetic runs", 2000, [](int64_t n) { return OpenAndReadCells(XlsxPhoneticStrings(n)); }},
        {"xlsxselranges", "ranges x 4 panes", 2000, [](int64_t n) { return OpenAndDump(XlsxSelectionRanges(n)); }},
        {"xlsxprotranges", "protected ranges", 2000, [](int64_t n) { return OpenAndDump(XlsxProtectedRanges(n)); }},
        {"xlsxsparklines", "sparklines + extensions", 2000, [](int64_t n) { return OpenAndDump(XlsxSparklines(n)); }},
        {"xlsxformulakinds", "rows of shared, array, table", 2000, [](int64_t n) { return OpenAndReadCells(XlsxFormulaKinds(n)); }},
        {"xlsx3dformulas", "sheets + names + formulas", 250, [](int64_t n) { return OpenAndReadCells(XlsxFormulasNamingSheets(n)); }},
        {"xlsxthemescripts", "scripts", 2000, [](int64_t n) { return OpenAndDump(XlsxThemeScripts(n)); }},
        {"xlsxconnections", "connections", 2000, [](int64_t n) { return OpenAndDump(XlsxConnections(n)); }},
        {"b8txocontinues", "CONTINUE records of text", 1000, [](int64_t n) { return OpenAndDump(CompoundFile({{u"Workbook", TextBoxOfManyContinues(n).Build()}})); }},
        {"b8sstcontinues", "CONTINUE records of text + runs", 2000, [](int64_t n) { return OpenAndReadCells(CompoundFile({{u"Workbook", StringsOfManyContinues(n).Build()}})); }},
        {"b8crn", "cached cells x 16 sheets", 2000, [](int64_t n) { return OpenAndReadCells(CompoundFile({{u"Workbook", ExternalCellCaches(n).Build()}})); }},
        {"b8formulakinds", "rows of SHRFMLA, ARRAY, TABLE", 2000, [](int64_t n) { return OpenAndReadCells(CompoundFile({{u"Workbook", Biff8FormulaKinds(n).Build()}})); }},
        {"ole2streams", "streams", 100, [](int64_t n) { return OpenAndDump(ManyStreams(n)); }},
        {"spss2vf", "variables x 35 factors", 40, ConvertSpssTables},
        {"gridimport", "rows of 11 cells", 4000, ImportRowsToGrid},
        {"b5cells", "rows of 12 cells", 2000, [](int64_t n) { return OpenAndReadCells(Biff5Cells(n, false)); }},
        {"b5cellslast", "rows of 12 cells, last first", 2000, [](int64_t n) { return OpenAndReadCells(Biff5Cells(n, true)); }},
        {"b5notes", "notes of 4 pieces", 1000, [](int64_t n) { return OpenAndQueryEachCell(Biff5Notes(n, false)); }},
        {"b5noteslast", "notes of 4 pieces, last first", 1000, [](int64_t n) { return OpenAndQueryEachCell(Biff5Notes(n, true)); }},
        {"b5sheets", "sheets of a note", 250, [](int64_t n) { return OpenAndDump(Biff5SheetsOfNotes(n)); }},
        {"b5pictures", "pictures", 500, [](int64_t n) { return OpenAndQueryEachCell(Biff5Pictures(n)); }},
        {"b5picturesdump", "pictures, dumped", 500, [](int64_t n) { return OpenAndDump(Biff5Pictures(n)); }},
        {"b4notes", "notes of 2 pieces", 1000, [](int64_t n) { return OpenAndQueryEachCell(OldNotes(4, n, false)); }},
        {"b3noteslast", "notes of 2 pieces, last first", 1000, [](int64_t n) { return OpenAndQueryEachCell(OldNotes(3, n, true)); }},
        {"b2notes", "notes of 2 pieces", 1000, [](int64_t n) { return OpenAndDump(OldNotes(2, n, false)); }},
        {"b4repeated", "rows of 4 cells twice, last first", 2000, [](int64_t n) { return OpenAndReadCells(OldCellsRepeatedLastFirst(n)); }},
        {"b4cellsquery", "cells of each kind, queried", 2000, [](int64_t n) { return OpenAndQueryEachCell(OldCells(4, n)); }},
        {"pxlsheets", "sheets", 250, [](int64_t n) { return OpenAndDump(PocketSheets(n)); }},
        {"xlsxpast65536", "rows past 65,536", 2000, [](int64_t n) { return OpenAndQueryEachCell(XlsxRowsPast65536(n, false)); }},
        {"xlsxpast65536last", "rows past 65,536, last first", 2000, [](int64_t n) { return OpenAndQueryEachCell(XlsxRowsPast65536(n, true)); }},
        {"b8macrosheets", "macro + dialog sheets", 250, [](int64_t n) { return OpenAndDump(MacroAndDialogSheets(n)); }},
        {"b8plain", "rows of 3 cells, not encrypted", 6000, [](int64_t n) { return OpenEncrypted(CellsAndContinuedStrings(n), -1); }},
        {"b8xor", "rows of 3 cells, XOR", 6000, [](int64_t n) { return OpenEncrypted(CellsAndContinuedStrings(n), 0); }},
        {"b8rc4", "rows of 3 cells, RC4", 6000, [](int64_t n) { return OpenEncrypted(CellsAndContinuedStrings(n), 1); }},
        {"copycharts", "embedded charts, sheet to a book", 250, CopyChartsIntoAnotherBook},
        {"b8cryptoapi", "rows of 3 cells, RC4 CryptoAPI", 6000, [](int64_t n) { return OpenEncrypted(CellsAndContinuedStrings(n), 2); }},
        {"b8viewsrepeated", "view records given n times", 2000, [](int64_t n) { return OpenAndDump(RepeatedViewRecords(n, false)); }},
        {"b5viewsrepeated", "view records given n times", 2000, [](int64_t n) { return OpenAndDump(RepeatedViewRecords(n, true)); }},
        {"xlsxrowsplain", "rows of 3 cells, not encrypted", 2000, [](int64_t n) { return OpenWithPassword(RowsZip(n), u""); }},
        {"xlsxstandard", "rows of 3 cells, standard encryption", 2000,
         [](int64_t n) { return OpenWithPassword(EncryptPackage(RowsZip(n), false, u"password").File(), u"password"); }},
        {"xlsxagile", "rows of 3 cells, agile encryption", 2000,
         [](int64_t n) { return OpenWithPassword(EncryptPackage(RowsZip(n), true, u"password").File(), u"password"); }},
        {"xlsxagilesheets", "sheets, agile encryption", 250,
         [](int64_t n) { return OpenWithPassword(EncryptPackage(SheetsZip(n), true, u"password").File(), u"password"); }},
        {"xlsxwrongpassword", "rows of 3 cells, agile, wrong password", 2000,
         [](int64_t n) { return OpenWithPassword(EncryptPackage(RowsZip(n), true, u"password").File(), u"wrong", "XlsErr 52"); }},
        {"xlsxdamagedtail", "rows of 3 cells, agile, last segment damaged", 2000,
         [](int64_t n) { return OpenWithPassword(DamagedLastSegment(n, false), u"password", "ZvErr " + std::to_string(static_cast<int>(ZvErr::InvalidZipFile))); }},
        {"xlsxcuttail", "rows of 3 cells, agile, last segment cut", 2000,
         [](int64_t n) { return OpenWithPassword(DamagedLastSegment(n, true), u"password", "XlsErr 4"); }},
        {"cfbministreams", "mini streams", 1000, [](int64_t n) { return OpenAndDump(CompoundCase(n, 0)); }},
        {"cfbreversed", "cells, sectors in reverse", 16000, [](int64_t n) { return OpenAndReadCells(CompoundCase(n, 1)); }},
        {"cfbdifat", "DIFAT sectors", 20, [](int64_t n) { return OpenAndReadCells(CompoundCase(n, 2)); }},
        {"zipentries", "entries, data descriptors", 1000, [](int64_t n) { return OpenAndDump(PackageOfManyEntries(n, false)); }},
        {"zipdescriptors", "rows of 3 cells, data descriptors", 2000,
         [](int64_t n) { return OpenWithPassword(RowsZip(n, {true, true}), u""); }},
        {"packagerels", "related parts + content types", 1000, [](int64_t n) { return OpenAndDump(PackageOfManyEntries(n, true)); }},
        {"nestedkept", "levels of a kept element", 400, [](int64_t n) { return OpenAndDump(NestedKeptElements(n)); }},
        {"b8customprops", "custom properties, dumped", 2000, [](int64_t n) { return OpenAndDump(CustomPropertiesBook(n)); }},
        {"keptentities", "entity groups of one kept text", 20000, [](int64_t n) { return OuterXml(KeptXmlOf(n, 0)); }},
        {"keptcdata", "kept CDATA sections + comments", 10000, [](int64_t n) { return OuterXml(KeptXmlOf(n, 1)); }},
        {"keptprefixlevels", "kept levels, a prefix each", 400, [](int64_t n) { return OuterXml(KeptXmlOf(n, 2)); }},
        {"b8scenarios", "scenarios + query tables + consolidation refs", 2000,
         [](int64_t n) { return OpenAndDump(ScenariosAndQueryTables(n)); }},
        {"gridimportwide", "columns of 40 rows", 500, ImportColumnsToGrid},
    };
    // The list is built at the first call and lasts until the program ends, so the reference stays
    // good for the caller.
    return cases;
}

} // namespace

int main(int argc, char** argv)
{
    return zvbench::RunCases(argc, argv, Cases(), {12, 8, 22});
}
